#include "vox_format/detail/LargeBlocks.h"

#include "engine/platform/Platform.h"

namespace Pelmaro::detail {

namespace {
// Below this the array lives in the ordinary heap and has few pages to touch anyway.
constexpr std::size_t MinBytes = std::size_t(4) << 20;
} // namespace

void PreferLargePages(void* data, std::size_t bytes) {
    if (!data || bytes < MinBytes) return;
    engine::platform::PreferLargePages(data, bytes);
}

} // namespace Pelmaro::detail
