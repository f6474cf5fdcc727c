// The services core against the stand-in server: start-up, sign-in and
// user switches, the portal schedule, applying the configuration and the
// message list.

#include "ServicesServer.h"
#include "IssuedCoreId.h"

#include "TavAppCallback.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavSvcs.h"
#include "TavSvcsGameProfile.h"
#include "TavSvcsPortalBody.h"
#include "TavSvcsGameLeaderboards.h"
#include "TavSvcsGameShop.h"
#include "TavSvcsGroupMessaging.h"
#include "TavSvcsMetrics.h"
#include "TavSvcsContentOffline.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using tav_services_server::EndpointScript;
using tav_services_server::ServerSettings;
using tav_services_server::ServicesServer;

// Start hands the client the same key that SetUp gives the server.
constexpr const char* kCoreKey = "test-services-key";
// The path under which the server logs portal requests. Tests count these to tell a new request
// from an answer already there.
constexpr const char* kPortalPath = "/quillo/portal.php";

// An empty id stands for nobody signed in, and SetUser leaves the state as it is for such a user.
TavSvcsUser User(const char* id, const char* name)
{
    TavSvcsUser user;
    user.id.AssignCString(id);
    user.name.AssignCString(name);
    user.source = 0;
    return user;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Plants a file as an earlier run would have left it. Parent folders are made first, since opening
// a stream does not create them, and old content is cut off.
void WriteAll(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Looks for the whole entry, arguments included, so "DLC.SetBundleCheckFrequency(60)" matches that
// value and no other.
bool Logged(const std::string& call)
{
    const auto& log = TavSvcsOffline::GetLog();
    return std::find(log.begin(), log.end(), call) != log.end();
}

// Starts the whole services core against a server in the same process, with the portal as the way
// to a core id and to the addresses of the services. Start is a call of its own and not part of
// SetUp, because several tests must script the portal's reply before the first request goes out.
// After that, control lies with the test: UpdateUntil plays frames until a condition holds, while
// direct Update calls with a frame time move the portal's countdown by exact amounts.
class CoreAgainstServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        ASSERT_EQ(TavHTTP::Initialise(), 1);
        TavSvcsOffline::Reset();
        ServerSettings settings;
        settings.servicesKey = kCoreKey;
        ASSERT_TRUE(m_server.Start(settings));
        m_device.productVersion.AssignCString("1.0");
        m_device.clientId.AssignCString("client-1");
    }

    void TearDown() override
    {
        // The core goes first, while the server and the HTTP layer still exist. It was also given
        // a pointer to m_device, which lives until the fixture is destroyed.
        TavSvcs::Deinitialise();
        m_server.Stop();
        TavHTTP::Shutdown();
        TavSvcsOffline::Reset();
    }

    void Start()
    {
        TavSvcsCoreSettings settings;
        settings.online.portalURL = m_server.GetPortalURL();
        settings.online.servicesKey = kCoreKey;
        settings.deviceIdentifier = "device-1";
        settings.device = &m_device;
        settings.portalDeadlineSeconds = 2;
        settings.thread.taskPauseMicroseconds = 1000;
        ASSERT_TRUE(TavSvcs::Initialise(settings));
    }

    // Updates (frame time 0) until the condition holds; bounded (15 s).
    template <typename Condition>
    bool UpdateUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // The frame time of 0 keeps the countdown to the next portal request still, however
            // many frames the wait takes. Tests can thus find it at exactly 30 and spend it
            // themselves.
            TavSvcs::Update(0.0f);
            TavHTTP::Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Needs a core id and no request under way. Both may already hold from an earlier reply, in
    // which case it returns at once; tests that expect a further request therefore wait for the
    // request count first.
    bool WaitForPortal()
    {
        return UpdateUntil([] { return TavSvcs::GetCoreId() && TavSvcs::GetPortalRequestStatus() == 0; });
    }

    std::filesystem::path Data() const { return m_folder.Path() / "TavSvcsData"; }

    tavtest::TempDir m_folder;
    ServicesServer m_server;
    TavSvcsPortalDevice m_device;
};

