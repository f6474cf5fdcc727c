#pragma once

// The profile sync's start-up, commit and shutdown: the profile lives in the
// profile service's local file.
//
// Load (the Initialise Game state): binds the profile to the profile service
// and loads the local file (import mode 1); without a file a fresh default
// profile is written (export mode 1). A file that is present but cannot be
// used (unreadable, not JSON, a member missing, failing its digest, refused
// by the profile) is never overwritten: it is renamed aside, one message
// names both paths, the game starts from the default profile (written
// beside it) and a notice pop-up is queued for the main game.
//
// Saves are serialised and written on the caller's thread (the main thread):
// RequestSave refreshes the placed objects from the world and commits at
// once. A request that arrives while a commit runs is remembered and
// committed when it ends. A failed write keeps the previous file, is logged,
// and the next request tries again.

#include <cstdint>

class ProfileSource;

namespace ProfileSync {

// Where the profile file lives; the defaults are the program's.
struct LocalSettings {
    const char* gameServicesFolder = "DOCUMENTS:TavSvcsData/1/Game";
    const char* productName = "Tumbo";
};

// The Initialise Game state's load into the source's profile, which the
// service keeps until Shutdown; nothing without a profile.
void Load(const ProfileSource& profile);
void Load(const ProfileSource& profile, const LocalSettings& settings);
// The shutdown save, then the service is released.
void Shutdown();
// Once a frame: a save asked for while the service's commit was pending (or
// while its sync ran) is committed to the service once it takes a commit.
void UpdateSync();
// The save when the application goes to the background.
void SaveInBackground();
// Whether the damaged-profile notice is due; answers true once (the main
// game queues the pop-up when it starts).
bool TakeDamagedNotice();

// The text key of the damaged-profile notice.
inline constexpr const char* kDamagedProfileNotice = "popup_profile_damaged";
// Tests: the number of commits written and failed.
int32_t GetCommitCount();
int32_t GetFailedCommitCount();

} // namespace ProfileSync
