/*
 * Connects the marketing and the first-run reports to the running game. One ProgramMarketingGame
 * part implements both interfaces and reads its answers from the systems that own the data. It
 * keeps for itself the settings, the profile source and the texts behind some of the C strings it
 * returns. LoadMarketingSettings and InstallMarketing work on the same slot, and whichever runs
 * first makes the part; until InstallMarketing names a profile source, the part reads
 * ProfileSource::None(). Where a profile, minigame or quest is missing, answers fall back to zero,
 * false or null, and structures to be filled are left as they came.
 */
#include "GameMarketingWiring.h"

#include "GameBoot.h"
#include "GameStates.h"
#include "GameSystemOrder.h"

#include "AIDirector.h"
#include "AIHelpers.h"
#include "Breadcrumbs.h"
#include "Character/Tumbo/Tumbo.h"
#include "Customisation.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Facebook.h"
#include "GameCenter.h"
#include "GameTumboWiring.h"
#include "InventoryItem.h"
#include "Minigames/Minigame.h"
#include "Minigames/MinigameManager.h"
#include "ObjectUsage.h"
#include "SocialNetworkingManager.h"
#include "TavFacebookProfile.h"
#include "TrainingProgressionData.h"
#include "UnlockManager.h"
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
#include "ProfileSource.h"
#include "ProfileSync.h"
#include "Progression.h"
#include "QuestProgress.h"
#include "Quests/Quest.h"
#include "Quests/QuestManager.h"
#include "Quests/QuestTerm.h"
#include "SocialData.h"
#include "SubScreenInventory.h"
#include "Timer/GameTime.h"
#include "Timer/TimerManager.h"
#include "UserProfile.h"
#include "UserStats.h"

#include "TavDevice.h"
#include "TavFlashManager.h"
#include "TavMarketingAdsSettings.h"
#include "TavMarketingOfferWall_HTML5.h"
#include "TavSvcs.h"
#include "TavSvcsDLC.h"
#include "TavSvcsGameMetadata.h"
#include "TavSvcsGameShop.h"
#include "TavSvcsGameProfile.h"
#include "TavSvcsSettings.h"
#include "TavTimer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Looks at the first entry alone. An empty list and a null first entry both give null, which lets
// activeQuestId go on to its next list.
const char* FirstQuestId(const std::vector<Quest*>& list)
{
    return list.empty() || !list.front() ? nullptr : list.front()->GetId().CStr();
}

// The game as the marketing manager, the promotions and the analytics see
// it: each answer reads the system that owns it, so an answer the interface
// adds fails to compile here until the game gives it.
// The marketing's and the first-run reports' view of the game: one part, as
// both read the same state, profile and analytics.
class ProgramMarketingGame final : public MarketingGame, public FtueMetrics::Game, public CompositionPart {
public:
    // FtueMetrics was handed this part's address in InstallMarketing; clearing it here keeps the
    // reports from calling a part that is gone.
    ~ProgramMarketingGame() override { FtueMetrics::SetGame(nullptr); }

    // FtueMetrics::Game
    int32_t CurrentState() override { return GameStates::GetCurrentState(); }
    // The quest manager's view of the profile's active term.
    bool GetActiveTerm(std::string* outId) override
    {
        const QuestTerm* term = QuestManager::GetCurrentTerm();
        // The out text is written only when there is a term, so a caller must look at the result
        // before using it.
        if (!term)
            return false;
        *outId = term->GetName().CStr();
        return true;
    }
    bool IsAnalyticsLoaded() override { return Metrics::IsAnalyticsLoaded(); }
    const char* FtueEventName(const char* key) override { return Metrics::GetFtueEventName(key); }
    void LogEvent(const char* event, const FtueMetrics::AnalyticsParams& params) override
    {
        // The reports have their own parameter type with standard strings, so the values are moved
        // over field by field into the record that Metrics takes. A field added to one type has to
        // be added here as well to get through.
        MetricsEventParams record;
        record.name.AssignCString(params.name.c_str());
        record.category.AssignCString(params.category.c_str());
        record.dur = params.dur;
        record.success = params.success;
        Metrics::LogEvent(event, record);
    }

