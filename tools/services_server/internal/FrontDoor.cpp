#include "internal/FrontDoor.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <pthread.h>
#include <signal.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

namespace tav_services_server {

namespace {

using Clock = std::chrono::steady_clock;

enum class Phase {
    Handshake, // TLS handshake
    Request,   // reading the request
    Connecting, // the request is whole; the handlers' socket is not yet open
    Relay,     // the handlers answer; their bytes go back to the client
};

struct Connection {
    int fd = -1;
    SSL* ssl = nullptr;
    std::string address;
    uint64_t serial = 0;
    Phase phase = Phase::Request;
    Clock::time_point deadline;
    Clock::time_point lastWrite;
    std::string in;
    size_t headerEnd = std::string::npos;
    size_t bodyLength = 0;
    bool continueSent = false;
    int backend = -1;
    std::string toBackend;
    size_t toBackendSent = 0;
    bool backendDone = false;
    std::string toClient;
    size_t toClientSent = 0;
    // The TLS layer asked for the other direction.
    bool tlsWantsWrite = false;
    bool tlsWantsRead = false;
    // The answer (or a refusal) is the last thing to send.
    bool closeAfterWrite = false;
};

constexpr size_t kRelayChunk = 64 * 1024;
constexpr size_t kReadBudget = 64 * 1024;
// An answer's bytes held for a client that reads slowly; the handlers wait
// beyond it.
constexpr size_t kMaxPendingToClient = 256 * 1024;

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::string Trimmed(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t");
    const size_t end = text.find_last_not_of(" \t\r");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

std::string Refusal(int status, const char* reason)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace

HeadVerdict ReadRequestHead(const std::string& head, size_t maxBodyBytes, RequestHead& out)
{
    out = RequestHead();
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    if (requestLine.empty() || requestLine.find('\n') != std::string::npos ||
        requestLine.find('\0') != std::string::npos)
        return HeadVerdict::Bad;
    std::string forwarded = requestLine + "\r\n";
    bool hasLength = false;
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        // A bare line feed inside a line would split it differently for the
        // handlers: refused.
        if (colon == std::string::npos || colon == 0 || line.find('\n') != std::string::npos ||
            line.find('\r') != std::string::npos)
            return HeadVerdict::Bad;
        const std::string name = Lower(Trimmed(line.substr(0, colon)));
        const std::string value = Trimmed(line.substr(colon + 1));
        if (name == "transfer-encoding")
            return HeadVerdict::Chunked;
        if (name == "content-length") {
            if (hasLength || value.empty() || value.size() > 9 ||
                value.find_first_not_of("0123456789") != std::string::npos)
                return HeadVerdict::Bad;
            hasLength = true;
            out.bodyLength = std::stoul(value);
            if (out.bodyLength > maxBodyBytes)
                return HeadVerdict::BodyTooLarge;
        }
        if (name == "expect") {
            out.expectContinue = Lower(value) == "100-continue";
            continue;
        }
        if (name == "connection" || name == "keep-alive" || name == "proxy-connection")
            continue;
        forwarded += line + "\r\n";
    }
    out.forwarded = forwarded + "Connection: close\r\n\r\n";
    return HeadVerdict::Ok;
}

namespace {

class Loop {
public:
    Loop(const FrontDoorSettings& settings, int listener, int wake, const std::atomic<bool>& stopping)
        : m_settings(settings), m_listener(listener), m_wake(wake), m_stopping(stopping)
    {
    }
    ~Loop()
    {
        std::vector<int> open;
        for (const auto& [fd, connection] : m_clients)
            open.push_back(fd);
        for (int fd : open)
            Close(fd);
        if (m_epoll >= 0)
            ::close(m_epoll);
    }

