/*
 * Runs the behaviour tasks on hand-built parameter arrays and checks the attributes they leave
 * behind. A test fills params by index, marks the output slots, calls run(), then reads the result
 * through the handle the task stored in that slot. The dispatcher, the temporary allocator and the
 * params array live in a base fixture; a derived fixture adds a three-part rig, a character and a
 * setup attribute for the pre-physics task. Slot numbers are part of each task's contract, so a
 * change to a task's parameter layout has to be repeated here.
 */
#include "SR/BehaviourTasks.h"

#include "RecordingBehaviour.h"

#include "SR/AttribDataBehaviour.h"
#include "BehaviourAttribWriter.h"
#include "FakeRig.h"
#include "PhysicsLayer/PhysicsLayer.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Task.h"
#include "Nodes/TaskParameterAccess.h"
#include "PhysicsLayer/PhysicsNodeShared.h"
#include "KR/AnimRigDef.h"
#include "Nodes/WorldTransforms.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "LoadedBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace somatratest {
namespace {

class BehaviourTasks : public testing::Test
{
protected:
    // The library is initialised before anything is created from it, and the dispatcher is given
    // the allocator before a task runs. Tests put their own input attributes in the same 64 KiB
    // block.
    void SetUp() override
    {
        KR::Manager::initLibrary();
        dispatcher = KR::DispatcherBasic::create();
        temp = QMP::FastHeapAllocator::create(64 * 1024);
        dispatcher->setTempMemoryAllocator(temp);
    }
    // Reverse of the set-up: the parameters go first, because their handles point into memory that
    // came from temp, and the allocator outlives the dispatcher that was told to use it.
    void TearDown() override
    {
        params.clear();
        dispatcher->destroy();
        QMP::FastHeapAllocator::destroy(temp);
        KR::Manager::termLibrary();
    }
    // Marks a slot as an output without giving it an attribute; the task makes that itself. The
    // slot must already exist, so params.assign comes first, as the index is not checked.
    void output(uint32_t index)
    {
        params[index].init(KR::ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, 1, KR::kAnyTarget, KR::TPARAM_FLAG_OUTPUT,
                           0, 0, 0);
    }
    // Calls the task function directly on the array, with no scheduling by the dispatcher. The
    // task gets a pointer to the vector's own elements, so the handles it writes are visible in
    // params afterwards.
    void run(void (*task)(KR::Dispatcher::TaskParameters*))
    {
        KR::Dispatcher::TaskParameters p{params.data(), static_cast<uint32_t>(params.size()), dispatcher};
        task(&p);
    }
    // The cast is unchecked, so index must name a trajectory delta slot. If the task made nothing
    // the result is null, which is why callers assert on it before reading fields.
    const KR::AttribDataTrajectoryDeltaTransform* delta(uint32_t index) const
    {
        return static_cast<const KR::AttribDataTrajectoryDeltaTransform*>(params[index].m_attribDataHandle.m_attribData);
    }

    KR::Dispatcher* dispatcher = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    std::vector<KR::TaskParameter> params;
};

// The slots other than the output stay default, so neither task has a rig to follow and the delta
// must be the identity. The flag is what tells the two apart: 1 from the animated task, 0 from the
// physical one. The physical task is run with four and with five parameters, as its output stays
// in slot 3 either way.
TEST_F(BehaviourTasks, AnimatedTrajectorySetsAndPhysicalClearsTheFilteredOutFlag)
{
    struct Case
    {
        void (*task)(KR::Dispatcher::TaskParameters*);
        uint32_t numParams;
        uint32_t outputIndex;
        uint8_t filteredOut;
    } cases[] = {
        {SR::TaskBehaviourUpdateAnimatedTrajectory, 1, 0, 1},
        {SR::TaskBehaviourUpdatePhysicalTrajectoryPostPhysics, 4, 3, 0},
        {SR::TaskBehaviourUpdatePhysicalTrajectoryPostPhysics, 5, 3, 0},
    };
    for (const Case& c : cases)
    {
        // Replacing the whole array drops the previous case's handles, so a result left over from
        // an earlier run cannot pass for this one.
        params.assign(c.numParams, KR::TaskParameter{});
        output(c.outputIndex);
        run(c.task);
        const KR::AttribDataTrajectoryDeltaTransform* out = delta(c.outputIndex);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->m_filteredOut, c.filteredOut);
        EXPECT_EQ(out->m_deltaAtt.w, 1.0f);
        EXPECT_EQ(out->m_deltaAtt.x, 0.0f);
        EXPECT_EQ(out->m_deltaPos.x, 0.0f);
        EXPECT_EQ(out->m_deltaPos.y, 0.0f);
    }
}

