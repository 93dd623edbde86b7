// The machine player's aim: turning the camera until the goal lies behind the structure, choosing
// the point to hold and holding it until the bomb is planted.
#include "app/autoplay/AutoplayPlayer.h"
#include "app/autoplay/AutoplayShared.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace autoplay {

using detail::Format;

namespace {

using engine::Vector2;
using engine::Vector3;

constexpr float YawTolerance = 10.0f;    ///< degrees off the wanted side that are good enough
constexpr int MaxSwipes = 8;             ///< camera swipes per bomb before aiming anyway
constexpr float LowestElevation = 12.0f; ///< the camera looks down on the structure at least this much
constexpr float HighestElevation = 55.0f;
constexpr float WantedElevation = 28.0f;
constexpr double HoldTimeout = 6.0;
constexpr int MaxFailedHolds = 8;
constexpr int RowsPerFrame = 16;   ///< rows of screen samples looked at per frame while aiming
constexpr int MaxWayOutRays = 200; ///< rays per look asking whether a point's way out to the goal is clear

} // namespace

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
    // A fixed piece standing on a narrow foot falls when the foot is blown through: a player
    // sees the neck and holds it.
    if (const auto foot = HoldPlanner::FindFoot(samples)) {
        preference.footHeight = foot->height;
        preference.footPiece = foot->piece;
    }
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
    engine::Log::Info(
        "Autoplay: " + LevelName() + " holds " + Format(holdHit.point) + " facing " + Format(holdHit.normal) +
        " for bomb " + std::to_string(attempt.bombsPlanted + 1) +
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

} // namespace autoplay
