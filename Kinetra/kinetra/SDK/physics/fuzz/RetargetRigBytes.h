#pragma once

// A compact byte form of a pair of rigs with retarget mappings, shared by the
// fuzz target and its seed writer. Per rig: a joint count byte (at most 32),
// a scale byte, then five bytes per joint: parent + 1, map index + 1, chain
// limit + 1 (signed bytes), a flag byte (bit 0 chain flag, bit 1 limits,
// bit 2 rotation only, bits 3-7 negate flags 0-4) and a bias byte
// ((b - 128) / 64).

#include "QMRU/IKRecords.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace RetargetRigBytes {

struct Rig
{
    std::vector<int32_t> parents, mapIndex, chainLimit;
    std::vector<QMRU::FKRetarget::JointInfo> joints;
    float scale = 1.0f;
};

// Reads one rig; false when the bytes run out.
inline bool read(const uint8_t*& data, size_t& size, Rig& out)
{
    if (size < 2)
        return false;
    const uint32_t count = data[0] % 33u;
    out.scale = static_cast<float>(static_cast<int8_t>(data[1])) / 16.0f;
    data += 2;
    size -= 2;
    if (size < count * 5u)
        return false;
    for (uint32_t j = 0; j < count; ++j, data += 5, size -= 5)
    {
        out.parents.push_back(static_cast<int8_t>(data[0]) - 1);
        out.mapIndex.push_back(static_cast<int8_t>(data[1]) - 1);
        out.chainLimit.push_back(static_cast<int8_t>(data[2]) - 1);
        QMRU::FKRetarget::JointInfo info = QMRU::FKRetarget::JointInfo::neutral();
        info.flags = data[3] & 1u;
        info.hasLimits = (data[3] >> 1) & 1u;
        info.rotationOnly = (data[3] >> 2) & 1u;
        info.negateFlags = data[3] >> 3;
        info.chainBias = (static_cast<float>(data[4]) - 128.0f) / 64.0f;
        info.scaleA = 1.0f + static_cast<float>(data[4] & 3u);
        info.limitUpper = {0.1f, 0.2f, static_cast<float>(data[4] & 1u) * 0.1f};
        info.limitLower = {-0.1f, 0.0f, 0.0f};
        out.joints.push_back(info);
    }
    return true;
}

inline void write(std::vector<uint8_t>& out, const std::vector<int>& parents, const std::vector<int>& maps,
                  uint8_t flags)
{
    out.push_back(static_cast<uint8_t>(parents.size()));
    out.push_back(16); // scale 1
    for (size_t j = 0; j < parents.size(); ++j)
    {
        out.push_back(static_cast<uint8_t>(parents[j] + 1));
        out.push_back(static_cast<uint8_t>(maps[j] + 1));
        out.push_back(static_cast<uint8_t>(j + 1));
        out.push_back(j + 1 == parents.size() ? flags : 0);
        out.push_back(128);
    }
}

} // namespace RetargetRigBytes
