/*
 * Runs the string class's Printf against two kinds of expectation: the C library's snprintf where
 * both should agree, and literal text where the engine's directives behave differently. Each table
 * row stores its value in wide form plus a Kind, which picks the type the value is cast to before
 * the variadic call. Further tests cover vectors, engine strings, wide text, cut-off formats,
 * fixed target buffers and the integer converter. The last test expects the process to stop on a
 * directive the engine does not know.
 */
#include "TavStringFormatter.h"

#include "TavString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Builds the result from the recorded length, not from the terminator, so a length that disagrees
// with the text fails the comparison.
std::string Bytes(const TavStringT& s) { return std::string(s.CStr(), s.GetLength()); }

// Picks the argument type sent through the ellipsis. It must match what the directive reads,
// because a variadic call converts nothing to fit the format.
enum class Kind { Int32, UInt32, Int64, Double };

struct PrintfCase {
    const char* ours;   // the engine's directive
    const char* theirs; // the C library's directive for the same argument
    Kind kind;
    // Read by the integer kinds; Kind::Double reads real instead. 64 bits hold each integer row
    // without loss, for example 4294967295 for %u.
    int64_t integer;
    double real;
};

// The engine prints floats at single precision, so the C library is given
// the same value rounded to a float.
std::string Reference(const PrintfCase& c)
{
    // The widest row asks for 40 characters, so snprintf never truncates the reference text.
    char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    switch (c.kind) {
    case Kind::Int32:
        snprintf(text, sizeof(text), c.theirs, int32_t(c.integer));
        break;
    case Kind::UInt32:
        snprintf(text, sizeof(text), c.theirs, uint32_t(c.integer));
        break;
    case Kind::Int64:
        snprintf(text, sizeof(text), c.theirs, static_cast<long long>(c.integer));
        break;
    case Kind::Double:
        // For 0.1 with %.9f the rounded value gives 0.100000001, where the unrounded double would
        // give 0.100000000.
        snprintf(text, sizeof(text), c.theirs, double(float(c.real)));
        break;
    }
#pragma GCC diagnostic pop
    return text;
}

std::string Ours(const PrintfCase& c)
{
    TavStringT s;
    switch (c.kind) {
    case Kind::Int32:
        s.Printf(c.ours, int32_t(c.integer));
        break;
    case Kind::UInt32:
        s.Printf(c.ours, uint32_t(c.integer));
        break;
    case Kind::Int64:
        s.Printf(c.ours, static_cast<long long>(c.integer));
        break;
    case Kind::Double:
        // The value goes in unrounded: reducing it to single precision is the formatter's own
        // work, and the comparison with Reference depends on it.
        s.Printf(c.ours, c.real);
        break;
    }
    return Bytes(s);
}

