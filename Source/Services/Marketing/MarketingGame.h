#pragma once

// What the marketing manager, the promotions and the analytics read of the
// game and tell it. The systems behind these answers sit above this library
// (the game manager, quests, minigames, screens, social sharing) or beside
// it, so GameMain installs one table of functions at start-up; a test
// installs its own. Every entry may be left null: a missing answer reads as
// "nothing" (no profile, 0, an empty text, false) and a missing action does
// nothing.
//
// Main thread, like the callers.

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

struct MarketingGame {
    // ---- Clock, state and trace ----
    int64_t (*now)() = nullptr;           // game-clock seconds
    float (*frameTime)() = nullptr;       // the last frame's seconds
    int32_t (*gameState)() = nullptr;     // 5: Deinitialise Game
    void (*trace)(const char* line) = nullptr;

    // ---- Profile ----
    bool (*hasProfile)() = nullptr;
    int64_t (*playStartTime)() = nullptr;
    int32_t (*totalPlaySessions)() = nullptr;
    int32_t (*level)() = nullptr;
    int32_t (*xp)() = nullptr;
    // The Level section's experience per level.
    int32_t (*levelCount)() = nullptr;
    int32_t (*levelXp)(int32_t index) = nullptr;
    bool (*madeGemPurchase)() = nullptr;
    // The first quest of the active, else resolved, else complete list.
    const char* (*activeQuestId)() = nullptr;
    const char* (*activeTermId)() = nullptr;
    void (*stats)(MarketingStats& out) = nullptr;
    void (*setCleanupTime)(int64_t seconds) = nullptr;
    void (*clearQualityMoveTime)() = nullptr;
    int32_t (*gems)() = nullptr;
    int32_t (*coins)() = nullptr;
    // Entries of the levels' unlock group that are unlocked.
    int32_t (*unlockedLevelCount)() = nullptr;
    bool (*unlockDescription)(const char* group, const char* name, MarketingUnlock& out) = nullptr;
    int32_t (*countUnlocksForItem)(const char* itemId) = nullptr;
    int32_t (*countUnlockedNaming)(const char* objectName) = nullptr;
    void (*customisation)(MarketingCustomisation& out) = nullptr;
    // slot 0 belt, 1 headband, 2 suit: the shop item of the value's colour.
    const char* (*itemForCustomisation)(int32_t slot, const char* value) = nullptr;
    void (*balloons)(int32_t outInflatedAttachedPopped[3]) = nullptr;
    int32_t (*numAskMeLaters)() = nullptr;

    // ---- Inventory and crafting ----
    int32_t (*inventoryItemCount)(const char* itemId) = nullptr; // a broken item counts one less
    bool (*isInventoryItemBroken)(const char* itemId) = nullptr;
    // The quantity of the inventory entry of the object the shop item makes.
    int32_t (*inventoryCountForItemSpec)(const char* itemId) = nullptr;
    int32_t (*inventoryCountForSpecName)(const char* specName) = nullptr;
    int32_t (*inventoryUsageItemCount)() = nullptr;
    const char* (*lastRepairQueueItem)() = nullptr;
    const char* (*bestItem)() = nullptr;
    int32_t (*inventoryEntryCounter)() = nullptr;
    bool (*bestTrainingItemsBroken)() = nullptr;
    bool (*isCartUpgrade)(const char* shopId) = nullptr;
    int32_t (*cartUpgradeLevel)(const char* shopId) = nullptr;
    const char* (*cartUpgradeIdForType)(const char* type) = nullptr;
    bool (*ownsAnyListedItem)(int32_t shopCategoryPosition) = nullptr;
    // Read and reset to 0 by the repair event.
    int32_t (*takeRepairMode)() = nullptr;
    int32_t (*takeRepairGemsPaid)() = nullptr;
    float (*takeResourceTime)(const char* name, int32_t kind) = nullptr;

    // ---- World, character, minigames, quests ----
    const char* (*currentActivityName)() = nullptr;
    const char* (*currentLevelName)() = nullptr;
    int32_t (*liveObjectCount)() = nullptr;
    int32_t (*loadingTipIndex)() = nullptr;
    bool (*minigameActive)() = nullptr;
    const char* (*trainingObjectName)() = nullptr;     // null: none
    const char* (*trainingObjectSpecName)() = nullptr; // null: none
    bool (*trainingProgressInUse)() = nullptr;
    int32_t (*minigameSuccessfulMoves)() = nullptr;
    bool (*hasRoutine)(int32_t kind) = nullptr;
    const char* (*routineKindName)(int32_t kind) = nullptr;
    int32_t (*boostValue)() = nullptr;
    const char* (*currentQuestId)() = nullptr;
    bool (*currentQuestProgress)(float* out) = nullptr;
    float (*termPauseRemaining)() = nullptr;
    bool (*hasLevelOrGemCrumbs)() = nullptr;
    const char* (*lastGemCrumbItem)() = nullptr;

    // ---- Social, Game Center, notifications, services ----
    bool (*facebookOpen)() = nullptr; // available and its session open
    bool (*socialProfile)(MarketingSocialProfile& out) = nullptr;
    int64_t (*facebookLoginStartTime)() = nullptr;
    // Restarts the social event timer; the seconds since the last restart.
    float (*restartSocialTimer)() = nullptr;
    const char* (*postTypeName)(int32_t type) = nullptr;
    bool (*gameCenterLoggedIn)() = nullptr;
    int32_t (*placedNotifications)() = nullptr;
    int64_t (*lastFiredDueTime)() = nullptr;
    const char* (*lastFiredKey)() = nullptr;
    int32_t (*permissionRequests)() = nullptr;
    // Null while the downloadable content is not set up.
    const char* (*contentVersion)() = nullptr;
    const char* (*metadataVersion)() = nullptr;
    const char* (*shopId)() = nullptr;
    const char* (*bucket)() = nullptr;

    // ---- Marketing ----
    const char* (*bundleName)() = nullptr;
    bool (*profileSyncActive)() = nullptr;
    // All bits set: no profile id.
    uint64_t (*profileId)() = nullptr;
    const char* (*coreId)() = nullptr;
    bool (*isOldDevice)() = nullptr;
    void (*onRepairVideoWatched)() = nullptr;
    // The icon map's path for a key; null when the map has no such key.
    const char* (*iconForFlash)(const char* key) = nullptr;
    void (*queueSpecialOffer)(const MarketingSpecialOffer& offer) = nullptr;
};

namespace MarketingGameHooks {
// Installs the table (copied); a default table answers nothing.
void Install(const MarketingGame& game);
const MarketingGame& Get();
// The line goes to the installed trace, if any.
void Trace(const char* line);
} // namespace MarketingGameHooks
