// The browser's web GET: emscripten's fetch (the page's own fetch()), asynchronous by nature. The
// page cannot block, so Send() and Wait() cannot either: Send() starts the transfer like SendAsync()
// and the caller polls IsDone() as it would anyway. file:// names no file the page may read.
#include "engine/assets/detail/WebTransfer.h"

#include <emscripten/fetch.h>

#include <cstring>
#include <memory>

namespace engine::detail {

namespace {

/// Outlives the request when the page answers after the request has gone: the callbacks then find
/// no transfer and only close the fetch.
struct FetchLink {
    WebTransfer* transfer = nullptr;
};

void Finished(emscripten_fetch_t* fetch, bool succeeded) {
    auto* link = static_cast<std::shared_ptr<FetchLink>*>(fetch->userData);
    if (WebTransfer* transfer = (*link)->transfer) {
        transfer->code = fetch->status;
        if (transfer->aborted.load()) {
            transfer->Finish(WebResult::ConnectionError, "Request aborted");
        } else if (!succeeded && fetch->status == 0) {
            transfer->Finish(WebResult::ConnectionError, "Couldn't connect to \"" + transfer->url + "\"");
        } else if (fetch->status >= 400) {
            transfer->Finish(WebResult::ProtocolError,
                             std::string("HTTP ") + std::to_string(fetch->status) + " " + fetch->statusText);
        } else if (fetch->numBytes > MaxWebBodyBytes) {
            transfer->Finish(WebResult::DataProcessingError, "Response body larger than the 256 MiB limit");
        } else {
            const auto* data = reinterpret_cast<const std::uint8_t*>(fetch->data);
            transfer->body.assign(data, data + fetch->numBytes);
            transfer->Finish(WebResult::Success, {});
        }
        transfer->backendHandle.reset();
    }
    delete link;
    emscripten_fetch_close(fetch);
}

void OnSuccess(emscripten_fetch_t* fetch) {
    Finished(fetch, true);
}
void OnError(emscripten_fetch_t* fetch) {
    Finished(fetch, false);
}

} // namespace

void PerformTransfer(WebTransfer& transfer) {
    StartTransfer(transfer);
}

void StartTransfer(WebTransfer& transfer) {
    if (!AcceptTransfer(transfer)) return;
    if (transfer.scheme == "file") {
        transfer.Finish(WebResult::ConnectionError,
                        "Couldn't read \"" + transfer.url + "\": the browser reads no file:// locations");
        return;
    }
    auto link = std::make_shared<FetchLink>(FetchLink{&transfer});
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = &OnSuccess;
    attr.onerror = &OnError;
    attr.userData = new std::shared_ptr<FetchLink>(link); // the callbacks delete it
    transfer.backendHandle = link;
    emscripten_fetch(&attr, transfer.url.c_str());
}

void WaitForTransfer(WebTransfer& transfer) {
    // Nothing can wait on the page's thread; a request that goes while its fetch runs unlinks it.
    if (auto link = std::static_pointer_cast<FetchLink>(transfer.backendHandle)) link->transfer = nullptr;
    transfer.backendHandle.reset();
}

void AbortTransfer(WebTransfer& transfer) {
    // The answer, whenever it comes, is taken for an abort; a request going away unlinks itself.
    (void)transfer;
}

} // namespace engine::detail