// The two directives differ where the engine has its own spelling: its %ld reads a 64-bit
// argument, so the reference uses %lld, and the I64 and I32 prefixes are replaced by standard
// forms. The %llu row passes -1 to get the largest unsigned value, 18446744073709551615. The last
// row uses no argument at all; the one passed is simply ignored.
const PrintfCase kAgreeWithPrintf[] = {
    {"%d", "%d", Kind::Int32, 0, 0},
    {"%d", "%d", Kind::Int32, 42, 0},
    {"%i", "%i", Kind::Int32, -42, 0},
    {"%d", "%d", Kind::Int32, INT32_MIN, 0},
    {"%d", "%d", Kind::Int32, INT32_MAX, 0},
    {"%5d", "%5d", Kind::Int32, 42, 0},
    {"%5d", "%5d", Kind::Int32, -42, 0},
    {"%05d", "%05d", Kind::Int32, 42, 0},
    {"%+d", "%+d", Kind::Int32, 7, 0},
    {"%+d", "%+d", Kind::Int32, -7, 0},
    {"% d", "% d", Kind::Int32, 7, 0},
    {"%+5d", "%+5d", Kind::Int32, 7, 0},
    {"%12d", "%12d", Kind::Int32, 123, 0},
    {"%040d", "%040d", Kind::Int32, -5, 0},
    {"%40d", "%40d", Kind::Int32, 5, 0},
    {"%u", "%u", Kind::UInt32, 4294967295LL, 0},
    {"%+u", "%+u", Kind::UInt32, 5, 0},
    {"%x", "%x", Kind::Int32, 255, 0},
    {"%08x", "%08x", Kind::Int32, 255, 0},
    {"%X", "%X", Kind::Int32, 0xBEEF, 0},
    {"%x", "%x", Kind::Int32, -1, 0},
    {"%4x", "%4x", Kind::Int32, 10, 0},
    {"%ld", "%lld", Kind::Int64, INT64_MIN, 0},
    {"%lld", "%lld", Kind::Int64, INT64_MAX, 0},
    {"%llx", "%llx", Kind::Int64, 0x0123456789ABCDEFLL, 0},
    {"%016llX", "%016llX", Kind::Int64, 0xABCDLL, 0},
    {"%llu", "%llu", Kind::Int64, -1, 0},
    {"%I64d", "%lld", Kind::Int64, -1234567890123LL, 0},
    {"%I64x", "%llx", Kind::Int64, 0x1234567890LL, 0},
    {"%I32d", "%d", Kind::Int32, -99, 0},
    {"%f", "%f", Kind::Double, 0, 1.5},
    {"%.2f", "%.2f", Kind::Double, 0, 3.14159},
    {"%.0f", "%.0f", Kind::Double, 0, 2.5},
    {"%8.3f", "%8.3f", Kind::Double, 0, -1.25},
    {"%08.3f", "%08.3f", Kind::Double, 0, -1.25},
    {"%12.10f", "%12.10f", Kind::Double, 0, 0.1},
    {"%.9f", "%.9f", Kind::Double, 0, 0.1},
    {"%f", "%f", Kind::Double, 0, 1e15},
    {"%f", "%f", Kind::Double, 0, -0.0},
    {"%e", "%e", Kind::Double, 0, 12345.678},
    {"%E", "%E", Kind::Double, 0, 1e-30},
    {"%.3e", "%.3e", Kind::Double, 0, -0.000123},
    {"%015.4e", "%015.4e", Kind::Double, 0, 6.02e23},
    {"%e", "%e", Kind::Double, 0, 0.0},
    {"%g", "%g", Kind::Double, 0, 0.0001},
    {"%g", "%g", Kind::Double, 0, 0.00001},
    {"%g", "%g", Kind::Double, 0, 123456},
    {"%g", "%g", Kind::Double, 0, 1234567},
    {"%g", "%g", Kind::Double, 0, 100000},
    {"%g", "%g", Kind::Double, 0, 0.0},
    {"%g", "%g", Kind::Double, 0, -0.0},
    {"%G", "%G", Kind::Double, 0, 1e-10},
    {"%.12g", "%.12g", Kind::Double, 0, 1.0 / 3.0},
    {"%10g", "%10g", Kind::Double, 0, 2.5},
    {"%g", "%g", Kind::Double, 0, INFINITY},
    {"%g", "%g", Kind::Double, 0, -INFINITY},
    {"%f", "%f", Kind::Double, 0, NAN},
    {"%g", "%g", Kind::Double, 0, 3.4028234e38},
    {"%g", "%g", Kind::Double, 0, 1.4e-45},
    {"%c", "%c", Kind::Int32, 'A', 0},
    {"[%%]", "[%%]", Kind::Int32, 0, 0},
};

} // namespace

TEST(TavStringFormatterTests, DirectivesAgreeWithTheCLibrary)
{
    for (const PrintfCase& c : kAgreeWithPrintf) {
        // The rows share one assertion, so the directive is printed to tell which of them failed.
        EXPECT_EQ(Ours(c), Reference(c)) << c.ours;
    }
}

