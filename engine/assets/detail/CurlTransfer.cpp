// The native web GET: libcurl on the calling thread, or as a blocking job for SendAsync.
#include "engine/assets/detail/WebTransfer.h"

#include <curl/curl.h>

#include <cctype>
#include <filesystem>
#include <mutex>
#include <new>
#include <string_view>

namespace engine::detail {

namespace {

constexpr long ConnectTimeoutSeconds = 10;
constexpr long TotalTimeoutSeconds = 60;

void EnsureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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

/// What one curl transfer keeps beside the request's state while it runs.
struct CurlSession {
    WebTransfer& transfer;
    std::string statusLine;
    bool bodyTooLarge = false;

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<CurlSession*>(user);
        auto& body = self->transfer.body;
        size_t n = size * count;
        if (body.size() + n > MaxWebBodyBytes) {
            self->bodyTooLarge = true;
            return 0; // makes curl stop with a write error
        }
        try {
            body.insert(body.end(), data, data + n);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        return n;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<CurlSession*>(user);
        size_t n = size * count;
        std::string_view line(data, n);
        // Keep the status line of the last response (redirects bring several).
        if (line.starts_with("HTTP/")) self->statusLine = Trimmed(line);
        return n;
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<CurlSession*>(user)->transfer.aborted.load(std::memory_order_relaxed) ? 1 : 0;
    }
};

} // namespace

void PerformTransfer(WebTransfer& transfer) {
    if (!AcceptTransfer(transfer)) return;
    const std::string& url = transfer.url;
    EnsureCurl();
    if (transfer.scheme == "file" && NamesAFolder(url)) {
        // libcurl reads a folder as an empty file; that would pass for an empty asset.
        transfer.Finish(WebResult::ConnectionError,
                        "Couldn't read \"" + url + "\": it is a folder, not a file");
        return;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        transfer.Finish(WebResult::ConnectionError,
                        "Cannot start a web request (libcurl failed to initialise)");
        return;
    }
    CurlSession session{transfer};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A redirect never leads to the local disk.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, TotalTimeoutSeconds);
    // Signals cannot be used for timeouts on a worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Accept every compression libcurl can decode; a body that fails to decode is reported.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxWebBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlSession::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &session);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlSession::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &session);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlSession::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &session);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode outcome = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.code);
    curl_easy_cleanup(curl);

    std::string detail = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(outcome));
    switch (outcome) {
    case CURLE_OK:
        if (transfer.scheme != "file" && transfer.code >= 400) {
            transfer.Finish(WebResult::ProtocolError, session.statusLine.empty()
                                                          ? "HTTP error " + std::to_string(transfer.code)
                                                          : session.statusLine);
        } else {
            transfer.Finish(WebResult::Success, {});
        }
        return;
    case CURLE_ABORTED_BY_CALLBACK:
        transfer.Finish(WebResult::ConnectionError, "Request aborted");
        return;
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
        if (session.bodyTooLarge || outcome == CURLE_FILESIZE_EXCEEDED)
            transfer.Finish(WebResult::DataProcessingError, "Response body larger than the 256 MiB limit");
        else
            transfer.Finish(WebResult::DataProcessingError, "Cannot store the response body: " + detail);
        return;
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_OUT_OF_MEMORY:
        transfer.Finish(WebResult::DataProcessingError, "Cannot decode the response: " + detail);
        return;
    default:
        transfer.Finish(WebResult::ConnectionError, detail);
        return;
    }
}

void StartTransfer(WebTransfer& transfer) {
    // The transfer lives on the heap until the request has waited for this job (its destructor).
    WebTransfer* running = &transfer;
    try {
        transfer.job = jobs::ScheduleBlocking([running] { PerformTransfer(*running); });
    } catch (const std::exception& e) {
        transfer.Finish(WebResult::ConnectionError, std::string("Cannot start the request: ") + e.what());
    }
}

void WaitForTransfer(WebTransfer& transfer) {
    transfer.job.Wait();
}

void AbortTransfer(WebTransfer&) {
    // The transfer notices the flag at its next progress call.
}

} // namespace engine::detail
