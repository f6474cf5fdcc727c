#pragma once

// Makes the one UserProfile while the game starts and deletes it at shutdown.
// The composition hands the systems that read and write the save the source
// that follows it (Source), so each system's signature shows that it does.

#include "ProfileGameLinks.h"

class ProfileSource;
class UserProfile;

namespace ProfileManager {

// Creates the profile (the placed-objects record's loaded-object count 0),
// handed what it asks of the game while it loads and saves (none: a profile
// without a game, as a tool reads one). A second call keeps the first
// profile.
void Initialise(const ProfileGameLinks& game = {});
// Deletes the profile; nothing when there is none.
void Deinitialise();
// Per frame: nothing to do yet (saves are driven by the profile sync).
void Update();
// The profile, null before Initialise and after Deinitialise.
UserProfile* GetProfile();
// The source whose profile is always the one GetProfile answers: it follows a
// Deinitialise and a new Initialise (a restart). Lives for the whole process.
const ProfileSource& Source();

} // namespace ProfileManager
