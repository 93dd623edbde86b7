#pragma once
// What the engine needs from the system it runs on, in one place: who drives the frames, the clock,
// where the packed assets and the player's data live, whether a display exists, what the process
// uses, hints to the heap, and the environment. Every other folder asks here instead of calling the
// system itself. One source file per target implements it (PlatformLinux.cpp natively,
// PlatformEmscripten.cpp in the browser); PlatformTemplate.cpp lists what a new port must supply.
//
//   engine::platform::RunFrames({.step = [&] { return loop.Step(world); },
//                                .finished = [&](bool interrupted) { loop.Finish(world, interrupted); }});
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace engine::platform {

// --- Frames -------------------------------------------------------------------------------------

struct FrameDriver {
    /// Runs one frame; false ends the run.
    std::function<bool()> step;
    /// Runs once after the last frame; `interrupted` when the user (or a supervisor) asked to stop.
    std::function<void(bool interrupted)> finished;
};

/// Calls `step` frame after frame until it returns false or the run is interrupted, then
/// `finished`. Natively this is a plain loop on the calling thread that returns after `finished`:
/// the first Ctrl-C or SIGTERM ends the run after the frame under way, a second one ends the process
/// at once. Where the host owns the loop (the browser calls us once per display frame) it returns
/// at once and `finished` runs from the host's last callback.
void RunFrames(FrameDriver driver);

/// True when RunFrames returns only after the last frame (natively); false where it returns at once.
bool RunFramesBlocks();

// --- Clock --------------------------------------------------------------------------------------

/// Seconds on a steady clock with an arbitrary start; only differences mean anything.
double NowSeconds();

// --- Places -------------------------------------------------------------------------------------

/// The folder of the running program, for the packed assets beside it. `argv0` is the fallback
/// where the system cannot name the program's own file.
std::filesystem::path ExecutableFolder(const char* argv0);

/// Where the game keeps the player's data when no --data-dir is given: $XDG_DATA_HOME/voxel-demolition
/// when that is absolute, else ~/.local/share/voxel-demolition (the home from HOME, or the user
/// database), else a folder in the temporary directory.
std::filesystem::path DefaultDataFolder();

/// True when a window can be opened (natively: DISPLAY or WAYLAND_DISPLAY is set).
bool DisplayAvailable();

/// True when the error stream is a terminal a person watches (where a long job shows progress).
bool ErrorStreamIsTerminal();

// --- Process figures ------------------------------------------------------------------------------

/// Resident set size in bytes; 0 where the system does not tell.
std::int64_t ResidentBytes();
/// The peak of the resident set size in bytes; 0 where the system does not tell.
std::int64_t PeakResidentBytes();
/// Heap bytes handed out and not freed (small blocks and blocks mapped on their own); 0 where the
/// allocator does not tell.
std::int64_t HeapInUseBytes();

// --- Heap hints ---------------------------------------------------------------------------------
// Advice only: a target that cannot follow one works the same, only with other memory figures.

/// Hands the free pages inside the heaps (every thread's) back to the system.
void ReturnFreedHeapPages();
/// Asks for large pages under [data, data + bytes), for big arrays walked in full.
void PreferLargePages(void* data, std::size_t bytes);

// --- Environment --------------------------------------------------------------------------------

/// The value of the environment variable `name`; empty when unset (or empty).
std::optional<std::string> EnvironmentValue(const char* name);

} // namespace engine::platform
