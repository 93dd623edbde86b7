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
#include "vox_format/Palette.h"

#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_set>

namespace Pelmaro {

using namespace Interfaces;
using Exceptions::InvalidDataException;
using Exceptions::OutOfRangeException;

namespace {

// Node id -> the first value given for it (file order), in one sorted array: a scene holds one
// entry per node, and a hash map would allocate once for every one of them.
class FirstById {
public:
    void Reserve(std::size_t count) { entries.reserve(count); }
    void Add(std::int32_t id, int value) { entries.push_back({id, static_cast<int>(entries.size()), value}); }
    /// Call once after the last Add.
    void Seal() {
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.id != b.id ? a.id < b.id : a.order < b.order;
        });
    }
    /// The first value added for `id`, or -1.
    int Find(std::int32_t id) const {
        auto found = std::lower_bound(entries.begin(), entries.end(), id,
                                      [](const Entry& entry, std::int32_t key) { return entry.id < key; });
        return found != entries.end() && found->id == id ? found->value : -1;
    }

private:
    struct Entry {
        std::int32_t id;
        int order;
        int value;
    };
    std::vector<Entry> entries;
};

// The scene graph's parent links, worked out once so that walking up from a transform costs one
// step per ancestor instead of a scan over every group.
class SceneGraph {
public:
    SceneGraph(const std::vector<std::shared_ptr<ITransformNodeChunk>>& transforms,
               const std::vector<std::shared_ptr<IGroupNodeChunk>>& groups)
        : transforms(transforms), parentOf(transforms.size(), -1), sums(transforms.size()) {
        // The first transform (file order) that holds each node.
        FirstById holderOf;
        holderOf.Reserve(transforms.size());
        for (std::size_t i = 0; i < transforms.size(); ++i)
            holderOf.Add(transforms[i]->ChildNodeId(), static_cast<int>(i));
        holderOf.Seal();
        // For every node id, the first group (file order) listing it whose own holder exists: that
        // holder is the node's parent. Groups without a holder are skipped, as the scan goes on.
        FirstById parentByNodeId;
        for (const auto& group : groups) {
            const int holder = holderOf.Find(group->NodeId());
            if (holder < 0) continue;
            for (std::int32_t child : group->ChildrenNodes()) parentByNodeId.Add(child, holder);
        }
        parentByNodeId.Seal();
        for (std::size_t i = 0; i < transforms.size(); ++i)
            parentOf[i] = parentByNodeId.Find(transforms[i]->NodeId());
    }

    // The sum of the first-frame translations from transform `index` up to the root. Rotations play
    // no part. Sums are kept per transform (in double, exact for any translations a file can store), so
    // many placements under one deep branch cost one walk up that branch, not one each.
    glm::vec3 GlobalTranslation(int index) {
        chain.clear();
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
    std::vector<int> chain; // kept between walks: one allocation for the whole extraction
};

void CheckUniqueNodeIds(const std::vector<std::shared_ptr<ITransformNodeChunk>>& transforms,
                        const std::vector<std::shared_ptr<IGroupNodeChunk>>& groups,
                        const std::vector<std::shared_ptr<IShapeNodeChunk>>& shapes) {
    std::vector<std::int32_t> ids;
    ids.reserve(transforms.size() + groups.size() + shapes.size());
    for (const auto& node : transforms) ids.push_back(node->NodeId());
    for (const auto& node : groups) ids.push_back(node->NodeId());
    for (const auto& node : shapes) ids.push_back(node->NodeId());
    std::vector<std::int32_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) return;
    // Name the id that repeats first in node order, as a scan in that order meets it.
    std::unordered_set<std::int32_t> seen;
    for (std::int32_t id : ids)
        if (!seen.insert(id).second)
            throw Exceptions::DuplicateKeyException(
                "An item with the same key has already been added. Key: " + std::to_string(id), "key");
}

// A whole number held in a double, as text: a count of cells may pass what any integer type holds.
std::string WholeNumberText(double value) {
    char text[400];
    std::snprintf(text, sizeof(text), "%.0f", value);
    return text;
}

[[noreturn]] void ThrowBadColorIndex(int colorIndex) {
    throw OutOfRangeException("Can not colour a voxel with colour index " + std::to_string(colorIndex) +
                              ", because the palette has no entry " + std::to_string(colorIndex - 1) + "!");
}

