#pragma once

// The parts of a "qsa" clip that its channel decoders read: the constant
// block, the time sections with their bit-packed records, the per-call
// sampling context, and the six decoders (constant, sampled and spline
// positions and rotations) that write a section's channels into a pose.
//
// Every decoder walks its category's channel list four entries at a time and
// stops at the first group whose first entry is not below the map's used
// count, or after the list's channel count (the list's leading word). Entry n
// of a list is the category's channel n: its 9-byte quantisation record, its
// bit fields in every packed record and, for constant channels, its 6-byte
// value. A decoded entry is written to the rig channel the map's table gives
// for it; entries the table does not hold, or whose rig channel lies outside
// the output's padded length, are skipped.
//
// Number forms: a packed field of width b with range (min, max) is
// min + q (max - min) / (2^b - 1), and width 0 gives min; an 8-bit mean m of
// a range (lo, hi) is lo + m (hi - lo) / 255; a rotation mean is the vector
// m 2/255 - 1; a rotation is stored as the vector v = axis tan(angle / 4) and
// is the quaternion (2v, 1 - v.v) / (1 + v.v).

#include "QMP/OffsetPtr.h"
#include "QMP/Quat.h"

#include <cstdint>

namespace QMP {
struct DataBuffer;
}

namespace KR {

struct RigToAnimTableMap;

// The largest magnitude a clip's quantisation numbers may have (every range
// bound, mean range bound, constant block bound and the reference rotation):
// within it every step of every decoder stays a finite number, so a pose
// holds no NaN, whose bits no two compiled paths need agree on. Real clips
// are far inside it: rotation vectors lie within [-1, 1], tangents within a
// few radians, positions within metres to kilometres.
inline constexpr float kQSAMaxMagnitude = 1048576.0f; // 2^20

// True when each of `values[0 .. count)` is finite and within
// kQSAMaxMagnitude.
bool qsaValuesBounded(const float* values, uint64_t count);

// A component range: min x, y, z then max x, y, z.
struct QSAQuantRange
{
    float m_min[3];
    float m_max[3];
};
static_assert(sizeof(QSAQuantRange) == 24);

// Per channel of a category: bit widths, 8-bit means and range indices of x,
// y and z.
struct QSAChannelQuantInfo
{
    uint8_t m_bits[3];
    uint8_t m_mean[3];
    uint8_t m_rangeIndex[3];
};
static_assert(sizeof(QSAChannelQuantInfo) == 9);

// A channel list: its channel count, then the animation channel indices in
// groups of four (the last group padded).
struct QSAChannelList
{
    uint16_t m_numChannels;
    uint16_t m_entries[1];
};

// The clip's constant channels. Positions are 3 x u16 per channel from byte
// 0x60; rotations from the next multiple of 4 after them. A component is
// min + q (max - min) / 65535.
struct QSAConstantBlock
{
    float m_referenceRotation[4];
    uint16_t m_referenceChannel;
    uint8_t m_reserved18[6];
    uint16_t m_numPositions;
    uint16_t m_numRotations;
    float m_positionMin[3];
    float m_positionMax[3];
    float m_rotationMin[3];
    float m_rotationMax[3];
    QMP::OffsetPtr<uint16_t> m_positionData; // located only
    QMP::OffsetPtr<uint16_t> m_rotationData; // located only
    uint8_t m_reserved84[12];

    static constexpr uint32_t kDataStart = 0x60;

    static void decodePositions(const QSAConstantBlock* block, const RigToAnimTableMap* mapTable,
                                const QSAChannelList* list, QMP::DataBuffer* output);
    static void decodeRotations(const QSAConstantBlock* block, const RigToAnimTableMap* mapTable,
                                const QSAChannelList* list, QMP::DataBuffer* output);
};
static_assert(sizeof(QSAConstantBlock) == 0x60);

struct QSASectionInfo
{
    uint32_t m_firstFrame;
    uint32_t m_sectionSize;
};
static_assert(sizeof(QSASectionInfo) == 8);

struct QSASampleContext;

// A playback cache's steps for one animated category of a section (at least
// as many as the category's list has groups of four): refilled from the
// records by the decode when `refill`, else written from as they stand. With
// `advance` too (sampled categories only), the steps hold the frame pair just
// before the one to decode, whose second record is the new pair's first: only
// the new second record is read.
struct QSACachedSteps
{
    void* steps;
    bool refill;
    bool advance;
};

// One time section. Its data follows the 156-byte header in the order of the
// data pointers (each block at a multiple of 4 from the section's start); the
// pointers are set by locate and are 0 while the clip is dislocated or when
// their block is absent.
struct QSASection
{
    uint32_t m_reserved0;
    uint16_t m_firstFrame; // absolute
    uint16_t m_numFrames;  // frame records of the sampled channels
    uint16_t m_numSampledPositions;
    uint16_t m_numSampledRotations;
    uint16_t m_numKnots;
    uint16_t m_numSplinePositions;
    uint16_t m_numSplineRotations;
    uint16_t m_sampledPositionRecordSize;
    uint16_t m_sampledRotationRecordSize;
    uint16_t m_splinePositionRecordSize;
    uint16_t m_splineRotationSignRecordSize;
    uint16_t m_splineRotationKeyRecordSize;
    uint16_t m_splineRotationTangentRecordSize;
    uint16_t m_numSampledPositionRanges;
    uint16_t m_numSampledRotationRanges;
    uint16_t m_numSplinePositionRanges;
    uint16_t m_numSplineRotationKeyRanges;
    uint16_t m_numSplineRotationTangentRanges;
    float m_posMeanMin[3];
    float m_posMeanMax[3];
    float m_tangentMeanMin[3];
    float m_tangentMeanMax[3];

