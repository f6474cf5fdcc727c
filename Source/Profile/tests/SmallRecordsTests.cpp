#include "ProfileFixture.h"

#include "CartUpgrades.h"
#include "GameCenterProgress.h"
#include "JsonSetters.h"
#include "ObjectUsage.h"
#include "PlayerActivity.h"
#include "UserProfile.h"

#include "StandInLog.h"

#include "TavDictionary.h"
#include "TavJSON.h"
#include "TavMarketingManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using profiletest::ProfileFixture;

class SmallRecordsTest : public ProfileFixture {};

TEST_F(SmallRecordsTest, CartUpgradesStopAtThreeAndSaveUnderTheirKeys)
{
    // The fourth step finds the level already at 3, so the loop proves the cap as well as the
    // counting.
    CartUpgrades& carts = *Profile().cartUpgrades;
    for (int i = 0; i < 4; ++i)
        carts.IncrementLevel(TavStringT("coin"));
    EXPECT_EQ(carts.GetLevel(TavStringT("coin")), 3);
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 4u); // also at 3
    // Names are matched with their capitals: "Honey" is not the "honey" loaded below, so raising
    // it changes nothing and asks for no save.
    EXPECT_EQ(carts.GetLevel(TavStringT("Honey")), 0);
    EXPECT_FALSE(carts.HasUpgrade(TavStringT("Honey")));
    carts.IncrementLevel(TavStringT("Honey"));
    EXPECT_EQ(standins::Count("ProfileSync::RequestSave"), 4u);

    TavDictionary document(nullptr, kTavDictionaryObject);
    carts.Save(document.GetRoot());
    // The saved key does not simply repeat the cart's name: "coin" is stored under "coinsack".
    // Renaming either side would lose the levels of existing saves.
    EXPECT_EQ(TavDictionaryEntry::GetEntry(document.GetRoot(), "cart_upgrade_level_coinsack", 1)->intValue, 3);
    // Load resets every level, reads floats truncated.
    TavDictionary stored(nullptr, kTavDictionaryObject);
    // Only honey is stored. 2.7 therefore has to come back as 2, and coin, which stood at 3, has
    // to fall to 0 because its key is absent.
    stored.AddFloat(stored.GetRoot(), "cart_upgrade_level_honey", 2.7f);
    carts.Load(stored.GetRoot(), false);
    EXPECT_EQ(carts.GetLevel(TavStringT("honey")), 2);
    EXPECT_EQ(carts.GetLevel(TavStringT("coin")), 0);
    EXPECT_TRUE(carts.HasAnyUpgrade());
}

TEST_F(SmallRecordsTest, GameCenterProgressKeepsFloatsAndReadsIntegers)
{
    // PROGRESSION is written as the integer 40 to prove that the reader accepts whole numbers as
    // well as floats.
    ASSERT_TRUE(LoadText(R"({"GAME_CENTER_DATA":{"ACHIEVEMENTS":{"belt_1":{"PROGRESSION":40}}}})", 1));
    GameCenterProgress* progress = UserProfile::GetGameCenterProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->GetValue(TavStringT("belt_1")), 40.0f);
    progress->SetValue(TavStringT("belt_2"), 37.5f);
    // 37.5 and the other values here have exact binary forms, so comparing floats with == does not
    // depend on rounding.
    EXPECT_EQ(progress->GetValue(TavStringT("belt_2")), 37.5f);
    progress->SetValue(TavStringT("belt_1"), 50.0f);
    EXPECT_EQ(progress->GetValue(TavStringT("belt_1")), 50.0f);
    EXPECT_EQ(progress->GetValue(TavStringT("belt_9")), 0.0f);
    // Between Clear and Load nothing is kept.
    progress->Clear();
    // The write after Clear is dropped rather than stored for later; belt_2 held 37.5 before, so
    // reading 0 proves both the clearing and the refusal.
    progress->SetValue(TavStringT("belt_2"), 10.0f);
    EXPECT_EQ(progress->GetValue(TavStringT("belt_2")), 0.0f);
}

