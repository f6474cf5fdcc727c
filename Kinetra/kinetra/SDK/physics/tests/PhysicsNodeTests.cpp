// The physics node's tasks and the physics grouper's tasks, run on
// hand-built parameters over the four-part fake rig: what each method hands
// to the rig, how the pose is read back, and how the grouper merges poses,
// builds masks and pulls the animated parts.

#include "PhysicsRigFixture.h"

#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Task.h"
#include "PhysicsLayer/PhysicsGrouper.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsNode.h"
#include "PhysicsLayer/PhysicsPoseNodes.h"
#include "PhysicsLayer/PhysicsTransitNodes.h"
#include "QMP/FastHeapAllocator.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace physicstest;

constexpr uint32_t kAnimRigID = 77;

// Records what the pre-physics tasks hand to the rig.
class RecordingRig : public FakeRig
{
public:
    using FakeRig::FakeRig;

    struct VelocityCall
    {
        QMP::Vector3 targetHips, previousHips, root;
        float dt, strength;
        bool collision, limits, momentum;
    };
    struct KinematicCall
    {
        QMP::Vector3 targetHips;
        bool hasPrevious;
        float massMultiplier, dt;
        std::vector<uint8_t> flags;
    };
    struct JointCall
    {
        float strength, damping, internalCompliance, sign;
    };

    void driveToTargetsByVelocity(const QMP::DataBuffer* targets, const QMP::DataBuffer* previous,
                                  const QMP::Matrix34& root, const QMP::Matrix34*, bool collision, bool limits,
                                  bool momentum, float, float, float dt, float strength, float, float,
                                  const PartChooser&) override
    {
        velocity.push_back({*targets->getPosQuatChannelPos(1), previous ? *previous->getPosQuatChannelPos(1)
                                                                        : QMP::Vector3(-99, -99, -99, 0),
                            root.translation, dt, strength, collision, limits, momentum});
    }
    void moveToTargetsKinematically(const QMP::DataBuffer* targets, const QMP::DataBuffer* previous,
                                    const QMP::Matrix34&, const QMP::Matrix34*, bool, float massMultiplier, bool,
                                    float dt, const PartChooser& chooser) override
    {
        KinematicCall call{*targets->getPosQuatChannelPos(1), previous != nullptr, massMultiplier, dt, {}};
        if (chooser.m_channelFlags)
            call.flags.assign(chooser.m_channelFlags, chooser.m_channelFlags + 6);
        kinematic.push_back(call);
    }
    void driveJointsToTargets(const QMP::DataBuffer*, float strength, float damping, float internalCompliance,
                              float, bool, const PartChooser&, float sign) override
    {
        joints.push_back({strength, damping, internalCompliance, sign});
    }

    bool expandJointLimits(uint32_t joint, const QMP::Quat& q) override
    {
        expanded.push_back(joint);
        return FakeRig::expandJointLimits(joint, q);
    }

    std::vector<uint32_t> expanded;
    std::vector<VelocityCall> velocity;
    std::vector<KinematicCall> kinematic;
    std::vector<JointCall> joints;
};

