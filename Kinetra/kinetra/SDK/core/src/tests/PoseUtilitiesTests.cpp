// World-transform accumulation, bind-pose fill, channel filters and joint
// information, on a rig written by the asset writer:
//   bones 0 "Root" (-1), 1 "Hips" (0), 2 "Spine" (1), 3 "LegL" (1), 4 "Head" (2),
//   5 "FootL" (3); trajectory bone 2; bind pose position (0, i, 0) per bone.

#include "AssetWriter.h"
#include "LoadedBundle.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/SimpleBundleReader.h"
#include "KR/Task.h"
#include "Nodes/FilterNodes.h"
#include "Nodes/FreezeAndSmoothNodes.h"
#include "KR/PlaybackPos.h"
#include "Nodes/WorldTransforms.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/Matrix34.h"
#include "TestMaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using QMP::Quat;
using QMP::Vector3;
using tavtest::kPi;

// Must equal the "id" in the description that SetUp loads; rigRef also stores it as the object
// reference.
constexpr uint32_t kRigID = 100;
// A quaternion holds the half angle, in the order x, y, z, w: a turn of kPi / 2 gives z = w =
// sin(kPi / 4), about 0.7071.
Quat aboutZ(float angle)
{
    return {0.0f, 0.0f, std::sin(angle / 2), std::cos(angle / 2)};
}
Quat aboutX(float angle)
{
    return {std::sin(angle / 2), 0.0f, 0.0f, std::cos(angle / 2)};
}

