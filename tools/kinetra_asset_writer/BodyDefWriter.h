#pragma once

// Packs the behaviour body definition (asset type 9) in the layout the
// behaviour runtime locates in place: a 68-byte header, the limb offset
// table, then per limb its 464-byte record followed by its tables and name.
// Header offsets count from the asset's start, a limb's own offsets from the
// limb record's start. Every part is 16-aligned and no two share a byte.

#include "AssetWriter.h"
#include "PhysicsRigWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace KinetraTools {

using Quat4 = std::array<float, 4>; // x, y, z, w

enum BodyLimbType : int32_t
{
    kBodyLimbArm = 0,
    kBodyLimbLeg = 1,
    kBodyLimbSpine = 2,
    kBodyLimbHead = 3,
};

struct BodyLimbDesc
{
    std::string name;
    int32_t type = kBodyLimbSpine;
    uint32_t rootIndex = 0; // physics rig part indices
    uint32_t endIndex = 0;
    uint32_t baseIndex = 0;
    int32_t midIndex = 0; // below 1: none
    uint32_t partsBeforeBase = 0;
    bool isRootLimb = false;
    bool pushesPartBeforeEnd = false;
    Matrix endOffset = kIdentityMatrix;  // end frame in the end part
    Matrix rootOffset = kIdentityMatrix; // root frame in the root part
    float side = 0.0f;
    uint32_t totalNumParts = 0; // 0: the chain's part count
    std::vector<uint32_t> partIndices;
    std::vector<uint32_t> jointIndices;
    float ikScalarA = 0.0f;
    float ikScalarB = 0.0f;
    // Per joint (each list empty or one entry per joint; empty lists are
    // written as 0 flags, 1 values, identities and zero axes).
    std::vector<uint8_t> ikJointFlags;
    std::vector<float> ikJointValues1;
    std::vector<float> ikJointValues2;
    std::vector<Quat4> defaultPose;
    std::vector<Quat4> negativePose;
    std::vector<Quat4> positivePose;
    std::vector<std::array<float, 4>> coupledLimitAxes;
    float coupledLimitStiffness = 0.0f;
    float coupledLimitLimit = 0.0f;
    bool coupledLimitEnabled = false;
    // The biped network's reference values.
    Matrix referenceEndTransform = kIdentityMatrix;
    Matrix defaultEndTransform = kIdentityMatrix;
    float referenceLength = 0.0f;
    Quat4 reachFrameRotation{0, 0, 0, 1};
    std::array<float, 3> reachFramePosition{};
    float reachAngle = 0.0f;
    float reachDistance = 0.0f;
};

struct BodyDefDesc
{
    uint32_t firstObjectID = 0;
    uint32_t physicsRigID = 0;
    uint32_t rootLimbIndex = 0;
    uint32_t numArms = 0, numHeads = 0, numLegs = 0, numSpines = 0;
    float sizeA = 1.0f, sizeB = 1.0f, sizeC = 1.0f;
    std::array<float, 4> bodyLengths{};
    // The default pose, one position-and-quaternion channel per rig
    // channel; empty writes none (unless the channel count below is set).
    std::vector<Transform> defaultPose;
    // Without a default pose: that many channels of a made-up one
    // (identity rotations, channel c at 0.1 c up); 0 writes none.
    uint32_t defaultPoseChannels = 0;
    std::vector<BodyLimbDesc> limbs;
};

// The caller has checked the description (counts, per-joint list lengths).
Bytes writeBodyDef(const BodyDefDesc& desc);

} // namespace KinetraTools
