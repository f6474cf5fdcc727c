/*
 * Moves the answers' placed objects to and from an "ITEMS" array, so that a saved list can be
 * loaded again. Loading appends to the list, so loading over the objects just saved doubles them.
 */
#include "PlacedObjects.h"

#include "StandInRecord.h"

#include "TavDictionary.h"
#include "TavJSON.h"

#include <string>

void standins::SavePlacedObjects(TavDictionary* dictionary)
{
    TavDictionaryEntry* items = dictionary->AddArray(dictionary->GetRoot(), "ITEMS");
    for (const Answers::PlacedObject& object : GetAnswers().placedObjects) {
        TavDictionaryEntry* entry = dictionary->AddObject(items, nullptr);
        dictionary->AddStringUtf8(entry, "name", object.name.c_str());
        TavDictionaryEntry* position = dictionary->AddArray(entry, "pos");
        for (float value : object.position)
            dictionary->AddFloat(position, nullptr, value);
    }
}

int32_t standins::LoadPlacedObjects(const TavJSON& document)
{
    // Logged before the document is looked at, so a load that finds no "ITEMS" array and returns 0
    // still leaves its entry.
    Record("DopFile::LoadEntities");
    const TavJSONValue* items = nullptr;
    const char* path[] = {"ITEMS", nullptr};
    if (!TavJSON::GetArray(document.GetRoot(), &items, path))
        return 0;
    int32_t created = 0;
    for (size_t i = 0; i < items->count; ++i) {
        std::string name;
        // An element without a name is neither added nor counted: three elements with one unnamed
        // give 2.
        if (!TavJSON::GetStringByName(items->values[i], &name, "name"))
            continue;
        Answers::PlacedObject object;
        object.name = name;
        TavJSON::GetVector3ByName(items->values[i], object.position, "pos");
        GetAnswers().placedObjects.push_back(object);
        ++created;
    }
    return created;
}
