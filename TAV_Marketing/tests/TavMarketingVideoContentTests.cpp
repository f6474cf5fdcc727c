#include "FakeAdClients.h"
#include "MarketingTestFixture.h"

#include "TavAppCallback.h"
#include "TavMarketingContent.h"
#include "TavMarketingVideo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fakes = platform::ads::testing;
using marketingtest::g_now;

namespace {

// Notes how many locations the adapter held when the client was configured.
class CountingVideoClient : public fakes::FakeVideoClient {
public:
    int32_t locationsAtConfigure = -1;
    void Configure(const std::string& appId, const std::vector<std::string>& z, platform::ads::VideoListener* l,
                   bool logging) override
    {
        locationsAtConfigure = TavMarketingVideo::Get()->GetLocationCount();
        FakeVideoClient::Configure(appId, z, l, logging);
    }
};

class VideoAdapterTest : public marketingtest::MarketingFixture {
protected:
    void SetUp() override
    {
        MarketingFixture::SetUp();
        platform::ads::VideoClient::SetShared(&m_video);
        TavMarketingManager::Initialise(&m_listener, TavStringT("none"));
        TavDictionary table;
        const std::string zones = R"({"Reward":"vz1","Repair":"vz2","Broken":5,"Twin":"vz1"})";
        ASSERT_TRUE(table.LoadFromString(zones.data(), zones.size(), nullptr));
        TavMarketingVideo::Initialise(TavStringT("app"), TavStringT("coins"), table.GetRoot());
        EXPECT_EQ(TavMarketingVideo::Get()->GetLocationCount(), 0) << "the start step is queued";
        RunFrame();
        ASSERT_NE(m_video.listener, nullptr);
    }
    void TearDown() override
    {
        TavMarketingVideo::Deinitialise();
        platform::ads::VideoClient::SetShared(nullptr);
        MarketingFixture::TearDown();
    }

    // Brings the Reward location (id 0) on screen.
    void ShowReward()
    {
        m_video.listener->OnAvailabilityChanged("vz1", true);
        ASSERT_TRUE(TavMarketingVideo::Get()->ShowLocation(0));
        RunFrame();
        ASSERT_EQ(m_video.calls.back(), "PlayVideo vz1");
        m_video.listener->OnAdStarted("vz1");
    }

    CountingVideoClient m_video;
};

class ContentAdapterTest : public marketingtest::MarketingFixture {
protected:
    void SetUp() override
    {
        MarketingFixture::SetUp();
        TavMarketingContent::Initialise(TavStringT("token"), TavStringT("secret"));
        RunFrame();
    }
    void TearDown() override
    {
        TavMarketingContent::Deinitialise();
        MarketingFixture::TearDown();
    }
    fakes::FakeClientsScope m_clients;
};

} // namespace

TEST_F(VideoAdapterTest, EveryTableMemberIsRequestedWithConsecutiveIdsBeforeTheClientIsConfigured)
{
    TavMarketingVideo* video = TavMarketingVideo::Get();
    EXPECT_TRUE(video->IsStarted());
    EXPECT_EQ(m_video.locationsAtConfigure, 4);
    EXPECT_EQ(m_video.calls, (std::vector<std::string>{"Configure app vz1 vz2  vz1 logging"}));
    const char* names[] = {"Reward", "Repair", "Broken", "Twin"};
    for (int32_t id = 0; id < 4; ++id)
        EXPECT_EQ(video->GetLocationId(TavStringT(names[id])), id);
    EXPECT_EQ(TavMarketingManager::NextLocationId(), 4);
    EXPECT_EQ(video->GetLocationState(2), kTavMarketingLocationFailed) << "a name without a zone fails at once";
    EXPECT_EQ(video->GetLocationState(0), kTavMarketingLocationRequested);
}

TEST_F(VideoAdapterTest, AZoneReachesTheFirstNameHoldingItAndUnknownZonesNothing)
{
    TavMarketingVideo* video = TavMarketingVideo::Get();
    m_video.listener->OnAvailabilityChanged("vz1", true);
    m_video.listener->OnAvailabilityChanged("nowhere", true);
    EXPECT_EQ(video->GetLocationState(0), kTavMarketingLocationReady);
    EXPECT_EQ(video->GetLocationState(3), kTavMarketingLocationRequested);
    m_video.listener->OnAvailabilityChanged("vz2", false);
    EXPECT_EQ(video->GetLocationState(1), kTavMarketingLocationFailed);
}

