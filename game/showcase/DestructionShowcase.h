#pragma once
// Drives the DestructionShowcase scene: strikes each structure once, at a fixed frame, with an
// explicit AddDestruction at a point given in that structure's grid cells, so a headless run shows
// the four destruction styles side by side (the prepared-fragments structure reads its pieces from
// the fragment file beside its model).
//
//   {"type": "DestructionShowcase",
//    "strikes": [{"frame": 40, "target": "Passive", "cell": [6, 10, 5], "normal": [0, 0.3, -1],
//                 "strength": 1.5}]}
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

#include <string>
#include <vector>

namespace Trelvik {
class VoxelObject;
}

class DestructionShowcase : public engine::Component {
public:
    /// One scripted hit: at frame `frame` (counted from this driver's first update) the voxel object
    /// on the scene object named `target` takes `strength` at grid point `cell`, pieces pushed along
    /// `normal` (world space), with the distance limit `overrideMax` (-1: the object's own).
    struct Strike {
        int frame = 60;
        std::string target;
        engine::Vector3 cell{0.0f};
        engine::Vector3 normal{0.0f, 0.0f, -1.0f};
        float strength = 1.0f;
        float overrideMax = -1.0f;

        void Reflect(engine::FieldVisitor& v) {
            v.Field("frame", frame);
            v.Field("target", target);
            v.Field("cell", cell);
            v.Field("normal", normal);
            v.Field("strength", strength);
            v.Field("overrideMax", overrideMax);
        }
    };

    std::vector<Strike> strikes;

    void Update() override;

    void Reflect(engine::FieldVisitor& v) {
        v.Field("strikes", strikes);
    }

private:
    static Trelvik::VoxelObject* Find(const std::string& name, const engine::Object* context);
    void Hit(const Strike& strike) const;

    int frame = 0;
};
