#pragma once
// Drives the AudioShowcase scene: starts the background tune on its first frame, then plays a
// timed row of effects, each sound with its particle burst at a point in front of the main camera,
// through the game's own SoundManager and ParticleManager. It shows (and lets a headless run with
// --audio-out record) what the managers and the mixer make of the game's sounds.
//
//   {"type": "AudioShowcase", "music": "BackgroundMusic", "distance": 6,
//    "cues": [{"time": 1, "sound": "Explode", "particle": "Explode", "offset": [-2, 0, 0]}]}
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

#include <string>
#include <vector>

class AudioShowcase : public engine::Component {
public:
    /// One effect of the row: at `time` seconds after the start, `sound` and `particle` (either may
    /// be empty) are played at `offset` from the point `distance` in front of the camera.
    struct Cue {
        float time = 0.0f;
        std::string sound;
        std::string particle;
        /// Camera-relative: x to the right, y up, z further away.
        engine::Vector3 offset{0.0f};

        void Reflect(engine::FieldVisitor& v) {
            v.Field("time", time);
            v.Field("sound", sound);
            v.Field("particle", particle);
            v.Field("offset", offset);
        }
    };

    /// Played once on the first frame.
    std::string music = "BackgroundMusic";
    /// How far in front of the camera the effects go off.
    float distance = 6.0f;
    /// The effects, in any order; each plays once.
    std::vector<Cue> cues = {
        {1.0f, "Explode", "Explode", {-1.5f, 0.0f, 0.0f}},
        {2.0f, "Destruction1", "Explode", {1.5f, 0.5f, 0.0f}},
        {3.0f, "NextLevelSound", "Explode", {0.0f, 1.5f, 1.0f}},
        {4.0f, "RestartLevelSound", "Explode", {0.0f, -0.5f, -1.0f}},
    };

    void Start() override;

    void Reflect(engine::FieldVisitor& v) {
        v.Field("music", music);
        v.Field("distance", distance);
        v.Field("cues", cues);
    }

private:
    engine::Sequence PlayCues();
    void Play(const Cue& cue);
    /// The point `distance` in front of the main camera moved by a camera-relative offset; around
    /// this object when there is no camera.
    engine::Vector3 InFrontOfCamera(engine::Vector3 offset) const;
};
