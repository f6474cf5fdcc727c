/*
 * Checks the QSA animation clip format end to end: clip descriptions are encoded to bytes, located
 * in place, sampled into a pose and compared with the motion they came from. Locating must come
 * before sampling, and dislocating must return the same bytes. Smaller tests cover the steps below
 * that, namely bit fields, rotation vectors and the four-lane trigonometry. Several tests patch
 * the encoded bytes at fixed offsets to reach states the writer is not asked for, so they depend
 * on the binary layout. Expected poses come from closed formulas, with tolerances derived from the
 * quantisation step.
 */
#include "ClipFixture.h"
#include "KR/AnimRigDef.h"
#include "KR/AnimSourceQSA.h"
#include "KR/QSASection.h"
#include "KR/TrajectorySourceQSA.h"
#include "NetworkDefWriter.h"
#include "QMP/IDMappedStringTable.h"
#include "QMP/Vpu.h"
#include "QsaWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace cliptest;
using KinetraTools::ClipDesc;
using KinetraTools::Float4;
using KinetraTools::QsaEncoding;

// Poses for these clips have kJoints + 1 channels, because the table map shifts each animation
// channel up by one and leaves rig channel 0 undriven.
constexpr uint32_t kJoints = 30;

// A writer error is reported but does not stop the test, so the caller goes on with whatever bytes
// were produced and a later locate check may fail as well.
std::vector<uint8_t> encode(const ClipDesc& desc, const QsaEncoding& encoding)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(KinetraTools::writeClipQSA(desc, encoding, bytes, error)) << error;
    return bytes;
}

// A located "qsa" clip and a table map in which animation channel j drives
// rig channel j + 1.
struct QsaClip
{
    QsaClip(const ClipDesc& desc, const QsaEncoding& encoding) : QsaClip(encode(desc, encoding), desc.channels.size())
    {
    }
    // Taking raw bytes lets a test patch an encoded clip first. The channel count must then be
    // given by hand, since it sizes the map: 3 channels need a map of 4 rig channels.
    QsaClip(const std::vector<uint8_t>& bytes, size_t channels)
        : clip(bytes), map(KinetraTools::writeRigToAnimMapTable(static_cast<uint32_t>(channels + 1), rigTable(channels)))
    {
        // Locating rewrites the block in place, and the result is kept so that the destructor
        // undoes only a locate that succeeded. Tests that rely on the clip assert on this flag, as
        // a constructor cannot use ASSERT.
        located = KR::locateAnimSourceQSA(source(), clip.size);
        EXPECT_TRUE(located);
        EXPECT_TRUE(rigMap()->locate(map.size));
    }
    ~QsaClip()
    {
        if (located)
            KR::dislocateAnimSourceQSA(source());
    }
    static std::vector<uint16_t> rigTable(size_t channels)
    {
        // Three channels give {1, 2, 3}: the position in the table is the animation channel and
        // the value is the rig channel.
        std::vector<uint16_t> table;
        for (size_t j = 0; j < channels; ++j)
            table.push_back(static_cast<uint16_t>(j + 1));
        return table;
    }
    // The pointer views the block's own bytes, so it is valid only while this object lives, and
    // writes through it change the clip that later samples read.
    KR::AnimSourceQSA* source() const { return reinterpret_cast<KR::AnimSourceQSA*>(clip.data); }
    KR::RigToAnimMap* rigMap() const { return reinterpret_cast<KR::RigToAnimMap*>(map.data); }
    void sample(float time, Pose& pose, const KR::AnimRigDef* rig = nullptr) const
    {
        // Sampling goes through the base class, as it does for a caller that does not know the
        // clip's format.
        static_cast<const KR::AnimSourceBase*>(source())->sampleTransforms(time, rig, rigMap(), 0, nullptr, pose.buffer, &pose.allocator);
    }
    Block clip;
    Block map;
    bool located = false;
};

Float4 axisAngleQuat(const std::array<float, 3>& axis, float angle)
{
    // The axis must have unit length, or the quaternion will not. A half turn about x gives sin(pi
    // / 2) = 1 and cos(pi / 2) = 0, so about (1, 0, 0, 0).
    const float s = std::sin(0.5f * angle);
    return {axis[0] * s, axis[1] * s, axis[2] * s, std::cos(0.5f * angle)};
}

// Random smooth motion: every joint turns at its own rate about its own axis
// from its own start and moves on its own sine curves.
struct RandomMotion
{
    // The seed fixes the motion for a given standard library. The engine's sequence is
    // standardised but the distribution's mapping is not, so no test may rely on particular
    // values.
    explicit RandomMotion(uint32_t seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            // Elements of a braced list are evaluated left to right, which keeps the order of the
            // random draws defined. Adding or moving a draw changes all the later values.
            std::array<float, 3> axis{u(rng), u(rng), u(rng)};
            const float l = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
            for (float& a : axis)
                a /= l;
            axes.push_back(axis);
            // Rates reach 0.2 radians a frame, so over 39 frames a joint can turn by 7.8 radians,
            // more than a full turn. The quaternion's w then changes sign along the way, which the
            // encoder has to cope with.
            rates.push_back(0.2f * u(rng));
            starts.push_back(3.0f * u(rng));
            amplitude.push_back({0.5f * u(rng), 0.5f * u(rng), 0.5f * u(rng)});
            offset.push_back({2.0f * u(rng), 2.0f * u(rng), 2.0f * u(rng)});
        }
    }
    // The frame is a float, so the same formula supplies the truth between frames as well as on
    // them.
    Float4 attitude(uint32_t j, float frame) const { return axisAngleQuat(axes[j], starts[j] + rates[j] * frame); }
    Float4 position(uint32_t j, float frame) const
    {
        // The joint number shifts the phase of x and picks one of three speeds for z (0.05, 0.10
        // or 0.15 a frame), so a result taken from the wrong channel does not match.
        return {offset[j][0] + amplitude[j][0] * std::sin(0.1f * frame + j),
                offset[j][1] + amplitude[j][1] * std::cos(0.07f * frame),
                offset[j][2] + amplitude[j][2] * std::sin(0.05f * frame * (j % 3 + 1)), 0.0f};
    }
    ClipDesc desc(uint32_t frames, std::vector<uint32_t> sections) const
    {
        ClipDesc d;
        // 32 is a power of two, so frame / 32 is exact in a float and multiplying back gives the
        // whole frame again. Tests that sample on a frame rely on this to avoid a small blend with
        // a neighbour.
        d.sampleFrequency = 32.0f;
        d.numFrames = frames;
        // Each entry is the first frame of a section: {0, 13, 27} with 40 frames means frames
        // 0-12, 13-26 and 27-39.
        d.sectionStarts = std::move(sections);
        d.channels.resize(kJoints);
        for (uint32_t j = 0; j < kJoints; ++j)
            for (uint32_t f = 0; f < frames; ++f)
            {
                d.channels[j].attitudes.push_back(attitude(j, float(f)));
                d.channels[j].positions.push_back(position(j, float(f)));
            }
        return d;
    }
    std::vector<std::array<float, 3>> axes, amplitude, offset;
    std::vector<float> rates, starts;
};

// The angle error a rotation vector error of `step` per component can make
// (the vector is axis x tan(angle / 4)), with room for float rounding.
float angleBound(float step)
{
    // An error of one step in each of three components has length sqrt(3) x step, and the angle
    // changes by at most 4 times the change of the vector. The factor 1.2 and the constant are
    // slack. A step of 5e-4 gives 0.00416 + 0.0002, about 0.0044 radians.
    return 4.0f * std::sqrt(3.0f) * step * 1.2f + 2e-4f;
}

// ---------------------------------------------------------------------------
// Bit fields and number forms

