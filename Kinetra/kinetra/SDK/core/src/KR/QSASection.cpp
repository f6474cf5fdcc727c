#include "KR/QSASection.h"

#include "KR/internal/ClipCommon.h"
#include "KR/internal/QuatLanes.h"
#include "KR/RigToAnimMap.h"
#include "QMP/DataBuffer.h"
#include "QMP/Assert.h"
#include "QMP/Vpu.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace KR {

namespace {

using QMP::vpu::QuatMP;
using QMP::vpu::vector4_t;

constexpr uint32_t kMaxBits = 17;
constexpr float kInv255 = 1.0f / 255.0f;
constexpr float kInv65535 = 1.5259021893143654e-05f;
constexpr float kFloatEpsilon = 1.1920928955078125e-07f;

// 1 / (2^b - 1) for every width a field may have; width 0 scales by 0 so that
// it gives the range minimum.
struct InverseMaxTable
{
    float values[kMaxBits + 1];
    constexpr InverseMaxTable() : values()
    {
        values[0] = 0.0f;
        for (uint32_t b = 1; b <= kMaxBits; ++b)
            values[b] = 1.0f / static_cast<float>((1u << b) - 1u);
    }
};
constexpr InverseMaxTable kInverseMax;

// Where the decoded entries of a list go: the map's table and the output's
// arrays, with the checks that keep every write inside the buffer.
struct OutputTarget
{
    OutputTarget(const RigToAnimTableMap* mapTable, QMP::DataBuffer* output)
        : usedCount(mapTable->m_numAnimChannels), rigChannels(mapTable->m_rigChannels.get()),
          padded(roundUp4(output->getLength())),
          positions(static_cast<QMP::Vector3*>(output->getElementData(0))),
          rotations(static_cast<QMP::Quat*>(output->getElementData(1)))
    {
    }
    // The rig channel of an entry, or -1 when the map or the buffer cannot
    // take it.
    int32_t slotOf(uint16_t entry) const
    {
        if (entry >= usedCount)
            return -1;
        const uint16_t rig = rigChannels[entry];
        return rig < padded ? rig : -1;
    }
    uint32_t usedCount;
    const uint16_t* rigChannels;
    uint32_t padded;
    QMP::Vector3* positions;
    QMP::Quat* rotations;
};

// The number of whole groups a decoder may walk: those before the first whose
// leading entry is not below the used count, within the list's channels.
uint32_t groupsToDecode(const QSAChannelList* list, uint32_t usedCount)
{
    const uint32_t groups = roundUp4(list->m_numChannels) / 4u;
    uint32_t g = 0;
    while (g < groups && list->m_entries[4u * g] < usedCount)
        ++g;
    return g;
}

// One level of a field of `bits` over [rangeMin, rangeMax]: (max - min) /
// (2^b - 1), 0 for width 0. A field is origin + q x step. The decoders, the
// playback cache's planned fields and the tangents all take both from here,
// so that a cached and a plain path sum the same expression.
float quantisationStep(uint32_t bits, float rangeMin, float rangeMax)
{
    return (rangeMax - rangeMin) * kInverseMax.values[bits];
}

template <typename T>
[[gnu::always_inline]] inline T dequantised(T q, T origin, T step)
{
    return origin + q * step;
}

float dequantise(uint32_t q, uint32_t bits, float rangeMin, float rangeMax)
{
    return dequantised(static_cast<float>(q), rangeMin, quantisationStep(bits, rangeMin, rangeMax));
}

float meanOf(uint8_t m, float lo, float hi)
{
    return lo + static_cast<float>(m) * ((hi - lo) * kInv255);
}

float rotationMeanOf(uint8_t m)
{
    return static_cast<float>(m) * (2.0f / 255.0f) - 1.0f;
}

// Lane-wise rotation vector to quaternion.
[[gnu::always_inline]] inline QuatMP rotationFromVector4(const vector4_t& x, const vector4_t& y, const vector4_t& z)
{
    const vector4_t one = vector4_t::splat(1.0f);
    const vector4_t s = x * x + y * y + z * z;
    const vector4_t r = one / (one + s);
    const vector4_t two = vector4_t::splat(2.0f);
    QuatMP q;
    q.x = two * x * r;
    q.y = two * y * r;
    q.z = two * z * r;
    q.w = (one - s) * r;
    return q;
}

[[gnu::always_inline]] inline QuatMP multiply4(const QuatMP& a, const QuatMP& b)
{
    QuatMP r;
    r.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    r.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    r.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    return r;
}

QuatMP conjugate4(const QuatMP& q)
{
    QuatMP r = q;
    r.x = -q.x;
    r.y = -q.y;
    r.z = -q.z;
    return r;
}

// exp of the half-angle rotation vectors (x, y, z): (w sin|w| / |w|, cos|w|).
// Whole-vector operations: the square root and the reciprocal are correctly
// rounded on every lane, and the small-angle case is a lane select, so each
// lane keeps the bits of the one-lane form.
[[gnu::always_inline]] inline QuatMP exp4(const vector4_t& x, const vector4_t& y, const vector4_t& z)
{
    const lanes::lanes_t lx = lanes::load16(x.v), ly = lanes::load16(y.v), lz = lanes::load16(z.v);
    const lanes::lanes_t squared = lx * lx + ly * ly + lz * lz;
#if defined(__SSE__)
    const lanes::lanes_t root = _mm_sqrt_ps(squared);
#else
    const lanes::lanes_t root = lanes::gather([&](int lane) { return std::sqrt(squared[lane]); });
#endif
    const lanes::ilanes_t small = root < kFloatEpsilon;
    const lanes::lanes_t one = {1.0f, 1.0f, 1.0f, 1.0f};
    const lanes::lanes_t denominator = reinterpret_cast<lanes::lanes_t>(
        (small & reinterpret_cast<lanes::ilanes_t>(one)) | (~small & reinterpret_cast<lanes::ilanes_t>(root)));
    vector4_t theta;
    vector4_t inverse;
    lanes::store16(theta.v, root);
    lanes::store16(inverse.v, 1.0f / denominator);
    vector4_t s;
    vector4_t c;
    QMP::vpu::fastSinCos4f(theta, s, c);
    const vector4_t f = s * inverse;
    QuatMP q;
    q.x = x * f;
    q.y = y * f;
    q.z = z * f;
    q.w = c;
    return q;
}

void storeRotations(const OutputTarget& target, const uint16_t* entries, const QuatMP& q,
                    const QSASampleContext* context)
{
    for (int lane = 0; lane < 4; ++lane)
    {
        const int32_t slot = target.slotOf(entries[lane]);
        if (slot < 0)
            continue;
        target.rotations[slot] = {q.x[lane], q.y[lane], q.z[lane], q.w[lane]};
        if (context->m_rotationFlags && static_cast<uint32_t>(slot) < context->m_numRigChannels)
            context->m_rotationFlags[slot] = context->m_rotationFlagValue;
    }
}

void storePositions(const OutputTarget& target, const uint16_t* entries, const vector4_t (&v)[3])
{
    for (int lane = 0; lane < 4; ++lane)
    {
        const int32_t slot = target.slotOf(entries[lane]);
        if (slot >= 0)
            target.positions[slot] = QMP::Vector3(v[0][lane], v[1][lane], v[2][lane], 0.0f);
    }
}

// Per-component steps of a constant block's 16-bit values over [lo, hi].
void constantScale(const float (&lo)[3], const float (&hi)[3], vector4_t (&scale)[3])
{
    for (int c = 0; c < 3; ++c)
        scale[c] = vector4_t::splat((hi[c] - lo[c]) * kInv65535);
}

// A group of four constant channels (three 16-bit values each) decoded over
// `lo` with `scale`, one lane a channel.
void decodeConstantGroup(const uint16_t* values, const float (&lo)[3], const vector4_t (&scale)[3],
                         vector4_t (&v)[3])
{
    for (int c = 0; c < 3; ++c)
    {
        vector4_t q;
        for (int lane = 0; lane < 4; ++lane)
            q[lane] = static_cast<float>(values[3 * lane + c]);
        v[c] = vector4_t::splat(lo[c]) + q * scale[c];
    }
}

// readQSABits with one four-byte load where the four bytes lie inside the
// record; a field within three bytes of the record's end keeps the checked
// read, so nothing past the record is touched. A field is at most 17 bits
// from a bit offset below 8, so the fourth byte only adds bits the mask drops.
static_assert(std::endian::native == std::endian::little, "fields are read as little-endian words");
[[gnu::always_inline]] inline uint32_t readBits(const uint8_t* record, uint32_t recordSize, uint32_t bit, uint32_t width)
{
    const uint32_t byte = bit >> 3;
    if (byte + 4u <= recordSize)
    {
        uint32_t word;
        std::memcpy(&word, record + byte, 4);
        return (word >> (bit & 7u)) & ((1u << width) - 1u);
    }
    return readQSABits(record, recordSize, bit, width);
}

// The three dequantised components of a channel at bit `bit` of a record (no
// mean); advances `bit` past them.
[[gnu::always_inline]] inline void readVector(const uint8_t* record, uint32_t recordSize, uint32_t& bit,
                                              const QSAChannelQuantInfo& info, const QSAQuantRange* ranges,
                                              float out[3])
{
    for (int c = 0; c < 3; ++c)
    {
        const uint32_t bits = info.m_bits[c];
        const QSAQuantRange& r = ranges[info.m_rangeIndex[c]];
        out[c] = dequantise(readBits(record, recordSize, bit, bits), bits, r.m_min[c], r.m_max[c]);
        bit += bits;
    }
}

// One channel of a sampled category at the same bit of two consecutive
// records, into lane `lane` of `a` and `b`; advances `bit` past it.
void readSampledPair(const uint8_t* recordA, const uint8_t* recordB, uint32_t recordSize, uint32_t& bit,
                     const QSAChannelQuantInfo& info, const QSAQuantRange* ranges, int lane, vector4_t (&a)[3],
                     vector4_t (&b)[3])
{
    uint32_t bitB = bit;
    float va[3], vb[3];
    readVector(recordA, recordSize, bit, info, ranges, va);
    readVector(recordB, recordSize, bitB, info, ranges, vb);
    for (int c = 0; c < 3; ++c)
    {
        a[c][lane] = va[c];
        b[c][lane] = vb[c];
    }
}

// Bits one packed record of a category needs: every channel's three widths,
// padding channels included.
uint64_t recordBits(const QSAChannelQuantInfo* infos, uint32_t numChannels)
{
    uint64_t bits = 0;
    for (uint32_t c = 0; c < roundUp4(numChannels); ++c)
        bits += uint64_t(infos[c].m_bits[0]) + infos[c].m_bits[1] + infos[c].m_bits[2];
    return bits;
}

bool infosValid(const QSAChannelQuantInfo* infos, uint32_t numChannels, uint32_t numRanges)
{
    for (uint32_t c = 0; c < roundUp4(numChannels); ++c)
        for (int k = 0; k < 3; ++k)
            if (infos[c].m_bits[k] > kMaxBits || infos[c].m_rangeIndex[k] >= numRanges)
                return false;
    return true;
}

// What one group of four channels of each animated category needs to be
// written at any interpolant or knot fraction: everything read from the
// section's records, decoded up to the weights.
// Where a group's twelve fields lie in a sampled category's records and how
// they dequantise, so that the next frame pair reads its second record
// without the channel infos: min + q * (max - min) / (2^b - 1) per field.
struct SampledFields
{
    uint32_t bit[4][3];
    uint32_t width[4][3];
    lanes::lanes_t min[3];
    lanes::lanes_t step[3];
};

// The fields of the group whose first field is at `bit`.
inline void planFields(uint32_t bit, const QSAChannelQuantInfo* infos, const QSAQuantRange* ranges,
                       SampledFields& out)
{
    for (int lane = 0; lane < 4; ++lane)
        for (int c = 0; c < 3; ++c)
        {
            const uint32_t bits = infos[lane].m_bits[c];
            const QSAQuantRange& r = ranges[infos[lane].m_rangeIndex[c]];
            out.bit[lane][c] = bit;
            out.width[lane][c] = bits;
            out.min[c][lane] = r.m_min[c];
            out.step[c][lane] = quantisationStep(bits, r.m_min[c], r.m_max[c]);
            bit += bits;
        }
}

// readVector of a group's four lanes from its planned fields.
inline void readFields(const uint8_t* record, uint32_t recordSize, const SampledFields& fields,
                       lanes::lanes_t out[3])
{
    for (int c = 0; c < 3; ++c)
    {
        const lanes::lanes_t q = lanes::gather([&](int lane) {
            return static_cast<float>(readBits(record, recordSize, fields.bit[lane][c], fields.width[lane][c]));
        });
        out[c] = dequantised(q, fields.min[c], fields.step[c]);
    }
}

struct SampledPositionStep
{
    lanes::lanes_t from[3];
    lanes::lanes_t delta[3];
    lanes::lanes_t mean[3];
    lanes::lanes_t to[3]; // the second record's values, the next pair's first
    SampledFields fields;
};
struct SampledRotationStep
{
    lanes::SlerpPair4 pair;
    lanes::lanes_t mean[4];
    lanes::lanes_t to[4]; // the second record's rotations before any flip
    SampledFields fields;
};
struct SplinePositionStep
{
    vector4_t points[4][3];
    vector4_t mean[3];
};
struct SplineRotationStep
{
    QuatMP k0;
    QuatMP meanRotation;
    vector4_t w1[3];
    vector4_t w2[3];
    vector4_t w3[3];
};

// Decodes `groups` groups in order (`fill` reads the records, `write` puts a
// filled group into the pose): group by group without a cache, else filling
// the cache's steps first when it must refill, then writing from them.
template <typename Step, typename Fill, typename Write>
void decodeGroups(uint32_t groups, const QSACachedSteps* cached, Fill&& fill, Write&& write)
{
    if (!cached)
    {
        Step step;
        for (uint32_t g = 0; g < groups; ++g)
        {
            fill(g, step);
            write(g, step);
        }
        return;
    }
    Step* steps = static_cast<Step*>(cached->steps);
    if (cached->refill)
        for (uint32_t g = 0; g < groups; ++g)
            fill(g, steps[g]);
    for (uint32_t g = 0; g < groups; ++g)
        write(g, steps[g]);
}

// The same, `advance` refilling a group from its step of the frame pair
// before when the cache asks for it.
template <typename Step, typename Fill, typename Advance, typename Write>
void decodeGroups(uint32_t groups, const QSACachedSteps* cached, Fill&& fill, Advance&& advance, Write&& write)
{
    if (cached && cached->refill && cached->advance)
    {
        Step* steps = static_cast<Step*>(cached->steps);
        for (uint32_t g = 0; g < groups; ++g)
            advance(g, steps[g]);
        for (uint32_t g = 0; g < groups; ++g)
            write(g, steps[g]);
        return;
    }
    decodeGroups<Step>(groups, cached, fill, write);
}

} // namespace

