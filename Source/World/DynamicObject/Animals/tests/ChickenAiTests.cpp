// The chicken's manager and top machine on the scriptable animal and world.

#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmStateAnimation.h"
#include "AI/AnimalPathStates.h"
#include "AI/AnimalTurnStates.h"
#include "AnimNetworkIdsChicken.h"
#include "AnimalTestKit.h"
#include "Chicken/AI/ChickenAiManager.h"
#include "Chicken/AI/ChickenAnimEventHandler.h"
#include "Chicken/AI/ChickenFsm.h"
#include "NameTableDefinition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the real manager and machine of the chicken on a scripted animal and world. Tests ask the
// manager for behaviours, step the machine and read the name of the top state.
class ChickenAiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The world is attached before the manager is created, because creation already starts the
        // sleep timer in it.
        chicken.world = &world;
        world.animals = {&chicken};
        manager = ChickenAiManager::Create(&chicken, settings);
    }
    void TearDown() override
    {
        // The manager is still null if SetUp did not get as far as creating it.
        if (manager)
            manager->Destroy();
    }
    // Gives "none" between states, so a check on a machine with nothing current fails with a
    // readable name instead of a null pointer.
    const char* TopState() const
    {
        const AnimalFsmState* state = manager->machine->GetCurrentState();
        return state ? state->GetName() : "none";
    }

    TestAnimal chicken{"Chicken"};
    TestWorld world;
    ChickenAiManager::Settings settings;
    ChickenAiManager* manager = nullptr;
};

TEST_F(ChickenAiTest, TheMachineHasItsFiveTopStatesAndSevenTransitionsAndStartsWithTheEntrance)
{
    AnimalFsm* fsm = manager->machine;
    // A fatal check, since every line below goes through this pointer.
    ASSERT_NE(fsm, nullptr);
    EXPECT_STREQ(fsm->GetName(), "Chicken");
    ASSERT_EQ(fsm->GetStateCount(), 5u);
    // The order matters: states are requested by index through the ChickenFsm constants, so a
    // state in the wrong slot would be entered under another's name.
    const char* names[] = {"Entrance", "AnimatedBehaviour", "PhysicalBehaviour", "StaticBehaviour",
                           "PerformRodeoLeading"};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(fsm->GetState(i)->GetName(), names[i]);
    EXPECT_EQ(fsm->GetTransitionCount(), 7u);
    fsm->RequestState(ChickenFsm::kEntrance, 1);
    fsm->Update(0.02f);
    EXPECT_STREQ(TopState(), "Entrance");
    const AnimalFsm* animated = fsm->GetState(ChickenFsm::kAnimatedBehaviour)->child;
    ASSERT_NE(animated, nullptr);
    EXPECT_STREQ(animated->GetState(2)->GetName(), "PerformCasualActions");
    EXPECT_STREQ(animated->GetState(3)->GetName(), "PerformSleeping");
    EXPECT_STREQ(animated->GetState(4)->GetName(), "Perform Drop Item");
    EXPECT_STREQ(animated->GetState(5)->GetName(), "Scuttle");
    EXPECT_STREQ(animated->GetState(6)->GetName(), "Poked");
    // The orb drop is offered, not part of the tree.
    auto* composite = static_cast<ChickenFsmStateAnimatedBehaviour*>(fsm->GetState(ChickenFsm::kAnimatedBehaviour));
    // The orb state needs a machine to be created with, but it is not added to it. The test
    // therefore owns the state and has to release it itself.
    AnimalFsm* scratch = AnimalFsm::Create("Scratch", &chicken);
    AnimalFsmState* orb = composite->CreateDropXpOrbState(scratch);
    ASSERT_NE(orb->child, nullptr);
    EXPECT_STREQ(orb->child->GetState(2)->GetName(), "DropXpOrb");
    // Deinitialise comes before the delete, and the scratch machine goes last because the state
    // was made for it.
    orb->Deinitialise();
    delete orb;
    scratch->Destroy();
}

