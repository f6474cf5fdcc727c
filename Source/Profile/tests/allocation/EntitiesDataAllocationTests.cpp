// The per-frame refresh of the placed-objects record allocates nothing once
// warm (a test program of its own: it links the counting global operator
// new).

#include "EntitiesData.h"
#include "ProfileManager.h"

#include "CountingNew.h"
#include "PlacedObjects.h"
#include "../../testing/QuietRecordGame.h"
#include "StandInRecord.h"

#include <gtest/gtest.h>

namespace {
// The world's saved objects are the stand-ins' placed objects.
class PlacedObjectsGame final : public QuietRecordGame {
public:
    void SaveWorldObjects(TavDictionary* dictionary) override { standins::SavePlacedObjects(dictionary); }
};
} // namespace

TEST(EntitiesDataAllocationTest, AWarmRefreshFromTheWorldAllocatesNothing)
{
    standins::ResetAnswers();
    for (int i = 0; i < 50; ++i)
        standins::GetAnswers().placedObjects.push_back({"balloon_red", {static_cast<float>(i), 0.0f, 1.5f}});
    PlacedObjectsGame game;
    ProfileManager::Initialise({&game});
    for (int i = 0; i < 3; ++i)
        EntitiesData::UpdateFromWorld();
    const uint64_t before = TavTest::newCalls();
    for (int i = 0; i < 10; ++i)
        EntitiesData::UpdateFromWorld();
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
    ProfileManager::Deinitialise();
    EntitiesData::ResetWorld();
    standins::ResetAnswers();
}
