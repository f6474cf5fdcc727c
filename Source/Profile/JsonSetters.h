#pragma once

// Setters of a scalar child of a dictionary object by name: the first child
// of that name (case-sensitive) becomes an entry of the value's type in
// place (an array's or object's children deleted, a string's text freed),
// keeping its place among its siblings; without one a new child is appended.
// Each answers the entry that holds the value (null for a null node).

#include <cstdint>

struct TavDictionaryEntry;

TavDictionaryEntry* JsonSetBool(TavDictionaryEntry* node, const char* key, bool value);
// Stored as a 64-bit integer, sign-extended.
TavDictionaryEntry* JsonSetInt(TavDictionaryEntry* node, const char* key, int32_t value);
TavDictionaryEntry* JsonSetInt64(TavDictionaryEntry* node, const char* key, int64_t value);
TavDictionaryEntry* JsonSetFloat(TavDictionaryEntry* node, const char* key, float value);
