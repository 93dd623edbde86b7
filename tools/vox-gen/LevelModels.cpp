/*
 * Builds five voxel models from functions that give a colour for each cell. Each public function
 * passes Build a name, a size and such a function; Build visits the whole box, keeps the cells
 * with a nonzero colour, and stores them in a fresh writer that already has the shared palette.
 * Inside a cell function the first matching return wins, so the order of the tests is part of the
 * shape. Nothing is random and no state is kept between models, so repeated calls give the same
 * cells in the same order.
 */
#include "tools/vox-gen/LevelModels.h"

#include <cstdlib>
#include <functional>

namespace levelmodels {

namespace {

// Palette entries (index in the file = entry + 1).
enum Colour : std::uint8_t { Stone = 1, Trim, Roof, Wood, Glass, Plaster, Steel, Brick, Mortar };

// Colours start at 1 because a cell value of 0 means empty, hence the "- 1" to reach the palette
// entry. A colour added to the enum needs its own line here.
Pelmaro::VoxWriter NewWriter() {
    Pelmaro::VoxWriter writer;
    writer.SetColor(Stone - 1, {168, 164, 156, 255});
    writer.SetColor(Trim - 1, {96, 92, 88, 255});
    writer.SetColor(Roof - 1, {178, 58, 48, 255});
    writer.SetColor(Wood - 1, {128, 84, 48, 255});
    writer.SetColor(Glass - 1, {120, 180, 210, 255});
    writer.SetColor(Plaster - 1, {232, 220, 196, 255});
    writer.SetColor(Steel - 1, {70, 90, 110, 255});
    writer.SetColor(Brick - 1, {164, 74, 52, 255});
    writer.SetColor(Mortar - 1, {206, 196, 180, 255});
    return writer;
}

/// Fills a model from a function of the cell: 0 means empty, else a colour.
GeneratedModel Build(std::string name, glm::ivec3 size,
                     const std::function<std::uint8_t(int, int, int)>& cell) {
    // Coordinates are narrowed to 8 bits below, so no side of a model may exceed 256 cells.
    std::vector<Pelmaro::VoxWriter::Cell> voxels;
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                if (std::uint8_t c = cell(x, y, z))
                    voxels.push_back({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                      static_cast<std::uint8_t>(z), c});
    // The voxel count is taken here because the next line moves the vector away.
    GeneratedModel model{std::move(name), size, static_cast<int>(voxels.size()), NewWriter()};
    int id = model.writer.AddModel(size, std::move(voxels));
    // Half the height, rounded down: 20 for the 40-cell tower, 5 for the 11-cell house.
    model.writer.PlaceModel(id, {0, 0, size.z / 2}, model.name);
    return model;
}

} // namespace

GeneratedModel Tower() {
    const glm::ivec3 size{16, 16, 40};
    return Build("tower", size, [&](int x, int y, int z) -> std::uint8_t {
        bool wall = x < 2 || y < 2 || x >= size.x - 2 || y >= size.y - 2;
        bool floor = z % 10 == 0;
        // The cap comes before the wall and floor tests and so overrides them in the top two
        // layers.
        if (z >= 38) return (x + y) % 4 == 0 || wall ? Roof : 0; // crenellated cap
        if (!wall && !floor) return 0;
        if (!wall) return Wood;
        // Windows: two per side on every storey, three cells tall.
        int storeyZ = z % 10;
        // Picks the coordinate that runs along the wall, so one window test serves all four sides.
        // Both layers of the two-cell wall get the same answer, which opens the window right
        // through.
        int along = (x < 2 || x >= size.x - 2) ? y : x;
        bool window =
            storeyZ >= 4 && storeyZ <= 6 && ((along >= 4 && along <= 5) || (along >= 10 && along <= 11));
        if (window) return 0;
        // Layers 9, 19 and 29 become bands, as do the two lowest layers of the wall.
        if (storeyZ == 9 || z < 2) return Trim;
        return Stone;
    });
}

GeneratedModel House() {
    const glm::ivec3 size{12, 10, 11};
    return Build("house", size, [&](int x, int y, int z) -> std::uint8_t {
        bool wall = x == 0 || y == 0 || x == size.x - 1 || y == size.y - 1;
        if (z == 0) return Wood;
        if (z <= 6) {
            if (!wall) return 0;
            // The door must be tested before the plaster return. Layer 0 is already floor, so the
            // opening spans z 1 to 4.
            if (y == 0 && x >= 5 && x <= 6 && z <= 4) return 0; // door
            if ((x == 0 || x == size.x - 1) && y >= 3 && y <= 6 && z >= 3 && z <= 4) return Glass;
            if (y == size.y - 1 && x >= 3 && x <= 8 && z >= 3 && z <= 4) return Glass;
            return Plaster;
        }
        // Pitched roof along x: each layer steps in by one cell on y.
        int inset = z - 7;
        // At z = 8 the inset is 1, which puts roof cells at y = 1 and y = 8.
        if (y == inset || y == size.y - 1 - inset) return Roof;
        if ((x == 0 || x == size.x - 1) && y > inset && y < size.y - 1 - inset) return Plaster; // gables
        return 0;
    });
}

GeneratedModel Bridge() {
    const glm::ivec3 size{40, 8, 12};
    return Build("bridge", size, [&](int x, int y, int z) -> std::uint8_t {
        // Piers stop at z = 7, directly under the deck, and stay one cell in from both long edges.
        bool pier = ((x >= 6 && x <= 9) || (x >= 30 && x <= 33)) && y >= 1 && y <= 6 && z < 8;
        if (pier) return Stone;
        if (z >= 8 && z <= 9) return Wood; // deck
        // An arch under the deck between the piers.
        if (x > 9 && x < 30 && y >= 1 && y <= 6 && z == 7 && std::abs(x - 20) > 7) return Stone;
        bool railing = (y == 0 || y == size.y - 1) && z >= 10;
        // The top layer is a continuous rail; the layer below it has a post at every fourth x.
        if (railing) return (x % 4 == 0 || z == 11) ? Steel : 0;
        return 0;
    });
}

GeneratedModel Wall() {
    const glm::ivec3 size{24, 3, 14};
    // The unnamed y plays no part, so the pattern runs unchanged through all three cells of
    // thickness.
    return Build("wall", size, [&](int x, int, int z) -> std::uint8_t {
        if (z == size.z - 1) return Stone; // coping
        // Bricks four cells long and two high, every other course shifted by half a brick.
        if (z % 3 == 2) return Mortar;
        // Three layers make a course, two of brick and one of mortar, so z / 3 numbers the
        // courses.
        const int shift = (z / 3) % 2 == 0 ? 0 : 2;
        // The period of four includes the joint: even courses have mortar at x = 3, 7, 11, odd
        // ones at x = 1, 5, 9.
        return (x + shift) % 4 == 3 ? Mortar : Brick;
    });
}

GeneratedModel NeckTower() {
    const glm::ivec3 size{12, 12, 30};
    return Build("necktower", size, [&](int x, int y, int z) -> std::uint8_t {
        if (z < 4) return x < 5 && y >= 2 && y < 10 ? Trim : 0; // plinth, under less than half the block
        // The neck stands within the plinth's footprint but off the block's middle: it spans x 3
        // to 4 under a block spanning 0 to 11.
        if (z < 8) return x >= 3 && x < 5 && y >= 5 && y < 7 ? Steel : 0; // the neck
        if (z >= 28) return Roof;
        // Solid bands four layers high: z 8 to 11 is brick, 12 to 15 plaster, and so on up to the
        // roof.
        return (z / 4) % 2 == 0 ? Brick : Plaster;
    });
}

std::vector<GeneratedModel> AllModels() {
    std::vector<GeneratedModel> models;
    models.push_back(Tower());
    models.push_back(House());
    models.push_back(Bridge());
    models.push_back(Wall());
    models.push_back(NeckTower());
    return models;
}

} // namespace levelmodels
