#pragma once
#ifndef TAV_INTERNALS_TavServicesServer
#error "FrontDoor.h is internal to the services server"
#endif

// The services server's public socket: one event loop that takes every
// connection, reads one whole request (TLS when given) within a deadline,
// and only then hands it to the handlers, over a private local socket, with
// "Connection: close"; their answer goes back as it comes. A slow or idle
// client therefore costs a descriptor and a little memory, never a handler
// thread, and is closed at its deadline. Connections are capped per address
// and in all: at a cap, the oldest connection that has not yet sent a whole
// request is closed for the newcomer, so that clients which send at once keep
// getting in while others hold sockets open.

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

typedef struct ssl_ctx_st SSL_CTX;

namespace tav_services_server {

struct FrontDoorSettings {
    // The handlers' local (AF_UNIX) socket.
    std::string backendPath;
    // TLS when given (borrowed; must outlive the door).
    SSL_CTX* tls = nullptr;
    // From the first byte to the end of the body.
    int requestDeadlineMilliseconds = 10000;
    // A client that reads nothing of its answer for this long is dropped.
    int stalledReaderMilliseconds = 30000;
    int maxConnectionsPerAddress = 64;
    int maxConnections = 2048;
    size_t maxHeaderBytes = 16 * 1024;
    size_t maxBodyBytes = 1024 * 1024;
    // Request bytes held by all connections together.
    size_t maxBufferedBytes = 64 * 1024 * 1024;
};

// A request's head (the text before its blank line) as the door reads it:
// one length at most, no chunked bodies, every line "name: value".
struct RequestHead {
    size_t bodyLength = 0;
    bool expectContinue = false;
    // The head handed on: the same lines without the connection's own
    // ("Connection", "Keep-Alive", "Expect"), with "Connection: close".
    std::string forwarded;
};
enum class HeadVerdict { Ok, Bad, BodyTooLarge, Chunked };
HeadVerdict ReadRequestHead(const std::string& head, size_t maxBodyBytes, RequestHead& out);

class FrontDoor {
public:
    FrontDoor() = default;
    ~FrontDoor();
    FrontDoor(const FrontDoor&) = delete;
    FrontDoor& operator=(const FrontDoor&) = delete;

    // Listens on 127.0.0.1 (`port`, or a free one when 0) and runs the loop
    // on a thread. The bound port, or -1 with nothing left running.
    int Start(const FrontDoorSettings& settings, int port);
    // Closes every connection and joins the loop.
    void Stop();

private:
    void Run();

    FrontDoorSettings m_settings;
    int m_listener = -1;
    int m_wake = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace tav_services_server
