/*
 * Builds small synthetic clips, encodes them with writeClipQSA and checks the bytes in three ways:
 * by reading fields at fixed offsets, by having the runtime locate the clip, and by sampling it
 * back against the source keys. Clips come from two generators, a steady one and a fast one, which
 * the tests then edit to reach a particular case. The runtime works in place on a 16-byte aligned
 * block, so the bytes are copied into such a block before they are located, and a clip is located
 * before it is sampled. Accuracy is judged at the key times only, not between frames.
 */
#include "QsaWriter.h"

#include "ClipWriter.h"
#include "KR/AnimSourceQSA.h"
#include "KR/RigToAnimMap.h"
#include "QMP/DataBuffer.h"
#include "QMP/HeapAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using KinetraTools::Bytes;
using KinetraTools::ClipDesc;
using KinetraTools::QsaEncoding;

// Copies through memcpy because a field's offset need not suit T's alignment. There is no bounds
// check, so at + sizeof(T) must lie within the buffer, and the value is read in the host's byte
// order.
template <typename T>
T peek(const Bytes& b, uint32_t at)
{
    T v;
    std::memcpy(&v, b.data() + at, sizeof(T));
    return v;
}

// Makes five channels with one position and one attitude per frame. Quaternions are stored x, y,
// z, w, and a is the half angle, so channel c turns about x by 0.1 * (c + 1) radians per frame.
// For example, channel 1 at frame 10 has a = 1.0, a turn of 2 radians. The section starts are
// passed on unchecked, which lets the refusal cases hand in bad ones.
ClipDesc movingClip(uint32_t frames, std::vector<uint32_t> sections)
{
    ClipDesc desc;
    desc.sampleFrequency = 20.0f;
    desc.numFrames = frames;
    desc.sectionStarts = std::move(sections);
    desc.channels.resize(5);
    for (uint32_t c = 0; c < 5; ++c)
        for (uint32_t f = 0; f < frames; ++f)
        {
            const float a = 0.05f * f * (c + 1);
            desc.channels[c].positions.push_back({0.1f * f, float(c), 0.0f, 0.0f});
            desc.channels[c].attitudes.push_back({std::sin(a), 0.0f, 0.0f, std::cos(a)});
        }
    return desc;
}

