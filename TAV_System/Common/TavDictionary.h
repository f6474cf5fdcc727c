#pragma once

// The engine's editable data tree: a root entry with typed children (null,
// boolean, 64-bit integer, float, string, array, object), built by code or
// imported from JSON, looked up by names and "|"-separated paths, copied, and
// written back as JSON text.
//
// Children keep their insertion order; names need not be unique (lookups
// return the first match). A dictionary is used by one thread at a time.
//
// The JSON text written is always valid JSON that reads back to the same
// tree: names and strings are escaped (every control character included),
// floats are written in the shortest form that reads back to the same 32-bit
// float (always with a '.' or exponent, so they read back as floats), and a
// non-finite float is written as null.

#include "TavLinkedList.h"

#include <cstdint>
#include <string>

class TavDictionary;
class TavJSON;
struct TavJSONValue;

enum TavDictionaryType : int32_t {
    kTavDictionaryNull = 1,
    kTavDictionaryBool = 2,
    kTavDictionaryInt = 3,
    kTavDictionaryFloat = 4,
    kTavDictionaryString = 5,
    kTavDictionaryArray = 6,
    kTavDictionaryObject = 7,
};

struct TavDictionaryEntry {
    int32_t type = kTavDictionaryNull;
    std::string name; // empty for array elements and the root
    uint32_t nameHash = 0;
    uint32_t upperNameHash = 0;
    float floatValue = 0.0f;
    int64_t intValue = 0;
    uint8_t boolValue = 0;
    std::string* stringValue = nullptr; // type 5 only
    TavDictionary* dictionary = nullptr;
    TavLinkedListNode<TavDictionaryEntry> node{this};
    TavLinkedList<TavDictionaryEntry> children{this};

    // Creates an entry (name copied, hashes computed; a string entry gets an
    // empty value). Destroy with Delete.
    static TavDictionaryEntry* Create(TavDictionary* dictionary, int32_t type, const char* name);
    static void SetString(TavDictionaryEntry* entry, const char* text);

    // Mode 1: exact bytes; any other mode: ignoring ASCII case.
    static TavDictionaryEntry* GetEntry(const TavDictionaryEntry* entry, const char* name, int32_t mode);
    static TavDictionaryEntry* GetEntryByIndex(const TavDictionaryEntry* entry, uint32_t index);
    static TavDictionaryEntry* GetNext(const TavDictionaryEntry* entry);
    // Names separated by "|". Null when a name is missing or empty, or when
    // the path is longer than 2051 characters or has more than 31 names.
    static TavDictionaryEntry* GetEntryFromPath(const TavDictionaryEntry* entry, const char* path, int32_t mode);
    static TavDictionaryEntry* GetEntryFromPathArray(const TavDictionaryEntry* entry, const char* const* names,
                                                     int32_t mode);
    // 1 and the value of a string entry, else 0.
    static int32_t GetString(const TavDictionaryEntry* entry, std::string* out);
    // From an array of exactly four numbers, or a string "(a, b, c, d)".
    static int32_t GetVector4(const TavDictionaryEntry* entry, float out[4]);
    static int32_t IsEmpty(const TavDictionaryEntry* entry);

    // Deletes the children (first to last), unlinks and frees the entry.
    static void Delete(TavDictionaryEntry* entry);
    static void Clear(TavDictionaryEntry* entry);

    // Appends a deep copy of source under target; returns the copy.
    static TavDictionaryEntry* AddCopy(TavDictionaryEntry* target, const TavDictionaryEntry* source);
    static void AddCopiesOfChildren(TavDictionaryEntry* target, const TavDictionary* other);

    // Appends the entry's JSON text at the given depth.
    static void Write(const TavDictionaryEntry* entry, std::string* out, int32_t depth, int32_t compact);
    // Imports the members or elements of a parsed container as children.
    static int32_t ImportJSONChildren(TavDictionaryEntry* target, const TavJSONValue* value);
};

