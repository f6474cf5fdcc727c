#include "AnimationRequest.h"
#include "NotThisCharacter.h"
#include "Tumbo.h"
#include "TumboQueries.h"
#include "Consumables/TumboConsumableWorld.h"

#include "AnimationStateFlag.h"
#include "AnimNetworkInstance.h"
#include "KR/AttribDataTypes.h"
#include "KR/Network.h"
#include "CharacterController.h"
#include "Environment/Hotspots/HotspotManager.h"
#include "GameEvents.h"
#include "StandInRecord.h"
#include "BipedWorld.h"
#include "NetworkStates.h"
#include "GameAnimNetworkTypeManager.h"

#include "KR/NetworkDef.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "PhysX3/PhysicsRigPhysX3.h"
#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/Character.h"
#include "SR/RigPhysicsAccess.h"

#include "platform/physics/CharacterController.h"
#include "platform/physics/Filtering.h"
#include "platform/physics/Shape.h"
#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace pp = platform::physics;
constexpr float kTumboStep = 1.0f / 60.0f;
// The network's state where the body's behaviours react, animation left.
constexpr const char* kReacting = "PhysicsStates|Physics|NoAnimation";

// The player's type alone, with the game's main network cache (its
// animation-state flags).
class MainTypes final : public AnimNetworkTypeManager {
public:
    int32_t GetNumTypes() const override { return 1; }
    const char* GetFolder(int32_t) const override { return "Media/RuntimeNetwork/BumbloTumbo/"; }
    const char* GetBundleFileName(int32_t) const override { return "BumbloTumbo.qmb"; }
    AnimNetworkCache* CreateAnimNetworkCache(int32_t type) override
    {
        return m_game.CreateAnimNetworkCache(type);
    }

private:
    GameAnimNetworkTypeManager m_game;
};

// The Tumbo on the shipped player bundle, standing on a static ground in
// the physics scene with the pool's one behaviour character.
class TumboWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene();
        ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(types), 0);
        definition = TavKinetra::GetNetworkDefinition(0);
        ASSERT_NE(definition, nullptr);
        ground = kinetratesting::CreateGround();
        ASSERT_NE(ground, nullptr);
        SomatraPool::Initialise(PhysXUtils::GetKinetraScene(), definition, definition->GetCharacterDef(), nullptr, 1);
        tumbo = Tumbo::Create(definition, 0);
        ASSERT_NE(tumbo, nullptr);
    }

    void TearDown() override
    {
        TearDownRig();
        Tumbo::Destroy(tumbo);
        if (definition)
            SomatraPool::Shutdown(definition->GetCharacterDef());
        if (ground)
            ground->release();
        TavKinetra::UnloadNetworkDefinitions();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }

public:
    void StepOnce() { Step(); }

protected:
    void Step(float dt = kTumboStep)
    {
        tumbo->StepBeforePhysics(dt);
        if (dt > 0.0f)
            PhysXUtils::Simulate(dt);
        tumbo->StepAfterPhysics(dt);
    }

    QMP::Vector3 PartVelocity(int32_t part) const
    {
        return KR::getPhysicsRig(tumbo->GetNetworkInstance()->GetNetwork())->getPart(part)->getVel();
    }
    // Puts the rig in the scene as a physical node of the network would, so
    // that the physics steps move it; the test takes it out again.
    void MakeRigDynamic()
    {
        KR::PhysicsRig* rig = KR::getPhysicsRig(tumbo->GetNetworkInstance()->GetNetwork());
        if (rig->getRefCount() == 0) {
            rig->addReference();
            referenced = rig;
        }
    }
    void TearDownRig()
    {
        if (referenced)
            referenced->removeReference();
        referenced = nullptr;
    }
    KR::PhysicsRig* referenced = nullptr;
    // One physics step, and the rig's read-back of its parts after it.
    void SimulateRig(float dt)
    {
        PhysXUtils::Simulate(dt);
        KR::getPhysicsRig(tumbo->GetNetworkInstance()->GetNetwork())->updatePostPhysics(dt);
    }

    // The rig's momentum, from its parts' velocities.
    QMP::Vector3 Momentum() const
    {
        const KR::PhysicsRig* rig = KR::getPhysicsRig(tumbo->GetNetworkInstance()->GetNetwork());
        QMP::Vector3 sum;
        for (uint32_t p = 0; p < rig->getNumParts(); ++p) {
            const KR::PhysicsRig::Part* part = rig->getPart(static_cast<int32_t>(p));
            sum = sum + part->getVel() * part->getMass();
        }
        return sum;
    }
    float PartMass(int32_t part) const
    {
        return KR::getPhysicsRig(tumbo->GetNetworkInstance()->GetNetwork())->getPart(part)->getMass();
    }
    void SetAllPartVelocities(const QMP::Vector3& v)
    {
        KR::PhysicsRig* rig = KR::getPhysicsRig(tumbo->GetNetworkInstance()->GetNetwork());
        for (uint32_t p = 0; p < rig->getNumParts(); ++p)
            rig->getPart(static_cast<int32_t>(p))->setVel(v);
    }

    MainTypes types;
    AnimNetworkDef* definition = nullptr;
    pp::RigidActor* ground = nullptr;
    Tumbo* tumbo = nullptr;
};

TEST_F(TumboWorld, IsMadeWithItsTrackersBoundAndABehaviourBody)
{
    EXPECT_NE(tumbo->GetSomatraCharacter(), nullptr);
    for (int32_t i = 0; i < Tumbo::kNumTrackers; ++i)
        EXPECT_TRUE(tumbo->GetJointTracker(i).IsBound()) << Tumbo::GetTrackerBoneName(i);
    EXPECT_EQ(Tumbo::GetTrackerBoneName(Tumbo::kTrackerHeadTop), std::string("head_top"));
    EXPECT_GE(tumbo->GetStumbleThreshold(), 0.0f);
    EXPECT_LE(tumbo->GetStumbleThreshold(), 1.0f);
    for (int32_t e = 0; e < Tumbo::kNumConsumableEffects; ++e)
        EXPECT_EQ(tumbo->GetConsumableTimeLeft(e + 1), 0.0f);
    EXPECT_EQ(tumbo->GetBoostPercentage(), 0.0f);
    EXPECT_EQ(Tumbo::Create(nullptr, 0), nullptr);
}

// A limb's length from its joints' frame offsets, found by matching each
// joint's parts rather than by the rig's search.
float LimbLengthByJoints(const KR::PhysicsRigDef& rig, const SR::LimbDef& limb)
{
    float length = 0.0f;
    for (uint32_t i = 0; i + 1 < limb.m_numPartsInChain; ++i) {
        const int32_t part = int32_t(limb.m_partIndices[i]);
        const int32_t next = int32_t(limb.m_partIndices[i + 1]);
        for (uint32_t j = 0; j < rig.getNumJoints(); ++j) {
            const KR::PhysicsRigJointRecord* joint = rig.getJoint(j);
            const int32_t a = joint->m_parentPartIndex;
            const int32_t b = joint->m_childPartIndex;
            if ((a == part && b == next) || (b == part && a == next)) {
                length += joint->getParentFrame().translation.magnitude() + joint->getChildFrame().translation.magnitude();
                break;
            }
        }
    }
    return length;
}

TEST_F(TumboWorld, AShapeIsKnownAsTheRigPartOfItsNameOnly)
{
    const SR::Body* body = tumbo->GetSomatraCharacter()->getBody();
    const KR::PhysicsRigDef* def = body->getPhysicsRig()->getDef();
    // The parts the strikes name.
    for (const char* name : {"lf_hand", "rt_hand", "lf_knee", "rt_knee", "lf_elbow", "rt_elbow"}) {
        SCOPED_TRACE(name);
        const int32_t part = def->getPartIndexFromName(name, false);
        ASSERT_GE(part, 0);
        pp::Shape* shape = nullptr;
        ASSERT_EQ(body->getPhysicsRigPartActor(part)->getShapes({&shape, 1}, 0), 1u);
        EXPECT_TRUE(tumbo->IsRigPartShape(shape, name));
        EXPECT_FALSE(tumbo->IsRigPartShape(shape, std::strcmp(name, "lf_hand") == 0 ? "rt_hand" : "lf_hand"));
        EXPECT_FALSE(tumbo->IsRigPartShape(shape, "no_such_part"));
    }
    EXPECT_FALSE(tumbo->IsRigPartShape(nullptr, "rt_hand"));
}

TEST_F(TumboWorld, LimbLengthsAreTheFirstArmLegAndSpineOfTheBehaviourBody)
{
    const SR::Body* body = tumbo->GetSomatraCharacter()->getBody();
    const SR::BodyDef* def = body->getDefinition();
    const KR::PhysicsRigDef& rig = *body->getPhysicsRig()->getDef();
    const uint32_t leg = def->m_numArms + def->m_numHeads;
    const uint32_t limbs[3] = {0u, leg, leg + def->m_numLegs};
    for (int32_t which = 0; which < 3; ++which) {
        EXPECT_GT(tumbo->GetLimbLength(which), 0.1f) << which;
        EXPECT_FLOAT_EQ(tumbo->GetLimbLength(which), LimbLengthByJoints(rig, *def->getLimbDef(limbs[which]))) << which;
    }
    EXPECT_EQ(def->getLimbDef(limbs[0])->getType(), SR::LimbDef::kTypeArm);
    EXPECT_EQ(def->getLimbDef(limbs[1])->getType(), SR::LimbDef::kTypeLeg);
    EXPECT_EQ(def->getLimbDef(limbs[2])->getType(), SR::LimbDef::kTypeSpine);
    // The generated spine: pelvis to spine_hi through two joints, 0.22 m of
    // frame offsets.
    EXPECT_NEAR(tumbo->GetLimbLength(2), 0.22f, 1e-5f);
}

TEST_F(TumboWorld, TheGeneratedBipedLacksFourCheckerPartsAndHasTheRest)
{
    const PhysicsRigCollisionChecker& checker = tumbo->GetCollisionChecker();
    const std::vector<std::string> missing = {"neck", "spine_mid", "lf_clavicle", "rt_clavicle"};
    for (int32_t g = 0; g < PhysicsRigCollisionChecker::kNumGroups; ++g) {
        const auto group = static_cast<PhysicsRigCollisionChecker::Group>(g);
        const char* const* names = PhysicsRigCollisionChecker::GetGroupPartNames(group);
        for (int32_t i = 0; i < checker.GetGroupSize(group); ++i) {
            const bool absent = std::find(missing.begin(), missing.end(), names[i]) != missing.end();
            if (absent)
                EXPECT_EQ(checker.GetPart(group, i), -1) << names[i];
            else
                EXPECT_GE(checker.GetPart(group, i), 0) << names[i];
        }
    }
    EXPECT_EQ(checker.GetHeadAndTrunkParts()[0], -1);
    EXPECT_EQ(checker.GetHeadAndTrunkParts()[1], checker.GetPart(PhysicsRigCollisionChecker::kHead, 1));
    EXPECT_FLOAT_EQ(checker.GetTolerance(0), 0.05f);
    EXPECT_FLOAT_EQ(checker.GetTolerance(1), 0.05f);
    EXPECT_EQ(checker.GetPart(PhysicsRigCollisionChecker::kHead, 5), -1);
}

