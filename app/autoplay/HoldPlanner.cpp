#include "app/autoplay/HoldPlanner.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace autoplay {

namespace {
using engine::Vector3;

engine::Vector2 Flat(Vector3 v) {
    return {v.x, v.z};
}
} // namespace

float HoldPlanner::YawError(Vector3 camera, Vector3 structureCentre, Vector3 goalCentre,
                            float offsetDegrees) {
    engine::Vector2 c = Flat(camera - structureCentre);
    engine::Vector2 g = Flat(goalCentre - structureCentre);
    if (glm::length(c) < 1e-4f || glm::length(g) < 1e-4f) return 0.0f;
    // Wanted: the camera on the far side from the goal, turned by the offset (about +y, right-handed).
    const float offset = offsetDegrees * engine::Mathf::Deg2Rad;
    engine::Vector2 away = -glm::normalize(g);
    engine::Vector2 d{away.x * std::cos(offset) + away.y * std::sin(offset),
                      -away.x * std::sin(offset) + away.y * std::cos(offset)};
    c = glm::normalize(c);
    return std::atan2(c.y * d.x - c.x * d.y, c.x * d.x + c.y * d.y) * engine::Mathf::Rad2Deg;
}

float HoldPlanner::Elevation(Vector3 camera, Vector3 structureCentre) {
    const Vector3 v = camera - structureCentre;
    const float length = glm::length(v);
    if (length < 1e-4f) return 0.0f;
    return std::asin(std::clamp(v.y / length, -1.0f, 1.0f)) * engine::Mathf::Rad2Deg;
}

float HoldPlanner::Score(const ScreenHit& hit, const engine::Bounds& structure, const engine::Bounds& goal,
                         const HoldPreference& preference) {
    // The blast drives the piece, and what it breaks off, from the bomb (half a unit off the
    // surface) towards the point the piece hangs from. Seen from above that way should lead to the
    // goal; a push mostly downwards counts for less. A piece hanging from the bomb's own spot
    // gives no direction; then the push into the surface (the inverted normal) stands in.
    const Vector3 bomb = hit.point + hit.normal * 0.5f;
    Vector3 push = hit.pivot - bomb;
    if (glm::length(push) < 0.5f) push = -hit.normal;
    push = glm::normalize(push);
    const engine::Vector2 flatPush = Flat(push);
    const engine::Vector2 toGoal = Flat(goal.center - bomb);
    float along = 0.0f;
    if (glm::length(flatPush) > 1e-3f && glm::length(toGoal) > 1e-3f)
        along = glm::dot(glm::normalize(flatPush), glm::normalize(toGoal)) *
                std::min(1.0f, glm::length(flatPush) * 1.5f);
    const float tall = std::max(structure.size().y, 1e-3f);
    const float height = structure.size().y > 1e-3f ? (hit.point.y - structure.min().y) / tall : 0.5f;
    // A piece with another one between it and the goal would only be pushed into that one.
    if (hit.blocked && along > 0.0f) along *= 0.25f;
    float score = 0.0f;
    if (preference.footHeight) {
        // The piece itself falls once its foot is cut: hold the foot, on the side away from the goal.
        score = 2.0f * along + 1.0f - 4.0f * std::abs(hit.point.y - *preference.footHeight) / tall;
        if (preference.footPiece && hit.object != preference.footPiece) score -= 2.0f;
    } else {
        // What a blast breaks off a fixed structure behind its own bulk only falls onto it.
        if (hit.buried) along = std::min(along, 0.0f);
        score = 2.0f * along + 1.0f - std::abs(height - preference.preferredHeight);
    }
    // Among loose pieces, the ones nearer the goal need the shorter flight.
    const float span = std::max(glm::length(Flat(structure.size())), 1.0f);
    const float gap = glm::length(Flat(goal.ClosestPoint(hit.point) - hit.point));
    score -= 0.3f * std::min(gap / span, 2.0f);
    // A point that was held without a planting is not worth holding again.
    for (Vector3 avoided : preference.avoid)
        if (glm::distance(avoided, hit.point) < 0.75f) score -= 10.0f;
    // A spot already bombed in this try did not win: a player tries somewhere else.
    for (Vector3 spot : preference.bombed)
        if (glm::distance(spot, hit.point) < 3.0f) {
            score -= 1.0f;
            break;
        }
    return score;
}

