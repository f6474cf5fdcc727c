/*
 * Runs the online hub, the game services and the metadata against test doubles that take the place
 * of the services client, the game, the shop and the profile sync. The scripted client supplies a
 * state and a list of messages for each step, and the doubles write what they are asked to do into
 * one log, so a test can check the calls and their order. The doubles reach script and log through
 * g_client, so the fixture sets that pointer first and clears it last. Messages a test wants
 * delivered are made by the script, which owns them, and then queued by hand.
 */
#include "OnlineServices.h"

#include "GameMetadata.h"
#include "GameServices.h"

#include "TempDir.h"

#include "TavFile.h"
#include "TavSvcs.h"
#include "TavSvcsGameMetadata.h"
#include "TavSvcsPortal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The services client as the hub sees it: a scripted state per step, a list
// of pending messages, and a log of what the hub did.
struct ScriptedClient {
    // With {1, 4} the steps get 1, 4, 4, 4 and so on; an empty list gives 1 at each step.
    std::vector<int32_t> states; // one per Update; the last repeats
    // Counts the Updates already run, so the first one is step 0; posts are numbered the same way.
    size_t updates = 0;
    std::vector<TavSvcsMessage*> pending;
    // A copy of pending taken by GetFirstMessage. The walk goes over the copy, so erasing a
    // handled message from pending does not shift the cursor.
    std::vector<TavSvcsMessage*> frame;
    size_t cursor = 0;
    // (step, message) posted when the step's Update runs.
    std::vector<std::pair<size_t, TavSvcsMessage*>> posts;
    std::vector<std::string> log;
    bool startServices = true;
    int32_t acceptMetadata = 1;
    int32_t metadataRequests = 0;
    // A pending metadata request finishes at the next Update.
    TavSvcsGameMetadataResult* running = nullptr;
    const char* loggingURL = nullptr;
    const char* coreId = nullptr;
    bool shopLoaded = false;
    // Owns the messages, while pending, frame and posts hold plain pointers into it. Each message
    // sits on the heap, so its address stays the same as the vector grows.
    std::vector<std::unique_ptr<TavSvcsMessage>> messages;
    std::vector<std::unique_ptr<TavSvcsPortalMessage>> portals;

    // Makes a message but does not queue it: the caller puts it into pending or posts. A portal
    // message gets a payload of its own, because the update flag is carried there.
    TavSvcsMessage* Make(int32_t kind, bool forceUpdate = false)
    {
        messages.push_back(std::make_unique<TavSvcsMessage>());
        TavSvcsMessage* message = messages.back().get();
        message->kind = kind;
        if (kind == TavSvcsMessage::kPortal) {
            portals.push_back(std::make_unique<TavSvcsPortalMessage>());
            portals.back()->kind = TavSvcsPortalMessage::kKindApplied;
            portals.back()->forceClientUpdate = forceUpdate ? 1 : 0;
            message->payload = portals.back().get();
        } else {
            // Other kinds point at themselves, which is enough for a payload that is not null, as
            // the doubles never look inside.
            message->payload = message;
        }
        return message;
    }
    TavSvcsMessage* Next()
    {
        // Moves on before reading, since entry 0 was already given out by GetFirstMessage; null
        // marks the end of the frame's list.
        ++cursor;
        return cursor < frame.size() ? frame[cursor] : nullptr;
    }
};

// Points at the running test's script and is null between tests, so no double may be called
// outside SetUp and TearDown.
ScriptedClient* g_client = nullptr;
// Kept outside the script, so replacing m_client in the middle of a test does not change it; SetUp
// puts it back to false.
bool g_tokenReady = false;

void Log(const std::string& entry)
{
    g_client->log.push_back(entry);
}