// A balloon tied to the Tumbo's middle, or a hold on its back, names the
// middle spine part the generated biped lacks: it takes the chest, the
// nearest trunk part above; parts the rig has are their own, and a name
// off the trunk the rig lacks is nothing.
TEST_F(TumboWorld, ATrunkPartTheRigLacksIsItsNearestTrunkPartAbove)
{
    const SR::Body* body = tumbo->GetSomatraCharacter()->getBody();
    const KR::PhysicsRigDef* def = body->getPhysicsRig()->getDef();
    auto own = [&](const char* name) { return def->getPartIndexFromName(name, false); };
    ASSERT_LT(own("spine_mid"), 0);
    ASSERT_GE(own("spine_hi"), 0);
    const struct {
        const char* name;
        int32_t expected;
    } cases[] = {{"spine_mid", own("spine_hi")}, {"spine_hi", own("spine_hi")}, {"spine_low", own("spine_low")},
                 {"Hip", own("Hip")},             {"lf_hand", own("lf_hand")},   {"head", own("head")},
                 {"neck", -1},                    {"no_such_part", -1},         {nullptr, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(none)");
        if (c.name && std::strcmp(c.name, "neck") != 0 && std::strcmp(c.name, "no_such_part") != 0) {
            ASSERT_GE(c.expected, 0);
        }
        EXPECT_EQ(TumboQueries::BodyRigPartOrNearestTrunkIndex(*tumbo, c.name), c.expected);
    }
    // The chest it gives is a simulated part above the pelvis.
    const int32_t chest = TumboQueries::BodyRigPartOrNearestTrunkIndex(*tumbo, "spine_mid");
    QMP::Vector3 atChest, atHip;
    ASSERT_TRUE(TumboQueries::BodyRigPartPosition(*tumbo, chest, atChest));
    ASSERT_TRUE(TumboQueries::BodyRigPartPosition(*tumbo, own("Hip"), atHip));
    EXPECT_GT(atChest.y, atHip.y + 0.1f);
    EXPECT_NE(TumboQueries::BodyRigPartActor(*tumbo, chest), nullptr);
}

TEST_F(TumboWorld, TrackersFollowTheirBonesAndABoneTheRigLacksIsNeverBound)
{
    Step();
    const JointTracker& hip = tumbo->GetJointTracker(Tumbo::kTrackerHip);
    const QMP::Vector3 bone = *tumbo->GetNetworkInstance()->GetWorldOutput()->getPosQuatChannelPos(
        static_cast<uint32_t>(hip.GetBoneIndex()));
    EXPECT_FLOAT_EQ(hip.GetPosition().x, bone.x);
    EXPECT_FLOAT_EQ(hip.GetPosition().y, bone.y);
    EXPECT_GT(hip.GetPosition().y, 0.3f);
    JointTracker missing;
    EXPECT_FALSE(missing.Bind(tumbo->GetNetworkInstance(), "no_such_bone"));
    missing.Update(tumbo->GetNetworkInstance(), kTumboStep);
    EXPECT_FLOAT_EQ(missing.GetPosition().y, 0.0f);
    EXPECT_GT(tumbo->GetTorsoUprightness(), 0.8f);
}

// A part's impulse is its mass times the change, taken by the whole body
// through its joints in the next physics step: the body's momentum changes
// by it, and the part itself, holding the rest, moves slower than the change.
TEST_F(TumboWorld, AOneShotImpulseActsInExactlyOneProcessingEvenAtDtZero)
{
    MakeRigDynamic();
    SetAllPartVelocities(QMP::Vector3());
    EXPECT_EQ(tumbo->ApplyImpulse(QMP::Vector3(0.0f, 0.0f, 2.0f), 1.5f, 3), 1u);
    tumbo->ProcessQueuedImpulses(0.0f);
    EXPECT_EQ(tumbo->GetQueuedImpulseCount(), 0u);
    SimulateRig(kTumboStep);
    const float impulse = PartMass(3) * 1.5f;
    const QMP::Vector3 once = Momentum();
    EXPECT_NEAR(once.z, impulse, 0.05f * impulse);
    EXPECT_NEAR(once.x, 0.0f, 0.05f * impulse);
    EXPECT_GT(PartVelocity(3).z, 0.0f);
    EXPECT_LT(PartVelocity(3).z, 1.5f);
    EXPECT_GT(PartVelocity(2).z, 0.0f);
    tumbo->ProcessQueuedImpulses(0.0f);
    SimulateRig(kTumboStep);
    EXPECT_NEAR(Momentum().z, once.z, 0.05f * impulse);
}

// A fading part impulse is given once over its fade: its shares, strongest
// first, add up to the queued magnitude, however the frames fall.
TEST_F(TumboWorld, AFadingPartImpulseGivesItsMagnitudeOnceOverItsFade)
{
    MakeRigDynamic();
    for (const float step : {kTumboStep, 0.5f * kTumboStep}) {
        SetAllPartVelocities(QMP::Vector3());
        SimulateRig(step);
        const QMP::Vector3 before = Momentum();
        tumbo->ApplyImpulseOverTime(QMP::Vector3(1.0f, 0.0f, 0.0f), 2.0f, 10.0f, 2);
        int frames = 0;
        while (tumbo->GetQueuedImpulseCount() > 0 && frames < 100) {
            tumbo->ProcessQueuedImpulses(step);
            SimulateRig(step);
            ++frames;
        }
        EXPECT_EQ(tumbo->GetQueuedImpulseCount(), 0u) << step;
        // 2 m/s fading by 10 a second lasts 0.2 s.
        EXPECT_NEAR(static_cast<float>(frames) * step, 0.2f, step + 1e-4f) << step;
        // The body stands on the ground, whose friction takes some and
        // gives some; given at every frame the fading magnitude would add up
        // to more than six times this.
        const float impulse = PartMass(2) * 2.0f;
        EXPECT_NEAR(Momentum().x - before.x, impulse, 0.25f * impulse) << step;
    }
}

TEST_F(TumboWorld, AFadingImpulseOfPointOneFiveWithDecayTenIsGoneAfterOneFrame)
{
    SetAllPartVelocities(QMP::Vector3());
    tumbo->ApplyImpulseOverTime(QMP::Vector3(1.0f, 0.0f, 0.0f), 0.15f, 10.0f, Tumbo::kWholeBody);
    tumbo->ProcessQueuedImpulses(kTumboStep);
    EXPECT_EQ(tumbo->GetQueuedImpulseCount(), 0u);
    EXPECT_FLOAT_EQ(PartVelocity(0).x, 0.15f);
    // A slower decay keeps it for the next frame at its faded strength.
    SetAllPartVelocities(QMP::Vector3());
    tumbo->ApplyImpulseOverTime(QMP::Vector3(1.0f, 0.0f, 0.0f), 0.15f, 3.0f, Tumbo::kWholeBody);
    tumbo->ProcessQueuedImpulses(kTumboStep);
    ASSERT_EQ(tumbo->GetQueuedImpulseCount(), 1u);
    tumbo->ProcessQueuedImpulses(kTumboStep);
    EXPECT_NEAR(PartVelocity(0).x, 0.15f + (0.15f - 3.0f * kTumboStep), 1e-5f);
    tumbo->ClearRootMotion();
}

TEST_F(TumboWorld, OppositeWholeBodyImpulsesCancel)
{
    SetAllPartVelocities(QMP::Vector3());
    tumbo->ApplyImpulse(QMP::Vector3(0.0f, 0.0f, 1.0f), 2.0f, Tumbo::kWholeBody);
    tumbo->ApplyImpulse(QMP::Vector3(0.0f, 0.0f, -3.0f), 2.0f, Tumbo::kWholeBody);
    tumbo->ProcessQueuedImpulses(kTumboStep);
    for (int32_t part = 0; part < 4; ++part) {
        EXPECT_FLOAT_EQ(PartVelocity(part).z, 0.0f);
        EXPECT_FLOAT_EQ(PartVelocity(part).x, 0.0f);
    }
    // Two in one direction sum.
    tumbo->ApplyImpulse(QMP::Vector3(0.0f, 0.0f, 1.0f), 2.0f, Tumbo::kWholeBody);
    tumbo->ApplyImpulse(QMP::Vector3(0.0f, 0.0f, 5.0f), 1.0f, Tumbo::kWholeBody);
    tumbo->ProcessQueuedImpulses(kTumboStep);
    EXPECT_FLOAT_EQ(PartVelocity(1).z, 3.0f);
}

TEST_F(TumboWorld, LettingGoBendsTheThrowOntoATargetNearItsLanding)
{
    for (int i = 0; i < 30; ++i)
        Step();
    HotspotManager hotspots(-9.81f);
    tumbo->SetHotspotManager(&hotspots);
    KR::PhysicsRig* rig = KR::getPhysicsRig(tumbo->GetNetworkInstance()->GetNetwork());
    const QMP::Vector3 hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const QMP::Vector3 thrown(2.0f, 3.0f, 0.0f);
    // Where the throw comes down (height 0), and a target a little to its
    // side.
    const float g = -9.81f;
    const float landing = -thrown.y / g + std::sqrt(thrown.y * thrown.y / (g * g) - 2.0f * hip.y / g);
    const float target[3] = {hip.x + thrown.x * landing, 0.0f, hip.z + 0.3f};
    hotspots.AddPointHotspot(target, 1u);
    hotspots.Update();

    struct Case {
        const char* name;
        bool interacted;
        bool bent;
    };
    for (const Case c : {Case{"held on", false, false}, Case{"let go", true, true}, Case{"the flag is spent", false, false}}) {
        SetAllPartVelocities(thrown);
        const float position[4] = {hip.x, hip.y, hip.z, 1.0f};
        const QMP::Vector3 com = rig->calculateCOMVelocity();
        const float velocity[4] = {com.x, com.y, com.z, 1.0f};
        float correction[4] = {};
        ASSERT_EQ(hotspots.QueryHotspots(position, velocity, nullptr, correction), 1) << c.name;
        // Towards the target's side, well short of refusing.
        EXPECT_GT(correction[2], 0.1f) << c.name;
        if (c.interacted)
            tumbo->SetInteractedFlag();
        tumbo->ProcessQueuedImpulses(kTumboStep);
        for (uint32_t p = 0; p < rig->getNumParts(); ++p) {
            const QMP::Vector3 v = PartVelocity(static_cast<int32_t>(p));
            EXPECT_NEAR(v.x, thrown.x + (c.bent ? correction[0] : 0.0f), 1e-4f) << c.name << " part " << p;
            EXPECT_NEAR(v.y, thrown.y, 1e-4f) << c.name << " part " << p;
            EXPECT_NEAR(v.z, thrown.z + (c.bent ? correction[2] : 0.0f), 1e-4f) << c.name << " part " << p;
        }
    }
    tumbo->SetHotspotManager(nullptr);
}

TEST_F(TumboWorld, AThrowTheTargetRefusesIsLeftAlone)
{
    for (int i = 0; i < 30; ++i)
        Step();
    HotspotManager hotspots(-9.81f);
    tumbo->SetHotspotManager(&hotspots);
    const QMP::Vector3 hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    // Right beside the throw's start: reaching it would take away most of
    // the forward speed.
    const float target[3] = {hip.x + 0.05f, 0.0f, hip.z};
    hotspots.AddPointHotspot(target, 1u);
    hotspots.Update();
    const QMP::Vector3 thrown(2.0f, 3.0f, 0.0f);
    SetAllPartVelocities(thrown);
    const float position[4] = {hip.x, hip.y, hip.z, 1.0f};
    const float velocity[4] = {thrown.x, thrown.y, thrown.z, 1.0f};
    float correction[4] = {};
    ASSERT_EQ(hotspots.QueryHotspots(position, velocity, nullptr, correction), 0);
    ASSERT_LT(correction[0], -1.0f);
    tumbo->SetInteractedFlag();
    tumbo->ProcessQueuedImpulses(kTumboStep);
    EXPECT_FLOAT_EQ(PartVelocity(0).x, thrown.x);
    EXPECT_FLOAT_EQ(PartVelocity(0).z, thrown.z);
    tumbo->SetHotspotManager(nullptr);
}

TEST_F(TumboWorld, APartOutOfRangeOrAZeroDirectionIsHandled)
{
    MakeRigDynamic();
    SetAllPartVelocities(QMP::Vector3());
    tumbo->ApplyImpulseToPart(QMP::Vector3(0.0f, 1.0f, 0.0f), 1.0f, 500);
    tumbo->ApplyImpulseToPart(QMP::Vector3(0.0f, 1.0f, 0.0f), 1.0f, -2);
    // Shorter than the smallest normal float: along x.
    tumbo->ApplyImpulseToPart(QMP::Vector3(), 0.5f, 2);
    SimulateRig(kTumboStep);
    const float impulse = PartMass(2) * 0.5f;
    EXPECT_NEAR(Momentum().x, impulse, 0.15f * impulse);
    EXPECT_NEAR(Momentum().z, 0.0f, 0.15f * impulse);
}

TEST_F(TumboWorld, RootMotionSlidesTheNetworkByTheRequestedOffset)
{
    tumbo->SetRootMotion(QMP::Vector3(0.0f, 0.0f, 0.5f), 0.0f, 0.5f);
    tumbo->UpdateRootMotion(kTumboStep);
    // The character faces +z: 1 m/s along its own z, nothing across.
    EXPECT_NEAR(tumbo->GetControlParameterByName("ControlParameters|TrajectorySlideZ"), 1.0f, 1e-4f);
    EXPECT_NEAR(tumbo->GetControlParameterByName("ControlParameters|TrajectorySlideX"), 0.0f, 1e-6f);
    EXPECT_NEAR(tumbo->GetControlParameterByName("ControlParameters|TrajectorySlideY"), 0.0f, 1e-6f);
    // A yaw turns the controller about the vertical axis.
    tumbo->ClearRootMotion();
    tumbo->AddRootOffset(QMP::Vector3(), 0.5f);
    const QMP::Quat before = tumbo->GetController()->GetOrientation();
    tumbo->UpdateRootMotion(kTumboStep);
    const QMP::Quat after = tumbo->GetController()->GetOrientation();
    EXPECT_NE(before.y, after.y);
    EXPECT_NEAR(tumbo->GetControlParameterByName("ControlParameters|TrajectorySlideZ"), 0.0f, 1e-6f);
}

// Parameters by name are read and set by their own type: the holding hands
// (an int the body measures write) read as a float, a bool set from a
// float, a float as it is; a vector set by name reaches its three floats.
TEST_F(TumboWorld, ParametersByNameFollowTheirType)
{
    AnimNetworkInstance* instance = tumbo->GetNetworkInstance();
    ASSERT_NE(instance, nullptr);
    const uint16_t hands = tumbo->Node("ControlParameters|NumHandsHolding");
    ASSERT_NE(hands, KR::kInvalidNodeID);
    instance->SetControlParameterInt(hands, 2);
    EXPECT_EQ(tumbo->GetControlParameterByName("ControlParameters|NumHandsHolding"), 2.0f);
    tumbo->SetControlParameterByName("ControlParameters|TrajectorySlideZ", 0.25f);
    EXPECT_EQ(tumbo->GetControlParameterByName("ControlParameters|TrajectorySlideZ"), 0.25f);
    // The parameter node's own value, of the type it has.
    const auto value = [&](const char* name, uint16_t type) -> const KR::AttribData* {
        const KR::OutputCPPin* pin = instance->GetNetwork()->getNodeBin(tumbo->Node(name))->m_outputCPPins;
        const KR::AttribData* attrib = pin ? pin->m_attribDataHandle.m_attribData : nullptr;
        return attrib && attrib->m_typeID == type ? attrib : nullptr;
    };
    const auto* grab = static_cast<const KR::AttribDataBool*>(value("ControlParameters|ShouldOffCharEdgeGrab", KR::ATTRIB_TYPE_BOOL));
    ASSERT_NE(grab, nullptr);
    tumbo->SetControlParameterByName("ControlParameters|ShouldOffCharEdgeGrab", 1.0f);
    EXPECT_TRUE(grab->m_value);
    tumbo->SetControlParameterByName("ControlParameters|ShouldOffCharEdgeGrab", 0.0f);
    EXPECT_FALSE(grab->m_value);
    const auto* start = static_cast<const KR::AttribDataVector3*>(value("ControlParameters|OffCharEdgeStart", KR::ATTRIB_TYPE_VECTOR3));
    ASSERT_NE(start, nullptr);
    tumbo->SetControlParameterVector3ByName("ControlParameters|OffCharEdgeStart", QMP::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(start->m_value.x, 1.0f);
    EXPECT_EQ(start->m_value.z, 3.0f);
    // Read back by name, a vector is the one set, as the get-up's direction
    // is compared with the way the body lies now.
    float back[4] = {};
    TumboQueries::GetControlParameterVector(*tumbo, "ControlParameters|OffCharEdgeStart", back);
    EXPECT_EQ(back[0], 1.0f);
    EXPECT_EQ(back[1], 2.0f);
    EXPECT_EQ(back[2], 3.0f);
    // A name the network lacks changes nothing.
    tumbo->SetControlParameterVector3ByName("ControlParameters|NoSuchParameter", QMP::Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(tumbo->GetControlParameterByName("ControlParameters|NoSuchParameter"), 0.0f);
}

TEST_F(TumboWorld, SteppingOntoADynamicBoxMarksItsShapesAndSteppingOffClearsThem)
{
    namespace ppn = platform::physics;
    // A heavy box under the character's feet, one of its two shapes keeping
    // its own marking.
    ppn::RigidActor* box = PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 1,
                                                        ppn::Transform{ppn::Vec3{0.0f, 0.1f, 0.0f}}, 0.0f);
    ASSERT_NE(box, nullptr);
    ppn::Shape* marked = box->createShape(ppn::BoxGeometry{{0.6f, 0.1f, 0.6f}}, *PhysXUtils::GetDefaultMaterial());
    ppn::Shape* kept = box->createShape(ppn::BoxGeometry{{0.1f, 0.1f, 0.1f}}, *PhysXUtils::GetDefaultMaterial(),
                                        ppn::Transform{ppn::Vec3{0.0f, 0.0f, 0.0f}});
    ASSERT_NE(marked, nullptr);
    ASSERT_NE(kept, nullptr);
    marked->setSimulationFilterData({4, 1, 0, 0});
    marked->setQueryFilterData({4, 1, 0, 0});
    kept->setSimulationFilterData({4, 1, 0, 0x10000});
    kept->setQueryFilterData({4, 1, 0, 0});
    if (auto* dynamic = static_cast<ppn::RigidDynamic*>(box))
        dynamic->setMass(500.0f);
    PhysXUtils::GetScene()->addActor(*box);
    // Onto the box, then onto the ground.
    tumbo->SetGroundShape(marked);
    EXPECT_EQ(tumbo->GetStandingBody(), box);
    EXPECT_EQ(marked->simulationFilterData().word3, 0x10000000u);
    EXPECT_EQ(kept->simulationFilterData().word3, 0x10000u);
    EXPECT_EQ(marked->simulationFilterData().word0, 4u);
    pp::Shape* groundShape = nullptr;
    ASSERT_EQ(ground->getShapes({&groundShape, 1}, 0), 1u);
    tumbo->SetGroundShape(groundShape);
    EXPECT_EQ(tumbo->GetStandingBody(), ground);
    EXPECT_EQ(marked->simulationFilterData().word3, 0u);
    EXPECT_EQ(kept->simulationFilterData().word3, 0x10000u);
    // The ground is static: nothing marked there.
    EXPECT_EQ(groundShape->simulationFilterData().word3, 0u);
    // Held up by the rig's own parts it stands on the box unmarked (marked,
    // the parts would pass through it), and the mark goes when the capsule's
    // standing gives way to the rig's on the same box.
    tumbo->SetGroundShape(marked, false);
    EXPECT_EQ(tumbo->GetStandingBody(), box);
    EXPECT_EQ(marked->simulationFilterData().word3, 0u);
    tumbo->SetGroundShape(marked);
    EXPECT_EQ(marked->simulationFilterData().word3, 0x10000000u);
    tumbo->SetGroundShape(marked, false);
    EXPECT_EQ(tumbo->GetStandingBody(), box);
    EXPECT_EQ(marked->simulationFilterData().word3, 0u);
    // Back onto the box, and the box released: forgotten.
    tumbo->SetGroundShape(marked);
    tumbo->ForgetStandingBody(ground);
    EXPECT_EQ(tumbo->GetStandingBody(), box);
    tumbo->ForgetStandingBody(box);
    EXPECT_EQ(tumbo->GetStandingBody(), nullptr);
    EXPECT_EQ(tumbo->GetGroundShape(), nullptr);
    // A real step finds the body held up by its physics, not on the box.
    Step();
    tumbo->ForgetStandingBody(box);
    box->release();
}

TEST(TumboStumble, NoEventOrAWeightAtTheThresholdMakesNoStumble)
{
    AnimSampledEventList events;
    events.Reset();
    EXPECT_FALSE(Tumbo::IsStumble(events, 0.0f));
    events.Add(3, 52, 0.9f);
    EXPECT_FALSE(Tumbo::IsStumble(events, 0.1f));
    events.Add(7, 53, 0.5f);
    EXPECT_FALSE(Tumbo::IsStumble(events, 0.5f));
    EXPECT_TRUE(Tumbo::IsStumble(events, 0.49f));
}

TEST(TumboReact, EachTriggerAloneAsksForReactAndTheAnkleRaysAreCastOnlyWhenNeeded)
{
    using In = Tumbo::ReactInputs;
    auto with = [](void (*change)(In&)) {
        In in;
        change(in);
        return in;
    };
    struct Case {
        const char* name;
        In in;
        bool anklesSupported;
        bool react;
        int rayCasts;
    };
    const Case cases[] = {
        {"nothing", In(), false, false, 0},
        {"in the air too long", with([](In& i) { i.followAnimation = true; i.characterState = -0.25f; }), true, true, 0},
        {"in the air exactly 0.2 s", with([](In& i) { i.followAnimation = true; i.characterState = -0.2f; }), true, false, 0},
        {"in the air, not following the animation", with([](In& i) { i.characterState = -1.0f; }), true, false, 0},
        {"in the air, controller in state 1",
         with([](In& i) { i.followAnimation = true; i.controllerState1 = true; i.characterState = -1.0f; }), true, false, 0},
        {"idle on a body, a foot over nothing",
         with([](In& i) { i.followAnimation = true; i.idleIdle = true; i.onNonGroundBody = true; }), false, true, 1},
        {"idle on a body, both feet supported",
         with([](In& i) { i.followAnimation = true; i.idleIdle = true; i.onNonGroundBody = true; }), true, false, 1},
        {"idle on the ground", with([](In& i) { i.followAnimation = true; i.idleIdle = true; }), false, false, 0},
        {"on a body, not idle", with([](In& i) { i.followAnimation = true; i.onNonGroundBody = true; }), false, false, 0},
        {"idle on a body, controller in state 1",
         with([](In& i) { i.followAnimation = true; i.idleIdle = true; i.onNonGroundBody = true; i.controllerState1 = true; }),
         false, false, 0},
        {"backflip in the air", with([](In& i) { i.backflip = true; i.onGround = false; }), true, true, 0},
        {"backflip on the ground", with([](In& i) { i.backflip = true; }), true, false, 0},
        {"lifted by a moving body", with([](In& i) { i.liftedByBody = true; }), true, true, 0},
        {"standing on the object being placed", with([](In& i) { i.onPlacedObject = true; }), true, true, 0},
        {"lifted by a moving body while idle on it",
         with([](In& i) { i.followAnimation = true; i.idleIdle = true; i.onNonGroundBody = true; i.liftedByBody = true; }),
         true, true, 1},
    };
    for (const Case& c : cases) {
        int casts = 0;
        const bool react = Tumbo::WantsReact(c.in, [&] {
            ++casts;
            return c.anklesSupported;
        });
        EXPECT_EQ(react, c.react) << c.name;
        EXPECT_EQ(casts, c.rayCasts) << c.name;
    }
}

// A body lying where the network plays a state that stands is laid down;
// lying in a fall or a get-up of the network's own, in the press-ups' plank
// inside the idle, or in any other state (a routine's clip may lie), it is not.
TEST(TumboReact, OnlyWalkingAndIdlingStatesCountAsStanding)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> flags;
        bool standing;
    };
    const Case cases[] = {
        {"no flags", {}, false},
        {"walking", {LOCOMOTION}, true},
        {"setting off", {TO_LOCOMOTION}, true},
        {"idling", {IDLE, IDLE_IDLE}, true},
        {"coming to idle", {TO_IDLE}, true},
        {"a routine's clip", {MEDITATE_IDLE}, false},
        {"sleeping", {SLEEPING_IDLE}, false},
        {"idle, out of action", {IDLE_IDLE, OUT_OF_ACTION}, false},
        {"idle, getting up", {IDLE_IDLE, GETUP_HK}, false},
        {"idle, blending back", {IDLE, BLENDBACK}, false},
        {"walking into a fall", {LOCOMOTION, FREEFALL}, false},
        {"soft get-up", {GETUP_SK}, false},
        {"a press-up's plank inside the idle", {IDLE, PRESSUP}, false},
    };
    for (const Case& c : cases) {
        uint8_t set[32] = {};
        for (const uint32_t flag : c.flags)
            set[flag / 8] |= uint8_t(1u << (flag % 8));
        EXPECT_EQ(Tumbo::ShowsStandingState(set), c.standing) << c.name;
    }
    EXPECT_FALSE(Tumbo::ShowsStandingState(nullptr));
}

