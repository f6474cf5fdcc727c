#pragma once

// Typed reads and appends of the children of a dictionary entry, by name
// (the first child of that name, compared case-sensitively) or by index
// (counted from 0).
//
// Getters answer 1 on success and 0, with the output untouched, for a null
// entry, a missing child or a child of the wrong type; the type-testing
// getters accept a null output (then they only test). The "Unchecked"
// getters always write their output when the child exists. Setters never
// replace: they append a new child even when one of that name exists.
// New children come from the entry's own dictionary.

#include <cstdint>

class TavStringT;
struct TavDictionaryEntry;

namespace TavDictionaryUtils {

// The array / object child, created (appended) when missing; a child of the
// name with another type is deleted with its children first.
TavDictionaryEntry* GetOrCreateArray(TavDictionaryEntry* entry, const char* name);
TavDictionaryEntry* GetOrCreateObject(TavDictionaryEntry* entry, const char* name);
// The object child, or null when missing or of another type.
TavDictionaryEntry* GetObject(const TavDictionaryEntry* entry, const char* name);

int32_t GetString(const TavDictionaryEntry* entry, const char* name, TavStringT* out);
int32_t GetString(const TavDictionaryEntry* entry, const TavStringT& name, TavStringT* out);
// A pointer to the child's own string value (valid while the child lives).
int32_t GetStringPtr(const TavDictionaryEntry* entry, const char* name, const TavStringT** out);
int32_t GetStringAt(const TavDictionaryEntry* entry, uint32_t index, TavStringT* out);
int32_t GetStringPtrAt(const TavDictionaryEntry* entry, uint32_t index, const TavStringT** out);
// An int64 child (its low 32 bits) or a float child (truncated toward zero).
int32_t GetInt(const TavDictionaryEntry* entry, const char* name, int32_t* out);
int32_t GetIntAt(const TavDictionaryEntry* entry, uint32_t index, int32_t* out);
int32_t GetInt64(const TavDictionaryEntry* entry, const char* name, int64_t* out);
// A float child, or an int64 child converted to float.
int32_t GetFloat(const TavDictionaryEntry* entry, const char* name, float* out);
int32_t GetBool(const TavDictionaryEntry* entry, const char* name, bool* out);

// A copy of the child's string value whatever its type; 0 when missing or
// holding no string value.
int32_t GetStringUnchecked(const TavDictionaryEntry* entry, const char* name, TavStringT* out);
// 1 when the child exists: a float child truncated, any other its integer
// field's low 32 bits (0 when it holds no integer).
int32_t GetIntUnchecked(const TavDictionaryEntry* entry, const char* name, int32_t* out);
// 1 when the child exists: its boolean field (false when it holds none).
int32_t GetBoolUnchecked(const TavDictionaryEntry* entry, const char* name, bool* out);

// Append a child; answer the new entry (null for a null entry).
TavDictionaryEntry* SetString(TavDictionaryEntry* entry, const char* name, const TavStringT& value);
TavDictionaryEntry* SetInt(TavDictionaryEntry* entry, const char* name, int32_t value);
TavDictionaryEntry* SetBool(TavDictionaryEntry* entry, const char* name, bool value);

} // namespace TavDictionaryUtils
