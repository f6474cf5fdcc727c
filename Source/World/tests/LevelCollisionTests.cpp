/*
 * Checks how level collision is built from a JSON list of shapes, where a shape's name decides its
 * filter words and whether it is grabbable or the fourth wall. Load puts the shapes on one actor,
 * registers the grabbable ones in a shared set and reports a depth taken from the fourth wall;
 * destroying the level takes its shapes out of the set again. The set must therefore exist from
 * before Load until the level is gone, which the fixture's SetUp and TearDown see to.
 */
#include "LevelCollision.h"

#include "GrabbableSet.h"

#include "SR/ContactFeedback.h"

#include "TavJSON.h"

#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <string>

namespace pp = platform::physics;

namespace {

TEST(LevelCollisionTagging, NamesGiveFilterWordsAndGrabbing)
{
    // A name may hold the word anywhere, and the bits add up: 0x10002 is the base, a floor adds
    // 0x4020000 and an awning 0x80000, so FloorAwning gives 0x40B0002. An awning by itself is not
    // grabbable.
    struct Case {
        const char* name;
        uint32_t word0, word3;
        bool grabbable, fourthWall;
    } cases[] = {
        {"Floor", 0x4030002, 0x30000, true, false},
        {"main_floor", 0x4030002, 0x30000, true, false},
        {"FloorAwning", 0x40B0002, 0x30000, true, false},
        {"FourthWall", 0x50002, 0x10000, false, true},
        {"fourthwall_back", 0x50002, 0x10000, false, true},
        {"Braceable", 0x8010002, 0x10000, true, false},
        {"Grabbable", 0x10002, 0x10000, true, false},
        {"GrabbableFloor", 0x4030002, 0x30000, true, false}, // floor is tested first
        {"awning", 0x90002, 0x10000, false, false},
        {"FLOOR", 0x10002, 0x10000, false, false}, // only the two spellings
        {"wall", 0x10002, 0x10000, false, false},
    };
    for (const Case& c : cases) {
        const LevelCollision::Tagging tag = LevelCollision::TagByName(c.name);
        EXPECT_EQ(tag.words.word0, c.word0) << c.name;
        EXPECT_EQ(tag.words.word1, 0u) << c.name;
        EXPECT_EQ(tag.words.word2, 0u) << c.name;
        EXPECT_EQ(tag.words.word3, c.word3) << c.name;
        EXPECT_EQ(tag.grabbable, c.grabbable) << c.name;
        EXPECT_EQ(tag.fourthWall, c.fourthWall) << c.name;
    }
}

class LevelCollisionTest : public ::testing::Test {
protected:
    void SetUp() override { SR::createGrabbableActorSet(); }
    void TearDown() override { SR::destroyGrabbableActorSet(); }

    std::unique_ptr<LevelCollision> Load(const std::string& text, float* depth = nullptr)
    {
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this helper
        // has to return a pointer.
        EXPECT_EQ(m_document.Parse(text.data(), text.size()), 1) << text;
        return LevelCollision::Load(m_document.GetRoot(), m_physics, nullptr, *m_material, depth);
    }

    TavJSON m_document;
    pp::RecordingPhysics m_physics;
    // Initialised from m_physics, so it must stay declared after it.
    pp::Material* m_material = m_physics.createMaterial(1.0f, 1.0f, 0.0f);
};

TEST_F(LevelCollisionTest, ShapesAreTaggedInBothFilterDataAndTheFourthWallGivesTheDepth)
{
    float depth = 1e30f;
    auto level = Load(R"({"Shapes": [
        {"Name": "FloorAwning", "Type": "box", "Size": [1000, 10, 1000]},
        {"Name": "FourthWall", "Type": "box", "Position": [0, 0, 300], "Size": [1000, 1000, 40]},
        {"Name": "rock", "Type": "sphere", "Size": [50, 50, 50]}]})",
                      &depth);
    ASSERT_NE(level, nullptr);
    pp::Shape* shapes[3] = {};
    ASSERT_EQ(level->GetActor()->getShapes(shapes), 3u);
    EXPECT_EQ(shapes[0]->simulationFilterData().word0, 0x40B0002u);
    EXPECT_EQ(shapes[0]->queryFilterData().word3, 0x30000u);
    EXPECT_EQ(shapes[1]->queryFilterData().word0, 0x50002u);
    // The name holds none of the known words, so the shape gets the base words alone.
    EXPECT_EQ(shapes[2]->simulationFilterData().word0, 0x10002u);
    EXPECT_EQ(shapes[2]->simulationFilterData().word3, 0x10000u);
    // The file's numbers are a hundred times world size, and Size is the full size: the wall's
    // centre is at z 3.0 and half of its 0.4 is 0.2. The depth is thus the face at 2.8, which
    // replaces the starting 1e30.
    EXPECT_FLOAT_EQ(depth, 3.0f - 0.2f);
    ASSERT_EQ(level->GetRegisteredShapes().size(), 1u);
    EXPECT_EQ(level->GetRegisteredShapes()[0], shapes[0]);
    EXPECT_NE(GrabbableSet::Lookup(shapes[0]), nullptr);
    EXPECT_EQ(GrabbableSet::Lookup(shapes[1]), nullptr);
    EXPECT_EQ(level->GetActor()->userData, nullptr);
}

TEST_F(LevelCollisionTest, NoShapesMakeNoActor)
{
    // A list that is missing, empty or not an array ends the same way, with null.
    EXPECT_EQ(Load(R"({})"), nullptr);
    EXPECT_EQ(Load(R"({"Shapes": []})"), nullptr);
    EXPECT_EQ(Load(R"({"Shapes": 5})"), nullptr);
}

TEST_F(LevelCollisionTest, TearDownUnregistersEveryShapeItRegistered)
{
    // Far more than one batch of shapes: every one must leave the set.
    std::string text = R"({"Shapes": [)";
    for (int i = 0; i < 300; ++i)
        text += std::string(i ? "," : "") + R"({"Name": "Grabbable)" + std::to_string(i) +
                R"(", "Type": "box", "Size": [10, 10, 10]})";
    text += "]}";
    auto level = Load(text);
    ASSERT_NE(level, nullptr);
    // A copy and not a reference, because the reset below destroys the level that holds the list.
    const std::vector<pp::Shape*> shapes = level->GetRegisteredShapes();
    ASSERT_EQ(shapes.size(), 300u);
    // Only the keys are compared from here on; the shapes themselves go
    // with the actor.
    for (const pp::Shape* shape : shapes)
        ASSERT_NE(GrabbableSet::Lookup(shape), nullptr);
    level.reset();
    size_t stillRegistered = 0;
    for (const pp::Shape* shape : shapes)
        stillRegistered += GrabbableSet::Lookup(shape) != nullptr;
    EXPECT_EQ(stillRegistered, 0u);
}

} // namespace
