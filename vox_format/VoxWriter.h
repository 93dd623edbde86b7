#pragma once
// Writes VOX files the reader (and the format's editor) reads: SIZE and XYZI chunks per model, the
// scene graph's transform, group and shape nodes, the RGBA palette, and chunks copied as they are
// from a file read before (materials, layers, notes). Tools make level models and upgrade old files
// with it; tests make fixtures with it.
//
//   Pelmaro::VoxWriter writer;
//   int model = writer.AddModel({4, 4, 4}, {{0, 0, 0, 1}, {1, 0, 0, 2}});
//   writer.PlaceModel(model, {10, 0, 10}, "tower");   // under the root group
//   writer.Save("tower.vox");
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <glm/gtc/type_precision.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace Pelmaro {

namespace Interfaces {
class IChunk;
}

class VoxWriter {
public:
    /// One stored voxel: cell x, y, z and palette index (1..255; written as given, not checked).
    struct Cell {
        std::uint8_t x = 0, y = 0, z = 0, colorIndex = 1;
    };
    /// A transform node with one frame.
    struct TransformNode {
        std::int32_t nodeId = 0;
        std::int32_t childNodeId = 0;
        std::optional<std::string> name; ///< "_name" (UTF-8; characters up to U+00FF are stored as one byte)
        bool hidden = false;             ///< writes "_hidden" "1"
        glm::ivec3 translation{0};       ///< "_t", written when not zero
        std::uint8_t rotation = 0;       ///< "_r", written when not zero
        std::int32_t layerId = 0;
    };
    /// A group node listing its child transform ids.
    struct GroupNode {
        std::int32_t nodeId = 0;
        std::vector<std::int32_t> childNodeIds;
    };
    /// A shape node naming models.
    struct ShapeNode {
        std::int32_t nodeId = 0;
        std::vector<std::int32_t> modelIds;
    };

    /// A writer with version 150 and a grey-ramp palette.
    VoxWriter();

    /// The version number written at offset 4.
    void SetVersion(std::int32_t version) { versionNumber = version; }
    /// Adds a model (a SIZE and an XYZI chunk); returns its model id.
    std::int32_t AddModel(glm::ivec3 size, std::vector<Cell> voxels);
    /// Sets palette entry `entry` (0..255; it serves colour index entry + 1), components 0..255.
    void SetColor(int entry, glm::u8vec4 color);
    /// Sets the whole palette (up to 256 entries; the rest stay as they are).
    void SetPalette(std::span<const glm::u8vec4> colors);

    /// Adds nodes exactly as given (no checks: tests write broken graphs on purpose).
    void AddTransform(TransformNode node);
    void AddGroup(GroupNode node);
    void AddShape(ShapeNode node);
    /// Copies a chunk read from another file byte for byte (header, content and children). Meant for
    /// the kinds the writer does not make itself; a PACK chunk goes ahead of the models, where the
    /// format puts it, every other copy after the palette, in the order they were added.
    void AddChunk(const Interfaces::IChunk& chunk);

    /// One more than the highest node id so far (0 when there is none).
    std::int32_t NextNodeId() const { return nextNodeId; }

    /// Places `modelId` in the scene: a transform (translation, name) holding a new shape, listed by
    /// the root group (root transform 0 and group 1 are made on the first call). Returns the
    /// transform's node id.
    std::int32_t PlaceModel(std::int32_t modelId, glm::ivec3 translation,
                            std::optional<std::string> name = std::nullopt);

    /// The whole file.
    std::vector<std::uint8_t> ToBytes() const;
    /// Writes the file atomically (the old file stays whole until the new one is on disk); throws
    /// Exceptions::IoException when it cannot.
    void Save(const std::filesystem::path& path) const;

private:
    struct ModelData {
        glm::ivec3 size;
        std::vector<Cell> voxels;
    };
    using Node = std::variant<TransformNode, GroupNode, ShapeNode>;

    void NoteNodeId(std::int32_t id);

    std::int32_t versionNumber = 150;
    std::vector<ModelData> models;
    std::vector<Node> nodes;
    std::array<glm::u8vec4, 256> palette;
    std::int32_t nextNodeId = 0;
    std::optional<std::size_t> rootGroup;   ///< index into `nodes`
    std::vector<std::uint8_t> copiedAhead;  ///< copied chunks written before the models
    std::vector<std::uint8_t> copiedBehind; ///< copied chunks written after the palette
};

} // namespace Pelmaro
