#pragma once
// Content a scene needed but could not get: a structure whose model file is missing or could not
// be read. The component logs why and reports one line here; when the run ends the game repeats
// the lines last and exits with status 1, so a level that came up empty is never taken for a
// level that played.
//
//   engine::ContentFailures::Failed("Model file models/tower.vox not found ...");
//   for (const auto& line : engine::ContentFailures::Failures()) std::cerr << line << '\n';
#include <string>
#include <vector>

namespace engine {

class ContentFailures {
public:
    /// Notes one failure (a whole line, naming what is missing). Each text is kept once.
    static void Failed(const std::string& line);
    /// Every line noted so far, in the order they failed.
    static std::vector<std::string> Failures();
    /// Forgets the failures (tests load several scenes in one process).
    static void Clear();
};

} // namespace engine
