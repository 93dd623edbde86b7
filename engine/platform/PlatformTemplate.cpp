// The template of a new target: copy it to Platform<Target>.cpp, fill in every function, and pick
// the file in engine/platform/CMakeLists.txt. It is not compiled. Every function below is needed;
// where the target has no such thing, the comment says what the engine expects instead.
#include "engine/platform/Platform.h"

namespace engine::platform {

void RunFrames(FrameDriver driver) {
    // Call driver.step() once per frame until it returns false, then driver.finished(interrupted).
    // A target whose host owns the loop keeps the driver alive, registers a per-frame callback and
    // returns (and says so in RunFramesBlocks). A target with a way to ask the program to stop
    // (signals, an app lifecycle event) ends the run after the frame under way on the first request.
}

bool RunFramesBlocks() {
    // True when RunFrames returns only after `finished` has run.
}

double NowSeconds() {
    // A steady (never going back) clock in seconds; the start is arbitrary.
}

std::filesystem::path ExecutableFolder(const char* argv0) {
    // The folder holding assets.zip for a run without --assets.
}

std::filesystem::path DefaultDataFolder() {
    // A writable folder that outlives the process (settings, analytics). Where no such place exists,
    // a folder that lasts the session: the settings store warns and keeps its values in memory when
    // it cannot write.
}

bool DisplayAvailable() {
    // Whether a window (or the target's one surface) can be opened.
}

bool ErrorStreamIsTerminal() {
    // Whether standard error reaches a person's terminal; false where nobody watches it.
}

std::int64_t ResidentBytes() {
    // Memory the system holds for the process; 0 if unknown (the --stats lines then show 0).
}

std::int64_t PeakResidentBytes() {
    // The most ResidentBytes has been; 0 if unknown.
}

std::int64_t HeapInUseBytes() {
    // Heap bytes allocated and not freed; 0 if the allocator cannot tell.
}

void ReturnFreedHeapPages() {
    // Trim the heap; nothing if the allocator cannot.
}

void PreferLargePages(void* data, std::size_t bytes) {
    // Large-page advice for a big array; nothing if the system has none.
}

std::optional<std::string> EnvironmentValue(const char* name) {
    // The process environment, or nullopt everywhere if the target has none.
}

} // namespace engine::platform
