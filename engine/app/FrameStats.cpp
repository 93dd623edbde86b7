/*
 * Routes each frame by its index: start-up frames compete only for the slowest start-up slot,
 * while later ones fill two histograms and compete for the worst frame. Record reads the profile's
 * sections at the moment it is called, so they must still belong to that frame. Report only reads
 * what was gathered and builds the text.
 */
#include "engine/app/FrameStats.h"

#include "engine/profile/FrameProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace engine {

void FrameStats::Keep(Worst& w, long index, double seconds) {
    // An index of -1 marks an empty slot, so the first frame is taken even at 0 seconds. On a tie
    // the earlier frame stays.
    if (seconds <= w.seconds && w.index >= 0) return;
    w.index = index;
    w.seconds = seconds;
    w.sections.clear();
    for (const auto& s : FrameProfile::Sections()) w.sections.emplace_back(s.name, s.seconds);
}

void FrameStats::Histogram::Add(double seconds) {
    const double step = std::floor(std::max(seconds, 0.0) / kStepSeconds);
    // The cap is applied while the step is still a double, so a huge time cannot overflow the
    // cast. For example, 0.012345 s is 1234.5 steps and counts in step 1234.
    ++steps[static_cast<std::size_t>(std::min(step, static_cast<double>(kSteps - 1)))];
    ++counted;
    max = std::max(max, seconds);
}

// Walks the steps until the running count reaches the rank. With 5 frames and q 0.5 the rank is
// ceil(2.5) = 3, the third fastest; q 0 still gives rank 1.
double FrameStats::Histogram::Percentile(double q) const {
    if (counted == 0) return 0.0;
    // The step holding the frame at that rank, reported at its top.
    const auto rank = std::max<long>(
        1, static_cast<long>(std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(counted))));
    long seen = 0;
    for (int i = 0; i < kSteps; ++i) {
        seen += steps[static_cast<std::size_t>(i)];
        // The last step has no upper edge, so it reports the true maximum. Elsewhere the cap
        // matters: a lone 12.345 ms frame has a step top of 12.35 but reports 12.345.
        if (seen >= rank) return i == kSteps - 1 ? max : std::min((i + 1) * kStepSeconds, max);
    }
    return max;
}

void FrameStats::Record(long index, double seconds) {
    if (index < startup) {
        Keep(worstStartup, index, seconds);
        return;
    }
    frames.Add(seconds);
    double drawing = 0.0;
    for (const auto& s : FrameProfile::Sections())
        if (std::strcmp(s.name, "render") == 0 || std::strcmp(s.name, "present") == 0) drawing += s.seconds;
    // The floor at zero covers sections that add up to slightly more than the separately measured
    // frame.
    gameSide.Add(std::max(0.0, seconds - drawing));
    Keep(worst, index, seconds);
}

std::string FrameStats::Report() const {
    auto ms = [](double s) { return s * 1000.0; };
    // One buffer serves each piece of text in turn; snprintf cuts a piece that is too long instead
    // of writing past the end.
    char line[256];
    std::string out;
    std::snprintf(line, sizeof line,
                  "stats: after %ld start-up frames, %zu frames: frame ms p50 %.2f p99 %.2f max %.2f\n",
                  startup, static_cast<std::size_t>(frames.Count()), ms(Percentile(0.5)),
                  ms(Percentile(0.99)), ms(frames.Max()));
    out += line;
    std::snprintf(line, sizeof line,
                  "stats: game side (frame less render and present): ms p50 %.2f p99 %.2f max %.2f\n",
                  ms(GameSidePercentile(0.5)), ms(GameSidePercentile(0.99)), ms(gameSide.Max()));
    out += line;
    auto describe = [&](const char* title, const Worst& w) {
        // A slot that never received a frame prints nothing, as when the run ends within start-up.
        if (w.index < 0) return;
        std::snprintf(line, sizeof line, "%s: frame %ld, %.2f ms:", title, w.index, ms(w.seconds));
        out += line;
        double named = 0.0;
        for (const auto& [name, seconds] : w.sections) {
            std::snprintf(line, sizeof line, " %s %.2f ms,", name.c_str(), ms(seconds));
            out += line;
            // Sequences' own sections (destruction run, mesh rebuild ...) sit inside "sequences"
            // or another phase; only the frame's phases add up to its time.
            if (name == "input" || name == "physics step" || name == "update" || name == "sequences" ||
                name == "render" || name == "present")
                named += seconds;
        }
        std::snprintf(line, sizeof line, " other %.2f ms\n", ms(std::max(0.0, w.seconds - named)));
        out += line;
    };
    describe("stats: worst frame", worst);
    describe("stats: slowest start-up frame", worstStartup);
    return out;
}

} // namespace engine
