/*
 * Turns a printf-style format and its arguments into UTF-8 text in an engine string, and turns
 * single integers into text. FormatV and Printf both lead to Format, which walks the format byte
 * by byte, collects one directive's flags in a fresh TavFormatState, and hands the argument to the
 * converter for its type. Converters append to a local work string or, for integers, fill a stack
 * buffer that Format then appends. The target string is overwritten only after the walk ends, so
 * arguments may point into its own old text.
 */
#include "TavStringFormatter.h"

#include "TavAssert.h"
#include "TavString.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Appends grow a string to exactly the length needed, so starting with this room spares typical
// output a reallocation on each piece. Longer output still grows past it.
constexpr uint32_t kWorkReserve = 256;

// Adds a decimal digit to a width or precision, saturating at the maximum so
// that a long digit run cannot wrap.
uint32_t AddDigit(uint32_t value, char digit)
{
    // The incoming value is at most 255, so the product stays below 2560 and cannot overflow. For
    // "300", 30 * 10 + 0 gives 300, which is stored as 255.
    const uint32_t next = value * 10 + uint32_t(digit - '0');
    return next > TavFormatState::kMaxWidth ? TavFormatState::kMaxWidth : next;
}

// A double rounded to single precision, as the engine prints floats; values
// beyond the float range become infinities rather than an undefined cast.
double ToSinglePrecision(double value)
{
    if (std::isnan(value))
        return value;
    // The cut-off lies about half a float step above FLT_MAX, where rounding to nearest switches
    // from FLT_MAX to infinity. So 3.5e38 becomes infinity, while a double barely above FLT_MAX
    // stays FLT_MAX. The negative side mirrors this.
    if (value > FLT_MAX)
        return value >= double(FLT_MAX) + double(FLT_MAX) * FLT_EPSILON / 4 ? INFINITY : double(FLT_MAX);
    if (value < -FLT_MAX)
        return value <= -(double(FLT_MAX) + double(FLT_MAX) * FLT_EPSILON / 4) ? -INFINITY : -double(FLT_MAX);
    // The round trip drops the digits a float cannot hold: 0.1 printed with %.10f gives
    // 0.1000000015.
    return double(float(value));
}

// Rebuilds a small C format from the parsed state and lets snprintf do the conversion. Width 8
// with zero padding, precision 3 and 'f' gives "%08.3f".
void AppendFloat(TavStringT& work, double value, char conversion, const TavFormatState& state)
{
    value = ToSinglePrecision(value);
    // Keeps the integer part of %f to 16 digits at most: 1e16 prints as 1.000000e+16. Width and
    // precision still apply after the switch.
    if (conversion == 'f' && (std::fabs(value) > 1e15 || std::isnan(value)))
        conversion = 'e';
    // "%" "0"? width? ("." precision)? conversion: width and precision are
    // at most 255, so the format fits in 16 bytes.
    char format[16];
    int n = 0;
    format[n++] = '%';
    if (state.zeroPad)
        format[n++] = '0';
    if (state.width)
        n += snprintf(format + n, sizeof(format) - size_t(n), "%u", state.width);
    // The flag, not the value, decides, because precision 0 is meaningful: %.0f prints no
    // decimals, while plain %f must fall back to the C default of six.
    if (state.precisionGiven)
        n += snprintf(format + n, sizeof(format) - size_t(n), ".%u", state.precision);
    format[n++] = conversion;
    format[n] = 0;
    // Widest text: a sign, 39 integer digits of FLT_MAX, a point and 255
    // decimals, or a 255-wide field.
    char text[320];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int written = snprintf(text, sizeof(text), format, value);
#pragma GCC diagnostic pop
    // snprintf answers a negative number on failure, in which case nothing is appended. Otherwise
    // it answers the full length wanted, even when that did not fit, so the count is capped at the
    // 319 characters text can hold.
    if (written > 0)
        work.AppendBytes(text, uint32_t(written) < sizeof(text) ? uint32_t(written) : uint32_t(sizeof(text) - 1));
}

void AppendVector(TavStringT& work, const float* values, uint32_t count, const TavFormatState& state)
{
    if (!values) {
        work.AppendCString("(null)");
        return;
    }
    work.AppendByte('<');
    for (uint32_t i = 0; i < count; ++i) {
        if (i)
            work.AppendCString(", ");
        // The state applies to each component separately, not to the whole vector: %6.2v of 1,
        // 2.5, 3 gives "<     1,   2.5,     3>".
        AppendFloat(work, values[i], 'g', state);
    }
    work.AppendByte('>');
}

} // namespace

