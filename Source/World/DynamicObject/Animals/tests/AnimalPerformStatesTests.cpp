#include "AI/AnimalAiManager.h"
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmStateGoToTarget.h"
#include "AI/AnimalFsmStates.h"
#include "AI/AnimalPerformStates.h"
#include "AnimalTestKit.h"
#include "Scene/Volumes/TargetVolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

namespace {

// Walks and turns that end at once, and a count of the sleep timers started.
class QuickManager : public TestAiManager {
public:
    using TestAiManager::TestAiManager;
    // A go-to without a walker finishes at once.
    AnimalFsmState* CreateGoToTargetWaypointsState(AnimalFsm* machine, const char* name, float) override
    {
        return new AnimalFsmStateGoToTarget(name, machine);
    }
    int32_t StartBehaviourTimer() override
    {
        ++sleepTimersStarted;
        return 1;
    }
    int sleepTimersStarted = 0;
};

class TestSleeping : public AnimalFsmStatePerformSleeping {
public:
    using AnimalFsmStatePerformSleeping::AnimalFsmStatePerformSleeping;
    AnimalFsmState* CreateSleepState(AnimalFsm* machine, const char* name) override
    {
        auto* state = new RecordingState(name, machine, nullptr);
        state->updateResult = 0;
        return state;
    }
};

class AnimalPerformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        animal.world = &world;
        world.animals = {&animal};
        manager = new QuickManager(&animal);
        fsm = AnimalFsm::Create("Top", &animal);
        fsm->SetStateCount(2);
        fsm->AddState(1, AnimalFsmStates::CreatePlainState("Elsewhere", fsm));
    }
    void TearDown() override
    {
        fsm->Destroy();
        manager->Destroy();
    }
    std::string Current(const AnimalFsmState* composite) const
    {
        const AnimalFsmState* state = composite->child ? composite->child->GetCurrentState() : nullptr;
        return state ? state->GetName() : "none";
    }

    TestAnimal animal;
    TestWorld world;
    QuickManager* manager = nullptr;
    AnimalFsm* fsm = nullptr;
};

// Walk, 12-15 s of random actions, walk again, as long as it runs.
TEST_F(AnimalPerformTest, RandomActionsAlternateWalkAndActionsOfTwelveToFifteenSeconds)
{
    std::unique_ptr<TargetVolume> shared(TargetVolume::Create());
    manager->sharedVolume = shared.get();
    auto* actions = AnimalFsmStatePerformRandomActions::Create(fsm);
    fsm->AddState(0, actions);
    ASSERT_EQ(actions->child->GetStateCount(), 2u);
    AnimalFsmState* walk = actions->child->GetState(0);
    AnimalFsmState* random = actions->child->GetState(1);
    EXPECT_STREQ(walk->GetName(), "Go To Random Target");
    EXPECT_STREQ(random->GetName(), "Random Action");
    EXPECT_EQ(walk->loopSound, TavHashId("StateActionGoToTarget"));
    EXPECT_EQ(random->enterSound, TavHashId("StateActionIdle"));
    for (int i = 0; i < 20; ++i) {
        random->timer.Restart();
        EXPECT_GE(random->timer.GetDuration(), 12.0f);
        EXPECT_LE(random->timer.GetDuration(), 15.0f);
    }
    fsm->RequestState(0, 1);
    for (int i = 0; i < 200; ++i)
        fsm->Update(0.1f);
    // 20 s in: the walk here ends at once, so the actions were entered
    // again after their first 12-15 s.
    EXPECT_EQ(Current(actions), "Random Action");
    EXPECT_LT(random->timer.GetElapsed(), 8.1f);
    EXPECT_EQ(fsm->GetCurrentState(), actions) << "it never ends by itself";
}

TEST_F(AnimalPerformTest, ARandomDeedRestartsItsCooldownAsItEnds)
{
    auto* deed = new AnimalFsmStatePerformRandomDeed(fsm);
    fsm->AddState(0, deed);
    IntervalTimer* cooldown = manager->GetTimer(TavHashId("PerformRandomDeedCooldown"));
    cooldown->SetDuration(120.0f);
    cooldown->Start();
    cooldown->Update(130.0f);
    ASSERT_TRUE(cooldown->HasElapsed());
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    fsm->RequestState(1, 1);
    fsm->Update(0.1f);
    EXPECT_FALSE(cooldown->HasElapsed());
    EXPECT_TRUE(cooldown->IsRunning());
}