uint32_t readQSABits(const uint8_t* record, uint32_t recordSize, uint32_t bit, uint32_t width)
{
    const uint32_t byte = bit >> 3;
    uint32_t word;
    if (byte + 3u <= recordSize)
    {
        word = uint32_t(record[byte]) | (uint32_t(record[byte + 1]) << 8) | (uint32_t(record[byte + 2]) << 16);
    }
    else
    {
        word = 0;
        for (uint32_t i = 0; i < 3; ++i)
            if (byte + i < recordSize)
                word |= uint32_t(record[byte + i]) << (8 * i);
    }
    return (word >> (bit & 7u)) & ((1u << width) - 1u);
}

QMP::Quat qsaRotationFromVector(float x, float y, float z)
{
    const float s = x * x + y * y + z * z;
    const float r = 1.0f / (1.0f + s);
    return {2.0f * x * r, 2.0f * y * r, 2.0f * z * r, (1.0f - s) * r};
}

// ---------------------------------------------------------------------------
// Sampling context

uint32_t QSASampleContext::getMemoryRequirements(uint32_t numRigChannels, uint32_t& outAlignment)
{
    // The context record holds pointers: it is placed at its own alignment,
    // which the caller's block must have, with the flags right after it.
    outAlignment = alignof(QSASampleContext);
    return roundUp4(static_cast<uint32_t>(sizeof(QSASampleContext)) + numRigChannels);
}

