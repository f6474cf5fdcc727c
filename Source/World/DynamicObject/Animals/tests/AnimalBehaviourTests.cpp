/*
 * Tests the curled state by itself first, then the species hierarchy around it. The curled fixture
 * puts that one state in a machine of its own and updates the machine directly, so a result of 1
 * means the state found the animal undisturbed and finished. Pushes and hops are read from the
 * list of forces the fake animal collects. The species fixture goes through the manager instead:
 * placing builds the behaviours, and requests, world settings and updates move the animal between
 * them.
 */
#include "AI/AnimalBehaviourComposites.h"
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmStateGoToTarget.h"
#include "AI/AnimalReactionStates.h"
#include "AnimalTestKit.h"
#include "TavDictionary.h"
#include "TavString.h"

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
        // The manager is there for its touched flag, which the curled state reads; it is not given
        // the machine.
        manager = new TestAiManager(&animal);
        fsm = AnimalFsm::Create("Physical", &animal);
        fsm->SetStateCount(1);
        curled = AnimalFsmStateCurled::Create("Curled", fsm);
        fsm->AddState(0, curled);
        // Makes the curled state current, so that the first update in a test already runs it.
        fsm->RequestState(0, 1);
    }
    void TearDown() override
    {
        // The fixture owns this machine, as the manager never received it, so each is destroyed
        // separately.
        fsm->Destroy();
        manager->Destroy();
    }

    TestAnimal animal;
    TestWorld world;
    TestAiManager* manager = nullptr;
    AnimalFsm* fsm = nullptr;
    AnimalFsmStateCurled* curled = nullptr;
};

TEST_F(AnimalCurledTest, StillAndTouchingNothingFinishesOnTheFirstUpdate)
{
    // A contact with a null partner stands for the level. Resting on it does not count as being
    // disturbed.
    world.AddContact(&animal, nullptr); // lying on the ground
    EXPECT_EQ(fsm->Update(1.0f / 60.0f), 1);
    EXPECT_TRUE(animal.forces.empty());
}

TEST_F(AnimalCurledTest, MovingHeldOrCarriedByBalloonsKeepsItCurled)
{
    // 0.2 is above the speed still taken for rest, which lies between 0.09 and 0.11.
    animal.motion.linearVelocity = QMP::Vector3(0.2f, 0.0f, 0.0f);
    EXPECT_EQ(fsm->Update(0.1f), 0);
    // Each cause is taken away before the next is set, so each 0 has a single reason.
    animal.motion.linearVelocity = QMP::Vector3();
    manager->touched = 1;
    EXPECT_EQ(fsm->Update(0.1f), 0);
    manager->touched = 0;
    world.balloons = 2;
    EXPECT_EQ(fsm->Update(0.1f), 0);
    // A single balloon does not carry the animal, so the state may finish.
    world.balloons = 1;
    EXPECT_EQ(fsm->Update(0.1f), 1);
}