// A tolerance of 0 demands equal values; tests pass it where a vector has to be copied or left
// alone rather than computed.
void expectVecPoseUtilities(const Vector3& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Loads one small rig and builds task inputs for it by hand. The buffers and attribs made by the
// helpers come from the heap `temp` and are not freed one by one; they go with the heap in
// TearDown.
class PoseUtilities : public testing::Test
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        KR::Manager::allocateSemanticTables();
        KR::registerCoreAttribSemanticsWithNames();
        // Parents have lower indices than their children. The trajectory bone (2) and the root
        // bone (1) differ on purpose of the checks: the filter tests list bone 2, while the
        // smoothing tests expect the limit at bone 1.
        const std::string description = R"({"assets": [{"id": 100, "rig": {
            "parents": [-1, 0, 1, 1, 2, 3], "trajectoryBone": 2, "rootBone": 1,
            "boneNames": ["Root", "Hips", "Spine", "LegL", "Head", "FootL"],
            "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                         {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]},
                         {"position": [0, 2, 0], "attitude": [0, 0, 0, 1]},
                         {"position": [0, 3, 0], "attitude": [0, 0, 0, 1]},
                         {"position": [0, 4, 0], "attitude": [0, 0, 0, 1]},
                         {"position": [0, 5, 0], "attitude": [0, 0, 0, 1]}]}}]})";
        std::string error;
        ASSERT_TRUE(bundle.load(description, error)) << error;
        rig = static_cast<KR::AnimRigDef*>(KR::Manager::findObjectByID(kRigID));
        ASSERT_NE(rig, nullptr);
        temp = QMP::FastHeapAllocator::create(256 * 1024);
        dispatcher = KR::DispatcherBasic::create();
        // Both allocators are the same heap, so an output can be read after the task returns
        // whichever of the two it came from.
        dispatcher->setTempMemoryAllocator(temp);
        dispatcher->setPersistentMemoryAllocator(temp);
    }
    // The dispatcher goes first because it still refers to the heap that is destroyed next.
    void TearDown() override
    {
        dispatcher->destroy();
        QMP::FastHeapAllocator::destroy(temp);
        KR::Manager::termLibrary();
    }

    // A pose of `n` channels: position (i, 0, 0) and attitude about z by 0.1 i
    // for every used channel.
    QMP::DataBuffer* pose(uint32_t n, std::vector<uint32_t> absent = {})
    {
        QMP::DataBuffer* b = QMP::DataBuffer::createPosQuat(*temp, QMP::DataBuffer::getPosQuatMemoryRequirements(n), n);
        for (uint32_t i = 0; i < n; ++i)
        {
            *b->getPosQuatChannelPos(i) = {float(i), 0.0f, 0.0f, 0.0f};
            *b->getPosQuatChannelQuat(i) = aboutZ(0.1f * float(i));
            b->setChannelUsed(i);
        }
        // Clearing the flag leaves the channel's position and attitude in the buffer, so a test
        // can tell a stale value from one that was filled in: absent channel 4 still holds (4, 0,
        // 0).
        for (uint32_t a : absent)
            b->setChannelUnused(a);
        // Has to follow the last flag change, since it derives the full flag from the used flags.
        b->calculateFullFlag();
        return b;
    }
    // Makes a separate copy on each call, so what a task does to its input does not reach the
    // test's own buffer. The target is created for the same length, which gives the raw copy of
    // m_size bytes its room. relocate() has to come after that copy, which carries the block's
    // internal references over as they were.
    KR::AttribDataHandle transforms(const QMP::DataBuffer* from)
    {
        KR::AttribDataHandle h;
        QMP::Memory::Requirements bufferReqs;
        KR::AttribDataTransformBuffer::getMemoryRequirements(from->getLength(), bufferReqs);
        KR::AttribDataTransformBuffer::create(h, *temp, bufferReqs, from->getLength());
        QMP::DataBuffer* b = static_cast<KR::AttribDataTransformBuffer*>(h.m_attribData)->m_transformBuffer.get();
        std::memcpy(static_cast<void*>(b), from, from->m_size);
        b->relocate();
        return h;
    }
    KR::AttribDataHandle rigRef()
    {
        KR::AttribDataHandle h;
        KR::AttribDataUInt::create(h, *temp, kRigID); // the object reference sits where a uint's value does
        return h;
    }
    // An empty list gives an attrib with a count of zero, which is not the same as leaving the
    // parameter's handle empty.
    KR::AttribDataHandle ids(std::vector<uint32_t> values)
    {
        KR::AttribDataHandle h;
        auto* a = static_cast<KR::AttribDataArray*>(
            KR::AttribDataArray::create(h, *temp, KR::ATTRIB_TYPE_UINT_ARRAY, uint32_t(values.size())));
        for (size_t i = 0; i < values.size(); ++i)
            a->values<uint32_t>()[i] = values[i];
        return h;
    }
    // Runs a task whose parameter `output` is its output.
    std::vector<KR::TaskParameter>& run(KR::Dispatcher::TaskFn fn, std::vector<KR::AttribDataHandle> in,
                                        uint32_t output)
    {
        // Starts from fresh parameters, so params and outBuffer show the latest run alone. Read or
        // copy what is needed from one run before starting the next.
        params.assign(in.size(), KR::TaskParameter{});
        for (size_t i = 0; i < in.size(); ++i)
            params[i].m_attribDataHandle = in[i];
        // Just this one parameter is flagged as output. Other attribs a task writes to, such as
        // the position and angle pins below, are handed in already created.
        params[output].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
        KR::Dispatcher::TaskParameters p{params.data(), uint32_t(params.size()), dispatcher};
        fn(&p);
        return params;
    }
    // The cast is unchecked: index must be a parameter that holds a transform buffer, normally the
    // `output` given to run.
    QMP::DataBuffer* outBuffer(uint32_t index)
    {
        return static_cast<KR::AttribDataTransformBuffer*>(params[index].m_attribDataHandle.m_attribData)
            ->m_transformBuffer.get();
    }

    KinetraTools::LoadedBundle bundle;
    KR::AnimRigDef* rig = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    KR::DispatcherBasic* dispatcher = nullptr;
    std::vector<KR::TaskParameter> params;
};

