/*
 * Joins two sets of data: descriptions built from metadata, which say how an item is unlocked, and
 * the profile's dictionary record, which says whether it is still locked. SetMetadata fills the
 * first and adds missing items to the second as locked. The unlock calls then clear the flag in
 * the record and broadcast an event. An item the record does not hold counts as unlocked, so
 * without a profile every query finds things open. UnlockablesRecord copies the flags to and from
 * the saved document. Initialise discards the descriptions, so metadata has to be registered after
 * it.
 */
#include "UnlockManager.h"

#include "ProfileManager.h"
#include "UserProfile.h"

#include "GameEvents.h"
#include "GameMetadata.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <cstring>

namespace {

// Owns the groups and, through them, the descriptions; Deinitialise frees both. The order is that
// of registration, and it decides which match wins in the lookups that stop at the first one.
std::vector<UnlockGroup*> g_groups;

// A name's position is the type value TypeFromName returns, so reordering the names changes what
// the metadata means.
constexpr const char* kTypeNames[] = {"XPLevel", "Manual", "TrainingSession"};

// The profile's record root, or null without a profile.
TavDictionaryEntry* RecordRoot()
{
    UserProfile* profile = ProfileManager::GetProfile();
    // A profile that has no unlockables object also yields null.
    return profile && profile->unlockables ? profile->unlockables->GetRoot() : nullptr;
}

// Record groups are found ignoring ASCII case, entries with case.
TavDictionaryEntry* FindRecordEntry(const TavStringT& group, const TavStringT& name)
{
    TavDictionaryEntry* root = RecordRoot();
    if (!root)
        return nullptr;
    TavDictionaryEntry* groupEntry = TavDictionaryEntry::GetEntryByString(root, group, 0);
    if (!groupEntry || groupEntry->type != kTavDictionaryObject)
        return nullptr;
    TavDictionaryEntry* entry = TavDictionaryEntry::GetEntryByString(groupEntry, name, 1);
    // A value of another type under the item's name is treated as if the item were missing.
    return entry && entry->type == kTavDictionaryObject ? entry : nullptr;
}

// Locked takes a boolean "IsLocked" that is true. A null entry, a missing flag or a flag of
// another type all count as unlocked, so a true answer also proves that the entry is not null.
bool EntryIsLocked(const TavDictionaryEntry* entry)
{
    const TavDictionaryEntry* locked = entry ? TavDictionaryEntry::GetEntry(entry, "IsLocked", 1) : nullptr;
    return locked && locked->type == kTavDictionaryBool && locked->boolValue != 0;
}

// The entry must not be null; the unlock calls ensure this by testing EntryIsLocked first.
void SetLocked(TavDictionaryEntry* entry, bool locked)
{
    TavDictionaryEntry* flag = TavDictionaryEntry::GetEntry(entry, "IsLocked", 1);
    if (flag && flag->type == kTavDictionaryBool) {
        flag->boolValue = locked ? 1 : 0;
        return;
    }
    // A flag of the wrong type is removed before the new one is added, so the object never holds
    // two "IsLocked" members.
    if (flag)
        TavDictionaryEntry::Delete(flag);
    entry->dictionary->AddBool(entry, "IsLocked", locked);
}

// The record entry, created locked (with its group) when missing.
TavDictionaryEntry* GetOrCreateRecordEntry(TavDictionaryEntry* root, const TavStringT& group, const TavStringT& name)
{
    TavDictionaryEntry* groupEntry = TavDictionaryEntry::GetEntryByString(root, group, 0);
    // A value of the wrong type gives way to an object. The pointer is cleared after the delete so
    // that the creation step below runs and the freed entry is not used.
    if (groupEntry && groupEntry->type != kTavDictionaryObject) {
        TavDictionaryEntry::Delete(groupEntry);
        groupEntry = nullptr;
    }
    if (!groupEntry)
        groupEntry = root->dictionary->AddObject(root, group.CStr());
    TavDictionaryEntry* entry = TavDictionaryEntry::GetEntryByString(groupEntry, name, 1);
    if (entry && entry->type != kTavDictionaryObject) {
        TavDictionaryEntry::Delete(entry);
        entry = nullptr;
    }
    // Only a new entry gets the locked flag. An item the player has already opened stays open when
    // the metadata is applied again.
    if (!entry) {
        entry = root->dictionary->AddObject(groupEntry, name.CStr());
        root->dictionary->AddBool(entry, "IsLocked", true);
    }
    return entry;
}

// An unknown name gives kUnlockNone. Like "Manual", that type is matched by neither the level nor
// the training rules, so such an item opens only when it is unlocked by name.
int32_t TypeFromName(const TavStringT& name)
{
    for (int32_t i = 0; i < 3; ++i)
        if (name == kTypeNames[i])
            return i;
    return kUnlockNone;
}

// An integer unchanged, a float truncated toward zero; anything else keeps
// the value.
void ReadLevel(const TavDictionaryEntry* object, int32_t* inOut)
{
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(object, "UnlockLevel", 1);
    if (entry && (entry->type == kTavDictionaryInt || entry->type == kTavDictionaryFloat))
        TavDictionaryUtils::GetInt(object, "UnlockLevel", inOut);
}

// Also runs on a description that was loaded before. The level is read only for the types that use
// it, and keeps its earlier value when the key is missing or not a number.
void LoadDescription(UnlockDescription* description, const TavDictionaryEntry* object)
{
    TavStringT typeName;
    description->type = TavDictionaryUtils::GetString(object, "UnlockType", &typeName) ? TypeFromName(typeName)
                                                                                       : kUnlockNone;
    if (description->type == kUnlockTrainingSession) {
        TavDictionaryUtils::GetString(object, "UnlockItem", &description->UnlockItem);
        ReadLevel(object, &description->UnlockLevel);
    } else if (description->type == kUnlockXPLevel) {
        ReadLevel(object, &description->UnlockLevel);
    }
    // Emptied first, so an item without "TextID" does not keep the text of an earlier load.
    description->TextID = TavStringT("");
    TavDictionaryUtils::GetString(object, "TextID", &description->TextID);
}

void PostUnlocked(const TavStringT& group, const TavStringT& name)
{
    // Both values are locals whose addresses go to the broadcast, so those pointers must not be
    // used after this function returns.
    GameEventString groupValue(group);
    GameEventString nameValue(name);
    GameEvents::Broadcast2(UnlockManager::kEventUnlocked, &groupValue, &nameValue);
}

} // namespace

