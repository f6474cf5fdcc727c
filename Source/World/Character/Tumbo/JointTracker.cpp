#include "JointTracker.h"

#include "AnimNetworkInstance.h"

#include "KR/AnimRigDef.h"
#include "QMP/DataBuffer.h"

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
    const QMP::Vector3 previous = m_position;
    m_position = QMP::Vector3(position.x, position.y, position.z, 1.0f);
    m_orientation = orientation;
    // Without time passing there is no speed to measure: the history keeps
    // what the last real step measured.
    if (!(dt > 0.0f))
        return;
    const QMP::Vector3 entry((m_position.x - previous.x) * inverse, (m_position.y - previous.y) * inverse,
                             (m_position.z - previous.z) * inverse, (1.0f - previous.w) * inverse);
    QMP::Vector3& slot = m_history[m_historySlot];
    m_historySum = m_historySum - slot + entry;
    slot = entry;
    // The slot stays in [0, kHistorySize): a compare, not a division, as
    // every tracker takes this step every frame.
    if (++m_historySlot == kHistorySize) {
        m_historySlot = 0;
        QMP::Vector3 sum;
        for (const QMP::Vector3& e : m_history)
            sum = sum + e;
        m_historySum = sum;
    }
    const float share = 1.0f / static_cast<float>(kHistorySize);
    m_velocity = QMP::Vector3(m_historySum.x * share, m_historySum.y * share, m_historySum.z * share, 1.0f);
}
