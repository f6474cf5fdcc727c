#pragma once

// The catalogue of unlockables (moves, training-item tricks, environments and
// other content the player opens while playing) and the player's locked state
// of each, kept in the profile's "unlockables" record.
//
// The catalogue comes from the "Unlockables" (13) and "Moves" (10) metadata
// sections: one child per group, each holding one object per unlockable with
// "Name", "UnlockType" ("XPLevel", "Manual", "TrainingSession"),
// "UnlockLevel", "UnlockItem" and "TextID". Inside the catalogue names are
// compared byte for byte; in the profile's record a group is found ignoring
// ASCII case and an unlockable with case. An unlockable is locked only while
// its record entry holds "IsLocked": true. Every opening posts game event 123.
// Main thread only.

#include "TavString.h"

#include <cstdint>
#include <vector>

struct TavDictionaryEntry;

enum UnlockType : int32_t {
    kUnlockNone = -1,
    kUnlockXPLevel = 0,
    kUnlockManual = 1,
    kUnlockTrainingSession = 2,
};

struct UnlockDescription {
    int32_t type = kUnlockXPLevel;
    TavStringT Name;
    // The training item whose sessions open a TrainingSession unlockable.
    TavStringT UnlockItem;
    TavStringT TextID;
    // The experience level (XPLevel) or the completed session count
    // (TrainingSession) that opens it.
    int32_t UnlockLevel = 0;

    // UnlockLevel for XPLevel, else -1.
    int32_t GetXPLevel() const;
    // UnlockLevel for XPLevel and TrainingSession, else -1.
    int32_t GetUnlockLevel() const;
    bool IsTrainingUnlockOf(const TavStringT& item) const;
};

struct UnlockGroup {
    TavStringT name;
    // Owned, in the order they were added; never removed while initialised.
    std::vector<UnlockDescription*> descriptions;
};

namespace UnlockManager {

inline constexpr int32_t kEventUnlocked = 123;
inline constexpr int32_t kUnlockablesSection = 13;
inline constexpr int32_t kMovesSection = 10;

// Empties the catalogue.
void Initialise();
// Listens to sections 13 and 10 and applies 13, then 10.
void RegisterMetadata();
// Adds or refreshes the section's descriptions; a described unlockable
// without a record entry gets one, locked. A missing section changes nothing.
void SetMetadata(const TavDictionaryEntry* section);
// The description of that group and name, creating both when absent.
UnlockDescription* AddUnlockableDescription(const TavStringT& group, const TavStringT& name);
void Deinitialise();

// True unless the profile's record holds the entry locked.
bool IsUnlocked(const TavStringT& group, const TavStringT& name);
// The first catalogue group whose record holds the name decides; true when
// none does.
bool IsUnlockedInAnyGroup(const TavStringT& name);
// Opens a locked record entry and posts event 123 (group, name).
void Unlock(const TavStringT& group, const TavStringT& name);
void Unlock(const char* group, const char* name);
// Opens the name in every catalogue group that holds it locked, one event
// (name) per group opened.
void UnlockByName(const TavStringT& name);
void UnlockByName(const char* name);
// Opens every XPLevel unlockable at or below the level.
void UnlockForLevel(int32_t level);
// Opens the item's TrainingSession unlockables the count reaches; 1 when one
// was opened or when the count is exactly one of the item's unlock steps.
int32_t UnlockTrainingSessionItems(const char* item, int32_t count);

// Every description whose UnlockItem is the item (any type), with its group
// at the same position.
void GetUnlocksForItem(std::vector<UnlockDescription*>& outDescriptions, std::vector<UnlockGroup*>& outGroups,
                       const TavStringT& item);
void CollectXPLevelUnlocks(std::vector<UnlockDescription*>& outDescriptions, std::vector<UnlockGroup*>& outGroups,
                           int32_t level);
void CollectTrainingUnlocksForLevel(std::vector<UnlockDescription*>& outDescriptions, const TavStringT& item,
                                    int32_t count);
UnlockGroup* FindGroup(const TavStringT& group);
UnlockDescription* GetUnlockDescription(const TavStringT& group, const TavStringT& name);
// The unlock level of the first description of that Name; -1 when none.
int32_t GetUnlockLevel(const TavStringT& name);
// The first unlock level of the item above level; level itself when none.
int32_t GetNextUnlockLevelForItem(const TavStringT& item, int32_t level);
// exact: the item's training unlock at exactly count; otherwise the first
// locked one at most count + 1. Empty when none.
void GetNextUnlockForItem(TavStringT* outName, const TavStringT& item, int32_t count, bool exact);
int32_t CountUnlockedTrainingUnlocks(const TavStringT& item);
bool HasLockedTrainingUnlock(const TavStringT& group, const TavStringT& item);
// Every record entry locked again (the profile's reset).
void LockAll();

// The catalogue's groups in order.
const std::vector<UnlockGroup*>& GetGroups();

} // namespace UnlockManager

namespace UnlockablesRecord {
// "unlockables": one object per record group, one per entry holding
// "IsLocked". 0 when there is no profile (an empty object is written).
int32_t Write(TavDictionaryEntry* root);
// Merges a saved "unlockables" into the record: every saved entry takes its
// saved state (true only for a bool true); entries the save lacks keep
// theirs.
void Read(const TavDictionaryEntry* root);
} // namespace UnlockablesRecord