template <typename T>
void put(std::vector<uint8_t>& bytes, uint32_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

class PhysicsNodeTasks : public RigFixture
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        RigFixture::SetUp();
        recording = std::make_unique<RecordingRig>(rigDef(), &scene);
        recording->setAnimRigAndMap(anim(), map());
        ASSERT_TRUE(KR::Manager::registerObject(const_cast<KR::AnimRigDef*>(anim()), KR::kAssetTypeAnimRig,
                                                kAnimRigID));
        dispatcher = KR::DispatcherBasic::create();
        temp = QMP::FastHeapAllocator::create(512 * 1024);
        auto* basic = static_cast<KR::DispatcherBasic*>(dispatcher);
        basic->setTempMemoryAllocator(temp);
        basic->setPersistentMemoryAllocator(temp);
        scene.setNextPhysicsTimeStep(0.5f);
        nodeDef.assign(32, 0);
        setDef.assign(68, 0);
    }
    void TearDown() override
    {
        dispatcher->destroy();
        QMP::FastHeapAllocator::destroy(temp);
        KR::Manager::termLibrary();
    }

    KR::AttribData* raw(std::vector<uint8_t>& bytes) { return reinterpret_cast<KR::AttribData*>(bytes.data()); }
    KR::AttribDataHandle handleOf(KR::AttribData* attrib) { return {attrib, {}}; }

    KR::AttribDataHandle rigRef()
    {
        KR::AttribDataHandle h;
        KR::AttribDataUInt::create(h, *temp, kAnimRigID);
        return h;
    }
    KR::AttribDataHandle physicsRig(KR::PhysicsRig* r)
    {
        KR::AttribDataHandle h;
        KR::AttribDataPhysicsRig::create(h, *temp, r, 0);
        return h;
    }
    KR::AttribDataHandle floatValue(float v)
    {
        KR::AttribDataHandle h;
        KR::AttribDataFloat::create(h, *temp, v);
        return h;
    }
    KR::AttribDataHandle controller()
    {
        KR::AttribDataHandle h;
        KR::AttribDataCharacterController::create(h, *temp, 0);
        return h;
    }
    KR::AttribDataHandle pose(float hipsHeight)
    {
        KR::AttribDataHandle h;
        QMP::Memory::Requirements bufferReqs;
        KR::AttribDataTransformBuffer::getMemoryRequirements(6, bufferReqs);
        auto* attrib =
            static_cast<KR::AttribDataTransformBuffer*>(KR::AttribDataTransformBuffer::create(h, *temp, bufferReqs, 6));
        QMP::DataBuffer* b = attrib->m_transformBuffer.get();
        for (uint32_t c = 0; c < 6; ++c)
        {
            *b->getPosQuatChannelPos(c) = *bind()->getPosQuatChannelPos(c);
            *b->getPosQuatChannelQuat(c) = *bind()->getPosQuatChannelQuat(c);
            b->setChannelUsed(c);
        }
        b->getPosQuatChannelPos(1)->y = hipsHeight;
        b->calculateFullFlag();
        return h;
    }
    KR::AttribDataHandle boolArray(const std::vector<uint8_t>& values)
    {
        KR::AttribDataHandle h;
        auto* attrib = static_cast<KR::AttribDataArray*>(
            KR::AttribDataBoolArray::create(h, *temp, static_cast<uint32_t>(values.size())));
        for (size_t i = 0; i < values.size(); ++i)
            attrib->values<uint8_t>()[i] = values[i];
        return h;
    }
    KR::AttribDataHandle table(const std::vector<uint32_t>& values)
    {
        KR::AttribDataHandle h;
        auto* attrib = static_cast<KR::AttribDataArray*>(
            KR::AttribDataArray::create(h, *temp, KR::ATTRIB_TYPE_UINT_ARRAY, static_cast<uint32_t>(values.size())));
        for (size_t i = 0; i < values.size(); ++i)
            attrib->values<uint32_t>()[i] = values[i];
        return h;
    }

    void output(uint32_t index)
    {
        params[index].init(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 1, KR::kAnyTarget, KR::TPARAM_FLAG_OUTPUT, 1, 0, 0);
    }
    void run(void (*task)(KR::Dispatcher::TaskParameters*))
    {
        KR::Dispatcher::TaskParameters p{params.data(), static_cast<uint32_t>(params.size()), dispatcher};
        task(&p);
    }
    template <typename T>
    T* at(uint32_t index)
    {
        return static_cast<T*>(params[index].m_attribDataHandle.m_attribData);
    }

    // Pre-physics parameters for the node definition and anim-set
    // definition as they stand; the state carried between calls.
    void runPrePhysics(float c0, float c1, bool withInput, float inputHips)
    {
        params.assign(withInput ? 15 : 13, KR::TaskParameter{});
        params[0].m_attribDataHandle = rigRef();
        params[1].m_attribDataHandle = physicsRig(recording.get());
        params[2].m_attribDataHandle = controller();
        output(3);
        params[4].m_attribDataHandle = handleOf(raw(nodeDef));
        params[5].m_attribDataHandle = handleOf(raw(setDef));
        params[6].init(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, 1, KR::kAnyTarget, KR::TPARAM_FLAG_OUTPUT, 1, 0, 0);
        params[6].m_attribDataHandle.m_attribData = state;
        params[7].m_attribDataHandle = floatValue(c0);
        params[8].m_attribDataHandle = floatValue(c1);
        params[9].m_attribDataHandle = {};
        params[10].m_attribDataHandle = boolArray({1, 1, 1, 1, 1, 1});
        if (withInput)
        {
            params[13].m_attribDataHandle = pose(inputHips);
            params[14].m_attribDataHandle = pose(-5.0f);
        }
        run(KR::TaskPhysicsUpdateTransformsPrePhysics);
        state = params[6].m_attribDataHandle.m_attribData;
    }

    // No root motion up or down in the frame's input.
    static constexpr float kNoLift = -100.0f;
    // A step of a keyframe drive rooted on the body (method 2 over its input,
    // the body giving the root) at control strength 0.8: its input's pose
    // has the hips `poseHips` over the root, the body stands as the bind
    // pose has it with its hips at `hipsAt`, the character's root is
    // `rootHeight` up and the input's root motion up in the frame is `lift`.
    struct BodyRootedStep
    {
        float poseHips, hipsAt, rootHeight, lift;
        uint32_t method = 2; // 5: with the joint motors beside it
    };
    // The state carries over from step to step; the velocity drive's call.
    RecordingRig::VelocityCall bodyRootedKeyframeStep(const BodyRootedStep& step)
    {
        nodeDef[19] = 1;               // input animation
        put<uint32_t>(nodeDef, 24, 1); // the body gives the root
        put<uint32_t>(nodeDef, 28, step.method); // keyframe drive by velocity
        const QMP::Vector3 offsets[4] = {{0, 0, 0}, {0, 0.2f, 0}, {0, 0.4f, 0}, {0.2f, 0.3f, 0}};
        recording->velocity.clear();
        for (uint32_t i = 0; i < 4; ++i)
            recording->part(i).transform.translation =
                QMP::Vector3(offsets[i].x, step.hipsAt + offsets[i].y, offsets[i].z, 0.0f);
        params.assign(16, KR::TaskParameter{});
        params[0].m_attribDataHandle = rigRef();
        params[1].m_attribDataHandle = physicsRig(recording.get());
        params[2].m_attribDataHandle = controller();
        auto* cc = at<KR::AttribDataCharacterController>(2);
        cc->m_worldRootTransform.translation.y = step.rootHeight;
        cc->m_prevWorldRootTransform.translation.y = step.rootHeight;
        output(3);
        params[4].m_attribDataHandle = handleOf(raw(nodeDef));
        params[5].m_attribDataHandle = handleOf(raw(setDef));
        params[6].init(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, 1, KR::kAnyTarget, KR::TPARAM_FLAG_OUTPUT, 1, 0, 0);
        params[6].m_attribDataHandle.m_attribData = state;
        params[7].m_attribDataHandle = floatValue(0.8f);
        params[8].m_attribDataHandle = floatValue(1.0f);
        params[10].m_attribDataHandle = boolArray({1, 1, 1, 1, 1, 1});
        params[13].m_attribDataHandle = pose(step.poseHips);
        params[14].m_attribDataHandle = pose(step.poseHips);
        if (step.lift != kNoLift)
        {
            KR::AttribDataTrajectoryDeltaTransform::create(params[15].m_attribDataHandle, *temp);
            auto* motion = at<KR::AttribDataTrajectoryDeltaTransform>(15);
            motion->m_deltaAtt = QMP::Quat::identity();
            motion->m_deltaPos = QMP::Vector3(0.0f, step.lift, 0.0f, 0.0f);
            motion->m_filteredOut = 0;
        }
        run(KR::TaskPhysicsUpdateTransformsPrePhysics);
        state = params[6].m_attribDataHandle.m_attribData;
        EXPECT_EQ(recording->velocity.size(), 1u);
        return recording->velocity.empty() ? RecordingRig::VelocityCall{} : recording->velocity.back();
    }

    // After bodyRootedKeyframeStep, the body moved `off` along x from where
    // the step left it, the post-physics trajectory task run on: the root's
    // motion it gives (null when it gives none).
    const KR::AttribDataTrajectoryDeltaTransform* bodyRootedTrajectoryAfterMove(float off)
    {
        for (uint32_t i = 0; i < 4; ++i)
            recording->part(i).transform.translation.x += off;
        const KR::AttribDataHandle pastPose = params[13].m_attribDataHandle;
        const KR::AttribDataHandle cc = params[2].m_attribDataHandle;
        params.assign(10, KR::TaskParameter{});
        params[0].m_attribDataHandle = physicsRig(recording.get());
        params[1].m_attribDataHandle = cc;
        output(3);
        params[4].m_attribDataHandle = floatValue(1.0f);
        params[5].m_attribDataHandle = handleOf(raw(nodeDef));
        params[6].m_attribDataHandle = handleOf(raw(setDef));
        params[8].m_attribDataHandle = pastPose;
        params[9].m_attribDataHandle.m_attribData = state;
        run(KR::TaskPhysicsUpdatePhysicalTrajectoryPostPhysics);
        return at<KR::AttribDataTrajectoryDeltaTransform>(3);
    }

    KR::Dispatcher* dispatcher = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    std::unique_ptr<RecordingRig> recording;
    std::vector<KR::TaskParameter> params;
    std::vector<uint8_t> nodeDef, setDef;
    KR::AttribData* state = nullptr;
};

