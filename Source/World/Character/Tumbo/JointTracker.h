#pragma once

// JointTracker: follows one bone of an animated character from frame to
// frame: its world position and orientation, and its velocity smoothed over
// the last ten updates. A plain value member of its owner; bound once after
// the owner's network exists, updated once per frame after the world
// transforms are computed.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

class AnimNetworkInstance;

class JointTracker {
public:
    static constexpr int32_t kHistorySize = 10;
    static constexpr int32_t kNoBone = -1;

    // At the origin, identity orientation, empty history, no bone.
    JointTracker();

    // The index of `boneName` in the instance's rig (anim set 0); kNoBone
    // when the instance, its rig or that bone is missing. Answers whether
    // the bone was found.
    bool Bind(const AnimNetworkInstance* instance, const char* boneName);

    // Reads the bound bone from the instance's world output. A tracker
    // without a bone, or a bone beyond the output, reads nothing and keeps
    // its values.
    void Update(const AnimNetworkInstance* instance, float dt);
    // One update from a sampled pose (world space): the step from the last
    // position over dt (m/s) enters the history, and the velocity becomes
    // the history's sum over ten, so the first updates read low until the
    // history fills. dt <= 0 (no time passed, or a step backwards) moves
    // position and orientation but leaves the history and velocity alone.
    void UpdateFromPose(const QMP::Vector3& position, const QMP::Quat& orientation, float dt);
    // Update for each of `count` trackers from one instance: the world
    // output is looked up once.
    static void UpdateAll(JointTracker* trackers, int32_t count, const AnimNetworkInstance* instance, float dt);

    // A vector's four floats in one register.
    typedef float Lanes __attribute__((vector_size(16)));

    int32_t GetBoneIndex() const { return m_boneIndex; }
    bool IsBound() const { return m_boneIndex != kNoBone; }
    // World space, w = 1.
    const QMP::Vector3& GetPosition() const { return m_position; }
    // World space, m/s, w = 1 (0 before anything was measured). Worked out
    // when asked from the history's sum: most trackers' velocities are not
    // read every frame.
    QMP::Vector3 GetVelocity() const
    {
        constexpr float share = 1.0f / static_cast<float>(kHistorySize);
        return QMP::Vector3(m_historySum.x * share, m_historySum.y * share, m_historySum.z * share,
                            m_historySum.w * share);
    }
    const QMP::Quat& GetOrientation() const { return m_orientation; }

private:
    // Takes the new position (w = 1) and orientation; answers the position
    // before.
    Lanes Move(const QMP::Vector3& position, const QMP::Quat& orientation);
    // The step from `previous` to the position now, over the time whose
    // inverse is `inverse`, enters the history (and so the velocity).
    void Measure(const Lanes& previous, float inverse);

    // What every update reads and writes sits together, before the history.
    QMP::Vector3 m_position;
    QMP::Quat m_orientation = QMP::Quat::identity();
    // The history's running sum, summed afresh each time the slot wraps so
    // rounding cannot build up.
    QMP::Vector3 m_historySum;
    int32_t m_boneIndex = kNoBone;
    int32_t m_historySlot = 0;
    QMP::Vector3 m_history[kHistorySize];
};
