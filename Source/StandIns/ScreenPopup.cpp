/*
 * Records popup calls and leaves the building of a popup's data to a shared helper, so callers
 * work with the helper's dictionary although no popup is displayed.
 */
#include "ScreenPopup.h"

#include "internal/StandInHelpers.h"
#include "StandInRecord.h"

TavDictionary* ScreenPopup::CreatePopupData([[maybe_unused]] const char* title, [[maybe_unused]] const char* body, [[maybe_unused]] const char* const* buttons, [[maybe_unused]] int32_t buttonCount, [[maybe_unused]] bool closeButton, [[maybe_unused]] const char* iconPath, [[maybe_unused]] int32_t incentiveValue, [[maybe_unused]] const char* incentiveCurrency, [[maybe_unused]] const char* instruction, [[maybe_unused]] bool darkBackground)
{
    // Only title and body are recorded, with null written as empty text; the helper still gets the
    // original pointers.
    standins::RecordF("ScreenPopup::CreatePopupData", "%s,%s", title ? title : "", body ? body : "");
    return MakePopupData(title, body, buttons, buttonCount, closeButton, iconPath, incentiveValue, incentiveCurrency, instruction, darkBackground);
}

void ScreenPopup::ShowPopup([[maybe_unused]] const TavDictionary* description, [[maybe_unused]] void (*buttonHandler)(const char* buttonData, int32_t value), [[maybe_unused]] void* userData)
{
    // The button handler is neither called nor kept, so showing a popup does not lead to a button
    // press.
    standins::Record("ScreenPopup::ShowPopup");
}

void ScreenPopup::HideMe()
{
    standins::Record("ScreenPopup::HideMe");
}
