#pragma once

// Profile changesets: edits of the player's game data made on the server side
// (a gift of coins, a correction, a granted item).
//
// A changeset is a JSON object:
//   "id"        integer ordering key (a float is truncated toward zero)
//   "delta"     object: path -> amount to add (integer and float targets) or
//               array of elements to append (array targets)
//   "absolute"  object: path -> new value (boolean, integer, float, string)
//   "commands"  any value; must be present, not interpreted
//   "message"   optional object with "displayText"
// A path is the member name split at '.', at most kMaxPathComponents
// components. A component names a child of an object (exact bytes); under an
// array it selects one element: "[N]" by index, or "[@child=value]" the
// first element whose child equals the value (an integer child compares its
// low 32 bits with the value read as a signed decimal, a float child matches
// within 0.0001, a string child byte for byte).
//
// A changeset is applied whole or not at all: every change is recorded and
// undone in reverse order when a later part fails.

#include "TavString.h"

#include <cstdint>
#include <list>
#include <memory>

class TavDictionary;
class TavSvcsGameProfileInterface;
struct TavDictionaryEntry;

// One changeset, owned: a copy of the reply's object (replies are freed long
// before the game applies what they carried).
class TavSvcsProfileChangeset {
public:
    explicit TavSvcsProfileChangeset(const TavDictionaryEntry* source);
    ~TavSvcsProfileChangeset();
    TavSvcsProfileChangeset(const TavSvcsProfileChangeset&) = delete;
    TavSvcsProfileChangeset& operator=(const TavSvcsProfileChangeset&) = delete;

    int64_t GetId() const { return m_id; }
    bool HasId() const { return m_hasId; }
    // The changeset object.
    const TavDictionaryEntry* GetEntry() const { return m_entry; }
    // "message"."displayText", or null when either is missing. Valid while
    // the changeset lives.
    const TavStringT* GetDisplayText() const;

private:
    std::unique_ptr<TavDictionary> m_document;
    const TavDictionaryEntry* m_entry = nullptr;
    int64_t m_id = 0;
    bool m_hasId = false;
};

// Changesets in ascending id order (the pending list), or the applied ones in
// the order they were applied.
class TavSvcsProfileChangesetList {
public:
    int32_t GetCount() const { return static_cast<int32_t>(m_items.size()); }
    // Changeset n, or null out of range.
    const TavSvcsProfileChangeset* GetChangeset(int32_t n) const;
    bool ContainsId(int64_t id) const;
    void Clear() { m_items.clear(); }

    std::list<std::unique_ptr<TavSvcsProfileChangeset>> m_items;
};

namespace TavSvcsProfileChangesets {

constexpr int32_t kMaxPathComponents = 32;

// Where the messages of a refused changeset go: (message, detail). The
// profile service reports them to the error service.
using ReportFn = void (*)(void* context, const char* message, const char* detail);
struct Reporter {
    ReportFn report = nullptr;
    void* context = nullptr;
    void operator()(const char* message, const char* detail) const
    {
        if (report)
            report(context, message, detail);
    }
};

// The entry a path names under root, or null (see the header comment).
TavDictionaryEntry* ResolvePath(TavDictionaryEntry* root, const char* path);

// Adds each changeset of the array whose id is greater than lastChangeset and
// not already pending to the pending list (elements without "id" skipped),
// then sorts the list by id (stable). Answers the number added.
int32_t Import(const TavDictionaryEntry* changesetArray, int64_t lastChangeset,
               TavSvcsProfileChangesetList& pending);

// Applies one changeset to the game data tree. 1 applied; 0 refused, with
// the tree exactly as before and each problem reported.
int32_t Apply(TavDictionaryEntry* gamedata, const TavDictionaryEntry* changeset, const Reporter& reporter);

// Applies the pending list in order to the game's profile: export (mode 3),
// apply each changeset until one fails, import (mode 3). Applied changesets
// move to the end of `applied` (emptied first) and lastChangeset becomes the
// id of the last one applied. A failed changeset stays at the head of the
// pending list (outFailed true) and does not move lastChangeset, so it is
// fetched again. When the game refuses the import nothing counts as applied:
// the changesets go back to the pending list and lastChangeset stays.
// Answers the number applied.
int32_t ApplyPending(TavSvcsGameProfileInterface& game, TavSvcsProfileChangesetList& pending,
                     TavSvcsProfileChangesetList& applied, int64_t* ioLastChangeset, bool* outFailed,
                     const Reporter& reporter);

} // namespace TavSvcsProfileChangesets