    void Run()
    {
        // A write to a client that has gone (TLS writes with write(2)) must
        // fail with EPIPE, not end the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
        if (m_epoll < 0)
            return;
        Watch(m_listener, EPOLLIN, EPOLL_CTL_ADD);
        Watch(m_wake, EPOLLIN, EPOLL_CTL_ADD);
        epoll_event events[256];
        while (!m_stopping) {
            const int count = ::epoll_wait(m_epoll, events, 256, m_again.empty() ? 100 : 0);
            std::set<int> again;
            again.swap(m_again);
            for (int fd : again)
                if (m_clients.count(fd))
                    OnClient(fd, EPOLLIN);
            for (int i = 0; i < count && !m_stopping; ++i) {
                const int fd = events[i].data.fd;
                if (fd == m_wake)
                    continue;
                if (fd == m_listener) {
                    Accept();
                    continue;
                }
                const auto backend = m_backends.find(fd);
                if (backend != m_backends.end())
                    OnBackend(backend->second, events[i].events);
                else if (m_clients.count(fd))
                    OnClient(fd, events[i].events);
            }
            Expire();
        }
    }

private:
    void Watch(int fd, uint32_t events, int operation)
    {
        epoll_event event{};
        event.events = events;
        event.data.fd = fd;
        ::epoll_ctl(m_epoll, operation, fd, &event);
    }

    // What the client socket waits for now.
    void UpdateClientInterest(Connection& c)
    {
        uint32_t events = 0;
        const bool pending = c.toClientSent < c.toClient.size();
        if (c.tlsWantsWrite || pending)
            events |= EPOLLOUT;
        // Reading goes on in every phase: a closed client ends its relay.
        if (!pending || c.tlsWantsRead)
            events |= EPOLLIN;
        Watch(c.fd, events, EPOLL_CTL_MOD);
    }

    void UpdateBackendInterest(Connection& c)
    {
        if (c.backend < 0)
            return;
        uint32_t events = 0;
        if (c.toBackendSent < c.toBackend.size())
            events |= EPOLLOUT;
        else if (c.toClient.size() - c.toClientSent < kMaxPendingToClient)
            events |= EPOLLIN;
        Watch(c.backend, events, EPOLL_CTL_MOD);
    }

