#include "ProfileSync.h"

#include <atomic>

namespace {
std::atomic<int32_t (*)()> g_requestSave{nullptr};
std::atomic<bool (*)()> g_isActive{nullptr};
int32_t g_groupDepth = 0;
bool g_groupWantsSave = false;
} // namespace

bool ProfileSync::IsActive()
{
    bool (*isActive)() = g_isActive.load();
    return isActive && isActive();
}

int32_t ProfileSync::RequestSave()
{
    int32_t (*requestSave)() = g_requestSave.load();
    if (!requestSave)
        return 0;
    if (g_groupDepth > 0) {
        g_groupWantsSave = true;
        return IsActive() ? 1 : 0;
    }
    return requestSave();
}

ProfileSync::SaveGroup::SaveGroup()
{
    ++g_groupDepth;
}

ProfileSync::SaveGroup::~SaveGroup()
{
    if (--g_groupDepth > 0 || !g_groupWantsSave)
        return;
    g_groupWantsSave = false;
    RequestSave();
}

void ProfileSync::SetHandlers(const Handlers& handlers)
{
    g_requestSave.store(handlers.requestSave);
    g_isActive.store(handlers.isActive);
}