// Deed and rodeo cooldowns run from the start (120 s, 300 s); the rodeo's
// duration waits for the rodeo; the sleep timer is started once.
TEST_F(ChickenAiTest, InitialiseStartsTheCooldownsAndTheSleepTimerOnce)
{
    // The timers are looked up by the hash of their name, so a renamed record shows up here as a
    // null pointer.
    const IntervalTimer* deed = manager->FindBehaviourRecord(TavHashId("PerformRandomDeedCooldown"));
    const IntervalTimer* rodeo = manager->FindBehaviourRecord(TavHashId("PerformRodeoCooldown"));
    const IntervalTimer* duration = manager->FindBehaviourRecord(TavHashId("PerformRodeoDuration"));
    ASSERT_TRUE(deed && rodeo && duration);
    EXPECT_TRUE(deed->IsRunning());
    EXPECT_FLOAT_EQ(deed->GetDuration(), 120.0f);
    EXPECT_TRUE(rodeo->IsRunning());
    EXPECT_FLOAT_EQ(rodeo->GetDuration(), 300.0f);
    EXPECT_FALSE(duration->IsRunning());
    EXPECT_FLOAT_EQ(duration->GetDuration(), 10.0f);
    // Comparing the whole list shows at once that one timer was started, with which name and which
    // length.
    EXPECT_EQ(world.startedTimers, std::vector<std::string>{"3:Chicken sleep:1800"});
    // From here the scripted world reports a timer of this name. A second start must notice it,
    // answer -1 and leave the list as it was.
    world.timerName = "Chicken sleep";
    EXPECT_EQ(manager->StartBehaviourTimer(), -1) << "it runs already";
    EXPECT_EQ(world.startedTimers.size(), 1u);
    TavStringT name;
    manager->GetBehaviourTimerName(&name);
    EXPECT_STREQ(name.CStr(), "Chicken sleep");
}

TEST_F(ChickenAiTest, TheStaticBehaviourIsAskedOnlyFromTheAnimatedAndBlocksThePhysical)
{
    AnimalFsm* fsm = manager->machine;
    fsm->RequestState(ChickenFsm::kEntrance, 1);
    fsm->Update(0.02f);
    // Zero means the request was refused. An accepted request gives a nonzero result, and the
    // tests step the machine once before they read the new state.
    EXPECT_EQ(manager->RequestStaticBehaviour(), 0) << "from the entrance";
    EXPECT_NE(manager->RequestAnimatedBehaviour(), 0);
    fsm->Update(0.02f);
    ASSERT_STREQ(TopState(), "AnimatedBehaviour");
    EXPECT_NE(manager->RequestStaticBehaviour(), 0);
    fsm->Update(0.02f);
    ASSERT_STREQ(TopState(), "StaticBehaviour");
    EXPECT_EQ(manager->RequestPhysicalBehaviourUnlessStatic(), 0);
    // Stepping after the refusal shows that nothing was queued behind the zero result.
    fsm->Update(0.02f);
    EXPECT_STREQ(TopState(), "StaticBehaviour");
    // The plain request takes no notice of the static behaviour; just the "UnlessStatic" form is
    // held back by it.
    EXPECT_NE(manager->RequestPhysicalBehaviour(), 0);
    fsm->Update(0.02f);
    EXPECT_STREQ(TopState(), "PhysicalBehaviour");
}

// Walking (0) and running (1) take their stride from the walk's and the
// run's samples, the stop from the walk-to-idle.
TEST_F(ChickenAiTest, TheGoToSpeedBlendsTheWalkAndRunSamples)
{
    AnimTesting::NameTableDefinitionSettings names;
    names.nodeCount = 82;
    AnimTesting::NameTableDefinition definition(names);
    ChickenAnimEventHandler cache;
    cache.Initialise(definition.get());
    // The definition holds no clips, so the cache's samples would all be zero. The test writes the
    // stride lengths and times straight into them.
    const auto put = [&](uint32_t sample, float z, float time) {
        AnimNetworkCache::JointSample* s = cache.GetJointSample(sample);
        s->position = QMP::Vector3(0.0f, 0.0f, z, 0.0f);
        s->time = time;
    };
    // The stride lies along z alone here, so its length equals the z value.
    put(ChickenAnimEventHandler::kWalkSample, 0.4f, 1.0f);
    put(ChickenAnimEventHandler::kRunSample, 1.2f, 0.6f);
    put(ChickenAnimEventHandler::kWalkToIdleSample, 0.25f, 0.5f);
    // The states read their stride through the animal, so the cache must be attached before they
    // are created.
    chicken.cache = &cache;
    // Speed 0.5 is halfway between the samples: (0.4 + 1.2) / 2 = 0.8 for the distance and (1.0 +
    // 0.6) / 2 = 0.8 for the time.
    struct Case {
        float speed, distance, time;
    } cases[] = {{0.0f, 0.4f, 1.0f}, {1.0f, 1.2f, 0.6f}, {0.5f, 0.8f, 0.8f}};
    AnimalFsm* fsm = AnimalFsm::Create("Scratch", &chicken);
    for (const Case& c : cases) {
        auto* go = static_cast<AnimalFsmStateTurnGoToTargetAndStop*>(
            manager->CreateGoToTargetAndStopState(fsm, "Go", c.speed));
        EXPECT_FLOAT_EQ(go->paceDistance, c.distance) << c.speed;
        EXPECT_FLOAT_EQ(go->paceDuration, c.time) << c.speed;
        // The stopping distance does not depend on the speed; it is the walk-to-idle's 0.25 in
        // each of the three cases.
        EXPECT_FLOAT_EQ(go->reachRadius, 0.25f);
        EXPECT_FLOAT_EQ(go->turnAngleLimit, 1.22173f);
        // The same speed is handed to the network as the request's first setting, so the blended
        // clip and the computed stride agree.
        EXPECT_FLOAT_EQ(go->paceState->request.GetSettings()[0].value, c.speed);
        // The state was never added to the scratch machine, so it is released by hand before the
        // next case makes its own.
        go->Deinitialise();
        delete go;
    }
    // A dynamic cast, so that a manager that builds another kind of state gives null and stops at
    // the check below.
    auto* waypoints = dynamic_cast<AnimalFsmStateGoToTargetPathfinding*>(
        manager->CreateGoToTargetWaypointsState(fsm, "Walk", 0.0f));
    ASSERT_NE(waypoints, nullptr);
    EXPECT_FLOAT_EQ(waypoints->pathRefresh.GetDuration(), 0.5f);
    EXPECT_STREQ(waypoints->mover->GetName(), "Go To Target Waypoints");
    delete waypoints;
    // A walk-to-idle without its sample still leaves an arrival distance.
    put(ChickenAnimEventHandler::kWalkToIdleSample, 0.0f, 0.0f);
    auto* unsampled = static_cast<AnimalFsmStateTurnGoToTargetAndStop*>(
        manager->CreateGoToTargetAndStopState(fsm, "Go", 0.0f));
    // A zero sample would give a radius of 0, which a pacing animal would hardly ever hit; the
    // manager puts its fallback in its place.
    EXPECT_FLOAT_EQ(unsampled->reachRadius, ChickenAiManager::kFallbackReachRadius);
    unsampled->Deinitialise();
    delete unsampled;
    fsm->Destroy();
    // The cache is local but the chicken lives until after TearDown, so the pointer is cleared
    // before the cache goes.
    chicken.cache = nullptr;
    cache.Release();
}

