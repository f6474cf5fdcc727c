/*
 * Writes prices for a small fixed table of store regions. FindPriceLocale copies a table row into
 * a PriceLocale, and FormatPrice combines that with an amount in minor units, using GroupedDigits
 * for the part before the fraction.
 */
#include "StoreKit.h"

namespace platform::store {

namespace {

// The currency sign of the patterns (U+00A4 in UTF-8).
constexpr const char* kCurrencySign = "\xC2\xA4";

// The separators are single bytes, so a grouping sign that needs several bytes in UTF-8 does not
// fit here.
struct KnownLocale {
    const char* identifier;
    const char* code;
    const char* symbol;
    const char* format;
    char decimalSeparator;
    char groupingSeparator;
    int32_t fractionDigits;
};

constexpr KnownLocale kLocales[] = {
    {"en_US", "USD", "$", "\xC2\xA4#,##0.00", '.', ',', 2},
    {"en_GB", "GBP", "\xC2\xA3", "\xC2\xA4#,##0.00", '.', ',', 2},
    {"de_DE", "EUR", "\xE2\x82\xAC", "#,##0.00 \xC2\xA4", ',', '.', 2},
    {"fr_FR", "EUR", "\xE2\x82\xAC", "#,##0.00 \xC2\xA4", ',', ' ', 2},
    {"ja_JP", "JPY", "\xC2\xA5", "\xC2\xA4#,##0", '.', ',', 0},
};

std::string GroupedDigits(uint64_t value, char grouping)
{
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits left are a multiple of three: 1234567 has 6 left at
        // index 1 and 3 left at index 4, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += grouping;
        out += digits[i];
    }
    return out;
}

} // namespace

bool FindPriceLocale(const std::string& identifier, PriceLocale& out)
{
    for (const KnownLocale& known : kLocales) {
        if (identifier != known.identifier)
            continue;
        out.identifier = known.identifier;
        out.currencyCode = known.code;
        out.currencySymbol = known.symbol;
        out.positiveFormat = known.format;
        out.decimalSeparator = known.decimalSeparator;
        out.groupingSeparator = known.groupingSeparator;
        out.fractionDigits = known.fractionDigits;
        return true;
    }
    return false;
}

// A negative amount is written as zero. In de_DE 123456 gives 1.234,56 followed by a space and the
// euro sign. A symbol that is empty but not null writes no sign at all.
std::string FormatPrice(int64_t minorUnits, const PriceLocale& locale, const std::string* symbol)
{
    const uint64_t amount = minorUnits < 0 ? 0 : static_cast<uint64_t>(minorUnits);
    uint64_t scale = 1;
    for (int32_t i = 0; i < locale.fractionDigits; ++i)
        scale *= 10;
    std::string number = GroupedDigits(amount / scale, locale.groupingSeparator);
    if (locale.fractionDigits > 0) {
        std::string fraction = std::to_string(amount % scale);
        // Pads on the left, so 5 cents become "05" and not "5". The remainder is below `scale`, so
        // it has at most fractionDigits digits and the subtraction cannot wrap.
        fraction.insert(0, static_cast<size_t>(locale.fractionDigits) - fraction.size(), '0');
        number += locale.decimalSeparator;
        number += fraction;
    }
    const std::string& sign = symbol ? *symbol : locale.currencySymbol;
    std::string out;
    const std::string& format = locale.positiveFormat;
    bool numberWritten = false;
    for (size_t i = 0; i < format.size();) {
        if (format.compare(i, 2, kCurrencySign) == 0) {
            out += sign;
            i += 2;
        } else if (format[i] == '#' || format[i] == '0' || format[i] == ',' || format[i] == '.') {
            // The whole number goes out at the first pattern character; the rest of "#,##0.00" is
            // skipped.
            if (!numberWritten)
                out += number;
            numberWritten = true;
            ++i;
        } else {
            out += format[i++];
        }
    }
    return out;
}

} // namespace platform::store
