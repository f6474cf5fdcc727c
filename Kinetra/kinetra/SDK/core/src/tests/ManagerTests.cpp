/*
 * Pins down what the manager holds after initLibrary, and how its registries behave when a host
 * adds to them, looks things up, fills them or shuts them down. The registries are static and
 * shared, so the fixture starts the library before each of its tests and ends it afterwards, which
 * keeps registrations from leaking. The tests without the fixture start the library themselves,
 * because they measure memory around it or are expected to end the process.
 */
#include "KR/CoreRegistration.h"
#include "KR/Manager.h"
#include "QMP/Memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using KR::Manager;

class ManagerTest : public testing::Test
{
protected:
    // The ASSERT keeps a test body from running on a library that did not start.
    void SetUp() override { ASSERT_EQ(Manager::initLibrary(), 1u); }
    void TearDown() override { Manager::termLibrary(); }
};

// Only its address is registered and compared; nothing here calls it.
KR::Task* hostQueuingFn(KR::NodeDef*, KR::TaskQueue*, KR::Network*, KR::Task*, KR::TaskParameter*)
{
    return nullptr;
}

TEST_F(ManagerTest, CoreRegistrationCounts)
{
    // These counts decide which identifier a host gets next: 245 queuing functions make the first
    // host function 246, and 3 message handlers make the first host handler 4.
    EXPECT_EQ(Manager::getNumQueuingFns(), 245u);
    EXPECT_EQ(Manager::getNumOutputCPTasks(), 27u);
    EXPECT_EQ(Manager::getNumInitNodeInstanceFns(), 17u);
    EXPECT_EQ(Manager::getNumDeleteNodeInstanceFns(), 8u);
    EXPECT_EQ(Manager::getNumUpdateNodeConnectionsFns(), 38u);
    EXPECT_EQ(Manager::getNumFindGeneratingNodeForSemanticFns(), 12u);
    EXPECT_EQ(Manager::getNumMessageHandlerFns(), 3u);
    EXPECT_EQ(Manager::getNumMessageDataTypes(), 1u);
    EXPECT_EQ(Manager::getNumTransitCondTypes(), 18u);
    EXPECT_EQ(Manager::getHighestAttribDataType(), 90u);
    EXPECT_EQ(Manager::getSemanticCount(), 71u);
    EXPECT_EQ(Manager::getNumSemantics(), 72u);
    EXPECT_EQ(Manager::getNumAssetLocators(), 7u);
}

TEST_F(ManagerTest, FixedIdentifiers)
{
    struct Case
    {
        uint32_t id;
        const char* name;
    } queuing[] = {
        {1, "queueInitUnitLengthSyncEventTrack"},  {121, "queuePassThroughChild0"},
        {206, "stateMachineNodeQueuePassThrough"}, {207, "nodeNetworkQueueUpdateCharacterController"},
        {208, "nodeNetworkQueueUpdatePhysics"},    {209, "nodeNetworkQueueUpdateRoot"},
        {210, "nodeNetworkQueueMergePhysicsRigTransformBuffer"},
        {211, "nodeTransitQueueUpdateTimePos"},    {245, "nodeCharacterControllerPropertiesQueueUpdate"},
    };
    for (const Case& c : queuing)
        EXPECT_STREQ(Manager::getQueuingFnName(c.id), c.name) << c.id;
    EXPECT_STREQ(Manager::getDeleteNodeInstanceFnName(4), "nodeNetworkDeleteInstance");
    EXPECT_STREQ(Manager::getFindGeneratingNodeForSemanticFnName(2), "nodeNetworkFindGeneratingNodeForSemantic");
    // Identifiers start at 1. Both 0 and the one past the last, 246, answer null instead of
    // reading outside the registry.
    EXPECT_EQ(Manager::getQueuingFn(0), nullptr);
    EXPECT_EQ(Manager::getQueuingFn(246), nullptr);
    EXPECT_NE(Manager::getQueuingFn(245), nullptr);
    EXPECT_NE(Manager::getMessageDataLocateFn(104), nullptr);

    // Listed in registration order, which is not numeric: 603 is followed by 618. Code that walks
    // by index must not assume sorted identifiers.
    const uint32_t transit[] = {601, 602, 603, 618, 606, 607, 608, 627, 610, 611, 617, 615, 623, 624, 625, 621, 622, 626};
    for (uint32_t i = 0; i < 18; ++i)
        EXPECT_EQ(Manager::getTransitCondTypeID(i), transit[i]);
    EXPECT_EQ(Manager::findTransitCondType(612), nullptr);
    // A registered condition type may come without a relocate function, so finding the type does
    // not mean that the pointer can be called.
    EXPECT_EQ(Manager::findTransitCondType(615)->defRelocate, nullptr);
}

TEST_F(ManagerTest, FirstHostIdentifierFollowsTheCore)
{
    EXPECT_EQ(Manager::registerQueuingFn(hostQueuingFn, "hostQueue"), 246u);
    EXPECT_EQ(Manager::getQueuingFn(246), hostQueuingFn);
    EXPECT_EQ(Manager::registerMessageHandlerFn(nullptr, "hostHandler"), 4u);
}

