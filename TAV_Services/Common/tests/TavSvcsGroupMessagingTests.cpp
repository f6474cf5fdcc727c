// The group messaging service without a server: request bodies, the reply
// statuses, received message lists and the polling interval.

#include "TavSvcsGroupMessaging.h"

#include "TavDictionary.h"
#include "TavHTTP.h"
#include "TavSvcsCommon.h"
#include "TavSvcsPlayerRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class GroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(TavHTTP::Initialise(), 1);
        TavSvcsCommon::Initialise(TavStringT("group-key"), TavStringT("Tumbo"));
        TavSvcsGroupMessaging::Initialise(TavStringT("group-secret"), TavStringT("Tumbo"));
        TavSvcsGroupMessaging::Connect("http://127.0.0.1:1/game", "core 1");
        m_player.profileId = 77;
        m_player.username = TavStringT("Ann B");
        TavSvcsGroupMessaging::SetPlayerRecord(&m_player);
    }
    void TearDown() override
    {
        TavSvcsGroupMessaging::Shutdown();
        TavSvcsCommon::Deinitialise();
        TavHTTP::Shutdown();
    }

    // The operation part of a request's body (from "&group_request=").
    std::string Operation(int32_t type, const TavSvcsGroupRequestParams& params)
    {
        auto copy = std::make_unique<TavSvcsGroupRequestParams>(params);
        TavSvcsGroupRequest* request = TavSvcsGroupMessaging::CreateRequest(type, std::move(copy), nullptr);
        EXPECT_NE(request, nullptr);
        TavStringT body;
        EXPECT_TRUE(TavSvcsGroupMessaging::BuildBody(request, body));
        TavSvcsGroupMessaging::ReleaseRequest(request);
        const std::string text = body.CStr();
        const size_t at = text.find("&group_request=");
        return at == std::string::npos ? text : text.substr(at);
    }

    int32_t Reply(TavSvcsGroupRequest* request, const std::string& body, int32_t status = 200)
    {
        return TavSvcsGroupMessaging::HandleReply(request, status, body.data(), static_cast<int32_t>(body.size()));
    }

    TavSvcsFixedPlayerRecord m_player;
};

TEST_F(GroupTest, BodiesCarryTheCommonPartAndTheOperationKeys)
{
    TavSvcsGroupRequestParams params;
    TavSvcsGroupRequest* request = TavSvcsGroupMessaging::GetMessagesForProfile(10, true, false, nullptr);
    TavStringT body;
    ASSERT_TRUE(TavSvcsGroupMessaging::BuildBody(request, body));
    const std::string text = body.CStr();
    EXPECT_EQ(text.rfind("qmCoreId=core%201&protocolVersion=1&productName=Tumbo&productVersion=", 0), 0u);
    EXPECT_NE(text.find("&clientUtc="), std::string::npos);
    EXPECT_NE(text.find("&securityHash="), std::string::npos);
    EXPECT_EQ(text.substr(text.find("&group_request=")),
              "&group_request=get_messages&type=profile&recipient_id=77&sticky=0&num_messages=10&unread=1");
    TavSvcsGroupMessaging::ReleaseRequest(request);

    struct Case {
        const char* name;
        int32_t type;
        void (*fill)(TavSvcsGroupRequestParams&);
        const char* expected;
    };
    const Case cases[] = {
        {"own caller", 1, [](TavSvcsGroupRequestParams& p) { p.name = TavStringT("G&1"); },
         "&group_request=create_group&caller_profile_id=77&name=G%261&description=&max_members=0&owned=0"
         "&join_approval=0&default_rank_id=0&parent_id=0"},
        // A released client speaks only for its own player, whoever the
        // request names.
        {"explicit caller", 2,
         [](TavSvcsGroupRequestParams& p) {
             p.callerProfileId = 5;
             p.groupId = 9;
         },
#ifdef NDEBUG
         "&group_request=delete_group&caller_profile_id=77&group_id=9"},
#else
         "&group_request=delete_group&caller_profile_id=5&group_id=9"},
#endif
        {"empty new name", 3, [](TavSvcsGroupRequestParams& p) { p.groupId = 4; },
         "&group_request=update_group_name&caller_profile_id=77&group_id=4"},
        {"id list", 6, [](TavSvcsGroupRequestParams& p) { p.ids = {5, 6, 7}; },
         "&group_request=get_groups_by_id&group_ids=%5B5%2C6%2C7%5D"},
        {"empty id list", 34, [](TavSvcsGroupRequestParams&) {},
         "&group_request=get_ban_details&profile_ids=%5B%5D"},
        {"group messages", 13,
         [](TavSvcsGroupRequestParams& p) {
             p.groupId = 3;
             p.numMessages = 2;
             p.sticky = true;
         },
         "&group_request=get_messages&type=group&recipient_id=3&sticky=1&num_messages=2"},
        {"send with own name", 11,
         [](TavSvcsGroupRequestParams& p) {
             p.ids = {8};
             p.body = TavStringT("hi");
         },
         "&group_request=send_message&scope=group&type=1&sender_id=77&sender_name=Ann%20B"
         "&recipient_ids=%5B8%5D&sticky=0&body=hi"},
        {"escaped list strings", 24,
         [](TavSvcsGroupRequestParams& p) {
             p.groupId = 1;
             p.pairs = {{TavStringT("k\""), TavStringT("v")}};
         },
         "&group_request=add_metadata&caller_profile_id=77&group_id=1"
         "&key_value_pairs=%5B%5B%22k%5C%22%22%2C%22v%22%5D%5D"},
        {"widest ids", 9,
         [](TavSvcsGroupRequestParams& p) {
             p.sourceGroupId = INT64_MIN;
             p.destinationGroupId = INT64_MAX;
         },
         "&group_request=migrate_sub_groups&sourceGroupId=-9223372036854775808"
         "&destinationGroupId=9223372036854775807"},
        {"join rank as int32", 16,
         [](TavSvcsGroupRequestParams& p) {
             p.joinRequestId = 2;
             p.rankId = 4294967297;
         },
         "&group_request=accept_join&caller_profile_id=77&join_request_id=2&rank_id=1"},
    };
    for (const Case& test : cases) {
        TavSvcsGroupRequestParams filled;
        test.fill(filled);
        EXPECT_EQ(Operation(test.type, filled), test.expected) << test.name;
    }
    EXPECT_EQ(TavSvcsGroupMessaging::GetFreeCount(), TavSvcsGroupMessaging::kPoolSize);
}