TEST_F(PoseUtilities, WorldTransformsPlaceBonesUnderTheRoot)
{
    QMP::DataBuffer* local = pose(6);
    for (uint32_t i = 0; i < 6; ++i)
        *local->getPosQuatChannelQuat(i) = Quat::identity();
    *local->getPosQuatChannelPos(1) = {1.0f, 0.0f, 0.0f, 0.0f};
    // Begins with no channel used, so the full flag checked at the end has to come from the
    // computation.
    QMP::DataBuffer* out = pose(6, {0, 1, 2, 3, 4, 5});
    const Vector3 rootPos{0.0f, 0.0f, 5.0f};
    KR::computeWorldTransforms(rootPos, aboutZ(kPi / 2), local, rig, out);
    expectVecPoseUtilities(*out->getPosQuatChannelPos(0), 0.0f, 0.0f, 5.0f);
    // (1, 0, 0) turned a quarter about z is (0, 1, 0); adding the root's (0, 0, 5) gives (0, 1,
    // 5).
    expectVecPoseUtilities(*out->getPosQuatChannelPos(1), 0.0f, 1.0f, 5.0f);
    // Bone 2 at (2, 0, 0) under bone 1: (0, 1 + 2, 5).
    expectVecPoseUtilities(*out->getPosQuatChannelPos(2), 0.0f, 3.0f, 5.0f);
    EXPECT_TRUE(out->isFull());
}

TEST_F(PoseUtilities, PartialPoseWritesOnlyUsedChannels)
{
    QMP::DataBuffer* local = pose(6, {2});
    QMP::DataBuffer* out = pose(6, {0, 1, 2, 3, 4, 5});
    *out->getPosQuatChannelPos(2) = {7.0f, 7.0f, 7.0f, 7.0f};
    KR::computeWorldTransforms(Vector3{}, Quat::identity(), local, rig, out);
    // The sevens must still be there exactly: a channel absent from the input is skipped in the
    // output, not zeroed or filled from the bind pose.
    expectVecPoseUtilities(*out->getPosQuatChannelPos(2), 7.0f, 7.0f, 7.0f, 0.0f);
    EXPECT_FALSE(out->isChannelUsed(2));
    EXPECT_TRUE(out->isChannelUsed(0));
    EXPECT_FALSE(out->isFull());

    // 32 channels with channel 31 absent is not full.
    QMP::DataBuffer* wide = pose(32, {31});
    // This output starts full, so the first check shows that the flag is cleared as well as set.
    // 32 channels use every bit of one flag word, which leaves no spare bits to hide a wrong test.
    QMP::DataBuffer* wideOut = pose(32, {});
    KR::computeWorldTransforms(Vector3{}, Quat::identity(), wide, rig, wideOut);
    EXPECT_FALSE(wideOut->isFull());
    wide->setChannelUsed(31);
    KR::computeWorldTransforms(Vector3{}, Quat::identity(), wide, rig, wideOut);
    EXPECT_TRUE(wideOut->isFull());
}

TEST_F(PoseUtilities, SingleJointFormsAgreeWithTheWholeBuffer)
{
    QMP::DataBuffer* local = pose(6);
    *local->getPosQuatChannelQuat(3) = aboutX(0.7f);
    QMP::DataBuffer* out = pose(6, {0, 1, 2, 3, 4, 5});
    const Vector3 rootPos{1.0f, 2.0f, 3.0f};
    const Quat rootAtt = aboutZ(0.4f);
    KR::computeWorldTransforms(rootPos, rootAtt, local, rig, out);

    QMP::Matrix34 rootMatrix = QMP::Matrix34::createFromQuat(rootAtt, rootPos);
    for (uint32_t joint = 0; joint < 6; ++joint)
    {
        SCOPED_TRACE(joint);
        Vector3 p;
        Quat q;
        KR::computeJointWorldTransform(joint, rootPos, rootAtt, local, rig, &p, &q);
        // Bone 0's place is the root's; its own channel is never applied.
        const Vector3& e = *out->getPosQuatChannelPos(joint);
        expectVecPoseUtilities(p, e.x, e.y, e.z);
        const Quat& f = *out->getPosQuatChannelQuat(joint);
        // q and -q are the same rotation, so the size of the dot product is compared with 1 and
        // its sign is ignored.
        EXPECT_NEAR(std::fabs(q.dot(f)), 1.0f, 1e-5f);

        QMP::Matrix34 m;
        KR::computeJointWorldMatrix(joint, rootMatrix, local, rig, &m);
        expectVecPoseUtilities(m.translation, e.x, e.y, e.z);
        const QMP::Matrix34 fromQuat = QMP::Matrix34::createFromQuat(f);
        // Two axes are enough: in a rotation matrix the y axis follows from x and z.
        expectVecPoseUtilities(m.xAxis, fromQuat.xAxis.x, fromQuat.xAxis.y, fromQuat.xAxis.z);
        expectVecPoseUtilities(m.zAxis, fromQuat.zAxis.x, fromQuat.zAxis.y, fromQuat.zAxis.z);
    }

    // Joint 0 is exactly the root; an absent channel uses the bind pose.
    Vector3 p;
    Quat q;
    KR::computeJointWorldTransform(0, rootPos, rootAtt, local, rig, &p, &q);
    // Compared exactly, because the root's values are handed on without arithmetic.
    EXPECT_EQ(p.x, rootPos.x);
    EXPECT_EQ(q.z, rootAtt.z);
    local->setChannelUnused(1);
    KR::computeJointWorldTransform(1, Vector3{}, Quat::identity(), local, rig, &p, &q);
    // Channel 1 still holds (1, 0, 0) in the buffer, so (0, 1, 0) can come from the bind pose
    // alone.
    expectVecPoseUtilities(p, 0.0f, 1.0f, 0.0f);
}