TEST_F(ManagerTest, AttributeTypeSlots)
{
    // Which functions each core type supplies.
    const uint16_t withRelocate[] = {6, 7, 8, 9, 13, 26, 28, 30, 41, 50, 51, 60, 69, 70, 77, 80, 84, 85, 86, 87};
    const uint16_t relocateOnly[] = {18, 19, 42, 74, 75, 76, 78, 79};
    // These lie below the highest type, 90, yet have neither function, so being in range does not
    // mean that a type can be located.
    const uint16_t free[] = {20, 23, 24, 25, 43, 44, 47, 57, 68, 83};
    for (uint16_t t : withRelocate)
    {
        EXPECT_NE(Manager::getAttribDataTypeLocateFn(t), nullptr) << t;
        EXPECT_NE(Manager::getAttribDataTypeRelocateFn(t), nullptr) << t;
    }
    for (uint16_t t : relocateOnly)
    {
        EXPECT_EQ(Manager::getAttribDataTypeLocateFn(t), nullptr) << t;
        EXPECT_NE(Manager::getAttribDataTypeRelocateFn(t), nullptr) << t;
    }
    for (uint16_t t : free)
    {
        EXPECT_EQ(Manager::getAttribDataTypeLocateFn(t), nullptr) << t;
        EXPECT_EQ(Manager::getAttribDataTypeRelocateFn(t), nullptr) << t;
    }
    // Type 0 is the reverse of the relocate-only group: it has a locate function and no relocate
    // function.
    EXPECT_NE(Manager::getAttribDataTypeLocateFn(0), nullptr);
    EXPECT_EQ(Manager::getAttribDataTypeRelocateFn(0), nullptr);
    // Registering a lower type again is accepted and leaves the highest type where it was.
    Manager::registerAttribDataType(70, "again", nullptr, nullptr, nullptr);
    EXPECT_EQ(Manager::getHighestAttribDataType(), 90u);
}

TEST_F(ManagerTest, SemanticsNamesAndKinds)
{
    // The first round carries no names and only raises the count. The tables are allocated after
    // it, and the names are registered last.
    for (uint32_t s = 72; s <= 77; ++s)
        Manager::registerAttribSemantic(s, nullptr, true, 0);
    // The count follows the highest identifier, not the number of calls: six more than 72 would be
    // 78, but identifier 77 gives 79, just as 70 gave 72 before.
    EXPECT_EQ(Manager::getNumSemantics(), 79u);
    Manager::allocateSemanticTables();
    KR::registerCoreAttribSemanticsWithNames();
    Manager::registerAttribSemantic(72, "ATTRIB_SEMANTIC_BODY_DEF", false, 0);
    EXPECT_STREQ(Manager::getAttribSemanticName(0), "ATTRIB_SEMANTIC_UPDATE_TIME_POS");
    EXPECT_STREQ(Manager::getAttribSemanticName(41), "ATTRIB_SEMANTIC_CHARACTER_CONTROLLER");
    EXPECT_STREQ(Manager::getAttribSemanticName(70), "ATTRIB_SEMANTIC_RETARGET_STATE");
    // 71 is the gap between the last core semantic, 70, and the first one added here, 72.
    EXPECT_EQ(Manager::getAttribSemanticName(71), nullptr);
    EXPECT_STREQ(Manager::getAttribSemanticName(72), "ATTRIB_SEMANTIC_BODY_DEF");
    const uint32_t fromChild[] = {2, 4, 6, 7, 9, 12, 13, 14};
    for (uint32_t s : fromChild)
        EXPECT_EQ(Manager::getAttribSemanticKind(s), 2u) << s;
    EXPECT_EQ(Manager::getAttribSemanticKind(45), 1u);
    EXPECT_EQ(Manager::getAttribSemanticKind(1), 1u);
    EXPECT_EQ(Manager::getAttribSemanticKind(3), 0u);
    Manager::setCreateReferenceTaskID(6, 99);
    EXPECT_EQ(Manager::getCreateReferenceTaskID(6), 99u);
}

TEST_F(ManagerTest, AnimFormatsByNameAndIndex)
{
    // Starts at a value that no check expects, so a call that succeeds without writing it is
    // noticed.
    uint8_t index = 9;
    ASSERT_TRUE(Manager::findAnimFormatIndex(0, &index));
    // Identifier and index are different numbers: identifier 0 sits at index 1 and identifier 1 at
    // index 0. For qsa both happen to be 3.
    EXPECT_EQ(index, 1u);
    EXPECT_STREQ(Manager::getAnimFormat(1)->name, "mba");
    const Manager::AnimFormatEntry* qsa = Manager::findAnimFormat("qsa");
    ASSERT_NE(qsa, nullptr);
    EXPECT_EQ(qsa, Manager::getAnimFormat(3));
    EXPECT_EQ(qsa->formatID, 3u);
    EXPECT_EQ(Manager::findAnimFormatByID(1), Manager::getAnimFormat(0));
    // Names are matched whole; a prefix finds nothing.
    EXPECT_EQ(Manager::findAnimFormat("qs"), nullptr);
    EXPECT_FALSE(Manager::findAnimFormatIndex(9, &index));
}

