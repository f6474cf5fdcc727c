#pragma once

// The profile's save requests. The records change the profile and ask for a
// save here; the local profile sync (Services/ProfileSyncLocal.h), which
// loads and writes the profile, installs itself behind the requests when it
// loads the profile and removes itself when it shuts down.

#include <cstdint>

namespace ProfileSync {
// Whether the profile has been loaded through the sync; false without one.
bool IsActive();
// When the sync is active and no save is pending: refreshes the placed
// objects from the world and asks for a commit. 1 when asked; 0 without a
// sync.
int32_t RequestSave();

// Changes made while a group is open are saved together, once, as the
// outermost group closes: a step that changes several records (a quest's
// rewards and the quest marked collected) is never kept half-done by a
// process killed between their saves. Requests inside a group answer as
// they would outside it. Main thread.
class SaveGroup {
public:
    SaveGroup();
    ~SaveGroup();
    SaveGroup(const SaveGroup&) = delete;
    SaveGroup& operator=(const SaveGroup&) = delete;
};

// What answers the requests: the local profile sync, which sits above the
// records.
class Target {
public:
    virtual ~Target() = default;
    virtual bool IsActive() = 0;
    // 1 when a save was asked for.
    virtual int32_t RequestSave() = 0;
};
// Installed by the local profile sync (not owned; it outlives its
// installation); null removes it. Read from any thread.
void SetTarget(Target* target);
} // namespace ProfileSync
