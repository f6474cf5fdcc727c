/*
 * Tests the helpers that edit or read the leading shapes of an actor: mask bits in word 1, group
 * bits in word 3, the size of a first sphere and the first shape's pose. The fixture makes one
 * dynamic actor, which is never added to a scene, and the tests attach shapes to it. Simulation
 * and query data start with different masks, so a helper that copied one onto the other would be
 * caught. The shapes just past the requested count are checked as well, to show that they keep
 * their values.
 */
#include "ShapeFilters.h"

#include "platform/physics/Filtering.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <variant>

namespace pp = platform::physics;

namespace shape_filters_tests {

class ShapeFiltersTest : public testing::Test {
protected:
    void SetUp() override
    {
        physics = pp::createBulletPhysics();
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        actor = physics->createRigidDynamic(pp::Transform{});
    }
    void TearDown() override { physics->release(); }

    // count boxes whose filter data are (1, 0x0f, 3, 4), the query's word 1
    // 0xf0.
    void AddBoxes(int count)
    {
        for (int i = 0; i < count; ++i) {
            pp::Shape* shape = actor->createShape(pp::BoxGeometry{}, *material);
            shape->setSimulationFilterData(pp::FilterData{1, 0x0fu, 3, 4});
            shape->setQueryFilterData(pp::FilterData{1, 0xf0u, 3, 4});
        }
    }

    // Reads one shape, starting at index, into a one-element array. An index past the last shape
    // fails the expectation and gives null.
    pp::Shape* ShapeAt(uint32_t index) const
    {
        pp::Shape* shape[1] = {};
        EXPECT_EQ(actor->getShapes(shape, index), 1u);
        return shape[0];
    }

