#include "vox_format/VoxUpgrader.h"

#include "vox_format/ChunkFactory.h"
#include "vox_format/DefaultPalette.h"
#include "vox_format/Exceptions/InvalidDataException.h"
#include "vox_format/FormatParser.h"
#include "vox_format/Helper.h"
#include "vox_format/Interfaces/IPaletteChunk.h"
#include "vox_format/Interfaces/ISizeChunk.h"
#include "vox_format/Interfaces/IVoxelChunk.h"
#include "vox_format/Pelmaro.h"
#include "vox_format/VoxWriter.h"

#include <algorithm>
#include <array>
#include <string>

namespace Pelmaro {

using namespace Interfaces;

namespace {

bool IsSceneGraphNode(ChunkType type) {
    return type == ChunkType::TransformNode || type == ChunkType::GroupNode || type == ChunkType::ShapeNode;
}

std::vector<VoxWriter::Cell> CellsOf(const IVoxelChunk& chunk) {
    std::vector<VoxWriter::Cell> cells;
    cells.reserve(chunk.Voxels().size());
    // The chunk layer read each of these from one byte, so the narrowing is exact.
    for (const RawVoxel& voxel : chunk.Voxels())
        cells.push_back(
            {static_cast<std::uint8_t>(voxel.Position.x), static_cast<std::uint8_t>(voxel.Position.y),
             static_cast<std::uint8_t>(voxel.Position.z), static_cast<std::uint8_t>(voxel.ColorIndex)});
    return cells;
}

std::array<glm::u8vec4, 256> BytesOf(const IPaletteChunk& palette) {
    std::array<glm::u8vec4, 256> colors{};
    for (std::size_t i = 0; i < colors.size() && i < palette.Colors().size(); ++i)
        colors[i] = glm::u8vec4(palette.Colors()[i]);
    return colors;
}

// Places every model once under one root group; spread, the first sits at the origin and each next
// one starts SpreadGap cells past the end of the one before. A translation names the cell the
// model's centre (size / 2, rounded down) lands on, so a model of width w covers
// [t - w / 2, t - w / 2 + w) in the editor.
void PlaceModels(VoxWriter& writer, const std::vector<glm::ivec3>& sizes, bool spread) {
    int left = sizes.empty() ? 0 : -(sizes.front().x / 2);
    for (std::size_t id = 0; id < sizes.size(); ++id) {
        glm::ivec3 translation(0);
        if (spread) {
            translation.x = left + sizes[id].x / 2;
            left += sizes[id].x + VoxUpgrader::SpreadGap;
        }
        writer.PlaceModel(static_cast<std::int32_t>(id), translation);
    }
}

} // namespace

VoxUpgrader::Result VoxUpgrader::Upgrade(std::span<const std::uint8_t> file, const Options& options) {
    // Offset 0 holds the format's magic, which is not examined; the version is kept as it is.
    FormatParser header(file);
    header.ParseInt32();
    const std::int32_t versionNumber = header.ParseInt32();
    const auto mainChunk = ChunkFactory::Parse(file.subspan(8));

    const auto sizeChunks = mainChunk->GetChildren<ISizeChunk>();
    const auto voxelChunks = mainChunk->GetChildren<IVoxelChunk>();
    if (sizeChunks.size() != voxelChunks.size())
        throw Exceptions::InvalidDataException(std::string(Helper::SizeMismatchMessage));
    if (sizeChunks.empty())
        throw Exceptions::InvalidDataException(
            "Can not upgrade the file, because it holds no model (no SIZE and XYZI chunks)!");

    Result result;
    result.modelCount = sizeChunks.size();
    for (const auto& chunk : voxelChunks) result.voxelCount += chunk->Voxels().size();
    const auto paletteChunk = mainChunk->GetChild<IPaletteChunk>();
    const bool hasSceneGraph = std::any_of(mainChunk->Children().begin(), mainChunk->Children().end(),
                                           [](const auto& chunk) { return IsSceneGraphNode(chunk->Type()); });
    if (hasSceneGraph && paletteChunk && !options.force) return result;

    // A file with a scene graph but no palette keeps its graph: only the palette is missing.
    const bool keepSceneGraph = hasSceneGraph && !options.force;
    result.changed = true;
    result.addedSceneGraph = !hasSceneGraph;
    result.replacedSceneGraph = hasSceneGraph && options.force;
    result.addedPalette = !paletteChunk;

    VoxWriter writer;
    writer.SetVersion(versionNumber);
    std::vector<glm::ivec3> sizes;
    for (std::size_t id = 0; id < sizeChunks.size(); ++id) {
        sizes.emplace_back(sizeChunks[id]->Size());
        writer.AddModel(sizes.back(), CellsOf(*voxelChunks[id]));
    }
    writer.SetPalette(paletteChunk ? BytesOf(*paletteChunk) : DefaultPalette::Colors());
    for (const auto& chunk : mainChunk->Children()) {
        const ChunkType type = chunk->Type();
        const bool rewritten = type == ChunkType::Size || type == ChunkType::Voxel || chunk == paletteChunk ||
                               (IsSceneGraphNode(type) && !keepSceneGraph);
        if (rewritten) continue;
        writer.AddChunk(*chunk);
        ++result.copiedChunks;
    }
    if (!keepSceneGraph) PlaceModels(writer, sizes, options.spread);
    result.bytes = writer.ToBytes();

    // What leaves here must be a file the game reads (a voxel with colour index 0, which no palette
    // entry serves, is one thing that would stop it).
    try {
        Pelmaro::Read(result.bytes);
    } catch (const Exceptions::VoxException& error) {
        throw Exceptions::InvalidDataException(
            "Can not upgrade the file, because the upgraded file would not read: " + error.Message(),
            std::current_exception());
    }
    return result;
}

} // namespace Pelmaro
