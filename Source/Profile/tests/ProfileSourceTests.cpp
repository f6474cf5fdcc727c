/*
 * Checks that a profile source looks its profile up anew at every call, so a system may hold one
 * reference while profiles come and go. The tests compare its answers with the fixture's own
 * profile, then remove and remake that profile under a kept reference.
 */
#include "ProfileFixture.h"

#include "CartUpgrades.h"
#include "Customisation.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "ProfileSource.h"
#include "UserProfile.h"

#include <gtest/gtest.h>

namespace {

using profiletest::ProfileFixture;
using profiletest::S;

using ProfileSourceTest = ProfileFixture;

TEST_F(ProfileSourceTest, TheGameSourceAnswersTheManagersProfileAndItsRecords)
{
    const ProfileSource& source = ProfileManager::Source();
    UserProfile& profile = Profile();
    EXPECT_EQ(source.Current(), &profile);
    EXPECT_EQ(source.GetInventory(), profile.inventory);
    EXPECT_EQ(source.GetCartUpgrades(), profile.cartUpgrades);
    EXPECT_EQ(source.GetCustomisation(), profile.customisation);
}

TEST_F(ProfileSourceTest, AKeptSourceFollowsTheProfileMadeAgain)
{
    // A system keeps the source, as the composition handed it.
    const ProfileSource& kept = ProfileManager::Source();
    kept.GetInventory()->AddItemToInventory(S("ball"), 2, 1);
    ASSERT_EQ(kept.GetInventory()->GetItemCount(S("ball"), true), 2);

    ProfileManager::Deinitialise();
    // Between two profiles the reference itself stays valid and the answers are null, so a holder
    // has to test them before use.
    EXPECT_EQ(kept.Current(), nullptr);
    EXPECT_EQ(kept.GetInventory(), nullptr);

    // A restart makes a new profile: the kept source reads it, not the old.
    RemakeProfile();
    ASSERT_NE(kept.Current(), nullptr);
    EXPECT_EQ(kept.Current(), ProfileManager::GetProfile());
    EXPECT_EQ(kept.GetInventory()->GetItemCount(S("ball"), true), 0);
}

TEST_F(ProfileSourceTest, TheEmptySourceAnswersNoProfileWhileTheGameHasOne)
{
    // Without a live profile the null answers below would prove nothing, as the game's own source
    // gives them too.
    ASSERT_NE(ProfileManager::GetProfile(), nullptr);
    const ProfileSource& none = ProfileSource::None();
    EXPECT_EQ(none.Current(), nullptr);
    EXPECT_EQ(none.GetInventory(), nullptr);
    EXPECT_EQ(none.GetCartUpgrades(), nullptr);
    EXPECT_EQ(none.GetCustomisation(), nullptr);
}

} // namespace
