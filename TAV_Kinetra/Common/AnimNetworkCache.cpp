/*
 * Holds sampled joint poses and per-node flag bits for one animation network, and answers queries
 * about its clips, events and names. Initialise sizes both arrays from the count methods; Release
 * frees them and has to come before destruction. The Cache methods turn an event's start into a
 * clip time, sample the animation or its trajectory there, and store the result in a numbered
 * entry that the GetCached methods read back. Lookups that fail return zero, null or a neutral
 * default.
 */
#include "AnimNetworkCache.h"

#include "KR/AnimRigDef.h"
#include "KR/AnimSource.h"
#include "KR/AttribDataDefinitions.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/EventTrack.h"
#include "KR/Manager.h"
#include "KR/NetworkDef.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/Memory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

const uint8_t kNoFlags[AnimNetworkCache::kFlagSetBytes] = {};
const AnimNetworkCache::JointSample kNoSample{};

// Finds a node's source animation in one anim set, or null when an index is out of range or the
// attribute is absent or of another type.
const KR::AttribDataSourceAnim* SourceAnim(const KR::NetworkDef* def, uint32_t node, uint32_t animSet)
{
    // Ids are checked at full width before the casts below; otherwise 0x10002 would narrow to 2
    // and pick another node.
    if (!def || node >= def->getNumNodeDefs() || animSet >= def->getNumAnimSets())
        return nullptr;
    const KR::NodeDef* nodeDef = def->getNodeDef(static_cast<uint16_t>(node));
    const KR::AttribData* attrib =
        nodeDef ? nodeDef->getAttribData(KR::ATTRIB_SEMANTIC_SOURCE_ANIM, static_cast<uint16_t>(animSet)) : nullptr;
    // The type id is what makes the downcast valid; the semantic alone is not relied on.
    if (!attrib || attrib->m_typeID != KR::ATTRIB_TYPE_SOURCE_ANIM)
        return nullptr;
    return static_cast<const KR::AttribDataSourceAnim*>(attrib);
}

// The first of the node's duration-event tracks in the anim set whose user
// data matches; null when none does.
const KR::EventTrackDefDuration* FindDurationTrack(const KR::NetworkDef* def, uint32_t node, uint32_t animSet,
                                                   uint32_t userData)
{
    if (!def || node >= def->getNumNodeDefs() || animSet >= def->getNumAnimSets())
        return nullptr;
    const KR::NodeDef* nodeDef = def->getNodeDef(static_cast<uint16_t>(node));
    const KR::AttribData* attrib = nodeDef ? nodeDef->getAttribData(KR::ATTRIB_SEMANTIC_SOURCE_EVENT_TRACKS,
                                                                    static_cast<uint16_t>(animSet))
                                           : nullptr;
    if (!attrib || attrib->m_typeID != KR::ATTRIB_TYPE_SOURCE_EVENT_TRACKS)
        return nullptr;
    uint32_t count = 0;
    // Lists: discrete, curve, duration.
    const uint32_t* ids = KR::getSourceEventTrackIDs(attrib, 2, &count);
    for (uint32_t i = 0; ids && i < count; ++i) {
        const auto* track = static_cast<const KR::EventTrackDefDuration*>(
            KR::Manager::findObjectByID(ids[i], KR::kAssetTypeEventTrackDuration));
        // An id that resolves to no loaded track is skipped and the search goes on.
        if (track && track->m_userData == userData)
            return track;
    }
    return nullptr;
}

} // namespace

AnimNetworkCache::~AnimNetworkCache()
{
    // The derived class's teardown cannot run from here; the owner calls
    // Release first. What is left is given back without it.
    QMP::Memory::freeCounted(m_flagSets);
    QMP::Memory::freeCounted(m_jointSamples);
}

// Can be called again to switch networks: the old arrays go first, then new ones are built for the
// given definition.
void AnimNetworkCache::Initialise(const KR::NetworkDef* networkDef)
{
    if (IsInitialised())
        Release();
    // Stored before the counts are asked for, so the count methods and OnInitialise run with the
    // new network in place.
    m_networkDef = networkDef;
    const uint32_t samples = GetNumJointSamples();
    const uint32_t sets = GetNumNodeFlagSets();
    if (samples > 0) {
        void* block = QMP::Memory::allocateCounted(sizeof(JointSample) * samples, alignof(JointSample));
        // Pointer and count are set together. If the allocation fails the count isn't raised, so
        // the entry checks turn callers away instead of reaching a null array.
        if (block) {
            m_jointSamples = static_cast<JointSample*>(block);
            for (uint32_t i = 0; i < samples; ++i)
                new (m_jointSamples + i) JointSample();
            m_numJointSamples = samples;
        }
    }
    if (sets > 0) {
        void* block = QMP::Memory::allocateCounted(sizeof(NodeFlagSet) * sets, 16);
        if (block) {
            // The setters only ever add bits, so a set has to start out cleared.
            std::memset(block, 0, sizeof(NodeFlagSet) * sets);
            m_flagSets = static_cast<NodeFlagSet*>(block);
            m_numFlagSets = sets;
        }
    }
    OnInitialise();
}