TEST(QsaBits, FieldsAreReadLowBitFirstAcrossBytes)
{
    // Bit i of the record is bit i mod 8 of byte i / 8.
    const uint8_t record[] = {0xC0, 0x5A, 0x3F, 0x81, 0xFF, 0x00};
    // Expected values treat the record as one little-endian number. For bit 20 and width 12, the
    // field starts at bit 4 of byte 2, so it is 0x813F >> 4 = 0x813.
    struct Case
    {
        uint32_t bit, width, expected;
    } cases[] = {
        {0, 0, 0},                                       // width 0 reads nothing
        {0, 8, 0xC0},                                    // one byte
        {6, 13, ((0x3F5AC0u >> 6) & 0x1FFFu)},           // 13 bits from bit 6 over three bytes
        {7, 17, ((0x3F5AC0u >> 7) & 0x1FFFFu)},          // the widest field
        {20, 12, ((0x81 << 8 | 0x3F) >> 4) & 0xFFFu},    // crosses into the fourth byte
        {33, 7, 0x7F},                                   // bits 33-39: byte 4 >> 1
        {40, 8, 0x00},                                   // the last byte
        {44, 9, 0x000},                                  // past the end reads zeros
    };
    for (const Case& c : cases)
        EXPECT_EQ(KR::readQSABits(record, sizeof(record), c.bit, c.width), c.expected) << c.bit << "/" << c.width;
    // Bytes past the field do not matter.
    const uint8_t other[] = {0xC0, 0x5A, 0xFF, 0xFF};
    // The two bytes after the 16-bit field are 0xFF, so a reader that loads more bytes than it
    // needs and forgets to mask would return a larger number.
    EXPECT_EQ(KR::readQSABits(other, 4, 0, 16), 0x5AC0u);
}

TEST(QsaBits, RotationVectorFormGivesUnitQuaternions)
{
    // The comparison is exact: a zero vector must give a true identity, with no rounding left in
    // w.
    EXPECT_EQ(KR::qsaRotationFromVector(0, 0, 0).w, 1.0f);
    // A half turn about x: tan(pi / 4) = 1.
    const QMP::Quat q = KR::qsaRotationFromVector(1, 0, 0);
    EXPECT_NEAR(q.x, 1.0f, 1e-7f);
    EXPECT_NEAR(q.w, 0.0f, 1e-7f);
    // The squared length of this vector is 0.14, so w should be (1 - 0.14) / (1 + 0.14), about
    // 0.754. The check covers only the length of the quaternion, which must be one for vectors off
    // the axes too.
    const QMP::Quat r = KR::qsaRotationFromVector(0.1f, -0.2f, 0.3f);
    EXPECT_NEAR(r.magnitudeSquared(), 1.0f, 1e-6f);
}

// ---------------------------------------------------------------------------
// Polynomial sine, cosine and arc tangent

TEST(QsaTrig, SinCosFollowTheCLibraryWithinTheirTolerance)
{
    // Going up to 20 radians passes three full turns, so the reduction of the angle to one period
    // is tested along with the polynomial.
    for (float a = 0.0f; a < 20.0f; a += 0.01f)
    {
        // Neighbouring lanes differ by at least 0.002 radians, twice the tolerance, so a mixed-up
        // lane shows where the curve is steep.
        QMP::vpu::vector4_t angles{{a, a + 0.003f, a + 0.005f, a + 0.007f}};
        QMP::vpu::vector4_t s, c;
        QMP::vpu::fastSinCos4f(angles, s, c);
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_NEAR(s[lane], std::sin(angles[lane]), 1e-3f) << angles[lane];
            EXPECT_NEAR(c[lane], std::cos(angles[lane]), 1e-3f) << angles[lane];
        }
    }
    QMP::vpu::vector4_t angles{{0.0f, 1.57079637f, 3.14159274f, 0.0f}};
    QMP::vpu::vector4_t s, c;
    QMP::vpu::fastSinCos4f(angles, s, c);
    // Angle zero must be exact, while the quarter and half turn below get the normal tolerance.
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_NEAR(s[1], 1.0f, 1e-3f);
    EXPECT_NEAR(c[1], 0.0f, 1e-3f);
    EXPECT_NEAR(s[2], 0.0f, 1e-3f);
    EXPECT_NEAR(c[2], -1.0f, 1e-3f);
}

// The logarithm of a unit quaternion is its vector part times scale, where angle = atan2(|v|, w)
// is half the rotation angle and scale = angle / |v|. Both outputs are checked against that
// definition.
TEST(QsaTrig, LogAtan2GivesTheHalfAngle)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 200; ++i)
    {
        QMP::vpu::QuatMP q;
        for (int lane = 0; lane < 4; ++lane)
        {
            // The components are drawn with both signs, so w is negative about half the time and
            // angles above a quarter turn are covered.
            QMP::Quat r{u(rng), u(rng), u(rng), u(rng)};
            r.normalise();
            q.x[lane] = r.x;
            q.y[lane] = r.y;
            q.z[lane] = r.z;
            q.w[lane] = r.w;
        }
        QMP::vpu::vector4_t angle, scale;
        q.logAtan2(angle, scale);
        for (int lane = 0; lane < 4; ++lane)
        {
            const float l = std::sqrt(q.x[lane] * q.x[lane] + q.y[lane] * q.y[lane] + q.z[lane] * q.z[lane]);
            EXPECT_NEAR(angle[lane], std::atan2(l, q.w[lane]), 1e-3f);
            // This bound is much tighter than the one above. The angle itself is an approximation,
            // but the scale must match that same angle, or the vector's length would disagree with
            // it.
            EXPECT_NEAR(scale[lane] * l, angle[lane], 1e-5f);
        }
    }
    QMP::vpu::QuatMP edge;
    edge.x = {{0.0f, 0.3f, 0.0f, 1e-4f}};
    edge.y = {{0.0f, 0.0f, 0.0f, 0.0f}};
    edge.z = {{0.0f, 0.0f, 0.0f, 0.0f}};
    // Lane 1 is a unit quaternion with negative w: 0.3 squared plus 0.9539392 squared is 1. Lane 3
    // is nearly minus the identity, where the angle approaches pi while the vector part almost
    // vanishes.
    edge.w = {{1.0f, -0.95393920f, 0.0f, -1.0f}};
    QMP::vpu::vector4_t angle, scale;
    edge.logAtan2(angle, scale);
    // Zero times a finite number is zero, but zero times infinity or NaN is NaN, which equals
    // nothing. The line therefore checks that the identity gives finite results despite its vector
    // part of zero length.
    EXPECT_EQ(angle[0] * scale[0] * 0.0f, 0.0f);
    EXPECT_NEAR(angle[0], 0.0f, 1e-6f); // identity: zero vector
    EXPECT_GT(angle[1], 1.5707964f);     // w < 0: above a quarter turn
    EXPECT_NEAR(angle[3], 3.14159274f, 1e-3f);
}

// The arc tangent logarithm one lane at a time, in the order of operations the
// four-lane form keeps per lane.
void logAtan2OneLane(float x, float y, float z, float w, float& outAngle, float& outScale)
{
    const float l2 = x * x + y * y + z * z;
    const float l = std::sqrt(l2);
    float ratio;
    float offset;
    // The branch keeps the ratio within -1 to 1, where the polynomial is accurate. Equal lengths
    // go to the other branch, and so does a NaN, because comparisons with NaN are false.
    if (l2 > w * w)
    {
        // This uses atan2(l, w) = pi / 2 + atan(-w / l). With w = 0 the ratio is zero and the
        // angle is exactly the offset.
        ratio = -w / l;
        offset = 1.57079637f;
    }
    else
    {
        // Here w can be zero only if the squared length is zero too, perhaps by underflow: 1e-40
        // squared is 0 in a float. The test on w avoids 0 / 0 and gives a ratio of 0.
        ratio = w != 0.0f ? l / w : 0.0f;
        // Negative zero is not less than zero, so w = -0 takes offset 0 just as +0 does. The
        // four-lane form has to agree, which a plain sign-bit test would not.
        offset = w < 0.0f ? 3.14159274f : 0.0f;
    }
    const float s = ratio * ratio;
    // The nesting fixes the order of rounding, so rearranging the terms would break the bit
    // comparison. For |v| = w the ratio is 1 and the coefficients add up to about 0.7852, against
    // pi / 4 = 0.7854.
    outAngle = ratio * (0.999314725f + s * (-0.322266698f + s * (0.148980781f + s * -0.0408265740f))) + offset;
    // Below epsilon the divisor becomes 1, so a zero vector part does not divide by zero. For
    // (5e-8, 0, 0, 1) the scale is then about 5e-8 instead of about 1.
    outScale = outAngle / (l < 1.1920928955078125e-07f ? 1.0f : l);
}

