/*
 * Checks how one element of a DOP file is read into an item, turned into a matrix and written out
 * again. Reading converts the object's position from centimetres to metres and writing converts it
 * back, while the physics actors' positions stay in metres both ways. Writing takes several calls
 * on one dictionary element: the head first, then the caller's own keys, then the group id, and
 * that order becomes the order in the file. An element that can't make an object is refused with a
 * message instead of being filled with defaults.
 */
#include "DopFileItem.h"

#include "TavDictionary.h"
#include "TavJSON.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DopFileItemTest : public ::testing::Test {
protected:
    // The root belongs to the fixture's document, so it outlives this call. Parsing again reuses
    // that document, so a root must be finished with before the next one is parsed.
    const TavJSONValue* Parse(const std::string& text)
    {
        EXPECT_EQ(m_document.Parse(text.data(), text.size()), 1) << text;
        return m_document.GetRoot();
    }
    static std::string Written(const TavDictionary& dictionary)
    {
        TavStringT text;
        dictionary.WriteToString(&text, dictionary.GetRoot(), 1);
        return text.CStr();
    }

    TavJSON m_document;
};

TEST_F(DopFileItemTest, PositionsAreCentimetresInTheFileAndMetresInTheGame)
{
    DopFileItem item;
    TavStringT message;
    ASSERT_TRUE(DopFileItem::Read(Parse(R"({"Name": "ST_Crate", "Position": [100, 0, 250],
        "Rotation": [0, 0, 0, 1], "GroupID": 7, "Usage": 3})"),
                                  item, &message))
        << message.CStr();
    EXPECT_STREQ(item.name.CStr(), "ST_Crate");
    // 100 cm becomes 1 m and 250 cm becomes 2.5 m.
    EXPECT_FLOAT_EQ(item.position[0], 1.0f);
    EXPECT_FLOAT_EQ(item.position[1], 0.0f);
    EXPECT_FLOAT_EQ(item.position[2], 2.5f);
    EXPECT_TRUE(item.hasGroupId);
    EXPECT_EQ(item.groupId, 7);
    // Null means no placement, so the object's own pose comes back. The position sits in the last
    // row of the matrix, already in metres.
    const PhysicsMatrix m = item.GetMatrix(nullptr);
    EXPECT_FLOAT_EQ(m.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(m.m[3][2], 2.5f);

    TavDictionary out;
    TavDictionaryEntry* items = out.AddArray(out.GetRoot(), "ITEMS");
    // The returned element is what the later calls add to. False leaves out the Physics key
    // entirely and does not write an empty array.
    TavDictionaryEntry* element = item.WriteHead(out, items, false);
    out.AddFloat(element, "Usage", 3.0f);
    item.WriteGroupId(out, element);
    const std::string text = Written(out);
    // The item holds 1.0 and 2.5, so the factor of 100 must be applied again on the way out.
    // Without it, saving and loading would shrink a position a hundredfold.
    EXPECT_NE(text.find(R"("Position":[100.0,0.0,250.0])"), std::string::npos) << text;
    EXPECT_EQ(text.find("Physics"), std::string::npos) << "no physics entity: no key";
    // Name, Position, Rotation, the object's own keys, GroupID.
    const size_t name = text.find("\"Name\""), position = text.find("\"Position\""),
                 rotation = text.find("\"Rotation\""), usage = text.find("\"Usage\""), group = text.find("\"GroupID\"");
    EXPECT_LT(name, position);
    EXPECT_LT(position, rotation);
    EXPECT_LT(rotation, usage);
    EXPECT_LT(usage, group);
}

TEST_F(DopFileItemTest, ActorStatesRoundTripInTheirKeyOrder)
{
    DopFileItem item;
    ASSERT_TRUE(DopFileItem::Read(Parse(R"({"Name": "a", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 1],
        "Physics": [{"Actor": "lid", "Position": [1, 2, 3], "Rotation": [0, 1, 0, 0], "LinearVel": [0, -1, 0]},
                    {"Position": [0, 0, 0], "Rotation": [0, 0, 0, 1]}]})"),
                                  item, nullptr));
    // An actor without a name is kept, with an empty name, so the array's size and order match the
    // file.
    ASSERT_EQ(item.physics.size(), 2u);
    EXPECT_STREQ(item.physics[0].actor.CStr(), "lid");
    EXPECT_FLOAT_EQ(item.physics[0].position[2], 3.0f) << "actor positions are metres already";
    EXPECT_FLOAT_EQ(item.physics[0].linearVelocity[1], -1.0f);
    // A missing velocity is allowed and reads as zero, unlike a missing position or rotation,
    // which refuses the whole element.
    EXPECT_FLOAT_EQ(item.physics[0].angularVelocity[0], 0.0f);
    EXPECT_TRUE(item.physics[1].actor.IsEmpty());

    TavDictionary out;
    item.WriteHead(out, out.AddArray(out.GetRoot(), "ITEMS"), true);
    const std::string text = Written(out);
    // The search includes the value 1.0 because the object writes a Position too, and earlier. Its
    // own begins with 0.0, so this finds the actor's.
    const size_t actor = text.find("\"Actor\""), position = text.find("\"Position\":[1.0,"),
                 linear = text.find("\"LinearVel\""), angular = text.find("\"AngularVel\"");
    ASSERT_NE(actor, std::string::npos) << text;
    EXPECT_LT(actor, position);
    EXPECT_LT(position, linear);
    EXPECT_LT(linear, angular);
}