TEST(TavStringFormatterTests, EngineDirectivesThatDifferFromTheCLibrary)
{
    struct Case {
        const char* ours;
        Kind kind;
        int64_t integer;
        double real;
        const char* expected;
    };
    // In the first row the width of five covers the digits alone, so -42 becomes a sign plus
    // 00042, six characters, where C would give -0042. For the same reason "% 04d" of 3 gives a
    // space and four digits. In the %c row, -23 is 0xFFFFFFE9 as 32 bits and its low byte E9 is
    // the code point. With %hc, 0x141 is likewise cut to 0x41, the letter A.
    const Case cases[] = {
        // Zero padding pads the digits; the sign stands in front.
        {"%05d", Kind::Int32, -42, 0, "-00042"},
        {"%+05d", Kind::Int32, 42, 0, "+00042"},
        {"% 04d", Kind::Int32, 3, 0, " 0003"},
        // Precision does nothing for integers.
        {"%.3d", Kind::Int32, 5, 0, "5"},
        // Floats ignore "+" and " ".
        {"%+f", Kind::Double, 0, 1.5, "1.500000"},
        // %f above 1e15 is written in exponent form.
        {"%f", Kind::Double, 0, 2e15, "2.000000e+15"},
        {"%f", Kind::Double, 0, -3e20, "-3.000000e+20"},
        // A code point is appended as UTF-8.
        {"%c", Kind::Int32, 0xE9, 0, "\xC3\xA9"},
        {"%c", Kind::Int32, -23, 0, "\xC3\xA9"}, // low byte 0xE9
        {"%C", Kind::Int32, 0x20AC, 0, "\xE2\x82\xAC"},
        {"%lc", Kind::Int32, 0x1F600, 0, "\xF0\x9F\x98\x80"},
        {"%hc", Kind::Int32, 0x141, 0, "A"},
        // 64-bit hexadecimal keeps 16 digits, 32-bit only the low 8.
        {"%x", Kind::Int64, 0x1122334455667788LL, 0, "55667788"},
    };
    for (const Case& c : cases) {
        TavStringT s;
        switch (c.kind) {
        case Kind::Int32:
            s.Printf(c.ours, int32_t(c.integer));
            break;
        case Kind::Int64:
            s.Printf(c.ours, static_cast<long long>(c.integer));
            break;
        // Kind::Double arrives here. The table has no UInt32 row; one would be formatted from
        // real, so it would need its own case first.
        default:
            s.Printf(c.ours, c.real);
            break;
        }
        EXPECT_EQ(Bytes(s), c.expected) << c.ours;
    }
}

TEST(TavStringFormatterTests, WidthAndPrecisionAboveNine)
{
    TavStringT s;
    s.Printf("[%20.12f]", 0.5);
    // 0.5 with twelve decimals takes 14 characters, so a width of 20 adds six spaces.
    EXPECT_EQ(Bytes(s), "[      0.500000000000]");
    // Widths saturate at 255 instead of wrapping.
    s.Printf("%300d", 1);
    // Wrapped to eight bits, 300 would become 44, so a length of 255 proves the clamp.
    EXPECT_EQ(s.GetLength(), 255u);
    s.Printf("%.999f", 1.0);
    EXPECT_EQ(s.GetLength(), 257u); // "1." and 255 decimals
    s.Printf("%0300d", -1);
    EXPECT_EQ(s.GetLength(), 255u);
    EXPECT_EQ(s.CStr()[0], '-');
    // The text is the sign, 253 zeros and the 1. Here the sign lies within the 255 characters,
    // while %05d of -42 above puts it in front of five full digits.
    EXPECT_EQ(s.CStr()[254], '1');
}

TEST(TavStringFormatterTests, CharacterZeroEndsTheOutput)
{
    TavStringT s;
    // The return value counts the characters written before the zero. The zero ends the
    // formatting, so neither "de" nor the 5 reaches the string.
    EXPECT_EQ(s.Printf("ab%cde%d", 0, 5), 2);
    EXPECT_EQ(Bytes(s), "ab");
}

TEST(TavStringFormatterTests, ShortDirectivesTakeNoArgument)
{
    TavStringT s;
    // %hd and %hx print nothing and leave the argument list alone, so the 5 is still there for %d.
    // If either of them took an argument, %d would read one that was never passed.
    s.Printf("[%hd|%hx|%d]", 5);
    EXPECT_EQ(Bytes(s), "[||5]");
    s.Printf("%hs/%s", "narrow", "plain");
    EXPECT_EQ(Bytes(s), "narrow/plain");
}

TEST(TavStringFormatterTests, FormatEndingInsideADirective)
{
    // The formats stop right after the percent sign or inside a width, size prefix or precision.
    // The unfinished directive must print nothing, must not run past the terminator, and must not
    // fetch an argument, since Printf is given none.
    const char* formats[] = {"abc%", "abc%5", "abc%I", "abc%I6", "abc%l", "abc%h", "abc%.3"};
    for (const char* format : formats) {
        TavStringT s;
        s.Printf(format);
        EXPECT_EQ(Bytes(s), "abc") << format;
    }
}

