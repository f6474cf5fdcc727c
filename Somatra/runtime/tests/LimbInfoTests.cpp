// The limb-info task body on hand-built parameters over a six-bone rig whose
// spine is turned a quarter about y: what the two pins read, and that the
// pose passes through untouched.

#include "SR/LimbInfo.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Task.h"
#include "Nodes/TaskParameterAccess.h"
#include "PhysicsLayer/PhysicsNodeShared.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "LoadedBundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace somatratest {
namespace {

constexpr const char* kLimbInfoRigBundle = R"({"assets": [{"id": 100, "rig": {
    "parents": [-1, 0, 1, 2, 3, 3], "trajectoryBone": 0, "rootBone": 1,
    "boneNames": ["Trajectory", "Hips", "Spine", "Chest", "Head", "LeftArm"],
    "bindPose": [{"position": [0.1, 0.2, 0.3], "attitude": [0, 0, 0, 1]},
                 {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]},
                 {"position": [0, 0.2, 0], "attitude": [0, 0.7071068, 0, 0.7071068]},
                 {"position": [0, 0.2, 0], "attitude": [0, 0, 0, 1]},
                 {"position": [0, 0.15, 0], "attitude": [0, 0, 0, 1]},
                 {"position": [0.2, 0.1, 0], "attitude": [0, 0, 0, 1]}]}}]})";

constexpr float kHalf = 0.70710678f;

class LimbInfo : public testing::Test
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        dispatcher = KR::DispatcherBasic::create();
        temp = QMP::FastHeapAllocator::create(256 * 1024);
        auto* basic = static_cast<KR::DispatcherBasic*>(dispatcher);
        basic->setTempMemoryAllocator(temp);
        basic->setPersistentMemoryAllocator(temp);
        std::string error;
        ASSERT_TRUE(bundle.load(kLimbInfoRigBundle, error)) << error;
        const uint32_t id = 100;
        std::memcpy(rigRef + 16, &id, 4);
    }
    void TearDown() override
    {
        params.clear();
        dispatcher->destroy();
        QMP::FastHeapAllocator::destroy(temp);
        KR::Manager::termLibrary();
    }

    // The bind pose as the input, with the spine's attitude replaced when asked.
    KR::AttribDataHandle input(const QMP::Quat* spine = nullptr)
    {
        const QMP::DataBuffer* bind = KR::bindPoseOf(reinterpret_cast<KR::AttribData*>(rigRef));
        KR::AttribDataHandle h;
        QMP::Memory::Requirements reqs;
        KR::AttribDataTransformBuffer::getMemoryRequirements(6, reqs);
        KR::AttribDataTransformBuffer::create(h, *temp, reqs, 6);
        QMP::DataBuffer* b = KR::transformBufferOf(h.m_attribData);
        for (uint32_t c = 0; c < 6; ++c)
        {
            *b->getPosQuatChannelPos(c) = *bind->getPosQuatChannelPos(c);
            *b->getPosQuatChannelQuat(c) = c == 2 && spine ? *spine : *bind->getPosQuatChannelQuat(c);
            if (c == 4)
                b->setChannelUnused(c);
            else
                b->setChannelUsed(c);
        }
        b->calculateFullFlag();
        return h;
    }
    void run(uint32_t joint, int32_t format, bool radians, const QMP::Quat& reference,
             const QMP::Quat* spine = nullptr)
    {
        params.assign(9, KR::TaskParameter{});
        params[0].m_attribDataHandle = input(spine);
        KR::AttribDataUInt::create(params[1].m_attribDataHandle, *temp, joint);
        KR::AttribDataInt::create(params[2].m_attribDataHandle, *temp, format);
        KR::AttribDataBool::create(params[3].m_attribDataHandle, *temp, radians);
        params[4].m_attribDataHandle = {reinterpret_cast<KR::AttribData*>(rigRef), {}};
        params[5].init(KR::ATTRIB_SEMANTIC_TRANSFORM_BUFFER, 1, KR::kAnyTarget, KR::TPARAM_FLAG_OUTPUT, 0, 0, 0);
        params[6].init(KR::ATTRIB_SEMANTIC_CP_VECTOR3, 1, 0, KR::TPARAM_FLAG_OUTPUT_CP_PIN, 0, 0, 0xFFFF);
        params[7].init(KR::ATTRIB_SEMANTIC_CP_VECTOR3, 1, 1, KR::TPARAM_FLAG_OUTPUT_CP_PIN, 0, 0, 0xFFFF);
        params[6].m_attribDataHandle = position;
        KR::AttribDataVector4::create(params[8].m_attribDataHandle, *temp, reference);
        KR::Dispatcher::TaskParameters p{params.data(), 9, dispatcher};
        SR::TaskLimbInfoUpdateTransforms(&p);
        position = params[6].m_attribDataHandle;
    }
    QMP::Vector3 pin(uint32_t index) const
    {
        return static_cast<const KR::AttribDataVector3*>(params[index].m_attribDataHandle.m_attribData)->m_value;
    }

    KR::Dispatcher* dispatcher = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    KinetraTools::LoadedBundle bundle;
    alignas(16) uint8_t rigRef[32] = {};
    std::vector<KR::TaskParameter> params;
    KR::AttribDataHandle position; // pin 0's attribute, kept from run to run
};

