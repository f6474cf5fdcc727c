#include "MarketingTestFixture.h"

#include "AdsEnvironment.h"
#include "Alerts.h"
#include "TavMarketingAdsSettings.h"
#include "TavMarketingInterstitials.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MarketingSandboxTest : public marketingtest::MarketingFixture {
protected:
    void SetUp() override
    {
        MarketingFixture::SetUp();
        TavMarketingManager::Initialise(&m_listener, TavStringT("none"));
        Configure(R"({"blocks":[{"maxImpressionsInTimePeriod":5,"session":{"max":9},"interstitialProviders":{"Interstitials":1}}]})");
        TavMarketingInterstitials::Initialise(TavStringT("app"), TavStringT("sig"));
        TavMarketingManager::AddProvider(TavMarketingInterstitials::Get());
        TavMarketingManager::UpdateTimePeriods();
        RunFrame();
    }
    void TearDown() override
    {
        TavMarketingManager::RemoveProvider(TavMarketingInterstitials::Get());
        TavMarketingInterstitials::Deinitialise();
        platform::ads::SetSandbox(false);
        MarketingFixture::TearDown();
    }
};

} // namespace

TEST_F(MarketingSandboxTest, TheSwitchIsOnOnlyForATrueMember)
{
    struct Case {
        const char* text;
        bool sandbox;
    };
    const Case cases[] = {
        {R"({"portal":"https://p/","adsSandbox":true})", true},
        {R"({"adsSandbox":false})", false},
        {R"({"adsSandbox":"true"})", false},
        {R"({"adsSandbox":1})", false},
        {R"({})", false},
        {"not json", false},
    };
    for (const Case& c : cases) {
        platform::ads::SetSandbox(!c.sandbox);
        EXPECT_EQ(TavMarketingAdsSettings::ApplyFromSettingsText(c.text, std::string(c.text).size()), c.sandbox) << c.text;
        EXPECT_EQ(platform::ads::IsSandbox(), c.sandbox) << c.text;
    }
    EXPECT_FALSE(TavMarketingAdsSettings::ApplyFromSettingsFile((m_temp.Path() / "missing.json").c_str()));
}

TEST_F(MarketingSandboxTest, OfflineEveryLoadFailsAndNothingIsShown)
{
    const int32_t id = TavMarketingManager::RequestLocation(TavStringT("Loading"));
    RunFrame(); // the adapter asks the client
    EXPECT_EQ(TavMarketingManager::GetLocationState(id), kTavMarketingLocationRequested);
    RunFrame(); // one frame later the client answers
    EXPECT_EQ(TavMarketingManager::GetLocationState(id), kTavMarketingLocationFailed);
    EXPECT_FALSE(TavMarketingManager::ShowInterstitial(id));
    EXPECT_EQ(platform::shell::PresentedTextScreen(), nullptr);
}

TEST_F(MarketingSandboxTest, InTheSandboxAnInterstitialShowsInTheShellBoxAndAClickEndsIt)
{
    ASSERT_TRUE(TavMarketingAdsSettings::ApplyFromSettingsText(R"({"adsSandbox":true})", 19));
    const int32_t id = TavMarketingManager::RequestLocation(TavStringT("Loading"));
    RunFrame();
    RunFrame();
    ASSERT_EQ(TavMarketingManager::GetLocationState(id), kTavMarketingLocationReady);
    ASSERT_TRUE(TavMarketingManager::ShowInterstitial(id));
    RunFrame();
    platform::shell::TextScreen* box = platform::shell::PresentedTextScreen();
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->text.find("Advertisement (sandbox)"), std::string::npos);
    EXPECT_TRUE(TavMarketingManager::IsAnyProviderBusy());
    ASSERT_TRUE(box->Press("Click"));
    EXPECT_EQ(TavMarketingManager::GetLocationState(id), kTavMarketingLocationClicked);
    EXPECT_FALSE(TavMarketingManager::IsAnyProviderBusy());
    ASSERT_EQ(m_listener.events.size(), 1u);
    EXPECT_EQ(m_listener.events[0],
              R"(Interstitial Dismissed {"Ad provider":"Interstitials","Clicked":"True","Location":"Loading"})");
    EXPECT_EQ(TavMarketingManager::GetImpressionsInTimePeriod(), 1);
}