std::optional<Sample> HoldPlanner::Choose(const std::vector<Sample>& samples, const engine::Bounds& structure,
                                          const engine::Bounds& goal, const HoldPreference& preference) {
    std::optional<Sample> best;
    float bestScore = -1e9f;
    for (const Sample& s : samples) {
        if (!s.hit.structure) continue;
        if (preference.onlyOn && s.hit.object != preference.onlyOn) continue;
        const float score = Score(s.hit, structure, goal, preference);
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

std::optional<Foot> HoldPlanner::FindFoot(const std::vector<Sample>& samples) {
    constexpr int Bands = 24;      ///< height bands of a piece
    constexpr int MinSamples = 20; ///< a piece seen smaller than this is not judged
    constexpr float LowerPart = 0.45f;
    constexpr float Narrow = 0.5f;
    // The fixed pieces in sight and the screen samples on each.
    std::vector<const engine::GameObject*> pieces;
    for (const Sample& s : samples)
        if (s.hit.structure && s.hit.fixed &&
            std::find(pieces.begin(), pieces.end(), s.hit.object) == pieces.end())
            pieces.push_back(s.hit.object);
    std::vector<float> columns;
    for (const Sample& s : samples) columns.push_back(s.screen.x);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    float spacing = 0.0f;
    if (columns.size() > 1) spacing = columns[1] - columns[0];
    std::optional<Foot> best;
    float bestRatio = Narrow;
    for (const engine::GameObject* piece : pieces) {
        float low = 1e9f, high = -1e9f;
        int count = 0;
        for (const Sample& s : samples)
            if (s.hit.object == piece)
                low = std::min(low, s.hit.point.y), high = std::max(high, s.hit.point.y), ++count;
        if (count < MinSamples || high - low < 1e-3f) continue;
        // How wide the piece shows on the screen in each band of its height.
        std::array<float, Bands> left, right;
        left.fill(1e9f);
        right.fill(-1e9f);
        for (const Sample& s : samples) {
            if (s.hit.object != piece) continue;
            const int band =
                std::clamp(static_cast<int>((s.hit.point.y - low) / (high - low) * Bands), 0, Bands - 1);
            left[band] = std::min(left[band], s.screen.x);
            right[band] = std::max(right[band], s.screen.x);
        }
        // A band seen by one column of samples is one sample spacing wide, not nothing.
        auto width = [&](int band) {
            return right[band] >= left[band] ? right[band] - left[band] + spacing : 0.0f;
        };
        // Only a tower falls off its foot: a piece seen wider than tall (a bridge on its piers, a
        // castle) stays where it is, whatever narrows under it.
        float widest = 0.0f, bottom = 1e9f, top = -1e9f;
        for (int band = 0; band < Bands; ++band) widest = std::max(widest, width(band));
        for (const Sample& s : samples)
            if (s.hit.object == piece) bottom = std::min(bottom, s.screen.y), top = std::max(top, s.screen.y);
        if (top - bottom < 1.5f * widest) continue;
        // The narrowest band judges the piece; the hold goes to the lowest narrow band, as the
        // bottom of a foot is often hidden behind what it stands on.
        float ratio = Narrow;
        int lowest = -1;
        for (int band = 0; band < static_cast<int>(Bands * LowerPart); ++band) {
            if (width(band) <= 0.0f) continue;
            float above = 0.0f;
            for (int b = band + 1; b < Bands; ++b) above = std::max(above, width(b));
            if (above <= 0.0f || width(band) / above >= Narrow) continue;
            ratio = std::min(ratio, width(band) / above);
            if (lowest < 0) lowest = band;
        }
        if (lowest >= 0 && ratio < bestRatio) {
            bestRatio = ratio;
            best = Foot{piece, low + (lowest + 0.5f) * (high - low) / Bands};
        }
    }
    return best;
}

float HoldPlanner::OffsetFor(int attempt) {
    static constexpr std::array<float, 6> offsets{0.0f, 35.0f, -35.0f, 70.0f, -70.0f, 15.0f};
    return offsets[static_cast<std::size_t>(attempt) % offsets.size()];
}

float HoldPlanner::HeightFor(int attempt, int bomb) {
    static constexpr std::array<float, 5> heights{0.55f, 0.3f, 0.15f, 0.8f, 0.45f};
    return heights[static_cast<std::size_t>(attempt + bomb) % heights.size()];
}

} // namespace autoplay