TEST_F(CoreAgainstServer, AFreshStartHasNoUserAndAsksThePortal)
{
    Start();
    EXPECT_EQ(TavSvcs::GetState(), TavSvcs::kStateNoUser);
    EXPECT_STREQ(TavSvcs::GetUserFolder(), "DOCUMENTS:TavSvcsData/1");
    EXPECT_TRUE(std::filesystem::exists(Data() / "users.dir"));
    // The first update has no answer yet and reports the portal as unknown. The state and the user
    // folder are nevertheless set from the start.
    EXPECT_EQ(TavSvcs::Update(0.0f), TavSvcs::kPortalUnknown);
    ASSERT_TRUE(WaitForPortal());
    ASSERT_TRUE(IsIssuedCoreId(TavSvcs::GetCoreId()));
    // The configuration reached the services.
    EXPECT_EQ(std::string(TavSvcsMetrics::GetServerURL()), m_server.GetBaseURL() + "/metrics");
    EXPECT_STREQ(TavSvcsMetrics::GetCoreId(), TavSvcs::GetCoreId());
    EXPECT_EQ(std::string(TavSvcsGameProfile::GetBaseURL()), m_server.GetBaseURL() + "/game");
    EXPECT_STREQ(TavSvcsGameProfile::GetCoreId(), TavSvcs::GetCoreId());
    EXPECT_EQ(m_server.CountRequests(kPortalPath), 1u);
}

TEST_F(CoreAgainstServer, SignInWithTheSameCoreIdConnectsAndSwitchingUsersNeedsARestart)
{
    Start();
    ASSERT_TRUE(WaitForPortal());
    ASSERT_TRUE(IsIssuedCoreId(TavSvcs::GetCoreId()));
    // Kept as a copy, because the sign-in that follows may change the text behind the returned
    // pointer.
    const std::string anonymous = TavSvcs::GetCoreId();
    TavSvcs::SetUser(User("", "nobody"));
    EXPECT_EQ(TavSvcs::GetState(), TavSvcs::kStateNoUser);

    TavSvcs::SetUser(User("alice", "Alice"));
    EXPECT_EQ(TavSvcs::GetState(), TavSvcs::kStateSigningIn);
    // The first player signs in through a portal request. As the reply carries the same core id,
    // the state goes straight to connected, with no restart, and folder 1 is kept.
    ASSERT_TRUE(UpdateUntil([] { return TavSvcs::GetState() != TavSvcs::kStateSigningIn; }));
    EXPECT_EQ(TavSvcs::GetState(), TavSvcs::kStateConnected);
    // The device's anonymous account became the player's.
    EXPECT_EQ(TavSvcs::GetCoreId(), anonymous);
    EXPECT_STREQ(TavSvcs::GetUserFolder(), "DOCUMENTS:TavSvcsData/1");
    EXPECT_EQ(m_server.GetRequests().back().form.at("playerId"), "alice");

    TavSvcs::SetUser(User("bob", "Bob"));
    EXPECT_EQ(TavSvcs::GetState(), TavSvcs::kStateUserChanged);
    // A second player cannot take over in mid-run: Update asks for a restart, and the folder
    // changes when CompleteUserChange is called. Bob is new and gets folder 2, while Alice is
    // later recognised and gets folder 1 back.
    EXPECT_EQ(TavSvcs::Update(0.0f), TavSvcs::kRestartNeeded);
    TavSvcs::CompleteUserChange();
    EXPECT_EQ(TavSvcs::GetState(), TavSvcs::kStateConnected);
    EXPECT_STREQ(TavSvcs::GetUserFolder(), "DOCUMENTS:TavSvcsData/2");
    EXPECT_STREQ(TavSvcs::GetActiveUser().id.CStr(), "bob");

    // Back to the first user: the first folder again.
    TavSvcs::SetUser(User("alice", "Alice"));
    TavSvcs::CompleteUserChange();
    EXPECT_STREQ(TavSvcs::GetUserFolder(), "DOCUMENTS:TavSvcsData/1");
}

