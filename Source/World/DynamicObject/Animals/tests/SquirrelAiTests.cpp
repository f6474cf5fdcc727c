// The squirrel's manager, top machine and states on the scriptable animal
// and world.

#include "AI/AnimalDropStates.h"
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmStateAnimation.h"
#include "AI/AnimalFsmStateGoToTarget.h"
#include "AI/AnimalPathStates.h"
#include "AnimalTestKit.h"
#include "NameTableDefinition.h"
#include "Squirrel/AI/SquirrelAiManager.h"
#include "Squirrel/AI/SquirrelAnimEventHandler.h"
#include "Squirrel/AI/SquirrelFsm.h"
#include "TavString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The maker's function receives an animal body and nothing else, so the trace reaches the new
// items through this pointer. SetUp points it at the fixture's trace before the manager is
// created, and TearDown clears it after the manager is gone.
AnimalTrace* g_heldTrace = nullptr;

// Gives the manager scripted held items in place of real ones, through the maker interface in its
// settings.
class TestHands final : public SquirrelAiManager::HeldItemsMaker {
public:
    AnimalHeldItems* CreateSquirrelHeldItems(AnimalBody*) override
    {
        auto* items = new TestHeldItems(g_heldTrace);
        // The items start switched on, so that a later 0 shows that the manager turned them off.
        items->enabled = 1;
        return items;
    }
};
// One maker serves all tests, because it keeps no state of its own.
TestHands g_hands;

// Runs the real manager and machine of the squirrel on a scripted animal, world and player. A
// sleep timer is already running when a test begins, so the squirrel stays awake unless the test
// clears the timer's name.
class SquirrelAiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the manager's creation below, which asks the maker for the items.
        g_heldTrace = &heldTrace;
        squirrel.world = &world;
        world.animals = {&squirrel};
        world.hasPlayer = true;
        player.position = QMP::Vector3(3.0f, 0.0f, 3.0f, 1.0f);
        world.character = &player;
        // The sleep is not due unless a test says so.
        world.timerName = "Squirrel sleep";
        // Set before the manager is created: it finds the timer running and starts none, which is
        // why the timer test makes a second manager.
        world.timerRemaining = 1000.0f;
        settings.heldItems = &g_hands;
        manager = SquirrelAiManager::Create(&squirrel, settings);
    }
    void TearDown() override
    {
        if (manager)
            manager->Destroy();
        // Cleared after the manager is destroyed, so that the items still have a valid trace while
        // they are being taken down.
        g_heldTrace = nullptr;
    }
    // Accepts a null machine, so a state without a child reads as "none" instead of crashing the
    // test.
    static const char* NameOf(const AnimalFsm* fsm)
    {
        const AnimalFsmState* state = fsm ? fsm->GetCurrentState() : nullptr;
        return state ? state->GetName() : "none";
    }
    const char* TopState() const { return NameOf(manager->machine); }
    // Fetches the child machine from the top state's slot, whether or not the animated behaviour
    // is the current one.
    AnimalFsm* Animated() const { return manager->machine->GetState(SquirrelFsm::kAnimatedBehaviour)->child; }
    const char* AnimatedState() const { return NameOf(Animated()); }
    // Advances the machine alone, in frames of 0.02 s. Tests that need a cooldown to pass use the
    // manager's Update or move the timer by hand.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            manager->machine->Update(0.02f);
    }
    // Into the animated behaviour's casual actions.
    void ToCasualActions()
    {
        // The request takes one step, and the rest let the animated behaviour get past its first
        // sub-state. A failed ASSERT here returns from this helper and not from the calling test.
        manager->RequestAnimatedBehaviour();
        Step(3);
        ASSERT_STREQ(TopState(), "AnimatedBehaviour");
        ASSERT_STREQ(AnimatedState(), "PerformCasualActions");
    }

    TestAnimal squirrel{"Squirrel"};
    TestWorld world;
    TestEntity player;
    AnimalTrace heldTrace;
    SquirrelAiManager::Settings settings;
    SquirrelAiManager* manager = nullptr;
};

