// The browser target (emscripten). The page owns the loop: RunFrames hands the step to the
// browser's animation frames and returns; there are no signals, no /proc and no display to probe.
#include "engine/platform/Platform.h"

#include <emscripten/emscripten.h>
#include <emscripten/heap.h>

#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <memory>

namespace engine::platform {

namespace {
/// Kept alive from RunFrames until the frame that ends the run; the browser calls back with it.
std::unique_ptr<FrameDriver> running;

void OneFrame(void*) {
    if (!running) return;
    if (running->step()) return;
    emscripten_cancel_main_loop();
    // The driver may be the last owner of what `finished` touches: let it go only afterwards.
    std::unique_ptr<FrameDriver> ending = std::move(running);
    ending->finished(false);
}
} // namespace

void RunFrames(FrameDriver driver) {
    running = std::make_unique<FrameDriver>(std::move(driver));
    // 0 frames per second: follow the display (requestAnimationFrame); false: return to the caller
    // instead of unwinding its stack, so that what it owns stays alive only if it was made to last.
    emscripten_set_main_loop_arg(&OneFrame, nullptr, 0, false);
}

bool RunFramesBlocks() {
    return false;
}

double NowSeconds() {
    return emscripten_get_now() / 1000.0;
}

std::filesystem::path ExecutableFolder(const char*) {
    // The page preloads the packed assets at the root of the virtual file system.
    return "/";
}

std::filesystem::path DefaultDataFolder() {
    // Mounted by the page (IndexedDB-backed) before the game starts.
    return "/data/voxel-demolition";
}

bool DisplayAvailable() {
    return true; // the page's canvas
}

bool ErrorStreamIsTerminal() {
    return false; // the browser's console
}

std::int64_t ResidentBytes() {
    return static_cast<std::int64_t>(emscripten_get_heap_size());
}

std::int64_t PeakResidentBytes() {
    return static_cast<std::int64_t>(emscripten_get_heap_size()); // the heap only grows
}

std::int64_t HeapInUseBytes() {
    const struct mallinfo info = mallinfo();
    return static_cast<std::int64_t>(info.uordblks);
}

void ReturnFreedHeapPages() {}

void PreferLargePages(void*, std::size_t) {}

std::optional<std::string> EnvironmentValue(const char* name) {
    // emscripten's environment comes from Module.ENV, which the page may fill.
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

} // namespace engine::platform