    void Accept()
    {
        for (;;) {
            sockaddr_in peer{};
            socklen_t length = sizeof peer;
            const int fd = ::accept4(m_listener, reinterpret_cast<sockaddr*>(&peer), &length,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // Out of descriptors: make room from the clients that hold
                // one without a whole request, then take this one.
                if (errno == EMFILE || errno == ENFILE) {
                    if (EvictOldest(nullptr))
                        continue;
                    // Nothing to give way: stop listening for a moment
                    // rather than spin on the waiting connection.
                    Watch(m_listener, 0, EPOLL_CTL_MOD);
                    m_listenerResumes = Clock::now() + std::chrono::milliseconds(100);
                    m_listenerPaused = true;
                }
                return;
            }
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
            const std::string address = text;
            if (static_cast<int>(m_clientsByAddress[address]) >= m_settings.maxConnectionsPerAddress &&
                !EvictOldest(&address)) {
                ::close(fd);
                continue;
            }
            if (static_cast<int>(m_clients.size()) >= m_settings.maxConnections && !EvictOldest(nullptr)) {
                ::close(fd);
                continue;
            }
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            auto connection = std::make_unique<Connection>();
            connection->fd = fd;
            connection->address = address;
            connection->serial = ++m_serial;
            connection->deadline = Clock::now() + std::chrono::milliseconds(m_settings.requestDeadlineMilliseconds);
            connection->lastWrite = Clock::now();
            if (m_settings.tls) {
                connection->ssl = SSL_new(m_settings.tls);
                if (!connection->ssl || SSL_set_fd(connection->ssl, fd) != 1) {
                    SSL_free(connection->ssl);
                    ::close(fd);
                    continue;
                }
                SSL_set_accept_state(connection->ssl);
                SSL_set_mode(connection->ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
                connection->phase = Phase::Handshake;
            }
            m_waiting.insert({connection->serial, fd});
            m_waitingByAddress[address].insert({connection->serial, fd});
            ++m_clientsByAddress[address];
            m_clients[fd] = std::move(connection);
            Watch(fd, EPOLLIN, EPOLL_CTL_ADD);
        }
    }

    // Closes the oldest connection still without a whole request, of one
    // address or of all; false when there is none.
    bool EvictOldest(const std::string* address)
    {
        std::set<std::pair<uint64_t, int>>* waiting = &m_waiting;
        if (address) {
            const auto it = m_waitingByAddress.find(*address);
            if (it == m_waitingByAddress.end())
                return false;
            waiting = &it->second;
        }
        if (waiting->empty())
            return false;
        Close(waiting->begin()->second);
        return true;
    }

    void NoLongerWaiting(Connection& c)
    {
        m_waiting.erase({c.serial, c.fd});
        const auto it = m_waitingByAddress.find(c.address);
        if (it != m_waitingByAddress.end()) {
            it->second.erase({c.serial, c.fd});
            if (it->second.empty())
                m_waitingByAddress.erase(it);
        }
    }

    void Close(int fd)
    {
        const auto it = m_clients.find(fd);
        if (it == m_clients.end())
            return;
        Connection& c = *it->second;
        NoLongerWaiting(c);
        m_buffered -= c.in.size();
        if (c.backend >= 0) {
            m_backends.erase(c.backend);
            ::close(c.backend);
        }
        if (c.ssl) {
            SSL_shutdown(c.ssl);
            SSL_free(c.ssl);
        }
        ::close(fd);
        auto count = m_clientsByAddress.find(c.address);
        if (count != m_clientsByAddress.end() && --count->second == 0)
            m_clientsByAddress.erase(count);
        m_clients.erase(it);
    }

    // Reads what the client sent, at most kReadBudget a turn so that one fast
    // sender cannot hold the loop; false when it closed or failed.
    bool ReadClient(Connection& c, std::string& out)
    {
        char buffer[16384];
        c.tlsWantsRead = false;
        while (out.size() < kReadBudget) {
            if (c.ssl) {
                const int n = SSL_read(c.ssl, buffer, sizeof buffer);
                if (n > 0) {
                    out.append(buffer, static_cast<size_t>(n));
                    continue;
                }
                const int error = SSL_get_error(c.ssl, n);
                if (error == SSL_ERROR_WANT_READ)
                    return true;
                if (error == SSL_ERROR_WANT_WRITE) {
                    c.tlsWantsWrite = true;
                    return true;
                }
                ERR_clear_error();
                return false;
            }
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                out.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        // Bytes the TLS layer already holds raise no event: come back.
        if (c.ssl && SSL_pending(c.ssl) > 0)
            m_again.insert(c.fd);
        return true;
    }

    // Sends what is pending to the client; false when the client is gone.
    bool WriteClient(Connection& c)
    {
        c.tlsWantsWrite = false;
        while (c.toClientSent < c.toClient.size()) {
            const char* data = c.toClient.data() + c.toClientSent;
            const size_t size = c.toClient.size() - c.toClientSent;
            if (c.ssl) {
                const int n = SSL_write(c.ssl, data, static_cast<int>(std::min<size_t>(size, 1 << 30)));
                if (n > 0) {
                    c.toClientSent += static_cast<size_t>(n);
                    c.lastWrite = Clock::now();
                    continue;
                }
                const int error = SSL_get_error(c.ssl, n);
                if (error == SSL_ERROR_WANT_WRITE) {
                    c.tlsWantsWrite = true;
                    return true;
                }
                if (error == SSL_ERROR_WANT_READ) {
                    c.tlsWantsRead = true;
                    return true;
                }
                ERR_clear_error();
                return false;
            }
            const ssize_t n = ::send(c.fd, data, size, MSG_NOSIGNAL);
            if (n > 0) {
                c.toClientSent += static_cast<size_t>(n);
                c.lastWrite = Clock::now();
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        if (c.toClientSent == c.toClient.size()) {
            c.toClient.clear();
            c.toClientSent = 0;
        }
        return true;
    }

    // Queues an answer of the door's own and ends the connection after it.
    void Refuse(Connection& c, int status, const char* reason)
    {
        NoLongerWaiting(c);
        m_buffered -= c.in.size();
        c.in.clear();
        c.in.shrink_to_fit();
        c.phase = Phase::Relay;
        c.backendDone = true;
        c.closeAfterWrite = true;
        c.toClient += Refusal(status, reason);
    }

    void OnClient(int fd, uint32_t events)
    {
        Connection& c = *m_clients.at(fd);
        if (c.phase == Phase::Handshake) {
            const int result = SSL_do_handshake(c.ssl);
            if (result == 1) {
                c.phase = Phase::Request;
            } else {
                const int error = SSL_get_error(c.ssl, result);
                if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                    ERR_clear_error();
                    Close(fd);
                    return;
                }
                c.tlsWantsWrite = error == SSL_ERROR_WANT_WRITE;
                UpdateClientInterest(c);
                return;
            }
        }
        if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) || c.tlsWantsRead) {
            std::string got;
            const bool open = ReadClient(c, got);
            if (c.phase == Phase::Request) {
                m_buffered += got.size();
                c.in += got;
                Parse(c);
            }
            // A client that closed before its answer is done with.
            if (!open) {
                Close(fd);
                return;
            }
            while (m_buffered > m_settings.maxBufferedBytes && EvictOldest(nullptr)) {
            }
            if (!m_clients.count(fd))
                return;
        }
        if (!WriteClient(c)) {
            Close(fd);
            return;
        }
        if (c.phase == Phase::Relay && c.backendDone && c.toClient.empty()) {
            Close(fd);
            return;
        }
        UpdateClientInterest(c);
        UpdateBackendInterest(c);
    }

    // Looks at the request read so far: forwards it once whole, or queues a
    // refusal.
    void Parse(Connection& c)
    {
        if (c.headerEnd == std::string::npos) {
            const size_t end = c.in.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (c.in.size() > m_settings.maxHeaderBytes) {
                    Refuse(c, 431, "Request Header Fields Too Large");
                    return;
                }
                return;
            }
            if (end > m_settings.maxHeaderBytes) {
                Refuse(c, 431, "Request Header Fields Too Large");
                return;
            }
            c.headerEnd = end + 4;
            if (!ReadHeaders(c))
                return;
        }
        if (c.in.size() < c.headerEnd + c.bodyLength)
            return;
        Forward(c);
        return;
    }

