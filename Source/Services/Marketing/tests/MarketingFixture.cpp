#include "MarketingFixture.h"

#include "internal/MetricsInternal.h"

#include "TavDictionary.h"

#include <cstring>
#include <memory>

namespace marketingtest {

namespace {
FakeGame g_fake;
std::vector<LoggedEvent> g_logged;

void Observe(const char* event, const TavDictionary& parameters)
{
    LoggedEvent logged;
    logged.name = event;
    for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(parameters.GetRoot(), 0); e;
         e = TavDictionaryEntry::GetNext(e))
        logged.parameters.emplace_back(e->name.CStr(), e->stringValue ? e->stringValue->CStr() : "?");
    g_logged.push_back(std::move(logged));
}

const char* Stored(const std::string& text)
{
    return text.c_str();
}
} // namespace

FakeGame& Fake()
{
    return g_fake;
}

void InstallFakeGame()
{
    g_fake = FakeGame{};
    g_logged.clear();
    MetricsInternal::SetObserver(&Observe);
    MarketingGame game;
    game.now = [] { return g_fake.now; };
    game.frameTime = [] { return 0.5f; };
    game.gameState = [] { return g_fake.gameState; };
    game.hasProfile = [] { return g_fake.hasProfile; };
    game.playStartTime = [] { return g_fake.playStart; };
    game.totalPlaySessions = [] { return g_fake.sessions; };
    game.level = [] { return g_fake.level; };
    game.xp = [] { return g_fake.xp; };
    game.levelCount = [] { return static_cast<int32_t>(g_fake.levels.size()); };
    game.levelXp = [](int32_t i) { return g_fake.levels[static_cast<size_t>(i)]; };
    game.madeGemPurchase = [] { return g_fake.madeGemPurchase; };
    game.activeQuestId = [] { return Stored(g_fake.activeQuest); };
    game.activeTermId = [] { return Stored(g_fake.activeTerm); };
    game.stats = [](MarketingStats& out) { out = g_fake.stats; };
    game.setCleanupTime = [](int64_t seconds) { g_fake.stats.cleanupTime = seconds; };
    game.clearQualityMoveTime = [] { g_fake.stats.timeSinceLastQualityMove = 0.0f; };
    game.gems = [] { return g_fake.gems; };
    game.coins = [] { return g_fake.coins; };
    game.unlockDescription = [](const char* group, const char* name, MarketingUnlock& out) {
        const auto found = g_fake.unlocks.find(std::string(group) + "|" + name);
        if (found == g_fake.unlocks.end())
            return false;
        out = found->second;
        return true;
    };
    game.customisation = [](MarketingCustomisation& out) { out = g_fake.customisation; };
    game.itemForCustomisation = [](int32_t, const char* value) -> const char* {
        const auto found = g_fake.customisationItems.find(value);
        return found == g_fake.customisationItems.end() ? nullptr : found->second.c_str();
    };
    game.inventoryItemCount = [](const char* id) {
        const auto found = g_fake.inventory.find(id);
        return found == g_fake.inventory.end() ? 0 : found->second;
    };
    game.isInventoryItemBroken = [](const char* id) { return g_fake.broken.count(id) != 0; };
    game.isCartUpgrade = [](const char* id) { return g_fake.cartUpgradeLevels.count(id) != 0; };
    game.cartUpgradeLevel = [](const char* id) {
        const auto found = g_fake.cartUpgradeLevels.find(id);
        return found == g_fake.cartUpgradeLevels.end() ? 0 : found->second;
    };
    game.ownsAnyListedItem = [](int32_t position) { return g_fake.ownedListedCategories.count(position) != 0; };
    game.takeRepairMode = [] { return std::exchange(g_fake.repairMode, 0); };
    game.takeRepairGemsPaid = [] { return std::exchange(g_fake.repairGems, 0); };
    game.hasRoutine = [](int32_t kind) { return g_fake.routines.count(kind) != 0; };
    game.routineKindName = [](int32_t kind) -> const char* { return kind == 24 ? "SCRUB_FLOOR" : "OTHER"; };
    game.facebookOpen = [] { return g_fake.socialOpen; };
    game.socialProfile = [](MarketingSocialProfile& out) {
        out = g_fake.social;
        return true;
    };
    game.isOldDevice = [] { return g_fake.oldDevice; };
    game.profileSyncActive = [] { return g_fake.syncActive; };
    game.profileId = [] { return g_fake.profileId; };
    game.coreId = [] { return Stored(g_fake.coreId); };
    game.bundleName = [] { return "Tumbo"; };
    game.onRepairVideoWatched = [] { ++g_fake.repairsWatched; };
    game.iconForFlash = [](const char* key) -> const char* {
        const auto found = g_fake.icons.find(key);
        return found == g_fake.icons.end() ? nullptr : found->second.c_str();
    };
    game.queueSpecialOffer = [](const MarketingSpecialOffer& offer) {
        g_fake.offers.push_back(std::string(offer.shopId) + "|" + offer.title + "|" + offer.icon);
    };
    MarketingGameHooks::Install(game);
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
    return g_logged;
}

std::vector<std::string> LoggedNames()
{
    std::vector<std::string> names;
    for (const LoggedEvent& event : g_logged)
        names.push_back(event.name);
    return names;
}

std::unique_ptr<TavDictionary> Json(const char* text)
{
    auto dictionary = std::make_unique<TavDictionary>(nullptr, kTavDictionaryObject);
    EXPECT_TRUE(dictionary->LoadFromString(text, std::strlen(text), nullptr)) << text;
    return dictionary;
}

} // namespace marketingtest
