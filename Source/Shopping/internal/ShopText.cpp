/*
 * Turns attribute texts into booleans and numbers that fit their fields, without an error result.
 * Texts with fractions go through Number, and the double it gives is then narrowed by Unsigned,
 * Signed or NonNegative; Single does both steps itself. Integer parses separately and does not
 * accept fractions or exponents. The functions keep no state, and a null text reads as false or 0.
 */
#include "internal/ShopText.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace shoptext {

bool IsTrue(const char* text)
{
    static const char kTrue[] = "true";
    if (!text)
        return false;
    size_t i = 0;
    for (; kTrue[i]; ++i) {
        // A shorter text stops here, since its terminating zero differs from the expected letter,
        // so nothing past its end is read.
        if (std::tolower(static_cast<unsigned char>(text[i])) != kTrue[i])
            return false;
    }
    // Rejects longer texts such as "trues".
    return text[i] == '\0';
}

double Number(const char* text)
{
    if (!text)
        return 0.0;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
    // Plain decimal only: strtod would also take hexadecimal, "inf" and "nan".
    if (!std::isdigit(static_cast<unsigned char>(*digits)) &&
        !(*digits == '.' && std::isdigit(static_cast<unsigned char>(digits[1]))))
        return 0.0;
    // strtod would read "0x10" as 16; here it gives 0.
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        return 0.0;
    char* end = nullptr;
    const double value = std::strtod(p, &end);
    // An exponent too large for a double, as in "1e999", makes strtod return infinity, which
    // becomes 0.
    return end != p && std::isfinite(value) ? value : 0.0;
}

float Single(const char* text)
{
    const double value = Number(text);
    // Checked before the cast, because converting a double outside float's range is undefined:
    // "1e39" gives 0.
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return 0.0f;
    return static_cast<float>(value);
}

uint32_t Unsigned(double value)
{
    // Written as a negated comparison so that NaN also lands here.
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

int32_t Signed(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

int32_t NonNegative(double value)
{
    const uint32_t reading = Unsigned(value);
    // 3000000000 fits the unsigned reading but not int32, so it becomes 2147483647.
    return reading > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                                : static_cast<int32_t>(reading);
}

int32_t Integer(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t value = 0;
    // The negative bound is one larger, 2147483648, so that INT32_MIN itself can be read.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : static_cast<int64_t>(std::numeric_limits<int32_t>::max());
    while (*p >= '0' && *p <= '9') {
        // As value never exceeds the limit before this step, the product stays far inside int64
        // however many digits follow.
        value = value * 10 + (*p++ - '0');
        if (value > limit)
            value = limit; // keep reading the digits, held at the bound
    }
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace shoptext
