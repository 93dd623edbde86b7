#include "engine/core/SystemHeap.h"

#include <cstdlib> // names the C library (__GLIBC__) before it is asked for below

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

void SystemHeap::Configure() {
#if defined(__GLIBC__)
    // Setting the bound at all keeps glibc from moving it. An allocator put in glibc's place (a
    // sanitizer's, a preloaded one) refuses it and manages its memory its own way.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(BigBlockBytes));
#endif
}

void SystemHeap::ReturnFreedPages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace engine
