// Level models of monuments and works: a pyramid, a bridge, a castle, a dam, a statue and a
// cathedral.
#include "tools/level-gen/LevelModels.h"
#include "tools/level-gen/Surfaces.h"

#include <array>
#include <cmath>

namespace levelgen {

using V = glm::ivec3;

namespace {

/// Height of a round arch over [a, b): springs at `spring` and peaks at `crown` (cells below are open).
float ArchTop(float x, float a, float b, float spring, float crown) {
    // t runs from -1 to 1 across the opening, sampled at the cell's centre. Outside the opening
    // the result is -1, so a test z < top fails for every cell from 0 up. With a = 8, b = 20,
    // spring 5 and crown 14, column 8 gives about 8.6 (cells 0 to 8 open) and column 13 about
    // 13.97.
    float half = (b - a) / 2, t = (x + 0.5f - (a + half)) / half;
    return std::abs(t) >= 1 ? -1 : spring + (crown - spring) * std::sqrt(1 - t * t);
}

/// A pointed (gothic) arch: two circle pieces meeting at the crown.
float PointedTop(float x, float a, float b, float spring, float crown) {
    // t is the distance from the middle, 0 there and 1 at the sides. The root of 1 - t does not
    // level off at 0, so the two flanks meet in a point. For 57 to 71, spring 16.5 and crown 30,
    // column 57 reaches about 20.1 and column 63 about 29.5.
    float half = (b - a) / 2, t = std::abs(x + 0.5f - (a + half)) / half;
    return t >= 1 ? -1 : spring + (crown - spring) * std::sqrt(1 - t) ;
}

/// Crenellations: the top `height` cells of a parapet, open every other pair of cells.
bool Merlon(int along, int z, int top, int height = 2) {
    // Cells below the notched part are solid. With top 25 and height 2, z = 22 is closed, while at
    // 23 and 24 positions 0 and 1 stand, 2 and 3 are open, 4 and 5 stand again.
    return z < top - height || (along / 2) % 2 == 0;
}

/// The cathedral's bell tower, a piece of its own beside the west front: a square brick shaft with
/// a belfry and a slate pyramid, fixed to the ground only by a narrow pier under its back (+y). The
/// rest of it hangs out over open ground towards the front, so a blast through the pier drops the
/// tower onto its stump and it falls over forwards. `at` is the shaft's lowest corner (x, y).
void Campanile(VoxelCanvas& c, LevelPalette& pal, glm::ivec2 at, Material stone, Material slate,
               Material wood, Material gold) {
    constexpr int Width = 16, PierTop = 24, BelfryBase = 88, Cornice = 104;
    c.BeginPart("Campanile", false);
    const V pierLo{at.x + Width / 2 - 3, at.y + Width - 2, 0},
        pierHi{at.x + Width / 2 + 3, at.y + Width, PierTop};
    c.Fill(pierLo, pierHi, [&](V p) { return Brick(pal, stone, p.x, p.z, 2, 3); });
    c.Fill(pierLo - V{1, 1, 0}, V{pierHi.x + 1, pierHi.y + 1, 1}, [&](V) { return pal.Shade(stone, 1); });
    // The shaft: hollow over a solid floor, a floor every 24 cells so that its walls rest on
    // something all the way up, slit windows, string courses and the belfry's louvred openings.
    const V lo{at.x, at.y, PierTop}, hi{at.x + Width, at.y + Width, Cornice};
    c.Fill(lo, hi, [&](V p) -> std::uint8_t {
        const int level = p.z - PierTop;
        if (level == 0 || (level % 24 == 0 && p.z < BelfryBase))
            return pal.Shade(stone, (p.x + p.y) % 2 ? 1 : 2);
        if (!InWall(p, lo, hi, 2)) return 0;
        const int u = (p.x < lo.x + 2 || p.x >= hi.x - 2) ? p.y - lo.y : p.x - lo.x;
        const bool corner = u < 3 || u >= Width - 3;
        if (p.z >= BelfryBase + 2 && p.z < Cornice - 3 && !corner &&
            p.z < PointedTop(float(u), 3, Width - 3, BelfryBase + 9, Cornice - 3))
            return InWall(p, lo, hi, 1) && p.z % 3 == 0 ? pal.Shade(wood, 2) : 0; // louvres
        if (level % 24 >= 10 && level % 24 < 16 && (u == 7 || u == 8) && p.z < BelfryBase)
            return pal.Shade(slate, 1);
        if (level % 24 == 23 || p.z == BelfryBase) return pal.Shade(stone, 3); // string courses
        return Brick(pal, stone, p, 2, 5);
    });
    // A cornice one cell proud of the shaft, then a pyramid of three-cell-thick courses, each
    // resting on the one below, and a gold finial.
    c.Fill(lo + V{-1, -1, Cornice - PierTop}, V{hi.x + 1, hi.y + 1, Cornice + 2}, [&](V p) -> std::uint8_t {
        return InWall(p, lo - V{1, 1, 0}, hi + V{1, 1, 0}, 3) ? pal.Shade(stone, 3) : 0;
    });
    const int roofTop = c.Size().z - 3;
    for (int z = Cornice + 2; z < roofTop; ++z) {
        const int inset = (z - Cornice - 2) * (Width / 2 - 1) / (roofTop - Cornice - 2);
        const V a = lo + V{inset, inset, 0}, b = hi - V{inset, inset, 0};
        c.Fill({a.x, a.y, z}, {b.x, b.y, z + 1}, [&](V p) {
            return InWall(p, {a.x, a.y, z}, {b.x, b.y, z + 1}, 3) ? Tiles(pal, slate, p) : 0;
        });
    }
    c.Box({at.x + Width / 2 - 1, at.y + Width / 2 - 1, roofTop},
          {at.x + Width / 2 + 1, at.y + Width / 2 + 1, c.Size().z}, pal.Shade(gold, 3));
}

} // namespace

// Each of the ten steps is two cells high and set in by two more than the one below. On the
// 48-wide canvas the last spans 18 to 30 and ends at z = 20, which leaves four layers for the
// temple and its cap.
void StepPyramid(VoxelCanvas& c, LevelPalette& pal) {
    const Material sand = pal.Add({224, 188, 124}), carving = pal.Add({170, 120, 74});
    const Material temple = pal.Add({198, 98, 66}), gold = pal.Add({246, 198, 70});
    const int w = c.Size().x, steps = 10;
    for (int k = 0; k < steps; ++k) {
        const V lo{2 * k, 2 * k, 2 * k}, hi{w - 2 * k, w - 2 * k, 2 * k + 2};
        c.Fill(lo, hi, [&](V p) -> std::uint8_t {
            bool edge = InWall(p, lo, hi, 1);
            // Every step starts on an even z, so the odd layer is its upper one. This test comes
            // first, which confines the carved band to the lower layer of steps 1, 4 and 7.
            if (edge && p.z % 2 == 1) return pal.Shade(sand, 3); // sunlit lip of each step
            if (edge && k % 3 == 1 && (p.x + p.y) % 4 == 0) return pal.Shade(carving, 2); // carved band
            return pal.Grain(sand, p);
        });
    }
    // A stair up the front, with low walls on its sides.
    const int s0 = w / 2 - 4, s1 = w / 2 + 4, topZ = 2 * steps;
    // The stair moves back one cell for each cell it climbs, and its four-cell depth reaches into
    // the steps behind it. At z = 10 it covers y = 8 to 11, while the pyramid's face is at y = 10.
    // The clamp keeps the lowest rows on the canvas.
    for (int z = 0; z < topZ; ++z)
        for (int y = std::max(0, z - 2); y <= z + 1 && y < w; ++y)
            for (int x = s0; x < s1; ++x) {
                bool side = x == s0 || x == s1 - 1;
                c.Set({x, y, z}, side ? pal.Shade(carving, 2) : pal.Shade(sand, (y - z) % 2 ? 3 : 2));
                // The next z pass repaints this raised row except for its foremost cell, so the
                // light shade survives as a lip along the wall.
                if (side) c.Set({x, y, z + 1}, pal.Shade(carving, 3));
            }
    // Temple on the top: pillars, a roof slab and a gold cap.
    const V lo{2 * steps - 1, 2 * steps - 1, topZ}, hi{w - 2 * steps + 1, w - 2 * steps + 1, topZ + 3};
    c.Fill(lo, hi, [&](V p) -> std::uint8_t {
        if (p.z == hi.z - 1) return pal.Grain(temple, p);
        bool pillar = InWall(p, lo, hi, 1) && (p.x + p.y) % 3 == 0;
        return pillar ? pal.Shade(temple, 3) : 0;
    });
    // Occupies layer 23, the last one of the 24-high canvas.
    c.Box({w / 2 - 2, w / 2 - 2, topZ + 3}, {w / 2 + 2, w / 2 + 2, topZ + 4}, pal.Shade(gold, 2));
}

void StoneBridge(VoxelCanvas& c, LevelPalette& pal) {
    const Material stone = pal.Add({190, 178, 160}), arch = pal.Add({214, 204, 186});
    const Material road = pal.Add({92, 92, 96}), moss = pal.Add({92, 150, 72});
    const Material iron = pal.Add({44, 46, 52}), lamp = pal.Add({255, 214, 120});
    const int len = c.Size().x, y0 = 2, y1 = c.Size().y - 2, deckTop = 22;
    struct Span {
        float a, b, crown;
    };
    const std::array<Span, 3> spans = {{{8, 20, 14}, {24, 40, 17}, {44, 56, 14}}};
    // Growing a span widens it on both sides and lifts its crown, so asking with 0 gives the
    // opening and with 2 the same opening plus a ring of stone around it.
    auto openAbove = [&](int x, int z, float grow) {
        for (const Span& s : spans)
            if (z < ArchTop(float(x), s.a - grow, s.b + grow, 5, s.crown + grow)) return true;
        return false;
    };
    c.Fill({0, y0, 0}, {len, y1, deckTop}, [&](V p) -> std::uint8_t {
        // The true opening has to be tested before the grown one, which contains it; otherwise the
        // arches would be filled with ring stones.
        if (openAbove(p.x, p.z, 0)) return 0;
        if (openAbove(p.x, p.z, 2)) return pal.Shade(arch, (p.x + p.z) % 3 ? 2 : 3); // voussoirs
        if (p.z < 3 && pal.Noise(p, 4) < 0.45f) return pal.Grain(moss, p);
        if (p.z == deckTop - 1) return pal.Grain(road, p);
        return Brick(pal, stone, p.x, p.z, 2, 5);
    });
    // Cutwaters in front of and behind the two piers.
    for (int px : {20, 40})
        for (int z = 0; z < 13; ++z)
            for (int d = 1; d <= 2; ++d)
                for (int x = px + d - 1; x < px + 5 - d + 1; ++x) {
                    // The cutwaters taper: five cells wide next to the bridge (x = 20 to 24 at the
                    // first pier), three wide one cell further out. With y0 = 2 and y1 = 14 they
                    // use the canvas rows 0, 1, 14 and 15.
                    c.Set({x, y0 - d, z}, Brick(pal, stone, x, z, 2, 5));
                    c.Set({x, y1 - 1 + d, z}, Brick(pal, stone, x, z, 2, 5));
                }
    // Balustrades and lamps.
    for (int y : {y0, y1 - 1}) {
        // Three layers: a full bottom rail, a post at every second x, and a lighter full top rail.
        for (int x = 0; x < len; ++x)
            for (int z = deckTop; z < deckTop + 3; ++z)
                if (z != deckTop + 1 || x % 2 == 0) c.Set({x, y, z}, pal.Shade(arch, z == deckTop + 2 ? 3 : 2));
        // Posts stand at x = 4, 32 and 59, the outer two equally far from the ends. Each lamp ends
        // at z = 31, the top layer of the 32-high canvas.
        for (int x : {4, len / 2, len - 5}) {
            c.Box({x, y, deckTop + 3}, {x + 1, y + 1, deckTop + 7}, pal.Shade(iron, 2));
            c.Box({x, y, deckTop + 7}, {x + 1, y + 1, deckTop + 9}, pal.Shade(lamp, 3));
            c.Set({x, y, deckTop + 9}, pal.Shade(iron, 1));
        }
    }
}

void Castle(VoxelCanvas& c, LevelPalette& pal) {
    const Material stone = pal.Add({172, 168, 158}), slate = pal.Add({72, 96, 146});
    const Material grass = pal.Add({104, 176, 78}), wood = pal.Add({124, 80, 46});
    const Material iron = pal.Add({54, 56, 62}), banner = pal.Add({200, 44, 52});
    const Material gold = pal.Add({240, 196, 70});
    const int w = c.Size().x, wallTop = 22;
    c.BeginPart("Castle", false);
    c.Fill({6, 6, 0}, {w - 6, w - 6, 1}, [&](V p) { return pal.Grain(grass, p); });
    // Curtain walls with a walk and battlements.
    const V lo{6, 6, 0}, hi{w - 6, w - 6, wallTop + 3};
    c.Fill(lo, hi, [&](V p) -> std::uint8_t {
        if (!InWall(p, lo, hi, 4)) return 0;
        if (p.z >= wallTop) {
            bool outer = InWall(p, lo, hi, 1);
            return outer && Merlon(p.x + p.y, p.z, wallTop + 3) ? Brick(pal, stone, p, 2, 4) : 0;
        }
        return Brick(pal, stone, p, 2, 4);
    });
    // Round corner towers with a wider parapet and conical slate roofs. The front left one stands
    // apart as a piece of its own, clear of the curtain walls, fixed to the ground only by a narrow
    // pier under its back (+y, seen across the courtyard); the rest of it hangs out over the ground
    // towards the front. It rises higher than the others, over a slender pier taller than a blast
    // takes out, so a blast through the pier drops it onto its stump and it tips over forwards.
    const V free{14, 9, 0};
    const glm::vec2 freeMid{free.x + 0.5f, free.y + 0.5f};
    constexpr float Clearance = 11.5f;
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x)
            if (glm::length(glm::vec2(x, y) - freeMid) <= Clearance)
                for (int z = 1; z <= wallTop + 3; ++z) c.Set({x, y, z}, 0);
    auto tower = [&](V t) {
        glm::vec2 mid{t.x + 0.5f, t.y + 0.5f};
        const bool standsApart = t == free;
        // The tower that stands apart rises higher, its shaft starting over a tall pier.
        constexpr int PierTop = 22;
        const int lift = standsApart ? 12 : 0;
        if (standsApart) {
            const V pierLo{t.x - 2, t.y + 3, 0}, pierHi{t.x - 1, t.y + 6, PierTop};
            c.Fill(pierLo, pierHi, [&](V p) { return Brick(pal, stone, p.x + p.y, p.z, 2, 3); });
            // A solid floor over the pier that the shaft's wall rests on.
            c.Cylinder(mid, 8.2f, PierTop, PierTop + 1,
                       [&](V p) { return pal.Shade(stone, (p.x + p.y) % 2 ? 1 : 2); });
        }
        c.Cylinder(mid, 8.2f, standsApart ? PierTop + 1 : 0, 30 + lift, [&](V p) {
            float a = std::atan2(p.y - mid.y, p.x - mid.x);
            return Brick(pal, stone, int(a * 8.2f), p.z, 2, 4);
        }, 2);
        c.Cylinder(mid, 9.2f, 30 + lift, 33 + lift, [&](V p) -> std::uint8_t {
            float a = std::atan2(p.y - mid.y, p.x - mid.x);
            return Merlon(int((a + 4) * 9), p.z, 33 + lift) ? pal.Shade(stone, p.z == 30 + lift ? 1 : 3) : 0;
        }, 2);
        for (int z = 32; z < 46; ++z)
            c.Cylinder(mid, 8.6f * (46 - z) / 14.0f + 0.4f, z + lift, z + lift + 1,
                       [&](V p) { return Tiles(pal, slate, p); }, 2);
        c.Box({t.x, t.y, 46 + lift}, {t.x + 1, t.y + 1, 48 + lift}, pal.Shade(gold, 2));
        for (int a = 0; a < 4; ++a) { // arrow slits
            V s{int(mid.x + 8 * std::cos(a * 1.5708f)), int(mid.y + 8 * std::sin(a * 1.5708f)),
                14 + lift * 2};
            c.Box(s - V{0, 0, 0}, s + V{1, 1, 4}, pal.Shade(iron, 1));
        }
    };
    for (V t : {V{w - 10, 9, 0}, V{9, w - 10, 0}, V{w - 10, w - 10, 0}}) tower(t);
    // Gatehouse: a raised front with two turrets, an arched gate and a portcullis.
    const int g0 = w / 2 - 8, g1 = w / 2 + 8;
    c.Fill({g0, 4, 0}, {g1, 12, 30}, [&](V p) -> std::uint8_t {
        if (p.z >= 27 && !Merlon(p.x, p.z, 30)) return 0;
        return Brick(pal, stone, p, 2, 4);
    });
    for (int x : {g0, g1 - 1})
        c.Cylinder({x + 0.5f, 8.5f}, 4.6f, 0, 34, [&](V p) { return Brick(pal, stone, p.x + p.y, p.z, 2, 3); });
    c.Fill({g0 + 4, 0, 0}, {g1 - 4, 12, 16}, [&](V p) -> std::uint8_t {
        if (p.z >= ArchTop(float(p.x), g0 + 4.0f, g1 - 4.0f, 9, 15)) return 0;
        c.Set(p, 0);
        if (p.y == 6 && (p.x % 2 == 0 || p.z % 3 == 0)) return pal.Shade(iron, 2); // portcullis
        return 0;
    });
    // The keep: tall, hollow, windows on every side, a slate roof and two banners on the front.
    const V klo{w / 2 - 12, w / 2 - 4, 0}, khi{w / 2 + 12, w / 2 + 20, 40};
    c.Fill(klo, khi, [&](V p) -> std::uint8_t {
        if (!InWall(p, klo, khi, 2)) return 0;
        int along = (p.x < klo.x + 2 || p.x >= khi.x - 2) ? p.y - klo.y : p.x - klo.x;
        bool window = (p.z % 10 >= 4 && p.z % 10 <= 7) && p.z > 8 && (along % 8 == 3 || along % 8 == 4);
        if (window && (InWall(p, klo, khi, 1))) return pal.Shade(iron, 1);
        if (window) return 0;
        return Brick(pal, stone, p, 2, 4);
    });
    c.Clear({w / 2 - 2, klo.y, 1}, {w / 2 + 2, klo.y + 2, 8});
    c.Box({w / 2 - 2, klo.y + 1, 1}, {w / 2 + 2, klo.y + 2, 8}, pal.Shade(wood, 2));
    for (int k = 0; k < 9; ++k) {
        V a = klo + V{k * 3 / 2 - 1, k * 3 / 2 - 1, 40 + k}, b = V{khi.x, khi.y, 41 + k} - V{k * 3 / 2 - 1, k * 3 / 2 - 1, 0};
        c.Fill(a, b, [&](V p) -> std::uint8_t { return InWall(p, a, b, 2) || k == 8 ? Tiles(pal, slate, p) : 0; });
    }
    for (int bx : {klo.x + 4, khi.x - 7})
        c.Fill({bx, klo.y - 1, 22}, {bx + 3, klo.y, 34}, [&](V p) {
            return p.z == 28 && p.x == bx + 1 ? pal.Shade(gold, 3) : pal.Shade(banner, p.x == bx + 1 ? 3 : 2);
        });
    c.BeginPart("Corner Tower", false);
    tower(free);
}

