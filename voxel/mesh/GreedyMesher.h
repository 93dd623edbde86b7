#pragma once
// The greedy quad mesher's inner machinery, shared by the three mesher jobs. Callers normally use the
// jobs (VoxelRenderJob, VoxelRenderJobParallel, VoxelRenderJobSafe); this header is for them and tests.
//
// Solidity is handled as bit rows: for slice axis d (in-plane axes u = d+1, v = d+2) a layer of the
// grid is sv rows of `words` 64-bit words, bit i of row j set when the cell at (d = layer, u = i, v = j)
// is solid. A plane's faces are then two bit masks per row (lower solid above empty: normal -1; upper
// solid above empty: normal +1), so empty runs are skipped a word at a time and only face cells read
// their colour from the grid. Merging compares each candidate against the start cell with the exact
// TempBlock rule, so the quads and their order are those of the plain cell-by-cell mesher.
//
// Face colours come from one of two views: colour keys built in the same pass as a whole-grid bit
// grid (KeyedColors: two bytes per cell, so strided reads stay in cache), the grid itself
// (DirectColors: one-plane executions, whose cache lines were just read for the bits, and grids with
// too many colours for the key palette). The builders make the bit grids and keys while they write the
// cell grid (PreparedGrid), so their jobs skip that pass. A face whose same-facing neighbours to the
// right and above are missing or of another colour is emitted as a 1x1 quad straight away, decided
// without branches on the data; the merge walk runs only where a rectangle can grow, and compares whole
// runs of keys at a time.
//
//   GreedyMesher::Axis axis = GreedyMesher::MakeAxis(2, size);
//   GreedyMesher::GatherPlaneLayers(blocks, axis, -1, nullptr, upperRows);
//   GreedyMesher::DirectColors colors{blocks};
//   GreedyMesher::MeshPlane(colors, axis, -1, nullptr, upperRows, neg, pos, emit);   // emit(const MeshQuad&)
#include "engine/jobs/Jobs.h"
#include "voxel/mesh/MeshQuad.h"
#include "voxel/grid/TempBlock.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include <glm/vec3.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Trelvik {

class GreedyMesher {
public:
    /// The geometry of one slice axis of a grid.
    struct Axis {
        int d = 0, u = 1, v = 2;                            ///< slice axis and the two in-plane axes
        int sd = 0, su = 0, sv = 0;                         ///< grid size along d, u and v
        std::int64_t strideD = 0, strideU = 0, strideV = 0; ///< cell index steps along d, u and v
        int words = 0;                                      ///< 64-bit words per bit row (covering su bits)
        /// Words of one layer (sv rows).
        std::size_t LayerWords() const {
            return static_cast<std::size_t>(sv) * static_cast<std::size_t>(words);
        }
    };

    /// 64-bit words needed for `bits` bits.
    static int WordsFor(int bits) { return (bits + 63) / 64; }

    /// Axis d (0 = x, 1 = y, 2 = z) of a grid of `size`, with u = d + 1 and v = d + 2 (mod 3).
    static Axis MakeAxis(int d, const glm::ivec3& size) {
        Axis a;
        a.d = d;
        a.u = (d + 1) % 3;
        a.v = (d + 2) % 3;
        std::int64_t stride[3] = {1, size.x, std::int64_t(size.x) * size.y};
        a.sd = size[d];
        a.su = size[a.u];
        a.sv = size[a.v];
        a.strideD = stride[d];
        a.strideU = stride[a.u];
        a.strideV = stride[a.v];
        a.words = WordsFor(a.su);
        return a;
    }

    /// True when the size has no empty axis and `blockCount` cells cover it (jobs refuse anything else).
    static bool Usable(const glm::ivec3& size, std::int64_t blockCount) {
        if (size.x <= 0 || size.y <= 0 || size.z <= 0) return false;
        return std::int64_t(size.x) * size.y * size.z <= blockCount;
    }

