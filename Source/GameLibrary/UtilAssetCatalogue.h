#pragma once

// A cache of named assets, loaded on first use and shared afterwards. Each
// asset type has one catalogue: a subclass that says how an asset is loaded,
// freed and released when nothing uses it. The catalogue keeps the
// name-to-entry table (names compared byte for byte, case-sensitive), hands
// out the asset for a name, loads it on a miss and frees everything in
// Destroy.
//
// Every name ever asked for keeps its entry, also when its load failed: a
// failed load leaves a null asset under the name and later requests answer
// null at once, without trying again. Entries leave only through
// PurgeUnused (unkept assets that nothing uses) or Destroy.
//
// One catalogue per type at a time, made with new by its owner and reached
// through the type's static instance pointer; the static operations act on
// it and do nothing while there is none. No lock: made and first filled on
// one thread, then used from one thread at a time.

#include "TavHashMap.h"
#include "TavMemory.h"
#include "TavStringHashMap.h"
#include "TavString.h"

#include <cstdint>

class UtilAssetCatalogueBase {
public:
    struct Entry {
        void* asset = nullptr; // null: the load failed
        TavStringT name;
        bool keep = false; // survives PurgeUnused
    };
    using Map = TavHashMap<TavStringT, Entry*, TavStringHash, TavStringEqual>;

    UtilAssetCatalogueBase() = default;
    UtilAssetCatalogueBase(const UtilAssetCatalogueBase&) = delete;
    UtilAssetCatalogueBase& operator=(const UtilAssetCatalogueBase&) = delete;

    // Creates the asset for a name; null when it cannot.
    virtual void* LoadAsset(const char* name) = 0;
    // Frees an asset (never null).
    virtual void UnloadAsset(void* asset) = 0;
    // Frees the asset and answers 1 when nothing uses it, else 0. By default
    // an asset is never released early.
    virtual int32_t ReleaseIfUnused(void* asset);
    // Frees the map's nodes and buckets; the entries went in DestroyEntries.
    virtual ~UtilAssetCatalogueBase();

    // The table, walked in bucket order (the order carries no meaning).
    const Map& GetMap() const { return m_map; }
    template <typename Visit>
    void ForEachEntry(Visit&& visit)
    {
        m_map.ForEach([&](const TavStringT&, Entry* entry) { visit(*entry); });
    }

protected:
    void* Get(const char* name);
    void Keep(const char* name, bool keep);
    void Purge();
    // Unloads every asset and frees every entry.
    void DestroyEntries();

private:
    Map m_map;
};

template <typename Derived>
class UtilAssetCatalogue : public UtilAssetCatalogueBase {
public:
    // A second catalogue of the type replaces the pointer.
    UtilAssetCatalogue() { s_instance = this; }

    static Derived* GetInstance() { return static_cast<Derived*>(s_instance); }

    // The asset under the name, loaded on a miss; null when its load failed
    // (then or before) or when there is no catalogue.
    static void* GetAsset(const char* name) { return s_instance ? s_instance->Get(name) : nullptr; }
    // Sets the entry's keep flag; a name never asked for is left alone.
    static void SetKeep(const char* name, bool keep)
    {
        if (s_instance)
            s_instance->Keep(name, keep);
    }
    // Releases every unkept asset that nothing uses and forgets its name.
    static void PurgeUnused()
    {
        if (s_instance)
            s_instance->Purge();
    }
    // Frees every asset and entry, deletes the catalogue and clears the
    // pointer; nothing when there is none.
    static void Destroy()
    {
        UtilAssetCatalogue* instance = s_instance;
        if (!instance)
            return;
        instance->DestroyEntries();
        delete instance; // virtual: the catalogue type's own destructor
        if (s_instance == instance)
            s_instance = nullptr;
    }

protected:
    ~UtilAssetCatalogue() override
    {
        if (s_instance == this)
            s_instance = nullptr;
    }

private:
    // Set while the base is built: the catalogue type is not complete yet.
    static inline UtilAssetCatalogue* s_instance = nullptr;
};
