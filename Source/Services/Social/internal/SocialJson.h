#pragma once

// Reading the JSON of post data files, metadata sections and Graph replies:
// member names compared byte for byte, a member of the wrong type read as
// absent.

#include "TavDictionary.h"

#include <cstdint>
#include <string>

namespace socialjson {

inline const TavDictionaryEntry* Member(const TavDictionaryEntry* object, const char* name)
{
    if (!object || object->type != kTavDictionaryObject)
        return nullptr;
    return TavDictionaryEntry::GetEntry(object, name, 1);
}

inline const TavDictionaryEntry* Object(const TavDictionaryEntry* object, const char* name)
{
    const TavDictionaryEntry* entry = Member(object, name);
    return entry && entry->type == kTavDictionaryObject ? entry : nullptr;
}

inline const TavDictionaryEntry* Array(const TavDictionaryEntry* object, const char* name)
{
    const TavDictionaryEntry* entry = Member(object, name);
    return entry && entry->type == kTavDictionaryArray ? entry : nullptr;
}

// The string member's text; false (out unchanged) when absent or not a string.
inline bool String(const TavDictionaryEntry* object, const char* name, std::string* out)
{
    const TavDictionaryEntry* entry = Member(object, name);
    if (!entry || entry->type != kTavDictionaryString || !entry->stringValue)
        return false;
    *out = entry->stringValue->CStr();
    return true;
}

// An integer member, or a float one truncated; false (out unchanged)
// otherwise. Floats beyond the 64-bit range are refused.
inline bool Integer(const TavDictionaryEntry* entry, int64_t* out)
{
    if (!entry)
        return false;
    if (entry->type == kTavDictionaryInt) {
        *out = entry->intValue;
        return true;
    }
    if (entry->type == kTavDictionaryFloat) {
        const float value = entry->floatValue;
        if (!(value > -9.2e18f && value < 9.2e18f))
            return false;
        *out = static_cast<int64_t>(value);
        return true;
    }
    return false;
}

inline bool Integer(const TavDictionaryEntry* object, const char* name, int64_t* out)
{
    return Integer(Member(object, name), out);
}

inline int32_t Clamp32(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

} // namespace socialjson