TEST_F(TumboWorld, TheAnkleRaysFindTheGroundButNotTheCharacterItself)
{
    for (int i = 0; i < 30; ++i)
        Step();
    EXPECT_TRUE(tumbo->AreAnklesSupported());
    // Without the ground only the character's own capsule and feet are
    // below the ankles, and they do not count.
    ground->release();
    ground = nullptr;
    EXPECT_FALSE(tumbo->AreAnklesSupported());
}

// What a filter made for `body` and `capsule` answers for each shape of
// the actor (every shape alike, or HitType::Touch when they differ).
pp::HitType FilterAnswer(NotThisCharacter& filter, const pp::RigidActor& actor)
{
    pp::Shape* shapes[32] = {};
    const uint32_t count = actor.getShapes(shapes, 0);
    EXPECT_GT(count, 0u);
    pp::HitType answer = pp::HitType::None;
    for (uint32_t i = 0; i < count; ++i) {
        const pp::HitType each = filter.preFilter(pp::FilterData(), *shapes[i], 0);
        if (i > 0 && each != answer)
            return pp::HitType::Touch;
        answer = each;
    }
    return answer;
}

TEST_F(TumboWorld, TheRayFilterSkipsThisCharactersOwnPartsAndCapsuleAndHitsEverythingElse)
{
    const SR::Body* body = tumbo->GetSomatraCharacter() ? tumbo->GetSomatraCharacter()->getBody() : nullptr;
    ASSERT_NE(body, nullptr);
    const KR::PhysicsRig* rig = body->getPhysicsRig();
    ASSERT_NE(rig, nullptr);
    const auto* controller = static_cast<const PhysicsCharacterController*>(tumbo->GetController());
    ASSERT_NE(controller->GetCapsule(), nullptr);
    const pp::RigidActor* capsule = controller->GetCapsule()->actor();
    ASSERT_NE(capsule, nullptr);
    NotThisCharacter own(body, capsule);
    NotThisCharacter stranger(nullptr, nullptr);

    const SR::RigPhysicsAccess* access = SR::getRigPhysicsAccess();
    ASSERT_NE(access, nullptr);
    ASSERT_GT(rig->getNumParts(), 10u);
    for (uint32_t i = 0; i < rig->getNumParts(); ++i) {
        const pp::RigidActor* part = body->getPhysicsRigPartActor(static_cast<int32_t>(i));
        ASSERT_NE(part, nullptr) << i;
        // The same parts the body's own search finds.
        int32_t limb = -1;
        int32_t limbPart = -1;
        EXPECT_NE(body->getLimbAndPartForActor(part, limb, limbPart), SR::LimbDef::kTypeNone) << i;
        EXPECT_TRUE(own.IsOwnActor(part)) << i;
        EXPECT_EQ(FilterAnswer(own, *part), pp::HitType::None) << i;
        // Another character's filter sees them.
        EXPECT_FALSE(stranger.IsOwnActor(part)) << i;
        EXPECT_EQ(FilterAnswer(stranger, *part), pp::HitType::Block) << i;
        // The part's kinematic companion is another body to the rays, as
        // it is to the body's search.
        if (const pp::RigidActor* companion = access->getPartKinematicActor(*rig->getPart(static_cast<int32_t>(i))))
        {
            EXPECT_FALSE(own.IsOwnActor(companion)) << i;
        }
    }
    EXPECT_EQ(FilterAnswer(own, *capsule), pp::HitType::None);
    EXPECT_EQ(FilterAnswer(stranger, *capsule), pp::HitType::Block);
    EXPECT_EQ(FilterAnswer(own, *ground), pp::HitType::Block);
    EXPECT_FALSE(own.IsOwnActor(nullptr));

    // With a group bit only shapes carrying it in simulation word 0 are hit.
    pp::Shape* groundShape = nullptr;
    ASSERT_EQ(ground->getShapes({&groundShape, 1}, 0), 1u);
    const uint32_t word0 = groundShape->simulationFilterData().word0;
    const uint32_t missing = ~word0 & (0u - ~word0);
    ASSERT_NE(missing, 0u);
    NotThisCharacter grouped(body, capsule, missing);
    EXPECT_EQ(FilterAnswer(grouped, *ground), pp::HitType::None);
    if (word0 != 0) {
        NotThisCharacter carried(body, capsule, word0 & (0u - word0));
        EXPECT_EQ(FilterAnswer(carried, *ground), pp::HitType::Block);
    }
}

