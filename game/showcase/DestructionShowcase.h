#pragma once
// Drives the DestructionShowcase scene: strikes each structure once, at a fixed frame, with an
// explicit AddDestruction at a point given in that structure's grid cells, so a headless run shows
// the four destruction styles side by side. Structures of the prepared-fragments style get their
// pieces from this driver (their grid cut into cubes) as soon as their model is built.
//
//   {"type": "DestructionShowcase", "prepareFragments": ["Prepared"], "fragmentSize": 3,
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
    /// Names of the objects to cut into prepared fragments once built.
    std::vector<std::string> prepareFragments;
    /// Edge of the fragment cubes, in cells.
    int fragmentSize = 3;

    void Update() override;

    void Reflect(engine::FieldVisitor& v) {
        v.Field("strikes", strikes);
        v.Field("prepareFragments", prepareFragments);
        v.Field("fragmentSize", fragmentSize);
    }

    /// Cuts the active cells of `target` into cubes of `size` cells, each a hidden prepared fragment
    /// with its own mesh and rigid body under a "Fragments" child of the object, and hands the list
    /// to the object. Returns the number of fragments.
    static int CutIntoFragments(Trelvik::VoxelObject& target, int size);

private:
    static Trelvik::VoxelObject* Find(const std::string& name, const engine::Object* context);
    void Hit(const Strike& strike) const;

    int frame = 0;
    std::vector<std::string> waitingForModel; ///< prepareFragments entries not cut yet
    bool started = false;
};
