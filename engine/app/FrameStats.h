#pragma once
// The frame-time figures of a run (--stats): the percentiles over the frames after start-up (from a
// histogram of 0.01 ms steps, so that a run of any length holds the same few kilobytes), the same
// percentiles of the game's own share of each frame (the frame less its render and present
// sections: what is left once GL calls and the buffer swap are taken out, the part a slower graphics
// stack does not move), and the worst frame taken apart by the frame profile's sections.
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
    explicit FrameStats(long startupFrames) : startup(startupFrames) {}

    /// Records frame `index` of `seconds`, with the sections the frame profile holds for it.
    void Record(long index, double seconds);
    /// p50/p99/max of the frames after start-up and of their game side, the worst frame's sections,
    /// and the start-up's slowest frame.
    std::string Report() const;

    /// Seconds at fraction `q` (0..1) of the sorted frame times after start-up, to the 0.01 ms
    /// step above it (never above the slowest frame); 0 without frames.
    double Percentile(double q) const { return frames.Percentile(q); }
    /// The same over each frame's game side: its time less its "render" and "present" sections.
    double GameSidePercentile(double q) const { return gameSide.Percentile(q); }

private:
    /// Frame times in 0.01 ms steps, up to 250 ms (slower ones count in the last step).
    class Histogram {
    public:
        Histogram() : steps(kSteps, 0) {}
        void Add(double seconds);
        double Percentile(double q) const;
        long Count() const { return counted; }
        double Max() const { return max; }

    private:
        static constexpr double kStepSeconds = 1e-5;
        static constexpr int kSteps = 25000;
        std::vector<std::uint32_t> steps;
        long counted = 0;
        double max = 0.0;
    };
    struct Worst {
        long index = -1;
        double seconds = 0.0;
        std::vector<std::pair<std::string, double>> sections;
    };
    void Keep(Worst& worst, long index, double seconds);

    long startup;
    Histogram frames;   // frames after start-up
    Histogram gameSide; // the same frames less their render and present sections
    Worst worst, worstStartup;
};

} // namespace engine
