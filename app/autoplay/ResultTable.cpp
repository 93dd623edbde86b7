/*
 * Formats the collected level results as a fixed-width table with a closing count of wins, and
 * judges the run as a whole.
 */
#include "app/autoplay/ResultTable.h"

#include <algorithm>
#include <iomanip>
#include <ostream>

namespace autoplay {

// std::all_of is true for an empty range, so without the emptiness test a run with no levels would
// count as won.
bool ResultTable::AllWon() const {
    return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const LevelResult& r) { return r.won; });
}

void ResultTable::Print(std::ostream& out) const {
    // The rows below repeat these widths, so change both together. std::setw covers only the next
    // value, while std::left and std::right last until changed.
    out << std::right << std::setw(5) << "level"
        << "  " << std::left << std::setw(16) << "scene" << ' ' << std::setw(6) << "result" << std::right
        << std::setw(8) << "bombs" << std::setw(10) << "seconds" << std::setw(10) << "attempts" << '\n';
    int won = 0;
    for (const LevelResult& r : rows) {
        won += r.won ? 1 : 0;
        out << std::right << std::setw(5) << r.number << "  " << std::left << std::setw(16) << r.scene << ' '
            << std::setw(6) << (r.won ? "won" : "lost") << std::right << std::setw(8)
            << (std::to_string(r.bombsUsed) + "/" + std::to_string(r.bombCount)) << std::setw(10)
            << std::fixed << std::setprecision(1) << r.seconds << std::setw(10) << r.attempts;
        if (!r.note.empty()) out << "  (" << r.note << ")";
        out << '\n';
    }
    out << "autoplay: " << won << " of " << rows.size() << " level(s) won\n";
}

} // namespace autoplay
