#include "engine/physics/FlatFaceMerge.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace engine::detail {

namespace {

// A plane's rectangles are laid on a grid of the coordinates the mesh uses along its two axes. A
// plane whose grid would be far bigger than its rectangles (scattered faces of unrelated sizes, not
// a voxel surface) keeps its rectangles as they are rather than pay for the grid.
constexpr std::size_t kCellsPerRectangle = 64;
constexpr std::size_t kCellsAlways = 1 << 16;

using Corners = std::array<glm::vec3, 3>;

// A rectangle with each coordinate replaced by its rank among the values its axis takes.
struct RankedRectangle {
    std::uint32_t level, u0, v0, u1, v1;
};

// The rectangle that triangles a and b cover together, or false when they do not make one: all six
// corners in one axis plane, each at a corner of their common box, and the corner each triangle
// leaves out diagonally opposite the other's (two halves of the box, not two overlapping ones).
template <int Axis> bool MakeRectangleOn(const Corners& a, const Corners& b, FlatRectangle& out) {
    constexpr int U = (Axis + 1) % 3, V = (Axis + 2) % 3;
    float u0 = a[0][U], u1 = u0, v0 = a[0][V], v1 = v0;
    for (const Corners* t : {&a, &b})
        for (const glm::vec3& p : *t) {
            u0 = std::min(u0, p[U]);
            u1 = std::max(u1, p[U]);
            v0 = std::min(v0, p[V]);
            v1 = std::max(v1, p[V]);
        }
    if (!(u0 < u1 && v0 < v1)) return false;
    // Corner numbers: bit 0 for u1, bit 1 for v1. Each triangle must use three different corners;
    // the one it leaves out is returned.
    auto missing = [&](const Corners& t) {
        unsigned used = 0;
        for (const glm::vec3& p : t) {
            const bool atU1 = p[U] == u1, atV1 = p[V] == v1;
            if (!(atU1 || p[U] == u0) || !(atV1 || p[V] == v0)) return -1;
            used |= 1u << ((atU1 ? 1 : 0) | (atV1 ? 2 : 0));
        }
        const unsigned left = ~used & 15u; // exactly one corner left out
        return left != 0 && (left & (left - 1)) == 0 ? std::countr_zero(left) : -1;
    };
    const int ma = missing(a), mb = missing(b);
    if (ma < 0 || mb < 0 || (ma ^ mb) != 3) return false;
    out = {a[0][Axis], u0, v0, u1, v1};
    return true;
}

// The axis the rectangle of a and b faces along (-1 when they make none), and the rectangle.
int MakeRectangle(const Corners& a, const Corners& b, FlatRectangle& out) {
    auto flatOn = [&](int axis) {
        const float level = a[0][axis];
        return a[1][axis] == level && a[2][axis] == level && b[0][axis] == level && b[1][axis] == level &&
               b[2][axis] == level;
    };
    if (flatOn(0)) return MakeRectangleOn<0>(a, b, out) ? 0 : -1;
    if (flatOn(1)) return MakeRectangleOn<1>(a, b, out) ? 1 : -1;
    if (flatOn(2)) return MakeRectangleOn<2>(a, b, out) ? 2 : -1;
    return -1;
}

// The rectangle of the quad p, q, r, s split along p-r, if it is one: flat on `Axis`, p and r
// opposite corners, q and s the other two.
template <int Axis>
bool QuadRectangleOn(const glm::vec3& p, const glm::vec3& q, const glm::vec3& r, const glm::vec3& s,
                     FlatRectangle& out) {
    constexpr int U = (Axis + 1) % 3, V = (Axis + 2) % 3;
    if (p[U] == r[U] || p[V] == r[V]) return false;
    const bool qAtR = q[U] == r[U] && q[V] == p[V] && s[U] == p[U] && s[V] == r[V];
    const bool qAtP = q[U] == p[U] && q[V] == r[V] && s[U] == r[U] && s[V] == p[V];
    if (!qAtR && !qAtP) return false;
    out = {p[Axis], std::min(p[U], r[U]), std::min(p[V], r[V]), std::max(p[U], r[U]), std::max(p[V], r[V])};
    return true;
}

// The axis the quad p, q, r, s (split along p-r) faces along when it is a rectangle, else -1.
int QuadRectangle(const glm::vec3& p, const glm::vec3& q, const glm::vec3& r, const glm::vec3& s,
                  FlatRectangle& out) {
    for (int axis = 0; axis < 3; ++axis)
        if (p[axis] == q[axis] && p[axis] == r[axis] && p[axis] == s[axis]) {
            const bool made = axis == 0   ? QuadRectangleOn<0>(p, q, r, s, out)
                              : axis == 1 ? QuadRectangleOn<1>(p, q, r, s, out)
                                          : QuadRectangleOn<2>(p, q, r, s, out);
            return made ? axis : -1;
        }
    return -1;
}

// The distinct values met on one axis, numbered as first met; Rank() then gives each number the
// value's place in ascending order. A voxel mesh has a few hundred at most.
class AxisValues {
public:
    std::uint32_t Number(float value) {
        value += 0.0f; // -0 and +0 are one coordinate
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        if (4 * (values.size() + 1) > slots.size()) Grow();
        for (std::size_t slot = Hash(bits);; slot = (slot + 1) & (slots.size() - 1)) {
            if (slots[slot] == kEmpty) {
                slots[slot] = static_cast<std::uint32_t>(values.size());
                values.push_back(value);
                return slots[slot];
            }
            if (values[slots[slot]] == value) return slots[slot];
        }
    }
    /// rank[number]: the place of that number's value among all, ascending; sorted: the values.
    void Rank(std::vector<std::uint32_t>& rank, std::vector<float>& sorted) const {
        std::vector<std::uint32_t> order(values.size());
        for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return values[a] < values[b]; });
        rank.resize(values.size());
        sorted.resize(values.size());
        for (std::uint32_t place = 0; place < order.size(); ++place) {
            rank[order[place]] = place;
            sorted[place] = values[order[place]];
        }
    }