int32_t UnlockDescription::GetXPLevel() const
{
    return type == kUnlockXPLevel ? UnlockLevel : -1;
}

// Types without a level answer -1, which keeps them out of searches for a level above zero or
// more.
int32_t UnlockDescription::GetUnlockLevel() const
{
    return type == kUnlockXPLevel || type == kUnlockTrainingSession ? UnlockLevel : -1;
}

bool UnlockDescription::IsTrainingUnlockOf(const TavStringT& item) const
{
    return type == kUnlockTrainingSession && UnlockItem == item;
}

void UnlockManager::Initialise()
{
    // Frees the earlier groups first, so a repeated call neither leaks them nor mixes old
    // descriptions with new ones.
    Deinitialise();
    g_groups.reserve(16);
}

// Both sections feed the same list, so a group name found in both ends up as one group holding the
// items of both.
void UnlockManager::RegisterMetadata()
{
    SetMetadata(GameMetadata::GetSection(kUnlockablesSection, SetMetadata));
    SetMetadata(GameMetadata::GetSection(kMovesSection, SetMetadata));
}

// Adds and updates but never removes: an item absent from a later section keeps its description
// and its record entry. Sections and groups may be objects or arrays, while items have to be
// objects; anything else is passed over.
void UnlockManager::SetMetadata(const TavDictionaryEntry* section)
{
    if (!section || (section->type != kTavDictionaryObject && section->type != kTavDictionaryArray))
        return;
    // May be null. The descriptions are still registered then, but the record entries appear only
    // when this runs again with a profile, or when a save that holds them is read.
    TavDictionaryEntry* recordRoot = RecordRoot();
    for (const TavDictionaryEntry* group = TavDictionaryEntry::GetEntryByIndex(section, 0); group;
         group = TavDictionaryEntry::GetNext(group)) {
        if (group->type != kTavDictionaryObject && group->type != kTavDictionaryArray)
            continue;
        for (const TavDictionaryEntry* item = TavDictionaryEntry::GetEntryByIndex(group, 0); item;
             item = TavDictionaryEntry::GetNext(item)) {
            if (item->type != kTavDictionaryObject)
                continue;
            TavStringT name("");
            TavDictionaryUtils::GetString(item, "Name", &name);
            // An item seen before gets its existing description back and is refreshed in place, so
            // pointers held elsewhere stay valid across a reload.
            UnlockDescription* description = AddUnlockableDescription(group->name, name);
            LoadDescription(description, item);
            if (recordRoot)
                GetOrCreateRecordEntry(recordRoot, group->name, name);
        }
    }
}

