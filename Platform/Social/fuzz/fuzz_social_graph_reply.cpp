// Hostile bytes as a Graph answer to the sandbox client: the first byte
// picks the status (200, 400 or 500), the rest is the body. The handler runs
// once, with the body or with an error of a known category.

#include "FacebookClient.h"
#include "MainQueue.h"
#include "Prompt.h"
#include "SocialSettings.h"
#include "Transport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace social = platform::social;

// Keeps the handlers instead of sending, so the fuzz target plays the server itself.
class Recording final : public social::Transport {
public:
    uint32_t Send(const social::HttpRequest&, social::ReplyHandler handler) override
    {
        handlers.push_back(std::move(handler));
        return static_cast<uint32_t>(handlers.size());
    }
    void Cancel(uint32_t) override {}
    size_t InFlight() const override { return handlers.size(); }
    std::vector<social::ReplyHandler> handlers;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Transport and client outlive a single input: the login runs once and all later inputs share
    // the open session.
    static Recording transport;
    static std::unique_ptr<social::FacebookClient> client;
    if (!client) {
        social::Settings settings;
        settings.graphURL = "https://graph.example.com";
        settings.answer = social::Answer::Accept;
        social::SetSettings(settings);
        social::SetTransport(&transport);
        client = social::CreateSandboxFacebookClient();
        client->Open({}, true, [](social::SessionState, const social::Error*) {});
        platform::shell::MainQueue::RunPending();
        platform::shell::MainQueue::RunPending();
        if (client->GetState() != social::SessionState::Open)
            std::abort();
    }
    if (size < 1)
        return 0;
    // Drops the previous input's handler, so index 0 below is this request's.
    transport.handlers.clear();
    int calls = 0;
    client->StartGraphRequest("me", {}, "GET", [&calls](const std::string&, const social::Error* error) {
        ++calls;
        // A null error means success; otherwise the category must lie within the known range.
        if (error && (error->category < social::kCategoryBadRequest || error->category > social::kCategoryFacebookOther))
            std::abort();
    });
    if (transport.handlers.size() != 1)
        std::abort();
    social::HttpReply reply;
    // The byte is taken modulo 4: 0 gives 200, 1 gives 400, 2 gives 500 and 3 a failed request
    // with status 0, so 7 is a failure with whatever body follows.
    reply.answered = data[0] % 4 != 3;
    const int statuses[] = {200, 400, 500, 0};
    reply.status = statuses[data[0] % 4];
    reply.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    transport.handlers[0](reply);
    // The handler holds a reference to calls, a local, so it has to run before this returns; zero
    // or two runs abort.
    if (calls != 1)
        std::abort();
    return 0;
}
