/*
 * Runs three independent checks on each show, so several panels can come back at once, such as
 * place mode with the rink's bar.
 */
#include "ScreenHome.h"

ScreenHome::ScreenHome(Panels* panels) : ScreenInterface("scr_home"), m_panels(panels)
{
}

void ScreenHome::OnShow()
{
    if (!m_panels)
        return;
    if (m_panels->PlacementActive())
        m_panels->OpenPlaceMode();
    if (m_panels->InteractionMode() == 1)
        m_panels->InteractiveOpen();
    if (m_panels->CountByFactoryType("IceRink") > 0)
        m_panels->ShowDamage("winter_icerink", 0.0f, 0.0f, true, false);
}
