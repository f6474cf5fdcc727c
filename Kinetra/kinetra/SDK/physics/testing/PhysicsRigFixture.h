/*
 * Lets tests run the physics rig base classes against fakes that hold plain values and count calls
 * instead of simulating. Descriptions are written to bytes, copied into aligned blocks and located
 * in place; a FakeRig is then built over the located definition and the fake scene, and is given
 * the animation rig and the map. The blocks own the memory behind those pointers, so they have to
 * outlive the rig. Tests set part, joint and scene fields directly and read back the results or
 * the counters.
 */
#pragma once

// A four-part rig over a six-channel animation rig, with fake parts, joints
// and scene:
//   channels: 0 Trajectory, 1 Hips (0), 2 Spine (1), 3 Chest (2, no part),
//             4 Head (3), 5 LeftArm (3)
//   parts:    0 Hips (channel 1), 1 Spine (2), 2 Head (4), 3 LeftArm (5)
//   joints:   0 (0, 1), 1 (1, 2), 2 (1, 3)
// The fake scene's floor is the plane y = floorHeight (z = ... for other ups
// is not needed here: the probe runs straight down the up direction).

#include "NetworkDefWriter.h"
#include "PhysicsRigWriter.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "PhysicsLayer/PhysicsScene.h"
#include "QMP/DataBuffer.h"
#include "QMP/HeapAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace physicstest {

// The vector part is the unit axis times sin(angle / 2), and w is cos(angle / 2). Dividing by the
// length n lets the axis have any length but zero. For (0, 0, 1) and 1.2 the result is about z =
// 0.565, w = 0.825.
inline QMP::Quat axisAngle(float x, float y, float z, float angle)
{
    const float n = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(angle * 0.5f) / n;
    return {x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

// Owns a 16-byte aligned copy of a written block, which is then located and read in place through
// casts. Copying is deleted because two owners would free the same memory.
struct AlignedBlock
{
    // aligned_alloc takes a size that is a multiple of the alignment, so the request is rounded
    // up: 50 bytes allocate 64, while size stays 50.
    explicit AlignedBlock(const KinetraTools::Bytes& bytes)
        : size(uint32_t(bytes.size())),
          data(static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15))))
    {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    ~AlignedBlock() { std::free(data); }
    AlignedBlock(const AlignedBlock&) = delete;
    AlignedBlock& operator=(const AlignedBlock&) = delete;
    // Copies out the current contents, including changes made in place, without the rounding bytes
    // at the end.
    KinetraTools::Bytes bytes() const { return KinetraTools::Bytes(data, data + size); }
    uint32_t size;
    uint8_t* data;
};

// Returns whatever was last set, with no link between the values: a new velocity does not move the
// part. Position and centre of mass are both the transform's translation.
class FakePart : public KR::PhysicsRig::Part
{
public:
    QMP::Vector3 getPosition() const override { return transform.translation; }
    QMP::Matrix34 getTransform() const override { return transform; }
    void setTransform(const QMP::Matrix34& t) override { transform = t; }
    QMP::Vector3 getVel() const override { return vel; }
    void setVel(const QMP::Vector3& v) override { vel = v; }
    QMP::Vector3 getAngVel() const override { return angVel; }
    void setAngVel(const QMP::Vector3& w) override { angVel = w; }
    float getMass() const override { return mass; }
    QMP::Vector3 getCOMPosition() const override { return transform.translation; }
    QMP::Matrix34 getWorldInertiaTensor() const override { return inertia; }
    // A ball of `radius` about the part's centre.
    float getLowestHeight(const QMP::Vector3& up) const override { return up.dot(transform.translation) - radius; }

    QMP::Matrix34 transform;
    float radius = 0.0f;
    // Both velocities start away from zero, so a test can see when they have been cleared.
    QMP::Vector3 vel{0.5f, 0.5f, 0.5f};
    QMP::Vector3 angVel{0.5f, 0.5f, 0.5f};
    float mass = 1.0f;
    QMP::Matrix34 inertia = zeroMatrix();

    // Sets all four vectors itself, so the result does not depend on what Matrix34's default
    // constructor leaves in them.
    static QMP::Matrix34 zeroMatrix()
    {
        QMP::Matrix34 m;
        m.xAxis = m.yAxis = m.zAxis = m.translation = {};
        return m;
    }
};