TEST_F(SmallRecordsTest, OptionsKeepAFlagWhoseKeyIsMissing)
{
    // All three flags start as true, so the second load shows the difference between a key that
    // says false and a key that is missing.
    ASSERT_TRUE(LoadText(R"({"music":true,"sfx":true,"downloadwifi":true})", 1));
    ASSERT_TRUE(LoadText(R"({"music":false})", 1));
    const std::string saved = SaveText(2);
    // The search text holds the three keys side by side, so it also fixes their order in the saved
    // document.
    EXPECT_NE(saved.find(R"("music":false,"sfx":true,"downloadwifi":true)"), std::string::npos) << saved;
}

TEST(PlayerActivity, TheLowestSetBitNamesTheActivity)
{
    PlayerActivity::Reset();
    struct Step {
        int32_t event;
        const char* name;
    };
    // The steps run on one running state, not from a fresh one each time. Event 10 starts
    // training, 38 puts the gem store in front of it, and 39 uncovers training again, which shows
    // that both were set at once. Event 500 changes nothing and the name stays idle.
    const Step steps[] = {{0, "unknown"},  {119, "loading"}, {116, "idle"},     {10, "training"},
                          {38, "gemStore"}, {39, "training"}, {105, "idle"},     {62, "inventory"},
                          {63, "idle"},     {121, "photoScreen"}, {122, "idle"}, {99, "customisation"},
                          {100, "idle"},    {500, "idle"}};
    for (const Step& step : steps) {
        // Event 0 stands for no event at all, so the first row reads the name straight after
        // Reset.
        if (step.event)
            PlayerActivity::OnGameEvent(step.event, nullptr, 0);
        EXPECT_STREQ(PlayerActivity::GetCurrentActivityName().CStr(), step.name) << step.event;
    }
    // An advertisement on screen: a registered provider shows a location.
    class ShowingProvider : public TavMarketingProvider {
    public:
        // Just enough of a provider to be registered: the overrides do no work, since the test
        // sets the location's state by hand.
        ShowingProvider() : TavMarketingProvider(kTavMarketingProviderInterstitials) {}
        ~ShowingProvider() override { DeleteAllLocations(); }
        int32_t RequestLocation(const TavStringT&, int32_t id) override { return id; }
        bool ShowLocation(int32_t) override { return false; }
        bool RemoveLocation(const TavStringT&) override { return false; }
        void OnLocationReady(const TavStringT&) override {}
    } provider;
    provider.CacheLocation(TavStringT("Loading"), 1, 0)->state = kTavMarketingLocationShowing;
    TavMarketingManager::AddProvider(&provider);
    EXPECT_STREQ(PlayerActivity::GetCurrentActivityName().CStr(), "adDisplayed");
    // The provider is a local object, so it has to leave the manager before the function ends. Its
    // removal also takes the advertisement off the screen, and the idle state underneath shows
    // again.
    TavMarketingManager::RemoveProvider(&provider);
    standins::ResetAnswers();
    EXPECT_STREQ(PlayerActivity::GetCurrentActivityName().CStr(), "idle");
    PlayerActivity::Reset();
}