    // MarketingGame
    int64_t now() override { return GameTime::GetCurrentTime(); }
    float frameTime() override { return TavTimer::GetFrameTime(); }
    int32_t gameState() override { return GameStates::GetCurrentState(); }
    // The program keeps no trace of the entry points.
    void trace(const char*) override {}
    bool hasProfile() override { return Profile() != nullptr; }
    int64_t playStartTime() override
    {
        const TimerManager* timers = GameSystemOrder::GetTimerManager();
        // Zero is also the answer while there is no timer manager, so it does not by itself mean
        // that play started at time zero.
        return timers ? timers->GetPlayStartTime() : 0;
    }
    int32_t totalPlaySessions() override
    {
        const TimerManager* timers = GameSystemOrder::GetTimerManager();
        return timers ? timers->GetTotalPlaySessions() : 0;
    }
    // Level and experience are asked of Progression only while a profile is current. The level
    // table below needs no profile.
    int32_t level() override { return Profile() ? Progression::GetLevel() : 0; }
    int32_t xp() override { return Profile() ? Progression::GetXp() : 0; }
    int32_t levelCount() override { return static_cast<int32_t>(Progression::LevelTable().size()); }
    int32_t levelXp(int32_t i) override
    {
        const auto& table = Progression::LevelTable();
        // The index counts from zero: with ten levels, 0 to 9 read the table, while 10 and -1 give
        // 0. The signed test comes before the cast, which would make a huge index of -1.
        return i >= 0 && i < static_cast<int32_t>(table.size()) ? table[static_cast<size_t>(i)] : 0;
    }
    bool madeGemPurchase() override { return Profile() && Profile()->inventory && Profile()->inventory->madePurchase; }
    const char* activeQuestId() override
    {
        const QuestProgress* quests = Profile() ? Profile()->questProgress : nullptr;
        if (!quests)
            return nullptr;
        // The order of the three lists is the order of preference: active, then resolved, then
        // complete. With no active quest and one quest in each of the other lists, the resolved
        // one is named. Null means that none of the three has a first quest.
        if (const char* id = FirstQuestId(quests->activeQuests))
            return id;
        if (const char* id = FirstQuestId(quests->resolvedQuests))
            return id;
        return FirstQuestId(quests->completeQuests);
    }
    const char* activeTermId() override
    {
        const QuestProgress* quests = Profile() ? Profile()->questProgress : nullptr;
        // Taken from the profile's own quest progress, where GetActiveTerm above asks the quest
        // manager.
        return quests && quests->activeTerm ? quests->activeTerm->GetName().CStr() : nullptr;
    }
    void stats(MarketingStats& out) override
    {
        const UserProfile* profile = Profile();
        // Without a profile nothing is written, so the values the caller put in the structure
        // beforehand are what it will read.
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
        // The one figure here that does not come from the profile's statistics.
        out.trainingSessions = TrainingProgressionData::SumSessionCounts();
        out.timeWhenLastSessionClosed = s.timeWhenLastSessionClosed;
        out.cleanupTime = s.cleanup;
        out.sessionSeconds = s.GetSessionTime();
        out.timeSinceLastMoveUnlock = s.timeSinceLastMoveUnlock;
        out.timeSinceLastLevelup = s.timeSinceLastLevelup;
        out.timeSinceLastQualityMove = s.timeSinceLastQualityMove;
        out.minigameRunningTime = s.minigameTime;
        out.customisationRunningTime = s.customisationTime;
    }
    void setCleanupTime(int64_t seconds) override
    {
        // Stored in the profile's statistics, where stats() reads it back as cleanupTime. Without
        // a profile the value is dropped.
        if (UserProfile* profile = Profile())
            profile->stats.cleanup = seconds;
    }
    void clearQualityMoveTime() override
    {
        // Restarts the figure that stats() reports as timeSinceLastQualityMove.
        if (UserProfile* profile = Profile())
            profile->stats.timeSinceLastQualityMove = 0.0f;
    }
    int32_t gems() override { return CurrencyManager::GetGems(); }
    int32_t coins() override { return CurrencyManager::GetCoins(); }
    int32_t inventoryItemCount(const char* id) override
    {
        const UserProfile* profile = Profile();
        return profile && profile->inventory ? profile->inventory->GetItemCount(TavStringT(id), false) : 0;
    }
    const char* currentActivityName() override
    {
        // The name is kept in a member so that the returned pointer stays valid after the call.
        // The next call overwrites it, so a caller that needs the text longer must copy it.
        m_activityName = PlayerActivity::GetCurrentActivityName();
        return m_activityName.CStr();
    }
    const char* currentLevelName() override
    {
        const LevelSpec* level = GameWorldSpec::GetCurrentLevel();
        return level ? level->name.CStr() : nullptr;
    }
    const char* currentQuestId() override
    {
        const Quest* quest = QuestManager::GetCurrentQuest();
        return quest ? quest->GetId().CStr() : nullptr;
    }
    bool currentQuestProgress(float* out) override
    {
        const Quest* quest = QuestManager::GetCurrentQuest();
        if (!quest)
            return false;
        *out = quest->GetProgress();
        return true;
    }
    int32_t countUnlocksForItem(const char* id) override { return SubScreenInventory::CountUnlocksForItem(id, false); }
    bool isCartUpgrade(const char* shopId) override { return CraftingManager::IsCartUpgrade(shopId); }
    int32_t cartUpgradeLevel(const char* id) override
    {
        const UserProfile* profile = Profile();
        // Levels are kept by upgrade type, not by id, so the id is first turned into its type. An
        // id without a type gives 0, the same as an upgrade at level 0.
        const char* type = CraftingManager::GetCartUpgradeType(id);
        return profile && profile->cartUpgrades && type ? profile->cartUpgrades->GetLevel(TavStringT(type)) : 0;
    }
    const char* lastRepairQueueItem() override
    {
        const UserProfile* profile = Profile();
        // The text is passed on without a test for being empty, unlike lastFiredKey and
        // lastGemCrumbItem, which answer null for an empty one.
        return profile && profile->inventory ? profile->inventory->lastBroken.CStr() : nullptr;
    }
    const char* bestItem() override
    {
        const UserProfile* profile = Profile();
        const ShoppingItem* best = profile && profile->inventory ? profile->inventory->mostValuableQueuedItem : nullptr;
        return best ? best->identifier.CStr() : nullptr;
    }
    int32_t inventoryEntryCounter() override
    {
        const UserProfile* profile = Profile();
        return profile && profile->inventory ? profile->inventory->queuedEntryCount : 0;
    }
    bool bestTrainingItemsBroken() override
    {
        const UserProfile* profile = Profile();
        return profile && profile->inventory && profile->inventory->AreBestTrainingItemsInRepair();
    }
    int32_t loadingTipIndex() override { return LoadingScreen::GetTipIndex(); }
    int32_t liveObjectCount() override { return static_cast<int32_t>(DynamicObject::GetAllObjects().GetCount()); }
    int32_t permissionRequests() override { return GameSystemOrder::LocalNotifications().GetNumPermissionRequests(); }
    int64_t lastFiredDueTime() override
    {
        // Set beforehand so that 0 is the answer if the call below writes no time.
        int64_t due = 0;
        GameSystemOrder::LocalNotifications().GetLastFiredDueTime(&due);
        return due;
    }
    const char* lastFiredKey() override
    {
        GameSystemOrder::LocalNotifications().GetLastFiredKey(&m_firedKey);
        // An empty key is turned into null, so callers have one test for "nothing fired". The
        // pointer is into m_firedKey and is good until the next call.
        return m_firedKey.IsEmpty() ? nullptr : m_firedKey.CStr();
    }
    // The version is asked for only once the installer is initialised; before that the answer is
    // null.
    const char* contentVersion() override { return DLCInstaller::IsInitialised() ? TavSvcsDLC::GetVersion() : nullptr; }
    const char* metadataVersion() override { return TavSvcsGameMetadata::GetVersion(); }
    const char* shopId() override { return TavSvcsGameShop::GetCurrentShopId(); }
    const char* bundleName() override { return TavDevice::GetInfo().bundleName.c_str(); }
    bool profileSyncActive() override { return ProfileSync::IsActive(); }
    uint64_t profileId() override { return static_cast<uint64_t>(TavSvcsGameProfile::GetProfileId()); }
    const char* coreId() override { return TavSvcs::GetCoreId(); }
    const char* bucket() override { return TavSvcs::GetBucket(); }
    bool isOldDevice() override { return GameBoot::IsOldDeviceModel(); }
    void onRepairVideoWatched() override { return SubScreenInventory::OnRepairVideoWatched(); }
    const char* iconForFlash(const char* key) override
    {
        const TavStringT* icon = IconForFlash::GetIcon(key);
        return icon ? icon->CStr() : nullptr;
    }
    void queueSpecialOffer(const MarketingSpecialOffer& offer) override
    {
        // The offer is repacked as a flow event and handed to FlowManager, so this call opens
        // nothing itself.
        FlowManager::QueueEvent(FlowEvents::CreateSpecialOfferEvent(
            TavStringT(offer.shopId), TavStringT(offer.title), TavStringT(offer.description), TavStringT(offer.icon),
            TavStringT(offer.promotionText), TavStringT(offer.orientation), offer.refreshCategory,
            TavStringT(offer.tagText)));
    }
    int32_t unlockedLevelCount() override
    {
        const UnlockGroup* group = UnlockManager::FindGroup(GameWorldSpec::GetUnlockableGroupName());
        if (!group)
            return 0;
        int32_t count = 0;
        // Counts the current group's entries that are unlocked: five descriptions of which two are
        // unlocked give 2. The group's name and the entry's name together identify an unlock.
        for (const UnlockDescription* description : group->descriptions) {
            if (UnlockManager::IsUnlocked(group->name, description->Name))
                ++count;
        }
        return count;
    }
    bool unlockDescription(const char* group, const char* name, MarketingUnlock& out) override
    {
        const UnlockDescription* description =
            UnlockManager::GetUnlockDescription(TavStringT(group ? group : ""), TavStringT(name ? name : ""));
        // The structure is filled only when the description is found; on false it still holds what
        // the caller put there.
        if (!description)
            return false;
        out.kind = description->type;
        out.name = description->Name;
        out.item = description->UnlockItem;
        return true;
    }
    int32_t countUnlockedNaming(const char* objectName) override
    {
        std::vector<UnlockDescription*> descriptions;
        std::vector<UnlockGroup*> groups;
        UnlockManager::GetUnlocksForItem(descriptions, groups, TavStringT(objectName));
        int32_t count = 0;
        // The two vectors run in parallel: groups[i] is the group of descriptions[i], and both
        // must be equally long because the loop is bounded by the descriptions alone. Unlocks are
        // counted, not items, so an object named by two unlocked descriptions gives 2.
        for (size_t i = 0; i < descriptions.size(); ++i) {
            if (UnlockManager::IsUnlocked(groups[i]->name, descriptions[i]->Name))
                ++count;
        }
        return count;
    }
    void customisation(MarketingCustomisation& out) override
    {
        const UserProfile* profile = Profile();
        if (!profile || !profile->customisation)
            return;
        out.belt = profile->customisation->beltColour;
        out.headband = profile->customisation->headbandColour;
        out.suit = profile->customisation->suitColour;
    }
    const char* itemForCustomisation(int32_t slot, const char* value) override
    {
        const TavStringT colour(value ? value : "");
        // The slot picks the piece of clothing: 0 the belt, 1 the headband, 2 the suit. Any other
        // number answers null and leaves the kept text alone.
        switch (slot) {
        case 0:
            Customisation::GetBeltColourForItem(m_customisationItem, colour);
            break;
        case 1:
            Customisation::GetHeadbandColourForItem(m_customisationItem, colour);
            break;
        case 2:
            Customisation::GetSuitColourForItem(m_customisationItem, colour);
            break;
        default:
            return nullptr;
        }
        // All three slots share this one member, so the pointer for the belt shows other text once
        // the headband has been asked for. Copy the first answer before asking again.
        return m_customisationItem.IsEmpty() ? nullptr : m_customisationItem.CStr();
    }
    void balloons(int32_t outInflatedAttachedPopped[3]) override
    {
        const UserProfile* profile = Profile();
        if (!profile || !profile->ftueMetrics)
            return;
        // The order is fixed by position: inflated, attached, popped. Without a profile or its
        // first-run metrics the three numbers are not touched.
        outInflatedAttachedPopped[0] = profile->ftueMetrics->balloonsInflated;
        outInflatedAttachedPopped[1] = profile->ftueMetrics->balloonsAttached;
        outInflatedAttachedPopped[2] = profile->ftueMetrics->balloonsPopped;
    }
    int32_t numAskMeLaters() override { return Profile() ? Profile()->rateTheApp.numAskMeLaters : 0; }
    bool isInventoryItemBroken(const char* itemId) override
    {
        const InventoryItem* item = Inventory() ? Inventory()->GetItem(TavStringT(itemId)) : nullptr;
        // An item that is not in the inventory counts as not broken, so false does not prove that
        // the player has it.
        return item && item->broken;
    }
    int32_t inventoryCountForItemSpec(const char* itemId) override
    {
        // The inventory is searched by specification name, so the item id is first resolved to its
        // specification. An id without one gives 0, like an object the player does not have.
        const DynamicObjectSpecification* spec = DynamicObjectSpecification::FindByItemId(itemId);
        return spec ? inventoryCountForSpecName(spec->name.CStr()) : 0;
    }
    int32_t inventoryCountForSpecName(const char* specName) override
    {
        const InventoryItem* item = Inventory() ? Inventory()->GetItemForEntity(specName) : nullptr;
        return item ? item->quantity : 0;
    }
    int32_t inventoryUsageItemCount() override
    {
        const InventoryManager* inventory = Inventory();
        if (!inventory)
            return 0;
        // A repairable object keeps its usage in its inventory entry.
        int32_t count = 0;
        // Counts entries, not pieces: a repairable item with a quantity of 3 adds 1. Entries whose
        // name leads to no specification are passed over.
        for (size_t i = 0; i < inventory->GetItemListCount(); ++i) {
            const DynamicObjectSpecification* spec =
                DynamicObjectSpecification::FindByItemId(inventory->GetItemAt(i)->name.CStr());
            if (spec && spec->shop.repairable)
                ++count;
        }
        return count;
    }
    const char* cartUpgradeIdForType(const char* type) override
    {
        const CartUpgrade* upgrade = CraftingManager::GetCartUpgrade(type);
        return upgrade ? upgrade->identifier.CStr() : nullptr;
    }
    bool ownsAnyListedItem(int32_t shopCategoryPosition) override
    {
        return SubScreenInventory::OwnsItemInShopCategory(shopCategoryPosition);
    }
    int32_t takeRepairMode() override { return SubScreenInventory::TakeRepairMode(); }
    int32_t takeRepairGemsPaid() override { return SubScreenInventory::TakeRepairGemsPaid(); }
    float takeResourceTime(const char* name, int32_t kind) override
    {
        UserProfile* profile = Profile();
        return profile ? static_cast<float>(profile->stats.TakeResourceTime(name, kind)) : 0.0f;
    }
    bool minigameActive() override { return ActiveMinigame() != nullptr; }
    const char* trainingObjectName() override { return TrainingObjectName(); }
    const char* trainingObjectSpecName() override { return TrainingObjectName(); }
    bool trainingProgressInUse() override
    {
        Minigame* minigame = ActiveMinigame();
        const ObjectUsage* record = minigame ? minigame->GetTrainingProgress() : nullptr;
        // True needs an active minigame, a progress record and the record's own active mark; the
        // record's existence is not enough.
        return record && record->active;
    }
    int32_t minigameSuccessfulMoves() override
    {
        const Minigame* minigame = ActiveMinigame();
        return minigame ? static_cast<int32_t>(minigame->GetSessionMoves()) : 0;
    }
    bool hasRoutine(int32_t kind) override
    {
        const AIDirector* director = AIDirector::Of(GameTumboWiring::GetTumbo());
        return director && director->GetRoutine(kind) != nullptr;
    }
    const char* routineKindName(int32_t kind) override { return AIHelpers::GetRoutineKindName(kind); }
    int32_t boostValue() override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        // The cast cuts off any fraction and does not round: 37.9 would be reported as 37.
        return tumbo ? static_cast<int32_t>(tumbo->GetBoostPercentage()) : 0;
    }
    float termPauseRemaining() override { return QuestManager::GetRemainingPauseTime(); }
    bool hasLevelOrGemCrumbs() override { return Breadcrumbs::HasLevelOrGemCrumbs(); }
    const char* lastGemCrumbItem() override
    {
        const TavStringT& item = Breadcrumbs::GetCounters().lastItem;
        return item.IsEmpty() ? nullptr : item.CStr();
    }
    bool facebookOpen() override
    {
        // Availability is tested first, so the session is not asked about when Facebook is
        // unavailable.
        return SocialNetworkingManager::IsFacebookAvailable() && Facebook::Engine().IsSessionOpen();
    }
    bool socialProfile(MarketingSocialProfile& out) override
    {
        const TavFacebookProfile* user = Facebook::Engine().GetUserProfile();
        if (!user)
            return false;
        out.gender = user->gender;
        out.dateOfBirth = user->birthday;
        out.location = user->location;
        out.age = user->age;
        // Keeps the two lowest bits and drops the others: flags of 7 are reported as 3, and flags
        // of 4 as 0.
        out.flags = static_cast<uint32_t>(user->flags) & 3u;
        // The count comes from the engine and not from the user's profile record, unlike the other
        // fields.
        out.friendCount = static_cast<int32_t>(Facebook::Engine().GetFriendCount());
        return true;
    }
    int64_t facebookLoginStartTime() override { return Facebook::GetLoginStartTime(); }
    float restartSocialTimer() override
    {
        // A float holds whole seconds exactly up to 16,777,216, about 194 days; longer spans are
        // rounded.
        return static_cast<float>(SocialNetworkingManager::GetSecondsSinceLastSocialEvent());
    }
    const char* postTypeName(int32_t type) override { return SocialNetworkingManager::GetPostTypeName(type); }
    bool gameCenterLoggedIn() override { return GameCenter::IsLoggedIn(); }
    int32_t placedNotifications() override { return GameSystemOrder::LocalNotifications().GetNumPlacedLastPass(); }
    const MarketingSettings& settings() override { return m_settings; }
    // The settings are copied, so the caller's object may go afterwards. settings() hands out a
    // reference to this copy, and whoever holds it sees the new values after a reload.
    void SetSettings(const MarketingSettings& settings) { m_settings = settings; }
    // The profile the answers read (not owned; it outlives the part).
    void SetProfileSource(const ProfileSource& profile) { m_profile = &profile; }

