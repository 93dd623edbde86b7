/*
 * Runs one GET through a heap-allocated transfer record that the request owns and lends by
 * reference to the functions in detail. Send, SendAsync and Abort compete for the record's sent
 * flag, so the transfer starts at most once. The outcome accessors go through IsDone and give
 * neutral values until the transfer has ended. A moved-from request holds no record, and its
 * methods treat that as nothing to do or nothing to report.
 */
#include "engine/assets/WebRequest.h"

#include "engine/assets/detail/WebTransfer.h"

#include <cctype>

namespace engine {

namespace {

// The accessors return references, so their empty answers need objects that outlive the call.
const std::vector<std::uint8_t> NoBytes;
const std::string NoText;

std::string SchemeOf(std::string_view url) {
    std::size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

} // namespace

// When this returns false, the transfer has already been finished with its error. The abort flag
// is checked last, so an unusable URL is reported as such even after an abort.
bool detail::AcceptTransfer(WebTransfer& transfer) {
    const std::string& url = transfer.url;
    transfer.scheme = SchemeOf(url);
    const std::string& scheme = transfer.scheme;
    if (scheme.empty()) {
        transfer.Finish(WebResult::ConnectionError,
                        "Malformed URL \"" + url + "\": no scheme (use http://, https:// or file://)");
        return false;
    }
    if (scheme != "http" && scheme != "https" && scheme != "file") {
        transfer.Finish(WebResult::ConnectionError, "Unsupported protocol \"" + scheme + "\" in \"" + url +
                                                        "\" (only http, https and file are allowed)");
        return false;
    }
    if (transfer.aborted.load()) {
        transfer.Finish(WebResult::ConnectionError, "Request aborted");
        return false;
    }
    return true;
}

const char* WebResultName(WebResult result) {
    switch (result) {
    case WebResult::InProgress:
        return "InProgress";
    case WebResult::Success:
        return "Success";
    case WebResult::ConnectionError:
        return "ConnectionError";
    case WebResult::ProtocolError:
        return "ProtocolError";
    case WebResult::DataProcessingError:
        return "DataProcessingError";
    }
    return "Unknown";
}

// The URL is stored unchecked; AcceptTransfer judges it later.
WebRequest::WebRequest(std::string url) : state(std::make_unique<detail::WebTransfer>()) {
    state->url = std::move(url);
}

WebRequest WebRequest::Get(std::string url) {
    return WebRequest(std::move(url));
}

std::string WebRequest::FileUrl(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    std::string path = (ec ? file : absolute.lexically_normal()).generic_string();
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High four bits first, then the low four: a space, 0x20, becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

WebRequest::WebRequest(WebRequest&&) noexcept = default;

WebRequest& WebRequest::operator=(WebRequest&& other) noexcept {
    if (this != &other) {
        // The old transfer must end before its record is freed by the assignment, since a running
        // job may still use it.
        Abort();
        Wait();
        state = std::move(other.state);
    }
    return *this;
}

WebRequest::~WebRequest() {
    if (!state) return;
    Abort();
    Wait();
}

void WebRequest::Send() {
    // Testing and setting in one step lets only the first caller through.
    if (!state || state->sent.exchange(true)) return;
    detail::PerformTransfer(*state);
}

void WebRequest::SendAsync() {
    if (!state || state->sent.exchange(true)) return;
    detail::StartTransfer(*state);
}

bool WebRequest::IsDone() const {
    return state && state->done.load(std::memory_order_acquire);
}

void WebRequest::Wait() {
    if (state) detail::WaitForTransfer(*state);
}

void WebRequest::Abort() {
    // An ended transfer keeps its outcome; aborting it changes nothing.
    if (!state || state->done.load(std::memory_order_acquire)) return;
    state->aborted.store(true);
    // Never sent: it ends here; otherwise the transfer notices the flag.
    if (!state->sent.exchange(true))
        state->Finish(WebResult::ConnectionError, "Request aborted");
    else
        detail::AbortTransfer(*state);
}

WebResult WebRequest::result() const {
    return IsDone() ? state->result : WebResult::InProgress;
}

const std::string& WebRequest::error() const {
    return IsDone() ? state->error : NoText;
}

const std::vector<std::uint8_t>& WebRequest::bytes() const {
    return IsDone() ? state->body : NoBytes;
}

std::string WebRequest::text() const {
    const auto& body = bytes();
    return std::string(body.begin(), body.end());
}

long WebRequest::responseCode() const {
    return IsDone() ? state->code : 0;
}

// Readable before the transfer ends, because the URL is set at construction.
const std::string& WebRequest::url() const {
    return state ? state->url : NoText;
}

} // namespace engine
