/*
 * Builds, searches, copies, imports and writes a tree of typed entries that are linked into their
 * parent's child list. Entry blocks come from one process-wide pool and string values from the
 * string system, so freeing an entry has to give back both. Imports from files, text or parsed
 * values meet in a single recursive routine that appends to whatever the target already holds.
 * Output runs the other way through two functions that call each other, one for an entry and one
 * for its children, passing the string pool lock between them. Path lookups are repeated searches
 * of one child list, one level per name.
 */
#include "TavDictionary.h"

#include "TavAssert.h"
#include "TavBlockAllocator.h"
#include "TavFile.h"
#include "TavHash.h"
#include "TavJSON.h"
#include "TavMemory.h"
#include "TavMutex.h"
#include "TavStringSystem.h"

#include <strings.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// AppendIndent passes the length of this text as a literal 2, so the two have to change together.
const char kIndent[] = "  ";
constexpr uint32_t kNameReserve = 16;
constexpr uint32_t kEntriesPerPage = 256;
// Engine-string paths hold at most this many names.
constexpr int kMaxStringPathNames = 32;

// Holds what the entries share. The mutex is initialised before its address goes to the allocator,
// and the block size is rounded up to a multiple of 8: a record of 90 bytes would take 96, one of
// 96 stays at 96.
struct EntryPool {
    TavMemoryId memoryId{"TAV Dictionary memory id"};
    TavMutex mutex;
    TavMemoryBlockAllocator* allocator = nullptr;

    EntryPool()
    {
        mutex.InitialiseRecursive();
        // One class sized to the record, rounded so that its pointers stay
        // aligned from block to block.
        TavMemoryBlockAllocator::BlockSizeList sizes;
        sizes.Add((sizeof(TavDictionaryEntry) + 7) & ~size_t(7), kEntriesPerPage);
        allocator = TavMemoryBlockAllocator::Create("TavDictionaryEntry Objects", &memoryId, sizes, &mutex, 0);
    }
};

// The language runs the initialiser of a local static once, even when several threads make the
// first call together, so no lock is needed around the creation.
EntryPool& Pool()
{
    // Created on first use and never destroyed: dictionaries in static
    // objects may free their entries during exit.
    static EntryPool* pool = new EntryPool;
    return *pool;
}

// The string system hands out raw memory, so the string is constructed in place. Whoever stores
// the record owns it and has to return it through FreeStringRecord.
TavStringT* NewStringRecord()
{
    void* record = TavStringSystem::AllocateObject(sizeof(TavStringT));
    auto* text = new (record) TavStringT();
    text->Reserve(kNameReserve);
    return text;
}

void FreeStringRecord(TavStringT* text)
{
    if (!text)
        return;
    // The destructor runs while the record's memory is still held; FreeObject then takes back the
    // memory alone.
    text->~TavStringT();
    TavStringSystem::FreeObject(text);
}

// The UTF-8 text of an engine string of any width, in `scratch` when it has
// to be converted.
const TavStringT& AsUtf8(const TavStringT& text, TavStringT& scratch)
{
    if (text.GetWidth() == 2) {
        scratch.AssignUtf16(text.Data16(), static_cast<int32_t>(text.GetLength()));
        return scratch;
    }
    if (text.GetWidth() == 4) {
        scratch.AssignUtf32(text.Data32(), static_cast<int32_t>(text.GetLength()));
        return scratch;
    }
    return text;
}

void Append(TavStringT* out, const char* text)
{
    TavJSON::AppendText(out, text, std::strlen(text));
}

void AppendIndent(TavStringT* out, int32_t depth)
{
    for (int32_t i = 0; i < depth; ++i)
        TavJSON::AppendText(out, kIndent, 2);
}

void AppendFloat(TavStringT* out, float value)
{
    if (!std::isfinite(value)) {
        // JSON has no spelling for these; null keeps the text valid.
        Append(out, "null");
        return;
    }
    // The shortest text that reads back to the same float.
    char buffer[40];
    // Three bytes are held back from to_chars so that the ".0" below still fits in the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer) - 3, value);
    char* end = result.ptr;
    // Keep a float a float when it is read back.
    bool marked = false;
    for (char* c = buffer; c < end; ++c)
        marked = marked || *c == '.' || *c == 'e' || *c == 'E';
    // For example, 1.0f comes out of to_chars as "1" and becomes "1.0", while "0.5" and "1e+20"
    // already carry a mark and stay as they are. Without the mark, a whole number could come back
    // from JSON as an integer entry.
    if (!marked) {
        *end++ = '.';
        *end++ = '0';
    }
    TavJSON::AppendText(out, buffer, static_cast<size_t>(end - buffer));
}

