#include "ClipFixture.h"
#include "KR/AnimSourceASA.h"
#include "KR/AnimSourceMBA.h"
#include "KR/AnimSourceNSA.h"
#include "QMP/IDMappedStringTable.h"
#include "QMP/Vpu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

using namespace cliptest;

bool locateClip(uint8_t formatID, KR::AnimSourceBase* source, uint32_t size)
{
    switch (formatID)
    {
    case KR::ANIM_FORMAT_ASA:
        return KR::locateAnimSourceASA(source, size);
    case KR::ANIM_FORMAT_MBA:
        return KR::locateAnimSourceMBA(source, size);
    default:
        return KR::locateAnimSourceNSA(source, size);
    }
}

void dislocateClip(uint8_t formatID, KR::AnimSourceBase* source)
{
    switch (formatID)
    {
    case KR::ANIM_FORMAT_ASA:
        KR::dislocateAnimSourceASA(source);
        break;
    case KR::ANIM_FORMAT_MBA:
        KR::dislocateAnimSourceMBA(source);
        break;
    default:
        KR::dislocateAnimSourceNSA(source);
    }
}

// A located clip and its map.
struct LocatedClip
{
    LocatedClip(uint8_t format, const KinetraTools::ClipDesc& desc)
        : formatID(format), clip(writeClip(format, desc)), map(writeMap(format))
    {
        EXPECT_TRUE(locateClip(format, source(), clip.size));
        EXPECT_TRUE(rigMap()->locate(map.size));
    }
    KR::AnimSourceBase* source() const { return reinterpret_cast<KR::AnimSourceBase*>(clip.data); }
    KR::RigToAnimMap* rigMap() const { return reinterpret_cast<KR::RigToAnimMap*>(map.data); }
    void sample(float time, Pose& pose) const
    {
        source()->sampleTransforms(time, nullptr, rigMap(), 0, nullptr, pose.buffer, nullptr);
    }
    uint8_t formatID;
    Block clip;
    Block map;
};

// Tolerances against the source motion: keyframe formats hold keys exactly
// and interpolate with a polynomial slerp; "nsa" adds its quantisation.
struct FormatCase
{
    uint8_t formatID;
    const char* name;
    float keyAngle;     // radians, at keys
    float betweenAngle; // radians, between keys against a true slerp
    float position;     // per component
};

const FormatCase kFormats[] = {
    {KR::ANIM_FORMAT_ASA, "asa", 1e-6f, 2e-4f, 1e-6f},
    {KR::ANIM_FORMAT_MBA, "mba", 1e-6f, 2e-4f, 1e-6f},
    {KR::ANIM_FORMAT_NSA, "nsa", 2e-3f, 2e-3f, 2e-3f},
};

class ClipFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(ClipFormat, KeysAreReproducedWithinTheFormatsError)
{
    const FormatCase& fc = GetParam();
    for (std::vector<uint32_t> sections : {std::vector<uint32_t>{0}, std::vector<uint32_t>{0, 4, 7}})
    {
        LocatedClip clip(fc.formatID, makeClipDesc(sections));
        Pose pose(kRigChannels);
        for (uint32_t f = 0; f < kFrames; ++f)
        {
            clip.sample(float(f) / kFrequency, pose);
            EXPECT_LT(angleBetween(pose.att(1), toQuat(channel0Attitude(float(f)))), fc.keyAngle) << f;
            const KinetraTools::Float4 p = channel0Position(float(f));
            EXPECT_NEAR(pose.pos(1).x, p[0], fc.position) << f;
            EXPECT_NEAR(pose.pos(1).y, p[1], fc.position) << f;
            EXPECT_NEAR(pose.pos(1).z, p[2], fc.position) << f;
            EXPECT_NEAR(pose.pos(2).y, 0.5f + 0.01f * f, fc.position) << f;
        }
    }
}

TEST_P(ClipFormat, BetweenKeysFollowsATrueSlerp)
{
    const FormatCase& fc = GetParam();
    LocatedClip clip(fc.formatID, makeClipDesc({0, 5}));
    Pose pose(kRigChannels);
    for (float frame : {0.25f, 0.5f, 3.75f, 4.5f, 5.5f, 9.9f})
    {
        clip.sample(frame / kFrequency, pose);
        // The source rotates at a constant rate about a fixed axis, so the
        // true slerp between neighbouring keys is the motion itself.
        EXPECT_LT(angleBetween(pose.att(1), toQuat(channel0Attitude(frame))), fc.betweenAngle) << frame;
        // Linear interpolation of positions.
        const float k = std::floor(frame);
        const KinetraTools::Float4 a = channel0Position(k), b = channel0Position(k + 1);
        EXPECT_NEAR(pose.pos(1).y, a[1] + (frame - k) * (b[1] - a[1]), fc.position + 1e-5f) << frame;
    }
}

