#pragma once
// Inside the web GET only: the state one request's transfer fills, and the transfer backend the
// build picks: CurlTransfer.cpp natively (libcurl, SendAsync as a blocking job), FetchTransfer.cpp
// in the browser (emscripten's fetch, which is asynchronous by nature). WebRequest.cpp holds what
// is the same for both: the checks of the location, the outcome and the accessors.
#include "engine/assets/WebRequest.h"
#include "engine/jobs/Jobs.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine::detail {

/// Large enough for any model or fragment file, small enough that a hostile or broken server
/// cannot make the game swallow all memory.
constexpr std::size_t MaxWebBodyBytes = 256 * 1024 * 1024;

struct WebTransfer {
    std::string url;
    std::string scheme; ///< lower case; set by AcceptTransfer
    std::atomic<bool> sent{false};
    std::atomic<bool> done{false};
    std::atomic<bool> aborted{false};
    JobHandle job;                       ///< the job of an asynchronous transfer (where it needs one)
    std::shared_ptr<void> backendHandle; ///< what the backend keeps of a transfer under way

    // Written by the transfer, read only once `done` is set.
    WebResult result = WebResult::InProgress;
    std::string error;
    std::vector<std::uint8_t> body;
    long code = 0;

    /// Ends the transfer with `outcome` (the body only stays on success).
    void Finish(WebResult outcome, std::string why) {
        result = outcome;
        error = std::move(why);
        if (outcome != WebResult::Success) body.clear();
        done.store(true, std::memory_order_release);
    }
};

/// Checks the location (http, https or file) and the abort flag; on a refusal the transfer is
/// finished with its reason and false is returned. Every backend calls it before it starts.
bool AcceptTransfer(WebTransfer& transfer);

/// Runs the transfer to its end on the calling thread.
void PerformTransfer(WebTransfer& transfer);
/// Starts the transfer and returns at once; `done` is set when it has ended.
void StartTransfer(WebTransfer& transfer);
/// Waits for a started transfer to end, where the target can wait (natively).
void WaitForTransfer(WebTransfer& transfer);
/// Asks a transfer under way to stop; it ends as "Request aborted".
void AbortTransfer(WebTransfer& transfer);

} // namespace engine::detail