TEST_F(SquirrelAiTest, TheMachineHasItsFiveTopStatesSixTransitionsAndTenAnimatedSubStates)
{
    AnimalFsm* fsm = manager->machine;
    ASSERT_NE(fsm, nullptr);
    EXPECT_STREQ(fsm->GetName(), "Squirrel");
    ASSERT_EQ(fsm->GetStateCount(), 5u);
    const char* top[] = {"Entrance", "AnimatedBehaviour", "PhysicalBehaviour", "StaticBehaviour",
                         "PerformRodeoSupporting"};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(fsm->GetState(i)->GetName(), top[i]);
    EXPECT_EQ(fsm->GetTransitionCount(), 6u);
    // Nothing has been requested by the test, so the state found after this step comes from the
    // manager's creation.
    Step();
    EXPECT_STREQ(TopState(), "Entrance") << "queued at creation";
    // The order is that of the SquirrelFsm indices with which other tests fetch states, such as
    // the drop item or the training bounce.
    const char* animated[] = {"Start",
                              "Confused",
                              "PerformCasualActions",
                              "PerformSleeping",
                              "Perform Drop Item",
                              "Scuttle",
                              "Poked",
                              "Perform Training Bounce",
                              "Perform Training Punch",
                              "Perform Training Deflect"};
    // Checked fatally before the loop, which reads ten slots.
    ASSERT_EQ(Animated()->GetStateCount(), 10u);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_STREQ(Animated()->GetState(i)->GetName(), animated[i]);
    EXPECT_EQ(Animated()->GetTransitionCount(), 18u);
    const AnimalFsm* investigated = fsm->GetState(SquirrelFsm::kStaticBehaviour)->child;
    ASSERT_NE(investigated, nullptr);
    EXPECT_STREQ(investigated->GetState(0)->GetName(), "Investigated");
}

// The deed cooldown runs from the start; the training cooldown waits, so
// the squirrel may train at once; the sleep timer is started once.
TEST_F(SquirrelAiTest, InitialiseStartsTheDeedCooldownAndTheSleepTimerOnceAndLeavesTrainingFree)
{
    // Without a name the world reports no running timer, so the second manager has to start one.
    world.timerName.clear();
    SquirrelAiManager::Settings fresh;
    fresh.heldItems = &g_hands;
    // Another animal of the same species name, so that the second manager has a body of its own
    // and the fixture's manager is left alone.
    TestAnimal other("Squirrel");
    other.world = &world;
    SquirrelAiManager* second = SquirrelAiManager::Create(&other, fresh);
    const IntervalTimer* deed = second->FindBehaviourRecord(TavHashId("PerformRandomDeedCooldown"));
    const IntervalTimer* training = second->FindBehaviourRecord(TavHashId("PerformTrainingCooldown"));
    ASSERT_TRUE(deed && training);
    EXPECT_TRUE(deed->IsRunning());
    EXPECT_FLOAT_EQ(deed->GetDuration(), 120.0f);
    EXPECT_FALSE(training->IsRunning());
    EXPECT_FLOAT_EQ(training->GetDuration(), 60.0f);
    ASSERT_FALSE(world.startedTimers.empty());
    // The last entry is the one the second manager has just added.
    EXPECT_EQ(world.startedTimers.back(), "3:Squirrel sleep:3600");
    world.timerName = "Squirrel sleep";
    // The count is kept so that the next check measures this one call, whatever was started before
    // it.
    const size_t started = world.startedTimers.size();
    EXPECT_EQ(second->StartBehaviourTimer(), -1) << "it runs already";
    EXPECT_EQ(world.startedTimers.size(), started);
    TavStringT name;
    second->GetBehaviourTimerName(&name);
    EXPECT_STREQ(name.CStr(), "Squirrel sleep");
    ASSERT_NE(second->heldItems, nullptr);
    // The maker handed the items over with 1, so the 0 was set by the manager.
    EXPECT_EQ(second->heldItems->enabled, 0) << "the clips' item events are not followed";
    // Destroyed here because its animal is a local of this test and would otherwise go first.
    second->Destroy();
}