// The scene's floor is the plane y = 0.
class FloorScene : public SomatraTesting::FakeScene
{
public:
    // Drops the start point by its height, but by no more than distance. From y = 0.6 with a reach
    // of 0.35 it returns 0.25, the end of the search, and from y = 0.15 it returns 0, the floor. A
    // start below the plane is returned unchanged, since the clamp gives 0.
    QMP::Vector3 getFloorPositionBelow(const QMP::Vector3& start, const KR::PhysicsRig*, float distance) const override
    {
        return start - QMP::Vector3(0.0f, std::clamp(start.y, 0.0f, distance), 0.0f);
    }
};

// The root motion a behaviour gives the character standing at the origin,
// for the fake biped (its pelvis, the trajectory part, 0.55 m over its shins'
// lowest point) raised, standing and lying on the floor. The search below
// the pelvis reaches 0.35 m from 5 cm over it: standing, the root was found
// in the air 0.25 m up, and the character rose that far as a behaviour took
// it over. Standing, it stays on the floor the body stands on; raised clear,
// the root follows the body at the search's end; lying, the search reaches
// the floor under the pelvis.
TEST_F(BehaviourTasks, PhysicalTrajectoryKeepsTheRootOnTheFloorTheBodyStandsOn)
{
    // The raised case works out as follows: the pelvis is at 0.55 + 0.5 = 1.05, the search starts
    // at 1.10 and ends 0.35 lower, at 0.75. Lying, it starts at 0.15 and meets the floor at 0.
    const struct
    {
        const char* body;
        float raise; // of the standing body; negative: lying flat 0.1 m up
        float rootHeight;
    } cases[] = {{"standing", 0.0f, 0.0f}, {"raised clear", 0.5f, 0.75f}, {"lying", -1.0f, 0.0f}};
    FloorScene scene;
    // An unmoved rig kept for reference. The heights of part 0 and part 12 are read once from it,
    // while each case shifts a fresh body of its own.
    SomatraTesting::FakeRig rig(SomatraTesting::bipedRigDesc(), &scene);
    const float standingPelvis = rig.part(0).transform.translation.y;
    const float shins = rig.part(12).transform.translation.y;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.body);
        SomatraTesting::FakeRig body(SomatraTesting::bipedRigDesc(), &scene);
        for (uint32_t i = 0; i < body.partCount(); ++i)
        {
            QMP::Vector3& at = body.part(i).transform.translation;
            // Subtracting the shin height puts part 12 at y = raise and keeps the spacing between
            // parts. The lying case flattens every part to one height instead.
            at.y = c.raise < 0.0f ? 0.1f : at.y - shins + c.raise;
        }
        // Confirms that the shift reached the rig itself through the reference, so that a wrong
        // root height below can be blamed on the task and not on the pose.
        ASSERT_NEAR(body.part(0).transform.translation.y, c.raise < 0.0f ? 0.1f : standingPelvis - shins + c.raise,
                    1e-5f);
        params.assign(5, KR::TaskParameter{});
        KR::AttribDataPhysicsRig::create(params[0].m_attribDataHandle, *temp, &body, 0);
        output(3);
        run(SR::TaskBehaviourUpdatePhysicalTrajectoryPostPhysics);
        const KR::AttribDataTrajectoryDeltaTransform* out = delta(3);
        ASSERT_NE(out, nullptr);
        EXPECT_NEAR(out->m_deltaPos.x, 0.0f, 1e-5f);
        EXPECT_NEAR(out->m_deltaPos.y, c.rootHeight, 1e-5f);
        EXPECT_NEAR(out->m_deltaPos.z, 0.0f, 1e-5f);
        EXPECT_NEAR(out->m_deltaAtt.w, 1.0f, 1e-5f);
    }
}

