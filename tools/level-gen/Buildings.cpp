// Level models of everyday structures: crates, a watchtower, houses, containers, a lighthouse and
// office towers.
#include "tools/level-gen/LevelModels.h"
#include "tools/level-gen/Surfaces.h"

#include <glm/gtc/constants.hpp>

#include <array>
#include <cmath>
#include <string>

namespace levelgen {

using V = glm::ivec3;

namespace {

/// A hollow wooden crate: dark frame on the edges, boards in rows, a brace across each side.
void Crate(VoxelCanvas& c, const LevelPalette& pal, V lo, V size, Material wood, Material frame) {
    const V hi = lo + size;
    c.Fill(lo, hi, [&](V p) -> std::uint8_t {
        int faces = FacesTouched(p, lo, hi);
        if (faces == 0) return 0;
        if (faces >= 2) return pal.Grain(frame, p);
        V q = p - lo;
        // The brace runs corner to corner on each side face; tops get no brace.
        bool side = p.z != lo.z && p.z != hi.z - 1;
        int u = (p.x == lo.x || p.x == hi.x - 1) ? q.y : q.x;
        if (side && (u == q.z || u + 1 == q.z)) return pal.Shade(frame, 2);
        int board = side ? q.z / 2 : (p.x == lo.x || p.x == hi.x - 1 ? q.y : q.x) / 2;
        if (pal.Noise(p, 9) < 0.05f) return pal.Shade(wood, 1);
        return pal.Shade(wood, board % 2 ? 2 : 3);
    });
}

/// A window: glass `w`×`h` at (x0, z0) on the wall plane y = `y` (or x = `y` when `alongY`), framed.
void Window(VoxelCanvas& c, const LevelPalette& pal, int along0, int z0, int w, int h, int plane, bool alongY,
            Material glass, Material frame) {
    for (int z = z0 - 1; z <= z0 + h; ++z)
        for (int a = along0 - 1; a <= along0 + w; ++a) {
            V p = alongY ? V{plane, a, z} : V{a, plane, z};
            bool inside = a >= along0 && a < along0 + w && z >= z0 && z < z0 + h;
            bool cross = inside && w >= 3 && a == along0 + w / 2; // a mullion on wide windows
            c.Set(p, inside && !cross ? pal.Shade(glass, z == z0 + h - 1 ? 3 : 2) : pal.Shade(frame, 3));
        }
}

} // namespace

void CrateStack(VoxelCanvas& c, LevelPalette& pal) {
    const Material frame = pal.Add({112, 74, 42});
    const std::array<Material, 3> woods = {pal.Add({218, 166, 100}), pal.Add({196, 138, 82}),
                                           pal.Add({206, 84, 62})};
    const int s = c.Size().x / 2;
    // Each crate is a loose piece of its own: a blast shoves crates, it does not break them apart.
    int i = 0;
    for (V base : {V{0, 0, 0}, V{s, 0, 0}, V{0, s, 0}, V{s, s, 0}}) {
        c.BeginPart("Crate " + std::to_string(i + 1), true);
        Crate(c, pal, base, V{s}, woods[i++ % 2], frame);
    }
    c.BeginPart("Top Crate", true);
    Crate(c, pal, {s / 2, s / 2, s}, V{s}, woods[2], frame);
}

void Watchtower(VoxelCanvas& c, LevelPalette& pal) {
    const Material stone = pal.Add({170, 164, 152}), wood = pal.Add({150, 100, 58});
    const Material dark = pal.Add({92, 62, 38}), roof = pal.Add({200, 72, 56});
    const int w = c.Size().x, top = c.Size().z;
    // Fixed to the ground by a tall stone pier under the back of the shaft (+x): the front of the
    // tower hangs out over open ground towards -x. Blow the pier through and the tower drops onto
    // its stump and tips forward, over the side it hangs out on.
    const int pierTop = 14;
    const V pierLo{w - 5, w / 2 - 3, 0}, pierHi{w - 2, w / 2 + 3, pierTop};
    c.Fill(pierLo, pierHi, [&](V p) { return Brick(pal, stone, p.y, p.z, 2, 3); });
    c.Fill(pierLo - V{1, 1, 0}, V{pierHi.x + 1, pierHi.y + 1, 1}, [&](V) { return pal.Shade(stone, 1); });
    // The shaft, hollow over a solid floor, with arrow slits.
    const V lo{2, 2, pierTop}, hi{w - 2, w - 2, pierTop + 12};
    c.Fill(lo, hi, [&](V p) -> std::uint8_t {
        if (p.z == lo.z) return pal.Shade(stone, (p.x + p.y) % 2 ? 1 : 2);
        return InWall(p, lo, hi, 2) ? Brick(pal, stone, p, 2, 4) : 0;
    });
    // A lighter corbel rim under the shaft's floor.
    c.Fill({2, 2, pierTop - 1}, {w - 2, w - 2, pierTop}, [&](V p) -> std::uint8_t {
        return InWall(p, {2, 2, pierTop - 1}, {w - 2, w - 2, pierTop}, 1) ? pal.Shade(stone, 3) : 0;
    });
    const int mid = w / 2;
    for (int z0 : {pierTop + 3, pierTop + 8}) {
        c.Clear({mid, 0, z0}, {mid + 1, w, z0 + 3});
        c.Clear({0, mid, z0}, {w, mid + 1, z0 + 3});
    }
    // Lookout: a plank floor, a railing and corner posts.
    const int deck = pierTop + 12;
    c.Fill({0, 0, deck}, {w, w, deck + 1}, [&](V p) {
        return FacesTouched(p, {0, 0, deck}, {w, w, deck + 1}) >= 2 ? pal.Shade(dark, 2)
                                                                    : pal.Shade(wood, p.x % 2 ? 2 : 3);
    });
    c.Fill({0, 0, deck + 1}, {w, w, deck + 5}, [&](V p) -> std::uint8_t {
        bool rim = p.x == 0 || p.y == 0 || p.x == w - 1 || p.y == w - 1;
        bool corner = (p.x <= 1 || p.x >= w - 2) && (p.y <= 1 || p.y >= w - 2);
        if (corner) return pal.Shade(dark, 2);
        if (rim && p.z <= deck + 3 && ((p.x + p.y) % 3 == 0 || p.z == deck + 3)) return pal.Grain(wood, p);
        return 0;
    });
    // Tiled pyramid cap, each course three cells deep so that it rests on the one below (a cut-off
    // tower falls with its cap).
    for (int k = 0; deck + 5 + k < top; ++k) {
        int inset = 2 * k - (k > 3 ? 1 : 0);
        V a{inset - 1, inset - 1, deck + 5 + k}, b{w - inset + 1, w - inset + 1, deck + 6 + k};
        c.Fill(a, b,
               [&](V p) -> std::uint8_t { return InWall(p, a, b, 3) || k >= 4 ? Tiles(pal, roof, p) : 0; });
    }
}

void HouseRow(VoxelCanvas& c, LevelPalette& pal) {
    const std::array<glm::u8vec3, 4> walls = {{{238, 222, 188}, {232, 160, 140}, {168, 214, 180}, {164, 196, 228}}};
    const std::array<glm::u8vec3, 4> roofs = {{{196, 72, 56}, {86, 96, 124}, {196, 110, 60}, {120, 66, 58}}};
    const std::array<int, 4> heights = {12, 14, 11, 13};
    const Material footing = pal.Add({120, 116, 110}), trim = pal.Add({236, 232, 226});
    const Material glass = pal.Add({120, 190, 226}), door = pal.Add({110, 70, 44});
    const Material chimney = pal.Add({170, 84, 62});
    const int w = c.Size().x / 4, depth = c.Size().y;
    for (int i = 0; i < 4; ++i) {
        const Material wall = pal.Add(walls[i]), roof = pal.Add(roofs[i]);
        const int x0 = i * w, h = heights[i];
        const V lo{x0, 2, 0}, hi{x0 + w, depth - 2, h};
        c.Fill(lo, hi, [&](V p) -> std::uint8_t {
            if (!InWall(p, lo, hi, 1) && p.z != 0) return 0;
            if (p.z <= 1) return pal.Grain(footing, p);
            bool corner = (p.x == lo.x || p.x == hi.x - 1) && (p.y == lo.y || p.y == hi.y - 1);
            if (corner && p.z % 2 == 0) return pal.Shade(trim, 2);
            if (p.z == h - 1) return pal.Shade(trim, 3); // eaves band
            return pal.Grain(wall, p);
        });
        // Door with a step on the front, windows with shutters on both storeys, front and back.
        const int doorX = x0 + (i % 2 ? 2 : w - 5);
        c.Fill({doorX, 2, 2}, {doorX + 3, 3, 8}, [&](V p) {
            return p.x == doorX + 1 && p.z == 5 ? pal.Shade(trim, 3) : pal.Shade(door, p.z == 7 ? 1 : 2);
        });
        c.Box({doorX - 1, 1, 0}, {doorX + 4, 2, 2}, pal.Shade(footing, 3));
        for (int y : {2, depth - 3})
            for (int z0 : {4, h - 5}) {
                if (z0 < 4 || (z0 == h - 5 && h - 5 < 8)) continue;
                int wx = (y == 2 && z0 == 4) ? (i % 2 ? x0 + 7 : x0 + 2) : x0 + 4;
                int ww = (y == 2 && z0 == 4) ? 3 : 4;
                Window(c, pal, wx, z0, ww, 3, y, false, glass, trim);
                for (int z = z0; z < z0 + 3; ++z) {
                    c.Set({wx - 2, y, z}, pal.Shade(roof, 2));
                    c.Set({wx + ww + 1, y, z}, pal.Shade(roof, 2));
                }
            }
        // Pitched roof along the row, two cells thick, with plastered gables.
        for (int k = 0; k < depth / 2; ++k) {
            const int z = h + k, y0 = 1 + k, y1 = depth - 2 - k;
            if (y0 > y1) break;
            for (int x = x0; x < x0 + w; ++x) {
                for (int y : {y0, y0 + 1, y1 - 1, y1})
                    if (y >= y0 && y <= y1) c.Set({x, y, z}, Tiles(pal, roof, {x, y, z}));
                if (x == x0 || x == x0 + w - 1)
                    for (int y = y0 + 2; y < y1 - 1; ++y) c.Set({x, y, z}, pal.Grain(wall, {x, y, z}));
            }
        }
        if (i % 2 == 0) // chimneys on every other house
            c.Fill({x0 + 2, 5, h + 2}, {x0 + 4, 7, h + 7}, [&](V p) {
                return p.z == h + 6 ? pal.Shade(footing, 1) : Brick(pal, chimney, p, 2, 2);
            });
    }
}

void ContainerStack(VoxelCanvas& c, LevelPalette& pal) {
    const std::array<glm::u8vec3, 6> paints = {
        {{204, 66, 52}, {48, 112, 192}, {238, 142, 44}, {72, 164, 90}, {236, 200, 64}, {40, 160, 172}}};
    std::array<Material, 6> colours{};
    for (int i = 0; i < 6; ++i) colours[i] = pal.Add(paints[i]);
    const Material steel = pal.Add({72, 76, 84});
    struct Box {
        V lo, size;
    };
    // Long boxes lie along x (24×10×10); two lie across (10×24×10).
    const std::array<Box, 14> boxes = {{
        {{0, 0, 0}, {24, 10, 10}},   {{24, 0, 0}, {24, 10, 10}},  {{0, 11, 0}, {24, 10, 10}},
        {{24, 11, 0}, {24, 10, 10}}, {{0, 22, 0}, {24, 10, 10}},  {{24, 22, 0}, {24, 10, 10}},
        {{2, 0, 10}, {24, 10, 10}},  {{26, 1, 10}, {10, 24, 10}}, {{0, 22, 10}, {24, 10, 10}},
        {{24, 22, 10}, {24, 10, 10}},{{4, 11, 10}, {20, 10, 10}}, {{8, 4, 20}, {24, 10, 10}},
        {{30, 6, 20}, {10, 24, 10}}, {{12, 10, 30}, {24, 10, 10}},
    }};
    int n = 0;
    for (const Box& b : boxes) {
        const Material paint = colours[(n * 5 + 1) % 6];
        const V lo = b.lo, hi = b.lo + b.size;
        const bool alongX = b.size.x > b.size.y;
        c.Fill(lo, hi, [&](V p) -> std::uint8_t {
            int faces = FacesTouched(p, lo, hi);
            if (faces == 0) return 0;
            if (faces >= 2) return pal.Shade(steel, (p.x + p.y + p.z) % 2 ? 2 : 3); // corner posts and rails
            bool end = alongX ? (p.x == lo.x || p.x == hi.x - 1) : (p.y == lo.y || p.y == hi.y - 1);
            if (end) { // doors: locking bars on a flat panel
                int u = alongX ? p.y - lo.y : p.x - lo.x;
                return (u == 2 || u == 4 || u == 6 || u == 8) ? pal.Shade(steel, 3) : pal.Shade(paint, 1);
            }
            if (p.z == hi.z - 1) return pal.Shade(paint, 2);
            int along = alongX ? p.x : p.y; // corrugation
            static constexpr int ribs[4] = {3, 2, 1, 2};
            return pal.Shade(paint, ribs[along % 4]);
        });
        ++n;
    }
}

void Lighthouse(VoxelCanvas& c, LevelPalette& pal) {
    const Material rock = pal.Add({128, 120, 112}), grass = pal.Add({112, 182, 84});
    const Material red = pal.Add({212, 58, 52}), white = pal.Add({240, 236, 226});
    const Material iron = pal.Add({58, 62, 70}), glass = pal.Add({250, 224, 120});
    const Material door = pal.Add({60, 96, 150});
    // The tower stands at the -x edge of a rough rock, on a stone pier at the back of its foot;
    // the rest of the tower hangs out over the ground beyond the rock. Blow the pier through and the
    // tower drops onto the rock's edge and falls outwards.
    const glm::vec2 rockMid{c.Size().x - 15.5f, c.Size().y / 2.0f - 0.5f};
    const glm::vec2 mid{9.5f, c.Size().y / 2.0f - 0.5f};
    c.BeginPart("Rock", false);
    c.Fill({0, 0, 0}, {c.Size().x, c.Size().y, 8}, [&](V p) -> std::uint8_t {
        float r = 15.2f - p.z * 0.6f + pal.Noise({p.x / 3, p.y / 3, p.z / 2}, 21) * 2.2f;
        if (glm::length(glm::vec2(p.x, p.y) - rockMid) > r) return 0;
        return p.z == 7 ? pal.Grain(grass, p) : pal.Grain(rock, p);
    });
    c.BeginPart("Lighthouse", false);
    const int pierZ = 8, z0 = 24, z1 = 56;
    const V pierLo{int(mid.x) + 6, int(mid.y) - 2, pierZ}, pierHi{int(mid.x) + 9, int(mid.y) + 2, z0};
    c.Fill(pierLo, pierHi, [&](V p) { return Brick(pal, rock, p.y, p.z, 2, 3); });
    // The striped shaft narrows as it rises, over a solid floor.
    c.Cylinder(mid, 8.5f, z0 - 1, z0, [&](V p) { return pal.Shade(iron, (p.x + p.y) % 2 ? 1 : 2); });
    for (int z = z0; z < z1; ++z) {
        float radius = 8.5f - 2.8f * (z - z0) / float(z1 - z0);
        bool redBand = ((z - z0) / 8) % 2 == 0;
        c.Cylinder(mid, radius, z, z + 1, [&](V p) { return pal.Grain(redBand ? red : white, p); }, 2);
    }
    c.Fill({int(mid.x) - 1, 0, z0}, {int(mid.x) + 3, int(mid.y), z0 + 5}, [&](V p) -> std::uint8_t {
        return c.At(p) ? pal.Shade(door, p.z == z0 + 4 ? 1 : 2) : 0;
    });
    for (int k = 0; k < 4; ++k) { // small windows, turning round the tower as it rises
        float a = k * glm::half_pi<float>() + 0.6f;
        int z = z0 + 10 + k * 7;
        const glm::vec2 out{std::cos(a), std::sin(a)};
        for (float r = 9; r > 4; r -= 0.5f) { // the outermost wall cell on that side
            glm::vec2 at = mid + out * r;
            V cell{int(std::lround(at.x)), int(std::lround(at.y)), z};
            if (!c.At(cell)) continue;
            c.Box(cell, cell + V{1, 1, 3}, pal.Shade(iron, 1));
            break;
        }
    }
    // Gallery, railing, lantern, dome.
    c.Cylinder(mid, 8.6f, z1, z1 + 2, [&](V p) { return pal.Shade(iron, p.z == z1 ? 1 : 2); });
    c.Cylinder(mid, 8.6f, z1 + 2, z1 + 5, [&](V p) -> std::uint8_t {
        float a = std::atan2(p.y - mid.y, p.x - mid.x);
        return (p.z == z1 + 4 || int((a + 4) * 4) % 2 == 0) ? pal.Shade(iron, 3) : 0;
    }, 1);
    c.Cylinder(mid, 4.6f, z1 + 2, z1 + 9, [&](V p) -> std::uint8_t {
        float a = std::atan2(p.y - mid.y, p.x - mid.x);
        return int((a + 4) * 2.2f) % 3 == 0 || p.z == z1 + 2 ? pal.Shade(iron, 2) : pal.Shade(glass, 3);
    }, 1);
    const V lamp{int(mid.x), int(mid.y), z1 + 2}; // the lamp stands on a post, so it falls with the tower
    c.Box(lamp, lamp + V{1, 1, 2}, pal.Shade(iron, 2));
    c.Ellipsoid({mid.x, mid.y, z1 + 5.5f}, {2.2f, 2.2f, 2.2f}, [&](V) { return pal.Shade(glass, 2); });
    c.Ellipsoid({mid.x, mid.y, z1 + 9.0f}, {5.4f, 5.4f, 5.0f}, [&](V p) -> std::uint8_t {
        return p.z >= z1 + 9 ? pal.Grain(red, p) : 0;
    });
    c.Box({int(mid.x), int(mid.y), z1 + 14}, {int(mid.x) + 2, int(mid.y) + 2, c.Size().z}, pal.Shade(iron, 2));
}

void TwinTowers(VoxelCanvas& c, LevelPalette& pal) {
    const Material glassA = pal.Add({92, 172, 214}), glassB = pal.Add({110, 200, 190});
    const Material concrete = pal.Add({226, 226, 222}), steel = pal.Add({120, 128, 140});
    const Material lobby = pal.Add({50, 70, 96}), beacon = pal.Add({236, 60, 50});
    struct Tower {
        V lo, hi;
        Material glass;
    };
    const int top = c.Size().z;
    const std::array<Tower, 2> towers = {{{{2, 6, 0}, {22, 26, top - 6}, glassA}, {{34, 6, 0}, {54, 26, top - 16}, glassB}}};
    // The east tower is a loose piece; the west one (it carries the sky bridge) stands fixed on a
    // concrete core at its back (+y), its glass floors hanging out over an open ground floor:
    // blow the core through and the tower topples forwards.
    const int pierTop = 16;
    auto drawTower = [&](const Tower& t, bool onCore) {
        const int setback = t.hi.z - 12; // the crown steps in by two cells
        if (onCore) {
            const V coreLo{(t.lo.x + t.hi.x) / 2 - 2, t.hi.y - 4, 0},
                coreHi{(t.lo.x + t.hi.x) / 2 + 3, t.hi.y - 1, pierTop};
            c.Fill(coreLo, coreHi, [&](V p) { return pal.Shade(concrete, (p.z / 2) % 2 ? 1 : 2); });
        }
        c.Fill(t.lo, t.hi, [&](V p) -> std::uint8_t {
            V lo = t.lo, hi = t.hi;
            if (onCore && p.z < pierTop) return 0;
            // Full floors under the core's tower, the crown's terrace and the roof, so that the
            // floors above rest on the ones below and the tower falls whole.
            const bool solid = (onCore && p.z == pierTop) || p.z == setback || p.z == t.hi.z - 1;
            if (p.z > setback) lo += V{2, 2, 0}, hi -= V{2, 2, 0};
            if (p.x < lo.x || p.y < lo.y || p.x >= hi.x || p.y >= hi.y) return 0;
            bool face = InWall(p, lo, hi, 1);
            bool slab = p.z % 4 == 0 || solid;
            if (!face) return slab && p.z > 0 ? pal.Shade(concrete, 1) : 0; // floors inside
            bool corner = (p.x == lo.x || p.x == hi.x - 1) && (p.y == lo.y || p.y == hi.y - 1);
            if (corner || p.z == hi.z - 1) return pal.Shade(concrete, 2);
            if (p.z < 6) return (p.x + p.y) % 4 == 0 ? pal.Shade(steel, 2) : pal.Shade(lobby, 2);
            if (slab) return pal.Shade(concrete, 3);
            if ((p.x + p.y) % 3 == 0) return pal.Shade(steel, 3); // mullions
            return pal.Shade(t.glass, pal.Noise(p, 31) < 0.2f ? 3 : (p.z % 4 == 3 ? 1 : 2));
        });
        // Rooftop plant room.
        V a = t.lo + V{6, 6, 0}, b = t.hi - V{6, 6, 0};
        c.Fill({a.x, a.y, t.hi.z}, {b.x, b.y, t.hi.z + 3},
               [&](V p) { return pal.Shade(steel, p.z == t.hi.z + 2 ? 1 : 2); });
    };
    c.BeginPart("West Tower", false);
    drawTower(towers[0], true);
    // The taller tower carries a spire with a red light; the lower one a beacon.
    const V spire{11, 15, top - 3};
    c.Box({spire.x, spire.y, top - 6}, {spire.x + 2, spire.y + 2, top - 1}, pal.Shade(steel, 3));
    c.Box({spire.x, spire.y, top - 1}, {spire.x + 2, spire.y + 2, top}, pal.Shade(beacon, 3));
    // Sky bridge, hung from the west tower with a cell of air before the east one.
    const V lo{22, 12, 44}, hi{33, 20, 52};
    c.Fill(lo, hi, [&](V p) -> std::uint8_t {
        if (!InWall(p, lo, hi, 1) && p.z != lo.z && p.z != hi.z - 1) return 0;
        if (p.z == lo.z || p.z == hi.z - 1 || p.x % 3 == 0) return pal.Shade(steel, 2);
        return pal.Shade(glassA, 3);
    });
    c.BeginPart("East Tower", true);
    drawTower(towers[1], false);
    c.Box({43, 15, top - 13}, {45, 17, top - 12}, pal.Shade(beacon, 3));
}

} // namespace levelgen
