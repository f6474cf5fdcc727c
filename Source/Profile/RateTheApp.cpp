/*
 * Queues the rating popup when a watched game event allows it, and turns the player's answer into
 * counts in the profile. OnGameEvent weighs the file-level settings, filled by LoadData, against
 * the profile's RateTheAppRecord. The answer comes back through OnPopupClosed, which changes that
 * record and broadcasts the outcome. The settings must be loaded before repairs are reported,
 * since with a limit of 0 no repair brings the popup back. Popups, menu, icon, version and link
 * opening go through one RateTheAppGame, so a program can replace them together.
 */
#include "RateTheApp.h"

#include "BundleJson.h"
#include "ProfileManager.h"
#include "UserProfile.h"

#include "GameEvents.h"
#include "GameMetadata.h"
#include "TavDebug.h"
#include "TavDevice.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <cstring>

const char* RateTheAppDeviceBundleVersion()
{
    return TavDevice::GetInfo().bundleVersion.c_str();
}

bool RateTheAppDeviceOpenURL(const char* url)
{
    return TavDevice::OpenURL(url);
}

namespace {

constexpr int32_t kEventRepairStarted = 58;
constexpr int32_t kEventTermCompleted = 95;
constexpr int32_t kEventAnswered = 149;

TavStringT g_questId;
int32_t g_repairsBeforeAsking = 0;
int32_t g_askMeLaterLimit = 0;
RateTheAppGame* g_rateGame = nullptr;

// Falls back to a plain base object while no game is set, so callers need no null test and get the
// base class's answers.
RateTheAppGame& RateGame()
{
    static RateTheAppGame none;
    return g_rateGame ? *g_rateGame : none;
}

const char* BundleVersion()
{
    return RateGame().BundleVersion();
}

bool EqualIgnoringAsciiCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        const char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (ca != cb)
            return false;
    }
    // Equal only when both texts end together: for "Term" and "Terms" the loop stops with b at
    // 's', and the result is false.
    return *a == *b;
}

void Queue(bool lastChance)
{
    const RateTheAppPopup popup = RateTheApp::ShowPopup(1, lastChance);
    RateGame().QueuePopup(popup);
}

// An integer member as it is; any other form leaves 0.
int32_t ReadIntegerSetting(const TavDictionaryEntry* data, const char* key)
{
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(data, key, 1);
    return entry && entry->type == kTavDictionaryInt ? static_cast<int32_t>(entry->intValue) : 0;
}

} // namespace

void RateTheApp::Initialise()
{
    LoadData();
}

void RateTheApp::Deinitialise()
{
    Reset();
}

void RateTheApp::SetGame(RateTheAppGame* game)
{
    g_rateGame = game;
}

void RateTheApp::OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id != kEventRepairStarted && id != kEventTermCompleted)
        return;
    UserProfile* profile = ProfileManager::GetProfile();
    // A rated version stops both events here, so its repairs are not even counted. A different
    // version text passes again.
    if (!profile || profile->rateTheApp.lastVersionRated == BundleVersion())
        return;
    RateTheAppRecord& record = profile->rateTheApp;

    if (id == kEventTermCompleted) {
        // No values, or a first value that is not a string, gives null, and the event is then
        // ignored.
        const auto* term = count > 0 ? dynamic_cast<const GameEventString*>(values[0]) : nullptr;
        if (term && EqualIgnoringAsciiCase(term->value.CStr(), g_questId.CStr()))
            Queue(false);
        return;
    }

    // The first request comes only from the term; after too many declines
    // none comes back.
    if (record.numAskMeLaters < 1 || record.numAskMeLaters > g_askMeLaterLimit)
        return;
    // The count goes back to 0 only when the popup is answered. With a setting of 3, the first two
    // repairs after an answer return below and the third queues the popup.
    ++record.numRepairs;
    if (record.numRepairs < g_repairsBeforeAsking)
        return;
    // With a limit of 2, one decline brings the ordinary popup, two bring the last-chance one, and
    // three are already stopped by the test above.
    Queue(record.numAskMeLaters >= g_askMeLaterLimit);
}

RateTheAppPopup RateTheApp::ShowPopup(int32_t priority, bool lastChance)
{
    RateTheAppPopup popup;
    popup.priority = priority;
    if (lastChance)
        popup.buttons[1] = "TXT_PUSHN_DONTASKAGAIN";
    popup.icon = RateGame().Icon("");
    // The answer reads the profile: the popup needs no context.
    popup.result = OnPopupClosed;
    return popup;
}

