#pragma once

// Valid stored IK node attributes (header included), for the IK attribute
// fuzz target's seeds. The first byte of a fuzz input picks the kind.

#include "IKNodes/NodeGunAim.h"
#include "IKNodes/NodeHeadLook.h"
#include "IKNodes/NodeUnevenTerrain.h"
#include "QMRU/IKRecords.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace IKAttribBytes {

enum Kind : uint8_t
{
    kHeadLookChain = 0,
    kGunAimChain = 1,
    kJointLimits = 2,
    kUnevenTerrainChain = 3,
    kUnevenTerrainPredictionDef = 4,
    kNumKinds = 5,
};

// A fixed part of `fixedSize` bytes holding the record offset at
// `offsetField`, the point-at record at `record` and `entries` joint records.
inline std::vector<uint8_t> pointIKChain(uint16_t type, uint32_t fixedSize, uint32_t offsetField, uint32_t record,
                                         uint32_t countField, uint32_t count, uint32_t entries)
{
    std::vector<uint8_t> bytes(record + 48 + entries * sizeof(QMRU::IKJointParams), 0);
    (void)fixedSize;
    std::memcpy(bytes.data(), &type, 2);
    std::memcpy(bytes.data() + offsetField, &record, 4);
    std::memcpy(bytes.data() + countField, &count, 4);
    const float pointing[4] = {0, 0, 1, 0};
    std::memcpy(bytes.data() + record, pointing, 16);
    const uint32_t arrayOffset = 48;
    std::memcpy(bytes.data() + record + 40, &arrayOffset, 4);
    for (uint32_t i = 0; i < entries; ++i)
    {
        QMRU::IKJointParams joint{};
        joint.setDefaults();
        std::memcpy(bytes.data() + record + 48 + i * sizeof(joint), &joint, sizeof(joint));
    }
    return bytes;
}

inline std::vector<uint8_t> headLookChain(uint32_t joints)
{
    return pointIKChain(KR::AttribDataHeadLookChain::kTypeID, 48, 44, 48, 40, joints, joints + 1);
}

inline std::vector<uint8_t> gunAimChain(uint32_t joints)
{
    return pointIKChain(KR::AttribDataGunAimIKChain::kTypeID, 144, 128, 144, 124, joints, joints + 2);
}

inline std::vector<uint8_t> jointLimits(uint32_t count, uint32_t limited)
{
    const uint32_t table = 32;
    const uint32_t record = (table + 4 * count + 15) & ~15u;
    std::vector<uint8_t> bytes(record + sizeof(QMRU::JointLimits::Params), 0);
    const uint16_t type = KR::AttribDataJointLimits::kTypeID;
    std::memcpy(bytes.data(), &type, 2);
    std::memcpy(bytes.data() + 16, &count, 4);
    std::memcpy(bytes.data() + 20, &table, 4);
    std::memcpy(bytes.data() + table + 4 * limited, &record, 4);
    const QMRU::JointLimits::Params limit{};
    std::memcpy(bytes.data() + record, &limit, sizeof(limit));
    return bytes;
}

// An uneven-terrain chain of `legs` legs with two foot joints each.
inline std::vector<uint8_t> unevenTerrainChain(uint32_t legs)
{
    KR::AttribDataUnevenTerrainChain chain{};
    chain.m_typeID = KR::AttribDataUnevenTerrainChain::kTypeID;
    chain.m_numLegs = legs;
    chain.m_legsOffset = 80;
    for (uint32_t l = 0; l < legs; ++l)
        chain.m_legs[l].m_numFootJoints = 2;
    std::vector<uint8_t> bytes(80 + 48 * legs);
    std::memcpy(bytes.data(), &chain, bytes.size());
    return bytes;
}

// An uneven-terrain prediction definition with the track IDs 1 and 2.
inline std::vector<uint8_t> unevenTerrainPredictionDef()
{
    KR::AttribDataUnevenTerrainPredictionDef def{};
    def.m_typeID = KR::AttribDataUnevenTerrainPredictionDef::kTypeID;
    def.m_maxGradient = 1.0f;
    def.m_lateralRatio = 0.5f;
    def.m_minLandingDistance = 0.05f;
    const uint64_t offset = KR::AttribDataUnevenTerrainPredictionDef::kTrackIDsOffset;
    std::memcpy(&def.m_trackIDs, &offset, sizeof(offset));
    def.m_trackIDStorage[0] = 1;
    def.m_trackIDStorage[1] = 2;
    std::vector<uint8_t> bytes(sizeof(def));
    std::memcpy(bytes.data(), &def, sizeof(def));
    return bytes;
}

} // namespace IKAttribBytes
