/*
 * These tests write small JSON files into a temporary resource folder, load them through
 * TargetVolumeManager and look at the volumes it then holds. The manager keeps its volumes between
 * calls, so the fixture clears it after each test and the table test clears it before each case.
 * The last test goes round the manager: it fills in one volume by hand and samples random points,
 * first with no turn and then with a pose that turns and moves the box.
 */
#include "Scene/Volumes/TargetVolume.h"
#include "Scene/Volumes/TargetVolumeManager.h"

#include "TavFile.h"
#include "TavRandom.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class TargetVolumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_temp.Path() / "res");
        std::filesystem::create_directories(m_temp.Path() / "docs");
        std::filesystem::create_directories(m_temp.Path() / "cache");
        // The folders are named before InitialiseFileSystem, and Load later passes a bare file
        // name that is found under res.
        TavFile::SetResourceDirectory((m_temp.Path() / "res").c_str());
        TavFile::SetDocumentsDirectory((m_temp.Path() / "docs").c_str());
        TavFile::SetCacheDirectory((m_temp.Path() / "cache").c_str());
        TavFile::InitialiseFileSystem();
    }
    void TearDown() override
    {
        TargetVolumeManager::Clear();
        TavFile::ShutdownFileSystem();
    }
    int32_t Load(const std::string& json)
    {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the manager reads it.
        std::ofstream(m_temp.Path() / "res" / "Volumes.json", std::ios::binary) << json;
        return TargetVolumeManager::Load("Volumes.json");
    }
    tavtest::TempDir m_temp;
};

TEST_F(TargetVolumeTest, VolumesLoadByTagWithTheirPoseAndBox)
{
    // The first rotation has length 2, so dividing by it gives w = 1. The second has length 0 and
    // can't be divided, yet it too must come out as w = 1. The repeated tag is dropped without
    // turning the result into a failure: three entries, two volumes, result 1.
    EXPECT_EQ(Load(R"({"TARGET_VOLUMES": [
        {"TAG": "Pond", "POSITION": [1, 2, 3], "ORIENTATION": [0, 0, 0, 2],
         "BOUNDS": {"MIN": [-1, 0, -1], "MAX": [1, 0.5, 1]}},
        {"TAG": "Flat", "POSITION": [0, 0, 0], "ORIENTATION": [0, 0, 0, 0],
         "BOUNDS": {"MIN": [0, 0, 0], "MAX": [2, 0, 4]}},
        {"TAG": "Pond", "POSITION": [9, 9, 9], "ORIENTATION": [0, 0, 0, 1],
         "BOUNDS": {"MIN": [0, 0, 0], "MAX": [1, 1, 1]}}]})"),
              1);
    EXPECT_EQ(TargetVolumeManager::GetCount(), 2);
    const TargetVolume* pond = TargetVolumeManager::FindVolume("Pond");
    ASSERT_NE(pond, nullptr);
    EXPECT_EQ(pond->pose.position.x, 1.0f) << "the first of a repeated TAG stays";
    for (const char* name : {"Pond", "Flat"}) {
        const Quaternion& q = TargetVolumeManager::FindVolume(name)->pose.rotation;
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.y, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
        EXPECT_EQ(q.w, 1.0f) << name << ": normalised, or all zero read as unrotated";
    }
    EXPECT_EQ(pond->bounds.max.y, 0.5f);
    EXPECT_EQ(TargetVolumeManager::FindVolume("Lake"), nullptr);
}

TEST_F(TargetVolumeTest, IncompleteEntriesLoadWhatTheyHaveAndTheFileSaysSo)
{
    // The result and the count are separate answers. An entry with a tag but a missing field is
    // kept and still makes the result 0, an entry without a tag is not kept, and an empty array is
    // a success with no volumes.
    struct Case {
        const char* json;
        int32_t result;
        int32_t count;
    } cases[] = {
        {R"({"TARGET_VOLUMES": [{"POSITION": [0, 0, 0]}]})", 0, 0},
        {R"({"TARGET_VOLUMES": [{"TAG": "A", "POSITION": [0, 0, 0], "ORIENTATION": [0, 0, 0, 1]}]})", 0, 1},
        {R"({"TARGET_VOLUMES": [{"TAG": "A", "ORIENTATION": [0, 0, 0, 1],
             "BOUNDS": {"MIN": [0, 0, 0], "MAX": [1, 1, 1]}}]})", 0, 1},
        {R"({"TARGET_VOLUMES": [{"TAG": "A", "POSITION": [0, 0, 0], "ORIENTATION": [0, 0, 0, 1],
             "BOUNDS": {"MIN": [0, 0, 0]}}]})", 0, 1},
        {R"({"OTHER": []})", 0, 0},
        {R"(not json)", 0, 0},
        {R"({"TARGET_VOLUMES": []})", 1, 0},
    };
    for (const Case& c : cases) {
        TargetVolumeManager::Clear();
        EXPECT_EQ(Load(c.json), c.result) << c.json;
        EXPECT_EQ(TargetVolumeManager::GetCount(), c.count) << c.json;
    }
    TargetVolumeManager::Clear();
    EXPECT_EQ(TargetVolumeManager::Load("Missing.json"), 0);
}

TEST_F(TargetVolumeTest, RandomPointsLieInTheBoxPlacedByThePose)
{
    TargetVolume* volume = TargetVolume::Create();
    volume->bounds.min = Vector4(0, 0, 0, 0);
    // The box has no height, since min and max share y = 0, so p.y can be compared exactly.
    volume->bounds.max = Vector4(2, 0, 4, 0);
    volume->pose.position = Vector4(0, 0, 0, 0);
    for (int32_t i = 0; i < 200; ++i) {
        Vector4 p;
        TargetVolume::GetRandomPoint(*volume, &p);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_TRUE(p.x >= 0.0f && p.x <= 2.0f && p.z >= 0.0f && p.z <= 4.0f) << p.x << ", " << p.z;
    }
    // A quarter turn about y and a move: x of the box becomes -z of the world.
    volume->pose.rotation = Quaternion(0.0f, 0.7071068f, 0.0f, 0.7071068f);
    // With the turn, z of the box becomes x of the world. The corner (2, 0, 4) turns to (4, 0, -2)
    // and moves to (14, 1, -2), which gives the ranges 10 to 14 and -2 to 0 below.
    volume->pose.position = Vector4(10, 1, 0, 0);
    for (int32_t i = 0; i < 200; ++i) {
        Vector4 p;
        TargetVolume::GetRandomPoint(*volume, &p);
        EXPECT_NEAR(p.y, 1.0f, 1e-5f);
        EXPECT_TRUE(p.x >= 10.0f - 1e-4f && p.x <= 14.0f + 1e-4f && p.z >= -2.0f - 1e-4f && p.z <= 1e-4f)
            << p.x << ", " << p.z;
    }
    delete volume;
}

} // namespace
