/*
 * Keeps one process-wide list of outputs that could not be written. The list and its mutex live
 * together in a function-local static, and each method takes the lock, so reports may come from
 * several threads.
 */
#include "engine/core/RequestedOutputs.h"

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

void RequestedOutputs::Failed(const std::string& output) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (std::find(state.failed.begin(), state.failed.end(), output) == state.failed.end())
        state.failed.push_back(output);
}

std::vector<std::string> RequestedOutputs::Failures() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Copied while the lock is held, so the caller walks its own list.
    return state.failed;
}

void RequestedOutputs::Clear() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.failed.clear();
}

} // namespace engine
