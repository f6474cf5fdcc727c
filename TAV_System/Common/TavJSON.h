#pragma once

// JSON text read into a tree of values (parsed by yajl), typed getters along
// key paths, and a compact writer.
//
// A key path is a null-terminated array of keys; each selects the first
// member of the current object whose key is byte-equal to it. Getters return
// 1 on success and 0 with the out value untouched otherwise. Values and texts
// handed out point into the document and live as long as the TavJSON.
//
// Numbers keep their text as written, an integer reading (valid only for a
// number written without fraction or exponent that fits in 64 bits) and a
// floating reading (valid unless it overflows a double).
//
// Every block of a document, and every allocation the parser makes, comes
// from the engine heap under the memory id "TavJSON". Text goes in and out as
// UTF-8 in width-1 engine strings.

#include <cstddef>
#include <cstdint>
#include <string>

class TavMemoryId;
class TavStringT;

enum TavJSONType : int32_t {
    kTavJSONString = 1,
    kTavJSONNumber = 2,
    kTavJSONObject = 3,
    kTavJSONArray = 4,
    kTavJSONTrue = 5,
    kTavJSONFalse = 6,
    kTavJSONNull = 7,
};

struct TavJSONValue {
    enum : uint32_t { kIntValid = 1, kDoubleValid = 2 };
    int32_t type = kTavJSONNull;
    // kTavJSONString: the NUL-terminated UTF-8 text.
    const char* string = nullptr;
    // kTavJSONNumber.
    int64_t integer = 0;
    double floating = 0.0;
    const char* numberText = nullptr;
    uint32_t numberFlags = 0;
    // kTavJSONObject: keys and values; kTavJSONArray: values. In file order.
    const char** keys = nullptr;
    TavJSONValue** values = nullptr;
    size_t count = 0;
};

class TavJSONDocument;

class TavJSON {
public:
    // No document.
    TavJSON() = default;
    ~TavJSON();
    TavJSON(const TavJSON&) = delete;
    TavJSON& operator=(const TavJSON&) = delete;

    // Reads the whole file (engine path) and parses it. 1 when a document
    // resulted; 0 for an unreadable or empty file or text that is not JSON.
    int32_t LoadFile(const char* path);
    // Objects and arrays may nest at most this deep (the root container is
    // level 1): the tree's walkers recurse per level, and a deeper document
    // would overflow a worker thread's stack.
    static constexpr int32_t kMaxNesting = 512;

    // Parses length bytes (no terminator needed). 0 for null or empty text
    // (the parser is not called), text that is not JSON, or a document
    // nested deeper than kMaxNesting (GetError says so).
    int32_t Parse(const char* text, size_t length);
    // Options of the second form: kAllowComments accepts "//" and "/* */"
    // comments (hand-written configuration files carry them).
    static constexpr uint32_t kAllowComments = 1;
    int32_t Parse(const char* text, size_t length, uint32_t options);
    // Frees the document.
    void Clear();

    const TavJSONValue* GetRoot() const;
    int32_t GetRootArray(const TavJSONValue** out) const;
    // The bytes the document holds room for its tree in (0 without a
    // document): at most about twice what the tree takes, past the first
    // KiB; a large document's room grows in blocks of at most 64 KiB.
    size_t GetReservedBytes() const;
    // The parser's message for the last failed parse ("" when none).
    const char* GetError() const { return m_error ? m_error : ""; }

    // Typed getters along a key path (null path: the value itself).
    static int32_t GetBool(const TavJSONValue* value, bool* out, const char* const* path);
    // The text copied into out (all characters); 0 when the text is null.
    static int32_t GetString(const TavJSONValue* value, TavStringT* out, const char* const* path);
    // The value as an int: the low 32 bits of the integer reading; a number
    // with only a floating reading gives its value truncated toward zero when
    // it lies within 64 bits, else 0 is returned.
    static int32_t GetInt(const TavJSONValue* value, int32_t* out, const char* const* path);
    static int32_t GetInt64(const TavJSONValue* value, int64_t* out, const char* const* path);
    static int32_t GetFloat(const TavJSONValue* value, float* out, const char* const* path);
    static int32_t GetDouble(const TavJSONValue* value, double* out, const char* const* path);
    static int32_t GetVector3(const TavJSONValue* value, float out[3], const char* const* path);
    static int32_t GetColour(const TavJSONValue* value, float out[4], const char* const* path);
    // x, y, z, w in file order.
    static int32_t GetQuaternion(const TavJSONValue* value, float out[4], const char* const* path);
    static int32_t GetArray(const TavJSONValue* value, const TavJSONValue** out, const char* const* path);
    static int32_t GetObject(const TavJSONValue* value, const TavJSONValue** out, const char* const* path);

    static int32_t ValueGetString(const TavJSONValue* value, TavStringT* out);
    static int32_t ValueGetFloat(const TavJSONValue* value, float* out);
    static int32_t ValueGetVector3(const TavJSONValue* value, float out[3]);
    static int32_t ValueGetColour(const TavJSONValue* value, float out[4]);
    static int32_t ValueGetFloatArray(const TavJSONValue* value, float* out, size_t count);
    static int32_t ValueGetArray(const TavJSONValue* value, const TavJSONValue** out);
    static int32_t ValueGetObject(const TavJSONValue* value, const TavJSONValue** out);

    // One-key forms.
    static int32_t GetBoolByName(const TavJSONValue* value, bool* out, const char* key);
    static int32_t GetIntByName(const TavJSONValue* value, int32_t* out, const char* key);
    static int32_t GetFloatByName(const TavJSONValue* value, float* out, const char* key);
    static int32_t GetStringByName(const TavJSONValue* value, TavStringT* out, const char* key);
    // The same into a standard string, for callers that keep their text there.
    static int32_t GetStringByName(const TavJSONValue* value, std::string* out, const char* key);
    static int32_t GetVector3ByName(const TavJSONValue* value, float out[3], const char* key);
    static int32_t GetArrayByName(const TavJSONValue* value, const TavJSONValue** out, const char* key);
    static int32_t GetObjectByName(const TavJSONValue* value, const TavJSONValue** out, const char* key);

    // The value at the path, of any type, or null.
    static const TavJSONValue* Find(const TavJSONValue* value, const char* const* path);

    // Empties out (a width-1 string) and writes the value as compact JSON.
    static int32_t WriteToString(const TavJSONValue* value, TavStringT* out);
    // Appends the value as compact JSON: strings and keys escaped (quote,
    // backslash, slash, every control character), numbers as written. 0 for a
    // value of unknown type (an object or array stops at it; its closing
    // bracket is still written).
    static int32_t WriteValue(const TavJSONValue* value, TavStringT* out);
    // Appends text as a JSON string literal (quotes included).
    static void AppendEscaped(TavStringT* out, const char* text, size_t length);
    // Appends bytes to a width-1 string, growing its buffer geometrically so
    // that a writer appending many small pieces stays linear.
    static void AppendText(TavStringT* out, const char* text, size_t length);

    // Allocation functions given to the parser: the default virtual heap under
    // the memory id "TavJSON", alignment 16, flags 1. Reallocation copies the
    // smaller of the old block's size and the new size.
    static void* AllocateFunction(void* context, size_t size);
    static void* ReallocateFunction(void* context, void* block, size_t size);
    static void FreeFunction(void* context, void* block);
    static TavMemoryId* GetMemoryId();

private:
    TavJSONDocument* m_document = nullptr;
    // The parser's message of the last failed parse (a "TavJSON" block), or
    // null.
    char* m_error = nullptr;
};