// Declared ahead because WriteChildren and WriteEntry call each other.
void WriteEntry(const TavDictionaryEntry* entry, TavStringT* out, int32_t depth, int32_t compact, bool named);

// Called with the string pool locked; the lock is let go while each child
// writes itself. Members of an object always carry their name, even an
// empty one: {"":0} must not come out as {0}.
void WriteChildren(const TavDictionaryEntry* entry, TavStringT* out, int32_t depth, int32_t compact)
{
    // Elements of an array are written without a name even if they were added with one.
    const bool named = entry->type == kTavDictionaryObject;
    for (auto* node = entry->children.GetHead(); node; node = node->next) {
        TavStringSystem::Unlock();
        WriteEntry(node->item, out, depth, compact, named);
        // Taken again before the comma and line break, because they make out grow too, and because
        // the caller expects to get the lock back still held.
        TavStringSystem::Lock();
        if (node->next)
            Append(out, ",");
        if (!compact)
            Append(out, "\n");
    }
}

} // namespace

// ---- Entries.

TavMemoryBlockAllocator* TavDictionaryEntry::GetPool() { return Pool().allocator; }

TavMemoryId* TavDictionaryEntry::GetMemoryId() { return &Pool().memoryId; }

// The new entry is not linked anywhere yet: the caller owns it until it is appended to a child
// list, after which the parent's deletion frees it. With a null name both hashes stay 0.
TavDictionaryEntry* TavDictionaryEntry::Create(TavDictionary* dictionary, int32_t type, const char* name)
{
    void* block = GetPool()->Allocate(sizeof(TavDictionaryEntry), nullptr);
    if (!block)
        TAV_FATAL("out of memory for a dictionary entry");
    auto* entry = new (block) TavDictionaryEntry();
    entry->type = type;
    entry->dictionary = dictionary;
    entry->name.Reserve(kNameReserve);
    if (name) {
        entry->name.AssignCString(name, -1);
        entry->nameHash = TavHashName(name);
        entry->upperNameHash = TavHashNameUpper(name);
    }
    // A string entry starts with its record in place, so a following SetString fills that record
    // instead of allocating another.
    if (type == kTavDictionaryString)
        entry->stringValue = NewStringRecord();
    return entry;
}

// Works on an entry of any type. An existing record is reused, and children or numeric values the
// entry already has are left where they are.
void TavDictionaryEntry::SetString(TavDictionaryEntry* entry, const char* text)
{
    entry->type = kTavDictionaryString;
    if (!entry->stringValue)
        entry->stringValue = NewStringRecord();
    entry->stringValue->AssignCString(text ? text : "", -1);
}

void TavDictionaryEntry::SetString(TavDictionaryEntry* entry, const TavStringT& text)
{
    entry->type = kTavDictionaryString;
    if (!entry->stringValue)
        entry->stringValue = NewStringRecord();
    // Values are kept as UTF-8 whatever the width given.
    TavStringT scratch;
    const TavStringT& utf8 = AsUtf8(text, scratch);
    // Text without a buffer is stored as an empty string, which also wipes any earlier value.
    if (utf8.GetBuffer())
        entry->stringValue->AssignSubstring(utf8, 0, -1);
    else
        entry->stringValue->AssignCString("", -1);
}

// Walks the children in insertion order, so the cost grows with their number. The hash rules out
// most names cheaply; the string comparison still decides, since different names may share a hash.
// The hash has to suit the mode: the upper-case hash goes with the comparison that ignores case.
TavDictionaryEntry* TavDictionaryEntry::GetEntry(const TavDictionaryEntry* entry, const char* name, int32_t mode)
{
    if (!entry || !name)
        return nullptr;
    if (mode == 1) {
        const uint32_t hash = TavHashName(name);
        for (auto* node = entry->children.GetHead(); node; node = node->next) {
            if (node->item->nameHash == hash && std::strcmp(node->item->name.CStr(), name) == 0)
                return node->item;
        }
        return nullptr;
    }
    const uint32_t hash = TavHashNameUpper(name);
    for (auto* node = entry->children.GetHead(); node; node = node->next) {
        if (node->item->upperNameHash == hash && strcasecmp(node->item->name.CStr(), name) == 0)
            return node->item;
    }
    return nullptr;
}

