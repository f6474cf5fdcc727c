#pragma once

// Upper-cases an engine string in place: a-z, and the Latin-1 small letters
// U+00E0-U+00F6 and U+00F8-U+00FE (the division sign U+00F7 and U+00FF stay);
// every other character is left as it is. The mirror of TavStringT::ToLower.
// The result is width 1 (UTF-8).

class TavStringT;

void StringToUpper(TavStringT& text);
