// The per-frame refresh of the placed-objects record allocates nothing once
// warm (a test program of its own: it links the counting global operator
// new).

#include "EntitiesData.h"
#include "GameRecordHooks.h"
#include "ProfileManager.h"

#include "CountingNew.h"
#include "PlacedObjects.h"
#include "StandInRecord.h"

#include <gtest/gtest.h>

TEST(EntitiesDataAllocationTest, AWarmRefreshFromTheWorldAllocatesNothing)
{
    standins::ResetAnswers();
    for (int i = 0; i < 50; ++i)
        standins::GetAnswers().placedObjects.push_back({"balloon_red", {static_cast<float>(i), 0.0f, 1.5f}});
    GameRecordHooks hooks;
    hooks.saveWorldObjects = standins::SavePlacedObjects;
    GameRecordHooks::Install(hooks);
    ProfileManager::Initialise();
    for (int i = 0; i < 3; ++i)
        EntitiesData::UpdateFromWorld();
    const uint64_t before = TavTest::newCalls();
    for (int i = 0; i < 10; ++i)
        EntitiesData::UpdateFromWorld();
    EXPECT_EQ(TavTest::newCalls() - before, 0u);
    ProfileManager::Deinitialise();
    EntitiesData::ResetWorld();
    GameRecordHooks::Install({});
    standins::ResetAnswers();
}
