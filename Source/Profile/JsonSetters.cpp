#include "JsonSetters.h"

#include "TavDictionary.h"

#include <cstring>

namespace {

// The first direct child named key turned into an empty entry of `type`, or a
// new child of that type.
TavDictionaryEntry* Prepare(TavDictionaryEntry* node, const char* key, int32_t type)
{
    if (!node)
        return nullptr;
    for (TavDictionaryEntry* child = TavDictionaryEntry::GetEntryByIndex(node, 0); child;
         child = TavDictionaryEntry::GetNext(child)) {
        if (std::strcmp(child->name.CStr(), key) != 0)
            continue;
        // A fresh entry of the type takes the child's place: an array's or
        // object's children and a string's text go with the old entry.
        TavDictionaryEntry* replacement = TavDictionaryEntry::Create(node->dictionary, type, key);
        node->children.InsertBefore(&child->node, &replacement->node);
        TavDictionaryEntry::Delete(child);
        return replacement;
    }
    TavDictionaryEntry* added = TavDictionaryEntry::Create(node->dictionary, type, key);
    if (added)
        node->children.Append(&added->node);
    return added;
}

} // namespace

TavDictionaryEntry* JsonSetBool(TavDictionaryEntry* node, const char* key, bool value)
{
    TavDictionaryEntry* entry = Prepare(node, key, kTavDictionaryBool);
    if (entry)
        entry->boolValue = value ? 1 : 0;
    return entry;
}

TavDictionaryEntry* JsonSetInt(TavDictionaryEntry* node, const char* key, int32_t value)
{
    return JsonSetInt64(node, key, static_cast<int64_t>(value));
}

TavDictionaryEntry* JsonSetInt64(TavDictionaryEntry* node, const char* key, int64_t value)
{
    TavDictionaryEntry* entry = Prepare(node, key, kTavDictionaryInt);
    if (entry)
        entry->intValue = value;
    return entry;
}

TavDictionaryEntry* JsonSetFloat(TavDictionaryEntry* node, const char* key, float value)
{
    TavDictionaryEntry* entry = Prepare(node, key, kTavDictionaryFloat);
    if (entry)
        entry->floatValue = value;
    return entry;
}