// The scripted client over the script above; the engine's own operations
// are never reached.
class TestClient final : public TavSvcsOnlineClient {
public:
    int32_t Update(float) override
    {
        // Posts go in before the state is chosen, so a message for step 6 arrives in the seventh
        // Update and can already be walked after it.
        ScriptedClient& s = *g_client;
        for (const auto& [step, message] : s.posts)
            if (step == s.updates)
                s.pending.push_back(message);
        // The index is held at the last entry, which repeats the final state for as long as the
        // hub keeps asking.
        const int32_t state = s.states.empty() ? 1 : s.states[std::min(s.updates, s.states.size() - 1)];
        ++s.updates;
        // Finishes a request accepted after an earlier Update, with no entries to report. A
        // request made after this Update has to wait for the next one, which is why a metadata
        // update costs the start-up wait an extra step.
        if (s.running) {
            s.running->state = TavSvcsGameMetadataResult::kDone;
            s.running->count = 0;
            s.running = nullptr;
        }
        Log("client update");
        return state;
    }
    TavSvcsMessage* GetFirstMessage() override
    {
        ScriptedClient& s = *g_client;
        // Takes a fresh copy for each walk, so messages left pending by the last frame are met
        // again.
        s.frame = s.pending;
        s.cursor = 0;
        return s.frame.empty() ? nullptr : s.frame[0];
    }
    TavSvcsMessage* ProcessMessage(TavSvcsMessage* message) override
    {
        ScriptedClient& s = *g_client;
        // Logged by number: in the tests below 1 is a portal message, 3 a profile message and 5 a
        // shop message.
        Log("handed back " + std::to_string(message->GetType()));
        // The message must still be pending, because erase needs an element that was found; the
        // hub may hand each one back only once.
        s.pending.erase(std::find(s.pending.begin(), s.pending.end(), message));
        return s.Next();
    }
    // Despite its name this leaves pending alone and only steps on, which is how an unhandled
    // message survives to the next frame.
    TavSvcsMessage* RemoveMessage(TavSvcsMessage*) override { return g_client->Next(); }
    const char* GetCoreId() override { return g_client->coreId; }
    const char* GetPortalURL(const char* name) override
    {
        // Only the name "logging" has an address here, and that one is null too unless a test sets
        // it.
        return std::strcmp(name, "logging") == 0 ? g_client->loggingURL : nullptr;
    }
    const TavDictionaryEntry* GetPortalObject(const char*) override { return nullptr; }
    void SetPushToken(const char* token, bool, bool, bool) override { Log(std::string("push token ") + token); }
    void SleepMicroseconds(uint32_t microseconds) override { Log("sleep " + std::to_string(microseconds)); }
    void SetCrashLoggerURL(const char* url) override { Log(std::string("crash logger url ") + url); }
    void SetCrashLoggerCoreId(const char* id) override { Log(std::string("crash logger core id ") + id); }
    // The scripted client starts whenever the settings ask it to.
    bool Initialise(const TavSvcsCoreSettings&) override { return true; }
    void Deinitialise() override {}
};

// The game around the hub: every call logged. The content prompts' own
// start-up and shut-down are logged only where a test asks for them.
class TestGame final : public OnlineServicesGame {
public:
    bool logContentLifecycle = false;

    void InitialiseContent() override { LogContent("content initialise"); }
    void StartContent() override { LogContent("content start"); }
    void StopContent() override { LogContent("content stop"); }
    void ShutdownContent() override { LogContent("content shutdown"); }
    void UpdateContent() override { Log("content update"); }
    // Refuses what it is offered, so content messages stay pending and come round again.
    bool OnContentMessage(const void*) override
    {
        Log("content message");
        return false;
    }
    void StartGameCenter() override { Log("game center start"); }
    void StopGameCenter() override { Log("game center stop"); }
    void UpdateGameCenter() override { Log("game center update"); }
    void UpdateSocial() override { Log("social update"); }
    void InitialisePurchases(const char* product) override { Log(std::string("purchases initialise ") + product); }
    void ShutdownPurchases() override { Log("purchases shutdown"); }
    void UpdatePurchases() override { Log("purchases update"); }
    void EnablePurchasesOnlineSession() override { Log("purchases online"); }
    void StartMetrics() override { Log("metrics start"); }
    void StopMetrics() override { Log("metrics stop"); }
    void ApplyAdRules(const TavDictionaryEntry*) override { Log("ad rules"); }
    void ShowGameCenterResetPopup() override { Log("reset popup"); }
    // The callback is not kept, so a test plays the button by calling OpenUpdateLink itself.
    void QueuePopup(const char* name, const char* title, const char* body, const char* button,
                    void (*)(const char*, int32_t, void*), void*) override
    {
        Log(std::string("popup ") + name + " " + title + " " + body + " " + button);
    }
    void OpenURL(const char* url) override { Log(std::string("open ") + url); }
    bool GetDeviceToken(char* out, size_t capacity) override
    {
        // Until the token is ready the caller's buffer is left untouched and only the false answer
        // counts.
        if (!g_tokenReady)
            return false;
        std::snprintf(out, capacity, "abc123");
        return true;
    }

private:
    void LogContent(const char* entry)
    {
        if (logContentLifecycle)
            Log(entry);
    }
};