// Finds or creates both the group and the description. The result belongs to the group and must
// not be deleted by the caller.
UnlockDescription* UnlockManager::AddUnlockableDescription(const TavStringT& groupName, const TavStringT& name)
{
    UnlockGroup* group = FindGroup(groupName);
    if (!group) {
        group = new UnlockGroup();
        group->name = groupName;
        g_groups.push_back(group);
    }
    for (UnlockDescription* description : group->descriptions)
        if (description->Name == name)
            return description;
    UnlockDescription* description = new UnlockDescription();
    description->Name = name;
    group->descriptions.push_back(description);
    return description;
}

// Every group or description pointer handed out earlier dangles after this. The lock flags live in
// the profile and are not touched.
void UnlockManager::Deinitialise()
{
    for (UnlockGroup* group : g_groups) {
        for (UnlockDescription* description : group->descriptions)
            delete description;
        delete group;
    }
    g_groups.clear();
}

bool UnlockManager::IsUnlocked(const TavStringT& group, const TavStringT& name)
{
    // An unknown group or name counts as unlocked, because no entry means not locked.
    return !EntryIsLocked(FindRecordEntry(group, name));
}

bool UnlockManager::IsUnlockedInAnyGroup(const TavStringT& name)
{
    // The first registered group whose record holds the name decides alone. If the name is open in
    // the first group and locked in the second, the answer is true.
    for (const UnlockGroup* group : g_groups)
        if (const TavDictionaryEntry* entry = FindRecordEntry(group->name, name))
            return !EntryIsLocked(entry);
    return true;
}

void UnlockManager::Unlock(const TavStringT& group, const TavStringT& name)
{
    TavDictionaryEntry* entry = FindRecordEntry(group, name);
    // Stops for items that are open or unknown, so the event is posted only on a real change from
    // locked to unlocked.
    if (!EntryIsLocked(entry))
        return;
    // The flag changes before the event goes out, so a listener that asks IsUnlocked already gets
    // true.
    SetLocked(entry, false);
    PostUnlocked(group, name);
}

void UnlockManager::Unlock(const char* group, const char* name)
{
    Unlock(TavStringT(group ? group : ""), TavStringT(name ? name : ""));
}

// Opens the name in every registered group where it is locked and sends one event for each, so a
// name locked in two groups gives two events. They carry the name alone, whereas Unlock sends the
// group and the name.
void UnlockManager::UnlockByName(const TavStringT& name)
{
    for (const UnlockGroup* group : g_groups) {
        TavDictionaryEntry* entry = FindRecordEntry(group->name, name);
        if (!EntryIsLocked(entry))
            continue;
        SetLocked(entry, false);
        GameEventString value(name);
        GameEvents::Broadcast1(kEventUnlocked, &value);
    }
}

void UnlockManager::UnlockByName(const char* name)
{
    UnlockByName(TavStringT(name ? name : ""));
}

// Opens everything up to and including the level, so levels gained in one jump are caught up: at
// level 5, items set to 3 and 5 open and one set to 6 stays locked. Items already open cause no
// event.
void UnlockManager::UnlockForLevel(int32_t level)
{
    for (const UnlockGroup* group : g_groups)
        for (const UnlockDescription* description : group->descriptions)
            if (description->type == kUnlockXPLevel && level >= description->UnlockLevel)
                Unlock(group->name, description->Name);
}

// Answers 1 when something was opened or when the count lands exactly on an unlock level, even if
// that item was open already. For an item set to 3, count 3 gives 1; count 4 gives 1 only if the
// item was still locked, and 0 otherwise.
int32_t UnlockManager::UnlockTrainingSessionItems(const char* itemName, int32_t count)
{
    const TavStringT item(itemName ? itemName : "");
    int32_t reached = 0;
    for (const UnlockGroup* group : g_groups) {
        for (const UnlockDescription* description : group->descriptions) {
            if (!description->IsTrainingUnlockOf(item) || count < description->UnlockLevel)
                continue;
            // Unlock reports nothing back, so the lock is tested here first to learn whether the
            // call will change anything.
            if (EntryIsLocked(FindRecordEntry(group->name, description->Name))) {
                Unlock(group->name, description->Name);
                reached = 1;
            }
            if (description->UnlockLevel == count)
                reached = 1;
        }
    }
    return reached;
}

