#pragma once
// When a worker's result is taken by the main thread. Game code polls its jobs once per frame and
// takes a result when it is done; in real-time play that is the first frame that sees it done. A
// run with a fixed frame time (tests, bots, replays) must not depend on how fast the machine is, so
// there every polled result lands a fixed number of frames after its job started, and the taker
// waits for the job if it is not done by then.
//
//   for (int i = 0; i < loadingTime && !engine::jobs::ResultLands(build.IsCompleted(), i); ++i)
//       co_await engine::NextFrame();
//   build.Complete(); // waits only in a fixed-step run, or once the polling bound ran out
namespace engine::jobs {

/// Fixed-step runs: every polled result lands `frames` frames after its job started (0: in the
/// frame it started). A negative value (the default) is real-time play: results land when done.
void SetFixedLanding(int frames);
/// The landing frame of fixed-step runs, or -1 in real-time play.
int FixedLanding();
/// Whether a result polled `framesWaited` frames after its job started is taken now: in real-time
/// play when `completed`, in a fixed-step run once the landing frame is reached, done or not.
bool ResultLands(bool completed, int framesWaited);

} // namespace engine::jobs
