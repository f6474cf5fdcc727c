#pragma once

// Stand-in for ScreenPopup until the system is built: each call records itself
// (StandInRecord.h) and answers a settable value. The change that builds the
// system deletes this file.

#include <cstdint>

class TavDictionary;

namespace ScreenPopup {
TavDictionary* CreatePopupData(const char* title, const char* body, const char* const* buttons, int32_t buttonCount, bool closeButton, const char* iconPath, int32_t incentiveValue, const char* incentiveCurrency, const char* instruction, bool darkBackground);
void ShowPopup(const TavDictionary* description, void (*buttonHandler)(const char* buttonData, int32_t value), void* userData);
void HideMe();
} // namespace ScreenPopup
