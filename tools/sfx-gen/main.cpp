// sfx-gen: synthesises the game's sounds into a folder (default assets/sounds): the looping
// background tune, the win chime, the restart tone, the out-of-bombs knell, the crumble and the
// explosion boom, and the sounds of the player's acts (ActSounds.h).
// Same files on every run.
//
//   sfx-gen                 # writes assets/sounds/*.wav
//   sfx-gen /tmp/sounds     # somewhere else
#include "tools/common/ToolMain.h"
#include "tools/sfx-gen/ActSounds.h"
#include "tools/sfx-gen/Synth.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 22050;

/// Frequency of a MIDI note number (69 = A4 = 440 Hz).
float Note(int midi) {
    return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
}

/// Four bars of C, Am, F, G at 80 beats a minute (12 s), which loops without a seam: every note
/// has faded out before the bar line.
Synth BackgroundMusic() {
    const float beat = 0.75f;
    const float bar = 4 * beat;
    Synth s(Rate, 4 * bar);
    // Root, third, fifth of each chord (MIDI), and a bass root two octaves down.
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    // An eighth-note arpeggio: up through the chord and the octave, then back.
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    const float eighth = beat / 2;
    for (int b = 0; b < 4; ++b) {
        const float barStart = b * bar;
        for (int i = 0; i < 8; ++i) {
            const int step = pattern[i];
            const int midi = step == 3 ? chords[b][0] + 12 : chords[b][step];
            s.Tone(Synth::Wave::Triangle, Note(midi + 12), barStart + i * eighth, eighth * 0.95f, 0.22f,
                   0.01f, 0.18f);
        }
        // A gentle melody note on beats 1 and 3.
        s.Tone(Synth::Wave::Bell, Note(chords[b][2] + 24), barStart, 1.4f, 0.12f, 0.005f, 0.4f);
        s.Tone(Synth::Wave::Bell, Note(chords[b][1] + 24), barStart + 2 * beat, 1.4f, 0.10f, 0.005f, 0.4f);
        for (int q = 0; q < 4; ++q)
            s.Tone(Synth::Wave::Sine, Note(chords[b][0] - 24), barStart + q * beat, beat * 0.9f, 0.35f, 0.01f,
                   0.35f);
    }
    s.Normalize(0.7f);
    return s;
}

/// A bright rising arpeggio of bells: C6, E6, G6, C7.
Synth NextLevelSound() {
    Synth s(Rate, 1.4f);
    const int notes[4] = {84, 88, 91, 96};
    for (int i = 0; i < 4; ++i)
        s.Tone(Synth::Wave::Bell, Note(notes[i]), i * 0.09f, 1.4f - i * 0.09f, 0.5f, 0.003f, 0.35f);
    s.Normalize(0.85f);
    return s;
}

/// Two low, soft square notes falling a fifth: G2 then C2.
Synth RestartLevelSound() {
    Synth s(Rate, 0.9f);
    s.Tone(Synth::Wave::Square, Note(43), 0.0f, 0.35f, 0.6f, 0.01f, 0.4f);
    s.Tone(Synth::Wave::Square, Note(36), 0.3f, 0.6f, 0.7f, 0.01f, 0.3f);
    s.Normalize(0.8f);
    return s;
}

/// Out of bombs: three slow bell notes falling through a minor triad (E4, C4, A3), fading long.
Synth LoseSound() {
    Synth s(Rate, 2.2f);
    const int notes[3] = {64, 60, 57};
    for (int i = 0; i < 3; ++i)
        s.Tone(Synth::Wave::Bell, Note(notes[i]), i * 0.35f, 2.2f - i * 0.35f, 0.55f, 0.01f, 0.6f);
    s.Tone(Synth::Wave::Sine, Note(45), 0.7f, 1.5f, 0.3f, 0.05f, 0.8f);
    s.Normalize(0.8f);
    return s;
}

/// Crumbling: a shower of short, dark noise grains thinning out, over a low rumble.
Synth Destruction1() {
    Synth s(Rate, 1.1f);
    s.Noise(0.0f, 1.1f, 0.8f, 0.01f, 0.3f, 300.0f);
    std::uint32_t seed = 99u;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    float t = 0.0f;
    while (t < 0.95f) {
        const float gain = 0.9f * (1.0f - t);
        s.Noise(t, 0.03f + 0.05f * next(), gain, 0.002f, 0.02f, 900.0f + 2500.0f * next());
        t += 0.015f + 0.06f * next() * (0.5f + t);
    }
    s.Normalize(0.85f);
    return s;
}

/// An explosion: a falling sub-bass thump under a long, dark burst of noise.
Synth Explode() {
    Synth s(Rate, 1.6f);
    s.Sweep(90.0f, 28.0f, 0.0f, 1.2f, 0.9f, 0.35f);
    s.Noise(0.0f, 1.6f, 3.0f, 0.004f, 0.4f, 400.0f);
    s.Noise(0.0f, 0.25f, 0.8f, 0.001f, 0.06f, 3000.0f);
    s.Normalize(0.9f);
    return s;
}

} // namespace

static int Main(int argc, char** argv) {
    const bool help = argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help");
    const bool misused = argc > 2 || (argc == 2 && !help && argv[1][0] == '-');
    if (help || misused) {
        std::fprintf(misused ? stderr : stdout,
                     "usage: sfx-gen [output-folder]   (default: assets/sounds)\n");
        return misused ? tools::kUsageError : 0;
    }
    const std::filesystem::path folder = argc == 2 ? argv[1] : "assets/sounds";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    struct Clip {
        const char* name;
        std::function<Synth()> make;
    };
    std::vector<Clip> clips = {{"BackgroundMusic", BackgroundMusic},     {"NextLevelSound", NextLevelSound},
                               {"RestartLevelSound", RestartLevelSound}, {"LoseSound", LoseSound},
                               {"Destruction1", Destruction1},           {"Explode", Explode}};
    for (const ActSound& act : ActSounds()) clips.push_back({act.name, act.make});
    int index = 0;
    for (const Clip& clip : clips) {
        const Synth s = clip.make();
        const auto path = folder / (std::string(clip.name) + ".wav");
        if (!s.WriteWav(path)) {
            std::fprintf(stderr, "sfx-gen: cannot write %s\n", path.string().c_str());
            return 1;
        }
        std::printf("[%d/%zu] %s (%.2f s)\n", ++index, clips.size(), path.string().c_str(), s.Seconds());
    }
    return 0;
}

int main(int argc, char** argv) {
    return tools::RunMain("sfx-gen", [&] { return Main(argc, argv); });
}
