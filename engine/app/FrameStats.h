#pragma once
// The frame-time figures of a run (--stats): the percentiles over the frames after start-up (from a
// histogram of 0.01 ms steps, so that a run of any length holds the same few kilobytes), and the
// worst frame taken apart by the frame profile's sections.
//
//   engine::FrameStats stats(10);                    // the first 10 frames are start-up
//   stats.Record(frameIndex, seconds);               // after each frame, before the next BeginFrame
//   std::cout << stats.Report();
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class FrameStats {
public:
    explicit FrameStats(long startupFrames) : startup(startupFrames), histogram(kSteps, 0) {}

    /// Records frame `index` of `seconds`, with the sections the frame profile holds for it.
    void Record(long index, double seconds);
    /// p50/p99/max of the frames after start-up, the worst frame's sections, and the start-up's
    /// slowest frame.
    std::string Report() const;

    /// Seconds at fraction `q` (0..1) of the sorted frame times after start-up, to the 0.01 ms
    /// step above it (never above the slowest frame); 0 without frames.
    double Percentile(double q) const;

private:
    struct Worst {
        long index = -1;
        double seconds = 0.0;
        std::vector<std::pair<std::string, double>> sections;
    };
    void Keep(Worst& worst, long index, double seconds);

    static constexpr double kStepSeconds = 1e-5;
    static constexpr int kSteps = 25000; ///< up to 250 ms; slower frames count in the last step

    long startup;
    std::vector<std::uint32_t> histogram; // frames after start-up per 0.01 ms step
    long counted = 0;                     // frames after start-up
    Worst worst, worstStartup;
};

} // namespace engine
