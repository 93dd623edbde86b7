/*
 * Hands out ids and counts live objects through atomics; destruction clears the shared liveness
 * flag, so a Ref still held reads null.
 */
#include "engine/core/Object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<std::int64_t> nextInstanceId{1};
std::atomic<std::int64_t> liveObjects{0};
} // namespace

Object::Object() : instanceId(nextInstanceId++), liveness(std::make_shared<detail::Liveness>()) {
    ++liveObjects;
}

Object::~Object() {
    liveness->alive = false;
    --liveObjects;
}

std::int64_t Object::LiveCount() {
    return liveObjects.load();
}

} // namespace engine
