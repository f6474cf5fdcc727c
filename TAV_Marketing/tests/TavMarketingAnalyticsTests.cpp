/*
 * Checks what the analytics and attribution wrappers hand to their clients, with fakes that record
 * each call as text. Analytics calls are compared straight after the wrapper returns, while
 * attribution work is queued and needs a RunFrame first. Attribution keeps its state and the
 * launch address between calls, so the fixture resets it before and after each test. Addresses
 * reach it through the app callback that OpenURL raises.
 */
#include "FakeAdClients.h"
#include "MarketingTestFixture.h"

#include "TavAnalytics.h"
#include "TavAppCallback.h"
#include "TavMarketingAttribution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fakes = platform::ads::testing;

namespace {

class AnalyticsWrappersTest : public marketingtest::MarketingFixture {
protected:
    void SetUp() override
    {
        MarketingFixture::SetUp();
        TavMarketingAttribution::Reset();
    }
    void TearDown() override
    {
        TavMarketingAttribution::Reset();
        MarketingFixture::TearDown();
    }
    static void OpenURL(const char* url)
    {
        TavAppCallbackData data;
        data.text = url;
        TavAppCallback::Call(kTavAppEventOpenUrl, &data);
    }
    fakes::FakeClientsScope m_clients;
};

} // namespace

TEST_F(AnalyticsWrappersTest, AnEventKeepsItsFirstTenParameters)
{
    TavDictionary parameters;
    // Twelve parameters go in; p0 to p9 are passed on, p10 and p11 are dropped.
    for (int i = 0; i < 12; ++i)
        parameters.AddStringUtf8(nullptr, ("p" + std::to_string(i)).c_str(), std::to_string(i).c_str());
    TavAnalytics::LogEvent(TavStringT("Quest"), parameters);
    ASSERT_TRUE(m_clients.analytics.lastHadParameters);
    ASSERT_EQ(m_clients.analytics.lastParameters.size(), 10u);
    EXPECT_EQ(m_clients.analytics.lastParameters.front(), (std::pair<std::string, std::string>{"p0", "0"}));
    EXPECT_EQ(m_clients.analytics.lastParameters.back(), (std::pair<std::string, std::string>{"p9", "9"}));
    // An empty dictionary goes out as an event without parameters, not as one with an empty list.
    TavAnalytics::LogEvent(TavStringT("Plain"), TavDictionary());
    EXPECT_FALSE(m_clients.analytics.lastHadParameters);
    EXPECT_EQ(m_clients.analytics.calls.back(), "LogEvent Plain");
}

TEST_F(AnalyticsWrappersTest, TheSessionStartsWithTheClientsSwitchesOff)
{
    TavAnalytics::StartSession(TavStringT("key"));
    TavAnalytics::EndSession();
    // The order counts: the four switches are set before the session begins. EndSession adds no
    // client call of its own.
    EXPECT_EQ(m_clients.analytics.calls,
              (std::vector<std::string>{"SetCrashReporting off", "SetDebugLogging off", "SetShowErrorsInLog off",
                                        "SetEventLogging off", "StartSession key"}));
}

TEST_F(AnalyticsWrappersTest, TheLaunchAddressGoesWithTheSessionButLoginCallbacksNever)
{
    EXPECT_EQ(TavMarketingAttribution::EndSession(), 0);
    ASSERT_EQ(TavMarketingAttribution::StartSession(TavStringT("k"), TavStringT("s")), 1);
    // StartSession only queues the client's start, so an address that arrives before the next
    // frame can still go with it. The two later addresses carry tokens; they are neither passed on
    // nor allowed to replace the campaign address.
    OpenURL("tumbo://open?campaign=spring");
    OpenURL("fb123456://authorize#access_token=SECRET&expires_in=3600");
    OpenURL("tumbo://login?token=SECRET");
    RunFrame();
    EXPECT_EQ(m_clients.attribution.calls, (std::vector<std::string>{"StartSession k s tumbo://open?campaign=spring"}));
    EXPECT_EQ(TavMarketingAttribution::StartSession(TavStringT("k"), TavStringT("s")), 0);
    ASSERT_EQ(TavMarketingAttribution::EndSession(), 1);
    RunFrame();
    EXPECT_FALSE(TavMarketingAttribution::IsStarted());
    OpenURL("tumbo://after-the-end"); // no listener between sessions
    ASSERT_EQ(TavMarketingAttribution::StartSession(TavStringT("k"), TavStringT("s")), 1);
    RunFrame();
    // The second session gets the address kept from the first, since the one opened between the
    // sessions was not heard.
    EXPECT_EQ(m_clients.attribution.calls.back(), "StartSession k s tumbo://open?campaign=spring");
    for (const std::string& call : m_clients.attribution.calls)
        EXPECT_EQ(call.find("SECRET"), std::string::npos) << call;
}

TEST_F(AnalyticsWrappersTest, AttributionEventsPassTheirValuesAndTheLastOfAName)
{
    TavDictionary parameters;
    // The client takes a 32-bit integer: 2^32 + 7 keeps its low 32 bits and arrives as 7.
    parameters.AddInt64(nullptr, "big", (int64_t(1) << 32) + 7);
    parameters.AddBool(nullptr, "ok", true);
    // The later "ok" replaces the earlier one although its type differs, and the array is left
    // out, so four entries give two arguments.
    parameters.AddStringUtf8(nullptr, "ok", "later");
    parameters.AddArray(nullptr, "skipped");
    TavMarketingAttribution::LogEvent(TavStringT("Buy"), &parameters);
    TavMarketingAttribution::LogEvent(TavStringT("Plain"), nullptr);
    RunFrame();
    EXPECT_EQ(m_clients.attribution.calls,
              (std::vector<std::string>{"LogEvent Buy with arguments", "LogEvent Plain"}));
    TavMarketingAttribution::LogEvent(TavStringT("Buy"), &parameters);
    RunFrame();
    ASSERT_EQ(m_clients.attribution.lastArguments.size(), 2u);
    EXPECT_EQ(m_clients.attribution.lastArguments[0].second.intValue, 7);
    EXPECT_EQ(m_clients.attribution.lastArguments[1].second.text, "later");
}
