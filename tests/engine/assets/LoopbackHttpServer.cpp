/*
 * Serves canned HTTP answers from one background thread. The constructor binds and listens before
 * it starts the thread, which then polls for connections and answers them one after another. The
 * socket helpers are shared with ClosedPort, which needs a port number but no server. The
 * destructor stops and joins the thread before it touches the sockets, so the list of held
 * connections needs no lock.
 */
#include "tests/engine/assets/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Returns a bound socket that the caller must close, and stores its port number. Binding to port 0
// lets the kernel choose a free port, so tests running in parallel do not collide; getsockname
// then tells which one it chose.
int BoundLoopbackSocket(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket() failed");
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("bind() on 127.0.0.1 failed");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

const char* Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Loops because send may accept only part of the data. MSG_NOSIGNAL turns a connection closed by
// the client into an error return instead of a SIGPIPE that would end the test process. On failure
// the rest is dropped.
void SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(std::map<std::string, Route> routes) : routes(std::move(routes)) {
    listener = BoundLoopbackSocket(port);
    if (::listen(listener, 16) != 0) {
        ::close(listener);
        throw std::runtime_error("listen() failed");
    }
    // Started last, when the port and listener are set. Clients may connect as soon as the
    // constructor returns, since the kernel queues them.
    thread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stop = true;
    thread.join();
    for (int fd : hanging) ::close(fd);
    ::close(listener);
}

// The path follows the port directly, so it must begin with "/".
std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

int LoopbackHttpServer::ClosedPort() {
    int port = 0;
    int fd = BoundLoopbackSocket(port);
    ::close(fd);
    return port;
}

void LoopbackHttpServer::Serve() {
    while (!stop) {
        pollfd waiting{listener, POLLIN, 0};
        // The 20 ms timeout bounds how long an idle server takes to notice the stop flag.
        if (::poll(&waiting, 1, 20) <= 0) continue;
        int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) Answer(client);
    }
}

void LoopbackHttpServer::Answer(int client) {
    // A client that connects but sends nothing holds up the thread for about two seconds at most
    // per read.
    timeval timeout{2, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 64 * 1024) {
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // "GET /path HTTP/1.1"
    std::size_t first = request.find(' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4. A
    // malformed request gives an empty path.
    std::size_t second = first == std::string::npos ? first : request.find(' ', first + 1);
    std::string path = second == std::string::npos ? "" : request.substr(first + 1, second - first - 1);

    auto it = routes.find(path);
    Route route = it != routes.end() ? it->second : Route{404, "not here", "", false};
    if (route.hang) {
        // Leaving without closing keeps the client waiting; the destructor closes the socket
        // later.
        hanging.push_back(client);
        return;
    }
    std::string response = "HTTP/1.1 " + std::to_string(route.status) + " " + Reason(route.status) + "\r\n" +
                           "Content-Length: " + std::to_string(route.body.size()) + "\r\n" +
                           "Connection: close\r\n" + route.extraHeaders + "\r\n" + route.body;
    SendAll(client, response);
    ::shutdown(client, SHUT_WR);
    ::close(client);
}