    /// Words of the whole-grid bit grid in axis z's orientation (rows (y, z), bits over x).
    static std::size_t NaturalWords(const glm::ivec3& s) {
        return std::size_t(s.z) * std::size_t(s.y) * std::size_t(WordsFor(s.x));
    }
    /// Words of the bit grid in axis x's orientation (rows (z, x), bits over y).
    static std::size_t XWords(const glm::ivec3& s) {
        return std::size_t(s.x) * std::size_t(s.z) * std::size_t(WordsFor(s.y));
    }
    /// Words of the bit grid in axis y's orientation (rows (x, y), bits over z).
    static std::size_t YWords(const glm::ivec3& s) {
        return std::size_t(s.y) * std::size_t(s.x) * std::size_t(WordsFor(s.z));
    }

    /// Bit b set when cell b (of n <= 64, `stride` cells apart) is solid. Four independent
    /// accumulators keep the loads from queueing behind one OR chain.
    static std::uint64_t ActiveBits(const TempBlock* c, int n, std::int64_t stride) {
        if (n == 64) {
            std::uint64_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
            for (int b = 0; b < 16; ++b) {
                a0 |= std::uint64_t(c[stride * b].active != 0) << b;
                a1 |= std::uint64_t(c[stride * (b + 16)].active != 0) << (b + 16);
                a2 |= std::uint64_t(c[stride * (b + 32)].active != 0) << (b + 32);
                a3 |= std::uint64_t(c[stride * (b + 48)].active != 0) << (b + 48);
            }
            return a0 | a1 | a2 | a3;
        }
        std::uint64_t word = 0;
        for (int b = 0; b < n; ++b) word |= std::uint64_t(c[stride * b].active != 0) << b;
        return word;
    }

    /// Bit grid in axis z's orientation: layer z, row y, bits over x. Every word is written.
    static void BuildNatural(const TempBlock* blocks, const glm::ivec3& s, std::uint64_t* out) {
        const int wx = WordsFor(s.x);
        for (int z = 0; z < s.z; ++z) {
            for (int y = 0; y < s.y; ++y) {
                const TempBlock* cell = blocks + std::int64_t(s.x) * (y + std::int64_t(s.y) * z);
                std::uint64_t* row = out + (std::size_t(z) * s.y + y) * wx;
                for (int k = 0; k < wx; ++k)
                    row[k] = ActiveBits(cell + 64 * k, std::min(64, s.x - 64 * k), 1);
            }
        }
    }

    /// The distinct colours met by BuildNaturalKeyed, by bit pattern: key k (1 ..) is palette[k].
    /// All storage is handed in (execution scratch, zero-filled), so building it allocates nothing.
    struct ColorPalette {
        static constexpr int MaxColors = 2047; ///< more distinct colours than this: fall back to direct reads
        static constexpr int Slots = 4096;     ///< hash slots, a power of two above twice MaxColors
        glm::vec4* colors = nullptr;           ///< MaxColors + 1 entries
        std::uint8_t* selfClose = nullptr;     ///< MaxColors + 1 entries
        std::uint64_t* slotLow = nullptr;      ///< Slots entries: first 8 bytes of the colour
        std::uint64_t* slotHigh = nullptr;     ///< Slots entries: last 8 bytes
        std::uint16_t* slotKey = nullptr;      ///< Slots entries: 0 = free
        int count = 0;
        bool overflow = false;
        bool separable = false;
        bool exact = false; ///< separable and no colour that is not close to itself (NaN)

        std::uint16_t Lookup(const glm::vec4& c, std::uint64_t lo, std::uint64_t hi) {
            std::uint64_t h = lo * 0x9E3779B97F4A7C15ull ^ hi * 0xC2B2AE3D27D4EB4Full;
            h ^= h >> 29;
            for (std::size_t slot = h & (Slots - 1);; slot = (slot + 1) & (Slots - 1)) {
                if (slotKey[slot] == 0) {
                    if (count == MaxColors) {
                        overflow = true;
                        return 0;
                    }
                    const std::uint16_t key = static_cast<std::uint16_t>(++count);
                    slotLow[slot] = lo;
                    slotHigh[slot] = hi;
                    slotKey[slot] = key;
                    colors[key] = c;
                    return key;
                }
                if (slotLow[slot] == lo && slotHigh[slot] == hi) return slotKey[slot];
            }
        }

