#include "PhysicsTestWorld.h"

#include "platform/physics/Contacts.h"

#include <cmath>
#include <cstring>

namespace physicstest {
namespace {

// Word 2 = 1 on either side suppresses the pair; word 3 bit 0 asks for
// contact modification. Every kept pair reports touches with points.
FilterResult testShader(FilterAttributes, FilterData d0, FilterAttributes, FilterData d1, PairFlags& flags,
                        const void*, uint32_t)
{
    if (d0.word2 == 1 || d1.word2 == 1)
        return FilterResult::Suppress;
    flags = PairFlag::Resolve | PairFlag::TouchFound | PairFlag::TouchPersists | PairFlag::ContactPoints;
    if ((d0.word3 | d1.word3) & 1)
        flags |= PairFlag::Modify;
    return FilterResult::Keep;
}

struct Report
{
    RigidActor* actors[2];
    Shape* shapes[2];
    PairFlags events;
    std::vector<ContactPoint> points;
    uint16_t flags = 0;
};

struct Recorder final : SimulationEventCallback
{
    std::vector<Report> reports;
    void onContact(const ContactPairHeader& header, std::span<const ContactPair> pairs) override
    {
        for (const ContactPair& p : pairs)
        {
            Report r{{header.actors[0], header.actors[1]}, {p.shapes[0], p.shapes[1]}, p.events, {}};
            r.points.resize(16);
            r.points.resize(p.extractContacts(r.points));
            r.flags = p.flags;
            reports.push_back(r);
        }
    }
};

struct Modifier final : ContactModifyCallback
{
    float maxPushSpeed = 0.0f;  // separation never below −speed·dt
    float dt = 1.0f / 60.0f;
    bool dropAll = false;
    int calls = 0;
    void onContactModify(std::span<ContactModifyPair> pairs) override
    {
        ++calls;
        for (ContactModifyPair& p : pairs)
            for (uint32_t i = 0; i < p.contacts.size(); ++i)
            {
                if (dropAll)
                    p.contacts.setMaxImpulse(i, 0.0f);
                else if (maxPushSpeed > 0.0f)
                    p.contacts.setSeparation(i, std::max(p.contacts.separation(i), -maxPushSpeed * dt));
            }
    }
};

SceneDesc testDesc(Recorder* recorder, Modifier* modifier = nullptr)
{
    SceneDesc d;
    d.filterShader = testShader;
    d.simulationEventCallback = recorder;
    d.contactModifyCallback = modifier;
    return d;
}

TEST(ContactTest, RestingBoxReportsFoundThenPersistsWithItsWeight)
{
    Recorder recorder;
    TestWorld w(testDesc(&recorder));
    RigidStatic* ground = w.ground();
    // 0.5 m cube of density 1000: 125 kg.
    RigidDynamic* box = w.dynamicBox({0, 0.26f, 0}, {0.25f, 0.25f, 0.25f});
    ASSERT_NEAR(box->mass(), 125.0f, 1e-3f);
    w.step(120);
    ASSERT_FALSE(recorder.reports.empty());
    EXPECT_EQ(recorder.reports.front().events, PairFlag::TouchFound);
    // The actors' first touch is marked on the first report only.
    EXPECT_EQ(recorder.reports.front().flags, ContactPairFlag::ActorPairHasFirstTouch);
    for (size_t i = 1; i < recorder.reports.size(); ++i)
    {
        EXPECT_EQ(recorder.reports[i].events, PairFlag::TouchPersists) << i;
        EXPECT_EQ(recorder.reports[i].flags, 0u) << i;
    }

    const Report& last = recorder.reports.back();
    ASSERT_GE(last.points.size(), 1u);
    EXPECT_LE(last.points.size(), 16u);
    const bool boxFirst = last.actors[0] == box;
    EXPECT_EQ(last.actors[boxFirst ? 1 : 0], ground);
    // The normal points from shape 1 to shape 0: up when the box is shape 0.
    Vec3 total;
    for (const ContactPoint& p : last.points)
    {
        EXPECT_NEAR(p.normal.y, boxFirst ? 1.0f : -1.0f, 1e-3f);
        EXPECT_NEAR(p.position.y, 0.0f, 0.02f);
        EXPECT_LT(p.separation, 0.02f);
        total += p.impulse;
    }
    // At rest the ground carries m·g·dt each step.
    const float weight = 125.0f * 9.81f / 60.0f;
    EXPECT_NEAR(std::fabs(total.y), weight, 0.03f * weight);
    EXPECT_NEAR(total.x, 0.0f, 0.01f * weight);
}

TEST(ContactTest, SeparationClampLimitsPushOutSpeed)
{
    struct Case
    {
        const char* name;
        float maxSpeed;  // 0: no clamp
    };
    const Case cases[] = {{"clamped 0.6 m/s", 0.6f}, {"clamped 0.2 m/s", 0.2f}, {"free", 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        Modifier modifier;
        modifier.maxPushSpeed = c.maxSpeed;
        TestWorld w(testDesc(&recorder, &modifier));
        w.ground();
        RigidDynamic* box = w.dynamicBox({0, 0.25f - 0.1f, 0}, {0.25f, 0.25f, 0.25f});
        Shape* shape = nullptr;
        box->getShapes({&shape, 1});
        shape->setSimulationFilterData({0, 0, 0, 1});
        float y = box->globalPose().p.y;
        float largestRise = 0.0f;
        for (int i = 0; i < 10; ++i)
        {
            w.step();
            const float now = box->globalPose().p.y;
            largestRise = std::max(largestRise, now - y);
            y = now;
        }
        EXPECT_GT(modifier.calls, 0);
        if (c.maxSpeed > 0.0f)
        {
            EXPECT_LE(largestRise, c.maxSpeed / 60.0f + 1e-4f);
            EXPECT_GT(largestRise, 0.0f);
        }
        else
            EXPECT_GT(largestRise, 0.6f / 60.0f);
    }
}

TEST(ContactTest, ZeroImpulseLimitLetsTheBoxFallThrough)
{
    for (bool drop : {false, true})
    {
        SCOPED_TRACE(drop ? "dropped" : "kept");
        Recorder recorder;
        Modifier modifier;
        modifier.dropAll = drop;
        TestWorld w(testDesc(&recorder, &modifier));
        w.ground();
        RigidDynamic* box = w.dynamicBox({0, 0.3f, 0}, {0.25f, 0.25f, 0.25f});
        Shape* shape = nullptr;
        box->getShapes({&shape, 1});
        shape->setSimulationFilterData({0, 0, 0, 1});
        w.step(60);
        if (drop)
            EXPECT_LT(box->globalPose().p.y, -1.0f);
        else
            EXPECT_NEAR(box->globalPose().p.y, 0.25f, 0.02f);
    }
}

TEST(ContactTest, ChangedFilterDataRefiltersARestingPairAtOnce)
{
    Recorder recorder;
    TestWorld w(testDesc(&recorder));
    w.ground();
    RigidDynamic* box = w.dynamicBox({0, 0.25f, 0}, {0.25f, 0.25f, 0.25f});
    box->setSleepThreshold(0.0f);
    Shape* shape = nullptr;
    box->getShapes({&shape, 1});
    w.step(30);
    EXPECT_NEAR(box->globalPose().p.y, 0.25f, 0.01f);
    EXPECT_NEAR(box->linearVelocity().y, 0.0f, 0.05f);

    shape->setSimulationFilterData({0, 0, 1, 0});
    recorder.reports.clear();
    w.step();
    // Free fall for one step: v = −g·dt, and no report.
    EXPECT_NEAR(box->linearVelocity().y, -9.81f / 60.0f, 0.01f);
    EXPECT_TRUE(recorder.reports.empty());

    // Kept again while still touching: the pair is found anew.
    shape->setSimulationFilterData({0, 0, 0, 0});
    w.step();
    ASSERT_FALSE(recorder.reports.empty());
    EXPECT_EQ(recorder.reports.back().events, PairFlag::TouchFound);
}

TEST(ContactTest, SimulationFlagOffAndKinematicPairsMakeNoContacts)
{
    Recorder recorder;
    TestWorld w(testDesc(&recorder));
    w.ground();
    RigidDynamic* ghost = w.dynamicBox({0, 0.25f, 0}, {0.25f, 0.25f, 0.25f});
    Shape* shape = nullptr;
    ghost->getShapes({&shape, 1});
    shape->setFlag(ShapeFlag::Simulation, false);
    RigidDynamic* kinematic = w.dynamicBox({3, 0.2f, 0}, {0.25f, 0.25f, 0.25f});
    kinematic->setKinematic(true);
    w.step(30);
    EXPECT_LT(ghost->globalPose().p.y, -0.5f);
    EXPECT_NEAR(kinematic->globalPose().p.y, 0.2f, 1e-6f);
    EXPECT_TRUE(recorder.reports.empty());
}

// Shapes meet when each one's group (word 0) is in the other's mask (word 1).
FilterResult groupShader(FilterAttributes, FilterData d0, FilterAttributes, FilterData d1, PairFlags& flags,
                         const void*, uint32_t)
{
    if (!(d0.word0 & d1.word1) || !(d1.word0 & d0.word1))
        return FilterResult::Suppress;
    flags = PairFlag::Resolve;
    return FilterResult::Keep;
}

// Two bodies of two boxes each (compounds: the boxes sit off the centre of
// mass), one resting on the ground and one dropped onto it box over box.
// Which box pairs the shader keeps decides whether the upper one lands on
// the lower, on one box only (tilted, half on the ground) or falls through.
TEST(ContactTest, CompoundBodiesMeetThroughAnyKeptShapePair)
{
    constexpr uint32_t kGround = 1, kLower[2] = {2, 4}, kUpper[2] = {8, 16};
    struct Case
    {
        const char* name;
        uint32_t keptLower[2];  // the upper boxes each lower box meets
        float lowest, highest;  // the upper body's centre height at rest
    };
    const Case cases[] = {
        {"every pair kept", {kUpper[0], kUpper[1]}, 0.7f, 0.8f},
        {"first boxes only", {kUpper[0], 0}, 0.35f, 0.65f},
        {"second boxes only", {0, kUpper[1]}, 0.35f, 0.65f},
        {"crossed pairs only", {kUpper[1], kUpper[0]}, -1.0f, 0.3f},
        {"none kept", {0, 0}, -1.0f, 0.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SceneDesc desc;
        desc.filterShader = groupShader;
        TestWorld w(desc);
        RigidStatic* ground = w.ground();
        Shape* groundShape = nullptr;
        ground->getShapes({&groundShape, 1});
        groundShape->setSimulationFilterData({kGround, ~0u, 0, 0});
        auto dumbbell = [&](float y, const uint32_t groups[2], const uint32_t masks[2]) {
            RigidDynamic* b = w.physics->createRigidDynamic(Transform{Vec3{0, y, 0}});
            for (int i = 0; i < 2; ++i)
            {
                Shape* s = b->createShape(BoxGeometry{{0.2f, 0.25f, 0.2f}}, *w.material,
                                          Transform{Vec3{i == 0 ? -0.4f : 0.4f, 0, 0}});
                s->setSimulationFilterData({groups[i], masks[i], 0, 0});
            }
            const float density[] = {500.0f};
            b->updateMassAndInertia(density);
            b->setSleepThreshold(0.0f);
            w.scene->addActor(*b);
            return b;
        };
        uint32_t keptUpper[2] = {kGround, kGround};
        for (int l = 0; l < 2; ++l)
            for (int u = 0; u < 2; ++u)
                if (c.keptLower[l] & kUpper[u])
                    keptUpper[u] |= kLower[l];
        const uint32_t lowerMasks[2] = {kGround | c.keptLower[0], kGround | c.keptLower[1]};
        RigidDynamic* lower = dumbbell(0.25f, kLower, lowerMasks);
        RigidDynamic* upper = dumbbell(0.8f, kUpper, keptUpper);
        w.step(120);
        EXPECT_NEAR(lower->globalPose().p.y, 0.25f, 0.02f);
        EXPECT_GT(upper->globalPose().p.y, c.lowest);
        EXPECT_LT(upper->globalPose().p.y, c.highest);
    }
}

// A pile of turned boxes stepped twice from scratch gives the same bits.
std::vector<float> runPile()
{
    TestWorld w;
    w.ground();
    std::vector<RigidDynamic*> boxes;
    for (int i = 0; i < 6; ++i)
    {
        RigidDynamic* b = w.dynamicBox({0.1f * i, 0.6f + 0.55f * i, 0.05f * i}, {0.25f, 0.25f, 0.25f});
        b->setGlobalPose({b->globalPose().p, Quat::fromAxisAngle(Vec3{1, 2, 3}.normalized(), 0.3f * i)});
        boxes.push_back(b);
    }
    w.step(120);
    std::vector<float> state;
    for (RigidDynamic* b : boxes)
    {
        const Transform t = b->globalPose();
        state.insert(state.end(), {t.p.x, t.p.y, t.p.z, t.q.x, t.q.y, t.q.z, t.q.w});
    }
    return state;
}

TEST(ContactTest, TwoRunsAreBitIdentical)
{
    const std::vector<float> a = runPile();
    const std::vector<float> b = runPile();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

} // namespace
} // namespace physicstest