TEST_F(AnimalCurledTest, StuckAgainstAWallHopsTowardsThePlayerAfterThirtySeconds)
{
    TestEntity wall;
    // Without physics the wall is not something to be pushed out of, so the only force that can
    // appear is the hop.
    wall.hasPhysics = false;
    world.AddContact(&wall, &animal);
    world.hasPlayer = true;
    world.head = QMP::Vector3(3.0f, 1.7f, 4.0f);
    animal.rootPosition = QMP::Vector3(0.0f, 0.2f, 0.0f);
    // Counts updates of one second until a force appears; 0 means that none came within 100.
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
    EXPECT_NEAR(force.magnitude(), 300.0f, 1e-3f);
    // The hop goes up at 45 degrees: the upward and the horizontal part are each 300 / sqrt(2),
    // about 212.
    EXPECT_NEAR(force.y, 300.0f / std::sqrt(2.0f), 1e-3f);
    // The player is 3 away in x and 4 in z, so the horizontal part divides as 3 to 4. The height
    // of the head does not change the angle.
    EXPECT_NEAR(force.x / force.z, 0.75f, 1e-5f);

    // A touch in between restarts the wait from zero.
    animal.forces.clear();
    // Half the wait passes before the touch; if that time were kept, the next hop would come well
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
    // Only x and z count for the diagonal: sqrt(1 + 0) / 2 = 0.5. With the height of 0.5 included
    // it would be about 0.56 and the push would not match.
    crate.boundsSize = QMP::Vector3(1.0f, 0.5f, 0.0f);
    world.entities = {&animal, &crate};
    world.AddContact(&animal, nullptr);
    EXPECT_TRUE(AnimalFsmStateCurled::PushOutOfOverlaps(&animal));
    ASSERT_EQ(animal.forces.size(), 1u);
    // 0.3 + 0.5 - 0.2 = 0.6 of overlap, pushed towards -x because the crate lies on the +x side.
    EXPECT_NEAR(animal.forces[0].x, -0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(animal.forces[0].y, 0.0f);

    // Never by what is labelled not to, nor without touching the level.
    animal.forces.clear();
    crate.labels = {TavHashId("AnimalOnContactDisabled")};
    EXPECT_FALSE(AnimalFsmStateCurled::PushOutOfOverlaps(&animal));
    crate.labels.clear();
    // The label is gone again, so the missing contact with the level is now the only thing that
    // prevents the push.
    world.contacts.clear();
    EXPECT_FALSE(AnimalFsmStateCurled::PushOutOfOverlaps(&animal));
    EXPECT_TRUE(animal.forces.empty());

    // The player character by its hip and fixed extents; things without
    // physics are passed over.
    world.AddContact(&animal, nullptr);
    TestEntity player, ghost;
    ghost.hasPhysics = false;
    // Large enough to overlap the animal by far, so a second or different force would show if it
    // were not passed over.
    ghost.boundsSize = QMP::Vector3(9.0f, 9.0f, 9.0f);
    world.entities = {&ghost, &player};
    world.character = &player;
    world.hip = QMP::Vector3(0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(AnimalFsmStateCurled::PushOutOfOverlaps(&animal));
    ASSERT_EQ(animal.forces.size(), 1u);
    // The hip is 1 away in z, and its height is left out. The extents give 0.5 * 1.58 = 0.79, so
    // the push is 0.3 + 0.79 - 1, about 0.09.
    const float expected = 0.3f + 0.5f * std::sqrt(0.25f + 2.25f) - 1.0f;
    EXPECT_NEAR(animal.forces[0].z, -expected, 1e-5f);
}

TEST_F(AnimalCurledTest, RestIsSleepNoActorOrSlowMotion)
{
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

class AnimalSpeciesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        animal.world = &world;
        animal.trace = &trace;
        world.animals = {&animal};
        // Comes before placing, which initialises the species through this manager and fills its
        // machine.
        manager = new TestAiManager(&animal, &trace);
        manager->behaviourTimerName = "Testbird sleep";
        world.timerName = "Testbird sleep";
        // A positive remainder holds off sleep until a test lowers it.
        world.timerRemaining = 100.0f;
        manager->buildSpecies = true;
        manager->PlaceInOwnTargetVolume();
        trace.clear();
    }
    void TearDown() override { manager->Destroy(); }
    AnimalFsm* Top() { return manager->machine; }
    // Index 0 is the entrance, 1 the animated behaviour, 2 the physical and 3 the static one.
    AnimalFsm* Child(uint32_t index) { return Top()->GetState(index)->child; }
    const char* Current(AnimalFsm* machine)
    {
        return machine && machine->GetCurrentState() ? machine->GetCurrentState()->GetName() : "";
    }
    int Count(const std::string& line) { return static_cast<int>(std::count(trace.begin(), trace.end(), line)); }

    TestAnimal animal;
    TestWorld world;
    AnimalTrace trace;
    TestAiManager* manager = nullptr;
};

TEST_F(AnimalSpeciesTest, ConfusedRunsOncePerEntryAndTheFlagClearsOnExit)
{
    manager->confused = 1;
    EXPECT_EQ(manager->RequestAnimatedBehaviour(), 1);
    for (int step = 0; step < 5; ++step)
        manager->Update(0.1f);
    EXPECT_EQ(Count("enter Confused"), 1);
    EXPECT_STREQ(Current(Child(1)), "CasualActions");
    // Running "Confused" does not use up the flag; it lasts as long as the animated behaviour
    // does.
    EXPECT_EQ(manager->confused, 1);
    EXPECT_EQ(manager->RequestPhysicalBehaviour(), 1);
    EXPECT_EQ(manager->confused, 0);

    // Not confused: straight to the casual actions.
    trace.clear();
    manager->RequestAnimatedBehaviour();
    manager->Update(0.1f);
    EXPECT_EQ(Count("enter Confused"), 0);
    EXPECT_STREQ(Current(Child(1)), "CasualActions");
    // While the animated behaviour runs the body follows the animation.
    animal.characterPosition = QMP::Vector3(2.0f, 0.0f, 3.0f, 1.0f);
    // The character pose is the source here and the root is overwritten; the physical behaviour
    // copies the other way.
    manager->Update(0.1f);
    EXPECT_FLOAT_EQ(animal.rootPosition.z, 3.0f);
    EXPECT_GT(animal.stopMovingCalls, 0);
}

TEST_F(AnimalSpeciesTest, CasualActionsWaitForTheSleepRule)
{
    manager->RequestAnimatedBehaviour();
    manager->Update(0.1f);
    auto* casual = static_cast<RecordingState*>(Child(1)->GetState(2));
    casual->updateResult = 1;
    for (int step = 0; step < 3; ++step)
        manager->Update(0.1f);
    // Finished by itself, the casual actions wait for their way out.
    EXPECT_STREQ(Current(Child(1)), "CasualActions");
    // Finished and current at once: the machine waits in this state until a way out opens, here
    // the sleep timer.
    EXPECT_EQ(casual->running, 0);
    EXPECT_STREQ(Current(Top()), "AnimatedBehaviour");
    // Below zero, the timer opens the way from the casual actions to "Sleeping".
    world.timerRemaining = -1.0f;
    manager->Update(0.1f);
    EXPECT_STREQ(Current(Child(1)), "Sleeping");
    // A requested drop item is followed by "Scuttle", then the casual actions.
    casual->updateResult = 0;
    world.timerRemaining = 100.0f;
    trace.clear();
    EXPECT_EQ(manager->RequestResourceAction(), 1);
    manager->Update(0.1f);
    // The whole chain fits in one update because each finished state hands over to the next
    // without waiting for another frame.
    EXPECT_EQ(trace, (AnimalTrace{"exit Sleeping>null", "enter DropItem", "update DropItem", "exit DropItem>Scuttle",
                                  "enter Scuttle", "update Scuttle", "exit Scuttle>CasualActions",
                                  "enter CasualActions", "update CasualActions", "species update"}));
}

TEST_F(AnimalSpeciesTest, PhysicalBehaviourCurlsUntilUndisturbedThenEnds)
{
    // One copy is present from the start, so the count should go from 1 to 2 and back to 1.
    animal.labels.push_back(TavHashId("AnimalOnContactDisabledIgnore"));
    world.AddContact(&animal, nullptr);
    manager->touched = 1;
    EXPECT_EQ(manager->RequestPhysicalBehaviour(), 1);
    EXPECT_EQ(animal.CountLabel("AnimalOnContactDisabledIgnore"), 1);
    manager->Update(0.1f);
    EXPECT_EQ(animal.CountLabel("AnimalOnContactDisabledIgnore"), 2);
    EXPECT_EQ(Count("play " + std::to_string(TavHashId("Squeak").GetId())), 1);
    EXPECT_STREQ(Current(Child(2)), "Curled");
    // Released and at rest: Uncurl, and while it is still disturbed it curls
    // again (each disturbance gives one more Curl), never reaching End.
    manager->touched = 0;
    auto* uncurl = static_cast<RecordingState*>(Child(2)->GetState(2));
    // Held at 0 so that "Uncurl" stays current long enough to be disturbed.
    uncurl->updateResult = 0;
    for (int step = 0; step < 3; ++step)
        manager->Update(0.1f);
    EXPECT_STREQ(Current(Child(2)), "Uncurl");
    world.balloons = 2;
    manager->Update(0.1f);
    EXPECT_STREQ(Current(Child(2)), "Curled");
    world.balloons = 0;
    for (int step = 0; step < 3; ++step)
        manager->Update(0.1f);
    EXPECT_STREQ(Current(Child(2)), "Uncurl");
    EXPECT_STREQ(Current(Top()), "PhysicalBehaviour");
    // Undisturbed: End, the behaviour finishes and the animated one follows.
    uncurl->updateResult = 1;
    // A single update goes from "Uncurl" through the end of the child machine to the animated
    // behaviour at the top.
    manager->Update(0.1f);
    EXPECT_STREQ(Current(Top()), "AnimatedBehaviour");
    EXPECT_EQ(animal.CountLabel("AnimalOnContactDisabledIgnore"), 1);
}

TEST_F(AnimalSpeciesTest, PhysicalBehaviourMovesTheCharacterWithTheBody)
{
    manager->RequestPhysicalBehaviour();
    // Moves the body as physics would; the character must take over this pose in the update.
    animal.rootPosition = QMP::Vector3(4.0f, 0.5f, -2.0f);
    animal.rootOrientation = QMP::Quat(0.0f, 0.6f, 0.0f, 0.8f);
    manager->Update(0.1f);
    EXPECT_FLOAT_EQ(animal.characterPosition.x, 4.0f);
    EXPECT_FLOAT_EQ(animal.characterPosition.w, 1.0f);
    EXPECT_FLOAT_EQ(animal.characterOrientation.y, 0.6f);
}

TEST_F(AnimalSpeciesTest, EntranceFacesTheHabitatAndWalksThere)
{
    TestEntity habitat;
    habitat.labels = {TavHashId("Habitat"), animal.GetKind()};
    habitat.position = QMP::Vector3(4.0f, 0.0f, 0.0f);
    world.entities = {&habitat};
    EXPECT_EQ(Top()->RequestState(0, 1), 1);
    manager->Update(0.1f);
    auto* entrance = static_cast<AnimalFsmStateEntrance*>(Top()->GetState(0));
    auto* walker = static_cast<AnimalFsmStateGoToTarget*>(entrance->goTo);
    EXPECT_FLOAT_EQ(walker->target.x, 4.0f);
    const QMP::Vector3 forward = AnimalForward(animal.characterOrientation);
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
    // The pace request has to be the first one sent, before anything else the walk asks of the
    // animation.
    EXPECT_EQ(animal.sentRequests.front(), kPaceRequest);
    // Arrived: the walk ends, the entrance ends, the animated behaviour follows.
    animal.characterPosition = QMP::Vector3(3.9f, 0.0f, 0.0f, 1.0f);
    manager->Update(0.1f);
    EXPECT_STREQ(Current(Top()), "AnimatedBehaviour");
    // Without a habitat the animal heads for the origin.
    world.entities.clear();
    Top()->RequestState(0, 1);
    // The target is chosen on entry, so the cleared habitat list takes effect here.
    manager->Update(0.1f);
    EXPECT_FLOAT_EQ(walker->target.x, 0.0f);
    EXPECT_FLOAT_EQ(walker->target.z, 0.0f);
}

TEST_F(AnimalSpeciesTest, StaticBehaviourPlaysRandomActions)
{
    manager->RequestAnimatedBehaviour();
    manager->Update(0.1f);
    EXPECT_EQ(manager->RequestStaticBehaviour(), 1);
    manager->Update(0.1f);
    EXPECT_EQ(manager->RequestPhysicalBehaviourUnlessStatic(), 0);
    // Ten entries each run exactly one of the two random actions.
    for (int entry = 0; entry < 10; ++entry) {
        manager->RequestAnimatedBehaviour();
        manager->Update(0.1f);
        trace.clear();
        Top()->RequestState(3, 1);
        manager->Update(0.1f);
        // The sum is 1 whichever action is drawn, so the test does not depend on the random
        // sequence.
        EXPECT_EQ(Count("enter Idle") + Count("enter Peck"), 1);
    }
    EXPECT_STREQ(Top()->GetState(3)->child->GetState(0)->GetName(), "Investigated");
}

TEST_F(AnimalSpeciesTest, SavedShapeMirrorsTheHierarchy)
{
    TavDictionary dictionary;
    manager->SaveIntoChild(dictionary.GetRoot());
    TavStringT text;
    dictionary.ToString(&text, dictionary.GetRoot(), 1);
    EXPECT_STREQ(text.CStr(), R"({"AnimalAiManager":{"Fsm":{"FsmStates":[{"Fsm":{"FsmStates":[{"Fsm":{"FsmStates":[{},{}]}}]}},)"
                              R"({"Fsm":{"FsmStates":[{},{},{},{},{},{},{}]}},{"Fsm":{"FsmStates":[{},{},{},{}]}},)"
                              R"({"Fsm":{"FsmStates":[{"Fsm":{"FsmStates":[{},{}]}}]}}]}}})");
    // The saved text fits the hierarchy it came from, so loading it back must succeed at each
    // level.
    EXPECT_TRUE(manager->LoadFromChild(dictionary.GetRoot()));
}

} // namespace
