/*
 * Builds, resets, loads and saves a profile, the object whose records together make up the
 * player's state. Load, LoadDefaults and the mode-1 reset first call Clear and then LoadFromJSON,
 * which hands one root object to the records in a fixed order; Save empties the document's root
 * and lets the records write into it. m_hasContents is set at the end of those three routes and
 * guards Save. The static functions look up the current profile through ProfileManager on each
 * call.
 */
#include "UserProfile.h"

#include "CartUpgrades.h"
#include "EntitiesData.h"
#include "FtueMetrics.h"
#include "GameRecordHooks.h"
#include "InventoryManager.h"
#include "ProfileClock.h"
#include "ProfileManager.h"
#include "ProfileOptions.h"
#include "Progression.h"
#include "QuestProgress.h"
#include "SocialData.h"
#include "UnlockManager.h"

#include "Customisation.h"
#include "GameMetadata.h"
#include "HudLink.h"
#include "TavSvcs.h"
#include "TavSvcsGameMetadata.h"
#include "TavSvcsDLC.h"
#include "TavSvcsGameShop.h"

#include "TavDevice.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"
#include "TavDebug.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TavMemory.h"

#include <fstream>
#include <sstream>
#include <string>

int32_t UserProfile::StartingCoins = 100;
int32_t UserProfile::StartingGems = 50;