class FakeJoint : public KR::PhysicsRig::Joint
{
public:
    using Joint::Joint;
    // Only counts, so a test can check how often the limits were pushed out.
    void writeLimits() override { ++writes; }
    int writes = 0;
};

class FakeScene : public KR::PhysicsScene
{
public:
    QMP::Vector3 getWorldUpDirection() const override { return up; }
    // Drops from start along up to the highest surface below it, but no further than distance.
    // With start y = 2, the floor at 0 and a slab topped at 0.5 under it, a distance of 5 returns
    // y = 0.5, while a distance of 1 stops at y = 1 without a hit.
    QMP::Vector3 getFloorPositionBelow(const QMP::Vector3& start, const KR::PhysicsRig* rig,
                                       float distance) const override
    {
        // The arguments are kept for tests to check; rig has no effect on the answer.
        lastStart = start;
        lastDistance = distance;
        lastRig = rig;
        const float height = start.dot(up);
        float below = floorHeight;
        // As the kit's rays: one from inside a shape does not meet it.
        for (const Slab& s : slabs)
            if (start.x >= s.minX && start.x <= s.maxX && height > s.top)
                below = std::max(below, s.top);
        // A start under the floor makes height - below negative, so the result is raised to the
        // floor: from y = -0.2 with the floor at 0 it comes back at y = 0.
        const float drop = std::min(distance, height - below);
        return start - up * drop;
    }
    // Something over the floor along x between minX and maxX, its top `top`
    // up (up the y axis), reaching down to below it.
    struct Slab
    {
        // Both x ends count as inside, and z is not tested, so a slab has no end along z.
        float minX, maxX, top;
    };
    QMP::Vector3 up{0.0f, 1.0f, 0.0f};
    float floorHeight = 0.0f;
    std::vector<Slab> slabs;
    // Mutable because the probe that records them is a const method.
    mutable QMP::Vector3 lastStart;
    mutable float lastDistance = 0.0f;
    mutable const KR::PhysicsRig* lastRig = nullptr;
};

class FakeRig : public KR::PhysicsRig
{
public:
    // The definition must be located already, since the part and joint counts and the joint
    // definitions are read from it here.
    FakeRig(const KR::PhysicsRigDef* def, KR::PhysicsScene* scene)
    {
        m_def = def;
        m_scene = scene;
        for (uint32_t i = 0; i < def->getNumParts(); ++i)
            parts.push_back(std::make_unique<FakePart>());
        for (uint32_t j = 0; j < def->getNumJoints(); ++j)
            joints.push_back(std::make_unique<FakeJoint>(def->getJoint(j)));
        for (auto& p : parts)
            partPointers.push_back(p.get());
        for (auto& j : joints)
            jointPointers.push_back(j.get());
        // Taken only after the last push_back, because a growing vector moves its storage and
        // would leave these pointers dangling. For the same reason the pointer vectors must not
        // change size later.
        m_parts = partPointers.data();
        m_joints = jointPointers.data();
    }
    // Returns the fake type, so tests can reach fields such as mass and radius that the Part
    // interface does not expose.
    FakePart& part(uint32_t i) { return *parts[i]; }
    FakeJoint& joint(uint32_t i) { return *joints[i]; }

    // The update and drive overrides are empty, so no call to them moves a part or changes a
    // velocity.
    void term() override {}
    void updatePrePhysics(float) override {}
    void updatePostPhysics(float) override {}
    void disableSleeping() override {}
    void reenableSleeping() override {}
    void driveToTargetsByVelocity(const QMP::DataBuffer*, const QMP::DataBuffer*, const QMP::Matrix34&,
                                  const QMP::Matrix34*, bool, bool, bool, float, float, float, float, float, float,
                                  const PartChooser&) override {}
    void moveToTargetsKinematically(const QMP::DataBuffer*, const QMP::DataBuffer*, const QMP::Matrix34&,
                                    const QMP::Matrix34*, bool, float, bool, float, const PartChooser&) override {}
    void setJointTargetOrientation(uint32_t, const QMP::Quat&, bool) override {}
    void driveJointsToTargets(const QMP::DataBuffer*, float, float, float, float, bool, const PartChooser&,
                              float) override {}
    void receiveImpulse(int32_t, const QMP::Vector3&, const QMP::Vector3&, float, float, float, float, float, float,
                        float, bool, bool, bool) override {}
    void resetJointDrives() override { ++drivesReset; }
    float getMaxLinearDriveError() const override { return 0.0f; }
    void setKinematicPos(const QMP::Vector3&) override {}
    void makeKinematic(bool) override {}
    void makeDynamic() override { ++madeDynamic; }
    QMP::Quat getJointOrientation(uint32_t) const override { return QMP::Quat::identity(); }
    // The counter and the flag tell different things: two removals in a row give removals = 2,
    // while inScene simply stays false.
    void removeFromScene() override
    {
        ++removals;
        inScene = false;
    }
    void addToScene() override
    {
        ++additions;
        inScene = true;
    }

