#pragma once
// How many bombs went in during this run and when the first did (scaled game time), counted by the
// planting. The camera asks it whether a press planted a bomb; `--stats` reports it at exit.
//
//   const int before = PlantingTally::planted;   // ... later: PlantingTally::planted != before
namespace PlantingTally {

/// Bombs planted since start-up (or the last Reset).
inline int planted = 0;
/// Game time of the first planting; negative while none has gone in.
inline double firstAt = -1.0;

inline void Record(double now) {
    if (planted++ == 0) firstAt = now;
}
inline void Reset() {
    planted = 0;
    firstAt = -1.0;
}

} // namespace PlantingTally