// The shared states ask for the ids the loaded network gives the chicken's
// requests, not the ids there were before it was bound.
TEST_F(ChickenAiTest, TheSharedStatesAskForTheRequestIdsOfTheLoadedNetwork)
{
    AnimTesting::NameTableDefinitionSettings names;
    names.nodeCount = 82;
    // Ids chosen by the test. Finding 7, 11 and 12 in the requests later on proves that they came
    // from this definition.
    names.messageNames = std::vector<KinetraTools::StringEntry>{{7, "Idle"}, {11, "TurnLeft"}, {12, "TurnRight"}};
    AnimTesting::NameTableDefinition definition(names);
    ChickenAnimEventHandler cache;
    // Initialise binds the identifiers to the definition, so it has to run before any state is
    // created from them.
    cache.Initialise(definition.get());
    EXPECT_EQ(ChickenAiManager::IdleRequest().GetRequest(), 7);
    AnimalFsm* fsm = AnimalFsm::Create("Scratch", &chicken);
    fsm->SetStateCount(2);
    auto* stop = static_cast<AnimalFsmStateAnimation*>(manager->CreateAnimationState(fsm, "Stop"));
    // These states are added to the machine, unlike the single ones in the speed test, and are not
    // deleted by the test.
    fsm->AddState(0, stop);
    auto* turn = static_cast<AnimalFsmStateTurnToTarget*>(manager->CreateTurnToTargetState(fsm, "Turn"));
    fsm->AddState(1, turn);
    EXPECT_EQ(stop->request.GetRequest(), 7);
    // Both children are checked before use, because the lines below read their requests directly.
    ASSERT_NE(turn->leftState, nullptr);
    ASSERT_NE(turn->rightState, nullptr);
    EXPECT_EQ(turn->leftState->request.GetRequest(), 11);
    // Besides the id, the left and right turns must carry their own flags; a swapped pair would
    // wait for the other turn's clip.
    EXPECT_EQ(turn->leftState->request.GetStartedFlag(), static_cast<int32_t>(ChickenAnimEventHandler::kTurnLeftBegin));
    EXPECT_EQ(turn->rightState->request.GetRequest(), 12);
    EXPECT_EQ(turn->rightState->request.GetFinishedFlag(), static_cast<int32_t>(ChickenAnimEventHandler::kTurnRightEnd));
    fsm->Destroy();
    cache.Release();
    // The bound ids are shared by the whole process and outlive the cache. Letting them go keeps
    // them out of later tests, and the idle request then reads -1 again.
    AnimNetworkIds::UnbindChicken();
    EXPECT_EQ(ChickenAiManager::IdleRequest().GetRequest(), -1);
}

