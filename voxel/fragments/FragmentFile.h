#pragma once
// The text file of prepared fragments that sits beside a model in the packed assets: fragments
// joined with ";", the cell indices of one fragment joined with ",". Entry i is fragment i; an entry
// that is empty or one space is an empty slot that keeps its number. vox-fragments writes these
// files, the voxel object reads them while it builds.
//
//   std::string name = Trelvik::FragmentFile::PathFor("models/tower.vox", 0);   // models/tower_0.txt
//   auto slots = Trelvik::FragmentFile::Parse("0,1,2;;3", 64, name);        // {0,1,2}, {}, {3}
//   std::string text = Trelvik::FragmentFile::Format(slots);                // "0,1,2;;3"
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Trelvik {

/// Fragment i's cell indices into the model's grid; an empty list is an empty slot.
using FragmentList = std::vector<std::vector<std::int32_t>>;

/// A fragment file that cannot be read: names the file, the entry and the piece at fault.
class FragmentFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FragmentFile {
public:
    /// The most fragments one voxel object keeps: each is an object with its own mesh, convex
    /// collider and rigid body (tens of KB), so a file of 100,000 single cells would cost gigabytes
    /// and a minute to build. Ten times the largest shipped file's count.
    static constexpr std::size_t MaxFragments = 8192;
    /// The most entries (fragments and empty slots) a file may hold.
    static constexpr std::size_t MaxEntries = 16 * MaxFragments;

    /// The fragment file of model `modelIndex` of the file at `modelPath`: every ".vox" replaced by
    /// "_" + the index + ".txt" (models/tower.vox, 2 → models/tower_2.txt). A path without ".vox"
    /// comes back unchanged, which names the model itself: callers check HasOwnName first.
    static std::string PathFor(std::string_view modelPath, int modelIndex);
    /// Whether `modelPath` has a fragment file name of its own (it holds ".vox").
    static bool HasOwnName(std::string_view modelPath);

    /// Reads a fragment file's whole text in one pass. Every index must be a decimal int32
    /// (white space around it allowed) and lie in [0, cellCount). Throws FragmentFileError naming
    /// `fileName`, the entry number and the piece otherwise, and, before anything is kept, when the
    /// file holds more than MaxEntries entries or MaxFragments fragments, or a fragment more
    /// indices than the grid has cells.
    static FragmentList Parse(std::string_view text, std::int64_t cellCount, std::string_view fileName);

    /// The text the reader expects: fragments joined with ";", indices with ",", no separator at
    /// the end and no line break. Empty lists are written as empty entries.
    static std::string Format(const FragmentList& fragments);
};

} // namespace Trelvik