TEST_F(SquirrelAiTest, NoDeedComesBeforeItsCooldown)
{
    ToCasualActions();
    AnimalFsm* casual = Animated()->GetState(SquirrelFsm::kCasualActions)->child;
    // 50 updates of 2 s make 100 s, which is still short of the 120 s cooldown. The manager is
    // updated, not just the machine, so that its timers run too.
    for (int i = 0; i < 50; ++i) {
        manager->Update(2.0f);
        ASSERT_STREQ(NameOf(casual), "Perform Random Actions") << "after " << (i + 1) * 2 << " s";
    }
    // Up to 24 s more, 124 s in all, which crosses the 120 s with a little to spare. The loop
    // stops at the first deed, since a deed may be over again by the last update. The name is made
    // a std::string because comparing the two pointers would compare addresses.
    for (int i = 0; i < 12 && std::string(NameOf(casual)) != "PerformRandomDeed"; ++i)
        manager->Update(2.0f);
    EXPECT_STREQ(NameOf(casual), "PerformRandomDeed") << "once 120 s are over";
}

TEST_F(SquirrelAiTest, RequestsAreRefusedOutsideTheirStates)
{
    Step();
    EXPECT_EQ(manager->RequestStaticBehaviour(), 0) << "from the entrance";
    // Curled.
    EXPECT_NE(manager->RequestPhysicalBehaviour(), 0);
    Step();
    ASSERT_STREQ(TopState(), "PhysicalBehaviour");
    // While it is curled both the drop and the static behaviour are refused, and the step that
    // follows shows that neither was queued.
    EXPECT_EQ(manager->RequestResourceAction(), 0);
    EXPECT_EQ(manager->RequestStaticBehaviour(), 0);
    Step();
    EXPECT_STREQ(TopState(), "PhysicalBehaviour");
    // Animated: the static behaviour at once, then no prod reaches it.
    ToCasualActions();
    EXPECT_NE(manager->RequestStaticBehaviour(), 0);
    // Read before any step: the accepted request has already left the animated behaviour, and the
    // static one begins with the next update.
    EXPECT_STREQ(TopState(), "none") << "the animated behaviour is ended at once";
    Step();
    ASSERT_STREQ(TopState(), "StaticBehaviour");
    // The static behaviour keeps out the guarded prod; the result is zero and the state stays the
    // same after a step.
    EXPECT_EQ(manager->RequestPhysicalBehaviourUnlessStatic(), 0);
    Step();
    EXPECT_STREQ(TopState(), "StaticBehaviour");
    // The drop only from the animated behaviour.
    ToCasualActions();
    // Accepted now because the squirrel is animated, and one step is enough to reach the drop's
    // sub-state.
    EXPECT_NE(manager->RequestResourceAction(), 0);
    Step();
    EXPECT_STREQ(AnimatedState(), "Perform Drop Item");
}

// Each kind with the cooldown over picks its training; the punch is left
// early only for a kind that is neither the punch bag nor the dummy.
TEST_F(SquirrelAiTest, TheRoutineKindPicksTheTraining)
{
    // Two kinds lead to the same punch, and 7 stands for a kind without a training, which leaves
    // the squirrel at its casual actions.
    struct Case {
        int32_t kind;
        const char* state;
    } cases[] = {{9, "Perform Training Bounce"},
                 {13, "Perform Training Punch"},
                 {18, "Perform Training Punch"},
                 {15, "Perform Training Deflect"},
                 {7, "PerformCasualActions"}};
    for (const Case& c : cases) {
        // Cleared first, or the previous case's kind would keep or restart its training and the
        // casual actions would not be reached. The cases can follow each other at once because a
        // training cut short starts no cooldown.
        world.routineKind = -1;
        SCOPED_TRACE(c.kind);
        ToCasualActions();
        world.routineKind = c.kind;
        Step();
        EXPECT_STREQ(AnimatedState(), c.state) << c.kind;
    }
    // The last case left the squirrel in its casual actions, so the punch is entered from there.
    world.routineKind = 13;
    Step();
    ASSERT_STREQ(AnimatedState(), "Perform Training Punch");
    // Changing from one punching kind to the other must not end the punch, even over several
    // frames.
    world.routineKind = 18;
    Step(3);
    EXPECT_STREQ(AnimatedState(), "Perform Training Punch") << "the dummy keeps the punch";
    // Kind 9 belongs to the bounce, so the punch is left within one step.
    world.routineKind = 9;
    Step();
    EXPECT_STRNE(AnimatedState(), "Perform Training Punch") << "the trampoline ends it";
}