// The client's services, the shop catalogue and the profile sync: logged.
class TestServicesClient final : public GameServicesClient {
public:
    bool StartServices(const TavSvcsStartConfig& config) override
    {
        // Adds a word for each service that is switched on, so one log entry shows the exact set.
        // It is written before the answer, so a failed start leaves its entry as well.
        Log(std::string("start services") + (config.profile ? " profile" : "") + (config.shop ? " shop" : "") +
            (config.metadata ? " metadata" : "") + (config.leaderboards ? " leaderboards" : "") +
            (config.friends ? " friends" : "") + (config.customData ? " custom" : "") +
            (config.groupMessaging ? " groups" : ""));
        return g_client->startServices;
    }
    void StopServices() override { Log("stop services"); }
};

class TestShop final : public GameServicesShop {
public:
    void Load() override { Log("shop load"); }
    void Unload() override { Log("shop unload"); }
    bool IsLoaded() override { return g_client->shopLoaded; }
    // True makes the hub hand the message back, unlike the refusal in OnContentMessage.
    bool OnMessage(void*) override
    {
        Log("shop message");
        return true;
    }
};

// Only the profile messages are seen; the sync's load, release and frame do
// nothing here.
class TestProfile final : public GameServicesProfile {
public:
    void Load() override {}
    void Shutdown() override {}
    bool OnMessage(void*) override
    {
        Log("profile message");
        return true;
    }
    void Update() override {}
};

// The metadata's requests, counted and, when the script accepts them, left
// running for the script to finish.
class TestMetadataClient final : public GameMetadata::Client {
public:
    int32_t RequestUpdate(TavSvcsGameMetadataType* const*, int32_t, TavSvcsGameMetadataResult* result) override
    {
        // Counted before the answer is chosen, so refused requests are included in
        // metadataRequests.
        ++g_client->metadataRequests;
        if (!g_client->acceptMetadata)
            return 0;
        result->state = TavSvcsGameMetadataResult::kPending;
        // The result belongs to the caller; the script keeps its address only until the next
        // client Update marks it done.
        g_client->running = result;
        return 1;
    }
    void CancelRequest() override {}
};

class OnlineServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_client = &m_client;
        g_tokenReady = false;
        // The bundle and documents folders are given before the file system starts, and the
        // metadata's documents path follows once it is up.
        TavFile::SetResourceDirectory(m_bundle.Str().c_str());
        TavFile::SetDocumentsDirectory(m_documents.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        TavSvcsGameMetadata::Initialise("test-key", "Tumbo", "DOCUMENTS:TavSvcsData/1/Game", "");
        const std::filesystem::path base = m_bundle.Path() / "Media/Metadata/Base.json";
        std::filesystem::create_directories(base.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(base) << R"({"Base":{"rate":1}})";

        // The hub's state is static and outlives a test. The reset also drops the client, as
        // WithoutAClientTheWaitReturnsAtOnce relies on, so it has to come before SetClient.
        OnlineServices::ResetForTesting();
        OnlineServices::SetClient(&m_scripted);
        OnlineServices::SetGame(&m_game);
        GameServices::SetClient(&m_services);
        GameServices::SetShop(&m_shop);
        GameServices::SetProfile(&m_profile);
        GameMetadata::SetClient(&m_metadata);
    }
    void TearDown() override
    {
        // Stops the services while their doubles are still set, since stopping calls the client
        // and the shop.
        GameServices::Stop();
        GameServices::SetClient(nullptr);
        GameServices::SetShop(nullptr);
        GameServices::SetProfile(nullptr);
        GameMetadata::SetClient(nullptr);
        OnlineServices::SetSettingsFile(nullptr);
        OnlineServices::ResetForTesting();
        TavSvcsGameMetadata::Deinitialise();
        TavFile::ShutdownFileSystem();
        // Cleared last, because the calls above can still log through it.
        g_client = nullptr;
    }

    // The hub goes online as the program does: it reads owner-only online
    // settings with this portal, these allowed hosts and store link, and
    // starts the client.
    void GoOnline(const std::string& allowedHost, const char* updateLink)
    {
        // For "store.example" and a link, the file gets that one name in allowedHosts plus an
        // updateLink entry; with a null link the entry is left out altogether, not written as
        // empty.
        const std::filesystem::path path = m_documents.Path() / "online-test.json";
        std::ofstream(path) << R"({"portal":"https://portal.example/quillo/portal.php","servicesKey":"test-key",)"
                            << R"("allowedHosts":[")" << allowedHost << R"("])"
                            << (updateLink ? std::string(R"(,"updateLink":")") + updateLink + "\"" : std::string())
                            << "}";
        // Replaces the mode outright, so the result is owner read and write whatever the umask
        // left on the new file.
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace);
        // The path has to be known before Initialise, which reads the settings.
        OnlineServices::SetSettingsFile(path.c_str());
        OnlineServices::Initialise();
    }

    int32_t Count(const std::string& entry) const
    {
        // Compares whole entries, so "push token" alone would not match "push token abc123".
        return static_cast<int32_t>(std::count(m_client.log.begin(), m_client.log.end(), entry));
    }

    ScriptedClient m_client;
    TestClient m_scripted;
    TestMetadataClient m_metadata;
    TestGame m_game;
    TestServicesClient m_services;
    TestShop m_shop;
    TestProfile m_profile;
    tavtest::TempDir m_bundle;
    tavtest::TempDir m_documents;
};

struct WaitCase {
    const char* name;
    std::vector<int32_t> states;
    bool servicesStart;
    bool shopLoaded;
    // Counted from zero like the posts: a message at step 6 is seen in the seventh step, hence 7
    // expected steps in that row.
    int32_t shopMessageAtStep; // -1: none
    int32_t acceptMetadata;
    int32_t expectedSteps;
    int32_t expectedRequests;
};

