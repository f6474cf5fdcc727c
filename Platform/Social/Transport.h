#pragma once

// The social stand-ins' HTTP: requests to the hosts of the settings only
// (SocialSettings.h), each on its own thread, answered on the main queue.
//
// Main thread only: Send, Cancel and the handlers.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::social {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    // Whole header lines ("Authorization: Bearer ...").
    std::vector<std::string> headers;
    // Sent as application/x-www-form-urlencoded when not empty.
    std::string body;
};

struct HttpReply {
    // True when an HTTP answer arrived whole; false for a refused address,
    // a network failure, a time-out, a cut or too large body.
    bool answered = false;
    int status = 0;
    std::string body;
    // Why it failed (never holds a header or a token).
    std::string error;
};

using ReplyHandler = std::function<void(const HttpReply&)>;

class Transport {
public:
    virtual ~Transport() = default;
    // Starts the request and answers its id (never 0). The handler runs
    // once, on a later turn of the main queue, unless cancelled first.
    virtual uint32_t Send(const HttpRequest& request, ReplyHandler handler) = 0;
    // Abandons the request: its handler never runs. Unknown ids are ignored.
    virtual void Cancel(uint32_t id) = 0;
    // Requests whose handler has not run yet.
    virtual size_t InFlight() const = 0;
};

// The transport the sandbox clients use: the one set, or the libcurl
// transport over the current settings.
Transport& GetTransport();
// Replaces it (not owned; null goes back to libcurl).
void SetTransport(Transport* transport);

} // namespace platform::social
