/*
 * Implements the untyped half of the catalogue: a map from name to heap-allocated entry, with
 * loading, unloading and releasing left to the subclass's virtual methods. Get fills the map,
 * Purge removes entries one at a time, and DestroyEntries empties it while the subclass still
 * exists.
 */
#include "UtilAssetCatalogue.h"

#include "TavDebug.h"

namespace {

TavMemoryId* EntryMemoryId()
{
    static TavMemoryId s_id("UtilAssetCatalogue");
    return &s_id;
}

void FreeEntry(UtilAssetCatalogueBase::Entry* entry)
{
    TAV_DELETE(entry);
}

} // namespace

int32_t UtilAssetCatalogueBase::ReleaseIfUnused(void*)
{
    return 0;
}

UtilAssetCatalogueBase::~UtilAssetCatalogueBase()
{
    // Entries still here (a catalogue deleted without Destroy) are freed
    // without unloading: the subclass is gone.
    m_map.ForEach([](const TavStringT&, Entry* entry) { FreeEntry(entry); });
    m_map.Clear();
}

void* UtilAssetCatalogueBase::Get(const char* name)
{
    // A null name shares the entry of the empty name.
    const TavStringT key(name ? name : "");
    if (Entry* const* found = m_map.Find(key))
        return (*found)->asset;
    Entry* entry = TAV_NEW(EntryMemoryId()) Entry;
    entry->name = key;
    if (!m_map.Insert(key, entry)) {
        TavDebug::Printf("UtilAssetCatalogue: no room for the entry of %s", key.CStr());
        FreeEntry(entry);
        return nullptr;
    }
    // The entry exists before the load, so a failed load is remembered.
    entry->asset = LoadAsset(key.CStr());
    return entry->asset;
}

void UtilAssetCatalogueBase::Keep(const char* name, bool keep)
{
    if (Entry* const* found = m_map.Find(TavStringT(name ? name : "")))
        (*found)->keep = keep;
}

void UtilAssetCatalogueBase::Purge()
{
    bool restart = true;
    while (restart) {
        restart = false;
        Entry* released = nullptr;
        for (uint32_t bucket = 0; bucket < m_map.GetBucketCount() && !released; ++bucket) {
            for (Map::Node* node = m_map.GetBucketHead(bucket); node; node = node->next) {
                Entry* entry = node->value;
                if (entry->keep || !entry->asset)
                    continue;
                if (ReleaseIfUnused(entry->asset) == 1) {
                    released = entry;
                    break;
                }
            }
        }
        if (released) {
            // The key passed to Erase lives in the entry, so the entry may be freed only
            // afterwards. Erasing also changes the chain being walked, which is why the search
            // starts again from bucket 0; assets passed over earlier are then asked once more.
            // Kept entries and failed loads stay.
            m_map.Erase(released->name);
            FreeEntry(released);
            restart = true;
        }
    }
}

// Needs a live subclass, because UnloadAsset is pure virtual in this base. Clearing the map at the
// end leaves the destructor no entries to free a second time.
void UtilAssetCatalogueBase::DestroyEntries()
{
    for (uint32_t bucket = 0; bucket < m_map.GetBucketCount(); ++bucket) {
        Map::Node* node = m_map.GetBucketHead(bucket);
        while (node) {
            Map::Node* next = node->next;
            Entry* entry = node->value;
            if (entry->asset)
                UnloadAsset(entry->asset);
            FreeEntry(entry);
            node = next;
        }
    }
    m_map.Clear();
}