namespace {

// The id is built on the first call, so it does not depend on the order in which other files'
// statics are initialised.
TavMemoryId* MemoryId()
{
    static TavMemoryId s_id("UserProfile");
    return &s_id;
}

// The default profile file read into an object root; a missing or unreadable
// file leaves it empty, so every record takes its own defaults.
void ReadDefaultProfile(TavDictionary* dictionary)
{
    TavJSON json;
    int32_t read = 0;
    if (TavFile::IsFileSystemStarted()) {
        read = json.LoadFile(UserProfile::kDefaultProfilePath);
    } else {
        // Before the file system runs (tools, tests): the resource folder
        // directly.
        char path[TavFile::kPathCapacity];
        std::ifstream in;
        if (TavFile::ResolvePath(path, TavFile::kPathCapacity, UserProfile::kDefaultProfilePath) && path[0])
            in.open(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string bytes = text.str();
        // An unopened stream yields an empty text, so is_open() keeps an absent file from reaching
        // the parser as an empty one.
        read = in.is_open() && json.Parse(bytes.data(), bytes.size());
    }
    // A file that parses but whose root is, say, an array counts as unreadable too, since the
    // records look their members up by name in an object.
    if (read && json.GetRoot() && json.GetRoot()->type == kTavJSONObject)
        dictionary->LoadFromJSON(json, dictionary->GetRoot());
    else
        TavDebug::Printf("UserProfile: no default profile %s; every record takes its own defaults",
                         UserProfile::kDefaultProfilePath);
}

} // namespace

// The records take game.records from the argument, not m_game: m_game is declared last in the
// class and is not yet set while they are constructed.
UserProfile::UserProfile(const ProfileGameLinks& game)
    : options(new ProfileOptions()),
      progression(new Progression()),
      inventory(new InventoryManager(game.records)),
      playStats(new ProfileRecordSlot()),
      entities(new EntitiesData(game.records)),
      cartUpgrades(new CartUpgrades()),
      unlockables(new TavDictionary(MemoryId(), kTavDictionaryObject)),
      questProgress(new QuestProgress()),
      social(new SocialData()),
      tutorial(new TutorialData()),
      customisation(new Customisation()),
      ftueMetrics(new FtueMetrics()),
      m_game(game.records)
{
    questProgress->SetQuestLine(game.quests);
    // The same link goes to the tutorial record and to the statistics, which ask it each frame
    // whether to advance ftueTime.
    tutorial->SetTutorials(game.tutorials);
    stats.SetTutorials(game.tutorials);
}

// Deletes the owned records in the reverse of their construction. Members held by value, such as
// stats and gameCenter, are destroyed only after this body; the clock is not owned and stays.
UserProfile::~UserProfile()
{
    delete ftueMetrics;
    delete customisation;
    delete tutorial;
    delete social;
    delete questProgress;
    delete unlockables;
    delete cartUpgrades;
    delete entities;
    delete playStats;
    delete inventory;
    delete progression;
    delete options;
}

// The clock is handed on to each record that reads the time, so setting m_clock alone would leave
// those records on the former one.
void UserProfile::SetClock(ProfileClock* clock)
{
    m_clock = clock;
    inventory->SetClock(clock);
    questProgress->SetClock(clock);
    social->SetClock(clock);
    stats.SetClock(clock);
}

void UserProfile::ResetToDefaults()
{
    GameRecordHooks::SetCurrentLevelIndex(m_game, 0);
    Clear();
    TavDictionary defaults(MemoryId(), kTavDictionaryObject);
    ReadDefaultProfile(&defaults);
    LoadFromJSON(defaults.GetRoot(), true, false);
    // Comes after the load, which also goes through the clock, so the new start time is the last
    // one written.
    if (m_clock)
        m_clock->SetPlayStartTime(m_clock->GetCurrentTime());
    m_hasContents = true;
}

bool UserProfile::Save(int32_t* outVersion, TavDictionary* document, int32_t mode)
{
    // Reported before the checks, so outVersion holds 2 even when the save is refused.
    if (outVersion)
        *outVersion = kDataVersion;
    if (!document || !document->GetRoot() || document->GetRoot()->type != kTavDictionaryObject)
        return false;
    // Mode 1 resets the live profile and not just the document: the former contents are gone
    // afterwards. Every other mode exports what is there and needs m_hasContents.
    if (mode == 1)
        ResetToDefaults();
    else if (!m_hasContents)
        return false;
    TavDictionaryEntry* root = document->GetRoot();
    // The refusals above must stay ahead of this line, because clearing drops what the document
    // held. A false caused by the quests comes later, when the document has already been
    // rewritten.
    TavDictionaryEntry::Clear(root);

    entities->Save(root);
    document->AddBool(root, "balanceChanged", balanceChanged);
    // The portal's bucket; empty while the services have none.
    const char* bucket = TavSvcs::GetBucket();
    document->AddStringUtf8(root, "bucketId", bucket ? bucket : "");
    document->AddStringUtf8(root, "currentShopId", TavSvcsGameShop::GetCurrentShopId());
    document->AddStringUtf8(root, "metadataVersion", TavSvcsGameMetadata::GetVersion());
    document->AddStringUtf8(root, "dlcVersion", TavSvcsDLC::GetVersion());
    document->AddStringUtf8(root, "version", TavDevice::GetInfo().bundleVersion.c_str());

    options->Save(root);
    progression->Save(root);
    inventory->Save(root);
    social->SaveSocialData(root);
    if (m_clock) {
        m_clock->SavePlayStats(root);
        m_clock->SaveTimers(root);
    }
    cartUpgrades->Save(root);
    // A quest that cannot be saved fails the whole save, so the previous
    // file stays rather than one that loses the quest's place.
    const bool questsSaved = questProgress->Save(root);
    UnlockablesRecord::Write(root);
    customisation->Save(root);
    tutorial->Save(root);
    // Takes no root: the variation tracker keeps a file of its own, so its timers are not part of
    // the document.
    GameRecordHooks::SaveVariationTimers(m_game);
    trainingProgression.Write(root);
    gameCenter.Save(root);
    droppables.Save(root);
    rateTheApp.Save(root);
    stats.SaveUserStats(root);
    ftueMetrics->Write(root);
    GameRecordHooks::SaveBreadcrumbs(m_game, root);
    GameRecordHooks::SaveSleepRewards(m_game, root);
    return questsSaved;
}

// The version argument is ignored, so a document of any version is read the same way.
bool UserProfile::Load(int32_t, TavDictionary* document, int32_t mode)
{
    // Checked before anything is cleared: a refused document changes nothing.
    if (!document || !document->GetRoot() || document->GetRoot()->type != kTavDictionaryObject)
        return false;
    Clear();
    if (mode == 2) {
        ReloadWorldFromProfile = true;
        LoadFromJSON(document->GetRoot(), false, true);
        // Only the profile's own record: this profile may not be the global
        // one while it loads.
        if (ProfileManager::GetProfile() == this)
            QuestProgress::CompleteTermIfResolved();
    } else {
        // Modes 0 and 1 are read alike. The serverCopy flag, true for mode 2, is passed on to
        // entities->Load alone.
        LoadFromJSON(document->GetRoot(), false, false);
    }
    m_hasContents = true;
    return true;
}

void UserProfile::LoadRemote(TavDictionary* document, bool keepLocal)
{
    if (!keepLocal)
        Load(kDataVersion, document, 0);
}

int32_t UserProfile::LoadDefaults()
{
    Clear();
    TavDictionary defaults(MemoryId(), kTavDictionaryObject);
    ReadDefaultProfile(&defaults);
    LoadFromJSON(defaults.GetRoot(), true, false);
    if (m_clock)
        m_clock->SetPlayStartTime(m_clock->GetCurrentTime());
    m_hasContents = true;
    return 1;
}

// Options, progression, social data, cart upgrades, entities and customisation are not touched
// here; they are left to their own Load calls in LoadFromJSON.
void UserProfile::Clear()
{
    tutorial->Clear();
    inventory->ClearItems();
    inventory->ClearRepairQueue();
    questProgress->Clear();
    // Needed because UnlockablesRecord::Read merges: an entry the document lacks keeps its state,
    // so an unlock from the former contents would otherwise survive the load.
    UnlockManager::LockAll();
    stats.Reset();
    trainingProgression.Clear();
    gameCenter.Clear();
    droppables.Clear();
    rateTheApp.Clear();
    ftueMetrics->Reset();
}

int32_t UserProfile::LoadFromJSON(const TavDictionaryEntry* root, bool defaults, bool serverCopy)
{
    // Set first, so a document without the key counts as one whose balance was never changed.
    balanceChanged = false;
    TavDictionaryUtils::GetBool(root, "balanceChanged", &balanceChanged);
    options->Load(root, defaults);
    progression->Load(root, defaults);
    inventory->LoadInventoryData(root);
    // Runs after the inventory is read so that it has the last word: whatever coins and gems were
    // loaded, an unchanged balance ends at the starting values, 100 and 50 unless metadata
    // replaced them.
    if (!balanceChanged)
        ApplyStartingCurrencies();
    social->LoadSocialData(root, defaults);
    if (m_clock) {
        m_clock->LoadPlayStats(root, defaults);
        m_clock->LoadTimers(root);
    }
    cartUpgrades->Load(root, defaults);
    entities->Load(root, defaults, serverCopy);
    const bool variationsRead = GameRecordHooks::LoadVariationTimers(m_game);
    questProgress->Load(root, defaults);
    UnlockablesRecord::Read(root);
    tutorial->Load(root);
    customisation->Load(root);
    trainingProgression.Read(root);
    gameCenter.Load(root);
    droppables.Load(root);
    rateTheApp.Load(root);
    // Must follow both the inventory and the starting currencies, because a document without
    // "stats" takes these two balances as its totals won.
    stats.LoadUserStats(root, inventory->coins, inventory->gems);
    ftueMetrics->Read(root);
    GameRecordHooks::LoadBreadcrumbs(m_game, root);
    GameRecordHooks::LoadSleepRewards(m_game, root);
    // The || binds tighter than the ?:, so the result is 1 when either flag is true. Load does not
    // look at it.
    return defaults || variationsRead ? 1 : 0;
}

void UserProfile::BeginTrainingSession()
{
    if (m_clock)
        m_clock->BeginTrainingTime();
}

void UserProfile::ApplyStartingCurrencies()
{
    // Tested here as well as in LoadFromJSON, because SetMetadata calls this without looking at
    // the flag.
    if (balanceChanged)
        return;
    inventory->coins = StartingCoins;
    inventory->gems = StartingGems;
    // Sets the totals instead of adding to them, so applying the currencies twice still counts 100
    // coins as won, not 200.
    stats.SetCurrencyWon(StartingCoins, StartingGems);
    HudLink::CurrencyChanged(inventory->coins, inventory->gems);
}

void UserProfile::Initialise()
{
    SetMetadata(GameMetadata::GetSection(0, SetMetadata));
}

void UserProfile::SetMetadata(const TavDictionaryEntry* baseSection)
{
    TavDictionaryUtils::GetInt(baseSection, "Initial Soft", &StartingCoins);
    TavDictionaryUtils::GetInt(baseSection, "Initial Hard", &StartingGems);
    // The statics are written first because ApplyStartingCurrencies reads them. An "Initial Soft"
    // of 300 takes an unchanged balance from 100 to 300 at once; a changed balance stays as it is.
    if (UserProfile* profile = ProfileManager::GetProfile())
        profile->ApplyStartingCurrencies();
}

GameCenterProgress* UserProfile::GetGameCenterProgress()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? &profile->gameCenter : nullptr;
}