    bool ReadHeaders(Connection& c)
    {
        RequestHead head;
        switch (ReadRequestHead(c.in.substr(0, c.headerEnd - 4), m_settings.maxBodyBytes, head)) {
        case HeadVerdict::Bad:
            Refuse(c, 400, "Bad Request");
            return false;
        case HeadVerdict::BodyTooLarge:
            Refuse(c, 413, "Payload Too Large");
            return false;
        case HeadVerdict::Chunked:
            Refuse(c, 501, "Not Implemented");
            return false;
        case HeadVerdict::Ok:
            break;
        }
        c.bodyLength = head.bodyLength;
        c.toBackend = std::move(head.forwarded);
        if (head.expectContinue && !c.continueSent && c.in.size() < c.headerEnd + c.bodyLength) {
            c.toClient += "HTTP/1.1 100 Continue\r\n\r\n";
            c.continueSent = true;
        }
        return true;
    }

    void Forward(Connection& c)
    {
        NoLongerWaiting(c);
        c.toBackend.append(c.in, c.headerEnd, c.bodyLength);
        m_buffered -= c.in.size();
        c.in.clear();
        c.in.shrink_to_fit();
        c.phase = Phase::Connecting;
        Connect(c);
    }

    void Connect(Connection& c)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return; // tried again by Expire
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_settings.backendPath.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
            const int error = errno;
            ::close(fd);
            if (error != EAGAIN)
                Refuse(c, 503, "Service Unavailable");
            return;
        }
        c.backend = fd;
        c.phase = Phase::Relay;
        m_backends[fd] = c.fd;
        Watch(fd, EPOLLOUT, EPOLL_CTL_ADD);
    }