// The IDs are fixed numbers, so renumbering or renaming a task shows up here.
TEST_F(BehaviourTasks, RegisteredByNameUnderTheirIDs)
{
    SR::registerBehaviourTasks(dispatcher);
    EXPECT_STREQ(dispatcher->getTaskName(180), "TaskBehaviourUpdatePhysicalTrajectoryPostPhysics");
    EXPECT_STREQ(dispatcher->getTaskName(181), "TaskBehaviourUpdateAnimatedTrajectory");
    EXPECT_STREQ(dispatcher->getTaskName(182), "TaskBehaviourUpdateTransformsPostPhysics");
}

// Six bones in a chain up to Chest, which has both Head and LeftArm as children. Spine alone is
// rotated, a quarter turn about y (0.7071068 is the sine and cosine of 45 degrees), so a lost or
// misapplied parent rotation shows in LeftArm, which is offset sideways.
constexpr const char* kRigBundle = R"({"assets": [{"id": 100, "rig": {
    "parents": [-1, 0, 1, 2, 3, 3], "trajectoryBone": 0, "rootBone": 1,
    "boneNames": ["Trajectory", "Hips", "Spine", "Chest", "Head", "LeftArm"],
    "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                 {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]},
                 {"position": [0, 0.2, 0], "attitude": [0, 0.7071068, 0, 0.7071068]},
                 {"position": [0, 0.2, 0], "attitude": [0, 0, 0, 1]},
                 {"position": [0, 0.15, 0], "attitude": [0, 0, 0, 1]},
                 {"position": [0.2, 0.1, 0], "attitude": [0, 0, 0, 1]}]}}]})";

// The rig's ID as a rig attribute carries it (at 16).
struct RigRef
{
    // The handle points into these bytes, so the object has to outlive each handle taken from it.
    // The ID matches the asset in kRigBundle, which the tests load before they resolve it.
    alignas(16) uint8_t bytes[32] = {};
    RigRef()
    {
        const uint32_t id = 100;
        std::memcpy(bytes + 16, &id, 4);
    }
    KR::AttribDataHandle handle() { return {reinterpret_cast<KR::AttribData*>(bytes), {}}; }
};

// Slot 0 names the animation rig and no slot holds a physics rig. The output must then equal the
// bind pose channel by channel, still relative to the parents: Spine reads 0.2 and not 1.2.
TEST_F(BehaviourTasks, PostPhysicsWithoutAPhysicsRigOutputsTheBindPose)
{
    KinetraTools::LoadedBundle bundle;
    std::string error;
    ASSERT_TRUE(bundle.load(kRigBundle, error)) << error;
    RigRef rig;
    params.assign(6, KR::TaskParameter{});
    params[0].m_attribDataHandle = rig.handle();
    params[3].init(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 1, KR::kAnyTarget, KR::TPARAM_FLAG_OUTPUT, 0, 0, 0);
    run(SR::TaskBehaviourUpdateTransformsPostPhysics);
    const QMP::DataBuffer* out = KR::transformBufferOf(params[3].m_attribDataHandle.m_attribData);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->getLength(), 6u);
    const QMP::DataBuffer* bind = KR::bindPoseOf(rig.handle().m_attribData);
    ASSERT_NE(bind, nullptr);
    for (uint32_t c = 0; c < 6; ++c)
    {
        EXPECT_EQ(out->getPosQuatChannelPos(c)->y, bind->getPosQuatChannelPos(c)->y) << c;
        EXPECT_EQ(out->getPosQuatChannelQuat(c)->y, bind->getPosQuatChannelQuat(c)->y) << c;
        EXPECT_EQ(out->isChannelUsed(c), bind->isChannelUsed(c)) << c;
    }
}

