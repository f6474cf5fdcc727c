#include "ScreenInterface.h"

#include "TavMemory.h"
#include "TavScaleform.h"

#include <cstring>

TavMemoryId* ScreenInterface::GetMemoryId()
{
    static TavMemoryId s_id("ScreenInterface");
    return &s_id;
}

ScreenInterface::ScreenInterface(const char* screenId) : m_screenId(screenId ? screenId : "")
{
}

ScreenInterface::~ScreenInterface()
{
    // The screen's movie may outlive it (unloaded later, or never): its
    // functions must not call into a screen that is gone.
    TavScaleformMovie::UnregisterContext(static_cast<TavFlashManagerListener*>(this));
    TavFlashManager::RemoveListener(this);
}

int32_t ScreenInterface::IsMovieOfInterest(const TavStringT&)
{
    return 0;
}

int32_t ScreenInterface::IsScreenOfInterest(const TavStringT& screenName)
{
    return std::strcmp(screenName.CStr(), m_screenId.CStr()) == 0 ? 1 : 0;
}

void ScreenInterface::OnScreenLoaded(TavFlashManagerEvent&)
{
    if (m_shown)
        return;
    m_shown = true;
    OnShow();
}

void ScreenInterface::OnScreenClosed(TavFlashManagerEvent&)
{
    if (!m_shown)
        return;
    m_shown = false;
    OnHide();
}
