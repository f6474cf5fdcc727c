#pragma once

// The profile sync's answers to the profile service's messages, each through
// the player: a copy of the profile on other devices (multi sign-in), a
// conflict between this device's copy and the server's, a server copy this
// version cannot use, and server changesets applied to the profile. The two
// sync choices are a choice popup followed by a confirmation; taking the
// other copy restarts the game.
//
// Decision states per message: idle -> choice shown (busy) -> confirmation
// shown -> "No" (back to idle: the choice popup returns on the next frame,
// because the message is still pending) or decided (the message is done on
// the next frame, busy cleared). A close button, or any button that is not
// one of the popup's own, counts as "No": busy is cleared, the choice comes
// back and nothing is replaced.
//
// Main thread only. The message stays pending at the client while the player
// decides, so the list and conflict it carries stay valid.

#include "TavSvcsGameProfile.h"

#include <cstdint>

class TavDictionary;
class TavSvcsProfileChangesetList;
class TavSvcsProfileMessage;
struct TavSvcsProfileEntry;

// What the sync asks of the game and of the profile service; GameMain
// installs the game's side. Null popup or game entries do nothing; the
// service entries are the profile service's own (tests replace them).
struct ProfileSyncMessageHooks {
    // A popup flow event, priority 4, unique by name, without a close button;
    // its close calls onClose with the pressed button (1-based; anything else
    // is a close).
    void (*queuePopup)(const char* name, const char* title, const char* body, const char* const* buttons,
                       int32_t buttonCount, void (*onClose)(const char* data, int32_t button)) = nullptr;
    // A translation with parameters (name, value pairs); false when the key
    // has no translation.
    bool (*translate)(const char* key, const char* const* parameters, int32_t pairCount, char* out,
                      int32_t capacity) = nullptr;
    void (*requestRestart)() = nullptr;
    // The Deinitialise Game state ends with the hub's full stop.
    void (*requestFullStop)() = nullptr;
    // The profile's play-session count and progression level.
    int32_t (*playSessions)() = nullptr;
    int32_t (*localLevel)() = nullptr;
    // keepLocal false: the server's game data replaces the profile.
    void (*loadRemote)(const TavDictionary* gameData, bool keepLocal) = nullptr;
    // After changesets: the currency display and the level's unlocks.
    void (*afterChangesets)() = nullptr;
    // The commit of the profile (the sync's save).
    int32_t (*requestSave)() = nullptr;

    void (*acceptRemote)(const TavSvcsProfileEntry* entry) = &TavSvcsGameProfile::AcceptRemote;
    void (*acceptLocal)() = &TavSvcsGameProfile::AcceptLocal;
    int32_t (*applyChangesets)(TavSvcsProfileChangesetList* outApplied) = &TavSvcsGameProfile::ApplyChangesets;
};

namespace ProfileSync {

inline constexpr const char* kIncompatiblePopup = "popup_profile_incompatible";
inline constexpr const char* kMultiSignInPopup = "popup_multisign";
inline constexpr const char* kConflictPopup = "popup_conflict";
inline constexpr const char* kConfirmPopup = "popup_multisign_confirm";
inline constexpr const char* kChangesetPopup = "popup_changeset";

void SetMessageHooks(const ProfileSyncMessageHooks& hooks);
// True when the message is done (the hub hands it back); false leaves it
// pending for the next frame.
bool HandleMessage(const TavSvcsProfileMessage* message);
// The popups' closes.
void OnMultiSignInChoice(const char* data, int32_t button);
void OnConflictChoice(const char* data, int32_t button);
void OnMultiSignInConfirm(const char* data, int32_t button);
void OnConflictConfirm(const char* data, int32_t button);
void OnIncompatibleAcknowledged(const char* data, int32_t button);
// The Game Center reset popup's close: a full stop and a restart. 1.
int32_t OnResetConfirmed(const char* data, int32_t button);
// A decision is in progress.
bool IsBusy();
// The levels of the last confirmation text (-1 before any).
int32_t GetRemoteLevel();
int32_t GetLocalLevel();
// Tests: back to idle.
void ResetMessages();

} // namespace ProfileSync
