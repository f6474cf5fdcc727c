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

// Entries are fixed-size blocks of the pool "TavDictionaryEntry Objects"
// (TavDictionaryEntry::GetPool), allocated and freed under the dictionary
// module's recursive mutex, so trees may be built and freed on any thread;
// names are engine strings and string values are engine string records from
// the string pool.

#include "TavLinkedList.h"
#include "TavString.h"

#include <cstddef>
#include <cstdint>

class TavDictionary;
class TavJSON;
class TavMemoryBlockAllocator;
class TavMemoryId;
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

// One node of the tree. Made only by Create (a pool block) and given back only
// by Delete.
struct TavDictionaryEntry {
    int32_t type = kTavDictionaryNull;
    // Empty for array elements and the root; made with a 16-character buffer.
    TavStringT name;
    uint32_t nameHash = 0;      // TavHashName of the name
    uint32_t upperNameHash = 0; // TavHashNameUpper of the name
    float floatValue = 0.0f;
    int64_t intValue = 0;
    uint8_t boolValue = 0;
    // A string-pool record ("TavString Objects"); type 5 only.
    TavStringT* stringValue = nullptr;
    TavDictionary* dictionary = nullptr;
    TavLinkedListNode<TavDictionaryEntry> node{this};
    TavLinkedList<TavDictionaryEntry> children{this};

    // Takes a block from the pool and initialises it (name copied, hashes
    // computed; a string entry gets an empty value). Destroy with Delete.
    static TavDictionaryEntry* Create(TavDictionary* dictionary, int32_t type, const char* name);
    // The entry becomes a string entry holding a copy of the text (null: "").
    static void SetString(TavDictionaryEntry* entry, const char* text);
    static void SetString(TavDictionaryEntry* entry, const TavStringT& text);

    // The first child whose name matches. Mode 1: exact bytes; any other
    // mode: ignoring ASCII case. A hash is compared before the names.
    static TavDictionaryEntry* GetEntry(const TavDictionaryEntry* entry, const char* name, int32_t mode);
    // The same with an engine string of any width.
    static TavDictionaryEntry* GetEntryByString(const TavDictionaryEntry* entry, const TavStringT& name,
                                                int32_t mode);
    static TavDictionaryEntry* GetEntryByIndex(const TavDictionaryEntry* entry, uint32_t index);
    static TavDictionaryEntry* GetNext(const TavDictionaryEntry* entry);
    // Names separated by "|". Null when a name is missing or empty, or when
    // the path is longer than 2051 characters or has more than 31 names.
    static TavDictionaryEntry* GetEntryFromPath(const TavDictionaryEntry* entry, const char* path, int32_t mode);
    static TavDictionaryEntry* GetEntryFromPathArray(const TavDictionaryEntry* entry, const char* const* names,
                                                     int32_t mode);
    // An engine-string path of any width, split by code points; null as for
    // GetEntryFromPath, and for more than 32 names.
    static TavDictionaryEntry* GetEntryFromPathString(const TavDictionaryEntry* entry, const TavStringT& path,
                                                      int32_t mode);
    // 1 and a copy of the value of a string entry, else 0.
    static int32_t GetString(const TavDictionaryEntry* entry, TavStringT* out);
    // From an array of exactly four numbers, or a string "(a, b, c, d)".
    static int32_t GetVector4(const TavDictionaryEntry* entry, float out[4]);
    static int32_t IsEmpty(const TavDictionaryEntry* entry);

    // Deletes the children (first to last), unlinks the entry, releases it
    // and returns its block to the pool.
    static void Delete(TavDictionaryEntry* entry);
    static void Clear(TavDictionaryEntry* entry);
    // Empties an entry before its block goes back: children deleted, string
    // value returned to the string pool, child list marked unused, entry
    // unlinked, name released.
    static void Release(TavDictionaryEntry* entry);

    // Appends a deep copy of source under target; returns the copy.
    static TavDictionaryEntry* AddCopy(TavDictionaryEntry* target, const TavDictionaryEntry* source);
    static void AddCopiesOfChildren(TavDictionaryEntry* target, const TavDictionary* other);

    // Appends the entry's JSON text at the given depth to a width-1 string.
    static void Write(const TavDictionaryEntry* entry, TavStringT* out, int32_t depth, int32_t compact);
    // Imports the members or elements of a parsed container as children.
    static int32_t ImportJSONChildren(TavDictionaryEntry* target, const TavJSONValue* value);

    // The entry pool, created on first use and kept for the process: one
    // block class sized to the record, 256 blocks per page, under the memory
    // id "TAV Dictionary memory id" and the module's recursive mutex.
    static TavMemoryBlockAllocator* GetPool();
    // The module's memory id "TAV Dictionary memory id".
    static TavMemoryId* GetMemoryId();
};

// Called by Save with the text; fills the data to store. Return 1 on success.
using TavDictionaryEncodeCallback = int32_t (*)(const void* data, int32_t size, void** outData, int32_t* outSize,
                                                void* user1, void* user2);
