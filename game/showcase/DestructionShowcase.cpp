/*
 * Counts its own updates and fires the strikes whose frame number matches the count. Each hit
 * looks its target up by name, converts the cell to a world point and passes it to the voxel
 * object; a failed lookup logs a warning and drops that strike.
 */
#include "game/showcase/DestructionShowcase.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"
#include "voxel/VoxelObject.h"

void DestructionShowcase::Update() {
    // The count rises after the scan, so frame 0 strikes in the first update, and strikes sharing
    // a frame land in list order.
    for (const Strike& strike : strikes)
        if (strike.frame == frame) Hit(strike);
    ++frame;
}

Trelvik::VoxelObject* DestructionShowcase::Find(const std::string& name, const engine::Object* context) {
    engine::GameObject* object = engine::GameObject::Find(name);
    Trelvik::VoxelObject* target = object ? object->GetComponent<Trelvik::VoxelObject>() : nullptr;
    if (!target) engine::Log::Warning("DestructionShowcase: no voxel object named " + name, context);
    return target;
}

void DestructionShowcase::Hit(const Strike& strike) const {
    Trelvik::VoxelObject* target = Find(strike.target, this);
    if (!target) return;
    engine::MeshFilter* mesh = target->MeshFiler();
    if (!mesh) {
        engine::Log::Warning("DestructionShowcase: " + strike.target + " has no model to strike at frame " +
                                 std::to_string(strike.frame),
                             this);
        return;
    }
    // The cell is local to the model's transform, so it is converted here, while the normal is
    // passed on unchanged.
    target->AddDestruction(strike.strength, mesh->transform().TransformPoint(strike.cell), strike.normal,
                           strike.overrideMax);
}
