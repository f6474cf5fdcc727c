/*
 * Stands in for the game during the marketing tests and reads back what the analytics client was
 * sent. One global FakeGame holds the answers, and the connected FakeMarketingGame reads and
 * writes it directly, so a field changed between two calls is seen by the next one. Events travel
 * through a record file in a temporary folder: Logged parses that file afresh, and ClearLogged
 * deletes it. InstallFakeGame has to run before the manager is used, because it connects the game
 * and starts the record empty.
 */
#include "MarketingFixture.h"

#include "MarketingGameAbsent.h"
#include "MarketingManager.h"
#include "Metrics.h"

#include "AdsEnvironment.h"
#include "TavDictionary.h"
#include "TavSvcsMetrics.h"
#include "TempDir.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace marketingtest {

namespace {
// InstallFakeGame assigns over this object instead of replacing it, so references from Fake() stay
// valid from one test to the next.
FakeGame g_fake;
std::vector<LoggedEvent> g_logged;
// The analytics key the fake's settings give: with one the analytics
// client starts its session and is sent every event.
constexpr const char* kAnalyticsKey = "marketing-tests";
constexpr const char* kAnalyticsRecord = "AnalyticsRecord.jsonl";

// The folder of the metrics service's files and of the analytics client's
// record, for the whole test program.
const tavtest::TempDir& Folder()
{
    // Made on first use and kept until the program ends. The metrics service is given this path
    // only once, so the folder has to outlive the single tests.
    static const tavtest::TempDir folder;
    return folder;
}

// The events the analytics client was sent, in order, read back from its
// record (the session lines are left out).
void ReadRecord()
{
    // The list is rebuilt on each read, so asking twice doesn't double the events. With no record
    // file the stream fails to open, the loop never runs and the list stays empty.
    g_logged.clear();
    std::ifstream in(platform::ads::RecordFolder() / kAnalyticsRecord);
    for (std::string line; std::getline(in, line);) {
        TavDictionary record(nullptr, kTavDictionaryObject);
        // A line that doesn't parse is skipped and the lines after it are still read.
        if (!record.LoadFromString(line.c_str(), line.size(), nullptr))
            continue;
        const TavDictionaryEntry* event = TavDictionaryEntry::GetEntry(record.GetRoot(), "event", 1);
        if (!event || !event->stringValue)
            continue;
        LoggedEvent logged;
        logged.name = event->stringValue->CStr();
        const TavDictionaryEntry* parameters = TavDictionaryEntry::GetEntry(record.GetRoot(), "parameters", 1);
        // Parameters keep the record's order. One without a string value is kept as "?", so a test
        // can tell it from an absent one.
        for (const TavDictionaryEntry* e = parameters ? TavDictionaryEntry::GetEntryByIndex(parameters, 0) : nullptr;
             e; e = TavDictionaryEntry::GetNext(e))
            logged.parameters.emplace_back(e->name.CStr(), e->stringValue ? e->stringValue->CStr() : "?");
        g_logged.push_back(std::move(logged));
    }
}

const char* Stored(const std::string& text)
{
    // The pointer belongs to the string passed in, so this must be given a field that lives on,
    // never a temporary. Assigning to the field may invalidate it.
    return text.c_str();
}

// The fake fields as the game; what the fake leaves out reads as nothing.
class FakeMarketingGame final : public MarketingGameAbsent {
public:
    int64_t now() override { return g_fake.now; }
    float frameTime() override { return 0.5f; }
    int32_t gameState() override { return g_fake.gameState; }
    bool hasProfile() override { return g_fake.hasProfile; }
    int64_t playStartTime() override { return g_fake.playStart; }
    int32_t totalPlaySessions() override { return g_fake.sessions; }
    int32_t level() override { return g_fake.level; }
    int32_t xp() override { return g_fake.xp; }
    int32_t levelCount() override { return static_cast<int32_t>(g_fake.levels.size()); }
    // There is no range check: the index must be from 0 to levelCount() - 1.
    int32_t levelXp(int32_t i) override { return g_fake.levels[static_cast<size_t>(i)]; }
    bool madeGemPurchase() override { return g_fake.madeGemPurchase; }
    const char* activeQuestId() override { return Stored(g_fake.activeQuest); }
    const char* activeTermId() override { return Stored(g_fake.activeTerm); }
    void stats(MarketingStats& out) override { out = g_fake.stats; }
    void setCleanupTime(int64_t seconds) override { g_fake.stats.cleanupTime = seconds; }
    void clearQualityMoveTime() override { g_fake.stats.timeSinceLastQualityMove = 0.0f; }
    int32_t gems() override { return g_fake.gems; }
    int32_t coins() override { return g_fake.coins; }
    bool unlockDescription(const char* group, const char* name, MarketingUnlock& out) override
    {
        // The key joins both names, so group "a" and name "b" are looked up as "a|b".
        const auto found = g_fake.unlocks.find(std::string(group) + "|" + name);
        if (found == g_fake.unlocks.end())
            return false;
        out = found->second;
        return true;
    }
    void customisation(MarketingCustomisation& out) override { out = g_fake.customisation; }
    const char* itemForCustomisation(int32_t, const char* value) override
    {
        const auto found = g_fake.customisationItems.find(value);
        return found == g_fake.customisationItems.end() ? nullptr : found->second.c_str();
    }
    int32_t inventoryItemCount(const char* id) override
    {
        const auto found = g_fake.inventory.find(id);
        return found == g_fake.inventory.end() ? 0 : found->second;
    }
    bool isInventoryItemBroken(const char* id) override { return g_fake.broken.count(id) != 0; }
    // Being listed makes an item a cart upgrade, even at level 0. The level is asked for
    // separately, and an unlisted item reads as 0 there too.
    bool isCartUpgrade(const char* id) override { return g_fake.cartUpgradeLevels.count(id) != 0; }
    int32_t cartUpgradeLevel(const char* id) override
    {
        const auto found = g_fake.cartUpgradeLevels.find(id);
        return found == g_fake.cartUpgradeLevels.end() ? 0 : found->second;
    }
    bool ownsAnyListedItem(int32_t position) override { return g_fake.ownedListedCategories.count(position) != 0; }
    // Reading takes the value: a second call gives 0 until the test sets the field again. The gems
    // paid below work the same way.
    int32_t takeRepairMode() override { return std::exchange(g_fake.repairMode, 0); }
    int32_t takeRepairGemsPaid() override { return std::exchange(g_fake.repairGems, 0); }
    bool hasRoutine(int32_t kind) override { return g_fake.routines.count(kind) != 0; }
    const char* routineKindName(int32_t kind) override { return kind == 24 ? "SCRUB_FLOOR" : "OTHER"; }
    bool facebookOpen() override { return g_fake.socialOpen; }
    bool socialProfile(MarketingSocialProfile& out) override
    {
        out = g_fake.social;
        return true;
    }
    bool isOldDevice() override { return g_fake.oldDevice; }
    bool profileSyncActive() override { return g_fake.syncActive; }
    uint64_t profileId() override { return g_fake.profileId; }
    const char* coreId() override { return Stored(g_fake.coreId); }
    const char* bundleName() override { return "Tumbo"; }
    void onRepairVideoWatched() override { ++g_fake.repairsWatched; }
    const char* iconForFlash(const char* key) override
    {
        const auto found = g_fake.icons.find(key);
        return found == g_fake.icons.end() ? nullptr : found->second.c_str();
    }
    void queueSpecialOffer(const MarketingSpecialOffer& offer) override
    {
        // Only three of the offer's fields are kept, flattened to a form such as
        // "lamp|T|icons/lamp.png" that tests can compare whole.
        g_fake.offers.push_back(std::string(offer.shopId) + "|" + offer.title + "|" + offer.icon);
    }
    const MarketingSettings& settings() override { return g_fake.settings; }
};
FakeMarketingGame g_game;
} // namespace

