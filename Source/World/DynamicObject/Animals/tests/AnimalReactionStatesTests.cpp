/*
 * Checks when a curled animal may finish, what pushes or hops it loose, and how the random state
 * picks a child. The fixture holds the curled state in a one-state machine whose Update gives 1
 * once the state is done and 0 while it goes on. Tests change motion, touch, balloons and contacts
 * between steps and read the pushes from the animal's recorded forces. The overlap and rest rules
 * are also called directly as static functions, and the last test builds a machine of its own.
 */
#include "AI/AnimalFsm.h"
#include "AI/AnimalReactionStates.h"
#include "AnimalTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class AnimalCurledTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        animal.world = &world;
        world.animals = {&animal};
        manager = new TestAiManager(&animal);
        fsm = AnimalFsm::Create("Physical", &animal);
        fsm->SetStateCount(1);
        curled = AnimalFsmStateCurled::Create("Curled", fsm);
        fsm->AddState(0, curled);
        // Requested here so that a test's first Update already runs the curled state.
        fsm->RequestState(0, 1);
    }
    void TearDown() override
    {
        fsm->Destroy();
        manager->Destroy();
    }

    TestAnimal animal;
    TestWorld world;
    TestAiManager* manager = nullptr;
    AnimalFsm* fsm = nullptr;
    AnimalFsmStateCurled* curled = nullptr;
};

// One ordinary frame is enough: with no wall, touch or motion there is no waiting time before the
// state ends.
TEST_F(AnimalCurledTest, StillAndTouchingNothingFinishesOnTheFirstUpdate)
{
    world.AddContact(&animal, nullptr); // lying on the ground
    EXPECT_EQ(fsm->Update(1.0f / 60.0f), 1);
    EXPECT_TRUE(animal.forces.empty());
}

// Each hindrance is set alone and cleared before the next. The speed of 0.2 is above the rest
// limit, and two balloons hold the animal curled while one does not.
TEST_F(AnimalCurledTest, MovingHeldOrCarriedByBalloonsKeepsItCurled)
{
    animal.motion.linearVelocity = QMP::Vector3(0.2f, 0.0f, 0.0f);
    EXPECT_EQ(fsm->Update(0.1f), 0);
    animal.motion.linearVelocity = QMP::Vector3();
    manager->touched = 1;
    EXPECT_EQ(fsm->Update(0.1f), 0);
    manager->touched = 0;
    world.balloons = 2;
    EXPECT_EQ(fsm->Update(0.1f), 0);
    world.balloons = 1;
    EXPECT_EQ(fsm->Update(0.1f), 1);
}

TEST_F(AnimalCurledTest, StuckAgainstAWallHopsTowardsThePlayerAfterThirtySeconds)
{
    TestEntity wall;
    wall.hasPhysics = false;
    world.AddContact(&wall, &animal);
    world.hasPlayer = true;
    world.head = QMP::Vector3(3.0f, 1.7f, 4.0f);
    animal.rootPosition = QMP::Vector3(0.0f, 0.2f, 0.0f);
    // Returns the number of the one-second step at which the first force appears, or 0 if none
    // does within 100. The forces must be empty beforehand, or it returns 1.
    const auto stepsUntilHop = [&] {
        for (int step = 1; step <= 100; ++step) {
            fsm->Update(1.0f);
            if (!animal.forces.empty())
                return step;
        }
        return 0;
    };
    // The first step starts the wait, thirty more of one second elapse it.
    EXPECT_EQ(stepsUntilHop(), 31);
    ASSERT_EQ(animal.forces.size(), 1u);
    const QMP::Vector3 force = animal.forces[0];
    // The hop rises at 45 degrees: about 212 of the 300 goes up and 212 along the ground. The
    // ground part points at the head's x and z, 3 and 4 away, hence the ratio 0.75; the head's
    // height does not tilt it.
    EXPECT_NEAR(force.magnitude(), 300.0f, 1e-3f);
    EXPECT_NEAR(force.y, 300.0f / std::sqrt(2.0f), 1e-3f);
    EXPECT_NEAR(force.x / force.z, 0.75f, 1e-5f);

    // A touch in between restarts the wait from zero.
    animal.forces.clear();
    // Half a wait builds up first. Had the touch not cleared it, the next hop would come well
    // before step 31.
    for (int step = 0; step < 15; ++step)
        fsm->Update(1.0f);
    manager->touched = 1;
    fsm->Update(1.0f);
    manager->touched = 0;
    EXPECT_EQ(stepsUntilHop(), 31);
}

