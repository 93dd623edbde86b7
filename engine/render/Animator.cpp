/*
 * All calls look the name up through Find, a linear search. Only SetTrigger adds an unknown name;
 * to the others it is simply unset and never fired.
 */
#include "engine/render/Animator.h"

#include <algorithm>

namespace engine {

Animator::Trigger* Animator::Find(std::string_view name) {
    auto it = std::find_if(triggers.begin(), triggers.end(), [&](const Trigger& t) { return t.name == name; });
    return it == triggers.end() ? nullptr : &*it;
}

const Animator::Trigger* Animator::Find(std::string_view name) const {
    // The search modifies nothing, so one loop can serve both versions.
    return const_cast<Animator*>(this)->Find(name);
}

void Animator::SetTrigger(std::string_view name) {
    Trigger* trigger = Find(name);
    if (!trigger) trigger = &triggers.emplace_back(Trigger{std::string(name)});
    // Counts repeats as well: two calls and a reset leave 2 fired, unset.
    ++trigger->fired;
    trigger->set = true;
}

void Animator::ResetTrigger(std::string_view name) {
    if (Trigger* trigger = Find(name)) trigger->set = false;
}

bool Animator::GetTrigger(std::string_view name) const {
    const Trigger* trigger = Find(name);
    return trigger && trigger->set;
}

int Animator::TriggerCount(std::string_view name) const {
    const Trigger* trigger = Find(name);
    return trigger ? trigger->fired : 0;
}

} // namespace engine