        /// Settles which comparisons keys can answer alone.
        void Finish() {
            for (int k = 1; k <= count; ++k)
                selfClose[k] = TempBlock::ColorsClose(colors[k], colors[k]) ? 1 : 0;
            // With few colours, check once that no two different ones are close; then unequal keys
            // are unequal colours without any arithmetic.
            separable = count <= 256;
            for (int a = 1; separable && a <= count; ++a)
                for (int b = a + 1; b <= count; ++b)
                    if (TempBlock::ColorsClose(colors[a], colors[b])) {
                        separable = false;
                        break;
                    }
            exact = separable &&
                    std::all_of(selfClose + 1, selfClose + count + 1, [](std::uint8_t c) { return c != 0; });
        }
    };

    /// A palette whose storage comes from the calling execution's scratch memory.
    static ColorPalette ScratchPalette() {
        // Entries are written before they are read; only the free-slot marks must start at 0.
        ColorPalette p;
        p.colors = engine::JobScratch::AllocateForOverwrite<glm::vec4>(ColorPalette::MaxColors + 1).data();
        p.selfClose =
            engine::JobScratch::AllocateForOverwrite<std::uint8_t>(ColorPalette::MaxColors + 1).data();
        p.slotLow = engine::JobScratch::AllocateForOverwrite<std::uint64_t>(ColorPalette::Slots).data();
        p.slotHigh = engine::JobScratch::AllocateForOverwrite<std::uint64_t>(ColorPalette::Slots).data();
        p.slotKey = engine::JobScratch::Allocate<std::uint16_t>(ColorPalette::Slots).data();
        return p;
    }

    /// Whole-grid colour keys for `blocks`, built with the natural bit grid in one pass over the
    /// cells; calls body(colors) with KeyedColors, or DirectColors when the palette overflowed.
    template <class Body>
    static void WithGridColors(const TempBlock* blocks, const glm::ivec3& s, std::uint64_t* natural,
                               Body&& body) {
        const std::size_t cells = std::size_t(s.x) * s.y * s.z;
        // Keys are only read for cells that own a face, which all get one.
        auto keys = engine::JobScratch::AllocateForOverwrite<std::uint16_t>(cells + KeyPadding);
        std::fill(keys.begin() + cells, keys.end(), std::uint16_t(0));
        ColorPalette palette = ScratchPalette();
        if (BuildNaturalKeyed(blocks, s, natural, keys.data(), palette)) {
            KeyedColors colors{keys.data(), palette.colors, palette.selfClose, palette.separable,
                               palette.exact};
            body(colors);
        } else {
            DirectColors colors{blocks};
            body(colors);
        }
    }

    /// BuildNatural plus a colour key for every cell that owns a face (a solid cell with an empty or
    /// outside neighbour; other cells keep key 0 and are never asked), laid out like the grid, and the
    /// palette behind the keys. Returns false when the grid has too many colours for the palette; the
    /// bit grid is complete either way.
    static bool BuildNaturalKeyed(const TempBlock* blocks, const glm::ivec3& s, std::uint64_t* out,
                                  std::uint16_t* keys, ColorPalette& palette) {
        BuildNatural(blocks, s, out);
        const int wx = WordsFor(s.x);
        std::uint64_t lastLo = 0, lastHi = 0;
        std::uint16_t lastKey = 0;
        auto rowAt = [&](int y, int z) -> const std::uint64_t* {
            if (y < 0 || y >= s.y || z < 0 || z >= s.z) return nullptr;
            return out + (std::size_t(z) * s.y + y) * wx;
        };
        for (int z = 0; z < s.z; ++z) {
            for (int y = 0; y < s.y; ++y) {
                const std::uint64_t* row = rowAt(y, z);
                const std::uint64_t* around[4] = {rowAt(y - 1, z), rowAt(y + 1, z), rowAt(y, z - 1),
                                                  rowAt(y, z + 1)};
                const std::int64_t first = std::int64_t(s.x) * (y + std::int64_t(s.y) * z);
                for (int k = 0; k < wx; ++k) {
                    const std::uint64_t a = row[k];
                    if (!a) continue;
                    std::uint64_t enclosed = (a << 1 | (k > 0 ? row[k - 1] >> 63 : 0)) &
                                             (a >> 1 | (k + 1 < wx ? row[k + 1] << 63 : 0));
                    for (const std::uint64_t* n : around) enclosed &= n ? n[k] : 0;
                    std::uint64_t surface = a & ~enclosed;
                    while (surface) {
                        const int x = 64 * k + std::countr_zero(surface);
                        surface &= surface - 1;
                        const glm::vec4& color = blocks[first + x].color;
                        std::uint64_t lo, hi;
                        std::memcpy(&lo, &color, 8);
                        std::memcpy(&hi, reinterpret_cast<const char*>(&color) + 8, 8);
                        if (lastKey == 0 || lo != lastLo || hi != lastHi) {
                            lastKey = palette.overflow ? 0 : palette.Lookup(color, lo, hi);
                            lastLo = lo;
                            lastHi = hi;
                        }
                        keys[first + x] = lastKey;
                    }
                }
            }
        }
        palette.Finish();
        return !palette.overflow;
    }

