// The heap settings a long session relies on: big blocks stay off the shared heaps.
#include "engine/core/SystemHeap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

TEST(SystemHeap, ABigBlockGetsPagesOfItsOwnEvenAfterABiggerOneWasFreed) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    engine::SystemHeap::Configure();
    // Left to itself, glibc raises its bound to the size of a freed mapped block: the next block
    // below that size would come out of the heap and stay there once freed.
    constexpr std::size_t MiB = std::size_t(1) << 20;
    void* bigger = std::malloc(24 * MiB);
    ASSERT_NE(bigger, nullptr);
    std::memset(bigger, 1, 4096);
    std::free(bigger);

    const std::size_t mappedBefore = mallinfo2().hblkhd;
    void* block = std::malloc(engine::SystemHeap::BigBlockBytes + MiB);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(mallinfo2().hblkhd, mappedBefore + engine::SystemHeap::BigBlockBytes) << "mapped on its own";
    std::free(block);
    EXPECT_LT(mallinfo2().hblkhd, mappedBefore + MiB) << "and handed back when freed";
    engine::SystemHeap::ReturnFreedPages();
#endif
}

} // namespace
