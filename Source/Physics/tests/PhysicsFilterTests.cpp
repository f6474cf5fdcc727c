/*
 * Tests the pair filter, the contact modifier and the query filter against small tables of filter
 * words. The shader cases compare both the verdict and the pair flags, with the two objects in
 * either order. The modifier tests make shapes on a recording physics, wrap the fixture's contacts
 * in pairs and run onContactModify, then look for changes in those same contacts. The query test
 * runs one filter over several sets of words.
 */
#include "PhysicsFilter.h"

#include "platform/physics/RecordingPhysics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <vector>

namespace pp = platform::physics;
using namespace PhysicsFilter;

namespace {

constexpr pp::FilterAttributes kDynamic = pp::FilterObject::Dynamic;
// A kinematic object keeps the Dynamic bit, so the Kinematic bit alone tells the two kinds apart.
constexpr pp::FilterAttributes kKinematic = pp::FilterObject::Dynamic | pp::FilterObject::Kinematic;

struct ShaderCase {
    const char* name;
    pp::FilterAttributes a0;
    pp::FilterData d0;
    pp::FilterAttributes a1;
    pp::FilterData d1;
    pp::FilterResult result;
    pp::PairFlags flags;
};

TEST(PhysicsFilterShaderTest, DecidesEachPairByTheRulesInOrder)
{
    using R = pp::FilterResult;
    // Word 0 of one object is tested against word 1 of the other: 0x10 meets 0x10 and suppresses.
    // Marked shapes with the same word 2 are suppressed when their word 3 groups overlap: 0x1 &
    // 0x1 does, 0x1 & 0x2 is 0 and does not. The marked kinematic is suppressed with its flags
    // already at 0x10d, where the other suppressed cases give 0. A trampoline that also has the
    // floor's 0x10000 gets 0x10d, without the extra 0x2 of 0x10f.
    const ShaderCase cases[] = {
        {"both kinematic", kKinematic, {}, kKinematic, {}, R::Suppress, 0},
        {"plain pair is reported", kDynamic, {}, kDynamic, {}, R::Keep, 0x10d},
        {"same body, overlapping groups", kDynamic, {kMarked, 0, 7, 0x1}, kDynamic, {kMarked, 0, 7, 0x1}, R::Suppress, 0},
        {"same body, disjoint groups", kDynamic, {kMarked, 0, 7, 0x1}, kDynamic, {kMarked, 0, 7, 0x2}, R::Keep, 0x10f},
        {"different bodies", kDynamic, {kMarked, 0, 7, 0x1}, kDynamic, {kMarked, 0, 8, 0x1}, R::Keep, 0x10f},
        {"word 0 against ignore mask", kDynamic, {0x10, 0, 0, 0}, kDynamic, {0, 0x10, 0, 0}, R::Suppress, 0},
        {"ignore mask, other order", kDynamic, {0, 0x4, 0, 0}, kDynamic, {0x4, 0, 0, 0}, R::Suppress, 0},
        {"body ignores group 28", kDynamic, {kMarked, 0x8, 0, 0}, kDynamic, {0, 0, 0, kGroupIgnoreBody}, R::Suppress, 0},
        {"marked kinematic without let-through", kKinematic, {kMarked, 0, 0, 0}, kDynamic, {0, 0, 0, 0}, R::Suppress, 0x10d},
        {"marked kinematic with let-through", kKinematic, {kMarked, 0, 0, 0}, kDynamic, {0, 0x8, 0, 0}, R::Keep, 0x10d},
        {"trampoline group against floor", kDynamic, {0, 0, 0, 0x1000000}, kDynamic, {0, 0, 0, 0x10000}, R::Keep, 0x10f},
        {"trampoline against object", kDynamic, {0, 0, 0, 0x1000000}, kDynamic, {0, 0, 0, kGroupObject}, R::Keep, 0x10f},
        {"trampoline on floor groups", kDynamic, {0, 0, 0, 0x1010000}, kDynamic, {0, 0, 0, 0x10000}, R::Keep, 0x10d},
        {"body against modify kind", kDynamic, {kMarked, 0x8, 0, 0}, kDynamic, {kModifyAgainstMarked, 0x8, 0, 0}, R::Keep, 0x10f},
        {"body against hittable", kDynamic, {kMarked, 0x8, 0, 0}, kDynamic, {0, 0x8, 0, kGroupHittable}, R::Keep, 0x10f},
        {"heavy against body group", kDynamic, {0, 0, 0, kGroupHeavy}, kDynamic, {0, 0, 0, kGroupModifyBody}, R::Keep, 0x10f},
        {"heavy against heavy body group", kDynamic, {0, 0, 0, kGroupHeavy}, kDynamic, {0, 0, 0, kGroupModifyBody | kGroupHeavy}, R::Keep, 0x10d},
    };
    for (const ShaderCase& c : cases) {
        pp::PairFlags flags = pp::PairFlag::Default;
        EXPECT_EQ(PhysicsFilterShader(c.a0, c.d0, c.a1, c.d1, flags, nullptr, 0), c.result) << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;
        // The rules are symmetric.
        pp::PairFlags swapped = pp::PairFlag::Default;
        EXPECT_EQ(PhysicsFilterShader(c.a1, c.d1, c.a0, c.d0, swapped, nullptr, 0), c.result) << c.name << " swapped";
        EXPECT_EQ(swapped, c.flags) << c.name << " swapped";
    }
}

class ContactModifierTest : public ::testing::Test {
protected:
    // Each shape gets its own actor, so two shapes made here sit on different actors.
    pp::Shape* MakeShape(const pp::FilterData& data)
    {
        pp::RigidDynamic* actor = m_physics.createRigidDynamic({});
        pp::Shape* shape = actor->createShape(pp::SphereGeometry{0.1f}, *m_material);
        shape->setSimulationFilterData(data);
        return shape;
    }
    pp::ContactModifyPair MakePair(pp::Shape* s0, pp::Shape* s1)
    {
        pp::ContactModifyPair pair;
        pair.shapes[0] = s0;
        pair.shapes[1] = s1;
        pair.actors[0] = s0->actor();
        pair.actors[1] = s1->actor();
        // The set refers to m_contacts itself, which is how a test sees the modifier's changes.
        // Pairs in one test share these contacts, and the vector must not be resized while a pair
        // is in use.
        pair.contacts = pp::ContactSet(m_contacts.data(), static_cast<uint32_t>(m_contacts.size()));
        return pair;
    }

