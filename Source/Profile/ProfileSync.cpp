/*
 * Passes save requests to the installed target, or folds them into one flag while a group is open.
 */
#include "ProfileSync.h"

#include <atomic>

namespace {
std::atomic<ProfileSync::Target*> g_syncTarget{nullptr};
int32_t g_groupDepth = 0;
bool g_groupWantsSave = false;
} // namespace

bool ProfileSync::IsActive()
{
    Target* target = g_syncTarget.load();
    return target && target->IsActive();
}

int32_t ProfileSync::RequestSave()
{
    Target* target = g_syncTarget.load();
    if (!target)
        return 0;
    if (g_groupDepth > 0) {
        g_groupWantsSave = true;
        return IsActive() ? 1 : 0;
    }
    return target->RequestSave();
}

ProfileSync::SaveGroup::SaveGroup()
{
    ++g_groupDepth;
}

ProfileSync::SaveGroup::~SaveGroup()
{
    // With two groups open, the inner close leaves the depth at 1 and the flag set; the outer
    // close then sends the one request.
    if (--g_groupDepth > 0 || !g_groupWantsSave)
        return;
    g_groupWantsSave = false;
    RequestSave();
}

void ProfileSync::SetTarget(Target* target)
{
    g_syncTarget.store(target);
}
