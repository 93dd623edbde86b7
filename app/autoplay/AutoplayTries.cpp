// The machine player's tries of one level: starting a try once the level stands, giving one up,
// and pressing the lose screen's retry button.
#include "app/autoplay/AutoplayPlayer.h"
#include "app/autoplay/AutoplayShared.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <algorithm>

namespace autoplay {

using detail::EnterTimeout;
using detail::Format;

namespace {

using engine::Vector2;
using engine::Vector3;

constexpr double EnterSeconds = 0.6; ///< a new level stands this long before the first look
constexpr double RetryTimeout = 25.0;

} // namespace

void AutoplayPlayer::BeginAttempt() {
    const int bombs = attempt.bombsLeft;
    attempt = Attempt{};
    attempt.startTime = phaseStart;
    attempt.bombsAtStart = attempt.bombsLeft = bombs;
    for (engine::Button* b : ScreenReader::PressableButtons()) attempt.buttonsAtStart.push_back(b);
    cameraTarget.Reset(engine::GameObject::FindWithTag(ScreenReader::StructureTag));
    bomb.Reset();
    goalVolume.Reset();
    const auto structure = ScreenReader::StructureBounds();
    const auto goal = Goal();
    engine::Log::Info(
        "Autoplay: " + LevelName() + " try " + std::to_string(attemptNumber) + ": " + std::to_string(bombs) +
        " bombs, the structure at " +
        (structure ? Format(structure->center) + " size " + Format(structure->size()) : "?") +
        ", the goal at " + (goal ? Format(goal->center) : "?") + ", the camera at " +
        (ScreenReader::Camera() ? Format(ScreenReader::Camera()->transform().position()) : "?"));
}

void AutoplayPlayer::TickEntering() {
    if (InPhase() < EnterSeconds) return;
    const auto structure = ScreenReader::StructureBounds();
    const auto goal = Goal();
    engine::Text* label = ScreenReader::BombLabel();
    const bool ready = ScreenReader::Camera() && structure && goal && label;
    if (!ready) {
        if (InPhase() < EnterTimeout) return;
        std::string missing = !ScreenReader::Camera() ? "no camera"
                              : !structure            ? "no structure"
                              : !goal                 ? "no goal zone"
                                                      : "no bomb count label";
        engine::Log::Error("Autoplay: " + LevelName() + " cannot be played: " + missing + " in sight");
        // The table still shows the bombs the level has, when its label shows them.
        if (label)
            if (auto bombs = ScreenReader::ReadNumber(*label))
                attempt.bombsAtStart = attempt.bombsLeft = *bombs;
        levelSeconds += InPhase();
        attempt.startTime = Now();
        FinishLevel(false, missing);
        NextPlanned();
        return;
    }
    bombLabel.Reset(label);
    attempt.bombsLeft = *ScreenReader::ReadNumber(*label);
    BeginAttempt(); // the try's clock started when the level appeared
    Enter(Phase::Orbiting);
}

void AutoplayPlayer::GiveUpTry(const std::string& reason) {
    engine::Log::Warning("Autoplay: " + LevelName() + " gives up try " + std::to_string(attemptNumber) +
                         ": " + reason);
    finger.Cancel();
    levelSeconds += Now() - attempt.startTime;
    if (attemptNumber >= settings.maxAttempts) {
        FinishLevel(false, reason);
        NextPlanned();
        return;
    }
    // The level is opened again, as its retry button would.
    retryPressed = true;
    if (sceneOnly)
        LevelSeam::OpenScene(planScenes[static_cast<std::size_t>(planIndex)]);
    else
        seam.Open(plan[static_cast<std::size_t>(planIndex)]);
    Enter(Phase::Opening);
}

void AutoplayPlayer::TickRetrying() {
    if (retryPressed) {
        if (InPhase() > EnterTimeout) {
            FinishLevel(false, "the retry did not reload the level");
            NextPlanned();
        }
        return;
    }
    if (const auto goal = Goal(); goal && PieceNewlyInGoal(*goal)) {
        Enter(Phase::Watching); // a late piece may still win
        return;
    }
    // The lose screen's button: one that came up since the try began, named for a retry if several.
    engine::Button* retry = nullptr;
    for (engine::Button* b : ScreenReader::PressableButtons()) {
        if (std::find(attempt.buttonsAtStart.begin(), attempt.buttonsAtStart.end(), b) !=
            attempt.buttonsAtStart.end())
            continue;
        const std::string names = ScreenReader::NamePath(b->gameObject());
        if (!retry || names.find("retry") != std::string::npos || names.find("again") != std::string::npos)
            retry = b;
    }
    if (!retry) {
        if (InPhase() > RetryTimeout) GiveUpTry("no retry button came up");
        return;
    }
    if (attemptNumber >= settings.maxAttempts) {
        levelSeconds += Now() - attempt.startTime;
        FinishLevel(false, "out of tries");
        NextPlanned();
        return;
    }
    if (sceneOnly) {
        // The retry button replays the level list's level; a scene of its own is opened again instead.
        levelSeconds += Now() - attempt.startTime;
        retryPressed = true;
        LevelSeam::OpenScene(planScenes[static_cast<std::size_t>(planIndex)]);
        Enter(Phase::Opening);
        return;
    }
    const engine::Rect rect = ScreenReader::ScreenRect(*retry);
    const Vector2 centre{rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f};
    engine::Log::Info("Autoplay: " + LevelName() + " lost try " + std::to_string(attemptNumber) +
                      "; pressing " + retry->gameObject().GetName());
    retryPressed = true;
    phaseStart = Now();
    finger.Tap(centre);
}

} // namespace autoplay
