/*
 * Turns the profile service's sync messages into popups and carries the player's answers back to
 * the service. A decision spans several frames: HandleMessage queues a popup and answers false,
 * the popup's close functions record the choice in one shared Module, and a later call with the
 * same message answers true once the choice is confirmed. Choosing a profile takes two popups, the
 * choice and then a Yes/No confirmation, and the service is told nothing before the second.
 * Changesets need no decision and are applied at once. Without a connected game no popup is
 * queued.
 */
#include "ProfileSyncMessages.h"

#include "TavDictionary.h"
#include "TavSvcsGameProfile.h"
#include "TavSvcsProfileChangesets.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace {

// One busy flag covers both the profile list and the conflict, so only one of the two is asked at
// a time. It stays set from the first popup until the decided message is handed back or the player
// declines.
struct Module {
    bool busy = false;
    bool multiSignInDecided = false;
    bool conflictDecided = false;
    bool keepLocal = false;
    bool incompatibleShown = false;
    bool incompatibleAcknowledged = false;
    // Starts at -1 so that session 0, which PlaySessions answers without a game, does not count as
    // acknowledged already.
    int32_t acknowledgedSession = -1;
    int32_t remoteLevel = -1;
    int32_t localLevel = -1;
    // The message being decided (pending at the client meanwhile).
    const TavSvcsProfileList* list = nullptr;
    const TavSvcsProfileConflict* conflict = nullptr;
    // Points into list, from the first popup's choice until its confirmation is answered either
    // way.
    const TavSvcsProfileEntry* chosen = nullptr;
};

Module& M()
{
    static Module s_module;
    return s_module;
}

// What the sync is connected to; kept across ResetMessages.
struct Connections {
    ProfileSyncGame* game = nullptr;
    TavSvcsProfileSyncService engineService;
    // Points into this same object, so a copy of Connections would still refer to the original's
    // engineService.
    ProfileSyncService* service = &engineService;
};

Connections& C()
{
    static Connections s_connections;
    return s_connections;
}

ProfileSyncGame* Game()
{
    return C().game;
}

ProfileSyncService& Service()
{
    return *C().service;
}

// The sync's closes read the module, so its popups carry no context.
void Queue(const char* name, const char* title, const char* body, const char* const* buttons, int32_t count,
           void (*onClose)(const char*, int32_t, void*))
{
    if (Game())
        Game()->QueuePopup(name, title, body, buttons, count, onClose, nullptr);
}

// `pairs` counts name and value pairs, so 2 pairs means 4 strings in `parameters`. A missing text
// comes back empty; outFound tells it apart from a text that is really empty.
std::string Translate(const char* key, const char* const* parameters, int32_t pairs, bool* outFound = nullptr)
{
    char text[512] = "";
    const bool found = Game() && Game()->Translate(key, parameters, pairs, text, sizeof text);
    if (outFound)
        *outFound = found;
    return found ? std::string(text) : std::string();
}

int32_t PlaySessions()
{
    return Game() ? Game()->GetPlaySessions() : 0;
}

int32_t LocalLevel()
{
    return Game() ? Game()->GetLocalLevel() : 1;
}

// The integer "level" of a copy's game data, or `otherwise`.
int32_t LevelOf(const TavDictionary* gameData, int32_t otherwise)
{
    if (!gameData)
        return otherwise;
    const TavDictionaryEntry* level = TavDictionaryEntry::GetEntry(gameData->GetRoot(), "level", 1);
    if (!level || (level->type != kTavDictionaryInt && level->type != kTavDictionaryFloat))
        return otherwise;
    // A float level is cut towards zero: 7.9 gives 7.
    return level->type == kTavDictionaryInt ? static_cast<int32_t>(level->intValue)
                                            : static_cast<int32_t>(level->floatValue);
}

void ShowMultiSignInPopup(const TavSvcsProfileList* list)
{
    Module& m = M();
    m.list = list;
    std::string body;
    bool found = false;
    // Only asks whether the text exists, so that the entry's details are gathered just when they
    // can be shown. If it is missing, or the list has fewer than two entries, the popup is queued
    // with an empty body.
    Translate("TXT_MULTISIGNIN_BODY", nullptr, 0, &found);
    if (found && list && list->GetCount() >= 2) {
        m.localLevel = LocalLevel();
        m.remoteLevel = 1;
        const TavSvcsProfileEntry* other = list->GetEntry(1);
        char when[64] = "";
        // The time is shown in UTC: a timestamp of 86400 reads "1970-01-02 00:00".
        const std::time_t seconds = static_cast<std::time_t>(other ? other->revisionTimestamp : 0);
        std::tm parts{};
        if (gmtime_r(&seconds, &parts))
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &parts);
        TavDictionary gameData;
        // The remote level stays 1 when the entry's game data cannot be found or holds no numeric
        // level.
        if (list->FindEntryGameData(1, &gameData) == 1)
            m.remoteLevel = LevelOf(&gameData, m.remoteLevel);
        const char* parameters[] = {"remoteDevice", other ? other->device.CStr() : "", "remoteTime", when};
        body = Translate("TXT_MULTISIGNIN_BODY", parameters, 2);
    }
    static const char* const kButtons[] = {"TXT_NEW_PROFILE", "TXT_REMOTE_PROFILE"};
    Queue(ProfileSync::kMultiSignInPopup, "TXT_PROFILE_CONFLICT_TITLE", body.c_str(), kButtons, 2,
          &ProfileSync::OnMultiSignInChoice);
}