    bool inScene = false;
    int additions = 0;
    int removals = 0;
    int madeDynamic = 0;
    int drivesReset = 0;

    std::vector<std::unique_ptr<FakePart>> parts;
    std::vector<std::unique_ptr<FakeJoint>> joints;
    // Non-owning pointers to the parts and joints above, in the same order, giving the base class
    // the plain pointer arrays it uses.
    std::vector<Part*> partPointers;
    std::vector<Joint*> jointPointers;
};

// Entry i of parents, boneNames and bindPose describes channel i, so the three lists must keep the
// same length and order. Chest and LeftArm have turned bind attitudes, so a rotation that is left
// out does not go unnoticed as it would with identity.
inline KinetraTools::RigDesc animRig()
{
    KinetraTools::RigDesc rig;
    rig.parents = {-1, 0, 1, 2, 3, 3};
    rig.trajectoryBoneIndex = 0;
    rig.rootBoneIndex = 1;
    rig.boneNames = {"Trajectory", "Hips", "Spine", "Chest", "Head", "LeftArm"};
    const QMP::Quat chest = axisAngle(1, 0, 0, 0.3f);
    const QMP::Quat arm = axisAngle(0, 0, 1, 1.2f);
    rig.bindPose = {
        {{0, 0, 0, 0}, {0, 0, 0, 1}, true},
        {{0, 1, 0, 0}, {0, 0, 0, 1}, true},
        {{0, 0.2f, 0, 0}, {0, 0, 0, 1}, true},
        {{0, 0.2f, 0, 0}, {chest.x, chest.y, chest.z, chest.w}, true},
        {{0, 0.15f, 0, 0}, {0, 0, 0, 1}, true},
        {{0.2f, 0.1f, 0, 0}, {arm.x, arm.y, arm.z, arm.w}, true},
    };
    return rig;
}

// Joint j has part j + 1 as its child, and Hips is no joint's child, so the parts form one tree
// that branches at Spine. The limits differ between joints, which makes a mixed-up joint index
// visible.
inline KinetraTools::PhysicsRigDefDesc fourPartRig()
{
    KinetraTools::PhysicsRigDefDesc d;
    d.parts = {{"Hips"}, {"Spine"}, {"Head"}, {"LeftArm"}};
    KinetraTools::PhysicsJointDesc j0, j1, j2;
    j0.parentPart = 0, j0.childPart = 1, j0.limits = {0.5f, 0.5f, -0.5f, 0.5f};
    j1.parentPart = 1, j1.childPart = 2, j1.limits = {0.4f, 0.4f, -0.3f, 0.3f};
    j2.parentPart = 1, j2.childPart = 3, j2.limits = {0.6f, 0.6f, -0.2f, 0.2f};
    d.joints = {j0, j1, j2};
    d.trajectoryParts = {0};
    return d;
}

// The rig, its animation rig and map, located, and fake parts placed at the
// bind pose.
class RigFixture : public testing::Test
{
protected:
    // The two lists are inverses of each other: part 2 maps to channel 4, and channel 4 maps back
    // to part 2. Channels 0 and 3 have no part and hold -1.
    void SetUp() override { build(fourPartRig(), {1, 2, 4, 5}, {-1, 0, 1, -1, 2, 3}); }