// Which of the rig's drives each method uses: joint drives
// (driveJointsToTargets), the velocity drive (driveToTargetsByVelocity) and
// kinematic pulling (moveToTargetsKinematically).
TEST_F(PhysicsNodeTasks, EachMethodCallsItsDrives)
{
    struct Case
    {
        uint32_t method;
        size_t joints, velocity, kinematic;
    } cases[] = {{0, 1, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {3, 0, 1, 0}, {4, 0, 0, 1}, {5, 1, 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        recording->joints.clear(), recording->velocity.clear(), recording->kinematic.clear();
        state = nullptr;
        put<uint32_t>(nodeDef, 28, c.method);
        runPrePhysics(0.7f, 0.5f, false, 0.0f);
        EXPECT_EQ(recording->joints.size(), c.joints);
        EXPECT_EQ(recording->velocity.size(), c.velocity);
        EXPECT_EQ(recording->kinematic.size(), c.kinematic);
    }
    // The state was created with the node's reference on the rig.
    ASSERT_NE(state, nullptr);
}

TEST_F(PhysicsNodeTasks, MethodZeroIgnoresTheSecondControlParameter)
{
    put<float>(setDef, 28, 3.0f); // strength
    put<float>(setDef, 36, 0.25f); // blend
    put<uint32_t>(nodeDef, 28, 0);
    runPrePhysics(1.0f, 0.0f, false, 0.0f);
    ASSERT_EQ(recording->joints.size(), 1u);
    EXPECT_FLOAT_EQ(recording->joints[0].strength, 3.0f);
    EXPECT_FLOAT_EQ(recording->joints[0].internalCompliance, 0.25f);
    EXPECT_FLOAT_EQ(recording->joints[0].sign, 0.0f);
}

TEST_F(PhysicsNodeTasks, MethodOneWithZeroSecondParameterHasNoStrengthAndFullBlend)
{
    put<float>(setDef, 28, 3.0f);
    put<float>(setDef, 36, 0.25f);
    put<uint32_t>(nodeDef, 28, 1);
    runPrePhysics(1.0f, 0.0f, false, 0.0f);
    ASSERT_EQ(recording->joints.size(), 1u);
    EXPECT_FLOAT_EQ(recording->joints[0].strength, 0.0f);
    EXPECT_FLOAT_EQ(recording->joints[0].internalCompliance, 1.0f);
    EXPECT_FLOAT_EQ(recording->joints[0].sign, -1.0f); // flag 17 clear
}

TEST_F(PhysicsNodeTasks, NoVelocityDriveAtASceneStepOfZeroButPullingStays)
{
    scene.setNextPhysicsTimeStep(0.0f);
    put<uint32_t>(nodeDef, 28, 5);
    runPrePhysics(1.0f, 1.0f, false, 0.0f);
    EXPECT_TRUE(recording->velocity.empty());
    EXPECT_EQ(recording->joints.size(), 1u);
    state = nullptr;
    put<uint32_t>(nodeDef, 28, 4);
    runPrePhysics(1.0f, 1.0f, false, 0.0f);
    EXPECT_EQ(recording->kinematic.size(), 1u);
}

// The pull strength multiplies the parts' masses: one that is not positive
// and finite (the asset writer's default is 0) pulls as 1, never as a
// massless part.
TEST_F(PhysicsNodeTasks, KinematicPullStrengthThatIsNotPositiveAndFinitePullsAsOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float pull, multiplier;
    } cases[] = {{10.0f, 10.0f}, {0.5f, 0.5f}, {0.0f, 1.0f}, {-2.0f, 1.0f}, {nan, 1.0f}, {inf, 1.0f}, {-inf, 1.0f}};
    put<uint32_t>(nodeDef, 28, 4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pull);
        recording->kinematic.clear();
        state = nullptr;
        put<float>(setDef, 52, c.pull);
        runPrePhysics(1.0f, 1.0f, false, 0.0f);
        ASSERT_EQ(recording->kinematic.size(), 1u);
        EXPECT_EQ(recording->kinematic[0].massMultiplier, c.multiplier);
    }
}

TEST_F(PhysicsNodeTasks, FirstFrameStartsAtRestThenTheStoredPoseIsThePreviousOne)
{
    nodeDef[19] = 1; // input animation
    nodeDef[18] = 1; // take the child's pose
    put<uint32_t>(nodeDef, 28, 2);
    runPrePhysics(0.8f, 1.0f, true, 1.5f);
    ASSERT_EQ(recording->velocity.size(), 1u);
    EXPECT_FLOAT_EQ(recording->velocity[0].targetHips.y, 1.5f);
    EXPECT_FLOAT_EQ(recording->velocity[0].previousHips.y, 1.5f);
    EXPECT_FLOAT_EQ(recording->velocity[0].strength, 0.8f);
    EXPECT_FLOAT_EQ(recording->velocity[0].dt, 0.5f);
    runPrePhysics(0.8f, 1.0f, true, 1.7f);
    ASSERT_EQ(recording->velocity.size(), 2u);
    EXPECT_FLOAT_EQ(recording->velocity[1].targetHips.y, 1.7f);
    EXPECT_FLOAT_EQ(recording->velocity[1].previousHips.y, 1.5f);
    EXPECT_EQ(state->m_typeID, KR::ATTRIB_TYPE_PHYSICS_NODE_STATE);
}

// A keyframe drive rooted on the body (method 2 over its input, the body
// giving the root) holds the body about a root on the floor under it, or,
// while its input's root motion of the frame carries the root up or down
// above the floor (a jump, a bounce), about the root where that motion takes
// it: the body goes up and down with it and keeps its footing there, its
// feet tucked up or not. Without footing (in the air by itself, or its feet
// off the floor) the drive has no strength.
TEST_F(PhysicsNodeTasks, TheBodyRootedKeyframeDriveCarriesTheBodyWithItsInputsRootMotionAboveTheFloor)
{
    struct Case
    {
        const char* name;
        float hips, rootHeight, bodyRaised, lift;
        float heldAt, strength;
    };
    // The fake body's lowest part is its hips, as thick as a foot: a pose
    // with them 0.3 over the root has its feet tucked up.
    for (uint32_t i = 0; i < 4; ++i)
        recording->part(i).radius = 0.04f;
    const Case cases[] = {
        {"standing on the floor", 0.1f, 0.0f, 0.0f, kNoLift, 0.0f, 0.8f},
        {"lifted by its motion", 0.1f, 0.5f, 0.8f, 0.3f, 0.8f, 0.8f},
        {"coming down by its motion", 0.1f, 0.9f, 0.6f, -0.3f, 0.6f, 0.8f},
        {"tucked, lifted by its motion", 0.3f, 0.5f, 0.8f, 0.3f, 0.8f, 0.8f},
        {"a motion down through the floor", 0.1f, 0.3f, 0.0f, -0.9f, 0.0f, 0.8f},
        {"a root settling without motion", 0.1f, 0.3f, 0.0f, kNoLift, 0.0f, 0.8f},
        // A motion along the ground, turned into the world, keeps a trace
        // of height of the order of 1e-14: no lift to hold the root up by.
        {"a root settling, its motion along the ground", 0.1f, 0.3f, 0.0f, -3.0e-14f, 0.0f, 0.8f},
        {"a root settling, its motion a trace up", 0.1f, 0.3f, 0.0f, 3.0e-14f, 0.0f, 0.8f},
        {"feet off the floor without motion", 0.3f, 0.0f, 0.0f, kNoLift, 0.0f, 0.0f},
        {"up in the air by itself", 0.1f, 0.8f, 0.8f, kNoLift, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RecordingRig::VelocityCall call =
            bodyRootedKeyframeStep({.poseHips = c.hips, .hipsAt = c.hips + c.bodyRaised, .rootHeight = c.rootHeight,
                                    .lift = c.lift});
        EXPECT_NEAR(call.root.y, c.heldAt, 1e-5f);
        EXPECT_FLOAT_EQ(call.strength, c.strength);
    }
}

// The body's footing is measured at its surface: the underside of its
// lowest part, not its centre. A body lying on something thin (a sleeping
// bag's few centimetres over the floor) rests its parts' undersides on it,
// their centres as high as the parts are thick; it has its footing there.
// Held up off it, its pose tucked, it has none.
TEST_F(PhysicsNodeTasks, TheBodyRootedKeyframeDriveFindsFootingUnderTheBodysLowestPart)
{
    struct Case
    {
        const char* name;
        float radius, gap, poseHips;
        float strength;
    };
    const Case cases[] = {
        {"a thick part resting on it", 0.15f, 0.0f, 0.15f, 0.8f},
        {"a thick part sunk a little into it", 0.15f, -0.02f, 0.15f, 0.8f},
        {"a thin part resting on it", 0.02f, 0.0f, 0.02f, 0.8f},
        {"a thick part a step over it", 0.15f, 0.2f, 0.15f, 0.0f},
        {"tucked up off it", 0.15f, 0.3f, 0.45f, 0.0f},
    };
    constexpr float kTop = 0.06f; // a sleeping bag on the floor
    scene.floorHeight = kTop;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (uint32_t i = 0; i < 4; ++i)
            recording->part(i).radius = c.radius;
        const RecordingRig::VelocityCall call = bodyRootedKeyframeStep(
            {.poseHips = c.poseHips, .hipsAt = kTop + c.radius + c.gap, .rootHeight = kTop, .lift = kNoLift});
        EXPECT_FLOAT_EQ(call.strength, c.strength);
    }
}

