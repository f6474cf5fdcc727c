#include "InteractionFixture.h"

#include "Interactions/ProdInteractions.h"

#include "PhysXUtils.h"

#include "platform/physics/RigidActor.h"

namespace pp = platform::physics;
using inputtest::Answers;
using inputtest::Heard;

namespace {

using ProdTest = inputtest::InteractionTest;

TEST_F(ProdTest, AProdPushesAlongTheViewRayWithMassTimesProdForceAtTheTouchedPoint)
{
    // The engine's physics turns the force of one step into a velocity:
    // (mass x ProdForce) / mass x dt, along the ray, and a spin about the
    // centre from the off-centre point.
    DynamicObject* object = AddObject("Fluff", R"(, "ProdForce": 500)", 0.0f, 5.0f, 0.0f);
    const float mass = object->GetTotalMass();
    ASSERT_GT(mass, 0.0f);
    TouchHitRecord record = RecordOn(object, 0);
    record.hitPoint.y += 0.1f;
    const InteractionRay ray{Vector4(0.0f, 5.1f, 10.0f, 1.0f), Vector4(0.0f, 0.0f, -1.0f, 0.0f)};
    ObjectProdInteraction prod(touch, record, ray, object, inputtest::TheFixtureGame());
    EXPECT_EQ(Heard(), std::vector<std::string>{"50,3"});
    EXPECT_EQ(prod.targetBody, record.actorRecord->actor);
    const float dt = 1.0f / 60.0f;
    Step(dt);
    QMP::Vector3 v;
    object->GetLinearVelocity(&v);
    EXPECT_NEAR(v.z, -500.0f * dt, 0.05f);
    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
}

TEST_F(ProdTest, AStaticHitActorEndsTheProdBeforeThePushAndTheEvent)
{
    DynamicObject* object = AddObject("Fluff");
    pp::RigidActor* wall = PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 0, pp::Transform(), 1.0f);
    PhysicsActorRecord record;
    record.actor = wall;
    TouchHitRecord hit;
    hit.actorRecord = &record;
    ObjectProdInteraction prod(touch, hit, InteractionRay(), object, inputtest::TheFixtureGame());
    EXPECT_TRUE(Heard().empty());
    EXPECT_FALSE(prod.prodded);
    wall->release();
}

TEST_F(ProdTest, APunchBagProdAsksForThePunchBagRoutineFromThreeBalloons)
{
    for (int32_t balloons : {2, 3}) {
        DynamicObject* bag = AddObject("PunchBag");
        balloontest::SetTiedBalloons(bag, "", balloons);
        const int32_t before = director->Requests(RoutineKind::kPunchBag);
        PunchBagProdInteraction prod(touch, RecordOn(bag, 0), InteractionRay(), bag, inputtest::TheFixtureGame());
        EXPECT_EQ(director->Requests(RoutineKind::kPunchBag) - before, balloons >= 3 ? 1 : 0) << balloons;
    }
}

TEST_F(ProdTest, AnAnimalProdPostsEventFiftyTwice)
{
    DynamicObject* animal = AddObject("Chicken");
    AnimalProdInteraction prod(touch, RecordOn(animal, 0), InteractionRay(), animal, game);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"50,3", "animalReacts", "50,2"}));
}

// The touched part picks the reaction by where it sits in its limb: the
// hand and the foot are their limbs' last parts, the chest the spine's and
// the belly the one below it, as many parts as the body gives each limb
// (this body's arms have four, the chest before the shoulder first).
TEST(TumboProdTest, TheTouchedPartPicksTheReactionAnimation)
{
    struct Case {
        int32_t limb, part, lastPart, headSpot, index;
    };
    const Case cases[] = {{0, 4, 4, -1, 4}, {1, 4, 4, -1, 5}, {0, 3, 3, -1, 4}, {1, 3, 3, -1, 5}, {3, 3, 3, -1, 2},
                          {4, 3, 3, -1, 3}, {5, 2, 2, -1, 0}, {5, 1, 2, -1, 1},  {2, 1, 1, 7, 7},   {2, 1, 1, -1, -1},
                          {0, 2, 3, -1, -1}, {0, 3, 4, -1, -1}, {4, 1, 3, -1, -1}, {5, 0, 2, -1, -1}, {0, 0, 0, -1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(TumboProdInteraction::ReactionIndex(c.limb, c.part, c.lastPart, c.headSpot), c.index)
            << c.limb << "/" << c.part << " of " << c.lastPart;
    // The right hand plays animation 5 x 0.125.
    EXPECT_FLOAT_EQ(static_cast<float>(TumboProdInteraction::ReactionIndex(1, 3, 3, -1)) * 0.125f, 0.625f);
}

TEST_F(ProdTest, AProdWithoutATumboStillReportsTheTouchedLimb)
{
    TumboProdInteraction prod(touch, InteractionRay(), 2, 1, -1, game);
    EXPECT_EQ(Heard(), std::vector<std::string>{"50,2"});
    EXPECT_EQ(prod.reaction, -1);
}

} // namespace
