#pragma once
// The four destruction styles as rows of one table: what a run does between counting itself and its
// common ending, and what a reset that takes fragments back does for that style. The run and the
// reset look the style up here instead of testing the type, so a new style is its steps' file and a
// row in DestructionStyles.cpp.
//
//   if (const DestructionStyle* style = DestructionStyle::Find(owner.destructionType)) {
//       StyleSteps steps = style->run(owner, impact);
//       while (steps.Resume()) co_await engine::NextFrame();   // each step ends where it waits a frame
//   }
//
// A style's steps are a coroutine that yields NextFrameStep{} wherever it waits one frame, so the
// run waits exactly the frames the style asks for, and ends with StepEnd::ObjectGone when it has
// destroyed the object (the run then skips its ending).
#include "voxel/VoxelObject.h"

#include "engine/core/Compat.h"
#include <exception>

#include <glm/vec3.hpp>

namespace Trelvik {

/// One accepted impact as a run receives it.
struct Impact {
    float relativeVel = 0.0f;
    glm::vec3 point{0.0f};  ///< world space
    glm::vec3 normal{0.0f}; ///< pieces are pushed along it
    float overrideMax = -1.0f;
};

/// How a style's steps ended.
enum class StepEnd { Done, ObjectGone };
/// Yielded by a style's steps to wait one frame.
struct NextFrameStep {};

/// The steps of one style in one run, resumed by the run once per frame.
class StyleSteps {
public:
    struct promise_type {
        StepEnd end = StepEnd::Done;
        std::exception_ptr error;
        StyleSteps get_return_object() { return StyleSteps(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(NextFrameStep) noexcept { return {}; }
        void return_value(StepEnd value) noexcept { end = value; }
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    StyleSteps(StyleSteps&& other) noexcept : handle(other.handle) { other.handle = {}; }
    StyleSteps(const StyleSteps&) = delete;
    StyleSteps& operator=(const StyleSteps&) = delete;
    StyleSteps& operator=(StyleSteps&&) = delete;
    /// A run stopped while its style waits destroys the steps with it (their locals included).
    ~StyleSteps() {
        if (handle) handle.destroy();
    }

    /// Runs the steps up to their next frame wait: true when they wait, false when they are over.
    /// An error inside them comes out here, in the run that drives them.
    bool Resume() {
        handle.resume();
        if (handle.promise().error) std::rethrow_exception(handle.promise().error);
        return !handle.done();
    }
    /// How they ended (once Resume returned false).
    StepEnd End() const { return handle.promise().end; }

private:
    explicit StyleSteps(Handle h) : handle(h) {}
    Handle handle;
};

/// One destruction style: its row of the table.
struct DestructionStyle {
    VoxelObject::DestructionType type;
    /// The style's part of a run of `impact` on `owner`.
    StyleSteps (*run)(VoxelObject& owner, Impact impact);
    /// What a reset that takes fragments back does for this style; null: nothing.
    void (*takeBack)(VoxelObject& owner);

    /// The row of `type`; null for a type no style serves (a run then only goes through its ending).
    static const DestructionStyle* Find(VoxelObject::DestructionType type);
};

} // namespace Trelvik
