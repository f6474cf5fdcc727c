#pragma once

// Stand-in for ProfileSync until the system is built. The part the profile's
// records call lives here, below them: RequestSave records itself and hands
// the request to the handler that the local profile sync (Services/
// ProfileSyncLocal.h) installs; without one it answers 0. IsActive answers
// the installed handler's view, or the settable answer. The change that
// builds the system deletes these files.

#include <cstdint>

namespace ProfileSync {
bool IsActive();
// When the sync is active and no save is pending: refreshes the placed
// objects from the world and asks for a commit. 1 when asked.
int32_t RequestSave();

struct Handlers {
    int32_t (*requestSave)() = nullptr;
    bool (*isActive)() = nullptr;
};
// Installed by the local profile sync; empty handlers remove it.
void SetHandlers(const Handlers& handlers);
} // namespace ProfileSync
