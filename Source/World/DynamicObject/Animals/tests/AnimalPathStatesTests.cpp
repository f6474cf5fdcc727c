/*
 * Runs the path-following, go-to-character, scuttle and teleport states against a scripted world
 * and checks the paths, targets and poses that come out. A test sets world.path and the positions,
 * then drives a state directly through Enter, Update and Exit, or through the machine with
 * RequestState and Update. The recording mover stands in for the walk: it never moves the animal,
 * and its result field decides when the walk ends.
 */
#include "AI/AnimalFsm.h"
#include "AI/AnimalPathStates.h"
#include "AnimalTestKit.h"
#include "Scene/Volumes/TargetVolume.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A follower that records what it was handed and keeps walking (0) until
// told to finish.
class RecordingMover : public AnimalFsmStateFollowPath {
public:
    using AnimalFsmStateFollowPath::AnimalFsmStateFollowPath;
    void Enter(FsmState* previous) override
    {
        ++entries;
        AnimalFsmStateFollowPath::Enter(previous);
    }
    // Replaces the base walk without calling it, while Enter and Exit still forward to the base.
    // An end caused by the mover's timer therefore has to be noticed by the state that drives the
    // mover.
    int Update(float) override
    {
        ++updates;
        return result;
    }
    void Exit(FsmState* next) override
    {
        ++exits;
        AnimalFsmStateFollowPath::Exit(next);
    }
    int result = 0;
    int entries = 0;
    int updates = 0;
    int exits = 0;
};

// The animal, world and player are plain members that point at one another. They outlive the
// machine because TearDown destroys it before the fixture's members go.
class AnimalPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        animal.world = &world;
        world.animals = {&animal};
        world.character = &player;
        fsm = AnimalFsm::Create("Top", &animal);
        // One slot is enough: each test adds its state under test at index 0.
        fsm->SetStateCount(1);
    }
    void TearDown() override { fsm->Destroy(); }

    RecordingMover* NewMover()
    {
        auto* mover = new RecordingMover("Go To Target Waypoints", fsm);
        // The path cases are built around this radius: a first point at 0.3 or 0.1 lies inside it,
        // one at 0.6 outside.
        mover->reachRadius = 0.5f;
        return mover;
    }

    TestAnimal animal;
    TestWorld world;
    TestEntity player;
    AnimalFsm* fsm = nullptr;
};

// A first point the animal stands on is skipped unless it is the only one.
TEST_F(AnimalPathTest, TheMoverGetsThePathWithoutAFirstPointWithinReach)
{
    // The first row puts its point 5 up but only 0.3 away in x, and it is still skipped, so height
    // doesn't count towards reach. The third row's lone point is kept although 0.1 is within 0.5,
    // since dropping it would leave nothing to walk to.
    struct Case {
        std::vector<QMP::Vector3> path;
        std::vector<float> handedX;
    } cases[] = {
        {{QMP::Vector3(0.3f, 5.0f, 0.0f), QMP::Vector3(4.0f, 0.0f, 0.0f)}, {4.0f}},
        {{QMP::Vector3(0.6f, 0.0f, 0.0f), QMP::Vector3(4.0f, 0.0f, 0.0f)}, {0.6f, 4.0f}},
        {{QMP::Vector3(0.1f, 0.0f, 0.0f)}, {0.1f}},
        {{}, {}},
    };
    // Without a reach radius (a network whose stop carries no sample) a first
    // point exactly where the animal stands still gives no direction: it is
    // skipped, one a little away is kept.
    const Case zeroRadius[] = {
        {{QMP::Vector3(0.0f, 0.0f, 0.0f), QMP::Vector3(4.0f, 0.0f, 0.0f)}, {4.0f}},
        {{QMP::Vector3(0.1f, 0.0f, 0.0f), QMP::Vector3(4.0f, 0.0f, 0.0f)}, {0.1f, 4.0f}},
    };
    RecordingMover* mover = NewMover();
    auto* go = AnimalFsmStateGoToTargetPathfinding::Create("GoTo", fsm, mover);
    fsm->AddState(0, go);
    for (const Case& c : cases) {
        world.path = c.path;
        go->target = QMP::Vector3(4.0f, 0.0f, 0.0f);
        go->UpdatePath();
        // Asserted rather than expected, so a short path stops the test before the loop indexes
        // past its end.
        ASSERT_EQ(mover->GetPointCount(), c.handedX.size());
        for (uint32_t i = 0; i < c.handedX.size(); ++i)
            EXPECT_FLOAT_EQ(mover->path[i].x, c.handedX[i]);
        if (!c.handedX.empty())
        {
            EXPECT_FLOAT_EQ(mover->target.x, c.handedX.back()) << "the final point is the mover's target";
        }
    }
    EXPECT_FLOAT_EQ(world.lastPathTarget.w, 1.0f);
    // Changed after the state was created: the radius is read from the mover at each UpdatePath.
    mover->reachRadius = 0.0f;
    for (const Case& c : zeroRadius) {
        world.path = c.path;
        go->UpdatePath();
        ASSERT_EQ(mover->GetPointCount(), c.handedX.size());
        for (uint32_t i = 0; i < c.handedX.size(); ++i)
            EXPECT_FLOAT_EQ(mover->path[i].x, c.handedX[i]);
    }
}

