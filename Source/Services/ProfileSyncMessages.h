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

// What the sync asks of the game: its popups and texts, the restart and the
// full stop, the profile's figures, its replacement and its save. The sync
// sits below the game, so the program installs one implementation; tests
// install their own. Without one a popup is not queued, no key has a
// translation, the play-session count is 0 and the level 1, and every
// request does nothing.
class ProfileSyncGame {
public:
    virtual ~ProfileSyncGame() = default;

    // A popup flow event, priority 4, unique by name, without a close button;
    // its close calls onClose with the pressed button (1-based; anything else
    // is a close) and the popup's own context. onClose may be null.
    virtual void QueuePopup(const char* name, const char* title, const char* body, const char* const* buttons,
                            int32_t buttonCount, void (*onClose)(const char* data, int32_t button, void* context),
                            void* context) = 0;
    // A translation with parameters (name, value pairs) written to out (at
    // most capacity bytes with its end); false when the key has no
    // translation.
    virtual bool Translate(const char* key, const char* const* parameters, int32_t pairCount, char* out,
                           int32_t capacity) = 0;
    virtual void RequestRestart() = 0;
    // The Deinitialise Game state ends with the hub's full stop.
    virtual void RequestFullStop() = 0;
    // The profile's play-session count and progression level.
    virtual int32_t GetPlaySessions() = 0;
    virtual int32_t GetLocalLevel() = 0;
    // keepLocal false: the server's game data replaces the profile.
    virtual void LoadRemote(const TavDictionary* gameData, bool keepLocal) = 0;
    // After changesets: the currency display and the level's unlocks.
    virtual void AfterChangesets() = 0;
    // The commit of the profile (the sync's save).
    virtual int32_t RequestSave() = 0;
};

// The profile service's side of a decision: the copy taken and the
// changesets applied. The sync uses TavSvcsProfileSyncService (the profile
// service's own) unless a test gives another.
class ProfileSyncService {
public:
    virtual ~ProfileSyncService() = default;

    virtual void AcceptRemote(const TavSvcsProfileEntry* entry) = 0;
    virtual void AcceptLocal() = 0;
    virtual int32_t ApplyChangesets(TavSvcsProfileChangesetList* outApplied) = 0;
};

// The profile service's own answers (TavSvcsGameProfile).
class TavSvcsProfileSyncService final : public ProfileSyncService {
public:
    void AcceptRemote(const TavSvcsProfileEntry* entry) override { TavSvcsGameProfile::AcceptRemote(entry); }
    void AcceptLocal() override { TavSvcsGameProfile::AcceptLocal(); }
    int32_t ApplyChangesets(TavSvcsProfileChangesetList* outApplied) override
    {
        return TavSvcsGameProfile::ApplyChangesets(outApplied);
    }
};

namespace ProfileSync {

inline constexpr const char* kIncompatiblePopup = "popup_profile_incompatible";
inline constexpr const char* kMultiSignInPopup = "popup_multisign";
inline constexpr const char* kConflictPopup = "popup_conflict";
inline constexpr const char* kConfirmPopup = "popup_multisign_confirm";
inline constexpr const char* kChangesetPopup = "popup_changeset";

// The game the sync asks; borrowed, installed until replaced. Null: nobody.
void SetMessageGame(ProfileSyncGame* game);
// The profile service (tests), borrowed until replaced. Null: the profile
// service's own.
void SetMessageService(ProfileSyncService* service);
// True when the message is done (the hub hands it back); false leaves it
// pending for the next frame.
bool HandleMessage(const TavSvcsProfileMessage* message);
// The popups' closes.
void OnMultiSignInChoice(const char* data, int32_t button, void* context);
void OnConflictChoice(const char* data, int32_t button, void* context);
void OnMultiSignInConfirm(const char* data, int32_t button, void* context);
void OnConflictConfirm(const char* data, int32_t button, void* context);
void OnIncompatibleAcknowledged(const char* data, int32_t button, void* context);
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