// Keys 1.2 rad apart: a plain normalised lerp of the keys strays about 7e-3
// rad from the slerp a quarter of the way between them, which the keyframe
// formats' interpolation must not.
TEST(ClipInterpolation, WideKeysFollowTheSlerpNotANormalisedLerp)
{
    const auto fast = [](float frame) { return axisAngle(0.0f, 0.6f, 0.8f, 1.2f * frame); };
    KinetraTools::ClipDesc desc = makeClipDesc();
    for (uint32_t f = 0; f < kFrames; ++f)
        desc.channels[0].attitudes[f] = fast(float(f));
    for (uint8_t format : {KR::ANIM_FORMAT_ASA, KR::ANIM_FORMAT_MBA})
    {
        LocatedClip clip(format, desc);
        Pose pose(kRigChannels);
        for (float frame : {0.25f, 2.75f, 6.25f, 8.75f})
        {
            clip.sample(frame / kFrequency, pose);
            const float k = std::floor(frame);
            QMP::Quat a = toQuat(fast(k)), b = toQuat(fast(k + 1));
            const float u = frame - k;
            QMP::Quat lerp(a.x + u * (b.x - a.x), a.y + u * (b.y - a.y), a.z + u * (b.z - a.z), a.w + u * (b.w - a.w));
            lerp.normalise();
            const float slerpError = angleBetween(pose.att(1), toQuat(fast(frame)));
            EXPECT_LT(slerpError, 1e-3f) << int(format) << " " << frame;
            // The measure tells the two apart here.
            EXPECT_GT(angleBetween(lerp, toQuat(fast(frame))), 5e-3f) << frame;
        }
    }
}

TEST_P(ClipFormat, LastFrameAndBeyondGiveTheLastKey)
{
    const FormatCase& fc = GetParam();
    LocatedClip clip(fc.formatID, makeClipDesc({0, 6}));
    Pose pose(kRigChannels);
    for (float time : {1.0f, 1.0f + 1e-6f, 1.05f, 7.0f})
    {
        clip.sample(time, pose);
        EXPECT_LT(angleBetween(pose.att(1), toQuat(channel0Attitude(10.0f))), fc.keyAngle + 1e-5f) << time;
        EXPECT_NEAR(pose.pos(1).x, 1.0f, fc.position) << time;
        EXPECT_TRUE(pose.pos(1).isValid());
    }
    // Negative and NaN times sample the first frame.
    for (float time : {-0.5f, std::nanf("")})
    {
        clip.sample(time, pose);
        EXPECT_LT(angleBetween(pose.att(1), QMP::Quat::identity()), fc.keyAngle + 1e-5f);
        EXPECT_NEAR(pose.pos(1).x, 0.0f, fc.position);
    }
}

TEST_P(ClipFormat, KeylessChannelsGiveDefaultsAndPaddingIsIdentity)
{
    const FormatCase& fc = GetParam();
    LocatedClip clip(fc.formatID, makeClipDesc());
    Pose pose(kRigChannels);
    // Dirty the buffer first: every written slot must be overwritten.
    for (uint32_t c = 0; c < 8; ++c)
    {
        pose.pos(c) = QMP::Vector3(9, 9, 9, 9);
        pose.att(c) = QMP::Quat(9, 9, 9, 9);
    }
    clip.sample(0.37f, pose);
    const QMP::Quat quarterX = toQuat(axisAngle(1, 0, 0, 1.5707964f));
    EXPECT_LT(angleBetween(pose.att(2), quarterX), fc.keyAngle + 1e-4f);
    EXPECT_LT(angleBetween(pose.att(4), QMP::Quat(0, 0, 1, 0)), fc.keyAngle + 1e-4f);
    EXPECT_NEAR(pose.pos(4).x, 1.0f, fc.position);
    EXPECT_NEAR(pose.pos(4).y, 2.0f, fc.position);
    EXPECT_NEAR(pose.pos(4).z, 3.0f, fc.position);
    // Channel 0 and padding channels 5 to 7 are identities.
    for (uint32_t c : {0u, 5u, 6u, 7u})
    {
        EXPECT_EQ(pose.pos(c).x, 0.0f);
        EXPECT_EQ(pose.pos(c).w, 0.0f);
        EXPECT_EQ(pose.att(c).w, 1.0f);
        EXPECT_EQ(pose.att(c).x, 0.0f);
    }
    // Used: channel 0 and the mapped channels; rig channel 3 is not driven.
    EXPECT_TRUE(pose.buffer->isChannelUsed(0));
    EXPECT_TRUE(pose.buffer->isChannelUsed(1));
    EXPECT_TRUE(pose.buffer->isChannelUsed(2));
    EXPECT_FALSE(pose.buffer->isChannelUsed(3));
    EXPECT_TRUE(pose.buffer->isChannelUsed(4));
    EXPECT_FALSE(pose.buffer->isFull());
}

