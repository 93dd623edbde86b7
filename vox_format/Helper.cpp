#include "vox_format/Helper.h"

#include "vox_format/Exceptions/InvalidDataException.h"
#include "vox_format/Exceptions/VoxException.h"
#include "vox_format/Extensions/ByteArrayExtension.h"
#include "vox_format/Interfaces/IGroupNodeChunk.h"
#include "vox_format/Interfaces/IShapeNodeChunk.h"
#include "vox_format/Interfaces/ISizeChunk.h"
#include "vox_format/Interfaces/ITransformNodeChunk.h"
#include "vox_format/Interfaces/IVoxelChunk.h"
#include "vox_format/Model.h"

#include <glm/vec3.hpp>

#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace Pelmaro {

using namespace Interfaces;
using Exceptions::InvalidDataException;
using Exceptions::OutOfRangeException;

namespace {

// The scene graph's parent links, worked out once so that walking up from a transform costs one
// step per ancestor instead of a scan over every group.
class SceneGraph {
public:
    SceneGraph(const std::vector<std::shared_ptr<ITransformNodeChunk>>& transforms,
               const std::vector<std::shared_ptr<IGroupNodeChunk>>& groups)
        : transforms(transforms), parentOf(transforms.size(), -1), sums(transforms.size()) {
        // The first transform (file order) that holds each node.
        std::unordered_map<std::int32_t, int> holderOf;
        for (std::size_t i = 0; i < transforms.size(); ++i)
            holderOf.try_emplace(transforms[i]->ChildNodeId(), static_cast<int>(i));
        // For every node id, the first group (file order) listing it whose own holder exists: that
        // holder is the node's parent. Groups without a holder are skipped, as the scan goes on.
        std::unordered_map<std::int32_t, int> parentByNodeId;
        for (const auto& group : groups) {
            auto holder = holderOf.find(group->NodeId());
            if (holder == holderOf.end()) continue;
            for (std::int32_t child : group->ChildrenNodes())
                parentByNodeId.try_emplace(child, holder->second);
        }
        for (std::size_t i = 0; i < transforms.size(); ++i)
            if (auto parent = parentByNodeId.find(transforms[i]->NodeId()); parent != parentByNodeId.end())
                parentOf[i] = parent->second;
    }

    // The sum of the first-frame translations from transform `index` up to the root. Rotations play
    // no part. Sums are kept per transform (in double, exact for any translations a file can store), so
    // many placements under one deep branch cost one walk up that branch, not one each.
    glm::vec3 GlobalTranslation(int index) {
        std::vector<int> chain;
        int node = index;
        while (node >= 0 && !sums[node]) {
            // A chain of distinct transforms has no more links than there are transforms.
            if (chain.size() >= transforms.size())
                throw InvalidDataException(
                    "Can not extract models, because the scene graph contains a cycle!");
            FirstTranslation(node); // fails for a frameless transform before anything above it is looked at
            chain.push_back(node);
            node = parentOf[node];
        }
        glm::dvec3 above = node >= 0 ? *sums[node] : glm::dvec3(0.0);
        for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
            above += glm::dvec3(FirstTranslation(*link));
            sums[*link] = above;
        }
        return glm::vec3(*sums[index]);
    }

private:
    glm::vec3 FirstTranslation(int index) const {
        const auto& frames = transforms[index]->Frames();
        if (frames.empty())
            throw OutOfRangeException("Can not place a model under transform node " +
                                      std::to_string(transforms[index]->NodeId()) +
                                      ", because it has no frames!");
        return frames[0].Translation;
    }

    const std::vector<std::shared_ptr<ITransformNodeChunk>>& transforms;
    std::vector<int> parentOf;
    std::vector<std::optional<glm::dvec3>> sums;
};

