#pragma once

// Private to GameNotifications: its own sources, tests and fuzz targets.
#ifndef TAV_INTERNALS_GameNotifications
#error "an internal header of GameNotifications: include its public headers instead"
#endif

// Reading the notification files: numbers that may be written as floats,
// strings that must be strings, and JSON objects from the bundle or the
// documents folder.

#include <cstddef>
#include <cstdint>

class TavDictionary;
class TavStringT;
struct TavDictionaryEntry;

namespace notificationjson {

// An integer member as it is, a float member truncated toward zero (clamped
// to the integer range); false, with out unchanged, for anything else.
bool ReadInteger(const TavDictionaryEntry* object, const char* name, int64_t* out);
bool EntryInteger(const TavDictionaryEntry* entry, int64_t* out);
// A string member; false, with out unchanged, for anything else.
bool ReadString(const TavDictionaryEntry* object, const char* name, TavStringT* out);

// Parses the bytes into the dictionary's root when they hold one JSON object;
// false with the dictionary untouched otherwise.
bool ParseObject(const char* text, size_t length, TavDictionary* out);
// The same for a file ("Media/..." from the bundle, "DOCUMENTS:..."): through
// the file system once it runs, else straight from the folder it resolves to.
bool LoadObject(const char* path, TavDictionary* out);

} // namespace notificationjson