void AnimNetworkCache::Release()
{
    QMP::Memory::freeCounted(m_flagSets);
    QMP::Memory::freeCounted(m_jointSamples);
    // Worked out before the members are reset, so OnRelease is skipped when there was nothing to
    // release.
    const bool wasInitialised = m_flagSets || m_jointSamples || m_networkDef;
    m_flagSets = nullptr;
    m_jointSamples = nullptr;
    m_numFlagSets = 0;
    m_numJointSamples = 0;
    // OnRelease runs with the arrays already gone but the network definition still readable, which
    // is why that pointer is cleared last.
    if (wasInitialised)
        OnRelease();
    m_networkDef = nullptr;
}

bool AnimNetworkCache::SetNodeFlag(uint32_t flag, uint32_t node)
{
    // An unresolved node id (0xFFFF) or any id past the sets must never
    // index the array.
    if (flag >= kFlagSetBytes * 8 || node >= m_numFlagSets || !m_flagSets)
        return false;
    // Flag 10 lands in byte 1 as bit 2, mask 0x04. Other bits in the byte are kept.
    m_flagSets[node].bytes[flag / 8] |= static_cast<uint8_t>(1u << (flag % 8));
    return true;
}

// Merges 256 flags into the node's set in one call; bits already set stay set.
bool AnimNetworkCache::SetNodeFlags(uint32_t node, const uint32_t words[8])
{
    if (node >= m_numFlagSets || !m_flagSets)
        return false;
    for (uint32_t w = 0; w < 8; ++w)
        for (uint32_t b = 0; b < 4; ++b)
            m_flagSets[node].bytes[4 * w + b] |= static_cast<uint8_t>(words[w] >> (8 * b));
    // Least significant byte first, whatever the machine's byte order. Bit 0 of words[1] goes to
    // byte 4, which is flag 32 in SetNodeFlag's numbering.
    return true;
}

// The pointer refers to the live set, so it must not be kept across Release or a new Initialise.
const uint8_t* AnimNetworkCache::GetNodeFlags(uint32_t node) const
{
    if (node >= m_numFlagSets || !m_flagSets)
        return kNoFlags;
    return m_flagSets[node].bytes;
}

// Looks at anim set 0 only. The loaded source's own duration wins; the one stored in the attribute
// serves when no source is present.
float AnimNetworkCache::GetNodeClipDuration(uint32_t node) const
{
    const KR::AttribDataSourceAnim* anim = SourceAnim(m_networkDef, node, 0);
    if (!anim)
        return 0.0f;
    return anim->m_source ? anim->m_source->m_duration : anim->m_sourceDuration;
}

// Gives start and length as stored, as fractions of the clip rather than times. The outputs are
// written only when 1 is returned.
int32_t AnimNetworkCache::GetDurationEvent(uint32_t animSet, uint32_t node, uint32_t trackUserData,
                                           uint32_t eventIndex, float& outStart, float& outLength) const
{
    const KR::EventTrackDefDuration* track = FindDurationTrack(m_networkDef, node, animSet, trackUserData);
    if (!track || eventIndex >= track->m_numEvents)
        return 0;
    const KR::EventDefDuration& event = track->getEvents()[eventIndex];
    outStart = event.m_startTime;
    outLength = event.m_duration;
    return 1;
}

// A start of 0.25 in a clip of duration 2 gives 0.5. A result of 0 can mean a missing event as
// well as one at the very start.
float AnimNetworkCache::GetDurationEventTime(uint32_t node, uint32_t trackUserData, uint32_t eventIndex) const
{
    float start = 0.0f;
    float length = 0.0f;
    if (!GetDurationEvent(0, node, trackUserData, eventIndex, start, length))
        return 0.0f;
    return start * GetNodeClipDuration(node);
}