bool sameBits(float a, float b)
{
    // Comparing bytes tells 0 from -0, which == would not. NaN results match any other NaN, since
    // their payload bits carry no meaning here.
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(float)) == 0;
}

// The four-lane routine must choose its branches per lane. Mixing special and ordinary quaternions
// in one group shows whether one lane's branch leaks into another.
TEST(QsaTrig, LogAtan2LanesGiveTheOneLaneBits)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // x, y, z, w: the branch edges (|v| = |w|, w = 0 and -0, |v| below
    // epsilon), the zero quaternion, subnormal and huge parts, and values
    // that are not finite.
    std::vector<QMP::Quat> quats = {
        {0.0f, 0.0f, 0.0f, 1.0f},    {0.0f, 0.0f, 0.0f, -1.0f},   {0.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 0.0f, -0.0f},
        {0.6f, 0.0f, 0.0f, 0.6f},    {0.0f, 0.6f, 0.0f, -0.6f},   {0.3f, 0.4f, 0.0f, 0.5f},
        {1.0f, 0.0f, 0.0f, 0.0f},    {0.0f, 0.0f, 1.0f, -0.0f},   {1e-4f, 0.0f, 0.0f, -1.0f},
        {5e-8f, 0.0f, 0.0f, 1.0f},   {1e-40f, 0.0f, 0.0f, 0.0f},  {0.0f, 1e-40f, 0.0f, -1e-40f},
        {1e30f, 1e30f, 0.0f, 1.0f},  {0.2f, 0.1f, 0.0f, -1e30f},  {nan, 0.0f, 0.0f, 1.0f},
        {0.1f, 0.0f, 0.0f, nan},     {inf, 0.0f, 0.0f, 1.0f},     {0.1f, 0.2f, 0.3f, -inf},
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.5f, 1.5f);
    // These are not normalised, so both branches are also tried with lengths other than one.
    for (int i = 0; i < 400; ++i)
        quats.push_back({u(rng), u(rng), u(rng), u(rng)});
    // Groups of four are loaded at once, so the count is padded to avoid reading past the end. The
    // 19 listed and 400 random entries make 419, and one copy of entry 419 % 7 = 6 brings them to
    // 420.
    while (quats.size() % 4 != 0)
        quats.push_back(quats[quats.size() % 7]);
    for (size_t first = 0; first < quats.size(); first += 4)
    {
        // Loading turns four consecutive quaternions into one set of lanes per component, with
        // lane k holding entry first + k.
        const QMP::vpu::QuatMP q = QMP::vpu::QuatMP::load(&quats[first]);
        QMP::vpu::vector4_t angle, scale;
        q.logAtan2(angle, scale);
        for (int lane = 0; lane < 4; ++lane)
        {
            const QMP::Quat& one = quats[first + lane];
            float wantAngle, wantScale;
            logAtan2OneLane(one.x, one.y, one.z, one.w, wantAngle, wantScale);
            EXPECT_TRUE(sameBits(angle[lane], wantAngle))
                << "quaternion " << first + lane << ": " << angle[lane] << " against " << wantAngle;
            EXPECT_TRUE(sameBits(scale[lane], wantScale))
                << "quaternion " << first + lane << ": " << scale[lane] << " against " << wantScale;
        }
    }
}

// ---------------------------------------------------------------------------
// Encode and decode

struct ModeCase
{
    // Also used as the suffix of the test's name, so it must be unique and may hold only letters,
    // digits and underscores.
    const char* name;
    // Zero asks for a record at every frame, and any other value is the number of frames between
    // spline knots.
    uint32_t knotSpacing;
};

class QsaRoundTrip : public ::testing::TestWithParam<ModeCase>
{
};

