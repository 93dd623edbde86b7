#include "engine/core/ContentFailures.h"

#include <algorithm>
#include <mutex>

namespace engine {

namespace {
struct Record {
    std::mutex mutex;
    std::vector<std::string> failed;
};
Record& State() {
    static Record record;
    return record;
}
} // namespace

void ContentFailures::Failed(const std::string& line) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (std::find(state.failed.begin(), state.failed.end(), line) == state.failed.end())
        state.failed.push_back(line);
}

std::vector<std::string> ContentFailures::Failures() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.failed;
}

void ContentFailures::Clear() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.failed.clear();
}

} // namespace engine
