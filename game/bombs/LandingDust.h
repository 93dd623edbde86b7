#pragma once
// A dust puff where a big piece lands: on the ground object, when a detached piece or fragment of
// at least `minCells` cells comes down on it at `minImpactSpeed` or more, the particle manager plays
// `effect` at the contact, scaled by the piece's size (its cells over `referenceCells`, as a
// length), so a falling wall raises more dust than a brick. Small chips and slow settles raise none.
//
//   on the ground object: {"type": "LandingDust", "effect": "LandingDust", "minCells": 64}
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

#include <string>

namespace engine {
class GameObject;
}

class LandingDust : public engine::Component {
public:
    /// The particle manager's effect played where a piece lands (empty: none).
    std::string effect = "LandingDust";
    /// The smallest piece, in cells, that raises dust.
    int minCells = 64;
    /// The slowest landing (m/s, the impact speed) that raises dust.
    float minImpactSpeed = 3.0f;
    /// The piece, in cells, whose dust plays at the effect's own size.
    float referenceCells = 512.0f;

    void OnCollisionEnter(const engine::Collision& collision) override;

    /// The cells of the voxel piece whose rigid body sits on `body` (a detached island or a
    /// fragment), 0 when it belongs to none.
    static int PieceCells(const engine::GameObject& body);
    /// The effect's scale for a piece of `cells` (its length against the reference piece's).
    float PuffScale(int cells) const;

    void Reflect(engine::FieldVisitor& v) {
        v.Field("effect", effect);
        v.Field("minCells", minCells);
        v.Field("minImpactSpeed", minImpactSpeed);
        v.Field("referenceCells", referenceCells);
    }
};