TEST_F(PoseUtilities, JointSubsetWalksOnlyTheChain)
{
    QMP::DataBuffer* local = pose(6);
    Vector3 pos[6];
    Quat att[6];
    // 99 marks the entries the walk must not write.
    for (auto& v : pos)
        v = {99.0f, 99.0f, 99.0f};
    // Left uninitialised: the function has to write the zeros as well as the ones.
    uint8_t scratch[6];
    // Joint 5 reaches the root through 3, 1 and 0, so joint 3 is both asked for and an ancestor of
    // another entry. The 2 passed below is the length of this list.
    const uint16_t joints[] = {5, 3};
    KR::computeWorldTransformsForJoints(Vector3{}, Quat::identity(), local, rig, 2, joints, scratch, pos, att);
    const uint8_t walked[] = {1, 1, 0, 1, 0, 1};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(scratch[i], walked[i]) << i;
    EXPECT_EQ(pos[2].x, 99.0f);
    EXPECT_EQ(pos[4].x, 99.0f);
    QMP::DataBuffer* out = pose(6, {0, 1, 2, 3, 4, 5});
    KR::computeWorldTransforms(Vector3{}, Quat::identity(), local, rig, out);
    // Joint 1 was not asked for, but as an ancestor it gets a valid transform too, equal to that
    // of the whole-buffer form.
    for (uint32_t i : {1u, 3u, 5u})
        expectVecPoseUtilities(pos[i], out->getPosQuatChannelPos(i)->x, out->getPosQuatChannelPos(i)->y,
                  out->getPosQuatChannelPos(i)->z);
}

TEST_F(PoseUtilities, BindPoseFillSetsEveryFlagBit)
{
    QMP::DataBuffer* full = pose(6);
    KR::applyBindPoseToAbsentChannels(rig->getBindPose(), full);
    // The channel was used, so it keeps the pose's x of 3; the bind pose would give 0.
    EXPECT_EQ(full->getPosQuatChannelPos(3)->x, 3.0f);
    // The whole word is set, including the 26 bits beyond the six channels. Code that compares
    // flag words must allow for those extra bits.
    EXPECT_EQ(full->m_usedFlags->words()[0], 0xFFFFFFFFu);
    EXPECT_TRUE(full->isFull());

    QMP::DataBuffer* partial = pose(6, {4});
    KR::applyBindPoseToAbsentChannels(rig->getBindPose(), partial);
    // The buffer held (4, 0, 0) in this channel, so the bind pose has replaced a stale value.
    expectVecPoseUtilities(*partial->getPosQuatChannelPos(4), 0.0f, 4.0f, 0.0f, 0.0f);
    EXPECT_TRUE(partial->isChannelUsed(4));
}

