#pragma once

// Makes the one UserProfile while the game starts and deletes it at shutdown;
// the rest of the game reaches the records through GetProfile.

class UserProfile;

namespace ProfileManager {

// Creates the profile (the placed-objects record's loaded-object count 0).
// A second call keeps the first profile.
void Initialise();
// Deletes the profile; nothing when there is none.
void Deinitialise();
// Per frame: nothing to do yet (saves are driven by the profile sync).
void Update();
// The profile, null before Initialise and after Deinitialise.
UserProfile* GetProfile();

} // namespace ProfileManager
