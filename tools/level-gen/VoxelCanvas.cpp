/*
 * Keeps a voxel model in two dense arrays, one holding each cell's palette index and one the part
 * it was drawn into, and turns them into a VOX writer. Drawing ends in Set, which stamps the cell
 * with the part begun last, so the order of BeginPart and the drawing calls decides which cell
 * goes where. For export, CollectParts measures the parts and drops the empty ones; ToWriter then
 * writes the whole canvas as one model, or each part cut to its own box.
 */
#include "tools/level-gen/VoxelCanvas.h"

#include "tools/level-gen/LevelPalette.h"

#include <algorithm>
#include <stdexcept>

namespace levelgen {

VoxelCanvas::VoxelCanvas(glm::ivec3 size) : size(size) {
    if (glm::any(glm::lessThan(size, glm::ivec3(1))) || glm::any(glm::greaterThan(size, glm::ivec3(255))))
        throw std::invalid_argument("level model size must be 1..255 on every axis");
    cells.assign(static_cast<std::size_t>(size.x) * size.y * size.z, 0);
    // Index 0 is the unnamed part that `partNames` starts with, so drawing works before any
    // BeginPart.
    partOf.assign(cells.size(), 0);
}

bool VoxelCanvas::Contains(glm::ivec3 p) const {
    return p.x >= 0 && p.y >= 0 && p.z >= 0 && p.x < size.x && p.y < size.y && p.z < size.z;
}

std::uint8_t VoxelCanvas::At(glm::ivec3 p) const {
    return Contains(p) ? cells[Index(p)] : 0;
}

void VoxelCanvas::Set(glm::ivec3 p, std::uint8_t colour) {
    if (!Contains(p)) return;
    cells[Index(p)] = colour;
    // Drawing over a filled cell moves it to the newest part. Emptying a cell stamps it too, which
    // is harmless because CollectParts skips colour 0 before it looks at the part.
    partOf[Index(p)] = static_cast<std::uint8_t>(partNames.size() - 1);
}

void VoxelCanvas::BeginPart(std::string name, bool loose) {
    // Part indices are stored as bytes in `partOf`, so the list must not outgrow them.
    if (partNames.size() >= 255) throw std::length_error("a level model holds at most 254 parts");
    // The implicit first part is dropped when nothing was drawn into it.
    if (partNames.size() == 1 && partNames[0].first.empty() && Count() == 0) partNames.clear();
    partNames.emplace_back(std::move(name), loose);
}

int VoxelCanvas::Count() const {
    return static_cast<int>(std::count_if(cells.begin(), cells.end(), [](std::uint8_t c) { return c != 0; }));
}

// Clamping keeps the loops on the canvas; a box wholly outside ends up with lo >= hi on some axis
// and draws nothing.
void VoxelCanvas::Box(glm::ivec3 lo, glm::ivec3 hi, std::uint8_t colour) {
    lo = glm::max(lo, glm::ivec3(0));
    hi = glm::min(hi, size);
    for (int z = lo.z; z < hi.z; ++z)
        for (int y = lo.y; y < hi.y; ++y)
            for (int x = lo.x; x < hi.x; ++x) Set({x, y, z}, colour);
}

std::vector<CanvasPart> VoxelCanvas::Parts() const {
    return CollectParts(nullptr);
}

std::vector<CanvasPart> VoxelCanvas::CollectParts(std::vector<int>* modelOfPart) const {
    std::vector<CanvasPart> parts(partNames.size());
    std::vector<glm::ivec3> hi(partNames.size(), glm::ivec3(0));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i].name = partNames[i].first;
        parts[i].loose = partNames[i].second;
        // Starting from the far corner lets the first filled cell set `lo` through min, as 0 does
        // for `hi` through max.
        parts[i].lo = size;
    }
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const int i = Index({x, y, z});
                if (!cells[i]) continue;
                CanvasPart& part = parts[partOf[i]];
                part.lo = glm::min(part.lo, glm::ivec3{x, y, z});
                // `hi` is exclusive, hence the + 1: cells 3 to 5 on x give lo 3, hi 6 and size 3.
                hi[partOf[i]] = glm::max(hi[partOf[i]], glm::ivec3{x + 1, y + 1, z + 1});
                ++part.voxels;
            }
    std::vector<CanvasPart> used;
    if (modelOfPart) modelOfPart->assign(parts.size(), -1);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].voxels == 0) continue;
        // Read before the push, used.size() is the place this part is about to take.
        if (modelOfPart) (*modelOfPart)[i] = static_cast<int>(used.size());
        parts[i].size = hi[i] - parts[i].lo;
        used.push_back(std::move(parts[i]));
    }
    return used;
}

Pelmaro::VoxWriter VoxelCanvas::ToWriter(const LevelPalette& palette, const std::string& name) const {
    Pelmaro::VoxWriter writer;
    palette.WriteTo(writer);
    std::vector<int> modelOfPart;
    const std::vector<CanvasPart> parts = CollectParts(&modelOfPart);
    // An empty canvas comes this way too, with no cells. A single part is not cropped, and it goes
    // by `name` even if it was begun under a name of its own.
    if (parts.size() <= 1) {
        // One piece: the whole canvas, so the model's size is the level's size.
        std::vector<Pelmaro::VoxWriter::Cell> voxels;
        voxels.reserve(static_cast<std::size_t>(Count()));
        for (int z = 0; z < size.z; ++z)
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                    if (std::uint8_t c = cells[Index({x, y, z})])
                        voxels.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                          static_cast<std::uint8_t>(z), c});
        int model = writer.AddModel(size, std::move(voxels));
        // The reader centres a model on its translation; half the height up puts its base on the ground.
        writer.PlaceModel(model, {0, 0, size.z / 2}, name);
        return writer;
    }
    // Several pieces: each a model of its own box, placed where it stands in the canvas.
    std::vector<std::vector<Pelmaro::VoxWriter::Cell>> voxels(parts.size());
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const int i = Index({x, y, z});
                const int m = cells[i] ? modelOfPart[partOf[i]] : -1;
                if (m < 0) continue;
                const glm::ivec3 q = glm::ivec3{x, y, z} - parts[m].lo;
                voxels[m].push_back({static_cast<std::uint8_t>(q.x), static_cast<std::uint8_t>(q.y),
                                     static_cast<std::uint8_t>(q.z), cells[i]});
            }
    for (std::size_t m = 0; m < parts.size(); ++m) {
        int model = writer.AddModel(parts[m].size, std::move(voxels[m]));
        // The canvas middle becomes the origin in x and y, while z keeps counting from the base.
        // On a canvas 16 wide, a part with lo.x 10 and size 4 has its centre at 12 and is placed
        // at 12 - 8 = 4.
        const glm::ivec3 centre = parts[m].lo + parts[m].size / 2;
        writer.PlaceModel(model, centre - glm::ivec3{size.x / 2, size.y / 2, 0}, parts[m].name);
    }
    return writer;
}

} // namespace levelgen