QSASampleContext* QSASampleContext::init(void* memory, uint32_t size, uint32_t alignment, uint32_t numRigChannels)
{
    (void)alignment;
    const uintptr_t at = (reinterpret_cast<uintptr_t>(memory) + alignof(QSASampleContext) - 1) &
                         ~uintptr_t(alignof(QSASampleContext) - 1);
    QMP_ASSERT(at + sizeof(QSASampleContext) + numRigChannels <= reinterpret_cast<uintptr_t>(memory) + size,
               "sampling context block too small or misaligned");
    auto* context = new (reinterpret_cast<void*>(at)) QSASampleContext();
    context->m_rotationFlags = reinterpret_cast<uint8_t*>(context + 1);
    context->m_numRigChannels = numRigChannels;
    context->m_rotationFlagValue = 1;
    std::memset(context->m_rotationFlags, 1, numRigChannels);
    return context;
}

void QSASampleContext::setKnotFraction(float u)
{
    const float v = 1.0f - u;
    m_knotFraction = u;
    m_bezierWeights[0] = v * v * v;
    m_bezierWeights[1] = 3.0f * u * v * v;
    m_bezierWeights[2] = 3.0f * u * u * v;
    m_bezierWeights[3] = u * u * u;
    m_cumulativeWeights[0] = 1.0f;
    m_cumulativeWeights[1] = 1.0f - v * v * v;
    m_cumulativeWeights[2] = 3.0f * u * u - 2.0f * u * u * u;
    m_cumulativeWeights[3] = u * u * u;
}