TEST(QsaWriter, RefusesWhatTheFormatCannotHold)
{
    // The second to fourth cases are already wrong through their section starts; the others start
    // as usable clips and are spoiled one by one below. The indices used there follow the order of
    // this array, so a new case belongs at the end.
    struct Case
    {
        const char* name;
        ClipDesc desc;
    } cases[] = {
        {"keys beyond a single frame", movingClip(2, {0})},
        {"first section not at 0", movingClip(10, {1})},
        {"sections not rising", movingClip(10, {0, 5, 5})},
        {"a section of one frame", movingClip(10, {0, 9})},
        {"key count differs", movingClip(10, {0})},
        {"a position beyond half the runtime's limit", movingClip(10, {0})},
        {"a position that is not a number", movingClip(10, {0})},
        {"an infinite default position", movingClip(10, {0})},
        {"an attitude that is not a number", movingClip(10, {0})},
    };
    // Cutting numFrames and every channel to one key leaves a consistent one-frame clip. The extra
    // position pushed onto channel 0 is then the only thing wrong with it.
    cases[0].desc.numFrames = 1;
    for (auto& ch : cases[0].desc.channels)
    {
        ch.positions.resize(1);
        ch.attitudes.resize(1);
    }
    cases[0].desc.channels[0].positions.push_back({1, 1, 1, 0});
    // Leaves channel 2 with 9 positions against 10 frames.
    cases[4].desc.channels[2].positions.pop_back();
    // The next float above the limit is the smallest value that has to be refused. The limit
    // itself has to be accepted, which PositionsAtItsLimitMakeClipsTheRuntimeLocates checks, so
    // the two tests pin the boundary from both sides.
    cases[5].desc.channels[1].positions[3][2] = std::nextafter(0.5f * KR::kQSAMaxMagnitude, 1e30f);
    cases[6].desc.channels[2].positions[4][0] = std::nanf("");
    // The keys are cleared so that the channel is constant and takes its value from
    // defaultPosition; that is the path on which the infinity has to be noticed.
    cases[7].desc.channels[3].positions.clear();
    cases[7].desc.channels[3].defaultPosition = {0.0f, -INFINITY, 0.0f, 0.0f};
    cases[8].desc.channels[0].attitudes[6][3] = std::nanf("");
    for (const Case& c : cases)
    {
        Bytes bytes;
        std::string error;
        EXPECT_FALSE(KinetraTools::writeClipQSA(c.desc, QsaEncoding{}, bytes, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(QsaWriter, HeaderListsAndSectionsFollowTheLayout)
{
    ClipDesc desc = movingClip(21, {0, 10});
    // With no attitude keys the channel falls back to its default attitude, and the test expects
    // it in the constant list instead of the sampled one.
    desc.channels[3].attitudes.clear(); // a constant rotation
    desc.headerWord = 0x99;
    Bytes bytes;
    std::string error;
    QsaEncoding encoding;
    encoding.identityDefaults = false;
    ASSERT_TRUE(KinetraTools::writeClipQSA(desc, encoding, bytes, error)) << error;
    EXPECT_EQ(peek<uint8_t>(bytes, 12), 3u);
    EXPECT_EQ(peek<uint32_t>(bytes, 4), 0x99u);
    // The duration counts intervals, not frames: 21 frames at 20 Hz span 20 intervals, so 20 / 20
    // = 1 second.
    EXPECT_FLOAT_EQ(peek<float>(bytes, 24), 1.0f);
    EXPECT_FLOAT_EQ(peek<float>(bytes, 0x1c), 20.0f);
    EXPECT_EQ(peek<uint32_t>(bytes, 0x20), 5u);
    EXPECT_EQ(peek<uint32_t>(bytes, 0x24), 2u);
    EXPECT_EQ(peek<uint8_t>(bytes, 0x28), 1u);
    EXPECT_EQ(peek<uint8_t>(bytes, 0x2a), 0u);
    // Constant rotation list: channel 3, padded with entries no map holds.
    const uint32_t constantRot = peek<uint32_t>(bytes, 0x34);
    // A channel list is a 16-bit count followed by 16-bit channel indices, so entry i sits at 2 +
    // 2 * i.
    EXPECT_EQ(peek<uint16_t>(bytes, constantRot), 1u);
    EXPECT_EQ(peek<uint16_t>(bytes, constantRot + 2), 3u);
    EXPECT_EQ(peek<uint16_t>(bytes, constantRot + 4), 0xFFFFu);
    // Sampled rotations: the other four channels.
    const uint32_t sampledRot = peek<uint32_t>(bytes, 0x3c);
    EXPECT_EQ(peek<uint16_t>(bytes, sampledRot), 4u);
    // The sampled channels are 0, 1, 2 and 4, so the fourth entry, at byte 2 + 2 * 3 = 8, holds 4.
    // Channel 3 has been skipped.
    EXPECT_EQ(peek<uint16_t>(bytes, sampledRot + 2 * 4), 4u);
    // Sections: frames 0-10 and 10-20; the infos hold their starts and sizes.
    const uint32_t infos = peek<uint32_t>(bytes, 0x48);
    const uint32_t table = peek<uint32_t>(bytes, 0x50);
    // Each section info takes 8 bytes, start frame and then size, so the second section's start is
    // at 8 and its size at 12.
    EXPECT_EQ(peek<uint32_t>(bytes, infos + 8), 10u);
    // The table holds 32-bit offsets from the start of the clip; the entry at 4 is the second
    // section.
    const uint32_t s1 = peek<uint32_t>(bytes, table + 4);
    EXPECT_EQ(s1 % 4, 0u);
    EXPECT_EQ(peek<uint16_t>(bytes, s1 + 4), 10u);
    // Neighbouring sections share their boundary frame: frames 10 to 20 inclusive make 11, and
    // frame 10 also ends the first section.
    EXPECT_EQ(peek<uint16_t>(bytes, s1 + 6), 11u);
    EXPECT_EQ(s1 + peek<uint32_t>(bytes, infos + 12) <= bytes.size(), true);
    // Every data pointer is stored as 0.
    for (uint32_t i = 0; i < 17; ++i)
        EXPECT_EQ(peek<uint32_t>(bytes, s1 + 0x58 + 4 * i), 0u);
    // The clip locates.
    void* block = std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15));
    // The allocation is rounded up because aligned_alloc wants a multiple of the alignment: 100
    // bytes become 112. The locate call still gets the unrounded size, so the padding is not taken
    // for clip data.
    std::memcpy(block, bytes.data(), bytes.size());
    EXPECT_TRUE(KR::locateAnimSourceQSA(static_cast<KR::AnimSourceBase*>(block), uint32_t(bytes.size())));
    std::free(block);
}

// Positions as far out as the writer takes, moving and constant, per frame
// and on splines, make clips the runtime locates (none of their ranges
// passes its limit).
TEST(QsaWriter, PositionsAtItsLimitMakeClipsTheRuntimeLocates)
{
    const float limit = 0.5f * KR::kQSAMaxMagnitude;
    ClipDesc desc = movingClip(12, {0, 6});
    // With sections starting at 0 and 6, frame 2 lies in the first and frame 8 in the second. Over
    // the clip each component runs from -limit to limit, a range of exactly kQSAMaxMagnitude,
    // which is why the writer's limit is half the runtime's.
    desc.channels[1].positions[2] = {limit, -limit, limit, 0.0f};
    desc.channels[1].positions[8] = {-limit, limit, -limit, 0.0f};
    desc.channels[2].positions[0][0] = -limit;
    desc.channels[4].positions.clear();
    desc.channels[4].defaultPosition = {-limit, limit, 0.0f, 0.0f};
    // Spacing 0 stores one key per frame, and 3 asks for splines.
    for (uint32_t spacing : {0u, 3u})
    {
        QsaEncoding encoding;
        encoding.splineKnotSpacing = spacing;
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(KinetraTools::writeClipQSA(desc, encoding, bytes, error)) << error;
        void* block = std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15));
        std::memcpy(block, bytes.data(), bytes.size());
        EXPECT_TRUE(KR::locateAnimSourceQSA(static_cast<KR::AnimSourceBase*>(block), uint32_t(bytes.size())))
            << "spacing " << spacing;
        std::free(block);
    }
}

