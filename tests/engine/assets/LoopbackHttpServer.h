#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for web request tests: it answers
// each GET from a fixed table of routes on its own thread, one connection at a time.
//
//   LoopbackHttpServer server({{"/a", {200, "hello"}}, {"/gone", {404, "no"}}});
//   auto request = engine::WebRequest::Get(server.Url("/a"));
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer {
public:
    /// One canned answer. `hang` keeps the connection open without answering (until the server stops).
    struct Route {
        int status = 200;
        std::string body;
        std::string extraHeaders; ///< full header lines, each ending in "\r\n"
        bool hang = false;
    };

    explicit LoopbackHttpServer(std::map<std::string, Route> routes);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    /// "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;
    int Port() const { return port; }

    /// A loopback port that nothing listens on (bound, then closed at once).
    static int ClosedPort();

private:
    void Serve();
    void Answer(int client);

    std::map<std::string, Route> routes;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::vector<int> hanging;
    std::thread thread;
};
