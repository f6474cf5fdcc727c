/*
 * Checks the conditions that hold back a machine's transitions, one kind of rule at a time. The
 * fixture joins two plain states with one transition; a test links a rule to it, changes the
 * animal, its manager or the world, and asks whether the transition would pass, without stepping
 * that machine. Because a transition passes when all its rules do, a test that moves on to another
 * kind of rule first calls DeleteRules.
 */
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmStateTransitionRules.h"
#include "AI/AnimalFsmStates.h"
#include "AnimalTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class AnimalRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        animal.world = &world;
        world.animals = {&animal};
        manager = new TestAiManager(&animal);
        fsm = AnimalFsm::Create("Top", &animal);
        fsm->SetStateCount(2);
        fsm->AddState(0, AnimalFsmStates::CreatePlainState("A", fsm));
        fsm->AddState(1, AnimalFsmStates::CreatePlainState("B", fsm));
        transition = FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false);
        fsm->AddTransition(fsm->GetState(0), fsm->GetState(1), transition);
    }
    void TearDown() override
    {
        // The machine goes first and takes the transition and its linked rules with it, while the
        // manager still exists.
        fsm->Destroy();
        manager->Destroy();
    }
    // Hands the rule to the transition, which deletes it later, and returns it with its own type
    // so that a test can change its fields between checks. The pointer is no longer valid after
    // DeleteRules.
    template <typename Rule>
    Rule* Link(Rule* rule)
    {
        transition->AddRule(rule);
        return rule;
    }
    bool Passes() { return transition->AllRulesPass(); }

    TestAnimal animal;
    TestWorld world;
    TestAiManager* manager = nullptr;
    AnimalFsm* fsm = nullptr;
    FsmStateTransition* transition = nullptr;
};

TEST_F(AnimalRulesTest, ExpectedZeroNegatesAlsoForAMissingSubject)
{
    auto* rule = Link(AnimalFsmStateTransitionRuleConfused::Create());
    EXPECT_EQ(rule->expected, 1);
    EXPECT_FALSE(Passes());
    manager->confused = 1;
    EXPECT_TRUE(Passes());
    rule->expected = 0;
    EXPECT_FALSE(Passes());
    manager->confused = 0;
    EXPECT_TRUE(Passes());
    // No animal has this name. A missing subject counts as not confused, so the rule holds when 0
    // is expected and fails when 1 is.
    rule->subject = TavHashId("Nobody");
    EXPECT_TRUE(Passes());
    rule->expected = 1;
    EXPECT_FALSE(Passes());
}

TEST_F(AnimalRulesTest, FurtherSubjectsMustAllExistAndPass)
{
    TestAnimal squirrel("Squirrel");
    squirrel.world = &world;
    TestAiManager squirrelManager(&squirrel);
    world.animals.push_back(&squirrel);
    auto* rule = Link(AnimalFsmStateTransitionRuleConfused::Create());
    manager->confused = 1;
    // The rule's own animal is already confused; a further subject must be confused too, so the
    // result now depends on the squirrel.
    rule->AddSubject(TavHashId("Squirrel"));
    EXPECT_FALSE(Passes());
    squirrelManager.confused = 1;
    EXPECT_TRUE(Passes());
    rule->AddSubject(TavHashId("Missing"));
    EXPECT_FALSE(Passes());
    // The first subject named by key.
    rule->furtherSubjects.Clear();
    // A key replaces the animal itself as first subject. Its own value is set to 0 to show that it
    // is no longer read, while the squirrel's is still 1.
    rule->subject = TavHashId("Squirrel");
    manager->confused = 0;
    EXPECT_TRUE(Passes());
}

TEST_F(AnimalRulesTest, ReachedTargetIgnoresHeight)
{
    auto* rule = Link(AnimalFsmStateTransitionRuleReachedTarget::Create());
    const float nan = std::nanf("");
    // The horizontal distance must be strictly below the radius: 0.5 m away and 5 m up holds for
    // radius 1, but 1 m away does not. A NaN target fails for a radius of 9 because comparisons
    // with NaN are false.
    struct Case {
        QMP::Vector3 target;
        float radius;
        bool holds;
    } cases[] = {
        {{0.5f, 5.0f, 0.0f}, 1.0f, true},  {{0.0f, -5.0f, 0.3f}, 0.5f, true}, {{1.0f, 0.0f, 0.0f}, 1.0f, false},
        {{0.0f, 0.0f, 0.0f}, 0.0f, false}, {{nan, nan, nan, nan}, 9.0f, false},
    };
    for (const Case& c : cases) {
        rule->target = c.target;
        rule->radius = c.radius;
        EXPECT_EQ(Passes(), c.holds) << c.target.x << " " << c.target.z << " r " << c.radius;
    }
}