// A body knocked off its feet (a statue pushed over): the drive that holds
// its joints too (method 5) finds no footing while it is, so only the joint
// motors hold the body, which topples whole; knocked no more, the body
// standing on the floor has its footing again. The keyframe drive alone
// (method 2) keeps holding a body on its feet: letting go it would leave it
// limp.
TEST_F(PhysicsNodeTasks, AJointsDriveLetsGoOfTheFootingOfABodyKnockedOffItsFeet)
{
    struct Case
    {
        uint32_t method;
        bool knocked;
        float strength;
    };
    const Case cases[] = {
        {5, false, 0.8f}, {5, true, 0.0f}, {5, false, 0.8f}, {2, true, 0.8f}, {2, false, 0.8f},
    };
    // Knocked for a step: no limp spell to regain its strength after.
    scene.setNextPhysicsTimeStep(1.0f / 60.0f);
    state = nullptr;
    for (uint32_t i = 0; i < 4; ++i)
        recording->part(i).radius = 0.04f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "method " << c.method << (c.knocked ? ", knocked" : ", on its feet"));
        recording->setKnockedOffFeet(c.knocked);
        recording->joints.clear();
        const RecordingRig::VelocityCall call = bodyRootedKeyframeStep(
            {.poseHips = 0.1f, .hipsAt = 0.1f, .rootHeight = 0.0f, .lift = kNoLift, .method = c.method});
        EXPECT_FLOAT_EQ(call.strength, c.strength);
        EXPECT_EQ(recording->joints.size(), c.method == 5 ? 1u : 0u);
    }
    recording->setKnockedOffFeet(false);
}

// A body keeps its footing while the underside of its lowest part stays
// within a step's reach of the ground, farther than the footing is found at:
// rising a little off the ground as it moves (a body getting up from
// something soft) it does not go limp for a frame and back to full strength
// the next. Once lost, the footing comes back only as near as it is found.
TEST_F(PhysicsNodeTasks, TheBodyRootedKeyframeDriveKeepsTheFootingItHadFartherThanItFindsIt)
{
    struct Case
    {
        const char* name;
        float gap; // of the lowest part's underside over the floor
        float strength;
    };
    const Case steps[] = {
        {"standing", 0.0f, 0.8f},
        {"risen a little", 0.1f, 0.8f},
        {"risen a step", 0.15f, 0.0f},
        {"come down a little", 0.1f, 0.0f},
        {"come down near the floor", 0.05f, 0.8f},
        {"risen a little again", 0.1f, 0.8f},
    };
    constexpr float kRadius = 0.05f;
    for (uint32_t i = 0; i < 4; ++i)
        recording->part(i).radius = kRadius;
    for (const Case& c : steps)
    {
        SCOPED_TRACE(c.name);
        const RecordingRig::VelocityCall call = bodyRootedKeyframeStep(
            {.poseHips = kRadius, .hipsAt = kRadius + c.gap, .rootHeight = 0.0f, .lift = kNoLift});
        EXPECT_FLOAT_EQ(call.strength, c.strength);
    }
}

// The root the drive gives after the step is read with the footing its
// drive held the body with that step. A body risen a little off the floor
// (between the clearance footing is found at and the one it is kept at)
// that had its footing is driven at full strength, and its root stays
// anchored, following the body only a little of the way when the body is
// off its pose; read as if footing were found afresh, the root went under
// the body itself, and the body, held about it, walked away with it. A body
// that had no footing there is carried: its root goes under it. So is one
// whose drive had its footing from the input's root motion lifting it (a
// jump, a bounce), whatever its feet did: the clearance it was kept at was
// never asked, and the root read without that motion is read as before.
TEST_F(PhysicsNodeTasks, TheBodyRootedKeyframeDrivesRootIsReadWithTheFootingItsDriveHeld)
{
    struct Case
    {
        const char* name;
        bool hadFooting;
        float lift;
        float strength;
        bool carried;
    };
    const Case cases[] = {
        {"risen a little, footing kept", true, kNoLift, 0.8f, false},
        {"risen a little, no footing before", false, kNoLift, 0.0f, true},
        {"risen a little by the root's own lift", true, 0.01f, 0.8f, true},
    };
    constexpr float kRadius = 0.05f;
    constexpr float kRisen = 0.1f;
    constexpr float kOff = 0.5f; // the body along x from its pose about the root
    for (uint32_t i = 0; i < 4; ++i)
        recording->part(i).radius = kRadius;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        state = nullptr;
        if (c.hadFooting)
            bodyRootedKeyframeStep({.poseHips = kRadius, .hipsAt = kRadius, .rootHeight = 0.0f, .lift = kNoLift});
        const RecordingRig::VelocityCall call = bodyRootedKeyframeStep(
            {.poseHips = kRadius, .hipsAt = kRadius + kRisen, .rootHeight = 0.0f, .lift = c.lift});
        EXPECT_FLOAT_EQ(call.strength, c.strength);
        const auto* delta = bodyRootedTrajectoryAfterMove(kOff);
        ASSERT_NE(delta, nullptr);
        if (c.carried)
            EXPECT_GT(delta->m_deltaPos.x, 0.9f * kOff);
        else
            EXPECT_LT(delta->m_deltaPos.x, 0.2f * kOff);
    }
}

