/*
 * Passes each call on to one process-wide failure record, created on first use, so that all
 * callers add to, read and clear the same list.
 */
#include "engine/core/ContentFailures.h"

#include "engine/core/detail/FailureRecord.h"

namespace engine {

namespace {
detail::FailureRecord& Record() {
    static detail::FailureRecord record;
    return record;
}
} // namespace

void ContentFailures::Failed(const std::string& line) {
    Record().Add(line);
}

std::vector<std::string> ContentFailures::Failures() {
    return Record().Lines();
}

void ContentFailures::Clear() {
    Record().Clear();
}

} // namespace engine