void RateTheApp::OnPopupClosed(const char*, int32_t button, void*)
{
    UserProfile* profile = ProfileManager::GetProfile();
    if (!profile)
        return;
    // Any answer restarts the repair count, so the next request is a full interval away.
    profile->rateTheApp.numRepairs = 0;
    bool accepted = false;
    if (button == 0 || button == 2) {
        ++profile->rateTheApp.numAskMeLaters;
    } else if (button == 1) {
        MarkVersionRated();
        RateGame().RebuildSettingsMenu();
        accepted = true;
    }
    GameEventBool outcome(accepted);
    GameEvents::Broadcast1(kEventAnswered, &outcome);
}

void RateTheApp::MarkVersionRated()
{
    UserProfile* profile = ProfileManager::GetProfile();
    if (!profile)
        return;
    TavStringT url;
    if (!GetRatingLink(&url)) {
        TavDebug::Printf("RateTheApp: no rating link in the Base section; nothing opens");
        return;
    }
    // OnGameEvent compares this text with the running version, so storing it is what ends the
    // requests. It is stored before the link opens.
    profile->rateTheApp.lastVersionRated.AssignCString(BundleVersion());
    RateGame().OpenURL(url.CStr());
}

bool RateTheApp::GetRatingLink(TavStringT* outUrl)
{
    const TavDictionaryEntry* base = GameMetadata::GetSection(0);
    const TavDictionaryEntry* link = base ? TavDictionaryEntry::GetEntry(base, kRatingLinkKey, 1) : nullptr;
    TavStringT url;
    // An empty link counts as none. All tests come before outUrl is written, which keeps it
    // untouched on failure.
    if (!link || link->type != kTavDictionaryString || !TavDictionaryEntry::GetString(link, &url) || url.IsEmpty())
        return false;
    if (outUrl)
        *outUrl = url;
    return true;
}

void RateTheApp::LoadData()
{
    TavDictionary file;
    if (!ReadBundleJsonObject(kSettingsPath, &file)) {
        TavDebug::Printf("RateTheApp: %s is missing or not a JSON object; the settings stay", kSettingsPath);
        return;
    }
    ReadSettings(file.GetRoot());
}

void RateTheApp::ReadSettings(const TavDictionaryEntry* root)
{
    // Emptied first, so a reload keeps no value from the earlier file when a member has gone.
    Reset();
    const TavDictionaryEntry* data = TavDictionaryEntry::GetEntry(root, "RATE_THE_APP_DATA", 1);
    if (!data)
        return;
    TavDictionaryUtils::GetString(data, "QUEST_ID", &g_questId);
    g_repairsBeforeAsking = ReadIntegerSetting(data, "NUM_REPAIRS");
    g_askMeLaterLimit = ReadIntegerSetting(data, "NUM_ASK_ME_LATERS");
}

void RateTheApp::Reset()
{
    g_questId.Clear();
    g_repairsBeforeAsking = 0;
    g_askMeLaterLimit = 0;
}

const TavStringT& RateTheApp::GetQuestId()
{
    return g_questId;
}

int32_t RateTheApp::GetRepairsBeforeAsking()
{
    return g_repairsBeforeAsking;
}

int32_t RateTheApp::GetAskMeLaterLimit()
{
    return g_askMeLaterLimit;
}

void RateTheAppRecord::Clear()
{
    numRepairs = 0;
    numAskMeLaters = 0;
    lastVersionRated.Clear();
}

void RateTheAppRecord::Save(TavDictionaryEntry* root) const
{
    if (!root || !root->dictionary)
        return;
    TavDictionary* document = root->dictionary;
    TavDictionaryEntry* data = document->AddObject(root, "RATE_THE_APP_DATA");
    document->AddInt(data, "NUM_REPAIRS", numRepairs);
    document->AddInt(data, "NUM_ASK_ME_LATERS", numAskMeLaters);
    document->AddString(data, "LAST_VERSION_RATED", lastVersionRated);
}

void RateTheAppRecord::Load(const TavDictionaryEntry* root)
{
    // Cleared first, so a record loaded twice keeps nothing of the earlier profile.
    Clear();
    const TavDictionaryEntry* data = TavDictionaryEntry::GetEntry(root, "RATE_THE_APP_DATA", 1);
    if (!data)
        return;
    TavDictionaryUtils::GetInt(data, "NUM_REPAIRS", &numRepairs);
    TavDictionaryUtils::GetInt(data, "NUM_ASK_ME_LATERS", &numAskMeLaters);
    JsonGetStringByKey(data, &lastVersionRated, TavStringT("LAST_VERSION_RATED"), 1);
}
