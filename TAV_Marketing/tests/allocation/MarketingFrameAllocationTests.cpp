// The front end's frame of the marketing manager (criteria, time periods,
// block selection with its sorts, location polling, the busy check) and the
// offer wall's frame allocate nothing once warm.

#include "TavDictionary.h"
#include "TavMarketingManager.h"
#include "TavMarketingOfferWall_HTML5.h"

#include "CountingNew.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The manager reads this as its clock through Now. The test moves it by hand, so time passes only
// where the loop says so.
int64_t g_now = 1000;
int64_t Now() { return g_now; }
int64_t Installed() { return 0; }

// A provider that caches a location for every request and refuses to show any, so the test drives
// the manager's bookkeeping without an ad being displayed.
class QuietProvider : public TavMarketingProvider {
public:
    explicit QuietProvider(int32_t id) : TavMarketingProvider(id) {}
    ~QuietProvider() override { DeleteAllLocations(); }
    int32_t RequestLocation(const TavStringT& name, int32_t id) override
    {
        CacheLocation(name, id, 0);
        return id;
    }
    bool ShowLocation(int32_t) override { return false; }
    bool RemoveLocation(const TavStringT& name) override { return RemoveFirstLiveLocation(name); }
    void OnLocationReady(const TavStringT& name) override { SetFirstNamedReady(name); }
};

} // namespace

TEST(MarketingFrameAllocationTest, TheFrameAllocatesNothing)
{
    TavMarketingManager::Reset();
    TavMarketingManager::SetTimeSource(Now, Installed);
    // The two blocks split on playerLevel: 1 to 50 suits the first, 60 and up the second. The
    // frame values 3 and 70 therefore pick different blocks.
    const std::string json =
        R"({"blocks":[{"maxImpressionsInTimePeriod":5,"impressionTimePeriodDuration":10,"session":{"timePeriod":20,"max":9},)"
        R"("criteria":[{"name":"playerLevel","min":1,"max":50}],"interstitialProviders":{"Video":1,"Mediation":2}},)"
        R"({"maxImpressionsInTimePeriod":5,"session":{"max":9},"criteria":[{"name":"playerLevel","min":60}],)"
        R"("interstitialProviders":{"Mediation":1}}]})";
    TavDictionary configuration;
    ASSERT_TRUE(configuration.LoadFromString(json.data(), json.size(), nullptr));
    TavMarketingManager::SetPortalConfiguration(configuration.GetRoot());
    QuietProvider mediation(kTavMarketingProviderMediation), video(kTavMarketingProviderVideo);
    TavMarketingManager::AddProvider(&mediation);
    TavMarketingManager::AddProvider(&video);
    const int32_t id = TavMarketingManager::RequestLocation(TavStringT("Reward"));
    const TavStringT level("playerLevel");

    auto frame = [&](int32_t value) {
        TavMarketingManager::SetCriteriaValue(level, value);
        TavMarketingManager::UpdateTimePeriods();
        TavMarketingManager::GetLocationState(id);
        TavMarketingManager::IsAnyProviderBusy();
        TavMarketingOfferWall_HTML5::Update();
    };
    // One warm-up frame for each block, so whatever either choice builds on first use exists
    // before the counter is read.
    frame(3);
    frame(70);
    const uint64_t before = TavTest::newCalls();
    for (int i = 0; i < 20; ++i) {
        // Twenty steps of 3 move the clock by 60 in all, from 1000 to 1060.
        g_now += 3; // the impression period renews on the way
        // Even rounds use 70 and odd ones 3, so the choice of block keeps flipping. The last round
        // is i = 19, which leaves level 3 and block 0.
        frame(i % 2 ? 3 : 70);
    }
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
    EXPECT_EQ(TavMarketingManager::GetActiveBlockIndex(), 0) << "the last frame's level suits only the first block";

    // The manager was given pointers to locals of this test, so they are taken out before the
    // providers are destroyed.
    TavMarketingManager::RemoveProvider(&mediation);
    TavMarketingManager::RemoveProvider(&video);
    TavMarketingManager::Reset();
    TavMarketingManager::SetTimeSource(nullptr, nullptr);
}