TEST_F(BehaviourTasks, FillTransformsFromBindPoseMakesChannelsRelativeToTheRoot)
{
    KinetraTools::LoadedBundle bundle;
    std::string error;
    ASSERT_TRUE(bundle.load(kRigBundle, error)) << error;
    RigRef rigRef;
    const KR::AnimRigDef* rig = KR::rigFromAttrib(rigRef.handle().m_attribData);
    ASSERT_NE(rig, nullptr);
    const QMP::DataBuffer* bind = KR::bindPoseOf(rigRef.handle().m_attribData);
    KR::AttribDataHandle inHandle, outHandle;
    QMP::Memory::Requirements bufferReqs;
    KR::AttribDataTransformBuffer::getMemoryRequirements(6, bufferReqs);
    KR::AttribDataTransformBuffer::create(inHandle, *temp, bufferReqs, 6);
    KR::AttribDataTransformBuffer::create(outHandle, *temp, bufferReqs, 6);
    QMP::DataBuffer* in = KR::transformBufferOf(inHandle.m_attribData);
    QMP::DataBuffer* out = KR::transformBufferOf(outHandle.m_attribData);
    for (uint32_t c = 0; c < 6; ++c)
    {
        *in->getPosQuatChannelPos(c) = *bind->getPosQuatChannelPos(c);
        *in->getPosQuatChannelQuat(c) = *bind->getPosQuatChannelQuat(c);
        // Chest keeps its bind values in the buffer and loses just its used flag. Were the flag
        // ignored, Chest would come out at 1.4 instead of 1.2.
        if (c != 3)
            in->setChannelUsed(c);
        else
            in->setChannelUnused(c);
    }
    KR::fillTransformsFromBindPose(rig, in, out);
    struct Case
    {
        uint32_t channel;
        float x, y, z;
        bool used;
    } cases[] = {
        {1, 0.0f, 1.0f, 0.0f, true},    // parent is the root joint: own transform
        {2, 0.0f, 1.2f, 0.0f, true},    // composed onto Hips
        {3, 0.0f, 1.2f, 0.0f, false},   // absent: its parent's accumulated transform
        {4, 0.0f, 1.35f, 0.0f, true},   // onto the absent Chest, i.e. Spine's transform
        {5, 0.0f, 0.0f, 0.0f, true},    // checked below
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(out->isChannelUsed(c.channel), c.used);
        // The zeros in this row are not expectations; the row contributes its used flag, and the
        // position is compared after the loop.
        if (c.channel == 5)
            continue;
        EXPECT_NEAR(out->getPosQuatChannelPos(c.channel)->x, c.x, 1e-5f);
        EXPECT_NEAR(out->getPosQuatChannelPos(c.channel)->y, c.y, 1e-5f);
        EXPECT_NEAR(out->getPosQuatChannelPos(c.channel)->z, c.z, 1e-5f);
    }
    // LeftArm (0.2, 0.1, 0) turned a quarter about y by Spine lands at z = -0.2.
    EXPECT_NEAR(out->getPosQuatChannelPos(5)->x, 0.0f, 1e-5f);
    EXPECT_NEAR(out->getPosQuatChannelPos(5)->y, 1.3f, 1e-5f);
    EXPECT_NEAR(out->getPosQuatChannelPos(5)->z, -0.2f, 1e-5f);
    EXPECT_NEAR(out->getPosQuatChannelQuat(5)->y, 0.7071068f, 1e-5f);
}