TEST_F(VideoAdapterTest, TheRewardResultDecidesAfterAShownVideo)
{
    struct Case {
        const char* name;
        bool rewardComes;
        bool success;
        int64_t wait;
        int32_t expected;
    };
    const Case cases[] = {
        {"success", true, true, 0, kTavMarketingLocationCompleted},
        {"failure", true, false, 0, kTavMarketingLocationClosed},
        {"no result within 10 s", false, false, 10, kTavMarketingLocationClosed},
    };
    for (const Case& c : cases) {
        TavMarketingVideo* video = TavMarketingVideo::Get();
        ShowReward();
        m_video.listener->OnAttemptFinished("vz1", true);
        EXPECT_EQ(video->GetLocationState(0), kTavMarketingLocationShowing) << c.name;
        EXPECT_FALSE(video->ShowLocation(0)) << "a location waiting for its reward is not shown again";
        g_now += 9;
        RunFrame();
        EXPECT_EQ(video->GetLocationState(0), kTavMarketingLocationShowing) << c.name;
        if (c.rewardComes)
            m_video.listener->OnReward("vz1", c.success, "coins", 5);
        g_now += c.wait - 9 > 0 ? c.wait - 9 : 0;
        RunFrame();
        EXPECT_EQ(video->GetLocationState(0), c.expected) << c.name;
        // A late reward after the wait ended changes nothing.
        m_video.listener->OnReward("vz1", true, "coins", 5);
        EXPECT_EQ(video->GetLocationState(0), c.expected) << c.name;
        EXPECT_FALSE(video->ShowLocation(0)) << "an ended location is not played again";
        // Back to a fresh record for the next case.
        TavMarketingVideo::Deinitialise();
        TavMarketingManager::Reset();
        TavMarketingVideo::Initialise(TavStringT("app"), TavStringT("coins"), nullptr);
        TavDictionary table;
        const std::string zones = R"({"Reward":"vz1"})";
        table.LoadFromString(zones.data(), zones.size(), nullptr);
        TavMarketingVideo::Get()->SetConfiguration(table.GetRoot());
        RunFrame();
    }
}

TEST_F(VideoAdapterTest, AVideoNotShownEndsClosedWithOneDismissal)
{
    ShowReward();
    m_video.listener->OnAttemptFinished("vz1", false);
    m_video.listener->OnReward("vz1", false, "", 0);
    EXPECT_EQ(TavMarketingVideo::Get()->GetLocationState(0), kTavMarketingLocationClosed);
    ASSERT_EQ(m_listener.events.size(), 1u);
    EXPECT_EQ(m_listener.events[0],
              R"(Interstitial Dismissed {"Ad provider":"Video","Clicked":"False","Location":"Reward"})");
}

TEST_F(ContentAdapterTest, RequestsPreloadAndShowingSendsTheContent)
{
    TavMarketingContent* content = TavMarketingContent::Get();
    EXPECT_TRUE(content->IsStarted());
    EXPECT_EQ(m_clients.content.calls, (std::vector<std::string>{"SendOpenRequest token secret"}));
    content->RequestLocation(TavStringT("Gems"), 1);
    EXPECT_FALSE(content->ShowLocation(1)) << "not ready yet";
    RunFrame();
    EXPECT_EQ(m_clients.content.calls.back(), "PreloadContent Gems");
    m_clients.content.listeners["Nowhere"] = m_clients.content.listeners["Gems"];
    m_clients.content.listeners["Gems"]->DidGetContent("Nowhere");
    EXPECT_EQ(content->GetLocationState(1), kTavMarketingLocationRequested);
    m_clients.content.listeners["Gems"]->DidGetContent("Gems");
    ASSERT_TRUE(content->ShowLocation(1));
    RunFrame();
    EXPECT_EQ(m_clients.content.calls.back(), "SendContent Gems");
    m_clients.content.listeners["Gems"]->ContentDismissed("Gems", platform::ads::ContentDismissal::CloseButton);
    EXPECT_EQ(content->GetLocationState(1), kTavMarketingLocationClosed);
}

TEST_F(ContentAdapterTest, GoingToTheBackgroundRemovesAShowingLocation)
{
    TavMarketingContent* content = TavMarketingContent::Get();
    content->RequestLocation(TavStringT("Gems"), 1);
    RunFrame();
    m_clients.content.listeners["Gems"]->DidGetContent("Gems");
    ASSERT_TRUE(content->ShowLocation(1));
    EXPECT_TRUE(content->IsShowing());
    m_clients.content.listeners["Gems"]->ContentDismissed("Gems",
                                                          platform::ads::ContentDismissal::ApplicationBackground);
    EXPECT_FALSE(content->IsShowing());
    EXPECT_EQ(content->GetLocationCount(), 0);
}

TEST_F(ContentAdapterTest, EachReturnToTheForegroundOpensTheSessionAgainWhileTheAdapterLives)
{
    TavAppCallbackData data;
    TavAppCallback::Call(kTavAppEventEnteringForeground, &data);
    TavAppCallback::Call(kTavAppEventEnteringForeground, &data);
    RunFrame();
    EXPECT_EQ(m_clients.content.Count("SendOpenRequest token secret"), 3u);
    TavMarketingContent::Deinitialise();
    TavAppCallback::Call(kTavAppEventEnteringForeground, &data);
    RunFrame();
    EXPECT_EQ(m_clients.content.Count("SendOpenRequest token secret"), 3u);
    TavMarketingContent::Initialise(TavStringT("token"), TavStringT("secret"));
}
