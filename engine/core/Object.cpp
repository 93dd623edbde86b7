#include "engine/core/Object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<std::int64_t> nextInstanceId{1};
}

Object::Object() : instanceId(nextInstanceId++), liveness(std::make_shared<detail::Liveness>()) {}

Object::~Object() {
    liveness->alive = false;
}

} // namespace engine
