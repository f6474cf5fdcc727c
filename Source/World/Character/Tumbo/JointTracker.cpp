#include "JointTracker.h"

#include "AnimNetworkInstance.h"

#include "KR/AnimRigDef.h"
#include "QMP/DataBuffer.h"

#include <cstring>

namespace {

using Lanes = JointTracker::Lanes;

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

// The same four floats with the fourth replaced by `w`, bit for bit: a mask
// and a merge, two operations where lane insertion takes three.
typedef int32_t Bits __attribute__((vector_size(16)));

Lanes WithW(const Lanes& lanes, float w)
{
    int32_t wBits = 0;
    std::memcpy(&wBits, &w, sizeof(wBits));
    Bits bits;
    std::memcpy(&bits, &lanes, sizeof(bits));
    bits = (bits & Bits{-1, -1, -1, 0}) | Bits{0, 0, 0, wBits};
    Lanes merged;
    std::memcpy(&merged, &bits, sizeof(merged));
    return merged;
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
    // Whether time passed is the same for every tracker.
    const bool timePassed = dt > 0.0f;
    const float inverseDt = timePassed ? 1.0f / dt : 0.0f;
    // One loop for each answer: the answer is not asked again per tracker.
    const auto each = [&](auto&& step) {
        for (int32_t i = 0; i < count; ++i) {
            JointTracker& tracker = trackers[i];
            if (tracker.m_boneIndex == kNoBone || static_cast<uint32_t>(tracker.m_boneIndex) >= length)
                continue;
            const uint32_t bone = static_cast<uint32_t>(tracker.m_boneIndex);
            step(tracker, tracker.Move(positions[bone], orientations[bone]));
        }
    };
    if (timePassed)
        each([inverseDt](JointTracker& tracker, const Lanes& previous) { tracker.Measure(previous, inverseDt); });
    else
        each([](JointTracker&, const Lanes&) {});
}

void JointTracker::UpdateFromPose(const QMP::Vector3& position, const QMP::Quat& orientation, float dt)
{
    const Lanes previous = Move(position, orientation);
    // Without time passing there is no speed to measure: the history keeps
    // what the last real step measured.
    if (dt > 0.0f)
        Measure(previous, 1.0f / dt);
}

// Every tracker takes these steps every frame: x, y, z and the fourth float
// are worked together in one register, each lane by the same operations in
// the same order as one float at a time.

JointTracker::Lanes JointTracker::Move(const QMP::Vector3& position, const QMP::Quat& orientation)
{
    const Lanes previous = Load(m_position);
    Store(m_position, WithW(Load(position), 1.0f));
    m_orientation = orientation;
    return previous;
}

void JointTracker::Measure(const Lanes& previous, float inverse)
{
    // The history's fourth lanes are never read (each lane is worked alone):
    // they are left as the operations make them. The sum's fourth lane holds
    // the history's size once something was measured, so the velocity read
    // from it has w = 1 (and 0 before, as it had).
    const Lanes entry = (Load(m_position) - previous) * inverse;
    QMP::Vector3& slot = m_history[m_historySlot];
    Lanes sum = (Load(m_historySum) - Load(slot)) + entry;
    Store(slot, entry);
    // The slot stays in [0, kHistorySize): a compare, not a division.
    if (++m_historySlot == kHistorySize) {
        m_historySlot = 0;
        sum = Lanes{};
        for (const QMP::Vector3& e : m_history)
            sum = sum + Load(e);
    }
    Store(m_historySum, WithW(sum, static_cast<float>(kHistorySize)));
}
