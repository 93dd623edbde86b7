#include "tools/sfx-gen/ActSounds.h"

#include <cmath>

namespace {

constexpr int Rate = 22050;

float Note(int midi) {
    return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
}

/// The ring filling: a soft tone gliding up an octave over the 0.4 s of a charge.
Synth ChargeTone() {
    Synth s(Rate, 0.45f);
    s.Sweep(330.0f, 660.0f, 0.0f, 0.45f, 0.5f, 0.0f);
    s.Sweep(660.0f, 1320.0f, 0.0f, 0.45f, 0.15f, 0.0f);
    s.Normalize(0.5f);
    return s;
}

/// A bomb set down: a short low knock with a click on top.
Synth PlantThunk() {
    Synth s(Rate, 0.3f);
    s.Sweep(160.0f, 60.0f, 0.0f, 0.25f, 0.9f, 0.06f);
    s.Noise(0.0f, 0.05f, 0.5f, 0.001f, 0.015f, 2500.0f);
    s.Normalize(0.85f);
    return s;
}

/// One second of the bomb's countdown: a dry, bright tick.
Synth CountdownTick() {
    Synth s(Rate, 0.12f);
    s.Tone(Synth::Wave::Square, 1760.0f, 0.0f, 0.05f, 0.4f, 0.001f, 0.012f);
    s.Noise(0.0f, 0.03f, 0.3f, 0.001f, 0.008f, 6000.0f);
    s.Normalize(0.6f);
    return s;
}

/// A charge that filled off the structure: two soft falling notes.
Synth MissSound() {
    Synth s(Rate, 0.4f);
    s.Tone(Synth::Wave::Sine, Note(67), 0.0f, 0.18f, 0.5f, 0.01f, 0.08f);
    s.Tone(Synth::Wave::Sine, Note(62), 0.15f, 0.25f, 0.5f, 0.01f, 0.1f);
    s.Normalize(0.45f);
    return s;
}

/// The win: a bright major fanfare (C, E, G, then a held C chord an octave up).
Synth WinFanfare() {
    Synth s(Rate, 2.0f);
    const int notes[3] = {72, 76, 79};
    for (int i = 0; i < 3; ++i)
        s.Tone(Synth::Wave::Square, Note(notes[i]), i * 0.13f, 0.14f, 0.35f, 0.005f, 0.1f);
    for (const int midi : {84, 88, 91}) s.Tone(Synth::Wave::Bell, Note(midi), 0.4f, 1.6f, 0.4f, 0.005f, 0.5f);
    s.Tone(Synth::Wave::Triangle, Note(48), 0.4f, 1.4f, 0.4f, 0.01f, 0.6f);
    s.Normalize(0.85f);
    return s;
}

/// Trying again: a breath of noise that rises and falls.
Synth RetryWhoosh() {
    Synth s(Rate, 0.6f);
    s.Noise(0.0f, 0.6f, 1.0f, 0.25f, 0.0f, 1800.0f);
    s.Sweep(200.0f, 500.0f, 0.0f, 0.6f, 0.15f, 0.0f);
    s.Normalize(0.6f);
    return s;
}

/// A coin in the purse: two quick high bells.
Synth CoinChime() {
    Synth s(Rate, 0.5f);
    s.Tone(Synth::Wave::Bell, Note(95), 0.0f, 0.5f, 0.5f, 0.002f, 0.15f);
    s.Tone(Synth::Wave::Bell, Note(100), 0.06f, 0.44f, 0.5f, 0.002f, 0.15f);
    s.Normalize(0.6f);
    return s;
}

} // namespace

const std::vector<ActSound>& ActSounds() {
    static const std::vector<ActSound> sounds = {
        {"ChargeTone", ChargeTone}, {"PlantThunk", PlantThunk}, {"CountdownTick", CountdownTick},
        {"MissSound", MissSound},   {"WinFanfare", WinFanfare}, {"RetryWhoosh", RetryWhoosh},
        {"CoinChime", CoinChime}};
    return sounds;
}