    QMP::OffsetPtr<QSAQuantRange> m_sampledPositionRanges;
    QMP::OffsetPtr<QSAChannelQuantInfo> m_sampledPositionInfos;
    QMP::OffsetPtr<uint8_t> m_sampledPositionRecords;
    QMP::OffsetPtr<QSAQuantRange> m_sampledRotationRanges;
    QMP::OffsetPtr<QSAChannelQuantInfo> m_sampledRotationInfos;
    QMP::OffsetPtr<uint8_t> m_sampledRotationRecords;
    QMP::OffsetPtr<uint16_t> m_knots;
    QMP::OffsetPtr<QSAQuantRange> m_splinePositionRanges;
    QMP::OffsetPtr<QSAChannelQuantInfo> m_splinePositionInfos;
    QMP::OffsetPtr<uint8_t> m_splinePositionRecords;
    QMP::OffsetPtr<QSAQuantRange> m_splineRotationKeyRanges;
    QMP::OffsetPtr<QSAChannelQuantInfo> m_splineRotationKeyInfos;
    QMP::OffsetPtr<uint8_t> m_splineRotationSignRecords;
    QMP::OffsetPtr<uint8_t> m_splineRotationKeyRecords;
    QMP::OffsetPtr<QSAQuantRange> m_splineRotationTangentRanges;
    QMP::OffsetPtr<QSAChannelQuantInfo> m_splineRotationTangentInfos;
    QMP::OffsetPtr<uint8_t> m_splineRotationTangentRecords;

    static constexpr uint32_t kDataStart = 0x9c;
    static constexpr uint32_t kNumDataPointers = 17;

    // Walks the header's counts and sizes from kDataStart and sets the data
    // pointers. False when a block or its bit fields would pass `available`
    // bytes (counted from the section's start), a width exceeds 17 bits, a
    // range index has no range, or the counts cannot be sampled (fewer than 2
    // frame records with sampled channels, fewer than 2 knots or knots that
    // do not rise with spline channels); nothing is trusted before it passes.
    bool locate(uint32_t available);
    // Clears the 17 data pointers.
    void dislocate();
    // True when every range and mean range of the located section is within
    // qsaValuesBounded.
    bool valuesBounded() const;
    QMP::OffsetPtr<uint8_t>* dataPointers() { return reinterpret_cast<QMP::OffsetPtr<uint8_t>*>(&m_sampledPositionRanges); }

    // The four animated categories' decoders, each through `cached` steps
    // when given (results the same bits either way).
    static void decodeSampledPositions(const QSASection* section, const RigToAnimTableMap* mapTable,
                                       const QSAChannelList* list, const QSASampleContext* context,
                                       QMP::DataBuffer* output, const QSACachedSteps* cached = nullptr);
    static void decodeSplinePositions(const QSASection* section, const RigToAnimTableMap* mapTable,
                                      const QSAChannelList* list, const QSASampleContext* context,
                                      QMP::DataBuffer* output, const QSACachedSteps* cached = nullptr);
    static void decodeSampledRotations(const QSASection* section, const RigToAnimTableMap* mapTable,
                                       const QSAChannelList* list, const QSASampleContext* context,
                                       QMP::DataBuffer* output, const QSACachedSteps* cached = nullptr);
    static void decodeSplineRotations(const QSASection* section, const RigToAnimTableMap* mapTable,
                                      const QSAChannelList* list, const QSASampleContext* context,
                                      QMP::DataBuffer* output, const QSACachedSteps* cached = nullptr);

    // Categories a playback cache keeps, in decode order: sampled positions,
    // sampled rotations, spline positions, spline rotations; the bytes of one
    // group's step of each (alignment 16).
    static constexpr uint32_t kNumCachedCategories = 4;
    static uint32_t getCachedStepBytes(uint32_t category);
};
static_assert(sizeof(QSASection) == 0x9c);

// The frame pair, knot interval and weights of one sampling call, and one
// rotation flag per rig channel (1: the channel's rotation is parent-relative).
struct QSASampleContext
{
    int32_t m_frameInSection;
    float m_interpolant;      // weight of the second frame record, in [0, 1]
    uint32_t m_knotInterval;  // k
    float m_knotFraction;     // u
    float m_bezierWeights[4]; // (1-u)^3, 3u(1-u)^2, 3u^2(1-u), u^3
    float m_cumulativeWeights[4]; // 1, 1-(1-u)^3, 3u^2-2u^3, u^3
    uint8_t m_rotationFlagValue;  // stored by the animated rotation decoders
    uint8_t* m_rotationFlags;
    uint32_t m_numRigChannels;

    // The fixed fields plus one flag byte per rig channel, alignment 4.
    static uint32_t getMemoryRequirements(uint32_t numRigChannels, uint32_t& outAlignment);
    // Builds the context in `memory` (rounded up to 4), every flag 1.
    static QSASampleContext* init(void* memory, uint32_t size, uint32_t alignment, uint32_t numRigChannels);
    // Stores u and the weights derived from it.
    void setKnotFraction(float u);
};

// Reads the field of `width` bits (0 to 17) at bit `bit` of a packed record of
// `recordSize` bytes: bit i is bit i mod 8 of byte i / 8; bytes past the
// record's end read as 0.
uint32_t readQSABits(const uint8_t* record, uint32_t recordSize, uint32_t bit, uint32_t width);

// The quaternion of a stored rotation vector: (2v, 1 - v.v) / (1 + v.v).
QMP::Quat qsaRotationFromVector(float x, float y, float z);

} // namespace KR