// Task 179 over a three-part chain rig, a bare character and hand-built
// parameters: which animation inputs reach the behaviour, from where, and
// which behaviour node drives it.
class PrePhysicsTask : public BehaviourTasks
{
protected:
    // The base comes first because it initialises the library and makes the allocator. Two joints
    // link three parts, the upper ones 0.5 above their parents, which is the spacing the
    // default-pose test expects.
    void SetUp() override
    {
        BehaviourTasks::SetUp();
        SomatraTesting::FakeRigDesc desc;
        desc.jointParents = {0, 1};
        desc.offsets = {{0, 1, 0}, {0, 0.5f, 0}, {0, 0.5f, 0}};
        rig = std::make_unique<SomatraTesting::FakeRig>(desc, &scene);
    }
    void TearDown() override
    {
        setup.reset();
        rig.reset();
        BehaviourTasks::TearDown();
    }
    // A pose of the chain whose second part sits `spacing` above the first.
    KR::AttribDataHandle pose(float spacing)
    {
        // Four channels serve three parts: channel 0 precedes them, so channel 2, which holds the
        // spacing, comes back as partTMs[1]. Distinct spacings therefore identify which pose
        // reached the behaviour.
        KR::AttribDataHandle h;
        QMP::Memory::Requirements reqs;
        KR::AttribDataTransformBuffer::getMemoryRequirements(4, reqs);
        KR::AttribDataTransformBuffer::create(h, *temp, reqs, 4);
        QMP::DataBuffer* b = KR::transformBufferOf(h.m_attribData);
        for (uint32_t c = 0; c < 4; ++c)
        {
            *b->getPosQuatChannelPos(c) = QMP::Vector3(0, c == 1 ? 1.0f : (c == 2 ? spacing : 0.5f), 0);
            *b->getPosQuatChannelQuat(c) = QMP::Quat::identity();
            b->setChannelUsed(c);
        }
        return h;
    }
    // Builds the full parameter list and runs the task once. Entries of inputTable are positions
    // in inputs, counted from the first slot after the fixed ones, and 0xFFFF stands for an
    // unconnected input. The setup is written for 5, the same number the tests give BareCharacter.
    void run179(SR::Character* character, const std::vector<uint32_t>& inputTable, int32_t orderIndex,
                const std::vector<KR::AttribDataHandle>& inputs)
    {
        // Held in a member because slot 5 points into this block after the function returns, and a
        // test may run the task again on the same params.
        setup = std::make_unique<SomatraTesting::AlignedBytes>(SomatraTesting::writeBehaviourSetup(5, inputTable));
        auto* setupAttrib = reinterpret_cast<KR::AttribData*>(setup->data);
        // A failed assertion here leaves this helper but not the calling test, which goes on with
        // whatever params hold.
        ASSERT_TRUE(SR::AttribDataBehaviourSetup::locate(setupAttrib, setup->size));
        params.assign(SR::kNumFixedPrePhysicsParams + inputs.size(), KR::TaskParameter{});
        KR::AttribDataPhysicsRig::create(params[1].m_attribDataHandle, *temp, rig.get(), 0);
        KR::AttribData* characterAttrib = KR::createAttrib(params[3].m_attribDataHandle, *temp, {32, 16},
                                                           SR::kAttribTypeCharacter, 0);
        // Stores a plain pointer, so the caller's character must stay alive for as long as the
        // task may run on these params.
        static_cast<SR::AttribDataCharacter*>(characterAttrib)->m_character = character;
        params[4].init(KR::ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS, 1, KR::kAnyTarget, KR::TPARAM_FLAG_OUTPUT, 0, 0, 0);
        params[5].m_attribDataHandle = {setupAttrib, {}};
        params[9].init(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, 1, KR::kAnyTarget, KR::TPARAM_FLAG_OUTPUT, 0, 0, 0);
        KR::AttribDataInt::create(params[13].m_attribDataHandle, *temp, orderIndex);
        for (size_t i = 0; i < inputs.size(); ++i)
            params[SR::kNumFixedPrePhysicsParams + i].m_attribDataHandle = inputs[i];
        run(SR::TaskBehaviourUpdateTransformsPrePhysics);
    }

    SomatraTesting::FakeScene scene;
    std::unique_ptr<SomatraTesting::FakeRig> rig;
    std::unique_ptr<SomatraTesting::AlignedBytes> setup;
};