    void TearDown() override { g_kind = -1; }

    // Static because Fight, a class local to a test body, has no fixture object through which to
    // reach instance members.
    static inline int32_t g_kind = -1;
    static inline std::vector<pp::Vec3> g_normals;

    pp::RecordingPhysics m_physics;
    // The initialiser uses m_physics, so this must stay declared after it.
    pp::Material* m_material = m_physics.createMaterial(1.0f, 1.0f, 0.0f);
    // Contact 0 is deep and at x 0, contact 1 shallow and at x 1, so tests can tell them apart by
    // depth or by place.
    std::vector<pp::ModifiableContact> m_contacts{{{0, 0, 0}, {0, 1, 0}, -0.1f}, {{1, 0, 0}, {0, 1, 0}, -0.01f}};
};

// The limit is speed times step, 1 / 30 = 0.0333 m. A separation of -0.1 is deeper and is raised
// to -0.0333; -0.01 is within the limit and stays.
TEST_F(ContactModifierTest, ReportsDeepPenetrationAtTheDepthLimit)
{
    PhysicsContactModifier modifier;
    modifier.depenetrationSpeed = 1.0f;
    modifier.stepLength = 1.0f / 30.0f;
    pp::ContactModifyPair pairs[] = {MakePair(MakeShape({kMarked, 0, 1, 0}), MakeShape({0x4, 0, 0, 0}))};
    modifier.onContactModify(pairs);
    EXPECT_NEAR(m_contacts[0].separation, -0.0333333f, 1e-6f);
    EXPECT_FLOAT_EQ(m_contacts[1].separation, -0.01f);
}

TEST_F(ContactModifierTest, LeavesPairsWithoutABodyPartAlone)
{
    PhysicsContactModifier modifier;
    // The first pair has no marked shape. The second has one, but its partner carries 0x2 in word
    // 0, not the 0x4 of the depth limit test.
    pp::ContactModifyPair pairs[] = {MakePair(MakeShape({0x4, 0, 0, 0}), MakeShape({0x2, 0, 0, 0})),
                                     MakePair(MakeShape({kMarked, 0, 1, 0}), MakeShape({0x2, 0x8, 0, 0}))};
    modifier.onContactModify(pairs);
    EXPECT_FLOAT_EQ(m_contacts[0].separation, -0.1f);
}

TEST_F(ContactModifierTest, FightingRoutineDropsTheContactsItAnswers)
{
    PhysicsContactModifier modifier;
    // The fight: the routine the test sets runs, and it drops the contacts
    // at x 0, noting each normal it is handed.
    struct Fight final : PhysicsContactFighting {
        int32_t RoutineKind() override { return g_kind; }
        int32_t FightingContact(const pp::Shape&, const pp::Shape& hittable, const pp::Vec3& normal,
                                const pp::Vec3& position) override
        {
            EXPECT_TRUE(hittable.simulationFilterData().word3 & kGroupHittable);
            g_normals.push_back(normal);
            // Answering 1 makes the modifier set the contact's maximum impulse to 0; answering 0
            // leaves it as it was.
            return position.x == 0.0f ? 1 : 0;
        }
    } fight;
    modifier.fighting = &fight;
    pp::Shape* body = MakeShape({kMarked, 0, 1, 0});
    pp::Shape* bag = MakeShape({0, 0x8, 0, kGroupHittable});
    // Kinds 13, 14 and 18 consult the fighting object once per contact, giving two normals; 12
    // does not consult it.
    for (const int32_t kind : {12, 13, 14, 18}) {
        g_kind = kind;
        g_normals.clear();
        // An earlier kind may have zeroed an impulse, so each round starts from the same value.
        for (pp::ModifiableContact& c : m_contacts)
            c.maxImpulse = 1e30f;
        pp::ContactModifyPair pairs[] = {MakePair(body, bag)};
        modifier.onContactModify(pairs);
        const bool fights = kind != 12;
        EXPECT_EQ(m_contacts[0].maxImpulse, fights ? 0.0f : 1e30f) << kind;
        EXPECT_EQ(m_contacts[1].maxImpulse, 1e30f) << kind;
        // The separation is not touched in this case.
        EXPECT_FLOAT_EQ(m_contacts[0].separation, -0.1f) << kind;
        ASSERT_EQ(g_normals.size(), fights ? 2u : 0u) << kind;
        if (fights)
        {
            // The contact's normal is +Y, so it is handed over reversed.
            EXPECT_FLOAT_EQ(g_normals[0].y, -1.0f) << "the normal turned towards the bag (shape 1)";
        }
    }
}

TEST_F(ContactModifierTest, ATrampolinesPairIsLeftAsTheKitFoundIt)
{
    PhysicsContactModifier modifier;
    // A depth limit of 0.05 m would raise a solid's -0.1 separation.
    modifier.depenetrationSpeed = 0.5f;
    modifier.stepLength = 0.1f;
    // Read before the call, so the check holds whatever the default impulse is.
    const float maxImpulse = m_contacts[0].maxImpulse;
    pp::ContactModifyPair pairs[] = {MakePair(MakeShape({kMarked, 0, 1, 0}), MakeShape({0, 0, 0, kGroupTrampoline}))};
    modifier.onContactModify(pairs);
    EXPECT_FLOAT_EQ(m_contacts[0].separation, -0.1f);
    EXPECT_EQ(m_contacts[0].maxImpulse, maxImpulse);
}

TEST(PhysicsQueryFilterTest, IgnoresThenRequires)
{
    PhysicsQueryFilter filter;
    filter.ignoredOwner = 5;
    filter.ignoreWord0 = 0x10;
    filter.ignoreWord1 = 0x8;
    // An object is ignored for its owner in word 2 or for a shared bit in word 0 or word 1. A
    // required mask of 0 asks for nothing; otherwise one shared bit in word 3 is enough: 0x100000
    // meets 0x120000, 0x1 does not.
    struct Case {
        pp::FilterData words;
        uint32_t required;
        pp::HitType hit;
    } cases[] = {
        {{0, 0, 5, 0}, 0, pp::HitType::None},         {{0x10, 0, 0, 0}, 0, pp::HitType::None},
        {{0, 0x8, 0, 0}, 0, pp::HitType::None},       {{0x2, 0, 0, 0}, 0, pp::HitType::Block},
        {{0x2, 0, 0, 0x100000}, 0x120000, pp::HitType::Block}, {{0x2, 0, 0, 0x1}, 0x120000, pp::HitType::None},
    };
    for (const Case& c : cases) {
        filter.requiredWord3 = c.required;
        EXPECT_EQ(filter.Test(c.words), c.hit);
    }
}

} // namespace
