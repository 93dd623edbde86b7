// Every benchmark program runs with the heap set up as the game sets it at start-up (big blocks on
// pages of their own, handed back when freed), so that the page faults and the memory a bench
// shows are the ones a player's process has. Linked into each bench by bench/CMakeLists.txt; the
// setting is made before main, ahead of any worker thread and any big allocation.
#include "engine/core/SystemHeap.h"

namespace {

[[maybe_unused]] const bool heapConfigured = [] {
    engine::SystemHeap::Configure();
    return true;
}();

} // namespace