// Only a full ten-minute sleep starts the species' sleep timer.
TEST_F(AnimalPerformTest, ASleepCutAt599SecondsStartsNoSleepTimerAndOneOf600Does)
{
    auto* sleeping = new TestSleeping(fsm);
    sleeping->Initialise();
    fsm->AddState(0, sleeping);
    for (const float slept : {599.0f, 600.0f}) {
        manager->sleepTimersStarted = 0;
        fsm->RequestState(0, 1);
        for (int i = 0; i < 5 && Current(sleeping) != "Sleep"; ++i)
            fsm->Update(0.5f);
        ASSERT_EQ(Current(sleeping), "Sleep");
        fsm->Update(0.0f);
        for (float t = 0.0f; t + 0.5f <= slept; t += 0.5f)
            fsm->Update(0.5f);
        fsm->RequestState(1, 1);
        fsm->Update(0.0f);
        EXPECT_EQ(manager->sleepTimersStarted, slept >= 600.0f ? 1 : 0) << slept;
        EXPECT_FALSE(sleeping->sleepTimer.IsRunning());
    }
}

TEST_F(AnimalPerformTest, TheRodeoTakesBothAnimalsOutOfReachAndRestartsItsCooldown)
{
    TestAnimal squirrel("Squirrel");
    squirrel.world = &world;
    world.animals.push_back(&squirrel);
    auto* rodeo = AnimalFsmStatePerformRodeo::Create(fsm);
    AnimalFsmStatePerformRodeo::SetMainState(rodeo, AnimalFsmStates::CreateWaitFramesState("Ride", rodeo->child, 3),
                                             TavHashId("Squirrel"));
    fsm->AddState(0, rodeo);
    EXPECT_STREQ(rodeo->child->GetState(1)->GetName(), "Pause");
    // Both records first: a record's timer moves when another is added.
    manager->GetTimer(TavHashId("PerformRodeoDuration"));
    manager->GetTimer(TavHashId("PerformRodeoCooldown"));
    IntervalTimer* duration = manager->FindBehaviourRecord(TavHashId("PerformRodeoDuration"));
    IntervalTimer* cooldown = manager->FindBehaviourRecord(TavHashId("PerformRodeoCooldown"));
    cooldown->SetDuration(300.0f);
    cooldown->Start();
    cooldown->Update(301.0f);
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    EXPECT_FALSE(animal.touchable);
    EXPECT_EQ(animal.networkResets, 1);
    EXPECT_EQ(squirrel.networkResets, 1);
    EXPECT_TRUE(duration->IsRunning());
    for (int i = 0; i < 10; ++i)
        fsm->Update(0.1f);
    EXPECT_EQ(fsm->GetCurrentState(), rodeo) << "ride and pause loop";
    fsm->RequestState(1, 1);
    fsm->Update(0.1f);
    EXPECT_TRUE(animal.touchable);
    EXPECT_FALSE(duration->IsRunning());
    EXPECT_FALSE(cooldown->HasElapsed()) << "the cooldown starts again";
}

// The rider is thrown off with 100 opposite the leader's facing. It rides
// with no physics of its own (inside its mount's body it would touch it),
// and has it back before the throw.
TEST_F(AnimalPerformTest, TheSupporterRidesAtTheLeadersPoseAndIsThrownOffBackwards)
{
    TestAnimal chicken("Chicken");
    chicken.world = &world;
    world.animals.push_back(&chicken);
    chicken.characterPosition = QMP::Vector3(2.0f, 0.0f, 3.0f, 1.0f);
    chicken.characterOrientation.setYRotation(static_cast<float>(M_PI / 2));
    auto* support = AnimalFsmStatePerformRodeoSupporting::Create(fsm);
    support->leader = TavHashId("Chicken");
    fsm->AddState(0, support);
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    EXPECT_FALSE(animal.touchable);
    EXPECT_FALSE(animal.inPhysicsScene);
    EXPECT_FLOAT_EQ(animal.characterPosition.x, 2.0f);
    EXPECT_FLOAT_EQ(animal.rootPosition.z, 3.0f);
    fsm->RequestState(1, 1);
    fsm->Update(0.1f);
    EXPECT_TRUE(animal.touchable);
    EXPECT_TRUE(animal.inPhysicsScene);
    ASSERT_EQ(animal.forces.size(), 1u);
    EXPECT_NEAR(animal.forces[0].x, -100.0f, 1e-3f);
    EXPECT_NEAR(animal.forces[0].z, 0.0f, 1e-3f);
}

