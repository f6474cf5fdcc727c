#include "JointTracker.h"

#include "AnimNetworkInstance.h"

#include "KR/AnimRigDef.h"
#include "QMP/DataBuffer.h"

#include <cstring>

namespace {

// A vector's four floats in one register.
typedef float Lanes __attribute__((vector_size(16)));

Lanes Load(const QMP::Vector3& v)
{
    Lanes lanes;
    std::memcpy(&lanes, &v, sizeof(lanes));
    return lanes;
}

void Store(QMP::Vector3& v, const Lanes& lanes)
{
    std::memcpy(static_cast<void*>(&v), &lanes, sizeof(lanes));
}

} // namespace

JointTracker::JointTracker() = default;

bool JointTracker::Bind(const AnimNetworkInstance* instance, const char* boneName)
{
    m_boneIndex = kNoBone;
    const KR::AnimRigDef* rig = instance ? instance->GetRig() : nullptr;
    if (!rig || !boneName)
        return false;
    const uint32_t bone = rig->getBoneIndexFromName(boneName);
    if (bone >= rig->getNumBones())
        return false;
    m_boneIndex = static_cast<int32_t>(bone);
    return true;
}

void JointTracker::Update(const AnimNetworkInstance* instance, float dt)
{
    // A bone the rig lacks is never read: its index would point past the
    // world transforms.
    const QMP::DataBuffer* world = instance ? instance->GetWorldOutput() : nullptr;
    if (m_boneIndex == kNoBone || !world || static_cast<uint32_t>(m_boneIndex) >= world->getLength())
        return;
    const uint32_t bone = static_cast<uint32_t>(m_boneIndex);
    UpdateFromPose(*world->getPosQuatChannelPos(bone), *world->getPosQuatChannelQuat(bone), dt);
}

void JointTracker::UpdateAll(JointTracker* trackers, int32_t count, const AnimNetworkInstance* instance, float dt)
{
    const QMP::DataBuffer* world = instance ? instance->GetWorldOutput() : nullptr;
    if (!world || !trackers)
        return;
    const uint32_t length = world->getLength();
    const auto* positions = static_cast<const QMP::Vector3*>(world->getElementData(0));
    const auto* orientations = static_cast<const QMP::Quat*>(world->getElementData(1));
    const float inverseDt = dt > 0.0f ? 1.0f / dt : 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        JointTracker& tracker = trackers[i];
        if (tracker.m_boneIndex == kNoBone || static_cast<uint32_t>(tracker.m_boneIndex) >= length)
            continue;
        const uint32_t bone = static_cast<uint32_t>(tracker.m_boneIndex);
        tracker.Step(positions[bone], orientations[bone], dt, inverseDt);
    }
}

void JointTracker::UpdateFromPose(const QMP::Vector3& position, const QMP::Quat& orientation, float dt)
{
    Step(position, orientation, dt, dt > 0.0f ? 1.0f / dt : 0.0f);
}

void JointTracker::Step(const QMP::Vector3& position, const QMP::Quat& orientation, float dt, float inverse)
{
    // Every tracker takes this step every frame: x, y, z and the fourth
    // float are worked together in one register, each lane by the same
    // operations in the same order as one float at a time.
    const Lanes previous = Load(m_position);
    Lanes now = Load(position);
    now[3] = 1.0f;
    Store(m_position, now);
    m_orientation = orientation;
    // Without time passing there is no speed to measure: the history keeps
    // what the last real step measured.
    if (!(dt > 0.0f))
        return;
    const Lanes entry = (now - previous) * inverse;
    QMP::Vector3& slot = m_history[m_historySlot];
    Lanes sum = (Load(m_historySum) - Load(slot)) + entry;
    sum[3] = 0.0f;
    Store(slot, entry);
    // The slot stays in [0, kHistorySize): a compare, not a division.
    if (++m_historySlot == kHistorySize) {
        m_historySlot = 0;
        sum = Lanes{};
        for (const QMP::Vector3& e : m_history)
            sum = sum + Load(e);
        sum[3] = 0.0f;
    }
    Store(m_historySum, sum);
    const float share = 1.0f / static_cast<float>(kHistorySize);
    Lanes velocity = sum * share;
    velocity[3] = 1.0f;
    Store(m_velocity, velocity);
}
