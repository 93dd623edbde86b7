#pragma once
// A fingerprint of the game state, for runs that must repeat exactly: two runs with the same flags,
// assets and input print the same hash after the same frame, whatever the machine's speed or the
// number of workers.
//
//   demolition --autoplay --no-render --dt 0.0166667 --state-hash 600   // every 600 frames and at the end
//   std::uint64_t h = demolition::HashState(world);                     // state: frame F hash H
//
// What it covers: every scene object's name, active flag and transform (rounded to 1e-4), every
// rigid body's velocities, every voxel grid's active cells, the bomb count, the purse and the level
// index. Rounding keeps values that differ in the last bits of a float apart only when they differ
// by more than 1e-4, which is far less than anything a player could see.
#include "engine/core/World.h"

#include <cstdint>
#include <string>

namespace demolition {

/// The hash of the world's state as it stands now.
std::uint64_t HashState(engine::World& world);

/// "state: frame F hash H" for the current frame (H in 16 hex digits).
std::string StateLine(std::uint64_t hash);

/// Prints the state line every `every` frames (at the end of those frames).
class StateHashService : public engine::WorldService {
public:
    explicit StateHashService(long every) : every(every) {}
    void EndFrame(engine::World& world) override;

private:
    long every;
};

} // namespace demolition