TEST_F(ManagerTest, ObjectRegistry)
{
    int a = 0;
    int b = 0;
    int c = 0;
    EXPECT_TRUE(Manager::registerObject(&a, 1, 10));
    EXPECT_TRUE(Manager::registerObject(&b, 2, 20));
    EXPECT_TRUE(Manager::registerObject(&c, 3, 30));
    // Identifier 20 belongs to b and c is already registered as 30. The refused call changes
    // neither, as the lookups below show.
    EXPECT_FALSE(Manager::registerObject(&c, 3, 20));
    EXPECT_TRUE(Manager::unregisterObject(20));
    EXPECT_FALSE(Manager::unregisterObject(20));
    uint32_t ids[4];
    // The answer is the number written, not the room offered, and removing 20 leaves no hole
    // between 10 and 30.
    ASSERT_EQ(Manager::listObjectIDs(ids, 4), 2u);
    EXPECT_EQ(ids[0], 10u);
    EXPECT_EQ(ids[1], 30u);
    EXPECT_EQ(Manager::findObjectByID(30), &c);
    EXPECT_EQ(Manager::findObjectID(&a), 10u);
    EXPECT_EQ(Manager::findObjectID(&b), Manager::kInvalidObjectID);
    EXPECT_EQ(Manager::incObjectRefCount(10), 1);
    EXPECT_EQ(Manager::decObjectRefCount(10), 0);
    // -1 comes back both for a count already at zero and for an unknown identifier such as 99, so
    // a caller cannot tell the two apart.
    EXPECT_EQ(Manager::decObjectRefCount(10), -1);
    EXPECT_EQ(Manager::decObjectRefCount(99), -1);
}

TEST_F(ManagerTest, ObjectRegistryRefusesWhenFull)
{
    // One object more than the registry holds, each with its own address.
    static int objects[Manager::kMaxObjects + 1];
    for (uint32_t i = 0; i < Manager::kMaxObjects; ++i)
        ASSERT_TRUE(Manager::registerObject(&objects[i], 1, i));
    EXPECT_FALSE(Manager::registerObject(&objects[Manager::kMaxObjects], 1, Manager::kMaxObjects));
    // Freeing a slot in the middle is enough to make room for the object just refused.
    EXPECT_TRUE(Manager::unregisterObject(7));
    EXPECT_TRUE(Manager::registerObject(&objects[Manager::kMaxObjects], 1, Manager::kMaxObjects));
}

TEST_F(ManagerTest, AssetLocatorsInCoreOrder)
{
    EXPECT_NE(Manager::getAssetLocator(10), nullptr);
    EXPECT_EQ(Manager::getAssetLocator(6), nullptr); // the physics rig's locator comes from the host
    // The controller definition has nothing to fix up, but must hold every
    // value its getters read.
    alignas(4) uint8_t controllerDef[36] = {};
    // 36 bytes is the exact minimum: one byte less is refused, and so is a null block of size 0.
    EXPECT_TRUE(Manager::getAssetLocator(7)(7, controllerDef, 36));
    EXPECT_FALSE(Manager::getAssetLocator(7)(7, controllerDef, 35));
    EXPECT_FALSE(Manager::getAssetLocator(7)(7, nullptr, 0));
    // Answers the new number of locators, 7 from the core plus this one, and not the asset type. A
    // null locator is accepted.
    EXPECT_EQ(Manager::registerAssetLocator(6, nullptr), 8u);
}

TEST(Manager, TermGivesBackEverythingItCounted)
{
    // Taken before the library starts, which is why this test does not use the fixture.
    const int64_t before = QMP::Memory::allocatedBytes();
    ASSERT_EQ(Manager::initLibrary(), 1u);
    Manager::allocateSemanticTables();
    EXPECT_GT(QMP::Memory::allocatedBytes(), before);
    Manager::termLibrary();
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);
    EXPECT_FALSE(Manager::isInitialised());
    Manager::termLibrary(); // nothing to do
}

TEST(ManagerDeathTest, RegistryOverrunStops)
{
    // In this style the child process runs the test binary afresh, so the library state it builds
    // ends with it and needs no termLibrary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Manager::initLibrary();
            for (int i = 0; i < 300; ++i)
                Manager::registerMessageHandlerFn(nullptr, "h");
        },
        "message handler registry full");
}

TEST(ManagerDeathTest, UnbuiltNodeFunctionNamesItself)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Manager::initLibrary();
            for (uint32_t id = 0; id < Manager::getNumQueuingFns(); ++id)
            {
                // The walk begins at 0, which is no function's identifier, so the name may be null
                // and must be tested before strcmp.
                const char* name = Manager::getQueuingFnName(id);
                // Found by name, so the test does not depend on the function's number. The call is
                // expected to stop with its message before any null argument matters.
                if (name && std::strcmp(name, "nodeHeadLookQueueHeadLookTransformBuffs") == 0)
                    Manager::getQueuingFn(id)(nullptr, nullptr, nullptr, nullptr, nullptr);
            }
        },
        "nodeHeadLookQueueHeadLookTransformBuffs is not installed");
}

} // namespace
