/*
 * Checks a registry that maps physics shapes to heap records, judging each outcome by returned
 * pointers and by the QMP allocation counter. The fixture makes one actor with three shapes to
 * serve as keys and destroys the registry after each test; a test that needs the registry creates
 * it itself. A record is created first and then inserted under a shape, and the pointer to keep is
 * the one Insert returns, because a key already present wins over the newcomer.
 */
#include "GrabbableSet.h"

#include "SR/ContactFeedback.h"

#include "QMP/Memory.h"

#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <vector>

namespace pp = platform::physics;

namespace {

class GrabbableSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_actor = m_physics.createRigidDynamic({});
        m_material = m_physics.createMaterial(1.0f, 1.0f, 0.0f);
        for (int i = 0; i < 3; ++i)
            m_shapes.push_back(m_actor->createShape(pp::SphereGeometry{0.1f}, *m_material));
    }
    // Runs after the test that never creates the set as well, so this call has to cope with there
    // being none.
    void TearDown() override { SR::destroyGrabbableActorSet(); }

    pp::RecordingPhysics m_physics;
    pp::RigidDynamic* m_actor = nullptr;
    pp::Material* m_material = nullptr;
    std::vector<pp::Shape*> m_shapes;
};

TEST_F(GrabbableSetTest, WithoutTheRegistryNothingIsAllocatedOrRegistered)
{
    const int64_t before = QMP::Memory::allocatedBytes();
    EXPECT_FALSE(GrabbableSet::Exists());
    EXPECT_EQ(GrabbableSet::CreateRecord(), nullptr);
    EXPECT_EQ(GrabbableSet::Lookup(m_shapes[0]), nullptr);
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);
}

TEST_F(GrabbableSetTest, ASecondInsertAnswersTheFirstRecordAndFreesTheNewOne)
{
    SR::createGrabbableActorSet();
    // Taken after the set exists, so the set's own memory is part of the baseline and the final
    // comparison measures the records alone.
    const int64_t before = QMP::Memory::allocatedBytes();
    uint32_t* first = GrabbableSet::CreateRecord();
    ASSERT_NE(first, nullptr);
    EXPECT_GT(QMP::Memory::allocatedBytes(), before);
    const int64_t withOne = QMP::Memory::allocatedBytes();
    EXPECT_EQ(GrabbableSet::Insert(first, m_shapes[0]), first);
    EXPECT_EQ(GrabbableSet::Lookup(m_shapes[0]), first);

    uint32_t* second = GrabbableSet::CreateRecord();
    // From here on `second` points at freed memory; the returned pointer is the one to use.
    EXPECT_EQ(GrabbableSet::Insert(second, m_shapes[0]), first);
    EXPECT_EQ(QMP::Memory::allocatedBytes(), withOne); // the second record was freed
    EXPECT_EQ(GrabbableSet::Lookup(m_shapes[0]), first);

    // Removed and entered again after another key took a slot: found once.
    uint32_t* other = GrabbableSet::Insert(GrabbableSet::CreateRecord(), m_shapes[1]);
    // Remove takes the record together with its key and frees it: once both remaining records are
    // removed the counter is back at `before`.
    GrabbableSet::Remove(first, m_shapes[0]);
    EXPECT_EQ(GrabbableSet::Lookup(m_shapes[0]), nullptr);
    uint32_t* again = GrabbableSet::Insert(GrabbableSet::CreateRecord(), m_shapes[0]);
    EXPECT_EQ(GrabbableSet::Lookup(m_shapes[0]), again);
    GrabbableSet::Remove(again, m_shapes[0]);
    GrabbableSet::Remove(other, m_shapes[1]);
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);
    EXPECT_EQ(GrabbableSet::Lookup(m_shapes[1]), nullptr);
}

} // namespace
