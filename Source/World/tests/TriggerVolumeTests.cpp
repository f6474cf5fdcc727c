// The level's trigger boxes and its sound trigger volumes.

#include "Environment/AudioTriggers/AudioTriggers.h"
#include "Environment/TriggerVolumes/TriggerVolumes.h"

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "TavJSON.h"
#include "TavLevelWriter.h"
#include "TavModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A level model with the given "triggers" list, loaded from memory.
Tav3dDatabase* LoadLevel(const char* triggers)
{
    // The text stops inside the outer object: the camera's brace is closed here but the level's
    // own is not, so that a trigger list can still be added as one more key.
    std::string text = R"({"boxes": [{"name": "Floor", "centre": [0, -0.25, 0], "size": [4, 0.5, 4]}],
        "camera": {"position": [0, 1, 5], "rotation": [0, 0, 0, 1], "fieldOfView": 50})";
    // Null leaves the "triggers" key out altogether, which is a different input from an empty
    // list.
    if (triggers)
        text += std::string(R"(, "triggers": )") + triggers;
    text += "}";
    tavmodel::Level level;
    std::string error;
    // ADD_FAILURE records the failure without leaving the function, so null goes back to the
    // caller, whose ASSERT_NE then ends the test.
    if (!tavmodel::LevelFromJSON(text.data(), text.size(), &level, &error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    if (!tavmodel::WriteModel(level.model, &bytes, &error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    Tav3dLoadError loadError;
    // The caller owns the result and hands it to Tav3dDatabase::Destroy. EXPECT_NE does not stop
    // here either, so a failed creation also comes back as null.
    Tav3dDatabase* database =
        Tav3dDatabase::CreateFromMemory(nullptr, "level.bof", bytes, Tav3dDatabase::kFlagPlainFile, &loadError);
    EXPECT_NE(database, nullptr) << loadError.text;
    return database;
}

TEST(TriggerVolumes, OneVolumePerTriggerBoxInOrder)
{
    Tav3dDatabase* database = LoadLevel(R"([{"name": "TRIGGER_A", "centre": [1, 2, 3], "size": [3, 1, 4]},
                                            {"name": "TRIGGER_B", "centre": [-5, 0, 0], "size": [2, 2, 2]}])");
    ASSERT_NE(database, nullptr);
    {
        // The inner braces end the set's life before the database that it was initialised from is
        // destroyed.
        TriggerVolumes volumes;
        volumes.Initialise(*database);
        ASSERT_EQ(volumes.GetCount(), 2u);
        const TriggerVolume& a = volumes.Get(0);
        EXPECT_NEAR(a.size[0], 3.0f, 1e-5f);
        EXPECT_NEAR(a.size[1], 1.0f, 1e-5f);
        EXPECT_NEAR(a.size[2], 4.0f, 1e-5f);
        EXPECT_EQ(a.size[3], 0.0f);
        // The diagonal comes from the full size, not from half extents: 3 * 3 + 1 * 1 + 4 * 4 =
        // 26.
        EXPECT_NEAR(a.diagonal, std::sqrt(26.0f), 1e-5f);
        EXPECT_NEAR(a.placement[1][0], 1.0f, 1e-5f) << "the sub-instance's translation";
        EXPECT_NEAR(a.placement[1][2], 3.0f, 1e-5f);
        EXPECT_NEAR(volumes.Get(1).placement[1][0], -5.0f, 1e-5f);
        volumes.Clear();
        EXPECT_EQ(volumes.GetCount(), 0u);
        EXPECT_EQ(volumes.GetInstance(), nullptr);
        // Initialised again, then left for the destructor.
        volumes.Initialise(*database);
        EXPECT_EQ(volumes.GetCount(), 2u);
        volumes.Clear();
    }
    Tav3dDatabase::Destroy(database);
}

TEST(TriggerVolumes, ALevelWithoutTriggersHasAnEmptySetThatClearsCleanly)
{
    // Null gives a level with no "triggers" key, so Initialise must accept a database that has
    // nothing for it and leave the instance null.
    Tav3dDatabase* database = LoadLevel(nullptr);
    ASSERT_NE(database, nullptr);
    TriggerVolumes volumes;
    volumes.Initialise(*database);
    EXPECT_EQ(volumes.GetCount(), 0u);
    EXPECT_EQ(volumes.GetInstance(), nullptr);
    volumes.Clear();
    // The second call checks that clearing a set that is already empty does no harm. Unlike in the
    // test above, the set's destructor runs after the database is gone.
    volumes.Clear();
    Tav3dDatabase::Destroy(database);
}

// No level is needed here, because FromBox works from a sub-instance and a box alone. The sides 3,
// 0 and 4 give a diagonal of exactly 5, so the results can be compared without a tolerance, and
// the zero height must come through as zero.
TEST(TriggerVolumes, SizeAndDiagonalOfAFlatBox)
{
    Tav3dSubInstance sub;
    sub.translation[0] = 7.0f;
    Tav3dBox box;
    const float min[3] = {0.0f, 0.0f, 0.0f};
    const float max[3] = {3.0f, 0.0f, 4.0f};
    for (int i = 0; i < 3; ++i) {
        box.min[i] = min[i];
        box.max[i] = max[i];
    }
    const TriggerVolume volume = TriggerVolume::FromBox(sub, box);
    EXPECT_EQ(volume.size[0], 3.0f);
    EXPECT_EQ(volume.size[1], 0.0f);
    EXPECT_EQ(volume.size[2], 4.0f);
    EXPECT_EQ(volume.diagonal, 5.0f);
    EXPECT_EQ(volume.placement[1][0], 7.0f);
    EXPECT_EQ(volume.placement[0][0], 1.0f);
}

class AudioTriggerFile : public ::testing::Test {
protected:
    // The triggers are static state shared by the whole process, so each test has to leave the
    // list empty for the next one.
    void TearDown() override { AudioTriggers::Clear(); }

    // Returns the number of triggers loaded. The document is a local and is gone by the time the
    // tests read the triggers, so a trigger's sound name must not depend on it.
    int32_t Load(const char* text, TavStringT* messages = nullptr)
    {
        TavJSON document;
        EXPECT_EQ(document.Parse(text, std::strlen(text)), 1) << text;
        return AudioTriggers::LoadDocument(document.GetRoot(), messages);
    }
};

TEST_F(AudioTriggerFile, AnIncompleteOrBadElementIsSkippedAndTheRestLoads)
{
    // Elements 0 and 8 are good and the seven between have one fault each: 1 lacks the half
    // extents, 2 the sound, 3 has a position of two numbers, 4 an orientation of three, 5 a number
    // beyond the range of a float (about 3.4e38), 6 a string among the numbers, and 7 is no object
    // at all.
    const char* text = R"({"AUDIO_TRIGGERS": [
        {"AT_SOUNDSTRING": "A", "AT_POSITION": [1, 2, 3], "AT_ORIENTATION": [0, 0, 0, 1], "AT_HALFEXTENTS": [1, 1, 1]},
        {"AT_SOUNDSTRING": "NoHalf", "AT_POSITION": [1, 2, 3], "AT_ORIENTATION": [0, 0, 0, 1]},
        {"AT_POSITION": [1, 2, 3], "AT_ORIENTATION": [0, 0, 0, 1], "AT_HALFEXTENTS": [1, 1, 1]},
        {"AT_SOUNDSTRING": "Short", "AT_POSITION": [1, 2], "AT_ORIENTATION": [0, 0, 0, 1], "AT_HALFEXTENTS": [1, 1, 1]},
        {"AT_SOUNDSTRING": "Long", "AT_POSITION": [1, 2, 3], "AT_ORIENTATION": [0, 0, 1], "AT_HALFEXTENTS": [1, 1, 1]},
        {"AT_SOUNDSTRING": "Huge", "AT_POSITION": [1e39, 2, 3], "AT_ORIENTATION": [0, 0, 0, 1], "AT_HALFEXTENTS": [1, 1, 1]},
        {"AT_SOUNDSTRING": "Text", "AT_POSITION": [1, 2, 3], "AT_ORIENTATION": [0, 0, 0, 1], "AT_HALFEXTENTS": [1, "a", 1]},
        7,
        {"AT_SOUNDSTRING": "B", "AT_POSITION": [-1, 0, 0], "AT_ORIENTATION": [0, 0, 0, 1], "AT_HALFEXTENTS": [2, 0.5, 1]}]})";
    TavStringT messages;
    EXPECT_EQ(Load(text, &messages), 2);
    ASSERT_EQ(AudioTriggers::GetCount(), 2);
    // The list keeps the document's order, so the head is element 0 and its next is element 8.
    const AudioTrigger* a = AudioTriggers::GetHead();
    EXPECT_STREQ(a->sound.CStr(), "A");
    EXPECT_EQ(a->position[3], 1.0f);
    EXPECT_EQ(a->halfExtents[3], 1.0f);
    // The squared radius is the sum of the squared half extents: 1 + 1 + 1 = 3 here, and 4 + 0.25
    // + 1 = 5.25 for the second trigger.
    EXPECT_FLOAT_EQ(a->boundingRadiusSquared, 3.0f);
    ASSERT_NE(a->next, nullptr);
    EXPECT_STREQ(a->next->sound.CStr(), "B");
    EXPECT_FLOAT_EQ(a->next->boundingRadiusSquared, 5.25f);
    const std::string said = messages.CStr();
    // The space after each number is part of the search, so that "element 1 " could not be
    // satisfied by a longer number that begins with 1.
    for (const char* element : {"element 1 ", "element 2 ", "element 3 ", "element 4 ", "element 5 ", "element 6 ",
                                "element 7 "})
        EXPECT_NE(said.find(element), std::string::npos) << element;
    AudioTriggers::Clear();
    EXPECT_EQ(AudioTriggers::GetCount(), 0);
    EXPECT_EQ(AudioTriggers::GetHead(), nullptr);
    // No list, no path: nothing.
    EXPECT_EQ(Load(R"({"TRIGGERS": []})"), 0);
    EXPECT_EQ(AudioTriggers::Load(""), 0);
}

