#pragma once
// One GET of a location (http://, https:// or file://), read whole into memory. Send() blocks;
// SendAsync() runs the transfer as a blocking job (engine::jobs) so a timed sequence can poll
// IsDone() once per frame and read the outcome afterwards.
//
//   engine::WebRequest request = engine::WebRequest::Get("http://127.0.0.1:8080/models/tower.vox");
//   request.SendAsync();
//   co_await engine::WaitUntil([&] { return request.IsDone(); });
//   if (request.result() != engine::WebResult::Success)
//       engine::Log::Error("Error loading web request: " +
//       std::string(engine::WebResultName(request.result())) +
//                          ", " + request.error(), this);
//   else
//       bytes = request.bytes();
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

namespace detail {
struct WebTransfer;
}

/// Outcome of a request. InProgress until the transfer has ended (also before it is sent).
enum class WebResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

/// The kind's own name ("Success", "ConnectionError", ...), as log lines print it.
const char* WebResultName(WebResult result);

class WebRequest {
public:
    /// A request for `url`, not yet sent. Only the http, https and file schemes are allowed.
    static WebRequest Get(std::string url);
    /// The file:// location of a local file (made absolute, unsafe characters percent-encoded).
    static std::string FileUrl(const std::filesystem::path& file);

    WebRequest(WebRequest&&) noexcept;
    WebRequest& operator=(WebRequest&&) noexcept;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    /// Aborts a transfer still running and waits for its job to stop.
    ~WebRequest();

    /// Runs the transfer to its end on the calling thread. A request is sent once; later calls do nothing.
    void Send();
    /// Starts the transfer as a job off the compute workers and returns at once (with the inline job
    /// backend the transfer has ended by then). Sent once, as Send().
    void SendAsync();
    /// True once the transfer has ended (any result). Never waits.
    bool IsDone() const;
    /// Waits for a transfer started by SendAsync() to end (returns at once if it has or was never sent).
    void Wait();
    /// Stops a running transfer; it ends as a ConnectionError saying it was aborted.
    void Abort();

    /// The outcome; InProgress until IsDone().
    WebResult result() const;
    /// What went wrong, empty on success and while in progress.
    const std::string& error() const;
    /// The body on success; empty otherwise, so an error page is never taken for the asset.
    const std::vector<std::uint8_t>& bytes() const;
    /// The body as text (bytes unchanged); empty unless the request succeeded.
    std::string text() const;
    /// The last HTTP status (after redirects); 0 for file:// and when no response came.
    long responseCode() const;
    /// The location as given to Get().
    const std::string& url() const;

private:
    explicit WebRequest(std::string url);
    std::unique_ptr<detail::WebTransfer> state;
};

} // namespace engine