FakeGame& Fake()
{
    return g_fake;
}

void InstallFakeGame()
{
    g_fake = FakeGame{};
    g_fake.settings.analyticsKey = kAnalyticsKey;
    g_logged.clear();
    platform::ads::SetRecordFolder(Folder().Path());
    // The service lives for the whole program, so only the first test initialises it and later
    // ones find it running.
    if (!TavSvcsMetrics::IsInitialised())
        TavSvcsMetrics::Initialise(kAnalyticsKey, "Tumbo", Folder().Str().c_str());
    MarketingManager::Connect(g_game);
    // The analytics' providers join the metrics session, as the program's
    // online start has them.
    Metrics::Start();
    // Drops whatever the start itself recorded, so a test's first Logged() holds only its own
    // events.
    ClearLogged();
}

void ClearLogged()
{
    g_logged.clear();
    // Removing a file that isn't there is no error, so this also works before the first event is
    // written.
    std::filesystem::remove(Folder().Path() / kAnalyticsRecord);
}

std::string LoggedEvent::Get(const std::string& key) const
{
    for (const auto& [name, value] : parameters) {
        if (name == key)
            return value;
    }
    return "<none>";
}

std::vector<LoggedEvent>& Logged()
{
    // The reference returned is to the shared list, which the next Logged, LoggedNames or
    // ClearLogged call refills or empties. Copy an event to keep it across such a call.
    ReadRecord();
    return g_logged;
}

std::vector<std::string> LoggedNames()
{
    std::vector<std::string> names;
    for (const LoggedEvent& event : Logged())
        names.push_back(event.name);
    return names;
}

std::unique_ptr<TavDictionary> Json(const char* text)
{
    auto dictionary = std::make_unique<TavDictionary>(nullptr, kTavDictionaryObject);
    // A parse failure marks the test as failed but still returns the dictionary, since a fatal
    // assertion can't be used in a function that returns a value. The caller must keep the result
    // alive while it uses the root.
    EXPECT_TRUE(dictionary->LoadFromString(text, std::strlen(text), nullptr)) << text;
    return dictionary;
}

} // namespace marketingtest
