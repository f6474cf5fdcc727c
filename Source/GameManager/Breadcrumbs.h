#pragma once

// The new-item markers (crumbs) the inventory shows on categories and items
// and on the main menu's inventory button. Quest crumbs point at the shop
// items or categories the active quests ask for (and the camera button at a
// photo quest); gem crumbs put one gem-only shop item in the spotlight for a
// while, when the player has played enough since the last one.
//
// The crumbs are one dictionary saved with the profile: up to three sections
// ("quest", "gems", "level"), each an object of category lists (arrays of
// item names; an empty list marks the whole category). "level" is only ever
// brought by a saved profile and kept as it is. The rules are tuned by the
// BreadCrumbs metadata section.
//
// Main thread only.

#include "TavString.h"

#include <cstdint>
#include <vector>

class GameEventValue;
class ProfileSource;
struct TavDictionaryEntry;

namespace Breadcrumbs {

enum Section : int32_t { kQuest = 0, kGems = 1, kLevel = 2, kSectionCount = 3 };

struct Tunables {
    int32_t timeGame = 0;     // seconds of play since the last gem crumb (trigger)
    int32_t timeReal = 0;     // game-clock seconds since the last gem crumb (gate)
    int32_t numSessions = 0;  // sessions since the last gem crumb (trigger)
    int32_t taskTime = 0;     // seconds since the last quest completion (trigger, with trainingTime)
    int32_t trainingTime = 0; // seconds the last training lasted (trigger, with taskTime)
    int32_t levelProgress = 0; // percent through the level (gate)
    int32_t minLevel = 0;     // gate, or minQuest done
    TavStringT minQuest;
    int32_t minPlayTime = 0;  // gate: play seconds, or minSessions
    int32_t minSessions = 0;
    int32_t maxPerLevel = 0;  // gate: gem crumbs since the level-up, at most this many + 1
    int32_t gemCrumbLife = 0; // game-clock seconds a gem crumb lasts
    int32_t maxLevelForQuest = 50;
    int32_t maxLevelForGems = 49;
};

// What the crumbs ask of the game around them, implemented once by the game
// (GameMain).
class Facts {
public:
    virtual ~Facts() = default;

    virtual int32_t GetSessionCount() = 0;
    virtual int64_t GetLastTrainingSeconds() = 0;
    virtual int64_t GetLastQuestCompletionTime() = 0; // game-clock seconds
    virtual int64_t GetQuestPauseRemaining() = 0;
    // The quests screen was viewed since the last quest completion.
    virtual bool WasQuestsScreenViewed() = 0;
    virtual bool IsQuestCompleteOrResolved(const char* quest) = 0;
    // The active quests' highlight item ids, in quest order, appended.
    virtual void GetQuestHighlightIds(std::vector<TavStringT>* out) = 0;
    virtual bool IsMinigameActive() = 0;
    // A cart upgrade item rates above the player's upgrade of its kind.
    virtual bool IsCartUpgradeBetter(const char* item) = 0;
    // The player's profile (its inventory: an item owned earns no crumb).
    virtual const ProfileSource& GetProfileSource() = 0;
};
// Not owned; they outlive their installation. Null: none, so every answer
// is 0, false or nothing.
void SetFacts(Facts* facts);

// Registers LoadMetadata for section 18 and applies it at once.
void Initialise();
// Keys the section lacks keep their values.
void LoadMetadata(const TavDictionaryEntry* section);
const Tunables& GetTunables();
// The world exists: the events and the rebuild act from now on.
void OnWorldCreated();
// Every section goes; the world flag is cleared.
void Reset();

// Profile records: "crumbs" (written only with a section) and "crumbsState"
// ("lvl", "lst", "tot", "tmr", "tmg", "sss", "inv"). Load sets the profile
// flag.
void Load(const TavDictionaryEntry* root);
void Save(TavDictionaryEntry* root);

// Each main-game frame: the purchase panel's countdown once a game-clock
// second; every 5 seconds of play the expiry and the gem-crumb award.
void Update(float dt);
// The next frame sends the purchase panel's countdown whatever second it is
// (an item's details just opened).
void RefreshPurchaseDataNow();
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);

// Queries for the UI.
bool HasQuestCrumb(bool excludeCustomisation);
bool HasQuestCrumbUnlessSuppressed();
bool HasNewItemCrumbs();
bool HasLevelOrGemCrumbs();
bool HasQuestCrumbFor(const char* category);
bool HasQuestCrumbForCategory(int32_t index);
bool HasGemCrumbForCategory(int32_t index);
// A listed name that begins with item (for "CartUpgrades", with item less
// its last character).
bool HasGemCrumb(const char* category, const char* item);
bool HasQuestItemCrumb(const char* category, const char* item);
void Refresh();
void RemoveGemCrumb(const char* category, const char* item);

// Internal operations, open to tests.
void AddCrumb(int32_t section, const char* category, const char* item);
void RemoveCrumb(int32_t section, const char* category, const char* item);
void ClearSection(int32_t section);
// The section's list of that category (null when none) and its item count.
const TavDictionaryEntry* FindCrumbList(int32_t section, const char* category, int32_t* outCount);
void RefreshQuestCrumbs();
bool ShouldAwardGemCrumb(bool force);
void AwardGemCrumb();

// Tests: the crumbs as compact JSON, the counters, and how many times the
// dictionary was searched for a category list.
TavStringT Describe();
struct Counters {
    int32_t playSeconds = 0;
    int64_t playSecondsAtAward = 0;
    int64_t clockAtAward = 0;
    int32_t sessionsAtAward = 0;
    bool seen = false;
    TavStringT lastItem;
    std::vector<TavStringT> levelList;
};
const Counters& GetCounters();
int32_t GetSearchCount();
// Start values: no crumbs, no flags, default tunables (tests).
void ResetAll();

} // namespace Breadcrumbs