private:
    // Asked anew on each use, because the source's current profile can change or be missing.
    // Callers test for null and should not keep the pointer between calls.
    UserProfile* Profile() const { return m_profile->Current(); }
    InventoryManager* Inventory() const { return m_profile->GetInventory(); }
    static Minigame* ActiveMinigame()
    {
        Minigame* minigame = MinigameManager::GetActiveMinigame();
        // A minigame that the manager still names but that is not active counts as none, which
        // holds for all the minigame answers above.
        return minigame && minigame->IsActive() ? minigame : nullptr;
    }
    // The object name of the running minigame's training object; null
    // without one.
    static const char* TrainingObjectName()
    {
        const Minigame* minigame = ActiveMinigame();
        const DynamicObject* item = minigame ? minigame->GetItem() : nullptr;
        // Both trainingObjectName and trainingObjectSpecName end here and give the same text. An
        // object without a specification gives null even if it has a name.
        return item && item->HasSpecification() ? item->GetName() : nullptr;
    }

    // Each of these three strings backs the pointers of one answer, so asking for the activity
    // name does not disturb a fired key handed out earlier.
    TavStringT m_customisationItem;
    TavStringT m_activityName;
    TavStringT m_firedKey;
    MarketingSettings m_settings;
    // Starts at the empty source and not at null, so Profile() and Inventory() can follow the
    // pointer before InstallMarketing has run.
    const ProfileSource* m_profile = &ProfileSource::None();
};

} // namespace

