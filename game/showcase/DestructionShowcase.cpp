#include "game/showcase/DestructionShowcase.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "vox_format/Voxel.h"
#include "voxel/VoxelObject.h"
#include "voxel/fragments/FragmentGrid.h"
#include "voxel/fragments/VoxelFragment.h"
#include "voxel/grid/GridIndex.h"

#include <algorithm>

void DestructionShowcase::Update() {
    if (!started) {
        started = true;
        waitingForModel = prepareFragments;
        if (fragmentSize < 1) {
            engine::Log::Warning("DestructionShowcase: fragmentSize " + std::to_string(fragmentSize) +
                                     " is below 1; using 1",
                                 this);
            fragmentSize = 1;
        }
    }
    // A structure is cut as soon as its grid is there, before any strike can reach it.
    std::erase_if(waitingForModel, [&](const std::string& name) {
        Trelvik::VoxelObject* target = Find(name, this);
        if (!target) return true;
        if (!target->MeshFiler() || target->Data().Blocks.Length() == 0) return false;
        CutIntoFragments(*target, fragmentSize);
        return true;
    });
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
    target->AddDestruction(strike.strength, mesh->transform().TransformPoint(strike.cell), strike.normal,
                           strike.overrideMax);
}

int DestructionShowcase::CutIntoFragments(Trelvik::VoxelObject& target, int size) {
    engine::MeshFilter* mesh = target.MeshFiler();
    if (!mesh || size < 1) return 0;
    const Trelvik::VoxelData& data = target.Data();
    const glm::ivec3 cells = data.Size;
    const float perCell = target.totalMass / static_cast<float>(cells.x * cells.y * cells.z);

    engine::GameObject& holder = target.gameObject().scene().CreateGameObject("Fragments");
    holder.transform().SetParent(&target.transform(), false);
    std::vector<engine::Ref<engine::Transform>> fragments;
    std::vector<Pelmaro::Voxel> voxels;
    std::vector<std::int32_t> indices;
    for (int bz = 0; bz < cells.z; bz += size)
        for (int by = 0; by < cells.y; by += size)
            for (int bx = 0; bx < cells.x; bx += size) {
                voxels.clear();
                indices.clear();
                for (int z = bz; z < std::min(bz + size, cells.z); ++z)
                    for (int y = by; y < std::min(by + size, cells.y); ++y)
                        for (int x = bx; x < std::min(bx + size, cells.x); ++x) {
                            const int index = Trelvik::GridIndex::To1D(glm::ivec3(x, y, z), cells);
                            const Trelvik::Voxel& cell = data.Blocks[static_cast<std::size_t>(index)];
                            if (!cell.active) continue;
                            voxels.emplace_back(glm::vec3(x, y, z), glm::vec3(0.0f),
                                                glm::vec4(glm::vec3(cell.color) * 255.0f, 255.0f));
                            indices.push_back(index);
                        }
                if (voxels.empty()) continue;
                auto& piece = target.gameObject().scene().CreateGameObject(
                    target.gameObject().GetName() + " Fragment " + std::to_string(fragments.size()));
                // Placed like a fragment that a hit grows: at its lowest corner in the mesh's frame.
                piece.transform().SetPosition(
                    mesh->transform().TransformPoint(Trelvik::FragmentGrid::GetMinV3(voxels)));
                piece.transform().SetLocalScale(glm::vec3(target.objectScale));
                piece.transform().SetParent(&holder.transform(), true);
                const float mass = perCell * static_cast<float>(voxels.size());
                piece.AddComponent<Trelvik::VoxelFragment>().BuildObject(voxels, indices, target.material,
                                                                         &target);
                auto& body = piece.AddComponent<engine::Rigidbody>();
                body.SetMass(mass);
                body.SetDrag(target.drag);
                body.SetAngularDrag(target.angularDrag);
                body.SetInterpolation(target.interpolation);
                fragments.emplace_back(&piece.transform());
            }
    const int count = static_cast<int>(fragments.size());
    target.SetFragments(std::move(fragments), &holder.transform());
    return count;
}
