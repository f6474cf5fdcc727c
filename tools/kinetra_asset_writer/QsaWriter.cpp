#include "QsaWriter.h"

#include "KR/AnimSourceQSA.h"
#include "KR/RigToAnimMap.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/HeapAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>

namespace KinetraTools {

namespace {

using V3 = std::array<float, 3>;

// A zero-filled image that parts are reserved in and written into by offset.
class Image
{
public:
    uint32_t reserve(uint32_t bytes, uint32_t alignment = 1)
    {
        const uint32_t at = static_cast<uint32_t>((m_bytes.size() + alignment - 1) / alignment * alignment);
        m_bytes.resize(at + bytes, 0);
        return at;
    }
    template <typename T>
    void put(uint32_t at, const T& value)
    {
        std::memcpy(m_bytes.data() + at, &value, sizeof(T));
    }
    void putBytes(uint32_t at, const Bytes& bytes)
    {
        if (!bytes.empty())
            std::memcpy(m_bytes.data() + at, bytes.data(), bytes.size());
    }
    uint32_t size() const { return static_cast<uint32_t>(m_bytes.size()); }
    Bytes take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

uint32_t roundUp4(uint32_t value)
{
    return (value + 3u) & ~3u;
}

// ---------------------------------------------------------------------------
// Quaternion helpers (x, y, z, w), in double for the encoder's own sums.

struct Q
{
    double x = 0, y = 0, z = 0, w = 1;
};

Q toQ(const Float4& f)
{
    return {f[0], f[1], f[2], f[3]};
}
Q mul(const Q& a, const Q& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Q conj(const Q& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}
Q normalised(const Q& q)
{
    const double l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return l > 0 ? Q{q.x / l, q.y / l, q.z / l, q.w / l} : Q{};
}
// The stored rotation vector of q's representative with w >= 0.
V3 rotationVector(Q q)
{
    if (q.w < 0)
        q = {-q.x, -q.y, -q.z, -q.w};
    const double d = 1.0 + q.w;
    return {static_cast<float>(q.x / d), static_cast<float>(q.y / d), static_cast<float>(q.z / d)};
}
// The quaternion the runtime builds from a stored vector.
Q fromVector(const V3& v)
{
    const double s = double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2];
    return {2.0 * v[0] / (1 + s), 2.0 * v[1] / (1 + s), 2.0 * v[2] / (1 + s), (1 - s) / (1 + s)};
}
// log of a unit quaternion: the half-angle rotation vector.
std::array<double, 3> logQ(const Q& q)
{
    const double l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (l < 1e-12)
        return {0, 0, 0};
    const double a = std::atan2(l, q.w) / l;
    return {q.x * a, q.y * a, q.z * a};
}

// An 8-bit mean byte of a value in [lo, hi] and the value the runtime makes
// of it.
uint8_t meanByte(float value, float lo, float hi)
{
    if (!(hi > lo))
        return 0;
    return static_cast<uint8_t>(std::clamp(std::lround((value - lo) / (hi - lo) * 255.0f), 0L, 255L));
}
float meanValue(uint8_t m, float lo, float hi)
{
    return lo + static_cast<float>(m) * ((hi - lo) * (1.0f / 255.0f));
}
uint8_t rotationMeanByte(float v)
{
    return static_cast<uint8_t>(std::clamp(std::lround((v + 1.0f) * 127.5f), 0L, 255L));
}
float rotationMeanValue(uint8_t m)
{
    return static_cast<float>(m) * (2.0f / 255.0f) - 1.0f;
}

// ---------------------------------------------------------------------------
// Bit packing

class BitWriter
{
public:
    explicit BitWriter(uint32_t bytes) : m_bytes(bytes, 0) {}
    void put(uint32_t value, uint32_t width)
    {
        for (uint32_t i = 0; i < width; ++i, ++m_bit)
            if (value & (1u << i))
                m_bytes[m_bit / 8] |= static_cast<uint8_t>(1u << (m_bit % 8));
    }
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes;
    uint32_t m_bit = 0;
};

// The fewest bits (at most 16) whose rounding error over `range` stays within
// `step`.
uint8_t widthFor(float range, float step)
{
    if (!(range > step))
        return 0;
    for (uint8_t b = 1; b < 16; ++b)
        if (range / static_cast<float>((1u << b) - 1u) <= 2.0f * step)
            return b;
    return 16;
}

uint32_t quantise(float value, float lo, float hi, uint32_t bits)
{
    if (bits == 0 || !(hi > lo))
        return 0;
    const double maxQ = double((1u << bits) - 1u);
    return static_cast<uint32_t>(std::clamp(std::llround((double(value) - lo) / (double(hi) - lo) * maxQ), 0LL,
                                            static_cast<long long>(maxQ)));
}

struct Info
{
    uint8_t bits[3] = {0, 0, 0};
    uint8_t mean[3] = {0, 0, 0};
    uint8_t range[3] = {0, 0, 0};
};

// One bit-packed category of a section: ranges, per-channel infos (padded to
// groups of four) and records.
struct Packed
{
    std::vector<std::array<float, 6>> ranges;
    std::vector<Info> infos;
    std::vector<Bytes> records;
    uint32_t recordSize = 0;
};

// Packs values[channel][record] (what each field must dequantise to) with one
// range per channel (channels share ranges beyond 256 of them).
Packed pack(const std::vector<std::vector<V3>>& values, uint32_t numRecords, float step)
{
    Packed p;
    const uint32_t n = static_cast<uint32_t>(values.size());
    const uint32_t numRanges = std::min<uint32_t>(n, 256);
    p.infos.resize(roundUp4(n));
    p.ranges.assign(numRanges, {0, 0, 0, 0, 0, 0});
    std::vector<bool> seen(numRanges, false);
    auto bucketOf = [&](uint32_t c) { return static_cast<uint32_t>(uint64_t(c) * numRanges / n); };
    for (uint32_t c = 0; c < n; ++c)
    {
        const uint32_t bucket = bucketOf(c);
        std::array<float, 6>& r = p.ranges[bucket];
        for (const V3& v : values[c])
        {
            if (!seen[bucket])
            {
                r = {v[0], v[1], v[2], v[0], v[1], v[2]};
                seen[bucket] = true;
            }
            for (int k = 0; k < 3; ++k)
            {
                r[k] = std::min(r[k], v[k]);
                r[k + 3] = std::max(r[k + 3], v[k]);
            }
        }
    }
    uint32_t bits = 0;
    for (uint32_t c = 0; c < n; ++c)
    {
        const uint32_t b = bucketOf(c);
        for (int k = 0; k < 3; ++k)
        {
            p.infos[c].range[k] = static_cast<uint8_t>(b);
            p.infos[c].bits[k] = widthFor(p.ranges[b][k + 3] - p.ranges[b][k], step);
            bits += p.infos[c].bits[k];
        }
    }
    p.recordSize = (bits + 7) / 8;
    for (uint32_t r = 0; r < numRecords; ++r)
    {
        BitWriter writer(p.recordSize);
        for (uint32_t c = 0; c < n; ++c)
        {
            const std::array<float, 6>& range = p.ranges[p.infos[c].range[0]];
            for (int k = 0; k < 3; ++k)
                writer.put(quantise(values[c][r][k], range[k], range[k + 3], p.infos[c].bits[k]), p.infos[c].bits[k]);
        }
        p.records.push_back(writer.bytes());
    }
    return p;
}

// ---------------------------------------------------------------------------
// The clip's channels

struct Channels
{
    std::vector<uint16_t> constantPos, constantRot, animPos, animRot;
};

bool isConstant(const std::vector<Float4>& keys)
{
    for (const Float4& k : keys)
        if (k != keys[0])
            return false;
    return true;
}

struct Motion
{
    std::vector<std::vector<V3>> positions; // [channel][frame]
    std::vector<std::vector<Q>> rotations;  // [channel][frame], one hemisphere from frame to frame
};

std::array<double, 3> positionRate(const std::vector<V3>& p, uint32_t f)
{
    const uint32_t last = static_cast<uint32_t>(p.size() - 1);
    const uint32_t a = f == 0 ? 0 : f - 1;
    const uint32_t b = f == last ? last : f + 1;
    std::array<double, 3> d;
    for (int k = 0; k < 3; ++k)
        d[k] = (double(p[b][k]) - p[a][k]) / double(b - a);
    return d;
}

// Angular rate (half-angle vector per frame, in the body frame) at frame f.
std::array<double, 3> rotationRate(const std::vector<Q>& q, uint32_t f)
{
    const uint32_t last = static_cast<uint32_t>(q.size() - 1);
    std::array<double, 3> sum{0, 0, 0};
    int terms = 0;
    if (f > 0)
    {
        const auto l = logQ(mul(conj(q[f - 1]), q[f]));
        for (int k = 0; k < 3; ++k)
            sum[k] += l[k];
        ++terms;
    }
    if (f < last)
    {
        const auto l = logQ(mul(conj(q[f]), q[f + 1]));
        for (int k = 0; k < 3; ++k)
            sum[k] += l[k];
        ++terms;
    }
    for (double& s : sum)
        s /= terms ? terms : 1;
    return sum;
}

void writeList(Image& image, uint32_t fieldAt, const std::vector<uint16_t>& channels)
{
    const uint32_t count = static_cast<uint32_t>(channels.size());
    const uint32_t entries = roundUp4(count) + 4; // groups, then an ending group
    const uint32_t at = image.reserve(2 + 2 * entries, 4);
    image.put<uint16_t>(at, static_cast<uint16_t>(count));
    for (uint32_t i = 0; i < entries; ++i)
        image.put<uint16_t>(at + 2 + 2 * i, i < count ? channels[i] : uint16_t(0xFFFF));
    image.put<uint32_t>(fieldAt, at);
}

void putRanges(Image& image, uint32_t at, const Packed& p)
{
    for (size_t i = 0; i < p.ranges.size(); ++i)
        for (int k = 0; k < 6; ++k)
            image.put<float>(at + 24 * static_cast<uint32_t>(i) + 4 * k, p.ranges[i][k]);
}
void putInfos(Image& image, uint32_t at, const Packed& p)
{
    for (size_t c = 0; c < p.infos.size(); ++c)
    {
        const Info& info = p.infos[c];
        const uint32_t base = at + 9 * static_cast<uint32_t>(c);
        for (int k = 0; k < 3; ++k)
        {
            image.put<uint8_t>(base + k, info.bits[k]);
            image.put<uint8_t>(base + 3 + k, info.mean[k]);
            image.put<uint8_t>(base + 6 + k, info.range[k]);
        }
    }
}
void putRecords(Image& image, uint32_t at, const Packed& p, uint32_t first, uint32_t count)
{
    for (uint32_t r = 0; r < count; ++r)
        image.putBytes(at + p.recordSize * r, p.records[first + r]);
}

// Section header field offsets.
constexpr uint32_t kSectionHeader = 0x9c;

struct SectionBuild
{
    Bytes bytes;
    bool ok = true;
    std::string error;
};

// Builds one section's bytes (its data pointers left 0).
SectionBuild buildSection(const Motion& motion, const Channels& ch, const QsaEncoding& enc, uint32_t first,
                          uint32_t numFrames, bool splines, const std::vector<uint16_t>& sectionKnots)
{
    SectionBuild out;
    const std::vector<uint16_t> none;
    const std::vector<uint16_t>& sampledPos = splines ? none : ch.animPos;
    const std::vector<uint16_t>& sampledRot = splines ? none : ch.animRot;
    const std::vector<uint16_t>& splinePos = splines ? ch.animPos : none;
    const std::vector<uint16_t>& splineRot = splines ? ch.animRot : none;

    // Knots: rising frames of the section, its first and last among them.
    std::vector<uint16_t> knots;
    if (!splinePos.empty() || !splineRot.empty())
        knots = sectionKnots;
    const uint32_t K = static_cast<uint32_t>(knots.size());

    // Position values before the means: per frame, or the spline's control
    // points (keys, first inner points, second inner points).
    std::vector<std::vector<V3>> sampledPosValues, splinePosValues;
    for (uint16_t c : sampledPos)
        sampledPosValues.emplace_back(motion.positions[c].begin() + first,
                                      motion.positions[c].begin() + first + numFrames);
    for (uint16_t c : splinePos)
    {
        const std::vector<V3>& p = motion.positions[c];
        std::vector<V3> points;
        for (uint32_t k = 0; k < K; ++k)
            points.push_back(p[knots[k]]);
        for (int inner = 0; inner < 2; ++inner)
            for (uint32_t k = 0; k + 1 < K; ++k)
            {
                const double third = double(knots[k + 1] - knots[k]) / 3.0;
                const uint32_t at = inner == 0 ? knots[k] : knots[k + 1];
                const auto rate = positionRate(p, at);
                V3 v;
                for (int i = 0; i < 3; ++i)
                    v[i] = static_cast<float>(p[at][i] + (inner == 0 ? 1.0 : -1.0) * rate[i] * third);
                points.push_back(v);
            }
        splinePosValues.push_back(points);
    }

    // Position means: one range over every position channel's centre.
    V3 meanLo{0, 0, 0}, meanHi{0, 0, 0};
    std::vector<V3> centres;
    for (const auto* group : {&sampledPosValues, &splinePosValues})
        for (const std::vector<V3>& values : *group)
        {
            V3 lo = values[0], hi = values[0];
            for (const V3& v : values)
                for (int k = 0; k < 3; ++k)
                {
                    lo[k] = std::min(lo[k], v[k]);
                    hi[k] = std::max(hi[k], v[k]);
                }
            centres.push_back({0.5f * (lo[0] + hi[0]), 0.5f * (lo[1] + hi[1]), 0.5f * (lo[2] + hi[2])});
        }
    if (!centres.empty())
    {
        meanLo = meanHi = centres[0];
        for (const V3& c : centres)
            for (int k = 0; k < 3; ++k)
            {
                meanLo[k] = std::min(meanLo[k], c[k]);
                meanHi[k] = std::max(meanHi[k], c[k]);
            }
    }
    std::vector<std::array<uint8_t, 3>> posMeans;
    for (const V3& c : centres)
        posMeans.push_back({meanByte(c[0], meanLo[0], meanHi[0]), meanByte(c[1], meanLo[1], meanHi[1]),
                            meanByte(c[2], meanLo[2], meanHi[2])});
    auto subtractMeans = [&](std::vector<std::vector<V3>>& values, size_t firstMean) {
        for (size_t c = 0; c < values.size(); ++c)
            for (V3& v : values[c])
                for (int k = 0; k < 3; ++k)
                    v[k] -= meanValue(posMeans[firstMean + c][k], meanLo[k], meanHi[k]);
    };
    subtractMeans(sampledPosValues, 0);
    subtractMeans(splinePosValues, sampledPosValues.size());

    // Sampled rotations: vectors of conj(M) q per frame, M the channel's mean.
    std::vector<std::vector<V3>> sampledRotValues;
    std::vector<std::array<uint8_t, 3>> sampledRotMeans;
    for (uint16_t c : sampledRot)
    {
        const std::vector<Q>& q = motion.rotations[c];
        const V3 middle = rotationVector(q[first + numFrames / 2]);
        std::array<uint8_t, 3> m{rotationMeanByte(middle[0]), rotationMeanByte(middle[1]),
                                 rotationMeanByte(middle[2])};
        const Q meanInverse =
            conj(fromVector({rotationMeanValue(m[0]), rotationMeanValue(m[1]), rotationMeanValue(m[2])}));
        std::vector<V3> values;
        for (uint32_t f = first; f < first + numFrames; ++f)
            values.push_back(rotationVector(mul(meanInverse, q[f])));
        sampledRotValues.push_back(values);
        sampledRotMeans.push_back(m);
    }

    // Spline rotations: keys conj(M) q at the knots with their signs, and
    // tangents from the angular rate at the knots.
    std::vector<std::vector<V3>> keyValues, tangentValues;
    std::vector<std::array<uint8_t, 3>> keyMeans;
    std::vector<std::vector<bool>> signs; // [knot][channel]
    signs.assign(K, std::vector<bool>(roundUp4(static_cast<uint32_t>(splineRot.size())), false));
    for (size_t i = 0; i < splineRot.size(); ++i)
    {
        const std::vector<Q>& q = motion.rotations[splineRot[i]];
        const V3 middle = rotationVector(q[knots[K / 2]]);
        std::array<uint8_t, 3> m{rotationMeanByte(middle[0]), rotationMeanByte(middle[1]),
                                 rotationMeanByte(middle[2])};
        const Q meanInverse =
            conj(fromVector({rotationMeanValue(m[0]), rotationMeanValue(m[1]), rotationMeanValue(m[2])}));
        std::vector<V3> keys;
        for (uint32_t k = 0; k < K; ++k)
        {
            const Q r = mul(meanInverse, q[knots[k]]);
            signs[k][i] = r.w < 0;
            keys.push_back(rotationVector(r));
        }
        std::vector<V3> tangents(2 * K - 2);
        for (uint32_t k = 0; k + 1 < K; ++k)
        {
            const double third = double(knots[k + 1] - knots[k]) / 3.0;
            const auto leaving = rotationRate(q, knots[k]);
            const auto arriving = rotationRate(q, knots[k + 1]);
            for (int j = 0; j < 3; ++j)
            {
                tangents[k][j] = static_cast<float>(leaving[j] * third);
                tangents[K - 1 + k][j] = static_cast<float>(arriving[j] * third);
            }
        }
        keyValues.push_back(keys);
        tangentValues.push_back(tangents);
        keyMeans.push_back(m);
    }
    // Tangent means, as the position means.
    V3 tanLo{0, 0, 0}, tanHi{0, 0, 0};
    std::vector<V3> tanCentres;
    for (const std::vector<V3>& values : tangentValues)
    {
        V3 lo = values[0], hi = values[0];
        for (const V3& v : values)
            for (int k = 0; k < 3; ++k)
            {
                lo[k] = std::min(lo[k], v[k]);
                hi[k] = std::max(hi[k], v[k]);
            }
        tanCentres.push_back({0.5f * (lo[0] + hi[0]), 0.5f * (lo[1] + hi[1]), 0.5f * (lo[2] + hi[2])});
    }
    if (!tanCentres.empty())
    {
        tanLo = tanHi = tanCentres[0];
        for (const V3& c : tanCentres)
            for (int k = 0; k < 3; ++k)
            {
                tanLo[k] = std::min(tanLo[k], c[k]);
                tanHi[k] = std::max(tanHi[k], c[k]);
            }
    }
    std::vector<std::array<uint8_t, 3>> tanMeans;
    for (size_t i = 0; i < tanCentres.size(); ++i)
    {
        const V3& c = tanCentres[i];
        tanMeans.push_back(
            {meanByte(c[0], tanLo[0], tanHi[0]), meanByte(c[1], tanLo[1], tanHi[1]), meanByte(c[2], tanLo[2], tanHi[2])});
        for (V3& v : tangentValues[i])
            for (int k = 0; k < 3; ++k)
                v[k] -= meanValue(tanMeans[i][k], tanLo[k], tanHi[k]);
    }

    Packed sp = pack(sampledPosValues, numFrames, enc.positionStep);
    Packed sr = pack(sampledRotValues, numFrames, enc.rotationStep);
    Packed kp = pack(splinePosValues, K ? 3 * K - 2 : 0, enc.positionStep);
    Packed kr = pack(keyValues, K, enc.rotationStep);
    Packed kt = pack(tangentValues, K ? 2 * K - 2 : 0, enc.rotationStep);
    for (size_t c = 0; c < sampledPos.size(); ++c)
        std::copy(posMeans[c].begin(), posMeans[c].end(), sp.infos[c].mean);
    for (size_t c = 0; c < splinePos.size(); ++c)
        std::copy(posMeans[sampledPos.size() + c].begin(), posMeans[sampledPos.size() + c].end(), kp.infos[c].mean);
    for (size_t c = 0; c < sampledRot.size(); ++c)
        std::copy(sampledRotMeans[c].begin(), sampledRotMeans[c].end(), sr.infos[c].mean);
    for (size_t c = 0; c < splineRot.size(); ++c)
    {
        std::copy(keyMeans[c].begin(), keyMeans[c].end(), kr.infos[c].mean);
        std::copy(tanMeans[c].begin(), tanMeans[c].end(), kt.infos[c].mean);
    }
    const uint32_t signSize = (roundUp4(static_cast<uint32_t>(splineRot.size())) + 7) / 8;

    for (uint32_t v : {sp.recordSize, sr.recordSize, kp.recordSize, kr.recordSize, kt.recordSize, numFrames, K})
        if (v > 0xFFFFu)
        {
            out.ok = false;
            out.error = "a section's record or frame count is too large for the format";
            return out;
        }

    // The layout, in the order the runtime walks it.
    Image image;
    image.reserve(kSectionHeader);
    image.put<uint16_t>(0x04, static_cast<uint16_t>(first));
    image.put<uint16_t>(0x06, static_cast<uint16_t>(numFrames));
    image.put<uint16_t>(0x08, static_cast<uint16_t>(sampledPos.size()));
    image.put<uint16_t>(0x0a, static_cast<uint16_t>(sampledRot.size()));
    image.put<uint16_t>(0x0c, static_cast<uint16_t>(K));
    image.put<uint16_t>(0x0e, static_cast<uint16_t>(splinePos.size()));
    image.put<uint16_t>(0x10, static_cast<uint16_t>(splineRot.size()));
    image.put<uint16_t>(0x12, static_cast<uint16_t>(sp.recordSize));
    image.put<uint16_t>(0x14, static_cast<uint16_t>(sr.recordSize));
    image.put<uint16_t>(0x16, static_cast<uint16_t>(kp.recordSize));
    image.put<uint16_t>(0x18, static_cast<uint16_t>(signSize));
    image.put<uint16_t>(0x1a, static_cast<uint16_t>(kr.recordSize));
    image.put<uint16_t>(0x1c, static_cast<uint16_t>(kt.recordSize));
    image.put<uint16_t>(0x1e, static_cast<uint16_t>(sp.ranges.size()));
    image.put<uint16_t>(0x20, static_cast<uint16_t>(sr.ranges.size()));
    image.put<uint16_t>(0x22, static_cast<uint16_t>(kp.ranges.size()));
    image.put<uint16_t>(0x24, static_cast<uint16_t>(kr.ranges.size()));
    image.put<uint16_t>(0x26, static_cast<uint16_t>(kt.ranges.size()));
    for (int k = 0; k < 3; ++k)
    {
        image.put<float>(0x28 + 4 * k, meanLo[k]);
        image.put<float>(0x34 + 4 * k, meanHi[k]);
        image.put<float>(0x40 + 4 * k, tanLo[k]);
        image.put<float>(0x4c + 4 * k, tanHi[k]);
    }
    auto sampledBlock = [&](const Packed& p, size_t count) {
        if (count == 0)
            return;
        putRanges(image, image.reserve(24 * static_cast<uint32_t>(p.ranges.size()), 4), p);
        putInfos(image, image.reserve(9 * static_cast<uint32_t>(p.infos.size())), p);
        const uint32_t records = static_cast<uint32_t>(p.records.size());
        putRecords(image, image.reserve(p.recordSize * records), p, 0, records);
    };
    sampledBlock(sp, sampledPos.size());
    sampledBlock(sr, sampledRot.size());
    if (K)
    {
        const uint32_t at = image.reserve(2 * K, 4);
        for (uint32_t k = 0; k < K; ++k)
            image.put<uint16_t>(at + 2 * k, knots[k]);
    }
    sampledBlock(kp, splinePos.size());
    if (!splineRot.empty())
    {
        putRanges(image, image.reserve(24 * static_cast<uint32_t>(kr.ranges.size()), 4), kr);
        putInfos(image, image.reserve(9 * static_cast<uint32_t>(kr.infos.size())), kr);
        const uint32_t signAt = image.reserve(signSize * K);
        for (uint32_t k = 0; k < K; ++k)
        {
            BitWriter writer(signSize);
            for (size_t c = 0; c < signs[k].size(); ++c)
                writer.put(signs[k][c] ? 1u : 0u, 1);
            image.putBytes(signAt + signSize * k, writer.bytes());
        }
        putRecords(image, image.reserve(kr.recordSize * K, 4), kr, 0, K);
        putRanges(image, image.reserve(24 * static_cast<uint32_t>(kt.ranges.size()), 4), kt);
        putInfos(image, image.reserve(9 * static_cast<uint32_t>(kt.infos.size())), kt);
        putRecords(image, image.reserve(kt.recordSize * (2 * K - 2)), kt, 0, 2 * K - 2);
    }
    image.reserve(0, 4);
    out.bytes = image.take();
    return out;
}

} // namespace

namespace {

bool encodeClip(const ClipDesc& desc, const QsaEncoding& enc, const Motion& motion, const Channels& ch,
                const std::vector<uint32_t>& starts, const std::vector<std::vector<uint16_t>>& knots, Bytes& outClip,
                std::string& outError)
{
    const uint32_t numFrames = desc.numFrames;
    Image image;
    image.reserve(92);
    image.put<uint32_t>(4, desc.headerWord);
    image.put<uint8_t>(12, 3);
    image.put<float>(24, numFrames > 1 && desc.sampleFrequency > 0.0f
                             ? static_cast<float>(numFrames - 1) / desc.sampleFrequency
                             : 0.0f);
    image.put<float>(0x1c, desc.sampleFrequency);
    image.put<uint32_t>(0x20, static_cast<uint32_t>(desc.channels.size()));
    image.put<uint32_t>(0x24, static_cast<uint32_t>(starts.size()));
    image.put<uint8_t>(0x28, enc.fillDefaults ? 1 : 0);
    image.put<uint8_t>(0x29, enc.characterSpaceRotations ? 1 : 0);
    image.put<uint8_t>(0x2a, enc.identityDefaults ? 1 : 0);

    const bool splines = !knots.empty() && !knots[0].empty();
    const std::vector<uint16_t> none;
    writeList(image, 0x30, ch.constantPos);
    writeList(image, 0x34, ch.constantRot);
    writeList(image, 0x38, splines ? none : ch.animPos);
    writeList(image, 0x3c, splines ? none : ch.animRot);
    writeList(image, 0x40, splines ? ch.animPos : none);
    writeList(image, 0x44, splines ? ch.animRot : none);

    // The constant block.
    {
        const uint32_t np = static_cast<uint32_t>(ch.constantPos.size());
        const uint32_t nr = static_cast<uint32_t>(ch.constantRot.size());
        const uint32_t rotationStart = 0x60 + roundUp4(6 * np);
        const uint32_t end = std::max(0x60 + 6 * roundUp4(np), rotationStart + 6 * roundUp4(nr));
        const uint32_t at = image.reserve(end, 4);
        image.put<uint32_t>(0x4c, at);
        for (int k = 0; k < 4; ++k)
            image.put<float>(at + 4 * k, enc.referenceRotation[k]);
        image.put<uint16_t>(at + 0x10, enc.referenceChannel);
        image.put<uint16_t>(at + 0x18, static_cast<uint16_t>(np));
        image.put<uint16_t>(at + 0x1a, static_cast<uint16_t>(nr));
        std::vector<V3> pos, rot;
        for (uint16_t c : ch.constantPos)
        {
            const ClipChannelDesc& d = desc.channels[c];
            const Float4 v = d.positions.empty() ? d.defaultPosition : d.positions[0];
            pos.push_back({v[0], v[1], v[2]});
        }
        for (uint16_t c : ch.constantRot)
        {
            const ClipChannelDesc& d = desc.channels[c];
            rot.push_back(rotationVector(normalised(toQ(d.attitudes.empty() ? d.defaultAttitude : d.attitudes[0]))));
        }
        auto putValues = [&](const std::vector<V3>& values, uint32_t minAt, uint32_t dataAt) {
            V3 lo{0, 0, 0}, hi{0, 0, 0};
            if (!values.empty())
                lo = hi = values[0];
            for (const V3& v : values)
                for (int k = 0; k < 3; ++k)
                {
                    lo[k] = std::min(lo[k], v[k]);
                    hi[k] = std::max(hi[k], v[k]);
                }
            for (int k = 0; k < 3; ++k)
            {
                image.put<float>(at + minAt + 4 * k, lo[k]);
                image.put<float>(at + minAt + 12 + 4 * k, hi[k]);
            }
            for (size_t i = 0; i < values.size(); ++i)
                for (int k = 0; k < 3; ++k)
                    image.put<uint16_t>(dataAt + 6 * static_cast<uint32_t>(i) + 2 * k,
                                        static_cast<uint16_t>(quantise(values[i][k], lo[k], hi[k], 16)));
        };
        putValues(pos, 0x1c, at + 0x60);
        putValues(rot, 0x34, at + rotationStart);
    }

    // Sections: infos, the offset table, then each section.
    const uint32_t n = static_cast<uint32_t>(starts.size());
    const uint32_t infosAt = image.reserve(8 * n, 4);
    const uint32_t tableAt = image.reserve(4 * n, 4);
    image.put<uint32_t>(0x48, infosAt);
    image.put<uint32_t>(0x50, tableAt);
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t first = starts[i];
        const uint32_t end = i + 1 < n ? starts[i + 1] : numFrames - 1;
        SectionBuild section = buildSection(motion, ch, enc, first, end - first + 1, splines, knots[i]);
        if (!section.ok)
        {
            outError = section.error;
            return false;
        }
        const uint32_t at = image.reserve(static_cast<uint32_t>(section.bytes.size()), 4);
        image.putBytes(at, section.bytes);
        image.put<uint32_t>(infosAt + 8 * i, first);
        image.put<uint32_t>(infosAt + 8 * i + 4, static_cast<uint32_t>(section.bytes.size()));
        image.put<uint32_t>(tableAt + 4 * i, at);
    }