void LoadMarketingSettings(CompositionPartPtr& slot)
{
    const char* path = OnlineServices::GetSettingsPath();
    TavSvcsSettings online;
    MarketingSettings marketing;
    // With no path, or a file that does not load, the marketing settings keep their defaults and
    // the advertising settings are not applied from it.
    if (path && TavSvcsSettingsFile::Load(path, online) == TavSvcsSettingsFile::kLoaded) {
        MarketingSettingsFile::Load(path, marketing);
        TavMarketingAdsSettings::ApplyFromSettingsFile(path);
    }
    // Done whether or not the file loaded, so a later call that fails replaces earlier settings
    // with the defaults.
    MadePart<ProgramMarketingGame>(slot).SetSettings(marketing);
    TavMarketingOfferWallSettings wall;
    // The offer wall gets its online settings straight from here through MarketingManager, not
    // through the part's settings().
    wall.online = online;
    MarketingManager::SetOfferWallSettings(wall);
}

void InstallMarketing(CompositionPartPtr& slot, const ProfileSource& profile)
{
    ProgramMarketingGame& game = MadePart<ProgramMarketingGame>(slot);
    // Comes before the part is connected, so that questions asked from Connect onwards read the
    // real profile and not the empty source.
    game.SetProfileSource(profile);
    MarketingManager::Connect(game);
    // The callback is a plain function without a game argument, so it is set once the manager has
    // been connected to the part.
    TavFlashManager::SetDoInterstitialCallback(&MarketingManager::OnDoInterstitial);

    // The address of the part is handed over here, and the part's destructor takes it back.
    FtueMetrics::SetGame(&game);
}
