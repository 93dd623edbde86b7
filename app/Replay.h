#pragma once
// Recordings of what a player did, and their replay. A recording keeps the run's settings that
// decide the game state (start scene, frame time, seed, picture size), every input event of every
// frame (pointer, touch, keys, as the input stage applied them) and every level the machine player
// opened, then the frame the run ended on and its state hash. A replay feeds the same events back
// through the same injection the machine player and --hold use, on the same frames, and says
// whether it ended in the same state.
//
//   demolition --autoplay --level 1 --no-render --dt 0.0166667 --seed 7 --record-input run.replay
//   demolition --no-render --replay run.replay      // exit 3 when the final state differs
//
// The file is plain text, one record a line (see the README, "Replays"):
//   voxel-demolition replay 1
//   build 1a2b3c4d5e6f
//   args --autoplay --level 1 --no-render --dt 0.0166667 --seed 7
//   scene Boot
//   dt 0.0166666999999999994
//   seed 7
//   size 540 960
//   F 12 pointer-down 0 270 420        frame, event, button or finger or key, x, y
//   F 40 open 3                        the machine player opened level 3 (its index in the list)
//   F 41 open-scene Level02            ... or a scene that is not in the level list
//   end 1130 0123456789abcdef          the last frame and the state hash after it
#include "engine/core/World.h"
#include "engine/render/RenderService.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace demolition {

/// The build this program was made from (its source revision), written into recordings.
const char* BuildId();

struct Replay {
    struct Entry {
        enum class Kind { Input, OpenLevel, OpenScene };
        long frame = 0;
        Kind kind = Kind::Input;
        engine::PlatformEvent input; ///< Kind::Input
        int level = 0;               ///< Kind::OpenLevel
        std::string scene;           ///< Kind::OpenScene
    };

    std::string build;
    std::string args; ///< the recorded command line, for people reading the file
    std::string scene;
    std::optional<double> dt;
    std::optional<std::uint32_t> seed;
    int width = 540;
    int height = 960;
    std::vector<Entry> entries; ///< in frame order
    long endFrame = -1;         ///< -1 until the run has ended
    std::optional<std::uint64_t> hash;

    /// Reads a recording. On failure returns false with "FILE:LINE: what is wrong" in `error`.
    static bool Read(const std::string& path, Replay& replay, std::string& error);
    /// Writes the recording whole (or not at all); returns why it failed, or nothing.
    std::optional<std::string> Write(const std::string& path) const;
};

/// Appends every input event of each frame to a recording, and the levels the machine player
/// opens. Add it after the InputService, so it sees what the input stage applied.
class InputRecorder : public engine::WorldService {
public:
    explicit InputRecorder(Replay& recording);
    ~InputRecorder() override;
    void BeginFrame(engine::World& world) override;

private:
    Replay& recording;
};

/// Plays a recording back: its input events are injected in the frames they were recorded in,
/// and its level openings happen at the end of their frames, as the machine player did them. Add
/// it before the InputService.
class ReplayPlayer : public engine::WorldService {
public:
    explicit ReplayPlayer(const Replay& replay) : replay(replay) {}
    void BeginFrame(engine::World& world) override;
    void EndFrame(engine::World& world) override;

private:
    const Replay& replay;
    std::size_t nextInput = 0;
    std::size_t nextOpen = 0;
};

} // namespace demolition