    // The trajectory channel.
    if (desc.trajectory)
    {
        const ClipChannelDesc& t = *desc.trajectory;
        const bool keyedPos = !t.positions.empty() && !isConstant(t.positions);
        const bool keyedAtt = !t.attitudes.empty() && !isConstant(t.attitudes);
        if ((keyedPos || keyedAtt) && (numFrames < 2 || (keyedPos && t.positions.size() != numFrames) ||
                                       (keyedAtt && t.attitudes.size() != numFrames)))
        {
            outError = "the trajectory's keys do not match the frames";
            return false;
        }
        const uint32_t at = image.reserve(0x50, 4);
        image.put<uint32_t>(0x54, at);
        image.put<uint32_t>(at + 8, desc.trajectoryWord);
        image.put<float>(at + 16, desc.sampleFrequency);
        image.put<uint16_t>(at + 0x14, static_cast<uint16_t>(keyedPos || keyedAtt ? numFrames : 1));
        image.put<uint8_t>(at + 0x16, keyedPos ? 1 : 0);
        image.put<uint8_t>(at + 0x17, keyedAtt ? 1 : 0);
        if (keyedPos)
        {
            V3 lo{t.positions[0][0], t.positions[0][1], t.positions[0][2]}, hi = lo;
            for (const Float4& p : t.positions)
                for (int k = 0; k < 3; ++k)
                {
                    lo[k] = std::min(lo[k], p[k]);
                    hi[k] = std::max(hi[k], p[k]);
                }
            const float maxQ[3] = {2047.0f, 2047.0f, 1023.0f};
            for (int k = 0; k < 3; ++k)
            {
                image.put<float>(at + 0x18 + 4 * k, (hi[k] - lo[k]) / maxQ[k]);
                image.put<float>(at + 0x24 + 4 * k, lo[k]);
            }
            const uint32_t keysAt = image.reserve(4 * numFrames, 4);
            image.put<uint32_t>(at + 0x48, keysAt - at);
            for (uint32_t f = 0; f < numFrames; ++f)
            {
                uint32_t q[3];
                for (int k = 0; k < 3; ++k)
                    q[k] = hi[k] > lo[k] ? static_cast<uint32_t>(std::lround((t.positions[f][k] - lo[k]) /
                                                                             (hi[k] - lo[k]) * maxQ[k]))
                                         : 0u;
                image.put<uint32_t>(keysAt + 4 * f, (q[0] << 21) | (q[1] << 10) | q[2]);
            }
        }
        else
        {
            const Float4 p = t.positions.empty() ? t.defaultPosition : t.positions[0];
            for (int k = 0; k < 3; ++k)
                image.put<float>(at + 0x18 + 4 * k, p[k]);
        }
        if (keyedAtt)
        {
            std::vector<V3> vectors;
            for (const Float4& a : t.attitudes)
                vectors.push_back(rotationVector(normalised(toQ(a))));
            V3 lo = vectors[0], hi = vectors[0];
            for (const V3& v : vectors)
                for (int k = 0; k < 3; ++k)
                {
                    lo[k] = std::min(lo[k], v[k]);
                    hi[k] = std::max(hi[k], v[k]);
                }
            for (int k = 0; k < 3; ++k)
            {
                image.put<float>(at + 0x30 + 4 * k, (hi[k] - lo[k]) / 65535.0f);
                image.put<float>(at + 0x3c + 4 * k, lo[k]);
            }
            const uint32_t keysAt = image.reserve(6 * numFrames, 4);
            image.put<uint32_t>(at + 0x4c, keysAt - at);
            for (uint32_t f = 0; f < numFrames; ++f)
                for (int k = 0; k < 3; ++k)
                    image.put<uint16_t>(keysAt + 6 * f + 2 * k,
                                        static_cast<uint16_t>(quantise(vectors[f][k], lo[k], hi[k], 16)));
        }
        else
        {
            const Float4 a = t.attitudes.empty() ? t.defaultAttitude : t.attitudes[0];
            for (int k = 0; k < 4; ++k)
                image.put<float>(at + 0x30 + 4 * k, a[k]);
        }
    }

