/*
 * Small helpers: text access, the game clock and the dictionary that describes a popup.
 */
#include "internal/StandInHelpers.h"

#include "StandInRecord.h"

#include "TavDictionary.h"
#include "TavString.h"

#include <ctime>

namespace standins {

const char* TextOf(const TavStringT& text)
{
    return text.CStr();
}

int64_t CurrentGameTime()
{
    const int64_t set = GetAnswers().gameTime;
    // Zero counts as a set time; a negative value, such as the default -1, selects the system
    // clock in seconds.
    return set >= 0 ? set : static_cast<int64_t>(std::time(nullptr));
}

// Each key is written even when its argument is null, with empty text in its place, so a reader
// finds the full set. The new dictionary is handed to the caller and not kept here.
TavDictionary* MakePopupData(const char* title, const char* body, const char* const* buttons, int32_t buttonCount,
                             bool closeButton, const char* iconPath, int32_t incentiveValue,
                             const char* incentiveCurrency, const char* instruction, bool darkBackground)
{
    TavDictionary* data = TavDictionary::Create();
    TavDictionaryEntry* root = data->GetRoot();
    data->AddStringUtf8(root, "title", title ? title : "");
    data->AddStringUtf8(root, "body", body ? body : "");
    data->AddBool(root, "closeButton", closeButton);
    data->AddStringUtf8(root, "iconPath", iconPath ? iconPath : "");
    data->AddStringUtf8(root, "incentiveCurrency", incentiveCurrency ? incentiveCurrency : "");
    data->AddInt(root, "incentiveValue", incentiveValue);
    data->AddBool(root, "darkbg", darkBackground);
    data->AddStringUtf8(root, "instruction", instruction ? instruction : "");
    TavDictionaryEntry* list = data->AddArray(root, "buttons");
    // A null array or a count of 0 leaves the list empty. A null button still adds an entry, so
    // positions hold: {"ok", null} gives "ok" and "".
    for (int32_t i = 0; buttons && i < buttonCount; ++i)
        data->AddStringUtf8(list, nullptr, buttons[i] ? buttons[i] : "");
    return data;
}

} // namespace standins
