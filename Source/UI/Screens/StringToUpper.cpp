/*
 * Upper-cases pure ASCII text directly in its buffer, and other text by way of UTF-32 code points.
 */
#include "StringToUpper.h"

#include "TavString.h"

#include <cstdint>
#include <vector>

void StringToUpper(TavStringT& text)
{
    if (text.GetWidth() != 1 || text.IsEmpty())
        return;
    char* bytes = const_cast<char*>(static_cast<const char*>(text.GetBuffer()));
    if (text.GetLength() == text.GetCharCount()) {
        // All one-byte characters: only a-z can change.
        for (uint32_t i = 0; i < text.GetLength(); ++i)
            if (bytes[i] >= 'a' && bytes[i] <= 'z')
                bytes[i] = static_cast<char>(bytes[i] - 32);
        return;
    }
    TavStringT wide;
    wide.AssignFromUtf8(text, -1);
    std::vector<uint32_t> points(wide.Data32(), wide.Data32() + wide.GetCharCount());
    // Each capital lies 32 below its small letter: U+00E9 becomes U+00C9.
    for (uint32_t& c : points)
        if ((c >= 0x61 && c <= 0x7A) || (c >= 0xE0 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFE))
            c -= 32;
    // The call below passes -1 instead of a length, so a zero must end the text.
    points.push_back(0);
    text.AssignUtf32(points.data(), -1);
}
