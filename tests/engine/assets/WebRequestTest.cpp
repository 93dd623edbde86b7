/*
 * These tests send web requests to a loopback server and to local files, and check the result
 * kind, response code, error text and body. A request stays InProgress until it is sent, then
 * finishes either through the blocking Send or through SendAsync followed by polling or Wait.
 * Failures are reported through the request's result and error, not by exceptions. Each server is
 * declared before the requests that use it, so it outlives them.
 */
#include "engine/assets/WebRequest.h"

#include "tests/engine/assets/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

using engine::WebRequest;
using engine::WebResult;

// The explicit length keeps the zero byte inside the text; without it the string would end after
// "VOX ".
const std::string kBody("VOX \x00\x01\x02\r\n\xff", 11);

// Polls the way a timed sequence does, once per "frame", with a generous cap so a fault fails
// the test instead of hanging it.
bool PollUntilDone(const WebRequest& request) {
    // Gives up after 2000 rounds of 5 ms, at least ten seconds, and the return value then tells
    // the caller that the request is still unfinished.
    for (int frame = 0; frame < 2000 && !request.IsDone(); ++frame)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return request.IsDone();
}

// Each case pairs a route with the outcome it must give. The kinds differ by where things failed:
// an HTTP error status is a ProtocolError, an undecodable body is a DataProcessingError despite
// its 200, and a forbidden redirect is a ConnectionError that keeps the 302 as its code.
TEST(WebRequest, HttpResultsFromALoopbackServer) {
    LoopbackHttpServer server({
        {"/model.vox", {200, kBody, "", false}},
        {"/missing", {404, "<html>not found</html>", "", false}},
        {"/broken", {500, "oops", "", false}},
        // Claims gzip but is not: decoding must fail, not hand over garbage.
        {"/bad-gzip", {200, "definitely not gzip data", "Content-Encoding: gzip\r\n", false}},
        {"/moved", {302, "", "Location: /model.vox\r\n", false}},
        // A redirect must never reach the local disk.
        {"/to-disk", {302, "", "Location: file:///etc/hostname\r\n", false}},
    });
    struct Case {
        const char* path;
        WebResult result;
        long code;
        const char* errorPart;
    };
    const Case cases[] = {
        {"/model.vox", WebResult::Success, 200, ""},
        {"/moved", WebResult::Success, 200, ""},
        {"/missing", WebResult::ProtocolError, 404, "404 Not Found"},
        {"/broken", WebResult::ProtocolError, 500, "500"},
        {"/bad-gzip", WebResult::DataProcessingError, 200, "decode"},
        {"/to-disk", WebResult::ConnectionError, 302, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WebRequest request = WebRequest::Get(server.Url(c.path));
        EXPECT_EQ(request.result(), WebResult::InProgress) << "not sent yet";
        request.Send();
        ASSERT_TRUE(request.IsDone());
        EXPECT_EQ(request.result(), c.result) << request.error();
        EXPECT_EQ(request.responseCode(), c.code);
        // An empty fragment is found in any string, so cases without a fixed wording pass here and
        // are checked further below.
        EXPECT_NE(request.error().find(c.errorPart), std::string::npos) << request.error();
        if (c.result == WebResult::Success) {
            EXPECT_TRUE(request.error().empty()) << request.error();
            // The "/moved" case also has to deliver the model's bytes, which shows that the
            // redirect was followed to its target.
            EXPECT_EQ(request.text(), kBody);
            EXPECT_EQ(request.bytes().size(), kBody.size());
        } else {
            EXPECT_FALSE(request.error().empty());
            EXPECT_TRUE(request.bytes().empty()) << "an error page is not the asset";
        }
    }
}

// Covers the asynchronous path: a repeated send, polling to the end, and a move while the transfer
// is running.
TEST(WebRequest, AsyncRequestIsPolledToItsEnd) {
    LoopbackHttpServer server({{"/model.vox", {200, kBody, "", false}}});
    WebRequest request = WebRequest::Get(server.Url("/model.vox"));
    request.SendAsync();
    request.SendAsync(); // a request is sent once
    ASSERT_TRUE(PollUntilDone(request));
    EXPECT_EQ(request.result(), WebResult::Success) << request.error();
    EXPECT_EQ(request.text(), kBody);

    // Moving a request in flight keeps it working.
    WebRequest moved = WebRequest::Get(server.Url("/model.vox"));
    moved.SendAsync();
    // From here only the new holder is used. The running transfer must not depend on the address
    // of the object that started it.
    WebRequest holder = std::move(moved);
    holder.Wait();
    EXPECT_EQ(holder.result(), WebResult::Success) << holder.error();
}

// The route never answers, so only the abort can end the transfer. If it had no effect, Wait would
// block.
TEST(WebRequest, AbortEndsAHangingTransfer) {
    LoopbackHttpServer server({{"/never", {200, "", "", true}}});
    WebRequest request = WebRequest::Get(server.Url("/never"));
    request.SendAsync();
    // Gives the transfer time to connect, so the abort hits a request that is really waiting for
    // an answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(request.IsDone());
    request.Abort();
    request.Wait();
    EXPECT_EQ(request.result(), WebResult::ConnectionError);
    EXPECT_NE(request.error().find("aborted"), std::string::npos) << request.error();

    // Dropping a request in flight must not leave its thread behind or crash.
    {
        // The request is destroyed at the end of this block while the server is still holding the
        // connection. Its destructor therefore has to end the transfer itself and cannot rely on
        // the server closing.
        WebRequest dropped = WebRequest::Get(server.Url("/never"));
        dropped.SendAsync();
    }
}

// The port was bound and released again, so nothing accepts the connection. With no HTTP answer at
// all, the response code stays 0.
TEST(WebRequest, RefusedConnectionIsAConnectionError) {
    WebRequest request =
        WebRequest::Get("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/x");
    request.Send();
    EXPECT_EQ(request.result(), WebResult::ConnectionError);
    EXPECT_FALSE(request.error().empty());
    EXPECT_EQ(request.responseCode(), 0);
    EXPECT_TRUE(request.bytes().empty());
}

TEST(WebRequest, FileLocations) {
    testing_support::TempFolder temp;
    // The spaces in both the folder and file names are there to test the escaping: "tower 1.vox"
    // must become "tower%201.vox" in the URL and be decoded again when read.
    std::filesystem::path file = temp.Path() / "models dir" / "tower 1.vox";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << kBody;

    std::string url = WebRequest::FileUrl(file);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
    EXPECT_NE(url.find("tower%201.vox"), std::string::npos) << url;
    WebRequest request = WebRequest::Get(url);
    request.Send();
    EXPECT_EQ(request.result(), WebResult::Success) << request.error();
    EXPECT_EQ(request.text(), kBody);

    WebRequest missing = WebRequest::Get(WebRequest::FileUrl(temp.Path() / "absent.vox"));
    missing.Send();
    EXPECT_EQ(missing.result(), WebResult::ConnectionError);
    EXPECT_FALSE(missing.error().empty());

    // A folder is not an empty file.
    WebRequest folder = WebRequest::Get(WebRequest::FileUrl(file.parent_path()));
    folder.Send();
    EXPECT_EQ(folder.result(), WebResult::ConnectionError);
    EXPECT_NE(folder.error().find("folder"), std::string::npos) << folder.error();
}

// Creating a request with a bad URL does not fail; the refusal shows after Send. The message
// quotes the scheme, or says there is none, as with a bare host and path.
TEST(WebRequest, OnlyHttpHttpsAndFileSchemesAreAllowed) {
    const std::pair<const char*, const char*> cases[] = {
        {"ftp://127.0.0.1/model.vox", "\"ftp\""},
        {"gopher://127.0.0.1/", "\"gopher\""},
        {"scp://127.0.0.1/etc/passwd", "\"scp\""},
        {"127.0.0.1/model.vox", "no scheme"},
        {"", "no scheme"},
    };
    for (const auto& [url, part] : cases) {
        SCOPED_TRACE(url);
        WebRequest request = WebRequest::Get(url);
        request.Send();
        EXPECT_EQ(request.result(), WebResult::ConnectionError);
        EXPECT_NE(request.error().find(part), std::string::npos) << request.error();
    }
}

TEST(WebRequest, ResultNamesAreTheKindNames) {
    EXPECT_STREQ(engine::WebResultName(WebResult::Success), "Success");
    EXPECT_STREQ(engine::WebResultName(WebResult::ConnectionError), "ConnectionError");
    EXPECT_STREQ(engine::WebResultName(WebResult::ProtocolError), "ProtocolError");
    EXPECT_STREQ(engine::WebResultName(WebResult::DataProcessingError), "DataProcessingError");
    EXPECT_STREQ(engine::WebResultName(WebResult::InProgress), "InProgress");
}

} // namespace
