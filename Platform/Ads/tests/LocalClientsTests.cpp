/*
 * Runs the interstitial, mediation, analytics and attribution clients with a hand-driven main
 * queue, a text screen and record files in a temporary folder. Load results arrive through the
 * queue, so a test asks for a load, calls RunPending and then compares what its listener heard.
 * The clients come from Shared() and outlive a single test, so the fixture resets the listener,
 * queue, sandbox flag and record folder around the test body.
 */
#include "AdsEnvironment.h"
#include "Alerts.h"
#include "AnalyticsClient.h"
#include "AttributionClient.h"
#include "InterstitialClient.h"
#include "MainQueue.h"
#include "MediationClient.h"
#include "TempDir.h"
#include "VideoClient.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace ads = platform::ads;
namespace shell = platform::shell;

namespace {

// Answers true to both Should questions, so the listener itself never holds back a request or a
// display. Callbacks append word and location to one list, which lets a single comparison check
// both content and order.
class RecordingInterstitialListener : public ads::InterstitialListener {
public:
    std::vector<std::string> heard;
    bool ShouldRequestInterstitial(const std::string&) override { return true; }
    void DidCacheInterstitial(const std::string& l) override { heard.push_back("cached " + l); }
    bool ShouldDisplayInterstitial(const std::string&) override { return true; }
    void DidDismissInterstitial(const std::string& l) override { heard.push_back("dismissed " + l); }
    void DidCloseInterstitial(const std::string& l) override { heard.push_back("closed " + l); }
    void DidClickInterstitial(const std::string& l) override { heard.push_back("clicked " + l); }
    void DidFailToLoadInterstitial(const std::string& l) override { heard.push_back("failed " + l); }
    void DidFailToLoadMoreApps() override {}
};

class AdsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::MainQueue::Clear();
        ads::SetSandbox(false);
        ads::SetRecordFolder(m_temp.Path());
    }
    void TearDown() override
    {
        // The listener is a local of the test body and is already destroyed here, so the shared
        // client has to drop its pointer.
        ads::InterstitialClient::Shared().SetListener(nullptr);
        shell::MainQueue::Clear();
        ads::SetSandbox(false);
        ads::SetRecordFolder({});
    }
    // A file that can't be opened reads as an empty string, so a check that text is absent means
    // something only beside one that finds text.
    std::string Read(const char* name) const
    {
        std::ifstream in(m_temp.Path() / name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    tavtest::TempDir m_temp;
};

} // namespace

TEST_F(AdsTest, OfflineALoadFailsOneFrameAfterItWasAskedAndNothingIsShown)
{
    RecordingInterstitialListener listener;
    ads::InterstitialClient& client = ads::InterstitialClient::Shared();
    client.SetListener(&listener);
    client.CacheInterstitial("home");
    // Still empty here: the failure must not be delivered from inside CacheInterstitial.
    EXPECT_TRUE(listener.heard.empty());
    shell::MainQueue::RunPending();
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"failed home"}));
    client.ShowInterstitial("home");
    shell::MainQueue::RunPending();
    EXPECT_EQ(shell::PresentedTextScreen(), nullptr);
    EXPECT_FALSE(ads::IsSandboxAdvertisementShown());
}

TEST_F(AdsTest, InTheSandboxALoadSucceedsAndShowingOpensTheBox)
{
    ads::SetSandbox(true);
    RecordingInterstitialListener listener;
    ads::InterstitialClient& client = ads::InterstitialClient::Shared();
    client.SetListener(&listener);
    client.CacheInterstitial("home");
    shell::MainQueue::RunPending();
    client.ShowInterstitial("home");
    shell::TextScreen* box = shell::PresentedTextScreen();
    ASSERT_NE(box, nullptr);
    // rfind limited to position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(box->text.rfind("Advertisement (sandbox)", 0), 0u);
    ASSERT_NE(box->FindButton("Close"), nullptr);
    // One press must close the box and report the click before the dismissal, with no further
    // queue run.
    ASSERT_TRUE(box->Press("Click"));
    EXPECT_EQ(shell::PresentedTextScreen(), nullptr);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"cached home", "clicked home", "dismissed home"}));
}

TEST_F(AdsTest, AReleasedMediationObjectHearsNothingFromItsQueuedLoad)
{
    class Listener : public ads::MediationListener {
    public:
        int calls = 0;
        void InterstitialHidden(ads::MediationInterstitial&) override { ++calls; }
        void InterstitialShown(ads::MediationInterstitial&) override { ++calls; }
        void InterstitialCached(ads::MediationInterstitial&) override { ++calls; }
        void InterstitialClicked(ads::MediationInterstitial&) override { ++calls; }
        void InterstitialFailed(ads::MediationInterstitial&, const std::map<std::string, std::string>&) override
        {
            ++calls;
        }
        void WillTakeOverFullScreen(ads::MediationInterstitial&) override { ++calls; }
        void WillDismissFullScreen(ads::MediationInterstitial&) override { ++calls; }
    } listener;
    auto object = ads::MediationClient::Shared().CreateInterstitial("app", "z1", &listener);
    object->CacheAd();
    // Dropped between the request and the queue run, so the load is still pending when its object
    // goes.
    object.reset();
    shell::MainQueue::RunPending();
    EXPECT_EQ(listener.calls, 0);
}

TEST_F(AdsTest, AnalyticsAndAttributionRecordLocallyInAFileOnlyTheUserMayRead)
{
    ads::AnalyticsParameters parameters{{"level", "3"}};
    ads::AnalyticsClient::Shared().StartSession("key");
    ads::AnalyticsClient::Shared().LogEvent("Quest \"done\"", &parameters);
    const std::string text = Read("AnalyticsRecord.jsonl");
    EXPECT_NE(text.find("{\"session\":\"start\""), std::string::npos);
    EXPECT_NE(text.find("\"event\":\"Quest \\\"done\\\"\""), std::string::npos);
    EXPECT_NE(text.find("\"parameters\":{\"level\":\"3\"}"), std::string::npos);
    // Searches the whole record, so a field name containing these letters would fail it too.
    EXPECT_EQ(text.find("key"), std::string::npos) << "the key stays out of the record";

    // Typed values are written bare, 7 and true, while the string parameter above keeps its quotes
    // as "3".
    ads::AttributionArguments arguments{{"n", ads::AdValue::Int(7)}, {"ok", ads::AdValue::Bool(true)}};
    ads::AttributionClient::Shared().LogEvent("e", &arguments);
    EXPECT_NE(Read("AttributionRecord.jsonl").find("\"arguments\":{\"n\":7,\"ok\":true}"), std::string::npos);

    for (const char* name : {"AnalyticsRecord.jsonl", "AttributionRecord.jsonl"}) {
        struct stat info {};
        ASSERT_EQ(::stat((m_temp.Path() / name).c_str(), &info), 0);
        // The mask strips the file type bits: 0100600 becomes 0600, while a file created as 0644
        // fails.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
}
