#include "vox_format/detail/LargeBlocks.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Pelmaro::detail {

namespace {
constexpr std::size_t LargePage = std::size_t(2) << 20;
// Below this the array lives in the ordinary heap and has few pages to touch anyway.
constexpr std::size_t MinBytes = std::size_t(4) << 20;
} // namespace

void PreferLargePages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!data || bytes < MinBytes) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(LargePage - 1);
    if (last <= first) return;
    // Advice only: a refusal leaves ordinary pages, which work the same.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace Pelmaro::detail