    /// From the natural grid to axis x's orientation: layer x, row z, bits over y.
    static void TransposeToX(const std::uint64_t* nat, const glm::ivec3& s, std::uint64_t* out) {
        const int wx = WordsFor(s.x), wy = WordsFor(s.y);
        std::uint64_t tile[64];
        for (int z = 0; z < s.z; ++z) {
            for (int ty = 0; ty < wy; ++ty) {
                const int rows = std::min(64, s.y - 64 * ty);
                for (int tx = 0; tx < wx; ++tx) {
                    for (int r = 0; r < 64; ++r)
                        tile[r] = r < rows ? nat[(std::size_t(z) * s.y + 64 * ty + r) * wx + tx] : 0;
                    Transpose64(tile);
                    const int cols = std::min(64, s.x - 64 * tx);
                    for (int c = 0; c < cols; ++c)
                        out[(std::size_t(64 * tx + c) * s.z + z) * wy + ty] = tile[c];
                }
            }
        }
    }

    /// From the natural grid to axis y's orientation: layer y, row x, bits over z.
    static void TransposeToY(const std::uint64_t* nat, const glm::ivec3& s, std::uint64_t* out) {
        const int wx = WordsFor(s.x), wz = WordsFor(s.z);
        std::uint64_t tile[64];
        for (int y = 0; y < s.y; ++y) {
            for (int tz = 0; tz < wz; ++tz) {
                const int rows = std::min(64, s.z - 64 * tz);
                for (int tx = 0; tx < wx; ++tx) {
                    for (int r = 0; r < 64; ++r)
                        tile[r] = r < rows ? nat[(std::size_t(64 * tz + r) * s.y + y) * wx + tx] : 0;
                    Transpose64(tile);
                    const int cols = std::min(64, s.x - 64 * tx);
                    for (int c = 0; c < cols; ++c)
                        out[(std::size_t(y) * s.x + 64 * tx + c) * wz + tz] = tile[c];
                }
            }
        }
    }

    /// The bit rows of one layer of axis `a`, read straight from the grid (for one-plane executions).
    static void GatherLayer(const TempBlock* blocks, const Axis& a, int layer, std::uint64_t* out) {
        std::fill(out, out + a.LayerWords(), std::uint64_t(0));
        const TempBlock* base = blocks + a.strideD * layer;
        if (a.strideV < a.strideU) {
            // v runs along memory (axis y: v = x): walk v innermost and scatter bits into its rows.
            for (int i = 0; i < a.su; ++i) {
                const TempBlock* line = base + a.strideU * i;
                const std::uint64_t bit = std::uint64_t(1) << (i & 63);
                std::uint64_t* col = out + (i >> 6);
                for (int j = 0; j < a.sv; ++j)
                    if (line[a.strideV * j].active != 0) col[std::size_t(j) * a.words] |= bit;
            }
        } else {
            for (int j = 0; j < a.sv; ++j) {
                const TempBlock* line = base + a.strideV * j;
                std::uint64_t* row = out + std::size_t(j) * a.words;
                for (int k = 0; k < a.words; ++k)
                    row[k] = ActiveBits(line + a.strideU * 64 * k, std::min(64, a.su - 64 * k), a.strideU);
            }
        }
    }