// A body with its footing off its pose along the ground: the root follows it
// a tenth of the way a step while the pose stands or crouches, and stays
// where it is while the pose lies (its trajectory parts under two fifths of
// the bind pose's height): a lying or rising body's offset is its shape off
// the pose, and a root following it walks the body along the floor.
TEST_F(PhysicsNodeTasks, TheBodyRootedKeyframeDrivesRootFollowsTheBodyOnlyWhileThePoseIsUp)
{
    struct Case
    {
        const char* name;
        float hips; // the pose's hips over the root, and the body's (the bind pose: 1 m)
        float follow;
    };
    const Case cases[] = {
        {"standing", 1.0f, 0.1f},
        {"crouched", 0.5f, 0.1f},
        {"lying", 0.3f, 0.0f},
    };
    constexpr float kOff = 0.5f; // the body along x from its pose about the root
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        state = nullptr;
        // The hips' shape reaches down to the floor: the body has its footing.
        for (uint32_t i = 0; i < 4; ++i)
            recording->part(i).radius = c.hips;
        const RecordingRig::VelocityCall call =
            bodyRootedKeyframeStep({.poseHips = c.hips, .hipsAt = c.hips, .rootHeight = 0.0f, .lift = kNoLift});
        EXPECT_FLOAT_EQ(call.strength, 0.8f);
        const auto* delta = bodyRootedTrajectoryAfterMove(kOff);
        ASSERT_NE(delta, nullptr);
        EXPECT_NEAR(delta->m_deltaPos.x, c.follow * kOff, 1e-4f);
    }
}

// The floor a body stands on is under its underside: something under its
// trajectory parts well above it (the deck of a roundabout it leans over as
// it pushes it, crouched against its rim) is not its floor, and it keeps its
// footing on the floor it stands on. Standing on the deck, it has it there.
TEST_F(PhysicsNodeTasks, TheBodyRootedKeyframeDriveStandsOnTheFloorUnderADeckItLeansOver)
{
    struct Case
    {
        const char* name;
        float hipsAt, rootHeight;
        float heldAt;
    };
    constexpr float kDeck = 0.35f;
    constexpr float kRadius = 0.3f; // a round belly resting on the floor
    const Case cases[] = {
        {"leaning over the deck", kRadius, 0.0f, 0.0f},
        {"standing on the deck", kDeck + kRadius, kDeck, kDeck},
    };
    scene.slabs.push_back({-1.0f, 1.0f, kDeck});
    for (uint32_t i = 0; i < 4; ++i)
        recording->part(i).radius = kRadius;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RecordingRig::VelocityCall call = bodyRootedKeyframeStep(
            {.poseHips = kRadius, .hipsAt = c.hipsAt, .rootHeight = c.rootHeight, .lift = kNoLift});
        EXPECT_NEAR(call.root.y, c.heldAt, 1e-5f);
        EXPECT_FLOAT_EQ(call.strength, 0.8f);
    }
}

// After a limp spell (a fall, a landing) the drive's strength, which bounds
// how far it changes the parts' velocities in a step, rises back over a
// tenth of a second of footing: the first step takes the body back gently,
// not closing all the error the spell left at once. A body footed all along
// or limp for a frame drives at full strength at once.
TEST_F(PhysicsNodeTasks, TheBodyRootedKeyframeDriveRegainsItsStrengthGraduallyAfterALimpSpell)
{
    struct Case
    {
        const char* name;
        int32_t limpSteps;
    };
    constexpr float kStep = 1.0f / 60.0f;
    constexpr float kRadius = 0.05f;
    const Case cases[] = {{"footed all along", 0}, {"limp for a step", 1}, {"limp for a third of a second", 20}};
    scene.setNextPhysicsTimeStep(kStep);
    for (uint32_t i = 0; i < 4; ++i)
        recording->part(i).radius = kRadius;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        state = nullptr; // a node starting anew
        bodyRootedKeyframeStep({.poseHips = kRadius, .hipsAt = kRadius, .rootHeight = 0.0f, .lift = kNoLift});
        for (int32_t i = 0; i < c.limpSteps; ++i)
            EXPECT_FLOAT_EQ(bodyRootedKeyframeStep(
                                {.poseHips = kRadius, .hipsAt = kRadius + 0.5f, .rootHeight = 0.0f, .lift = kNoLift})
                                .strength,
                            0.0f);
        std::vector<float> strengths;
        for (int32_t i = 0; i < 8; ++i)
            strengths.push_back(
                bodyRootedKeyframeStep({.poseHips = kRadius, .hipsAt = kRadius, .rootHeight = 0.0f, .lift = kNoLift})
                    .strength);
        if (c.limpSteps < 6)
        {
            for (float s : strengths)
                EXPECT_FLOAT_EQ(s, 0.8f);
            continue;
        }
        EXPECT_NEAR(strengths[0], 0.8f / 6.0f, 1e-4f);
        for (size_t i = 1; i < strengths.size(); ++i)
            EXPECT_GE(strengths[i], strengths[i - 1]);
        EXPECT_LT(strengths[4], 0.8f);
        EXPECT_FLOAT_EQ(strengths[6], 0.8f);
    }
}

TEST_F(PhysicsNodeTasks, WithoutInputTheRigIsDrivenToTheBindPose)
{
    put<uint32_t>(nodeDef, 28, 4);
    runPrePhysics(1.0f, 1.0f, false, 0.0f);
    ASSERT_EQ(recording->kinematic.size(), 1u);
    EXPECT_FLOAT_EQ(recording->kinematic[0].targetHips.y, bind()->getPosQuatChannelPos(1)->y);
}

TEST_F(PhysicsNodeTasks, OutputInputFlagPassesTheInputThroughWithARig)
{
    recording->part(0).transform.translation = {0, 9, 0};
    for (uint8_t flag : {uint8_t(1), uint8_t(0)})
    {
        SCOPED_TRACE(int(flag));
        nodeDef[19] = 1;
        nodeDef[20] = flag;
        params.assign(9, KR::TaskParameter{});
        params[0].m_attribDataHandle = rigRef();
        params[1].m_attribDataHandle = physicsRig(recording.get());
        params[2].m_attribDataHandle = controller();
        output(3);
        params[6].m_attribDataHandle = handleOf(raw(nodeDef));
        params[7].m_attribDataHandle = handleOf(raw(setDef));
        params[8].m_attribDataHandle = pose(1.25f);
        run(KR::TaskPhysicsUpdateTransformsPostPhysics);
        const auto* out = at<KR::AttribDataTransformBuffer>(3);
        ASSERT_NE(out, nullptr);
        const float hips = out->m_transformBuffer->getPosQuatChannelPos(1)->y;
        if (flag)
            EXPECT_FLOAT_EQ(hips, 1.25f);
        else
            EXPECT_NE(hips, 1.25f); // read back from the parts
    }
}

TEST_F(PhysicsNodeTasks, PhysicalTrajectoryAtWeightOneFollowsThePhysicsRoot)
{
    for (uint32_t i = 0; i < 4; ++i)
        recording->part(i).transform.translation = {2.0f, 1.0f, 3.0f};
    put<uint32_t>(nodeDef, 28, 0);
    params.assign(7, KR::TaskParameter{});
    params[0].m_attribDataHandle = physicsRig(recording.get());
    params[1].m_attribDataHandle = controller();
    output(3);
    params[4].m_attribDataHandle = floatValue(1.0f);
    params[5].m_attribDataHandle = handleOf(raw(nodeDef));
    params[6].m_attribDataHandle = handleOf(raw(setDef));
    run(KR::TaskPhysicsUpdatePhysicalTrajectoryPostPhysics);
    QMP::Matrix34 root;
    recording->calculateWorldRootTM(root, nullptr, 1.0f, nullptr);
    const auto* delta = at<KR::AttribDataTrajectoryDeltaTransform>(3);
    ASSERT_NE(delta, nullptr);
    expectNear(delta->m_deltaPos, root.translation); // the controller sits at the origin
    EXPECT_NEAR(delta->m_deltaPos.x, 2.0f, 1e-5f);
    EXPECT_EQ(delta->m_filteredOut, 0);
}

