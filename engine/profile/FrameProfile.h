#pragma once
// Where a frame's time went: named sections (the physics step, rendering, destruction runs, mesh
// rebuilds) add up their main-thread time per frame while profiling is on; off, a section costs one
// branch. Section names are string literals; the few a frame holds are kept in a small list.
//
//   engine::FrameProfile::SetEnabled(true);
//   { engine::FrameProfile::Scope scope("physics step"); StepPhysics(); }
//   for (const auto& s : engine::FrameProfile::Sections()) std::printf("%s %.2f ms\n", s.name, s.seconds * 1e3);
//   engine::FrameProfile::BeginFrame();                   // the next frame starts from nothing
#include <chrono>
#include <vector>

namespace engine {

class FrameProfile {
public:
    struct Section {
        const char* name;     ///< a string literal
        double seconds = 0.0; ///< main-thread time in this frame
    };

    static void SetEnabled(bool on);
    static bool Enabled() { return enabled; }
    /// Forgets the sections of the frame before.
    static void BeginFrame();
    /// Adds `seconds` to the section `name` of this frame.
    static void Add(const char* name, double seconds);
    /// This frame's sections, in the order they first appeared.
    static const std::vector<Section>& Sections();

    /// Times its own lifetime into a section (nothing when profiling is off).
    class Scope {
    public:
        explicit Scope(const char* name) : name(enabled ? name : nullptr) {
            if (this->name) start = std::chrono::steady_clock::now();
        }
        ~Scope() {
            if (name) Add(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const char* name;
        std::chrono::steady_clock::time_point start;
    };

private:
    static inline bool enabled = false;
};

} // namespace engine
