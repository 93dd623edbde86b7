#pragma once
// Files the player asked a run to write (--screenshot, --record, --audio-out). A service that
// cannot write one, or writes it only in part, reports it here after logging why; when the run
// ends the game names what was not written and exits with status 1, so a failed output is never
// taken for a finished one.
//
//   if (!WritePng(path, w, h, pixels, true)) engine::RequestedOutputs::Failed(path);
//   for (const auto& path : engine::RequestedOutputs::Failures()) std::cerr << path << '\n';
#include <string>
#include <vector>

namespace engine {

class RequestedOutputs {
public:
    /// Notes that `output` (a file or folder path) was not written. Each path is kept once.
    static void Failed(const std::string& output);
    /// Every path noted so far, in the order they failed.
    static std::vector<std::string> Failures();
    /// Forgets the failures (tests run several outputs in one process).
    static void Clear();
};

} // namespace engine