// ---------------------------------------------------------------------------
// Locate

bool QSASection::locate(uint32_t available)
{
    if (available < sizeof(QSASection))
        return false;
    uint8_t* const base = reinterpret_cast<uint8_t*>(this);
    uint64_t cursor = kDataStart;
    auto place = [&](auto& field, uint64_t bytes) {
        if (cursor + bytes > available)
            return false;
        field.set(reinterpret_cast<std::remove_reference_t<decltype(*field.get())>*>(base + cursor));
        cursor += bytes;
        return true;
    };
    auto align = [&]() { cursor = (cursor + 3u) & ~uint64_t(3); };
    // The data pointers are derived from the counts and stored 0: another
    // stored value would be lost on dislocate.
    for (uint32_t i = 0; i < kNumDataPointers; ++i)
        if (dataPointers()[i].raw() != 0)
            return false;

    const uint32_t K = m_numKnots;
    const bool hasSampled = m_numSampledPositions || m_numSampledRotations;
    const bool hasSpline = m_numSplinePositions || m_numSplineRotations;
    if ((hasSampled && m_numFrames < 2) || K == 1 || (hasSpline && K < 2))
        return false;

    // A sampled category: ranges, infos, frame records.
    auto placeSampled = [&](uint16_t count, uint16_t numRanges, uint16_t recordSize,
                            QMP::OffsetPtr<QSAQuantRange>& ranges, QMP::OffsetPtr<QSAChannelQuantInfo>& infos,
                            QMP::OffsetPtr<uint8_t>& records, uint64_t numRecords) {
        if (count == 0)
            return true;
        if (!place(ranges, 24ull * numRanges) || !place(infos, 9ull * roundUp4(count)) ||
            !place(records, uint64_t(recordSize) * numRecords))
            return false;
        align();
        return infosValid(infos.get(), count, numRanges) && recordBits(infos.get(), count) <= 8ull * recordSize;
    };
    if (!placeSampled(m_numSampledPositions, m_numSampledPositionRanges, m_sampledPositionRecordSize,
                      m_sampledPositionRanges, m_sampledPositionInfos, m_sampledPositionRecords, m_numFrames) ||
        !placeSampled(m_numSampledRotations, m_numSampledRotationRanges, m_sampledRotationRecordSize,
                      m_sampledRotationRanges, m_sampledRotationInfos, m_sampledRotationRecords, m_numFrames))
        return false;
    if (K != 0)
    {
        if (!place(m_knots, 2ull * K))
            return false;
        align();
        const uint16_t* knots = m_knots.get();
        for (uint32_t k = 1; k < K; ++k)
            if (knots[k] <= knots[k - 1])
                return false;
    }
    if (!placeSampled(m_numSplinePositions, m_numSplinePositionRanges, m_splinePositionRecordSize,
                      m_splinePositionRanges, m_splinePositionInfos, m_splinePositionRecords, 3ull * K - 2))
        return false;
    if (m_numSplineRotations != 0)
    {
        const uint32_t count = m_numSplineRotations;
        if (!place(m_splineRotationKeyRanges, 24ull * m_numSplineRotationKeyRanges) ||
            !place(m_splineRotationKeyInfos, 9ull * roundUp4(count)) ||
            !place(m_splineRotationSignRecords, uint64_t(m_splineRotationSignRecordSize) * K))
            return false;
        align();
        if (!place(m_splineRotationKeyRecords, uint64_t(m_splineRotationKeyRecordSize) * K))
            return false;
        align();
        if (!place(m_splineRotationTangentRanges, 24ull * m_numSplineRotationTangentRanges) ||
            !place(m_splineRotationTangentInfos, 9ull * roundUp4(count)) ||
            !place(m_splineRotationTangentRecords, uint64_t(m_splineRotationTangentRecordSize) * (2ull * K - 2)))
            return false;
        if (!infosValid(m_splineRotationKeyInfos.get(), count, m_numSplineRotationKeyRanges) ||
            !infosValid(m_splineRotationTangentInfos.get(), count, m_numSplineRotationTangentRanges) ||
            recordBits(m_splineRotationKeyInfos.get(), count) > 8ull * m_splineRotationKeyRecordSize ||
            recordBits(m_splineRotationTangentInfos.get(), count) > 8ull * m_splineRotationTangentRecordSize ||
            roundUp4(count) > 8ull * m_splineRotationSignRecordSize)
            return false;
    }
    return true;
}

