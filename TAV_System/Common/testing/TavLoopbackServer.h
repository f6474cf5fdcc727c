#pragma once

// A small HTTP/1.1 server for tests, bound to 127.0.0.1 on a port the system
// picks. Every connection is served on its own thread by a handler the test
// gives; each answer closes its connection. The server is bounded: at most
// kMaxConnections connections, 5 s to receive a request, and a stalled answer
// waits at most until Stop (or 10 s).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <zlib.h>

namespace tavtest {

struct HttpRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;

    std::string Header(const std::string& lowerName) const
    {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct HttpReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Send nothing and keep the connection open until the server stops.
    bool stall = false;
    // Send the headers and this many body bytes, then stall.
    int stallAfterBytes = -1;
    // Leave Content-Length out (the body ends when the connection closes).
    bool noContentLength = false;
};

using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

// gzip-wrapped deflate of a text.
inline std::string Gzip(const std::string& text)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

class LoopbackServer {
public:
    static constexpr int kMaxConnections = 256;

    explicit LoopbackServer(HttpHandler handler) : m_handler(std::move(handler))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_listen, 64);
        socklen_t length = sizeof(address);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }

    ~LoopbackServer() { Stop(); }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path = "/") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    std::vector<HttpRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    size_t RequestCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests.size();
    }
    // Waits (boundedly) until n requests have arrived.
    bool WaitForRequests(size_t n, int maxMilliseconds = 5000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(maxMilliseconds),
                                  [&] { return m_requests.size() >= n; });
    }

    void Stop()
    {
        if (m_stopped.exchange(true))
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        if (m_acceptor.joinable())
            m_acceptor.join();
        ::close(m_listen);
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            workers.swap(m_workers);
        }
        for (std::thread& worker : workers)
            worker.join();
    }

private:
    void AcceptLoop()
    {
        int accepted = 0;
        while (accepted < kMaxConnections) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stopping)
                    return;
            }
            pollfd descriptor{m_listen, POLLIN, 0};
            if (::poll(&descriptor, 1, 20) <= 0)
                continue;
            const int connection = ::accept(m_listen, nullptr, nullptr);
            if (connection < 0)
                continue;
            ++accepted;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_workers.emplace_back([this, connection] { Serve(connection); });
        }
    }

    static bool ReadSome(int socket, std::string* buffer)
    {
        pollfd descriptor{socket, POLLIN, 0};
        if (::poll(&descriptor, 1, 5000) <= 0)
            return false;
        char chunk[16384];
        const ssize_t got = ::recv(socket, chunk, sizeof(chunk), 0);
        if (got <= 0)
            return false;
        buffer->append(chunk, static_cast<size_t>(got));
        return true;
    }

    static void SendAll(int socket, const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t put = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
                return;
            sent += static_cast<size_t>(put);
        }
    }

    void StallUntilStop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_stopping; });
    }

    void Serve(int socket)
    {
        std::string data;
        size_t headEnd = std::string::npos;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos && data.size() < 65536) {
            if (!ReadSome(socket, &data)) {
                ::close(socket);
                return;
            }
        }
        if (headEnd == std::string::npos) {
            ::close(socket);
            return;
        }
        HttpRequest request;
        const std::string head = data.substr(0, headEnd);
        size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const size_t space1 = first.find(' ');
        const size_t space2 = first.find(' ', space1 + 1);
        request.method = first.substr(0, space1);
        request.path = first.substr(space1 + 1, space2 - space1 - 1);
        size_t position = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (position < head.size()) {
            size_t end = head.find("\r\n", position);
            if (end == std::string::npos)
                end = head.size();
            const std::string line = head.substr(position, end - position);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                size_t valueStart = colon + 1;
                while (valueStart < line.size() && line[valueStart] == ' ')
                    ++valueStart;
                request.headers[name] = line.substr(valueStart);
            }
            position = end + 2;
        }
        request.body = data.substr(headEnd + 4);
        const size_t contentLength = std::strtoul(request.Header("content-length").c_str(), nullptr, 10);
        while (request.body.size() < contentLength && request.body.size() < (8u << 20)) {
            if (!ReadSome(socket, &request.body))
                break;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        m_changed.notify_all();

        const HttpReply reply = m_handler(request);
        if (reply.stall) {
            StallUntilStop();
            ::close(socket);
            return;
        }
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\n";
        bool hasLength = false;
        for (const auto& [name, value] : reply.headers) {
            out += name + ": " + value + "\r\n";
            if (strcasecmp(name.c_str(), "Content-Length") == 0)
                hasLength = true;
        }
        if (!hasLength && !reply.noContentLength)
            out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        if (reply.stallAfterBytes >= 0) {
            out += reply.body.substr(0, static_cast<size_t>(reply.stallAfterBytes));
            SendAll(socket, out);
            StallUntilStop();
        } else {
            out += reply.body;
            SendAll(socket, out);
        }
        ::shutdown(socket, SHUT_WR);
        // Let the client read to the end before the socket goes away.
        std::string rest;
        while (ReadSome(socket, &rest) && rest.size() < 65536) {
        }
        ::close(socket);
    }

    HttpHandler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_workers;
    std::vector<HttpRequest> m_requests;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::atomic<bool> m_stopped{false};
};

} // namespace tavtest
