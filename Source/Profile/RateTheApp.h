#pragma once

// The settings of the rate-the-app prompt and the player's record of it.
//
// RateTheApp reads "Media/GlobalData/RateTheApp.json": the quest term whose
// completion brings the first prompt, the repairs that bring it back, and the
// most ask-me-later answers for which it comes back. RateTheAppRecord is the
// profile's "RATE_THE_APP_DATA": repairs and ask-me-later answers counted and
// the app version last rated. (JsonGetStringByKey, the dictionary accessor
// the record reads its version with, is the engine's: TavDictionary.h.)
//
// The prompt: the first request comes at the configured quest term; once the
// player has declined, it comes back after the configured number of repairs
// until the player has declined more often than configured. Accepting opens
// the store's rating link (the Base section's "RateTheAppURL"; without one
// nothing opens) and the application version is never asked about again; a
// new version starts over with the counts kept. The popup queue, the settings
// menu and the icon table sit above the profile: the game answers for them
// through RateTheAppGame.

#include "TavString.h"

#include <cstdint>

struct TavDictionaryEntry;
class GameEventValue;

// The popup as the game queues it. The result callback gets 1 for the first
// button, 2 for the second and 0 when the popup was closed, with the popup's
// own context: the game hands both to its popup as they are.
struct RateTheAppPopup {
    const char* name = "popup_rate_the_app";
    int32_t priority = 1;
    const char* title = "TXT_POPUP_RATE_THE_APP_TITLE";
    const char* body = "TXT_POPUP_RATE_THE_APP_BODY";
    const char* buttons[2] = {"TXT_POPUP_RATE_THE_APP_BUTTON_YES", "TXT_POPUP_RATE_THE_APP_BUTTON_NO"};
    bool closeButton = true;
    // The icon table's entry for the empty name; null: none.
    const char* icon = nullptr;
    void (*result)(const char* data, int32_t button, void* context) = nullptr;
    void* context = nullptr;
};

// The device's bundle version text, and its opening of a link.
const char* RateTheAppDeviceBundleVersion();
bool RateTheAppDeviceOpenURL(const char* url);

// What the prompt asks of the game above the profile, implemented by the
// program. Left as they are: no popup is queued, no menu rebuilt, no icon;
// the version and the link's opening are the device's.
class RateTheAppGame {
public:
    virtual ~RateTheAppGame() = default;
    virtual void QueuePopup(const RateTheAppPopup& /*popup*/) {}
    virtual void RebuildSettingsMenu() {}
    virtual const char* Icon(const char* /*name*/) { return nullptr; }
    // optional: the device's own version is the real one; tests set theirs
    virtual const char* BundleVersion() { return RateTheAppDeviceBundleVersion(); }
    virtual bool OpenURL(const char* url) { return RateTheAppDeviceOpenURL(url); }
};

class RateTheApp {
public:
    static constexpr const char* kSettingsPath = "Media/GlobalData/RateTheApp.json";
    // The Base metadata section's member holding the store's rating link.
    static constexpr const char* kRatingLinkKey = "RateTheAppURL";

    // The game (not owned; it outlives its use); null: the answers above.
    static void SetGame(RateTheAppGame* game);

    // The prompt's start and end: the settings read and emptied.
    static void Initialise();
    static void Deinitialise();
    // Events 58 (a repair started) and 95 (a quest term completed, its name
    // first) while the profile exists and this version is not rated.
    static void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
    // The popup; lastChance offers "don't ask again" as the second button.
    static RateTheAppPopup ShowPopup(int32_t priority, bool lastChance);
    // The answer: 1 accepts, 0 (closed) and 2 decline; event 149 tells which.
    static void OnPopupClosed(const char* data, int32_t button, void* context);
    // This version is rated: the rating link opened and the version recorded
    // in the profile. Without a configured link nothing opens and nothing is
    // recorded, so the version is not reported as rated.
    static void MarkVersionRated();
    // The store's rating link of the Base metadata section; false (and
    // outUrl untouched) when none is configured.
    static bool GetRatingLink(TavStringT* outUrl);

    // A missing or unreadable file leaves the settings as they were; a file
    // without "RATE_THE_APP_DATA" leaves them empty and 0.
    static void LoadData();
    // The settings from a parsed file's root object: emptied, then what
    // "RATE_THE_APP_DATA" holds.
    static void ReadSettings(const TavDictionaryEntry* root);
    static void Reset();
    static const TavStringT& GetQuestId();
    static int32_t GetRepairsBeforeAsking();
    static int32_t GetAskMeLaterLimit();
};

class RateTheAppRecord {
public:
    RateTheAppRecord() = default;
    ~RateTheAppRecord() = default;

    void Clear();
    // Adds "RATE_THE_APP_DATA" with all three keys.
    void Save(TavDictionaryEntry* root) const;
    // 0, 0 and empty, then what "RATE_THE_APP_DATA" holds (a float count is
    // truncated).
    void Load(const TavDictionaryEntry* root);

    int32_t numRepairs = 0;
    int32_t numAskMeLaters = 0;
    TavStringT lastVersionRated;
};
