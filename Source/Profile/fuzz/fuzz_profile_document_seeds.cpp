// Seeds: profile documents as the profile writes them, from a default
// profile, one with items and repairs, and a server copy with placed objects.

#include "EntitiesData.h"
#include "Customisation.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "QuestProgress.h"
#include "TrainingProgressionData.h"
#include "UserProfile.h"

#include "../testing/QuietRecordGame.h"
#include "PlacedObjects.h"
#include "StandInRecord.h"

#include "TavDictionary.h"
#include "TavString.h"

#include <cstdio>
#include <string>

namespace {

// The document is made afresh for each call, so nothing of an earlier seed gets into the next. The
// profile is saved before the file is opened: when Save refuses, the function returns false and a
// file already at the path keeps its content.
bool WriteSeed(const std::string& path, UserProfile* profile)
{
    TavDictionary document(nullptr, kTavDictionaryObject);
    int32_t version = 0;
    if (!profile->Save(&version, &document, 2))
        return false;
    TavStringT text;
    document.WriteToString(&text, document.GetRoot(), 1);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fwrite(text.CStr(), 1, text.GetLength(), file);
    // Buffered text may reach the disk only at the close, so its result decides whether the seed
    // counts as written.
    return std::fclose(file) == 0;
}

// The world's saved objects are the stand-ins' placed objects.
class PlacedObjectsGame final : public QuietRecordGame {
public:
    void SaveWorldObjects(TavDictionary* dictionary) override { standins::SavePlacedObjects(dictionary); }
};

} // namespace

// Both seeds come from one profile, so the order matters: seed0 must be written from the defaults
// before the additions below, which are what set seed1 apart. The exit code is 2 for a wrong
// argument count, 1 when a seed was not written, else 0.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    standins::AddShopItem("PunchingBags", "bag_small", 20, 60);
    // Static, so the object handed to the manager by address lives past Deinitialise.
    static PlacedObjectsGame game;
    ProfileManager::Initialise({&game});
    UserProfile* profile = ProfileManager::GetProfile();
    profile->LoadDefaults();
    bool ok = WriteSeed(folder + "/seed0.json", profile);
    InventoryManager* inventory = profile->inventory;
    inventory->AddItemToInventory(TavStringT("bag_small"), 2, 0);
    inventory->AddItemToInventory(TavStringT("balloon_red"), 1, 0);
    inventory->AddSeenInstructions(TavStringT("training_intro"));
    inventory->AddToRepairQueue(TavStringT("bag_small"), 0);
    profile->balanceChanged = true;
    Progression::AddPendingReward("coins", 40, 0);
    Progression::AddPendingReward("egg", 2, 5);
    TrainingProgressionData::GetOrCreateEntry("bag_small")->sessions = 3;
    profile->tutorial->AddCompleted(TavStringT("OnBoarding1"));
    profile->customisation->outfit = 1;
    // The object has to be placed before UpdateFromWorld, and both before the second save.
    standins::GetAnswers().placedObjects.push_back({"balloon_red", {1.0f, 0.0f, 2.5f}});
    EntitiesData::UpdateFromWorld();
    // A failed seed0 skips this write, but Deinitialise still runs.
    ok = ok && WriteSeed(folder + "/seed1.json", profile);
    ProfileManager::Deinitialise();
    return ok ? 0 : 1;
}
