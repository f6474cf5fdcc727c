// The friends service against the stand-in server: the list refresh and its
// file, a reply for another profile id, the search text, and hostile
// replies.

#include "ServicesServer.h"

#include "TavFile.h"
#include "TavHTTP.h"
#include "TavSvcsCommon.h"
#include "TavSvcsGameFriends.h"
#include "TavSvcsPlayerRecord.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace friends_against_server {
namespace {

using tav_services_server::EndpointScript;
using tav_services_server::ServerSettings;
using tav_services_server::ServicesServer;

// The last five digits matter: 4294967301 is 2^32 + 5, so an id squeezed through 32 bits would
// come back as 5. The two statuses differ so that one entry lands in list 1 and the other in list
// 4.
constexpr const char* kFriends =
    R"([{"user":"4294967301","name":"Big","status":"Accepted","target":"friend"},)"
    R"({"user":"8","name":"Out","status":"Blocked","target":"friend"}])";

// Runs the real client service against a server in the same process. Nothing moves by itself here:
// the tests pump HTTP and the service by calling their updates, so a test decides exactly when a
// request leaves and when its reply is taken in.
class FriendsAgainstServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the service starts, because "DOCUMENTS:Game" is resolved below this folder
        // and File() looks for the result there.
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        ASSERT_EQ(TavHTTP::Initialise(), 1);
        TavSvcsCommon::Initialise(TavStringT("friends-key"), TavStringT("Tumbo"));
        ServerSettings server;
        // The same key goes to the server and to both client initialisations, since requests are
        // hashed with it.
        server.servicesKey = "friends-key";
        ASSERT_TRUE(m_server.Start(server));
        // The core id is issued by the running server, so this has to follow Start and come before
        // SetServerInfo, which hands the id to the service.
        m_core = m_server.SignIn("client-1", "");
        m_server.SetFriends(kFriends);
        ASSERT_EQ(TavSvcsGameFriends::Initialise("friends-key", "Tumbo", "1", "DOCUMENTS:Game", ""), 1);
        TavSvcsGameFriends::SetServerInfo((m_server.GetBaseURL() + "/game").c_str(), m_core.c_str());
        // The service gets the record's address, so a later change to profileId is seen by it. The
        // record must therefore outlive Stop, which being a fixture member gives it.
        m_player.profileId = 21;
        TavSvcsGameFriends::Start(&m_player);
    }
    void TearDown() override
    {
        // The service is stopped while the server and the HTTP layer still exist, and HTTP goes
        // last because the layers above it use it.
        TavSvcsGameFriends::Stop();
        TavSvcsGameFriends::Deinitialise();
        TavSvcsCommon::Deinitialise();
        m_server.Stop();
        TavHTTP::Shutdown();
    }

    // Checks the condition after each pass, so at least one update runs before it can return true.
    // False means that 15 seconds went by.
    bool UpdateUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            TavHTTP::Update();
            TavSvcsGameFriends::Update(0.016f);
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Sends the list request and waits for its reply.
    bool Refresh()
    {
        // This single update is what issues the request: the reply kind is 1 while the list is
        // awaited and 0 when nothing is. Any other kind here means no list request went out.
        TavSvcsGameFriends::Update(0.016f);
        if (TavSvcsGameFriends::GetReplyKind() != 1)
            return false;
        // Kind 0 only says that the wait is over, not that the reply was accepted, so callers
        // still check the lists.
        return UpdateUntil([] { return TavSvcsGameFriends::GetReplyKind() == 0; });
    }
    std::filesystem::path File() const { return m_folder.Path() / "Game/Friends/Friends.sav"; }
    std::string ReadFile() const
    {
        // Binary mode keeps the leading marker byte and the text unchanged. A file that does not
        // exist reads as an empty string.
        std::ifstream in(File(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    tavtest::TempDir m_folder;
    ServicesServer m_server;
    std::string m_core;
    TavSvcsFixedPlayerRecord m_player;
};

TEST_F(FriendsAgainstServer, TheListRefreshFillsTheListsAndWritesTheFile)
{
    ASSERT_TRUE(Refresh());
    EXPECT_EQ(TavSvcsGameFriends::GetList(1).size(), 1u);
    EXPECT_EQ(TavSvcsGameFriends::GetList(1)[0].profileId, 4294967301);
    EXPECT_EQ(TavSvcsGameFriends::GetList(4).size(), 1u);
    // A plain storage file: marker 10, then the text.
    EXPECT_EQ(ReadFile(), std::string("\n") +
                              R"({"friends":[{"user": "4294967301","name": "Big","status": "Accepted",)"
                              R"("target": "friend" },{"user": "8","name": "Out","status": "Blocked",)"
                              R"("target": "friend" } ]})");
    // The latest request the server recorded is the refresh, and it carries the id from m_player.
    EXPECT_EQ(m_server.GetRequests().back().form.at("profileId"), "21");

    // The next start reads the file back, blocks included.
    TavSvcsGameFriends::Stop();
    TavSvcsGameFriends::Deinitialise();
    ASSERT_EQ(TavSvcsGameFriends::Initialise("friends-key", "Tumbo", "1", "DOCUMENTS:Game", ""), 1);
    // No update has run since Initialise, so no reply can have filled these lists; the entries
    // come from the file.
    EXPECT_EQ(TavSvcsGameFriends::GetList(1).size(), 1u);
    EXPECT_EQ(TavSvcsGameFriends::GetList(4).size(), 1u);
}

TEST_F(FriendsAgainstServer, AReplyAfterTheProfileIdChangedIsDropped)
{
    TavSvcsGameFriends::Update(0.016f);
    ASSERT_EQ(TavSvcsGameFriends::GetReplyKind(), 1);
    // The request has already left for profile 21. Changing the record now makes the coming reply
    // belong to a profile that is no longer current.
    m_player.profileId = 22;
    ASSERT_TRUE(UpdateUntil([] { return TavSvcsGameFriends::GetReplyKind() == 0; }));
    for (int32_t state = 1; state < 5; ++state)
        EXPECT_TRUE(TavSvcsGameFriends::GetList(state).empty()) << state;
    // Lists 1 to 4 stay empty and nothing is saved either, so friends of profile 21 cannot turn up
    // for 22 at the next start.
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(FriendsAgainstServer, TheSearchTextIsEscapedForTheJSONAndTheForm)
{
    ASSERT_TRUE(Refresh());
    m_server.SetFriendSearchResults(R"(["31","32"])");
    TavSvcsFriendsRequest record;
    // The text holds a quote, which matters to JSON, and an ampersand with an equals sign, which
    // matter to the form. Both layers have to escape it, JSON first.
    ASSERT_EQ(TavSvcsGameFriends::Search("a\"b&profileId=1", &record), 1);
    // A record's state is 1 while its request is pending. A search that succeeds ends in 4; the
    // failing replies in the next test end in 2.
    ASSERT_TRUE(UpdateUntil([&] { return record.state != 1; }));
    EXPECT_EQ(record.state, 4);
    EXPECT_EQ(record.ids, (std::vector<int64_t>{31, 32}));
    const auto form = m_server.GetRequests().back().form;
    // The backslash belongs to the expected text, as the form is decoded here but the JSON inside
    // it is not. An unescaped ampersand would have cut the term short and split off a profileId
    // field of its own.
    EXPECT_EQ(form.at("searchTerm"), R"({"username" : "a\"b&profileId=1"})");
    EXPECT_EQ(form.at("profileId"), "21");
    EXPECT_EQ(form.at("idOnly"), "1");
}

TEST_F(FriendsAgainstServer, HostileRepliesKeepTheListsAndTheFile)
{
    ASSERT_TRUE(Refresh());
    // The state after a good refresh is the baseline that every case is compared with.
    const std::string file = ReadFile();
    struct Case {
        const char* name;
        EndpointScript script;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated", {}});
    cases.back().script.body = std::string(R"({"responseCode":0,"friends":)") + kFriends + "}";
    // Thirty bytes of this body end just after the opening "[{", so a success code is readable but
    // the list is not.
    cases.back().script.truncateAt = 30;
    cases.push_back({"dropped", {}});
    cases.back().script.dropAfterHeaders = true;
    cases.push_back({"status 500", {}});
    cases.back().script.status = 500;
    cases.push_back({"oversized", {}});
    cases.back().script.hugeSize = 2 * 1024 * 1024;
    cases.push_back({"wrong types", {}});
    // A success code with an object where the array belongs: the code alone must not get the reply
    // accepted.
    cases.back().script.body = R"({"responseCode":0,"friends":{"user":"1"}})";
    cases.push_back({"unknown target", {}});
    cases.back().script.body = R"({"responseCode":0,"friends":[{"user":"1","status":"Pending","target":"x"}]})";
    for (const Case& test : cases) {
        m_server.Script("friends", test.script);
        TavSvcsFriendsRequest record;
        // The bad reply answers a sent change rather than a list refresh, and the record reports
        // how it ended.
        TavSvcsGameFriends::QueueChange(99, 2);
        ASSERT_EQ(TavSvcsGameFriends::SendChanges(&record), 1) << test.name;
        ASSERT_TRUE(UpdateUntil([&] { return record.state != 1; })) << test.name;
        EXPECT_EQ(record.state, 2) << test.name;
        EXPECT_EQ(TavSvcsGameFriends::GetList(1).size(), 1u) << test.name;
        EXPECT_EQ(TavSvcsGameFriends::GetList(4).size(), 1u) << test.name;
        // Compared byte for byte, so even rewriting the same friends in another form would show.
        EXPECT_EQ(ReadFile(), file) << test.name;
    }
}

} // namespace
} // namespace friends_against_server
