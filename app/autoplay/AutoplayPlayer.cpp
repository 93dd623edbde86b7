#include "app/autoplay/AutoplayPlayer.h"
#include "engine/core/Compat.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace autoplay {

namespace {

using engine::Vector2;
using engine::Vector3;

constexpr float YawTolerance = 10.0f;    ///< degrees off the wanted side that are good enough
constexpr int MaxSwipes = 8;             ///< camera swipes per bomb before aiming anyway
constexpr float LowestElevation = 12.0f; ///< the camera looks down on the structure at least this much
constexpr float HighestElevation = 55.0f;
constexpr float WantedElevation = 28.0f;
constexpr float CalmSpeed = 0.5f; ///< pieces slower than this (m/s) count as at rest
constexpr double CalmSeconds = 0.6;
constexpr double EnterSeconds = 0.6; ///< a new level stands this long before the first look
constexpr double EnterTimeout = 20.0;
constexpr double HoldTimeout = 6.0;
constexpr double BlastTimeout = 15.0;
constexpr double SettleTimeout = 10.0;
constexpr double WatchTimeout = 8.0;
constexpr double RetryTimeout = 25.0;
constexpr double BootTimeout = 10.0;
constexpr int MaxFailedHolds = 8;
constexpr int RowsPerFrame = 16; ///< rows of screen samples looked at per frame while aiming
constexpr int MaxWayOutRays = 200; ///< rays per look asking whether a point's way out to the goal is clear

std::optional<int> ParseNumber(const std::string& text) {
    int value = 0;
    auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string Format(Vector3 v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "(%.1f, %.1f, %.1f)", v.x, v.y, v.z);
    return buffer;
}

} // namespace

AutoplayPlayer::AutoplayPlayer(AutoplaySettings settings) : settings(std::move(settings)) {}

double AutoplayPlayer::Now() const {
    return engine::Time::time;
}

