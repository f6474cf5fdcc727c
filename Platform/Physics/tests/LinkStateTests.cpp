#include "PhysicsTestWorld.h"

#include "platform/physics/Articulation.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace physicstest {
namespace {

SceneDesc weightlessLinkState()
{
    SceneDesc d;
    d.gravity = {0, 0, 0};
    return d;
}

// Three boxes in a row along x, one metre apart, joined at the midpoints;
// links of 64, 64 and 8 kg, so that mass weighting would show. Undamped.
struct Chain
{
    Articulation* articulation = nullptr;
    std::vector<ArticulationLink*> links;

    Chain(TestWorld& w, float y)
    {
        articulation = w.physics->createArticulation();
        const float half[] = {0.2f, 0.2f, 0.1f};
        for (int i = 0; i < 3; ++i)
        {
            ArticulationLink* parent = i == 0 ? nullptr : links.back();
            ArticulationLink* l = articulation->createLink(parent, Transform{Vec3{static_cast<float>(i), y, 0}});
            const float h = half[i];
            l->createShape(BoxGeometry{{h, h, h}}, *w.material);
            const float density[] = {1000.0f};
            l->updateMassAndInertia(density);
            l->setLinearDamping(0.0f);
            l->setAngularDamping(0.0f);
            if (parent)
            {
                l->inboundJoint()->setParentPose(Transform{Vec3{0.5f, 0, 0}});
                l->inboundJoint()->setChildPose(Transform{Vec3{-0.5f, 0, 0}});
            }
            links.push_back(l);
        }
        w.scene->addArticulation(*articulation);
    }
};

TEST(LinkStateTest, GravityOffHoldsEveryLinkAndOnLetsItFall)
{
    TestWorld w;
    Chain chain(w, 5.0f);
    for (ArticulationLink* l : chain.links)
        l->setActorFlag(ActorFlag::DisableGravity, true);
    w.step(60);
    for (ArticulationLink* l : chain.links)
    {
        EXPECT_NEAR(l->globalPose().p.y, 5.0f, 1e-3f) << l->globalPose().p.x;
        EXPECT_LT(l->linearVelocity().length(), 1e-3f);
    }
    for (ArticulationLink* l : chain.links)
        l->setActorFlag(ActorFlag::DisableGravity, false);
    w.step(60);
    // About ½·g·t² = 4.9 m in one second.
    for (ArticulationLink* l : chain.links)
        EXPECT_NEAR(l->globalPose().p.y, 5.0f - 4.9f, 0.1f);
}

// Writes to every link of the chain, in the given order of links.
struct WriteCase
{
    const char* name;
    std::vector<int> order;
};

class LinkVelocityWrites : public ::testing::TestWithParam<WriteCase>
{
};

TEST_P(LinkVelocityWrites, SameSpinOnEveryLinkReadsBackInAnyOrder)
{
    TestWorld w(weightlessLinkState());
    Chain chain(w, 0.0f);
    for (int i : GetParam().order)
        chain.links[static_cast<size_t>(i)]->setAngularVelocity({0, 0, 2});
    for (ArticulationLink* l : chain.links)
        EXPECT_NEAR(l->angularVelocity().z, 2.0f, 1e-5f);
    w.step();
    // The whole chain turns as one body.
    for (ArticulationLink* l : chain.links)
    {
        EXPECT_NEAR(l->angularVelocity().z, 2.0f, 1e-2f);
        EXPECT_NEAR(l->angularVelocity().x, 0.0f, 1e-3f);
    }
}

TEST_P(LinkVelocityWrites, SameLinearVelocityOnEveryLinkMovesTheWholeBody)
{
    TestWorld w(weightlessLinkState());
    Chain chain(w, 0.0f);
    for (int i : GetParam().order)
        chain.links[static_cast<size_t>(i)]->setLinearVelocity({0, 1.5f, -1});
    w.step(30);
    for (ArticulationLink* l : chain.links)
    {
        EXPECT_NEAR(l->linearVelocity().y, 1.5f, 1e-3f);
        EXPECT_NEAR(l->linearVelocity().z, -1.0f, 1e-3f);
        EXPECT_LT(l->angularVelocity().length(), 1e-3f);
    }
    EXPECT_NEAR(chain.links[2]->globalPose().p.y, 1.5f * 0.5f, 1e-3f);
}

TEST_P(LinkVelocityWrites, SpinAndMatchingLinearVelocitiesTurnAboutAPoint)
{
    // Every link written as a rigid body turning at 1 rad/s about z around
    // the point (1, −1, 0), linear velocities included.
    TestWorld w(weightlessLinkState());
    Chain chain(w, 0.0f);
    const Vec3 centre{1, -1, 0}, spin{0, 0, 1};
    for (int i : GetParam().order)
    {
        ArticulationLink* l = chain.links[static_cast<size_t>(i)];
        l->setAngularVelocity(spin);
        l->setLinearVelocity(spin.cross(l->globalPose().p - centre));
    }
    w.step();
    // Still one rigid body turning at 1 rad/s: relative velocities are the
    // spin across the offsets, and the body as a whole moves as written.
    const ArticulationLink* root = chain.links[0];
    for (ArticulationLink* l : chain.links)
    {
        const Vec3 relative = l->linearVelocity() - root->linearVelocity();
        const Vec3 wanted = spin.cross(l->globalPose().p - root->globalPose().p);
        EXPECT_NEAR((relative - wanted).length(), 0.0f, 1e-2f);
        EXPECT_NEAR(l->angularVelocity().z, 1.0f, 1e-2f);
    }
    EXPECT_NEAR(root->linearVelocity().x, -1.0f, 2e-2f);
    EXPECT_NEAR(root->linearVelocity().y, -1.0f, 2e-2f);
}

INSTANTIATE_TEST_SUITE_P(LinkStateTest, LinkVelocityWrites,
                         ::testing::Values(WriteCase{"rootFirst", {0, 1, 2}}, WriteCase{"childFirst", {2, 1, 0}},
                                           WriteCase{"middleFirst", {1, 2, 0}}),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(LinkStateTest, LinearVelocityOnAChildIsKept)
{
    TestWorld w(weightlessLinkState());
    Chain chain(w, 0.0f);
    chain.links[2]->setLinearVelocity({0, 0, 3});
    EXPECT_NEAR(chain.links[2]->linearVelocity().z, 3.0f, 1e-5f);
    w.step();
    // Written alone, the child gets what was asked and takes the body along.
    EXPECT_NEAR(chain.links[2]->linearVelocity().z, 3.0f, 1e-2f);
    EXPECT_NEAR(chain.links[0]->linearVelocity().z, 3.0f, 1e-2f);
}

TEST(LinkStateTest, ChildSpinIsRelativeToItsParentOnceWritten)
{
    // The child written first, the root after: the child still turns at
    // what was written for it, not at the sum.
    TestWorld w(weightlessLinkState());
    Chain chain(w, 0.0f);
    chain.links[1]->setAngularVelocity({0, 0, 1});
    chain.links[0]->setAngularVelocity({0, 0, -1});
    w.step();
    EXPECT_NEAR(chain.links[1]->angularVelocity().z, 1.0f, 2e-2f);
    EXPECT_NEAR(chain.links[0]->angularVelocity().z, -1.0f, 2e-2f);
    // The unwritten tip keeps its rate relative to its parent (none).
    EXPECT_NEAR(chain.links[2]->angularVelocity().z, 1.0f, 2e-2f);
}

// Velocities read after a change of the body's state are that state's: the
// reads between changes share one pass over the tree, never one from before
// the change. The chain spins as one body; its tip is turned about its joint,
// then the body is put to sleep.
TEST(LinkStateTest, VelocityReadsFollowEveryChangeOfTheBody)
{
    TestWorld w(weightlessLinkState());
    Chain chain(w, 0.0f);
    for (ArticulationLink* l : chain.links)
        l->setAngularVelocity({0, 0, 1});
    w.step();
    auto expectSpin = [&](const char* after, float rate) {
        const Vec3 root = chain.links[0]->globalPose().p;
        const Vec3 rootVelocity = chain.links[0]->linearVelocity();
        for (ArticulationLink* l : chain.links)
        {
            const Vec3 expected = rootVelocity + Vec3{0, 0, rate}.cross(l->globalPose().p - root);
            EXPECT_NEAR((l->linearVelocity() - expected).length(), 0.0f, 1e-3f) << after;
            EXPECT_NEAR((l->angularVelocity() - Vec3{0, 0, rate}).length(), 0.0f, 1e-3f) << after;
        }
    };
    expectSpin("the step", chain.links[0]->angularVelocity().z);
    ASSERT_GT(chain.links[0]->angularVelocity().z, 0.9f);
    // A quarter turn of the tip about its joint: it moves as the spin about
    // the root takes it where it now is.
    ArticulationLink* tip = chain.links[2];
    const Vec3 joint = chain.links[1]->globalPose().transform({0.5f, 0, 0});
    const Quat turn = Quat::fromAxisAngle({0, 0, 1}, 1.5707964f);
    const Transform was = tip->globalPose();
    tip->setGlobalPose(Transform{joint + turn.rotate(was.p - joint), turn * was.q});
    ASSERT_GT((tip->globalPose().p - was.p).length(), 0.5f);
    expectSpin("the tip's turn", chain.links[0]->angularVelocity().z);
    chain.articulation->putToSleep();
    expectSpin("sleep", 0.0f);
    for (ArticulationLink* l : chain.links)
        EXPECT_LT(l->linearVelocity().length(), 1e-6f);
}

// An impulse on one link of the chain, at rest and weightless, for one step.
struct ImpulseCase
{
    const char* name;
    int link;
    Vec3 impulse;  // N s, at the link's centre of mass
};

class LinkImpulses : public ::testing::TestWithParam<ImpulseCase>
{
};

// The body takes the impulse through its joints: its momentum changes by
// the impulse and its angular momentum about its centre by the impulse's
// moment, the joints stay closed, and a link struck across the chain moves
// less than it would alone while the others are pulled along.
TEST_P(LinkImpulses, TheBodyTakesTheImpulseThroughItsJoints)
{
    const ImpulseCase& c = GetParam();
    TestWorld w(weightlessLinkState());
    Chain chain(w, 0.0f);
    float mass = 0.0f;
    Vec3 centre{};
    for (ArticulationLink* l : chain.links)
    {
        mass += l->mass();
        centre += l->globalPose().p * l->mass();
    }
    centre = centre * (1.0f / mass);
    ArticulationLink* struck = chain.links[static_cast<size_t>(c.link)];
    const Vec3 at = struck->globalPose().p;
    struck->addForce(c.impulse, ForceMode::Impulse);
    w.step();

    Vec3 momentum{}, moment{};
    for (ArticulationLink* l : chain.links)
    {
        // Cubes: the same moment of inertia about every axis.
        const Vec3 v = l->linearVelocity();
        momentum += v * l->mass();
        moment += (l->globalPose().p - centre).cross(v * l->mass()) + l->angularVelocity() * l->massSpaceInertia().x;
    }
    const Vec3 wantedMoment = (at - centre).cross(c.impulse);
    EXPECT_NEAR((momentum - c.impulse).length(), 0.0f, 0.02f * c.impulse.length());
    EXPECT_NEAR((moment - wantedMoment).length(), 0.0f, 0.02f * c.impulse.length());
    // The joints stay closed: each link's end meets its neighbour's.
    for (size_t i = 1; i < chain.links.size(); ++i)
    {
        const Vec3 parentEnd = (chain.links[i - 1]->globalPose() * Transform{Vec3{0.5f, 0, 0}}).p;
        const Vec3 childEnd = (chain.links[i]->globalPose() * Transform{Vec3{-0.5f, 0, 0}}).p;
        EXPECT_LT((parentEnd - childEnd).length(), 1e-3f) << "joint " << i;
    }
    const float alone = c.impulse.length() / struck->mass();
    const bool across = std::fabs(c.impulse.x) < 1e-6f;
    if (across)
    {
        EXPECT_LT(struck->linearVelocity().length(), alone);
        EXPECT_GT(struck->linearVelocity().length(), 0.0f);
        for (ArticulationLink* l : chain.links)
            if (l != struck)
            {
                EXPECT_GT(l->linearVelocity().length() + l->angularVelocity().length(), 1e-3f);
            }
    }
    else
    {
        // Along the chain the joints pass all of it on: every link moves at
        // the impulse over the whole mass.
        for (ArticulationLink* l : chain.links)
            EXPECT_NEAR((l->linearVelocity() - c.impulse * (1.0f / mass)).length(), 0.0f, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(LinkStateTest, LinkImpulses,
                         ::testing::Values(ImpulseCase{"tipAcross", 2, {0, 0, 4}}, ImpulseCase{"middleUp", 1, {0, 6, 0}},
                                           ImpulseCase{"rootAcross", 0, {0, -3, 2}},
                                           ImpulseCase{"tipAlong", 2, {5, 0, 0}}),
                         [](const ::testing::TestParamInfo<ImpulseCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace physicstest