// Matches the item name whatever the unlock type. Results are appended without clearing the
// vectors; if both come in with equal length, the same index gives a description and its group.
void UnlockManager::GetUnlocksForItem(std::vector<UnlockDescription*>& outDescriptions,
                                      std::vector<UnlockGroup*>& outGroups, const TavStringT& item)
{
    for (UnlockGroup* group : g_groups)
        for (UnlockDescription* description : group->descriptions)
            if (description->UnlockItem == item) {
                outDescriptions.push_back(description);
                outGroups.push_back(group);
            }
}

void UnlockManager::CollectXPLevelUnlocks(std::vector<UnlockDescription*>& outDescriptions,
                                          std::vector<UnlockGroup*>& outGroups, int32_t level)
{
    // Other types answer -1 from GetXPLevel, so they stay out for any level of zero or more. The
    // match is exact: asking for 5 does not return an item set to 4.
    for (UnlockGroup* group : g_groups)
        for (UnlockDescription* description : group->descriptions)
            if (description->GetXPLevel() == level) {
                outDescriptions.push_back(description);
                outGroups.push_back(group);
            }
}

// Looks only at the metadata, so items are returned whether or not they are already open. The
// output is appended to.
void UnlockManager::CollectTrainingUnlocksForLevel(std::vector<UnlockDescription*>& outDescriptions,
                                                   const TavStringT& item, int32_t count)
{
    for (UnlockGroup* group : g_groups)
        for (UnlockDescription* description : group->descriptions)
            if (description->IsTrainingUnlockOf(item) && description->UnlockLevel == count)
                outDescriptions.push_back(description);
}

UnlockGroup* UnlockManager::FindGroup(const TavStringT& name)
{
    for (UnlockGroup* group : g_groups)
        if (group->name == name)
            return group;
    return nullptr;
}

UnlockDescription* UnlockManager::GetUnlockDescription(const TavStringT& groupName, const TavStringT& name)
{
    if (UnlockGroup* group = FindGroup(groupName))
        for (UnlockDescription* description : group->descriptions)
            if (description->Name == name)
                return description;
    return nullptr;
}

// The first registered description with the name decides, whichever group it is in. The answer -1
// means either that the name is unknown or that its type has no level.
int32_t UnlockManager::GetUnlockLevel(const TavStringT& name)
{
    for (const UnlockGroup* group : g_groups)
        for (const UnlockDescription* description : group->descriptions)
            if (description->Name == name)
                return description->GetUnlockLevel();
    return -1;
}

int32_t UnlockManager::GetNextUnlockLevelForItem(const TavStringT& item, int32_t level)
{
    // Takes the first higher level in registration order, so it relies on the metadata listing an
    // item's levels in ascending order. With 5 then 10, level 3 gives 5 and level 5 gives 10;
    // level 10 finds nothing higher and comes back unchanged.
    for (const UnlockGroup* group : g_groups)
        for (const UnlockDescription* description : group->descriptions)
            if (description->UnlockItem == item && description->GetUnlockLevel() > level)
                return description->GetUnlockLevel();
    return level;
}

void UnlockManager::GetNextUnlockForItem(TavStringT* outName, const TavStringT& item, int32_t count, bool exact)
{
    for (const UnlockGroup* group : g_groups) {
        for (const UnlockDescription* description : group->descriptions) {
            if (!description->IsTrainingUnlockOf(item))
                continue;
            // The exact search ignores the lock state. The other one wants an item that is still
            // locked and within one more session: at count 4 a locked item set to 5 matches and
            // one set to 6 does not. Lower levels still locked match too.
            const bool found = exact ? description->UnlockLevel == count
                                     : description->UnlockLevel <= count + 1 &&
                                           EntryIsLocked(FindRecordEntry(group->name, description->Name));
            if (found) {
                *outName = description->Name;
                return;
            }
        }
    }
    *outName = TavStringT("");
}

