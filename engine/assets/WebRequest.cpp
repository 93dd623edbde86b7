#include "engine/assets/WebRequest.h"

#include "engine/jobs/Jobs.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

namespace engine {

namespace {

// Large enough for any model or fragment file, small enough that a hostile or broken server
// cannot make the game swallow all memory.
constexpr curl_off_t kMaxBodyBytes = 256 * 1024 * 1024;
constexpr long kConnectTimeoutSeconds = 10;
constexpr long kTotalTimeoutSeconds = 60;

const std::vector<std::uint8_t> kNoBytes;
const std::string kNoText;

void EnsureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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

std::string Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    return std::string(text);
}

bool NamesAFolder(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return false;
    bool folder = false;
    char* path = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PATH, &path, CURLU_URLDECODE) == CURLUE_OK && path) {
        std::error_code ec;
        folder = std::filesystem::is_directory(path, ec);
    }
    curl_free(path);
    curl_url_cleanup(parsed);
    return folder;
}

} // namespace

struct WebRequest::State {
    std::string url;
    std::atomic<bool> sent{false};
    std::atomic<bool> done{false};
    std::atomic<bool> aborted{false};
    JobHandle transfer; ///< the SendAsync job; empty after Send()

    // Written by the transfer, read only once `done` is set.
    WebResult result = WebResult::InProgress;
    std::string error;
    std::vector<std::uint8_t> body;
    long code = 0;
    std::string statusLine;
    bool bodyTooLarge = false;

    void Finish(WebResult outcome, std::string why) {
        result = outcome;
        error = std::move(why);
        if (outcome != WebResult::Success) body.clear();
        done.store(true, std::memory_order_release);
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<State*>(user);
        size_t n = size * count;
        if (self->body.size() + n > static_cast<size_t>(kMaxBodyBytes)) {
            self->bodyTooLarge = true;
            return 0; // makes curl stop with a write error
        }
        try {
            self->body.insert(self->body.end(), data, data + n);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        return n;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<State*>(user);
        size_t n = size * count;
        std::string_view line(data, n);
        // Keep the status line of the last response (redirects bring several).
        if (line.starts_with("HTTP/")) self->statusLine = Trimmed(line);
        return n;
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<State*>(user)->aborted.load(std::memory_order_relaxed) ? 1 : 0;
    }

    void Run() {
        std::string scheme = SchemeOf(url);
        if (scheme.empty()) {
            Finish(WebResult::ConnectionError,
                   "Malformed URL \"" + url + "\": no scheme (use http://, https:// or file://)");
            return;
        }
        if (scheme != "http" && scheme != "https" && scheme != "file") {
            Finish(WebResult::ConnectionError, "Unsupported protocol \"" + scheme + "\" in \"" + url +
                                                   "\" (only http, https and file are allowed)");
            return;
        }
        if (aborted.load()) {
            Finish(WebResult::ConnectionError, "Request aborted");
            return;
        }
        EnsureCurl();
        if (scheme == "file" && NamesAFolder(url)) {
            // libcurl reads a folder as an empty file; that would pass for an empty asset.
            Finish(WebResult::ConnectionError, "Couldn't read \"" + url + "\": it is a folder, not a file");
            return;
        }
        CURL* curl = curl_easy_init();
        if (!curl) {
            Finish(WebResult::ConnectionError, "Cannot start a web request (libcurl failed to initialise)");
            return;
        }
        char errorBuffer[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
        // A redirect never leads to the local disk.
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
        // Signals cannot be used for timeouts on a worker thread.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // Accept every compression libcurl can decode; a body that fails to decode is reported.
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, kMaxBodyBytes);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &State::OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &State::OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &State::OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

        CURLcode outcome = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        curl_easy_cleanup(curl);

        std::string detail =
            errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(outcome));
        switch (outcome) {
        case CURLE_OK:
            if (scheme != "file" && code >= 400) {
                Finish(WebResult::ProtocolError,
                       statusLine.empty() ? "HTTP error " + std::to_string(code) : statusLine);
            } else {
                Finish(WebResult::Success, {});
            }
            return;
        case CURLE_ABORTED_BY_CALLBACK:
            Finish(WebResult::ConnectionError, "Request aborted");
            return;
        case CURLE_WRITE_ERROR:
        case CURLE_FILESIZE_EXCEEDED:
            if (bodyTooLarge || outcome == CURLE_FILESIZE_EXCEEDED)
                Finish(WebResult::DataProcessingError, "Response body larger than the 256 MiB limit");
            else
                Finish(WebResult::DataProcessingError, "Cannot store the response body: " + detail);
            return;
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_OUT_OF_MEMORY:
            Finish(WebResult::DataProcessingError, "Cannot decode the response: " + detail);
            return;
        default:
            Finish(WebResult::ConnectionError, detail);
            return;
        }
    }
};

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

WebRequest::WebRequest(std::string url) : state(std::make_unique<State>()) {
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
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

WebRequest::WebRequest(WebRequest&&) noexcept = default;

WebRequest& WebRequest::operator=(WebRequest&& other) noexcept {
    if (this != &other) {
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
    if (!state || state->sent.exchange(true)) return;
    state->Run();
}

void WebRequest::SendAsync() {
    if (!state || state->sent.exchange(true)) return;
    State* running = state.get(); // the state lives on the heap, so moving the request keeps it valid
    try {
        // The request waits for this job before its state goes (Wait, in the destructor).
        state->transfer = jobs::ScheduleBlocking([running] { running->Run(); });
    } catch (const std::exception& e) {
        running->Finish(WebResult::ConnectionError, std::string("Cannot start the request: ") + e.what());
    }
}

bool WebRequest::IsDone() const {
    return state && state->done.load(std::memory_order_acquire);
}

void WebRequest::Wait() {
    if (state) state->transfer.Wait();
}

void WebRequest::Abort() {
    if (!state || state->done.load(std::memory_order_acquire)) return;
    state->aborted.store(true);
    // Never sent: it ends here; otherwise the transfer notices the flag at its next progress call.
    if (!state->sent.exchange(true)) state->Finish(WebResult::ConnectionError, "Request aborted");
}

WebResult WebRequest::result() const {
    return IsDone() ? state->result : WebResult::InProgress;
}

const std::string& WebRequest::error() const {
    return IsDone() ? state->error : kNoText;
}

const std::vector<std::uint8_t>& WebRequest::bytes() const {
    return IsDone() ? state->body : kNoBytes;
}

std::string WebRequest::text() const {
    const auto& body = bytes();
    return std::string(body.begin(), body.end());
}

long WebRequest::responseCode() const {
    return IsDone() ? state->code : 0;
}

const std::string& WebRequest::url() const {
    return state ? state->url : kNoText;
}

} // namespace engine
