// Hostile JSON as a profile document: imported into a dictionary, loaded as
// the local copy and as a server copy, its pending rewards handed out, the
// uniform made from it, saved back and loaded again.

#include "EntitiesData.h"
#include "CharacterUniform.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "UserProfile.h"

#include "FakePlayer.h"
#include "../testing/QuietRecordGame.h"
#include "PlacedObjects.h"
#include "StandInRecord.h"

#include "TavDictionary.h"

#include <cstddef>
#include <cstdint>

namespace {
// The saved world's objects are the stand-ins' placed objects.
class PlacedObjectsGame final : public QuietRecordGame {
public:
    int32_t LoadWorldObjects(const TavJSON& document) override { return standins::LoadPlacedObjects(document); }
};
PlacedObjectsGame g_game;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    standins::ResetAnswers();
    standins::AddShopItem("PunchingBags", "bag_small", 20, 60);
    EntitiesData::ResetWorld();
    ProfileManager::Initialise({&g_game});
    UserProfile* profile = ProfileManager::GetProfile();
    TavDictionary document(nullptr, kTavDictionaryObject);
    if (size && document.LoadFromString(reinterpret_cast<const char*>(data), size, document.GetRoot())) {
        for (int32_t mode : {1, 2}) {
            if (!profile->Load(2, &document, mode))
                continue;
            profile->entities->LoadIntoWorld();
            profile->inventory->GetTimeUntilRepairsDone();
            profile->inventory->AreBestTrainingItemsInRepair();
            // Handing out what a document promised always ends.
            for (int32_t frame = 0; frame < 3; ++frame)
                Progression::UpdatePendingItemRewards(0.02f, standins::GetFakePlayerSource());
            Progression::GrantAllPendingRewards(standins::GetFakePlayerSource());
            CharacterUniform uniform;
            uniform.Update();
            TavDictionary saved(nullptr, kTavDictionaryObject);
            int32_t version = 0;
            if (profile->Save(&version, &saved, 2))
                profile->Load(version, &saved, 1);
        }
    }
    ProfileManager::Deinitialise();
    return 0;
}
