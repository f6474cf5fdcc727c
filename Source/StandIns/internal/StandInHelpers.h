#pragma once

// Helpers behind the stand-ins' answers.

#include <cstdint>

class TavDictionary;
class TavStringT;
struct TavDictionaryEntry;

namespace standins {

const char* TextOf(const TavStringT& text);
// GameTime's answer: the set game time, or the system time in seconds.
int64_t CurrentGameTime();
// The pop-up description record the real pop-up screen builds: "title",
// "body", "closeButton", "iconPath", "incentiveCurrency", "incentiveValue",
// "darkbg", "instruction" and "buttons" (an array of texts).
TavDictionary* MakePopupData(const char* title, const char* body, const char* const* buttons, int32_t buttonCount,
                             bool closeButton, const char* iconPath, int32_t incentiveValue,
                             const char* incentiveCurrency, const char* instruction, bool darkBackground);

} // namespace standins

using standins::CurrentGameTime;
using standins::MakePopupData;
using standins::TextOf;
