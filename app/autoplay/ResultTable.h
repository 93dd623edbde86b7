#pragma once
// The machine player's record of each level it was asked to play, and the table it prints.
//
//   autoplay::ResultTable table;
//   table.Add({.number = 1, .scene = "Level01", .won = true, .bombsUsed = 2, .bombCount = 5});
//   table.Print(std::cout);
#include <iosfwd>
#include <string>
#include <vector>

namespace autoplay {

struct LevelResult {
    int number = 0;    ///< place in the level list, from 1 (0: a scene outside the list)
    std::string scene; ///< the level's scene
    bool won = false;
    int bombsUsed = 0;    ///< in the last try
    int bombCount = 0;    ///< bombs the level gives
    double seconds = 0.0; ///< game time over every try
    int attempts = 0;
    std::string note; ///< why a level could not be played, when it could not
};

class ResultTable {
public:
    void Add(LevelResult result) { rows.push_back(std::move(result)); }
    const std::vector<LevelResult>& Rows() const { return rows; }
    /// True when at least one level was played and every one was won.
    bool AllWon() const;
    /// One line per level under a header, then a summary line.
    void Print(std::ostream& out) const;

private:
    std::vector<LevelResult> rows;
};

} // namespace autoplay
