#pragma once
// How the process's heap hands memory back to the system. A level's big buffers (grids, meshes,
// collider shapes, job scratch) are made and dropped level after level; left to glibc's defaults
// the pages they leave behind stay with the process, and the resident memory of a long session
// climbs while the memory in use stays flat.
//
//   engine::SystemHeap::Configure();        // once, at start-up, before the worker threads
//   ...
//   engine::SystemHeap::ReturnFreedPages(); // the world calls it at every scene change

namespace engine {

class SystemHeap {
public:
    /// Allocations of `BigBlockBytes` or more get pages of their own, returned to the system when
    /// freed. glibc would otherwise raise that bound to the biggest block ever freed (up to 32 MiB),
    /// after which a level's big buffers are carved out of the heaps of whichever threads made them
    /// and fragment them for good.
    static constexpr unsigned long BigBlockBytes = 4ul << 20;

    static void Configure();
    /// Hands the free pages inside the heaps (every thread's) back to the system.
    static void ReturnFreedPages();
};

} // namespace engine
