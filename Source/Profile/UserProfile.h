#pragma once

// The player's whole saved state: one object that owns every profile record
// and writes them all into one JSON document and reads them back. The
// profile service stores the document (it binds the profile as its game
// profile and calls Save and Load); ProfileManager makes the one profile.
//
// Document members in the order Save writes them: "world", "ITEMS";
// "balanceChanged"; "bucketId", "currentShopId", "metadataVersion",
// "dlcVersion", "version"; the options; progression; the inventory; the
// social keys; the play statistics and "timers"; the cart upgrades; quest
// progress; "unlockables"; customisation; "tutorial"; training progression;
// "GAME_CENTER_DATA"; droppables; rate-the-app; "stats"; "ftue_metrics";
// breadcrumbs; sleep rewards. A reader finds members by name.
//
// Records whose systems are not built keep their state in those systems (the
// stand-ins); their slots here stay empty.

#include "TavSvcsGameProfile.h"

#include "DroppablesData.h"
#include "ProfileGameLinks.h"
#include "GameCenterProgress.h"
#include "RateTheApp.h"
#include "TrainingProgressionData.h"
#include "UserStats.h"

#include <cstdint>

class CartUpgrades;
class Customisation;
class EntitiesData;
class FtueMetrics;
class InventoryManager;
class ProfileClock;
class NotificationManager;
class ProfileOptions;
class Progression;
class QuestProgress;
class SocialData;
class TutorialData;
class TimerManager;
class TavDictionary;
struct TavDictionaryEntry;

// A slot for a record whose own system keeps its contents for now.
struct ProfileRecordSlot {};

class UserProfile : public TavSvcsGameProfileInterface {
public:
    // The data version Save reports.
    static constexpr int32_t kDataVersion = 2;
    static constexpr const char* kDefaultProfilePath = "Media/Profile/defaultProfile/defaultProfile.json";

    // Every record empty; balanceChanged false. game: what the profile asks
    // of the game above it while it loads and saves, handed on to the
    // records that ask it (none: a tool's profile, which neither reads nor
    // writes what the game keeps).
    explicit UserProfile(const ProfileGameLinks& game = {});
    ~UserProfile() override;
    UserProfile(const UserProfile&) = delete;
    UserProfile& operator=(const UserProfile&) = delete;

    // The game profile's export. Mode 1: first reset to the default profile
    // (the level table's first level, the default file); mode 2: the current
    // contents. Writes the whole profile into the document's root object and
    // sets the version to 2. Refuses (false, document untouched) a mode-2
    // save of a profile that was never loaded, defaulted or reset, so a
    // failed load is never saved over a good copy.
    bool Save(int32_t* outVersion, TavDictionary* document, int32_t mode) override;
    // The game profile's import: mode 1 the local copy, 2 the server's copy
    // (ReloadWorldFromProfile is set first), 0 a copy the player chose. A
    // document without an object root is refused before anything is cleared
    // (false, profile unchanged); otherwise Clear and read every record.
    bool Load(int32_t version, TavDictionary* document, int32_t mode) override;
    // keepLocal false: Load(2, document, 0); true: nothing.
    void LoadRemote(TavDictionary* document, bool keepLocal);
    // Clear, then the default profile file (without it every record takes
    // its own defaults); the play start time becomes now. Returns 1.
    int32_t LoadDefaults();
    // Resets tutorial, inventory (items, then repair queue), quest progress,
    // unlocks, statistics, training progression, Game Center progress,
    // droppables, rate-the-app and the first-run milestones.
    void Clear();
    // Reads every record in load order; nonzero when defaults is set or the
    // variation tracker's own file was read.
    int32_t LoadFromJSON(const TavDictionaryEntry* root, bool defaults, bool serverCopy);
    void BeginTrainingSession();
    // While balanceChanged is false: the balances become the starting
    // currencies (also counted as won in the statistics) and the display is
    // refreshed.
    void ApplyStartingCurrencies();
    // Whether the profile holds loaded, defaulted or reset contents.
    bool HasContents() const { return m_hasContents; }
    // The game's clock, timers and play statistics (not owned), handed to the
    // records that read the time; the game hands it once its timer manager
    // exists and the profile outlives neither. Null: the system time, no
    // timers and no play statistics.
    void SetClock(ProfileClock* clock);
    ProfileClock* GetClock() const { return m_clock; }
    // The game's records the profile was made with; null without them.
    GameRecordHooks::Game* GetGame() const { return m_game; }
    // The game's notifications (not owned), which the statistics ask for the
    // push prompt after repairs; null: no prompt.
    void SetNotifications(NotificationManager* notifications) { stats.SetNotifications(notifications); }

    // Registers SetMetadata as the Base metadata section's listener and calls
    // it once with the current section.
    static void Initialise();
    // "Initial Soft" / "Initial Hard" into the starting currencies (a missing
    // key keeps the value), then the starting currencies while the balance
    // was never changed.
    static void SetMetadata(const TavDictionaryEntry* baseSection);
    static GameCenterProgress* GetGameCenterProgress();
    // Whether the profile exists (between ProfileManager's Initialise and
    // Deinitialise).
    static bool Exists();

    // Session facts kept by the statistics record; there is a record while
    // the profile exists.
    static bool HasSessionRecord();
    static void SetLastSessionTime(int64_t seconds);
    static void AddSessionCount(int32_t count);
    // The return to the app: the repair-queue summary is recomputed.
    static void RefreshInventory();

    // The game's timer manager (the play statistics), made and released by
    // the game with the profile; null outside a game. The profile keeps it
    // for the game's systems and never calls it (its saves go through its
    // clock).
    static TimerManager* GetTimerManager();
    static void SetTimerManager(TimerManager* timers);
    // The time spent in the comparison scene: the second it was entered and
    // the total of seconds.
    static void SetComparisonStart(int64_t seconds);
    static int64_t GetComparisonStart();
    static void AddComparisonTime(int64_t seconds);
    static int64_t GetComparisonTotal();

    static int32_t StartingCoins;
    static int32_t StartingGems;

    // Members in the profile's declaration order.
    bool balanceChanged = false;
    ProfileOptions* options;
    Progression* progression;
    InventoryManager* inventory;
    ProfileRecordSlot* playStats;
    EntitiesData* entities;
    CartUpgrades* cartUpgrades;
    TavDictionary* unlockables;
    QuestProgress* questProgress;
    SocialData* social;
    TutorialData* tutorial;
    Customisation* customisation;
    TrainingProgressionData trainingProgression;
    GameCenterProgress gameCenter;
    DroppablesState droppables;
    RateTheAppRecord rateTheApp;
    FtueMetrics* ftueMetrics;
    UserStats stats;

private:
    // Mode-1 reset: the first level, Clear, the default file.
    void ResetToDefaults();
    bool m_hasContents = false;
    ProfileClock* m_clock = nullptr;
    GameRecordHooks::Game* m_game = nullptr;
};
