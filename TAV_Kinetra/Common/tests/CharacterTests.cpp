#include "BipedWorld.h"
#include "CarryBody.h"

#include "KR/Network.h"
#include "PhysX3/PhysicsRigPhysX3Articulation.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "QMP/Memory.h"
#include "KR/InstanceDebugInterface.h"
#include "SR/DebugControls.h"
#include "SR/Module.h"


#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

namespace pp = platform::physics;
using kinetratesting::BipedWorld;

// Bone 1 of the sample biped: the hip, 0.42 m up when standing.
constexpr uint32_t kHip = 1;
constexpr float kStandingHip = 0.42f;

TEST(CharacterAxisAngle, TakesTheNegativeBranchAndZeroesTinyOrFullRotations)
{
    struct Case {
        QMP::Quat q;
        float angle; // about x
    };
    const float s = std::sqrt(1.0f - 0.81f);
    const Case cases[] = {
        {{s, 0.0f, 0.0f, 0.9f}, 2.0f * std::atan2(s, 0.9f)},
        {{s, 0.0f, 0.0f, -0.9f}, -2.0f * std::atan2(s, 0.9f)},
        {{1e-8f, 0.0f, 0.0f, 0.999f}, 0.0f},
        {{0.5f, 0.0f, 0.0f, 1.0f}, 0.0f},
    };
    for (const Case& c : cases) {
        const QMP::Vector3 v = Character::AxisAngle(c.q);
        EXPECT_NEAR(v.x, c.angle, 1e-6f) << c.q.w;
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
    }
}

using BipedCharacter = ::testing::Test;

// The player network over the sample biped, driven through Character in the
// game's scene, keeps the biped standing on the ground.
TEST_F(BipedCharacter, StandsOnTheGroundThroughTheCharacterForTenSeconds)
{
    BipedWorld world;
    std::string error;
    ASSERT_TRUE(world.create(error)) << error;
    KR::PhysicsRig* rig = KR::getPhysicsRig(world.character->GetNetworkInstance()->GetNetwork());
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(world.character->GetController()->GetPhysicsRig(), rig);
    for (int i = 0; i < 600; ++i)
        world.step();
    EXPECT_GT(rig->getRefCount(), 0);
    const QMP::Vector3 hip = world.bonePosition(kHip);
    EXPECT_TRUE(hip.isValid());
    EXPECT_GT(hip.y, 0.5f * kStandingHip);
    EXPECT_GT(rig->getPart(0)->getPosition().y, 0.0f); // back from its parking place
    EXPECT_EQ(world.character->updates, 600);
    const QMP::Vector3 facing = world.character->GetFacing();
    EXPECT_NEAR(facing.magnitude(), 1.0f, 1e-4f);
}

// A zero time step skips the derived update; Teleport runs a whole
// zero-step network frame (settling the output at the new place).
TEST_F(BipedCharacter, TeleportRunsAZeroStepFrameAndAZeroStepSkipsUpdate)
{
    BipedWorld world;
    std::string error;
    ASSERT_TRUE(world.create(error, false)) << error;
    EXPECT_EQ(world.character->initialStates, 1);
    EXPECT_EQ(world.character->resets, 1);
    KR::Network* network = world.character->GetNetworkInstance()->GetNetwork();
    const uint32_t frame = network->getCurrentFrameNo();
    world.character->Teleport(QMP::Vector3(3.0f, 0.0f, -2.0f), QMP::Quat::identity());
    EXPECT_EQ(network->getCurrentFrameNo(), frame + 1);
    EXPECT_EQ(network->getLastUpdateState(), KR::Network::UPDATE_STATE_COMPLETE);
    EXPECT_EQ(world.character->initialStates, 2);
    EXPECT_NEAR(world.bonePosition(kHip).x, 3.0f, 1e-4f);
    EXPECT_NEAR(world.bonePosition(kHip).z, -2.0f, 1e-4f);
    world.character->UpdatePrePhysics(0.0f);
    world.character->UpdatePostPhysics(0.0f);
    world.character->UpdateIfTimePassed(0.0f);
    EXPECT_EQ(world.character->updates, 0);
    EXPECT_EQ(network->getCurrentFrameNo(), frame + 2);
    world.step(1.0f / 60.0f);
    EXPECT_EQ(world.character->updates, 1);
}