TEST_F(AnimalCurledTest, OverlapsPushTheAnimalOutByTheirDepth)
{
    // Own diagonal 0.3 (not halved), the crate's half diagonal 0.5, 0.2 apart.
    TestEntity crate;
    crate.boundsCentre = QMP::Vector3(0.2f, 0.0f, 0.0f);
    crate.boundsSize = QMP::Vector3(1.0f, 0.5f, 0.0f);
    // The animal is in the list itself and must be skipped; the single force below shows that it
    // was.
    world.entities = {&animal, &crate};
    world.AddContact(&animal, nullptr);
    EXPECT_TRUE(AnimalFsmStateCurled::PushOutOfOverlaps(&animal));
    ASSERT_EQ(animal.forces.size(), 1u);
    // 0.3 + 0.5 - 0.2 = 0.6, pushed along -x, away from the crate. The crate's height of 0.5 does
    // not enter its half diagonal, which is taken from x and z alone.
    EXPECT_NEAR(animal.forces[0].x, -0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(animal.forces[0].y, 0.0f);

    // Never by what is labelled not to, nor without touching the level.
    animal.forces.clear();
    crate.labels = {TavHashId("AnimalOnContactDisabled")};
    EXPECT_FALSE(AnimalFsmStateCurled::PushOutOfOverlaps(&animal));
    crate.labels.clear();
    world.contacts.clear();
    EXPECT_FALSE(AnimalFsmStateCurled::PushOutOfOverlaps(&animal));
    EXPECT_TRUE(animal.forces.empty());

    // The player character by its hip and fixed extents; things without
    // physics are passed over.
    world.AddContact(&animal, nullptr);
    TestEntity player, ghost;
    ghost.hasPhysics = false;
    ghost.boundsSize = QMP::Vector3(9.0f, 9.0f, 9.0f);
    // The ghost comes first and its 9 m bounds would overlap, so a single force shows it was
    // passed over and the search went on to the player.
    world.entities = {&ghost, &player};
    world.character = &player;
    world.hip = QMP::Vector3(0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(AnimalFsmStateCurled::PushOutOfOverlaps(&animal));
    ASSERT_EQ(animal.forces.size(), 1u);
    // The fixed extents are 0.5 and 1.5, giving a half diagonal of about 0.79. The hip is 1 away
    // on the ground, its height ignored, so the push is about 0.09 along -z.
    const float expected = 0.3f + 0.5f * std::sqrt(0.25f + 2.25f) - 1.0f;
    EXPECT_NEAR(animal.forces[0].z, -expected, 1e-5f);
}

TEST_F(AnimalCurledTest, RestIsSleepNoActorOrSlowMotion)
{
    // The first three rows rest despite a speed and spin of 5, so a missing, non-dynamic or
    // sleeping actor settles it before velocities count. The others bracket the limits, 0.1 for
    // speed and 0.4 for spin; exceeding either one is enough to count as moving.
    struct Case {
        bool hasActor, dynamic, asleep;
        float speed, spin;
        bool atRest;
    } cases[] = {{false, true, false, 5.0f, 5.0f, true}, {true, false, false, 5.0f, 5.0f, true},
                 {true, true, true, 5.0f, 5.0f, true},   {true, true, false, 0.09f, 0.39f, true},
                 {true, true, false, 0.11f, 0.0f, false}, {true, true, false, 0.0f, 0.41f, false}};
    for (const Case& c : cases) {
        animal.hasActor = c.hasActor;
        animal.motion.dynamic = c.dynamic;
        animal.motion.asleep = c.asleep;
        animal.motion.linearVelocity = QMP::Vector3(c.speed, 0.0f, 0.0f);
        animal.motion.angularVelocity = QMP::Vector3(0.0f, c.spin, 0.0f);
        EXPECT_EQ(AnimalFsmStateCurled::IsAtRest(&animal), c.atRest) << c.speed << " " << c.spin;
    }
}

TEST_F(AnimalCurledTest, RandomRunsOneChildPerEntry)
{
    AnimalFsm* m = AnimalFsm::Create("R", &animal);
    m->SetStateCount(1);
    AnimalFsmStateRandom* random = AnimalFsmStateRandom::Create("Random Action", m);
    m->AddState(0, random);
    AnimalTrace trace;
    random->child->SetStateCount(3);
    const char* names[] = {"A", "B", "C"};
    for (uint32_t i = 0; i < 3; ++i) {
        auto* state = new RecordingState(names[i], random->child, &trace);
        // A result of 0 keeps the chosen child running, so one step records its entry and its
        // update and no second child.
        state->updateResult = 0;
        random->child->AddState(i, state);
    }
    int entered[3] = {};
    for (int entry = 0; entry < 400; ++entry) {
        // Drops the current state so that the next request enters the random state afresh and
        // picks again.
        m->Reset();
        trace.clear();
        m->RequestState(0, 1);
        m->Update(0.1f);
        EXPECT_EQ(trace.size(), 2u);
        for (int i = 0; i < 3; ++i)
            entered[i] += trace[0] == std::string("enter ") + names[i];
    }
    EXPECT_EQ(entered[0] + entered[1] + entered[2], 400);
    // The middle one has twice the share of either end.
    EXPECT_GT(entered[1], entered[0] * 3 / 2);
    // With shares of one, two and one, 400 entries give about 100, 200 and 100. Asking for 1.5
    // times instead of 2 leaves room for chance.
    EXPECT_GT(entered[1], entered[2] * 3 / 2);
    m->Destroy();
}

} // namespace
