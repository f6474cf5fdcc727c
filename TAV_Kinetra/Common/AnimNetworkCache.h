#pragma once

// The per-type table of node flag sets and pre-sampled joint poses that the
// game derives one class from per network type. Flag i of a node's 32-byte
// set is bit i % 8 of byte i / 8. Made by the type manager, initialised by
// the type's AnimNetworkDef and released by it.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <cstdint>

namespace KR {
class NetworkDef;
}

class AnimNetworkCache {
public:
    static constexpr uint32_t kFlagSetBytes = 32;

    struct NodeFlagSet {
        uint8_t bytes[kFlagSetBytes];
    };
    struct JointSample {
        QMP::Vector3 position;
        QMP::Quat orientation;
        float time = 0.0f;
    };

    virtual ~AnimNetworkCache();

    // Stores the definition, allocates GetNumJointSamples samples and
    // GetNumNodeFlagSets zeroed flag sets, then OnInitialise. Calling it on
    // an initialised cache releases it first.
    void Initialise(const KR::NetworkDef* networkDef);
    // Frees both arrays and calls OnRelease. Safe to repeat.
    void Release();

    // Sets flag `flag` (0-255) of node `node`. A node outside the flag sets
    // (the unresolved id 0xFFFF included) or a cache without sets writes
    // nothing and answers false.
    bool SetNodeFlag(uint32_t flag, uint32_t node);
    // ORs eight 32-bit words into the node's set; false (nothing written) for
    // a node out of range.
    bool SetNodeFlags(uint32_t node, const uint32_t words[8]);
    // The node's set; a node outside the sets answers a set of 32 zero bytes.
    const uint8_t* GetNodeFlags(uint32_t node) const;

    // The duration of the node's clip in anim set 0; 0 without one.
    float GetNodeClipDuration(uint32_t node) const;
    // The event's start and length (fractions of the clip) of the first of
    // the node's duration-event tracks in the anim set whose user data
    // matches. 0, outputs untouched, when no track matches or the event
    // does not exist; 1 otherwise.
    int32_t GetDurationEvent(uint32_t animSet, uint32_t node, uint32_t trackUserData, uint32_t eventIndex,
                             float& outStart, float& outLength) const;
    // That event's start times the clip duration (anim set 0), from the same
    // (first) matching track as GetDurationEvent; 0 when none matches.
    float GetDurationEventTime(uint32_t node, uint32_t trackUserData, uint32_t eventIndex) const;

    // The node's clip (anim set 0) sampled at `time` seconds, the joint's
    // pose in the character's space (identity root; channels the clip does
    // not animate take the rig's bind pose). mirror 1 mirrors it
    // (MirrorSample). 1 when sampled; 0, outputs untouched, without a clip,
    // an unknown joint or memory for the sample.
    int32_t SampleJointPoseAtTime(uint32_t node, const char* joint, float time, int32_t mirror,
                                  QMP::Vector3& outPosition, QMP::Quat& outOrientation, float& outTime) const;
    // The root motion of the node's clip from time t0 to t1: the position
    // change in the frame of the attitude at t0, the attitude change, and
    // t1 - t0. mirror 1 negates the position change's x and the whole
    // attitude change. 1 when sampled; 0, outputs untouched, without a clip
    // or a trajectory.
    int32_t SampleTrajectoryDeltaBetweenTimes(uint32_t node, float t0, float t1, int32_t mirror,
                                              QMP::Vector3& outPositionDelta, QMP::Quat& outAttitudeDelta,
                                              float& outTimeDelta) const;
    // Sample `entry` with the joint's pose at an event's start (start x clip
    // duration). 1 when written; 0, entry untouched, for an entry out of
    // range, no matching event or a failed sample.
    int32_t CacheJointPoseAtEvent(uint32_t entry, uint32_t node, const char* joint, uint32_t trackUserData,
                                  uint32_t eventIndex, int32_t mirror);
    // Sample `entry` with the root motion between two events' starts.
    int32_t CacheTrajectoryDeltaBetweenEvents(uint32_t entry, uint32_t node, uint32_t userData0, uint32_t event0,
                                              uint32_t userData1, uint32_t event1, int32_t mirror);

    // Joint samples, written by the derived class (OnInitialise); an index
    // out of range reads a zero sample.
    JointSample* GetJointSample(uint32_t index);
    const QMP::Vector3& GetCachedJointPosition(uint32_t index) const;
    const QMP::Quat& GetCachedJointOrientation(uint32_t index) const;
    float GetCachedJointSampleTime(uint32_t index) const;
    // A mirrored sample: x of the position and all four components of the
    // orientation negated.
    static void MirrorSample(QMP::Vector3& position, QMP::Quat& orientation);

    // The definition's message (request) name, "Unknown" without a table.
    const char* GetMessageName(uint32_t message) const;
    const char* GetNodeName(uint32_t node) const;
    virtual const char* GetFlagName(uint32_t flag) const;
    virtual const char* GetEventTrackName(uint32_t index) const;

    virtual uint32_t GetNumNodeFlagSets() const = 0;
    virtual uint32_t GetNumJointSamples() const = 0;
    virtual uint32_t GetNumFlags() const = 0;

    const KR::NetworkDef* GetNetworkDef() const { return m_networkDef; }
    // The definition's node count (0 before Initialise).
    uint32_t GetNodeCount() const;
    bool IsInitialised() const { return m_flagSets != nullptr || m_jointSamples != nullptr; }

protected:
    virtual void OnInitialise() = 0;
    virtual void OnRelease() = 0;

private:
    NodeFlagSet* m_flagSets = nullptr;
    JointSample* m_jointSamples = nullptr;
    const KR::NetworkDef* m_networkDef = nullptr;
    uint32_t m_numFlagSets = 0;
    uint32_t m_numJointSamples = 0;
};