// Runs once per storage mode. Frames held by the clip must match within the quantisation bound,
// and times between them within a looser fixed bound, as the curve there is interpolated.
TEST_P(QsaRoundTrip, RandomMotionOnAThirtyJointRigStaysWithinTheQuantisationStep)
{
    const RandomMotion motion(11);
    const ClipDesc desc = motion.desc(40, {0, 13, 27});
    QsaEncoding encoding;
    encoding.positionStep = 1e-3f;
    encoding.rotationStep = 5e-4f;
    encoding.splineKnotSpacing = GetParam().knotSpacing;
    QsaClip clip(desc, encoding);
    ASSERT_TRUE(clip.located);
    Pose pose(kJoints + 1);
    for (uint32_t f = 0; f < desc.numFrames; ++f)
    {
        // Splines hold the motion at their knots; per-frame channels at every frame.
        const uint32_t spacing = GetParam().knotSpacing;
        // These limits repeat the section starts given to desc above, so the two must be changed
        // together.
        const uint32_t sectionStart = f < 13 ? 0 : f < 27 ? 13 : 27;
        // Knots are counted from the start of each section. With spacing 4 the frames checked are
        // 0, 4, 8, 12, then 13, 17, 21, 25, then 27, 31, 35, 39.
        const bool knot = spacing == 0 || (f - sectionStart) % spacing == 0 || f == 13 || f == 27 || f == 39;
        if (!knot)
            continue;
        clip.sample(float(f) / desc.sampleFrequency, pose);
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            EXPECT_LT(angleBetween(pose.att(j + 1), toQuat(motion.attitude(j, float(f)))),
                      angleBound(encoding.rotationStep))
                << "frame " << f << " joint " << j;
            const Float4 p = motion.position(j, float(f));
            // The bound is one position step plus a little for rounding: 0.00102 for a step of
            // 0.001.
            EXPECT_NEAR(pose.pos(j + 1).x, p[0], encoding.positionStep * 1.01f + 1e-5f) << f << " " << j;
            EXPECT_NEAR(pose.pos(j + 1).y, p[1], encoding.positionStep * 1.01f + 1e-5f) << f << " " << j;
            EXPECT_NEAR(pose.pos(j + 1).z, p[2], encoding.positionStep * 1.01f + 1e-5f) << f << " " << j;
        }
        // No animation channel drives rig channel 0, yet sampling has to write an identity there
        // and mark the pose complete.
        EXPECT_TRUE(pose.buffer->isFull());
        EXPECT_EQ(pose.att(0).w, 1.0f);
    }
    // Between frames the motion is followed closely (linear, or the spline).
    for (float frame : {0.5f, 6.25f, 12.9f, 13.5f, 30.7f, 38.5f})
    {
        // Frame 12.9 lies between the last frame of section 0 and the first of section 1. It can
        // be blended within section 0 only because that section also holds frame 13.
        clip.sample(frame / desc.sampleFrequency, pose);
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            EXPECT_LT(angleBetween(pose.att(j + 1), toQuat(motion.attitude(j, frame))), 3e-3f) << frame << " " << j;
            const Float4 p = motion.position(j, frame);
            EXPECT_NEAR(pose.pos(j + 1).x, p[0], 5e-3f) << frame << " " << j;
            EXPECT_NEAR(pose.pos(j + 1).z, p[2], 5e-3f) << frame << " " << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, QsaRoundTrip,
                         ::testing::Values(ModeCase{"sampled", 0}, ModeCase{"splineEveryFrame", 1},
                                           ModeCase{"splineEveryFourFrames", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QsaClip, TheSharedFixtureSamplesLikeTheOtherFormats)
{
    // The clip of the other formats' tests: constant channels, a keyless
    // channel and an animated one, with a trajectory.
    QsaEncoding encoding;
    // The raw-bytes constructor is used with the fixture's channel count of 3, giving a map of 4
    // rig channels to match the pose below.
    QsaClip clip(encode(makeClipDesc({0, 4, 7}), encoding), 3);
    ASSERT_TRUE(clip.located);
    // The fixture's map is 5 rig channels with animation channels 0, 1, 2 on
    // rig channels 1, 2, 4; ours puts them on 1, 2, 3.
    Pose pose(4);
    for (uint32_t f = 0; f < kFrames; ++f)
    {
        clip.sample(float(f) / kFrequency, pose);
        // The encoding is left at its defaults here, and the bounds are those for a step of 1e-4.
        EXPECT_LT(angleBetween(pose.att(1), toQuat(channel0Attitude(float(f)))), angleBound(1e-4f)) << f;
        const Float4 p = channel0Position(float(f));
        EXPECT_NEAR(pose.pos(1).x, p[0], 1.1e-4f) << f;
        EXPECT_NEAR(pose.pos(1).y, p[1], 1.1e-4f) << f;
        EXPECT_NEAR(pose.pos(2).y, 0.5f + 0.01f * f, 1.1e-4f) << f;
        // Keyless channels are constants holding their defaults.
        EXPECT_LT(angleBetween(pose.att(2), toQuat(axisAngle(1, 0, 0, 1.5707964f))), 1e-3f);
        EXPECT_NEAR(pose.pos(3).x, 1.0f, 1e-4f);
        EXPECT_NEAR(pose.pos(3).z, 3.0f, 1e-4f);
        // A half turn is the edge of the rotation vector form: tan(pi / 4) = 1 is the greatest
        // length needed when w is kept non-negative.
        EXPECT_LT(angleBetween(pose.att(3), QMP::Quat(0, 0, 1, 0)), 1e-3f);
    }
}

TEST(QsaClip, LastFrameAndBeyondGiveTheLastFrameRecord)
{
    const RandomMotion motion(3);
    const ClipDesc desc = motion.desc(20, {0, 10});
    QsaClip clip(desc, QsaEncoding{});
    Pose last(kJoints + 1), beyond(kJoints + 1);
    // Frame 19 is the last of 20, so there is no later record to blend with.
    clip.sample(19.0f / 32.0f, last);
    for (uint32_t j = 0; j < kJoints; ++j)
        EXPECT_LT(angleBetween(last.att(j + 1), toQuat(motion.attitude(j, 19.0f))), angleBound(1e-4f));
    for (float time : {19.0f / 32.0f + 1e-5f, 0.7f, 100.0f})
    {
        clip.sample(time, beyond);
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            // Equality is exact on purpose: each later time must end on the same record with no
            // blend, even one that is only 1e-5 seconds late.
            EXPECT_EQ(beyond.att(j + 1).w, last.att(j + 1).w) << time;
            EXPECT_EQ(beyond.pos(j + 1).x, last.pos(j + 1).x) << time;
        }
    }
    // Negative and NaN times are frame 0.
    Pose first(kJoints + 1), early(kJoints + 1);
    clip.sample(0.0f, first);
    // NaN compares false with everything, so a clamp that only tests for time < 0 would let it
    // through to the frame index.
    for (float time : {-1.0f, std::nanf("")})
    {
        clip.sample(time, early);
        EXPECT_EQ(early.att(5).x, first.att(5).x);
        EXPECT_EQ(early.pos(5).y, first.pos(5).y);
    }
}

TEST(QsaClip, SectionStartsSelectTheirOwnSection)
{
    const RandomMotion motion(5);
    const ClipDesc desc = motion.desc(20, {0, 10});
    QsaClip clip(desc, QsaEncoding{});
    Pose pose(kJoints + 1);
    // Frame 10 is the first of section 1 and the last record of section 0:
    // both hold it, so only a wrong section would miss it.
    clip.sample(10.0f / 32.0f, pose);
    // Rig channel 4 carries joint 3, because of the map's shift by one.
    EXPECT_LT(angleBetween(pose.att(4), toQuat(motion.attitude(3, 10.0f))), angleBound(1e-4f));
    const KR::QSASection* s1 = clip.source()->m_sections[1].get();
    EXPECT_EQ(s1->m_firstFrame, 10u);
    // Section 1 covers frames 10 to 19 and has no following section whose first frame it would
    // need to repeat.
    EXPECT_EQ(s1->m_numFrames, 10u);
}

TEST(QsaClip, AClipWithoutSectionsWritesDefaultsConstantsAndChannelZero)
{
    ClipDesc desc;
    // No section starts are given, so the clip holds nothing but constants and any sample time
    // must give the same pose.
    desc.numFrames = 1;
    desc.channels.resize(2);
    desc.channels[0].defaultPosition = {1, 2, 3, 0};
    desc.channels[1].defaultAttitude = axisAngle(0, 1, 0, 0.5f);
    QsaClip clip(desc, QsaEncoding{});
    EXPECT_EQ(clip.source()->m_numSections, 0u);
    Pose pose(3);
    // Fills channel 0 with a marker, so the zero expected below proves that sampling wrote to it
    // instead of leaving it alone.
    pose.pos(0) = QMP::Vector3(9, 9, 9);
    clip.sample(0.3f, pose);
    EXPECT_NEAR(pose.pos(1).x, 1.0f, 1e-4f);
    EXPECT_NEAR(pose.pos(1).z, 3.0f, 1e-4f);
    EXPECT_LT(angleBetween(pose.att(2), toQuat(axisAngle(0, 1, 0, 0.5f))), 1e-3f);
    EXPECT_EQ(pose.pos(0).x, 0.0f);
    EXPECT_EQ(pose.att(0).w, 1.0f);
    // The padding channel is an identity.
    EXPECT_EQ(pose.att(3).w, 1.0f);
    EXPECT_EQ(pose.pos(3).x, 0.0f);
}

TEST(QsaClip, AnEmptyCategoryLeavesItsPointersZeroAndTheNextBlockFollows)
{
    // Positions animated, rotations constant: no sampled rotation block.
    ClipDesc desc = RandomMotion(9).desc(12, {0});
    // Twelve equal rotations per channel let the writer store them as constants, which empties the
    // sampled rotation category while positions stay animated.
    for (auto& c : desc.channels)
        c.attitudes.assign(12, c.attitudes[0]);
    QsaEncoding encoding;
    encoding.splineKnotSpacing = 0;
    QsaClip clip(desc, encoding);
    const KR::QSASection* s = clip.source()->m_sections[0].get();
    EXPECT_EQ(s->m_numSampledRotations, 0u);
    // A raw value of zero stands for no data and must still be zero after locating. Adding the
    // base address to it would turn it into a pointer to the section header.
    EXPECT_EQ(s->m_sampledRotationRanges.raw(), 0u);
    EXPECT_EQ(s->m_sampledRotationRecords.raw(), 0u);
    EXPECT_EQ(s->m_knots.raw(), 0u);
    EXPECT_NE(s->m_sampledPositionRecords.raw(), 0u);
    // A constant block with rotations but no positions holds them at 0x60.
    ClipDesc noPositions;
    noPositions.numFrames = 1;
    noPositions.channels.resize(1);
    noPositions.channels[0].positions.clear();
    noPositions.channels[0].defaultAttitude = axisAngle(1, 0, 0, 0.3f);
    std::vector<uint8_t> bytes = encode(noPositions, encoding);
    // The only position is a constant: put the count to 0 by hand, and with
    // the list count the rotations must still be found at 0x60.
    uint32_t blockAt;
    // At this point the bytes are not located, so the header words are still offsets from the
    // start of the clip. The constant block's offset is at 0x4c and that of the channel list
    // patched below is at 0x30.
    std::memcpy(&blockAt, bytes.data() + 0x4c, 4);
    uint32_t listAt;
    std::memcpy(&listAt, bytes.data() + 0x30, 4);
    const uint16_t zero = 0;
    const uint16_t one = 1;
    // Move the rotation values to 0x60 and mark no positions.
    uint16_t values[3];
    // A rotation takes three 16-bit values. The writer put them 8 bytes after the position data at
    // 0x60, so once the positions are gone they have to move down by 8.
    std::memcpy(values, bytes.data() + blockAt + 0x60 + 8, 6);
    std::memcpy(bytes.data() + blockAt + 0x60, values, 6);
    std::memcpy(bytes.data() + blockAt + 0x18, &zero, 2);
    // The count in the list must follow the count in the block, since locate refuses a clip in
    // which the two disagree.
    std::memcpy(bytes.data() + listAt, &zero, 2);
    std::memcpy(bytes.data() + blockAt + 0x1a, &one, 2);
    QsaClip clip3(bytes, 1);
    const KR::QSAConstantBlock* b3 = clip3.source()->m_constantBlock.get();
    EXPECT_EQ(b3->m_positionData.raw(), 0u);
    // Without positions the rotation data starts where positions otherwise would, so its address
    // has to be worked out from the counts and not taken as fixed.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(b3->m_rotationData.get()),
              reinterpret_cast<const uint8_t*>(b3) + 0x60);
    Pose pose(2);
    clip3.sample(0.0f, pose);
    EXPECT_LT(angleBetween(pose.att(1), toQuat(axisAngle(1, 0, 0, 0.3f))), 1e-3f);
}