TEST_F(OnlineServicesTest, TheStartUpWaitEndsAsTheClientAnswers)
{
    // States 2 and 3 end the wait at the first step, while 1 keeps it going to the limit: 10
    // seconds at 0.1 seconds a step make 100 steps. With {1, 4}, step 0 only waits, step 1 asks
    // and step 2 finds the request done, which makes 3 steps. In the refused row with a shop
    // message at step 3, steps 0 to 3 each ask once: 4 steps, 4 requests.
    const WaitCase cases[] = {
        {"offline", {2}, true, false, -1, 1, 1, 0},
        {"restart needed", {3}, true, false, -1, 1, 1, 0},
        {"silence until the limit", {1}, true, false, -1, 1, 100, 0},
        {"services failed to start", {1}, false, false, -1, 1, 1, 0},
        // Step 1 asks; the request is done at step 2.
        {"online, metadata applied, no catalogue", {1, 4}, true, false, -1, 1, 3, 1},
        {"online with a catalogue waits for the shop", {4}, true, true, 6, 1, 7, 1},
        {"online with a catalogue and no shop answer", {4}, true, true, -1, 1, 100, 1},
        // A refused request counts as finished and is asked again each step.
        {"refused metadata request", {4}, true, true, 3, 0, 4, 4},
        {"refused metadata request, no catalogue", {4}, true, false, -1, 0, 1, 1},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs services that are stopped, or its Start would not show what this row's
        // script answers.
        GameServices::Stop();
        m_client = ScriptedClient{};
        m_client.states = c.states;
        m_client.startServices = c.servicesStart;
        m_client.shopLoaded = c.shopLoaded;
        m_client.acceptMetadata = c.acceptMetadata;
        // Made after m_client was replaced, because the script that owns the message must be the
        // one in use.
        if (c.shopMessageAtStep >= 0)
            m_client.posts.emplace_back(static_cast<size_t>(c.shopMessageAtStep),
                                        m_client.Make(TavSvcsMessage::kShop));
        OnlineServices::Start();
        EXPECT_EQ(GameServices::IsStarted(), c.servicesStart);
        EXPECT_EQ(GameMetadata::IsInitialised(), c.servicesStart);
        EXPECT_EQ(OnlineServices::WaitForPortal(10.0f), c.expectedSteps);
        // One sleep of 100000 microseconds goes with each step, the last one included.
        EXPECT_EQ(Count("sleep 100000"), c.expectedSteps);
        EXPECT_EQ(m_client.metadataRequests, c.expectedRequests);
        // The shop's message is left for the per-frame update.
        EXPECT_EQ(Count("shop message"), 0);
        // The message is pending only if its step was reached: 6 is below 7 steps, so one is left.
        // A row with -1 posts none.
        EXPECT_EQ(m_client.pending.size(), c.shopMessageAtStep >= 0 && c.shopMessageAtStep < c.expectedSteps ? 1u : 0u);
    }
}

TEST_F(OnlineServicesTest, TheWaitAppliesPortalMessagesAndLeavesTheOthers)
{
    // State 2 ends the wait after a single step, so both messages must be looked at within that
    // step.
    m_client.states = {2};
    m_client.coreId = "core-7";
    m_client.pending = {m_client.Make(TavSvcsMessage::kPortal), m_client.Make(TavSvcsMessage::kProfile)};
    OnlineServices::Start();
    EXPECT_EQ(OnlineServices::WaitForPortal(10.0f), 1);
    EXPECT_EQ(Count("ad rules"), 1);
    EXPECT_EQ(Count("crash logger core id core-7"), 1);
    EXPECT_EQ(Count("handed back 1"), 1);
    // The profile message is passed over, not consumed, and waits for the per-frame update.
    EXPECT_EQ(Count("profile message"), 0);
    EXPECT_EQ(m_client.pending.size(), 1u);
}

TEST_F(OnlineServicesTest, WithoutAClientTheWaitReturnsAtOnce)
{
    // No online settings, no scripted client: the client never started.
    OnlineServices::ResetForTesting();
    // Zero means that not even one step was run; the reset above took away the client set by
    // SetUp.
    EXPECT_EQ(OnlineServices::WaitForPortal(10.0f), 0);
}

TEST_F(OnlineServicesTest, TheFrameRunsInItsOrder)
{
    m_client.states = {1};
    g_tokenReady = true;
    // A waiting message makes the dispatch visible: it comes after the content and purchases
    // updates, and the handler sees the message before it is handed back.
    m_client.pending = {m_client.Make(TavSvcsMessage::kShop)};
    OnlineServices::Update(0.1f);
    EXPECT_EQ(m_client.log, (std::vector<std::string>{"push token abc123", "game center update", "social update",
                                                      "client update", "content update", "purchases update",
                                                      "shop message", "handed back 5"}));
}

TEST_F(OnlineServicesTest, ThePushTokenGoesOverOncePerProcess)
{
    // No token is ready in this frame, so nothing is marked as sent and the hub asks again in
    // later ones.
    OnlineServices::Update(0.1f);
    EXPECT_EQ(Count("push token abc123"), 0);
    EXPECT_FALSE(OnlineServices::WasTokenSent());
    g_tokenReady = true;
    for (int i = 0; i < 3; ++i)
        OnlineServices::Update(0.1f);
    EXPECT_EQ(Count("push token abc123"), 1);
    // A restart of the game keeps it sent.
    OnlineServices::Stop();
    OnlineServices::Start();
    OnlineServices::Update(0.1f);
    EXPECT_EQ(Count("push token abc123"), 1);
}