TEST_F(AudioTriggerFile, ContainmentTakesTheFacesAndTheBoundingSphereFirst)
{
    // A box 2 x 1 x 1 (half extents) turned 90 degrees about y: its long
    // side lies along z.
    const float s = std::sqrt(0.5f);
    const float centre[3] = {10.0f, 0.0f, 0.0f};
    // The order is x, y, z, w. For 90 degrees both the sine and the cosine of the half angle are
    // the square root of 0.5.
    const float turned[4] = {0.0f, s, 0.0f, s};
    const float half[3] = {2.0f, 1.0f, 1.0f};
    const AudioTrigger* trigger = AudioTriggers::AddAudioTrigger(centre, turned, half, "Turned");
    // The squared radius is 4 + 1 + 1 = 6. The point at x 11.9 is 1.9 away, so it passes the
    // sphere (3.61) but fails the box, whose half width along x is now 1. The point at x 12.5
    // gives 6.25 + 1 + 1 = 8.25 and fails the sphere already.
    const struct {
        float point[3];
        bool inside;
    } cases[] = {
        {{10.0f, 0.0f, 0.0f}, true},   {{10.0f, 0.0f, 1.9f}, true},  {{11.9f, 0.0f, 0.0f}, false},
        {{10.0f, 1.0f, 0.0f}, true},   {{10.0f, 0.0f, -2.1f}, false}, {{12.5f, 1.0f, 1.0f}, false},
        {{10.999f, 0.999f, 1.999f}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trigger->Contains(c.point), c.inside) << c.point[0] << "," << c.point[1] << "," << c.point[2];
    // A point on a face counts as inside; one beyond the bounding sphere is
    // outside even where the box test alone would not say so (a corner
    // lies exactly on the sphere).
    const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float unit[3] = {1.0f, 1.0f, 1.0f};
    const AudioTrigger* cube = AudioTriggers::AddAudioTrigger(centre, identity, unit, "Cube");
    const float face[3] = {11.0f, 0.0f, 0.0f};
    const float corner[3] = {11.0f, 1.0f, 1.0f};
    // The face point is 1 from the centre, within the squared radius of 3, and its offset equals
    // the half extent. The corner gives 1 + 1 + 1 = 3, equal to the squared radius, so the sphere
    // test must accept only smaller distances.
    EXPECT_TRUE(cube->Contains(face));
    EXPECT_FALSE(cube->Contains(corner));
}

} // namespace