// The keyframe formats interpolate four channels a step; a keyless channel
// (no keys at all) inside such a group must drop the group to the one-by-one
// path before any key pointer is formed from it, at every key pair.
TEST(ClipFormats, KeylessChannelAmongFourKeyedOnesSamplesEveryKeyPair)
{
    for (uint8_t format : {uint8_t(KR::ANIM_FORMAT_ASA), uint8_t(KR::ANIM_FORMAT_MBA)})
    {
        SCOPED_TRACE(int(format));
        KinetraTools::ClipDesc desc = makeClipDesc();
        desc.trajectory.reset();
        desc.channels.resize(5);
        for (uint32_t c : {1u, 3u, 4u})
            for (uint32_t f = 0; f < kFrames; ++f)
                desc.channels[c].attitudes.push_back(channel0Attitude(float(f) + float(c)));
        desc.channels[2].attitudes.clear();
        desc.channels[2].positions.clear();
        desc.channels[2].defaultAttitude = axisAngle(0, 1, 0, 0.5f);
        const Block clip(writeClip(format, desc));
        const Block map(KinetraTools::writeRigToAnimMapEntries(6, {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}}));
        auto* source = reinterpret_cast<KR::AnimSourceBase*>(clip.data);
        auto* rigMap = reinterpret_cast<KR::RigToAnimMap*>(map.data);
        ASSERT_TRUE(locateClip(format, source, clip.size));
        ASSERT_TRUE(rigMap->locate(map.size));
        Pose pose(6);
        for (uint32_t f = 0; f + 1 < kFrames; ++f)
        {
            const float time = (float(f) + 0.5f) / kFrequency;
            source->sampleTransforms(time, nullptr, rigMap, 0, nullptr, pose.buffer, nullptr);
            EXPECT_LT(angleBetween(pose.att(3), toQuat(axisAngle(0, 1, 0, 0.5f))), 1e-6f) << f;
            EXPECT_LT(angleBetween(pose.att(4), toQuat(channel0Attitude(float(f) + 3.5f))), 2e-4f) << f;
        }
    }
}

TEST_P(ClipFormat, TrajectoryFollowsTheRootMotion)
{
    const FormatCase& fc = GetParam();
    LocatedClip clip(fc.formatID, makeClipDesc());
    const KR::TrajectorySourceBase* trajectory = clip.source()->getTrajectorySource();
    ASSERT_NE(trajectory, nullptr);
    EXPECT_EQ(trajectory->m_word8, 0x77u);
    for (float frame : {0.0f, 3.0f, 4.5f, 10.0f, 12.0f})
    {
        QMP::Quat q;
        QMP::Vector3 p;
        trajectory->sample(frame / kFrequency, &q, &p);
        const float f = frame > 10.0f ? 10.0f : frame;
        EXPECT_LT(angleBetween(q, toQuat(trajectoryAttitude(f))), fc.betweenAngle) << frame;
        EXPECT_NEAR(p.z, 0.2f * f, fc.position + 1e-5f) << frame;
        EXPECT_NEAR(p.x, 0.0f, fc.position);
    }
}

TEST_P(ClipFormat, DislocateRestoresTheStoredBytesAndRelocatingAgreesWithTheFirst)
{
    const FormatCase& fc = GetParam();
    KinetraTools::ClipDesc desc = makeClipDesc({0, 3});
    desc.channelNames = {"root", "hip", "prop"};
    const std::vector<uint8_t> stored = writeClip(fc.formatID, desc);
    Block clip(stored);
    auto* source = reinterpret_cast<KR::AnimSourceBase*>(clip.data);
    ASSERT_TRUE(locateClip(fc.formatID, source, clip.size));
    EXPECT_TRUE(source->isLocated());
    EXPECT_EQ(source->m_headerWord, 0x1234u);
    const QMP::IDMappedStringTable* names = source->getFunctionTable()->getChannelNameTable(source);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names->getStringForID(1), "hip");
    EXPECT_EQ(source->getFunctionTable()->getNumChannelSets(source), 3u);
    EXPECT_FLOAT_EQ(source->getFunctionTable()->getDuration(source), 1.0f);
    const std::vector<uint8_t> firstLocated(clip.data, clip.data + clip.size);

    dislocateClip(fc.formatID, source);
    EXPECT_EQ(source->m_functionTableSlot, 0u);
    EXPECT_FALSE(source->isLocated());
    EXPECT_EQ(std::vector<uint8_t>(clip.data, clip.data + clip.size), stored);

    ASSERT_TRUE(locateClip(fc.formatID, source, clip.size));
    EXPECT_EQ(std::vector<uint8_t>(clip.data, clip.data + clip.size), firstLocated);
}

