// The machine player's reading of what a bomb did: the goal zone, the bombs left, the blast, the
// pieces coming to rest and a piece lying in the goal.
#include "app/autoplay/AutoplayPlayer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Text.h"

namespace autoplay {

namespace {

constexpr float CalmSpeed = 0.5f; ///< pieces slower than this (m/s) count as at rest
constexpr double CalmSeconds = 0.6;
constexpr double BlastTimeout = 15.0;
constexpr double SettleTimeout = 10.0;
constexpr double WatchTimeout = 8.0;

} // namespace

std::optional<engine::Bounds> AutoplayPlayer::Goal() {
    // The goal zone stays where it is; it is looked for once per try.
    if (!goalVolume) goalVolume.Reset(ScreenReader::GoalZoneVolume());
    if (engine::Collider* volume = goalVolume.Get()) return volume->bounds();
    return std::nullopt;
}

int AutoplayPlayer::BombsShown() const {
    if (auto* label = bombLabel.Get())
        if (auto n = ScreenReader::ReadNumber(*label)) return *n;
    return attempt.bombsLeft;
}

void AutoplayPlayer::TickBlasting() {
    const bool gone = !bomb || !bomb->activeInHierarchy();
    const double wait = bomb ? BlastTimeout : 4.0;
    if (gone || InPhase() > wait) Enter(Phase::Settling);
}

void AutoplayPlayer::TickSettling() {
    if (const auto goal = Goal(); goal && PieceNewlyInGoal(*goal)) {
        Enter(Phase::Watching);
        return;
    }
    if (ScreenReader::FastestBodySpeed() < CalmSpeed) {
        if (calmSince < 0.0) calmSince = Now();
    } else {
        calmSince = -1.0;
    }
    const bool calm = calmSince >= 0.0 && Now() - calmSince >= CalmSeconds;
    if (!calm && InPhase() < SettleTimeout) return;
    if (attempt.bombsLeft > 0) {
        Enter(Phase::Orbiting);
    } else {
        engine::Log::Info("Autoplay: " + LevelName() + " has no bombs left; waiting for the retry button");
        Enter(Phase::Retrying);
    }
}

bool AutoplayPlayer::PieceNewlyInGoal(const engine::Bounds& goal) {
    // A piece whose box touches the goal's without the game calling it a win (a leaning tower's
    // loose box) is watched once per bomb, not after every look.
    if (attempt.watchedAtBomb == attempt.bombsPlanted || !ScreenReader::PieceInside(goal)) return false;
    attempt.watchedAtBomb = attempt.bombsPlanted;
    return true;
}

void AutoplayPlayer::TickWatching() {
    // The game takes a moment to show its win (EndFrame sees it); if it does not, play on.
    if (InPhase() < WatchTimeout) return;
    Enter(attempt.bombsLeft > 0 ? Phase::Orbiting : Phase::Retrying);
}

} // namespace autoplay