void ShowConflictPopup(const TavSvcsProfileConflict* conflict)
{
    Module& m = M();
    // Kept to recognise the same message on later frames and to give its game data to LoadRemote
    // on confirmation.
    m.conflict = conflict;
    m.localLevel = LocalLevel();
    m.remoteLevel = LevelOf(conflict ? conflict->GetGameData() : nullptr, 1);
    static const char* const kButtons[] = {"TXT_PROFILE_CONFLICT_CONTINUE", "TXT_PROFILE_CONFLICT_LOAD"};
    Queue(ProfileSync::kConflictPopup, "TXT_PROFILE_CONFLICT_TITLE", "TXT_PROFILE_CONFLICT_BODY", kButtons, 2,
          &ProfileSync::OnConflictChoice);
}

// Relies on keepLocal and both levels being set by the earlier steps: the text names the side
// about to be overwritten, the remote one when keepLocal is true.
void ShowConfirmPopup(void (*onClose)(const char*, int32_t, void*))
{
    Module& m = M();
    const std::string remote = std::to_string(m.remoteLevel);
    const std::string local = std::to_string(m.localLevel);
    const char* parameters[] = {"remoteLevel", remote.c_str(), "localLevel", local.c_str()};
    const std::string body = Translate(m.keepLocal ? "TXT_MULTISIGNIN_BODY_OVERWRITE_REMOTE"
                                                   : "TXT_MULTISIGNIN_BODY_OVERWRITE_LOCAL",
                                       parameters, 2);
    static const char* const kButtons[] = {"TXT_YES", "TXT_NO"};
    Queue(ProfileSync::kConfirmPopup, "TXT_PROFILE_CONFLICT_TITLE", body.c_str(), kButtons, 2, onClose);
}

// Answers true when the message can be handed back. In session 5, the first call queues the popup
// and answers false, and so do later calls until it is closed; the close stores 5, and the next
// call answers true. Further such messages in session 5 are then handed back without a popup.
bool CheckIncompatible()
{
    Module& m = M();
    const int32_t sessions = PlaySessions();
    if (m.incompatibleShown) {
        if (!m.incompatibleAcknowledged && sessions != m.acknowledgedSession)
            return false;
        m.incompatibleShown = false;
        m.incompatibleAcknowledged = false;
        return true;
    }
    if (sessions == m.acknowledgedSession)
        return true;
    static const char* const kButtons[] = {"TXT_OK"};
    Queue(ProfileSync::kIncompatiblePopup, "TXT_PROFILE_INCOMPATIBLE_TITLE", "TXT_PROFILE_INCOMPATIBLE_BODY",
          kButtons, 1, &ProfileSync::OnIncompatibleAcknowledged);
    m.incompatibleShown = true;
    m.incompatibleAcknowledged = false;
    return false;
}

bool ApplyChangesets()
{
    TavSvcsProfileChangesetList applied;
    const int32_t result = Service().ApplyChangesets(&applied);
    // The message stays pending, so the changesets are tried again when it is next handled.
    if (result != 1)
        return false;
    for (int32_t i = 0; i < applied.GetCount(); ++i) {
        const TavSvcsProfileChangeset* changeset = applied.GetChangeset(i);
        const TavStringT* text = changeset ? changeset->GetDisplayText() : nullptr;
        if (text && !text->IsEmpty()) {
            static const char* const kButtons[] = {"TXT_OK"};
            Queue(ProfileSync::kChangesetPopup, "TXT_CHANGESET_TITLE", text->CStr(), kButtons, 1, nullptr);
        }
    }
    // Runs before the save request, so that what the game adjusts here can still be part of that
    // save.
    if (Game())
        Game()->AfterChangesets();
    // The save skips itself when the sync is inactive and remembers itself
    // while a commit is pending.
    if (Game())
        Game()->RequestSave();
    return true;
}

// The decision answered with "No" (or a close): the choice comes back on the
// next frame, nothing is replaced.
void DecideNo()
{
    Module& m = M();
    m.busy = false;
    m.chosen = nullptr;
}

} // namespace