TEST(QsaWriter, FinerStepsTakeMoreBits)
{
    const ClipDesc desc = movingClip(30, {0});
    size_t previous = 0;
    // The steps go from coarse to fine, and each clip has to be strictly larger than the one
    // before. Starting previous at 0 makes the first pass require only a non-empty result.
    for (float step : {1e-2f, 1e-3f, 1e-4f, 1e-5f})
    {
        QsaEncoding encoding;
        encoding.positionStep = step;
        encoding.rotationStep = step;
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(KinetraTools::writeClipQSA(desc, encoding, bytes, error));
        EXPECT_GT(bytes.size(), previous) << step;
        previous = bytes.size();
    }
}

// Fast motion: a wide swing about y and a wobble in x and z, 3 channels.
ClipDesc swingingClip(uint32_t frames)
{
    ClipDesc desc;
    desc.sampleFrequency = 30.0f;
    desc.numFrames = frames;
    desc.sectionStarts = {0, frames / 2};
    desc.channels.resize(3);
    for (uint32_t c = 0; c < 3; ++c)
        for (uint32_t f = 0; f < frames; ++f)
        {
            // Here a is the full angle, halved when the quaternion is built. The slow term swings
            // up to 1.2 radians with a phase that differs per channel, and the quicker 0.3 term is
            // common to all three.
            const float a = 1.2f * std::sin(0.45f * f + c) + 0.3f * std::sin(1.7f * f);
            desc.channels[c].attitudes.push_back({0.0f, std::sin(0.5f * a), 0.0f, std::cos(0.5f * a)});
            desc.channels[c].positions.push_back({0.5f * std::sin(0.9f * f), float(c), 0.2f * std::cos(1.3f * f), 0});
        }
    return desc;
}

// Owns a 16-byte aligned copy of the bytes for as long as the runtime uses it. The name describes
// the intended use: the constructor only copies, and the caller still has to run the matching
// locate on data.
struct Located
{
    explicit Located(const Bytes& bytes) : data(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15)))
    {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    ~Located() { std::free(data); }
    // A copy would hold the same pointer, and both destructors would free it.
    Located(const Located&) = delete;
    Located& operator=(const Located&) = delete;
    void* data;
};

