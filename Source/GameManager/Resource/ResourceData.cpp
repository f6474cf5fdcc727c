/*
 * Keeps two independent sets of resource data: the names of each delivery group, taken from
 * metadata, and the sound event lists, read from an audio file. A metadata update rebuilds only
 * the names; the sounds stay until Deinitialise. Entries that are missing or of the wrong type are
 * passed over, so bad data leaves shorter lists and not an error. The getters hand out pointers
 * and references into these stores, so a table name must not be held across OnMetadataUpdated or
 * ClearTables, nor an event list across Deinitialise.
 */
#include "Resource/ResourceData.h"

#include "GameMetadata.h"
#include "TavDebug.h"
#include "TavDictionary.h"

#include <map>
#include <memory>

namespace {

constexpr int32_t kResourceSection = 16;
constexpr const char* kAudioPath = "Media/Objects/ResourceAudio.json";
// Indexed by group, so the order here fixes which group number means which delivery.
constexpr const char* kDeliveryKeys[ResourceData::kGroupCount] = {"DELIVERY_UI", "DELIVERY_WORLD"};

// A deep copy of the section's "RESOURCE_DATA".
std::unique_ptr<TavDictionary> g_data;
std::vector<TavStringT> g_tables[ResourceData::kGroupCount];
ResourceAudioEvents g_defaultEvents;
// Map entries do not move when others are added, so a list returned by GetAudioEventList stays put
// while more are read.
std::map<std::string, ResourceAudioEvents> g_resourceEvents;

// An entry of the wrong type is treated as absent, so callers need only one null test. They also
// nest calls without checking, which means a null parent is passed on to GetEntry.
const TavDictionaryEntry* Child(const TavDictionaryEntry* entry, const char* name, int32_t type)
{
    const TavDictionaryEntry* child = TavDictionaryEntry::GetEntry(entry, name, 1);
    return child && child->type == type ? child : nullptr;
}

// Keeps file order and any repeated names; ResourceGenerator drops the repeats when it builds its
// records.
void ReadDeliveryTable(const TavDictionaryEntry* data, int32_t group)
{
    const TavDictionaryEntry* delivery = Child(data, kDeliveryKeys[group], kTavDictionaryObject);
    const TavDictionaryEntry* names = Child(delivery, "RESOURCES", kTavDictionaryArray);
    if (!names)
        return;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(names, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        // Declared inside the loop because a stored name is moved out, and each element needs a
        // fresh string.
        TavStringT name;
        if (element->type == kTavDictionaryString && TavDictionaryEntry::GetString(element, &name))
            g_tables[group].push_back(std::move(name));
    }
}

} // namespace

// Appends without clearing, so loading into a filled list extends it. Null is accepted, which lets
// callers pass the result of Child directly.
void ResourceAudioEvents::Load(const TavDictionaryEntry* array)
{
    if (!array || array->type != kTavDictionaryArray)
        return;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(array, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        const TavDictionaryEntry* event = Child(element, "EVENT", kTavDictionaryString);
        TavStringT name;
        if (event && TavDictionaryEntry::GetString(event, &name))
            events.emplace_back(name.CStr());
    }
}

namespace ResourceData {

void Initialise()
{
    TavDictionary file;
    if (!file.Load(kAudioPath, nullptr, nullptr, nullptr, nullptr, nullptr)) {
        TavDebug::Printf("ResourceData: %s is missing or not JSON; the resources have no sounds", kAudioPath);
        return;
    }
    InitialiseFrom(file.GetRoot());
}

void InitialiseFrom(const TavDictionaryEntry* root)
{
    // The default list grows on each call, while known resource names are refused. Run this once
    // per Deinitialise, or the defaults are held twice.
    g_defaultEvents.Load(Child(root, "AUDIO_EVENTS", kTavDictionaryArray));
    const TavDictionaryEntry* resources = Child(root, "RESOURCES", kTavDictionaryArray);
    if (!resources)
        return;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(resources, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        const TavDictionaryEntry* nameEntry = Child(element, "NAME", kTavDictionaryString);
        TavStringT name;
        if (!nameEntry || !TavDictionaryEntry::GetString(nameEntry, &name))
            continue;
        if (g_resourceEvents.count(name.CStr())) {
            TavDebug::Printf("ResourceData: %s names \"%s\" twice; the first entry stays", kAudioPath, name.CStr());
            continue;
        }
        ResourceAudioEvents list;
        list.Load(Child(element, "AUDIO_EVENTS", kTavDictionaryArray));
        g_resourceEvents.emplace(name.CStr(), std::move(list));
    }
}

void LoadMetadata()
{
    // The same function builds the first tables and is registered for later changes, so both take
    // one path.
    OnMetadataUpdated(GameMetadata::GetSection(kResourceSection, &ResourceData::OnMetadataUpdated));
}

void OnMetadataUpdated(const TavDictionaryEntry* root)
{
    // Cleared before the new data is looked at, so a section without "RESOURCE_DATA" empties the
    // tables and leaves no stale names.
    ClearTables();
    const TavDictionaryEntry* data = Child(root, "RESOURCE_DATA", kTavDictionaryObject);
    if (!data)
        return;
    g_data = std::make_unique<TavDictionary>();
    TavDictionaryEntry::AddCopy(g_data->GetRoot(), data);
    // Looked up again because the tables are read from the copy just made and not from the
    // caller's tree.
    const TavDictionaryEntry* copy = Child(g_data->GetRoot(), "RESOURCE_DATA", kTavDictionaryObject);
    for (int32_t group = 0; group < kGroupCount; ++group)
        ReadDeliveryTable(copy, group);
}

const ResourceAudioEvents* GetAudioEventList(const char* name)
{
    // Null is searched for as the empty name, since a std::string key cannot be made from a null
    // pointer.
    const auto found = g_resourceEvents.find(name ? name : "");
    return found == g_resourceEvents.end() ? nullptr : &found->second;
}

const ResourceAudioEvents& GetDefaultAudioEvents()
{
    return g_defaultEvents;
}

int32_t GetTableCount(int32_t group)
{
    return group >= 0 && group < kGroupCount ? static_cast<int32_t>(g_tables[group].size()) : 0;
}

const TavStringT* GetTableName(int32_t group, int32_t index)
{
    // GetTableCount gives 0 for a bad group, so this one test covers both arguments: group 2,
    // index 0 fails because 0 >= 0.
    if (index < 0 || index >= GetTableCount(group))
        return nullptr;
    return &g_tables[group][static_cast<size_t>(index)];
}

void ClearTables()
{
    for (std::vector<TavStringT>& table : g_tables)
        table.clear();
    g_data.reset();
}

void Deinitialise()
{
    g_resourceEvents.clear();
    g_defaultEvents.events.clear();
    // ClearTables covers only the metadata half, as it also runs on each update; the sounds are
    // therefore cleared separately above.
    ClearTables();
}

} // namespace ResourceData