TEST(ObjectUsage, CountUsesForHitsSpreadsTheCapOverTheLives)
{
    struct Case {
        int32_t lives;
        int32_t xpCap;
        std::vector<int32_t> pays; // per use, from new
    };
    // The cap is divided over the lives and the remainder goes to the earliest uses. For 10 lives
    // and 25 points, 25 / 10 is 2 with 5 left over, so five uses pay 3 and five pay 2. A cap below
    // the number of lives still pays 1 per use: 4 lives with a cap of 2 pay 4 in total. Without
    // lives or without a cap a use pays 0.
    const Case cases[] = {
        {10, 25, {3, 3, 3, 3, 3, 2, 2, 2, 2, 2}},
        {4, 2, {1, 1, 1, 1}},
        {3, 10, {4, 3, 3}},
        {0, 10, {0}},
        {5, 0, {0}},
    };
    for (const Case& c : cases) {
        ObjectUsage usage(static_cast<float>(c.lives), static_cast<float>(c.lives), c.xpCap, nullptr);
        int32_t total = 0;
        for (size_t i = 0; i < c.pays.size(); ++i) {
            // The remaining uses are read before Consume, because the payment depends on how far
            // the object is already used up.
            const int32_t value = static_cast<int32_t>(usage.GetUsageValue());
            const int32_t paid = usage.CountUsesForHits(1, value);
            EXPECT_EQ(paid, c.pays[i]) << c.lives << "/" << c.xpCap << " use " << i;
            total += paid;
            usage.Consume(1.0f);
        }
        if (c.lives == 10) {
            EXPECT_EQ(total, 25);
        }
    }
    // Several uses at once pay the same as one by one.
    ObjectUsage usage(10.0f, 10.0f, 25, nullptr);
    // Seven uses from new cross the point where the payment drops: five at 3 and two at 2 make 19.
    EXPECT_EQ(usage.CountUsesForHits(7, 10), 3 * 5 + 2 * 2);
}

TEST(ObjectUsage, UsedFractionAndNoLives)
{
    ObjectUsage usage(10.0f, 10.0f, 5, nullptr);
    EXPECT_EQ(usage.GetUsedPercent(), 0.0f);
    // Using 25 of 10 stops at 0 left, which keeps the used share at 100 instead of 250.
    usage.Consume(25.0f);
    EXPECT_EQ(usage.GetUsageValue(), 0.0f);
    EXPECT_EQ(usage.GetUsedPercent(), 100.0f);
    const ObjectUsage noLives(0.0f, 0.0f, 5, nullptr); // a saved "usage_max" 0
    // With a maximum of 0 the share would be 0 / 0, which is not a number; the record answers 0
    // instead.
    EXPECT_EQ(noLives.GetUsedFraction(), 0.0f);
}

// Counts what it is told.
class CountingWatch : public ObjectUsageWatch {
public:
    int told = 0;

private:
    void UsageChanged() override { ++told; }
};

// A watcher hears every change of its record's amounts (and only those), an
// assignment over it, its holder letting it go and its end; copies start
// unwatched.
TEST(ObjectUsage, WatchersHearEachChangeOfTheirRecord)
{
    CountingWatch first, second;
    // Held by pointer so that the test can end the record's life midway, while its watchers are
    // still there to be told.
    auto usage = std::make_unique<ObjectUsage>(10.0f, 10.0f, 0, nullptr);
    first.Watch(usage.get());
    second.Watch(usage.get());
    // Each row acts on what the rows before it left. "The same value again" sets 9 because the
    // first use took 10 down to 9, and "the same maximum" relies on the 8 set just before.
    const struct {
        const char* what;
        std::function<void()> change;
        int told;
    } cases[] = {
        {"a use", [&] { usage->Consume(1.0f); }, 1},
        {"the same value again", [&] { usage->SetUsageValue(9.0f); }, 0},
        {"a new value", [&] { usage->SetUsageValue(4.5f); }, 1},
        {"a new maximum", [&] { usage->SetUsageMax(8.0f); }, 1},
        {"the same maximum", [&] { usage->SetUsageMax(8.0f); }, 0},
        {"a use of nothing", [&] { usage->Consume(0.0f); }, 0},
        {"another record assigned", [&] { *usage = ObjectUsage(3.0f, 3.0f, 0, nullptr); }, 1},
        {"its holder let it go", [&] { usage->NotifyWatchers(); }, 1},
    };
    for (const auto& c : cases) {
        const int before = first.told;
        c.change();
        EXPECT_EQ(first.told - before, c.told) << c.what;
        EXPECT_EQ(second.told, first.told) << c.what;
    }
    EXPECT_EQ(usage->GetUsageValue(), 3.0f);

    // The sum of the rows above, 1 + 1 + 1 + 1 + 1. The absolute counts from here on build on it,
    // so a wrong total stops the test.
    ASSERT_EQ(first.told, 5);

    // A copy is watched by no one; the second watcher moves to it.
    ObjectUsage copy(*usage);
    copy.SetUsageValue(1.0f);
    EXPECT_EQ(first.told, 5);
    // A watcher follows one record at a time: watching the copy takes it off the first record's
    // list.
    second.Watch(&copy);
    usage->SetUsageValue(2.0f);
    EXPECT_EQ(first.told, 6);
    EXPECT_EQ(second.told, 5) << "no longer watching the first record";
    copy.SetUsageValue(0.0f);
    EXPECT_EQ(second.told, 6);

    // A record that goes tells and lets its watchers go.
    usage.reset();
    EXPECT_EQ(first.told, 7);
    EXPECT_EQ(first.GetWatched(), nullptr);
    EXPECT_EQ(second.GetWatched(), &copy);
    // A watcher that goes first leaves the record's list.
    {
        CountingWatch brief;
        brief.Watch(&copy);
    }
    // If the destroyed watcher were still listed, this change would call into a dead object.
    copy.SetUsageValue(5.0f);
    EXPECT_EQ(second.told, 7);
}

