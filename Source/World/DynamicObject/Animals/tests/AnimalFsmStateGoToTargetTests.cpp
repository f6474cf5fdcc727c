/*
 * Runs the walking states of an animal's machine and checks where the animal faces, which path
 * point it heads for and when the walk changes or ends. A test that needs a running state adds it
 * at index 0 of the fixture's one-state machine, requests it and steps with Update, which enters
 * the state and runs it in the same call. Results are then read from the animal's orientation and
 * position, or from the fields of the state. Progress of an animation is faked with SetFlag, using
 * the flag numbers given to MakeRequest.
 */
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmStateGoToTarget.h"
#include "AnimalTestKit.h"
#include "Scene/Volumes/TargetVolume.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class AnimalGoToTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        animal.world = &world;
        world.animals = {&animal};
        fsm = AnimalFsm::Create("Top", &animal);
        fsm->SetStateCount(1);
    }
    // The machine takes its states with it, so tests do not delete what they passed to AddState.
    // The animal and the world are members and outlive this call.
    void TearDown() override { fsm->Destroy(); }
    // Yaw in radians: 0 faces +z and a turn towards +x is positive, so a forward of (1, 0, 0)
    // gives atan2(1, 0) = π/2.
    float Heading() const
    {
        const QMP::Vector3 f = AnimalForward(animal.characterOrientation);
        return std::atan2(f.x, f.z);
    }

    TestAnimal animal;
    TestWorld world;
    AnimalFsm* fsm = nullptr;
};