// The frame around the physics step: the rig is told the step's dt before
// the network runs, and the capsule's achieved movement (here a fall, which
// the animation did not ask for) replaces the network's trajectory delta for
// the rest of the frame.
TEST_F(BipedCharacter, TheRigGetsTheStepAndTheNetworkTheAchievedMovement)
{
    BipedWorld world;
    std::string error;
    ASSERT_TRUE(world.create(error)) << error;
    KR::Network* network = world.character->GetNetworkInstance()->GetNetwork();
    KR::PhysicsRig* rig = KR::getPhysicsRig(network);
    ASSERT_NE(rig, nullptr);
    world.character->Teleport(QMP::Vector3(0.0f, 2.0f, 0.0f), QMP::Quat::identity());
    const float dt = 1.0f / 50.0f;
    for (int i = 0; i < 3; ++i) {
        world.step(dt);
        EXPECT_EQ(rig->getTimeStep(), dt);
        const QMP::Vector3 achieved = world.character->GetController()->GetDeltaTranslation();
        const QMP::Vector3 delta = network->getTrajectoryDeltaTranslation();
        EXPECT_LT(achieved.y, 0.0f) << i;
        EXPECT_NEAR(delta.x, achieved.x, 1e-6f) << i;
        EXPECT_NEAR(delta.y, achieved.y, 1e-6f) << i;
        EXPECT_NEAR(delta.z, achieved.z, 1e-6f) << i;
    }
}

// Without the physics flag nothing reaches the physics kit and the network
// has no controller interface; the root follows root motion alone.
TEST_F(BipedCharacter, AKinematicCharacterNeverTouchesThePhysicsKit)
{
    BipedWorld world;
    std::string error;
    ASSERT_TRUE(world.create(error, false)) << error;
    EXPECT_EQ(world.character->GetNetworkInstance()->GetNetwork()->getCharacterControllerInterface(), nullptr);
    EXPECT_EQ(world.character->GetController()->GetControllerInterface(), nullptr);
    EXPECT_EQ(PhysXUtils::GetControllerManager()->controllerCount(), 0u);
    for (int i = 0; i < 10; ++i)
        world.step();
    EXPECT_EQ(PhysXUtils::GetControllerManager()->controllerCount(), 0u);
    EXPECT_EQ(world.character->GetSomatraCharacter(), nullptr);
}

// The pool: a waiting rig is parked 1000 below the origin; Release drops
// every reference the network held, so the rig leaves the scene; Acquire
// after Release lends the same record; Shutdown gives every byte back.
TEST_F(BipedCharacter, PoolLendsParksAndTakesBackItsOneRecord)
{
    BipedWorld world;
    std::string error;
    ASSERT_TRUE(world.create(error)) << error;
    Character& character = *world.character;
    SomatraPool::Record* record = SomatraPool::GetRecord(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->free, 0);
    KR::PhysicsRigPhysX3Articulation* rig = record->rig;
    // Nothing left to lend.
    testing::internal::CaptureStderr();
    auto* other = new kinetratesting::CountingCharacter(world.definition, 0, Character::kFlagPhysicsController);
    EXPECT_EQ(SomatraPool::Acquire(*other), nullptr);
    SomatraPool::Release(*other); // holds no pooled rig: nothing happens
    Character::Destroy(other);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("no free behaviour character"), std::string::npos) << log;
    EXPECT_NE(log.find("not the pool's"), std::string::npos) << log;
    EXPECT_EQ(record->free, 0);

    world.step();
    rig->addReference();
    rig->addReference();
    ASSERT_GE(rig->getRefCount(), 3);
    SomatraPool::Release(character);
    EXPECT_EQ(rig->getRefCount(), 0);
    EXPECT_EQ(record->free, 1);
    EXPECT_EQ(character.GetSomatraCharacter(), nullptr);
    EXPECT_EQ(character.GetController()->GetPhysicsRig(), nullptr);
    EXPECT_EQ(KR::getPhysicsRig(character.GetNetworkInstance()->GetNetwork()), nullptr);
    EXPECT_EQ(SomatraPool::Acquire(character), record);
    EXPECT_EQ(character.GetSomatraCharacter(), record->character);
}

// Lending the behaviour character gives the debug interface the behaviour
// network's module names and the runtime's debug control names (once), and
// the behaviour network the interface, taken back when the record returns.
TEST_F(BipedCharacter, TheDebugInterfaceLearnsTheBehaviourNames)
{
    BipedWorld world;
    std::string error;
    ASSERT_TRUE(world.create(error)) << error;
    Character& character = *world.character;
    KR::InstanceDebugInterface* debug = character.GetDebugInterface();
    ASSERT_NE(debug, nullptr);
    SR::RootModule* behaviour = character.GetSomatraNetwork();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->getDebugInterface(), debug);
    const uint32_t modules = debug->getNumModules();
    EXPECT_GT(modules, 1u);
    EXPECT_LE(modules, 64u);
    EXPECT_STREQ(debug->getModuleOwnerName(0), "") << "the root module has no owner";
    ASSERT_EQ(debug->getNumControls(), SR::getNumDebugControls());
    ASSERT_EQ(debug->getNumControls(), 20u);
    for (uint32_t i = 0; i < debug->getNumControls(); ++i)
        EXPECT_STREQ(debug->getControlName(i), SR::getDebugControlName(i)) << i;

    SomatraPool::Release(character);
    EXPECT_EQ(behaviour->getDebugInterface(), nullptr);
    const char* firstName = debug->getModuleName(0);
    ASSERT_NE(SomatraPool::Acquire(character), nullptr);
    EXPECT_EQ(behaviour->getDebugInterface(), debug);
    EXPECT_EQ(debug->getNumModules(), modules);
    EXPECT_EQ(debug->getModuleName(0), firstName) << "the names are given once";
}