// Digits are produced lowest first into a scratch array and copied out backwards after the sign
// and padding. The base must lie between 2 and 16, since it is a divisor and the digit table has
// 16 entries.
int32_t TavStringT::FormatInteger(char* out, uint64_t value, const TavFormatState& state)
{
    const bool negative = state.isSigned && int64_t(value) < 0;
    // Negating in unsigned arithmetic also covers the most negative value: INT64_MIN gives 2^63,
    // which a signed negation could not represent.
    uint64_t magnitude = negative ? ~value + 1 : value;
    const char* digits = state.upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[TavFormatState::kMaxDigits];
    uint32_t count = 0;
    const uint32_t limit = state.digitLimit < TavFormatState::kMaxDigits ? state.digitLimit : TavFormatState::kMaxDigits;
    // The body runs once even for 0, so zero prints as "0". The limit keeps the array in bounds;
    // if it is reached first, the high digits are dropped.
    do {
        reversed[count++] = digits[magnitude % state.base];
        magnitude /= state.base;
    } while (count < limit && magnitude != 0);
    // The width counts digits here, without the sign: -42 with width 5 becomes 00042, then -00042.
    // With width 40 the array stops at 32 digits, and the padding below adds the other 7 zeros
    // after the sign.
    if (state.zeroPad)
        while (count < state.width && count < limit)
            reversed[count++] = '0';

    char sign = 0;
    if (state.isSigned)
        sign = negative ? '-' : state.plus ? '+' : state.space ? ' ' : 0;
    const uint32_t textLength = count + (sign ? 1 : 0);
    const uint32_t padding = state.width > textLength ? state.width - textLength : 0;

    uint32_t n = 0;
    if (state.zeroPad) {
        // Beyond the 32 digit positions the zeros go between the sign and
        // the digits, where a reader expects them.
        if (sign)
            out[n++] = sign;
        for (uint32_t i = 0; i < padding; ++i)
            out[n++] = '0';
    } else {
        for (uint32_t i = 0; i < padding; ++i)
            out[n++] = ' ';
        if (sign)
            out[n++] = sign;
    }
    while (count)
        out[n++] = reversed[--count];
    return int32_t(n);
}

int32_t TavStringT::IntegerToText(char* buffer, int64_t value, uint32_t base)
{
    TavFormatState state;
    state.base = base;
    state.isSigned = true;
    state.is64Bit = true;
    // Width stays 0, so the longest text is a sign and 32 digits. With the terminator written
    // below, that fills the 34 bytes the caller must provide.
    const int32_t n = FormatInteger(buffer, uint64_t(value), state);
    buffer[n] = 0;
    return n;
}

void TavStringT::AppendFormatArgument(TavStringT& work, const char* argument)
{
    work.AppendCString(argument ? argument : "(null)");
}

void TavStringT::AppendFormatWideArgument(TavStringT& work, const uint32_t* argument)
{
    if (!argument) {
        work.AppendCString("(null)");
        return;
    }
    for (; *argument; ++argument)
        work.AppendCodePoint(*argument);
}

void TavStringT::AppendFormatStringArgument(TavStringT& work, const TavStringT* argument)
{
    if (!argument) {
        work.AppendCString("(null)");
        return;
    }
    // The work string is width 1, so wider text goes through a temporary. The caller's string is
    // only read. In widths 2 and 4 a 0 unit inside the text ends it early.
    TavStringT converted;
    switch (argument->GetWidth()) {
    case 1:
        converted.AssignConvertLatin1(*argument, -1);
        break;
    case 2:
        converted.AssignUtf16(argument->Data16(), int32_t(argument->GetLength()));
        break;
    default:
        converted.AssignUtf32(argument->Data32(), int32_t(argument->GetLength()));
        break;
    }
    work.AppendString(converted);
}

