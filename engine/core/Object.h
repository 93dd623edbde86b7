#pragma once
// Base of everything that lives in a scene (game objects and their components). It carries the
// name and the liveness token that engine::Ref<T> reads, so a stored reference turns null when
// its target is destroyed instead of dangling.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

namespace detail {
/// Shared between an object and every Ref to it; outlives the object.
struct Liveness {
    bool alive = true;
};
} // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// The object's name (a component's name is its game object's name).
    virtual const std::string& GetName() const { return objectName; }
    void SetName(std::string newName) { objectName = std::move(newName); }

    /// Unique per process, never reused.
    std::int64_t GetInstanceID() const { return instanceId; }
    /// False once the object has been destroyed (the end-of-frame destruction has happened).
    bool IsAlive() const { return liveness->alive; }

    const std::shared_ptr<detail::Liveness>& LivenessToken() const { return liveness; }

    /// Objects constructed and not yet destroyed, in the whole process (leak checks read it).
    static std::int64_t LiveCount();

protected:
    /// Called by the owner right before the object goes away.
    void MarkDead() { liveness->alive = false; }

private:
    std::string objectName;
    std::int64_t instanceId;
    std::shared_ptr<detail::Liveness> liveness;
};

} // namespace engine
