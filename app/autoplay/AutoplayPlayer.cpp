// The machine player's frame: the phase it is in, what each frame looks at, and the scene changes
// that end a try or a level.
#include "app/autoplay/AutoplayPlayer.h"
#include "app/autoplay/AutoplayShared.h"
#include "engine/core/Compat.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "voxel/VoxelObject.h"

namespace autoplay {

using detail::EnterTimeout;

AutoplayPlayer::AutoplayPlayer(AutoplaySettings settings) : settings(std::move(settings)) {}

double AutoplayPlayer::Now() const {
    return engine::Time::time;
}

bool AutoplayPlayer::OutOfPassTime() const {
    if (settings.passSeconds <= 0.0) return false;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >=
           settings.passSeconds;
}

void AutoplayPlayer::Enter(Phase next) {
    sampleY = -1.0f;
    if (next == Phase::Watching && !attempt.pieceInGoal) {
        attempt.pieceInGoal = true;
        engine::Log::Info("Autoplay: " + LevelName() + ": a piece lies in the goal zone");
    }
    phase = next;
    phaseStart = Now();
    calmSince = -1.0;
}

void AutoplayPlayer::EndFrame(engine::World& world) {
    if (phase == Phase::Done) return;
    if (SceneChanged(world)) OnSceneChanged(world);
    if (phase == Phase::Done) return;
    if (phase != Phase::Booting && phase != Phase::Opening && phase != Phase::Entering &&
        phase != Phase::Done) {
        attempt.bombsLeft = BombsShown();
        if (!attempt.winShown && ScreenReader::WinShown()) {
            attempt.winShown = true;
            engine::Log::Info("Autoplay: " + LevelName() + ": the game shows its win");
            // A level of the list moves on by itself, which tells the win (OnSceneChanged); a scene
            // played on its own stays on its win screen.
            if (sceneOnly) {
                levelSeconds += Now() - attempt.startTime;
                FinishLevel(true);
                NextPlanned();
                return;
            }
        }
        if (Now() - attempt.startTime > settings.attemptSeconds) {
            GiveUpTry("out of time");
            return;
        }
    }
    if (finger.Next()) return; // a gesture in progress: one step per frame
    switch (phase) {
    case Phase::Booting:
        TickBooting(world);
        break;
    case Phase::Opening:
        if (InPhase() > EnterTimeout) {
            FinishLevel(false, "the level did not open");
            NextPlanned();
        }
        break;
    case Phase::Entering:
        TickEntering();
        break;
    case Phase::Orbiting:
        TickOrbiting();
        break;
    case Phase::Aiming:
        TickAiming();
        break;
    case Phase::Holding:
        TickHolding();
        break;
    case Phase::Blasting:
        TickBlasting();
        break;
    case Phase::Settling:
        TickSettling();
        break;
    case Phase::Watching:
        TickWatching();
        break;
    case Phase::Retrying:
        TickRetrying();
        break;
    case Phase::Done:
        break;
    }
}

bool AutoplayPlayer::SceneChanged(engine::World& world) {
    engine::Scene* active = &world.ActiveScene();
    if (active == scene && (sceneMarker || active->Objects().empty())) return false;
    scene = active;
    sceneName = active->name();
    // The marker tells a reload into the same scene apart: an object that stays for the level's
    // life, not a piece of the structure (a blast may take a piece away whole) or a moving body.
    engine::GameObject* marker = nullptr;
    for (const auto& object : active->Objects())
        if (object && !object->GetComponent<Trelvik::VoxelObject>() &&
            !object->GetComponent<engine::Rigidbody>()) {
            marker = object.get();
            break;
        }
    if (!marker && !active->Objects().empty()) marker = active->Objects().front().get();
    sceneMarker.Reset(marker);
    return true;
}

void AutoplayPlayer::OnSceneChanged(engine::World&) {
    if (finger.Held() || !finger.Empty()) finger.Cancel();
    switch (phase) {
    case Phase::Booting:
    case Phase::Done:
        return;
    case Phase::Opening:
        if (sceneName == planScenes[static_cast<std::size_t>(planIndex)]) {
            if (retryPressed) ++attemptNumber;
            retryPressed = false;
            Enter(Phase::Entering);
        }
        return;
    default:
        break;
    }
    const std::string& current = planScenes[static_cast<std::size_t>(planIndex)];
    levelSeconds += Now() - attempt.startTime;
    if (retryPressed && sceneName == current) {
        retryPressed = false;
        ++attemptNumber;
        engine::Log::Info("Autoplay: " + LevelName() + " try " + std::to_string(attemptNumber));
        Enter(Phase::Entering);
        return;
    }
    // The game moved on by itself, which it does only after a win: to the next level of the list
    // (the first again after the last), or further when a second piece's win asked for the next
    // level again before the first load was done. A scene played on its own has no next level: it
    // won only if the game showed its win before leaving.
    const auto levels = seam.Scenes();
    const int index = plan[static_cast<std::size_t>(planIndex)];
    bool won = attempt.winShown;
    if (!sceneOnly) {
        const auto landed = seam.IndexOf(sceneName);
        won = (!levels.empty() && sceneName == levels[static_cast<std::size_t>(index + 1) % levels.size()]) ||
              (landed && *landed != index);
    }
    FinishLevel(won, won ? "" : "the game went to " + sceneName);
    NextPlanned(); // plays on here when this is the next level asked for, else opens that one
}

} // namespace autoplay
