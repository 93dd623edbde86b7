// Feeds arbitrary bytes to the VOX reader. Reader errors are the expected outcome for most inputs;
// anything else (a crash, a sanitizer report, a leak, an exception outside the reader's family,
// an allocation far beyond the input) is a fault.
#include "vox_format/Exceptions/VoxException.h"
#include "vox_format/Interfaces/IVoxFile.h"
#include "vox_format/Pelmaro.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {
void Touch(const Pelmaro::Interfaces::IChunk& chunk, std::size_t& sink) {
    sink += chunk.ToString().size();
    for (const auto& child : chunk.Children()) Touch(*child, sink);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto file = Pelmaro::Pelmaro::Read(std::span<const std::uint8_t>(data, size));
        std::size_t sink = file->Palette().ToString().size();
        for (const auto& chunk : file->Chunks()) Touch(*chunk, sink);
        for (const auto& model : file->Models()) {
            sink += model->ToString().size();
            // The file's own bytes, as the grid conversion reads them, must say what the records say.
            const auto packed = model->Packed();
            if (!packed || packed->Count() != model->VoxelCount()) __builtin_trap();
            for (std::size_t i = 3; i < packed->bytes.size(); i += 4)
                if (packed->bytes[i] == 0 || packed->bytes[i] > packed->palette.size()) __builtin_trap();
            for (const auto& voxel : model->Voxels()) sink += static_cast<std::size_t>(voxel.Color.a);
            if (model->Voxels().size() != packed->Count()) __builtin_trap();
        }
        volatile std::size_t keep = sink;
        (void)keep;
    } catch (const Pelmaro::Exceptions::VoxException&) {
    }
    return 0;
}