TavDictionaryEntry* TavDictionaryEntry::GetEntryByString(const TavDictionaryEntry* entry, const TavStringT& name,
                                                          int32_t mode)
{
    TavStringT scratch;
    return GetEntry(entry, AsUtf8(name, scratch).CStr(), mode);
}

// Unlike GetEntryFromPath, this sets no limit on the length of the path, just on the number of
// names. Each name is cut into one reused string and looked up below the previous result, so a
// missing level ends the search at once.
TavDictionaryEntry* TavDictionaryEntry::GetEntryFromPathString(const TavDictionaryEntry* entry,
                                                                const TavStringT& path, int32_t mode)
{
    if (!entry)
        return nullptr;
    TavStringT scratch;
    const TavStringT& utf8 = AsUtf8(path, scratch);
    const char* text = utf8.CStr();
    const char* bar = std::strchr(text, '|');
    // A path without a bar is a single name and needs no splitting or name buffer.
    if (!bar)
        return text[0] ? GetEntry(entry, text, mode) : nullptr;
    // "|" never occurs inside a multi-byte sequence, so splitting the UTF-8
    // bytes splits the path by code points.
    TavStringT name;
    name.Reserve(kNameReserve);
    const TavDictionaryEntry* current = entry;
    const char* start = text;
    for (int names = 0;; ++names) {
        // Checked before a name is read, so 32 names are accepted and the 33rd ends the search.
        if (names == kMaxStringPathNames)
            return nullptr;
        bar = std::strchr(start, '|');
        const size_t length = bar ? static_cast<size_t>(bar - start) : std::strlen(start);
        if (length == 0)
            return nullptr;
        // Offsets are counted in bytes of the UTF-8 text. For "ab|c" the first pass takes offset
        // 0, length 2, and the second takes offset 3, length 1.
        name.AssignSubstring(utf8, static_cast<int32_t>(start - text), static_cast<int32_t>(length));
        current = GetEntry(current, name.CStr(), mode);
        if (!current)
            return nullptr;
        if (!bar)
            return const_cast<TavDictionaryEntry*>(current);
        // After a trailing bar, start points at the terminator, so the next pass finds length 0
        // and returns null: "a|" does not resolve to "a".
        start = bar + 1;
    }
}

// The count test guarantees that the walk below finds a node at each step. The walk starts from
// the head, so looping over children by index takes quadratic time; GetNext moves on in one step.
TavDictionaryEntry* TavDictionaryEntry::GetEntryByIndex(const TavDictionaryEntry* entry, uint32_t index)
{
    if (!entry || index >= entry->children.GetCount())
        return nullptr;
    auto* node = entry->children.GetHead();
    for (uint32_t i = 0; i < index; ++i)
        node = node->next;
    return node->item;
}

// Gives the next sibling, or null for the last child and for an entry that is in no list, such as
// a root.
TavDictionaryEntry* TavDictionaryEntry::GetNext(const TavDictionaryEntry* entry)
{
    return (entry && entry->node.next) ? entry->node.next->item : nullptr;
}

// Splits a private copy in place by overwriting the bars with terminators, then hands the pieces
// to GetEntryFromPathArray. "a|b" becomes the list "a", "b", null. An empty piece, as in "a||b",
// is kept here and rejected there.
TavDictionaryEntry* TavDictionaryEntry::GetEntryFromPath(const TavDictionaryEntry* entry, const char* path,
                                                          int32_t mode)
{
    constexpr size_t kMaxPath = 2051;
    constexpr int kMaxNames = 31;
    if (!entry || !path || std::strlen(path) > kMaxPath)
        return nullptr;
    char local[kMaxPath + 1];
    std::memcpy(local, path, std::strlen(path) + 1);
    // One slot more than the name limit, for the null that ends the list.
    const char* names[kMaxNames + 1];
    int count = 0;
    char* start = local;
    for (;;) {
        if (count == kMaxNames)
            return nullptr;
        names[count++] = start;
        char* bar = std::strchr(start, '|');
        if (!bar)
            break;
        *bar = '\0';
        start = bar + 1;
    }
    names[count] = nullptr;
    return GetEntryFromPathArray(entry, names, mode);
}