    void OnBackend(int clientFd, uint32_t events)
    {
        Connection& c = *m_clients.at(clientFd);
        if (c.toBackendSent < c.toBackend.size() && (events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
            while (c.toBackendSent < c.toBackend.size()) {
                const ssize_t n = ::send(c.backend, c.toBackend.data() + c.toBackendSent,
                                         c.toBackend.size() - c.toBackendSent, MSG_NOSIGNAL);
                if (n > 0) {
                    c.toBackendSent += static_cast<size_t>(n);
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    break;
                Close(clientFd);
                return;
            }
            if (c.toBackendSent == c.toBackend.size()) {
                c.toBackend.clear();
                c.toBackend.shrink_to_fit();
                c.toBackendSent = 0;
            }
        }
        if (c.toBackend.empty() && (events & (EPOLLIN | EPOLLHUP | EPOLLERR))) {
            char buffer[kRelayChunk];
            for (;;) {
                if (c.toClient.size() - c.toClientSent >= kMaxPendingToClient)
                    break;
                const ssize_t n = ::recv(c.backend, buffer, sizeof buffer, 0);
                if (n > 0) {
                    c.toClient.append(buffer, static_cast<size_t>(n));
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    break;
                if (n < 0 && errno == EINTR)
                    continue;
                c.backendDone = true;
                m_backends.erase(c.backend);
                ::close(c.backend);
                c.backend = -1;
                break;
            }
        }
        if (!WriteClient(c)) {
            Close(clientFd);
            return;
        }
        if (c.backendDone && c.toClient.empty()) {
            Close(clientFd);
            return;
        }
        UpdateClientInterest(c);
        UpdateBackendInterest(c);
    }

    // Deadlines: a request not whole in time, a reader that stopped
    // reading, and handlers' sockets that could not be opened at once.
    void Expire()
    {
        const Clock::time_point now = Clock::now();
        if (m_listenerPaused && now > m_listenerResumes) {
            Watch(m_listener, EPOLLIN, EPOLL_CTL_MOD);
            m_listenerPaused = false;
        }
        std::vector<int> expired;
        for (auto& [fd, connection] : m_clients) {
            Connection& c = *connection;
            const bool waiting = c.phase == Phase::Handshake || c.phase == Phase::Request;
            if (waiting && now > c.deadline)
                expired.push_back(fd);
            else if (c.toClientSent < c.toClient.size() &&
                     now - c.lastWrite > std::chrono::milliseconds(m_settings.stalledReaderMilliseconds))
                expired.push_back(fd);
            else if (c.phase == Phase::Connecting)
                Connect(c);
        }
        for (int fd : expired)
            Close(fd);
    }

    const FrontDoorSettings& m_settings;
    const int m_listener;
    const int m_wake;
    const std::atomic<bool>& m_stopping;
    int m_epoll = -1;
    uint64_t m_serial = 0;
    size_t m_buffered = 0;
    std::unordered_map<int, std::unique_ptr<Connection>> m_clients;
    std::unordered_map<int, int> m_backends; // handlers' socket -> client socket
    std::set<int> m_again;                   // clients to read again at once
    bool m_listenerPaused = false;
    Clock::time_point m_listenerResumes;
    std::unordered_map<std::string, size_t> m_clientsByAddress;
    // Connections without a whole request yet, oldest first.
    std::set<std::pair<uint64_t, int>> m_waiting;
    std::map<std::string, std::set<std::pair<uint64_t, int>>> m_waitingByAddress;
};

} // namespace

FrontDoor::~FrontDoor()
{
    Stop();
}

int FrontDoor::Start(const FrontDoorSettings& settings, int port)
{
    Stop();
    m_settings = settings;
    m_stopping = false;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return -1;
    const int one = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, SOMAXCONN) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return -1;
    }
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0) {
        ::close(m_listener);
        m_listener = -1;
        return -1;
    }
    m_thread = std::thread([this] { Run(); });
    return ntohs(address.sin_port);
}

void FrontDoor::Run()
{
    Loop loop(m_settings, m_listener, m_wake, m_stopping);
    loop.Run();
}

void FrontDoor::Stop()
{
    if (m_thread.joinable()) {
        m_stopping = true;
        const uint64_t one = 1;
        if (::write(m_wake, &one, sizeof one) < 0) {
            // The loop also wakes on its own every 100 ms.
        }
        m_thread.join();
    }
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_wake >= 0)
        ::close(m_wake);
    m_listener = -1;
    m_wake = -1;
}

} // namespace tav_services_server
