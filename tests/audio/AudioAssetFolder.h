#pragma once
// A temporary asset folder, mounted, with the engine's components and loaders registered: the place
// where the audio tests write the prefab, mixer, clip and scene files they need.
//
//   class MyTest : public audio_test::AudioAssetFolder {};
//   Write("prefabs/Spark.json", R"({"name": "Spark", ...})");
#include "engine/assets/Assets.h"
#include "engine/scene/EngineComponents.h"
#include "engine/scene/SceneSerializer.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace audio_test {

/// A burst that is over within 0.1 s, on the prefab's root.
inline constexpr const char* SparkPrefab = R"({
  "name": "Spark",
  "transform": {"position": [0, 1, 0]},
  "components": [{"type": "engine::ParticleSystem",
                  "main": {"duration": 0.05, "startLifetime": 0.1, "startColor": [1, 0.5, 0, 1], "playOnAwake": false},
                  "emission": {"burstCount": 5}}]
})";

class AudioAssetFolder : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterEngineComponents();
        Write("prefabs/Spark.json", SparkPrefab);
        engine::Assets::Mount(folder.Path().string());
        engine::SceneSerializer::ClearCache();
    }
    void TearDown() override {
        engine::Assets::Unmount();
        engine::SceneSerializer::ClearCache();
    }
    void Write(const std::string& path, const std::string& text) { folder.Write(path, text); }
    /// A mono 16-bit WAV file of a 440 Hz tone at half scale.
    void WriteToneWav(const std::string& path, float seconds, int rate = 22050) {
        const auto frames = static_cast<std::uint32_t>(seconds * static_cast<float>(rate));
        std::string bytes;
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
        };
        auto u16 = [&](std::uint16_t v) {
            for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
        };
        bytes += "RIFF";
        u32(36 + frames * 2);
        bytes += "WAVEfmt ";
        u32(16);
        u16(1); // PCM
        u16(1); // mono
        u32(static_cast<std::uint32_t>(rate));
        u32(static_cast<std::uint32_t>(rate) * 2);
        u16(2);
        u16(16);
        bytes += "data";
        u32(frames * 2);
        for (std::uint32_t i = 0; i < frames; ++i)
            u16(static_cast<std::uint16_t>(
                static_cast<std::int16_t>(16000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate))));
        Write(path, bytes);
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (auto& line : h.log.Lines())
            if (line.level == engine::LogLevel::Error) out.push_back(line.message);
        return out;
    }

    testing_support::TempFolder folder;
    testing_support::EngineHarness h{0.02f};
};

} // namespace audio_test