private:
    static constexpr std::uint32_t kEmpty = ~0u;
    std::size_t Hash(std::uint32_t bits) const {
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & (slots.size() - 1);
    }
    void Grow() {
        slots.assign(std::max<std::size_t>(1024, slots.size() * 2), kEmpty);
        for (std::uint32_t n = 0; n < values.size(); ++n) {
            std::uint32_t bits;
            std::memcpy(&bits, &values[n], sizeof bits);
            std::size_t slot = Hash(bits);
            while (slots[slot] != kEmpty) slot = (slot + 1) & (slots.size() - 1);
            slots[slot] = n;
        }
    }

    std::vector<std::uint32_t> slots;
    std::vector<float> values;
};

class Output {
public:
    explicit Output(FlatFaces& faces) : faces(faces) {}

    void Add(int axis, float level, float u0, float v0, float u1, float v1) {
        const int ua = axis == 2 ? 0 : axis + 1, va = axis == 0 ? 2 : axis - 1;
        auto corner = [&](float u, float v) {
            glm::vec3 p;
            p[axis] = level;
            p[ua] = u;
            p[va] = v;
            return p;
        };
        const auto base = static_cast<std::uint32_t>(faces.positions.size());
        faces.positions.insert(faces.positions.end(),
                               {corner(u0, v0), corner(u1, v0), corner(u1, v1), corner(u0, v1)});
        faces.indices.insert(faces.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }

    void Add(const Corners& t) {
        const auto base = static_cast<std::uint32_t>(faces.positions.size());
        faces.positions.insert(faces.positions.end(), t.begin(), t.end());
        faces.indices.insert(faces.indices.end(), {base, base + 1, base + 2});
    }

private:
    FlatFaces& faces;
};

// Covers one plane's rectangles again with as few as a greedy sweep finds: on the grid of the
// coordinates' ranks, each covered cell not yet taken starts a rectangle that grows along u as far
// as cells are covered, then along v while the same span of the next row is. Rows are bit sets.
class PlaneMerger {
public:
    PlaneMerger(int axis, const std::vector<float>& us, const std::vector<float>& vs, Output& out)
        : axis(axis), us(us), vs(vs), out(out) {}