TEST(QsaClip, AComponentThatNeverMovesTakesNoBitsAndDecodesToItsRange)
{
    ClipDesc desc = RandomMotion(2).desc(10, {0});
    for (uint32_t f = 0; f < 10; ++f)
        desc.channels[0].positions[f][1] = 0.25f; // y fixed, x and z move
    QsaClip clip(desc, QsaEncoding{});
    const KR::QSASection* s = clip.source()->m_sections[0].get();
    const KR::QSAChannelQuantInfo& info = s->m_sampledPositionInfos[0];
    // No bits are stored for y, so the 0.25 read back below can come only from the channel's
    // range.
    EXPECT_EQ(info.m_bits[1], 0u);
    EXPECT_GT(info.m_bits[0], 0u);
    Pose pose(kJoints + 1);
    // At 32 frames a second these times are frames 0, 3.2 and 6.4, so the constant has to survive
    // blending as well.
    for (float t : {0.0f, 0.1f, 0.2f})
    {
        clip.sample(t, pose);
        EXPECT_NEAR(pose.pos(1).y, 0.25f, 1e-4f);
    }
}

// ---------------------------------------------------------------------------
// Splines

TEST(QsaSpline, KeySignsFlipTheKeyQuaternions)
{
    const RandomMotion motion(4);
    const ClipDesc desc = motion.desc(13, {0});
    QsaEncoding encoding;
    encoding.splineKnotSpacing = 4;
    // Asks for knots exactly four frames apart. The knot numbers used in the flips below depend on
    // it.
    encoding.exactKnotSpacing = true;
    QsaClip clip(desc, encoding);
    const KR::QSASection* s = clip.source()->m_sections[0].get();
    ASSERT_EQ(s->m_numKnots, 4u); // 0, 4, 8, 12
    Pose before(kJoints + 1), after(kJoints + 1);
    uint8_t* signs = s->m_splineRotationSignRecords.get();
    const uint32_t size = s->m_splineRotationSignRecordSize;
    // Each knot has a record of size bytes with one sign bit per channel. Channel 2 is bit 2 of
    // the first byte, mask 0x04. Because this is an exclusive or, a second call with the same
    // arguments undoes the first.
    auto flip = [&](uint32_t knot, uint32_t channel) { signs[size * knot + channel / 8] ^= uint8_t(1u << (channel % 8)); };

    // Both ends of interval 1 flipped for channel 2: only the sign changes.
    clip.sample(5.5f / 32.0f, before);
    // Frame 5.5 lies between knot 1 at frame 4 and knot 2 at frame 8, so these two records decide
    // the result.
    flip(1, 2);
    flip(2, 2);
    clip.sample(5.5f / 32.0f, after);
    // Negating both ends negates the whole curve. The rotation is the same, but each component
    // changes sign, which is why components are compared here and not angles.
    EXPECT_NEAR(after.att(3).x, -before.att(3).x, 1e-5f);
    EXPECT_NEAR(after.att(3).w, -before.att(3).w, 1e-5f);
    EXPECT_EQ(after.att(4).w, before.att(4).w); // other channels untouched
    // Toggles knot 2 back, so from here on only knot 1, at frame 4, has a changed sign.
    flip(2, 2);
    // Only the second end flipped: the ends stay the same rotations, the curve
    // between them changes.
    clip.sample(4.0f / 32.0f, after);
    EXPECT_LT(angleBetween(after.att(3), toQuat(motion.attitude(2, 4.0f))), angleBound(1e-4f));
    clip.sample(5.5f / 32.0f, after);
    // With one end negated, the curve runs between opposite signs and passes through other
    // rotations, although both end rotations are unchanged.
    EXPECT_GT(angleBetween(after.att(3), before.att(3)), 1e-2f);
    // Undoes the last remaining flip and leaves the sign records as the writer made them.
    flip(1, 2);
}

TEST(QsaSpline, AFrameBeforeTheFirstKnotUsesTheFirstInterval)
{
    const RandomMotion motion(8);
    const ClipDesc desc = motion.desc(13, {0});
    QsaEncoding encoding;
    encoding.splineKnotSpacing = 4;
    encoding.exactKnotSpacing = true;
    std::vector<uint8_t> bytes = encode(desc, encoding);
    // Move the first knot from frame 0 to frame 2 (still rising).
    uint32_t tableAt, sectionAt;
    // Offset 0x50 holds the position of the section table, and the table's first entry is the
    // position of section 0.
    std::memcpy(&tableAt, bytes.data() + 0x50, 4);
    std::memcpy(&sectionAt, bytes.data() + tableAt, 4);
    uint16_t numFrames;
    std::memcpy(&numFrames, bytes.data() + sectionAt + 6, 2);
    // The knot block follows the sampled blocks: in a spline clip it is the first.
    const uint32_t knotsAt = sectionAt + KR::QSASection::kDataStart;
    uint16_t knot0;
    std::memcpy(&knot0, bytes.data() + knotsAt, 2);
    // Confirms that the computed offset really lands on the first knot. If the layout changes, the
    // test stops here instead of patching unrelated bytes.
    ASSERT_EQ(knot0, 0u);
    const uint16_t two = 2;
    // The next knot is at frame 4, so the list 2, 4, 8, 12 still rises and locate accepts it.
    std::memcpy(bytes.data() + knotsAt, &two, 2);
    QsaClip clip(bytes, kJoints);
    ASSERT_TRUE(clip.located);
    Pose early(kJoints + 1), atKnot(kJoints + 1);
    clip.sample(1.0f / 32.0f, early); // returns: the search ends
    clip.sample(2.0f / 32.0f, atKnot);
    for (uint32_t j = 1; j <= kJoints; ++j)
    {
        // Frame 1 has to be held at the start of the first interval. Exact equality rules out a
        // curve extended backwards from frame 2.
        EXPECT_EQ(early.att(j).x, atKnot.att(j).x);
        EXPECT_EQ(early.pos(j).y, atKnot.pos(j).y);
    }
}

// ---------------------------------------------------------------------------
// Locate and dislocate