TEST_F(GroupTest, RequestTypesOutsideTheTableAreRefused)
{
    for (int32_t type : {0, 48, -1})
        EXPECT_EQ(TavSvcsGroupMessaging::CreateRequest(type, std::make_unique<TavSvcsGroupRequestParams>(), nullptr),
                  nullptr)
            << type;
#ifdef NDEBUG
    EXPECT_EQ(TavSvcsGroupMessaging::CreateRequest(45, std::make_unique<TavSvcsGroupRequestParams>(), nullptr),
              nullptr);
#else
    TavSvcsGroupRequest* request =
        TavSvcsGroupMessaging::CreateRequest(45, std::make_unique<TavSvcsGroupRequestParams>(), nullptr);
    EXPECT_NE(request, nullptr);
    TavSvcsGroupMessaging::ReleaseRequest(request);
#endif
}

TEST_F(GroupTest, ReplyCodesGiveTheStatus)
{
    struct Case {
        int32_t http;
        const char* body;
        int32_t status;
    };
    const Case cases[] = {
        {200, R"({"responseCode":0})", 2},      {200, R"({"responseCode":401})", 3},
        {200, R"({"responseCode":402})", 3},    {200, R"({"responseCode":403.7})", 3},
        {200, R"({"responseCode":400})", 4},    {200, R"({"responseCode":404})", 4},
        {200, R"({"responseMessage":"x"})", 4}, {200, R"({"responseCode":"0"})", 4},
        {200, "not json", 4},                   {200, "[0]", 4},
        {500, R"({"responseCode":0})", 4},
    };
    for (const Case& test : cases) {
        TavSvcsGroupRequest* request = TavSvcsGroupMessaging::GetMessagesForProfile(1, false, false, nullptr);
        EXPECT_EQ(Reply(request, test.body, test.http), test.status) << test.body;
        TavSvcsGroupMessaging::ReleaseRequest(request);
    }
    EXPECT_EQ(TavSvcsGroupMessaging::GetFirstMessageList(), nullptr);
}