    if (!desc.channelNames.empty())
    {
        std::vector<StringEntry> entries;
        for (size_t i = 0; i < desc.channelNames.size(); ++i)
            entries.push_back({static_cast<uint32_t>(i), desc.channelNames[i]});
        const Bytes table = writeIDMappedStringTable(entries);
        const uint32_t at = image.reserve(static_cast<uint32_t>(table.size()), 4);
        image.putBytes(at, table);
        image.put<uint32_t>(0x58, at);
    }
    image.reserve(0, 4);
    outClip = image.take();
    return true;
}

// A 16-aligned copy of some bytes, freed with the object.
struct AlignedCopy
{
    explicit AlignedCopy(const Bytes& bytes)
        : data(static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15))))
    {
        if (data)
            std::memcpy(data, bytes.data(), bytes.size());
    }
    ~AlignedCopy() { std::free(data); }
    AlignedCopy(const AlignedCopy&) = delete;
    AlignedCopy& operator=(const AlignedCopy&) = delete;
    uint8_t* data;
};

// Samples every frame of an encoded spline clip as the runtime does and, in
// each knot interval where a frame lies further from its key than the step
// (a position component by more than positionStep, the rotation between key
// and sample by more than rotationStep in a component of its rotation
// vector), adds a knot at the interval's worst frame. True when a knot was
// added. Rotations stored in character space are converted through a rig at
// sampling, so only their positions are checked here.
bool addKnotsWhereFramesStray(const Bytes& clip, const ClipDesc& desc, const QsaEncoding& enc, const Motion& motion,
                              const Channels& ch, const std::vector<uint32_t>& starts,
                              std::vector<std::vector<uint16_t>>& knots)
{
    const uint32_t numChannels = static_cast<uint32_t>(desc.channels.size());
    AlignedCopy located(clip);
    // Animation channel c drives rig channel c + 1 (rig channel 0 is never a
    // clip's).
    std::vector<uint16_t> rigChannels(numChannels);
    for (uint32_t c = 0; c < numChannels; ++c)
        rigChannels[c] = static_cast<uint16_t>(c + 1);
    const Bytes mapBytes = writeRigToAnimMapTable(numChannels + 1, rigChannels);
    AlignedCopy mapCopy(mapBytes);
    auto* source = reinterpret_cast<KR::AnimSourceBase*>(located.data);
    auto* map = reinterpret_cast<KR::RigToAnimMap*>(mapCopy.data);
    if (!located.data || !mapCopy.data || !KR::locateAnimSourceQSA(source, static_cast<uint32_t>(clip.size())) ||
        !map->locate(static_cast<uint32_t>(mapBytes.size())))
        return false;

    QMP::HeapAllocator heap;
    const QMP::Memory::Requirements req = QMP::DataBuffer::getPosQuatMemoryRequirements(numChannels + 1);
    QMP::DataBuffer* pose = QMP::DataBuffer::createPosQuat(heap, req, numChannels + 1);
    std::vector<uint8_t> scratch(64 * 1024 + 256 * static_cast<size_t>(numChannels));
    QMP::FastHeapAllocator context(scratch.data(), static_cast<uint32_t>(scratch.size()));

    std::vector<double> stray(desc.numFrames, 0.0); // worst error in steps
    for (uint32_t f = 0; f < desc.numFrames; ++f)
    {
        context.reset();
        source->sampleTransforms(static_cast<float>(f) / desc.sampleFrequency, nullptr, map, 0, nullptr, pose,
                                 &context);
        double worst = 0.0;
        for (uint16_t c : ch.animPos)
        {
            const QMP::Vector3* p = pose->getPosQuatChannelPos(c + 1u);
            const V3& key = motion.positions[c][f];
            const float got[3] = {p->x, p->y, p->z};
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::fabs(double(got[k]) - key[k]) / enc.positionStep);
        }
        if (!enc.characterSpaceRotations)
            for (uint16_t c : ch.animRot)
            {
                const QMP::Quat* q = pose->getPosQuatChannelQuat(c + 1u);
                const V3 off = rotationVector(mul(conj(motion.rotations[c][f]), normalised(Q{q->x, q->y, q->z, q->w})));
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::fabs(double(off[k])) / enc.rotationStep);
            }
        stray[f] = worst;
    }
    heap.free(pose);
    KR::dislocateAnimSourceQSA(source);

    bool added = false;
    for (size_t i = 0; i < starts.size(); ++i)
    {
        std::vector<uint16_t>& sectionKnots = knots[i];
        std::vector<uint16_t> more;
        for (size_t k = 0; k + 1 < sectionKnots.size(); ++k)
        {
            uint32_t worstFrame = 0;
            double worst = 1.0;
            for (uint32_t f = sectionKnots[k] + 1u; f < sectionKnots[k + 1]; ++f)
                if (stray[f] > worst)
                    worst = stray[f], worstFrame = f;
            if (worstFrame)
                more.push_back(static_cast<uint16_t>(worstFrame));
        }
        if (!more.empty())
        {
            added = true;
            sectionKnots.insert(sectionKnots.end(), more.begin(), more.end());
            std::sort(sectionKnots.begin(), sectionKnots.end());
        }
    }
    return added;
}

} // namespace

