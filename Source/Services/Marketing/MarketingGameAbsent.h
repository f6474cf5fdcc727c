/*
 * Answers each question of the marketing interface with a fixed neutral value, so marketing can
 * run with no game behind it. Because hasProfile is false, the manager ignores game events, skips
 * the profile's criteria values, and finds no promotion eligible. There is no changing state: the
 * one member is the settings object handed out by reference. A derived class may override single
 * answers, but has to keep related ones in step, such as hasProfile and level.
 */
#pragma once

// A game that knows nothing: every question reads as "nothing" (no profile,
// 0, an empty text, false; the frame a sixtieth of a second, the activity
// "unknown", no profile id) and every action does nothing. The program never
// uses it; a test gives it to marketing where the game is beside the point,
// or a test or bench derives from it to answer only what it asks about.

#include "MarketingGame.h"

class MarketingGameAbsent : public MarketingGame {
public:
    int64_t now() override { return 0; }
    // Not 0, because MarketingManager::Update subtracts it from the refresh countdown, which would
    // otherwise never run out. From 30 seconds it takes about 1800 updates.
    float frameTime() override { return 1.0f / 60.0f; }
    // Differs from 5, the Deinitialise Game state.
    int32_t gameState() override { return 0; }
    void trace(const char*) override {}
    bool hasProfile() override { return false; }
    int64_t playStartTime() override { return 0; }
    int32_t totalPlaySessions() override { return 0; }
    int32_t level() override { return 0; }
    int32_t xp() override { return 0; }
    int32_t levelCount() override { return 0; }
    int32_t levelXp(int32_t) override { return 0; }
    bool madeGemPurchase() override { return false; }
    // Null, not "": callers of the text answers have to test for it, as UpdateCriteriaValues does
    // before it compares.
    const char* activeQuestId() override { return nullptr; }
    const char* activeTermId() override { return nullptr; }
    // Leaves the caller's struct as it was; a newly declared MarketingStats already holds zeros.
    void stats(MarketingStats&) override {}
    void setCleanupTime(int64_t) override {}
    void clearQualityMoveTime() override {}
    int32_t gems() override { return 0; }
    int32_t coins() override { return 0; }
    int32_t unlockedLevelCount() override { return 0; }
    // False means that the output is untouched, so the caller must not read it as an answer.
    bool unlockDescription(const char*, const char*, MarketingUnlock&) override { return false; }
    int32_t countUnlocksForItem(const char*) override { return 0; }
    int32_t countUnlockedNaming(const char*) override { return 0; }
    void customisation(MarketingCustomisation&) override {}
    const char* itemForCustomisation(int32_t, const char*) override { return nullptr; }
    // Writes nothing, so the caller has to set its three values before the call.
    void balloons(int32_t*) override {}
    int32_t numAskMeLaters() override { return 0; }
    int32_t inventoryItemCount(const char*) override { return 0; }
    bool isInventoryItemBroken(const char*) override { return false; }
    int32_t inventoryCountForItemSpec(const char*) override { return 0; }
    int32_t inventoryCountForSpecName(const char*) override { return 0; }
    int32_t inventoryUsageItemCount() override { return 0; }
    const char* lastRepairQueueItem() override { return nullptr; }
    const char* bestItem() override { return nullptr; }
    int32_t inventoryEntryCounter() override { return 0; }
    bool bestTrainingItemsBroken() override { return false; }
    // If a derived class has a profile, this sends IsEligible to the inventory checks, which pass
    // because nothing is owned.
    bool isCartUpgrade(const char*) override { return false; }
    int32_t cartUpgradeLevel(const char*) override { return 0; }
    const char* cartUpgradeIdForType(const char*) override { return nullptr; }
    bool ownsAnyListedItem(int32_t) override { return false; }
    int32_t takeRepairMode() override { return 0; }
    int32_t takeRepairGemsPaid() override { return 0; }
    float takeResourceTime(const char*, int32_t) override { return 0.0f; }
    const char* currentActivityName() override { return "unknown"; }
    const char* currentLevelName() override { return nullptr; }
    int32_t liveObjectCount() override { return 0; }
    int32_t loadingTipIndex() override { return 0; }
    bool minigameActive() override { return false; }
    const char* trainingObjectName() override { return nullptr; }
    const char* trainingObjectSpecName() override { return nullptr; }
    bool trainingProgressInUse() override { return false; }
    int32_t minigameSuccessfulMoves() override { return 0; }
    bool hasRoutine(int32_t) override { return false; }
    const char* routineKindName(int32_t) override { return nullptr; }
    int32_t boostValue() override { return 0; }
    const char* currentQuestId() override { return nullptr; }
    bool currentQuestProgress(float*) override { return false; }
    float termPauseRemaining() override { return 0.0f; }
    bool hasLevelOrGemCrumbs() override { return false; }
    const char* lastGemCrumbItem() override { return nullptr; }
    bool facebookOpen() override { return false; }
    bool socialProfile(MarketingSocialProfile&) override { return false; }
    int64_t facebookLoginStartTime() override { return 0; }
    float restartSocialTimer() override { return 0.0f; }
    const char* postTypeName(int32_t) override { return nullptr; }
    bool gameCenterLoggedIn() override { return false; }
    int32_t placedNotifications() override { return 0; }
    int64_t lastFiredDueTime() override { return 0; }
    const char* lastFiredKey() override { return nullptr; }
    int32_t permissionRequests() override { return 0; }
    const char* contentVersion() override { return nullptr; }
    const char* metadataVersion() override { return nullptr; }
    const char* shopId() override { return nullptr; }
    const char* bucket() override { return nullptr; }
    const char* bundleName() override { return nullptr; }
    // Keeps the manager from asking for the profile id, requesting offer walls and running the
    // loading screen's rule.
    bool profileSyncActive() override { return false; }
    // All 64 bits set equals the manager's kNoProfileId, so no id is sent even when a derived
    // class turns the sync on. A 0 would be sent as the id "0".
    uint64_t profileId() override { return ~uint64_t{0}; }
    // With null the core id is never marked as sent, so UpdateIdentities asks again at each call.
    const char* coreId() override { return nullptr; }
    bool isOldDevice() override { return false; }
    void onRepairVideoWatched() override {}
    // Null for "Default" too, so InHousePromotion::Show ends with an empty icon path.
    const char* iconForFlash(const char*) override { return nullptr; }
    void queueSpecialOffer(const MarketingSpecialOffer&) override {}
    const MarketingSettings& settings() override { return m_noSettings; }

private:
    // A member and not a temporary, because settings() returns a reference that has to outlive the
    // call.
    MarketingSettings m_noSettings;
};
