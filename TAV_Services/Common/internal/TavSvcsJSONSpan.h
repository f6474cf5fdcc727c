#pragma once

// Finds the bytes of a top-level member's value in JSON text as it was
// received, so a signature over those bytes can be checked without writing
// the value out again.

#include <cstddef>

namespace TavSvcsJSONSpan {

// For text holding one JSON object: the offsets [begin, end) of the value of
// the first member whose key is written as exactly `key` (no escapes).
// False when the text is not an object, the member is missing or the text
// ends early. Never reads past `size`.
bool FindMember(const char* text, size_t size, const char* key, size_t* outBegin, size_t* outEnd);

} // namespace TavSvcsJSONSpan