void QSASection::dislocate()
{
    for (uint32_t i = 0; i < kNumDataPointers; ++i)
        dataPointers()[i].setRaw(0);
}

bool qsaValuesBounded(const float* values, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        if (!(std::fabs(values[i]) <= kQSAMaxMagnitude))
            return false;
    return true;
}

bool QSASection::valuesBounded() const
{
    // A block that is absent has a null pointer and no ranges to check.
    auto rangesBounded = [](const QMP::OffsetPtr<QSAQuantRange>& ranges, uint16_t count) {
        const QSAQuantRange* r = ranges.get();
        for (uint32_t i = 0; r && i < count; ++i)
            if (!qsaValuesBounded(r[i].m_min, 3) || !qsaValuesBounded(r[i].m_max, 3))
                return false;
        return true;
    };
    return qsaValuesBounded(m_posMeanMin, 3) && qsaValuesBounded(m_posMeanMax, 3) &&
           qsaValuesBounded(m_tangentMeanMin, 3) && qsaValuesBounded(m_tangentMeanMax, 3) &&
           rangesBounded(m_sampledPositionRanges, m_numSampledPositionRanges) &&
           rangesBounded(m_sampledRotationRanges, m_numSampledRotationRanges) &&
           rangesBounded(m_splinePositionRanges, m_numSplinePositionRanges) &&
           rangesBounded(m_splineRotationKeyRanges, m_numSplineRotationKeyRanges) &&
           rangesBounded(m_splineRotationTangentRanges, m_numSplineRotationTangentRanges);
}

// ---------------------------------------------------------------------------
// Constant channels

void QSAConstantBlock::decodePositions(const QSAConstantBlock* block, const RigToAnimTableMap* mapTable,
                                       const QSAChannelList* list, QMP::DataBuffer* output)
{
    const uint16_t* data = block->m_positionData.get();
    if (!data)
        return;
    const OutputTarget target(mapTable, output);
    const uint32_t groups = groupsToDecode(list, target.usedCount);
    vector4_t scale[3];
    constantScale(block->m_positionMin, block->m_positionMax, scale);
    for (uint32_t g = 0; g < groups; ++g)
    {
        vector4_t v[3];
        decodeConstantGroup(data + 12u * g, block->m_positionMin, scale, v);
        storePositions(target, list->m_entries + 4u * g, v);
    }
}

void QSAConstantBlock::decodeRotations(const QSAConstantBlock* block, const RigToAnimTableMap* mapTable,
                                       const QSAChannelList* list, QMP::DataBuffer* output)
{
    const uint16_t* data = block->m_rotationData.get();
    if (!data)
        return;
    const OutputTarget target(mapTable, output);
    const uint32_t groups = groupsToDecode(list, target.usedCount);
    vector4_t scale[3];
    constantScale(block->m_rotationMin, block->m_rotationMax, scale);
    for (uint32_t g = 0; g < groups; ++g)
    {
        vector4_t v[3];
        decodeConstantGroup(data + 12u * g, block->m_rotationMin, scale, v);
        const QuatMP rotation = rotationFromVector4(v[0], v[1], v[2]);
        const uint16_t* entries = list->m_entries + 4u * g;
        for (int lane = 0; lane < 4; ++lane)
        {
            const int32_t slot = target.slotOf(entries[lane]);
            if (slot >= 0)
                target.rotations[slot] = {rotation.x[lane], rotation.y[lane], rotation.z[lane], rotation.w[lane]};
        }
    }
}

