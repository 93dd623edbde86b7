/*
 * Keeps one bit per waiting cell and two summaries of those bits: a min-tree per layer over the
 * rows' first waiting x, and each layer's first non-empty row. The constructor fills them from the
 * grid, GetNext decides from the summaries alone, and Remove clears a bit and repairs the
 * summaries when the row's first cell went. GetNext changes nothing, so a caller that does not
 * remove the returned cell gets the same one again.
 */
#include "voxel/fragments/FragmentSeeds.h"

#include <algorithm>
#include <bit>

namespace Trelvik {

FragmentSeeds::FragmentSeeds(const VoxelData& grid) {
    // A grid without cells leaves `size` at zero, so GetNext visits no layer and returns -1.
    if (grid.Size.x <= 0 || grid.Size.y <= 0 || grid.Size.z <= 0) return;
    size = grid.Size;
    // Rounded up, so a row of 65 cells takes two words; the spare bits stay zero and FirstX never
    // finds them.
    wordsPerRow = (static_cast<std::size_t>(size.x) + 63) / 64;
    const std::size_t rows = std::size_t(size.y) * size.z;
    bits.assign(rows * wordsPerRow, 0);
    // Each layer's tree has its root at node 1, the children of node n at 2n and 2n + 1, and row y
    // at leaves + y. With size.y = 5 there are 8 leaves; the three without a row keep size.x and
    // so read as empty rows.
    leaves = static_cast<int>(std::bit_ceil(static_cast<unsigned>(size.y)));
    tree.assign(std::size_t(size.z) * 2 * leaves, size.x);
    firstRow.assign(static_cast<std::size_t>(size.z), size.y);

    const Voxel* cells = grid.Blocks.data();
    // Cells past the end of a short Blocks array count as not waiting.
    const std::size_t cellCount = std::min(grid.Blocks.size(), rows * static_cast<std::size_t>(size.x));
    for (std::size_t row = 0; row < rows; ++row) {
        const std::size_t rowStart = row * static_cast<std::size_t>(size.x);
        if (rowStart >= cellCount) break;
        const std::size_t rowEnd = std::min(rowStart + static_cast<std::size_t>(size.x), cellCount);
        std::uint64_t* words = bits.data() + row * wordsPerRow;
        std::int32_t first = size.x;
        for (std::size_t i = rowStart; i < rowEnd; ++i) {
            if (!cells[i].active) continue;
            const std::size_t x = i - rowStart;
            words[x >> 6] |= std::uint64_t(1) << (x & 63);
            first = std::min(first, static_cast<std::int32_t>(x));
            ++waiting;
        }
        const int y = static_cast<int>(row % static_cast<std::size_t>(size.y));
        const int z = static_cast<int>(row / static_cast<std::size_t>(size.y));
        Tree(z)[leaves + y] = first;
        if (first < size.x && firstRow[static_cast<std::size_t>(z)] == size.y) firstRow[static_cast<std::size_t>(z)] = y;
    }
    for (int z = 0; z < size.z; ++z) {
        std::int32_t* t = Tree(z);
        for (int node = leaves - 1; node >= 1; --node) t[node] = std::min(t[2 * node], t[2 * node + 1]);
    }
}

// Example with waiting cells (3,0,0), (1,2,0) and (5,1,1): layer 0 starts with (3,0,0), which
// (1,2,0) replaces for its lower x; layer 1 then starts in row 1, below the candidate's row 2, so
// (5,1,1) wins although its x is higher.
std::int32_t FragmentSeeds::GetNext() const {
    bool found = false;
    glm::ivec3 best{0};
    for (int z = 0; z < size.z; ++z) {
        const std::int32_t* t = Tree(z);
        if (t[1] >= size.x) continue; // nothing waits in this layer
        const int layerFirstRow = firstRow[static_cast<std::size_t>(z)];
        int y;
        if (!found) {
            y = layerFirstRow;
            found = true;
        } else if (layerFirstRow < best.y) {
            y = layerFirstRow; // lower in y: the layer's first cell replaces the candidate
        } else {
            if (t[1] >= best.x) continue; // no row of the layer reaches below the candidate's x
            y = FirstRowBelow(z, best.y, best.x);
            if (y < 0) continue;
        }
        best = {t[leaves + y], y, z};
        // Later rows of the same layer replace it only when they start lower in x.
        for (int next = FirstRowBelow(z, best.y + 1, best.x); next >= 0;
             next = FirstRowBelow(z, best.y + 1, best.x))
            best = {t[leaves + next], next, z};
        if (best.x == 0 && best.y == 0) break; // nothing later can be lower on any axis
    }
    if (!found) return -1;
    return best.x + size.x * (best.y + size.y * best.z);
}

void FragmentSeeds::Remove(const glm::ivec3& cell) {
    const std::size_t row = RowOf(cell.y, cell.z);
    std::uint64_t& word = bits[row * wordsPerRow + static_cast<std::size_t>(cell.x >> 6)];
    const std::uint64_t bit = std::uint64_t(1) << (cell.x & 63);
    // A cell already taken stops here, so `waiting` is not lowered twice for it.
    if (!(word & bit)) return;
    word &= ~bit;
    --waiting;
    if (Tree(cell.z)[leaves + cell.y] != cell.x) return; // the row still starts where it did
    const std::int32_t first = FirstX(row, cell.x + 1);
    SetRowFirstX(cell.y, cell.z, first);
    int& layerFirstRow = firstRow[static_cast<std::size_t>(cell.z)];
    // Rows before the layer's first one are already empty, so the search goes on just after it;
    // the bound size.x accepts any row that still has a cell.
    if (first == size.x && layerFirstRow == cell.y) {
        const int next = FirstRowBelow(cell.z, cell.y + 1, size.x);
        layerFirstRow = next < 0 ? size.y : next;
    }
}

// With 4 leaves and from = 1 the search starts at node 5, climbs to 2 and steps right to 3. If
// node 3 is below the bound it goes down to 6 or 7, which is row 2 or 3; if not, the climb reaches
// the root and the answer is -1.
int FragmentSeeds::FirstRowBelow(int z, int from, std::int32_t bound) const {
    if (from >= size.y) return -1;
    const std::int32_t* t = Tree(z);
    if (t[1] >= bound) return -1;
    int node = leaves + from;
    if (t[node] < bound) return from;
    // Up to the first subtree to the right of `from` that holds a row below the bound, then down
    // to its leftmost such row.
    for (;;) {
        while (node & 1) {
            if (node == 1) return -1;
            node >>= 1;
        }
        ++node;
        if (t[node] < bound) break;
    }
    while (node < leaves) {
        node <<= 1;
        if (t[node] >= bound) ++node;
    }
    return node - leaves;
}

std::int32_t FragmentSeeds::FirstX(std::size_t row, int from) const {
    if (from >= size.x) return size.x;
    const std::uint64_t* words = bits.data() + row * wordsPerRow;
    std::size_t w = static_cast<std::size_t>(from >> 6);
    // Masks out the cells before `from`: 70 starts in word 1 with its six lowest bits cleared.
    std::uint64_t word = words[w] & (~std::uint64_t(0) << (from & 63));
    for (;;) {
        if (word) return static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(word)));
        if (++w == wordsPerRow) return size.x;
        word = words[w];
    }
}

void FragmentSeeds::SetRowFirstX(int y, int z, std::int32_t x) {
    std::int32_t* t = Tree(z);
    int node = leaves + y;
    t[node] = x;
    for (node >>= 1; node >= 1; node >>= 1) {
        const std::int32_t value = std::min(t[2 * node], t[2 * node + 1]);
        // The ancestors see this row only through this node, so once its value is unchanged they
        // are right as well.
        if (t[node] == value) break;
        t[node] = value;
    }
}

} // namespace Trelvik
