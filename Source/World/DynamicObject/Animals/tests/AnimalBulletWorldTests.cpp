// The test species in a small Bullet world: ground, the animal's body (a
// 0.3 m box) and a clip player standing in for its animation network (the
// pace clip carries the character forward at 1 m/s; start and stop clips
// run three frames). It walks a three-point path with the bearing walker
// and stops; pushed, it curls, and once at rest and free it uncurls.

#include "AI/AnimalBehaviourComposites.h"
#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmStateGoToTarget.h"
#include "AI/AnimalFsmStates.h"
#include "AnimalTestKit.h"

#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

namespace pp = platform::physics;

// Sixty steps make one simulated second, so the limits in the test read as time: 60 * 30 steps are
// thirty seconds and 60 * 10 are ten.
constexpr float kWorldStep = 1.0f / 60.0f;
constexpr float kHalfSize = 0.15f;
// The request and flag numbers below only have to agree between the requests built in SetUp and
// the clip player in BulletAnimal. The two flags must stay distinct, because the player drives
// them separately.
constexpr int32_t kStartStopRequest = 41;
constexpr int32_t kPaceActiveFlag = 6;
constexpr int32_t kStartStopDoneFlag = 5;

// Answers the physics queries from a real rigid body, while the character's own pose remains a
// separate value in TestAnimal. The two move independently until a behaviour copies one to the
// other.
class BulletAnimal : public TestAnimal {
public:
    QMP::Vector3 GetPhysicsRootPosition() const override
    {
        const pp::Vec3 p = body->globalPose().p;
        return QMP::Vector3(p.x, p.y, p.z);
    }
    QMP::Quat GetPhysicsRootOrientation() const override
    {
        const pp::Quat q = body->globalPose().q;
        return QMP::Quat(q.x, q.y, q.z, q.w);
    }
    // Not the inverse of GetPhysicsRootPosition: this takes a position at foot level, the getter
    // returns the centre of the box. Setting y = 0 therefore reads back as y = 0.15.
    void SetPhysicsRootPosition(const QMP::Vector3& position) override
    {
        pp::Transform pose = body->globalPose();
        // The body rests on the ground below the character's feet.
        pose.p = pp::Vec3(position.x, position.y + kHalfSize, position.z);
        body->setGlobalPose(pose);
    }
    // Starts from the current pose so that the body's position survives the turn.
    void SetPhysicsRootOrientation(const QMP::Quat& orientation) override
    {
        pp::Transform pose = body->globalPose();
        pose.q = pp::Quat{orientation.x, orientation.y, orientation.z, orientation.w};
        body->setGlobalPose(pose);
    }
    bool GetFirstActorMotion(AnimalActorMotion& outMotion) const override
    {
        outMotion.dynamic = true;
        outMotion.asleep = body->isSleeping();
        const pp::Vec3 v = body->linearVelocity(), w = body->angularVelocity();
        outMotion.linearVelocity = QMP::Vector3(v.x, v.y, v.z);
        outMotion.angularVelocity = QMP::Vector3(w.x, w.y, w.z);
        return true;
    }
    // Clears linear velocity only; any spin the body has is left alone.
    void StopMoving() override { body->setLinearVelocity(pp::Vec3(0.0f, 0.0f, 0.0f), false); }
    void ApplyForceToAllBodies(const QMP::Vector3& force) override
    {
        TestAnimal::ApplyForceToAllBodies(force);
        body->addForce(pp::Vec3(force.x, force.y, force.z));
    }
    // The size is that of the unrotated box and does not grow when the body tumbles; only the
    // centre follows it.
    bool GetWorldBounds(QMP::Vector3& outCentre, QMP::Vector3& outSize) const override
    {
        outCentre = GetPhysicsRootPosition();
        outSize = QMP::Vector3(2 * kHalfSize, 2 * kHalfSize, 2 * kHalfSize);
        return true;
    }

    // The clip player.
    void SendAnimationRequest(const AnimationRequest& request) override
    {
        TestAnimal::SendAnimationRequest(request);
        // Sending the clip that is already playing restarts it, since the frame count goes back to
        // zero as well.
        clip = request.GetRequest();
        clipFrames = 0;
        // Raised within the call itself, so a state that repeats its request until the active flag
        // shows finds it up by its next update. Any other clip lowers it again.
        SetFlag(kPaceActiveFlag, clip == kPaceRequest);
        // The start and stop clips share one request and one done flag. Without this, the flag
        // left by the start clip would end the stop clip before it had played.
        SetFlag(kStartStopDoneFlag, false);
    }
    // Counts before it compares, so a start or stop clip reports done on the third call after its
    // request: clipFrames goes 0, 1, 2, 3.
    void Play(float dt)
    {
        ++clipFrames;
        if (clip == kPaceRequest) {
            // The clip's trajectory, applied by the character controller.
            characterPosition = characterPosition + AnimalForward(characterOrientation) * dt;
            // Keeps the position a point, whatever the vector sum left in w.
            characterPosition.w = 1.0f;
        } else if (clip == kStartStopRequest && clipFrames >= 3) {
            SetFlag(kStartStopDoneFlag, true);
        }
    }