TavDictionaryEntry* TavDictionaryEntry::GetEntryFromPathArray(const TavDictionaryEntry* entry,
                                                               const char* const* names, int32_t mode)
{
    if (!entry || !names || !*names)
        return nullptr;
    TavDictionaryEntry* current = nullptr;
    for (; *names; ++names) {
        if ((*names)[0] == '\0')
            return nullptr;
        // The first name is looked up under entry, later ones under the entry just found.
        current = GetEntry(current ? current : entry, *names, mode);
        if (!current)
            return nullptr;
    }
    return current;
}

// When the result is 0, out keeps its former text. On success it is overwritten even by an empty
// value. The pointer out is not tested here, so it must be valid whenever the entry is a string.
int32_t TavDictionaryEntry::GetString(const TavDictionaryEntry* entry, TavStringT* out)
{
    if (!entry || entry->type != kTavDictionaryString || !entry->stringValue)
        return 0;
    if (entry->stringValue->GetBuffer())
        out->AssignSubstring(*entry->stringValue, 0, -1);
    else
        out->AssignCString("", -1);
    return 1;
}

// Values are collected in a local array and copied once all four are known, so out is unchanged
// when the result is 0. Integer elements are converted: the array [1, 2.5, 3, 4] gives 1.0, 2.5,
// 3.0, 4.0.
int32_t TavDictionaryEntry::GetVector4(const TavDictionaryEntry* entry, float out[4])
{
    if (!entry)
        return 0;
    if (entry->type == kTavDictionaryArray) {
        if (entry->children.GetCount() != 4)
            return 0;
        float values[4];
        int i = 0;
        for (auto* node = entry->children.GetHead(); node; node = node->next, ++i) {
            const TavDictionaryEntry* child = node->item;
            if (child->type == kTavDictionaryInt)
                values[i] = static_cast<float>(child->intValue);
            else if (child->type == kTavDictionaryFloat)
                values[i] = child->floatValue;
            else
                return 0;
        }
        std::memcpy(out, values, sizeof(values));
        return 1;
    }
    if (entry->type == kTavDictionaryString && entry->stringValue) {
        float values[4];
        if (std::sscanf(entry->stringValue->CStr(), "(%f, %f, %f, %f)", &values[0], &values[1], &values[2],
                        &values[3]) == 4) {
            std::memcpy(out, values, sizeof(values));
            return 1;
        }
    }
    return 0;
}

// Looks at children alone, so a number or a string with text also counts as empty.
int32_t TavDictionaryEntry::IsEmpty(const TavDictionaryEntry* entry)
{
    return (!entry || entry->children.IsEmpty()) ? 1 : 0;
}

void TavDictionaryEntry::Clear(TavDictionaryEntry* entry)
{
    // The loop ends because Delete unlinks the head through Release, which brings the next child
    // to the front. Clear, Delete and Release call one another, so the recursion goes as deep as
    // the tree.
    while (auto* node = entry->children.GetHead())
        Delete(node->item);
}

void TavDictionaryEntry::Release(TavDictionaryEntry* entry)
{
    Clear(entry);
    FreeStringRecord(entry->stringValue);
    entry->stringValue = nullptr;
    // The entry leaves its parent's list before its destructor runs, while its own links are still
    // valid. A root has no list and skips this step.
    if (entry->node.list)
        entry->node.list->Remove(&entry->node);
    // The child list marks itself unused and the name gives its buffer back.
    entry->~TavDictionaryEntry();
}

void TavDictionaryEntry::Delete(TavDictionaryEntry* entry)
{
    if (!entry)
        return;
    Release(entry);
    GetPool()->Free(entry);
}

