// Feeds arbitrary text to the fragment file reader. The first four bytes pick the grid's cell count
// (up to 2^24, the largest grid), the rest is the file. A FragmentFileError is the expected outcome
// for most inputs; a crash, a sanitizer report, another exception, an error message that carries a
// control character, or a file read that does not come back the same through Format and Parse is
// a fault.
#include "voxel/fragments/FragmentFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::uint32_t pick = 0;
    std::memcpy(&pick, data, 4);
    const std::int64_t cellCount = pick % ((1u << 24) + 1);
    const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
    Trelvik::FragmentList fragments;
    try {
        fragments = Trelvik::FragmentFile::Parse(text, cellCount, "fuzz_0.txt");
    } catch (const Trelvik::FragmentFileError& error) {
        for (const char* c = error.what(); *c; ++c)
            if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7f) __builtin_trap();
        return 0;
    }
    // What was read writes back as a file that reads the same.
    const std::string written = Trelvik::FragmentFile::Format(fragments);
    if (Trelvik::FragmentFile::Parse(written, cellCount, "fuzz_0.txt") != fragments) __builtin_trap();
    if (Trelvik::FragmentFile::Format(Trelvik::FragmentFile::Parse(written, cellCount, "fuzz_0.txt")) !=
        written)
        __builtin_trap();
    return 0;
}
