/*
 * Reads and appends typed children of dictionary entries in two steps: Child or ChildAt finds the
 * child and turns a null entry into "not found", then CopyString, StringPtr or ReadInt checks its
 * type and delivers the value. By-name and by-index getters share those helpers, so both follow
 * the same conversion rules. The setters and GetOrCreate go through the entry's dictionary pointer
 * and give null when it is missing.
 */
#include "TavDictionaryUtils.h"

#include "TavDictionary.h"
#include "TavMemory.h"
#include "TavString.h"

#include <cstdint>

namespace TavDictionaryUtils {

namespace {

// Registered for the memory reports; the helpers allocate nothing themselves.
TavMemoryId s_memoryId("TavDictionaryUtils");

constexpr int32_t kExact = 1;

// Toward zero; saved data may hold any float, so NaN reads 0 and values
// beyond the int32 range read as its ends instead of being undefined.
int32_t TruncateToInt32(float value)
{
    // NaN is the only value unequal to itself. It must be caught first: both range tests below are
    // false for NaN, and the cast would then be undefined.
    if (!(value == value))
        return 0;
    // INT32_MAX has no exact float, but 2^31 does, so the test uses that. The largest float below
    // it, 2147483520, still casts correctly.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    // Drops the fraction: 3.9 gives 3 and -3.9 gives -3.
    return static_cast<int32_t>(value);
}

const TavDictionaryEntry* Child(const TavDictionaryEntry* entry, const char* name)
{
    return entry && name ? TavDictionaryEntry::GetEntry(entry, name, kExact) : nullptr;
}

const TavDictionaryEntry* ChildAt(const TavDictionaryEntry* entry, uint32_t index)
{
    return entry ? TavDictionaryEntry::GetEntryByIndex(entry, index) : nullptr;
}

int32_t CopyString(const TavDictionaryEntry* child, TavStringT* out)
{
    // A null output counts as failure here, whereas StringPtr accepts one and just tests.
    if (!child || child->type != kTavDictionaryString || !child->stringValue || !out)
        return 0;
    // The caller may pass the child's own string as the output; copying it onto itself is skipped.
    if (out != child->stringValue)
        *out = *child->stringValue;
    return 1;
}

int32_t StringPtr(const TavDictionaryEntry* child, const TavStringT** out)
{
    if (!child || child->type != kTavDictionaryString || !child->stringValue)
        return 0;
    if (out)
        *out = child->stringValue;
    return 1;
}

int32_t ReadInt(const TavDictionaryEntry* child, int32_t* out)
{
    if (!child)
        return 0;
    int32_t value = 0;
    // Integers wrap while floats clamp: the integer 4294967301 (2^32 + 5) reads as 5 and
    // 2147483648 as INT32_MIN, but the float 2147483648.0 reads as INT32_MAX.
    if (child->type == kTavDictionaryInt)
        value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(child->intValue)));
    else if (child->type == kTavDictionaryFloat)
        value = TruncateToInt32(child->floatValue);
    else
        return 0;
    if (out)
        *out = value;
    return 1;
}

TavDictionaryEntry* GetOrCreate(TavDictionaryEntry* entry, const char* name, int32_t type)
{
    if (!entry || !entry->dictionary)
        return nullptr;
    // A null name skips the lookup, so each such call appends another child.
    TavDictionaryEntry* child = name ? TavDictionaryEntry::GetEntry(entry, name, kExact) : nullptr;
    if (child && child->type == type)
        return child;
    // The mismatched child has to go before the new one is appended, since lookups return the
    // first child of a name and would keep finding the old one. Pointers into the deleted child
    // are invalid afterwards.
    if (child)
        TavDictionaryEntry::Delete(child);
    return type == kTavDictionaryArray ? entry->dictionary->AddArray(entry, name)
                                       : entry->dictionary->AddObject(entry, name);
}

} // namespace

TavDictionaryEntry* GetOrCreateArray(TavDictionaryEntry* entry, const char* name)
{
    return GetOrCreate(entry, name, kTavDictionaryArray);
}

TavDictionaryEntry* GetOrCreateObject(TavDictionaryEntry* entry, const char* name)
{
    return GetOrCreate(entry, name, kTavDictionaryObject);
}

TavDictionaryEntry* GetObject(const TavDictionaryEntry* entry, const char* name)
{
    const TavDictionaryEntry* child = Child(entry, name);
    // The const is cast away so that callers can modify the object found, even through a const
    // parent.
    return child && child->type == kTavDictionaryObject ? const_cast<TavDictionaryEntry*>(child) : nullptr;
}

