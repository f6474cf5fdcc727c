#include "ProfileSync.h"

#include <gtest/gtest.h>

namespace {

// An active sync that counts the saves it writes.
class CountingSync final : public ProfileSync::Target {
public:
    bool IsActive() override { return true; }
    int32_t RequestSave() override
    {
        ++saves;
        return 1;
    }
    int saves = 0;
};

class ProfileSyncTest : public ::testing::Test {
protected:
    void SetUp() override { ProfileSync::SetTarget(&m_sync); }
    void TearDown() override { ProfileSync::SetTarget(nullptr); }
    CountingSync m_sync;
};

TEST_F(ProfileSyncTest, RequestsInsideAGroupAreSavedOnceAsTheOutermostGroupCloses)
{
    EXPECT_EQ(ProfileSync::RequestSave(), 1);
    EXPECT_EQ(m_sync.saves, 1) << "outside a group a request saves at once";
    {
        ProfileSync::SaveGroup outer;
        EXPECT_EQ(ProfileSync::RequestSave(), 1);
        {
            ProfileSync::SaveGroup inner;
            EXPECT_EQ(ProfileSync::RequestSave(), 1);
        }
        EXPECT_EQ(ProfileSync::RequestSave(), 1);
        EXPECT_EQ(m_sync.saves, 1) << "nothing written while a group is open";
    }
    EXPECT_EQ(m_sync.saves, 2);
    // A group without a request writes nothing.
    { ProfileSync::SaveGroup quiet; }
    EXPECT_EQ(m_sync.saves, 2);
    // Without a sync a request inside a group answers as outside it.
    ProfileSync::SetTarget(nullptr);
    ProfileSync::SaveGroup none;
    EXPECT_EQ(ProfileSync::RequestSave(), 0);
}

} // namespace