int32_t TavStringT::Format(const char* format, va_list arguments)
{
    va_list args;
    // Arguments are consumed from a copy, so the caller's list is not advanced and its owner still
    // ends it.
    va_copy(args, arguments);
    TavStringT work;
    work.Reserve(kWorkReserve);

    const char* p = format ? format : "";
    bool stop = false;
    while (*p && !stop) {
        if (*p != '%') {
            // Copy the run of literal text up to the next directive.
            const char* run = p;
            // Bytes of multi-byte UTF-8 sequences are 0x80 or above and cannot be mistaken for
            // '%', so a byte scan never splits a character.
            while (*p && *p != '%')
                ++p;
            work.AppendBytes(run, uint32_t(p - run));
            continue;
        }
        ++p;
        TavFormatState state;
        bool inPrecision = false;
        bool done = false;
        while (!done) {
            const char c = *p;
            // p is left on the terminator, so neither loop reads beyond the format. Text gathered
            // so far is kept.
            if (c == 0) {
                stop = true;
                break;
            }
            ++p;
            switch (c) {
            case '%':
                work.AppendByte('%');
                done = true;
                break;
            case ' ':
                state.space = true;
                break;
            case '+':
                state.plus = true;
                break;
            case '.':
                inPrecision = true;
                state.precisionGiven = true;
                state.precision = 0;
                break;
            case '0':
                // A 0 is a flag only before any width digit: %05d sets zero padding and width 5,
                // whereas in %10d the 0 extends width 1 to 10.
                if (inPrecision)
                    state.precision = AddDigit(state.precision, c);
                else if (state.width == 0)
                    state.zeroPad = true;
                else
                    state.width = AddDigit(state.width, c);
                break;
            case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
                if (inPrecision)
                    state.precision = AddDigit(state.precision, c);
                else
                    state.width = AddDigit(state.width, c);
                break;
            case 'I':
                if (p[0] == '6' && p[1] == '4')
                    state.is64Bit = true;
                // "I" and the two characters after it, never past the end.
                for (int i = 0; i < 2 && *p; ++i)
                    ++p;
                break;
            case 'l':
                if (*p == 'c') {
                    ++p;
                    const uint32_t codePoint = va_arg(args, uint32_t);
                    // Unlike %c, a 0 here only adds nothing; the rest of the format is still
                    // processed.
                    if (codePoint)
                        work.AppendCodePoint(codePoint);
                    done = true;
                } else if (*p == 's') {
                    ++p;
                    AppendFormatWideArgument(work, va_arg(args, const uint32_t*));
                    done = true;
                } else {
                    state.is64Bit = true;
                }
                break;
            case 'h':
                if (*p == 'c') {
                    ++p;
                    work.AppendByte(uint8_t(va_arg(args, int)));
                } else if (*p == 's') {
                    ++p;
                    AppendFormatArgument(work, va_arg(args, const char*));
                } else if (*p) {
                    // Swallows the conversion character, so the 'd' of %hd does not appear as
                    // literal text. The test on *p keeps p from passing the terminator.
                    ++p;
                }
                done = true;
                break;
            case 'c':
            case 'C': {
                const int32_t value = va_arg(args, int32_t);
                if (value == 0) {
                    stop = true;
                } else {
                    // A negative value is taken as a sign-extended char and cut to its low byte:
                    // -23 becomes 0xE9, written as the two UTF-8 bytes of U+00E9.
                    work.AppendCodePoint(value < 0 ? uint32_t(value) & 0xFF : uint32_t(value));
                }
                done = true;
                break;
            }
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X': {
                state.isSigned = c == 'd' || c == 'i';
                if (c == 'x' || c == 'X') {
                    state.base = 16;
                    state.upperCase = c == 'X';
                    state.digitLimit = state.is64Bit ? 16 : 8;
                }
                uint64_t value;
                if (state.is64Bit)
                    value = va_arg(args, uint64_t);
                else if (state.isSigned)
                    value = uint64_t(int64_t(va_arg(args, int32_t)));
                else
                    value = va_arg(args, uint32_t);
                char text[TavFormatState::kMaxIntegerText];
                const int32_t n = FormatInteger(text, value, state);
                work.AppendBytes(text, uint32_t(n));
                done = true;
                break;
            }
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G':
                AppendFloat(work, va_arg(args, double), c, state);
                done = true;
                break;
            case 's':
                AppendFormatArgument(work, va_arg(args, const char*));
                done = true;
                break;
            case 'S':
                AppendFormatWideArgument(work, va_arg(args, const uint32_t*));
                done = true;
                break;
            case 'T':
                AppendFormatStringArgument(work, va_arg(args, const TavStringT*));
                done = true;
                break;
            case 'v':
                AppendVector(work, va_arg(args, const float*), 3, state);
                done = true;
                break;
            case 'w':
                AppendVector(work, va_arg(args, const float*), 4, state);
                done = true;
                break;
            default:
                TAV_FATAL("unknown directive character '%c' in format \"%s\"", c, format);
            }
        }
    }
    va_end(args);

    // Prepare may replace this string's buffer, so it has to come after the last argument is read;
    // s.Printf("%s!", s.CStr()) depends on that order.
    Prepare(work.m_length, 1);
    std::memcpy(m_buffer, work.m_buffer, work.m_length);
    m_length = work.m_length;
    m_charCount = work.m_charCount;
    Terminate();
    // Counts code points, not bytes: a lone U+00E9 answers 1 although the length is 2. Use
    // GetLength for a byte size.
    return int32_t(m_charCount);
}

int32_t TavStringT::FormatV(const char* format, va_list arguments)
{
    return Format(format, arguments);
}

int32_t TavStringT::Printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int32_t count = Format(format, arguments);
    va_end(arguments);
    return count;
}
