#pragma once
// The outcome of a bomb level, on the goal zone's trigger volume. A piece of the structure
// ("OrbitObj") that enters the zone wins: a second later the win image shows, three more and the
// next level loads. Every entering piece starts its own win sequence. Once the bombs have run out
// (ObjectPlacement's lose flag) the lose image, with its retry button, shows 15 seconds later,
// unless an outcome has already started. A win during those 15 seconds does not stop the lose
// countdown; the scene change of the win does. A zone that overlaps the structure as it first
// stands is warned about once: the level would be decided before it is played.
// With `winOnce` only the first entering piece starts a win: a blast that throws several pieces
// in loads the next level once, not once per piece.
//
//   {"type": "FinalSequence", "winImg": "Canvas/WinImage", "loseImg": "Canvas/LoseImage"}
//   retry button: {"type": "engine::Button", "onClick": [{"target": "GoalZone", "method": "TryAgainButton"}]}
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/ValidationReport.h"
#include "engine/sequence/Sequence.h"

#include <string>

class ObjectPlacement;

class FinalSequence : public engine::Component {
public:
    /// Seconds from the last bomb's planting to the lose image.
    static constexpr float LoseDelay = 15.0f;
    /// Seconds from a piece's entry to the win image, and from the image to the next level.
    static constexpr float WinImageDelay = 1.0f;
    static constexpr float NextLevelDelay = 3.0f;

    /// The scene's bomb planting (the first found); none makes a level that can only be won.
    engine::Ref<ObjectPlacement> objectPlacement;
    /// Set when an outcome sequence starts; holds the lose sequence back.
    bool winFlag = false;
    /// Shown by the win sequence.
    engine::Ref<engine::GameObject> winImg;
    /// Shown by the lose sequence (it carries the retry button).
    engine::Ref<engine::GameObject> loseImg;
    /// Only the first piece to enter starts a win sequence; later entries start none.
    bool winOnce = false;
    /// Played through the sound manager when the retry button is used (empty: nothing).
    std::string retrySound;

    /// A piece of the structure has entered the zone (a win sequence has started).
    bool WinStarted() const { return winStarted; }
    /// Seconds until the lose image shows, while the lose sequence runs; negative otherwise.
    float LoseSecondsLeft() const;

    /// The retry button: plays the level again.
    void TryAgainButton();

    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;

    void Reflect(engine::FieldVisitor& v);
    /// The goal zone is the trigger box on this object; the loader warns when there is none or
    /// when it has no room for a piece to enter (a side of zero or negative size).
    void Validate(engine::ValidationReport& report) const;

private:
    /// Frames in which the structure may still be building its first mesh.
    static constexpr int StartCheckFrames = 120;

    /// Once the structure stands: warns when the zone already overlaps it (a level won before play).
    void CheckStartOverlap();

    int startCheckFramesLeft = StartCheckFrames;

    engine::Sequence LoseSequence();
    engine::Sequence WinSequence();

    /// A win sequence has started in this zone.
    bool winStarted = false;
    /// Game time at which the lose sequence started; negative while it has not.
    double loseStartedAt = -1.0;
};
