#include "voxel/fragments/VoxelStruct.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "voxel/VoxelObject.h"
#include "voxel/grid/GridIndex.h"
#include "voxel/mesh/MeshBuilder.h"
#include "voxel/mesh/MeshBuilderSafe.h"

namespace Trelvik {

VoxelStruct::VoxelStruct() = default;
VoxelStruct::~VoxelStruct() = default;

void VoxelStruct::BuildObject(std::span<Pelmaro::Voxel> data, std::shared_ptr<engine::Material> material,
                              engine::Allocator fragAllocator, bool useDelay, VoxelObject* origin) {
    if (useDelay) {
        StartSequence(BuildModel(data, std::move(material), fragAllocator, origin));
        return;
    }
    const VoxelData grid = StartBuild(data, fragAllocator);
    const FragmentGrid::Child child = FragmentGrid::CreateChild(gameObject(), std::move(material));
    if (!Finish(child, TakeMesh(grid, fragAllocator))) return;
    KeepOrigin(origin);
}

engine::Sequence VoxelStruct::BuildModel(std::span<Pelmaro::Voxel> data, std::shared_ptr<engine::Material> material,
                                         engine::Allocator fragAllocator, engine::Ref<VoxelObject> origin) {
    co_await engine::ProfileAs("fragment build"); // where --stats counts its steps
    const VoxelData grid = StartBuild(data, fragAllocator);
    const FragmentGrid::Child child = FragmentGrid::CreateChild(gameObject(), std::move(material));
    co_await engine::NextFrame();
    if (!Finish(child, TakeMesh(grid, fragAllocator))) co_return;
    // Hidden until its creator shows it (once the creator's own rebuilt mesh is in place), unless
    // the creator already did: a rebuild that does not wait shows its pieces in the frame they were
    // made. The rest of this step still runs: a sequence stopped by its object's deactivation ends
    // after its step.
    if (!shown) transform().root().gameObject().SetActive(false);
    KeepOrigin(origin.Get());
}

VoxelData VoxelStruct::StartBuild(std::span<Pelmaro::Voxel> data, engine::Allocator fragAllocator) {
    VoxelData grid = FragmentGrid::Prepare(data, length, this);
    // Read after Prepare, which sets `length`. The room given to the builder grows with the whole
    // box, not with the voxels in it: a 2 by 3 by 1 piece has n = 6 and gets 72, 36, 72 and 72.
    const int n = length.x * length.y * length.z;
    builder = std::make_unique<MeshBuilder>();
    builder->SetLogContext(this);
    builder->StartMeshDrawing(grid, glm::ivec4(12 * n, 6 * n, 12 * n, 12 * n), fragAllocator, false);
    return grid;
}

// A single voxel shows why the second attempt exists: it has six faces to draw, while its one cell
// brings room for three quads. The first builder is released before the Safe one starts, and
// `grid` must still be intact for it.
std::shared_ptr<engine::Mesh> VoxelStruct::TakeMesh(const VoxelData& grid, engine::Allocator fragAllocator) {
    std::shared_ptr<engine::Mesh> mesh = builder->GetVoxelObject(false);
    builder->Dispose();
    builder.reset();
    if (mesh) return mesh;
    // A piece's grid is small and its voxels mostly lone, so 3 quads per cell can be too few.
    engine::Log::Warning("Fragment of " + GetName() + " needed more room than the Normal builder has; "
                         "built with the Safe builder",
                         this);
    MeshBuilderSafe safe;
    safe.SetLogContext(this);
    safe.StartMeshDrawing(grid, fragAllocator);
    mesh = safe.GetVoxelObject(false);
    safe.Dispose();
    return mesh;
}

// Callers must stop on false and not go on to KeepOrigin.
bool VoxelStruct::Finish(const FragmentGrid::Child& child, const std::shared_ptr<engine::Mesh>& mesh) {
    if (!mesh || mesh->VertexCount() == 0 || mesh->Indices().empty()) {
        engine::Destroy(gameObject());
        return false;
    }
    FragmentGrid::SetMesh(child, mesh);
    return true;
}

void VoxelStruct::KeepOrigin(VoxelObject* origin) {
    if (origin)
        voxOrigin = origin;
    else
        engine::Destroy(this);
}

glm::vec3 VoxelStruct::GetMinV3(std::span<const Pelmaro::Voxel> array) const {
    return FragmentGrid::GetMinV3(array);
}

glm::ivec3 VoxelStruct::GetLength(std::span<const Pelmaro::Voxel> array) const {
    return FragmentGrid::GetLength(array);
}

std::int32_t VoxelStruct::To1D(glm::ivec3 index) const {
    return GridIndex::To1D(index, length);
}

void VoxelStruct::OnApplicationQuit() {
    // A delayed build holds its builder over a frame, so quitting in between finds one to release.
    if (builder) builder->Dispose();
}

} // namespace Trelvik