TEST(TavStringFormatterTests, Vectors)
{
    // %v reads three floats through a pointer and %w reads four, so the array must have at least
    // that many elements.
    const float v3[3] = {1.0f, 2.5f, -3.0f};
    const float v4[4] = {0.0f, 0.1f, 1e20f, -0.5f};
    TavStringT s;
    s.Printf("%v", v3);
    EXPECT_EQ(Bytes(s), "<1, 2.5, -3>");
    s.Printf("%.2v", v3);
    EXPECT_EQ(Bytes(s), "<1, 2.5, -3>");
    // Width applies to each component, not to the vector as a whole. Precision counts significant
    // digits as in %g, so 2.5 at precision 1 prints as 2.
    s.Printf("%5.1v", v3);
    EXPECT_EQ(Bytes(s), "<    1,     2,    -3>");
    s.Printf("%w", v4);
    EXPECT_EQ(Bytes(s), "<0, 0.1, 1e+20, -0.5>");
    s.Printf("v=%v w=%w", static_cast<const float*>(nullptr), static_cast<const float*>(nullptr));
    EXPECT_EQ(Bytes(s), "v=(null) w=(null)");
}

TEST(TavStringFormatterTests, CStringsAreNeverTakenForStringRecords)
{
    // Text that starts with the byte values of a string width is still text.
    const char starts1[] = "\x01" "abc";
    const char starts2[] = "\x02";
    const char starts4[] = "\x04xyz";
    TavStringT s;
    s.Printf("%s|%s|%s", starts1, starts2, starts4);
    // The literal is split after \x01 because a hex escape swallows all hex digits that follow,
    // and a, b and c are hex digits.
    EXPECT_EQ(Bytes(s), "\x01" "abc|\x02|\x04xyz");
    s.Printf("%s", static_cast<const char*>(nullptr));
    EXPECT_EQ(Bytes(s), "(null)");
    // Width does nothing for strings.
    s.Printf("[%10s]", "x");
    EXPECT_EQ(Bytes(s), "[x]");
    // UTF-8 C strings count code points.
    EXPECT_EQ(s.Printf("%s", "Caf\xC3\xA9"), 4);
}

TEST(TavStringFormatterTests, EngineStringsByDirective)
{
    TavStringT s;

    TavStringT cafe("Caf\xC3\xA9");
    s.Printf("[%T]", &cafe);
    EXPECT_EQ(Bytes(s), "[Caf\xC3\xA9]");
    EXPECT_EQ(s.GetCharCount(), 6u);

    // Single-byte text is converted to UTF-8.
    TavStringT latin;
    // E9 on its own is not valid UTF-8, so it is kept as one single-byte character, and %T turns
    // it into the two bytes C3 A9.
    latin.AssignCString("\xE9");
    ASSERT_EQ(latin.GetCharCount(), 1u);
    s.Printf("%T", &latin);
    EXPECT_EQ(Bytes(s), "\xC3\xA9");

    // UTF-8 built from raw appends and URL decoding is left alone.
    TavStringT appended;
    appended.AppendCString("\xC3\xA9t\xC3\xA9");
    TavStringT decoded;
    TavStringT encoded("%C3%BC");
    TavStringT::URLDecode(encoded, decoded);
    s.Printf("%T %T", &appended, &decoded);
    EXPECT_EQ(Bytes(s), "\xC3\xA9t\xC3\xA9 \xC3\xBC");

    // Wide strings are converted.
    TavStringT emoji("a\xF0\x9F\x98\x80");
    TavStringT wide16;
    wide16.AssignUtf16FromUtf8(emoji);
    TavStringT wide32;
    wide32.AssignFromUtf8(emoji, -1);
    // One directive serves strings of each width: the same two characters take three units in
    // wide16, two in wide32 and five bytes in the output.
    s.Printf("%T|%T|%T", &wide16, &wide32, static_cast<const TavStringT*>(nullptr));
    EXPECT_EQ(Bytes(s), "a\xF0\x9F\x98\x80|a\xF0\x9F\x98\x80|(null)");

    // A string may be formatted into itself.
    TavStringT self("x");
    // Both arguments point at the target, so the old text must stay readable until the second %T
    // has copied it.
    self.Printf("%T%T", &self, &self);
    EXPECT_EQ(Bytes(self), "xx");
}

