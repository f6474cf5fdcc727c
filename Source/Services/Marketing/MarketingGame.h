#pragma once

// What the marketing manager, the promotions and the analytics read of the
// game and tell it. The systems behind these answers sit above this library
// (the game manager, quests, minigames, screens, social sharing) or beside
// it, so the program implements this interface once and connects marketing
// to it at start-up (MarketingManager::Connect); a test gives its own. Every answer is pure: an implementation
// that forgets one does not compile.
//
// Main thread, like the callers.

#include "MarketingSettings.h"

#include "TavString.h"

#include <cstdint>

// The profile's statistics the analytics report, read in one go.
struct MarketingStats {
    int32_t termsCompleted = 0;
    int32_t numSuccessfulMoves = 0;
    int32_t numMissedMoves = 0;
    int32_t hardWon = 0;
    int32_t hardEarned = 0;
    int32_t hardBought = 0;
    int32_t hardSpent = 0;
    int32_t softWon = 0;
    int32_t softEarned = 0;
    int32_t softBought = 0;
    int32_t softSpent = 0;
    int32_t iapsMade = 0;
    // Completed minigame sessions: all time, and since the session started.
    int32_t minigamesAllTime = 0;
    int32_t minigamesThisSession = 0;
    // The sum of every training item's session counter.
    uint32_t trainingSessions = 0;
    // Game-clock seconds (0: never).
    int64_t timeWhenLastSessionClosed = 0;
    int64_t cleanupTime = 0;
    int64_t sessionSeconds = 0;
    float timeSinceLastMoveUnlock = 0.0f;
    float timeSinceLastLevelup = 0.0f;
    float timeSinceLastQualityMove = 0.0f;
    // Running seconds of the current minigame and of the open customisation.
    float minigameRunningTime = 0.0f;
    float customisationRunningTime = 0.0f;
};

// The player's customisation texts (belt, headband, suit).
struct MarketingCustomisation {
    TavStringT belt;
    TavStringT headband;
    TavStringT suit;
};

// An unlock's description: its kind (2: a move) and its first two texts.
struct MarketingUnlock {
    int32_t kind = 0;
    TavStringT name;
    TavStringT item;
};

// The social profile of the signed-in Facebook user.
struct MarketingSocialProfile {
    TavStringT gender;
    TavStringT dateOfBirth;
    TavStringT location;
    int32_t age = 0;
    // Bit 0: age and date of birth known; bit 1: location known.
    uint32_t flags = 0;
    int32_t friendCount = 0;
};

// A promotion's special-offer popup.
struct MarketingSpecialOffer {
    const char* shopId = "";
    const char* title = "";
    const char* description = "";
    const char* icon = "";
    const char* promotionText = "";
    const char* orientation = "";
    bool refreshCategory = false;
    const char* tagText = "";
};

class MarketingGame {
public:
    virtual ~MarketingGame() = default;

    // ---- Clock, state and trace ----
    virtual int64_t now() = 0;           // game-clock seconds
    virtual float frameTime() = 0;       // the last frame's seconds
    virtual int32_t gameState() = 0;     // 5: Deinitialise Game
    virtual void trace(const char* line) = 0;

    // ---- Profile ----
    virtual bool hasProfile() = 0;
    virtual int64_t playStartTime() = 0;
    virtual int32_t totalPlaySessions() = 0;
    virtual int32_t level() = 0;
    virtual int32_t xp() = 0;
    // The Level section's experience per level.
    virtual int32_t levelCount() = 0;
    virtual int32_t levelXp(int32_t index) = 0;
    virtual bool madeGemPurchase() = 0;
    // The first quest of the active, else resolved, else complete list.
    virtual const char* activeQuestId() = 0;
    virtual const char* activeTermId() = 0;
    virtual void stats(MarketingStats& out) = 0;
    virtual void setCleanupTime(int64_t seconds) = 0;
    virtual void clearQualityMoveTime() = 0;
    virtual int32_t gems() = 0;
    virtual int32_t coins() = 0;
    // Entries of the levels' unlock group that are unlocked.
    virtual int32_t unlockedLevelCount() = 0;
    virtual bool unlockDescription(const char* group, const char* name, MarketingUnlock& out) = 0;
    virtual int32_t countUnlocksForItem(const char* itemId) = 0;
    virtual int32_t countUnlockedNaming(const char* objectName) = 0;
    virtual void customisation(MarketingCustomisation& out) = 0;
    // slot 0 belt, 1 headband, 2 suit: the shop item of the value's colour.
    virtual const char* itemForCustomisation(int32_t slot, const char* value) = 0;
    virtual void balloons(int32_t outInflatedAttachedPopped[3]) = 0;
    virtual int32_t numAskMeLaters() = 0;