void Dam(VoxelCanvas& c, LevelPalette& pal) {
    const Material rock = pal.Add({140, 124, 106}), grass = pal.Add({108, 176, 80});
    const Material concrete = pal.Add({206, 204, 196}), steel = pal.Add({64, 100, 140});
    const Material asphalt = pal.Add({66, 68, 72}), paint = pal.Add({244, 206, 60});
    const Material roof = pal.Add({196, 70, 56}), glass = pal.Add({130, 196, 226});
    const V size = c.Size();
    const int crest = 52, back = size.y - 6;
    // Cliffs on both banks, rough and green on top.
    c.Fill({0, 0, 0}, size, [&](V p) -> std::uint8_t {
        // Dividing the coordinates before taking noise gives whole blocks of cells one value, so
        // the cliff breaks into ledges rather than single-cell speckle. The bank also thins
        // slightly with height.
        float bank = 16 + pal.Noise({p.z / 4, p.y / 6, 0}, 41) * 5 - p.z * 0.05f;
        // Folds the right half onto the left (111 becomes 0), so one width test shapes both banks.
        int x = p.x < size.x / 2 ? p.x : size.x - 1 - p.x;
        float height = size.z - 6 - pal.Noise({p.x / 5, p.y / 5, 0}, 43) * 6;
        if (x >= bank || p.z >= height) return 0;
        return p.z >= height - 2 ? pal.Grain(grass, p) : pal.Grain(rock, p);
    });
    // The dam: a sloped downstream face, a straight upstream one, hollow behind a thick skin.
    auto front = [&](int z) { return 4 + z * 14 / crest; };
    c.Fill({12, 0, 0}, {size.x - 12, back, crest}, [&](V p) -> std::uint8_t {
        // Cells already taken by the cliffs are skipped, so the dam butts against the uneven rock;
        // the cliffs must therefore be drawn first. The sloped face runs from y = 4 at the foot to
        // 11 at z = 26.
        if (p.y < front(p.z) || c.At(p)) return 0;
        // Three cells of skin remain at the face, back, floor and top; everything between them
        // stays hollow.
        bool skin = p.y < front(p.z) + 3 || p.y >= back - 3 || p.z < 3 || p.z >= crest - 3;
        if (!skin) return 0;
        if (p.x % 8 == 0 || p.z % 6 == 0) return pal.Shade(concrete, 1); // formwork joints
        // The noise depends on x alone, so a stain runs down the whole column. Dark ones show on
        // the outermost cell only.
        float streak = pal.Noise({p.x, 0, 0}, 47);
        return pal.Shade(concrete, streak < 0.2f && p.y < front(p.z) + 1 ? 1 : (streak > 0.8f ? 3 : 2));
    });
    // Spillway: four gates between piers, steel plates at the back of each slot.
    for (int g = 0; g < 4; ++g) {
        // Slots begin at x = 42, 49, 56 and 63. Each is five wide, which leaves a two-cell pier
        // before the next.
        int x0 = size.x / 2 - 14 + g * 7;
        for (int z = crest - 12; z < crest; ++z)
            for (int y = front(z); y < back; ++y)
                for (int x = x0; x < x0 + 5; ++x) c.Set({x, y, z}, y >= back - 2 ? pal.Shade(steel, 2) : 0);
        c.Fill({x0, 0, 0}, {x0 + 5, back, crest - 12}, [&](V p) -> std::uint8_t {
            // Recolours just the outermost cell of the face, and the 0 elsewhere keeps the
            // concrete behind it.
            return p.y == front(p.z) ? pal.Shade(concrete, 1) : 0; // wet chute below the gate
        });
    }
    // Outlet tunnels near the foot.
    for (int ox : {30, size.x - 31})
        c.Fill({ox - 4, 0, 3}, {ox + 5, 12, 12}, [&](V p) -> std::uint8_t {
            // Distance from the tunnel's axis: under 3 is the bore, from there to 4.2 the steel
            // collar.
            float d = glm::length(glm::vec2(p.x - ox, p.z - 7.5f));
            if (d < 3) { // a dark grate closes the tunnel a little way in
                c.Set(p, 0);
                return p.y == front(p.z) + 2 ? pal.Shade(steel, 0) : 0;
            }
            // The collar replaces existing concrete only. Without the At test it would hang in the
            // air in front of the sloped face.
            return d < 4.2f && c.At(p) ? pal.Shade(steel, 1) : 0;
        });
    // The road on the crest, with parapets, lamps and the control house.
    const int y0 = front(crest) - 1;
    // The deck starts at y = 17, where the dam's face stands in its top layer, so road and wall
    // are flush.
    c.Fill({8, y0, crest}, {size.x - 8, back, crest + 2}, [&](V p) -> std::uint8_t {
        if (p.z == crest) return pal.Shade(concrete, 2);
        if (p.y == y0 || p.y == back - 1) return pal.Shade(concrete, 3);
        bool dash = p.y == (y0 + back) / 2 && p.x % 6 < 3;
        return dash ? pal.Shade(paint, 2) : pal.Grain(asphalt, p);
    });
    for (int y : {y0, back - 1})
        for (int x = 8; x < size.x - 8; ++x) {
            c.Set({x, y, crest + 2}, pal.Shade(concrete, 3));
            // Lamps come at x = 20, 36 and so on to 100, on both parapets.
            if (x % 16 == 4) {
                c.Box({x, y, crest + 3}, {x + 1, y + 1, crest + 7}, pal.Shade(steel, 1));
                c.Set({x, y, crest + 7}, pal.Shade(paint, 3));
            }
        }
    const V hlo{size.x - 36, back - 9, crest + 2}, hhi{size.x - 24, back - 1, size.z - 2};
    c.Fill(hlo, hhi, [&](V p) -> std::uint8_t {
        if (!InWall(p, hlo, hhi, 1)) return 0;
        if (p.z >= hlo.z + 3 && p.z <= hlo.z + 5 && (p.x + p.y) % 4 != 0) return pal.Shade(glass, 2);
        return pal.Shade(concrete, 3);
    });
    // The box covers the whole house, but only the two layers above its walls are painted. They
    // reach one cell beyond the walls on each side and fill the canvas up to its top.
    c.Fill(hlo - V{1, 1, 0}, hhi + V{1, 1, 2}, [&](V p) -> std::uint8_t {
        return p.z >= hhi.z ? Tiles(pal, roof, p) : 0;
    });
}