bool writeClipQSA(const ClipDesc& desc, const QsaEncoding& enc, Bytes& outClip, std::string& outError)
{
    const uint32_t numFrames = desc.numFrames;
    if (numFrames > 0xFFFFu || desc.channels.size() > 0xFFF0u)
    {
        outError = "more frames or channels than the format holds";
        return false;
    }
    for (const ClipChannelDesc& c : desc.channels)
        if ((!c.positions.empty() && c.positions.size() != numFrames) ||
            (!c.attitudes.empty() && c.attitudes.size() != numFrames))
        {
            outError = "a channel's key count differs from the frame count";
            return false;
        }
    // The runtime refuses quantisation ranges beyond KR::kQSAMaxMagnitude. A
    // position range spans the values less their means, at most twice the
    // largest magnitude; rotations are stored as vectors within [-1, 1].
    auto positionFits = [](const Float4& p) {
        for (int k = 0; k < 3; ++k)
            if (!(std::fabs(p[k]) <= 0.5f * KR::kQSAMaxMagnitude))
                return false;
        return true;
    };
    auto attitudeFinite = [](const Float4& q) {
        return std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]) && std::isfinite(q[3]);
    };
    for (const ClipChannelDesc& c : desc.channels)
    {
        bool fits = positionFits(c.defaultPosition) && attitudeFinite(c.defaultAttitude);
        for (const Float4& p : c.positions)
            fits = fits && positionFits(p);
        for (const Float4& q : c.attitudes)
            fits = fits && attitudeFinite(q);
        if (!fits)
        {
            outError = "a position component is not a finite number within +-524288, or an attitude is not finite";
            return false;
        }
    }

    // Categories and the motion in the encoder's form.
    Channels ch;
    Motion motion;
    motion.positions.resize(desc.channels.size());
    motion.rotations.resize(desc.channels.size());
    for (size_t c = 0; c < desc.channels.size(); ++c)
    {
        const ClipChannelDesc& d = desc.channels[c];
        const bool fixedPos = d.positions.empty() || isConstant(d.positions);
        const bool fixedRot = d.attitudes.empty() || isConstant(d.attitudes);
        (fixedPos ? ch.constantPos : ch.animPos).push_back(static_cast<uint16_t>(c));
        (fixedRot ? ch.constantRot : ch.animRot).push_back(static_cast<uint16_t>(c));
        for (const Float4& p : d.positions)
            motion.positions[c].push_back({p[0], p[1], p[2]});
        for (size_t f = 0; f < d.attitudes.size(); ++f)
        {
            Q q = normalised(toQ(d.attitudes[f]));
            if (f > 0)
            {
                const Q& prev = motion.rotations[c].back();
                if (prev.x * q.x + prev.y * q.y + prev.z * q.z + prev.w * q.w < 0)
                    q = {-q.x, -q.y, -q.z, -q.w};
            }
            motion.rotations[c].push_back(q);
        }
    }
    const bool animated = !ch.animPos.empty() || !ch.animRot.empty();
    if (animated && numFrames < 2)
    {
        outError = "animated channels need at least 2 frames";
        return false;
    }
    std::vector<uint32_t> starts = animated ? desc.sectionStarts : std::vector<uint32_t>{};
    if (animated)
    {
        if (starts.empty() || starts[0] != 0)
        {
            outError = "the first section must start at frame 0";
            return false;
        }
        for (size_t i = 1; i < starts.size(); ++i)
            if (starts[i] <= starts[i - 1] || starts[i] >= numFrames - 1)
            {
                outError = "section starts must rise and leave each section two frames";
                return false;
            }
    }

    const bool splines = enc.splineKnotSpacing != 0 && (!ch.animPos.empty() || !ch.animRot.empty());
    // Knots per section: every `splineKnotSpacing` frames and the section's
    // last frame, then more wherever the runtime's sampling of the spline
    // leaves a frame further from its key than the step.
    std::vector<std::vector<uint16_t>> knots(starts.size());
    if (splines)
        for (size_t i = 0; i < starts.size(); ++i)
        {
            const uint32_t first = starts[i];
            const uint32_t last = i + 1 < starts.size() ? starts[i + 1] : numFrames - 1;
            for (uint32_t f = first; f < last; f += enc.splineKnotSpacing)
                knots[i].push_back(static_cast<uint16_t>(f));
            knots[i].push_back(static_cast<uint16_t>(last));
        }
    for (;;)
    {
        if (!encodeClip(desc, enc, motion, ch, starts, knots, outClip, outError))
            return false;
        if (!splines || enc.exactKnotSpacing || !addKnotsWhereFramesStray(outClip, desc, enc, motion, ch, starts, knots))
            return true;
    }
}


} // namespace KinetraTools
