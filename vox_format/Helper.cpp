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
#include "vox_format/Chunks/VoxelChunk.h"
#include "vox_format/detail/LargeBlocks.h"

#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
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

[[noreturn]] void ThrowBadColorIndex(int colorIndex) {
    throw OutOfRangeException("Can not colour a voxel with colour index " + std::to_string(colorIndex) +
                              ", because the palette has no entry " + std::to_string(colorIndex - 1) + "!");
}

// One placement's voxel records, laid out once from the XYZI bytes (x, y, z, colour index). Kept
// out of line: inside the extraction its loop runs short of registers and spills every value.
[[gnu::noinline]] std::vector<Voxel> PlaceVoxels(std::span<const std::uint8_t> bytes, glm::vec3 position,
                                                 glm::vec3 size, const IPalette& palette) {
    const glm::vec4* colors = palette.Colors().data();
    const std::size_t colorCount = palette.Colors().size();
    // Scalars, not vectors, in the loop: the record stores then come straight from registers.
    const float px = position.x, py = position.y, pz = position.z;
    const float ox = size.x * -0.5f, oy = size.y * -0.5f, oz = size.z * -0.5f;
    const std::size_t count = bytes.size() / 4;
    std::vector<Voxel> voxels;
    detail::ReserveLarge(voxels, count);
    const std::uint8_t* in = bytes.data();
    for (std::size_t i = 0; i < count; ++i, in += 4) {
        // Colour index i names palette entry i - 1; index 0 names no entry.
        const std::size_t entry = static_cast<std::size_t>(in[3]) - 1;
        if (entry >= colorCount) ThrowBadColorIndex(in[3]); // index 0 wraps to a huge entry
        const float x = in[0], y = in[1], z = in[2];
        voxels.emplace_back(glm::vec3(x, y, z), glm::vec3((px + x) + ox, (py + y) + oy, (pz + z) + oz),
                            colors[entry]);
    }
    return voxels;
}

// The same for an XYZI chunk that is not ours (it only offers its raw records).
std::vector<Voxel> PlaceVoxels(const IVoxelChunk& chunk, const Chunks::VoxelChunk* ours, glm::vec3 position,
                               glm::vec3 size, const IPalette& palette) {
    if (ours) return PlaceVoxels(ours->VoxelBytes(), position, size, palette);
    const auto& raw = chunk.Voxels();
    const auto& colors = palette.Colors();
    const glm::vec3 offset = size * -0.5f;
    std::vector<Voxel> voxels;
    detail::ReserveLarge(voxels, raw.size());
    for (const RawVoxel& voxel : raw) {
        auto entry = static_cast<std::size_t>(voxel.ColorIndex - 1);
        if (voxel.ColorIndex < 1 || entry >= colors.size()) ThrowBadColorIndex(voxel.ColorIndex);
        voxels.emplace_back(voxel.Position, (position + voxel.Position) + offset, colors[entry]);
    }
    return voxels;
}

std::uint64_t StoredVoxels(const IVoxelChunk& chunk, const Chunks::VoxelChunk* ours) {
    if (ours) return static_cast<std::uint64_t>(ours->VoxelCount());
    return chunk.Voxels().size();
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
    auto sizes = mainChunk.GetChildren<ISizeChunk>();
    auto voxelChunks = mainChunk.GetChildren<IVoxelChunk>();
    if (sizes.size() != voxelChunks.size()) throw InvalidDataException(std::string(SizeMismatchMessage));

    // Our own XYZI chunks hand their bytes over directly (looked up once per chunk).
    std::vector<const Chunks::VoxelChunk*> ours(voxelChunks.size());
    for (std::size_t k = 0; k < voxelChunks.size(); ++k)
        ours[k] = dynamic_cast<const Chunks::VoxelChunk*>(voxelChunks[k].get());

    auto shapes = mainChunk.GetChildren<IShapeNodeChunk>();
    auto transforms = mainChunk.GetChildren<ITransformNodeChunk>();
    auto groups = mainChunk.GetChildren<IGroupNodeChunk>();
    CheckUniqueNodeIds(transforms, groups, shapes);

    // Node ids are unique now, so "the first shape with that id" is the only one.
    FirstById shapeById;
    shapeById.Reserve(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) shapeById.Add(shapes[i]->NodeId(), static_cast<int>(i));
    shapeById.Seal();

    // Every placement carries its own copy of its model's voxels (their global positions differ),
    // so a small file that places one model many times can ask for more memory than the machine
    // has. The placements are counted first and refused as a whole before any record is made.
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
                placedVoxels += StoredVoxels(*voxelChunks[id], ours[id]);
                const glm::dvec3 size = glm::abs(glm::dvec3(sizes[id]->Size()));
                placedCells += size.x * size.y * size.z;
            }
        }
    }
    std::uint64_t storedVoxels = 0;
    for (std::size_t k = 0; k < voxelChunks.size(); ++k)
        storedVoxels += StoredVoxels(*voxelChunks[k], ours[k]);
    const std::uint64_t voxelBudget = PlacedVoxelBudget(storedVoxels, maxPlacedVoxels);
    if (placedVoxels > voxelBudget)
        throw InvalidDataException("Can not extract models, because the scene places " +
                                   std::to_string(placedVoxels) + " voxels in " + std::to_string(placements) +
                                   " placements, more than the limit of " + std::to_string(voxelBudget) +
                                   " voxels for a file that stores " + std::to_string(storedVoxels) + "!");
    if (placedCells > static_cast<double>(MaxPlacedCells))
        throw InvalidDataException("Can not extract models, because the scene places models of " +
                                   std::to_string(static_cast<std::uint64_t>(placedCells)) +
                                   " grid cells in " + std::to_string(placements) +
                                   " placements, more than the limit of " + std::to_string(MaxPlacedCells) +
                                   " cells!");
    if (placements > MaxPlacements)
        throw InvalidDataException("Can not extract models, because the scene places " +
                                   std::to_string(placements) + " models, more than the limit of " +
                                   std::to_string(MaxPlacements) + "!");

    SceneGraph graph(transforms, groups);
    std::vector<bool> seen(sizes.size(), false);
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
            auto voxels = PlaceVoxels(*voxelChunks[id], ours[id], *position, size, palette);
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