// A spinning body following its animation that has been in the air too
// long is handed to its behaviours: the network leaves the animation for
// the reacting state on its next frame; a short hop leaves it spinning.
TEST_F(TumboWorld, AirborneTooLongWhileFollowingTheAnimationReacts)
{
    constexpr const char* kSpin = "AnimationStates|Idle|Spin";
    for (int i = 0; i < 30; ++i)
        Step();
    tumbo->SendRequest("StartSpin", true);
    for (int i = 0; i < 60 && !kinetratesting::Plays(*tumbo->GetNetworkInstance(), kSpin); ++i)
        Step();
    ASSERT_TRUE(kinetratesting::Plays(*tumbo->GetNetworkInstance(), kSpin));
    ASSERT_TRUE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION));
    KR::Network* network = tumbo->GetNetworkInstance()->GetNetwork();
    auto airborne = [&](float seconds) {
        uint32_t bits = 0;
        std::memcpy(&bits, &seconds, sizeof(bits));
        network->setCharacterStateValue(bits);
        tumbo->Update(kTumboStep);
        Step();
        return kinetratesting::Plays(*tumbo->GetNetworkInstance(), kReacting);
    };
    EXPECT_FALSE(airborne(-0.1f));
    EXPECT_TRUE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION));
    EXPECT_TRUE(airborne(-0.5f));
    EXPECT_FALSE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION));
    EXPECT_FALSE(tumbo->IsReactPending());
}

