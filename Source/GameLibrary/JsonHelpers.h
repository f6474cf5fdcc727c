#pragma once

// Typed reads of one member of a parsed JSON object, and whole-file loads.
//
// Every getter takes the object's value handle, the member's key and an
// output, and answers 1 only when the member exists with the required type
// (and, for the vectors, the required length); otherwise it answers 0 and
// leaves the output as it was, so a caller's default stands for an optional
// key. A null value or key answers 0; a null output only tests the member.
// Nothing is logged.

#include <cstdint>

struct TavDictionaryEntry;
class TavJSON;
class TavStringT;
struct TavJSONValue;

namespace JsonHelpers {

// Number: the low 32 bits of the reader's integer value (a fraction is not
// tested for: data files write such keys as plain integers).
int32_t GetInt(const TavJSONValue* value, const char* key, int32_t* out);
// Number with a valid floating value, narrowed to float.
int32_t GetFloat(const TavJSONValue* value, const char* key, float* out);
// true or false.
int32_t GetBool(const TavJSONValue* value, const char* key, bool* out);
// String, copied into out.
int32_t GetString(const TavJSONValue* value, const char* key, TavStringT* out);
// Object / array: the member's handle (valid while the document lives).
int32_t GetObject(const TavJSONValue* value, const char* key, const TavJSONValue** out);
int32_t GetArray(const TavJSONValue* value, const char* key, const TavJSONValue** out);
// An array of exactly 3 (or 4) numbers, in file order.
int32_t GetVector3(const TavJSONValue* value, const char* key, float out[3]);
int32_t GetVector4(const TavJSONValue* value, const char* key, float out[4]);
// An array of exactly 4 numbers: x, y, z, w in file order.
int32_t GetQuaternion(const TavJSONValue* value, const char* key, float out[4]);

// Reads the file at an engine path and parses it into document. Answers 1
// when the file was read and parsed; 0 for an empty path, a missing, empty or
// unreadable file, or text that is not JSON (the document then holds
// nothing). `required` and `missingMessage` say how much the caller needs the
// file; the loader itself reports nothing and the caller carries on.
int32_t LoadFile(const char* path, TavJSON* document, int32_t required, const char* missingMessage);

// The entry (an object) written as JSON text and parsed into document; 0 for
// a null entry or text that does not parse.
int32_t DictionaryToJSON(const TavDictionaryEntry* entry, TavJSON* document);

} // namespace JsonHelpers