    /// The bit rows of layers `layer` and `layer + 1` of axis `a` in one pass over the grid (either
    /// output may be null when that layer lies outside the grid). For one-plane executions.
    static void GatherPlaneLayers(const TempBlock* blocks, const Axis& a, int layer, std::uint64_t* lowerOut,
                                  std::uint64_t* upperOut) {
        if (!lowerOut || !upperOut) {
            if (lowerOut) GatherLayer(blocks, a, layer, lowerOut);
            if (upperOut) GatherLayer(blocks, a, layer + 1, upperOut);
            return;
        }
        const TempBlock* base = blocks + a.strideD * layer;
        if (a.strideV < a.strideU) {
            std::fill(lowerOut, lowerOut + a.LayerWords(), std::uint64_t(0));
            std::fill(upperOut, upperOut + a.LayerWords(), std::uint64_t(0));
            for (int i = 0; i < a.su; ++i) {
                const TempBlock* line = base + a.strideU * i;
                const std::uint64_t bit = std::uint64_t(1) << (i & 63);
                for (int j = 0; j < a.sv; ++j) {
                    const std::size_t w = std::size_t(j) * a.words + (i >> 6);
                    if (line[a.strideV * j].active != 0) lowerOut[w] |= bit;
                    if (line[a.strideV * j + a.strideD].active != 0) upperOut[w] |= bit;
                }
            }
            return;
        }
        for (int j = 0; j < a.sv; ++j) {
            const TempBlock* line = base + a.strideV * j;
            for (int k = 0; k < a.words; ++k) {
                const int n = std::min(64, a.su - 64 * k);
                const TempBlock* c = line + a.strideU * 64 * k;
                std::uint64_t lo = 0, up = 0;
                for (int b = 0; b < n; ++b) {
                    lo |= std::uint64_t(c[a.strideU * b].active != 0) << b;
                    up |= std::uint64_t(c[a.strideU * b + a.strideD].active != 0) << b;
                }
                lowerOut[std::size_t(j) * a.words + k] = lo;
                upperOut[std::size_t(j) * a.words + k] = up;
            }
        }
    }

    /// Colours read straight from the grid (for callers that have no key grid).
    struct DirectColors {
        const TempBlock* blocks;
        using Key = glm::vec4;
        Key At(std::int64_t cell, int, int) const { return blocks[cell].color; }
        static bool Same(const Key& a, const Key& b) { return TempBlock::ColorsClose(a, b); }
        /// Same(), for loops where the answer is unpredictable.
        static bool SameFlat(const Key& a, const Key& b) { return TempBlock::ColorsClose(a, b); }
        static glm::vec4 Color(const Key& k) { return k; }
        /// The first c in [from, to) whose cell (cell + stride * c) is not Same as `start`, else `to`.
        int MatchLength(std::int64_t cell, std::int64_t stride, int from, int to, const Key& start) const {
            int c = from;
            while (c < to && Same(blocks[cell + stride * c].color, start)) ++c;
            return c;
        }
    };

    /// Spare entries at the end of every colour key array (set to 0), so runs of keys can be read
    /// eight at a time up to the grid's last cell.
    static constexpr std::size_t KeyPadding = 8;

    /// Colours as small keys into a palette of the grid's distinct colours (by bit pattern), laid out
    /// like the grid: two bytes per cell instead of a 24-byte cell, so strided reads stay in cache.
    /// Equal keys mean identical bits; different keys are compared by the tolerance rule unless the
    /// palette is known to hold no two close colours.
    struct KeyedColors {
        const std::uint16_t* keys;
        const glm::vec4* palette;
        const std::uint8_t* selfClose; ///< 0 for a colour that is not close even to itself (NaN)
        bool separable;                ///< no two different palette entries are close
        bool exact;                    ///< separable, and every entry is close to itself: keys decide alone
        using Key = std::uint16_t;
        Key At(std::int64_t cell, int, int) const { return keys[cell]; }
        bool Same(Key a, Key b) const {
            if (exact) return a == b;
            if (a == b) return selfClose[a] != 0;
            return !separable && TempBlock::ColorsClose(palette[a], palette[b]);
        }
        /// Same(), for loops where the answer is unpredictable: no branch on the keys when the
        /// palette is separable (a branch on that flag alone is always predicted).
        bool SameFlat(Key a, Key b) const {
            if (exact) return a == b;
            if (separable) return (a == b) & (selfClose[a] != 0);
            return Same(a, b);
        }
        glm::vec4 Color(Key k) const { return palette[k]; }
        /// The first c in [from, to) whose cell (cell + stride * c) is not Same as `start`, else `to`.
        /// With exact keys a run is compared eight keys at a time where they lie side by side, four
        /// at a time otherwise.
#if defined(__GNUC__)
        [[gnu::always_inline]]
#endif
        int
        MatchLength(std::int64_t cell, std::int64_t stride, int from, int to, Key start) const {
            int c = from;
            if (!exact) {
                while (c < to && Same(keys[cell + stride * c], start)) ++c;
                return c;
            }
            const std::uint16_t* k = keys + cell;
#if defined(__SSE2__)
            if (stride == 1) {
                // The last group may reach past the run (and the grid): the key arrays end with
                // KeyPadding spare entries, and the lanes past `to` are masked out.
                const __m128i s = _mm_set1_epi16(static_cast<short>(start));
                for (; c < to; c += 8) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + c));
                    const unsigned lanes = (1u << (2 * std::min(to - c, 8))) - 1;
                    const unsigned differ = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, s))) & lanes;
                    if (differ) return c + std::countr_zero(differ) / 2;
                }
                return to;
            }