TEST(QsaLocate, DislocateRestoresEveryByte)
{
    for (uint32_t spacing : {0u, 3u})
    {
        ClipDesc desc = RandomMotion(1).desc(25, {0, 9, 18});
        // One channel without positions and one with constant rotations, next to the animated
        // ones, make the clip use constant and animated blocks together, so their pointers are all
        // fixed up and restored.
        desc.channels[4].positions.clear();
        desc.channels[7].attitudes.assign(25, desc.channels[7].attitudes[0]);
        KinetraTools::ClipChannelDesc trajectory;
        for (uint32_t f = 0; f < 25; ++f)
        {
            trajectory.positions.push_back({0.1f * f, 0, 0.05f * f, 0});
            trajectory.attitudes.push_back(axisAngle(0, 1, 0, 0.02f * f));
        }
        desc.trajectory = trajectory;
        desc.headerWord = 0xABCD;
        desc.trajectoryWord = 0x55;
        // Names bring in the string table, which has pointers of its own to locate and restore.
        for (uint32_t j = 0; j < kJoints; ++j)
            desc.channelNames.push_back("joint" + std::to_string(j));
        QsaEncoding encoding;
        encoding.splineKnotSpacing = spacing;
        const std::vector<uint8_t> bytes = encode(desc, encoding);
        Block block(bytes);
        auto* source = reinterpret_cast<KR::AnimSourceBase*>(block.data);
        ASSERT_TRUE(KR::locateAnimSourceQSA(source, block.size));
        EXPECT_TRUE(source->isLocated());
        EXPECT_NE(KR::AnimSourceQSA::getTrajectoryChannelData(source), nullptr);
        const QMP::IDMappedStringTable* names = KR::AnimSourceQSA::getChannelNameTable(source);
        ASSERT_NE(names, nullptr);
        EXPECT_STREQ(names->getStringForID(3), "joint3");
        EXPECT_EQ(source->getFunctionTable(), &KR::kAnimFunctionTableQSA);
        // 25 frames span 24 intervals, so the clip lasts 0.75 seconds and not 25 / 32.
        EXPECT_FLOAT_EQ(KR::AnimSourceQSA::getDuration(source), 24.0f / 32.0f);
        EXPECT_EQ(KR::AnimSourceQSA::getNumChannelSets(source), kJoints);
        KR::dislocateAnimSourceQSA(source);
        EXPECT_FALSE(source->isLocated());
        EXPECT_EQ(source->m_functionTableSlot, 0u);
        // Comparing the entire block catches a pointer left as an address, and also any padding or
        // header word changed on the way.
        EXPECT_EQ(std::memcmp(block.data, bytes.data(), bytes.size()), 0) << "spacing " << spacing;
    }
}

TEST(QsaLocate, NoTrajectoryAndNoNamesGiveNull)
{
    ClipDesc desc = RandomMotion(1).desc(5, {0});
    QsaClip clip(desc, QsaEncoding{});
    // A missing part is stored as offset zero. It must stay zero through locate, so that the
    // getters below can return null and not the address of the clip itself.
    EXPECT_EQ(clip.source()->m_trajectorySource.raw(), 0u);
    EXPECT_EQ(clip.source()->m_channelNameTable.raw(), 0u);
    EXPECT_EQ(KR::AnimSourceQSA::getTrajectoryChannelData(clip.source()), nullptr);
    EXPECT_EQ(KR::AnimSourceQSA::getChannelNameTable(clip.source()), nullptr);
    EXPECT_EQ(clip.source()->getTrajectorySource(), nullptr);
}

template <typename T>
void poke(std::vector<uint8_t>& b, uint32_t at, T value)
{
    // Copying bytes works at any alignment. Callers name the type to fix the width: without it,
    // poke(b, 12, 2) would write a four-byte int over the neighbouring fields. The range is not
    // checked, so the offset must lie inside the vector.
    std::memcpy(b.data() + at, &value, sizeof(T));
}
template <typename T>
T peek(const std::vector<uint8_t>& b, uint32_t at)
{
    T value;
    std::memcpy(&value, b.data() + at, sizeof(T));
    return value;
}

// Each case spoils one property of a valid clip. Locate must return false and must not leave any
// pointer half fixed up.
TEST(QsaLocate, BadClipsAreRefusedWithTheirBytesUnchanged)
{
    ClipDesc desc = RandomMotion(6).desc(16, {0, 8});
    KinetraTools::ClipChannelDesc trajectory;
    for (uint32_t f = 0; f < 16; ++f)
        trajectory.positions.push_back({0.1f * f, 0, 0, 0});
    desc.trajectory = trajectory;
    QsaEncoding splines;
    splines.splineKnotSpacing = 3;
    const std::vector<uint8_t> sampledClip = encode(desc, QsaEncoding{});
    const std::vector<uint8_t> splineClip = encode(desc, splines);
    // Follows two offsets: the header word at 0x50 leads to the section table, whose first entry
    // leads to section 0.
    auto section0 = [](const std::vector<uint8_t>& b) { return peek<uint32_t>(b, peek<uint32_t>(b, 0x50)); };
    auto info0 = [&](const std::vector<uint8_t>& b) {
        // The quantisation entries come after the ranges, which take 24 bytes each and whose count
        // is at 0x1e in the section. This holds for the clip without splines, where the sampled
        // block comes first.
        return section0(b) + KR::QSASection::kDataStart + 24u * peek<uint16_t>(b, section0(b) + 0x1e);
    };
    struct Case
    {
        const char* name;
        bool spline;
        // The size is passed separately so that a case can claim fewer bytes than the block really
        // holds.
        std::function<void(std::vector<uint8_t>&, uint32_t&)> change;
    } cases[] = {
        {"truncated", false, [](auto& b, uint32_t& size) { size = uint32_t(b.size()) - 40; }},
        {"wrong format", false, [](auto& b, uint32_t&) { poke<uint8_t>(b, 12, 2); }},
        {"section count huge", false, [](auto& b, uint32_t&) { poke<uint32_t>(b, 0x24, 0x40000000); }},
        {"section count one more", false, [](auto& b, uint32_t&) { poke<uint32_t>(b, 0x24, 3); }},
        {"list outside", false, [](auto& b, uint32_t&) { poke<uint32_t>(b, 0x38, 0x7FFFFFF0); }},
        {"list count differs", false,
         [](auto& b, uint32_t&) { poke<uint16_t>(b, peek<uint32_t>(b, 0x38), uint16_t(kJoints + 4)); }},
        {"constant count differs", false,
         [](auto& b, uint32_t&) { poke<uint16_t>(b, peek<uint32_t>(b, 0x4c) + 0x18, uint16_t(500)); }},
        {"bit width 18", false, [&](auto& b, uint32_t&) { poke<uint8_t>(b, info0(b), 18); }},
        {"bit widths beyond the record", false,
         [&](auto& b, uint32_t&) {
             // Twelve widths of 17 make 204 bits for one group of four channels. Each width is
             // allowed by itself, so only a check of the total against the record size can refuse
             // this clip.
             for (uint32_t c = 0; c < 4; ++c)
                 for (uint32_t k = 0; k < 3; ++k)
                     poke<uint8_t>(b, info0(b) + 9 * c + k, 17);
         }},
        {"range index missing", false, [&](auto& b, uint32_t&) { poke<uint8_t>(b, info0(b) + 6, 200); }},
        {"one frame record", false, [&](auto& b, uint32_t&) { poke<uint16_t>(b, section0(b) + 6, 1); }},
        {"frame records past the section", false,
         [&](auto& b, uint32_t&) { poke<uint16_t>(b, section0(b) + 6, 4000); }},
        {"section size past the clip", false,
         [](auto& b, uint32_t&) { poke<uint32_t>(b, peek<uint32_t>(b, 0x48) + 4, 0x10000000); }},
        {"section start differs", false,
         [](auto& b, uint32_t&) { poke<uint32_t>(b, peek<uint32_t>(b, 0x48) + 8, 9); }},
        {"one knot", true, [&](auto& b, uint32_t&) { poke<uint16_t>(b, section0(b) + 0x0c, 1); }},
        {"knots not rising", true,
         [&](auto& b, uint32_t&) { poke<uint16_t>(b, section0(b) + KR::QSASection::kDataStart + 2, 0); }},
        {"trajectory method 2", false, [](auto& b, uint32_t&) { poke<uint8_t>(b, peek<uint32_t>(b, 0x54) + 0x16, 2); }},
        {"trajectory one key", false, [](auto& b, uint32_t&) { poke<uint16_t>(b, peek<uint32_t>(b, 0x54) + 0x14, 1); }},
        {"trajectory keys outside", false,
         [](auto& b, uint32_t&) { poke<uint16_t>(b, peek<uint32_t>(b, 0x54) + 0x14, 60000); }},
    };
    for (const Case& c : cases)
    {
        // A fresh copy for each case keeps one change from hiding behind another.
        std::vector<uint8_t> bytes = c.spline ? splineClip : sampledClip;
        uint32_t size = static_cast<uint32_t>(bytes.size());
        c.change(bytes, size);
        Block block(bytes);
        EXPECT_FALSE(KR::locateAnimSourceQSA(reinterpret_cast<KR::AnimSourceBase*>(block.data), size)) << c.name;
        // The comparison is with the patched bytes, so it shows that a refused locate left the
        // input exactly as it was given.
        EXPECT_EQ(std::memcmp(block.data, bytes.data(), bytes.size()), 0) << c.name;
    }
    // The unchanged clips are accepted.
    for (const std::vector<uint8_t>* bytes : {&sampledClip, &splineClip})
    {
        Block block(*bytes);
        // Without this check, a locate that refused everything would pass all the cases above.
        EXPECT_TRUE(KR::locateAnimSourceQSA(reinterpret_cast<KR::AnimSourceBase*>(block.data), block.size));
    }
}

