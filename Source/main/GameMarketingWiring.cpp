#include "GameMarketingWiring.h"

#include "GameBoot.h"
#include "GameStates.h"
#include "GameSystemOrder.h"

#include "CartUpgrades.h"
#include "CraftingManager.h"
#include "Currency/CurrencyManager.h"
#include "DLCInstaller.h"
#include "DynamicObject/DynamicObject.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "FtueMetrics.h"
#include "GameWorldSpec.h"
#include "IconForFlash.h"
#include "LoadingScreen.h"
#include "Notifications.h"
#include "InventoryManager.h"
#include "MarketingGame.h"
#include "MarketingManager.h"
#include "MarketingSettings.h"
#include "Metrics.h"
#include "OnlineServices.h"
#include "PlayerActivity.h"
#include "ProfileClock.h"
#include "ProfileManager.h"
#include "ProfileSync.h"
#include "Progression.h"
#include "QuestProgress.h"
#include "Quests/Quest.h"
#include "Quests/QuestManager.h"
#include "Quests/QuestTerm.h"
#include "SocialData.h"
#include "StandInRecord.h"
#include "SubScreenInventory.h"
#include "Timer/GameTime.h"
#include "Timer/TimerManager.h"
#include "UserProfile.h"
#include "UserStats.h"

#include "TavDevice.h"
#include "TavFlashManager.h"
#include "TavMarketingAdsSandbox.h"
#include "TavMarketingOfferWall_HTML5.h"
#include "TavSvcs.h"
#include "TavSvcsDLC.h"
#include "TavSvcsGameMetadata.h"
#include "TavSvcsGameShop.h"
#include "TavSvcsGameProfile.h"
#include "TavSvcsSettings.h"
#include "TavTimer.h"

#include <cstdint>