// The network's on-ground time is the controller's report (seconds on the
// ground, negative in the air): on the ground the character is on the
// ground, in the air it is not.
TEST_F(TumboWorld, TheOnGroundTimeIsTheControllersReport)
{
    for (int i = 0; i < 30; ++i)
        Step();
    const uint16_t node = tumbo->GetNetworkInstance()->GetDefinition()->GetNetworkDef()->getNodeIDFromNodeName(
        "ControlParameters|OnGroundTime");
    ASSERT_NE(node, KR::kInvalidNodeID);
    KR::Network* network = tumbo->GetNetworkInstance()->GetNetwork();
    ASSERT_NE(network->getCharacterControllerAttrib(), nullptr);
    for (const float seconds : {0.75f, -0.4f, 0.0f}) {
        uint32_t bits = 0;
        std::memcpy(&bits, &seconds, sizeof(bits));
        network->setCharacterStateValue(bits);
        tumbo->PostUpdate(kTumboStep);
        EXPECT_FLOAT_EQ(tumbo->GetNetworkInstance()->GetControlParameterFloat(node), seconds);
        EXPECT_EQ(tumbo->IsOnGround(), seconds > 0.0f) << seconds;
    }
}

int g_behavioursTookBody = 0;
void CountBehavioursTookBody(int32_t id, GameEventValue* const*, int32_t count)
{
    if (id == 48 && count == 0)
        ++g_behavioursTookBody;
}
const GameEvents::Listener kCountingListener[] = {{&CountBehavioursTookBody}};

TEST_F(TumboWorld, EnteringDriveSomatraTellsADeflectionOrAPunchBagInPlay)
{
    GameEvents::SetListeners(kCountingListener);
    struct Routines final : Tumbo::Game {
        int32_t CurrentRoutineKind() override { return kind; }
        bool IsPunchBagInPlay() override { return bagInPlay; }
        int32_t kind = -1;
        bool bagInPlay = false;
    } routines;
    Tumbo::SetGame(&routines);
    struct Case {
        const char* name;
        int32_t currentKind;
        bool bagInPlay;
        uint32_t request;
        int events;
    };
    const Case cases[] = {
        {"deflect", 15, false, DriveMode::Bit(DriveStateMachine::kDriveSomatra), 1},
        {"punch bag in play", 13, true, DriveMode::Bit(DriveStateMachine::kDriveSomatra), 1},
        {"punch bag idle", 13, false, DriveMode::Bit(DriveStateMachine::kDriveSomatra), 0},
        {"another routine", 6, true, DriveMode::Bit(DriveStateMachine::kDriveSomatra), 0},
        {"deflect, soft keyframing", 15, false, DriveMode::Bit(DriveStateMachine::kDriveSK), 0},
    };
    DriveStateMachine& drive = tumbo->GetDriveStateMachine();
    // The placement at creation forbade every wish for its frame.
    drive.Update(nullptr);
    for (const Case& c : cases) {
        routines.kind = c.currentKind;
        routines.bagInPlay = c.bagInPlay;
        g_behavioursTookBody = 0;
        // No drive flags: the network shows DriveNone, so the wish is entered.
        drive.Request(c.request);
        drive.Update(nullptr);
        EXPECT_EQ(g_behavioursTookBody, c.events) << c.name;
    }
    Tumbo::SetGame(nullptr);
    GameEvents::SetListeners({});
}

// Standing untouched, the body stays in its animation throughout: nothing
// hands it to its behaviours.
TEST_F(TumboWorld, ItStandsAndSendsOnlyWhatTheFramesAsk)
{
    Step();
    const float headStart = tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition().y;
    int reacting = 0;
    for (int i = 0; i < 120; ++i) {
        Step();
        reacting += kinetratesting::Plays(*tumbo->GetNetworkInstance(), kReacting) ? 1 : 0;
        EXPECT_TRUE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION)) << "step " << i;
    }
    // The queue holds no stumble the animation did not ask for.
    EXPECT_EQ(tumbo->GetQueuedImpulseCount(), 0u);
    EXPECT_GT(tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition().y, 0.8f * headStart);
    EXPECT_GT(headStart, 0.5f);
    EXPECT_GT(tumbo->GetTorsoUprightness(), 0.8f);
    EXPECT_EQ(reacting, 0);
}

TEST_F(TumboWorld, LandingContactsAreWeightedAndTheFlagIsKept)
{
    tumbo->AddLandingContact(QMP::Vector3(1.0f, 0.0f, 0.0f), 0.5f);
    tumbo->AddLandingContact(QMP::Vector3(0.0f, 0.0f, 2.0f), 1.0f);
    const LandingRecord& record = tumbo->GetLandingRecord();
    EXPECT_EQ(record.contacts, 2u);
    EXPECT_FLOAT_EQ(record.totalWeight, 1.5f);
    EXPECT_FLOAT_EQ(record.weightedPosition.x, 0.5f);
    EXPECT_FLOAT_EQ(record.weightedPosition.z, 2.0f);
    tumbo->SetLandingFlag(true);
    EXPECT_TRUE(tumbo->GetLandingFlag());
    tumbo->ClearLandingRecord();
    EXPECT_EQ(tumbo->GetLandingRecord().contacts, 0u);
}

TEST_F(TumboWorld, AnAnimationRequestBroadcastsThenSetsItsParametersInOrder)
{
    const KR::NetworkDef* def = definition->GetNetworkDef();
    const uint32_t walk = def->getMessageIDFromMessageName("Walk");
    const uint16_t speed = def->getNodeIDFromNodeName("ControlParameters|Speed");
    ASSERT_NE(walk, KR::NetworkDef::kMessageIDNotFound);
    AnimationRequest request;
    EXPECT_FALSE(request.IsValid());
    request.Send(tumbo->GetNetworkInstance());
    request.SetRequest(static_cast<int32_t>(walk));
    request.SetFlags(3, 13);
    if (speed != KR::kInvalidNodeID) {
        request.AddControlParameter(speed, 0.25f);
        request.AddControlParameter(speed, 0.75f);
    }
    AnimationRequest copy;
    copy = request;
    copy.Send(tumbo->GetNetworkInstance());
    if (speed != KR::kInvalidNodeID)
    {
        EXPECT_FLOAT_EQ(tumbo->GetNetworkInstance()->GetControlParameterFloat(speed), 0.75f);
    }
    // Held, as the animal states hold theirs until the animation starts.
    for (int i = 0; i < 60; ++i) {
        copy.Send(tumbo->GetNetworkInstance());
        Step();
    }
    EXPECT_EQ(tumbo->GetNetworkInstance()->IsNodeActive(def->getNodeIDFromNodeName("AnimationStates|Walk|_02001_Walk")), 1);
}

} // namespace

namespace {

// Whether the left ankle's shapes carry the soft-keyframed mode's bits.
bool AnkleBitsSet(const Tumbo& tumbo)
{
    const KR::PhysicsRigDef* rigDef =
        KR::getPhysicsRigDef(tumbo.GetNetworkInstance()->GetDefinition()->GetNetworkDef(), 0);
    const int32_t part = rigDef->getPartIndexFromName("lf_ankle", false);
    pp::RigidActor* actor = tumbo.GetSomatraCharacter()->getBody()->getPhysicsRigPartActor(part);
    pp::Shape* shape = nullptr;
    if (!actor || actor->getShapes({&shape, 1}, 0) != 1)
        return false;
    return (shape->simulationFilterData().word1 & 0x10030000u) == 0x10030000u &&
           (shape->queryFilterData().word1 & 0x30000u) == 0x30000u;
}

// Once the soft-keyframing wish ends the drive asks for the full-body mode
// until the network plays it, and the network then stays in it.
TEST_F(TumboWorld, AfterSoftKeyframingTheFullBodyModeReturnsAndStays)
{
    constexpr const char* kFullBody = "PhysicsStates|Physics|FollowAnimation|HK_FullBody";
    // The first step after the teleport forbids every wish.
    Step();
    ASSERT_TRUE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION_HK_FULLBODY));
    // Soft-keyframed for a second, then nothing wished: back to the default.
    for (int i = 0; i < 60; ++i) {
        tumbo->GetDriveStateMachine().Request(DriveMode::Bit(DriveStateMachine::kDriveSK));
        Step();
    }
    ASSERT_TRUE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION_SK));
    ASSERT_FALSE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION_HK_FULLBODY));
    ASSERT_FALSE(kinetratesting::Plays(*tumbo->GetNetworkInstance(), kFullBody));
    int shownAt = -1;
    int lostAfter = 0;
    for (int i = 0; i < 120; ++i) {
        Step();
        const bool shown = tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION_HK_FULLBODY);
        EXPECT_EQ(shown, kinetratesting::Plays(*tumbo->GetNetworkInstance(), kFullBody)) << "step " << i;
        if (shown && shownAt < 0)
            shownAt = i;
        if (shownAt >= 0 && !shown)
            ++lostAfter;
    }
    EXPECT_GE(shownAt, 0) << "the full-body mode never came back";
    EXPECT_LT(shownAt, 60);
    EXPECT_EQ(lostAfter, 0) << "the full-body mode did not stay";
    EXPECT_FALSE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION_SK));
    EXPECT_EQ(tumbo->GetDriveStateMachine().GetCurrentState(), DriveStateMachine::kDriveHK);
}

TEST_F(TumboWorld, RequestingSoftKeyframingBringsItsFlagAndTheAnkleBitsUntilTheWishEnds)
{
    // The first step after the teleport forbids every wish, this one too.
    tumbo->GetDriveStateMachine().Request(DriveMode::Bit(DriveStateMachine::kDriveSK));
    Step();
    EXPECT_FALSE(AnkleBitsSet(*tumbo));
    EXPECT_EQ(tumbo->GetDriveStateMachine().GetCurrentState(), DriveStateMachine::kDriveHK);
    bool shown = false;
    for (int i = 0; i < 60 && !shown; ++i) {
        tumbo->GetDriveStateMachine().Request(DriveMode::Bit(DriveStateMachine::kDriveSK));
        Step();
        // Set from the step that enters the mode on.
        EXPECT_TRUE(AnkleBitsSet(*tumbo)) << "step " << i;
        shown = tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION_SK);
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(tumbo->GetDriveStateMachine().GetCurrentState(), DriveStateMachine::kDriveSK);
    Step();
    EXPECT_FALSE(AnkleBitsSet(*tumbo));
}

// Wished beside an object, the soft drive takes the standing body over from
// the full-body drive: the switch starts from the pose the body has, so the
// hips stay where they are, and the body stands on in the soft drive.
TEST_F(TumboWorld, TheStandingBodyStaysUpAcrossTheSwitchToTheSoftDrive)
{
    for (int i = 0; i < 60; ++i)
        Step();
    ASSERT_TRUE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION_HK_FULLBODY));
    const auto hips = [this] { return tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y; };
    const float standing = hips();
    ASSERT_GT(standing, 0.35f);
    float highest = standing;
    float lowest = standing;
    int shownAt = -1;
    for (int i = 0; i < 120; ++i) {
        tumbo->GetDriveStateMachine().Request(DriveMode::Bit(DriveStateMachine::kDriveSK));
        Step();
        if (shownAt < 0 && tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION_SK))
            shownAt = i;
        highest = std::max(highest, hips());
        lowest = std::min(lowest, hips());
    }
    ASSERT_GE(shownAt, 0) << "the soft drive never showed";
    EXPECT_LT(highest - standing, 0.03f) << "the hips went up across the switch";
    EXPECT_LT(standing - lowest, 0.05f) << "the hips went down in the soft drive";
    const QMP::Vector3& hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const QMP::Vector3& head = tumbo->GetJointTracker(Tumbo::kTrackerHeadTop).GetPosition();
    const float tilt = std::atan2(std::hypot(head.x - hip.x, head.z - hip.z), head.y - hip.y) * (180.0f / 3.1415927f);
    EXPECT_LT(tilt, 25.0f) << "two seconds in the soft drive";
}