// Four stand points 20 degrees off the z axis around the viewed zone.
TEST_F(AnimalPerformTest, TrainingStandsTwentyDegreesOffTheZAxisBesideTheZone)
{
    world.hasZone = true;
    world.zoneCentre = QMP::Vector3(4.0f, 0.0f, -2.0f);
    world.zoneRadius = 1.5f;
    auto* training = AnimalFsmStatePerformTraining::Create("Train Along", fsm, MakeRequest(60, -1, -1));
    auto* goTo = static_cast<AnimalFsmStateGoToTarget*>(training->goTo);
    fsm->AddState(0, training);
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < 64; ++i) {
        training->Enter(nullptr);
        const QMP::Vector3 d = training->standDirection;
        EXPECT_FLOAT_EQ(std::fabs(d.x), 0.34202003f);
        EXPECT_FLOAT_EQ(d.y, 0.0f);
        EXPECT_FLOAT_EQ(std::fabs(d.z), 0.9396927f);
        EXPECT_FLOAT_EQ(goTo->target.x, 4.0f + 1.5f * d.x);
        EXPECT_FLOAT_EQ(goTo->target.z, -2.0f + 1.5f * d.z);
        seen.insert({d.x > 0.0f ? 1 : -1, d.z > 0.0f ? 1 : -1});
        training->Exit(nullptr);
        EXPECT_FALSE(AnimalIsPointSet(training->standDirection));
    }
    EXPECT_EQ(seen.size(), 4u) << "each of the four directions is drawn";
}

// Training cut at 9.9 s leaves the cooldown; 10 s restarts it.
TEST_F(AnimalPerformTest, OnlyTenSecondsOfTrainingRestartTheTrainingCooldown)
{
    TestEntity player;
    world.character = &player;
    auto* training = AnimalFsmStatePerformTraining::Create("Train Along", fsm, MakeRequest(60, 1, 2));
    fsm->AddState(0, training);
    manager->GetTimer(TavHashId("PerformTrainingCooldown"))->SetDuration(60.0f);
    for (const float trained : {9.9f, 10.0f}) {
        IntervalTimer* cooldown = manager->FindBehaviourRecord(TavHashId("PerformTrainingCooldown"));
        cooldown->Start();
        cooldown->Update(100.0f);
        fsm->RequestState(0, 1);
        for (int i = 0; i < 5 && training->child->GetCurrentState() != training->train; ++i)
            fsm->Update(0.0f);
        ASSERT_EQ(training->child->GetCurrentState(), training->train);
        fsm->Update(0.0f);
        for (float t = 0.0f; t + 0.05f <= trained + 1e-4f; t += 0.05f)
            fsm->Update(0.05f);
        fsm->RequestState(1, 1);
        fsm->Update(0.0f);
        EXPECT_EQ(cooldown->HasElapsed(), trained < 10.0f) << trained;
    }
}