TEST_F(PhysicsNodeTasks, AnimatedTrajectoryCopiesTheChildOrIsFilteredOut)
{
    KR::AttribDataHandle childDelta;
    auto* child = static_cast<KR::AttribDataTrajectoryDeltaTransform*>(
        KR::AttribDataTrajectoryDeltaTransform::create(childDelta, *temp));
    child->m_deltaPos = {0.5f, 0, 0};
    child->m_deltaAtt = QMP::Quat::identity();
    child->m_filteredOut = 0;
    for (uint8_t flag : {uint8_t(1), uint8_t(0)})
    {
        nodeDef[19] = flag;
        params.assign(4, KR::TaskParameter{});
        params[0].m_attribDataHandle = handleOf(raw(nodeDef));
        params[1].m_attribDataHandle = handleOf(raw(setDef));
        output(2);
        params[3].m_attribDataHandle = childDelta;
        run(KR::TaskPhysicsUpdateAnimatedTrajectory);
        const auto* delta = at<KR::AttribDataTrajectoryDeltaTransform>(2);
        EXPECT_FLOAT_EQ(delta->m_deltaPos.x, flag ? 0.5f : 0.0f);
        EXPECT_EQ(delta->m_filteredOut, flag ? 0 : 1);
    }
}

// ---------------------------------------------------------------------------
// Grouper tasks.

using GrouperTasks = PhysicsNodeTasks;

TEST_F(GrouperTasks, EmptyTableGivesTheBasePoseAndWholeMasks)
{
    params.assign(5, KR::TaskParameter{});
    params[0].m_attribDataHandle = rigRef();
    output(1);
    params[2].m_attribDataHandle = table({});
    params[3].m_attribDataHandle = pose(1.0f);
    params[4].m_attribDataHandle = pose(2.0f);
    run(KR::TaskPhysicsGrouperUpdateTransforms);
    EXPECT_FLOAT_EQ(at<KR::AttribDataTransformBuffer>(1)->m_transformBuffer->getPosQuatChannelPos(1)->y, 1.0f);

    for (uint32_t side = 0; side < 2; ++side)
    {
        params.assign(4, KR::TaskParameter{});
        params[0].m_attribDataHandle = rigRef();
        params[1].m_attribDataHandle = table({});
        params[2].m_attribDataHandle = boolArray({0, 0, 0, 0, 0, 0});
        output(3);
        run(side == 0 ? KR::TaskPhysicsGrouperGetOutputMaskBase : KR::TaskPhysicsGrouperGetOutputMaskOverride);
        const auto* mask = at<KR::AttribDataArray>(3);
        ASSERT_EQ(mask->m_numValues, 6u);
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(mask->values<uint8_t>()[i], side == 0 ? 1 : 0);
    }
}

TEST_F(GrouperTasks, TableTakesChannelFiveFromTheOverrideWithItsUsedFlag)
{
    params.assign(5, KR::TaskParameter{});
    params[0].m_attribDataHandle = rigRef();
    output(1);
    params[2].m_attribDataHandle = table({0, 0, 0, 0, 0, 1});
    params[3].m_attribDataHandle = pose(1.0f);
    KR::AttribDataHandle over = pose(2.0f);
    QMP::DataBuffer* overBuffer = static_cast<KR::AttribDataTransformBuffer*>(over.m_attribData)->m_transformBuffer.get();
    overBuffer->getPosQuatChannelPos(5)->x = 42.0f;
    overBuffer->setChannelUnused(5);
    params[4].m_attribDataHandle = over;
    run(KR::TaskPhysicsGrouperUpdateTransforms);
    const QMP::DataBuffer* out = at<KR::AttribDataTransformBuffer>(1)->m_transformBuffer.get();
    EXPECT_FLOAT_EQ(out->getPosQuatChannelPos(5)->x, 42.0f);
    EXPECT_FALSE(out->isChannelUsed(5));
    EXPECT_FLOAT_EQ(out->getPosQuatChannelPos(1)->y, 1.0f);
    EXPECT_FALSE(out->isFull());

    // Masks: the table's side and the parent's mask.
    const std::vector<uint8_t> parent = {1, 1, 1, 1, 0, 1};
    for (uint32_t side = 0; side < 2; ++side)
    {
        params.assign(4, KR::TaskParameter{});
        params[0].m_attribDataHandle = rigRef();
        params[1].m_attribDataHandle = table({0, 0, 0, 0, 0, 1});
        params[2].m_attribDataHandle = boolArray(parent);
        output(3);
        run(side == 0 ? KR::TaskPhysicsGrouperGetOutputMaskBase : KR::TaskPhysicsGrouperGetOutputMaskOverride);
        const uint8_t* mask = at<KR::AttribDataArray>(3)->values<uint8_t>();
        const std::vector<uint8_t> expected =
            side == 0 ? std::vector<uint8_t>{1, 1, 1, 1, 0, 0} : std::vector<uint8_t>{0, 0, 0, 0, 0, 1};
        EXPECT_EQ(std::vector<uint8_t>(mask, mask + 6), expected) << side;
    }
}

// Tables from an asset may be shorter or longer than the pose or name
// neither child; nothing outside the buffers is read or written.
TEST_F(GrouperTasks, MismatchedTableStaysInsideThePose)
{
    struct Case
    {
        std::vector<uint32_t> table;
        float channel4y;
    } cases[] = {{{1, 1}, 0.15f}, {{0, 0, 0, 0, 7, 0, 1, 1, 1, 1, 1}, 0.15f}, {{0, 0, 0, 0, 1}, 9.0f}};
    for (const Case& c : cases)
    {
        params.assign(5, KR::TaskParameter{});
        params[0].m_attribDataHandle = rigRef();
        output(1);
        params[2].m_attribDataHandle = table(c.table);
        params[3].m_attribDataHandle = pose(1.0f);
        KR::AttribDataHandle over = pose(2.0f);
        static_cast<KR::AttribDataTransformBuffer*>(over.m_attribData)->m_transformBuffer->getPosQuatChannelPos(4)->y =
            9.0f;
        params[4].m_attribDataHandle = over;
        run(KR::TaskPhysicsGrouperUpdateTransforms);
        const QMP::DataBuffer* out = at<KR::AttribDataTransformBuffer>(1)->m_transformBuffer.get();
        ASSERT_EQ(out->getLength(), 6u);
        EXPECT_FLOAT_EQ(out->getPosQuatChannelPos(4)->y, c.channel4y);
    }
}

