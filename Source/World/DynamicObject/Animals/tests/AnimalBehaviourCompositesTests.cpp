/*
 * Runs a whole species hierarchy through the manager and checks which state is current after each
 * step. The top machine has four behaviours, by index: entrance, animated, physical and static,
 * each with a child machine of its own. Tests steer it through requests, the world's timer,
 * balloons and contacts, and the touched and confused flags, then call the manager's update and
 * read the current states or the trace. Recording states stand in for the species' own actions;
 * their update result decides whether they go on (0) or finish (1).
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

class AnimalSpeciesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        animal.world = &world;
        animal.trace = &trace;
        world.animals = {&animal};
        // The manager must exist before placing, and buildSpecies must be set by then, because
        // placing is what initialises the species and builds the machine.
        manager = new TestAiManager(&animal, &trace);
        manager->behaviourTimerName = "Testbird sleep";
        world.timerName = "Testbird sleep";
        // Time left on the timer keeps the animal awake; tests make it negative to let it sleep.
        world.timerRemaining = 100.0f;
        manager->buildSpecies = true;
        manager->PlaceInOwnTargetVolume();
        // Drops the lines written during set-up, so each test compares only what it caused itself.
        trace.clear();
    }
    void TearDown() override { manager->Destroy(); }
    AnimalFsm* Top() { return manager->machine; }
    AnimalFsm* Child(uint32_t index) { return Top()->GetState(index)->child; }
    const char* Current(AnimalFsm* machine)
    {
        // An empty name stands for no machine or no current state, so a failed comparison prints
        // text and does not crash.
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
    // The flag is still set after five updates, so it is the entry that allows one run, not a flag
    // cleared on use.
    EXPECT_EQ(Count("enter Confused"), 1);
    EXPECT_STREQ(Current(Child(1)), "CasualActions");
    EXPECT_EQ(manager->confused, 1);
    EXPECT_EQ(manager->RequestPhysicalBehaviour(), 1);
    // Leaving the animated behaviour clears the flag during the request itself, before any further
    // update.
    EXPECT_EQ(manager->confused, 0);

    // Not confused: straight to the casual actions.
    trace.clear();
    manager->RequestAnimatedBehaviour();
    manager->Update(0.1f);
    EXPECT_EQ(Count("enter Confused"), 0);
    EXPECT_STREQ(Current(Child(1)), "CasualActions");
    // While the animated behaviour runs the body follows the animation.
    animal.characterPosition = QMP::Vector3(2.0f, 0.0f, 3.0f, 1.0f);
    manager->Update(0.1f);
    EXPECT_FLOAT_EQ(animal.rootPosition.z, 3.0f);
    EXPECT_GT(animal.stopMovingCalls, 0);
}

TEST_F(AnimalSpeciesTest, CasualActionsWaitForTheSleepRule)
{
    manager->RequestAnimatedBehaviour();
    manager->Update(0.1f);
    auto* casual = static_cast<RecordingState*>(Child(1)->GetState(2));
    // From here on the state reports itself finished at its next update.
    casual->updateResult = 1;
    for (int step = 0; step < 3; ++step)
        manager->Update(0.1f);
    // Finished by itself, the casual actions wait for their way out.
    EXPECT_STREQ(Current(Child(1)), "CasualActions");
    // The state has stopped running but is still the machine's current one, and the parent does
    // not take this for the end of the animated behaviour.
    EXPECT_EQ(casual->running, 0);
    EXPECT_STREQ(Current(Top()), "AnimatedBehaviour");
    world.timerRemaining = -1.0f;
    manager->Update(0.1f);
    EXPECT_STREQ(Current(Child(1)), "Sleeping");
    // A requested drop item is followed by "Scuttle", then the casual actions.
    casual->updateResult = 0;
    world.timerRemaining = 100.0f;
    trace.clear();
    EXPECT_EQ(manager->RequestResourceAction(), 1);
    manager->Update(0.1f);
    // One update goes through three states: "DropItem" and "Scuttle" finish in their first update
    // and the next state is entered and updated at once. The species update still comes last, and
    // once.
    EXPECT_EQ(trace, (AnimalTrace{"exit Sleeping>null", "enter DropItem", "update DropItem", "exit DropItem>Scuttle",
                                  "enter Scuttle", "update Scuttle", "exit Scuttle>CasualActions",
                                  "enter CasualActions", "update CasualActions", "species update"}));
}

TEST_F(AnimalSpeciesTest, PhysicalBehaviourCurlsUntilUndisturbedThenEnds)
{
    // The label is there beforehand, so the test can tell removing one copy from removing them
    // all.
    animal.labels.push_back(TavHashId("AnimalOnContactDisabledIgnore"));
    world.AddContact(&animal, nullptr);
    manager->touched = 1;
    EXPECT_EQ(manager->RequestPhysicalBehaviour(), 1);
    EXPECT_EQ(animal.CountLabel("AnimalOnContactDisabledIgnore"), 1);
    manager->Update(0.1f);
    // The behaviour adds its own copy in the first update, not at the request.
    EXPECT_EQ(animal.CountLabel("AnimalOnContactDisabledIgnore"), 2);
    EXPECT_EQ(Count("play " + std::to_string(TavHashId("Squeak").GetId())), 1);
    EXPECT_STREQ(Current(Child(2)), "Curled");
    // Released and at rest: Uncurl, and while it is still disturbed it curls
    // again (each disturbance gives one more Curl), never reaching End.
    manager->touched = 0;
    auto* uncurl = static_cast<RecordingState*>(Child(2)->GetState(2));
    uncurl->updateResult = 0;
    for (int step = 0; step < 3; ++step)
        manager->Update(0.1f);
    EXPECT_STREQ(Current(Child(2)), "Uncurl");
    // Two balloons count as a disturbance, one would not; this sends the animal from "Uncurl" back
    // to "Curled".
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
    manager->Update(0.1f);
    EXPECT_STREQ(Current(Top()), "AnimatedBehaviour");
    // Only the copy that the behaviour added is gone; the one from before remains.
    EXPECT_EQ(animal.CountLabel("AnimalOnContactDisabledIgnore"), 1);
}

TEST_F(AnimalSpeciesTest, PhysicalBehaviourMovesTheCharacterWithTheBody)
{
    manager->RequestPhysicalBehaviour();
    animal.rootPosition = QMP::Vector3(4.0f, 0.5f, -2.0f);
    // A unit quaternion, as 0.36 + 0.64 = 1, so it can be compared without normalising.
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
    // The habitat lies along +x, so facing it means a forward vector of (1, 0, 0).
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
    EXPECT_EQ(animal.sentRequests.front(), kPaceRequest);
    // Arrived: the walk ends, the entrance ends, the animated behaviour follows.
    animal.characterPosition = QMP::Vector3(3.9f, 0.0f, 0.0f, 1.0f);
    manager->Update(0.1f);
    EXPECT_STREQ(Current(Top()), "AnimatedBehaviour");
    // Without a habitat the animal heads for the origin.
    world.entities.clear();
    // Entering the entrance again chooses the target anew; the walker is the same object as
    // before.
    Top()->RequestState(0, 1);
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
    // While the static behaviour runs, this request is refused with 0.
    EXPECT_EQ(manager->RequestPhysicalBehaviourUnlessStatic(), 0);
    // Ten entries each run exactly one of the two random actions.
    for (int entry = 0; entry < 10; ++entry) {
        // Going by way of the animated behaviour makes the next request a real new entry, with its
        // own random choice.
        manager->RequestAnimatedBehaviour();
        manager->Update(0.1f);
        trace.clear();
        Top()->RequestState(3, 1);
        manager->Update(0.1f);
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
    // Each state is an object, empty unless it has a child machine. The entrance holds one state
    // with a machine of two, the animated behaviour seven states, the physical four, and the
    // static one state with a machine of two.
    EXPECT_STREQ(text.CStr(), R"({"AnimalAiManager":{"Fsm":{"FsmStates":[)"
                              R"({"Fsm":{"FsmStates":[{"Fsm":{"FsmStates":[{},{}]}}]}},)"
                              R"({"Fsm":{"FsmStates":[{},{},{},{},{},{},{}]}},{"Fsm":{"FsmStates":[{},{},{},{}]}},)"
                              R"({"Fsm":{"FsmStates":[{"Fsm":{"FsmStates":[{},{}]}}]}}]}}})");
    EXPECT_TRUE(manager->LoadFromChild(dictionary.GetRoot()));
}

} // namespace