#endif
            for (; c + 4 <= to; c += 4) {
                const unsigned differ =
                    unsigned(k[stride * c] ^ start) | unsigned(k[stride * (c + 1)] ^ start) |
                    unsigned(k[stride * (c + 2)] ^ start) | unsigned(k[stride * (c + 3)] ^ start);
                if (differ) break;
            }
            while (c < to && k[stride * c] == start) ++c;
            return c;
        }
    };

    /// Meshes plane p (-1 .. sd-1) of axis `a`. `lower`/`upper` are the bit rows of layers p and p+1,
    /// or null outside the grid. `neg` and `pos` are scratch of LayerWords() words each. `colors`
    /// gives each face cell's colour (DirectColors or KeyedColors). Calls
    /// emit(const MeshQuad&) once per merged face, in scan order (v outer, u inner). A sink that lays
    /// faces out itself may instead take Face(...), plus BeginRow(a, p, j) before each row and
    /// Lone(a, i, color, normal) for 1x1 faces, so it can keep per-row work out of the per-quad path.
    template <class Colors, class Emit>
    static void MeshPlane(Colors& colorsIn, const Axis& axisIn, int p, const std::uint64_t* lower,
                          const std::uint64_t* upper, std::uint64_t* neg, std::uint64_t* pos, Emit& emit) {
        // Local copies: sinks write through pointers that may alias anything, and every such store
        // would otherwise make the compiler reload the axis, the colour view and the mask words.
        const Colors colors = colorsIn;
        const Axis a = axisIn;
        const int words = a.words;
        const std::size_t total = a.LayerWords();
        bool any = false;
        for (std::size_t k = 0; k < total; ++k) {
            const std::uint64_t lo = lower ? lower[k] : 0;
            const std::uint64_t up = upper ? upper[k] : 0;
            neg[k] = lo & ~up;
            pos[k] = up & ~lo;
            any |= (lo ^ up) != 0;
        }
        if (!any) return;

        for (int j = 0; j < a.sv; ++j) {
            std::uint64_t* negRow = neg + std::size_t(j) * words;
            std::uint64_t* posRow = pos + std::size_t(j) * words;
            const bool lastRow = j + 1 >= a.sv;
            const std::int64_t negLine = a.strideD * p + a.strideV * j;
            const std::int64_t posLine = negLine + a.strideD;
            if constexpr (requires { emit.BeginRow(a, p, j); }) emit.BeginRow(a, p, j);
            for (int k = 0; k < words; ++k) {
                if (!(negRow[k] | posRow[k])) continue;
                // Same-facing neighbours to the right and above, as they stand when the word is reached.
                // Merges only ever clear bits, so a face found lone from these is a 1x1 quad.
                const std::uint64_t negNext = k + 1 < words ? negRow[k + 1] : 0;
                const std::uint64_t posNext = k + 1 < words ? posRow[k + 1] : 0;
                const std::uint64_t negUp = lastRow ? 0 : negRow[k + words];
                const std::uint64_t posUp = lastRow ? 0 : posRow[k + words];
                const std::uint64_t negRight = (negRow[k] >> 1) | (negNext << 63);
                const std::uint64_t posRight = (posRow[k] >> 1) | (posNext << 63);
                // Bit b: face b has a same-facing face to its right / above.
                const std::uint64_t rightMask = (negRow[k] & negRight) | (posRow[k] & posRight);
                const std::uint64_t upMask = (negRow[k] & negUp) | (posRow[k] & posUp);
                const std::int64_t wordLine = posLine + a.strideU * 64 * k;
                std::uint64_t negWord = negRow[k];
                std::uint64_t faces = negWord | posRow[k];
                while (faces) {
                    // On busy, many-coloured planes every choice here is a coin toss, so faces pick
                    // their side and neighbours by arithmetic; only "lone or not" is a branch, and on
                    // such planes nearly every face is lone.
                    const int bit = std::countr_zero(faces);
                    const int i = 64 * k + bit;
                    const std::uint64_t lowerFace = (negWord >> bit) & 1;
                    // The face belongs to the solid cell: the lower one (layer p) for normal -1.
                    const std::int64_t cell =
                        wordLine + a.strideU * bit - (a.strideD & -std::int64_t(lowerFace));
                    const int right = int((rightMask >> bit) & 1);
                    const int up = int((upMask >> bit) & 1);
                    // Without the neighbour the cell compares with itself, so nothing outside is read.
                    const auto self = colors.At(cell, i, j);
                    const bool sameRight =
                        colors.SameFlat(colors.At(cell + a.strideU * right, i + right, j), self);
                    const bool sameUp = colors.SameFlat(colors.At(cell + a.strideV * up, i, j + up), self);
                    if (!((right & sameRight) | (up & sameUp))) {
                        // Left in its row: nothing after it in scan order looks back at it.
                        EmitLone_(a, p, i, j, colors.Color(self), 1 - 2 * int(lowerFace), emit);
                        faces &= faces - 1;
                        continue;
                    }
                    Grow_(colors, a, p, i, j, lowerFace != 0, self, cell, lowerFace ? neg : pos, emit);
                    negWord = negRow[k];
                    faces = (negWord | posRow[k]) & (~std::uint64_t(0) << bit);
                }
            }
        }
    }

    /// Face cells of plane p of an axis whose layers are `layers` (LayerWords() words each): an upper
    /// bound on the quads the plane gives, so output can be reserved once before meshing.
    static std::size_t PlaneFaceCount(const Axis& a, const std::uint64_t* layers, int p) {
        const std::size_t total = a.LayerWords();
        const std::uint64_t* lower = p >= 0 ? layers + total * std::size_t(p) : nullptr;
        const std::uint64_t* upper = p < a.sd - 1 ? layers + total * std::size_t(p + 1) : nullptr;
        std::size_t count = 0;
        if (lower && upper) {
            for (std::size_t k = 0; k < total; ++k) count += std::popcount(lower[k] ^ upper[k]);
        } else {
            const std::uint64_t* only = lower ? lower : upper;
            for (std::size_t k = 0; k < total; ++k) count += std::popcount(only[k]);
        }
        return count;
    }

    /// In-place transpose of a 64x64 bit matrix: afterwards bit r of word c is the old bit c of word r.
    static void Transpose64(std::uint64_t* m) {
        std::uint64_t mask = 0x00000000FFFFFFFFull;
        for (int j = 32; j != 0; j >>= 1, mask ^= (mask << j)) {
            for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
                const std::uint64_t t = ((m[k] >> j) ^ m[k | j]) & mask;
                m[k] ^= t << j;
                m[k | j] ^= t;
            }
        }
    }

