#include "ScreenHome.h"

#include <new>

namespace {

ScreenHome::Panels* g_panels = nullptr;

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

void ScreenHome::SetPanels(Panels* panels)
{
    g_panels = panels;
}

void ScreenHome::OnShow()
{
    if (!g_panels)
        return;
    if (g_panels->PlacementActive())
        g_panels->OpenPlaceMode();
    if (g_panels->InteractionMode() == 1)
        g_panels->InteractiveOpen();
    if (g_panels->CountByFactoryType("IceRink") > 0)
        g_panels->ShowDamage("winter_icerink", 0.0f, 0.0f, true, false);
}