TEST_F(DopFileItemTest, ElementsThatCannotMakeAnObjectAreRefusedWithAMessage)
{
    // Three kinds of refusal. A missing key has its own message, and a position of two numbers
    // counts as missing. A rotation of four zeros is present but describes no rotation. 1e39
    // parses as a double but exceeds the largest float, about 3.4e38, and is refused even though
    // the same length in metres would fit. One bad actor is enough to refuse the object.
    struct Case {
        const char* element;
        const char* message;
    } cases[] = {
        {R"({"Position": [0, 0, 0], "Rotation": [0, 0, 0, 1]})", "Couldn't find NAME in DOP entity!"},
        {R"({"Name": "a", "Position": [0, 0, 0]})", "Couldn't find ORIENTATION in DOP entity!"},
        {R"({"Name": "a", "Rotation": [0, 0, 0, 1]})", "Couldn't find POSITION in DOP entity!"},
        {R"({"Name": "a", "Position": [0, 0], "Rotation": [0, 0, 0, 1]})", "Couldn't find POSITION in DOP entity!"},
        {R"({"Name": "a", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 0]})", "not a pose"},
        {R"({"Name": "a", "Position": [1e39, 0, 0], "Rotation": [0, 0, 0, 1]})", "not a pose"},
        {R"({"Name": "a", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 1],
             "Physics": [{"Position": [0, 0, 0]}]})", "Couldn't find ORIENTATION for actor!"},
        {R"({"Name": "a", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 1],
             "Physics": [{"Rotation": [0, 0, 0, 1]}]})", "Couldn't find POSITION for actor!"},
        {R"({"Name": "a", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 1],
             "Physics": [{"Position": [0, 0, 0], "Rotation": [0, 0, 0, 1], "AngularVel": [0, 1e39, 0]}]})",
         "not usable"},
        {R"({"Name": "a", "Position": [0, 0, 0], "Rotation": [0, 0, 0, 1],
             "Physics": [{"Position": [0, 0, 0], "Rotation": [0, 0, 0, 0]}]})", "not usable"},
    };
    for (const Case& c : cases) {
        DopFileItem item;
        TavStringT message;
        EXPECT_FALSE(DopFileItem::Read(Parse(c.element), item, &message)) << c.element;
        // Matched as a part of the message, so the text may carry more detail around it.
        EXPECT_NE(std::string(message.CStr()).find(c.message), std::string::npos) << message.CStr();
    }
}

TEST_F(DopFileItemTest, APlacementTransformComesAfterTheObjectsOwn)
{
    DopFileItem item;
    ASSERT_TRUE(DopFileItem::Read(Parse(R"({"Name": "a", "Position": [100, 0, 0],
        "Rotation": [0, 0.7071068, 0, 0.7071068]})"),
                                  item, nullptr));
    // The placement: a quarter turn about y, then 5 m along z.
    PhysicsMatrix transform = item.GetMatrix(nullptr);
    // The placement starts as a copy of the object's matrix, which supplies the quarter turn. The
    // 1 m along x that came with it has to be overwritten.
    transform.m[3][0] = 0.0f;
    transform.m[3][2] = 5.0f;
    const PhysicsMatrix m = item.GetMatrix(&transform);
    // The object's 1 m along x turned by the placement goes to -z: (0, 0, -1)
    // plus the placement's offset.
    EXPECT_NEAR(m.m[3][0], 0.0f, 1e-5f);
    // The object's point becomes (0, 0, -1) and then (0, 0, 4). With the two matrices multiplied
    // the other way round it would end at (6, 0, 0), so this pins the order.
    EXPECT_NEAR(m.m[3][2], 4.0f, 1e-5f);
    // Two quarter turns: x goes to -x.
    EXPECT_NEAR(m.m[0][0], -1.0f, 1e-5f);
}

} // namespace