INSTANTIATE_TEST_SUITE_P(Formats, ClipFormat, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClipFormats, AllThreeSampleTheSamePoseWithinQuantisation)
{
    const KinetraTools::ClipDesc desc = makeClipDesc({0, 4});
    LocatedClip asa(KR::ANIM_FORMAT_ASA, desc), mba(KR::ANIM_FORMAT_MBA, desc), nsa(KR::ANIM_FORMAT_NSA, desc);
    Pose a(kRigChannels), m(kRigChannels), n(kRigChannels);
    for (float time = 0.0f; time <= 1.0f; time += 0.033f)
    {
        asa.sample(time, a);
        mba.sample(time, m);
        nsa.sample(time, n);
        for (uint32_t c = 0; c < 8; ++c)
        {
            if (c < kRigChannels && !a.buffer->isChannelUsed(c))
                continue; // not driven by the clip: its slot is never written
            EXPECT_EQ(std::memcmp(&a.att(c), &m.att(c), 16), 0) << time << " " << c;
            EXPECT_EQ(std::memcmp(&a.pos(c), &m.pos(c), 12), 0) << time << " " << c;
            EXPECT_LT(angleBetween(a.att(c), n.att(c)), 2e-3f) << time << " " << c;
            EXPECT_NEAR(a.pos(c).x, n.pos(c).x, 2e-3f);
            EXPECT_NEAR(a.pos(c).y, n.pos(c).y, 2e-3f);
            EXPECT_NEAR(a.pos(c).z, n.pos(c).z, 2e-3f);
        }
    }
}

TEST(ClipFormats, FractionBelowTheThresholdSamplesTheKey)
{
    uint32_t key;
    float fraction;
    KR::getKeyAndFraction(0.300009f, 10.0f, key, fraction);
    EXPECT_EQ(key, 3u);
    EXPECT_EQ(fraction, 0.0f);
    KR::getKeyAndFraction(3.0002f, 1.0f, key, fraction);
    EXPECT_EQ(key, 3u);
    EXPECT_GT(fraction, 0.0f);
}

TEST(ClipFormats, SingleTransformAndSubsetSampling)
{
    for (uint8_t format : {KR::ANIM_FORMAT_ASA, KR::ANIM_FORMAT_MBA})
    {
        LocatedClip clip(format, makeClipDesc({0, 5}));
        const KR::AnimFunctionTable* table = clip.source()->getFunctionTable();
        QMP::Vector3 p;
        QMP::Quat q;
        table->sampleSingleTransform(clip.source(), 0.6f, 2, nullptr, clip.rigMap(), &p, &q, nullptr);
        EXPECT_NEAR(p.y, 0.56f, 1e-6f);
        // A rig channel the map does not hold samples animation channel 0.
        table->sampleSingleTransform(clip.source(), 0.6f, 3, nullptr, clip.rigMap(), &p, &q, nullptr);
        EXPECT_NEAR(p.x, 0.6f, 1e-6f);

        Pose pose(kRigChannels);
        const uint16_t wanted[] = {2, 4};
        clip.source()->sampleTransforms(0.2f, nullptr, clip.rigMap(), 2, wanted, pose.buffer, nullptr);
        EXPECT_TRUE(pose.buffer->isChannelUsed(0));
        EXPECT_FALSE(pose.buffer->isChannelUsed(1));
        EXPECT_TRUE(pose.buffer->isChannelUsed(2));
        EXPECT_TRUE(pose.buffer->isChannelUsed(4));
        EXPECT_NEAR(pose.pos(2).y, 0.52f, 1e-6f);
    }
}

// Whole-buffer sampling takes four channels per step where it can; every
// channel must still get the bits the one-channel sampler gives, around keyless
// channels, between keys, on keys and past the end.
TEST(ClipFormats, WholeBufferSamplingEqualsSingleTransformBits)
{
    constexpr uint32_t kChannels = 14;
    KinetraTools::ClipDesc desc = makeClipDesc({0, 6});
    desc.channels.resize(kChannels);
    for (uint32_t c = 3; c < kChannels; ++c)
    {
        if (c == 9)
            continue; // keyless in the middle of a group of four
        for (uint32_t f = 0; f < kFrames; ++f)
        {
            desc.channels[c].attitudes.push_back(axisAngle(0.48f, 0.6f, 0.64f, 0.2f * float(c) + 0.3f * float(f)));
            desc.channels[c].positions.push_back({0.1f * float(c), 0.02f * float(f * c), 0.0f, 0.0f});
        }
    }
    std::vector<std::pair<uint16_t, uint16_t>> entries;
    for (uint16_t c = 0; c < kChannels; ++c)
        entries.push_back({static_cast<uint16_t>(c + 1), c});
    const uint32_t rigLength = kChannels + 1;
    for (uint8_t format : {KR::ANIM_FORMAT_ASA, KR::ANIM_FORMAT_MBA})
    {
        Block clip(writeClip(format, desc));
        Block map(KinetraTools::writeRigToAnimMapEntries(rigLength, entries));
        auto* source = reinterpret_cast<KR::AnimSourceBase*>(clip.data);
        auto* rigMap = reinterpret_cast<KR::RigToAnimMap*>(map.data);
        ASSERT_TRUE(locateClip(format, source, clip.size));
        ASSERT_TRUE(rigMap->locate(map.size));
        const KR::AnimFunctionTable* table = source->getFunctionTable();
        Pose pose(rigLength);
        for (float time : {0.0f, 0.13f, 0.3f, 0.57f, 0.61f, 0.99f, 1.0f, 1.5f})
        {
            source->sampleTransforms(time, nullptr, rigMap, 0, nullptr, pose.buffer, nullptr);
            for (uint16_t rig = 1; rig < rigLength; ++rig)
            {
                QMP::Vector3 p;
                QMP::Quat q;
                table->sampleSingleTransform(source, time, rig, nullptr, rigMap, &p, &q, nullptr);
                EXPECT_EQ(std::memcmp(&pose.att(rig), &q, sizeof(q)), 0) << int(format) << " " << time << " " << rig;
                EXPECT_EQ(std::memcmp(&pose.pos(rig), &p, 12), 0) << int(format) << " " << time << " " << rig;
            }
        }
    }
}

