#include "ProfileSync.h"

#include <gtest/gtest.h>

namespace {

int g_saves = 0;
int32_t CountSave()
{
    ++g_saves;
    return 1;
}
bool Active()
{
    return true;
}

class ProfileSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_saves = 0;
        ProfileSync::SetHandlers({CountSave, Active});
    }
    void TearDown() override { ProfileSync::SetHandlers({}); }
};

TEST_F(ProfileSyncTest, RequestsInsideAGroupAreSavedOnceAsTheOutermostGroupCloses)
{
    EXPECT_EQ(ProfileSync::RequestSave(), 1);
    EXPECT_EQ(g_saves, 1) << "outside a group a request saves at once";
    {
        ProfileSync::SaveGroup outer;
        EXPECT_EQ(ProfileSync::RequestSave(), 1);
        {
            ProfileSync::SaveGroup inner;
            EXPECT_EQ(ProfileSync::RequestSave(), 1);
        }
        EXPECT_EQ(ProfileSync::RequestSave(), 1);
        EXPECT_EQ(g_saves, 1) << "nothing written while a group is open";
    }
    EXPECT_EQ(g_saves, 2);
    // A group without a request writes nothing.
    { ProfileSync::SaveGroup quiet; }
    EXPECT_EQ(g_saves, 2);
    // Without a sync a request inside a group answers as outside it.
    ProfileSync::SetHandlers({});
    ProfileSync::SaveGroup none;
    EXPECT_EQ(ProfileSync::RequestSave(), 0);
}

} // namespace
