// The shipped AudioShowcase scene run by the game itself, headless, with its mix rendered to a WAV:
// the background tune must be heard all the way through, and each timed effect on top of it.
#include "engine/audio/AudioClip.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int Frames = 300;
constexpr const char* FrameTimeText = "0.0166667"; // as a player types it: to_string would round it
constexpr double FrameTime = 0.0166667;
/// When the scene's AudioShowcase plays its effects, in seconds.
constexpr double EffectTimes[] = {1.0, 2.0, 3.0, 4.0};

struct Levels {
    std::shared_ptr<engine::AudioClip> wav;
    /// Both channels of sample frames [from, to) seconds: RMS and peak, 0..1 of full scale.
    float Rms(double from, double to) const { return Measure(from, to, false); }
    float Peak(double from, double to) const { return Measure(from, to, true); }

private:
    float Measure(double from, double to, bool peak) const {
        const auto data = wav->Data();
        const long long channels = wav->channels();
        const long long a = std::llround(from * wav->frequency()) * channels;
        const long long b = std::min<long long>(std::llround(to * wav->frequency()) * channels,
                                                static_cast<long long>(data.size()));
        double sum = 0.0;
        double top = 0.0;
        for (long long i = a; i < b; ++i) {
            const double v = data[static_cast<std::size_t>(i)] / 32768.0;
            sum += v * v;
            top = std::max(top, std::fabs(v));
        }
        if (b <= a) return 0.0f;
        return static_cast<float>(peak ? top : std::sqrt(sum / static_cast<double>(b - a)));
    }
};

TEST(AudioShowcaseRun, TheTuneIsHeardThroughoutAndEveryEffectStandsOutOfIt) {
    testing_support::TempFolder folder;
    const auto wavPath = folder.Path() / "out.wav";
    const auto logPath = folder.Path() / "run.log";
    const std::string command = std::string("\"") + DEMOLITION_EXE + "\" --headless --scene AudioShowcase" +
                                " --frames " + std::to_string(Frames) + " --dt " + FrameTimeText +
                                " --seed 5 --log-level warning --audio-out \"" + wavPath.string() +
                                "\" --data-dir \"" + (folder.Path() / "data").string() + "\" > \"" +
                                logPath.string() + "\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream logFile(logPath);
    const std::string log{std::istreambuf_iterator<char>(logFile), {}};
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[warning]"), std::string::npos) << log;

    std::ifstream file(wavPath, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    Levels heard{engine::AudioClip::FromBytes("out.wav", bytes)};
    ASSERT_TRUE(heard.wav);
    EXPECT_EQ(heard.wav->samples(), std::llround(Frames * FrameTime * heard.wav->frequency()))
        << "the file holds exactly the run's 5 s, locked to the game clock";

    // The tune (quiet passages included) never drops out.
    for (double t = 0.0; t < 5.0; t += 0.25) EXPECT_GT(heard.Rms(t, t + 0.25), 0.002f) << "at " << t << " s";

    // Before the first effect only the tune plays; each effect is clearly louder than that, and than
    // the quarter second before it.
    const float tunePeak = heard.Peak(0.0, 0.95);
    for (double t : EffectTimes) {
        EXPECT_GT(heard.Peak(t, t + 0.4), 1.5f * tunePeak) << "effect at " << t << " s";
        EXPECT_GT(heard.Rms(t, t + 0.25), 1.5f * heard.Rms(t - 0.25, t)) << "effect at " << t << " s";
    }
}

} // namespace
