#pragma once
// A compact copy of what the mesher jobs need from a grid, made by the builders while they convert
// it: the solid bits in all three slice orientations and a two-byte colour key per solid cell with
// the palette behind the keys. Jobs given one never walk the cell grid for solidity and read colours
// as keys (12x less memory than the 24-byte cells), so a job's work is only the merging itself; the
// three executions of VoxelRenderJob and the per-plane executions share it. When the keys stand for
// every colour (`keyed`), the jobs need no cell grid at all and the builders make none.
//
//   job.prepared = Trelvik::MeshAssembly::PrepareJobGrid(grid, job.blocks, allocator);
//   // or, cells and all: MeshAssembly::WriteCells(grid, job.blocks.AsSpan(), prep.get());
//   // optional: a job without it builds the same from `blocks`
//
// Ordinary heap memory owned by whoever holds the pointer; it is no job buffer.
#include "engine/core/Compat.h"
#include "voxel/mesh/GreedyMesher.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Trelvik {

/// The hash slots a colour palette needs while keys are made; its colours live elsewhere. Kept beside a
/// prepared grid by whoever adds keys to it later (see GridConversion).
class PaletteSlots {
public:
    PaletteSlots()
        : slotLow(std::make_unique_for_overwrite<std::uint64_t[]>(Palette::Slots)),
          slotHigh(std::make_unique_for_overwrite<std::uint64_t[]>(Palette::Slots)),
          slotKey(std::make_unique<std::uint16_t[]>(Palette::Slots)) {}

    /// A palette that keeps its colours in `colors` and `selfClose` (MaxColors + 1 entries each).
    GreedyMesher::ColorPalette View(glm::vec4* colors, std::uint8_t* selfClose) {
        GreedyMesher::ColorPalette p;
        p.colors = colors;
        p.selfClose = selfClose;
        p.slotLow = slotLow.get();
        p.slotHigh = slotHigh.get();
        p.slotKey = slotKey.get();
        return p;
    }
    /// Every slot free again.
    void Free() { std::fill(slotKey.get(), slotKey.get() + Palette::Slots, std::uint16_t(0)); }

private:
    using Palette = GreedyMesher::ColorPalette;
    std::unique_ptr<std::uint64_t[]> slotLow, slotHigh;
    std::unique_ptr<std::uint16_t[]> slotKey;
};

struct PreparedGrid {
    glm::ivec3 size{0};
    std::unique_ptr<std::uint64_t[]> natural; ///< layer z, row y, bits over x
    std::unique_ptr<std::uint64_t[]> xLayers; ///< layer x, row z, bits over y
    std::unique_ptr<std::uint64_t[]> yLayers; ///< layer y, row x, bits over z
    /// Key per cell, laid out like the grid; set for solid cells only (others are never read), then
    /// GreedyMesher::KeyPadding zeros.
    std::unique_ptr<std::uint16_t[]> keys;
    std::unique_ptr<glm::vec4[]> palette;      ///< MaxColors + 1 entries, key 0 unused
    std::unique_ptr<std::uint8_t[]> selfClose; ///< MaxColors + 1 entries
    bool keyed = false;     ///< false when the grid has more colours than keys: read colours from cells
    bool separable = false; ///< no two different palette colours are close
    bool exact = false;     ///< separable, and every colour is close to itself: keys decide alone

    /// The layers of slice axis d (0 = x, 1 = y, 2 = z).
    const std::uint64_t* Layers(int d) const {
        return d == 0 ? xLayers.get() : d == 1 ? yLayers.get() : natural.get();
    }
    /// True when this describes a grid of `s` (the job checks before trusting it).
    bool Fits(const glm::ivec3& s) const { return natural && size == s; }
    /// True when a job meshes a grid of `s` from this alone, without reading its cells.
    bool MeshesAlone(const glm::ivec3& s) const { return Fits(s) && keyed; }
    GreedyMesher::KeyedColors Colors() const {
        return GreedyMesher::KeyedColors{keys.get(), palette.get(), selfClose.get(), separable, exact};
    }

    /// Allocates every array for a grid of `s`, contents unset.
    void Allocate(const glm::ivec3& s) {
        size = s;
        natural = std::make_unique_for_overwrite<std::uint64_t[]>(GreedyMesher::NaturalWords(s));
        xLayers = std::make_unique_for_overwrite<std::uint64_t[]>(GreedyMesher::XWords(s));
        yLayers = std::make_unique_for_overwrite<std::uint64_t[]>(GreedyMesher::YWords(s));
        const std::size_t cells = std::size_t(s.x) * s.y * s.z;
        keys = std::make_unique_for_overwrite<std::uint16_t[]>(cells + GreedyMesher::KeyPadding);
        std::fill(keys.get() + cells, keys.get() + cells + GreedyMesher::KeyPadding, std::uint16_t(0));
        palette = std::make_unique<glm::vec4[]>(GreedyMesher::ColorPalette::MaxColors + 1);
        selfClose = std::make_unique<std::uint8_t[]>(GreedyMesher::ColorPalette::MaxColors + 1);
    }
    /// Once `natural`, `keys` and the palette are filled: the other two orientations.
    void FinishLayers() {
        GreedyMesher::TransposeToX(natural.get(), size, xLayers.get());
        GreedyMesher::TransposeToY(natural.get(), size, yLayers.get());
    }
};

} // namespace Trelvik