// The worst distance of any sampled frame from its key: position component
// in metres, rotation angle in radians.
std::pair<double, double> worstFrameError(const ClipDesc& desc, const Bytes& clip)
{
    Located source(clip);
    // Maps animation channels 0, 1 and 2 to entries 1, 2 and 3 of a four-entry rig, which is why
    // the pose is read at c + 1 below. The clip therefore needs three channels with a key for
    // every frame.
    const Bytes mapBytes = KinetraTools::writeRigToAnimMapTable(4, {1, 2, 3});
    Located map(mapBytes);
    // EXPECT is used because the fatal ASSERT macros need a function returning void. Both blocks
    // have to be located before sampleTransforms follows them.
    EXPECT_TRUE(KR::locateAnimSourceQSA(static_cast<KR::AnimSourceBase*>(source.data), uint32_t(clip.size())));
    EXPECT_TRUE(static_cast<KR::RigToAnimMap*>(map.data)->locate(uint32_t(mapBytes.size())));
    QMP::HeapAllocator heap;
    QMP::DataBuffer* pose = QMP::DataBuffer::createPosQuat(heap, QMP::DataBuffer::getPosQuatMemoryRequirements(4), 4);
    double position = 0, angle = 0;
    for (uint32_t f = 0; f < desc.numFrames; ++f)
    {
        // Samples exactly at the key times, for example frame 15 at 30 Hz is 0.5 seconds, so the
        // result can be compared with the key directly.
        static_cast<KR::AnimSourceBase*>(source.data)
            ->sampleTransforms(float(f) / desc.sampleFrequency, nullptr, static_cast<KR::RigToAnimMap*>(map.data), 0,
                               nullptr, pose, nullptr);
        for (uint32_t c = 0; c < 3; ++c)
        {
            const auto& p = desc.channels[c].positions[f];
            const QMP::Vector3* got = pose->getPosQuatChannelPos(c + 1);
            position = std::max({position, std::fabs(double(got->x) - p[0]), std::fabs(double(got->y) - p[1]),
                                 std::fabs(double(got->z) - p[2])});
            const auto& q = desc.channels[c].attitudes[f];
            const QMP::Quat* r = pose->getPosQuatChannelQuat(c + 1);
            // The absolute value is taken because q and -q are the same rotation. Dividing by the
            // length of the sampled quaternion takes its scale out of the result; the keys are
            // unit length by construction.
            const double dot = std::fabs(double(q[0]) * r->x + double(q[1]) * r->y + double(q[2]) * r->z +
                                         double(q[3]) * r->w) /
                               std::sqrt(double(r->x) * r->x + double(r->y) * r->y + double(r->z) * r->z +
                                         double(r->w) * r->w);
            // The dot product is the cosine of half the angle between the rotations. Rounding can
            // push it just past 1, where acos would give NaN, hence the clamp.
            angle = std::max(angle, 2.0 * std::acos(std::min(1.0, dot)));
        }
    }
    heap.free(pose);
    return {position, angle};
}

// Between knots a spline would wander off fast motion; the writer adds knots
// until every frame is within the step, and keeps the spline form (smaller
// than one key per frame) where the motion is slow.
TEST(QsaWriter, SplineFramesStayWithinTheStep)
{
    const ClipDesc desc = swingingClip(61);
    QsaEncoding encoding;
    encoding.positionStep = 1e-3f;
    encoding.rotationStep = 1e-3f;
    encoding.splineKnotSpacing = 8;
    Bytes spline;
    std::string error;
    ASSERT_TRUE(KinetraTools::writeClipQSA(desc, encoding, spline, error)) << error;
    const auto [position, angle] = worstFrameError(desc, spline);
    EXPECT_LE(position, 1e-3);
    // Rotation vectors are axis x tan(angle / 4): a step in each of the three
    // components is at most 4 x sqrt(3) x step radians.
    const double angleBound = 4.0 * std::sqrt(3.0) * 1e-3;
    // The bound is 4 * 1.732 * 0.001, about 0.0069 radians or 0.4 degrees.
    EXPECT_LE(angle, angleBound);

    {
        // Works on a copy so that encoding keeps its spacing of 8 for the slow clip further down.
        QsaEncoding perFrame = encoding;
        perFrame.splineKnotSpacing = 0;
        Bytes sampled;
        ASSERT_TRUE(KinetraTools::writeClipQSA(desc, perFrame, sampled, error)) << error;
        const auto [p, a] = worstFrameError(desc, sampled);
        EXPECT_LE(p, 1e-3) << "per frame";
        EXPECT_LE(a, angleBound) << "per frame";
    }
    ClipDesc slow = movingClip(61, {0});
    // worstFrameError handles three channels, so the last two of the five are dropped.
    slow.channels.resize(3);
    Bytes slowSpline, slowSampled;
    ASSERT_TRUE(KinetraTools::writeClipQSA(slow, encoding, slowSpline, error)) << error;
    encoding.splineKnotSpacing = 0;
    ASSERT_TRUE(KinetraTools::writeClipQSA(slow, encoding, slowSampled, error)) << error;
    // The size is compared at equal steps, and the error checks after it make sure that the
    // smaller clip still meets the same bounds.
    EXPECT_LT(slowSpline.size(), slowSampled.size());
    const auto [slowPosition, slowAngle] = worstFrameError(slow, slowSpline);
    EXPECT_LE(slowPosition, 1e-3);
    EXPECT_LE(slowAngle, angleBound);
}

} // namespace