// True when some voxel of `bytes` (x, y, z, colour index) has colour index 0. Eight bytes, two
// voxels, at a time: every byte but the two indices is forced non-zero and the word tested for a
// zero byte, so a 3 MB model is checked in a fraction of a millisecond.
bool AnyZeroColorIndex(std::span<const std::uint8_t> bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t NotIndex = 0x00FFFFFF00FFFFFFull, Ones = 0x0101010101010101ull,
                                Highs = 0x8080808080808080ull;
        const std::size_t words = bytes.size() / 8;
        std::uint64_t zero = 0;
        for (std::size_t i = 0; i < words; ++i) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + 8 * i, 8);
            const std::uint64_t t = word | NotIndex;
            zero |= (t - Ones) & ~t & Highs;
        }
        return zero != 0 || (bytes.size() % 8 != 0 && bytes.back() == 0);
    } else {
        for (std::size_t i = 3; i < bytes.size(); i += 4)
            if (bytes[i] == 0) return true;
        return false;
    }
}

// Throws the error of the first voxel of `bytes` whose colour index names no entry of a palette of
// `colorCount` colours (index i names entry i - 1).
void CheckColorIndices(std::span<const std::uint8_t> bytes, std::size_t colorCount) {
    if (colorCount >= 255 && !AnyZeroColorIndex(bytes)) return; // every index 1..255 has its entry
    for (std::size_t i = 3; i < bytes.size(); i += 4)
        if (static_cast<std::size_t>(bytes[i]) - 1 >= colorCount) ThrowBadColorIndex(bytes[i]); // 0 wraps
}

} // namespace

std::uint64_t Helper::PlacedVoxelBudget(std::uint64_t storedVoxels, std::uint64_t cap) {
    return std::min(cap, std::max(MinPlacedVoxelBudget, PlacementsPerStoredVoxel * storedVoxels));
}

std::vector<std::shared_ptr<IModel>> Helper::ExtractModels(const IChunk& mainChunk, const IPalette& palette) {
    return ExtractModels(mainChunk, palette, DefaultMaxPlacedVoxels);
}

std::vector<std::shared_ptr<IModel>> Helper::ExtractModels(const IChunk& mainChunk, const IPalette& palette,
                                                           std::uint64_t maxPlacedVoxels) {
    // The models colour their voxels when asked, long after this call: they share one copy.
    return ExtractModels(mainChunk, std::make_shared<const Palette>(palette.Colors()), maxPlacedVoxels);
}

