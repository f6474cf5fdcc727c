// Social sharing over the engine's real Facebook module and bridge, with a
// scripted Facebook client: the player logs in, the rewards pay once, and
// the belt friends come from the game's scores.

#include "SocialTestKit.h"

#include "FacebookBridge.h"
#include "FakeSocialClients.h"
#include "MainQueue.h"
#include "Progression.h"
#include "SocialData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using socialtest::F;

constexpr const char* kEngineSection =
    R"({"Enabled":true,"FB pages":["111"],"Incentives":[)"
    R"({"action":"fb_connect","type":"gems","amount":5},{"action":"fb_like","type":"coins","amount":250}]})";

class SocialOverEngineTest : public socialtest::SocialFixture {
protected:
    void SetUp() override
    {
        SocialFixture::SetUp();
        platform::shell::MainQueue::Clear();
        FacebookBridgeSetClient(&m_client);
        Facebook::SetEngine(nullptr);
        Progression::SetLevelTable({10, 20, 30, 40, 50, 60});
        Progression::SetLevel(3);
    }
    void TearDown() override
    {
        SocialNetworkingManager::Deinitialise();
        platform::shell::MainQueue::RunPending();
        platform::shell::MainQueue::Clear();
        FacebookBridgeSetClient(nullptr);
        SocialFixture::TearDown();
    }
    // Answers every Graph request the client holds, as the Graph would for
    // this player, and runs what the answers queued.
    void Serve()
    {
        for (int round = 0; round < 4 && !m_client.graphCalls.empty(); ++round) {
            auto calls = std::move(m_client.graphCalls);
            m_client.graphCalls.clear();
            for (auto& call : calls) {
                m_paths.push_back(call.path);
                call.handler(Reply(call.path), nullptr);
            }
            platform::shell::MainQueue::RunPending();
        }
    }
    static std::string Reply(const std::string& path)
    {
        if (path == "me")
            return R"({"id":"1000","name":"Player","email":"player@example.test"})";
        if (path.rfind("me/friends", 0) == 0)
            return R"({"data":[{"id":"2001","name":"Ann"},{"id":"2002","name":"Bob"},{"id":"2003","name":"Cy"}]})";
        if (path == "me/permissions")
            return R"({"data":[{"email":1,"publish_actions":1,"photo_upload":1,"user_likes":1}]})";
        if (path.find("likes") != std::string::npos)
            return R"({"data":[{"id":"111","name":"Tumbo"}]})";
        if (path.size() > 7 && path.compare(path.size() - 7, 7, "/scores") == 0 && path != "/me/scores")
            return R"({"data":[)"
                   R"({"user":{"id":"2001"},"score":4,"application":{"namespace":"bumblotumbo"}},)"
                   R"({"user":{"id":"1000"},"score":3,"application":{"namespace":"bumblotumbo"}},)"
                   R"({"user":{"id":"2002"},"score":2,"application":{"namespace":"another"}},)"
                   R"({"user":{"id":"2003"},"score":99,"application":{"namespace":"bumblotumbo"}}]})";
        return "true";
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            SocialNetworkingManager::Update();
            platform::shell::MainQueue::RunPending();
            Serve();
            F().wall += 1;
        }
    }
    platform::social::FakeFacebookClient m_client;
    std::vector<std::string> m_paths;
};

TEST_F(SocialOverEngineTest, ThePlayerLogsInTheRewardsPayOnceAndTheBeltFriendsComeFromTheScores)
{
    Start(kEngineSection);
    ASSERT_EQ(Facebook::GetState(), Facebook::kStateReady);
    Facebook::Login(0);
    platform::shell::MainQueue::RunPending();
    ASSERT_EQ(m_client.opens.size(), 1u);
    m_client.EmitState(platform::social::SessionState::Open);
    platform::shell::MainQueue::RunPending();
    Serve();
    Frames(8);

    EXPECT_EQ(F().CountEvents(125), 1); // the login finished
    EXPECT_EQ(F().Calls("gems"), (std::vector<std::string>{"gems 5 3"}));
    EXPECT_EQ(F().Calls("coins"), (std::vector<std::string>{"coins 250 3"}));
    EXPECT_TRUE(Facebook::IsPageLiked(0));
    // The level went out as the player's score.
    EXPECT_EQ(socialtest::RecordingHooks().SocialRecord()->GetXpToShare(), 0);
    // Ann at her score's belt, Cy at the last; the player and another game's
    // entry are left out.
    const std::vector<BeltFriend>& friends = Facebook::GetBeltFriends();
    ASSERT_EQ(friends.size(), 2u);
    EXPECT_EQ(friends[0].id, "2001");
    EXPECT_EQ(friends[0].level, 4);
    EXPECT_EQ(friends[1].id, "2003");
    EXPECT_EQ(friends[1].level, 6);
    EXPECT_NE(friends[0].profile, nullptr);

    // Later frames and returns pay nothing again.
    F().queuedPopups.clear();
    SocialNetworkingManager::OnReturnToApp();
    Frames(3);
    EXPECT_EQ(F().Calls("gems").size(), 1u);
    EXPECT_EQ(F().Calls("coins").size(), 1u);
}

} // namespace