// The copy belongs to the target's dictionary, not the source's. It is linked before the source's
// children are walked, so the target must be neither the source nor an entry below it; otherwise
// the walk would reach the copy itself and not end.
TavDictionaryEntry* TavDictionaryEntry::AddCopy(TavDictionaryEntry* target, const TavDictionaryEntry* source)
{
    TavDictionaryEntry* copy =
        Create(target->dictionary, source->type, source->name.IsEmpty() ? nullptr : source->name.CStr());
    copy->floatValue = source->floatValue;
    copy->intValue = source->intValue;
    copy->boolValue = source->boolValue;
    if (source->stringValue)
        SetString(copy, *source->stringValue);
    // SetString turned the copy into a string entry. The source can hold a string record under
    // another type, for instance after an import made it a container, so the type is put back.
    copy->type = source->type;
    target->children.Append(&copy->node);
    for (auto* node = source->children.GetHead(); node; node = node->next)
        AddCopy(copy, node->item);
    return copy;
}

// Walks the live child list of the other root, so the target has to lie outside that tree.
void TavDictionaryEntry::AddCopiesOfChildren(TavDictionaryEntry* target, const TavDictionary* other)
{
    for (auto* node = other->GetRoot()->children.GetHead(); node; node = node->next)
        AddCopy(target, node->item);
}

// An entry with a name comes out as a member, such as "a":1, which is a fragment and not a whole
// JSON document.
void TavDictionaryEntry::Write(const TavDictionaryEntry* entry, TavStringT* out, int32_t depth, int32_t compact)
{
    WriteEntry(entry, out, depth, compact, !entry->name.IsEmpty());
}

namespace {

// Takes the string pool lock itself, so WriteChildren lets go of it before calling here. In the
// indented form a nested container puts its opening bracket on a line of its own, at the indent of
// its name, and its children one level deeper.
void WriteEntry(const TavDictionaryEntry* entry, TavStringT* out, int32_t depth, int32_t compact, bool named)
{
    TavStringSystem::Lock();
    if (!compact)
        AppendIndent(out, depth);
    if (named) {
        TavJSON::AppendEscaped(out, entry->name.CStr(), entry->name.GetLength());
        Append(out, ":");
    }
    char buffer[32];
    switch (entry->type) {
    case kTavDictionaryNull: Append(out, "null"); break;
    case kTavDictionaryBool: Append(out, entry->boolValue ? "true" : "false"); break;
    case kTavDictionaryInt:
        // The longest result, -9223372036854775808, has 20 characters and fits the buffer.
        std::snprintf(buffer, sizeof(buffer), "%lld", static_cast<long long>(entry->intValue));
        Append(out, buffer);
        break;
    case kTavDictionaryFloat: AppendFloat(out, entry->floatValue); break;
    case kTavDictionaryString:
        if (entry->stringValue)
            TavJSON::AppendEscaped(out, entry->stringValue->CStr(), entry->stringValue->GetLength());
        else
            TavJSON::AppendEscaped(out, "", 0);
        break;
    case kTavDictionaryArray:
    case kTavDictionaryObject: {
        const bool array = entry->type == kTavDictionaryArray;
        if (!compact) {
            Append(out, "\n");
            AppendIndent(out, depth);
            Append(out, array ? "[\n" : "{\n");
        } else {
            Append(out, array ? "[" : "{");
        }
        // Called with the lock taken above still held, as WriteChildren expects.
        WriteChildren(entry, out, depth + 1, compact);
        if (!compact)
            AppendIndent(out, depth);
        Append(out, array ? "]" : "}");
        break;
    }
    default: TAV_FATAL("dictionary entry of unknown type %d", static_cast<int>(entry->type));
    }
    TavStringSystem::Unlock();
}

} // namespace

