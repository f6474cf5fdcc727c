// Hostile bytes as a reply text (first byte even) or as the parsed error
// body the client reports (odd), which the bridge turns into its JSON error
// description. The result code is always one of the six codes and the
// record completes exactly once.

#include "FacebookBridge.h"
#include "FakeSocialClients.h"
#include "MainQueue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int g_completions = 0;
int32_t g_code = -1;

void Record(int32_t code, const void*, const TavStringT&)
{
    ++g_completions;
    g_code = code;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::social::FakeFacebookClient fake;
    static bool started = false;
    if (!started) {
        fake.state = platform::social::SessionState::Open;
        FacebookBridgeSetClient(&fake);
        FacebookBridgeInitialise("1", nullptr, 0);
        platform::shell::MainQueue::RunPending();
        started = true;
    }
    if (size < 1)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        const int32_t code = FacebookBridgeResultCode(0, body.data(), body.size());
        if (code != 0 && code != 1 && code != 4 && code != 5)
            std::abort();
        return 0;
    }
    g_completions = 0;
    auto* call = new TavFacebookGraphCall;
    call->text1.AssignCString("me");
    call->text2.AssignCString("GET");
    call->completion = Record;
    FacebookBridgeStartGraphRequest(call);
    platform::shell::MainQueue::RunPending();
    if (fake.graphCalls.size() != 1)
        std::abort();
    platform::social::Error error;
    error.category = data[0] / 2 % 10 - 2;
    error.hasParsedBody = (data[0] & 2) != 0;
    error.parsedBody = body;
    error.loginFailureReason = error.hasParsedBody ? "" : body;
    error.userMessage = body.substr(0, 16);
    error.httpStatus = data[0];
    auto pending = std::move(fake.graphCalls[0]);
    fake.graphCalls.clear();
    pending.handler(std::string(), &error);
    if (g_completions != 1 || g_code < 1 || g_code > 5 || g_code == 3)
        std::abort();
    return 0;
}