TEST_F(SquirrelAiTest, ADueSleepWinsOverTrainingInTheSameFrame)
{
    ToCasualActions();
    // With no sleep timer running the sleep is due. The routine kind set next makes a training
    // possible too, so both transitions could pass in the same step and their order decides.
    world.timerName.clear();
    world.routineKind = 9;
    Step();
    EXPECT_STREQ(AnimatedState(), "PerformSleeping");
}

// A training cut before its 10 s restarts no cooldown; a full one restarts
// the 60 s cooldown, which then holds the next training back.
TEST_F(SquirrelAiTest, OnlyAFullTrainingRestartsTheTrainingCooldown)
{
    // The pointer is to the manager's own timer, so the later checks see its state at that moment.
    const IntervalTimer* cooldown = manager->FindBehaviourRecord(TavHashId("PerformTrainingCooldown"));
    ToCasualActions();
    world.routineKind = 9;
    Step();
    ASSERT_STREQ(AnimatedState(), "Perform Training Bounce");
    // Taking the kind away ends the training after a single frame, far short of its 10 s.
    world.routineKind = -1;
    Step();
    EXPECT_STREQ(AnimatedState(), "PerformCasualActions");
    EXPECT_FALSE(cooldown->IsRunning()) << "cut short";

    world.routineKind = 9;
    Step();
    ASSERT_STREQ(AnimatedState(), "Perform Training Bounce");
    auto* training = static_cast<AnimalFsmStatePerformTraining*>(Animated()->GetState(SquirrelFsm::kTrainingBounce));
    // The training's timer is run through its 10 s by hand, which saves 500 steps of 0.02 s. The
    // training is then left in the same way as before, so the timer is the one difference.
    training->trainingTimer.Start();
    training->trainingTimer.Update(10.0f);
    world.routineKind = -1;
    Step();
    EXPECT_STREQ(AnimatedState(), "PerformCasualActions");
    EXPECT_TRUE(cooldown->IsRunning());
    EXPECT_FLOAT_EQ(cooldown->GetDuration(), 60.0f);
    // The same kind that started a training twice above must now fail, because of the cooldown.
    world.routineKind = 9;
    Step();
    EXPECT_STREQ(AnimatedState(), "PerformCasualActions") << "the cooldown runs";
}

// With no "OfferItem" object every deed is boxing; with one both deeds come
// about equally often.
TEST_F(SquirrelAiTest, TheRandomDeedBoxesUnlessSomethingCanBeOfferedAnAcorn)
{
    AnimalFsm* fsm = AnimalFsm::Create("Scratch", &squirrel);
    fsm->SetStateCount(2);
    // Made directly and not by the manager, so the test calls Initialise itself before adding it
    // to the machine.
    auto* deed = new SquirrelFsmStatePerformRandomDeed(fsm);
    deed->Initialise();
    fsm->AddState(0, deed);
    // A second state to switch to. The deed is chosen on entry, so each draw needs the deed to be
    // left and entered again.
    fsm->AddState(1, AnimalFsmState::Create("Other", fsm));
    // Counts how often each deed is chosen; a comparison adds 1 or 0. A draw that chose neither
    // would show up as a sum below the number of draws.
    const auto count = [&](int draws) {
        int boxing = 0, offering = 0;
        for (int i = 0; i < draws; ++i) {
            fsm->RequestState(0, 1);
            fsm->Update(0.02f);
            const std::string chosen = NameOf(deed->child);
            boxing += chosen == "PerformBoxing";
            offering += chosen == "PerformOfferAcorn";
            fsm->RequestState(1, 1);
            fsm->Update(0.02f);
        }
        return std::pair{boxing, offering};
    };
    const auto [alone, none] = count(100);
    EXPECT_EQ(alone, 100);
    EXPECT_EQ(none, 0);
    TestEntity bag;
    // The label is what makes an object one that something can be offered to; the entity needs
    // nothing else.
    bag.labels = {TavHashId("OfferItem")};
    world.entities = {&bag};
    // About 200 of each are expected, with a standard deviation of 10. The bound of 130 lies seven
    // deviations below, so chance will practically never fail the test.
    const auto [boxing, offering] = count(400);
    EXPECT_EQ(boxing + offering, 400);
    EXPECT_GT(boxing, 130);
    EXPECT_GT(offering, 130);
    // The entity is a local, so the world's list is emptied before it goes out of scope.
    world.entities.clear();
    fsm->Destroy();
}