    void build(const KinetraTools::PhysicsRigDefDesc& desc, const std::vector<int32_t>& partToChannel,
               const std::vector<int32_t>& channelToPart)
    {
        // Each block is located before it is used, and the rig comes last because it reads the
        // located definition. A failed ASSERT_TRUE returns from build() alone and leaves later
        // members unset; when that happens within SetUp, gtest skips the test body.
        animRigBlock = std::make_unique<AlignedBlock>(KinetraTools::writeAnimRigDef(animRig()));
        ASSERT_TRUE(reinterpret_cast<KR::AnimRigDef*>(animRigBlock->data)->locate(animRigBlock->size));
        rigDefBlock = std::make_unique<AlignedBlock>(KinetraTools::writePhysicsRigDef(desc));
        ASSERT_TRUE(rigDef()->locate(rigDefBlock->size));
        // The last list holds six ones, as many as animRig() has channels, whatever desc is passed
        // in.
        mapBlock = std::make_unique<AlignedBlock>(
            KinetraTools::writeAnimToPhysicsMapAttrib(partToChannel, channelToPart, {1, 1, 1, 1, 1, 1}));
        ASSERT_TRUE(KR::AttribDataAnimToPhysicsMap::locate(reinterpret_cast<KR::AttribData*>(mapBlock->data),
                                                           mapBlock->size));
        rig = std::make_unique<FakeRig>(rigDef(), &scene);
        rig->setAnimRigAndMap(anim(), map());
    }

    // This and the accessors below return views into the blocks, not copies. They need build() to
    // have filled the blocks, and they end with them.
    KR::PhysicsRigDef* rigDef() { return reinterpret_cast<KR::PhysicsRigDef*>(rigDefBlock->data); }
    const KR::AnimRigDef* anim() { return reinterpret_cast<const KR::AnimRigDef*>(animRigBlock->data); }
    const KR::AnimToPhysicsMap* map()
    {
        return reinterpret_cast<KR::AttribDataAnimToPhysicsMap*>(mapBlock->data)->getMap();
    }
    const QMP::DataBuffer* bind() { return anim()->getBindPose()->m_transformBuffer.get(); }

    // A pose buffer of the animation rig's channel count, released with the fixture.
    QMP::DataBuffer* newPose(bool copyBind = true)
    {
        const uint32_t n = anim()->getNumBones();
        QMP::DataBuffer* pose =
            QMP::DataBuffer::createPosQuat(heap, QMP::DataBuffer::getPosQuatMemoryRequirements(n), n);
        // The fixture takes ownership before the pose is filled, so callers must not free it. The
        // deleter hands the memory back to the heap it came from, which a plain delete would not
        // do.
        poses.emplace_back(pose, PoseDeleter{&heap});
        // With copyBind false, no channel is written or marked as used here, so the caller has to
        // fill the pose before reading it.
        if (copyBind)
            for (uint32_t c = 0; c < n; ++c)
            {
                *pose->getPosQuatChannelPos(c) = *bind()->getPosQuatChannelPos(c);
                *pose->getPosQuatChannelQuat(c) = *bind()->getPosQuatChannelQuat(c);
                pose->setChannelUsed(c);
            }
        // Runs after the loop so that it sees the final used marks.
        pose->calculateFullFlag();
        return pose;
    }

    struct PoseDeleter
    {
        QMP::HeapAllocator* heap;
        void operator()(QMP::DataBuffer* p) const { heap->free(p); }
    };

    // Members are destroyed in reverse order of declaration: the poses go before the heap that
    // frees them, and the rig goes before the blocks and the scene it points to. Keep this order
    // when adding members.
    QMP::HeapAllocator heap;
    FakeScene scene;
    std::unique_ptr<AlignedBlock> animRigBlock, rigDefBlock, mapBlock;
    std::unique_ptr<FakeRig> rig;
    std::vector<std::unique_ptr<QMP::DataBuffer, PoseDeleter>> poses;
};

// The tolerance is absolute and applies to each component. EXPECT_NEAR does not stop at a failure,
// so all three components are reported.
inline void expectNear(const QMP::Vector3& a, const QMP::Vector3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

inline void expectSameRotation(const QMP::Quat& a, const QMP::Quat& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(std::fabs(a.dot(b)), 1.0f, tolerance);
}

} // namespace physicstest
