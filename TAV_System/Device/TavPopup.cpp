/*
 * Keeps one delegate and one result for the whole program: a click reported to the delegate
 * overwrites the result, which stays until it is next set or reset.
 */
#include "TavPopup.h"

#include "TavMemory.h"

namespace {
TavMemoryId s_memId("TavPopup");
PopupViewDelegate* g_delegate = nullptr;
int32_t g_result = 0;
} // namespace

void PopupViewDelegate::AlertViewClickedButtonAtIndex(int32_t buttonIndex)
{
    TavPopup::SetResult(buttonIndex + 1);
}

void TavPopup::Initialise()
{
    // A repeated call keeps the existing delegate.
    if (!g_delegate)
        g_delegate = TAV_NEW(&s_memId) PopupViewDelegate();
    g_result = 0;
}

void TavPopup::Deinitialise()
{
    TAV_DELETE(g_delegate);
    g_delegate = nullptr;
    g_result = 0;
}

PopupViewDelegate* TavPopup::GetDelegate()
{
    return g_delegate;
}

int32_t TavPopup::GetResult()
{
    return g_result;
}

void TavPopup::SetResult(int32_t result)
{
    g_result = result;
}
