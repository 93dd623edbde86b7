#pragma once
// How the machine player decides, from what it sees: which way to turn the camera (it looks at the
// structure from the side away from the goal zone, so that a blast on the near face pushes pieces
// through the structure towards the goal), and which point of the structure to hold.
//
//   float turn = autoplay::HoldPlanner::YawError(cam, structure.center, goal.center, 0.0f);
//   auto best = autoplay::HoldPlanner::Choose(samples, structure, goal, {.preferredHeight = 0.6f});
#include "app/autoplay/ScreenReader.h"
#include "engine/core/Math.h"

#include <optional>
#include <vector>

namespace autoplay {

/// A screen point and what lies under it.
struct Sample {
    engine::Vector2 screen{0.0f};
    ScreenHit hit;
};

/// What a choice should lean towards; varied from try to try so that a failed plan is not repeated.
struct HoldPreference {
    float preferredHeight = 0.6f;               ///< 0 = bottom of the structure, 1 = top
    const engine::GameObject* onlyOn = nullptr; ///< when set, only points on this piece qualify
    std::vector<engine::Vector3> avoid;         ///< points held before without a planting
    std::vector<engine::Vector3> bombed;        ///< where this try's bombs went off (the level goes on)
    /// The world height of a fixed piece's narrow foot (see FootHeight): when set, the hold goes
    /// there, whatever the structure stands in the way of the goal, as what falls is the piece itself.
    std::optional<float> footHeight;
    const engine::GameObject* footPiece = nullptr; ///< the piece that stands on that foot
};

/// A fixed piece seen standing on a foot much narrower than itself (a pier, a neck, ankles).
struct Foot {
    const engine::GameObject* piece = nullptr;
    float height = 0.0f; ///< world height of the narrowest band
};

class HoldPlanner {
public:
    /// Signed degrees about the world's up axis that take the camera's direction from the structure
    /// (seen from above) to the side opposite the goal, turned further by `offsetDegrees`.
    static float YawError(engine::Vector3 camera, engine::Vector3 structureCentre, engine::Vector3 goalCentre,
                          float offsetDegrees);
    /// Degrees the camera stands above the structure's centre, as seen from it (negative below).
    static float Elevation(engine::Vector3 camera, engine::Vector3 structureCentre);

    /// How good holding at `hit` is: high when the blast, pushing into the surface, drives pieces
    /// towards the goal, when the point lies near the preferred height, and (a little) when it lies
    /// near the goal.
    static float Score(const ScreenHit& hit, const engine::Bounds& structure, const engine::Bounds& goal,
                       const HoldPreference& preference);
    /// The best sample on the structure, if any.
    static std::optional<Sample> Choose(const std::vector<Sample>& samples, const engine::Bounds& structure,
                                        const engine::Bounds& goal, const HoldPreference& preference);

    /// The narrow foot of a fixed tower on the screen (a piece seen at least one and a half times
    /// as tall as wide), if one shows: the band of its lower part whose width on the screen is
    /// under half of the widest band above it. What stands on such a foot falls once a blast cuts
    /// it through.
    static std::optional<Foot> FindFoot(const std::vector<Sample>& samples);

    /// The camera turn and preferred height of try `attempt` (0-based) and bomb `bomb` within it.
    static float OffsetFor(int attempt);
    static float HeightFor(int attempt, int bomb);
};

} // namespace autoplay