TEST_F(PoseUtilities, ObjectSpaceLeavesBoneZeroOut)
{
    QMP::DataBuffer* local = pose(6);
    for (uint32_t i = 0; i < 6; ++i)
        *local->getPosQuatChannelQuat(i) = Quat::identity();
    *local->getPosQuatChannelQuat(1) = aboutZ(kPi / 2);
    QMP::DataBuffer* out = pose(6, {0, 1, 2, 3, 4, 5});
    KR::accumulateObjectSpaceTransforms(rig, local, out);
    // Bone 1 (parent 0) stays as it is; bone 2 at (2, 0, 0) under it turns to
    // (1, 2, 0).
    expectVecPoseUtilities(*out->getPosQuatChannelPos(1), 1.0f, 0.0f, 0.0f);
    expectVecPoseUtilities(*out->getPosQuatChannelPos(2), 1.0f, 2.0f, 0.0f);
    // An absent channel takes its parent's transform.
    local->setChannelUnused(4);
    KR::accumulateObjectSpaceTransforms(rig, local, out);
    // Bone 4 hangs under bone 2, hence the same (1, 2, 0) as above. The value is written although
    // the channel stays unused, so that its children have a transform to build on.
    expectVecPoseUtilities(*out->getPosQuatChannelPos(4), 1.0f, 2.0f, 0.0f);
    EXPECT_FALSE(out->isChannelUsed(4));
}

TEST_F(PoseUtilities, JointAngleSpecialCases)
{
    EXPECT_FLOAT_EQ(KR::jointInfoAngle(1.0f), 0.0f);
    // By the formula 2 * acos(w), -1 would give 2 * kPi; exactly -1 is a special case that gives
    // kPi.
    EXPECT_FLOAT_EQ(KR::jointInfoAngle(-1.0f), kPi);
    // Just beside the special case the formula holds again: 2 * acos(-0.99999) is about 2 * kPi -
    // 0.0089, inside the tolerance of 0.01.
    EXPECT_NEAR(KR::jointInfoAngle(-0.99999f), 2.0f * kPi, 0.01f);
    for (float a : {0.1f, 1.0f, 2.0f, 3.0f})
        EXPECT_NEAR(KR::jointInfoAngle(std::cos(a / 2)), a, 2e-4f) << a;
}

TEST_F(PoseUtilities, FilterFlags)
{
    QMP::DataBuffer* input = pose(6);
    // An empty list leaves the full flag; any entry clears it.
    run(KR::TaskFilterTransforms, {transforms(input), ids({}), {}}, 2);
    EXPECT_TRUE(outBuffer(2)->isFull());
    QMP::DataBuffer* partial = pose(6, {3});
    run(KR::TaskFilterTransforms, {transforms(partial), ids({3}), {}}, 2);
    // Channel 3 was absent before the filter listed it, so the output is partial on both counts.
    EXPECT_FALSE(outBuffer(2)->isFull());
    run(KR::TaskFilterTransforms, {transforms(input), ids({4}), {}}, 2);
    EXPECT_FALSE(outBuffer(2)->isChannelUsed(4));
    EXPECT_TRUE(outBuffer(2)->isChannelUsed(3));
    // Channels not on the list keep their values.
    EXPECT_EQ(outBuffer(2)->getPosQuatChannelPos(5)->x, 5.0f);

    // Trajectory and transforms: listing channel 0 alone restores its flag
    // from the input; listing the trajectory bone (2) clears it.
    run(KR::TaskFilterTrajectoryDeltaAndTransforms, {{}, transforms(input), ids({0}), rigRef()}, 0);
    EXPECT_TRUE(outBuffer(0)->isChannelUsed(0));
    run(KR::TaskFilterTrajectoryDeltaAndTransforms, {{}, transforms(input), ids({2}), rigRef()}, 0);
    EXPECT_FALSE(outBuffer(0)->isChannelUsed(0));
}

