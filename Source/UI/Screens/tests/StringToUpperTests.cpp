/*
 * Runs StringToUpper in place on UTF-8 text and compares the bytes: ASCII letters and two-byte
 * Latin-1 letters drop by 0x20 to their capitals, while digits, the division sign, U+00FF,
 * characters beyond Latin-1 and an empty string stay unchanged.
 */
#include "StringToUpper.h"

#include "TavString.h"

#include <gtest/gtest.h>

namespace {

TEST(StringToUpper, LettersOfLatinOneRiseTheRestStays)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"abc", "ABC"},
        {"a1-B_z", "A1-B_Z"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},            // U+00E9 -> U+00C9
        {"\xC3\xB7\xC3\xBF", "\xC3\xB7\xC3\xBF"},              // U+00F7 and U+00FF stay
        {"\xC3\xA0\xC3\xB6\xC3\xB8\xC3\xBE", "\xC3\x80\xC3\x96\xC3\x98\xC3\x9E"},
        {"x\xE2\x82\xAC", "X\xE2\x82\xAC"},                    // beyond Latin-1 stays
        {"", ""},
    };
    for (const Case& c : cases) {
        TavStringT text(c.in);
        StringToUpper(text);
        EXPECT_STREQ(text.CStr(), c.out) << c.in;
    }
}

} // namespace