void GuardianStatue(VoxelCanvas& c, LevelPalette& pal) {
    const Material marble = pal.Add({232, 228, 218}), bronze = pal.Add({186, 126, 64});
    const Material patina = pal.Add({92, 170, 146}), gold = pal.Add({246, 200, 76});
    const Material steel = pal.Add({206, 214, 224}), plume = pal.Add({204, 52, 56});
    const float cx = c.Size().x / 2.0f, cy = c.Size().y / 2.0f;
    // A stepped marble pedestal with sunken panels and a plaque, under the guardian's right half:
    // its shield side (-x) reaches out over the ground.
    c.BeginPart("Pedestal", false);
    const int pedestalX = int(cx) + 2, plaqueX = (pedestalX + c.Size().x - 12) / 2;
    for (int step = 0; step < 4; ++step) {
        const int inset = std::array<int, 4>{0, 2, 4, 3}[step];
        const int z0 = std::array<int, 4>{0, 3, 6, 18}[step], z1 = std::array<int, 4>{3, 6, 18, 20}[step];
        const V lo{pedestalX + inset, 4 + inset, z0}, hi{c.Size().x - 12 - inset, c.Size().y - 4 - inset, z1};
        c.Fill(lo, hi, [&](V p) -> std::uint8_t {
            if (step == 2) {
                int u = (p.x == lo.x || p.x == hi.x - 1) ? p.y - lo.y : p.x - lo.x;
                int span = (p.x == lo.x || p.x == hi.x - 1) ? hi.y - lo.y : hi.x - lo.x;
                bool panel = InWall(p, lo, hi, 1) && p.z > z0 + 1 && p.z < z1 - 2 && u > 2 && u < span - 3;
                if (panel) return pal.Shade(marble, 1);
            }
            return pal.Shade(marble, p.z == z1 - 1 ? 3 : 2);
        });
    }
    c.Box({plaqueX - 5, 7, 9}, {plaqueX + 5, 8, 14}, pal.Shade(gold, 2));
    // The guardian is fixed to the pedestal by one narrow bronze post under its right foot (+x);
    // both feet stand clear above the marble. Blow the post through and the statue drops onto the
    // pedestal's edge and topples over its shield side.
    c.BeginPart("Guardian", false);
    const int standZ = 20, feetZ = standZ + 4; // top of the pedestal, bottom of the feet
    // Bronze weathers green in blotches and in streaks running down from them.
    auto metal = [&](V p) -> std::uint8_t {
        if (p.z < feetZ) return 0;
        bool blotch = pal.SmoothNoise(p, 7, 53) < 0.3f;
        bool streak = pal.Noise({p.x, p.y, p.z / 9}, 59) < 0.07f;
        if (blotch || streak) return pal.Shade(patina, pal.Noise(p, 7) < 0.3f ? 3 : 2);
        return pal.Shade(bronze, pal.Noise(p, 7) < 0.2f ? 3 : 2);
    };
    auto at = [&](float x, float y, float z) { return glm::vec3{cx + x, cy + y, z}; };
    c.Fill(V(at(7, -2, float(standZ))), V(at(9, 2, float(feetZ + 1))),
           [&](V) { return pal.Shade(bronze, 1); });
    c.Ellipsoid(at(-5, -3, feetZ + 2.5f), {3.5f, 6, 2.5f}, metal);
    c.Ellipsoid(at(5, -3, feetZ + 2.5f), {3.5f, 6, 2.5f}, metal);
    c.Capsule(at(-5, 0, 22), at(-4, 0, 52), 4.5f, metal);
    c.Capsule(at(5, 0, 22), at(4, 0, 52), 4.5f, metal);
    c.Ellipsoid(at(0, 0, 55), {10, 6, 6}, metal);
    c.Capsule(at(0, 0, 58), at(0, 0, 76), 8.5f, metal);
    c.Ellipsoid(at(0, -0.5f, 74), {12, 7.5f, 8}, metal);
    c.Box(V(at(-9, -7, 57)), V(at(9, 7, 59)), pal.Shade(gold, 2)); // belt
    // Cape down the back.
    c.Fill(V(at(-14, 6, 40)), V(at(14, 11, 80)), [&](V p) -> std::uint8_t {
        float half = 8 + (80 - p.z) * 0.1f;
        float back = 6.5f + (80 - p.z) * 0.05f;
        bool inside = std::abs(p.x - cx) <= half && p.y - cy >= back && p.y - cy < back + 1.5f;
        return inside ? pal.Shade(plume, (p.x / 2) % 2 ? 1 : 2) : 0; // folds
    });
    for (float side : {-1.0f, 1.0f}) c.Ellipsoid(at(12 * side, 0, 78), {5, 5, 5}, metal);
    // Sword arm raised to the side, shield arm down in front.
    c.Capsule(at(12, 0, 79), at(18, -1, 92), 3.5f, metal);
    c.Capsule(at(18, -1, 92), at(17, -2, 101), 3, metal);
    c.Ellipsoid(at(17, -2, 103), {3.2f, 3.2f, 3.2f}, metal);
    c.Box(V(at(13, -3, 105)), V(at(22, -1, 106)), pal.Shade(gold, 3)); // cross guard
    c.Capsule(at(17, -2, 106), at(25, -2, float(c.Size().z - 2)), 1.2f, [&](V) { return pal.Shade(steel, 3); });
    c.Capsule(at(-12, 0, 78), at(-16, -2, 64), 3.5f, metal);
    c.Capsule(at(-16, -2, 64), at(-13, -8, 55), 3, metal);
    c.Ellipsoid(at(-14, -12, 58), {8, 1.6f, 10}, [&](V p) -> std::uint8_t {
        glm::vec2 d{(p.x - (cx - 14)) / 8.0f, (p.z - 58) / 10.0f};
        float r = glm::length(d);
        if (r > 0.8f) return pal.Shade(gold, 3);
        if (r < 0.3f) return pal.Shade(gold, 2);
        return pal.Grain(plume, p);
    });
    // Neck, head, helmet and plume.
    c.Capsule(at(0, 0, 81), at(0, 0, 86), 3.5f, metal);
    c.Ellipsoid(at(0, 0, 91), {5.5f, 6, 6.5f}, metal);
    c.Ellipsoid(at(0, 0.5f, 92), {6.3f, 6.7f, 6.6f}, [&](V p) -> std::uint8_t {
        bool face = p.y - cy < -3 && p.z < 93;
        return p.z >= 91 && !face ? pal.Shade(steel, 2) : 0;
    });
    c.Set(V(at(-2, -6, 92)), pal.Shade(steel, 0));
    c.Set(V(at(2, -6, 92)), pal.Shade(steel, 0));
    c.Capsule(at(0, -5, 99), at(0, 7, 98), 1.8f, [&](V p) { return pal.Grain(plume, p); });
}