// Adds to the target without replacing anything: the target takes on the container's type, its old
// children stay, and new ones follow them. Importing {"a":2} over an existing "a":1 leaves two
// entries, and a lookup of "a" still finds 1. A value that is not a container returns 0 and leaves
// the target untouched.
int32_t TavDictionaryEntry::ImportJSONChildren(TavDictionaryEntry* target, const TavJSONValue* value)
{
    if (!value || (value->type != kTavJSONObject && value->type != kTavJSONArray))
        return 0;
    const bool object = value->type == kTavJSONObject;
    target->type = object ? kTavDictionaryObject : kTavDictionaryArray;
    for (size_t i = 0; i < value->count; ++i) {
        const TavJSONValue* member = value->values[i];
        const char* name = object ? value->keys[i] : nullptr;
        TavDictionaryEntry* child = nullptr;
        switch (member->type) {
        case kTavJSONString:
            child = Create(target->dictionary, kTavDictionaryString, name);
            SetString(child, member->string);
            break;
        case kTavJSONNumber:
            // A number flagged as an integer keeps its full 64 bits; others are narrowed to a
            // 32-bit float.
            if (member->numberFlags & TavJSONValue::kIntValid) {
                child = Create(target->dictionary, kTavDictionaryInt, name);
                child->intValue = member->integer;
            } else {
                child = Create(target->dictionary, kTavDictionaryFloat, name);
                // Without a valid double, the sign of the number's text chooses an infinity, which
                // the limits below turn into the largest float: a text starting with '-' ends as
                // -FLT_MAX. A valid 1e300 ends as FLT_MAX.
                double d = member->floating;
                if (!(member->numberFlags & TavJSONValue::kDoubleValid))
                    d = (member->numberText && member->numberText[0] == '-') ? -HUGE_VAL : HUGE_VAL;
                // Beyond the float range the member is kept at the largest
                // float of its sign rather than dropped.
                if (d > FLT_MAX)
                    d = FLT_MAX;
                else if (d < -FLT_MAX)
                    d = -FLT_MAX;
                child->floatValue = static_cast<float>(d);
            }
            break;
        case kTavJSONTrue:
        case kTavJSONFalse:
            child = Create(target->dictionary, kTavDictionaryBool, name);
            child->boolValue = member->type == kTavJSONTrue ? 1 : 0;
            break;
        case kTavJSONNull: child = Create(target->dictionary, kTavDictionaryNull, name); break;
        case kTavJSONObject:
        case kTavJSONArray:
            child = Create(target->dictionary,
                           member->type == kTavJSONObject ? kTavDictionaryObject : kTavDictionaryArray, name);
            target->children.Append(&child->node);
            ImportJSONChildren(child, member);
            // The container was linked before its own members were imported, so the shared append
            // after the switch is skipped; it would link the same node twice.
            continue;
        default: continue;
        }
        target->children.Append(&child->node);
    }
    return static_cast<int32_t>(value->count);
}

// A failed lookup passes null on to GetString, which answers 0. This overload resolves a path of
// 32 names, while the plain character one stops at 31.
int32_t JsonGetStringByKey(const TavDictionaryEntry* entry, TavStringT* out, const TavStringT& keyPath, int32_t mode)
{
    return TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntryFromPathString(entry, keyPath, mode), out);
}

int32_t JsonGetStringByKey(const TavDictionaryEntry* entry, TavStringT* out, const char* keyPath, int32_t mode)
{
    return TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntryFromPath(entry, keyPath, mode), out);
}

// ---- Dictionaries.

int32_t TavDictionary::GetStringAtPath(const TavDictionary* dictionary, TavStringT* out, const char* key,
                                       int32_t flags)
{
    if (!dictionary || !key || !out)
        return 0;
    return TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntryFromPath(dictionary->GetRoot(), key, flags), out);
}

// The memory id is recorded for GetMemoryId; entries come from the shared pool whichever id is
// given. The root has no name and no siblings, and it lives as long as the dictionary.
TavDictionary::TavDictionary(TavMemoryId* memoryId, int32_t rootType)
    : m_memoryId(memoryId ? memoryId : TavDictionaryEntry::GetMemoryId())
{
    m_root = TavDictionaryEntry::Create(this, rootType, nullptr);
}

TavDictionary::~TavDictionary() { TavDictionaryEntry::Delete(m_root); }

TavDictionary* TavDictionary::Create(TavMemoryId* memoryId, int32_t rootType)
{
    return TAV_NEW(memoryId ? memoryId : TavDictionaryEntry::GetMemoryId()) TavDictionary(memoryId, rootType);
}

void TavDictionary::Destroy(TavDictionary* dictionary) { TAV_DELETE(dictionary); }

// The parent should belong to this dictionary, since the entry records this dictionary as its own
// but is freed along with the parent's tree. It should also be an array or object, because
// WriteEntry does not write the children of other types.
TavDictionaryEntry* TavDictionary::Add(TavDictionaryEntry* parent, int32_t type, const char* name)
{
    TavDictionaryEntry* entry = TavDictionaryEntry::Create(this, type, name);
    (parent ? parent : m_root)->children.Append(&entry->node);
    return entry;
}