    // Set by the fixture before any pose is read; the overrides above use it unchecked.
    pp::RigidDynamic* body = nullptr;
    int32_t clip = -1;
    int clipFrames = 0;
};

// Holds the body at the animated pose while its walker runs.
class WalkBehaviour : public AnimalFsmState {
public:
    using AnimalFsmState::AnimalFsmState;
    // The order matters. Stopping first keeps the fall speed gained in the last physics step from
    // building up, and the pose is applied last so that the body takes the position and heading
    // the walker settled on in this same update.
    int Update(float dt) override
    {
        GetAnimal()->StopMoving();
        const int result = AnimalFsmState::Update(dt);
        AnimalBody::ApplyAnimatedPose(GetAnimal());
        return result;
    }
};

// Wires a three-state machine to the animal: 0 is idle, 1 the walk, 2 the physical behaviour. The
// test asks for 1 and 2 by these indices and takes a return to 0 as the sign that a behaviour has
// ended.
class AnimalBulletWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        physics = pp::createBulletPhysics();
        scene = physics->createScene(pp::SceneDesc{});
        material = physics->createMaterial(0.8f, 0.8f, 0.0f);
        // The slab is centred half a metre down with a half height of 0.5, which puts its top at y
        // = 0. The animal's box, centred at kHalfSize, then starts exactly resting on it.
        ground = physics->createRigidStatic(pp::Transform{pp::Vec3(0.0f, -0.5f, 0.0f)});
        ground->createShape(pp::BoxGeometry{pp::Vec3(50.0f, 0.5f, 50.0f)}, *material);
        scene->addActor(*ground);
        animal.body = physics->createRigidDynamic(pp::Transform{pp::Vec3(0.0f, kHalfSize, 0.0f)});
        animal.body->createShape(pp::BoxGeometry{pp::Vec3(kHalfSize, kHalfSize, kHalfSize)}, *material);
        animal.body->setMassAndUpdateInertia(1.0f);
        scene->addActor(*animal.body);
        animal.world = &world;
        world.animals = {&animal};
        world.hasPlayer = true;
        world.head = QMP::Vector3(5.0f, 1.7f, 0.0f);

        manager = new TestAiManager(&animal);
        AnimalFsm* top = AnimalFsm::Create("Testbird", &animal);
        manager->machine = top;
        top->SetStateCount(3);
        walkBehaviour = new WalkBehaviour("AnimatedBehaviour", top);
        top->AddState(0, AnimalFsmStates::CreateWaitFramesState("Idle", top, -1));
        top->AddState(1, walkBehaviour);
        top->AddState(2, CreateTestPhysicalBehaviour(top, nullptr));
        for (uint32_t from : {1u, 2u})
            top->AddTransition(top->GetState(from), top->GetState(0),
                               FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false));

        walkBehaviour->child = AnimalFsm::Create("AnimatedBehaviour", &animal);
        walkBehaviour->child->SetStateCount(1);
        walker = AnimalFsmStateBearingGoToTargetAndStop::Create("GoToTarget", walkBehaviour->child,
                                                                MakeRequest(kPaceRequest, kPaceActiveFlag, -1, true),
                                                                MakeRequest(kStartStopRequest, -1, kStartStopDoneFlag));
        // 70 degrees in radians.
        walker->turnAngleLimit = 1.2217305f;
        // One metre in one second must match the speed at which Play moves the character, or the
        // walker would reckon with a stride the clip does not deliver.
        walker->paceDistance = 1.0f;
        walker->paceDuration = 1.0f;
        walker->reachRadius = 0.3f;
        walkBehaviour->child->AddState(0, walker);
    }
    // The manager goes first, because its states reach the rigid body through the animal and the
    // body belongs to the physics world.
    void TearDown() override
    {
        manager->Destroy();
        physics->release();
    }

    // One world step: the clips play, the contacts are gathered, the AI runs,
    // the physics steps.
    void Step()
    {
        animal.Play(kWorldStep);
        // Contacts describe a single step, so those of the previous one must not linger.
        world.contacts.clear();
        pp::QueryHit hits[8];
        const pp::Transform pose = animal.body->globalPose();
        // The probe is 2 cm larger than the body on each side (0.17 against 0.15), so a box that
        // merely touches the ground, or hovers just above it, still counts as in contact.
        const float reach = kHalfSize + 0.02f;
        const int32_t count = scene->overlapMultiple(pp::BoxGeometry{pp::Vec3(reach, reach, reach)}, pose, hits);
        for (int32_t i = 0; i < count; ++i) {
            // The probe sits on the animal's own body and can report that too; only the ground
            // makes a contact.
            if (hits[i].actor == ground)
                world.AddContact(&animal, nullptr);
        }
        // Runs before the simulation, so velocities and poses set by the AI take effect in this
        // step, while the contacts it sees come from the pose before it.
        manager->Update(kWorldStep);
        scene->simulate(kWorldStep);
        scene->fetchResults(true);
    }
    QMP::Vector3 Body() const { return animal.GetPhysicsRootPosition(); }
    // Leaves out height, since the body's centre rides 0.15 above path points that lie at y = 0.
    static float Horizontal(const QMP::Vector3& a, const QMP::Vector3& b)
    {
        return std::hypot(a.x - b.x, a.z - b.z);
    }
    // Gives an empty string for a missing machine or state, so the result can always be compared
    // or put into a std::string.
    const char* Current(AnimalFsm* machine) const
    {
        return machine && machine->GetCurrentState() ? machine->GetCurrentState()->GetName() : "";
    }

    pp::Physics* physics = nullptr;
    pp::Scene* scene = nullptr;
    pp::Material* material = nullptr;
    pp::RigidActor* ground = nullptr;
    BulletAnimal animal;
    TestWorld world;
    TestAiManager* manager = nullptr;
    WalkBehaviour* walkBehaviour = nullptr;
    AnimalFsmStateBearingGoToTargetAndStop* walker = nullptr;
};

