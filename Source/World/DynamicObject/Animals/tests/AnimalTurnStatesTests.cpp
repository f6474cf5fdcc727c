/*
 * Drives the states that turn an animal towards a point, the go-to that turns before it paces, and
 * the uncurling, on a scripted animal and world. The fixture makes an empty machine; a test puts
 * the state under test in slot 0, requests it and calls Update, where the entry, transitions and
 * clip requests happen. Clips do not really play: a test raises flags and sets the facing itself,
 * then reads the current child, the sent requests and the resulting pose. Points and tuning have
 * to be set before the updates that use them, and a leftover flag or request would colour the next
 * check.
 */
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmStateTransitionRules.h"
#include "AI/AnimalTurnStates.h"
#include "AnimalTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The three ids differ from each other so that the request list shows which clip was asked for.
constexpr int32_t kLeft = 11;
constexpr int32_t kRight = 12;
constexpr int32_t kStop = 13;

// The inverse of HeadingOf: Heading(0.9f) is read back as 0.9, so tests can state facings as plain
// angles.
QMP::Quat Heading(float angle)
{
    QMP::Quat q = QMP::Quat::identity();
    q.setYRotation(angle);
    return q;
}

// Zero faces +z and the angle grows towards +x, which is the animal's left in these tests. A point
// at (5, 0, 5) seen from the origin therefore lies at pi/4, about 0.785.
float HeadingOf(const QMP::Quat& q)
{
    const QMP::Vector3 f = AnimalForward(q);
    return std::atan2(f.x, f.z);
}

class AnimalTurnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        animal.world = &world;
        world.animals = {&animal};
        fsm = AnimalFsm::Create("Top", &animal);
        fsm->SetStateCount(2);
    }
    void TearDown() override { fsm->Destroy(); }

    AnimalFsmStateTurnToTarget* AddTurn()
    {
        // Turn clips that play until their flag 2 shows; a stop that holds.
        auto* turn = AnimalFsmStateTurnToTarget::CreateWithRequests("Turn", fsm, MakeRequest(kLeft, 1, 2),
                                                                    MakeRequest(kRight, 1, 2),
                                                                    MakeRequest(kStop, -1, -1));
        fsm->AddState(0, turn);
        return turn;
    }
    bool Sent(int32_t request) const
    {
        // Looks through everything sent so far, so a caller that wants one run's requests clears
        // the list first.
        return std::find(animal.sentRequests.begin(), animal.sentRequests.end(), request) !=
               animal.sentRequests.end();
    }
    // "none" covers both a composite without a child machine and a child with no current state,
    // which is how an ended composite reads. The result is a std::string so that EXPECT_EQ
    // compares the text and not two pointers.
    static std::string Current(const AnimalFsmState* composite)
    {
        const AnimalFsmState* state = composite->child ? composite->child->GetCurrentState() : nullptr;
        return state ? state->GetName() : "none";
    }

    TestAnimal animal;
    TestWorld world;
    AnimalFsm* fsm = nullptr;
};

// Ahead, straight above and never set all read as "ahead": no turn plays.
// Exactly behind turns left (the first transition that passes).
TEST_F(AnimalTurnTest, TheStartGoesToStopOrTheTurnOfThePointsSide)
{
    struct Case {
        QMP::Vector3 point;
        const char* next;
        int32_t sent;
    } cases[] = {
        {QMP::Vector3(0.0f, 0.0f, 5.0f), "Stop", kStop},
        {QMP::Vector3(0.0f, 0.0f, -5.0f), "TurnLeft", kLeft},
        {QMP::Vector3(0.0f, 5.0f, 0.0f), "Stop", kStop},
        {AnimalUnsetPoint(), "Stop", kStop},
        {QMP::Vector3(3.0f, 0.0f, 1.0f), "TurnLeft", kLeft},
        {QMP::Vector3(-3.0f, 0.0f, 1.0f), "TurnRight", kRight},
    };
    for (const Case& c : cases) {
        fsm->Reset();
        animal.sentRequests.clear();
        // The first pass builds the state and later passes reuse it, since slot 0 can hold just
        // one; the Reset above makes each pass enter it afresh.
        AnimalFsmStateTurnToTarget* turn = fsm->GetState(0) ? static_cast<AnimalFsmStateTurnToTarget*>(fsm->GetState(0))
                                                           : AddTurn();
        turn->target = c.point;
        fsm->RequestState(0, 1);
        fsm->Update(0.1f);
        fsm->Update(0.1f);
        EXPECT_EQ(Current(turn), c.next) << c.point.x << "," << c.point.y << "," << c.point.z;
        EXPECT_TRUE(Sent(c.sent)) << c.next;
        // For an expected stop neither turn may have been sent; for an expected turn just the
        // opposite one is ruled out.
        for (const int32_t other : {kLeft, kRight})
            if (other != c.sent)
            {
                EXPECT_FALSE(Sent(other)) << c.next;
            }
    }
}