void CheckUniqueNodeIds(const std::vector<std::shared_ptr<ITransformNodeChunk>>& transforms,
                        const std::vector<std::shared_ptr<IGroupNodeChunk>>& groups,
                        const std::vector<std::shared_ptr<IShapeNodeChunk>>& shapes) {
    std::unordered_set<std::int32_t> ids;
    ids.reserve(transforms.size() + groups.size() + shapes.size());
    auto add = [&ids](const INodeChunk& node) {
        if (!ids.insert(node.NodeId()).second)
            throw Exceptions::DuplicateKeyException(
                "An item with the same key has already been added. Key: " + std::to_string(node.NodeId()),
                "key");
    };
    for (const auto& node : transforms) add(*node);
    for (const auto& node : groups) add(*node);
    for (const auto& node : shapes) add(*node);
}

std::vector<Voxel> PlaceVoxels(const IVoxelChunk& chunk, glm::vec3 position, glm::vec3 size,
                               const IPalette& palette) {
    const auto& raw = chunk.Voxels();
    const auto& colors = palette.Colors();
    const glm::vec3 offset = size * -0.5f;
    std::vector<Voxel> voxels;
    voxels.reserve(raw.size());
    for (const RawVoxel& voxel : raw) {
        // Colour index i names palette entry i - 1; index 0 names no entry.
        auto entry = static_cast<std::size_t>(voxel.ColorIndex - 1);
        if (voxel.ColorIndex < 1 || entry >= colors.size())
            throw OutOfRangeException(
                "Can not colour a voxel with colour index " + std::to_string(voxel.ColorIndex) +
                ", because the palette has no entry " + std::to_string(voxel.ColorIndex - 1) + "!");
        voxels.emplace_back(voxel.Position, (position + voxel.Position) + offset, colors[entry]);
    }
    return voxels;
}

} // namespace

std::vector<std::shared_ptr<IModel>> Helper::ExtractModels(const IChunk& mainChunk, const IPalette& palette) {
    auto sizes = mainChunk.GetChildren<ISizeChunk>();
    auto voxelChunks = mainChunk.GetChildren<IVoxelChunk>();
    if (sizes.size() != voxelChunks.size()) throw InvalidDataException(std::string(SizeMismatchMessage));

    auto shapes = mainChunk.GetChildren<IShapeNodeChunk>();
    auto transforms = mainChunk.GetChildren<ITransformNodeChunk>();
    auto groups = mainChunk.GetChildren<IGroupNodeChunk>();
    CheckUniqueNodeIds(transforms, groups, shapes);

    // Node ids are unique now, so "the first shape with that id" is the only one.
    std::unordered_map<std::int32_t, const IShapeNodeChunk*> shapeById;
    for (const auto& shape : shapes) shapeById.emplace(shape->NodeId(), shape.get());

    SceneGraph graph(transforms, groups);
    std::vector<bool> seen(sizes.size(), false);
    std::vector<std::shared_ptr<IModel>> models;
    for (std::size_t t = 0; t < transforms.size(); ++t) {
        auto shape = shapeById.find(transforms[t]->ChildNodeId());
        if (shape == shapeById.end()) continue; // holds a group: places no model itself
        std::optional<glm::vec3> position;
        for (std::int32_t id : shape->second->Models()) {
            if (id < 0 || static_cast<std::size_t>(id) >= sizes.size())
                throw OutOfRangeException("Can not extract model " + std::to_string(id) +
                                          ", because the file holds only " + std::to_string(sizes.size()) +
                                          " models!");
            glm::vec3 size = sizes[id]->Size();
            if (!position) position = graph.GlobalTranslation(static_cast<int>(t));
            auto voxels = PlaceVoxels(*voxelChunks[id], *position, size, palette);
            bool isCopy = seen[id];
            seen[id] = true;
            models.push_back(std::make_shared<Model>(id, transforms[t]->Name(), *position, size,
                                                     std::move(voxels), isCopy));
        }
    }
    return models;
}

std::u32string Helper::GetCharArray(std::span<const std::uint8_t> data, std::int64_t startIndex,
                                    std::int64_t length) {
    auto bytes = Extensions::ByteArrayExtension::GetRange(data, startIndex, length);
    return std::u32string(bytes.begin(), bytes.end());
}

} // namespace Pelmaro