TavDictionaryEntry* TavDictionary::AddObject(TavDictionaryEntry* p, const char* n) { return Add(p, kTavDictionaryObject, n); }
TavDictionaryEntry* TavDictionary::AddArray(TavDictionaryEntry* p, const char* n) { return Add(p, kTavDictionaryArray, n); }
TavDictionaryEntry* TavDictionary::AddNull(TavDictionaryEntry* p, const char* n) { return Add(p, kTavDictionaryNull, n); }

TavDictionaryEntry* TavDictionary::AddBool(TavDictionaryEntry* parent, const char* name, bool value)
{
    TavDictionaryEntry* entry = Add(parent, kTavDictionaryBool, name);
    entry->boolValue = value ? 1 : 0;
    return entry;
}

TavDictionaryEntry* TavDictionary::AddInt(TavDictionaryEntry* parent, const char* name, int32_t value)
{
    return AddInt64(parent, name, static_cast<int64_t>(value));
}

TavDictionaryEntry* TavDictionary::AddUInt(TavDictionaryEntry* parent, const char* name, uint32_t value)
{
    // Widening from an unsigned type keeps large values positive: 4294967295 is stored as that
    // number and not as -1.
    return AddInt64(parent, name, static_cast<int64_t>(value));
}

TavDictionaryEntry* TavDictionary::AddInt64(TavDictionaryEntry* parent, const char* name, int64_t value)
{
    TavDictionaryEntry* entry = Add(parent, kTavDictionaryInt, name);
    entry->intValue = value;
    return entry;
}

TavDictionaryEntry* TavDictionary::AddFloat(TavDictionaryEntry* parent, const char* name, float value)
{
    TavDictionaryEntry* entry = Add(parent, kTavDictionaryFloat, name);
    entry->floatValue = value;
    return entry;
}

TavDictionaryEntry* TavDictionary::AddString(TavDictionaryEntry* parent, const char* name, const TavStringT& text)
{
    // The entry is already linked with an empty value at this point; SetString then fills it,
    // converting wide text to UTF-8.
    TavDictionaryEntry* entry = Add(parent, kTavDictionaryString, name);
    TavDictionaryEntry::SetString(entry, text);
    return entry;
}

TavDictionaryEntry* TavDictionary::AddStringUtf8(TavDictionaryEntry* parent, const char* name, const char* text)
{
    TavDictionaryEntry* entry = Add(parent, kTavDictionaryString, name);
    TavDictionaryEntry::SetString(entry, text);
    return entry;
}

// Stores four unnamed floats, the array form that GetVector4 reads back. A non-finite component is
// written to JSON as null, and after a reload GetVector4 returns 0 for that array.
TavDictionaryEntry* TavDictionary::AddVector4(TavDictionaryEntry* parent, const char* name, const float values[4])
{
    TavDictionaryEntry* array = AddArray(parent, name);
    for (int i = 0; i < 4; ++i)
        AddFloat(array, nullptr, values[i]);
    return array;
}

TavDictionaryEntry* TavDictionary::AddCopy(const TavDictionaryEntry* source)
{
    return TavDictionaryEntry::AddCopy(m_root, source);
}

int32_t TavDictionary::IsEmpty() const { return m_root->children.IsEmpty() ? 1 : 0; }
// The root and its type survive, but pointers to entries below it are no longer valid.
void TavDictionary::Clear() { TavDictionaryEntry::Clear(m_root); }

// The entry's own name is left out, so the text stands as a document. The entry should be a
// container: other types than array get braces, and a number or string would show up as an empty
// object without its value. An object holding a = 1 gives {"a":1} in compact form.
void TavDictionary::WriteToString(TavStringT* out, const TavDictionaryEntry* entry, int32_t compact) const
{
    if (!entry)
        entry = m_root;
    const bool array = entry->type == kTavDictionaryArray;
    // WriteChildren expects this lock to be held and gives it back held.
    TavStringSystem::Lock();
    Append(out, array ? "[" : "{");
    if (!compact)
        Append(out, "\n");
    WriteChildren(entry, out, 1, compact);
    Append(out, array ? "]" : "}");
    if (!compact)
        Append(out, "\n");
    TavStringSystem::Unlock();
}