// While the point stays on the left the left clip repeats; once it is ahead
// the clip is cut and the stop plays.
TEST_F(AnimalTurnTest, ATurnRepeatsWhileThePointStaysOnItsSideAndStopsOnceItIsPassed)
{
    AnimalFsmStateTurnToTarget* turn = AddTurn();
    // The wanted facing is atan2(5, 5), about 0.785, and the animal starts at 0, so the point is
    // to the left.
    turn->target = QMP::Vector3(5.0f, 0.0f, 5.0f);
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    fsm->Update(0.1f);
    ASSERT_EQ(Current(turn), "TurnLeft");
    animal.SetFlag(1, true);
    animal.SetFlag(2, true);
    // Flag 2 has ended the clip, but at 0.3 the point is still about 0.485 to the left, so the
    // turn has to be chosen again.
    animal.characterOrientation = Heading(0.3f);
    fsm->Update(0.1f);
    fsm->Update(0.1f);
    EXPECT_EQ(Current(turn), "TurnLeft") << "still to the left";
    // 0.9 is about 0.115 past the point. One update has to cut the clip and also run its exit,
    // which puts the facing back to 0.785.
    animal.characterOrientation = Heading(0.9f);
    fsm->Update(0.1f);
    EXPECT_EQ(Current(turn), "Stop");
    EXPECT_NEAR(HeadingOf(animal.characterOrientation), std::atan2(5.0f, 5.0f), 1e-5f)
        << "the clip swung past: the facing is set on the point";
}

// The exit sets the wanted facing only when the turn crossed it.
TEST_F(AnimalTurnTest, AnOvershootingTurnSnapsToTheWantedFacingAndAShortOneKeepsItsOwn)
{
    // The clip state stands in the machine by itself, without the composite and its rules, so the
    // facing can be corrected by nothing but its own exit.
    auto* clip = AnimalFsmStateTurnToTargetAnimation::Create("TurnLeft", fsm);
    // With no flags to wait for the clip holds, and the Reset below decides when it is left.
    clip->request = MakeRequest(kLeft, -1, -1);
    fsm->AddState(0, clip);
    const float wanted = std::atan2(5.0f, 5.0f);
    // Against a wanted facing of about 0.785, 1.2 has crossed it and is set back, while 0.5 has
    // not reached it and stays 0.5.
    for (const float end : {1.2f, 0.5f}) {
        // The facing goes back to 0 before the state is entered, because a crossing is judged from
        // where the turn began.
        animal.characterOrientation = QMP::Quat::identity();
        clip->target = QMP::Vector3(5.0f, 0.0f, 5.0f);
        fsm->RequestState(0, 1);
        fsm->Update(0.1f);
        animal.characterOrientation = Heading(end);
        // Reset leaves the current state and so runs its exit; the facing is checked after that.
        fsm->Reset();
        EXPECT_NEAR(HeadingOf(animal.characterOrientation), end > wanted ? wanted : end, 1e-5f) << end;
    }
}

TEST_F(AnimalTurnTest, LookAtFacesTheGroundDirectionAndKeepsTheFacingStraightAbove)
{
    animal.characterPosition = QMP::Vector3(1.0f, 0.0f, 1.0f, 1.0f);
    animal.characterOrientation = Heading(0.7f);
    // The offset is (1, 9, 0). With the height dropped it points along +x, which is pi/2.
    EXPECT_NEAR(HeadingOf(AnimalFsmStateTurnToTarget::LookAt(&animal, QMP::Vector3(2.0f, 9.0f, 1.0f))),
                static_cast<float>(M_PI / 2), 1e-5f);
    // Here the offset is (0, 4, 0): nothing is left on the ground to face, so the old 0.7 has to
    // come back.
    EXPECT_NEAR(HeadingOf(AnimalFsmStateTurnToTarget::LookAt(&animal, QMP::Vector3(1.0f, 4.0f, 1.0f))), 0.7f, 1e-5f);
    EXPECT_NEAR(HeadingOf(AnimalFsmStateTurnToTarget::LookAt(&animal, AnimalUnsetPoint())), 0.7f, 1e-5f);
}

// ---- the turning go-to

