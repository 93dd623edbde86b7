#include "engine/core/SystemHeap.h"

#include "engine/core/Log.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

void SystemHeap::Configure() {
#if defined(__GLIBC__)
    // Setting the bound at all keeps glibc from moving it.
    if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(BigBlockBytes)) != 1)
        Log::Warning("Could not set the heap's big-block bound; resident memory may grow over a long session");
#endif
}

void SystemHeap::ReturnFreedPages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace engine
