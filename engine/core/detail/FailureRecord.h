#pragma once
// A thread-safe list of failure lines, each kept once in the order it first came: what the run
// reports last and what turns its exit status into a failure (RequestedOutputs, ContentFailures).
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace engine::detail {

class FailureRecord {
public:
    void Add(const std::string& line) {
        std::lock_guard lock(mutex);
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex);
        return lines;
    }
    void Clear() {
        std::lock_guard lock(mutex);
        lines.clear();
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

} // namespace engine::detail
