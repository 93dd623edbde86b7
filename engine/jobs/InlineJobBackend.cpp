// The inline job backend: no worker threads. A job runs to its end on the thread that schedules it,
// so IsCompleted() is true as soon as Schedule returns and polling code never waits on a worker.
#include "engine/jobs/detail/JobBackend.h"

namespace engine::jobs::detail {

namespace {
class InlineBackend final : public JobBackend {
public:
    const char* Name() const override { return "inline"; }
    void Enqueue(const std::shared_ptr<engine::detail::JobState>& job, int) override { job->RunBatches(); }
    void EnqueueBlocking(const std::shared_ptr<engine::detail::JobState>& job) override { job->RunBatches(); }
    void WaitForBlocking() override {}
    int DefaultWorkers() override { return 1; }
    void Restart() override {}
};
} // namespace

std::unique_ptr<JobBackend> MakeInlineBackend() {
    return std::make_unique<InlineBackend>();
}

} // namespace engine::jobs::detail
