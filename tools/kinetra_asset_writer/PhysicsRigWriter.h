#pragma once

// Packs the physics layer's assets: the physics rig definition (asset type
// 6) and the anim-to-physics map attribute (type 47), in the layouts the
// runtime locates in place (offsets from the asset's start, or from the
// owning record where the layout says so).

#include "AssetWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace KinetraTools {

using Matrix = std::array<float, 16>; // rows X, Y, Z (fourth float 0), translation

inline constexpr Matrix kIdentityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct PhysicsPartDesc
{
    std::string name;
    uint32_t shapes = 0; // empty shape records in the first shape list
};

struct PhysicsJointDesc
{
    uint32_t kind = 0; // 0 limited (limits stored), 1 other
    int32_t parentPart = 0;
    int32_t childPart = 1;
    Matrix parentFrame = kIdentityMatrix;
    Matrix childFrame = kIdentityMatrix;
    // First swing, second swing, lower twist, upper twist (radians; kind 0).
    std::array<float, 4> limits{};
};

struct PhysicsRigDefDesc
{
    Matrix rootOffset = kIdentityMatrix;
    int32_t rootPart = 0;
    std::vector<PhysicsPartDesc> parts;
    std::vector<PhysicsJointDesc> joints;
    std::vector<int32_t> trajectoryParts;
    uint32_t materials = 0;   // empty material records
    uint32_t tableRecords = 0; // empty records of the physics kit's table
};

// Every joint record carries one 16-byte block of physics-kit data that its
// offset at 172 leads to (relative to the record); shapes lead to their
// part's name. Records are 16-aligned.
Bytes writePhysicsRigDef(const PhysicsRigDefDesc& desc);

// The map attribute: header, map record at 32, the part-to-channel and
// channel-to-part tables, then (when `weights` is not empty) the embedded
// float-array attribute, 16-aligned.
Bytes writeAnimToPhysicsMapAttrib(const std::vector<int32_t>& partToChannel,
                                  const std::vector<int32_t>& channelToPart, const std::vector<float>& weights);

} // namespace KinetraTools