// ---------------------------------------------------------------------------
// Defaults and the character-space conversion

TEST(QsaClip, FillDefaultsDecidesWhatUncoveredChannelsHold)
{
    ClipDesc desc = RandomMotion(2).desc(6, {0});
    desc.channels.resize(3);
    for (bool fill : {false, true})
    {
        QsaEncoding encoding;
        encoding.fillDefaults = fill;
        const std::vector<uint8_t> bytes = encode(desc, encoding);
        // A map of 6 rig channels; animation channels on 1, 2, 3; 4 and 5 uncovered.
        Block clip(bytes);
        // The table gives animation channels 0, 1 and 2 the rig channels 1, 2 and 3. The remaining
        // rig channels 4 and 5 are the ones this test is about.
        Block map(KinetraTools::writeRigToAnimMapTable(6, {1, 2, 3}));
        auto* source = reinterpret_cast<KR::AnimSourceBase*>(clip.data);
        ASSERT_TRUE(KR::locateAnimSourceQSA(source, clip.size));
        auto* rigMap = reinterpret_cast<KR::RigToAnimMap*>(map.data);
        ASSERT_TRUE(rigMap->locate(map.size));
        Pose pose(6);
        // Markers that sampling would never produce as defaults show afterwards whether channels 4
        // and 5 were written.
        pose.pos(4) = QMP::Vector3(7, 7, 7);
        pose.att(5) = QMP::Quat(1, 0, 0, 0);
        source->sampleTransforms(0.1f, nullptr, rigMap, 0, nullptr, pose.buffer, &pose.allocator);
        if (fill)
        {
            EXPECT_EQ(pose.pos(4).x, 0.0f);
            EXPECT_EQ(pose.att(5).w, 1.0f);
        }
        else
        {
            // Without filling, the caller's earlier values stay, so a caller can put its own
            // defaults in the buffer before sampling.
            EXPECT_EQ(pose.pos(4).x, 7.0f);
            EXPECT_EQ(pose.att(5).x, 1.0f);
        }
        // The used flags are the map's: 4 and 5 are not driven.
        EXPECT_TRUE(pose.buffer->isChannelUsed(0));
        EXPECT_TRUE(pose.buffer->isChannelUsed(3));
        EXPECT_FALSE(pose.buffer->isChannelUsed(4));
        // The flags are the same for both settings: filling a channel with a default does not make
        // it count as driven.
        EXPECT_FALSE(pose.buffer->isFull());
        KR::dislocateAnimSourceQSA(source);
    }
}

TEST(QsaClip, CharacterSpaceRotationsBecomeParentRelative)
{
    // A chain 0 <- 1 <- 2 <- 3 with the clip driving 1 (constant, already
    // parent-relative), 2 and 3 (animated, stored accumulated from channel 1).
    const Float4 r1 = axisAngle(0, 0, 1, 0.4f);
    const Float4 r2 = axisAngle(1, 0, 0, 0.3f);
    const Float4 r3 = axisAngle(0, 1, 0, -0.5f);
    auto mulF = [](const Float4& a, const Float4& b) {
        // The parent's rotation goes on the left, and the expected values below depend on that
        // order.
        const QMP::Quat q = toQuat(a) * toQuat(b);
        return Float4{q.x, q.y, q.z, q.w};
    };
    ClipDesc desc;
    // At 10 frames a second, the sample time of 0.1 is frame 1, where channel 2's own angle is 0.3
    // + 0.1 = 0.4.
    desc.sampleFrequency = 10.0f;
    desc.numFrames = 3;
    desc.channels.resize(3);
    desc.channels[0].attitudes.assign(3, r1);
    for (uint32_t f = 0; f < 3; ++f)
    {
        // Channel 2's stored rotation: parent chain from the nearest stored
        // ancestor (channel 0, since channel 1 is parent-relative) = r1 r2.
        const Float4 r2f = axisAngle(1, 0, 0, 0.3f + 0.1f * f);
        desc.channels[1].attitudes.push_back(mulF(r1, r2f));
        // Channel 3: its nearest stored ancestor is 2: r1 r2 r3.
        desc.channels[2].attitudes.push_back(mulF(mulF(r1, r2f), r3));
    }
    QsaEncoding encoding;
    encoding.characterSpaceRotations = true;
    encoding.referenceChannel = 0;
    const std::vector<uint8_t> bytes = encode(desc, encoding);
    Block clip(bytes);
    Block map(KinetraTools::writeRigToAnimMapTable(4, {1, 2, 3}));
    KinetraTools::RigDesc rigDesc;
    // A parent of -1 marks the root. Parents come before their children in this list.
    rigDesc.parents = {-1, 0, 1, 2};
    Block rigBlock(KinetraTools::writeAnimRigDef(rigDesc));
    auto* rig = reinterpret_cast<KR::AnimRigDef*>(rigBlock.data);
    // The rig supplies the parent chain for the conversion and must be located before it is passed
    // to sampling.
    ASSERT_TRUE(rig->locate(rigBlock.size));
    auto* source = reinterpret_cast<KR::AnimSourceBase*>(clip.data);
    ASSERT_TRUE(KR::locateAnimSourceQSA(source, clip.size));
    auto* rigMap = reinterpret_cast<KR::RigToAnimMap*>(map.data);
    ASSERT_TRUE(rigMap->locate(map.size));
    // Through a context of its own and through one the caller made in
    // advance (as a network does), with no allocator.
    for (bool ownContext : {true, false})
    {
        SCOPED_TRACE(ownContext);
        Pose pose(4);
        if (ownContext)
            source->sampleTransforms(0.1f, rig, rigMap, 0, nullptr, pose.buffer, &pose.allocator);
        else
        {
            uint32_t alignment = 0;
            const uint32_t size = KR::QSASampleContext::getMemoryRequirements(8, alignment);
            alignas(16) uint8_t block[256];
            // Stops before init if the context has outgrown the local block, which would otherwise
            // be overrun. The context lives in that block and must not be used after this scope.
            ASSERT_LE(size, sizeof(block));
            KR::QSASampleContext* context = KR::QSASampleContext::init(block, size, alignment, 4);
            KR::AnimSourceQSA::sampleTransformsInContext(source, 0.1f, rig, rigMap, pose.buffer, context);
        }
        EXPECT_LT(angleBetween(pose.att(1), toQuat(r1)), 1e-3f);
        // The stored value at frame 1 is r1 times a turn of 0.4 about x. Taking off the parent's
        // r1 leaves the 0.4.
        EXPECT_LT(angleBetween(pose.att(2), toQuat(axisAngle(1, 0, 0, 0.4f))), 2e-3f);
        // The stored value is r1 r2 r3, and removing the accumulated r1 r2 of channel 2 leaves r3,
        // which does not change with the frame.
        EXPECT_LT(angleBetween(pose.att(3), toQuat(r3)), 2e-3f);
    }
    (void)r2;
    KR::dislocateAnimSourceQSA(source);
}

