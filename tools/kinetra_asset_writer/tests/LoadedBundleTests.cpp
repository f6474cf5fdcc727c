// The test helper that loads a described bundle into the runtime: clearing or
// destroying it gives its identifiers back, so the same bundle loads again
// while the library stays up, and it never takes away an identifier that
// someone else holds.

#include "LoadedBundle.h"

#include "KR/Manager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t kRigID = 100;
constexpr uint32_t kMapID = 300;

const std::string kDescription = R"({"assets": [
    {"id": 100, "rig": {"parents": [-1, 0], "trajectoryBone": 0, "rootBone": 1, "boneNames": ["a", "b"],
        "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]}]}},
    {"id": 300, "rigToAnimMap": {"rigChannels": 2, "table": [0, 1]}}]})";

class LoadedBundleTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(KR::Manager::initLibrary(), 1u); }
    void TearDown() override { KR::Manager::termLibrary(); }

    static void expectLoaded()
    {
        EXPECT_NE(KR::Manager::findObjectByID(kRigID), nullptr);
        EXPECT_NE(KR::Manager::findObjectByID(kMapID), nullptr);
    }
    static void expectUnloaded()
    {
        EXPECT_EQ(KR::Manager::findObjectByID(kRigID), nullptr);
        EXPECT_EQ(KR::Manager::findObjectByID(kMapID), nullptr);
    }
};

TEST_F(LoadedBundleTest, TheSameBundleLoadsTwiceInSequence)
{
    std::string error;
    {
        KinetraTools::LoadedBundle first;
        ASSERT_TRUE(first.load(kDescription, error)) << error;
        expectLoaded();
    }
    expectUnloaded();

    KinetraTools::LoadedBundle second;
    ASSERT_TRUE(second.load(kDescription, error)) << error;
    expectLoaded();
    second.clear();
    expectUnloaded();
    ASSERT_TRUE(second.load(kDescription, error)) << error;
    expectLoaded();
}

// Loading again without clearing first replaces the earlier assets, which
// would otherwise stay registered in freed memory.
TEST_F(LoadedBundleTest, LoadingAgainReplacesTheEarlierAssets)
{
    KinetraTools::LoadedBundle bundle;
    std::string error;
    ASSERT_TRUE(bundle.load(kDescription, error)) << error;
    ASSERT_TRUE(bundle.load(kDescription, error)) << error;
    expectLoaded();
}

TEST_F(LoadedBundleTest, ClearingLeavesOtherObjectsRegistered)
{
    int other = 0;
    ASSERT_TRUE(KR::Manager::registerObject(&other, 1, 7));
    KinetraTools::LoadedBundle bundle;
    std::string error;
    ASSERT_TRUE(bundle.load(kDescription, error)) << error;
    bundle.clear();
    expectUnloaded();
    EXPECT_EQ(KR::Manager::findObjectByID(7), &other);
}

// After the library is restarted the bundle's identifiers may belong to
// someone else; clearing must not take them away, nor touch a terminated
// library.
TEST_F(LoadedBundleTest, ClearingAfterARestartLeavesTheNewOwnersObject)
{
    KinetraTools::LoadedBundle bundle;
    std::string error;
    ASSERT_TRUE(bundle.load(kDescription, error)) << error;
    KR::Manager::termLibrary();
    ASSERT_EQ(KR::Manager::initLibrary(), 1u);
    int other = 0;
    ASSERT_TRUE(KR::Manager::registerObject(&other, 1, kRigID));
    bundle.clear();
    EXPECT_EQ(KR::Manager::findObjectByID(kRigID), &other);
}

TEST_F(LoadedBundleTest, ClearingAfterTerminationDoesNotTouchTheLibrary)
{
    KinetraTools::LoadedBundle bundle;
    std::string error;
    ASSERT_TRUE(bundle.load(kDescription, error)) << error;
    KR::Manager::termLibrary();
    bundle.clear();
    ASSERT_EQ(KR::Manager::initLibrary(), 1u);
    expectUnloaded();
}

} // namespace
