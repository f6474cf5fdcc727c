#include "AnimNetworkCache.h"

#include "KR/AnimSource.h"
#include "KR/AttribDataDefinitions.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/EventTrack.h"
#include "KR/Manager.h"
#include "KR/NetworkDef.h"
#include "QMP/Memory.h"

#include <cstring>
#include <new>

namespace {

const uint8_t kNoFlags[AnimNetworkCache::kFlagSetBytes] = {};
const AnimNetworkCache::JointSample kNoSample{};

const KR::AttribDataSourceAnim* SourceAnim(const KR::NetworkDef* def, uint32_t node, uint32_t animSet)
{
    if (!def || node >= def->getNumNodeDefs() || animSet >= def->getNumAnimSets())
        return nullptr;
    const KR::NodeDef* nodeDef = def->getNodeDef(static_cast<uint16_t>(node));
    const KR::AttribData* attrib =
        nodeDef ? nodeDef->getAttribData(KR::ATTRIB_SEMANTIC_SOURCE_ANIM, static_cast<uint16_t>(animSet)) : nullptr;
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

void AnimNetworkCache::Initialise(const KR::NetworkDef* networkDef)
{
    if (IsInitialised())
        Release();
    m_networkDef = networkDef;
    const uint32_t samples = GetNumJointSamples();
    const uint32_t sets = GetNumNodeFlagSets();
    if (samples > 0) {
        void* block = QMP::Memory::allocateCounted(sizeof(JointSample) * samples, alignof(JointSample));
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
    const bool wasInitialised = m_flagSets || m_jointSamples || m_networkDef;
    m_flagSets = nullptr;
    m_jointSamples = nullptr;
    m_numFlagSets = 0;
    m_numJointSamples = 0;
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
    m_flagSets[node].bytes[flag / 8] |= static_cast<uint8_t>(1u << (flag % 8));
    return true;
}

bool AnimNetworkCache::SetNodeFlags(uint32_t node, const uint32_t words[8])
{
    if (node >= m_numFlagSets || !m_flagSets)
        return false;
    for (uint32_t w = 0; w < 8; ++w)
        for (uint32_t b = 0; b < 4; ++b)
            m_flagSets[node].bytes[4 * w + b] |= static_cast<uint8_t>(words[w] >> (8 * b));
    return true;
}

const uint8_t* AnimNetworkCache::GetNodeFlags(uint32_t node) const
{
    if (node >= m_numFlagSets || !m_flagSets)
        return kNoFlags;
    return m_flagSets[node].bytes;
}

float AnimNetworkCache::GetNodeClipDuration(uint32_t node) const
{
    const KR::AttribDataSourceAnim* anim = SourceAnim(m_networkDef, node, 0);
    if (!anim)
        return 0.0f;
    return anim->m_source ? anim->m_source->m_duration : anim->m_sourceDuration;
}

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

float AnimNetworkCache::GetDurationEventTime(uint32_t node, uint32_t trackUserData, uint32_t eventIndex) const
{
    float start = 0.0f;
    float length = 0.0f;
    if (!GetDurationEvent(0, node, trackUserData, eventIndex, start, length))
        return 0.0f;
    return start * GetNodeClipDuration(node);
}

AnimNetworkCache::JointSample* AnimNetworkCache::GetJointSample(uint32_t index)
{
    return index < m_numJointSamples ? m_jointSamples + index : nullptr;
}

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

const char* AnimNetworkCache::GetMessageName(uint32_t message) const
{
    if (!m_networkDef || !m_networkDef->m_messageNames.get())
        return "Unknown";
    const char* name = m_networkDef->getMessageNameFromMessageID(message);
    return name ? name : "Unknown";
}

const char* AnimNetworkCache::GetNodeName(uint32_t node) const
{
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