// Put somewhere else while it stands (a start scene places it), the body
// goes with the character: it stands at the new place, turned as it is
// turned, rather than being hauled across from the old one and flung on.
TEST_F(TumboWorld, ATeleportedStandingBodyStandsAtTheNewPlaceAtOnce)
{
    for (int i = 0; i < 60; ++i)
        Step();
    ASSERT_NE(tumbo->GetController()->GetPhysicsRig(), nullptr);
    const auto hip = [this] { return tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition(); };
    const float standing = hip().y;
    ASSERT_GT(standing, 0.35f);
    struct Case {
        QMP::Vector3 to;
        float yaw; // radians about the vertical
    };
    const Case cases[] = {{{3.0f, 0.0f, 1.0f}, 0.0f}, {{-2.5f, 0.0f, -1.5f}, 1.2f}};
    for (const Case& c : cases) {
        QMP::Quat turn;
        turn.setYRotation(c.yaw);
        tumbo->Teleport(c.to, turn);
        float farthest = 0.0f;
        float lowest = standing;
        for (int i = 0; i < 60; ++i) {
            Step();
            const QMP::Vector3 at = hip();
            farthest = std::max(farthest, std::hypot(at.x - c.to.x, at.z - c.to.z));
            lowest = std::min(lowest, at.y);
        }
        EXPECT_LT(farthest, 0.15f) << "to " << c.to.x << ", " << c.to.z;
        EXPECT_GT(lowest, standing - 0.05f) << "to " << c.to.x << ", " << c.to.z;
    }
}

TEST_F(TumboWorld, ABodyFlagTableDecidesWhetherTheBehaviourBodyIsHeld)
{
    // The full-body mode drives the body with its behaviours: the body stays.
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_TRUE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, SOMATRA_ACTIVE) ||
                tumbo->HasFlag(AnimNetworkInstance::kAllFlags, PHYSICS_ACTIVE));
    tumbo->RefreshNodeFlags();
    EXPECT_NE(tumbo->GetSomatraCharacter(), nullptr);
}

// Asks for the get-up as the Recovery routine does, step by step: the soft
// phase first, then (once the body has had a moment in it) the hard phase;
// `each` looks at the body after every step.
template <typename Each>
void GetUpAsRecoveryDoes(TumboWorld& world, Tumbo& tumbo, int steps, Each each)
{
    float soft = 0.0f;
    for (int i = 0; i < steps; ++i) {
        const bool inSoft = tumbo.HasFlag(AnimNetworkInstance::kMainFlags, GETUP_SK);
        soft = inSoft ? soft + kTumboStep : 0.0f;
        const bool inHard = tumbo.HasFlag(AnimNetworkInstance::kMainFlags, GETUP_HK);
        if ((!inSoft && !inHard && i < 60) || soft > 0.15f)
            tumbo.SendRequest("GetUp", true);
        world.StepOnce();
        each(i);
    }
}

// Knocked flat, the body lies with its hips on the ground; asked to get up
// it is lifted onto its feet by the get-up's hard-keyframe phase: when the
// phase hands over to the animation the hips are at standing height and the
// torso upright, and it stands on in the animation's balance.
// Knocks the standing body flat: true once its hips lie on the ground.
bool KnockFlat(TumboWorld& world, Tumbo& tumbo)
{
    for (int i = 0; i < 30; ++i)
        world.StepOnce();
    for (int i = 0; i < 600; ++i) {
        if (i < 4)
            tumbo.ApplyImpulseToAllParts(QMP::Vector3(1.0f, 0.5f, 0.0f, 0.0f), 1.5f);
        tumbo.SendRequest("React", true);
        world.StepOnce();
        if (i > 120 && tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition().y < 0.2f)
            return true;
    }
    return false;
}

TEST_F(TumboWorld, ALyingBodyAskedToGetUpIsLiftedOntoItsFeet)
{
    const auto hips = [this]() { return tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y; };
    ASSERT_TRUE(KnockFlat(*this, *tumbo)) << hips();
    float highest = 0.0f;
    bool lifted = false;
    bool ended = false;
    float hipsAtEnd = 0.0f;
    float uprightAtEnd = 0.0f;
    bool liftedInSoft = false;
    GetUpAsRecoveryDoes(*this, *tumbo, 400, [&](int) {
        const bool lifting = tumbo->GetGetUpDrive().IsLifting();
        liftedInSoft = liftedInSoft || (lifting && tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_SK));
        if (lifting) {
            highest = std::max(highest, hips());
            hipsAtEnd = hips();
            uprightAtEnd = tumbo->GetTorsoUprightness();
        }
        lifted = lifted || lifting;
        ended = ended || (lifted && !lifting && tumbo->HasFlag(AnimNetworkInstance::kMainFlags, FOLLOW_ANIMATION));
    });
    EXPECT_TRUE(lifted);
    EXPECT_FALSE(liftedInSoft) << "the soft phase leaves a lying body to its balance";
    EXPECT_TRUE(ended);
    EXPECT_GT(highest, 0.36f);
    EXPECT_GT(hipsAtEnd, 0.36f);
    EXPECT_GT(uprightAtEnd, 0.8f);
    // Handed over, it stands on in the animation's balance.
    float lowest = hips();
    for (int i = 0; i < 300; ++i) {
        Step();
        lowest = std::min(lowest, hips());
    }
    EXPECT_GT(lowest, 0.36f);
    EXPECT_GT(tumbo->GetTorsoUprightness(), 0.8f);
}

// A lying body asked to get up waits in the get-up's soft phase for the
// hard phase to be asked for, and in the hard phase for the lift to take it
// once it lies. Asked to react in either (the recovery's answer to a body
// that will not calm down in time in the soft phase, or to one still
// tumbling in the hard phase), it leaves the get-up and is back out of
// action, lying to its behaviours, where the get-up can be asked for afresh.
// Each phase kept it, asked again every frame; the hard phase then lifted a
// body pushed over while it still fell. Asked while the lift has it, the
// body is let go at once: it hung in the clip's pose out of action.
struct GetUpPhase {
    const char* name;
    uint32_t flag;
    bool lifted; // asked once the lift has the lying body
};

void PrintTo(const GetUpPhase& phase, std::ostream* out)
{
    *out << phase.name;
}

class ABodyAskedToReactInTheGetUp : public TumboWorld, public ::testing::WithParamInterface<GetUpPhase> {};

TEST_P(ABodyAskedToReactInTheGetUp, IsBackOutOfAction)
{
    const GetUpPhase& phase = GetParam();
    ASSERT_TRUE(KnockFlat(*this, *tumbo));
    // The get-up asked for as the recovery asks: the hard phase once the
    // soft one has played a moment.
    float soft = 0.0f;
    bool reached = false;
    for (int i = 0; i < 120 && !reached; ++i) {
        const bool inSoft = tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_SK);
        soft = inSoft ? soft + kTumboStep : 0.0f;
        if (!inSoft || (phase.flag == GETUP_HK && soft > 0.15f))
            tumbo->SendRequest("GetUp", true);
        StepOnce();
        reached = tumbo->HasFlag(AnimNetworkInstance::kMainFlags, phase.flag);
    }
    ASSERT_TRUE(reached) << "the get-up never reached its " << phase.name;
    for (int i = 0; i < 60 && phase.lifted && !tumbo->GetGetUpDrive().IsLifting(); ++i)
        StepOnce();
    ASSERT_EQ(tumbo->GetGetUpDrive().IsLifting(), phase.lifted);
    int left = -1;
    for (int i = 0; i < 30 && left < 0; ++i) {
        tumbo->SendRequest("React", true);
        StepOnce();
        if (!tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_SK) &&
            !tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_HK))
            left = i;
    }
    ASSERT_GE(left, 0) << "still in the get-up";
    EXPECT_TRUE(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, OUT_OF_ACTION));
    // Let go to its behaviours at once, not held in the clip's pose.
    int held = 0;
    for (int i = 0; i < 60; ++i) {
        held += tumbo->GetGetUpDrive().IsDriving() ? 1 : 0;
        StepOnce();
    }
    EXPECT_EQ(held, 0);
    // And the get-up can be asked for again.
    bool again = false;
    for (int i = 0; i < 30 && !again; ++i) {
        tumbo->SendRequest("GetUp", true);
        StepOnce();
        again = tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_SK);
    }
    EXPECT_TRUE(again);
}

INSTANTIATE_TEST_SUITE_P(TumboWorld, ABodyAskedToReactInTheGetUp,
                         ::testing::Values(GetUpPhase{"SoftPhase", GETUP_SK, false},
                                           GetUpPhase{"HardPhase", GETUP_HK, false},
                                           GetUpPhase{"HardPhaseLifted", GETUP_HK, true}),
                         [](const ::testing::TestParamInfo<GetUpPhase>& info) { return std::string(info.param.name); });

// Standing in its animation, the body asked to get up is left there: the
// get-up does not start, and the body is not pulled down onto the clip's
// lying start, nor thrown.
TEST_F(TumboWorld, AStandingBodyAskedToGetUpStaysStanding)
{
    for (int i = 0; i < 60; ++i)
        Step();
    const QMP::Vector3 start = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    ASSERT_GT(start.y, 0.36f);
    float lowest = start.y;
    float furthest = 0.0f;
    bool gettingUp = false;
    GetUpAsRecoveryDoes(*this, *tumbo, 300, [&](int) {
        const QMP::Vector3 hip = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        lowest = std::min(lowest, hip.y);
        furthest = std::max(furthest, QMP::Vector3(hip.x - start.x, 0.0f, hip.z - start.z).magnitude());
        gettingUp = gettingUp || tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_SK) ||
                    tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_HK);
        EXPECT_FALSE(tumbo->GetGetUpDrive().IsDriving());
    });
    EXPECT_FALSE(gettingUp) << "the get-up played over a standing body";
    EXPECT_GT(lowest, 0.3f);
    EXPECT_LT(furthest, 0.5f);
    EXPECT_GT(tumbo->GetTorsoUprightness(), 0.8f);
}