TEST_F(GrouperTasks, PrePhysicsPullsTheAnimatedChildsPartsWithStrengthTen)
{
    recording->addReference();
    KR::AttribDataHandle stateHandle;
    auto* grouperState = static_cast<KR::AttribDataPhysicsGrouperState*>(
        KR::AttribDataPhysicsGrouperState::create(stateHandle, *temp));
    grouperState->m_flags[0] = 0;
    grouperState->m_flags[1] = 1;
    params.assign(8, KR::TaskParameter{});
    params[0].m_attribDataHandle = physicsRig(recording.get());
    params[1].m_attribDataHandle = controller();
    output(2);
    params[3].m_attribDataHandle = stateHandle;
    params[5].m_attribDataHandle = pose(1.1f);
    params[7].m_attribDataHandle = boolArray({0, 0, 0, 0, 0, 1});
    run(KR::TaskPhysicsGrouperUpdateTransformsPrePhysics);
    ASSERT_EQ(recording->kinematic.size(), 1u);
    EXPECT_FLOAT_EQ(recording->kinematic[0].massMultiplier, 10.0f);
    EXPECT_FLOAT_EQ(recording->kinematic[0].targetHips.y, 1.1f);
    EXPECT_FALSE(recording->kinematic[0].hasPrevious);
    EXPECT_EQ(recording->kinematic[0].flags, (std::vector<uint8_t>{0, 0, 0, 0, 0, 1}));

    // Both children physical: nothing is pulled.
    grouperState->m_flags[1] = 0;
    params.resize(5);
    run(KR::TaskPhysicsGrouperUpdateTransformsPrePhysics);
    EXPECT_EQ(recording->kinematic.size(), 1u);
    recording->removeReference();
}


// ---------------------------------------------------------------------------
// Pose nodes.

using PoseNodeTasks = PhysicsNodeTasks;

TEST_F(PoseNodeTasks, JointLimitsWithoutARigPassTheInputAndWithOneClampBentChannels)
{
    KR::AttribDataHandle in = pose(1.0f);
    QMP::DataBuffer* inBuffer = static_cast<KR::AttribDataTransformBuffer*>(in.m_attribData)->m_transformBuffer.get();
    *inBuffer->getPosQuatChannelQuat(2) = axisAngle(1, 0, 0, 2.5f); // far beyond the spine's 0.5
    for (bool withRig : {false, true})
    {
        SCOPED_TRACE(withRig);
        params.assign(3, KR::TaskParameter{});
        params[0].m_attribDataHandle = in;
        if (withRig)
            params[1].m_attribDataHandle = physicsRig(recording.get());
        output(2);
        run(KR::TaskApplyPhysicsJointLimitsTransforms);
        const QMP::DataBuffer* out = at<KR::AttribDataTransformBuffer>(2)->m_transformBuffer.get();
        ASSERT_EQ(out->getLength(), 6u);
        const float turned = std::fabs(out->getPosQuatChannelQuat(2)->dot(*inBuffer->getPosQuatChannelQuat(2)));
        if (withRig)
            EXPECT_LT(turned, 0.999f);
        else
            EXPECT_FLOAT_EQ(turned, 1.0f);
        EXPECT_FLOAT_EQ(out->getPosQuatChannelPos(1)->y, 1.0f);
    }
}

TEST_F(PoseNodeTasks, NonPhysicsChannelsComeFromTheSecondPoseOnly)
{
    params.assign(4, KR::TaskParameter{});
    params[0].m_attribDataHandle = handleOf(reinterpret_cast<KR::AttribData*>(mapBlock->data));
    params[1].m_attribDataHandle = pose(1.0f);
    KR::AttribDataHandle second = pose(2.0f);
    QMP::DataBuffer* secondBuffer =
        static_cast<KR::AttribDataTransformBuffer*>(second.m_attribData)->m_transformBuffer.get();
    secondBuffer->getPosQuatChannelPos(3)->z = 7.0f; // chest: no part
    params[2].m_attribDataHandle = second;
    output(3);
    run(KR::TaskSetNonPhysicsTransforms);
    const QMP::DataBuffer* out = at<KR::AttribDataTransformBuffer>(3)->m_transformBuffer.get();
    EXPECT_FLOAT_EQ(out->getPosQuatChannelPos(3)->z, 7.0f);
    EXPECT_FLOAT_EQ(out->getPosQuatChannelPos(1)->y, 1.0f); // hips has a part: the first pose's
    EXPECT_TRUE(out->isFull());
}

TEST_F(PoseNodeTasks, ExpandLimitsFollowsTheMaskAndHandsTheInputOn)
{
    struct Case
    {
        std::vector<uint8_t> mask;
        std::vector<uint32_t> joints;
    } cases[] = {{{0, 0, 0, 0, 0, 0}, {}}, {{1, 1, 1, 1, 1, 1}, {0, 1, 2}}, {{0, 0, 1, 0, 0, 1}, {0, 2}}};
    for (const Case& c : cases)
    {
        recording->expanded.clear();
        params.assign(5, KR::TaskParameter{});
        KR::AttribDataHandle in = pose(1.0f);
        params[0].m_attribDataHandle = in;
        params[1].m_attribDataHandle = boolArray(c.mask);
        params[2].m_attribDataHandle = physicsRig(recording.get());
        output(4);
        run(KR::TaskExpandLimitsTransforms);
        EXPECT_EQ(recording->expanded, c.joints);
        EXPECT_EQ(params[4].m_attribDataHandle.m_attribData, in.m_attribData);
    }
}

TEST_F(PoseNodeTasks, TrajectoryOverrideIgnoresTheUpComponentOfTheDirection)
{
    std::vector<uint8_t> overrideDef(48, 0);
    put<QMP::Vector3>(overrideDef, 16, QMP::Vector3(1, 0, 0, 0));
    put<uint32_t>(overrideDef, 36, 0);
    recording->part(0).transform.translation = {3, 1, 4};
    QMP::Quat results[2];
    QMP::Vector3 positions[2];
    const QMP::Vector3 directions[] = {QMP::Vector3(0, 5, 0, 0), QMP::Vector3(1, 0, 0, 0)};
    for (int k = 0; k < 2; ++k)
    {
        params.assign(8, KR::TaskParameter{});
        params[1].m_attribDataHandle = pose(1.0f);
        params[2].m_attribDataHandle = rigRef();
        params[3].m_attribDataHandle = physicsRig(recording.get());
        params[4].m_attribDataHandle = controller();
        params[5].m_attribDataHandle = handleOf(raw(overrideDef));
        KR::AttribDataHandle dir;
        KR::AttribDataVector3::create(dir, *temp, directions[k]);
        params[6].m_attribDataHandle = dir;
        output(7);
        run(KR::TaskTrajectoryOverrideUpdateTrajectoryDelta);
        const auto* delta = at<KR::AttribDataTrajectoryDeltaTransform>(7);
        results[k] = delta->m_deltaAtt;
        positions[k] = delta->m_deltaPos;
        EXPECT_EQ(delta->m_filteredOut, 0);
    }
    expectSameRotation(results[0], results[1]);
    expectNear(positions[0], positions[1]);
    // The root sits below the hips part: the part's world position less its
    // offset in the pose.
    EXPECT_NEAR(positions[0].x, 3.0f, 1e-5f);
    EXPECT_NEAR(positions[0].y, 0.0f, 1e-5f);
}

