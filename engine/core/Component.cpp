/*
 * Turns enable changes, names and sequence requests on a component into calls on its owner and the
 * current World. SetEnabled runs OnEnable or OnDisable under the enabledCalled flag, which
 * GameObject's activation code shares, so the two hooks alternate. Started sequences leave their
 * handles here so that they can all be stopped together.
 */
#include "engine/core/Component.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace engine {

Component::Component() = default;
Component::~Component() = default;

Transform& Component::transform() const {
    return owner->transform();
}

const std::string& Component::GetName() const {
    static const std::string none;
    return owner ? owner->GetName() : none;
}

std::string Component::TypeName() const {
    return ReadableTypeName(typeid(*this));
}

std::string ReadableTypeName(const std::type_info& type) {
    const char* mangled = type.name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && readable) ? readable : mangled;
    // The demangler allocates its result with malloc, so it is freed here once copied; free
    // accepts the null left by a failed demangling.
    std::free(readable);
    return name;
}

bool Component::isActiveAndEnabled() const {
    return isEnabled && owner && owner->activeInHierarchy();
}

void Component::SetEnabled(bool value) {
    if (isEnabled == value) return;
    isEnabled = value;
    // While the object is inactive or Awake has not begun, only the flag changes; GameObject reads
    // it when it runs the enable hooks.
    if (!owner || !owner->activeInHierarchy() || !awoken || destroying) return;
    auto& world = World::Current();
    if (value && !enabledCalled) {
        enabledCalled = true;
        world.Invoke(*this, "OnEnable", [&] { OnEnable(); });
        if (!started) world.QueueStart(*this);
    } else if (!value && enabledCalled) {
        enabledCalled = false;
        world.Invoke(*this, "OnDisable", [&] { OnDisable(); });
    }
}

bool Component::CompareTag(std::string_view tag) const {
    return owner->CompareTag(tag);
}

SequenceHandle Component::StartSequence(Sequence sequence) {
    // Dropping finished handles on each start keeps the list from growing with every sequence ever
    // run.
    std::erase_if(sequences, [](const SequenceHandle& h) { return h.IsDone(); });
    if (destroying || !owner || !owner->activeInHierarchy()) {
        // An inactive component cannot run sequences; the coroutine is dropped unstarted.
        return {};
    }
    auto& scheduler = World::Current().Sequences();
    auto handle = scheduler.Adopt(std::move(sequence), this);
    sequences.push_back(handle); // recorded first: the first step may stop it
    scheduler.RunFirstStep(handle);
    return handle;
}

void Component::StopSequence(const SequenceHandle& handle) {
    World::Current().Sequences().Stop(handle);
}

void Component::StopAllSequences() {
    if (sequences.empty()) return;
    auto& scheduler = World::Current().Sequences();
    // The handles move to a local list first, so the loop stays valid even if stopping one
    // sequence changes the member list.
    auto running = std::move(sequences);
    sequences.clear();
    for (auto& h : running) scheduler.Stop(h);
}

} // namespace engine
