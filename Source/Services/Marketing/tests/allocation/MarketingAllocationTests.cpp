// The marketing manager's frame (identities, criteria, the engine's
// selection, the refresh timer, the location and wall passes) and the
// loading-screen rule allocate nothing once warm.

#include "MarketingGameAbsent.h"
#include "MarketingManager.h"

#include "TavDictionary.h"
#include "TavMarketingManager.h"
#include "TavMarketingProvider.h"

#include "CountingNew.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A provider whose locations become ready inside the request itself, so the frame can warm up
// without waiting for a later answer.
class ReadyProvider : public TavMarketingProvider {
public:
    ReadyProvider() : TavMarketingProvider(kTavMarketingProviderInterstitials) { SetStarted(true); }
    ~ReadyProvider() override { DeleteAllLocations(); }
    int32_t RequestLocation(const TavStringT& name, int32_t locationId) override
    {
        CacheLocation(name, locationId, 0)->state = kTavMarketingLocationReady;
        return locationId;
    }
    bool ShowLocation(int32_t) override { return false; }
};

// A player at level 3 on a synchronised profile.
class WarmGame final : public MarketingGameAbsent {
public:
    // The clock stands still, so the measured frames all see the same game time and only frameTime
    // moves a timer on.
    int64_t now() override { return int64_t{5000}; }
    float frameTime() override { return 1.0f / 30.0f; }
    bool hasProfile() override { return true; }
    int32_t level() override { return 3; }
    const char* activeQuestId() override { return "Q01"; }
    const char* activeTermId() override { return "Q01_T02"; }
    bool profileSyncActive() override { return true; }
    uint64_t profileId() override { return uint64_t{42}; }
    const char* coreId() override { return "core"; }
    const char* bundleName() override { return "Tumbo"; }
};

TEST(MarketingAllocationTest, TheFrameAndTheLoadingScreenRuleAllocateNothingOnceWarm)
{
    // The engine's manager is static state, so it is reset both before and after the test.
    TavMarketingManager::Reset();
    WarmGame game;
    MarketingManager::Connect(game);
    MarketingManager::Initialise();
    ReadyProvider provider;
    TavMarketingManager::AddProvider(&provider);
    constexpr const char* kSection = R"({"ad_data":{"TavMarketingAd":{"locations":["Default","Shop"],
      "ContentUpdateTime":1000}},"OnLoadingScreen":{"location":"Shop"}})";
    TavDictionary section(nullptr, kTavDictionaryObject);
    ASSERT_TRUE(section.LoadFromString(kSection, std::strlen(kSection), nullptr));
    MarketingManager::SetMetadataFrom(section.GetRoot());
    // The first rounds do the one-time work, such as requesting the locations, so that it is not
    // counted. The assertion after them confirms that the requests were really made and the
    // measured loop is not running idle.
    for (int i = 0; i < 3; ++i) {
        MarketingManager::Update();
        MarketingManager::OnLoadingScreen();
    }
    ASSERT_TRUE(MarketingManager::AreLocationsRequested());
    // The setup has already allocated, so only the difference from this reading counts.
    const uint64_t before = TavTest::newCalls();
    for (int i = 0; i < 30; ++i) {
        MarketingManager::Update();
        MarketingManager::OnLoadingScreen();
    }
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
    // The manager was given the address of a local object, which has to be withdrawn before the
    // object goes out of scope.
    TavMarketingManager::RemoveProvider(&provider);
    MarketingManager::Deinitialise();
    TavMarketingManager::Reset();
}

} // namespace