int32_t TavDictionary::ToString(TavStringT* out, const TavDictionaryEntry* entry, int32_t compact) const
{
    WriteToString(out, entry, compact);
    return 1;
}

int32_t TavDictionary::Save(const char* path, const TavDictionaryEntry* entry, TavDictionaryEncodeCallback encode,
                            TavDictionaryFreeCallback freeData, void* user1, void* user2) const
{
    TavStringT text;
    WriteToString(&text, entry, 0);
    const int32_t length = static_cast<int32_t>(text.GetLength());
    if (!encode)
        return TavFile::Save(path, text.CStr(), length);
    void* data = nullptr;
    int32_t size = 0;
    // Success needs both a result of 1 and a buffer. A buffer left by a failed call is still
    // released, and no file is written.
    if (encode(text.CStr(), length, &data, &size, user1, user2) != 1 || !data) {
        if (data && freeData)
            freeData(data, size);
        return 0;
    }
    const int32_t result = TavFile::Save(path, data, size);
    // Released after the save has used it, whether or not the save succeeded. Without a free
    // callback the buffer remains the responsibility of the caller.
    if (freeData)
        freeData(data, size);
    return result;
}

int32_t TavDictionary::Load(const char* path, TavDictionaryEntry* parent, TavDictionaryEncodeCallback decode,
                            TavDictionaryFreeCallback freeData, void* user1, void* user2)
{
    TavJSON json;
    if (!decode) {
        if (!json.LoadFile(path))
            return 0;
    } else {
        TavFile file;
        if (!file.Load(path))
            return 0;
        void* data = nullptr;
        int32_t size = 0;
        const int32_t decoded = decode(file.GetData(), file.GetSize(), &data, &size, user1, user2);
        // The file's bytes are released before the decoded data is parsed, so the decode callback
        // must supply its own buffer and not point into its input.
        file.FreeData();
        const int32_t parsed =
            decoded == 1 && data && size > 0 && json.Parse(static_cast<const char*>(data), static_cast<size_t>(size));
        if (data && freeData)
            freeData(data, size);
        if (!parsed)
            return 0;
    }
    LoadFromJSON(json, parent);
    return 1;
}

int32_t TavDictionary::LoadFromString(const TavStringT& text, TavDictionaryEntry* parent)
{
    if (!text.GetBuffer())
        return 0;
    // The length counts characters, the parser wants bytes: 10 characters of width 2 are passed as
    // 20 bytes. The width itself is not passed on.
    return LoadFromString(static_cast<const char*>(text.GetBuffer()),
                          static_cast<size_t>(text.GetLength()) * text.GetWidth(), parent);
}

int32_t TavDictionary::LoadFromString(const char* text, size_t length, TavDictionaryEntry* parent)
{
    TavJSON json;
    if (!json.Parse(text, length))
        return 0;
    // The result of the import is not used, so text that parsed gives 1 even when its root is
    // neither object nor array and nothing was added.
    LoadFromJSON(json, parent);
    return 1;
}

int32_t TavDictionary::LoadFromJSON(const TavJSON& json, TavDictionaryEntry* parent)
{
    return LoadFromJSONValue(json.GetRoot(), parent);
}

int32_t TavDictionary::LoadFromJSONValue(const TavJSONValue* value, TavDictionaryEntry* parent)
{
    if (!value)
        return 0;
    if (value->type == kTavJSONObject)
        return ImportJSONObject(value, parent);
    if (value->type == kTavJSONArray)
        return ImportJSONArray(value, parent);
    return 0;
}

// Stricter than ImportJSONChildren, which accepts either container: an array is refused here with
// 0, and the target keeps its type.
int32_t TavDictionary::ImportJSONObject(const TavJSONValue* value, TavDictionaryEntry* target)
{
    if (!value || value->type != kTavJSONObject)
        return 0;
    return TavDictionaryEntry::ImportJSONChildren(target ? target : m_root, value);
}

int32_t TavDictionary::ImportJSONArray(const TavJSONValue* value, TavDictionaryEntry* target)
{
    if (!value || value->type != kTavJSONArray)
        return 0;
    return TavDictionaryEntry::ImportJSONChildren(target ? target : m_root, value);
}
