#include "ScreenHome.h"

namespace {

ScreenHome::Panels* g_panels = nullptr;

} // namespace

ScreenHome::ScreenHome() : ScreenInterface("scr_home")
{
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