// Pushed on the head as a poke pushes it, the standing body is handed to its
// behaviours and asked for the steadying on its feet (the standing get-up
// clip): from the soft phase's first step the drive holds it on that clip
// where it stands, so it reels and stays up. Left to its balance until the
// hard phase, its trunk folded back over its hips and its hips sank.
// Pushes the standing body on the head as a poke pushes it and hands it to
// its behaviours, the steadying's clip (the standing get-up) readied: the
// hips' standing height before the push, or 0 when it was not standing.
float PokeForTheSteadying(TumboWorld& world, Tumbo& tumbo)
{
    for (int i = 0; i < 60; ++i)
        world.StepOnce();
    const KR::PhysicsRigDef* def = tumbo.GetSomatraCharacter()->getBody()->getPhysicsRig()->getDef();
    const int32_t head = def->getPartIndexFromName("head", false);
    const float standing = tumbo.GetJointTracker(Tumbo::kTrackerHip).GetPosition().y;
    if (head < 0 || standing <= 0.36f)
        return 0.0f;
    tumbo.ApplyImpulseOverTime(QMP::Vector3(0.0f, 0.2f, -1.0f), 2.7f, 10.0f, head);
    tumbo.SendRequest("React", true);
    world.StepOnce();
    tumbo.SetControlParameterByName("ControlParameters|GetUpType", 2.0f);
    return standing;
}

TEST_F(TumboWorld, ABodySteadiedOnItsFeetIsHeldOnTheStandingClipFromTheSoftPhaseOn)
{
    const float standing = PokeForTheSteadying(*this, *tumbo);
    ASSERT_GT(standing, 0.0f);
    int softSteps = 0;
    int heldInSoft = 0;
    float lowest = standing;
    GetUpAsRecoveryDoes(*this, *tumbo, 90, [&](int) {
        if (tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_SK)) {
            ++softSteps;
            heldInSoft += tumbo->GetGetUpDrive().IsDriving() ? 1 : 0;
        }
        lowest = std::min(lowest, tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition().y);
    });
    ASSERT_GT(softSteps, 3) << "the soft phase never played";
    EXPECT_GE(heldInSoft, softSteps - 1) << "the steadying left the body to its balance in the soft phase";
    EXPECT_GT(lowest, 0.34f);
    EXPECT_GT(tumbo->GetTorsoUprightness(), 0.8f);
}

// The body's spin as the radar gives it: over every simulated (not
// kinematic) part of the rig, mass x max(0, angular speed - 0.5)^2.
float SpinOfSimulatedParts(const KR::PhysicsRig& rig)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < rig.getNumParts(); ++i) {
        const auto* part = dynamic_cast<const KR::PhysicsRigPhysX3::PartPhysX3*>(rig.getPart(int32_t(i)));
        if (!part || part->isKinematic())
            continue;
        const float excess = std::max(0.0f, part->getAngVel().magnitude() - 0.5f);
        sum += part->getMass() * excess * excess;
    }
    return sum;
}

// Steadied on its feet by the lift in the get-up's soft phase, the body is
// let go when the phase takes a clip from the ground: from then on the
// radar's spin counts every simulated part of the body, whatever drive
// moved it last, and it reads the body's own movement as it reels; while
// the lift holds it on the clip, it reads none. The parts the lift had
// driven were left out, so a body left to its balance read no movement at
// all and the recovery waited out its patience for a stir it never saw.
TEST_F(TumboWorld, InTheGetUpTheSpinCountsEverySimulatedPartUnlessTheLiftHoldsTheBody)
{
    ASSERT_GT(PokeForTheSteadying(*this, *tumbo), 0.0f);
    const KR::PhysicsRig* rig = KR::getPhysicsRig(tumbo->GetNetworkInstance()->GetNetwork());
    int held = 0;
    int free = 0;
    int moving = 0;
    for (int i = 0; i < 90; ++i) {
        const bool soft = tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_SK);
        if (!soft && !tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_HK) && i < 60)
            tumbo->SendRequest("GetUp", true);
        // Held a third of a second, then the phase's clip is the lying one.
        if (soft && held > 20)
            tumbo->SetControlParameterByName("ControlParameters|GetUpType", 1.0f);
        Step();
        if (!tumbo->HasFlag(AnimNetworkInstance::kMainFlags, GETUP_SK))
            continue;
        const float spin = tumbo->GetRadar().GetSceneKineticEnergy();
        if (tumbo->GetGetUpDrive().IsDriving()) {
            ++held;
            EXPECT_EQ(spin, 0.0f) << i;
        } else if (held > 0) {
            ++free;
            const float expected = SpinOfSimulatedParts(*rig);
            moving += expected > 0.0f ? 1 : 0;
            EXPECT_NEAR(spin, expected, 1e-3f * std::max(1.0f, expected)) << i;
        }
    }
    ASSERT_GT(held, 20) << "the lift never steadied the body";
    ASSERT_GT(free, 3) << "the lift never let it go in the soft phase";
    EXPECT_GT(moving, 0) << "the body let go never moved";
}

} // namespace

// --- Consumable effects.

namespace consumables {

// What the effects asked of the game above.
struct Asked {
    std::vector<std::string> calls;
    std::vector<std::string> ended;  // event 83: "<item>:<value>"
    bool showAnswer = true;
    bool mayPost = false;
    int64_t second = 100;
    int32_t experience = 0;
};
Asked g_asked;

void Note(const std::string& call)
{
    g_asked.calls.push_back(call);
}

// The clock, the boost display, rewards and sharing as g_asked says, every
// call noted; no routines, and nothing says that nothing can be hit.
class AskedWorld final : public TumboConsumableWorld {
public:
    int64_t GetCurrentTime() const override { return g_asked.second; }
    bool ShowBoost(const char* id, int32_t) override
    {
        Note(std::string("show ") + id);
        return g_asked.showAnswer;
    }
    void UpdateBoost(const char* id, int32_t percent) override
    {
        Note(std::string("update ") + id + " " + std::to_string(percent));
    }
    void HideBoost(const char* id, int32_t) override { Note(std::string("hide ") + id); }
    void RequestHitAllObjects() override {}
    void CancelHitObjects() override {}
    void ClearHitTargets() override {}
    bool GetHitTargetPosition(QMP::Vector3&) const override { return false; }
    bool AnyHittableBesidesAnimals() const override { return true; }
    bool IsRoutineStacked(int32_t) const override { return false; }
    void StopRoutineIfActive(int32_t) override {}
    void SetRecoveryGetUpVariation(float) override {}
    void AbortActiveMinigame() override {}
    int32_t GetItemExperience(const char* id) const override { return std::strcmp(id, "potion_xp") == 0 ? 40 : 0; }
    void AddExperience(int32_t amount) override { g_asked.experience += amount; }
    int32_t GetExperienceTotal() const override { return 1234; }
    void QueueHighFiveInRange(int32_t slot, int32_t total) override
    {
        Note("high five " + std::to_string(slot) + " " + std::to_string(total));
    }
    bool MayPostStory() const override { return g_asked.mayPost; }
    bool IsOffScreen() const override { return true; }
    void PublishPhotoStory(int32_t story) override { Note("story " + std::to_string(story)); }
};
AskedWorld g_askedWorld;

void OnEnded(int32_t id, GameEventValue* const* values, int32_t count)
{
    if (id != 83 || count != 2)
        return;
    g_asked.ended.push_back(std::string(static_cast<GameEventString*>(values[0])->value.CStr()) + ":" +
                            std::to_string(static_cast<GameEventInt*>(values[1])->value));
}
const GameEvents::Listener kEndedListener[] = {{&OnEnded}};

class TumboConsumables : public TumboWorld {
protected:
    void SetUp() override
    {
        TumboWorld::SetUp();
        g_asked = Asked();
        Tumbo::SetConsumableWorld(&g_askedWorld);
        GameEvents::SetListeners(kEndedListener);
    }
    void TearDown() override
    {
        GameEvents::SetListeners({});
        Tumbo::SetConsumableWorld(nullptr);
        TumboWorld::TearDown();
    }
    // Whether the network plays the state at the path.
    bool Plays(const char* state) const { return kinetratesting::Plays(*tumbo->GetNetworkInstance(), state); }
};

// The states the effects' start requests take the body to.
constexpr const char* kDrunk = "PhysicsStates|Physics|Drunk";
constexpr const char* kUnconscious = "PhysicsStates|Physics|Dead";
constexpr const char* kFrozen = "PhysicsStates|Physics|Freeze";
constexpr const char* kSpinning = "PhysicsStates|Physics|Spinning";
constexpr const char* kFloating = "PhysicsStates|Physics|Floating";

// Each effect's start takes the body to its state on the network's next
// frame; the effect counts down, and at its natural end its end request
// takes the body out of that state, it posts event 83 with its item and
// hides its display.
TEST_F(TumboConsumables, EachEffectRunsItsCourseFromItsStateAndOutOfIt)
{
    struct Case {
        int32_t type;
        void (Tumbo::*apply)(float, const char*);
        const char* state;
    };
    const Case cases[] = {
        {Tumbo::kConsumableBumblo, &Tumbo::ApplyConsumableBumblo, kDrunk},
        {Tumbo::kConsumableUnconscious, &Tumbo::ApplyConsumableUnconscious, kUnconscious},
        {Tumbo::kConsumableFreeze, &Tumbo::ApplyConsumableFreeze, kFrozen},
        {Tumbo::kConsumableDizzy, &Tumbo::ApplyConsumableDizzy, kSpinning},
        {Tumbo::kConsumableAntigravity, &Tumbo::ApplyConsumableAntigravity, kFloating},
        {Tumbo::kConsumableTumboJuice, &Tumbo::ApplyConsumableTumboJuice, nullptr},
        {Tumbo::kConsumableAngry, &Tumbo::ApplyConsumableAngry, nullptr},
    };
    Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        g_asked = Asked();
        const bool followed = tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION);
        (tumbo->*c.apply)(1.0f, "potion");
        EXPECT_FLOAT_EQ(tumbo->GetConsumableTimeLeft(c.type), 1.0f);
        for (int32_t other = 0; other <= 9; ++other)
            if (other != c.type)
            {
                EXPECT_EQ(tumbo->GetConsumableTimeLeft(other), 0.0f) << other;
            }
        // Half a second in, the body is in the effect's state.
        for (int i = 0; i < 30; ++i)
            Step();
        if (c.state)
        {
            EXPECT_TRUE(Plays(c.state));
        }
        else
        {
            EXPECT_EQ(tumbo->HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION), followed);
        }
        EXPECT_NEAR(tumbo->GetConsumableTimeLeft(c.type), 0.5f, 1e-4f);
        tumbo->UpdateStateAndConsumables(0.25f);
        EXPECT_NEAR(tumbo->GetConsumableTimeLeft(c.type), 0.25f, 1e-4f);
        EXPECT_TRUE(g_asked.ended.empty());
        tumbo->UpdateStateAndConsumables(0.3f);
        EXPECT_EQ(tumbo->GetConsumableTimeLeft(c.type), 0.0f);
        EXPECT_EQ(g_asked.ended, (std::vector<std::string>{"potion:0"}));
        EXPECT_EQ(g_asked.calls.back(), "hide potion");
        Step();
        if (c.state)
        {
            EXPECT_FALSE(Plays(c.state)) << "the end left the body in its state";
        }
        // Ended is ended: nothing more happens.
        tumbo->UpdateStateAndConsumables(0.05f);
        EXPECT_EQ(g_asked.ended.size(), 1u);
    }
}

