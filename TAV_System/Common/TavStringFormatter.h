#pragma once

// The printf-style formatter of engine strings (TavStringT::Format, FormatV,
// Printf). The output replaces the string's text and is UTF-8.
//
// Directives ("%" then flags, width, precision, size, conversion):
//   " " "+"        a non-negative signed number gets " " / "+" in front
//   "0"            zero padding (pads the digits; the sign stands in front,
//                  so -42 with %05d gives -00042)
//   width, "."precision  decimal, at most 255; the precision applies to the
//                  floating directives only
//   "l", "ll", "I64"     64-bit integer argument ("I32" is a plain 32-bit one)
//   "h" + c / s    %hc appends the argument's low byte as it is; %hs is %s;
//                  any other "h" directive prints nothing and takes nothing
//   d i u x X      integers (hexadecimal: at most 8 digits for a 32-bit
//                  argument, 16 for a 64-bit one)
//   e E f g G      a double, printed at single precision (rounded to a float
//                  first); %f of a magnitude above 1e15 is written as %e
//   c C            a code point as UTF-8; a 0 argument ends the whole output
//   lc             a 32-bit code point as UTF-8
//   s              a UTF-8 C string (const char*); null gives "(null)"
//   S, ls          a 0-terminated string of 32-bit code points
//   T              an engine string (const TavStringT*) of any width,
//                  converted to UTF-8; null gives "(null)"
//   v, w           a pointer to 3 / 4 floats: "<x, y, z>", each as %g with the
//                  directive's zero padding, width and precision
//   %%             "%"
// Width, precision and flags do nothing for c, s, S and T. Any other
// character in a directive ("-", "#", "*", "n", "p", ...) is a programming
// error and stops the process. A format that ends inside a directive ends the
// output there.

#include <cstdint>

// The state of one directive, reset at each "%".
struct TavFormatState {
    static constexpr uint32_t kMaxWidth = 255;
    static constexpr uint32_t kMaxDigits = 32;
    // Widest integer text: the width, or 32 digits and a sign.
    static constexpr uint32_t kMaxIntegerText = kMaxWidth + 2;

    uint32_t base = 10;
    uint32_t width = 0;
    uint32_t digitLimit = kMaxDigits;
    bool zeroPad = false;
    bool upperCase = false;
    bool isSigned = false;
    bool is64Bit = false;
    bool plus = false;
    bool space = false;
    bool precisionGiven = false;
    uint32_t precision = 0;
};
