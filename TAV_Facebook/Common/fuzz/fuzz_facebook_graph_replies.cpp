// Hostile bytes as a Graph reply to the profile, friends, likes or scores
// request (chosen by the first byte), delivered through the bridge over a
// scripted client: the module ends the record and keeps its lists sound.

#include "FacebookBridge.h"
#include "FakeSocialClients.h"
#include "MainQueue.h"
#include "TavFacebook.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

platform::social::FakeFacebookClient& Fake()
{
    static platform::social::FakeFacebookClient fake;
    return fake;
}

void Open()
{
    using platform::shell::MainQueue;
    FacebookBridgeSetClient(&Fake());
    const char* permissions[] = {"email", nullptr};
    TavFacebook::Initialise("123", permissions);
    MainQueue::RunPending();
    TavFacebookRequest login;
    TavFacebook::RequestLogin(login);
    MainQueue::RunPending();
    Fake().EmitState(platform::social::SessionState::Open);
    Fake().graphCalls.back().handler("{}", nullptr);
    Fake().graphCalls.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A refused reply closes the session (as it should): the next input
    // signs in again rather than finding every request refused.
    static bool opened = false;
    if (!opened || !FacebookBridgeIsSessionOpen()) {
        Open();
        opened = true;
    }
    if (size < 1)
        return 0;
    const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
    TavFacebookRequest request;
    TavFacebookResultRequest likes;
    bool started = false;
    switch (data[0] % 4) {
    case 0:
        TavFacebook::RequestLogout();
        platform::shell::MainQueue::RunPending();
        Fake().state = platform::social::SessionState::Open;
        started = TavFacebook::RequestProfile(request);
        break;
    case 1: started = TavFacebook::RequestFriendProfiles(request); break;
    case 2: started = TavFacebook::RequestGetUserLikesFacebookID(likes, TavStringT("42"), nullptr); break;
    default: started = TavFacebook::RequestScores(request); break;
    }
    if (!started)
        std::abort();
    platform::shell::MainQueue::RunPending();
    // Follow at most a few next pages of a likes search.
    for (int page = 0; page < 4 && !Fake().graphCalls.empty(); ++page) {
        auto call = std::move(Fake().graphCalls.back());
        Fake().graphCalls.clear();
        call.handler(reply, nullptr);
        platform::shell::MainQueue::RunPending();
    }
    Fake().graphCalls.clear();
    const int32_t state = data[0] % 4 == 2 ? likes.GetState() : request.GetState();
    if (state == TavFacebookRequest::kPending && data[0] % 4 != 2)
        std::abort();
    for (uint32_t i = 0; i < TavFacebook::GetFriendCount(); ++i)
        if (!TavFacebook::GetFriend(i))
            std::abort();
    return 0;
}
