/*
 * Reads typed members out of parsed JSON and fills documents from files or dictionary entries.
 * Lookups go through TavJSON::Find with a one-key path, and Member adds the type check that most
 * getters share. Outputs are stored last, after the checks, which is what keeps a caller's default
 * intact when a read fails.
 */
#include "JsonHelpers.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TavString.h"

#include <cstring>

namespace JsonHelpers {

namespace {

// The path is a list of keys ended by a null pointer, so one key takes two slots. A member of
// another type is answered as null, just like an absent one.
const TavJSONValue* Member(const TavJSONValue* value, const char* key, int32_t type)
{
    if (!value || !key)
        return nullptr;
    const char* path[] = {key, nullptr};
    const TavJSONValue* member = TavJSON::Find(value, path);
    return member && member->type == type ? member : nullptr;
}

// An array of exactly `count` numbers with valid floating values.
int32_t GetFloats(const TavJSONValue* value, const char* key, float* out, size_t count)
{
    const TavJSONValue* array = Member(value, key, kTavJSONArray);
    if (!array || array->count != count)
        return 0;
    // Room for four values, so count must not exceed 4. Filling this first means that [1, 2, "x"]
    // fails at its third element without having changed out.
    float read[4] = {};
    for (size_t i = 0; i < count; ++i) {
        const TavJSONValue* element = array->values[i];
        if (!element || element->type != kTavJSONNumber || !(element->numberFlags & TavJSONValue::kDoubleValid))
            return 0;
        read[i] = static_cast<float>(element->floating);
    }
    if (out) {
        for (size_t i = 0; i < count; ++i)
            out[i] = read[i];
    }
    return 1;
}

} // namespace

int32_t GetInt(const TavJSONValue* value, const char* key, int32_t* out)
{
    const TavJSONValue* member = Member(value, key, kTavJSONNumber);
    if (!member)
        return 0;
    int32_t read = 0;
    if (!TavJSON::GetInt(member, &read, nullptr))
        return 0;
    if (out)
        *out = read;
    return 1;
}

int32_t GetFloat(const TavJSONValue* value, const char* key, float* out)
{
    const TavJSONValue* member = Member(value, key, kTavJSONNumber);
    if (!member || !(member->numberFlags & TavJSONValue::kDoubleValid))
        return 0;
    if (out)
        *out = static_cast<float>(member->floating);
    return 1;
}

// Does its own lookup because true and false are separate types, while Member matches a single
// one.
int32_t GetBool(const TavJSONValue* value, const char* key, bool* out)
{
    if (!value || !key)
        return 0;
    const char* path[] = {key, nullptr};
    const TavJSONValue* member = TavJSON::Find(value, path);
    if (!member || (member->type != kTavJSONTrue && member->type != kTavJSONFalse))
        return 0;
    if (out)
        *out = member->type == kTavJSONTrue;
    return 1;
}

// A null out answers 0 here, where the other getters treat it as a presence test.
int32_t GetString(const TavJSONValue* value, const char* key, TavStringT* out)
{
    const TavJSONValue* member = Member(value, key, kTavJSONString);
    if (!member || !member->string || !out)
        return 0;
    return TavJSON::ValueGetString(member, out);
}

int32_t GetObject(const TavJSONValue* value, const char* key, const TavJSONValue** out)
{
    const TavJSONValue* member = Member(value, key, kTavJSONObject);
    if (!member)
        return 0;
    if (out)
        *out = member;
    return 1;
}

int32_t GetArray(const TavJSONValue* value, const char* key, const TavJSONValue** out)
{
    const TavJSONValue* member = Member(value, key, kTavJSONArray);
    if (!member)
        return 0;
    if (out)
        *out = member;
    return 1;
}

int32_t GetVector3(const TavJSONValue* value, const char* key, float out[3])
{
    return GetFloats(value, key, out, 3);
}

int32_t GetVector4(const TavJSONValue* value, const char* key, float out[4])
{
    return GetFloats(value, key, out, 4);
}

// The numbers are not normalised, so the file must supply a unit quaternion if the caller needs
// one.
int32_t GetQuaternion(const TavJSONValue* value, const char* key, float out[4])
{
    return GetFloats(value, key, out, 4);
}

int32_t LoadFile(const char* path, TavJSON* document, int32_t /*required*/, const char* /*missingMessage*/)
{
    if (!document)
        return 0;
    // Clearing before the path is checked keeps a failed load from leaving the previous contents
    // behind.
    document->Clear();
    if (!path || path[0] == '\0')
        return 0;
    TavFile file;
    if (!file.Load(path))
        return 0;
    const int32_t parsed =
        document->Parse(static_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetSize()));
    // Parse reads from the file's buffer, so the buffer is freed only after it returns.
    file.FreeData();
    return parsed;
}

// Turns the entry into text and parses that. The early returns leave document as it was, unlike
// LoadFile, which clears it first.
int32_t DictionaryToJSON(const TavDictionaryEntry* entry, TavJSON* document)
{
    if (!entry || !document)
        return 0;
    TavStringT text;
    text.AssignCString("");
    TavDictionaryEntry::Write(entry, &text, 0, 0);
    // A named entry is written as "name": {...}; the object starts at the
    // first brace.
    const char* begin = text.CStr();
    const char* brace = std::strchr(begin, '{');
    if (!brace)
        return 0;
    // The length counts from the brace on: "cam": {"a": 1} has 15 characters with the brace at
    // offset 7, which leaves 8.
    return document->Parse(brace, text.GetLength() - static_cast<size_t>(brace - begin));
}

} // namespace JsonHelpers
