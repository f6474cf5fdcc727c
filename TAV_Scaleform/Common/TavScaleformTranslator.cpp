/*
 * Passes a text that starts with the key prefix to the engine's localisation lookup and hands the
 * entry back as UTF-32; the output stays untouched on every false return.
 */
#include "TavScaleformTranslator.h"

#include "TavString.h"
#include "TavTranslator.h"

#include <cstdio>

bool TavScaleformTranslator::Translate(std::u32string_view key, std::u32string* outText)
{
    if (key.size() < 4 || key.substr(0, 4) != U"TXT_")
        return false;
    const std::string narrow = platform::flashui::Utf32ToUtf8(key);
    // The limit counts UTF-8 bytes, so 1023 is the longest key looked up.
    if (narrow.size() >= kKeyCapacity) {
        std::fprintf(stderr, "TavScaleformTranslator: the key is too long: %.64s...\n", narrow.c_str());
        return false;
    }
    const TavTranslator::Entry* entry = TavTranslator::FindEntry(narrow.c_str());
    if (!entry || !entry->text)
        return false;
    *outText = platform::flashui::Utf8ToUtf32(std::string_view(entry->text->CStr(), entry->text->GetLength()));
    return true;
}