TEST_F(AnimalBulletWorld, WalksAThreePointPathAndStopsThenCurlsWhenPushed)
{
    // Both corners turn by 45 degrees, within the walker's 70 degree limit. The legs add up to 3 +
    // 2.83 + 3, about 8.8 m, or roughly nine seconds at walking speed, well inside the thirty
    // allowed.
    const QMP::Vector3 points[] = {{0.0f, 0.0f, 3.0f}, {2.0f, 0.0f, 5.0f}, {2.0f, 0.0f, 8.0f}};
    for (const QMP::Vector3& point : points)
        walker->AppendPoint(point);
    ASSERT_EQ(manager->machine->RequestState(1, 1), 1);

    float nearest[3] = {1e9f, 1e9f, 1e9f};
    int steps = 0;
    // Ends on arrival or on timeout; the assertion after the loop tells the two apart.
    for (; steps < 60 * 30 && std::string(Current(manager->machine)) != "Idle"; ++steps) {
        Step();
        for (int i = 0; i < 3; ++i)
            nearest[i] = std::min(nearest[i], Horizontal(Body(), points[i]));
    }
    ASSERT_STREQ(Current(manager->machine), "Idle");
    // The body went by every corner and stopped at the final point.
    EXPECT_LT(nearest[0], 0.75f);
    EXPECT_LT(nearest[1], 0.5f);
    EXPECT_LT(Horizontal(Body(), points[2]), 0.35f);
    // The last clip asked for is the stop, so the walk ended with it and not in mid-pace.
    EXPECT_EQ(animal.sentRequests.back(), kStartStopRequest);
    const QMP::Vector3 stopped = Body();
    for (int i = 0; i < 60; ++i)
        Step();
    // A further second of idling must not let the body drift.
    EXPECT_LT(Horizontal(Body(), stopped), 0.05f);

    // Pushed: it curls as a physical body, flies, and only once it lies still
    // and free does it uncurl and end its physical behaviour.
    animal.body->setLinearVelocity(pp::Vec3(3.0f, 3.0f, 0.0f));
    ASSERT_EQ(manager->RequestPhysicalBehaviour(), 1);
    AnimalFsm* physical = manager->machine->GetState(2)->child;
    Step();
    EXPECT_STREQ(Current(physical), "Curled");
    bool uncurled = false;
    float highest = 0.0f;
    for (int i = 0; i < 60 * 10 && !uncurled; ++i) {
        Step();
        highest = std::max(highest, Body().y);
        uncurled = std::string(Current(manager->machine)) == "Idle";
    }
    EXPECT_TRUE(uncurled);
    // A launch at 3 m/s rises 9 / (2 * 9.81), about 0.46 m, under ordinary gravity, so the centre
    // peaks near 0.6. A body still held to the ground would stay at 0.15.
    EXPECT_GT(highest, 0.5f);
    EXPECT_GT(Body().x, stopped.x + 0.5f);
    // A box lying flat has its centre at 0.15, so a limit of 0.25 means it has come down again.
    EXPECT_LT(Body().y, kHalfSize + 0.1f);
    // The character followed the body while it was physical.
    EXPECT_NEAR(animal.characterPosition.x, Body().x, 0.2f);
    EXPECT_EQ(animal.CountLabel("AnimalOnContactDisabledIgnore"), 0);
}

} // namespace