TEST_F(GroupTest, ReceivedMessagesBecomeOneListLastFirst)
{
    TavSvcsGroupRequest* request = TavSvcsGroupMessaging::GetMessagesForProfile(3, false, false, nullptr);
    ASSERT_EQ(Reply(request, R"({"responseCode":0,"results":[
        {"id":"42","status":"1","body":"A","sender_id":" -5","type":"+2","extra_json":"{}","table_id":"9x"},
        {"id":"43","body":"B","extra_json":7},
        {"id":"44","body":"C","sender_name":"Zoe","created":"2024"}]})"),
              2);
    TavSvcsGroupMessageList* list = TavSvcsGroupMessaging::GetFirstMessageList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(TavSvcsGroupMessaging::GetNextMessageList(list), nullptr);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_STREQ(list->entries[0].body.CStr(), "C");
    EXPECT_STREQ(list->entries[0].senderName.CStr(), "Zoe");
    EXPECT_STREQ(list->entries[1].body.CStr(), "B");
    EXPECT_STREQ(list->entries[1].extraJSON.CStr(), "");
    const TavSvcsGroupMessage& a = list->entries[2];
    EXPECT_EQ(a.messageId, 42);
    EXPECT_EQ(a.status, 1);
    EXPECT_EQ(a.senderId, -5);
    EXPECT_EQ(a.type, 2);
    EXPECT_EQ(a.tableId, 9);
    EXPECT_STREQ(a.extraJSON.CStr(), "{}");
    EXPECT_EQ(TavSvcsGroupMessaging::ReleaseMessageList(list), nullptr);
    EXPECT_EQ(TavSvcsGroupMessaging::GetFirstMessageList(), nullptr);

    // An empty array makes no list and still succeeds.
    EXPECT_EQ(Reply(request, R"({"responseCode":0,"results":[]})"), 2);
    EXPECT_EQ(TavSvcsGroupMessaging::GetFirstMessageList(), nullptr);
    TavSvcsGroupMessaging::ReleaseRequest(request);
}

TEST_F(GroupTest, TheServersPollingIntervalAppliesToRepeatingRequestsWithAFloor)
{
    struct Case {
        const char* value;
        bool repeat;
        float interval;
    };
    const Case cases[] = {
        {"\"30000\"", true, 30.0f}, {"\"30000\"", false, 0.0f}, {"\"0\"", true, 5.0f},
        {"\"abc\"", true, 5.0f},    {"1500", true, 5.0f},       {"\"-20\"", true, 5.0f},
    };
    for (const Case& test : cases) {
        TavSvcsGroupRequest* request = TavSvcsGroupMessaging::GetMessagesForProfile(1, false, false, nullptr);
        TavSvcsGroupMessaging::StartRequest(request, "poll", test.repeat ? 1.0f : 0.0f);
        Reply(request, std::string(R"({"responseCode":0,"message_polling_interval":)") + test.value + "}");
        EXPECT_FLOAT_EQ(TavSvcsGroupMessaging::GetRequestInterval(request), test.repeat ? test.interval : 0.0f)
            << test.value;
        TavSvcsGroupMessaging::ReleaseRequest(request);
    }
}

TEST_F(GroupTest, ARepeatingRequestIsDueOnceMoreThanItsIntervalHasPassed)
{
    TavSvcsGroupRequest* request = TavSvcsGroupMessaging::GetMessagesForProfile(1, false, false, nullptr);
    TavSvcsGroupMessaging::StartRequest(request, nullptr, 1.0f);
    for (int frame = 0; frame < 4; ++frame) {
        TavSvcsGroupMessaging::Update(0.25f);
        EXPECT_EQ(TavSvcsGroupMessaging::GetRequestState(request), 2) << frame;
    }
    // Exactly 1.0 s has passed: not yet. The next frame sends it (the port
    // does not listen, so it is posted and then fails).
    TavSvcsGroupMessaging::Update(0.25f);
    EXPECT_EQ(TavSvcsGroupMessaging::GetRequestState(request), 3);

    // Without a profile id nothing moves.
    TavSvcsGroupMessaging::ReleaseRequest(request);
    m_player.profileId = -1;
    request = TavSvcsGroupMessaging::GetMessagesForProfile(1, false, false, nullptr);
    TavSvcsGroupMessaging::StartRequest(request, nullptr, 0.0f);
    TavSvcsGroupMessaging::Update(1.0f);
    EXPECT_EQ(TavSvcsGroupMessaging::GetRequestState(request), 2);
    TavSvcsGroupMessaging::ReleaseRequest(request);
}

} // namespace