// Input 0 is unused yet still owns the first pose slot. Input 1 must read 0.7 from the second
// slot; if unused inputs were skipped while counting, it would read 0.6.
TEST_F(PrePhysicsTask, AnUnusedConnectedInputStillTakesItsParameter)
{
    BareCharacter bare(5, {false, true});
    run179(bare.character, {0, 1}, 0, {pose(0.6f), pose(0.7f)});
    ASSERT_EQ(bare.behaviour->inputs.size(), 1u);
    const RecordingBehaviour::Input& input = bare.behaviour->inputs[0];
    EXPECT_EQ(input.index, 1u);
    EXPECT_TRUE(input.connected);
    ASSERT_EQ(input.numParts, 3u);
    EXPECT_NEAR(input.partTMs[1].translation.y, 0.7f, 1e-6f); // the second input's pose
    EXPECT_EQ(bare.behaviour->controlParams.size(), 1u);
    // The marker and the node state are made whatever happens after.
    EXPECT_NE(params[4].m_attribDataHandle.m_attribData, nullptr);
    EXPECT_NE(params[9].m_attribDataHandle.m_attribData, nullptr);
}

// The mirror case: input 0 has no slot, so the single pose belongs to input 1. The behaviour still
// hears of input 0, flagged as unconnected.
TEST_F(PrePhysicsTask, AUsedUnconnectedInputGetsTheDefaultPoseAndNoParameter)
{
    BareCharacter bare(5, {true, true});
    run179(bare.character, {0xFFFF, 0}, 0, {pose(0.7f)});
    ASSERT_EQ(bare.behaviour->inputs.size(), 2u);
    EXPECT_EQ(bare.behaviour->inputs[0].index, 0u);
    EXPECT_FALSE(bare.behaviour->inputs[0].connected);
    // No body and so no default pose: the rig's bind pose, its pieces 0.5 apart.
    EXPECT_NEAR(bare.behaviour->inputs[0].partTMs[1].translation.y, 0.5f, 1e-6f);
    EXPECT_TRUE(bare.behaviour->inputs[1].connected);
    EXPECT_NEAR(bare.behaviour->inputs[1].partTMs[1].translation.y, 0.7f, 1e-6f);
}

// The node drives the behaviour when its index is not below the one set on the behaviour: node 0
// against 1 is passed over, while 1 against 1 and 1 against 0 go through. A node that is passed
// over delivers neither inputs nor control parameters.
TEST_F(PrePhysicsTask, OnlyTheLastUpdatedNodeDrivesTheBehaviour)
{
    const struct
    {
        int32_t behaviourIndex, nodeIndex;
        bool drives;
    } cases[] = {{1, 0, false}, {1, 1, true}, {0, 1, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nodeIndex * 10 + c.behaviourIndex);
        BareCharacter bare(5, {true});
        bare.behaviour->setUpdateOrder(c.behaviourIndex);
        run179(bare.character, {0xFFFF}, c.nodeIndex, {});
        EXPECT_EQ(bare.behaviour->inputs.size(), c.drives ? 1u : 0u);
        EXPECT_EQ(bare.behaviour->controlParams.size(), c.drives ? 1u : 0u);
    }
}

// The first run fills every slot, then the rig is removed and the task repeated on the same array.
TEST_F(PrePhysicsTask, WithoutARigOnlyTheOutputsAreMade)
{
    BareCharacter bare(5, {true});
    run179(bare.character, {0xFFFF}, 0, {});
    params[1].m_attribDataHandle = {};
    // Recorded inputs and the node state are cleared because the first run produced both. Without
    // this, the checks below would see its results instead of those of the second run.
    bare.behaviour->inputs.clear();
    params[9].m_attribDataHandle = {};
    run(SR::TaskBehaviourUpdateTransformsPrePhysics);
    EXPECT_TRUE(bare.behaviour->inputs.empty());
    ASSERT_NE(params[9].m_attribDataHandle.m_attribData, nullptr);
    uint32_t frames = 0;
    // Copied out with memcpy because the counter sits at a raw byte offset, 28, in the attribute.
    // It reads 1 after one run on a newly made state.
    std::memcpy(&frames, params[9].m_attribDataHandle.m_attribData->bytes() + 28, 4);
    EXPECT_EQ(frames, 1u);
}

} // namespace
} // namespace somatratest