TEST_F(CoreAgainstServer, ANewCoreIdAtSignInDropsFetchedDataButKeepsTheStoredProfile)
{
    Start();
    ASSERT_TRUE(WaitForPortal());
    const auto game = Data() / "1/Game";
    // The control bytes make sure the profile is kept byte for byte and not handled as text.
    const std::string profile = "profile bytes \x01\x02";
    WriteAll(game / "Profile/Tumbo.profile", profile);
    WriteAll(game / "Shop/catalogue.json", "{}");

    EndpointScript script;
    // The reply names another core id than the one the device got anonymously, which turns the
    // sign-in into a change of account.
    script.replyPatch = R"({"qmCoreId":"core-elsewhere"})";
    m_server.Script("portal", script);
    TavSvcs::SetUser(User("carol", "Carol"));
    ASSERT_TRUE(UpdateUntil([] { return TavSvcs::GetState() != TavSvcs::kStateSigningIn; }));
    EXPECT_EQ(TavSvcs::GetState(), TavSvcs::kStateCoreIdChanged);
    EXPECT_EQ(TavSvcs::Update(0.0f), TavSvcs::kRestartNeeded);
    // Nothing was touched before the restart.
    EXPECT_TRUE(std::filesystem::exists(game / "Shop/catalogue.json"));

    // This is where the clean-up happens: the shop's catalogue and the stored portal reply go, the
    // profile stays. The user keeps folder 1, and no "keep" file may remain beside the Game
    // folder.
    TavSvcs::CompleteUserChange();
    EXPECT_EQ(TavSvcs::GetState(), TavSvcs::kStateConnected);
    EXPECT_STREQ(TavSvcs::GetUserFolder(), "DOCUMENTS:TavSvcsData/1");
    EXPECT_EQ(ReadAll(game / "Profile/Tumbo.profile"), profile);
    EXPECT_FALSE(std::filesystem::exists(game / "Shop/catalogue.json"));
    EXPECT_FALSE(std::filesystem::exists(Data() / "1/Tumbo.profile.keep"));
    EXPECT_FALSE(std::filesystem::exists(Data() / "1/Portal/Tumbo.portal"));
}

TEST_F(CoreAgainstServer, AFailedRequestIsAskedAgainAfterThirtySecondsNotEveryFrame)
{
    EndpointScript dropped;
    dropped.dropAfterHeaders = true;
    m_server.Script("portal", dropped);
    Start();
    ASSERT_TRUE(UpdateUntil([] { return TavSvcs::GetPortalCountdown() > 0.0f; }));
    EXPECT_EQ(m_server.CountRequests(kPortalPath), 1u);
    EXPECT_FLOAT_EQ(TavSvcs::GetPortalCountdown(), 30.0f);
    // 29 frames of one second leave 1 of the 30, so no second request may have been sent.
    for (int frame = 0; frame < 29; ++frame)
        TavSvcs::Update(1.0f);
    EXPECT_EQ(m_server.CountRequests(kPortalPath), 1u);
    EXPECT_EQ(TavSvcs::GetPortalRequestStatus(), 0);

    // The server recovers: the next request comes once the interval is over.
    m_server.ClearScripts();
    // The first update uses up the remaining second; the second one leaves a further frame for the
    // request to go out.
    TavSvcs::Update(1.0f);
    TavSvcs::Update(1.0f);
    ASSERT_TRUE(WaitForPortal());
    EXPECT_EQ(m_server.CountRequests(kPortalPath), 2u);
}

TEST_F(CoreAgainstServer, EnteringTheForegroundAsksAtTheNextUpdate)
{
    EndpointScript refused;
    refused.status = 404;
    m_server.Script("portal", refused);
    Start();
    ASSERT_TRUE(UpdateUntil([] { return TavSvcs::GetPortalCountdown() > 0.0f; }));
    m_server.ClearScripts();
    TavAppCallbackData data;
    // UpdateUntil passes no frame time, so the countdown set by the 404 cannot have run out. The
    // second request is due to this event alone.
    TavAppCallback::Call(kTavAppEventEnteringForeground, &data);
    ASSERT_TRUE(WaitForPortal());
    EXPECT_EQ(m_server.CountRequests(kPortalPath), 2u);
}