// The path is found on entry and at each refresh; the mover finishing, or
// its own timer elapsing, finishes the state; leaving drops the path.
TEST_F(AnimalPathTest, ThePathIsRefreshedAtItsPeriodAndTheMoverEndsTheWalk)
{
    RecordingMover* mover = NewMover();
    auto* go = AnimalFsmStateGoToTargetPathfinding::Create("GoTo", fsm, mover);
    fsm->AddState(0, go);
    world.path = {QMP::Vector3(2.0f, 0.0f, 2.0f), QMP::Vector3(4.0f, 0.0f, 4.0f)};
    go->target = QMP::Vector3(4.0f, 0.0f, 4.0f);
    // Entered directly instead of through the machine, so the test sees the state's own return
    // value from Update.
    go->Enter(nullptr);
    EXPECT_EQ(world.pathQueries, 1);
    EXPECT_EQ(mover->entries, 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(go->Update(0.1f), 0);
    EXPECT_EQ(world.pathQueries, 1) << "without a refresh period the path is found once per entry";
    go->Exit(nullptr);
    EXPECT_EQ(mover->exits, 1);
    EXPECT_EQ(mover->GetPointCount(), 0u);

    go->pathRefresh.SetDuration(0.5f);
    go->target = QMP::Vector3(4.0f, 0.0f, 4.0f);
    go->Enter(nullptr);
    for (int i = 0; i < 10; ++i)
        go->Update(0.1f);
    // One query for each of the two entries, plus two refreshes: ten steps of 0.1 s make 1.0 s,
    // which holds the 0.5 s period twice.
    EXPECT_EQ(world.pathQueries, 1 + 1 + 2);
    // The mover's 2 isn't passed on; the state reports its own 1.
    mover->result = 2;
    EXPECT_EQ(go->Update(0.1f), 1) << "any non-zero answer of the mover";
    go->Exit(nullptr);

    // Back to 0, so that only the timer can end this walk. After two steps 0.2 s is short of 0.25
    // s; the third reaches 0.3 s.
    mover->result = 0;
    mover->timer.SetDuration(0.25f);
    go->target = QMP::Vector3(4.0f, 0.0f, 4.0f);
    go->Enter(nullptr);
    EXPECT_EQ(go->Update(0.1f), 0);
    EXPECT_EQ(go->Update(0.1f), 0);
    EXPECT_EQ(go->Update(0.1f), 1) << "the mover's own time is up";
    go->Exit(nullptr);
}

// 4 m east of the character the target is 1.5 m east of it, and follows it.
TEST_F(AnimalPathTest, GoingToTheTumboStopsShortOnTheAnimalsSide)
{
    RecordingMover* mover = NewMover();
    auto* go = AnimalFsmStateGoToTumbo::Create(fsm, mover);
    fsm->AddState(0, go);
    EXPECT_STREQ(go->GetName(), "Go To Tumbo");
    player.position = QMP::Vector3(1.0f, 0.0f, 2.0f);
    animal.rootPosition = QMP::Vector3(5.0f, 0.0f, 2.0f);
    go->Enter(nullptr);
    // The animal is on the +x side, so the stop is 1 + 1.5 = 2.5.
    EXPECT_FLOAT_EQ(go->target.x, 2.5f);
    EXPECT_FLOAT_EQ(go->target.z, 2.0f);
    // The aim comes before the path query on entry; otherwise the query would still carry the old
    // target.
    EXPECT_FLOAT_EQ(world.lastPathTarget.x, 2.5f);
    player.position = QMP::Vector3(1.0f, 0.0f, -2.0f);
    animal.rootPosition = QMP::Vector3(1.0f, 0.0f, 2.0f);
    // One update is enough to re-aim, with both having moved: the animal is now on the +z side,
    // giving z = -2 + 1.5 = -0.5.
    go->Update(0.1f);
    EXPECT_FLOAT_EQ(go->target.x, 1.0f);
    EXPECT_FLOAT_EQ(go->target.z, -0.5f);
    go->Exit(nullptr);

    world.character = nullptr;
    go->target = QMP::Vector3(7.0f, 0.0f, 7.0f);
    EXPECT_FALSE(go->AimAtCharacter());
    EXPECT_FLOAT_EQ(go->target.x, 7.0f) << "no character: the target stays";
}

// With the character 1 m west the scuttle aims 2 m east, re-aiming while
// its stop plays; the walk then ends the scuttle.
TEST_F(AnimalPathTest, AScuttleRunsTheFleeDistanceAwayFromTheThreat)
{
    auto* scuttle = AnimalFsmStateScuttle::Create("Scuttle", fsm);
    RecordingMover* mover = NewMover();
    // Created on the scuttle's child machine, not on fsm, because the walk runs inside the
    // scuttle.
    auto* go = AnimalFsmStateGoToTargetPathfinding::Create("React", scuttle->child, mover);
    AnimalFsmStateScuttle::SetUp(scuttle, MakeRequest(8, 1, 2), go);
    scuttle->fleeDistance = 2.0f;
    scuttle->threat = &player;
    fsm->AddState(0, scuttle);
    animal.characterPosition = QMP::Vector3(3.0f, 0.0f, 1.0f, 1.0f);
    player.position = QMP::Vector3(2.0f, 0.0f, 1.0f);
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    // Away from the threat at x = 2 is +x, so the aim is 3 + 2 = 5. It is measured from
    // characterPosition; the test leaves rootPosition alone.
    EXPECT_FLOAT_EQ(go->target.x, 5.0f);
    EXPECT_FLOAT_EQ(go->target.z, 1.0f);
    animal.characterPosition = QMP::Vector3(3.0f, 0.0f, 4.0f, 1.0f);
    player.position = QMP::Vector3(3.0f, 0.0f, 5.0f);
    fsm->Update(0.1f);
    // The threat is now on the +z side, so the aim flips to 4 - 2 = 2.
    EXPECT_FLOAT_EQ(go->target.z, 2.0f) << "re-aimed while the stop plays";
    EXPECT_EQ(mover->entries, 0);

    // The request was built with 1 and 2; once these flags are set, the stop gives way to the walk
    // within the next two updates.
    animal.SetFlag(1, true);
    animal.SetFlag(2, true);
    world.path = {QMP::Vector3(3.0f, 0.0f, 2.0f)};
    fsm->Update(0.1f);
    fsm->Update(0.1f);
    EXPECT_EQ(mover->entries, 1) << "the stop ended: the walk runs";
    EXPECT_FLOAT_EQ(mover->target.z, 2.0f);
    EXPECT_EQ(fsm->Update(0.1f), 0);
    // The end passes up through each level: mover, walk, scuttle, and then the machine has no
    // current state.
    mover->result = 1;
    fsm->Update(0.1f);
    EXPECT_EQ(fsm->GetCurrentState(), nullptr) << "the walk's end is the scuttle's";
}

// Runs the state first without a volume and then with one, so the unchanged position in the first
// pass shows that the volume alone supplies the destination.
TEST_F(AnimalPathTest, ATeleportMovesTheAnimalIntoItsVolumeAsItIsLeft)
{
    auto* teleport = AnimalFsmStateTeleport::Create("Teleport", fsm);
    fsm->AddState(0, teleport);
    animal.rootPosition = QMP::Vector3(9.0f, 0.0f, 9.0f);
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    EXPECT_EQ(animal.stopMovingCalls, 0);
    EXPECT_FLOAT_EQ(animal.rootPosition.x, 9.0f) << "no volume: nothing moves";

    std::unique_ptr<TargetVolume> volume(TargetVolume::Create());
    // The w of 0 here differs from the 1 expected in characterPosition below: the state has to
    // write a proper point, not the raw pose.
    volume->pose.position = Vector4(-4.0f, 0.0f, 6.0f, 0.0f);
    // A half turn about y, whose y component of 1 can't be confused with an identity rotation.
    volume->pose.rotation = Quaternion(0.0f, 1.0f, 0.0f, 0.0f);
    teleport->volume = volume.get();
    fsm->RequestState(0, 1);
    fsm->Update(0.1f);
    fsm->Update(0.1f);
    EXPECT_EQ(animal.stopMovingCalls, 1);
    // Root and character poses are both checked, since a teleport that wrote just one would leave
    // the two apart.
    EXPECT_FLOAT_EQ(animal.rootPosition.x, -4.0f);
    EXPECT_FLOAT_EQ(animal.rootPosition.z, 6.0f);
    EXPECT_FLOAT_EQ(animal.characterPosition.x, -4.0f);
    EXPECT_FLOAT_EQ(animal.characterPosition.w, 1.0f);
    EXPECT_FLOAT_EQ(animal.rootOrientation.y, 1.0f);
    EXPECT_FLOAT_EQ(animal.characterOrientation.y, 1.0f);
}

} // namespace
