#pragma once
// The animation controller of an object, as far as the game drives one today: it takes named
// triggers ("Hit") and remembers them, so that the game can fire them and tests and tools can see
// what was fired. No clips are played yet; a model that should move shows it through its own code.
//
//   if (auto* ani = GetComponent<engine::Animator>()) ani->SetTrigger("Hit");
//   EXPECT_EQ(ani->TriggerCount("Hit"), 3);
#include "engine/core/Component.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Animator : public Component {
public:
    /// Fires a trigger: it stays set until consumed with ResetTrigger, and is counted.
    void SetTrigger(std::string_view name);
    /// Clears a set trigger.
    void ResetTrigger(std::string_view name);
    /// Whether the trigger is set.
    bool GetTrigger(std::string_view name) const;
    /// How often the trigger has been fired since the animator was made.
    int TriggerCount(std::string_view name) const;

private:
    struct Trigger {
        std::string name;
        int fired = 0;
        bool set = false;
    };
    /// The few triggers an animator knows, in the order first fired (a weapon has one or two).
    std::vector<Trigger> triggers;
    Trigger* Find(std::string_view name);
    const Trigger* Find(std::string_view name) const;
};

} // namespace engine