// Items without a record entry count as unlocked, so with no profile this is the number of all
// training unlocks of the item.
int32_t UnlockManager::CountUnlockedTrainingUnlocks(const TavStringT& item)
{
    int32_t count = 0;
    for (const UnlockGroup* group : g_groups)
        for (const UnlockDescription* description : group->descriptions)
            if (description->IsTrainingUnlockOf(item) && !EntryIsLocked(FindRecordEntry(group->name, description->Name)))
                ++count;
    return count;
}

// Unlike the searches above, this looks in one group only; an unknown group has nothing locked.
bool UnlockManager::HasLockedTrainingUnlock(const TavStringT& groupName, const TavStringT& item)
{
    const UnlockGroup* group = FindGroup(groupName);
    if (!group)
        return false;
    for (const UnlockDescription* description : group->descriptions)
        if (description->IsTrainingUnlockOf(item) && EntryIsLocked(FindRecordEntry(group->name, description->Name)))
            return true;
    return false;
}

void UnlockManager::LockAll()
{
    TavDictionaryEntry* root = RecordRoot();
    if (!root)
        return;
    // Walks the record and not the descriptions, so saved items that the metadata no longer lists
    // are locked too. SetLocked changes only the children of an entry, which leaves this walk over
    // its siblings intact. No event is sent.
    for (TavDictionaryEntry* group = TavDictionaryEntry::GetEntryByIndex(root, 0); group;
         group = TavDictionaryEntry::GetNext(group))
        for (TavDictionaryEntry* entry = TavDictionaryEntry::GetEntryByIndex(group, 0); entry;
             entry = TavDictionaryEntry::GetNext(entry))
            if (entry->type == kTavDictionaryObject)
                SetLocked(entry, true);
}

const std::vector<UnlockGroup*>& UnlockManager::GetGroups()
{
    // This is the live list, so a later SetMetadata or Deinitialise changes what the caller sees.
    return g_groups;
}

int32_t UnlockablesRecord::Write(TavDictionaryEntry* root)
{
    TavDictionaryEntry* out = TavDictionaryUtils::GetOrCreateObject(root, "unlockables");
    if (!out)
        return 0;
    // The data comes from the current profile's record, not from this object. Without a profile
    // the result is 0, though the "unlockables" object has been requested from the document by
    // then.
    const TavDictionaryEntry* record = RecordRoot();
    if (!record)
        return 0;
    for (const TavDictionaryEntry* group = TavDictionaryEntry::GetEntryByIndex(record, 0); group;
         group = TavDictionaryEntry::GetNext(group)) {
        if (group->type != kTavDictionaryObject)
            continue;
        TavDictionaryEntry* groupOut = out->dictionary->AddObject(out, group->name.CStr());
        for (const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntryByIndex(group, 0); entry;
             entry = TavDictionaryEntry::GetNext(entry)) {
            if (entry->type != kTavDictionaryObject)
                continue;
            TavDictionaryEntry* entryOut = out->dictionary->AddObject(groupOut, entry->name.CStr());
            // Only the lock state is saved, and always as a boolean: an entry with no usable flag
            // is written as unlocked.
            out->dictionary->AddBool(entryOut, "IsLocked", EntryIsLocked(entry));
        }
    }
    return 1;
}

// Merges the save into the live record. Items the save does not mention keep their state, so one
// that the metadata has just added stays locked, while saved items without a description are added
// as well. No unlock events are sent.
void UnlockablesRecord::Read(const TavDictionaryEntry* root)
{
    const TavDictionaryEntry* saved = TavDictionaryEntry::GetEntry(root, "unlockables", 1);
    TavDictionaryEntry* record = RecordRoot();
    if (!saved || saved->type != kTavDictionaryObject || !record)
        return;
    for (const TavDictionaryEntry* group = TavDictionaryEntry::GetEntryByIndex(saved, 0); group;
         group = TavDictionaryEntry::GetNext(group)) {
        if (group->type != kTavDictionaryObject)
            continue;
        for (const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntryByIndex(group, 0); entry;
             entry = TavDictionaryEntry::GetNext(entry)) {
            if (entry->type != kTavDictionaryObject)
                continue;
            TavDictionaryEntry* live = GetOrCreateRecordEntry(record, group->name, entry->name);
            // Overwrites the locked flag a new entry starts with, and works in both directions: a
            // saved lock closes an item that is open in the live record.
            SetLocked(live, EntryIsLocked(entry));
        }
    }
}