int32_t GetString(const TavDictionaryEntry* entry, const char* name, TavStringT* out)
{
    return CopyString(Child(entry, name), out);
}

int32_t GetString(const TavDictionaryEntry* entry, const TavStringT& name, TavStringT* out)
{
    // The name is a reference and needs no null check, so only the entry is tested before the
    // lookup.
    return CopyString(entry ? TavDictionaryEntry::GetEntryByString(entry, name, kExact) : nullptr, out);
}

int32_t GetStringPtr(const TavDictionaryEntry* entry, const char* name, const TavStringT** out)
{
    return StringPtr(Child(entry, name), out);
}

int32_t GetStringAt(const TavDictionaryEntry* entry, uint32_t index, TavStringT* out)
{
    return CopyString(ChildAt(entry, index), out);
}

int32_t GetStringPtrAt(const TavDictionaryEntry* entry, uint32_t index, const TavStringT** out)
{
    return StringPtr(ChildAt(entry, index), out);
}

int32_t GetInt(const TavDictionaryEntry* entry, const char* name, int32_t* out)
{
    return ReadInt(Child(entry, name), out);
}

int32_t GetIntAt(const TavDictionaryEntry* entry, uint32_t index, int32_t* out)
{
    return ReadInt(ChildAt(entry, index), out);
}

int32_t GetInt64(const TavDictionaryEntry* entry, const char* name, int64_t* out)
{
    const TavDictionaryEntry* child = Child(entry, name);
    // Floats are refused here, unlike in GetInt, so a number stored as 5.0 fails.
    if (!child || child->type != kTavDictionaryInt)
        return 0;
    if (out)
        *out = child->intValue;
    return 1;
}

int32_t GetFloat(const TavDictionaryEntry* entry, const char* name, float* out)
{
    const TavDictionaryEntry* child = Child(entry, name);
    if (!child)
        return 0;
    float value = 0.0f;
    if (child->type == kTavDictionaryFloat)
        value = child->floatValue;
    else if (child->type == kTavDictionaryInt)
        value = static_cast<float>(child->intValue);
    else
        return 0;
    if (out)
        *out = value;
    return 1;
}

int32_t GetBool(const TavDictionaryEntry* entry, const char* name, bool* out)
{
    const TavDictionaryEntry* child = Child(entry, name);
    // No conversion from numbers: an integer child holding 1 fails rather than reading as true.
    if (!child || child->type != kTavDictionaryBool)
        return 0;
    if (out)
        *out = child->boolValue != 0;
    return 1;
}

int32_t GetStringUnchecked(const TavDictionaryEntry* entry, const char* name, TavStringT* out)
{
    const TavDictionaryEntry* child = Child(entry, name);
    if (!child || !child->stringValue || !out)
        return 0;
    if (out != child->stringValue)
        *out = *child->stringValue;
    return 1;
}

int32_t GetIntUnchecked(const TavDictionaryEntry* entry, const char* name, int32_t* out)
{
    const TavDictionaryEntry* child = Child(entry, name);
    if (!child || !out)
        return 0;
    // The float test stays even in this lenient getter, because a float's value is in floatValue
    // and not in intValue.
    if (child->type == kTavDictionaryFloat)
        *out = TruncateToInt32(child->floatValue);
    else
        *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(child->intValue)));
    return 1;
}

int32_t GetBoolUnchecked(const TavDictionaryEntry* entry, const char* name, bool* out)
{
    const TavDictionaryEntry* child = Child(entry, name);
    if (!child || !out)
        return 0;
    *out = child->boolValue != 0;
    return 1;
}

TavDictionaryEntry* SetString(TavDictionaryEntry* entry, const char* name, const TavStringT& value)
{
    return entry && entry->dictionary ? entry->dictionary->AddString(entry, name, value) : nullptr;
}

TavDictionaryEntry* SetInt(TavDictionaryEntry* entry, const char* name, int32_t value)
{
    // The value is widened to 64 bits with its sign, and GetInt's low 32 bits give it back: -1
    // returns as -1. Setting a name to 1 and then to 2 leaves two children, and GetInt still
    // answers 1, the first.
    return entry && entry->dictionary ? entry->dictionary->AddInt64(entry, name, value) : nullptr;
}

TavDictionaryEntry* SetBool(TavDictionaryEntry* entry, const char* name, bool value)
{
    return entry && entry->dictionary ? entry->dictionary->AddBool(entry, name, value) : nullptr;
}

} // namespace TavDictionaryUtils