// The offer ends at once when the last "OfferItem" object is gone.
TEST_F(AnimalPerformTest, AnOfferEndsWhenNoObjectTakesOffersAnyMore)
{
    TestEntity bowl;
    bowl.labels = {TavHashId("OfferItem")};
    bowl.position = QMP::Vector3(3.0f, 0.0f, 0.0f);
    bowl.boundsCentre = QMP::Vector3(3.0f, 0.2f, 0.0f);
    TestEntity far;
    far.labels = {TavHashId("OfferItem")};
    far.position = QMP::Vector3(30.0f, 0.0f, 0.0f);
    world.entities = {&far, &bowl};
    auto* offer = AnimalFsmStatePerformOfferItem::Create("Offer", fsm, MakeRequest(61, -1, -1));
    EXPECT_EQ(offer->FindOfferTarget(), &bowl);
    bowl.destroyed = true;
    EXPECT_EQ(offer->FindOfferTarget(), &far);
    world.entities.clear();
    fsm->AddState(0, offer);
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    EXPECT_NE(fsm->GetCurrentState(), offer) << "nothing to offer to";
}

// The offer's walk ends beside the item, not in it: out from the item's box
// on the side the animal came from, by the animal's half-width and the
// gap. The side stays the one it set off from while it walks round.
TEST_F(AnimalPerformTest, AnOfferIsWalkedUpToBesideTheItemOnTheAnimalsSide)
{
    TestEntity bag;
    bag.labels = {TavHashId("OfferItem")};
    bag.position = QMP::Vector3(2.0f, 0.0f, 1.0f);
    bag.boundsCentre = QMP::Vector3(2.0f, 0.5f, 1.0f);
    bag.boundsSize = QMP::Vector3(0.6f, 1.0f, 0.4f);
    world.entities = {&bag};
    animal.boundsSize = QMP::Vector3(0.2f, 0.3f, 0.2f);
    constexpr float kOut = 0.1f + AnimalFsmStatePerformOfferItem::kStandGap; // the animal's half-width and the gap
    const struct {
        const char* name;
        QMP::Vector3 from;
        float x;
        float z;
    } cases[] = {
        {"from +x", QMP::Vector3(5.0f, 0.0f, 1.0f), 2.0f + 0.3f + kOut, 1.0f},
        {"from -z", QMP::Vector3(2.0f, 0.0f, -3.0f), 2.0f, 1.0f - 0.2f - kOut},
        // Diagonally, the box's nearer long side is met first: 0.2 m out in
        // z at 45 degrees is 0.283 m along the way.
        {"from -x +z", QMP::Vector3(-1.0f, 0.0f, 4.0f), 2.0f - (0.2828427f + kOut) * 0.7071068f,
         1.0f + (0.2828427f + kOut) * 0.7071068f},
        {"on its centre", QMP::Vector3(2.0f, 0.0f, 1.0f), 2.0f, 1.0f + 0.2f + kOut},
    };
    auto* offer = AnimalFsmStatePerformOfferItem::Create("Offer", fsm, MakeRequest(61, -1, -1));
    fsm->AddState(0, offer);
    auto* walk = dynamic_cast<AnimalFsmStateGoToTarget*>(offer->goTo);
    ASSERT_NE(walk, nullptr);
    // Entering aims from where the animal stands.
    animal.rootPosition = QMP::Vector3(5.0f, 0.0f, 1.0f);
    offer->standDirection = QMP::Vector3(0.0f, 0.0f, -1.0f, 0.0f); // a finished offer's side
    offer->Enter(nullptr);
    EXPECT_NEAR(offer->standDirection.x, 1.0f, 1e-4f) << "not the side it comes from";
    offer->Exit(nullptr);
    EXPECT_FALSE(AnimalIsPointSet(offer->standDirection));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        animal.rootPosition = c.from;
        offer->standDirection = AnimalUnsetPoint(); // as a new offer begins
        offer->Aim(&bag);
        EXPECT_NEAR(walk->target.x, c.x, 1e-4f);
        EXPECT_NEAR(walk->target.z, c.z, 1e-4f);
    }
    // Walked round to the far side, the stand point is still on the side it
    // set off from (no walk back and forth round the item).
    animal.rootPosition = QMP::Vector3(5.0f, 0.0f, 1.0f);
    offer->standDirection = AnimalUnsetPoint();
    offer->Aim(&bag);
    animal.rootPosition = QMP::Vector3(1.0f, 0.0f, 1.0f);
    offer->Aim(&bag);
    EXPECT_NEAR(walk->target.x, 2.0f + 0.3f + kOut, 1e-4f);
}

} // namespace