TEST_F(AnimalTurnTest, TheTurningGoToTurnsPacesAndDuringFastForwardStandsOnTheTarget)
{
    // The stop clip's flags show at once: start and stop clips end when sent.
    auto* go = AnimalFsmStateTurnGoToTargetAndStop::Create("GoTo", fsm, MakeRequest(40, -1, -1),
                                                           MakeRequest(kStop, 3, 4), MakeRequest(kLeft, 1, 2),
                                                           MakeRequest(kRight, 1, 2));
    animal.SetFlag(3, true);
    animal.SetFlag(4, true);
    // These values are set on the composite before it is added; further down the test checks that
    // the reach and angle rules have received them.
    go->paceDistance = 1.0f;
    go->paceDuration = 1.0f;
    go->reachRadius = 0.3f;
    go->turnAngleLimit = 0.5f;
    fsm->AddState(0, go);
    EXPECT_EQ(fsm->GetState(0)->child->GetStateCount(), 4u);
    EXPECT_EQ(go->child->GetTransitionCount(), 4u);
    EXPECT_EQ(go->turnState->child->GetTransitionCount(), 7u);

    go->AppendPoint(QMP::Vector3(0.0f, 0.0f, 4.0f));
    fsm->RequestState(0, 1);
    for (int i = 0; i < 4; ++i)
        fsm->Update(0.1f);
    EXPECT_EQ(Current(go), "Pace To Target") << "ahead: no turn, straight to pacing";
    EXPECT_FLOAT_EQ(go->reachRule->radius, 0.3f);
    EXPECT_FLOAT_EQ(go->angleRule->angle, 0.5f);

    animal.sentRequests.clear();
    // The point is at z = 4, so 0.2 remains along the ground. Even with the 0.2 of height counted
    // the distance is about 0.283, still inside the radius of 0.3.
    animal.characterPosition = QMP::Vector3(0.0f, 0.2f, 3.8f, 1.0f);
    fsm->Update(0.1f);
    EXPECT_TRUE(go->reachRule->Test(&animal));
    EXPECT_EQ(Current(go), "none") << "within the stopping distance the stop plays (its flags show) and ends";

    fsm->Reset();
    // The path is emptied before the new point goes in, so that the second run does not head for
    // the point of the first.
    go->ResetPath();
    go->AppendPoint(QMP::Vector3(6.0f, 0.0f, -2.0f));
    animal.characterPosition = QMP::Vector3(0.0f, 0.2f, 0.0f, 1.0f);
    // With fast forward on, a single update must cover the whole way, including the turn to a
    // point that lies behind.
    world.fastForward = true;
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    EXPECT_FLOAT_EQ(animal.characterPosition.x, 6.0f);
    EXPECT_FLOAT_EQ(animal.characterPosition.z, -2.0f);
    EXPECT_FLOAT_EQ(animal.characterPosition.y, 0.2f) << "the height is kept";
    EXPECT_FLOAT_EQ(animal.rootPosition.x, 6.0f) << "the body follows";
}

// ---- uncurl

TEST_F(AnimalTurnTest, UncurlingOnTheSideRisesByTheRadiusAlongTheBodysUpAndKeepsTheHeading)
{
    auto* uncurl = AnimalFsmStateUncurlAnimation::Create("Uncurl", fsm);
    uncurl->request = MakeRequest(20, -1, -1);
    fsm->AddState(0, uncurl);
    animal.sphereRadius = 0.25f;
    animal.rootPosition = QMP::Vector3(1.0f, 0.25f, 2.0f);
    // On its left side (up along -x), forward +z.
    QMP::Quat side = QMP::Quat::identity();
    // A quarter turn about z carries the body's up from +y to -x and leaves its forward on +z.
    side.setZRotation(static_cast<float>(M_PI / 2));
    animal.rootOrientation = side;
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    EXPECT_EQ(animal.stopMovingCalls, 1);
    // The root moves by the radius along the body's up and down by the radius along y: (1, 0.25,
    // 2) + (-0.25, 0, 0) - (0, 0.25, 0) = (0.75, 0, 2). For a body already upright the two parts
    // cancel.
    EXPECT_NEAR(animal.rootPosition.x, 0.75f, 1e-5f);
    EXPECT_NEAR(animal.rootPosition.y, 0.0f, 1e-5f);
    EXPECT_NEAR(animal.rootPosition.z, 2.0f, 1e-5f);
    EXPECT_NEAR(HeadingOf(animal.rootOrientation), 0.0f, 1e-5f);
    EXPECT_NEAR(AnimalForward(animal.rootOrientation).y, 0.0f, 1e-5f) << "upright";
    EXPECT_NEAR(animal.characterPosition.x, 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(animal.characterPosition.w, 1.0f);

    // A heading of 0.6 with the body on its side: the heading stays 0.6.
    QMP::Vector3 position;
    QMP::Quat upright;
    // The side roll is applied first and the heading after it, so the body's up stays level but no
    // longer lies along x. The sideways shift is therefore checked by its length, 0.25, and not
    // per axis.
    AnimalFsmStateUncurlAnimation::UprightPose(QMP::Vector3(), Heading(0.6f) * side, 0.25f, position, upright);
    EXPECT_NEAR(HeadingOf(upright), 0.6f, 1e-5f);
    EXPECT_NEAR(position.y, -0.25f, 1e-5f);
    EXPECT_NEAR(std::hypot(position.x, position.z), 0.25f, 1e-5f);

    // Without a sphere the root is only turned upright.
    animal.sphereRadius = 0.0f;
    animal.rootPosition = QMP::Vector3(1.0f, 0.25f, 2.0f);
    animal.rootOrientation = side;
    // No new request is made: the uncurl state is still running, and its update has to turn the
    // root upright again.
    fsm->Update(0.1f);
    EXPECT_NEAR(animal.rootPosition.x, 1.0f, 1e-5f);
    EXPECT_NEAR(animal.rootPosition.y, 0.25f, 1e-5f);
    EXPECT_NEAR(AnimalForward(animal.rootOrientation).y, 0.0f, 1e-5f);
}

} // namespace
