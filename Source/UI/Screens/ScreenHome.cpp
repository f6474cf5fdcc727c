#include "ScreenHome.h"

#include <new>

namespace {

ScreenHome::Hooks g_hooks;

} // namespace

ScreenHome* ScreenHome::s_instance = nullptr;

ScreenHome::ScreenHome() : ScreenInterface("scr_home")
{
}

ScreenHome* ScreenHome::Create()
{
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) ScreenHome();
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    return s_instance;
}

void ScreenHome::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

void ScreenHome::SetHooks(const Hooks& hooks)
{
    g_hooks = hooks;
}

void ScreenHome::OnShow()
{
    if (g_hooks.placementActive && g_hooks.placementActive() && g_hooks.openPlaceMode)
        g_hooks.openPlaceMode();
    if (g_hooks.interactionMode && g_hooks.interactionMode() == 1 && g_hooks.interactiveOpen)
        g_hooks.interactiveOpen();
    if (g_hooks.countByFactoryType && g_hooks.countByFactoryType("IceRink") > 0 && g_hooks.showDamage)
        g_hooks.showDamage("winter_icerink", 0.0f, 0.0f, true, false);
}
