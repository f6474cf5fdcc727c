// Hostile JSON through the game's JSON helpers (every typed getter on every
// member) and, imported as a dictionary, through the dictionary helpers and
// back to JSON.

#include "JsonHelpers.h"
#include "TavDictionaryUtils.h"

#include "TavDictionary.h"
#include "TavJSON.h"
#include "TavString.h"

#include <cstddef>
#include <cstdint>

namespace {

// Calls every getter on every member whatever its type, so most calls meet a value of the wrong
// kind. Only objects are entered; an array is fetched but its elements are not walked.
void ReadMembers(const TavJSONValue* object, int depth)
{
    // The root is depth 0, so objects at depths 0 to 4 are read and one at depth 5 is left alone.
    // This bounds the recursion on deeply nested input.
    if (!object || object->type != kTavJSONObject || depth > 4)
        return;
    for (size_t i = 0; i < object->count; ++i) {
        const char* key = object->keys[i];
        int32_t i32 = 0;
        float f = 0.0f;
        bool b = false;
        // Four floats, because the same buffer receives the three-component and the four-component
        // reads.
        float v[4] = {};
        TavStringT s;
        const TavJSONValue* child = nullptr;
        JsonHelpers::GetInt(object, key, &i32);
        JsonHelpers::GetFloat(object, key, &f);
        JsonHelpers::GetBool(object, key, &b);
        JsonHelpers::GetString(object, key, &s);
        JsonHelpers::GetVector3(object, key, v);
        JsonHelpers::GetVector4(object, key, v);
        JsonHelpers::GetQuaternion(object, key, v);
        JsonHelpers::GetArray(object, key, &child);
        if (JsonHelpers::GetObject(object, key, &child))
            ReadMembers(child, depth + 1);
    }
}

// The dictionary counterpart of ReadMembers, with the same depth limit. It also enters arrays, so
// their elements go through the getters too.
void ReadChildren(TavDictionaryEntry* entry, int depth)
{
    if (!entry || depth > 4)
        return;
    // No count is consulted: the walk ends at the first index without a child, which also covers
    // an entry with no children.
    for (uint32_t i = 0;; ++i) {
        TavDictionaryEntry* child = TavDictionaryEntry::GetEntryByIndex(entry, i);
        if (!child)
            break;
        const char* name = child->name.CStr();
        int32_t i32 = 0;
        int64_t i64 = 0;
        float f = 0.0f;
        bool b = false;
        TavStringT s;
        const TavStringT* p = nullptr;
        TavDictionaryUtils::GetInt(entry, name, &i32);
        // Reads by position the child that the line above looked up by name, so both lookups run
        // on the same entry.
        TavDictionaryUtils::GetIntAt(entry, i, &i32);
        TavDictionaryUtils::GetInt64(entry, name, &i64);
        TavDictionaryUtils::GetFloat(entry, name, &f);
        TavDictionaryUtils::GetBool(entry, name, &b);
        TavDictionaryUtils::GetString(entry, name, &s);
        TavDictionaryUtils::GetStringAt(entry, i, &s);
        TavDictionaryUtils::GetStringPtr(entry, name, &p);
        TavDictionaryUtils::GetStringUnchecked(entry, name, &s);
        TavDictionaryUtils::GetIntUnchecked(entry, name, &i32);
        TavDictionaryUtils::GetBoolUnchecked(entry, name, &b);
        if (child->type == kTavDictionaryObject || child->type == kTavDictionaryArray)
            ReadChildren(child, depth + 1);
    }
}

} // namespace

// The two parsers get the same bytes independently, and a refusal by one does not keep the other
// from running. Rejected input still returns 0, the ordinary result for libFuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    TavJSON json;
    if (json.Parse(text, size))
        ReadMembers(json.GetRoot(), 0);

    TavDictionary dictionary;
    if (dictionary.LoadFromString(text, size, nullptr)) {
        TavDictionaryEntry* root = dictionary.GetRoot();
        ReadChildren(root, 0);
        TavJSON back;
        JsonHelpers::DictionaryToJSON(root, &back);
        // Done after the conversion, so the JSON copy is made from the dictionary as it was
        // parsed. The input may already hold "a" or "b", possibly as another type, so both the
        // finding and the creating paths can be reached.
        TavDictionaryUtils::GetOrCreateObject(root, "a");
        TavDictionaryUtils::GetOrCreateArray(root, "b");
    }
    return 0;
}
