/*
 * Gathers models, palette entries, scene nodes and copied chunks in memory, then turns them into
 * one VOX file on request. ToBytes lays them out in a fixed order: copied PACK chunks, models,
 * nodes, palette, then the other copies, so the order of calls matters only within each kind. The
 * node methods share one id counter, which lets PlaceModel pick free ids even after nodes were
 * added by hand. ToBytes changes nothing in the writer, so more can be added and the file built
 * again; Save writes those same bytes to disk.
 */
#include "vox_format/VoxWriter.h"

#include "engine/storage/AtomicFile.h"

#include "vox_format/ByteWriter.h"
#include "vox_format/ChunkTypeMapping.h"
#include "vox_format/Interfaces/IChunk.h"
#include "vox_format/Exceptions/VoxException.h"
#include "vox_format/detail/Text.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace Pelmaro {

namespace {
using Pairs = std::vector<std::pair<std::string, std::string>>;

std::vector<std::uint8_t> NodeHeader(std::int32_t nodeId, const Pairs& attributes) {
    return ByteWriter().Int32(nodeId).Pairs(attributes).Take();
}

// A read chunk back as bytes. The reader keeps the content as it was and the children in file
// order, and only accepts a children block that its chunks fill exactly, so these are the bytes
// the chunk was read from.
std::vector<std::uint8_t> ChunkBytes(const Interfaces::IChunk& chunk) {
    // Children are turned into bytes first, depth first, because the enclosing chunk is built from
    // their finished block.
    ByteWriter children;
    for (const auto& child : chunk.Children()) children.Bytes(ChunkBytes(*child));
    return ByteWriter::Chunk(ChunkTypeMapping::GetChunkIdString(chunk.Type()), chunk.Content(),
                             children.Data());
}
} // namespace

VoxWriter::VoxWriter() {
    // Entry i becomes grey i, so colour index 1 is black and index 255 is grey 254. Entries that
    // SetPalette or SetColor leave alone keep this ramp.
    for (int i = 0; i < 256; ++i) palette[i] = glm::u8vec4(i, i, i, 255);
}

// The id is the model's place in the list. It is not stored in the SIZE or XYZI content, so
// ToBytes has to write the models in this same order for shape nodes to name the right ones.
std::int32_t VoxWriter::AddModel(glm::ivec3 size, std::vector<Cell> voxels) {
    models.push_back(ModelData{size, std::move(voxels)});
    return static_cast<std::int32_t>(models.size() - 1);
}

// An entry outside 0..255 is ignored without an error.
void VoxWriter::SetColor(int entry, glm::u8vec4 color) {
    if (entry >= 0 && entry < 256) palette[entry] = color;
}

void VoxWriter::SetPalette(std::span<const glm::u8vec4> colors) {
    std::copy_n(colors.begin(), std::min<std::size_t>(colors.size(), palette.size()), palette.begin());
}

void VoxWriter::AddChunk(const Interfaces::IChunk& chunk) {
    // The chunk is turned into bytes here, so it need not outlive the call.
    std::vector<std::uint8_t> bytes = ChunkBytes(chunk);
    std::vector<std::uint8_t>& into = chunk.Type() == ChunkType::Pack ? copiedAhead : copiedBehind;
    into.insert(into.end(), bytes.begin(), bytes.end());
}

// The counter only rises: after ids 7 and then 3 it stays at 8.
void VoxWriter::NoteNodeId(std::int32_t id) {
    nextNodeId = std::max(nextNodeId, id + 1);
}

void VoxWriter::AddTransform(TransformNode node) {
    NoteNodeId(node.nodeId);
    nodes.emplace_back(std::move(node));
}

void VoxWriter::AddGroup(GroupNode node) {
    NoteNodeId(node.nodeId);
    nodes.emplace_back(std::move(node));
}

void VoxWriter::AddShape(ShapeNode node) {
    NoteNodeId(node.nodeId);
    nodes.emplace_back(std::move(node));
}