    void Merge(float level, std::span<const RankedRectangle> plane) {
        std::uint32_t i0 = ~0u, i1 = 0, j0 = ~0u, j1 = 0;
        for (const RankedRectangle& r : plane) {
            i0 = std::min(i0, r.u0);
            i1 = std::max(i1, r.u1);
            j0 = std::min(j0, r.v0);
            j1 = std::max(j1, r.v1);
        }
        const std::size_t width = i1 - i0, height = j1 - j0;
        if (width * height > kCellsAlways + kCellsPerRectangle * plane.size()) {
            for (const RankedRectangle& r : plane)
                out.Add(axis, level, us[r.u0], vs[r.v0], us[r.u1], vs[r.v1]);
            return;
        }
        words = (width + 63) / 64;
        rows.assign(words * height, 0);
        for (const RankedRectangle& r : plane)
            for (std::size_t j = r.v0 - j0; j < r.v1 - j0; ++j) Set(j, r.u0 - i0, r.u1 - i0);
        for (std::size_t j = 0; j < height; ++j)
            for (std::size_t i = NextSet(j, 0, width); i < width; i = NextSet(j, i, width)) {
                const std::size_t end = NextClear(j, i, width);
                std::size_t below = j + 1;
                while (below < height && AllSet(below, i, end)) ++below;
                for (std::size_t row = j; row < below; ++row) Clear(row, i, end);
                out.Add(axis, level, us[i0 + i], vs[j0 + j], us[i0 + end], vs[j0 + below]);
                i = end;
            }
    }

private:
    // Bit ranges [from, to) of one row, a word at a time; `visit` returns false to stop.
    template <typename Visit> void Words(std::size_t row, std::size_t from, std::size_t to, Visit visit) {
        std::uint64_t* bits = rows.data() + row * words;
        while (from < to) {
            const std::size_t word = from / 64, first = from % 64;
            const std::size_t last = std::min<std::size_t>(64, first + (to - from));
            const std::uint64_t mask = (last == 64 ? ~0ull : (1ull << last) - 1) & ~((1ull << first) - 1);
            if (!visit(bits[word], mask)) return;
            from += last - first;
        }
    }
    void Set(std::size_t row, std::size_t from, std::size_t to) {
        Words(row, from, to, [](std::uint64_t& w, std::uint64_t m) { return (w |= m), true; });
    }
    void Clear(std::size_t row, std::size_t from, std::size_t to) {
        Words(row, from, to, [](std::uint64_t& w, std::uint64_t m) { return (w &= ~m), true; });
    }
    bool AllSet(std::size_t row, std::size_t from, std::size_t to) {
        bool all = true;
        Words(row, from, to, [&](std::uint64_t& w, std::uint64_t m) { return all = (w & m) == m; });
        return all;
    }
    /// The first cell at or after `from` that is set (or clear, for NextClear), or `width`.
    std::size_t NextSet(std::size_t row, std::size_t from, std::size_t width) const {
        return Next(row, from, width, 0);
    }
    std::size_t NextClear(std::size_t row, std::size_t from, std::size_t width) const {
        return Next(row, from, width, ~0ull);
    }
    std::size_t Next(std::size_t row, std::size_t from, std::size_t width, std::uint64_t flip) const {
        const std::uint64_t* bits = rows.data() + row * words;
        for (std::size_t word = from / 64; word < words; ++word) {
            std::uint64_t w = bits[word] ^ flip;
            if (word == from / 64) w &= ~0ull << (from % 64);
            if (w) return std::min(width, word * 64 + static_cast<std::size_t>(std::countr_zero(w)));
        }
        return width;
    }

    int axis;
    const std::vector<float>&us, &vs;
    Output& out;
    std::size_t words = 0;
    std::vector<std::uint64_t> rows;
};

} // namespace

