#pragma once
// How the process's heap hands memory back to the system. A level's big buffers (grids, meshes,
// collider shapes, job scratch) are made and dropped level after level; the pages a level leaves
// behind in the heaps go back at the scene change, so the resident memory of a long session stays
// flat. The big buffers a level makes again and again (mesh arrays, job buffers) are kept in pools
// of their own while the level runs (MeshArrayPool, the job buffer cache), which let go at the same
// moment, just before this.
//
//   engine::SystemHeap::ReturnFreedPages(); // the world calls it at every scene change

namespace engine {

class SystemHeap {
public:
    /// Hands the free pages inside the heaps (every thread's) back to the system.
    static void ReturnFreedPages();
};

} // namespace engine