TEST_F(CoreAgainstServer, MetricsAskingForAHandshakeClearsEveryServiceInOneFrame)
{
    Start();
    ASSERT_TRUE(WaitForPortal());
    TavSvcsOffline::Reset();
    ASSERT_TRUE(TavSvcsGroupMessaging::IsConnected());
    // The metrics server answers an upload with 21: a new handshake.
    const std::string restart = R"({"responseCode":21,"dataReceived":true})";
    // Feeds the reply in directly, so no upload has to take place. The services are cleared in the
    // update after it, not within this call.
    ASSERT_TRUE(TavSvcsMetrics::CheckFlushReply(200, restart.data(), static_cast<int32_t>(restart.size()), true));
    TavSvcs::Update(0.0f);
    EXPECT_STREQ(TavSvcsMetrics::GetServerURL(), "");
    EXPECT_STREQ(TavSvcsMetrics::GetCoreId(), "");
    EXPECT_TRUE(Logged("DLC.ClearServerInfo()"));
    EXPECT_STREQ(TavSvcsGameProfile::GetBaseURL(), "");
    EXPECT_STREQ(TavSvcsGameProfile::GetCoreId(), "");
    EXPECT_FALSE(TavSvcsGroupMessaging::IsConnected());
    EXPECT_EQ(TavSvcs::GetPortalURL("game"), nullptr);
    // Waits for the second request before WaitForPortal, which could otherwise be satisfied by the
    // state left from the first one.
    ASSERT_TRUE(UpdateUntil([this] { return m_server.CountRequests(kPortalPath) == 2; }));
    ASSERT_TRUE(WaitForPortal());
}

TEST_F(CoreAgainstServer, SwitchesReachTheirServicesOnlyWithTheirGroupsAddress)
{
    EndpointScript script;
    // The values try the reading of numbers: " -12" is taken with its blank and sign, and "7x" is
    // read up to the x as 7. The cache time is multiplied by 60, so 5 becomes 300, and a bundle
    // frequency of 0 arrives as 60.
    script.replyPatch = R"({"switches":{"TAVLeaderboardCacheTime":"5","TAVMetricsNumStorageFiles":"3",
        "TAVMetricsStorageFileSize":"4","TAVMetricsMaxMemoryUsage":"5","TAVProfileListLimit":" -12",
        "TAVShopUpdateCheckFrequency":"7x","TAVDLCBundleCheckFrequency":"0"}})";
    m_server.Script("portal", script);
    Start();
    ASSERT_TRUE(WaitForPortal());
    EXPECT_EQ(TavSvcsGameLeaderboards::GetCacheTime(), 300);
    EXPECT_EQ(TavSvcsGameProfile::GetListLimit(), -12);
    EXPECT_EQ(TavSvcsGameShop::GetUpdateInterval(), 7);
    EXPECT_TRUE(Logged("DLC.SetBundleCheckFrequency(60)"));
    // Three of the four storage switches change nothing.
    TavSvcs::Update(0.0f);
    // Three storage switches were sent without the fourth, so none of the values 3, 4 and 5 may
    // show up in the limits.
    const TavSvcsMetricsLimits limits = TavSvcsMetrics::GetLimits();
    EXPECT_EQ(limits.numStorageFiles, 1024);
    EXPECT_EQ(limits.storageFileSize, 16384);
    EXPECT_EQ(limits.maxMemoryUsage, 17408);

    // A reply without a game address connects no game service.
    TavSvcs::Deinitialise();
    TavSvcsOffline::Reset();
    // Removes what the first run stored, so that the second start has nothing but the new reply to
    // work from.
    std::filesystem::remove_all(Data());
    script.replyPatch = R"({"urls":{"metrics":"http://127.0.0.1:1/m"},"switches":{"TAVLeaderboardCacheTime":"5"}})";
    m_server.Script("portal", script);
    Start();
    ASSERT_TRUE(WaitForPortal());
    EXPECT_STREQ(TavSvcsMetrics::GetServerURL(), "http://127.0.0.1:1/m");
    EXPECT_TRUE(IsIssuedCoreId(TavSvcsMetrics::GetCoreId()));
    EXPECT_STREQ(TavSvcsGameProfile::GetBaseURL(), "");
    // The switch was in the reply, yet the cache time stays 0: without a game address the
    // leaderboards are not set up at all.
    EXPECT_EQ(TavSvcsGameLeaderboards::GetCacheTime(), 0);
}