TEST(ClipFormats, NsaSingleTransformWritesNothing)
{
    LocatedClip clip(KR::ANIM_FORMAT_NSA, makeClipDesc());
    QMP::Vector3 p(5, 5, 5, 5);
    QMP::Quat q(5, 5, 5, 5);
    clip.source()->getFunctionTable()->sampleSingleTransform(clip.source(), 0.5f, 1, nullptr, clip.rigMap(), &p, &q,
                                                             nullptr);
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(q.w, 5.0f);
}

TEST(ClipFormats, NsaWithOnlyUnchangingChannelsStillCompletesTheBuffer)
{
    KinetraTools::ClipDesc desc = makeClipDesc();
    desc.channels[0].attitudes.clear();
    desc.channels[0].positions.clear();
    desc.channels[1].positions.clear();
    desc.trajectory.reset();
    LocatedClip clip(KR::ANIM_FORMAT_NSA, desc);
    EXPECT_EQ(reinterpret_cast<KR::AnimSourceNSA*>(clip.source())->m_numSections, 0u);
    EXPECT_EQ(clip.source()->getTrajectorySource(), nullptr);
    Pose pose(kRigChannels);
    clip.sample(0.5f, pose);
    EXPECT_NEAR(pose.pos(4).z, 3.0f, 1e-3f);
    EXPECT_EQ(pose.att(0).w, 1.0f);
    EXPECT_TRUE(pose.buffer->isChannelUsed(0));
    EXPECT_TRUE(pose.buffer->isChannelUsed(4));
}

TEST(ClipFormats, NsaMeanQuaternions)
{
    // Key vector 0 leaves the mean: means (0, 0, 0) and (255, 0, 0).
    const QMP::Quat a = KR::quatFromTanQuarterAngle(-1, -1, -1);
    EXPECT_NEAR(a.x, -0.5f, 1e-6f);
    EXPECT_NEAR(a.w, -0.5f, 1e-6f);
    const QMP::Quat b = KR::quatFromTanQuarterAngle(1, -1, -1);
    EXPECT_NEAR(b.x, 0.5f, 1e-6f);
    EXPECT_NEAR(b.y, -0.5f, 1e-6f);
    EXPECT_NEAR(b.w, -0.5f, 1e-6f);
}

// Bad clips are refused and left exactly as they were read.
struct BadClipCase
{
    const char* name;
    uint8_t formatID;
    std::function<void(std::vector<uint8_t>&, uint32_t& size)> spoil;
};