private:
    /// The merge walk from face (i, j), which has a same-facing neighbour of its colour: widens along
    /// u while the colour holds, then adds whole rows along v, emits the rectangle and clears its
    /// faces from `rows` (neg or pos, the face's side).
    template <class Colors, class Emit>
    static void Grow_(const Colors& colors, const Axis& a, int p, int i, int j, bool lowerFace,
                      typename Colors::Key start, std::int64_t cell, std::uint64_t* rows, Emit& emit) {
        const int words = a.words;
        const std::uint64_t* row = rows + std::size_t(j) * words;
        const int kBit = i >> 6;
        const std::uint64_t one = std::uint64_t(1) << (i & 63);
        auto has = [&](const std::uint64_t* r, int at) { return (r[at >> 6] >> (at & 63)) & 1; };
        int w = 1;
        if (i + 1 < a.su && has(row, i + 1) && colors.Same(colors.At(cell + a.strideU, i + 1, j), start)) {
            w = colors.MatchLength(cell, a.strideU, 2, RunEnd(row, i, a.su) - i, start);
        }

        int h = 1;
        if (w == 1) {
            // Mostly faces whose neighbour to the right has another colour: one bit and one key per
            // row, no range masks.
            while (j + h < a.sv && has(rows + std::size_t(j + h) * words, i) &&
                   colors.Same(colors.At(cell + a.strideV * h, i, j + h), start))
                ++h;
        } else {
            while (j + h < a.sv && AllSet(rows + std::size_t(j + h) * words, i, w) &&
                   colors.MatchLength(cell + a.strideV * h, a.strideU, 0, w, start) == w)
                ++h;
        }

        Emit_(a, p, i, j, w, h, colors.Color(start), lowerFace ? -1 : 1, emit);
        if (w == 1) {
            for (int r = 0; r < h; ++r) rows[std::size_t(j + r) * words + kBit] &= ~one;
        } else {
            for (int r = 0; r < h; ++r) ClearRange(rows + std::size_t(j + r) * words, i, w);
        }
    }

    /// First index at or after `i` whose bit is clear (or `limit`).
    static int RunEnd(const std::uint64_t* row, int i, int limit) {
        int k = i >> 6;
        std::uint64_t inverted = ~row[k] >> (i & 63);
        if (inverted) return std::min(limit, i + std::countr_zero(inverted));
        const int words = WordsFor(limit);
        for (++k; k < words; ++k) {
            if (~row[k]) return std::min(limit, 64 * k + std::countr_zero(~row[k]));
        }
        return limit;
    }

    static std::uint64_t RangeMask(int from, int to) { // bits [from, to) of one word, 0 <= from < to <= 64
        const std::uint64_t high = to == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << to) - 1;
        return high & ~((std::uint64_t(1) << from) - 1);
    }

    static bool AllSet(const std::uint64_t* row, int i, int w) {
        if ((i & 63) + w <= 64) { // the usual case: one word
            const std::uint64_t m = RangeMask(i & 63, (i & 63) + w);
            return (row[i >> 6] & m) == m;
        }
        int end = i + w;
        while (i < end) {
            const int k = i >> 6, from = i & 63, to = std::min(64, from + (end - i));
            const std::uint64_t m = RangeMask(from, to);
            if ((row[k] & m) != m) return false;
            i += to - from;
        }
        return true;
    }

    static void ClearRange(std::uint64_t* row, int i, int w) {
        if ((i & 63) + w <= 64) {
            row[i >> 6] &= ~RangeMask(i & 63, (i & 63) + w);
            return;
        }
        int end = i + w;
        while (i < end) {
            const int k = i >> 6, from = i & 63, to = std::min(64, from + (end - i));
            row[k] &= ~RangeMask(from, to);
            i += to - from;
        }
    }

    template <class Emit>
    static void EmitLone_(const Axis& a, int p, int i, int j, const glm::vec4& color, int normal,
                          Emit& emit) {
        if constexpr (requires { emit.Lone(a, i, color, normal); }) {
            emit.Lone(a, i, color, normal);
        } else {
            Emit_(a, p, i, j, 1, 1, color, normal, emit);
        }
    }

    template <class Emit>
    static void Emit_(const Axis& a, int p, int i, int j, int w, int h, const glm::vec4& color, int normal,
                      Emit& emit) {
        // Whole numbers below 2^24 convert exactly, so the corners are the same whichever way they
        // are summed.
        const float fp = static_cast<float>(p), fi = static_cast<float>(i), fj = static_cast<float>(j);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        if constexpr (requires { emit.Face(a, fp, fi, fj, fw, fh, color, normal); }) {
            // Sinks that lay faces out themselves skip the intermediate quad record.
            emit.Face(a, fp, fi, fj, fw, fh, color, normal);
        } else {
            glm::vec3 corner(0.0f), du(0.0f), dv(0.0f);
            corner[a.d] = fp + 0.5f;
            corner[a.u] = fi - 0.5f;
            corner[a.v] = fj - 0.5f;
            du[a.u] = fw;
            dv[a.v] = fh;
            emit(MeshQuad(corner, corner + du, corner + du + dv, corner + dv, TempBlock{color, 0, normal}));
        }
    }
};

} // namespace Trelvik