TEST(ObjectLives, DefaultsAndOptionalKeys)
{
    struct Case {
        const char* usageData; // null: none
        int32_t numLives;
        float destroyLifespan;
    };
    const Case cases[] = {
        {nullptr, 10, -1.0f},
        {R"({})", 10, -1.0f},
        {R"({"NUM_LIVES":3,"DESTROY_LIFESPAN":2.5})", 3, 2.5f},
        {R"({"NUM_LIVES":"many","DESTROY_LIFESPAN":4})", 10, 4.0f},
    };
    for (const Case& c : cases) {
        ObjectLives lives;
        // A value that is no default, so a Load that left the field untouched would be noticed.
        lives.numLives = 99;
        TavJSON json;
        const TavJSONValue* value = nullptr;
        if (c.usageData) {
            ASSERT_TRUE(json.Parse(c.usageData, std::strlen(c.usageData)));
            // The value points into the document, which is declared outside the if so that it
            // still exists when Load reads it.
            value = json.GetRoot();
        }
        // A value of the wrong type counts as missing for its own key only: with "many" the lives
        // fall back to 10 while the lifespan beside it is still read, from an integer, as 4.
        ObjectLives::Load(&lives, value);
        EXPECT_EQ(lives.numLives, c.numLives) << (c.usageData ? c.usageData : "none");
        EXPECT_EQ(lives.destroyLifespan, c.destroyLifespan) << (c.usageData ? c.usageData : "none");
    }
}

TEST(JsonSetters, ReplaceInPlaceOrAppend)
{
    TavDictionary document(nullptr, kTavDictionaryObject);
    TavDictionaryEntry* root = document.GetRoot();
    document.AddInt(root, "first", 1);
    // "count" begins as an object with a child, so the setter has to replace a whole subtree by a
    // number and keep the entry's place between "first" and "flag".
    TavDictionaryEntry* object = document.AddObject(root, "count");
    document.AddInt(object, "inner", 5);
    document.AddStringUtf8(root, "flag", "text");
    document.AddInt(root, "last", 2);
    JsonSetInt(root, "count", -7);
    JsonSetBool(root, "flag", true);
    // 2 to the power of 40 does not fit 32 bits, so a setter that narrowed the value would be
    // caught. The key is new and therefore lands at the end.
    JsonSetInt64(root, "big", int64_t{1} << 40);
    TavStringT text;
    document.WriteToString(&text, root, 1);
    EXPECT_STREQ(text.CStr(), R"({"first":1,"count":-7,"flag":true,"last":2,"big":1099511627776})");
}

} // namespace