TEST_F(AnimalRulesTest, TargetAngleIsHalfPiForUnsetOrVerticalTargets)
{
    const float pi = 3.14159265f;
    // The angle is unsigned and ignores height: (0, 1, 3) counts as straight ahead. Where there is
    // no horizontal direction, π/2 is the answer.
    struct Case {
        QMP::Vector3 target;
        float angle;
    } cases[] = {{AnimalUnsetPoint(), pi / 2}, {{0.0f, 4.0f, 0.0f}, pi / 2}, {{0.0f, 1.0f, 3.0f}, 0.0f},
                 {{2.0f, 0.0f, 0.0f}, pi / 2}, {{0.0f, 0.0f, -2.0f}, pi}};
    for (const Case& c : cases)
        EXPECT_NEAR(AnimalFsmStateTransitionRuleTargetAngle::AngleTo(&animal, c.target), c.angle, 1e-5f) << c.target.x;
    auto* rule = Link(AnimalFsmStateTransitionRuleTargetAngle::Create());
    EXPECT_TRUE(Passes()); // unset: π/2 > 0
    // The rule's angle starts at 0 and must be exceeded, so a target dead ahead fails, while (0.1,
    // 0, 3) is about 0.033 rad off and passes until the limit becomes 0.5.
    rule->target = QMP::Vector3(0.0f, 0.0f, 3.0f);
    EXPECT_FALSE(Passes());
    rule->target = QMP::Vector3(0.1f, 0.0f, 3.0f);
    EXPECT_TRUE(Passes());
    rule->angle = 0.5f;
    EXPECT_FALSE(Passes());
}

TEST_F(AnimalRulesTest, CooldownStartedOnlyWaitsForTheTimer)
{
    auto* rule = Link(AnimalFsmStateTransitionRules::CreateRule9(TavHashId("PerformTrainingCooldown")));
    EXPECT_FALSE(Passes()); // no record
    IntervalTimer* timer = manager->AddBehaviourTimer(TavHashId("PerformTrainingCooldown"));
    timer->SetDuration(2.0f);
    EXPECT_TRUE(Passes()); // never started
    // With this set, a timer that was not started no longer counts as run out.
    rule->startedOnly = 1;
    EXPECT_FALSE(Passes());
    // While the timer runs, the rule fails under either setting. After 1 s of the 2 s it still
    // fails, and reaching 2 s exactly is enough.
    timer->Start();
    rule->startedOnly = 0;
    EXPECT_FALSE(Passes());
    rule->startedOnly = 1;
    manager->Update(1.0f);
    EXPECT_FALSE(Passes());
    manager->Update(1.0f);
    EXPECT_TRUE(Passes());
}

TEST_F(AnimalRulesTest, BehaviourTimerHoldsWhenMissingOrRunOut)
{
    Link(AnimalFsmStateTransitionRules::CreateRule6("Testbird sleep"));
    // A missing timer lets this rule pass, unlike the cooldown rule, which fails without a record.
    EXPECT_TRUE(Passes());
    world.timerName = "Testbird sleep";
    world.timerRemaining = 10.0f;
    EXPECT_FALSE(Passes());
    world.timerRemaining = -0.5f;
    EXPECT_TRUE(Passes());
}

TEST_F(AnimalRulesTest, StateActiveSearchesDownTheCurrentStates)
{
    // Top "Top" -> composite "Mid" -> child machine "Mid" -> composite
    // "Deep" -> child machine "Deep" running "Leaf".
    AnimalFsm* top = AnimalFsm::Create("Top", &animal);
    top->SetStateCount(1);
    AnimalFsmState* mid = AnimalFsmState::Create("Mid", top);
    top->AddState(0, mid);
    mid->child = AnimalFsm::Create("Mid", &animal);
    mid->child->SetStateCount(1);
    AnimalFsmState* deep = AnimalFsmState::Create("Deep", mid->child);
    mid->child->AddState(0, deep);
    deep->child = AnimalFsm::Create("Deep", &animal);
    deep->child->SetStateCount(1);
    auto* leaf = new RecordingState("Leaf", deep->child, nullptr);
    // The leaf must not finish, or the machine called "Deep" would lose its current state within
    // the same step.
    leaf->updateResult = 0;
    deep->child->AddState(0, leaf);
    manager->machine = top;

    auto* rule = Link(AnimalFsmStateTransitionRules::CreateRule8());
    rule->machineName = TavHashId("Deep");
    rule->stateName = TavHashId("Leaf");
    EXPECT_FALSE(Passes());
    top->RequestState(0, 1);
    // One step enters all three levels, since a composite runs its child in the call that enters
    // it.
    top->Update(0.1f);
    EXPECT_TRUE(Passes());
    // A composite on the way whose child has no current state.
    deep->child->Reset();
    // "Leaf" is no longer current, but "Deep" is still the current state of the machine "Mid",
    // which the next check finds.
    EXPECT_FALSE(Passes());
    rule->machineName = TavHashId("Mid");
    rule->stateName = TavHashId("Deep");
    EXPECT_TRUE(Passes());
    // Nothing found below.
    rule->machineName = TavHashId("Elsewhere");
    EXPECT_FALSE(Passes());
}