// A new dose while the display cannot take it as a new boost ends the
// running one without its end request and without a reward, then starts
// again with the new duration: the body stays frozen throughout.
TEST_F(TumboConsumables, ADoseReplacingARunningOneEndsItQuietlyAndRestarts)
{
    Step();
    tumbo->ApplyConsumableFreeze(5.0f, "potion_xp");
    Step();
    ASSERT_TRUE(Plays(kFrozen));
    tumbo->UpdateStateAndConsumables(1.0f);
    g_asked.showAnswer = false;
    tumbo->ApplyConsumableFreeze(10.0f, "potion_xp");
    EXPECT_EQ(g_asked.ended, (std::vector<std::string>{"potion_xp:0"}));
    EXPECT_EQ(g_asked.experience, 0);
    EXPECT_FLOAT_EQ(tumbo->GetConsumableTimeLeft(Tumbo::kConsumableFreeze), 10.0f);
    int thawed = 0;
    for (int i = 0; i < 30; ++i) {
        Step();
        thawed += Plays(kFrozen) ? 0 : 1;
    }
    EXPECT_EQ(thawed, 0) << "the quiet end thawed the body";
    // Its own end, later, is rewarded once and thaws it.
    tumbo->UpdateStateAndConsumables(10.0f);
    EXPECT_EQ(g_asked.experience, 40);
    Step();
    EXPECT_FALSE(Plays(kFrozen));
}

// At most one keep-alive re-send a frame: the float and the spin both want
// theirs once a teleport has put the body back in its animation; the float
// comes first, and its re-send alone takes the body to its state (with the
// spin's asked in the same frame the body would spin). Without the float
// the spin keeps itself alive.
TEST_F(TumboConsumables, OnlyTheFirstEffectNeedingAKeepAliveResendsItsRequestInAFrame)
{
    Step();
    tumbo->ApplyConsumableDizzy(5.0f, "spin");
    tumbo->ApplyConsumableAntigravity(5.0f, "float");
    const auto teleportInPlace = [this] {
        tumbo->Teleport(tumbo->GetRootPosition(), tumbo->GetRootOrientation());
        for (int i = 0; i < 10; ++i)
            Step();
    };
    teleportInPlace();
    EXPECT_TRUE(Plays(kFloating));
    EXPECT_FALSE(Plays(kSpinning));
    tumbo->EndConsumableEffect("float", 0, false, false);
    teleportInPlace();
    EXPECT_TRUE(Plays(kSpinning));
    EXPECT_FALSE(Plays(kFloating));
}

// The display shows the whole percentage left, once a second; the frame that
// reaches 0 hides it instead.
TEST_F(TumboConsumables, TheBoostDisplayShowsTheTruncatedPercentageOnceASecond)
{
    tumbo->ApplyConsumableXPBoostPercent(100.0f, 50.0f, "boost");
    EXPECT_EQ(tumbo->GetBoostPercentage(), 50.0f);
    g_asked.calls.clear();
    tumbo->UpdateStateAndConsumables(0.5f);  // 99.5 s left: 99 %
    tumbo->UpdateStateAndConsumables(0.5f);  // the same second: no refresh
    g_asked.second = 101;
    tumbo->UpdateStateAndConsumables(98.9f);  // 0.1 s left: 0 %
    EXPECT_EQ(g_asked.calls, (std::vector<std::string>{"update boost 99", "update boost 0"}));
    g_asked.second = 102;
    tumbo->UpdateStateAndConsumables(0.2f);
    EXPECT_EQ(g_asked.calls.back(), "hide boost");
    EXPECT_EQ(g_asked.ended, (std::vector<std::string>{"boost:1"}));
    EXPECT_EQ(tumbo->GetBoostPercentage(), 0.0f);
}

// Ending by item: the boost too; an item no effect has is still rewarded;
// the juice asks for a high five and nothing else; stories only while the
// player allows them.
TEST_F(TumboConsumables, EndingByItemRewardsAndTellsAsThePlayerAllows)
{
    tumbo->ApplyConsumableXPBoostPercent(60.0f, 25.0f, "boost");
    tumbo->EndConsumableEffect("boost", 0, false, false);
    EXPECT_EQ(tumbo->GetConsumableTimeLeft(Tumbo::kConsumableXpBoost), 0.0f);
    EXPECT_EQ(tumbo->GetBoostPercentage(), 0.0f);

    g_asked.calls.clear();
    tumbo->EndConsumableEffect("potion_xp", 1, true, false);
    EXPECT_EQ(g_asked.experience, 40);
    EXPECT_EQ(g_asked.calls, (std::vector<std::string>{"high five 2 1234"}));

    tumbo->ApplyConsumableTumboJuice(30.0f, "juice");
    g_asked.calls.clear();
    tumbo->EndConsumableEffect("juice", 1, true, false);
    EXPECT_EQ(g_asked.calls, (std::vector<std::string>{"high five 2 1234"}));

    tumbo->ApplyConsumableUnconscious(30.0f, "sleepy");
    tumbo->EndConsumableEffect("sleepy", 1, true, false);
    EXPECT_EQ(std::count(g_asked.calls.begin(), g_asked.calls.end(), "story 19"), 0);
    g_asked.mayPost = true;
    tumbo->ApplyConsumableUnconscious(30.0f, "sleepy");
    tumbo->EndConsumableEffect("sleepy", 1, true, false);
    EXPECT_EQ(std::count(g_asked.calls.begin(), g_asked.calls.end(), "story 19"), 1);

    // The spin and the float keep their pose when asked: no end request.
    Step();
    tumbo->ApplyConsumableDizzy(30.0f, "spin");
    Step();
    ASSERT_TRUE(Plays(kSpinning));
    tumbo->EndConsumableEffect("spin", 0, true, true);
    Step();
    EXPECT_TRUE(Plays(kSpinning));
    EXPECT_EQ(tumbo->GetConsumableTimeLeft(Tumbo::kConsumableDizzy), 0.0f);
}

// A stagger potion without a name keeps the running stagger's item.
TEST_F(TumboConsumables, AStaggerWithoutAnItemKeepsTheItemItHad)
{
    Step();
    tumbo->ApplyConsumableBumblo(10.0f, "bumblo");
    tumbo->ApplyConsumableBumblo(20.0f, "");
    EXPECT_FLOAT_EQ(tumbo->GetConsumableTimeLeft(Tumbo::kConsumableBumblo), 20.0f);
    Step();
    ASSERT_TRUE(Plays(kDrunk));
    tumbo->EndConsumableEffect("bumblo", 1, true, false);
    Step();
    EXPECT_FALSE(Plays(kDrunk));
    EXPECT_EQ(tumbo->GetControlParameterByName("ControlParameters|Dizzyness"), 0.0f);
}

// The frozen body is a statue: a whole-body shove under the impulse that
// tips it (read off the body) leaves it on its feet; one over it knocks it
// off them, its joints drive letting go of the floor, and it comes down.
// Thawed, it is back on its feet for the drives, and a shove no longer
// counts as a statue's.
TEST_F(TumboConsumables, AShoveThatWouldTipTheFrozenBodyKnocksItOffItsFeetUntilItThaws)
{
    for (int i = 0; i < 30; ++i)
        Step();
    KR::PhysicsRig* rig = KR::getPhysicsRig(tumbo->GetNetworkInstance()->GetNetwork());
    tumbo->ApplyConsumableFreeze(10.0f, "potion_freeze");
    for (int i = 0; i < 30; ++i)
        Step();
    ASSERT_TRUE(Plays(kFrozen));
    const QMP::Vector3 along(1.0f, 0.0f, 0.0f);
    // A touch to read the statue by: its impulse is the body's mass times
    // the speed given.
    tumbo->ApplyImpulseToAllParts(along, 0.01f);
    const Tumbo::StatuePush touch = tumbo->GetLastStatuePush();
    EXPECT_NEAR(touch.impulse, 0.01f * rig->calculateMass(), 1e-4f);
    ASSERT_GT(touch.tipping, touch.impulse);
    ASSERT_TRUE(std::isfinite(touch.tipping));
    const float tipsAt = touch.tipping / rig->calculateMass(); // m/s given to the whole body
    EXPECT_FALSE(tumbo->IsStatueToppled());
    for (int i = 0; i < 10; ++i)
        Step();

    tumbo->ApplyImpulseToAllParts(along, 0.8f * tipsAt);
    EXPECT_FALSE(tumbo->IsStatueToppled());
    EXPECT_FALSE(rig->isKnockedOffFeet());
    for (int i = 0; i < 60; ++i)
        Step();
    const float standing = rig->calculateCOMPosition().y;
    tumbo->ApplyImpulseToAllParts(along, 1.2f * tipsAt);
    EXPECT_TRUE(tumbo->IsStatueToppled());
    EXPECT_TRUE(rig->isKnockedOffFeet());
    for (int i = 0; i < 90; ++i)
        Step();
    EXPECT_TRUE(Plays(kFrozen));
    EXPECT_LT(rig->calculateCOMPosition().y, standing - 0.1f) << "the knocked statue did not come down";

    // Thawed.
    tumbo->UpdateStateAndConsumables(10.0f);
    for (int i = 0; i < 10; ++i)
        Step();
    ASSERT_FALSE(Plays(kFrozen));
    EXPECT_FALSE(tumbo->IsStatueToppled());
    EXPECT_FALSE(rig->isKnockedOffFeet());
    tumbo->ApplyImpulseToAllParts(along, 1.2f * tipsAt);
    EXPECT_FALSE(tumbo->IsStatueToppled());
    EXPECT_FALSE(rig->isKnockedOffFeet());
}

} // namespace consumables

namespace consumables {

// The float lifts the body's parts towards 1.5 m over the ground.
TEST_F(TumboConsumables, TheFloatLiftsTheBody)
{
    for (int i = 0; i < 30; ++i)
        Step();
    const KR::PhysicsRig* rig = KR::getPhysicsRig(tumbo->GetNetworkInstance()->GetNetwork());
    const float before = rig->calculateCOMPosition().y;
    tumbo->ApplyConsumableAntigravity(20.0f, "float");
    float highest = before;
    for (int i = 0; i < 120; ++i) {
        Step();
        highest = std::max(highest, rig->calculateCOMPosition().y);
    }
    EXPECT_GT(highest, before + 0.3f);
}

} // namespace consumables