bool UserProfile::Exists()
{
    return ProfileManager::GetProfile() != nullptr;
}

bool UserProfile::HasSessionRecord()
{
    return Exists();
}

void UserProfile::SetLastSessionTime(int64_t seconds)
{
    if (UserProfile* profile = ProfileManager::GetProfile())
        profile->stats.SetLastSessionTime(seconds);
}

void UserProfile::AddSessionCount(int32_t count)
{
    if (UserProfile* profile = ProfileManager::GetProfile())
        profile->stats.AddSessionCount(count);
}

void UserProfile::RefreshInventory()
{
    if (UserProfile* profile = ProfileManager::GetProfile())
        profile->inventory->UpdateRepairQueueSummary();
}

namespace {
// These belong to the running program, not to a profile: neither Clear nor Save touches them, and
// they outlast a profile that is deleted.
TimerManager* g_timerManager = nullptr;
int64_t g_comparisonStart = 0;
int64_t g_comparisonTotal = 0;
} // namespace

TimerManager* UserProfile::GetTimerManager()
{
    return g_timerManager;
}

void UserProfile::SetTimerManager(TimerManager* timers)
{
    g_timerManager = timers;
}

void UserProfile::SetComparisonStart(int64_t seconds)
{
    g_comparisonStart = seconds;
}

int64_t UserProfile::GetComparisonStart()
{
    return g_comparisonStart;
}

// Takes a length of time, not a clock reading. The start is not subtracted here, so a visit from
// second 1000 to 1045 has to arrive as 45.
void UserProfile::AddComparisonTime(int64_t seconds)
{
    g_comparisonTotal += seconds;
}

int64_t UserProfile::GetComparisonTotal()
{
    return g_comparisonTotal;
}
