#pragma once
// The mesh memory line of `demolition --stats`, printed with the level load line once every voxel
// object of a level stands:
//   "stats: mesh memory GPU 3.6 MB, CPU 13.0 MB (62345 quads)"
// GPU is what the renderer uploads for the voxel objects' meshes (packed where they pack), CPU the
// arrays the meshes keep for the collider and for whoever reads them; quads are the meshes' faces.
#include <cstdio>

namespace engine {
class World;
}

/// Sums the meshes of the enabled voxel objects of `world` and prints the line to `out`.
void PrintMeshMemory(engine::World& world, std::FILE* out);