// On a writer without nodes the first call makes root transform 0, group 1, transform 2 and shape
// 3, and returns 2; the second makes 4 and 5 and returns 4. If the highest id was already 7, the
// root pair takes 8 and 9.
std::int32_t VoxWriter::PlaceModel(std::int32_t modelId, glm::ivec3 translation,
                                   std::optional<std::string> name) {
    if (!rootGroup) {
        std::int32_t rootTransform = nextNodeId;
        TransformNode root;
        root.nodeId = rootTransform;
        root.childNodeId = rootTransform + 1;
        AddTransform(std::move(root));
        GroupNode group;
        group.nodeId = rootTransform + 1;
        AddGroup(std::move(group));
        // An index stays valid when the vector grows and moves its nodes, which a pointer or
        // reference would not.
        rootGroup = nodes.size() - 1;
    }
    std::int32_t transformId = nextNodeId;
    TransformNode transform;
    transform.nodeId = transformId;
    transform.childNodeId = transformId + 1;
    transform.name = std::move(name);
    transform.translation = translation;
    AddTransform(std::move(transform));
    ShapeNode shape;
    shape.nodeId = transformId + 1;
    shape.modelIds = {modelId};
    AddShape(std::move(shape));
    std::get<GroupNode>(nodes[*rootGroup]).childNodeIds.push_back(transformId);
    return transformId;
}

std::vector<std::uint8_t> VoxWriter::ToBytes() const {
    ByteWriter children;
    children.Bytes(copiedAhead);
    for (const ModelData& model : models) {
        children.Bytes(ByteWriter::Chunk(
            "SIZE", ByteWriter().Int32(model.size.x).Int32(model.size.y).Int32(model.size.z).Take()));
        ByteWriter xyzi;
        // The count precedes the cells, four bytes each: x, y, z, colour index.
        xyzi.Int32(static_cast<std::int32_t>(model.voxels.size()));
        for (const Cell& cell : model.voxels)
            xyzi.Byte(cell.x).Byte(cell.y).Byte(cell.z).Byte(cell.colorIndex);
        children.Bytes(ByteWriter::Chunk("XYZI", xyzi.Data()));
    }
    // Nodes go out in the order they were added, so the root group precedes the transforms it
    // lists.
    for (const Node& node : nodes) {
        if (const auto* transform = std::get_if<TransformNode>(&node)) {
            Pairs attributes;
            if (transform->name) attributes.emplace_back("_name", detail::Utf8ToLatin1(*transform->name));
            if (transform->hidden) attributes.emplace_back("_hidden", "1");
            Pairs frame;
            if (transform->rotation != 0) frame.emplace_back("_r", std::to_string(transform->rotation));
            if (transform->translation != glm::ivec3(0))
                frame.emplace_back("_t", std::to_string(transform->translation.x) + " " +
                                             std::to_string(transform->translation.y) + " " +
                                             std::to_string(transform->translation.z));
            ByteWriter content;
            content.Bytes(NodeHeader(transform->nodeId, attributes));
            // The last 1 counts the frames. The frame's pairs are written even when empty, as for
            // an unrotated transform at the origin, so that count holds.
            content.Int32(transform->childNodeId).Int32(-1).Int32(transform->layerId).Int32(1).Pairs(frame);
            children.Bytes(ByteWriter::Chunk("nTRN", content.Data()));
        } else if (const auto* group = std::get_if<GroupNode>(&node)) {
            ByteWriter content;
            content.Bytes(NodeHeader(group->nodeId, {}));
            content.Int32(static_cast<std::int32_t>(group->childNodeIds.size()));
            for (std::int32_t child : group->childNodeIds) content.Int32(child);
            children.Bytes(ByteWriter::Chunk("nGRP", content.Data()));
        } else if (const auto* shape = std::get_if<ShapeNode>(&node)) {
            ByteWriter content;
            content.Bytes(NodeHeader(shape->nodeId, {}));
            content.Int32(static_cast<std::int32_t>(shape->modelIds.size()));
            // Each model id carries its own attribute list, here empty.
            for (std::int32_t model : shape->modelIds) content.Int32(model).Pairs({});
            children.Bytes(ByteWriter::Chunk("nSHP", content.Data()));
        }
    }
    ByteWriter rgba;
    for (const glm::u8vec4& color : palette) rgba.Byte(color.r).Byte(color.g).Byte(color.b).Byte(color.a);
    children.Bytes(ByteWriter::Chunk("RGBA", rgba.Data()));
    children.Bytes(copiedBehind);
    return ByteWriter::File(versionNumber, children.Data());
}

void VoxWriter::Save(const std::filesystem::path& path) const {
    // Through a temporary and a rename: a full disk or a crash leaves the old file, not a torn one.
    if (std::optional<std::string> failure = engine::AtomicFile::Write(path, ToBytes()))
        throw Exceptions::IoException("Could not write file '" + path.string() + "': " + *failure);
}

} // namespace Pelmaro