// No rodeo while either animal can be seen, nor before the cooldown; then
// the rodeo, which a disturbance of the chicken ends.
TEST_F(ChickenAiTest, TheRodeoStartsOnlyOffScreenAfterItsCooldownWithTheSquirrelAnimated)
{
    TestAnimal squirrel("Squirrel");
    squirrel.world = &world;
    world.animals.push_back(&squirrel);
    // The squirrel gets a bare manager and a one-state machine. The chicken's rule needs to see
    // just that the squirrel is in its animated behaviour, so the real squirrel machine is not
    // involved.
    TestAiManager squirrelManager(&squirrel);
    squirrelManager.machine = AnimalFsm::Create("Squirrel", &squirrel);
    squirrelManager.machine->SetStateCount(1);
    auto* behaving = new RecordingState("AnimatedBehaviour", squirrelManager.machine, nullptr);
    behaving->updateResult = 0;
    squirrelManager.machine->AddState(0, behaving);
    squirrelManager.machine->RequestState(0, 1);
    squirrelManager.machine->Update(0.02f);

    AnimalFsm* fsm = manager->machine;
    manager->RequestAnimatedBehaviour();
    fsm->Update(0.02f);
    ASSERT_STREQ(TopState(), "AnimatedBehaviour");
    world.hasCamera = true;
    // View class 1 counts as out of sight, so in this first step the running cooldown is the one
    // thing that holds the rodeo back.
    world.viewClass = 1;
    fsm->Update(0.02f);
    EXPECT_STREQ(TopState(), "AnimatedBehaviour") << "the rodeo cooldown runs";
    // Moves the cooldown straight through its 300 s; stepping there by 0.02 s would take 15000
    // updates.
    manager->FindBehaviourRecord(TavHashId("PerformRodeoCooldown"))->Update(300.0f);
    // Now the cooldown is over and the view is what blocks. Changing one condition at a time shows
    // that each of them is needed.
    world.viewClass = 2;
    fsm->Update(0.02f);
    EXPECT_STREQ(TopState(), "AnimatedBehaviour") << "in view";
    world.viewClass = 1;
    fsm->Update(0.02f);
    EXPECT_STREQ(TopState(), "PerformRodeoLeading");
    // The view was asked about with a field of view widened by a tenth, so an animal just outside
    // the picture still counts as seen.
    EXPECT_FLOAT_EQ(world.lastFieldOfViewFactor, 1.1f);
    EXPECT_FALSE(chicken.touchable);
    chicken.flags[0] = 0;
    // The touch goes in through the manager, and the next update has to end the rodeo in favour of
    // the physical behaviour.
    manager->BeginInteraction();
    fsm->Update(0.02f);
    EXPECT_STREQ(TopState(), "PhysicalBehaviour") << "touched";
    // The rodeo made the chicken untouchable; leaving it by a disturbance must undo that as well.
    EXPECT_TRUE(chicken.touchable);
    // The machine is destroyed while the squirrel it was made for still exists, and the manager's
    // pointer is cleared so that it does not dangle.
    squirrelManager.machine->Destroy();
    squirrelManager.machine = nullptr;
}

TEST_F(ChickenAiTest, TheSleepingChickenClosesItsEyesOnlyWhenTheModelHasBothEyes)
{
    AnimalFsm* fsm = AnimalFsm::Create("Scratch", &chicken);
    // The second state is there to be switched to: requesting it makes the sleep state run its
    // exit.
    fsm->SetStateCount(2);
    auto* sleep = AnimalFsmStateSleepAnimation::Create("Sleep", fsm, ChickenAiManager::GetSpecies());
    // A request that plays until flag 2 shows (the names are not bound here).
    sleep->request = MakeRequest(50, 1, 2);
    fsm->AddState(0, sleep);
    fsm->AddState(1, AnimalFsmState::Create("Awake", fsm));
    chicken.textures = {"TD_CHICKEN_EYEOPEN"};
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    EXPECT_TRUE(chicken.substitutions.empty()) << "no closed eye: nothing substituted";
    // Sleep is left and entered again because the textures are looked at on entry; adding the
    // closed eye to a running sleep would not test that.
    fsm->RequestState(1, 1);
    fsm->Update(0.1f);
    chicken.textures = {"TD_CHICKEN_EYEOPEN", "TD_CHICKEN_EYECLOSED"};
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    // An entry reads "replaced>replacement": the open eye is drawn with the closed one.
    EXPECT_EQ(chicken.substitutions, std::vector<std::string>{"TD_CHICKEN_EYEOPEN>TD_CHICKEN_EYECLOSED"});
    fsm->RequestState(1, 1);
    fsm->Update(0.1f);
    EXPECT_TRUE(chicken.substitutions.empty()) << "awake: the eyes open";
    fsm->Destroy();
}

} // namespace