std::vector<std::shared_ptr<IModel>> Helper::ExtractModels(const IChunk& mainChunk,
                                                           std::shared_ptr<const IPalette> palette,
                                                           std::uint64_t maxPlacedVoxels) {
    if (!palette) throw Exceptions::ArgumentNullException("palette is null!", "palette");
    // The main chunk's children of the five kinds extraction reads, each in file order, sorted out
    // in one pass (a real file holds hundreds of material and layer chunks besides).
    std::vector<std::shared_ptr<ISizeChunk>> sizes;
    std::vector<std::shared_ptr<IVoxelChunk>> voxelChunks;
    std::vector<std::shared_ptr<IShapeNodeChunk>> shapes;
    std::vector<std::shared_ptr<ITransformNodeChunk>> transforms;
    std::vector<std::shared_ptr<IGroupNodeChunk>> groups;
    auto keep = [](auto& into, auto typed) {
        if (typed) into.push_back(std::move(typed));
    };
    for (const auto& child : mainChunk.Children()) switch (child->Type()) {
        case ChunkType::Size:
            keep(sizes, IChunk::As<ISizeChunk>(child));
            break;
        case ChunkType::Voxel:
            keep(voxelChunks, IChunk::As<IVoxelChunk>(child));
            break;
        case ChunkType::ShapeNode:
            keep(shapes, IChunk::As<IShapeNodeChunk>(child));
            break;
        case ChunkType::TransformNode:
            keep(transforms, IChunk::As<ITransformNodeChunk>(child));
            break;
        case ChunkType::GroupNode:
            keep(groups, IChunk::As<IGroupNodeChunk>(child));
            break;
        default:
            break;
        }
    if (sizes.size() != voxelChunks.size()) throw InvalidDataException(std::string(SizeMismatchMessage));

    CheckUniqueNodeIds(transforms, groups, shapes);

    // Node ids are unique now, so "the first shape with that id" is the only one.
    FirstById shapeById;
    shapeById.Reserve(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) shapeById.Add(shapes[i]->NodeId(), static_cast<int>(i));
    shapeById.Seal();

    // Every placement lays out its own records of its model's voxels when they are asked for (their
    // global positions differ), so a small file that places one model many times can ask for more
    // memory than the machine has. The placements are counted first and refused as a whole.
    std::vector<std::pair<std::size_t, const IShapeNodeChunk*>> pairs;
    std::uint64_t placedVoxels = 0;
    double placedCells = 0; // SIZE axes are any int32: a double holds their product's magnitude
    std::size_t placements = 0;
    for (std::size_t t = 0; t < transforms.size(); ++t) {
        const int shapeIndex = shapeById.Find(transforms[t]->ChildNodeId());
        if (shapeIndex < 0) continue; // holds a group: places no model itself
        const IShapeNodeChunk* shape = shapes[static_cast<std::size_t>(shapeIndex)].get();
        pairs.emplace_back(t, shape);
        for (std::int32_t id : shape->Models()) {
            ++placements;
            // A bad id fails below, in placement order, like every other fault of a placement.
            if (id >= 0 && static_cast<std::size_t>(id) < sizes.size()) {
                placedVoxels += static_cast<std::uint64_t>(voxelChunks[id]->VoxelCount());
                const glm::dvec3 size = glm::abs(glm::dvec3(sizes[id]->Size()));
                placedCells += size.x * size.y * size.z;
            }
        }
    }
    std::uint64_t storedVoxels = 0;
    for (std::size_t k = 0; k < voxelChunks.size(); ++k)
        storedVoxels += static_cast<std::uint64_t>(voxelChunks[k]->VoxelCount());
    const std::uint64_t voxelBudget = PlacedVoxelBudget(storedVoxels, maxPlacedVoxels);
    if (placedVoxels > voxelBudget)
        throw InvalidDataException("Can not extract models, because the scene places " +
                                   std::to_string(placedVoxels) + " voxels in " + std::to_string(placements) +
                                   " placements, more than the limit of " + std::to_string(voxelBudget) +
                                   " voxels for a file that stores " + std::to_string(storedVoxels) + "!");
    if (placedCells > static_cast<double>(MaxPlacedCells))
        throw InvalidDataException("Can not extract models, because the scene places models of " +
                                   WholeNumberText(placedCells) + " grid cells in " +
                                   std::to_string(placements) + " placements, more than the limit of " +
                                   std::to_string(MaxPlacedCells) + " cells!");
    if (placements > MaxPlacements)
        throw InvalidDataException("Can not extract models, because the scene places " +
                                   std::to_string(placements) + " models, more than the limit of " +
                                   std::to_string(MaxPlacements) + "!");

    SceneGraph graph(transforms, groups);
    std::vector<bool> seen(sizes.size(), false);
    // Each model's colour indices are checked once, at its first placement, whatever its copies.
    std::vector<bool> colorsChecked(sizes.size(), false);
    std::vector<std::shared_ptr<IModel>> models;
    models.reserve(placements);
    for (const auto& [t, shape] : pairs) {
        std::optional<glm::vec3> position;
        for (std::int32_t id : shape->Models()) {
            if (id < 0 || static_cast<std::size_t>(id) >= sizes.size())
                throw OutOfRangeException("Can not extract model " + std::to_string(id) +
                                          ", because the file holds only " + std::to_string(sizes.size()) +
                                          " models!");
            glm::vec3 size = sizes[id]->Size();
            if (!position) position = graph.GlobalTranslation(static_cast<int>(t));
            if (!colorsChecked[id]) {
                CheckColorIndices(voxelChunks[id]->VoxelBytes(), palette->Colors().size());
                colorsChecked[id] = true;
            }
            bool isCopy = seen[id];
            seen[id] = true;
            models.push_back(std::make_shared<Model>(id, transforms[t]->Name(), *position, size,
                                                     voxelChunks[id], palette, isCopy));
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