// Samples the whole rig at the given time, chains the local transforms from the root down and
// returns the one joint asked for. The outputs stay untouched when 0 is returned.
int32_t AnimNetworkCache::SampleJointPoseAtTime(uint32_t node, const char* joint, float time, int32_t mirror,
                                                QMP::Vector3& outPosition, QMP::Quat& outOrientation,
                                                float& outTime) const
{
    const KR::AttribDataSourceAnim* anim = SourceAnim(m_networkDef, node, 0);
    const KR::AnimRigDef* rig = m_networkDef ? m_networkDef->getRig(0) : nullptr;
    if (!anim || !anim->m_source || !anim->m_rigToAnimMap || !rig || !joint)
        return 0;
    const uint32_t bone = rig->getBoneIndexFromName(joint);
    const uint32_t bones = rig->getNumBones();
    if (bone >= bones)
        return 0;

    // Scratch for the two pose buffers: a fast heap over one block, freed
    // whole afterwards.
    constexpr uint32_t kScratchBytes = 0x80000;
    void* scratch = QMP::Memory::allocateCounted(kScratchBytes, 16);
    if (!scratch)
        return 0;
    QMP::FastHeapAllocator allocator(scratch, kScratchBytes);
    const QMP::Memory::Requirements requirements = QMP::DataBuffer::getPosQuatMemoryRequirements(bones);
    QMP::DataBuffer* local = QMP::DataBuffer::createPosQuat(allocator, requirements, bones);
    QMP::DataBuffer* world = QMP::DataBuffer::createPosQuat(allocator, requirements, bones);
    int32_t sampled = 0;
    if (local && world) {
        // The sampler shares the scratch heap with the two buffers, so the block has to cover its
        // working memory too.
        anim->m_source->sampleTransforms(time, rig, anim->m_rigToAnimMap, 0, nullptr, local, &allocator);
        const KR::AttribDataTransformBuffer* bindAttrib = rig->getBindPose();
        const QMP::DataBuffer* bind = bindAttrib ? bindAttrib->m_transformBuffer.get() : nullptr;
        const uint32_t channels = std::min(bones, local->getLength());
        for (uint32_t b = 0; b < channels; ++b) {
            QMP::Vector3 position = *local->getPosQuatChannelPos(b);
            QMP::Quat orientation = *local->getPosQuatChannelQuat(b);
            // Channels the animation doesn't drive take the bind pose, so that their children
            // still hang from a sensible parent.
            if (!local->isChannelUsed(b) && bind && b < bind->getLength()) {
                position = *bind->getPosQuatChannelPos(b);
                orientation = *bind->getPosQuatChannelQuat(b);
            }
            const int32_t parent = rig->getParentBoneIndex(b);
            // Parents come before their children: one forward pass.
            if (parent >= 0 && static_cast<uint32_t>(parent) < b) {
                const QMP::Quat& parentOrientation = *world->getPosQuatChannelQuat(static_cast<uint32_t>(parent));
                position = *world->getPosQuatChannelPos(static_cast<uint32_t>(parent)) +
                           parentOrientation.rotateVector(position);
                orientation = parentOrientation * orientation;
            }
            *world->getPosQuatChannelPos(b) = position;
            *world->getPosQuatChannelQuat(b) = orientation;
        }
        if (bone < channels) {
            outPosition = *world->getPosQuatChannelPos(bone);
            outOrientation = *world->getPosQuatChannelQuat(bone);
            outTime = time;
            if (mirror == 1)
                MirrorSample(outPosition, outOrientation);
            sampled = 1;
        }
    }
    // Both pose buffers live in this block, so the results have been copied out by now.
    QMP::Memory::freeCounted(scratch);
    return sampled;
}

// Gives the movement from t0 to t1 as seen from the trajectory's frame at t0. Times are used as
// passed, so t1 before t0 yields a negative time delta.
int32_t AnimNetworkCache::SampleTrajectoryDeltaBetweenTimes(uint32_t node, float t0, float t1, int32_t mirror,
                                                            QMP::Vector3& outPositionDelta,
                                                            QMP::Quat& outAttitudeDelta, float& outTimeDelta) const
{
    const KR::AttribDataSourceAnim* anim = SourceAnim(m_networkDef, node, 0);
    if (!anim || !anim->m_trajectory || !anim->m_trajectory->getSampleFn())
        return 0;
    QMP::Quat attitude0, attitude1;
    QMP::Vector3 position0, position1;
    anim->m_trajectory->sample(t0, &attitude0, &position0);
    anim->m_trajectory->sample(t1, &attitude1, &position1);
    // The conjugate equals the inverse only for unit quaternions. Facing 90 degrees about z at t0,
    // a move of (0,1,0) comes out as (1,0,0).
    const QMP::Quat inverse0 = attitude0.conjugate();
    outPositionDelta = inverse0.rotateVector(position1 - position0);
    outAttitudeDelta = inverse0 * attitude1;
    outTimeDelta = t1 - t0;
    if (mirror == 1)
        MirrorSample(outPositionDelta, outAttitudeDelta);
    return 1;
}