namespace {

UserProfile* Profile()
{
    return ProfileManager::GetProfile();
}

const char* FirstQuestId(const std::vector<Quest*>& list)
{
    return list.empty() || !list.front() ? nullptr : list.front()->GetId().CStr();
}

MarketingGame Table()
{
    MarketingGame game;
    game.now = [] { return GameTime::GetCurrentTime(); };
    game.frameTime = [] { return TavTimer::GetFrameTime(); };
    game.gameState = GameStates::GetCurrentState;
    game.trace = [](const char* line) { standins::Record(line); };
    game.hasProfile = [] { return Profile() != nullptr; };
    game.playStartTime = []() -> int64_t {
        const TimerManager* timers = GameSystemOrder::GetTimerManager();
        return timers ? timers->GetPlayStartTime() : 0;
    };
    game.totalPlaySessions = [] {
        ProfileClock* clock = ProfileClock::Get();
        return clock ? clock->GetTotalPlaySessions() : 0;
    };
    game.level = [] { return Profile() ? Progression::GetLevel() : 0; };
    game.xp = [] { return Profile() ? Progression::GetXp() : 0; };
    game.levelCount = [] { return static_cast<int32_t>(Progression::LevelTable().size()); };
    game.levelXp = [](int32_t i) {
        const auto& table = Progression::LevelTable();
        return i >= 0 && i < static_cast<int32_t>(table.size()) ? table[static_cast<size_t>(i)] : 0;
    };
    game.madeGemPurchase = [] { return Profile() && Profile()->inventory && Profile()->inventory->madePurchase; };
    game.activeQuestId = []() -> const char* {
        const QuestProgress* quests = Profile() ? Profile()->questProgress : nullptr;
        if (!quests)
            return nullptr;
        if (const char* id = FirstQuestId(quests->activeQuests))
            return id;
        if (const char* id = FirstQuestId(quests->resolvedQuests))
            return id;
        return FirstQuestId(quests->completeQuests);
    };
    game.activeTermId = []() -> const char* {
        const QuestProgress* quests = Profile() ? Profile()->questProgress : nullptr;
        return quests && quests->activeTerm ? quests->activeTerm->GetName().CStr() : nullptr;
    };
    game.stats = [](MarketingStats& out) {
        const UserProfile* profile = Profile();
        if (!profile)
            return;
        const UserStats& s = profile->stats;
        out.termsCompleted = static_cast<int32_t>(s.termsCompleted);
        out.numSuccessfulMoves = s.numSuccessfulMoves;
        out.numMissedMoves = s.numMissedMoves;
        out.hardWon = s.hardCurrencyWon;
        out.hardEarned = s.hardCurrencyEarned;
        out.hardBought = s.hardCurrencyBought;
        out.hardSpent = s.hardCurrencySpent;
        out.softWon = s.softCurrencyWon;
        out.softEarned = s.softCurrencyEarned;
        out.softBought = s.softCurrencyBought;
        out.softSpent = s.softCurrencySpent;
        out.iapsMade = s.iapsMade;
        out.minigamesAllTime = s.totalMinigamesCompleted;
        out.minigamesThisSession = s.sessionMinigames;
        out.timeWhenLastSessionClosed = s.timeWhenLastSessionClosed;
        out.cleanupTime = s.cleanup;
        out.sessionSeconds = s.GetSessionTime();
        out.timeSinceLastMoveUnlock = s.timeSinceLastMoveUnlock;
        out.timeSinceLastLevelup = s.timeSinceLastLevelup;
        out.timeSinceLastQualityMove = s.timeSinceLastQualityMove;
        out.minigameRunningTime = s.minigameTime;
        out.customisationRunningTime = s.customisationTime;
    };
    game.setCleanupTime = [](int64_t seconds) {
        if (UserProfile* profile = Profile())
            profile->stats.cleanup = seconds;
    };
    game.clearQualityMoveTime = [] {
        if (UserProfile* profile = Profile())
            profile->stats.timeSinceLastQualityMove = 0.0f;
    };
    game.gems = CurrencyManager::GetGems;
    game.coins = CurrencyManager::GetCoins;
    game.inventoryItemCount = [](const char* id) {
        const UserProfile* profile = Profile();
        return profile && profile->inventory ? profile->inventory->GetItemCount(TavStringT(id), false) : 0;
    };
    game.currentActivityName = []() -> const char* {
        static TavStringT name;
        name = PlayerActivity::GetCurrentActivityName();
        return name.CStr();
    };
    game.currentLevelName = []() -> const char* {
        const LevelSpec* level = GameWorldSpec::GetCurrentLevel();
        return level ? level->name.CStr() : nullptr;
    };
    game.currentQuestId = []() -> const char* {
        const Quest* quest = QuestManager::GetCurrentQuest();
        return quest ? quest->GetId().CStr() : nullptr;
    };
    game.currentQuestProgress = [](float* out) {
        const Quest* quest = QuestManager::GetCurrentQuest();
        if (!quest)
            return false;
        *out = quest->GetProgress();
        return true;
    };
    game.countUnlocksForItem = [](const char* id) { return SubScreenInventory::CountUnlocksForItem(id, false); };
    game.isCartUpgrade = CraftingManager::IsCartUpgrade;
    game.cartUpgradeLevel = [](const char* id) {
        const UserProfile* profile = Profile();
        const char* type = CraftingManager::GetCartUpgradeType(id);
        return profile && profile->cartUpgrades && type ? profile->cartUpgrades->GetLevel(TavStringT(type)) : 0;
    };
    game.lastRepairQueueItem = []() -> const char* {
        const UserProfile* profile = Profile();
        return profile && profile->inventory ? profile->inventory->lastBroken.CStr() : nullptr;
    };
    game.bestItem = []() -> const char* {
        const UserProfile* profile = Profile();
        const ShoppingItem* best = profile && profile->inventory ? profile->inventory->mostValuableQueuedItem : nullptr;
        return best ? best->identifier.CStr() : nullptr;
    };
    game.inventoryEntryCounter = [] {
        const UserProfile* profile = Profile();
        return profile && profile->inventory ? profile->inventory->queuedEntryCount : 0;
    };
    game.bestTrainingItemsBroken = [] {
        const UserProfile* profile = Profile();
        return profile && profile->inventory && profile->inventory->AreBestTrainingItemsInRepair();
    };
    game.loadingTipIndex = LoadingScreen::GetTipIndex;
    game.liveObjectCount = [] { return static_cast<int32_t>(DynamicObject::GetAllObjects().GetCount()); };
    game.permissionRequests = Notifications::GetNumPermissionRequests;
    game.lastFiredDueTime = [] {
        int64_t due = 0;
        Notifications::GetLastFiredDueTime(&due);
        return due;
    };
    game.lastFiredKey = []() -> const char* {
        static TavStringT key;
        Notifications::GetLastFiredKey(&key);
        return key.IsEmpty() ? nullptr : key.CStr();
    };
    game.contentVersion = []() -> const char* { return DLCInstaller::IsInitialised() ? TavSvcsDLC::GetVersion() : nullptr; };
    game.metadataVersion = TavSvcsGameMetadata::GetVersion;
    game.shopId = TavSvcsGameShop::GetCurrentShopId;
    game.bundleName = [] { return TavDevice::GetInfo().bundleName.c_str(); };
    game.profileSyncActive = ProfileSync::IsActive;
    game.profileId = [] { return static_cast<uint64_t>(TavSvcsGameProfile::GetProfileId()); };
    game.coreId = [] { return TavSvcs::GetCoreId(); };
    game.bucket = [] { return TavSvcs::GetBucket(); };
    game.isOldDevice = GameBoot::IsOldDeviceModel;
    game.onRepairVideoWatched = SubScreenInventory::OnRepairVideoWatched;
    game.iconForFlash = [](const char* key) -> const char* {
        const TavStringT* icon = IconForFlash::GetIcon(key);
        return icon ? icon->CStr() : nullptr;
    };
    game.queueSpecialOffer = [](const MarketingSpecialOffer& offer) {
        FlowManager::QueueEvent(FlowEvents::CreateSpecialOfferEvent(
            TavStringT(offer.shopId), TavStringT(offer.title), TavStringT(offer.description), TavStringT(offer.icon),
            TavStringT(offer.promotionText), TavStringT(offer.orientation), offer.refreshCategory,
            TavStringT(offer.tagText)));
    };
    return game;
}

void LogFtueEvent(const char* event, const FtueMetrics::AnalyticsParams& params)
{
    MetricsEventParams record;
    record.name.AssignCString(params.name.c_str());
    record.category.AssignCString(params.category.c_str());
    record.dur = params.dur;
    record.success = params.success;
    Metrics::LogEvent(event, record);
}

} // namespace

void LoadMarketingSettings()
{
    const char* path = OnlineServices::GetSettingsPath();
    TavSvcsSettings online;
    MarketingSettings marketing;
    if (path && TavSvcsSettingsFile::Load(path, online) == TavSvcsSettingsFile::kLoaded) {
        MarketingSettingsFile::Load(path, marketing);
        TavMarketingAdsSandbox::ApplyFromSettingsFile(path);
    }
    MarketingSettingsFile::Set(marketing);
    TavMarketingOfferWallSettings wall;
    wall.online = online;
    MarketingManager::SetOfferWallSettings(wall);
}

void InstallMarketing()
{
    MarketingGameHooks::Install(Table());
    TavFlashManager::SetDoInterstitialCallback(&MarketingManager::OnDoInterstitial);

    FtueMetrics::Analytics analytics;
    analytics.isLoaded = Metrics::IsAnalyticsLoaded;
    analytics.ftueEventName = Metrics::GetFtueEventName;
    analytics.logEvent = &LogFtueEvent;
    FtueMetrics::SetAnalytics(analytics);
}