TEST_F(OnlineServicesTest, MessagesGoToTheirHandlers)
{
    m_client.pending = {m_client.Make(TavSvcsMessage::kDLC), m_client.Make(TavSvcsMessage::kProfile),
                        m_client.Make(TavSvcsMessage::kFriends), m_client.Make(TavSvcsMessage::kShop),
                        m_client.Make(TavSvcsMessage::kGroupMessaging)};
    OnlineServices::Update(0.1f);
    // The content prompts refused theirs; friends and group messages have no
    // handler: all three stay pending.
    EXPECT_EQ(Count("content message"), 1);
    // Of the five messages only the profile's and the shop's are taken, which leaves the three
    // checked below in their old order.
    EXPECT_EQ(Count("handed back 3"), 1);
    EXPECT_EQ(Count("handed back 5"), 1);
    ASSERT_EQ(m_client.pending.size(), 3u);
    EXPECT_EQ(m_client.pending[0]->GetType(), TavSvcsMessage::kDLC);
    EXPECT_EQ(m_client.pending[1]->GetType(), TavSvcsMessage::kFriends);
    EXPECT_EQ(m_client.pending[2]->GetType(), TavSvcsMessage::kGroupMessaging);
    // The refused content message is offered again in the second frame, which brings its count to
    // 2.
    OnlineServices::Update(0.1f);
    EXPECT_EQ(Count("content message"), 2);
}

TEST_F(OnlineServicesTest, AForcedUpdateKeepsThePortalMessageAndItsPopupReturns)
{
    GoOnline("store.example", "https://store.example/tumbo");
    m_client.pending = {m_client.Make(TavSvcsMessage::kPortal, true)};
    // The forced update is met before the rest of the portal message is applied: no ad rules, and
    // the message stays pending, so the next frame asks for the pop-up again.
    OnlineServices::Update(0.1f);
    EXPECT_EQ(Count("popup popup_update TXT_UPDATE_TITLE TXT_UPDATE_MESSAGE TXT_OK"), 1);
    EXPECT_EQ(Count("ad rules"), 0);
    EXPECT_EQ(m_client.pending.size(), 1u);
    // "TXT_OK" opens the store link; the popup is asked for again next frame
    // (the flow manager keeps one per name).
    OnlineServices::OpenUpdateLink(nullptr, 1, nullptr);
    EXPECT_EQ(Count("open https://store.example/tumbo"), 1);
    OnlineServices::Update(0.1f);
    EXPECT_EQ(Count("popup popup_update TXT_UPDATE_TITLE TXT_UPDATE_MESSAGE TXT_OK"), 2);
    EXPECT_EQ(m_client.pending.size(), 1u);
}

TEST_F(OnlineServicesTest, WithoutAStoreLinkTheUpdatePopupOpensNothing)
{
    // The same button value as in the test above; only the link is missing, because GoOnline was
    // not called.
    OnlineServices::OpenUpdateLink(nullptr, 1, nullptr);
    EXPECT_TRUE(m_client.log.empty());
}

TEST_F(OnlineServicesTest, StateThreeAsksForTheResetPopupAndStateFourAppliesMetadata)
{
    // The first two frames take the two threes and the last frame takes the four; Start in between
    // uses up no state.
    m_client.states = {3, 3, 4};
    OnlineServices::Update(0.1f);
    OnlineServices::Update(0.1f);
    EXPECT_EQ(Count("reset popup"), 2);
    // Online: a finished metadata request is applied.
    OnlineServices::Start();
    ASSERT_TRUE(GameMetadata::IsInitialised());
    // The answer 1 leaves the request running. The next client Update marks it done and returns
    // state 4, so the hub can apply it in that same frame.
    ASSERT_EQ(GameMetadata::RequestUpdate(), 1);
    OnlineServices::Update(0.1f);
    EXPECT_FALSE(GameMetadata::IsUpdating());
    EXPECT_EQ(Count("reset popup"), 2);
}

