#pragma once
// A stored reference to an object the holder does not own. It reads as null once its target has
// been destroyed, so "does that object still exist" is `if (ref)`.
//
//   engine::Ref<engine::GameObject> bomb = someObject;
//   ...
//   if (bomb) bomb->SetActive(true);     // false after Destroy(bomb) took effect
#include "engine/core/Object.h"

#include <memory>
#include <type_traits>

namespace engine {

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    Ref(T& target) { Reset(&target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>> Ref(const Ref<U>& other) {
        Reset(other.Get());
    }

    /// The target, or nullptr when none was set or it has been destroyed.
    T* Get() const { return (life && life->alive) ? pointer : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

    void Reset(T* target = nullptr) {
        pointer = target;
        life = target ? static_cast<const Object*>(target)->LivenessToken() : nullptr;
    }

private:
    T* pointer = nullptr;
    std::shared_ptr<detail::Liveness> life;
};

} // namespace engine
