#pragma once
// The voxel object's destruction settings groups: plain records of tunables that scenes set as
// nested objects ("destructionGS": {"minCollisionMag": 0.5}). Sibling objects made for further
// models of a file share their first object's instances.
#include "engine/core/Reflect.h"

#include <string>
#include <vector>

namespace Trelvik {

/// How impacts are gated and how hard the pieces fly.
class DestructionGeneralSettings {
public:
    float minCollisionMag = 0.35f;   ///< a report is accepted only if its strength is above this
    float collisionStrength = 30.0f; ///< strength to removal budget
    float collisionForce = 0.1f;     ///< impulse given to every piece that leaves the object
    bool physicsOnCollision = false; ///< the first accepted destruction puts the object under physics
    float maxVoxelDistance = 10.0f;  ///< distance limit for reports that carry the limit -1

    void Reflect(engine::FieldVisitor& v) {
        v.Field("minCollisionMag", minCollisionMag);
        v.Field("collisionStrength", collisionStrength);
        v.Field("collisionForce", collisionForce);
        v.Field("physicsOnCollision", physicsOnCollision);
        v.Field("maxVoxelDistance", maxVoxelDistance);
    }
};

/// Which sounds a destruction plays.
class DestructionSoundSettings {
public:
    std::vector<std::string> collisionClip{"Destruction1"}; ///< sound names
    float soundVolumeScale = 100.0f;

    void Reflect(engine::FieldVisitor& v) {
        v.Field("collisionClip", collisionClip);
        v.Field("soundVolumeScale", soundVolumeScale);
    }
};

/// Fragment sizes when fragments are not sized by strength.
class DestructionFragmentNRSettings {
public:
    int minFragmentSize = 2;  ///< smallest fragment, in voxels
    int maxFragmentSize = 10; ///< sizes are drawn in [min, max)

    void Reflect(engine::FieldVisitor& v) {
        v.Field("minFragmentSize", minFragmentSize);
        v.Field("maxFragmentSize", maxFragmentSize);
    }
};

/// Fragment sizes when they follow the impact's strength.
class DestructionFragmentRSettings {
public:
    float relativeFragmentScale = 0.5f; ///< fragment size per unit of strength

    void Reflect(engine::FieldVisitor& v) { v.Field("relativeFragmentScale", relativeFragmentScale); }
};

/// Fragments prepared when the model is built.
class DestructionPreFragmentSettings {
public:
    bool useJobFragmentation = true;  ///< pick fragments on a worker job
    float fragSphereRadiusMin = 2.0f; ///< smallest sphere radius, in cells
    float fragSphereRadiusMax = 5.0f; ///< largest sphere radius, in cells

    void Reflect(engine::FieldVisitor& v) {
        v.Field("useJobFragmentation", useJobFragmentation);
        v.Field("fragSphereRadiusMin", fragSphereRadiusMin);
        v.Field("fragSphereRadiusMax", fragSphereRadiusMax);
    }
};

} // namespace Trelvik