TEST_F(AnimalGoToTest, TurnTimeShortensWithinOnePaceDistance)
{
    // Nearer than one pace distance the duration shrinks in proportion: 0.5 / 1 * 2 s = 1 s. At
    // exactly one pace distance, or with a pace distance of 0, the full 2 s is expected, so the
    // zero must not end up as a divisor.
    struct Case {
        float distance, paceDistance, paceDuration, turnTime;
    } cases[] = {{0.5f, 1.0f, 2.0f, 1.0f}, {3.0f, 1.0f, 2.0f, 2.0f}, {1.0f, 1.0f, 2.0f, 2.0f},
                 {0.0f, 1.0f, 2.0f, 0.0f}, {0.5f, 1.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 2.0f, 2.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AnimalFsmStatePaceToTargetAnimation::TurnTime(c.distance, c.paceDistance, c.paceDuration),
                        c.turnTime)
            << c.distance << " " << c.paceDistance << " " << c.paceDuration;
}

TEST_F(AnimalGoToTest, PaceTurnsTowardsTheTargetWithoutOvershooting)
{
    auto* pace = AnimalFsmStatePaceToTargetAnimation::Create("PaceToTarget", fsm);
    pace->request = MakeRequest(2, -1, -1);
    pace->paceDistance = 1.0f;
    pace->paceDuration = 2.0f;
    fsm->AddState(0, pace);
    // 0.01 rad to the +x side, 3 m away: a large step turns exactly 0.01.
    pace->target = QMP::Vector3(3.0f * std::sin(0.01f), 0.0f, 3.0f * std::cos(0.01f));
    // At 3 m the turn time is the full 2 s for a quarter turn, so 5 s would allow 5π/4. The step
    // has to be cut to the 0.01 rad that is left.
    fsm->RequestState(0, 1);
    fsm->Update(5.0f);
    EXPECT_NEAR(Heading(), 0.01f, 1e-5f);
    fsm->Update(5.0f);
    EXPECT_NEAR(Heading(), 0.01f, 1e-5f);

    // A quarter turn per turn time: 2 s far away, so 0.1 s turns π/40.
    animal.characterOrientation = QMP::Quat::identity();
    pace->target = QMP::Vector3(-10.0f, 0.0f, 0.0f);
    fsm->Update(0.1f);
    EXPECT_NEAR(Heading(), -1.5707964f / 20.0f, 1e-5f);

    // A target on the animal, or one straight below it, leaves the facing alone.
    animal.characterOrientation = QMP::Quat::identity();
    pace->target = QMP::Vector3(0.0f, -2.0f, 0.0f);
    fsm->Update(0.1f);
    // With no horizontal offset there is no direction to turn to, and normalising that zero vector
    // would put NaN into the orientation.
    EXPECT_FLOAT_EQ(animal.characterOrientation.w, 1.0f);
    EXPECT_FALSE(std::isnan(animal.characterOrientation.y));

    // Straight behind it turns (either way) rather than standing still.
    pace->target = QMP::Vector3(0.0f, 0.0f, -3.0f);
    fsm->Update(0.1f);
    EXPECT_NEAR(std::fabs(Heading()), 1.5707964f / 20.0f, 1e-5f);
}

TEST_F(AnimalGoToTest, PaceDoesNotSteerBeforeItsRequestIsActive)
{
    auto* pace = AnimalFsmStatePaceToTargetAnimation::Create("PaceToTarget", fsm);
    pace->request = MakeRequest(2, 6, -1);
    pace->paceDistance = 1.0f;
    pace->paceDuration = 2.0f;
    pace->target = QMP::Vector3(5.0f, 0.0f, 0.0f);
    fsm->AddState(0, pace);
    fsm->RequestState(0, 1);
    // The target lies to the side, but flag 6 is still clear. The second step shows that the wait
    // lasts beyond the step that entered the state.
    fsm->Update(0.5f);
    fsm->Update(0.5f);
    EXPECT_FLOAT_EQ(animal.characterOrientation.w, 1.0f);
    animal.SetFlag(6, true);
    fsm->Update(0.5f);
    EXPECT_GT(Heading(), 0.0f);
}

TEST_F(AnimalGoToTest, BearingOnEntry)
{
    // Bearings are in degrees and signed the other way from Heading: a target towards -x gives
    // +90. Straight behind must be +180, not -180, and a target on the animal itself falls back to
    // 90.
    const QMP::Vector3 forward(0.0f, 0.0f, 1.0f);
    struct Case {
        QMP::Vector3 toTarget;
        float bearing;
    } cases[] = {{{-2.0f, 0.0f, 0.0f}, 90.0f}, {{2.0f, 0.0f, 0.0f}, -90.0f}, {{0.0f, 0.0f, 4.0f}, 0.0f},
                 {{0.0f, 0.0f, -4.0f}, 180.0f}, {{0.0f, 0.0f, 0.0f}, 90.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(AnimalFsmStatePaceToTargetBearingAnimation::Bearing(forward, c.toTarget), c.bearing, 1e-3f)
            << c.toTarget.x << " " << c.toTarget.z;

    auto* pace = AnimalFsmStatePaceToTargetBearingAnimation::Create("Pace To Target", fsm);
    pace->request = MakeRequest(2, -1, -1, true);
    pace->target = QMP::Vector3(-3.0f, 0.0f, 0.0f);
    fsm->AddState(0, pace);
    fsm->RequestState(0, 1);
    // The bearing is sent on entry, so a step of zero seconds is enough to produce the one value
    // read below.
    fsm->Update(0.0f);
    ASSERT_EQ(animal.sentFirstValues.size(), 1u);
    EXPECT_NEAR(animal.sentFirstValues[0], 90.0f, 1e-3f);
}

TEST_F(AnimalGoToTest, PathPointsAdvanceOneAtATimeOnlyNearTheCurrentPoint)
{
    auto* follow = new AnimalFsmStateFollowPath("Follow", fsm);
    fsm->AddState(0, follow);
    follow->paceDistance = 1.0f;
    QMP::Vector3 point;
    EXPECT_FALSE(follow->GetPoint(0, point));

    // One point: the final point is current from the start.
    follow->AppendPoint(QMP::Vector3(0.0f, 0.0f, 0.2f));
    follow->AdvancePathPoint();
    EXPECT_EQ(follow->currentPoint, 0u);

    // Three corners within one pace distance of the animal.
    follow->ResetPath();
    EXPECT_FALSE(AnimalIsPointSet(follow->target));
    follow->AppendPoint(QMP::Vector3(0.0f, 0.0f, 0.1f));
    follow->AppendPoint(QMP::Vector3(0.5f, 0.0f, 0.2f));
    follow->AppendPoint(QMP::Vector3(0.5f, 0.0f, 0.9f));
    EXPECT_FLOAT_EQ(follow->target.z, 0.9f);
    // An index past the end yields the last point, whereas the empty path above had no point to
    // give.
    ASSERT_TRUE(follow->GetPoint(7, point));
    EXPECT_FLOAT_EQ(point.z, 0.9f);
    // Points 0 and 1 are both in reach from the start, yet one call moves on by one point: the
    // index goes 1, 2 and then stays at 2, the last.
    for (uint32_t frame = 1; frame <= 4; ++frame) {
        follow->AdvancePathPoint();
        EXPECT_EQ(follow->currentPoint, std::min(frame, 2u));
    }

    // Farther than one pace distance from the current point: never.
    follow->currentPoint = 0;
    animal.characterPosition = QMP::Vector3(0.0f, 0.0f, -1.5f, 1.0f);
    // Point 0 is at z = 0.1 and the animal at z = -1.5, so they are 1.6 m apart, more than the
    // pace distance of 1.
    follow->AdvancePathPoint();
    EXPECT_EQ(follow->currentPoint, 0u);

    // A corner: near the point, the turning circle must reach the next leg.
    follow->ResetPath();
    follow->currentPoint = 0;
    follow->AppendPoint(QMP::Vector3(0.0f, 0.0f, 5.0f));
    follow->AppendPoint(QMP::Vector3(5.0f, 0.0f, 5.0f));
    animal.characterPosition = QMP::Vector3(0.0f, 0.0f, 4.5f, 1.0f);
    follow->AdvancePathPoint();
    EXPECT_EQ(follow->currentPoint, 1u);
    // Exit restarts the index and keeps the path.
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    fsm->Reset();
    EXPECT_EQ(follow->currentPoint, 0u);
    EXPECT_EQ(follow->GetPointCount(), 2u);
}

TEST_F(AnimalGoToTest, GoToTargetDrawsFromItsVolumeAndForgetsOnExit)
{
    auto* go = new AnimalFsmStateGoToTarget("Go", fsm);
    fsm->AddState(0, go);
    TargetVolume* volume = TargetVolume::Create();
    volume->pose.position = Vector4(4.0f, 0.0f, 4.0f, 0.0f);
    volume->bounds.min = Vector4(-0.5f, 0.0f, -0.5f, 0.0f);
    volume->bounds.max = Vector4(0.5f, 0.0f, 0.5f, 0.0f);
    go->volume = volume;
    fsm->RequestState(0, 1);
    // Without a child machine it finishes at once, and leaves the target unset.
    EXPECT_EQ(fsm->Update(0.1f), 1);
    EXPECT_FALSE(AnimalIsPointSet(go->target));
    // A child whose state does not finish keeps the composite running, so the drawn target can be
    // read before an exit unsets it.
    go->child = AnimalFsm::Create("Go", &animal);
    go->child->SetStateCount(1);
    auto* wait = new RecordingState("Wait", go->child, nullptr);
    wait->updateResult = 0;
    go->child->AddState(0, wait);
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    // The box reaches 0.5 to either side of the volume's position, so x and z may fall between 3.5
    // and 4.5.
    EXPECT_NEAR(go->target.x, 4.0f, 0.5f);
    EXPECT_NEAR(go->target.z, 4.0f, 0.5f);
    delete volume;
}

TEST_F(AnimalGoToTest, StopToTurnWaitsForThePaceClipToPlay)
{
    auto* walk = AnimalFsmStateBearingGoToTargetAndStop::Create("GoToTarget", fsm, MakeRequest(2, 6, -1, true),
                                                                MakeRequest(1, -1, 5));
    walk->turnAngleLimit = 1.2217305f;
    walk->paceDistance = 1.0f;
    walk->paceDuration = 2.0f;
    walk->reachRadius = 0.3f;
    fsm->AddState(0, walk);
    // Seen from the start, this point is about 97 degrees off the facing, well over the turn limit
    // of 1.2217305 rad (70 degrees).
    walk->AppendPoint(QMP::Vector3(-8.0f, 0.0f, -1.0f)); // far behind to the side
    animal.SetFlag(5, true);
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    EXPECT_EQ(walk->child->GetCurrentState(), walk->paceState);
    animal.SetFlag(5, false);
    // The angle already calls for a stop to turn, but flag 6 is clear, so the pace state has to
    // hold.
    for (int frame = 0; frame < 5; ++frame) {
        fsm->Update(0.1f);
        EXPECT_EQ(walk->child->GetCurrentState(), walk->paceState) << frame;
    }
    animal.SetFlag(6, true);
    fsm->Update(0.1f);
    EXPECT_EQ(walk->child->GetCurrentState(), walk->stopToTurnState);
    // Reaching the point leads to "Stop", whose end ends the walk.
    animal.SetFlag(5, true);
    animal.characterPosition = QMP::Vector3(-8.0f, 0.0f, -1.1f, 1.0f);
    // The animal stands 0.1 m from the point, inside the reach radius of 0.3. With flag 5 set the
    // stop also ends, all within this one call.
    EXPECT_EQ(fsm->Update(0.1f), 1);
}

TEST_F(AnimalGoToTest, FastForwardPutsTheAnimalOnTheFinalPoint)
{
    auto* walk = AnimalFsmStateBearingGoToTargetAndStop::Create("GoToTarget", fsm, MakeRequest(2, 6, -1, true),
                                                                MakeRequest(1, -1, 5));
    walk->paceDistance = 1.0f;
    walk->paceDuration = 1.0f;
    walk->reachRadius = 0.3f;
    fsm->AddState(0, walk);
    walk->AppendPoint(QMP::Vector3(1.0f, 0.0f, 4.0f));
    walk->AppendPoint(QMP::Vector3(6.0f, 3.0f, 9.0f));
    animal.characterPosition = QMP::Vector3(0.0f, 0.5f, 0.0f, 1.0f);
    animal.characterOrientation = QMP::Quat(0.0f, 0.6f, 0.0f, 0.8f);
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    EXPECT_FLOAT_EQ(animal.characterPosition.x, 0.0f);
    world.fastForward = true;
    animal.SetFlag(5, true);
    fsm->Update(0.1f);
    EXPECT_FLOAT_EQ(animal.characterPosition.x, 6.0f);
    // The jump takes x and z from the last point but keeps the animal's own height, 0.5 rather
    // than the point's 3, and its facing.
    EXPECT_FLOAT_EQ(animal.characterPosition.y, 0.5f);
    EXPECT_FLOAT_EQ(animal.characterPosition.z, 9.0f);
    EXPECT_FLOAT_EQ(animal.characterOrientation.y, 0.6f);
}

} // namespace