bool AutoplayPlayer::OutOfPassTime() const {
    if (settings.passSeconds <= 0.0) return false;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >= settings.passSeconds;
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

std::string AutoplayPlayer::LevelName() const {
    if (planIndex < 0 || planIndex >= static_cast<int>(planScenes.size())) return sceneName;
    const int number = sceneOnly ? 0 : plan[static_cast<std::size_t>(planIndex)] + 1;
    return "level " + std::to_string(number) + " (" + planScenes[static_cast<std::size_t>(planIndex)] + ")";
}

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

ResultTable AutoplayPlayer::Report() const {
    ResultTable report = table;
    if (phase == Phase::Done) return report;
    const int first = std::max(planIndex, 0);
    for (int i = first; i < static_cast<int>(plan.size()); ++i) {
        LevelResult r;
        r.number = sceneOnly ? 0 : plan[static_cast<std::size_t>(i)] + 1;
        r.scene = planScenes[static_cast<std::size_t>(i)];
        r.note = i == planIndex ? "not finished" : "not played";
        if (i == planIndex) {
            r.attempts = attemptNumber;
            r.bombCount = attempt.bombsAtStart;
            r.bombsUsed = attempt.bombsPlanted;
            r.seconds = levelSeconds + (Now() - attempt.startTime);
        }
        report.Add(std::move(r));
    }
    if (plan.empty())
        report.Add(
            {.scene = settings.level.empty() ? "(every level)" : settings.level, .note = "not started"});
    return report;
}

// ---------------------------------------------------------------------------------------------
// The frame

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
    sceneMarker.Reset(active->Objects().empty() ? nullptr : active->Objects().front().get());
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

// ---------------------------------------------------------------------------------------------
// Levels

void AutoplayPlayer::TickBooting(engine::World& world) {
    const std::string active = world.ActiveScene().name();
    if (!seam.Ready()) {
        if (InPhase() < BootTimeout) return;
        // No level list: a scene played on its own (the one asked for, or the start-up scene).
        sceneOnly = true;
        plan = {0};
        planScenes = {settings.level.empty() || ParseNumber(settings.level) ? active : settings.level};
        engine::Log::Info("Autoplay: no level list; playing scene " + planScenes[0] + " on its own");
        StartLevel(0);
        if (planScenes[0] != active) {
            LevelSeam::OpenScene(planScenes[0]);
            Enter(Phase::Opening);
        } else {
            Enter(Phase::Entering);
        }
        return;
    }
    const auto levels = seam.Scenes();
    if (levels.empty()) {
        engine::Log::Error("Autoplay: the level list is empty");
        Enter(Phase::Done);
        engine::World::Current().RequestQuit();
        return;
    }
    if (plan.empty()) {
        if (settings.level.empty()) {
            for (int i = 0; i < static_cast<int>(levels.size()); ++i) plan.push_back(i);
        } else if (auto n = ParseNumber(settings.level)) {
            if (*n < 1 || *n > static_cast<int>(levels.size())) {
                engine::Log::Error("Autoplay: there is no level " + settings.level + " (the list has " +
                                   std::to_string(levels.size()) + " levels, numbered from 1)");
                Enter(Phase::Done);
                engine::World::Current().RequestQuit();
                return;
            }
            plan.push_back(*n - 1);
        } else if (auto index = seam.IndexOf(settings.level)) {
            plan.push_back(*index);
        } else {
            sceneOnly = true; // a scene outside the level list, played on its own
            plan.push_back(0);
        }
        for (int i : plan)
            planScenes.push_back(sceneOnly ? settings.level : levels[static_cast<std::size_t>(i)]);
    }
    // The game opens the first level by itself; wait for it before going anywhere else.
    if (active != levels.front() && InPhase() < BootTimeout) return;
    if (sceneOnly) {
        StartLevel(0);
        LevelSeam::OpenScene(planScenes.front());
        Enter(Phase::Opening);
        return;
    }
    StartLevel(0);
    if (plan.front() == 0 && active == levels.front()) {
        Enter(Phase::Entering);
    } else {
        seam.Open(plan.front());
        Enter(Phase::Opening);
    }
}

void AutoplayPlayer::StartLevel(int index) {
    planIndex = index;
    attemptNumber = 1;
    levelSeconds = 0.0;
    retryPressed = false;
    attempt = Attempt{};
    attempt.startTime = Now();
    engine::Log::Info("Autoplay: playing " + LevelName());
}

void AutoplayPlayer::FinishLevel(bool won, const std::string& note) {
    LevelResult r;
    r.number = sceneOnly ? 0 : plan[static_cast<std::size_t>(planIndex)] + 1;
    r.scene = planScenes[static_cast<std::size_t>(planIndex)];
    r.won = won;
    r.bombCount = attempt.bombsAtStart;
    r.bombsUsed = attempt.bombsPlanted;
    r.seconds = levelSeconds;
    r.attempts = attemptNumber;
    r.note = note;
    engine::Log::Info("Autoplay: " + LevelName() + (won ? " won" : " lost") + " with " +
                      std::to_string(r.bombsUsed) + " of " + std::to_string(r.bombCount) + " bombs in try " +
                      std::to_string(attemptNumber) + (note.empty() ? "" : " (" + note + ")"));
    table.Add(std::move(r));
}

void AutoplayPlayer::NextPlanned() {
    finger.Cancel();
    // A scene of its own that was won stays on its win screen: another pass has to open it again.
    const bool reopen = sceneOnly && attempt.winShown;
    int next = planIndex + 1;
    if (next >= static_cast<int>(plan.size())) {
        const int passes = static_cast<int>(finishedLoops.size()) + 1;
        // After a win of the last level the game has just opened the first one again: the run
        // ends where the next pass would start.
        const bool outOfTime = OutOfPassTime();
        if ((settings.loops != 0 && passes >= settings.loops) || outOfTime) {
            if (outOfTime)
                engine::Log::Info("Autoplay: " + std::to_string(passes) + " pass(es) in " +
                                  std::to_string(static_cast<int>(settings.passSeconds)) +
                                  " s of real time; no further pass");
            Enter(Phase::Done);
            engine::World::Current().RequestQuit();
            return;
        }
        // Another pass: the finished one keeps its table, the new one starts an empty table.
        engine::Log::Info("Autoplay: pass " + std::to_string(passes) + " done, " +
                          (table.AllWon() ? "every level won" : "not every level won"));
        earlierLoopsWon = earlierLoopsWon && table.AllWon();
        finishedLoops.push_back(std::move(table));
        table = ResultTable{};
        next = 0;
    }
    StartLevel(next);
    if (!reopen && sceneName == planScenes[static_cast<std::size_t>(planIndex)]) {
        Enter(Phase::Entering);
        return;
    }
    seam.Open(plan[static_cast<std::size_t>(planIndex)]);
    Enter(Phase::Opening);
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

// ---------------------------------------------------------------------------------------------
// Playing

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

std::optional<Vector2> AutoplayPlayer::EmptySpot(bool leftEdge) const {
    static constexpr std::array<float, 7> rows{0.93f, 0.85f, 0.75f, 0.15f, 0.07f, 0.6f, 0.4f};
    static const std::vector<float> edgeColumns{0.06f, 0.94f};
    static const std::vector<float> columns{0.5f, 0.25f, 0.75f, 0.1f, 0.9f};
    const Vector2 size = ScreenReader::ScreenSize();
    for (float fy : rows)
        for (float fx : leftEdge ? edgeColumns : columns) {
            const Vector2 at{size.x * fx, size.y * fy};
            const ScreenHit hit = ScreenReader::Look(at);
            if (!hit.structure && !hit.draggable) return at;
        }
    return std::nullopt;
}

void AutoplayPlayer::Recentre() {
    if (auto spot = EmptySpot(false)) finger.Press(*spot, 2);
}

void AutoplayPlayer::TickOrbiting() {
    const auto structure = ScreenReader::StructureBounds();
    const auto goal = Goal();
    auto* cam = ScreenReader::Camera();
    if (!structure || !goal || !cam) {
        Enter(Phase::Settling);
        return;
    }
    if (PieceNewlyInGoal(*goal)) {
        Enter(Phase::Watching);
        return;
    }
    const Vector3 eye = cam->transform().position();
    const Vector2 size = ScreenReader::ScreenSize();
    const float yawError = HoldPlanner::YawError(
        eye, structure->center, goal->center, HoldPlanner::OffsetFor(attemptNumber - 1) + attempt.extraTurn);
    const float elevation = HoldPlanner::Elevation(eye, structure->center);
    if (attempt.swipes > 0 && lastYawFraction != 0.0f) {
        // Learn how far and which way a swipe turns this camera from what the last one did.
        float turned = lastYawError - yawError;
        if (turned > 180.0f) turned -= 360.0f; // an overshoot past the far side wraps the error
        if (turned < -180.0f) turned += 360.0f;
        if (std::abs(turned) >= 1.0f) {
            attempt.yawGain = std::clamp(std::abs(turned / lastYawFraction), 45.0f, 720.0f) *
                              ((turned / lastYawFraction) < 0.0f ? -1.0f : 1.0f);
        } else if (std::abs(lastYawError) > YawTolerance) {
            // Nothing turned: the camera has no piece to orbit. Touch the structure to give it one.
            const Vector3 centre = cam->WorldToScreenPoint(structure->center);
            const Vector2 at{centre.x, centre.y};
            if (const ScreenHit hit = ScreenReader::Look(at); hit.structure) {
                cameraTarget.Reset(hit.object);
                lastYawFraction = 0.0f;
                finger.Tap(at);
                return;
            }
        }
    }
    if (attempt.pitchSwipes > 0 && lastPitchFraction != 0.0f) {
        const float tilted = elevation - lastElevation;
        if (std::abs(tilted) >= 1.0f)
            attempt.pitchGain = std::clamp(std::abs(tilted / lastPitchFraction), 45.0f, 720.0f) *
                                ((tilted / lastPitchFraction) < 0.0f ? -1.0f : 1.0f);
    }
    lastYawFraction = lastPitchFraction = 0.0f;
    if (std::abs(yawError) > YawTolerance && attempt.swipes < MaxSwipes) {
        if (auto from = EmptySpot(false)) {
            const float fraction = std::clamp(yawError / attempt.yawGain, -0.8f, 0.8f);
            const float dx = fraction * size.x;
            const Vector2 start{std::clamp(size.x * 0.5f - dx * 0.5f, 1.0f, size.x - 1.0f), from->y};
            const Vector2 end{std::clamp(start.x + dx, 1.0f, size.x - 1.0f), from->y};
            if (!ScreenReader::Look(start).structure && std::abs(end.x - start.x) >= 1.0f) {
                lastYawError = yawError;
                lastYawFraction = (end.x - start.x) / size.x;
                ++attempt.swipes;
                engine::Log::Info("Autoplay: " + LevelName() + " swipes " +
                                  std::to_string(static_cast<int>(end.x - start.x)) +
                                  " px to turn the camera " +
                                  std::to_string(static_cast<int>(std::lround(yawError))) + " degrees");
                finger.Swipe(start, end, 4);
                return;
            }
        }
    }
    if ((elevation < LowestElevation || elevation > HighestElevation) &&
        attempt.pitchSwipes < MaxSwipes / 2) {
        if (auto from = EmptySpot(true)) {
            const float fraction = std::clamp((WantedElevation - elevation) / attempt.pitchGain, -0.2f, 0.2f);
            const Vector2 start{from->x,
                                std::clamp(size.y * 0.5f - fraction * size.y * 0.5f, 1.0f, size.y - 1.0f)};
            const Vector2 end{from->x, std::clamp(start.y + fraction * size.y, 1.0f, size.y - 1.0f)};
            if (!ScreenReader::Look(start).structure && std::abs(end.y - start.y) >= 1.0f) {
                lastElevation = elevation;
                lastPitchFraction = (end.y - start.y) / size.y;
                ++attempt.pitchSwipes;
                engine::Log::Info("Autoplay: " + LevelName() + " swipes " +
                                  std::to_string(static_cast<int>(end.y - start.y)) +
                                  " px upwards to tilt the camera from " +
                                  std::to_string(static_cast<int>(std::lround(elevation))) + " degrees");
                finger.Swipe(start, end, 4);
                return;
            }
        }
    }
    attempt.swipes = attempt.pitchSwipes = 0;
    Recentre();
    Enter(Phase::Aiming);
}

void AutoplayPlayer::MarkBuriedPoints(const engine::Bounds& structure, const engine::Bounds& goal,
                                      HoldPreference preference) {
    // Whether the way out is clear costs a ray, so only the points that would win are asked, best
    // first, until the best one asked is clear (on the orbited piece and on any piece).
    std::vector<bool> asked(samples.size(), false);
    int rays = 0;
    for (const engine::GameObject* only : {cameraTarget.Get(), static_cast<engine::GameObject*>(nullptr)}) {
        preference.onlyOn = only;
        while (rays < MaxWayOutRays) {
            std::size_t best = samples.size();
            float bestScore = -1e9f;
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const ScreenHit& hit = samples[i].hit;
                if (!hit.structure || (only && hit.object != only)) continue;
                const float score = HoldPlanner::Score(hit, structure, goal, preference);
                if (score > bestScore) bestScore = score, best = i;
            }
            if (best == samples.size() || asked[best]) break;
            asked[best] = true;
            ScreenHit& hit = samples[best].hit;
            if (!hit.fixed) break;
            ++rays;
            hit.buried = ScreenReader::WayOutBlocked(hit.point + hit.normal * 0.5f, goal.center);
            if (!hit.buried) break;
        }
    }
}

void AutoplayPlayer::TickAiming() {
    const auto structure = ScreenReader::StructureBounds();
    const auto goal = Goal();
    if (!structure || !goal) {
        Enter(Phase::Settling);
        return;
    }
    if (PieceNewlyInGoal(*goal)) {
        Enter(Phase::Watching);
        return;
    }
    // Look over the whole screen, a little in from its edges, a band of rows per frame so that no
    // single frame carries thousands of ray casts (the camera stays still meanwhile).
    const Vector2 size = ScreenReader::ScreenSize();
    const float step = std::max(size.x, size.y) / 64.0f;
    if (sampleY < 0.0f) {
        samples.clear();
        sampleY = size.y * 0.04f;
    }
    for (int row = 0; row < RowsPerFrame && sampleY < size.y * 0.96f; ++row, sampleY += step)
        for (float x = size.x * 0.04f; x < size.x * 0.96f; x += step)
            samples.push_back({{x, sampleY}, ScreenReader::Look({x, sampleY})});
    if (sampleY < size.y * 0.96f) return;
    sampleY = -1.0f; // the next look starts afresh
    // Which pieces in sight have another piece between them and the goal: one ray per piece.
    std::vector<std::pair<const engine::GameObject*, bool>> blockedPieces;
    for (Sample& sample : samples) {
        if (!sample.hit.structure) continue;
        auto known = std::find_if(blockedPieces.begin(), blockedPieces.end(),
                                  [&](const auto& entry) { return entry.first == sample.hit.object; });
        if (known == blockedPieces.end()) {
            blockedPieces.emplace_back(
                sample.hit.object,
                ScreenReader::PathBlocked(*sample.hit.object, sample.hit.pivot, goal->center));
            known = blockedPieces.end() - 1;
        }
        sample.hit.blocked = known->second;
    }

    HoldPreference preference;
    preference.preferredHeight = HoldPlanner::HeightFor(attemptNumber - 1, attempt.bombsPlanted);
    preference.avoid = attempt.avoid;
    preference.bombed = attempt.bombed;
    MarkBuriedPoints(*structure, *goal, preference);
    // Holding a piece the camera does not orbit makes the camera jump to it; prefer the one it
    // orbits unless another is clearly better, which is touched first.
    preference.onlyOn = cameraTarget.Get();
    auto choice = HoldPlanner::Choose(samples, *structure, *goal, preference);
    {
        preference.onlyOn = nullptr;
        auto any = HoldPlanner::Choose(samples, *structure, *goal, preference);
        if (any && (!choice || HoldPlanner::Score(any->hit, *structure, *goal, preference) >
                                   HoldPlanner::Score(choice->hit, *structure, *goal, preference) + 0.5f)) {
            if (attempt.retargets < 2) {
                // Touch that piece first so that the camera orbits it, let the camera settle, look again.
                ++attempt.retargets;
                cameraTarget.Reset(any->hit.object);
                finger.Tap(any->screen);
                Recentre();
                return;
            }
            choice = any;
        }
    }
    if (!choice) {
        // Nothing of the structure on the screen: turn the camera a little and look again.
        if (++attempt.failedHolds > MaxFailedHolds) {
            GiveUpTry("the structure is out of sight");
            return;
        }
        attempt.avoid.clear();
        attempt.extraTurn += 45.0f;
        Enter(Phase::Orbiting);
        return;
    }
    attempt.retargets = 0;
    holdAt = choice->screen;
    holdHit = choice->hit;
    beforePlanting = ScreenReader::ActiveObjects();
    bombsBeforeHold = attempt.bombsLeft;
    finger.Down(holdAt);
    engine::Log::Info("Autoplay: " + LevelName() + " holds " + Format(holdHit.point) + " facing " +
                      Format(holdHit.normal) + " for bomb " + std::to_string(attempt.bombsPlanted + 1) +
                      (holdHit.fixed ? (holdHit.buried ? " (fixed, way out blocked)" : " (fixed)") : " (loose)"));
    Enter(Phase::Holding);
}

void AutoplayPlayer::TickHolding() {
    if (attempt.bombsLeft < bombsBeforeHold) {
        ++attempt.bombsPlanted;
        attempt.bombed.push_back(holdHit.point);
        bomb.Reset(ScreenReader::AppearedNear(holdHit.point + holdHit.normal * 0.5f, 2.0f, beforePlanting));
        finger.Up(holdAt);
        Enter(Phase::Blasting);
        return;
    }
    const ScreenHit now = ScreenReader::Look(holdAt);
    if (!now.structure || InPhase() > HoldTimeout) {
        // The point slid off the structure (the camera moved) or no bomb came: let go, choose again.
        attempt.avoid.push_back(holdHit.point);
        ++attempt.failedHolds;
        finger.Up(holdAt);
        if (attempt.failedHolds > MaxFailedHolds) {
            GiveUpTry("no bomb came from holding the structure");
            return;
        }
        Recentre();
        Enter(Phase::Aiming);
    }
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
