#pragma once
// Hands a mesher execution's scratch memory back when the execution ends. The job system resets a
// worker's scratch after a whole batch; a batch of 64 plane executions would otherwise stack up 64 face
// masks instead of reusing one that is still in cache.
//
//   void Execute(int index) {
//       Trelvik::JobScratchScope scope;
//       auto mask = engine::JobScratch::Allocate<std::uint64_t>(words);
//       ...
//   }   // released here
#include "engine/jobs/Jobs.h"

namespace Trelvik {

class JobScratchScope {
public:
    JobScratchScope() : mark(engine::JobScratch::Save()) {}
    ~JobScratchScope() { engine::JobScratch::Rewind(mark); }
    JobScratchScope(const JobScratchScope&) = delete;
    JobScratchScope& operator=(const JobScratchScope&) = delete;

private:
    engine::JobScratch::Mark mark;
};

} // namespace Trelvik