// Called by Save with the text; fills the data to store. Return 1 on success.
using TavDictionaryEncodeCallback = int32_t (*)(const void* data, int32_t size, void** outData, int32_t* outSize,
                                                void* user1, void* user2);
// Called with the data an encode or decode callback produced.
using TavDictionaryFreeCallback = void (*)(void* data, int32_t size);

class TavDictionary {
public:
    explicit TavDictionary(const char* memoryName = nullptr, int32_t rootType = kTavDictionaryObject);
    ~TavDictionary();
    TavDictionary(const TavDictionary&) = delete;
    TavDictionary& operator=(const TavDictionary&) = delete;

    // Destroy with TavDictionary::Destroy (null ignored).
    static TavDictionary* Create(const char* memoryName = nullptr, int32_t rootType = kTavDictionaryObject);
    static void Destroy(TavDictionary* dictionary);

    TavDictionaryEntry* GetRoot() const { return m_root; }

    // parent null means the root; name may be null.
    TavDictionaryEntry* AddObject(TavDictionaryEntry* parent, const char* name);
    TavDictionaryEntry* AddArray(TavDictionaryEntry* parent, const char* name);
    TavDictionaryEntry* AddNull(TavDictionaryEntry* parent, const char* name);
    TavDictionaryEntry* AddBool(TavDictionaryEntry* parent, const char* name, bool value);
    TavDictionaryEntry* AddInt(TavDictionaryEntry* parent, const char* name, int32_t value);
    TavDictionaryEntry* AddUInt(TavDictionaryEntry* parent, const char* name, uint32_t value);
    TavDictionaryEntry* AddInt64(TavDictionaryEntry* parent, const char* name, int64_t value);
    TavDictionaryEntry* AddFloat(TavDictionaryEntry* parent, const char* name, float value);
    TavDictionaryEntry* AddStringUtf8(TavDictionaryEntry* parent, const char* name, const char* text);
    TavDictionaryEntry* AddVector4(TavDictionaryEntry* parent, const char* name, const float values[4]);
    TavDictionaryEntry* AddCopy(const TavDictionaryEntry* source);

    int32_t IsEmpty() const;
    void Clear();

    // Appends the entry (null: the root) as JSON text: with line breaks and
    // two-space indents, or compact on one line.
    void WriteToString(std::string* out, const TavDictionaryEntry* entry, int32_t compact) const;
    int32_t ToString(std::string* out, const TavDictionaryEntry* entry, int32_t compact) const;

    // Writes the entry (not compact) crash-consistently, through the encode
    // callback when given. Returns the save's result.
    int32_t Save(const char* path, const TavDictionaryEntry* entry, TavDictionaryEncodeCallback encode,
                 TavDictionaryFreeCallback freeData, void* user1, void* user2) const;
    // Reads and parses the file (through the decode callback when given) and
    // imports it under parent (null: the root). 1 when read and parsed; on
    // failure the dictionary is unchanged.
    int32_t Load(const char* path, TavDictionaryEntry* parent, TavDictionaryEncodeCallback decode,
                 TavDictionaryFreeCallback freeData, void* user1, void* user2);
    int32_t LoadFromString(const char* text, size_t length, TavDictionaryEntry* parent);
    int32_t LoadFromJSON(const TavJSON& json, TavDictionaryEntry* parent);
    int32_t LoadFromJSONValue(const TavJSONValue* value, TavDictionaryEntry* parent);
    // Returns the number of members imported.
    int32_t ImportJSONObject(const TavJSONValue* value, TavDictionaryEntry* target);
    int32_t ImportJSONArray(const TavJSONValue* value, TavDictionaryEntry* target);

private:
    TavDictionaryEntry* Add(TavDictionaryEntry* parent, int32_t type, const char* name);

    std::string m_memoryName;
    TavDictionaryEntry* m_root = nullptr;
};

// GetEntryFromPath, then GetString; 1 when both succeed.
int32_t JsonGetStringByKey(const TavDictionaryEntry* entry, std::string* out, const char* keyPath, int32_t mode);
