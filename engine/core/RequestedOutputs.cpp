#include "engine/core/RequestedOutputs.h"

#include "engine/core/detail/FailureRecord.h"

namespace engine {

namespace {
detail::FailureRecord& Record() {
    static detail::FailureRecord record;
    return record;
}
} // namespace

void RequestedOutputs::Failed(const std::string& output) {
    Record().Add(output);
}

std::vector<std::string> RequestedOutputs::Failures() {
    return Record().Lines();
}

void RequestedOutputs::Clear() {
    Record().Clear();
}

} // namespace engine