TEST_F(LimbInfo, OrientationAndPositionOfAJointRelativeToTheRoot)
{
    const QMP::Quat identity = QMP::Quat::identity();
    const QMP::Quat quarterZ{0, 0, kHalf, kHalf};
    const QMP::Quat negatedSpine{0, -kHalf, 0, -kHalf};
    const float halfPi = 1.5707964f;
    const struct
    {
        const char* name;
        uint32_t joint;
        int32_t format;
        bool radians;
        QMP::Quat reference;
        const QMP::Quat* spine;
        QMP::Vector3 orientation;
    } cases[] = {
        {"quarter turn in degrees", 2, 0, false, identity, nullptr, {0, 90, 0}},
        {"in radians", 2, 0, true, identity, nullptr, {0, halfPi, 0}},
        {"as Euler angles", 2, SR::kLimbInfoEulerXYZ, false, identity, nullptr, {0, 90, 0}},
        {"negative w, same vector", 2, 0, false, identity, &negatedSpine, {0, 90, 0}},
        {"reference turns it back about z", 2, 0, false, quarterZ, nullptr, {90, 0, 0}},
        {"reference after Euler", 2, SR::kLimbInfoEulerXYZ, false, quarterZ, nullptr, {90, 0, 0}},
        {"root joint", 0, 0, false, identity, nullptr, {0, 0, 0}},
        {"root joint, Euler", 0, SR::kLimbInfoEulerXYZ, true, identity, nullptr, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        run(c.joint, c.format, c.radians, c.reference, c.spine);
        const QMP::Vector3 o = pin(7);
        EXPECT_NEAR(o.x, c.orientation.x, 1e-3f);
        EXPECT_NEAR(o.y, c.orientation.y, 1e-3f);
        EXPECT_NEAR(o.z, c.orientation.z, 1e-3f);
        const QMP::Vector3 p = pin(6);
        if (c.joint == 2)
        {
            EXPECT_NEAR(p.y, 1.2f, 1e-5f); // the spine composed onto the hips
        }
        else
        {
            EXPECT_NEAR(p.x, 0.1f, 1e-6f); // the root keeps its own transform
            EXPECT_NEAR(p.z, 0.3f, 1e-6f);
        }
    }
}

TEST_F(LimbInfo, TheOutputPoseIsTheInputByteForByte)
{
    run(5, 0, false, QMP::Quat::identity());
    const QMP::DataBuffer* in = KR::transformBufferOf(params[0].m_attribDataHandle.m_attribData);
    const QMP::DataBuffer* out = KR::transformBufferOf(params[5].m_attribDataHandle.m_attribData);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->m_size, in->m_size);
    EXPECT_EQ(std::memcmp(static_cast<const void*>(out), static_cast<const void*>(in), in->m_size), 0);
    EXPECT_FALSE(out->isChannelUsed(4));
}

TEST_F(LimbInfo, AJointPastThePoseKeepsThePositionAndReadsNoTurn)
{
    run(2, 0, false, QMP::Quat::identity());
    const KR::AttribData* first = params[6].m_attribDataHandle.m_attribData;
    run(6, 0, false, QMP::Quat::identity());
    EXPECT_EQ(params[6].m_attribDataHandle.m_attribData, first); // made once, then reused
    EXPECT_NEAR(pin(6).y, 1.2f, 1e-5f);
    EXPECT_EQ(pin(7).x, 0.0f);
    EXPECT_EQ(pin(7).y, 0.0f);
    EXPECT_EQ(pin(7).z, 0.0f);
}

} // namespace
} // namespace somatratest
