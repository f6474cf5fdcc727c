/*
 * Moves the placed objects between the profile and the running world through one dictionary shared
 * by all records, plus a text kept in each record. A refresh sets two flags, one for the
 * dictionary and one for the current profile's text, and the next reader does the work. A server
 * copy takes another path: Load parks it as pending, and the next Save writes it once and clears
 * it. LoadIntoWorld works from the text, so a Load has to come first for the profile's objects to
 * appear.
 */
#include "EntitiesData.h"

#include "GameRecordHooks.h"
#include "ProfileManager.h"
#include "UserProfile.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"
#include "TavJSON.h"
#include "TavMemory.h"

#include <mutex>

bool ReloadWorldFromProfile = false;

namespace {

struct WorldState {
    std::mutex mutex; // held whenever the dictionary is cleared, filled, written or copied
    TavDictionary dictionary{nullptr, kTavDictionaryObject};
    // Set by each refresh: the dictionary is taken from the world when it
    // is next read, not at the refresh.
    bool stale = false;
    TavStringT pendingWorldName;
    TavStringT pendingWorldItems;
};

WorldState& World()
{
    // Allocated once and not deleted, so the state and its mutex stay usable while other static
    // objects are destroyed at exit.
    static WorldState* s_world = new WorldState();
    return *s_world;
}

TavMemoryId* MemoryId()
{
    static TavMemoryId s_id("EntitiesData");
    return &s_id;
}

// Takes the world's saved objects into the dictionary when a refresh has
// asked for it since the last time. Called with the mutex held, on the main
// thread (the world's objects are the main thread's).
void TakeWorldWhenStale(WorldState& world, GameRecordHooks::Game* game)
{
    if (!world.stale)
        return;
    world.stale = false;
    // Emptied first, so that objects since removed from the world do not linger from the last
    // taking.
    TavDictionaryEntry::Clear(world.dictionary.GetRoot());
    GameRecordHooks::SaveWorldObjects(game, &world.dictionary);
}

} // namespace

void EntitiesData::UpdateFromWorld()
{
    UserProfile* profile = ProfileManager::GetProfile();
    EntitiesData* record = profile ? profile->entities : nullptr;
    WorldState& world = World();
    std::lock_guard<std::mutex> lock(world.mutex);
    world.stale = true;
    if (record)
        record->m_textStale = true;
}

const TavStringT& EntitiesData::GetText() const
{
    // This flag is separate from the dictionary's: a Save may already have taken the world, and
    // then only the text is rewritten here.
    if (m_textStale) {
        WorldState& world = World();
        std::lock_guard<std::mutex> lock(world.mutex);
        TakeWorldWhenStale(world, m_game);
        m_text.Clear();
        world.dictionary.WriteToString(&m_text, world.dictionary.GetRoot(), 0);
        m_textStale = false;
    }
    return m_text;
}

void EntitiesData::Save(TavDictionaryEntry* root)
{
    WorldState& world = World();
    TavDictionary* dictionary = root->dictionary;
    // The pending name is the marker for the whole copy; the items may be empty text.
    if (!world.pendingWorldName.IsEmpty()) {
        dictionary->AddString(root, "world", world.pendingWorldName);
        TavDictionary pending(MemoryId(), kTavDictionaryObject);
        pending.LoadFromString(world.pendingWorldItems, pending.GetRoot());
        world.pendingWorldName.Clear();
        world.pendingWorldItems.Clear();
        // The text is rewritten from the copy because a refresh since Load may have marked it
        // stale, and the next read would then take the live world instead.
        m_text.Clear();
        m_textStale = false;
        pending.WriteToString(&m_text, pending.GetRoot(), 0);
        const TavDictionaryEntry* items = TavDictionaryEntry::GetEntry(pending.GetRoot(), "ITEMS", 1);
        if (items && items->type == kTavDictionaryArray)
            TavDictionaryEntry::AddCopy(root, items);
        else
            dictionary->AddArray(root, "ITEMS"); // a server copy without objects: an empty world
        return;
    }
    std::lock_guard<std::mutex> lock(world.mutex);
    TakeWorldWhenStale(world, m_game);
    dictionary->AddStringUtf8(root, "world", GameRecordHooks::CurrentLevelName(m_game));
    TavDictionaryEntry* worldRoot = world.dictionary.GetRoot();
    // An empty world leaves the dictionary without a first entry. The array is added to the shared
    // dictionary itself, so a later GetText also finds an "ITEMS" array.
    if (!TavDictionaryEntry::GetEntryByIndex(worldRoot, 0))
        world.dictionary.AddArray(worldRoot, "ITEMS");
    // Copies the first entry whatever its name, so the array of objects has to be the first thing
    // put into the dictionary.
    TavDictionaryEntry::AddCopy(root, TavDictionaryEntry::GetEntryByIndex(worldRoot, 0));
}

void EntitiesData::Load(const TavDictionaryEntry* root, bool, bool serverCopy)
{
    TavStringT worldName;
    if (!TavDictionaryUtils::GetString(root, "world", &worldName))
        return;
    // A running level is kept unless a reload was asked for. A record without "world" has already
    // returned, leaving that request standing.
    if (GameRecordHooks::CurrentLevelIndex(m_game) != -1 && !ReloadWorldFromProfile)
        return;
    ReloadWorldFromProfile = false;
    if (!GameRecordHooks::SelectLevel(m_game, worldName.CStr())) {
        TavDebug::Printf("EntitiesData: the profile's level \"%s\" is not in the level table", worldName.CStr());
        return;
    }
    TavStringT items;
    const TavDictionaryEntry* member = TavDictionaryEntry::GetEntry(root, "ITEMS", 1);
    // The braces make the single member a complete JSON document, which LoadIntoWorld can parse.
    // Without the member the text stays empty and LoadIntoWorld answers false.
    if (member) {
        items.AppendCString("{");
        TavDictionaryEntry::Write(member, &items, 0, 1);
        items.AppendCString("}");
    }
    if (serverCopy) {
        WorldState& world = World();
        world.pendingWorldName = worldName;
        world.pendingWorldItems = items;
    }
    m_text = items;
    // The loaded text is now the valid one; a flag left from an earlier refresh would replace it
    // with the live world at the next read.
    m_textStale = false;
}

bool EntitiesData::LoadIntoWorld()
{
    const TavStringT& text = GetText();
    if (text.IsEmpty())
        return false;
    TavJSON document;
    if (!document.Parse(text.CStr(), text.GetLength()))
        return false;
    const TavJSONValue* items = nullptr;
    const char* path[] = {"ITEMS", nullptr};
    // The lookup only checks the shape; the loader receives the whole document.
    if (!TavJSON::GetArray(document.GetRoot(), &items, path))
        return false;
    m_loadedObjectCount = GameRecordHooks::LoadWorldObjects(m_game, document);
    return true;
}

bool EntitiesData::HasPendingSave()
{
    return !World().pendingWorldName.IsEmpty();
}

void EntitiesData::ResetWorld()
{
    WorldState& world = World();
    std::lock_guard<std::mutex> lock(world.mutex);
    TavDictionaryEntry::Clear(world.dictionary.GetRoot());
    // With the flag down, the next read finds an empty dictionary and does not ask the game for
    // objects.
    world.stale = false;
    world.pendingWorldName.Clear();
    world.pendingWorldItems.Clear();
    ReloadWorldFromProfile = false;
}