TEST(QsaClipDeathTest, CharacterSpaceRotationsWithoutAContextStop)
{
    // 300 rig channels do not fit the stack context: without an allocator the
    // rotations could only come out unconverted, so sampling stops instead.
    ClipDesc desc;
    desc.sampleFrequency = 10.0f;
    desc.numFrames = 3;
    desc.channels.resize(2);
    for (uint32_t f = 0; f < 3; ++f)
        desc.channels[1].attitudes.push_back(axisAngle(1, 0, 0, 0.1f * f));
    QsaEncoding encoding;
    encoding.characterSpaceRotations = true;
    encoding.referenceChannel = 0;
    Block clip(encode(desc, encoding));
    // Only two channels are driven, but the map's 300 rig channels are what makes the context too
    // large for the stack.
    Block map(KinetraTools::writeRigToAnimMapTable(300, {1, 2}));
    auto* source = reinterpret_cast<KR::AnimSourceBase*>(clip.data);
    ASSERT_TRUE(KR::locateAnimSourceQSA(source, clip.size));
    auto* rigMap = reinterpret_cast<KR::RigToAnimMap*>(map.data);
    ASSERT_TRUE(rigMap->locate(map.size));
    Pose pose(300);
    // The statement runs in a child process, so this process carries on and the source is still
    // located for the call below.
    EXPECT_DEATH(source->sampleTransforms(0.1f, nullptr, rigMap, 0, nullptr, pose.buffer, nullptr),
                 "no sampling context");
    KR::dislocateAnimSourceQSA(source);
}

// ---------------------------------------------------------------------------
// Trajectory

TEST(QsaTrajectory, KeysAreFollowedAndTheLastKeyIsExact)
{
    ClipDesc desc = makeClipDesc({0});
    QsaClip clip(encode(desc, QsaEncoding{}), 3);
    const KR::TrajectorySourceBase* t = clip.source()->getTrajectorySource();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->getSampleFn(), nullptr);
    EXPECT_EQ(t->m_word8, 0x77u);
    QMP::Quat a;
    QMP::Vector3 p;
    for (uint32_t f = 0; f < kFrames; ++f)
    {
        t->sample(float(f) / kFrequency, &a, &p);
        // 10 bits over 2.0 for z.
        EXPECT_NEAR(p.z, trajectoryPosition(float(f))[2], 2.0f / 1023.0f) << f;
        EXPECT_LT(angleBetween(a, toQuat(trajectoryAttitude(float(f)))), 1e-3f) << f;
        EXPECT_EQ(p.w, 0.0f);
    }
    QMP::Quat last, beyond;
    QMP::Vector3 lastP, beyondP;
    t->sample(1.0f, &last, &lastP);
    t->sample(3.0f, &beyond, &beyondP);
    EXPECT_EQ(lastP.z, beyondP.z);
    EXPECT_EQ(last.y, beyond.y);
    const auto* q = static_cast<const KR::TrajectorySourceQSA*>(t);
    // A full 10-bit field is 1023, so the last key holds the greatest z of the track. The value
    // must be exactly that key times scale plus offset, with no blend.
    EXPECT_NEAR(lastP.z, 1023.0f * q->m_positionValue[2] + q->m_positionOffset[2], 1e-6f);
}

TEST(QsaTrajectory, ConstantsWhateverTheTimeAndAFullPositionKey)
{
    ClipDesc desc = makeClipDesc({0});
    KinetraTools::ClipChannelDesc still;
    still.defaultPosition = {1, 2, 3, 0};
    still.defaultAttitude = axisAngle(0, 1, 0, 0.7f);
    desc.trajectory = still;
    QsaClip clip(encode(desc, QsaEncoding{}), 3);
    const KR::TrajectorySourceBase* t = clip.source()->getTrajectorySource();
    for (float time : {0.0f, 0.37f, 5.0f})
    {
        QMP::Quat a;
        QMP::Vector3 p;
        t->sample(time, &a, &p);
        // Exact equality is possible because a constant trajectory is not quantised.
        EXPECT_EQ(p.y, 2.0f);
        EXPECT_EQ(a.y, axisAngle(0, 1, 0, 0.7f)[1]);
        EXPECT_EQ(a.w, axisAngle(0, 1, 0, 0.7f)[3]);
    }
    // A key with all bits set is (2047, 2047, 1023) x scale + offset.
    struct Keys
    {
        // The key words must directly follow the header, since the offset set below is the size of
        // the header alone.
        KR::TrajectorySourceQSA header;
        uint32_t words[2];
    } block{};
    // Two is the smallest count accepted for keyed positions, as a single key is refused.
    block.header.m_numKeys = 2;
    block.header.m_positionMethod = 1;
    for (int k = 0; k < 3; ++k)
    {
        block.header.m_positionValue[k] = 0.5f;
        block.header.m_positionOffset[k] = 1.0f;
    }
    block.words[0] = 0xFFFFFFFFu;
    // The second key is all zeros. At time 0 it must have no weight, or the full values expected
    // from the first key would come out lower.
    block.words[1] = 0;
    block.header.m_positionKeys.setRaw(sizeof(KR::TrajectorySourceQSA));
    block.header.m_attitudeValue[2] = 0.0f;
    // This supplies the w of the constant attitude, which is expected to be 1 below.
    block.header.m_attitudeOffset[0] = 1.0f;
    ASSERT_TRUE(block.header.locate(sizeof(block)));
    QMP::Quat a;
    QMP::Vector3 p;
    KR::TrajectorySourceQSA::sampleTrajectory(&block.header, 0.0f, &a, &p);
    // The exact values are 2047 x 0.5 + 1 = 1024.5 for the 11-bit x and 1023 x 0.5 + 1 = 512.5 for
    // the 10-bit z.
    EXPECT_EQ(p.x, 2047.0f * 0.5f + 1.0f);
    EXPECT_EQ(p.z, 1023.0f * 0.5f + 1.0f);
    EXPECT_EQ(a.w, 1.0f);
}

TEST(QsaTrajectory, AttitudeKeysBlendOnTheShorterArc)
{
    // Keys stored as vectors of the w >= 0 representatives; a pair a quarter
    // turn apart whose decoded dot is negative after a sign choice still
    // blends through the shorter arc.
    ClipDesc desc = makeClipDesc({0});
    KinetraTools::ClipChannelDesc turning;
    // The angle is 3.1 at frame 3 and 3.2 at frame 4, on either side of pi. Keeping w non-negative
    // flips the second key, so the two neighbours have nearly opposite quaternions.
    for (uint32_t f = 0; f < kFrames; ++f)
        turning.attitudes.push_back(axisAngle(0, 0, 1, 2.8f + 0.1f * f)); // crosses a half turn
    desc.trajectory = turning;
    QsaClip clip(encode(desc, QsaEncoding{}), 3);
    const KR::TrajectorySourceBase* t = clip.source()->getTrajectorySource();
    // Frame 3.5 falls in the interval with the flip, and the other two lie before and after it.
    // Blending there without correcting the sign would pass close to zero length and give a wrong
    // rotation.
    for (float frame : {2.5f, 3.5f, 4.5f})
    {
        QMP::Quat a;
        QMP::Vector3 p;
        t->sample(frame / kFrequency, &a, &p);
        EXPECT_LT(angleBetween(a, toQuat(axisAngle(0, 0, 1, 2.8f + 0.1f * frame))), 2e-3f) << frame;
    }
}

} // namespace