// Called with the data an encode or decode callback produced.
using TavDictionaryFreeCallback = void (*)(void* data, int32_t size);

class TavDictionary {
public:
    // memoryId null: "TAV Dictionary memory id".
    explicit TavDictionary(TavMemoryId* memoryId = nullptr, int32_t rootType = kTavDictionaryObject);
    ~TavDictionary();
    TavDictionary(const TavDictionary&) = delete;
    TavDictionary& operator=(const TavDictionary&) = delete;

    // Destroy with TavDictionary::Destroy (null ignored).
    static TavDictionary* Create(TavMemoryId* memoryId = nullptr, int32_t rootType = kTavDictionaryObject);
    static void Destroy(TavDictionary* dictionary);

    TavDictionaryEntry* GetRoot() const { return m_root; }
    // Looks the '|'-separated key path up from the root (flags as the path
    // lookup's mode) and copies a string entry's text into out. 1 on
    // success; 0 for a missing dictionary, key or entry, or a non-string.
    static int32_t GetStringAtPath(const TavDictionary* dictionary, TavStringT* out, const char* key,
                                   int32_t flags);
    TavMemoryId* GetMemoryId() const { return m_memoryId; }

    // parent null means the root; name may be null.
    TavDictionaryEntry* AddObject(TavDictionaryEntry* parent, const char* name);
    TavDictionaryEntry* AddArray(TavDictionaryEntry* parent, const char* name);
    TavDictionaryEntry* AddNull(TavDictionaryEntry* parent, const char* name);
    TavDictionaryEntry* AddBool(TavDictionaryEntry* parent, const char* name, bool value);
    TavDictionaryEntry* AddInt(TavDictionaryEntry* parent, const char* name, int32_t value);
    TavDictionaryEntry* AddUInt(TavDictionaryEntry* parent, const char* name, uint32_t value);
    TavDictionaryEntry* AddInt64(TavDictionaryEntry* parent, const char* name, int64_t value);
    TavDictionaryEntry* AddFloat(TavDictionaryEntry* parent, const char* name, float value);
    TavDictionaryEntry* AddString(TavDictionaryEntry* parent, const char* name, const TavStringT& text);
    TavDictionaryEntry* AddStringUtf8(TavDictionaryEntry* parent, const char* name, const char* text);
    TavDictionaryEntry* AddVector4(TavDictionaryEntry* parent, const char* name, const float values[4]);
    TavDictionaryEntry* AddCopy(const TavDictionaryEntry* source);

    int32_t IsEmpty() const;
    void Clear();

    // Appends the entry (null: the root) as JSON text: with line breaks and
    // two-space indents, or compact on one line.
    // out is a width-1 string; the string pool is locked while it grows.
    void WriteToString(TavStringT* out, const TavDictionaryEntry* entry, int32_t compact) const;
    int32_t ToString(TavStringT* out, const TavDictionaryEntry* entry, int32_t compact) const;

    // Writes the entry (not compact) crash-consistently, through the encode
    // callback when given. Returns the save's result.
    int32_t Save(const char* path, const TavDictionaryEntry* entry, TavDictionaryEncodeCallback encode,
                 TavDictionaryFreeCallback freeData, void* user1, void* user2) const;
    // Reads and parses the file (through the decode callback when given) and
    // imports it under parent (null: the root). 1 when read and parsed; on
    // failure the dictionary is unchanged.
    int32_t Load(const char* path, TavDictionaryEntry* parent, TavDictionaryEncodeCallback decode,
                 TavDictionaryFreeCallback freeData, void* user1, void* user2);
    // Parses the text (length x width bytes) and imports it; 1 when it parsed.
    int32_t LoadFromString(const TavStringT& text, TavDictionaryEntry* parent);
    // The same for length bytes of UTF-8 text.
    int32_t LoadFromString(const char* text, size_t length, TavDictionaryEntry* parent);
    int32_t LoadFromJSON(const TavJSON& json, TavDictionaryEntry* parent);
    int32_t LoadFromJSONValue(const TavJSONValue* value, TavDictionaryEntry* parent);
    // Returns the number of members imported.
    int32_t ImportJSONObject(const TavJSONValue* value, TavDictionaryEntry* target);
    int32_t ImportJSONArray(const TavJSONValue* value, TavDictionaryEntry* target);

private:
    TavDictionaryEntry* Add(TavDictionaryEntry* parent, int32_t type, const char* name);

    TavMemoryId* m_memoryId = nullptr;
    TavDictionaryEntry* m_root = nullptr;
};

// GetEntryFromPathString (or GetEntryFromPath), then GetString; 1 when both
// succeed.
int32_t JsonGetStringByKey(const TavDictionaryEntry* entry, TavStringT* out, const TavStringT& keyPath, int32_t mode);
int32_t JsonGetStringByKey(const TavDictionaryEntry* entry, TavStringT* out, const char* keyPath, int32_t mode);
