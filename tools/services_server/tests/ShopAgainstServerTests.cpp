// The shop catalogue service against the stand-in server: a fetched
// catalogue announced and taken, the interval between attempts, and
// hostile replies that leave the service idle with its cache.

#include "ServicesServer.h"

#include "ShopMetadata.h"
#include "ShoppingInventory.h"

#include "TavFile.h"
#include "TavHTTP.h"
#include "TavSvcsCommon.h"
#include "TavSvcsGameShop.h"
#include "TavSvcsThread.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace shop_against_server {
namespace {

using tav_services_server::EndpointScript;
using tav_services_server::ServerSettings;
using tav_services_server::ServicesServer;

// One key for both ends: the client services are initialised with it and the server's settings
// carry it.
constexpr const char* kKey = "shop-services-key";

// The shop service's time, in place of the system clock. It moves only when a test assigns it, and
// SetUp puts it back to 100000 so that no test starts from another's time.
int64_t g_now = 0;
int64_t Clock()
{
    return g_now;
}

// Creates missing parent folders and replaces the file. Binary mode keeps the bytes as given on
// any platform, which matters for the server's catalogue because its bytes are what gets signed.
void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class ShopAgainstServer : public ::testing::Test {
protected:
    // The documents directory is set before the shop service starts, because its
    // "DOCUMENTS:Data/Game" folder lies under it and CacheFile looks there. A failed ASSERT here
    // skips the test body, while TearDown still runs.
    void SetUp() override
    {
        g_now = 100000;
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        ASSERT_EQ(TavHTTP::Initialise(), 1);
        TavSvcsThreadSettings threadSettings;
        threadSettings.taskPauseMicroseconds = 1000;
        TavSvcsThread::Initialise(threadSettings);
        TavSvcsCommon::Initialise(TavStringT(kKey), TavStringT("Tumbo"));
        ServerSettings server;
        server.servicesKey = kKey;
        server.dataFolder = (m_folder.Path() / "server").string();
        std::filesystem::create_directories(server.dataFolder);
        // The client's clock is the test's.
        server.clockWindowSeconds = 0;
        ASSERT_TRUE(m_server.Start(server));
        // Signing in needs the running server; Connect hands the result to the shop service.
        m_core = m_server.SignIn("client-1", "");
        TavSvcsGameShop::Initialise(TavStringT(kKey), TavStringT("Tumbo"), TavStringT("DOCUMENTS:Data/Game"),
                                    TavStringT(""));
        TavSvcsGameShop::SetClock(Clock);
        // The game holds one category at version 1.9 while the server offers two at version 5, so
        // a first attempt finds something newer. A test that counts one category is seeing this
        // bundled copy.
        WriteFile(DefaultPath(), R"({"categories":[{"identifier":"default"}],"updatetime":1.9})");
        // Escapes this client would write differently ("\/" and "\u00e9"):
        // the server signs the bytes it sends.
        WriteFile(m_folder.Path() / "server/shop/shop.json",
                  "{\"categories\":[{\"identifier\":\"new\\/one\",\"name\":{\"en-us\":\"caf\\u00e9\"}},"
                  "{\"identifier\":\"two\"}],\"updatetime\":5}\n");
        ASSERT_EQ(TavSvcsGameShop::LoadData(DefaultPath().c_str()), 1);
    }

    // Goes roughly in the reverse order of SetUp: the shop service is emptied, disconnected and
    // shut down before the common and thread services it was started after, and the server stops
    // once those are gone.
    void TearDown() override
    {
        TavSvcsGameShop::Reset();
        TavSvcsGameShop::Disconnect();
        TavSvcsGameShop::SetClock(nullptr);
        TavSvcsGameShop::Shutdown();
        TavSvcsCommon::Deinitialise();
        TavSvcsThread::Shutdown();
        m_server.Stop();
        TavHTTP::Shutdown();
    }

    std::string DefaultPath() const { return (m_folder.Path() / "bundle/shop.json").string(); }
    // Joins the documents folder, the shop's "Data/Game" folder and the name "Tumbo" given at
    // initialisation.
    std::filesystem::path CacheFile() const { return m_folder.Path() / "Data/Game/Shop/Tumbo.shop"; }

    void Connect() { TavSvcsGameShop::Connect((m_server.GetBaseURL() + "/game").c_str(), m_core.c_str(), "a"); }

    // Updates until the condition holds (at most 15 s).
    bool UpdateUntil(const std::function<bool()>& condition)
    {
        // Measured on the steady clock, since g_now stands still while this loop runs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            // Background tasks and HTTP are turned before the shop service, so what they finish
            // can be seen in the same pass.
            TavSvcsThread::Update();
            TavHTTP::Update();
            TavSvcsGameShop::Update();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // One attempt from idle to idle (or to a ready catalogue).
    bool RunAttempt()
    {
        // The first update must leave idle. If the state is still 0, no attempt began, and
        // returning false keeps a test from taking that idle for a finished attempt.
        TavSvcsGameShop::Update();
        if (TavSvcsGameShop::GetState() == 0)
            return false;
        // Two states end the wait: 0 for an attempt that brought nothing, 5 for a catalogue ready
        // to take. Callers check which one it was.
        return UpdateUntil([] { return TavSvcsGameShop::GetState() == 0 || TavSvcsGameShop::GetState() == 5; });
    }

    tavtest::TempDir m_folder;
    ServicesServer m_server;
    std::string m_core;
};

TEST_F(ShopAgainstServer, ANewerCatalogueIsAnnouncedTakenAndCached)
{
    Connect();
    ASSERT_TRUE(RunAttempt());
    ASSERT_EQ(TavSvcsGameShop::GetState(), 5);
    TavSvcsShopMessage* message = TavSvcsGameShop::GetFirstMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(TavSvcsGameShop::GetMessageType(message), 1);
    EXPECT_EQ(TavSvcsGameShop::GetNextMessage(message), nullptr);
    EXPECT_STREQ(TavSvcsGameShop::GetCurrentShopId(), "shop-1");
    // The request said what the game holds: "updatetime" 1.9 as 1.
    ASSERT_EQ(m_server.CountRequests("/game/shop.php"), 1u);
    EXPECT_EQ(m_server.GetRequests().back().form.at("lastUpdate"), "1");
    EXPECT_EQ(m_server.GetRequests().back().form.at("shopRequest"), "all");
    // The offset keeps its sign through the form.
    const std::string offset = m_server.GetRequests().back().form.at("utcOffset");
    ASSERT_FALSE(offset.empty());
    EXPECT_TRUE(offset[0] == '+' || offset[0] == '-') << offset;

    // The catalogue is taken while its message is still held; releasing the message afterwards
    // empties the queue.
    ASSERT_EQ(TavSvcsGameShop::TakeNewCatalogue(), 1);
    EXPECT_EQ(TavSvcsGameShop::ReleaseMessage(message), nullptr);
    EXPECT_EQ(TavSvcsGameShop::GetFirstMessage(), nullptr);
    const TavSvcsShopHandle root{TavSvcsGameShop::GetCatalogue()};
    ASSERT_EQ(TavSvcsGameShop::GetCategoryCount(root), 2);
    // The server's file spells this identifier with an escaped slash, which parsing turns into a
    // plain one.
    EXPECT_STREQ(TavSvcsGameShop::GetCategoryIdentifier(TavSvcsGameShop::GetCategory(root, 0))->CStr(), "new/one");
    EXPECT_TRUE(std::filesystem::exists(CacheFile()));

    // The next start reads the cache and its version.
    TavSvcsGameShop::Reset();
    // Loaded with the bundled path again, which has one category, so a count of two shows that the
    // cached copy won.
    ASSERT_EQ(TavSvcsGameShop::LoadData(DefaultPath().c_str()), 1);
    EXPECT_STREQ(TavSvcsGameShop::GetCurrentShopId(), "shop-1");
    EXPECT_EQ(TavSvcsGameShop::GetCategoryCount({TavSvcsGameShop::GetCatalogue()}), 2);
}

// The game's catalogue over the service: a catalogue fetched during play
// raises the flag but changes no query until the restart builds it.
TEST_F(ShopAgainstServer, ACatalogueTakenDuringPlayIsBuiltOnlyByTheNextStart)
{
    // Both catalogues have the same shape and differ in the item and the version, so a lookup of
    // the item tells which one the inventory was built from.
    const auto document = [](const char* item, const char* updated) {
        return std::string(R"({"categories":[{"identifier":"Shop","name":{"en-us":"Shop"},"display_order":1,)") +
               R"("categories":[{"identifier":"Trampolines","name":{"en-us":"T"},"description":{"en-us":"d"},)" +
               R"("display_order":1,"items":[{"identifier":")" + item + R"("}]}]}],"updatetime":)" + updated + "}";
    };
    TavFile::SetResourceDirectory((m_folder.Path() / "bundle").string().c_str());
    WriteFile(m_folder.Path() / "bundle/Media/Metadata/shop.json", document("tramp_old", "1"));
    // Replaces the catalogue SetUp gave the server; version 5 against the bundled 1 makes it
    // newer.
    WriteFile(m_folder.Path() / "server/shop/shop.json", document("tramp_new", "5") + "\n");
    ShopMetadata::Load();
    ASSERT_TRUE(ShopMetadata::IsLoaded());
    ASSERT_NE(ShoppingInventory::GetItem("tramp_old"), nullptr);

    Connect();
    ASSERT_TRUE(RunAttempt());
    TavSvcsShopMessage* message = TavSvcsGameShop::GetFirstMessage();
    ASSERT_NE(message, nullptr);
    // The handler answers 1 and raises the flag, while the two lookups below show that the
    // inventory still comes from the old catalogue.
    EXPECT_EQ(ShopMetadata::OnShopMessage(message), 1);
    TavSvcsGameShop::ReleaseMessage(message);
    EXPECT_TRUE(ShopMetadata::HasNewCatalogue());
    EXPECT_NE(ShoppingInventory::GetItem("tramp_old"), nullptr);
    EXPECT_EQ(ShoppingInventory::GetItem("tramp_new"), nullptr);

    // The restart: the services stop and start again with the cached copy.
    ShopMetadata::Unload();
    // Unloading empties the inventory, so the lookups after the next Load can't be answered by
    // leftovers.
    EXPECT_EQ(ShoppingInventory::GetItem("tramp_old"), nullptr);
    ShopMetadata::Load();
    EXPECT_FALSE(ShopMetadata::HasNewCatalogue());
    EXPECT_EQ(ShoppingInventory::GetItem("tramp_old"), nullptr);
    EXPECT_NE(ShoppingInventory::GetItem("tramp_new"), nullptr);
    ShopMetadata::Unload();
}

TEST_F(ShopAgainstServer, TheNextAttemptComesAtTheFirstIdleUpdateAfterTheInterval)
{
    const int64_t start = g_now;
    Connect();
    ASSERT_TRUE(RunAttempt());
    ASSERT_EQ(TavSvcsGameShop::TakeNewCatalogue(), 1);
    TavSvcsGameShop::ReleaseMessage(TavSvcsGameShop::GetFirstMessage());
    // The server now has nothing newer: 606 changes nothing.
    g_now = start + 1800;
    // At 100000 + 1800 the interval is reached but not exceeded, so the service stays idle and the
    // count stays at 1.
    TavSvcsGameShop::Update();
    EXPECT_EQ(TavSvcsGameShop::GetState(), 0);
    EXPECT_EQ(m_server.CountRequests("/game/shop.php"), 1u);
    // One second later, at 101801, an update starts the second request.
    g_now = start + 1801;
    ASSERT_TRUE(RunAttempt());
    EXPECT_EQ(m_server.CountRequests("/game/shop.php"), 2u);
    EXPECT_EQ(TavSvcsGameShop::GetState(), 0);
    EXPECT_EQ(TavSvcsGameShop::GetFirstMessage(), nullptr);
    // The version sent is that of the catalogue taken above, no longer the bundled 1.
    EXPECT_EQ(m_server.GetRequests().back().form.at("lastUpdate"), "5");
    EXPECT_STREQ(TavSvcsGameShop::GetCurrentShopId(), "shop-1");

    // The foreground asks at once, whatever the interval.
    TavSvcsGameShop::RequestUpdate();
    // The clock still reads 101801, so the interval can't have started this attempt.
    ASSERT_TRUE(RunAttempt());
    EXPECT_EQ(m_server.CountRequests("/game/shop.php"), 3u);
}

TEST_F(ShopAgainstServer, HostileRepliesEndTheAttemptAndKeepTheCatalogue)
{
    // The name is printed with a failure, as all cases run through the same checks.
    struct Case {
        const char* name;
        EndpointScript script;
    };
    std::vector<Case> cases;
    cases.push_back({"status 500", {}});
    cases.back().script.status = 500;
    cases.push_back({"truncated", {}});
    cases.back().script.truncateAt = 40;
    cases.push_back({"dropped", {}});
    cases.back().script.dropAfterHeaders = true;
    cases.push_back({"oversized", {}});
    cases.back().script.hugeSize = 3 * 1024 * 1024;
    cases.push_back({"wrong types", {}});
    // Well-formed JSON, so parsing alone doesn't stop it: the shop is text and the hash a number.
    cases.back().script.body = R"({"responseCode":0,"shop":"text","securityHash":5})";
    cases.push_back({"shop as array", {}});
    cases.back().script.body = R"({"responseCode":0,"shop":[],"securityHash":"x"})";
    cases.push_back({"empty shop", {}});
    cases.back().script.body = R"({"responseCode":0,"shop":{},"securityHash":"x"})";
    Connect();
    for (const Case& test : cases) {
        m_server.Script("shop", test.script);
        // g_now doesn't move in this test, so without this call the interval would hold back the
        // cases after the first.
        TavSvcsGameShop::RequestUpdate();
        ASSERT_TRUE(RunAttempt()) << test.name;
        EXPECT_EQ(TavSvcsGameShop::GetState(), 0) << test.name;
        EXPECT_EQ(TavSvcsGameShop::GetFirstMessage(), nullptr) << test.name;
        // A cached bad reply would be there for the next start to read, so no file may appear.
        EXPECT_FALSE(std::filesystem::exists(CacheFile())) << test.name;
        // One category means the bundled catalogue is still in use.
        EXPECT_EQ(TavSvcsGameShop::GetCategoryCount({TavSvcsGameShop::GetCatalogue()}), 1) << test.name;
    }
    // One request for each case: a failed attempt isn't repeated on its own.
    EXPECT_EQ(m_server.CountRequests("/game/shop.php"), cases.size());
}

TEST_F(ShopAgainstServer, AMemoryWarningWhilePostedReleasesTheRequestAndReturnsToIdle)
{
    // At 20 bytes a second the reply is still arriving when the warning comes.
    EndpointScript slow;
    slow.dripBytesPerSecond = 20;
    m_server.Script("shop", slow);
    Connect();
    // The first update leaves idle and the second posts the request, giving state 3.
    TavSvcsGameShop::Update();
    TavSvcsGameShop::Update();
    ASSERT_EQ(TavSvcsGameShop::GetState(), 3);
    TavSvcsGameShop::OnMemoryWarning();
    EXPECT_EQ(TavSvcsGameShop::GetState(), 2);
    // State 2 is a passing one: further updates have to bring the service back to idle, with no
    // message left behind.
    ASSERT_TRUE(UpdateUntil([] { return TavSvcsGameShop::GetState() == 0; }));
    EXPECT_EQ(TavSvcsGameShop::GetFirstMessage(), nullptr);
}

} // namespace
} // namespace shop_against_server