void Cathedral(VoxelCanvas& c, LevelPalette& pal) {
    const Material stone = pal.Add({220, 208, 186}), copper = pal.Add({86, 156, 130});
    const Material slate = pal.Add({82, 90, 118}), wood = pal.Add({112, 60, 44});
    const Material gold = pal.Add({246, 200, 72});
    const std::array<Material, 4> stained = {pal.Add({60, 90, 200}), pal.Add({210, 50, 60}),
                                             pal.Add({240, 190, 60}), pal.Add({70, 170, 90})};
    auto glassAt = [&](V p) { return pal.Shade(stained[int(pal.Noise({p.x / 2, p.y / 2, p.z / 2}, 61) * 4) % 4], 3); };
    const int mid = c.Size().x / 2, naveTop = 56;
    const V nlo{mid - 24, 24, 0}, nhi{mid + 24, 100, naveTop};
    c.BeginPart("Cathedral", false);
    const float apseY = nhi.y;
    // Aisles with lean-to roofs, then the nave rising above them.
    for (int side : {-1, 1}) {
        const V alo = side < 0 ? V{mid - 40, 30, 0} : V{mid + 24, 30, 0};
        const V ahi = side < 0 ? V{mid - 24, 94, 32} : V{mid + 40, 94, 32};
        c.Fill(alo, ahi, [&](V p) -> std::uint8_t {
            if (!InWall(p, alo, ahi, 2)) return 0;
            bool window = p.z >= 8 && p.z < PointedTop(float(p.y % 16), 6, 11, 18, 26) && p.y % 16 >= 6 && p.y % 16 < 11;
            bool outer = side < 0 ? p.x < alo.x + 2 : p.x >= ahi.x - 2;
            if (window && outer) return glassAt(p);
            return Brick(pal, stone, p, 2, 5);
        });
        for (int k = 0; k < 9; ++k) { // lean-to roof, falling away from the nave
            int z = 32 + k;
            int x0 = side < 0 ? mid - 41 + 2 * k : mid + 24, x1 = side < 0 ? mid - 24 : mid + 41 - 2 * k;
            c.Fill({x0, 29, z}, {x1, 95, z + 1}, [&](V p) -> std::uint8_t {
                bool edge = side < 0 ? p.x < x0 + 2 : p.x >= x1 - 2;
                return edge || k == 8 ? Tiles(pal, copper, p) : 0;
            });
        }
        // Flying buttresses: a pier outside the aisle and an arm up to the nave wall.
        for (int y = 38; y < 94; y += 16) {
            int px = side < 0 ? mid - 45 : mid + 41;
            c.Fill({px, y, 0}, {px + 4, y + 3, 46}, [&](V p) { return Brick(pal, stone, p, 2, 3); });
            c.Box({px + 1, y + 1, 46}, {px + 3, y + 2, 50}, pal.Shade(stone, 3));
            c.Capsule({px + 2.0f, y + 1.0f, 44}, {side < 0 ? mid - 24.0f : mid + 23.0f, y + 1.0f, 52}, 1.3f,
                      [&](V) { return pal.Shade(stone, 3); });
        }
    }
    c.Fill(nlo, nhi, [&](V p) -> std::uint8_t {
        if (!InWall(p, nlo, nhi, 2)) return 0;
        bool side = p.x < nlo.x + 2 || p.x >= nhi.x - 2;
        int u = p.y % 16;
        bool window = side && p.z >= 40 && u >= 5 && u < 11 && p.z < PointedTop(float(u), 5, 11, 48, 54);
        if (window && (p.x == nlo.x || p.x == nhi.x - 1)) return glassAt(p);
        if (window) return 0;
        return Brick(pal, stone, p, 2, 5);
    });
    for (int k = 0; k < 26; ++k) { // steep nave roof
        int z = naveTop + k, x0 = nlo.x - 1 + k, x1 = nhi.x + 1 - k;
        if (x0 >= x1) break;
        c.Fill({x0, nlo.y, z}, {x1, nhi.y, z + 1}, [&](V p) -> std::uint8_t {
            bool edge = p.x < x0 + 2 || p.x >= x1 - 2 || p.y == nhi.y - 1;
            if (p.y == nhi.y - 1 && !edge) return pal.Grain(stone, p);
            return edge ? Tiles(pal, copper, p) : 0;
        });
    }
    // The apse: a half round end with a conical roof.
    for (int z = 0; z < naveTop + 14; ++z) {
        float r = z < naveTop ? 22.5f : 22.5f * (naveTop + 14 - z) / 14.0f;
        c.Cylinder({mid - 0.5f, apseY}, r, z, z + 1, [&](V p) -> std::uint8_t {
            if (p.y < apseY) return 0;
            if (z >= naveTop) return Tiles(pal, copper, p);
            int u = int(std::atan2(p.y - apseY, p.x - mid + 0.5f) * 12);
            return (z > 14 && z < 36 && u % 4 == 1) ? glassAt(p) : Brick(pal, stone, u, z, 2, 5);
        }, 2);
    }
    // West front: gable with the rose window, three portals, two towers with belfries and spires.
    c.Fill({mid - 18, 20, 0}, {mid + 18, 24, 82}, [&](V p) -> std::uint8_t {
        if (p.z >= naveTop && std::abs(p.x - mid + 0.5f) > 18 - (p.z - naveTop) * 0.75f) return 0;
        return Brick(pal, stone, p, 2, 5);
    });
    const glm::vec2 rose{mid - 0.5f, 62};
    c.Fill({mid - 11, 19, 50}, {mid + 11, 21, 74}, [&](V p) -> std::uint8_t {
        glm::vec2 d = glm::vec2(p.x, p.z) - rose;
        float r = glm::length(d);
        if (r > 10) return 0;
        if (p.y == 20) { c.Set(p, 0); return 0; }
        if (r > 9 || std::abs(r - 5) < 0.6f) return pal.Shade(stone, 3);
        int spoke = int((std::atan2(d.y, d.x) + 3.1416f) * 12 / 6.2832f * 2);
        if (r > 2 && spoke % 2 == 0 && r < 9) return pal.Shade(stone, 2);
        return pal.Shade(stained[(int(r / 2.2f) + spoke / 2) % 4], 3);
    });
    auto portal = [&](int x0, int x1, int top) {
        c.Fill({x0, 16, 0}, {x1, 25, top}, [&](V p) -> std::uint8_t {
            float arch = PointedTop(float(p.x), float(x0), float(x1), top * 0.55f, float(top));
            if (p.z >= arch) return 0;
            c.Set(p, 0);
            if (p.y == 22) return pal.Shade(wood, p.x % 3 ? 2 : 1);
            return 0;
        });
    };
    for (int side : {-1, 1}) {
        const int t0 = side < 0 ? mid - 38 : mid + 18, t1 = t0 + 20;
        const V tlo{t0, 10, 0}, thi{t1, 30, 96};
        c.Fill(tlo, thi, [&](V p) -> std::uint8_t {
            if (!InWall(p, tlo, thi, 2)) return 0;
            int u = (p.x < t0 + 2 || p.x >= t1 - 2) ? p.y - 10 : p.x - t0;
            bool belfry = p.z >= 70 && p.z < PointedTop(float(u % 10), 2, 8, 80, 86) && u % 10 >= 2 && u % 10 < 8;
            if (belfry) return InWall(p, tlo, thi, 1) && p.z % 3 == 0 ? pal.Shade(wood, 2) : 0; // louvres
            if (p.z % 24 == 23) return pal.Shade(stone, 3); // string courses
            return Brick(pal, stone, p, 2, 5);
        });
        const glm::vec2 centre{t0 + 9.5f, 19.5f};
        for (int z = 96; z < c.Size().z - 2; ++z) {
            float r = 10.5f * (c.Size().z - 2 - z) / float(c.Size().z - 98);
            c.Cylinder(centre, r + 0.3f, z, z + 1, [&](V p) { return Tiles(pal, slate, p); }, 2);
        }
        c.Box({t0 + 9, 19, c.Size().z - 2}, {t0 + 11, 21, c.Size().z}, pal.Shade(gold, 3));
        c.Fill({t0 - 1, 9, 94}, {t1 + 1, 31, 97}, [&](V p) -> std::uint8_t {
            return InWall(p, {t0 - 1, 9, 94}, {t1 + 1, 31, 97}, 1) && Merlon(p.x + p.y, p.z, 97, 1)
                       ? pal.Shade(stone, 3)
                       : 0;
        });
        portal(t0 + 6, t0 + 14, 18);
    }
    portal(mid - 7, mid + 7, 30);
    // A slender spire over the crossing.
    for (int z = 80; z < 120; ++z) {
        float r = 3.8f * (120 - z) / 40.0f + 0.6f;
        c.Cylinder({mid - 0.5f, 72}, r, z, z + 1, [&](V p) { return z > 116 ? pal.Shade(gold, 3) : Tiles(pal, slate, p); });
    }
    // The bell tower stands apart beside the left-hand west tower, in front of the aisle's corner.
    Campanile(c, pal, {2, 1}, stone, slate, wood, gold);
}

} // namespace levelgen