// ---------------------------------------------------------------------------
// Section channels

void QSASection::decodeSampledPositions(const QSASection* section, const RigToAnimTableMap* mapTable,
                                        const QSAChannelList* list, const QSASampleContext* context,
                                        QMP::DataBuffer* output, const QSACachedSteps* cached)
{
    const OutputTarget target(mapTable, output);
    const uint32_t groups = groupsToDecode(list, target.usedCount);
    if (groups == 0)
        return;
    const uint32_t recordSize = section->m_sampledPositionRecordSize;
    const uint8_t* recordA =
        section->m_sampledPositionRecords.get() + recordSize * static_cast<uint32_t>(context->m_frameInSection);
    const uint8_t* recordB = recordA + recordSize;
    const QSAQuantRange* ranges = section->m_sampledPositionRanges.get();
    const QSAChannelQuantInfo* infos = section->m_sampledPositionInfos.get();
    const float t = context->m_interpolant;
    uint32_t bit = 0;
    auto fill = [&](uint32_t g, SampledPositionStep& step) __attribute__((always_inline)) {
        if (cached)
            planFields(bit, infos + 4u * g, ranges, step.fields); // only a cache reads the next pair
        // Each lane's values read in turn, then whole vectors in registers.
        float a[4][3], b[4][3], mean[4][3];
        for (int lane = 0; lane < 4; ++lane)
        {
            const QSAChannelQuantInfo& info = infos[4u * g + lane];
            uint32_t bitB = bit;
            readVector(recordA, recordSize, bit, info, ranges, a[lane]);
            readVector(recordB, recordSize, bitB, info, ranges, b[lane]);
            for (int c = 0; c < 3; ++c)
                mean[lane][c] = meanOf(info.m_mean[c], section->m_posMeanMin[c], section->m_posMeanMax[c]);
        }
        for (int c = 0; c < 3; ++c)
        {
            const lanes::lanes_t la = lanes::gather([&](int lane) { return a[lane][c]; });
            const lanes::lanes_t lb = lanes::gather([&](int lane) { return b[lane][c]; });
            step.from[c] = la;
            step.delta[c] = lb - la;
            step.to[c] = lb;
            step.mean[c] = lanes::gather([&](int lane) { return mean[lane][c]; });
        }
    };
    auto advance = [&](uint32_t, SampledPositionStep& step) {
        lanes::lanes_t b[3];
        readFields(recordB, recordSize, step.fields, b);
        for (int c = 0; c < 3; ++c)
        {
            const lanes::lanes_t la = step.to[c];
            const lanes::lanes_t lb = b[c];
            step.from[c] = la;
            step.delta[c] = lb - la;
            step.to[c] = lb;
        }
    };
    auto write = [&](uint32_t g, const SampledPositionStep& step) __attribute__((always_inline)) {
        vector4_t v[3];
        for (int c = 0; c < 3; ++c)
        {
            const lanes::lanes_t r = step.from[c] + step.delta[c] * t + step.mean[c];
            std::memcpy(v[c].v, &r, sizeof(r));
        }
        storePositions(target, list->m_entries + 4u * g, v);
    };
    decodeGroups<SampledPositionStep>(groups, cached, fill, advance, write);
}

void QSASection::decodeSplinePositions(const QSASection* section, const RigToAnimTableMap* mapTable,
                                       const QSAChannelList* list, const QSASampleContext* context,
                                       QMP::DataBuffer* output, const QSACachedSteps* cached)
{
    const OutputTarget target(mapTable, output);
    const uint32_t groups = groupsToDecode(list, target.usedCount);
    if (groups == 0)
        return;
    const uint32_t K = section->m_numKnots;
    const uint32_t k = context->m_knotInterval;
    const uint32_t recordSize = section->m_splinePositionRecordSize;
    const uint8_t* records = section->m_splinePositionRecords.get();
    const uint8_t* points[4] = {records + recordSize * k, records + recordSize * (K + k),
                                records + recordSize * (2 * K - 1 + k), records + recordSize * (k + 1)};
    const QSAQuantRange* ranges = section->m_splinePositionRanges.get();
    const QSAChannelQuantInfo* infos = section->m_splinePositionInfos.get();
    const vector4_t w0 = vector4_t::splat(context->m_bezierWeights[0]);
    const vector4_t w1 = vector4_t::splat(context->m_bezierWeights[1]);
    const vector4_t w2 = vector4_t::splat(context->m_bezierWeights[2]);
    const vector4_t w3 = vector4_t::splat(context->m_bezierWeights[3]);
    uint32_t bit = 0;
    auto fill = [&](uint32_t g, SplinePositionStep& step) {
        for (int lane = 0; lane < 4; ++lane)
        {
            const QSAChannelQuantInfo& info = infos[4u * g + lane];
            uint32_t next = bit;
            for (int i = 0; i < 4; ++i)
            {
                next = bit;
                float v[3];
                readVector(points[i], recordSize, next, info, ranges, v);
                for (int c = 0; c < 3; ++c)
                    step.points[i][c][lane] = v[c];
            }
            bit = next;
            for (int c = 0; c < 3; ++c)
                step.mean[c][lane] = meanOf(info.m_mean[c], section->m_posMeanMin[c], section->m_posMeanMax[c]);
        }
    };
    auto write = [&](uint32_t g, const SplinePositionStep& step) {
        vector4_t v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = ((step.points[0][c] * w0 + step.points[1][c] * w1) + step.points[2][c] * w2) +
                   step.points[3][c] * w3 + step.mean[c];
        storePositions(target, list->m_entries + 4u * g, v);
    };
    decodeGroups<SplinePositionStep>(groups, cached, fill, write);
}

