// The group messaging service against the stand-in server: a repeating
// message poll, and transfers and replies that fail.

#include "ServicesServer.h"

#include "TavDictionary.h"
#include "TavHTTP.h"
#include "TavSvcsCommon.h"
#include "TavSvcsGroupMessaging.h"
#include "TavSvcsPlayerRecord.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace group_against_server {
namespace {

using tav_services_server::EndpointScript;
using tav_services_server::ServerSettings;
using tav_services_server::ServicesServer;

// Connects the client service to a server in the same process under a core id that the server
// issued. Requests only progress while WaitForStatus pumps HTTP and the service, so between those
// calls a test can inspect a request at rest.
class GroupAgainstServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(TavHTTP::Initialise(), 1);
        TavSvcsCommon::Initialise(TavStringT("group-key"), TavStringT("Tumbo"));
        ServerSettings server;
        server.servicesKey = "group-key";
        ASSERT_TRUE(m_server.Start(server));
        m_core = m_server.SignIn("client-1", "");
        TavSvcsGroupMessaging::Initialise(TavStringT("group-key"), TavStringT("Tumbo"));
        TavSvcsGroupMessaging::Connect((m_server.GetBaseURL() + "/game").c_str(), m_core.c_str());
        // Handed over by address, so the record has to stay alive until Shutdown. Its id is the
        // recipient_id that the poll sends.
        m_player.profileId = 12;
        TavSvcsGroupMessaging::SetPlayerRecord(&m_player);
    }
    void TearDown() override
    {
        // The service goes first, while the server and the HTTP layer it uses are still there.
        TavSvcsGroupMessaging::Shutdown();
        TavSvcsCommon::Deinitialise();
        m_server.Stop();
        TavHTTP::Shutdown();
    }

    // Status 1 means pending, and it is also what comes back after 15 seconds without an outcome,
    // so a timeout fails any check for 2, 3 or 4. The reply is not asked for, hence the null.
    int32_t WaitForStatus(TavSvcsGroupRequest* request)
    {
        int32_t status = 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (status == 1 && std::chrono::steady_clock::now() < deadline) {
            TavHTTP::Update();
            TavSvcsGroupMessaging::Update(0.016f);
            TavSvcsGroupMessaging::GetRequestResult(request, &status, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return status;
    }

    ServicesServer m_server;
    std::string m_core;
    TavSvcsFixedPlayerRecord m_player;
};

TEST_F(GroupAgainstServer, ARepeatingPollDeliversMessagesAndTakesTheServersInterval)
{
    m_server.SetGroupMessages(R"([{"id":"1","body":"A"},{"id":"2","body":"B"},{"id":"3","body":"C"}])");
    TavSvcsGroupRequest* request = TavSvcsGroupMessaging::GetMessagesForProfile(3, true, false, nullptr);
    ASSERT_NE(request, nullptr);
    // The interval asked for is a hundredth of a second; the check for 30 below can only hold if
    // the service adopts the one in the server's reply.
    TavSvcsGroupMessaging::StartRequest(request, "inbox", 0.01f);
    ASSERT_EQ(WaitForStatus(request), 2);
    const TavDictionary* reply = nullptr;
    int32_t status = 0;
    TavSvcsGroupMessaging::GetRequestResult(request, &status, &reply);
    ASSERT_NE(reply, nullptr);
    EXPECT_FLOAT_EQ(TavSvcsGroupMessaging::GetRequestInterval(request), 30.0f);
    TavSvcsGroupMessageList* list = TavSvcsGroupMessaging::GetFirstMessageList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 3);
    // The server sent A, B, C and the list holds C, B, A: the order is reversed on the way in.
    EXPECT_STREQ(list->entries[0].body.CStr(), "C");
    EXPECT_STREQ(list->entries[2].body.CStr(), "A");
    const auto form = m_server.GetRequests().back().form;
    EXPECT_EQ(form.at("group_request"), "get_messages");
    EXPECT_EQ(form.at("recipient_id"), "12");
    EXPECT_EQ(form.at("unread"), "1");
    // Finishing keeps a repeating request for its next interval.
    TavSvcsGroupMessaging::FinishRequest(&request);
    // FinishRequest takes the pointer's address because it clears it when the request is freed. A
    // repeating request keeps its pointer and goes back to status 1, pending.
    ASSERT_NE(request, nullptr);
    TavSvcsGroupMessaging::GetRequestResult(request, &status, nullptr);
    EXPECT_EQ(status, 1);
    // The list is separate from the request, and the test gives it back itself.
    TavSvcsGroupMessaging::ReleaseMessageList(list);
}

TEST_F(GroupAgainstServer, FailedTransfersAndRepliesEndTheRequestAndFreeIt)
{
    struct Case {
        const char* name;
        EndpointScript script;
    };
    std::vector<Case> cases;
    cases.push_back({"dropped", {}});
    cases.back().script.dropAfterHeaders = true;
    cases.push_back({"truncated", {}});
    cases.back().script.body = R"({"responseCode":0,"results":[]})";
    // Twelve bytes end inside the first key, at "responseCo, so no response code can be read from
    // what arrives.
    cases.back().script.truncateAt = 12;
    cases.push_back({"status 500", {}});
    cases.back().script.status = 500;
    cases.push_back({"oversized", {}});
    cases.back().script.hugeSize = 2 * 1024 * 1024;
    cases.push_back({"wrong types", {}});
    // The code is the text "0" instead of a number, and results is an object instead of an array.
    // Neither may be taken for a success.
    cases.back().script.body = R"({"responseCode":"0","results":{"id":1}})";
    cases.push_back({"refused", {}});
    // The one case whose transfer works and whose reply is well formed: the server itself says no.
    cases.back().script.responseCode = 402;
    for (const Case& test : cases) {
        m_server.Script("group", test.script);
        TavSvcsGroupRequest* request = TavSvcsGroupMessaging::GetMessagesForGroup(5, 1, false, false, nullptr);
        ASSERT_NE(request, nullptr) << test.name;
        TavSvcsGroupMessaging::StartRequest(request, nullptr, 0.0f);
        // A refusal by the server ends in 3, and a transfer or reply that cannot be used ends in
        // 4, so the two kinds of failure stay apart.
        EXPECT_EQ(WaitForStatus(request), test.script.responseCode == 402 ? 3 : 4) << test.name;
        TavSvcsGroupMessaging::FinishRequest(&request);
        EXPECT_EQ(request, nullptr) << test.name;
        // This request does not repeat, so finishing it returns it to the pool. Checking the count
        // in each pass ties a lost request to the case that lost it.
        EXPECT_EQ(TavSvcsGroupMessaging::GetFreeCount(), TavSvcsGroupMessaging::kPoolSize) << test.name;
        EXPECT_EQ(TavSvcsGroupMessaging::GetFirstMessageList(), nullptr) << test.name;
    }
}

} // namespace
} // namespace group_against_server