// Samples straight into the entry. When any step fails, the entry keeps what it held before, so
// the return value has to be checked to know whether it is fresh.
int32_t AnimNetworkCache::CacheJointPoseAtEvent(uint32_t entry, uint32_t node, const char* joint,
                                                uint32_t trackUserData, uint32_t eventIndex, int32_t mirror)
{
    float start = 0.0f, length = 0.0f;
    if (entry >= m_numJointSamples || !GetDurationEvent(0, node, trackUserData, eventIndex, start, length))
        return 0;
    JointSample& sample = m_jointSamples[entry];
    return SampleJointPoseAtTime(node, joint, start * GetNodeClipDuration(node), mirror, sample.position,
                                 sample.orientation, sample.time);
}

// Uses the same entries as the joint poses, but here position and orientation are deltas and time
// is the span between the events. Starts of 0.2 and 0.7 in a clip of duration 2 sample at 0.4 and
// 1.4 and store 1.0.
int32_t AnimNetworkCache::CacheTrajectoryDeltaBetweenEvents(uint32_t entry, uint32_t node, uint32_t userData0,
                                                            uint32_t event0, uint32_t userData1, uint32_t event1,
                                                            int32_t mirror)
{
    float start0 = 0.0f, start1 = 0.0f, length = 0.0f;
    if (entry >= m_numJointSamples || !GetDurationEvent(0, node, userData0, event0, start0, length) ||
        !GetDurationEvent(0, node, userData1, event1, start1, length))
        return 0;
    const float duration = GetNodeClipDuration(node);
    JointSample& sample = m_jointSamples[entry];
    return SampleTrajectoryDeltaBetweenTimes(node, start0 * duration, start1 * duration, mirror, sample.position,
                                             sample.orientation, sample.time);
}

AnimNetworkCache::JointSample* AnimNetworkCache::GetJointSample(uint32_t index)
{
    return index < m_numJointSamples ? m_jointSamples + index : nullptr;
}

// An index out of range yields the shared default sample. A reference to a real entry is good
// until the arrays are released, and later Cache calls change what it shows.
const QMP::Vector3& AnimNetworkCache::GetCachedJointPosition(uint32_t index) const
{
    return index < m_numJointSamples ? m_jointSamples[index].position : kNoSample.position;
}

const QMP::Quat& AnimNetworkCache::GetCachedJointOrientation(uint32_t index) const
{
    return index < m_numJointSamples ? m_jointSamples[index].orientation : kNoSample.orientation;
}

float AnimNetworkCache::GetCachedJointSampleTime(uint32_t index) const
{
    return index < m_numJointSamples ? m_jointSamples[index].time : 0.0f;
}

void AnimNetworkCache::MirrorSample(QMP::Vector3& position, QMP::Quat& orientation)
{
    position.x = -position.x;
    orientation.x = -orientation.x;
    orientation.y = -orientation.y;
    orientation.z = -orientation.z;
    orientation.w = -orientation.w;
}

// Gives printable text in every case, unlike GetNodeName, which returns null when there is no
// network.
const char* AnimNetworkCache::GetMessageName(uint32_t message) const
{
    if (!m_networkDef || !m_networkDef->m_messageNames.get())
        return "Unknown";
    const char* name = m_networkDef->getMessageNameFromMessageID(message);
    return name ? name : "Unknown";
}

const char* AnimNetworkCache::GetNodeName(uint32_t node) const
{
    // Rejects ids wider than 16 bits, since 0x10000 would narrow to node 0.
    if (!m_networkDef || node > 0xFFFFu)
        return nullptr;
    return m_networkDef->getNodeNameFromNodeID(static_cast<uint16_t>(node));
}

const char* AnimNetworkCache::GetFlagName(uint32_t) const
{
    return "NotSet";
}

const char* AnimNetworkCache::GetEventTrackName(uint32_t) const
{
    return "NotSet";
}

uint32_t AnimNetworkCache::GetNodeCount() const
{
    return m_networkDef ? m_networkDef->getNumNodeDefs() : 0;
}