TEST_F(PoseUtilities, FilteredTrajectoryDeltaStaysFiltered)
{
    struct Case
    {
        bool inputFiltered;
        std::vector<uint32_t> list;
        bool filtered;
    };
    // Bone 2 is the trajectory bone. The result is filtered if the input already was or if the
    // list names that bone; an empty list does not bring a filtered delta back.
    const Case cases[] = {{false, {}, false}, {false, {2}, true}, {true, {}, true}, {true, {2}, true}};
    for (const Case& c : cases)
    {
        KR::AttribDataHandle in;
        auto* d = static_cast<KR::AttribDataTrajectoryDeltaTransform*>(
            KR::createFixedAttrib(in, *temp, KR::ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM));
        d->m_deltaPos = {1.0f, 2.0f, 3.0f};
        d->m_filteredOut = c.inputFiltered;
        run(KR::TaskFilterTrajectoryDelta, {{}, in, ids(c.list), rigRef()}, 0);
        const auto* out = static_cast<KR::AttribDataTrajectoryDeltaTransform*>(params[0].m_attribDataHandle.m_attribData);
        EXPECT_EQ(out->m_filteredOut != 0, c.filtered);
        // A filtered delta is reset and not just flagged: x goes from 1 to 0.
        EXPECT_EQ(out->m_deltaPos.x, c.filtered ? 0.0f : 1.0f);
    }
}

TEST_F(PoseUtilities, ExtractJointInfoPassesThePoseThrough)
{
    QMP::DataBuffer* input = pose(6);
    *input->getPosQuatChannelQuat(2) = aboutX(1.0f);
    KR::AttribDataHandle joint, selector, radians;
    // The typed pointers are kept so that the loops can change joint and selector in place,
    // without building new attribs.
    auto* j = static_cast<KR::AttribDataUInt*>(KR::AttribDataUInt::create(joint, *temp, 2));
    auto* s = static_cast<KR::AttribDataInt*>(KR::AttribDataInt::create(selector, *temp, 0));
    KR::AttribDataBool::create(radians, *temp, true);
    // The node's output pins, as a network holds them after the first frame.
    KR::AttribDataHandle positionPin, anglePin;
    KR::AttribDataVector3::createZero(positionPin, *temp);
    KR::AttribDataFloat::createZero(anglePin, *temp);
    struct Case
    {
        uint32_t joint;
        int32_t selector;
        float angle;
    };
    // Joint 2 is turned by 1 radian about x alone, so selectors 0 and 1 both give 1.0 and selector
    // 3 gives 0. Joint 0 has the identity attitude from pose(), 0.1 * 0, and so an angle of 0.
    const Case cases[] = {{2, 0, 1.0f}, {2, 1, 1.0f}, {2, 3, 0.0f}, {0, 0, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "joint " << c.joint << " selector " << c.selector);
        j->m_value = c.joint;
        s->m_value = c.selector;
        run(KR::TaskPassThroughTransformsExtractJointInfoLocalSpace,
            {transforms(input), joint, selector, radians, rigRef(), {}, positionPin, anglePin}, 5);
        // The positions lie one after another from channel 0, so a single comparison covers all
        // six.
        EXPECT_EQ(std::memcmp(outBuffer(5)->getPosQuatChannelPos(0), input->getPosQuatChannelPos(0),
                              6 * sizeof(Vector3)),
                  0);
        EXPECT_NEAR(static_cast<KR::AttribDataFloat*>(params[7].m_attribDataHandle.m_attribData)->m_value, c.angle,
                    1e-3f);
        // pose() puts channel i at (i, 0, 0), so x names the joint that was read.
        expectVecPoseUtilities(static_cast<KR::AttribDataVector3*>(params[6].m_attribDataHandle.m_attribData)->m_value,
                  float(c.joint), 0.0f, 0.0f);
    }

    // Object space, degrees, the joint chosen by a control parameter; -1 and
    // out-of-range values fall back to the definition's joint.
    KR::AttribDataHandle degrees, select;
    KR::AttribDataBool::create(degrees, *temp, false);
    auto* sel = static_cast<KR::AttribDataInt*>(KR::AttribDataInt::create(select, *temp, 4));
    // Joint 2 is the definition's joint, used when the control parameter gives no valid index.
    j->m_value = 2;
    s->m_value = 0;
    // 6 is the bone count and so the first index out of range; -1 tests the other end.
    for (int32_t value : {4, -1, 6})
    {
        sel->m_value = value;
        run(KR::TaskPassThroughTransformsExtractJointInfoObjectSpaceJointSelect,
            {transforms(input), joint, selector, degrees, rigRef(), {}, positionPin, anglePin, select}, 5);
        const uint32_t used = value == 4 ? 4u : 2u;
        SCOPED_TRACE(value);
        // Object-space positions: bone 2 at (2, 0, 0) under bone 1 turned 0.1
        // about z at (1, 0, 0); bone 4 at (4, 0, 0) under bone 2.
        const Vector3 p = static_cast<KR::AttribDataVector3*>(params[6].m_attribDataHandle.m_attribData)->m_value;
        // For bone 2 this is about (2.990, 0.200, 0). Bone 4 comes to x = 1 + 6 * cos(0.1), about
        // 6.97: bone 2's turn about x leaves the offset (4, 0, 0) as it is, and bone 1 then turns
        // it by 0.1 about z.
        if (used == 2)
            expectVecPoseUtilities(p, 1.0f + 2.0f * std::cos(0.1f), 2.0f * std::sin(0.1f), 0.0f);
        else
            EXPECT_GT(p.x, 4.0f);
        // 1 radian is 57.3 degrees, and bone 1's turn raises the angle of bone 2 to about 57.6. A
        // result left in radians would fail.
        EXPECT_GT(static_cast<KR::AttribDataFloat*>(params[7].m_attribDataHandle.m_attribData)->m_value, 57.0f);
    }
}