FlatFaceScan ScanFlatFaces(std::span<const glm::vec3> positions, std::span<const std::uint32_t> indices) {
    FlatFaceScan scan;
    Output others(scan.others);
    const std::size_t count = indices.size() / 3;
    auto cornersOf = [&](std::size_t t, Corners& corners) {
        for (std::size_t c = 0; c < 3; ++c) {
            const std::uint32_t index = indices[t * 3 + c];
            if (index >= positions.size()) return false;
            corners[c] = positions[index];
        }
        return true;
    };
    for (auto& list : scan.rectangles) list.reserve(count / 4);
    Corners a, b;
    for (std::size_t t = 0; t < count; ++t) {
        FlatRectangle r;
        // The common case first: a quad as (p, q, r) and (p, r, s), split along the diagonal p-r.
        if (t + 1 < count) {
            const std::uint32_t* at = indices.data() + t * 3;
            if (at[0] == at[3] && at[2] == at[4] && at[0] < positions.size() && at[1] < positions.size() &&
                at[2] < positions.size() && at[5] < positions.size())
                if (const int axis = QuadRectangle(positions[at[0]], positions[at[1]], positions[at[2]],
                                                   positions[at[5]], r);
                    axis >= 0) {
                    scan.rectangles[static_cast<std::size_t>(axis)].push_back(r);
                    ++t;
                    continue;
                }
        }
        if (!cornersOf(t, a)) continue;
        if (t + 1 < count && cornersOf(t + 1, b)) {
            if (const int axis = MakeRectangle(a, b, r); axis >= 0) {
                scan.rectangles[static_cast<std::size_t>(axis)].push_back(r);
                ++t;
                continue;
            }
        }
        others.Add(a);
    }
    return scan;
}

FlatFaces MergeFlatFacesOn(std::span<const FlatFaceScan> scans, int axis) {
    FlatFaces faces;
    std::size_t count = 0;
    for (const FlatFaceScan& scan : scans) count += scan.rectangles[static_cast<std::size_t>(axis)].size();
    if (count == 0) return faces;
    // Coordinates numbered as first met, then ranked; a counting sort by level puts each plane's
    // rectangles together, in the order met.
    AxisValues levels, us, vs;
    std::vector<RankedRectangle> ranked;
    ranked.reserve(count);
    for (const FlatFaceScan& scan : scans)
        for (const FlatRectangle& r : scan.rectangles[static_cast<std::size_t>(axis)])
            ranked.push_back(
                {levels.Number(r.level), us.Number(r.u0), vs.Number(r.v0), us.Number(r.u1), vs.Number(r.v1)});
    std::vector<float> levelOf, uOf, vOf;
    std::vector<std::uint32_t> levelRank, uRank, vRank;
    levels.Rank(levelRank, levelOf);
    us.Rank(uRank, uOf);
    vs.Rank(vRank, vOf);
    std::vector<std::uint32_t> starts(levelOf.size() + 1, 0);
    for (RankedRectangle& r : ranked) {
        r = {levelRank[r.level], uRank[r.u0], vRank[r.v0], uRank[r.u1], vRank[r.v1]};
        ++starts[r.level + 1];
    }
    for (std::size_t p = 1; p < starts.size(); ++p) starts[p] += starts[p - 1];
    std::vector<RankedRectangle> byPlane(ranked.size());
    {
        std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
        for (const RankedRectangle& r : ranked) byPlane[next[r.level]++] = r;
    }
    Output out(faces);
    faces.positions.reserve(count);
    faces.indices.reserve(count * 3 / 2);
    PlaneMerger merger(axis, uOf, vOf, out);
    for (std::size_t p = 0; p + 1 < starts.size(); ++p)
        merger.Merge(levelOf[p],
                     std::span<const RankedRectangle>(byPlane).subspan(starts[p], starts[p + 1] - starts[p]));
    return faces;
}

void AppendFlatFaces(FlatFaces& to, const FlatFaces& from) {
    const auto base = static_cast<std::uint32_t>(to.positions.size());
    to.positions.insert(to.positions.end(), from.positions.begin(), from.positions.end());
    for (std::uint32_t index : from.indices) to.indices.push_back(base + index);
}

FlatFaces MergeFlatFaces(std::span<const glm::vec3> positions, std::span<const std::uint32_t> indices) {
    FlatFaceScan scan = ScanFlatFaces(positions, indices);
    FlatFaces faces = std::move(scan.others);
    for (int axis = 0; axis < 3; ++axis) AppendFlatFaces(faces, MergeFlatFacesOn({&scan, 1}, axis));
    return faces;
}

} // namespace engine::detail