TEST_F(AnimalRulesTest, WorldRulesReadTheWorld)
{
    auto* flags = AnimalFsmStateTransitionRuleAnimationStateFlags::Create();
    flags->flagIndex = 11;
    Link(flags);
    EXPECT_FALSE(Passes());
    animal.SetFlag(11, true);
    EXPECT_TRUE(Passes());
    // A rule left behind would go on deciding the result of the ones linked after it.
    transition->DeleteRules();

    Link(AnimalFsmStateTransitionRules::CreateRule4(0));
    EXPECT_TRUE(Passes());
    world.minigame = 2;
    EXPECT_FALSE(Passes());
    transition->DeleteRules();

    auto* labelled = Link(AnimalFsmStateTransitionRules::CreateRule5());
    TestEntity offer;
    world.entities = {&offer};
    EXPECT_FALSE(Passes());
    // Without a label the rule matches nothing, even with an entity in the world; with one, an
    // entity must carry it.
    labelled->AddLabel(TavHashId("OfferItem"));
    EXPECT_FALSE(Passes());
    offer.labels = {TavHashId("OfferItem")};
    EXPECT_TRUE(Passes());
    transition->DeleteRules();

    Link(AnimalFsmStateTransitionRules::CreateRule7(4));
    EXPECT_FALSE(Passes()); // no player character
    world.hasPlayer = true;
    world.routineKind = 4;
    EXPECT_TRUE(Passes());
    transition->DeleteRules();

    auto* camera = Link(AnimalFsmStateTransitionRules::CreateRule1());
    // One match among the listed camera states is enough: 5 passes and 3 does not.
    camera->AddCameraState(2);
    camera->AddCameraState(5);
    world.cameraState = 5;
    EXPECT_FALSE(Passes()); // no camera manager
    world.hasCamera = true;
    EXPECT_TRUE(Passes());
    world.cameraState = 3;
    EXPECT_FALSE(Passes());
    transition->DeleteRules();

    auto* view = Link(AnimalFsmStateTransitionRules::CreateRule2(1));
    view->fieldOfViewFactor = 1.5f;
    world.viewClass = 1;
    EXPECT_TRUE(Passes());
    EXPECT_FLOAT_EQ(world.lastFieldOfViewFactor, 1.5f);
    world.viewClass = 2;
    EXPECT_FALSE(Passes());
}

TEST_F(AnimalRulesTest, DisturbedByTouchBalloonsOrCountedContacts)
{
    Link(AnimalFsmStateTransitionRules::CreateRule3());
    EXPECT_FALSE(Passes());
    manager->touched = 1;
    EXPECT_TRUE(Passes());
    manager->touched = 0;
    // One balloon is not enough to disturb the animal; two are.
    world.balloons = 1;
    EXPECT_FALSE(Passes());
    world.balloons = 2;
    EXPECT_TRUE(Passes());
    world.balloons = 0;

    // A contact with an entity labelled as disabled does not count, unless that entity also
    // carries the ignore label. A contact with the level does not count either, and the animal may
    // be on either side of the pair.
    TestEntity disabled, ignored, plain;
    disabled.labels = {TavHashId("AnimalOnContactDisabled")};
    ignored.labels = {TavHashId("AnimalOnContactDisabled"), TavHashId("AnimalOnContactDisabledIgnore")};
    world.AddContact(&animal, nullptr); // the level
    world.AddContact(&disabled, &animal);
    world.AddContact(&plain, &ignored); // not the animal's
    EXPECT_FALSE(Passes());
    world.AddContact(&animal, &ignored);
    EXPECT_TRUE(Passes());
    // Removes the contact that counted, so the next check rests on the unlabelled entity alone,
    // now with the animal second in the pair.
    world.contacts.pop_back();
    world.AddContact(&plain, &animal);
    EXPECT_TRUE(AnimalFsmStateTransitionRules::IsInContact(&animal));
}

TEST_F(AnimalRulesTest, FlankSharesABitWithTheMask)
{
    auto* rule = Link(AnimalFsmStateTransitionRuleFlank::Create());
    rule->tolerance = 0.2f;
    // Straight ahead has bit 1 and shares nothing with mask 6 (bits 2 and 4), while straight
    // behind has bit 2 and not bit 1. A target on either side shares a bit with 6.
    struct Case {
        QMP::Vector3 target;
        uint32_t mask;
        bool holds;
    } cases[] = {{{0.0f, 0.0f, 5.0f}, 1, true},  {{0.0f, 0.0f, 5.0f}, 6, false}, {{0.0f, 0.0f, -5.0f}, 2, true},
                 {{0.0f, 0.0f, -5.0f}, 1, false}, {{5.0f, 0.0f, 0.0f}, 6, true},  {{-5.0f, 0.0f, 0.0f}, 6, true}};
    for (const Case& c : cases) {
        rule->target = c.target;
        rule->mask = c.mask;
        EXPECT_EQ(Passes(), c.holds) << c.target.x << " " << c.target.z << " mask " << c.mask;
    }
}

} // namespace