TEST_F(CoreAgainstServer, MessagesAreGatheredOnceAndAtMostSixteen)
{
    Start();
    ASSERT_TRUE(WaitForPortal());
    TavSvcs::Update(0.0f);
    // The applied configuration's portal message, then twenty from content.
    for (int i = 0; i < 20; ++i)
        TavSvcsOffline::DLC().PostMessage();
    // The pool holds 16 messages. The portal's takes one place and 15 of the 20 posted ones fill
    // the rest, which leaves 5 pending.
    TavSvcsMessage* first = TavSvcs::GetFirstMessage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetType(), TavSvcsMessage::kPortal);
    ASSERT_NE(first->GetPortalMessage(), nullptr);
    // A second call in the same frame gathers nothing twice.
    EXPECT_EQ(TavSvcs::GetFirstMessage(), first);
    int handled = 0;
    // ProcessMessage hands back the following message, or null after the last, so the loop both
    // handles and empties the list.
    for (TavSvcsMessage* message = first; message; message = TavSvcs::ProcessMessage(message))
        ++handled;
    EXPECT_EQ(handled, TavSvcs::kMessagePoolSize);
    EXPECT_EQ(TavSvcsOffline::DLC().GetPendingCount(), 5);

    // The next frame gathers again, and the 5 left over arrive without having been lost or
    // doubled.
    TavSvcs::Update(0.0f);
    handled = 0;
    for (TavSvcsMessage* message = TavSvcs::GetFirstMessage(); message; message = TavSvcs::ProcessMessage(message)) {
        EXPECT_EQ(message->GetType(), TavSvcsMessage::kDLC);
        ++handled;
    }
    EXPECT_EQ(handled, 5);
    EXPECT_EQ(TavSvcsOffline::DLC().GetPendingCount(), 0);
}

TEST_F(CoreAgainstServer, SameUserTwiceDoesNothingAndANewNameIsSavedOnce)
{
    Start();
    ASSERT_TRUE(WaitForPortal());
    TavSvcs::SetUser(User("dave", "Dave"));
    ASSERT_TRUE(UpdateUntil([] { return TavSvcs::GetState() == TavSvcs::kStateConnected; }));
    const auto list = Data() / "users.dir";
    const std::string before = ReadAll(list);
    TavSvcs::SetUser(User("dave", "Dave"));
    // Signing in the same user with the same name must leave the list file and the state
    // untouched.
    EXPECT_EQ(ReadAll(list), before);
    EXPECT_EQ(TavSvcs::GetState(), TavSvcs::kStateConnected);
    // A new name for the same id is no user change: the state stays connected, no restart is asked
    // for, and the list is written within the call.
    TavSvcs::SetUser(User("dave", "David"));
    EXPECT_EQ(TavSvcs::GetState(), TavSvcs::kStateConnected);
    EXPECT_NE(ReadAll(list).find("David"), std::string::npos);
    // The next request carries the new name.
    ASSERT_TRUE(UpdateUntil([this] { return m_server.CountRequests(kPortalPath) == 3; }))
        << m_server.CountRequests(kPortalPath) << " " << TavSvcs::GetPortalRequestStatus() << " "
        << TavSvcs::GetPortalCountdown();
    ASSERT_TRUE(WaitForPortal());
    EXPECT_EQ(m_server.GetRequests().back().form.at("playerName"), "David");
}

} // namespace