struct LoggingCase {
    const char* name;
    const char* url;
    bool taken;
};

TEST_F(OnlineServicesTest, TheCrashLoggerTakesOnlyAnAllowedLoggingAddress)
{
    GoOnline("logs.example", nullptr);
    // An address is taken when it uses https and its host is the portal's or one of the allowed
    // ones. In the row with a user part the real host follows the @, so the allowed name before it
    // does not count.
    const LoggingCase cases[] = {
        {"allowed host over https", "https://logs.example/crash", true},
        {"the portal's host", "https://portal.example/crash", true},
        {"plain http", "http://logs.example/crash", false},
        {"another host", "https://attacker.example/crash", false},
        {"a user part", "https://logs.example@attacker.example/crash", false},
        {"not a URL", "logs.example", false},
    };
    for (const LoggingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so the counts below cover a single frame.
        m_client.log.clear();
        m_client.loggingURL = c.url;
        m_client.pending = {m_client.Make(TavSvcsMessage::kPortal)};
        OnlineServices::Update(0.1f);
        // A refused address keeps back only the crash logger's setting; the ad rules, the
        // purchases and the handing back go on as usual.
        EXPECT_EQ(Count(std::string("crash logger url ") + c.url), c.taken ? 1 : 0);
        EXPECT_EQ(Count("ad rules"), 1);
        EXPECT_EQ(Count("purchases online"), 1);
        EXPECT_EQ(Count("handed back 1"), 1);
    }
}

TEST_F(OnlineServicesTest, TheLifeCycleCallsInOrder)
{
    m_client.log.clear();
    OnlineServices::Start();
    OnlineServices::Stop();
    // Stop undoes Start in reverse: game center, shop, then services. The profile sync has its
    // part too but does not show, as its double logs nothing for it.
    EXPECT_EQ(m_client.log, (std::vector<std::string>{"start services profile shop metadata", "shop load",
                                                      "game center start", "game center stop", "shop unload",
                                                      "stop services"}));
}

TEST_F(OnlineServicesTest, AFailedServicesStartStillReadsTheBundlesShopAndStopReleasesIt)
{
    m_client.startServices = false;
    m_client.log.clear();
    // The shop is loaded although the services did not start; the metadata is not initialised in
    // that case.
    EXPECT_EQ(GameServices::Start(), 0);
    EXPECT_FALSE(GameServices::IsStarted());
    EXPECT_FALSE(GameMetadata::IsInitialised());
    EXPECT_EQ(m_client.log, (std::vector<std::string>{"start services profile shop metadata", "shop load"}));
    m_client.log.clear();
    // Only what was brought up is released: the shop is unloaded, and "stop services" is missing
    // because the services never started.
    EXPECT_EQ(GameServices::Stop(), 0);
    EXPECT_EQ(m_client.log, (std::vector<std::string>{"shop unload"}));
}

} // namespace

namespace {

TEST_F(OnlineServicesTest, LaunchShutdownAndFullStopCallInOrder)
{
    // Switched on because the order of the content calls is part of what is checked here.
    m_game.logContentLifecycle = true;
    // No online settings in the documents folder: offline, the rest still
    // set up.
    OnlineServices::Initialise();
    EXPECT_EQ(m_client.log,
              (std::vector<std::string>{"content initialise", "purchases initialise Tumbo", "metrics start"}));
    m_client.log.clear();
    // A full stop takes metrics and content down and brings both up again, while the purchases
    // stay up throughout.
    OnlineServices::StopAll();
    EXPECT_EQ(m_client.log, (std::vector<std::string>{"metrics stop", "content shutdown", "content initialise",
                                                      "metrics start"}));
    m_client.log.clear();
    OnlineServices::Shutdown();
    // The purchases, untouched by StopAll, go first here, and nothing is started again.
    EXPECT_EQ(m_client.log, (std::vector<std::string>{"purchases shutdown", "content shutdown", "metrics stop"}));
}

} // namespace