void QSASection::decodeSampledRotations(const QSASection* section, const RigToAnimTableMap* mapTable,
                                        const QSAChannelList* list, const QSASampleContext* context,
                                        QMP::DataBuffer* output, const QSACachedSteps* cached)
{
    const OutputTarget target(mapTable, output);
    const uint32_t groups = groupsToDecode(list, target.usedCount);
    if (groups == 0)
        return;
    const uint32_t recordSize = section->m_sampledRotationRecordSize;
    const uint8_t* recordA =
        section->m_sampledRotationRecords.get() + recordSize * static_cast<uint32_t>(context->m_frameInSection);
    const uint8_t* recordB = recordA + recordSize;
    const QSAQuantRange* ranges = section->m_sampledRotationRanges.get();
    const QSAChannelQuantInfo* infos = section->m_sampledRotationInfos.get();
    const float t = context->m_interpolant;
    uint32_t bit = 0;
    auto fill = [&](uint32_t g, SampledRotationStep& step) __attribute__((always_inline)) {
        // Each lane's values read in turn, then whole vectors in registers:
        // both keys' rotations, their blend's coefficients and the mean
        // rotation.
        if (cached)
            planFields(bit, infos + 4u * g, ranges, step.fields); // only a cache reads the next pair
        float a[4][3], b[4][3];
        const QSAChannelQuantInfo* info[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            info[lane] = &infos[4u * g + lane];
            uint32_t bitB = bit;
            readVector(recordA, recordSize, bit, *info[lane], ranges, a[lane]);
            readVector(recordB, recordSize, bitB, *info[lane], ranges, b[lane]);
        }
        lanes::lanes_t la[3], lb[3], lm[3];
        for (int c = 0; c < 3; ++c)
        {
            la[c] = lanes::gather([&](int lane) { return a[lane][c]; });
            lb[c] = lanes::gather([&](int lane) { return b[lane][c]; });
            lm[c] = lanes::gather([&](int lane) { return rotationMeanOf(info[lane]->m_mean[c]); });
        }
        lanes::lanes_t qa[4];
        lanes::quatFromTanQuarterAngle4(la[0], la[1], la[2], qa);
        lanes::quatFromTanQuarterAngle4(lb[0], lb[1], lb[2], step.to);
        lanes::prepareSlerpShorter4<true>(qa, step.to, step.pair);
        lanes::quatFromTanQuarterAngle4(lm[0], lm[1], lm[2], step.mean);
    };
    auto advance = [&](uint32_t, SampledRotationStep& step) {
        lanes::lanes_t lb[3];
        readFields(recordB, recordSize, step.fields, lb);
        lanes::lanes_t qa[4];
        for (int i = 0; i < 4; ++i)
            qa[i] = step.to[i];
        lanes::quatFromTanQuarterAngle4(lb[0], lb[1], lb[2], step.to);
        lanes::prepareSlerpShorter4<true>(qa, step.to, step.pair);
    };
    auto write = [&](uint32_t g, const SampledRotationStep& step) __attribute__((always_inline)) {
        lanes::lanes_t blended[4], result[4];
        lanes::applySlerpShorter4(step.pair, t, blended);
        lanes::multiply4(step.mean, blended, result);
        QuatMP out;
        std::memcpy(out.x.v, &result[0], 16);
        std::memcpy(out.y.v, &result[1], 16);
        std::memcpy(out.z.v, &result[2], 16);
        std::memcpy(out.w.v, &result[3], 16);
        storeRotations(target, list->m_entries + 4u * g, out, context);
    };
    decodeGroups<SampledRotationStep>(groups, cached, fill, advance, write);
}

