// The shipped courtyard as the bundle has it: the level table names only
// files that exist (exact case), and the static collision, the play area,
// the entry position and the default view fit one another.

#include "GameWorldSpec.h"
#include "PhysicsBlueprint.h"

#include "TavFile.h"
#include "TavJSON.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

std::string ReadBundle(const std::string& relative)
{
    std::ifstream in(std::string(TAV_BUNDLE_DIR) + "/" + relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CourtyardContent : public testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        GameWorldSpec::Initialise();
        ASSERT_EQ(GameWorldSpec::SelectLevel("Courtyard"), 1);
        level = GameWorldSpec::GetCurrentLevel();
    }
    void TearDown() override
    {
        GameWorldSpec::Deinitialise();
        TavFile::ShutdownFileSystem();
    }

    const LevelSpec* level = nullptr;
};

TEST_F(CourtyardContent, EveryPathTheLevelNamesIsInTheBundle)
{
    std::vector<std::string> paths = {level->environmentDbPath.CStr(), level->decorationsPath.CStr(),
                                      level->collisionPath.CStr(), level->sfxTriggerPath.CStr(),
                                      level->navConfigPath.CStr()};
    for (const TavStringT& path : level->rendererPaths)
        paths.push_back(path.CStr());
    for (const TavStringT& path : level->entityPaths)
        paths.push_back(path.CStr());
    for (const std::string& path : paths) {
        ASSERT_FALSE(path.empty());
        // The bundle's file system is case-sensitive, as the device's is.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(TAV_BUNDLE_DIR) + "/" + path)) << path;
    }
    EXPECT_FALSE(level->particleEffects.empty());
    EXPECT_STREQ(level->gameplayMusicCue.CStr(), "Music_Courtyard");
}

TEST_F(CourtyardContent, CollisionHoldsThePlayAreaTheEntryAndTheView)
{
    const std::string text = ReadBundle(level->collisionPath.CStr());
    TavJSON document;
    ASSERT_EQ(document.Parse(text.data(), text.size()), 1) << text;
    const TavJSONValue* shapes = nullptr;
    ASSERT_TRUE(TavJSON::GetArrayByName(document.GetRoot(), &shapes, "Shapes"));
    // Each box as the world builds it: centre and half extents in metres.
    struct Box {
        float centre[3];
        float half[3];
    };
    std::map<std::string, Box> byName;
    for (size_t i = 0; i < shapes->count; ++i) {
        PhysicsShapeBlueprint shape;
        shape.Load(shapes->values[i]);
        EXPECT_EQ(shape.type, PhysicsShapeBlueprint::kBox) << shape.GetName();
        byName[shape.GetName()] = {{shape.position.x, shape.position.y, shape.position.z},
                                   {shape.dimensions[0], shape.dimensions[1], shape.dimensions[2]}};
    }
    for (const char* name : {"Floor", "BackWallBraceable", "LeftWallBraceable", "RightWallBraceable", "FourthWall",
                             "PlatformFloorAwning"})
        ASSERT_EQ(byName.count(name), 1u) << name;
    auto top = [&](const char* name) { return byName[name].centre[1] + byName[name].half[1]; };
    auto inner = [&](const char* name, int axis, float side) {
        return byName[name].centre[axis] - side * byName[name].half[axis];
    };
    // The floor's top is y = 0, the entry stands on it.
    EXPECT_NEAR(top("Floor"), 0.0f, 1e-5f);
    EXPECT_NEAR(level->entryPosition[1], 0.0f, 1e-5f);
    // The play area lies within the walls: left, right, back and the fourth
    // wall's inner face (the depth tapped walk targets are kept in front of).
    const float left = inner("LeftWallBraceable", 0, -1.0f), right = inner("RightWallBraceable", 0, 1.0f);
    const float back = inner("BackWallBraceable", 2, -1.0f), front = inner("FourthWall", 2, 1.0f);
    EXPECT_NEAR(front, 6.0f, 1e-5f);
    EXPECT_GE(level->playAreaMin[0], left);
    EXPECT_LE(level->playAreaMax[0], right);
    EXPECT_GE(level->playAreaMin[2], back);
    EXPECT_LE(level->playAreaMax[2], front);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(level->entryPosition[k], level->playAreaMin[k]) << k;
        EXPECT_LE(level->entryPosition[k], level->playAreaMax[k]) << k;
    }
    // The platform stands on the floor inside the courtyard.
    EXPECT_NEAR(byName["PlatformFloorAwning"].centre[1] - byName["PlatformFloorAwning"].half[1], 0.0f, 1e-5f);
    EXPECT_GT(top("PlatformFloorAwning"), 0.2f);
    // The far plane reaches the back wall from beyond the fourth wall.
    EXPECT_GT(level->farClip, front - back);
}

} // namespace
