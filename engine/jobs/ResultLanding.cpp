#include "engine/jobs/ResultLanding.h"

namespace engine::jobs {

namespace {
int fixedLanding = -1; // main thread only: set at start-up, read by polling code
}

void SetFixedLanding(int frames) {
    fixedLanding = frames < 0 ? -1 : frames;
}

int FixedLanding() {
    return fixedLanding;
}

bool ResultLands(bool completed, int framesWaited) {
    if (fixedLanding < 0) return completed;
    return framesWaited >= fixedLanding;
}

} // namespace engine::jobs
