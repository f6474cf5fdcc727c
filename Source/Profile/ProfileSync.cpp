#include "ProfileSync.h"

#include <atomic>

namespace {
std::atomic<int32_t (*)()> g_requestSave{nullptr};
std::atomic<bool (*)()> g_isActive{nullptr};
} // namespace

bool ProfileSync::IsActive()
{
    bool (*isActive)() = g_isActive.load();
    return isActive && isActive();
}

int32_t ProfileSync::RequestSave()
{
    int32_t (*requestSave)() = g_requestSave.load();
    return requestSave ? requestSave() : 0;
}

void ProfileSync::SetHandlers(const Handlers& handlers)
{
    g_requestSave.store(handlers.requestSave);
    g_isActive.store(handlers.isActive);
}