void ProfileSync::SetMessageGame(ProfileSyncGame* game)
{
    C().game = game;
}

void ProfileSync::SetMessageService(ProfileSyncService* service)
{
    // Null goes back to the engine's service, so Service() has an object to refer to at all times.
    C().service = service ? service : &C().engineService;
}

// True means the message is done with; false leaves it pending, and it must be passed in again for
// its decision to finish.
bool ProfileSync::HandleMessage(const TavSvcsProfileMessage* message)
{
    Module& m = M();
    if (!message)
        return false;
    switch (message->GetType()) {
    case TavSvcsProfileMessage::kProfileList:
        if (!m.busy) {
            m.busy = true;
            m.multiSignInDecided = false;
            ShowMultiSignInPopup(message->GetProfileList());
            return false;
        }
        // Another decision in progress leaves this message pending.
        if (m.list != message->GetProfileList())
            return false;
        // Reached with the list being asked about. Undecided, busy stays true and the message
        // waits; once confirmed, busy is cleared and the message handed back in the same call.
        m.busy = !m.multiSignInDecided;
        return m.multiSignInDecided;
    case TavSvcsProfileMessage::kConflict:
        if (!m.busy) {
            m.busy = true;
            m.conflictDecided = false;
            ShowConflictPopup(message->GetConflict());
            return false;
        }
        if (m.conflict != message->GetConflict())
            return false;
        m.busy = !m.conflictDecided;
        return m.conflictDecided;
    case TavSvcsProfileMessage::kIncompatible: return CheckIncompatible();
    case TavSvcsProfileMessage::kChangesets: return ApplyChangesets();
    default: return false;
    }
}

void ProfileSync::OnMultiSignInChoice(const char*, int32_t button, void*)
{
    Module& m = M();
    // Buttons count from 1 and entries from 0: button 2 needs a second entry, so with a one-entry
    // list it is treated as a refusal.
    if (!m.list || button < 1 || button > 2 || button > m.list->GetCount()) {
        DecideNo();
        return;
    }
    m.keepLocal = button == 1;
    m.chosen = m.list->GetEntry(button - 1);
    ShowConfirmPopup(&ProfileSync::OnMultiSignInConfirm);
}

void ProfileSync::OnConflictChoice(const char*, int32_t button, void*)
{
    Module& m = M();
    if (button != 1 && button != 2) {
        DecideNo();
        return;
    }
    m.keepLocal = button == 1;
    ShowConfirmPopup(&ProfileSync::OnConflictConfirm);
}

void ProfileSync::OnMultiSignInConfirm(const char*, int32_t button, void*)
{
    Module& m = M();
    if (button != 1 || !m.chosen) {
        DecideNo();
        return;
    }
    // The chosen entry is accepted for both buttons; only taking the remote profile also restarts
    // the game.
    Service().AcceptRemote(m.chosen);
    if (!m.keepLocal) {
        if (Game())
            Game()->RequestRestart();
    }
    m.chosen = nullptr;
    // busy is left set here; HandleMessage clears it when it sees the list again, which keeps the
    // popup from being queued a second time.
    m.multiSignInDecided = true;
}

void ProfileSync::OnConflictConfirm(const char*, int32_t button, void*)
{
    Module& m = M();
    if (button != 1) {
        DecideNo();
        return;
    }
    // Called for both choices, with keepLocal telling the game which side won, and before the
    // service is told that the conflict is settled.
    if (Game())
        Game()->LoadRemote(m.conflict ? m.conflict->GetGameData() : nullptr, m.keepLocal);
    Service().AcceptLocal();
    if (!m.keepLocal) {
        if (Game())
            Game()->RequestRestart();
    }
    m.conflictDecided = true;
}

void ProfileSync::OnIncompatibleAcknowledged(const char*, int32_t, void*)
{
    Module& m = M();
    m.incompatibleAcknowledged = true;
    // Remembering the session limits the notice to one acknowledgement per play session; a new
    // session number lets it appear again.
    m.acknowledgedSession = PlaySessions();
}

int32_t ProfileSync::OnResetConfirmed(const char*, int32_t)
{
    Module& m = M();
    if (Game())
        Game()->RequestFullStop();
    // Drops any decision in progress, so the next list or conflict message opens its popup afresh.
    m.busy = false;
    if (Game())
        Game()->RequestRestart();
    return 1;
}

bool ProfileSync::IsBusy()
{
    return M().busy;
}

int32_t ProfileSync::GetRemoteLevel()
{
    return M().remoteLevel;
}

int32_t ProfileSync::GetLocalLevel()
{
    return M().localLevel;
}

void ProfileSync::ResetMessages()
{
    // Forgets decisions, levels and the acknowledged session, but closes no popup already queued.
    M() = Module{};
}