    pp::Physics* physics = nullptr;
    pp::Material* material = nullptr;
    pp::RigidDynamic* actor = nullptr;
};

TEST_F(ShapeFiltersTest, MaskBitsGoOnTheFirstShapesOfBothFilterData)
{
    // More shapes than one read takes, so the later reads count too.
    AddBoxes(40);
    // The new mask is (old & keep) | set. In the second case 0x0f & ~0x18 is 0x07, and with 0x10
    // it becomes 0x17; 0xf0 loses 0x10 and gets it back, so it stays 0xf0.
    const struct {
        uint32_t keep;
        uint32_t set;
        uint32_t simulation;
        uint32_t query;
    } kCases[] = {
        {0u, 0xffffffffu, 0xffffffffu, 0xffffffffu}, // replaced outright
        {~0x18u, 0x10u, 0x17u, 0xf0u},               // one bit in, one out
        {0xffffffffu, 0x100u, 0x10fu, 0x1f0u},       // added to what is there
    };
    for (const auto& c : kCases) {
        // Keep 0 and set 0 would wipe the mask of any shape touched, so an unchanged shape 0
        // proves that the count of 0 is respected.
        ShapeFilters::SetMaskBits(*actor, 0, 0u, 0u); // no shapes: nothing changes
        EXPECT_EQ(ShapeAt(0)->simulationFilterData(), (pp::FilterData{1, 0x0fu, 3, 4}));
        ShapeFilters::SetMaskBits(*actor, 35, c.keep, c.set);
        // First, middle and last of the 35 shapes changed; shape 35 below is the first that must
        // keep its mask.
        for (uint32_t i : {0u, 17u, 34u}) {
            EXPECT_EQ(ShapeAt(i)->simulationFilterData(), (pp::FilterData{1, c.simulation, 3, 4})) << i;
            EXPECT_EQ(ShapeAt(i)->queryFilterData(), (pp::FilterData{1, c.query, 3, 4})) << i;
        }
        EXPECT_EQ(ShapeAt(35)->simulationFilterData(), (pp::FilterData{1, 0x0fu, 3, 4}));
        EXPECT_EQ(ShapeAt(39)->queryFilterData(), (pp::FilterData{1, 0xf0u, 3, 4}));
        // Back to the start for the next case.
        for (uint32_t i = 0; i < 40; ++i) {
            ShapeAt(i)->setSimulationFilterData(pp::FilterData{1, 0x0fu, 3, 4});
            ShapeAt(i)->setQueryFilterData(pp::FilterData{1, 0xf0u, 3, 4});
        }
    }
    // Asking for more shapes than there are takes them all.
    ShapeFilters::SetMaskBits(*actor, UINT32_MAX, 0u, 0x5u);
    // The count is far above the 40 shapes present, so the walk has to end with the shapes. The
    // last one then holds just the set bits, since keep is 0.
    EXPECT_EQ(ShapeAt(39)->queryFilterData(), (pp::FilterData{1, 0x5u, 3, 4}));
}

TEST_F(ShapeFiltersTest, GroupBitsAreAddedToWordThreeOnly)
{
    AddBoxes(3);
    // Word 3 starts as 4, so adding the bits gives 0x300004, while shape 2 lies past the count and
    // stays at 4.
    ShapeFilters::OrGroupBits(*actor, 2, 0x300000u);
    EXPECT_EQ(ShapeAt(0)->simulationFilterData(), (pp::FilterData{1, 0x0fu, 3, 0x300004u}));
    EXPECT_EQ(ShapeAt(1)->queryFilterData(), (pp::FilterData{1, 0xf0u, 3, 0x300004u}));
    EXPECT_EQ(ShapeAt(2)->queryFilterData(), (pp::FilterData{1, 0xf0u, 3, 4}));
}

TEST_F(ShapeFiltersTest, AFirstSphereGrowsAboutTheActorAndAnyOtherShapeStays)
{
    pp::Shape* sphere = actor->createShape(pp::SphereGeometry{0.5f}, *material,
                                           pp::Transform{pp::Vec3(0.0f, 0.25f, -1.0f)});
    // The factor applies to the radius and to the offset from the actor: 0.5 becomes 1.5, and (0,
    // 0.25, -1) becomes (0, 0.75, -3).
    ASSERT_TRUE(ShapeFilters::ScaleFirstSphere(*actor, 3.0f));
    const pp::Geometry grown = sphere->geometry();
    ASSERT_TRUE(std::holds_alternative<pp::SphereGeometry>(grown));
    EXPECT_EQ(std::get<pp::SphereGeometry>(grown).radius, 1.5f);
    EXPECT_EQ(sphere->localPose().p, pp::Vec3(0.0f, 0.75f, -3.0f));

    pp::RigidDynamic* crate = physics->createRigidDynamic(pp::Transform{});
    EXPECT_FALSE(ShapeFilters::ScaleFirstSphere(*crate, 2.0f)); // no shapes
    pp::Shape* box = crate->createShape(pp::BoxGeometry{}, *material);
    // The sphere comes second here, which shows that only the shape at position 0 is considered,
    // not the first sphere found among the shapes.
    crate->createShape(pp::SphereGeometry{0.5f}, *material);
    EXPECT_FALSE(ShapeFilters::ScaleFirstSphere(*crate, 2.0f));
    EXPECT_EQ(std::get<pp::BoxGeometry>(box->geometry()).halfExtents, pp::Vec3(0.5f, 0.5f, 0.5f));
}

TEST_F(ShapeFiltersTest, GroupBitsAreSetAndClearedInWordThreeOfTheFirstShapesOnly)
{
    AddBoxes(20);
    ShapeFilters::SetGroupBits(*actor, 18, 0x30u, true);
    // The order of the two calls matters. Shapes 0 to 17 first go from 0x4 to 0x34, then shapes 0
    // to 16 lose 0x14 and end at 0x20. Shape 17 keeps 0x34, and 18 and 19 never change.
    ShapeFilters::SetGroupBits(*actor, 17, 0x14u, false);
    const struct {
        uint32_t index;
        uint32_t word3;
    } kCases[] = {{0, 0x20u}, {16, 0x20u}, {17, 0x34u}, {18, 0x4u}, {19, 0x4u}};
    for (const auto& c : kCases) {
        const pp::Shape* shape = ShapeAt(c.index);
        EXPECT_EQ(shape->simulationFilterData().word3, c.word3) << c.index;
        EXPECT_EQ(shape->queryFilterData().word3, c.word3) << c.index;
        // Word 1 must come through untouched in both sets of data.
        EXPECT_EQ(shape->simulationFilterData().word1, 0x0fu) << c.index;
        EXPECT_EQ(shape->queryFilterData().word1, 0xf0u) << c.index;
    }
}

TEST_F(ShapeFiltersTest, TheFirstShapesPoseIsReadWhateverItsKindAndNoneLeavesTheOutputs)
{
    // The nines are marker values that no pose in this test contains, so any write by the failing
    // call would show.
    float position[3] = {9.0f, 9.0f, 9.0f};
    float rotation[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_FALSE(ShapeFilters::FirstShapePose(*actor, position, rotation));
    EXPECT_EQ(position[0], 9.0f);
    EXPECT_EQ(rotation[3], 9.0f);

    const pp::Quat turn = pp::Quat::fromAxisAngle(pp::Vec3(0.0f, 1.0f, 0.0f), 0.5f);
    // The turned sphere comes first and the box second, so mixing up the two would change both
    // position and rotation.
    actor->createShape(pp::SphereGeometry{0.5f}, *material, pp::Transform{pp::Vec3(0.0f, 0.25f, -1.0f), turn});
    actor->createShape(pp::BoxGeometry{}, *material, pp::Transform{pp::Vec3(4.0f, 0.0f, 0.0f)});
    ASSERT_TRUE(ShapeFilters::FirstShapePose(*actor, position, rotation));
    EXPECT_EQ(pp::Vec3(position[0], position[1], position[2]), pp::Vec3(0.0f, 0.25f, -1.0f));
    EXPECT_EQ(pp::Quat(rotation[0], rotation[1], rotation[2], rotation[3]), turn);
    // Unlike FirstShapePose this takes the shape itself. The box was made without a rotation, so
    // the default quaternion is expected.
    ShapeFilters::GetLocalPose(*ShapeAt(1), position, rotation);
    EXPECT_EQ(pp::Vec3(position[0], position[1], position[2]), pp::Vec3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(pp::Quat(rotation[0], rotation[1], rotation[2], rotation[3]), pp::Quat());
}

} // namespace shape_filters_tests
