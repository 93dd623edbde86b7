#include "voxel/fragments/FragmentGrid.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "voxel/destruction/GridQueries.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace Trelvik {

glm::vec3 FragmentGrid::GetMinV3(std::span<const Pelmaro::Voxel> array) {
    return GridQueries::MinPosition(array);
}

glm::ivec3 FragmentGrid::GetLength(std::span<const Pelmaro::Voxel> array) {
    // Starting at 1 makes every axis at least 2 cells. Largest coordinates (0, 3.7, 1) give (1, 3,
    // 1) here and a size of (2, 4, 2).
    glm::ivec3 e(1);
    for (const auto& voxel : array)
        for (int axis = 0; axis < 3; ++axis)
            if (voxel.Position[axis] > static_cast<float>(e[axis]))
                e[axis] = static_cast<int>(std::trunc(voxel.Position[axis]));
    return e + glm::ivec3(1);
}

VoxelData FragmentGrid::Prepare(std::span<Pelmaro::Voxel> data, glm::ivec3& length, const engine::Object* context) {
    const glm::vec3 m = GetMinV3(data);
    for (auto& voxel : data) voxel = Pelmaro::Voxel(voxel.Position - m, voxel.Color);
    length = GetLength(data);
    const int cellCount = length.x * length.y * length.z;
    VoxelData grid(length, VoxelArray(static_cast<std::size_t>(cellCount)));
    for (std::size_t i = 0; i < data.size(); ++i) {
        const glm::vec3 p = data[i].Position;
        const float x = std::floor(p.x), y = std::floor(p.y), z = std::floor(p.z);
        // Computed wide so that a stray coordinate lands outside the grid instead of wrapping into it.
        const double index = x + double(length.x) * (y + double(length.y) * z);
        if (index >= 0.0 && index < cellCount) {
            grid.Blocks[static_cast<std::size_t>(index)] = Voxel(data[i].Color, true);
            continue;
        }
        char position[96];
        std::snprintf(position, sizeof position, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
        // A position that is not a number gives an index that is none either: converting it to an
        // integer would be undefined, so it is printed as it is.
        char finalIndex[48];
        std::snprintf(finalIndex, sizeof finalIndex, "%.0f", index);
        engine::Log::Error("Error: Position " + std::string(position) + ", Final Index " + finalIndex +
                               ", Data Index " + std::to_string(i) +
                               ", Final Length " + std::to_string(cellCount),
                           context);
    }
    return grid;
}

FragmentGrid::Child FragmentGrid::CreateChild(engine::GameObject& owner, std::shared_ptr<engine::Material> material) {
    auto& child = owner.scene().CreateGameObject("VoxelModel 1");
    // A piece broken off is still a piece of the structure: it wins in the goal zone and takes a
    // bomb. The voxel object tags its model objects only when it builds, before any piece exists.
    child.tag = "OrbitObj";
    child.transform().SetParent(&owner.transform(), false);
    child.transform().SetLocalPosition({0, 0, 0});
    child.transform().SetLocalRotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0)));
    child.transform().SetLocalScale({1, 1, 1});
    // These pointers do not own the components and are valid only while the child object keeps
    // them.
    Child made;
    made.filter = &child.AddComponent<engine::MeshFilter>();
    child.AddComponent<engine::MeshRenderer>().material = std::move(material);
    made.collider = &child.AddComponent<engine::MeshCollider>();
    made.collider->SetConvex(true);
    return made;
}

void FragmentGrid::SetMesh(const Child& child, const std::shared_ptr<engine::Mesh>& mesh) {
    child.filter->sharedMesh = mesh;
    child.collider->SetSharedMesh(mesh);
}

} // namespace Trelvik
