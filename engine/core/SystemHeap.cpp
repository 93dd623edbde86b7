#include "engine/core/SystemHeap.h"

#include "engine/platform/Platform.h"

namespace engine {

void SystemHeap::ReturnFreedPages() {
    platform::ReturnFreedHeapPages();
}

} // namespace engine