TEST(TavStringFormatterTests, WideCStrings)
{
    // The elements are 32-bit code points ended by a zero, whatever size wchar_t has on the
    // platform.
    const uint32_t wide[] = {'h', 0xE9, 0x1F600, 0};
    TavStringT s;
    s.Printf("%S|%ls|%S", wide, wide, static_cast<const uint32_t*>(nullptr));
    EXPECT_EQ(Bytes(s), "h\xC3\xA9\xF0\x9F\x98\x80|h\xC3\xA9\xF0\x9F\x98\x80|(null)");
}

TEST(TavStringFormatterTests, LongOutputAndTargetBuffers)
{
    std::string expected;
    TavStringT s;
    std::string format;
    // The expected text follows i * 1000 for i from 0 to 99, and the argument list below must keep
    // the same values and the same number of them.
    for (int i = 0; i < 100; ++i) {
        format += "%d,";
        expected += std::to_string(i * 1000) + ",";
    }
    // 100 arguments through a va_list.
    s.Printf(format.c_str(), 0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000, 13000,
             14000, 15000, 16000, 17000, 18000, 19000, 20000, 21000, 22000, 23000, 24000, 25000, 26000, 27000, 28000,
             29000, 30000, 31000, 32000, 33000, 34000, 35000, 36000, 37000, 38000, 39000, 40000, 41000, 42000, 43000,
             44000, 45000, 46000, 47000, 48000, 49000, 50000, 51000, 52000, 53000, 54000, 55000, 56000, 57000, 58000,
             59000, 60000, 61000, 62000, 63000, 64000, 65000, 66000, 67000, 68000, 69000, 70000, 71000, 72000, 73000,
             74000, 75000, 76000, 77000, 78000, 79000, 80000, 81000, 82000, 83000, 84000, 85000, 86000, 87000, 88000,
             89000, 90000, 91000, 92000, 93000, 94000, 95000, 96000, 97000, 98000, 99000);
    EXPECT_EQ(Bytes(s), expected);
    // The text is 2 + 9 * 5 + 90 * 6 = 587 bytes long.
    EXPECT_GT(s.GetLength(), 256u);

    // Into a fixed buffer that is too small: the text moves to the pool.
    char fixed[8 + 2];
    TavStringT small;
    // The capacity of 8 leaves out the terminator and the guard unit, which is why the array has
    // ten bytes. Passing 10 would put the guard at index 11, outside the array.
    small.SetFixedBuffer(fixed, 8, 1);
    small.Printf("%d", 12345);
    EXPECT_EQ(small.GetBuffer(), static_cast<void*>(fixed));
    small.Printf("%s", "longer than eight");
    EXPECT_EQ(Bytes(small), "longer than eight");
    // Index 9 is capacity + 1, the guard unit. It still holds 3 after the 17-character text has
    // moved to the pool, so nothing ran over the end.
    EXPECT_EQ(fixed[9], 3);
}

TEST(TavStringFormatterTests, IntegerConverter)
{
    char buffer[40];
    // The returned length counts the sign but not the terminator.
    EXPECT_EQ(TavStringT::IntegerToText(buffer, -1234, 10), 5);
    EXPECT_STREQ(buffer, "-1234");
    // INT64_MIN has no positive counterpart in 64 signed bits, so a converter that simply negated
    // its input would overflow here.
    TavStringT::IntegerToText(buffer, INT64_MIN, 10);
    EXPECT_STREQ(buffer, "-9223372036854775808");
    TavStringT::IntegerToText(buffer, 0, 10);
    EXPECT_STREQ(buffer, "0");

    TavFormatState state;
    state.base = 16;
    // The limit keeps the low four hex digits of 0xABCDEF, cdef, and zero padding then fills the
    // width of eight.
    state.digitLimit = 4;
    state.width = 8;
    state.zeroPad = true;
    char out[TavFormatState::kMaxIntegerText];
    const int32_t n = TavStringT::FormatInteger(out, 0xABCDEF, state);
    EXPECT_EQ(std::string(out, size_t(n)), "0000cdef");
}

TEST(TavStringFormatterDeathTest, UnknownDirectivesStop)
{
    // This style runs the test binary again for each death check instead of continuing in a forked
    // copy, which could hang on a lock held by another thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* formats[] = {"%-5d", "%#x", "%*d", "%n", "%p", "%F"};
    for (const char* format : formats) {
        TavStringT s;
        // The statement runs in a child process, so the loop survives each stop. All of these
        // directives are valid in C, but the engine rejects them.
        EXPECT_DEATH(s.Printf(format, 1), "unknown directive character") << format;
    }
}