void IgnoreStateChange(KR::Network*) {}

// The pool also installs the game's state-change hook in the runtime for the
// pool's lifetime.
TEST_F(BipedCharacter, APooledRigWaitsAThousandBelowAlongUp)
{
    TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
    TavFile::InitialiseFileSystem();
    TavKinetra::Initialise(nullptr);
    TavKinetra::CreatePhysicsScene();
    kinetratesting::PlayerTypes types;
    ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(types), 0);
    AnimNetworkDef* def = TavKinetra::GetNetworkDefinition(0);
    const int64_t before = QMP::Memory::allocatedBytes();
    SomatraPool::Initialise(PhysXUtils::GetKinetraScene(), def, def->GetCharacterDef(), IgnoreStateChange, 1);
    ASSERT_EQ(SomatraPool::GetCount(), 1);
    EXPECT_EQ(KR::Network::getStateChangeHook(), &IgnoreStateChange);
    KR::PhysicsRigPhysX3Articulation* rig = SomatraPool::GetRecord(0)->rig;
    EXPECT_EQ(rig->getRefCount(), 0);
    for (uint32_t p = 0; p < rig->getNumParts(); ++p)
        EXPECT_LT(rig->getPart(static_cast<int32_t>(p))->getPosition().y, -999.0f) << p;
    SomatraPool::Shutdown(def->GetCharacterDef());
    EXPECT_EQ(KR::Network::getStateChangeHook(), nullptr);
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);
    EXPECT_EQ(SomatraPool::GetCount(), 0);
    TavKinetra::UnloadNetworkDefinitions();
    TavKinetra::Shutdown();
    TavFile::ShutdownFileSystem();
}

} // namespace

// While the rig carries the body the capsule stands aside and its move
// touches nothing; the ground is then what lies within a step under the
// body's lowest part: the floor it stands on, a box it stands on, nothing
// for a body up in the air.
TEST_F(BipedCharacter, TheGroundUnderTheRigIsWhatTheCarriedBodyStandsOn)
{
    BipedWorld world;
    std::string error;
    ASSERT_TRUE(world.create(error)) << error;
    KR::Network* network = world.character->GetNetworkInstance()->GetNetwork();
    KR::PhysicsRig* rig = KR::getPhysicsRig(network);
    ASSERT_NE(rig, nullptr);
    const auto* controller = static_cast<const PhysicsCharacterController*>(world.character->GetController());
    pp::Shape* floor = nullptr;
    ASSERT_EQ(world.ground->getShapes({&floor, 1}, 0), 1u);
    // A thin static box beside the origin, its top 0.05 m up.
    pp::RigidActor* box = PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 0,
                                                       pp::Transform{pp::Vec3{3.0f, 0.025f, 0.0f}}, 0.0f);
    ASSERT_NE(box, nullptr);
    pp::Shape* top = box->createShape(pp::BoxGeometry{{0.6f, 0.025f, 0.6f}}, *PhysXUtils::GetDefaultMaterial());
    ASSERT_NE(top, nullptr);
    PhysXUtils::GetScene()->addActor(*box);
    struct Case {
        const char* where;
        QMP::Vector3 offset;
        const pp::Shape* ground;
    };
    const Case cases[] = {
        {"on the floor", QMP::Vector3(0.0f, 0.0f, 0.0f), floor},
        {"on the box", QMP::Vector3(3.0f, 0.06f, 0.0f), top},
        {"in the air", QMP::Vector3(-3.0f, 1.5f, 0.0f), nullptr},
    };
    for (const Case& c : cases) {
        kinetratesting::carryBody(*world.character, c.offset);
        world.step();
        ASSERT_EQ(network->getCharacterControllerOverride(), 1) << c.where;
        EXPECT_FALSE(controller->IsTouchingDown()) << c.where;
        EXPECT_EQ(controller->IsSupported(), c.ground != nullptr) << c.where;
        EXPECT_EQ(controller->GetGroundShape(), c.ground) << c.where;
    }
    box->release();
}