TEST_F(PoseNodeTasks, TrajectoryOverrideWithoutADirectionLeavesTheIdentity)
{
    std::vector<uint8_t> overrideDef(48, 0);
    params.assign(8, KR::TaskParameter{});
    params[1].m_attribDataHandle = pose(1.0f);
    params[3].m_attribDataHandle = physicsRig(recording.get());
    params[5].m_attribDataHandle = handleOf(raw(overrideDef));
    output(7);
    run(KR::TaskTrajectoryOverrideUpdateTrajectoryDelta);
    const auto* delta = at<KR::AttribDataTrajectoryDeltaTransform>(7);
    expectNear(delta->m_deltaPos, QMP::Vector3(0, 0, 0, 0));
}

TEST(TrajectoryOverrideDef, ShortBlocksAreRefused)
{
    alignas(16) uint8_t block[48] = {};
    EXPECT_FALSE(KR::locateTrajectoryOverrideDef(reinterpret_cast<KR::AttribData*>(block), 40));
    EXPECT_TRUE(KR::locateTrajectoryOverrideDef(reinterpret_cast<KR::AttribData*>(block), 48));
}


// ---------------------------------------------------------------------------
// Physical dead blend and feather blend.

class DeadBlendTasks : public PhysicsNodeTasks
{
protected:
    void SetUp() override
    {
        PhysicsNodeTasks::SetUp();
        state.assign(32, 0);
        deadDef.assign(32, 0);
        time.assign(32, 0);
    }
    QMP::DataBuffer* bufferOf(const KR::AttribDataHandle& h)
    {
        return static_cast<KR::AttribDataTransformBuffer*>(h.m_attribData)->m_transformBuffer.get();
    }
    KR::AttribDataHandle zeroRates()
    {
        KR::AttribDataHandle h = pose(0.0f);
        QMP::DataBuffer* b = bufferOf(h);
        for (uint32_t c = 0; c < 6; ++c)
        {
            *b->getPosQuatChannelPos(c) = QMP::Vector3(0, 0, 0, 0);
            *b->getPosQuatChannelQuat(c) = QMP::Quat(0, 0, 0, 0);
        }
        return h;
    }
    // Runs task 170; the destination's hips at height 1 turned by 1 rad
    // about y, the extrapolated source's at height 3.
    const QMP::DataBuffer* runDeadBlend(float weight, float dt, bool withRig)
    {
        params.assign(withRig ? 10 : 8, KR::TaskParameter{});
        destination = pose(1.0f);
        *bufferOf(destination)->getPosQuatChannelQuat(1) = axisAngle(0, 1, 0, 1.0f);
        params[0].m_attribDataHandle = destination;
        params[1].m_attribDataHandle = handleOf(raw(state));
        params[2].m_attribDataHandle = handleOf(raw(deadDef));
        put<float>(time, 20, dt);
        params[3].m_attribDataHandle = handleOf(raw(time));
        params[4].m_attribDataHandle = floatValue(weight);
        params[5].m_attribDataHandle = zeroRates();
        source = pose(3.0f);
        params[6].m_attribDataHandle = source;
        output(7);
        if (withRig)
        {
            params[8].m_attribDataHandle = physicsRig(recording.get());
            params[9].m_attribDataHandle = handleOf(reinterpret_cast<KR::AttribData*>(mapBlock->data));
        }
        run(KR::TaskPhysicalDeadBlendTransformBuffs);
        return at<KR::AttribDataTransformBuffer>(7)->m_transformBuffer.get();
    }

    std::vector<uint8_t> state, deadDef, time;
    KR::AttribDataHandle destination, source;
};

TEST_F(DeadBlendTasks, WeightZeroGivesTheSourceAndOneTheDestination)
{
    const QMP::DataBuffer* out = runDeadBlend(0.0f, 0.1f, false);
    EXPECT_FLOAT_EQ(out->getPosQuatChannelPos(1)->y, 3.0f);
    expectSameRotation(*out->getPosQuatChannelQuat(1), QMP::Quat::identity());
    out = runDeadBlend(1.0f, 0.1f, false);
    EXPECT_FLOAT_EQ(out->getPosQuatChannelPos(1)->y, 1.0f);
    expectSameRotation(*out->getPosQuatChannelQuat(1), axisAngle(0, 1, 0, 1.0f));
}

TEST_F(DeadBlendTasks, UnknownModeBlendsAsModeZero)
{
    put<uint32_t>(state, 16, 0);
    const float zero = runDeadBlend(0.5f, 0.1f, false)->getPosQuatChannelPos(1)->y;
    put<uint32_t>(state, 16, 7);
    const float seven = runDeadBlend(0.5f, 0.1f, false)->getPosQuatChannelPos(1)->y;
    EXPECT_FLOAT_EQ(zero, 2.0f);
    EXPECT_FLOAT_EQ(seven, zero);
}

TEST_F(DeadBlendTasks, RootAlignmentSnapsWhenTheStepOutlastsTheRemainingTime)
{
    struct Case
    {
        float alignment;
        bool snapped;
    } cases[] = {{0.1f, true}, {0.0f, false}, {10.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        put<float>(state, 20, c.alignment);
        const QMP::DataBuffer* out = runDeadBlend(0.0f, 0.5f, true);
        const float match = std::fabs(out->getPosQuatChannelQuat(1)->dot(axisAngle(0, 1, 0, 1.0f)));
        if (c.snapped)
        {
            EXPECT_NEAR(match, 1.0f, 1e-5f);
            // The extrapolated source itself was turned too.
            expectSameRotation(*bufferOf(source)->getPosQuatChannelQuat(1), axisAngle(0, 1, 0, 1.0f));
        }
        else
            EXPECT_LT(match, 0.9999f);
    }
}

TEST_F(DeadBlendTasks, FeatherBlendMovesWeightedChannelsOnly)
{
    // Channel weights: hips 1, the rest 0 (from the map's weights).
    auto* weights = const_cast<KR::AttribDataArray*>(map()->getWeights());
    ASSERT_NE(weights, nullptr);
    for (uint32_t i = 0; i < weights->m_numValues; ++i)
        weights->values<float>()[i] = i == 1 ? 1.0f : 0.0f;
    for (float w : {0.0f, 1.0f})
    {
        params.assign(6, KR::TaskParameter{});
        params[0].m_attribDataHandle = handleOf(raw(state));
        KR::AttribDataHandle first = pose(3.0f);
        bufferOf(first)->getPosQuatChannelPos(4)->y = 5.0f;
        params[1].m_attribDataHandle = first;
        params[2].m_attribDataHandle = pose(1.0f);
        params[3].m_attribDataHandle = floatValue(w);
        params[4].m_attribDataHandle = handleOf(reinterpret_cast<KR::AttribData*>(mapBlock->data));
        output(5);
        run(KR::TaskFeatherBlendToPhysicsTransformBuffs);
        const QMP::DataBuffer* out = at<KR::AttribDataTransformBuffer>(5)->m_transformBuffer.get();
        EXPECT_FLOAT_EQ(out->getPosQuatChannelPos(1)->y, w == 0.0f ? 3.0f : 1.0f) << w;
        EXPECT_FLOAT_EQ(out->getPosQuatChannelPos(4)->y, bind()->getPosQuatChannelPos(4)->y) << w; // weight 0: second
    }
}

} // namespace