template <typename T>
void pokeAnimSource(std::vector<uint8_t>& bytes, uint32_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

uint32_t peek32(const std::vector<uint8_t>& bytes, uint32_t at)
{
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

TEST(ClipFormats, BadClipsAreRefusedUnchanged)
{
    using KR::ANIM_FORMAT_ASA;
    using KR::ANIM_FORMAT_MBA;
    using KR::ANIM_FORMAT_NSA;
    const BadClipCase cases[] = {
        {"asa truncated header", ANIM_FORMAT_ASA, [](auto&, uint32_t& size) { size = 40; }},
        {"asa truncated keys", ANIM_FORMAT_ASA, [](auto& b, uint32_t& size) { size = uint32_t(b.size()) - 200; }},
        {"asa no sections", ANIM_FORMAT_ASA, [](auto& b, uint32_t&) { pokeAnimSource<uint32_t>(b, 32, 0); }},
        {"asa huge section count", ANIM_FORMAT_ASA, [](auto& b, uint32_t&) { pokeAnimSource<uint32_t>(b, 32, 0x40000000); }},
        {"asa huge channel sets", ANIM_FORMAT_ASA, [](auto& b, uint32_t&) { pokeAnimSource<uint32_t>(b, 44, 0x7FFFFFFF); }},
        {"asa wrong format id", ANIM_FORMAT_ASA, [](auto& b, uint32_t&) { b[12] = 0; }},
        {"asa NaN frequency", ANIM_FORMAT_ASA, [](auto& b, uint32_t&) { pokeAnimSource<float>(b, 28, std::nanf("")); }},
        {"asa huge section size", ANIM_FORMAT_ASA, [](auto& b, uint32_t&) { pokeAnimSource<uint32_t>(b, 64 + 4, 0xFFFFFF00); }},
        {"asa huge key count", ANIM_FORMAT_ASA,
         [](auto& b, uint32_t&) {
             // The first section's first group's first attitude channel.
             const uint32_t section = 208; // after 2 info entries, 2 slots and 3 defaults
             const uint32_t group = section + 32;
             pokeAnimSource<uint32_t>(b, group + 32, 0x10000000);
         }},
        {"asa huge group count", ANIM_FORMAT_ASA, [](auto& b, uint32_t&) { pokeAnimSource<uint32_t>(b, 208, 9999); }},
        {"asa name table outside", ANIM_FORMAT_ASA, [](auto& b, uint32_t&) { pokeAnimSource<uint32_t>(b, 56, 0xFFFFF0); }},
        {"mba huge channel count", ANIM_FORMAT_MBA, [](auto& b, uint32_t&) { pokeAnimSource<uint32_t>(b, 64 + 16 + 16 + 96, 100000); }},
        {"mba sections not rising", ANIM_FORMAT_MBA, [](auto& b, uint32_t&) { pokeAnimSource<uint32_t>(b, 64 + 8, 0); }},
        {"nsa truncated", ANIM_FORMAT_NSA, [](auto& b, uint32_t& size) { size = uint32_t(b.size()) - 64; }},
        {"nsa frame table outside", ANIM_FORMAT_NSA, [](auto& b, uint32_t&) { pokeAnimSource<uint32_t>(b, 112, 0x7FFFFFF0); }},
        {"nsa record index missing", ANIM_FORMAT_NSA, [](auto& b, uint32_t&) { pokeAnimSource<uint32_t>(b, 88, 1); }},
        {"nsa section count overflow", ANIM_FORMAT_NSA, [](auto& b, uint32_t&) { pokeAnimSource<uint32_t>(b, 36, 0x10000); pokeAnimSource<uint32_t>(b, 40, 0x10000); }},
        {"nsa unchanging count huge", ANIM_FORMAT_NSA,
         [](auto& b, uint32_t&) { pokeAnimSource<uint32_t>(b, peek32(b, 104), 60000); }},
        {"nsa section frames short", ANIM_FORMAT_NSA,
         [](auto& b, uint32_t&) { pokeAnimSource<uint32_t>(b, peek32(b, peek32(b, 120)), 2); }},
    };
    for (const BadClipCase& bad : cases)
    {
        std::vector<uint8_t> bytes = writeClip(bad.formatID, makeClipDesc({0, 5}));
        uint32_t size = static_cast<uint32_t>(bytes.size());
        bad.spoil(bytes, size);
        Block clip(bytes);
        ASSERT_FALSE(locateClip(bad.formatID, reinterpret_cast<KR::AnimSourceBase*>(clip.data), size)) << bad.name;
        EXPECT_EQ(std::vector<uint8_t>(clip.data, clip.data + clip.size), bytes) << bad.name;
    }
}

// A frame table whose end lies far past the frames its one section stores
// (3 frames at 2 keys/s, end patched to 0xFFFFFFFF) is refused: sampling it
// late in the clip would read keys the section does not hold.
TEST(ClipFormats, NsaFrameTableEndPastStoredFramesIsRefused)
{
    KinetraTools::ClipDesc desc = makeClipDesc();
    desc.sampleFrequency = 2.0f;
    desc.numFrames = 3;
    for (KinetraTools::ClipChannelDesc& channel : desc.channels)
    {
        if (!channel.attitudes.empty())
            channel.attitudes.resize(3);
        if (!channel.positions.empty())
            channel.positions.resize(3);
    }
    desc.trajectory->attitudes.resize(3);
    desc.trajectory->positions.resize(3);
    std::vector<uint8_t> bytes = writeClip(KR::ANIM_FORMAT_NSA, desc);
    const uint32_t frameTable = peek32(bytes, 112);
    ASSERT_EQ(peek32(bytes, frameTable + 4), 2u);
    for (uint32_t end : {3u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        std::vector<uint8_t> spoilt = bytes;
        pokeAnimSource<uint32_t>(spoilt, frameTable + 4, end);
        Block clip(spoilt);
        auto* source = reinterpret_cast<KR::AnimSourceBase*>(clip.data);
        ASSERT_FALSE(KR::locateAnimSourceNSA(source, clip.size)) << end;
        EXPECT_EQ(std::vector<uint8_t>(clip.data, clip.data + clip.size), spoilt) << end;
    }
    Block clip(bytes);
    ASSERT_TRUE(KR::locateAnimSourceNSA(reinterpret_cast<KR::AnimSourceBase*>(clip.data), clip.size));
}

TEST(RigToAnimMap, LocateAndKeyLookup)
{
    Block map(KinetraTools::writeRigToAnimMapEntries(40, {{5, 0}, {6, 1}, {9, 2}, {33, 3}}));
    auto* rigMap = reinterpret_cast<KR::RigToAnimMap*>(map.data);
    ASSERT_TRUE(rigMap->locate(map.size));
    EXPECT_EQ(rigMap->getNumRigChannels(), 40u);
    const KR::RigToAnimEntryMap* entries = rigMap->getEntryMap();
    struct Case
    {
        uint16_t key;
        bool found;
        uint32_t index;
    } cases[] = {{0, false, 0}, {5, true, 0}, {6, true, 1}, {7, false, 0}, {9, true, 2}, {33, true, 3}, {34, false, 0}, {999, false, 0}};
    for (const Case& c : cases)
    {
        uint32_t index = 77;
        EXPECT_EQ(KR::findMapEntryForKey(entries, c.key, &index), c.found) << c.key;
        if (c.found)
        {
            EXPECT_EQ(index, c.index) << c.key;
        }
    }
    // An entry naming a rig channel outside the rig is refused.
    Block bad(KinetraTools::writeRigToAnimMapEntries(4, {{1, 0}, {2, 1}}));
    auto* badMap = reinterpret_cast<KR::RigToAnimMap*>(bad.data);
    std::vector<uint8_t> before(bad.data, bad.data + bad.size);
    uint32_t bits;
    std::memcpy(&bits, bad.data + 4, 4);
    const uint32_t one = 1;
    std::memcpy(bad.data + bits, &one, 4); // one rig channel only
    before.assign(bad.data, bad.data + bad.size);
    EXPECT_FALSE(badMap->locate(bad.size));
    EXPECT_EQ(std::vector<uint8_t>(bad.data, bad.data + bad.size), before);
}

namespace nsaref {

// The one-channel-at-a-time "nsa" decode the four-lane sampler replaced,
// kept here as the reference whose bits it must give.
QMP::Quat meanQuat(const KR::ChannelInfoNSA& info)
{
    constexpr float kScale = 2.0f / 255.0f;
    return KR::quatFromTanQuarterAngle(info.m_mean[0] * kScale - 1.0f, info.m_mean[1] * kScale - 1.0f,
                                       info.m_mean[2] * kScale - 1.0f);
}

QMP::Quat decodeAttitude(const uint16_t* q, const KR::QuantisationRecordNSA* records, const KR::ChannelInfoNSA& info)
{
    float v[3];
    for (int c = 0; c < 3; ++c)
    {
        const KR::QuantisationRecordNSA& r = records[info.m_record[c]];
        v[c] = q[c] * r.m_scale[c] + r.m_offset[c];
    }
    return meanQuat(info) * KR::quatFromTanQuarterAngle(v[0], v[1], v[2]);
}

// Animated channels of `source` at `time` into rig slots anim channel + 1.
// Returns how many channels took the shorter-arc flip.
uint32_t sampleAnimated(const KR::AnimSourceNSA* source, float time, std::vector<QMP::Quat>& att,
                        std::vector<QMP::Vector3>& pos)
{
    const uint32_t n = source->m_numSections;
    const uint32_t g = source->m_numGroups;
    const uint32_t* frames = source->m_frameTable.get();
    const uint32_t end = frames[n];
    float frame = time * source->m_sampleFrequency;
    if (!(frame > 0.0f))
        frame = 0.0f;
    const uint32_t key = frame >= static_cast<float>(end) ? end : static_cast<uint32_t>(frame);
    float fraction = key == end ? 0.0f : frame - static_cast<float>(key);
    uint32_t i = n - 1;
    for (uint32_t s = 0; s < n; ++s)
        if (frames[s + 1] > key)
        {
            i = s;
            break;
        }
    uint32_t local = key - frames[i];
    if (key == end)
    {
        fraction = 1.0f;
        local -= 1;
    }
    const KR::QuantisationRecordNSA& means = source->m_positionMeans;
    uint32_t flips = 0;
    for (uint32_t j = 0; j < g; ++j)
    {
        const KR::SectionNSA* section = source->m_sections[g * i + j].get();
        const uint32_t p = section->m_numPositionChannels;
        const uint16_t* posIndices = source->m_animatedPositionLists[j].get() + 1;
        for (uint32_t k = 0; k < p; ++k)
        {
            const KR::ChannelInfoNSA& info = section->m_positionInfo[k];
            const uint32_t w0 = section->m_positionKeys[local * p + k];
            const uint32_t w1 = section->m_positionKeys[(local + 1) * p + k];
            const float q0[3] = {float(w0 >> 21), float((w0 >> 10) & 0x7FFu), float(w0 & 0x3FFu)};
            const float q1[3] = {float(w1 >> 21), float((w1 >> 10) & 0x7FFu), float(w1 & 0x3FFu)};
            float v[3];
            for (int c = 0; c < 3; ++c)
            {
                const KR::QuantisationRecordNSA& r = source->m_positionRecords[info.m_record[c]];
                const float q = q0[c] + fraction * (q1[c] - q0[c]);
                v[c] = (info.m_mean[c] * means.m_scale[c] + means.m_offset[c]) + (q * r.m_scale[c] + r.m_offset[c]);
            }
            pos[posIndices[k] + 1u] = QMP::Vector3(v[0], v[1], v[2], 0.0f);
        }
        const uint32_t a = section->m_numAttitudeChannels;
        const uint16_t* attIndices = source->m_animatedAttitudeLists[j].get() + 1;
        const uint32_t stride = ((6u * a + 3u) & ~3u) / 2u;
        for (uint32_t k = 0; k < a; ++k)
        {
            const KR::ChannelInfoNSA& info = section->m_attitudeInfo[k];
            const uint16_t* keys0 = section->m_attitudeKeys.get() + local * stride;
            const QMP::Quat from = decodeAttitude(keys0 + 3 * k, source->m_attitudeRecords.get(), info);
            const QMP::Quat to = decodeAttitude(keys0 + stride + 3 * k, source->m_attitudeRecords.get(), info);
            if (from.dot(to) < 0.0f)
                ++flips;
            const QMP::vpu::vector4_t r =
                QMP::vpu::fastSlerp2({{from.x, from.y, from.z, from.w}}, {{to.x, to.y, to.z, to.w}}, fraction);
            att[attIndices[k] + 1u] = QMP::Quat(r[0], r[1], r[2], r[3]);
        }
    }
    return flips;
}

} // namespace nsaref

// The "nsa" sampler decodes four channels per step; over groups, sections,
// partial groups of four, keys whose arc needs the flip, between keys, on keys
// and past the end it must give the one-channel decode's bits.
TEST(ClipFormats, NsaFourChannelDecodeEqualsOneChannelBits)
{
    constexpr uint32_t kChannels = 23;
    constexpr uint32_t kClipFrames = 14;
    KinetraTools::ClipDesc desc;
    desc.sampleFrequency = 10.0f;
    desc.numFrames = kClipFrames;
    desc.sectionStarts = {0, 5, 9};
    desc.channelsPerGroup = 10;
    desc.channels.resize(kChannels);
    for (uint32_t c = 0; c < kChannels; ++c)
        for (uint32_t f = 0; f < kClipFrames; ++f)
        {
            // Steps up to 3.7 rad a frame: neighbouring keys on opposite
            // halves of the quaternion sphere.
            const float step = 0.1f + 0.16f * float(c);
            const float axisLength = std::sqrt(1.0f + 0.01f * float(c * c) + 0.25f);
            desc.channels[c].attitudes.push_back(axisAngle(1.0f / axisLength, 0.1f * float(c) / axisLength,
                                                           0.5f / axisLength, step * float(f) + 0.05f * float(c)));
            desc.channels[c].positions.push_back(
                {0.1f * float(c) + 0.01f * float(f * f), -0.3f * float(f), 0.02f * float(c * f), 0.0f});
        }
    std::string error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(KinetraTools::writeClipNSA(desc, bytes, error)) << error;
    std::vector<uint16_t> table;
    for (uint16_t c = 0; c < kChannels; ++c)
        table.push_back(static_cast<uint16_t>(c + 1));
    const uint32_t rigLength = kChannels + 1;
    Block clip(bytes);
    Block map(KinetraTools::writeRigToAnimMapTable(rigLength, table));
    auto* source = reinterpret_cast<KR::AnimSourceBase*>(clip.data);
    auto* rigMap = reinterpret_cast<KR::RigToAnimMap*>(map.data);
    ASSERT_TRUE(KR::locateAnimSourceNSA(source, clip.size));
    ASSERT_TRUE(rigMap->locate(map.size));
    const auto* nsa = static_cast<const KR::AnimSourceNSA*>(source);
    ASSERT_GT(nsa->m_numGroups, 1u);
    ASSERT_EQ(nsa->m_numSections, 3u);

    Pose pose(rigLength);
    std::vector<QMP::Quat> att(rigLength);
    std::vector<QMP::Vector3> pos(rigLength);
    uint32_t flips = 0;
    for (int step = 0; step <= 150; ++step)
    {
        const float time = step == 150 ? 2.0f : 0.00917f * float(step);
        source->sampleTransforms(time, nullptr, rigMap, 0, nullptr, pose.buffer, nullptr);
        flips += nsaref::sampleAnimated(nsa, time, att, pos);
        for (uint16_t rig = 1; rig < rigLength; ++rig)
        {
            EXPECT_EQ(std::memcmp(&pose.att(rig), &att[rig], sizeof(QMP::Quat)), 0) << time << " " << rig;
            EXPECT_EQ(std::memcmp(&pose.pos(rig), &pos[rig], 12), 0) << time << " " << rig;
        }
    }
    // The keys do cross the flip.
    EXPECT_GT(flips, 0u);
}

} // namespace
