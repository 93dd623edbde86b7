/*
 * Adds up the mesh memory of the active voxel objects that show a mesh and prints one line.
 * Objects without a mesh are skipped, and a mesh shared by two objects is counted for both.
 */
#include "app/MeshMemoryStats.h"

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/PackedMesh.h"
#include "voxel/VoxelObject.h"

#include <cstddef>

void PrintMeshMemory(engine::World& world, std::FILE* out) {
    std::size_t gpuBytes = 0, cpuBytes = 0, quads = 0;
    for (engine::Component* component : world.EnabledComponents()) {
        auto* voxels = dynamic_cast<Trelvik::VoxelObject*>(component);
        if (!voxels || !voxels->isActiveAndEnabled()) continue;
        engine::MeshFilter* filter = voxels->MeshFiler();
        if (!filter || !filter->sharedMesh) continue;
        const engine::Mesh& mesh = *filter->sharedMesh;
        gpuBytes += engine::PackedMesh::GpuBytes(mesh);
        cpuBytes += engine::PackedMesh::CpuBytes(mesh);
        // A quad is two triangles of three indices each, so 36 indices count as 6 quads.
        quads += mesh.Indices().size() / 6;
    }
    constexpr double MB = 1024.0 * 1024.0;
    std::fprintf(out, "stats: mesh memory GPU %.1f MB, CPU %.1f MB (%zu quads)\n", gpuBytes / MB,
                 cpuBytes / MB, quads);
}