TEST_F(SquirrelAiTest, IdleVariationsComeZeroOneTwoByTheirDraws)
{
    // The values fit draw * 2 rounded to the nearest whole number: 0.24 gives 0.48 and so 0, 0.26
    // gives 0.52 and so 1, 0.75 gives 1.5 and so 2. The middle variation thus gets half of the
    // range and the outer two a quarter each.
    struct Case {
        float draw;
        float variation;
    } cases[] = {{0.0f, 0.0f}, {0.24f, 0.0f}, {0.26f, 1.0f}, {0.74f, 1.0f}, {0.75f, 2.0f}, {1.0f, 2.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AnimalFsmStateRandomAnimation::VariantFor(c.draw, SquirrelAiManager::kIdleVariationCount),
                        c.variation)
            << c.draw;
    AnimalFsm* fsm = AnimalFsm::Create("Scratch", &squirrel);
    AnimalFsmState* actions = manager->CreateRandomActionFsm(fsm, "Random Action");
    // Checked before its states are read; the composite is not added to the scratch machine, so it
    // is released by hand at the end.
    ASSERT_NE(actions->child, nullptr);
    EXPECT_STREQ(actions->child->GetState(0)->GetName(), "Stop");
    auto* variation = dynamic_cast<AnimalFsmStateRandomAnimation*>(actions->child->GetState(1));
    ASSERT_NE(variation, nullptr);
    EXPECT_STREQ(variation->GetName(), "Idle Variation");
    EXPECT_EQ(variation->variantCount, 3);
    EXPECT_EQ(variation->request.GetStartedFlag(), 13);
    EXPECT_EQ(variation->request.GetFinishedFlag(), 12);
    actions->Deinitialise();
    delete actions;
    fsm->Destroy();
}

// The stride and stopping distance are the lengths of the run's and the
// run-to-idle's samples over all four components.
TEST_F(SquirrelAiTest, TheGoToStateTakesItsTuningFromTheRunSamples)
{
    AnimTesting::NameTableDefinitionSettings names;
    // The definition has nodes but no clips, so the two samples that matter are written by hand
    // below.
    names.nodeCount = 117;
    AnimTesting::NameTableDefinition definition(names);
    SquirrelAnimEventHandler cache;
    cache.Initialise(definition.get());
    const auto put = [&](uint32_t sample, const QMP::Vector3& position, float time) {
        AnimNetworkCache::JointSample* s = cache.GetJointSample(sample);
        s->position = position;
        s->time = time;
    };
    // The length is sqrt(1 + 4 + 4 + 16) = 5. Without the fourth component it would be 3, so the
    // value shows that all four count.
    put(SquirrelAnimEventHandler::kRunSample, QMP::Vector3(1.0f, 2.0f, 2.0f, 4.0f), 0.7f);
    // Likewise sqrt(0.09 + 0.16) = 0.5, where three components would give 0.3.
    put(SquirrelAnimEventHandler::kRunToIdleSample, QMP::Vector3(0.0f, 0.0f, 0.3f, 0.4f), 0.5f);
    squirrel.cache = &cache;
    AnimalFsm* fsm = AnimalFsm::Create("Scratch", &squirrel);
    // Both speeds have to give the same tuning, since the squirrel has just the run to move with
    // here.
    for (float speed : {0.0f, 1.0f}) {
        auto* go = dynamic_cast<AnimalFsmStateBearingGoToTargetAndStop*>(
            manager->CreateGoToTargetAndStopState(fsm, "Go", speed));
        ASSERT_NE(go, nullptr);
        EXPECT_FLOAT_EQ(go->paceDistance, 5.0f);
        EXPECT_FLOAT_EQ(go->paceDuration, 0.7f);
        EXPECT_FLOAT_EQ(go->reachRadius, 0.5f);
        EXPECT_FLOAT_EQ(go->turnAngleLimit, 1.2217305f);
        ASSERT_NE(go->paceState, nullptr);
        EXPECT_EQ(go->paceState->request.GetStartedFlag(), 16);
        EXPECT_EQ(go->paceState->request.GetFinishedFlag(), 17);
        EXPECT_FLOAT_EQ(go->paceState->request.GetSettings()[0].value, 0.0f) << "speed ignored";
        // Never added to the scratch machine, so each state is taken down and deleted before the
        // next is made.
        go->Deinitialise();
        delete go;
    }
    auto* waypoints = dynamic_cast<AnimalFsmStateGoToTargetPathfinding*>(
        manager->CreateGoToTargetWaypointsState(fsm, "Walk", 1.0f));
    ASSERT_NE(waypoints, nullptr);
    EXPECT_FLOAT_EQ(waypoints->pathRefresh.GetDuration(), 0.5f);
    EXPECT_STREQ(waypoints->mover->GetName(), "Go To Target Waypoints");
    delete waypoints;
    // A run-to-idle without its sample still leaves an arrival distance.
    put(SquirrelAnimEventHandler::kRunToIdleSample, QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
    auto* unsampled = static_cast<AnimalFsmStateBearingGoToTargetAndStop*>(
        manager->CreateGoToTargetAndStopState(fsm, "Go", 0.0f));
    // All four components are now zero, and the manager's fallback takes the place of a radius of
    // 0.
    EXPECT_FLOAT_EQ(unsampled->reachRadius, SquirrelAiManager::kFallbackReachRadius);
    unsampled->Deinitialise();
    delete unsampled;
    fsm->Destroy();
    // The squirrel outlives the local cache and is still used by TearDown, so it must not keep the
    // pointer.
    squirrel.cache = nullptr;
    cache.Release();
}

TEST_F(SquirrelAiTest, TheAcornIsPushedHarderThanTheOrbFromTheSameOffset)
{
    // Gives null if the slot holds another kind of state, so a wrong index ends the test here.
    auto* drop = dynamic_cast<AnimalFsmStatePerformDropItem*>(Animated()->GetState(SquirrelFsm::kDropItem));
    ASSERT_NE(drop, nullptr);
    const QMP::Vector3 offset = drop->dropState->releaseOffset;
    EXPECT_FLOAT_EQ(offset.x, 0.00524f);
    EXPECT_FLOAT_EQ(offset.y, 0.2452f);
    EXPECT_FLOAT_EQ(offset.z, 0.34485f);
    EXPECT_FLOAT_EQ(drop->dropState->launchStrength, 100.0f);
    auto* composite =
        static_cast<SquirrelFsmStateAnimatedBehaviour*>(manager->machine->GetState(SquirrelFsm::kAnimatedBehaviour));
    // The orb drop is not in the animated behaviour's own tree. It is built on request, so it gets
    // a scratch machine and is released by the test.
    AnimalFsm* scratch = AnimalFsm::Create("Scratch", &squirrel);
    AnimalFsmState* orb = composite->CreateDropXpOrbState(scratch);
    ASSERT_NE(orb->child, nullptr);
    auto* orbDrop = dynamic_cast<AnimalFsmStateDropXpOrbAnimation*>(orb->child->GetState(2));
    ASSERT_NE(orbDrop, nullptr);
    // The offset matches the acorn's while the push is half as strong, 50 against 100.
    EXPECT_FLOAT_EQ(orbDrop->releaseOffset.z, 0.34485f);
    EXPECT_FLOAT_EQ(orbDrop->launchStrength, 50.0f);
    EXPECT_STREQ(orb->child->GetState(1)->GetName(), "Drop Xp Orb Tell");
    orb->Deinitialise();
    delete orb;
    scratch->Destroy();
}

// The chicken's rodeo takes the squirrel along from the animated and the
// physical behaviour; the rider follows the chicken; when the rodeo ends the
// squirrel is curled first.
TEST_F(SquirrelAiTest, TheChickensRodeoTakesTheSquirrelAlongAndReleasesItCurled)
{
    TestAnimal chicken("Chicken");
    chicken.world = &world;
    world.animals.push_back(&chicken);
    // The chicken is reduced to a two-state machine with the state names of the real one, so the
    // test decides when the rodeo begins and ends.
    TestAiManager chickenManager(&chicken);
    chickenManager.machine = AnimalFsm::Create("Chicken", &chicken);
    chickenManager.machine->SetStateCount(2);
    auto* walking = new RecordingState("AnimatedBehaviour", chickenManager.machine, nullptr);
    walking->updateResult = 0;
    chickenManager.machine->AddState(0, walking);
    auto* leading = new RecordingState("PerformRodeoLeading", chickenManager.machine, nullptr);
    leading->updateResult = 0;
    chickenManager.machine->AddState(1, leading);
    // Switches the chicken at once, with one update of its machine, so that the squirrel sees the
    // new state in its own next step.
    const auto chickenTo = [&](int32_t index) {
        chickenManager.machine->RequestState(index, 1);
        chickenManager.machine->Update(0.02f);
    };
    // The chicken starts out walking, so the squirrel can settle in its first state before a rodeo
    // calls it away.
    chickenTo(0);

    // The second pass begins where the first one ended, with the squirrel thrown off, so the hold
    // is set or lifted again before the state is requested.
    for (int32_t from : {SquirrelFsm::kAnimatedBehaviour, SquirrelFsm::kPhysicalBehaviour}) {
        // Held while curled, so that it stays curled.
        if (from == SquirrelFsm::kPhysicalBehaviour)
            manager->BeginInteraction();
        else
            manager->EndInteraction();
        manager->machine->RequestState(from, 1);
        Step();
        EXPECT_STREQ(TopState(), manager->machine->GetState(from)->GetName());
        // Nothing is asked of the squirrel's manager: its machine notices the chicken's state by
        // itself.
        chickenTo(1);
        Step();
        EXPECT_STREQ(TopState(), "PerformRodeoSupporting") << from;
        chicken.characterPosition = QMP::Vector3(1.5f, 0.0f, -2.0f, 1.0f);
        // A quarter turn about y, which makes the chicken face +x.
        chicken.characterOrientation = QMP::Quat(0.0f, 0.70710677f, 0.0f, 0.70710677f);
        // The chicken moves 0.1 before each step, from 1.5 to 1.8, and the squirrel has to be
        // level with it after that same step and not one frame behind.
        for (int i = 0; i < 3; ++i) {
            chicken.characterPosition.x += 0.1f;
            Step();
            EXPECT_FLOAT_EQ(squirrel.characterPosition.x, chicken.characterPosition.x);
            EXPECT_FLOAT_EQ(squirrel.characterPosition.z, -2.0f);
            EXPECT_FLOAT_EQ(squirrel.characterOrientation.y, 0.70710677f);
        }
        EXPECT_FALSE(squirrel.touchable);
        EXPECT_EQ(manager->RequestResourceAction(), 0) << "no drop while riding";
        // Held, so that the curled squirrel stays curled.
        manager->BeginInteraction();
        // The chicken's return to its own behaviour ends the ride, and the squirrel must become
        // touchable again.
        chickenTo(0);
        Step();
        EXPECT_STREQ(TopState(), "PhysicalBehaviour") << "thrown off, curled";
        EXPECT_TRUE(squirrel.touchable);
        ASSERT_FALSE(squirrel.forces.empty());
        // The push goes against the chicken's +x facing, so its x part is negative.
        EXPECT_LT(squirrel.forces.back().x, -50.0f) << "backwards off the chicken's facing (+x)";
    }
    // Destroyed while the local chicken still exists, and the pointer is cleared so that the
    // manager is not left with a dead machine.
    chickenManager.machine->Destroy();
    chickenManager.machine = nullptr;
}

} // namespace