TEST_F(PoseUtilities, FreezeWithoutAPreviousPoseGivesTheBindPose)
{
    run(KR::TaskBufferLastFramesTransformsZeroTrajectory, {{}, rigRef(), {}}, 2);
    QMP::DataBuffer* out = outBuffer(2);
    // With no pose to copy, the length has to come from the rig.
    ASSERT_EQ(out->getLength(), 6u);
    EXPECT_TRUE(out->isFull());
    expectVecPoseUtilities(*out->getPosQuatChannelPos(3), 0.0f, 3.0f, 0.0f, 0.0f);
    expectVecPoseUtilities(*out->getPosQuatChannelPos(0), 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(out->getPosQuatChannelQuat(0)->w, 1.0f);

    // With a previous pose: that pose, whole.
    QMP::DataBuffer* last = pose(6, {2});
    run(KR::TaskBufferLastFramesTransformBuffer, {transforms(last), rigRef(), {}}, 2);
    // The absent channel stays absent: the bind pose replaces a missing pose, not the gaps in an
    // existing one.
    EXPECT_FALSE(outBuffer(2)->isChannelUsed(2));
    EXPECT_EQ(outBuffer(2)->getPosQuatChannelPos(4)->x, 4.0f);
}

TEST_F(PoseUtilities, SmoothingStiffness)
{
    EXPECT_FLOAT_EQ(KR::smoothTransformsStiffness(1.0f), 3.0f);
    EXPECT_FLOAT_EQ(KR::smoothTransformsStiffness(0.001f), 1200.0f);
    EXPECT_NEAR(KR::smoothTransformsFastLog10(0.1f), -1.0f, 1e-6f);
    // 0.55 is midway between 0.4 and 0.7, whose logarithms are the two numbers averaged here. The
    // result is -0.2764, while the true log10 is about -0.2596, so callers get a piecewise linear
    // approximation.
    EXPECT_NEAR(KR::smoothTransformsFastLog10(0.55f), (-0.39794f - 0.1549f) / 2, 1e-6f); // halfway along a segment
    // Inputs above 1 are not clamped to a result of 0.
    EXPECT_GT(KR::smoothTransformsFastLog10(2.0f), 0.0f);
}

// Adds the inputs that the smoothing task needs beside the pose: a time, one weight per bone and
// the three earlier poses.
class Smoothing : public PoseUtilities
{
protected:
    KR::AttribDataHandle time(float value, bool absolute)
    {
        KR::AttribDataHandle h;
        // The first flag, for a fraction, stays false; `absolute` chooses between a point in time
        // and a step.
        KR::AttribDataUpdatePlaybackPos::createWithValues(h, *temp, false, absolute, value);
        return h;
    }
    KR::AttribDataHandle weights(float w)
    {
        KR::AttribDataHandle h;
        auto* a = static_cast<KR::AttribDataArray*>(KR::AttribDataArray::create(h, *temp, KR::ATTRIB_TYPE_FLOAT_ARRAY, 6));
        for (uint32_t i = 0; i < 6; ++i)
            a->values<float>()[i] = w;
        return h;
    }
    // History poses: channel positions (i + k, 0, 0) for frame - k.
    KR::AttribDataHandle history(float k)
    {
        // A larger k is further back. For bone 1, history(1), history(2) and history(3) have x =
        // 2, 3 and 4, a steady movement of -1 per frame.
        QMP::DataBuffer* b = pose(6);
        for (uint32_t i = 0; i < 6; ++i)
            b->getPosQuatChannelPos(i)->x = float(i) + k;
        return transforms(b);
    }
};

TEST_F(Smoothing, ZeroStepGivesTheHistoryExtrapolation)
{
    QMP::DataBuffer* input = pose(6);
    // dt 0: y3 + 3 y1 - 3 y2 on bones up to the root bone (1).
    run(KR::TaskOutputSmoothTransformsTransforms,
        {rigRef(), transforms(input), {}, history(1), history(2), history(3), weights(1.0f), time(0.0f, false), {}, {}},
        2);
    EXPECT_FLOAT_EQ(outBuffer(2)->getPosQuatChannelPos(1)->x, (1 + 3) + 3 * (1 + 1) - 3 * (1 + 2));
    // Bones beyond the root bone keep the input position.
    EXPECT_FLOAT_EQ(outBuffer(2)->getPosQuatChannelPos(3)->x, 3.0f);

    // Absolute time jumping back is a restart, not a negative step.
    run(KR::TaskOutputSmoothTransformsTransforms,
        {rigRef(), transforms(input), {}, history(1), history(2), history(3), weights(1.0f), time(1.0f, true),
         time(5.0f, true), {}},
        2);
    // The time falls from 5 to 1. Taken as a step that would be -4; as a restart it gives bone 1
    // its input position, x = 1.
    EXPECT_FLOAT_EQ(outBuffer(2)->getPosQuatChannelPos(1)->x, 1.0f);
}

TEST_F(Smoothing, PassesTheInputThroughWhenOff)
{
    QMP::DataBuffer* input = pose(6, {4});
    struct Case
    {
        const char* what;
        float weight;
        float control;
        bool history;
    };
    // In each case one thing alone switches smoothing off: the bone weight, the control value, or
    // the missing history. The first frame keeps a weight of 0.5 to show that without earlier
    // poses the weight does not matter.
    const Case cases[] = {{"weight 0", 0.0f, 1.0f, true}, {"control 0", 1.0f, 0.0f, true},
                          {"first frame", 0.5f, 1.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KR::AttribDataHandle control;
        // Goes in as the last parameter; ZeroStepGivesTheHistoryExtrapolation leaves that handle
        // empty and still gets smoothing.
        KR::AttribDataFloat::create(control, *temp, c.control);
        run(KR::TaskOutputSmoothTransformsTransforms,
            {rigRef(), transforms(input), {}, c.history ? history(1) : KR::AttribDataHandle{},
             c.history ? history(2) : KR::AttribDataHandle{}, c.history ? history(3) : KR::AttribDataHandle{},
             weights(c.weight), time(0.1f, false), {}, control},
            2);
        for (uint32_t i = 0; i < 6; ++i)
        {
            // Absent channel 4 is compared as well: its stored values come through unchanged
            // although its flag stays clear.
            EXPECT_NEAR(outBuffer(2)->getPosQuatChannelPos(i)->x, input->getPosQuatChannelPos(i)->x, 1e-5f) << i;
            // The input attitudes are turns about z, so z shows the angle.
            EXPECT_NEAR(outBuffer(2)->getPosQuatChannelQuat(i)->z, input->getPosQuatChannelQuat(i)->z, 1e-5f) << i;
        }
        EXPECT_FALSE(outBuffer(2)->isChannelUsed(4));
    }
}

} // namespace