void QSASection::decodeSplineRotations(const QSASection* section, const RigToAnimTableMap* mapTable,
                                       const QSAChannelList* list, const QSASampleContext* context,
                                       QMP::DataBuffer* output, const QSACachedSteps* cached)
{
    const OutputTarget target(mapTable, output);
    const uint32_t groups = groupsToDecode(list, target.usedCount);
    if (groups == 0)
        return;
    const uint32_t K = section->m_numKnots;
    const uint32_t k = context->m_knotInterval;
    const uint32_t keySize = section->m_splineRotationKeyRecordSize;
    const uint32_t tangentSize = section->m_splineRotationTangentRecordSize;
    const uint32_t signSize = section->m_splineRotationSignRecordSize;
    const uint8_t* key0 = section->m_splineRotationKeyRecords.get() + keySize * k;
    const uint8_t* key1 = key0 + keySize;
    const uint8_t* sign0 = section->m_splineRotationSignRecords.get() + signSize * k;
    const uint8_t* sign1 = sign0 + signSize;
    const uint8_t* tangent1 = section->m_splineRotationTangentRecords.get() + tangentSize * k;
    const uint8_t* tangent3 = section->m_splineRotationTangentRecords.get() + tangentSize * (K - 1 + k);
    const QSAQuantRange* keyRanges = section->m_splineRotationKeyRanges.get();
    const QSAChannelQuantInfo* keyInfos = section->m_splineRotationKeyInfos.get();
    const QSAQuantRange* tangentRanges = section->m_splineRotationTangentRanges.get();
    const QSAChannelQuantInfo* tangentInfos = section->m_splineRotationTangentInfos.get();
    const vector4_t c1 = vector4_t::splat(context->m_cumulativeWeights[1]);
    const vector4_t c2 = vector4_t::splat(context->m_cumulativeWeights[2]);
    const vector4_t c3 = vector4_t::splat(context->m_cumulativeWeights[3]);
    uint32_t keyBit = 0;
    uint32_t tangentBit = 0;
    auto fill = [&](uint32_t g, SplineRotationStep& step) {
        vector4_t e0[3], e1[3], m[3];
        vector4_t s0, s1;
        vector4_t* w1 = step.w1;
        vector4_t* w3 = step.w3;
        for (int lane = 0; lane < 4; ++lane)
        {
            const uint32_t channel = 4u * g + lane;
            const QSAChannelQuantInfo& keyInfo = keyInfos[channel];
            readSampledPair(key0, key1, keySize, keyBit, keyInfo, keyRanges, lane, e0, e1);
            s0[lane] = readQSABits(sign0, signSize, channel, 1) ? -1.0f : 1.0f;
            s1[lane] = readQSABits(sign1, signSize, channel, 1) ? -1.0f : 1.0f;

            const QSAChannelQuantInfo& tangentInfo = tangentInfos[channel];
            for (int c = 0; c < 3; ++c)
            {
                m[c][lane] = rotationMeanOf(keyInfo.m_mean[c]);
                const uint32_t bits = tangentInfo.m_bits[c];
                const QSAQuantRange& r = tangentRanges[tangentInfo.m_rangeIndex[c]];
                const float mean =
                    meanOf(tangentInfo.m_mean[c], section->m_tangentMeanMin[c], section->m_tangentMeanMax[c]);
                const float step = quantisationStep(bits, r.m_min[c], r.m_max[c]);
                w1[c][lane] = dequantised(static_cast<float>(readBits(tangent1, tangentSize, tangentBit, bits)),
                                          r.m_min[c] + mean, step);
                w3[c][lane] = dequantised(static_cast<float>(readBits(tangent3, tangentSize, tangentBit, bits)),
                                          r.m_min[c] + mean, step);
                tangentBit += bits;
            }
        }
        QuatMP k0 = rotationFromVector4(e0[0], e0[1], e0[2]);
        QuatMP k1 = rotationFromVector4(e1[0], e1[1], e1[2]);
        k0.x = k0.x * s0;
        k0.y = k0.y * s0;
        k0.z = k0.z * s0;
        k0.w = k0.w * s0;
        k1.x = k1.x * s1;
        k1.y = k1.y * s1;
        k1.z = k1.z * s1;
        k1.w = k1.w * s1;

        // The inner control rotations and the middle tangent between them.
        const QuatMP q1 = multiply4(k0, exp4(w1[0], w1[1], w1[2]));
        const QuatMP q2 = multiply4(k1, conjugate4(exp4(w3[0], w3[1], w3[2])));
        const QuatMP d = multiply4(conjugate4(q1), q2);
        vector4_t angle, scale;
        d.logAtan2(angle, scale);
        step.w2[0] = d.x * scale;
        step.w2[1] = d.y * scale;
        step.w2[2] = d.z * scale;
        step.k0 = k0;
        step.meanRotation = rotationFromVector4(m[0], m[1], m[2]);
    };
    auto write = [&](uint32_t g, const SplineRotationStep& step) {
        const vector4_t* w1 = step.w1;
        const vector4_t* w2 = step.w2;
        const vector4_t* w3 = step.w3;
        QuatMP curve = multiply4(step.k0, exp4(c1 * w1[0], c1 * w1[1], c1 * w1[2]));
        curve = multiply4(curve, exp4(c2 * w2[0], c2 * w2[1], c2 * w2[2]));
        curve = multiply4(curve, exp4(c3 * w3[0], c3 * w3[1], c3 * w3[2]));
        const QuatMP result = multiply4(step.meanRotation, curve);
        storeRotations(target, list->m_entries + 4u * g, result, context);
    };
    decodeGroups<SplineRotationStep>(groups, cached, fill, write);
}

uint32_t QSASection::getCachedStepBytes(uint32_t category)
{
    constexpr uint32_t kBytes[kNumCachedCategories] = {
        sizeof(SampledPositionStep), sizeof(SampledRotationStep), sizeof(SplinePositionStep),
        sizeof(SplineRotationStep)};
    static_assert(alignof(SampledPositionStep) <= 16 && alignof(SampledRotationStep) <= 16 &&
                  alignof(SplinePositionStep) <= 16 && alignof(SplineRotationStep) <= 16);
    return category < kNumCachedCategories ? kBytes[category] : 0;
}

} // namespace KR
