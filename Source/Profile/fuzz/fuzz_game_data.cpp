// Hostile JSON as each of the game data files the profile's records read:
// the level table, the unlock catalogue and the customisation data, then
// every lookup over what was read.

#include "CharacterUniform.h"
#include "Customisation.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "UnlockManager.h"
#include "UserProfile.h"

#include "StandInRecord.h"

#include "TavDictionary.h"

#include <cstddef>
#include <cstdint>

// The set-up and the teardown stand outside the parse check, so they run as a pair for empty or
// unparsable input too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    standins::ResetAnswers();
    standins::AddShopItem("Belts", "beltcolor1", 0, 0, 1);
    ProfileManager::Initialise();
    UnlockManager::Initialise();
    // Declared at function scope, so the parsed entries still exist while the modules are taken
    // down at the end.
    TavDictionary file(nullptr, kTavDictionaryObject);
    if (size && file.LoadFromString(reinterpret_cast<const char*>(data), size, file.GetRoot())) {
        const TavDictionaryEntry* root = file.GetRoot();
        Progression::SetMetadata(root);
        UnlockManager::SetMetadata(root);
        Customisation::LoadData(root);
        // The range goes past both ends of the table: with three levels read, the lookups get -1,
        // 0, 1, 2, 3 and 4, and with none they get -1, 0 and 1.
        for (int32_t level = -1; level <= Progression::GetLevelCount() + 1; ++level) {
            UniformColour colour;
            int32_t ordinal = 0;
            Customisation::GetBeltColour(level, colour, &ordinal, 1);
            Customisation::GetBeltIndexByOrdinal(level);
            UnlockManager::UnlockForLevel(level);
            // The level is written straight into the record, out-of-range values included, so
            // ComputeLevel starts from levels the table may not hold.
            ProfileManager::GetProfile()->progression->level = level;
            Progression::ComputeLevel();
        }
        for (const UnlockGroup* group : UnlockManager::GetGroups())
            for (const UnlockDescription* description : group->descriptions) {
                UnlockManager::UnlockTrainingSessionItems(description->UnlockItem.CStr(), 3);
                TavStringT next;
                UnlockManager::GetNextUnlockForItem(&next, description->UnlockItem, 2, false);
                UnlockManager::GetNextUnlockLevelForItem(description->UnlockItem, 2);
            }
        CharacterUniform uniform;
        // The index goes from the lookup to the request unchecked. The uniform is local to this
        // block, so it is destroyed before the modules are deinitialised below.
        uniform.RequestOutfit(Customisation::GetOutfitIndex(Customisation::GetUltimateSuitId()), true, false, 0);
        uniform.Update();
        uniform.SetSuitColour(Customisation::GetColourForShopItem(TavStringT("suitcolor1")), 1, 0);
    }
    Customisation::Deinitialise();
    UnlockManager::Deinitialise();
    Progression::ResetModule();
    ProfileManager::Deinitialise();
    return 0;
}