    // ---- Inventory and crafting ----
    virtual int32_t inventoryItemCount(const char* itemId) = 0; // a broken item counts one less
    virtual bool isInventoryItemBroken(const char* itemId) = 0;
    // The quantity of the inventory entry of the object the shop item makes.
    virtual int32_t inventoryCountForItemSpec(const char* itemId) = 0;
    virtual int32_t inventoryCountForSpecName(const char* specName) = 0;
    virtual int32_t inventoryUsageItemCount() = 0;
    virtual const char* lastRepairQueueItem() = 0;
    virtual const char* bestItem() = 0;
    virtual int32_t inventoryEntryCounter() = 0;
    virtual bool bestTrainingItemsBroken() = 0;
    virtual bool isCartUpgrade(const char* shopId) = 0;
    virtual int32_t cartUpgradeLevel(const char* shopId) = 0;
    virtual const char* cartUpgradeIdForType(const char* type) = 0;
    virtual bool ownsAnyListedItem(int32_t shopCategoryPosition) = 0;
    // Read and reset to 0 by the repair event.
    virtual int32_t takeRepairMode() = 0;
    virtual int32_t takeRepairGemsPaid() = 0;
    virtual float takeResourceTime(const char* name, int32_t kind) = 0;

    // ---- World, character, minigames, quests ----
    virtual const char* currentActivityName() = 0;
    virtual const char* currentLevelName() = 0;
    virtual int32_t liveObjectCount() = 0;
    virtual int32_t loadingTipIndex() = 0;
    virtual bool minigameActive() = 0;
    virtual const char* trainingObjectName() = 0;     // null: none
    virtual const char* trainingObjectSpecName() = 0; // null: none
    virtual bool trainingProgressInUse() = 0;
    virtual int32_t minigameSuccessfulMoves() = 0;
    virtual bool hasRoutine(int32_t kind) = 0;
    virtual const char* routineKindName(int32_t kind) = 0;
    virtual int32_t boostValue() = 0;
    virtual const char* currentQuestId() = 0;
    virtual bool currentQuestProgress(float* out) = 0;
    virtual float termPauseRemaining() = 0;
    virtual bool hasLevelOrGemCrumbs() = 0;
    virtual const char* lastGemCrumbItem() = 0;

    // ---- Social, Game Center, notifications, services ----
    virtual bool facebookOpen() = 0; // available and its session open
    virtual bool socialProfile(MarketingSocialProfile& out) = 0;
    virtual int64_t facebookLoginStartTime() = 0;
    // Restarts the social event timer; the seconds since the last restart.
    virtual float restartSocialTimer() = 0;
    virtual const char* postTypeName(int32_t type) = 0;
    virtual bool gameCenterLoggedIn() = 0;
    virtual int32_t placedNotifications() = 0;
    virtual int64_t lastFiredDueTime() = 0;
    virtual const char* lastFiredKey() = 0;
    virtual int32_t permissionRequests() = 0;
    // Null while the downloadable content is not set up.
    virtual const char* contentVersion() = 0;
    virtual const char* metadataVersion() = 0;
    virtual const char* shopId() = 0;
    virtual const char* bucket() = 0;

    // ---- Marketing ----
    virtual const char* bundleName() = 0;
    virtual bool profileSyncActive() = 0;
    // All bits set: no profile id.
    virtual uint64_t profileId() = 0;
    virtual const char* coreId() = 0;
    virtual bool isOldDevice() = 0;
    virtual void onRepairVideoWatched() = 0;
    // The icon map's path for a key; null when the map has no such key.
    virtual const char* iconForFlash(const char* key) = 0;
    virtual void queueSpecialOffer(const MarketingSpecialOffer& offer) = 0;
    // The online settings' marketing members the manager and the analytics
    // start their clients with (empty: no client starts).
    virtual const MarketingSettings& settings() = 0;
};

