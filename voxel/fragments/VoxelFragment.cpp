/*
 * Turns a set of voxels into a hidden, meshed piece in two steps. StartBuild fills a small grid
 * and starts the mesh builder on it; FinishBuild collects the mesh, hands it to the child made
 * earlier and deactivates the object. The held builder marks a build in progress, and the position
 * recorded at the end is what a reset returns to.
 */
#include "voxel/fragments/VoxelFragment.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "voxel/VoxelObject.h"
#include "voxel/fragments/FragmentGrid.h"
#include "voxel/grid/GridIndex.h"
#include "voxel/mesh/MeshBuilderSafe.h"

namespace Trelvik {

// Defined here because the header only forward-declares MeshBuilderSafe, and the unique_ptr needs
// the complete type to destroy it.
VoxelFragment::VoxelFragment() = default;
VoxelFragment::~VoxelFragment() = default;

void VoxelFragment::BuildObject(std::span<Pelmaro::Voxel> data, std::vector<std::int32_t> _frag,
                                std::shared_ptr<engine::Material> material, VoxelObject* origin) {
    StartBuild(data, std::move(_frag), std::move(material));
    FinishBuild(origin);
}

void VoxelFragment::StartBuild(std::span<Pelmaro::Voxel> data, std::vector<std::int32_t> _frag,
                               std::shared_ptr<engine::Material> material) {
    fragment = std::move(_frag);
    const VoxelData grid = FragmentGrid::Prepare(data, length, this);
    builder = std::make_unique<MeshBuilderSafe>();
    builder->SetLogContext(this);
    builder->StartMeshDrawing(grid, engine::Allocator::Persistent);
    child = FragmentGrid::CreateChild(gameObject(), std::move(material));
}

void VoxelFragment::FinishBuild(VoxelObject* origin) {
    // Without a started build, or on a second call, there is nothing to take.
    if (!builder) return;
    std::shared_ptr<engine::Mesh> mesh = builder->GetVoxelObject(false);
    builder->Dispose();
    builder.reset();
    if (!mesh) {
        // The builder has logged why; a piece without a mesh cannot be shown or released.
        engine::Destroy(gameObject());
        return;
    }
    if (mesh->VertexCount() == 0 || mesh->Indices().empty()) {
        engine::Log::Error("Meshbuilder returned invalid fragment Mesh!", this);
        engine::Destroy(gameObject()); // at the end of the frame; the build still finishes on it
    }
    FragmentGrid::SetMesh(child, mesh);
    child = {};
    voxOrigin = origin;
    // World position, so the creator must have placed the piece before this call.
    startPosition = transform().position();
    gameObject().SetActive(false);
}

// Parent, scale and any body velocity stay as they are.
void VoxelFragment::ResetFrag() {
    transform().SetPosition(startPosition);
    transform().SetRotation(engine::Quat::identity);
    gameObject().SetActive(false);
}

glm::vec3 VoxelFragment::GetMinV3(std::span<const Pelmaro::Voxel> array) const {
    return FragmentGrid::GetMinV3(array);
}

glm::ivec3 VoxelFragment::GetLength(std::span<const Pelmaro::Voxel> array) const {
    return FragmentGrid::GetLength(array);
}

// With length (2, 3, 2), cell (1, 2, 1) gives 1 + 2·(2 + 3·1) = 11.
std::int32_t VoxelFragment::To1D(glm::ivec3 index) const {
    return GridIndex::To1D(index, length);
}

void VoxelFragment::OnApplicationQuit() {
    if (builder) builder->Dispose();
}

} // namespace Trelvik
