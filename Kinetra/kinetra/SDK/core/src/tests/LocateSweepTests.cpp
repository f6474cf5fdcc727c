// Every in-place locate against a deterministic sweep of hostile changes to a
// valid asset: each 32-bit word set to values that make offsets point at
// their own field, at the header, at neighbouring words, past the end, or
// shift them by a word; each byte set to 0, 0xFF and flipped; every
// truncation. Each variant is copied into a block of exactly its size (so a
// read one byte past it is caught). A refused asset must keep every byte; an
// accepted one is used the way the runtime uses it and must dislocate back
// to the bytes it was given.

#include "ClipFixture.h"
#include "EventTrackWriter.h"
#include "KR/AnimRigDef.h"
#include "KR/AnimSourceASA.h"
#include "KR/AnimSourceMBA.h"
#include "KR/AnimSourceNSA.h"
#include "KR/AnimSourceQSA.h"
#include "KR/EventTrack.h"
#include "KR/SimpleBundleReader.h"
#include "NetworkDefWriter.h"
#include "QMP/IDMappedStringTable.h"
#include "QMP/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Owns one aligned heap copy of a variant that locate, use and dislocate all work on in place.
// Copying is deleted because two owners would free the same block.
struct ExactBlock
{
    // An empty variant, which the truncation to 0 produces, still gets a one-byte allocation while
    // size stays 0, so locate is told the true length.
    explicit ExactBlock(const Bytes& bytes)
        : size(static_cast<uint32_t>(bytes.size())),
          data(static_cast<uint8_t*>(::operator new(bytes.empty() ? 1 : bytes.size(), std::align_val_t(16))))
    {
        // The data pointer of an empty vector may be null, and memcpy must not be given null even
        // for zero bytes.
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
    }
    // Memory from the aligned operator new has to go back through the aligned operator delete with
    // the same alignment.
    ~ExactBlock() { ::operator delete(data, std::align_val_t(16)); }
    ExactBlock(const ExactBlock&) = delete;
    ExactBlock& operator=(const ExactBlock&) = delete;
    // Takes a snapshot of the block as it is now, for comparing with the variant after a refusal
    // or a dislocate.
    Bytes bytes() const { return Bytes(data, data + size); }
    uint32_t size;
    uint8_t* data;
};

// How one kind of asset is located, used and dislocated (dislocate may be
// empty for assets that are never turned back).
struct Reader
{
    // Converts the block in place and answers true, or answers false and leaves it as it was.
    std::function<bool(uint8_t*, uint32_t)> locate;
    // Runs only after locate accepted the block and before dislocate, so it sees converted
    // offsets.
    std::function<void(uint8_t*)> use;
    // When empty, sweep skips the round-trip comparison for this kind of asset.
    std::function<void(uint8_t*)> dislocate;
};

// The variants of `good`; each is handed to `check` with a description.
void forEachVariant(const Bytes& good, const std::function<void(const Bytes&, const std::string&)>& check)
{
    // Stops one short of the full size. The untouched asset is never passed to check here, nor by
    // the loops below, which skip values that change nothing.
    for (size_t cut = 0; cut < good.size(); ++cut)
        check(Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut)), "truncated to " + std::to_string(cut));
    // Whole words only. With a size of 10 the words at 0 and 4 are swept, and bytes 8 and 9 are
    // left to the byte loop.
    const uint32_t size = static_cast<uint32_t>(good.size());
    for (uint32_t at = 0; at + 4 <= size; at += 4)
    {
        uint32_t word;
        // The word is copied out with memcpy because the asset is a plain byte array, not an array
        // of uint32_t.
        std::memcpy(&word, good.data() + at, 4);
        // Unsigned arithmetic makes the edge cases wrap: at = 0 turns at - 4 into 0xFFFFFFFC. Some
        // values can coincide, as 0 and at do for the first word, so a variant may be checked and
        // counted twice. Read as floats, the last four are infinity, a NaN, minus infinity and
        // 1e9, aimed at fields such as a duration.
        for (uint32_t value : {0u, 1u, 2u, 3u, at, at - 4u, at + 4u, 8u, 16u, 20u, size, size - 4u, word + 4u,
                               word - 4u, word + 1u, word ^ 0x10u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu,
                               0x7F800000u, 0x7FC00000u, 0xFF800000u, 0x4E6E6B28u /* 1e9f */})
        {
            // Without this the valid asset itself would be counted as accepted, and the accepted
            // count would prove nothing.
            if (value == word)
                continue;
            Bytes variant = good;
            std::memcpy(variant.data() + at, &value, 4);
            check(variant, "word " + std::to_string(at) + " = " + std::to_string(value));
        }
    }
    // The flip touches only the lowest bit: 0x2A becomes 0x2B. A byte that is already 0 is tried
    // with 0xFF and 1 only.
    for (uint32_t at = 0; at < size; ++at)
        for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(good[at] ^ 1u)})
        {
            if (value == good[at])
                continue;
            Bytes variant = good;
            variant[at] = value;
            check(variant, "byte " + std::to_string(at) + " = " + std::to_string(value));
        }
}

// Runs the sweep; answers how many variants were accepted (the sweep is only
// meaningful when some are, and some are refused).
void sweep(const Bytes& good, const Reader& reader, uint32_t& outAccepted, uint32_t& outRefused)
{
    // Reset here, so callers may pass uninitialised counters.
    outAccepted = outRefused = 0;
    // The log is shared by the whole process. Its console is silenced for the many variants, and
    // the old setting is put back after the sweep.
    QMP::Log& log = QMP::getLog();
    const bool console = log.m_consoleEnabled;
    log.m_consoleEnabled = false;
    forEachVariant(good, [&](const Bytes& variant, const std::string& what) {
        ExactBlock block(variant);
        if (!reader.locate(block.data, block.size))
        {
            ++outRefused;
            // EXPECT rather than ASSERT, and a return that leaves only the lambda, so one bad
            // variant is reported and the sweep goes on to the next.
            EXPECT_EQ(block.bytes(), variant) << "refused but changed: " << what;
            return;
        }
        ++outAccepted;
        // Use has to come before dislocate, which turns the pointers that use follows back into
        // offsets.
        reader.use(block.data);
        if (reader.dislocate)
        {
            reader.dislocate(block.data);
            // Compared with the variant, not with the good asset: the hostile value has to survive
            // the round trip too.
            EXPECT_EQ(block.bytes(), variant) << "dislocate differs from what was read: " << what;
        }
    });
    log.m_consoleEnabled = console;
}

// Volatile, so that the compiler cannot drop reads whose results nobody needs. Those reads are the
// point of the use functions.
volatile size_t g_sink;
// Reads up to the terminator, so a string that is not terminated inside its block runs off the end
// where a memory checker sees it. Null is allowed because lookups may find nothing.
void touch(const char* text)
{
    if (text)
        g_sink = g_sink + std::strlen(text);
}

// Reads a located table both ways, by position and by identifier. A variant may have changed or
// removed identifier 1, in which case touch is simply handed what the lookup gives for a miss.
void useTable(const QMP::IDMappedStringTable& table)
{
    for (uint32_t i = 0; i < table.getNumEntries(); ++i)
        touch(table.getEntryString(i));
    touch(table.getStringForID(1));
}

// Clips of each format, sampled through a fixed good map.
struct ClipCase
{
    // Also the index into the locate and dislocate arrays of the test.
    uint8_t formatID;
    const char* name;
};

class ClipSweep : public testing::TestWithParam<ClipCase>
{
};

// Sweeps one clip format. Sampled values are not checked; what counts is that sampling an accepted
// clip stays within its memory and that dislocate restores it.
TEST_P(ClipSweep, HostileClipsAreRefusedUnchangedOrSampleSafely)
{
    const uint8_t format = GetParam().formatID;
    const Bytes good = cliptest::writeClip(format, cliptest::makeClipDesc({0, 4, 7}));
    ASSERT_FALSE(good.empty());
    // Located once and shared by all variants, so it has to stay valid and unconverted until the
    // sweep is over.
    cliptest::Block map(cliptest::writeMap(format));
    ASSERT_TRUE(reinterpret_cast<KR::RigToAnimMap*>(map.data)->locate(map.size));
    cliptest::Pose pose(cliptest::kRigChannels);
    using LocateFn = bool (*)(KR::AnimSourceBase*, uint32_t);
    using DislocateFn = void (*)(KR::AnimSourceBase*);
    // Indexed by format identifier, so the order here and in dislocates must follow the
    // ANIM_FORMAT values. A new format needs an entry in both arrays.
    const LocateFn locates[] = {KR::locateAnimSourceMBA, KR::locateAnimSourceASA, KR::locateAnimSourceNSA,
                                KR::locateAnimSourceQSA};
    const DislocateFn dislocates[] = {KR::dislocateAnimSourceMBA, KR::dislocateAnimSourceASA,
                                      KR::dislocateAnimSourceNSA, KR::dislocateAnimSourceQSA};
    // The lambdas capture locals by reference, which works because sweep calls them only while
    // this test body is running.
    Reader reader{
        [&](uint8_t* data, uint32_t size) { return locates[format](reinterpret_cast<KR::AnimSourceBase*>(data), size); },
        [&](uint8_t* data) {
            const auto* source = reinterpret_cast<const KR::AnimSourceBase*>(data);
            // Covers the start, a time inside, the exact end and one second past it. The duration
            // is read from the variant, so an accepted hostile duration is sampled with as well.
            for (float time : {0.0f, 0.33f, source->m_duration, source->m_duration + 1.0f})
            {
                source->sampleTransforms(time, nullptr, reinterpret_cast<const KR::RigToAnimMap*>(map.data), 0,
                                         nullptr, pose.buffer, &pose.allocator);
                // A clip may have no trajectory, so null is not an error here.
                if (const KR::TrajectorySourceBase* trajectory = source->getTrajectorySource())
                {
                    QMP::Quat attitude;
                    QMP::Vector3 position;
                    trajectory->sample(time, &attitude, &position);
                }
            }
        },
        [&](uint8_t* data) { dislocates[format](reinterpret_cast<KR::AnimSourceBase*>(data)); }};
    uint32_t accepted, refused;
    sweep(good, reader, accepted, refused);
    EXPECT_GT(accepted, 0u);
    EXPECT_GT(refused, 0u);
}

// The generator's text becomes part of each test's name, so it must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, ClipSweep,
                         testing::Values(ClipCase{KR::ANIM_FORMAT_MBA, "mba"}, ClipCase{KR::ANIM_FORMAT_ASA, "asa"},
                                         ClipCase{KR::ANIM_FORMAT_NSA, "nsa"}, ClipCase{KR::ANIM_FORMAT_QSA, "qsa"}),
                         [](const testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

// The other asset readers of the runtime's core.
struct AssetCase
{
    const char* name;
    // A plain function pointer, so only lambdas without captures fit. The asset is written when
    // its test runs, not when the table is built.
    Bytes (*write)();
    Reader reader;
};

// A chain of three bones: the parents are -1, 0 and 1, and the names run from bone0 to bone2.
KinetraTools::RigDesc sweepRig()
{
    KinetraTools::RigDesc rig;
    for (int32_t b = 0; b < 3; ++b)
    {
        rig.parents.push_back(b - 1);
        rig.boneNames.push_back("bone" + std::to_string(b));
        rig.bindPose.emplace_back();
    }
    return rig;
}

// Each entry gives a name, a writer for the valid asset, and the locate, use and dislocate steps.
// The string table's lambda refuses blocks under 20 bytes itself, before the table's own locate is
// called. A nullptr as the last step means there is no way back to offsets, so for that asset only
// refusals are compared byte for byte.
const AssetCase kAssetCases[] = {
    {"StringTable", [] { return KinetraTools::writeIDMappedStringTable({{0, "root"}, {1, "bone1"}, {7, ""}}); },
     {[](uint8_t* d, uint32_t s) { return s >= 20 && reinterpret_cast<QMP::IDMappedStringTable*>(d)->locate(s); },
      [](uint8_t* d) { useTable(*reinterpret_cast<QMP::IDMappedStringTable*>(d)); },
      [](uint8_t* d) { reinterpret_cast<QMP::IDMappedStringTable*>(d)->dislocate(); }}},
    {"StringTableSet",
     [] { return KinetraTools::writeStringTableSet({{{{42, "walk.asa"}}, {{42, "asa"}}, {}, {{1, "x"}}}}); },
     {[](uint8_t* d, uint32_t s) { return KR::locateStringTableSetAsset(d, s); },
      [](uint8_t* d) {
          // Identifier 42 is written to the first two tables of the set, as "walk.asa" and "asa",
          // so both lookups have something to find until a variant breaks it.
          touch(KR::IDMappedStringTableRef::findFirst(d, 42));
          touch(KR::IDMappedStringTableRef::findSecond(d, 42));
      },
      nullptr}},
    {"Rig", [] { return KinetraTools::writeAnimRigDef(sweepRig()); },
     {[](uint8_t* d, uint32_t s) { return KR::locateAnimRigDefAsset(1, d, s); },
      [](uint8_t* d) {
          const auto* rig = reinterpret_cast<const KR::AnimRigDef*>(d);
          // The bone count comes from the variant. If locate let through a count too large for the
          // block, this loop would read past its end.
          for (uint32_t b = 0; b < rig->getNumBones(); ++b)
              g_sink = g_sink + static_cast<uint32_t>(rig->getParentBoneIndex(b));
          g_sink = g_sink + rig->getBoneIndexFromName("bone2");
      },
      nullptr}},
    {"RigToAnimEntries", [] { return KinetraTools::writeRigToAnimMapEntries(5, {{1, 0}, {2, 1}, {4, 2}}); },
     {[](uint8_t* d, uint32_t s) { return KR::locateRigToAnimMapAsset(2, d, s); },
      [](uint8_t* d) {
          const auto* map = reinterpret_cast<const KR::RigToAnimMap*>(d);
          uint32_t index;
          // Keys 0 to 5 go one past the largest number in the written pairs, 4, so lookups that
          // miss are run as well as ones that hit.
          for (uint16_t key = 0; key < 6; ++key)
              g_sink = g_sink + KR::findMapEntryForKey(map->getEntryMap(), key, &index);
      },
      [](uint8_t* d) { reinterpret_cast<KR::RigToAnimMap*>(d)->dislocate(); }}},
    {"RigToAnimTable", [] { return KinetraTools::writeRigToAnimMapTable(5, {1, 2, 4}); },
     {[](uint8_t* d, uint32_t s) { return KR::locateRigToAnimMapAsset(2, d, s); },
      [](uint8_t* d) {
          const auto* map = reinterpret_cast<const KR::RigToAnimMap*>(d);
          // Bounded by the variant's own channel count, which locate must have checked against the
          // block.
          for (uint32_t i = 0; i < map->getTableMap()->m_numAnimChannels; ++i)
              g_sink = g_sink + map->getTableMap()->m_rigChannels[i];
      },
      [](uint8_t* d) { reinterpret_cast<KR::RigToAnimMap*>(d)->dislocate(); }}},
    {"DurationEventTrack",
     [] { return KinetraTools::writeEventTrack(5, {{0.1f, 0.2f, 1}, {0.5f, 0.3f, 2}}, 7, 1, "plants"); },
     {[](uint8_t* d, uint32_t s) { return KR::locateEventTrackAsset(5, d, s); },
      [](uint8_t* d) {
          const auto* track = reinterpret_cast<const KR::EventTrackDefBase*>(d);
          touch(track->getName());
          const auto* events = static_cast<const KR::EventDefDuration*>(track->m_events.get());
          // As with the bones, an accepted event count that does not fit the block would show up
          // here as a read past the end.
          for (uint32_t e = 0; e < track->m_numEvents; ++e)
              g_sink = g_sink + events[e].m_userData;
      },
      [](uint8_t* d) { KR::dislocateEventTrack(reinterpret_cast<KR::EventTrackDefBase*>(d)); }}},
};

class AssetSweep : public testing::TestWithParam<AssetCase>
{
};

TEST_P(AssetSweep, HostileAssetsAreRefusedUnchangedOrUsedSafely)
{
    const AssetCase& c = GetParam();
    uint32_t accepted, refused;
    sweep(c.write(), c.reader, accepted, refused);
    EXPECT_GT(accepted, 0u);
    EXPECT_GT(refused, 0u);
}

INSTANTIATE_TEST_SUITE_P(Readers, AssetSweep, testing::ValuesIn(kAssetCases),
                         [](const testing::TestParamInfo<AssetCase>& info) { return std::string(info.param.name); });

// Faults found by the sweep and by fuzzing, each as the smallest change to a
// valid asset.
TEST(LocateFaults, StringTableWhoseIdentifiersLieOverItsHeaderIsRefused)
{
    Bytes bytes = KinetraTools::writeIDMappedStringTable({{0, "root"}, {1, "bone1"}});
    const uint32_t overHeader = 8; // the identifier array's own offset field
    std::memcpy(bytes.data() + 8, &overHeader, 4);
    ExactBlock block(bytes);
    // An array lying over the header shares bytes with the offsets that locate converts in place,
    // so the overlap has to be found before anything is written.
    EXPECT_FALSE(reinterpret_cast<QMP::IDMappedStringTable*>(block.data)->locate(block.size));
    EXPECT_EQ(block.bytes(), bytes);
}

TEST(LocateFaults, EmptyStringTableWithAMisalignedArrayOffsetIsRefusedUnchanged)
{
    // Nothing is read through the offsets of an empty table, but they are
    // converted and must convert back.
    Bytes bytes = KinetraTools::writeIDMappedStringTable({});
    // The zero padding keeps offset 102 inside the block, so a range check alone cannot refuse it.
    // 102 is 4 * 25 + 2, which leaves alignment as the reason.
    bytes.resize(120, 0);
    const uint32_t misaligned = 102;
    std::memcpy(bytes.data() + 12, &misaligned, 4);
    ExactBlock block(bytes);
    auto* table = reinterpret_cast<QMP::IDMappedStringTable*>(block.data);
    if (table->locate(block.size))
    {
        // Converted back first, so that the comparison below also tells whether an accepted table
        // would have survived the round trip.
        table->dislocate();
        ADD_FAILURE() << "accepted";
    }
    EXPECT_EQ(block.bytes(), bytes);
}

TEST(LocateFaults, StringTableSetNamingOneTableTwiceIsRefused)
{
    Bytes bytes = KinetraTools::writeStringTableSet({{{{42, "walk.asa"}}, {{42, "asa"}}, {}, {}}});
    // Locating converts a table's offsets in place, so a table reached through two slots would be
    // converted twice.
    std::memcpy(bytes.data() + 4, bytes.data(), 4); // the second slot names the first table
    ExactBlock block(bytes);
    EXPECT_FALSE(KR::locateStringTableSetAsset(block.data, block.size));
    EXPECT_EQ(block.bytes(), bytes);
}

TEST(LocateFaults, RigToAnimMapEntryOffsetThatWrapsIsRefused)
{
    Bytes bytes = KinetraTools::writeRigToAnimMapEntries(5, {{1, 0}, {2, 1}, {4, 2}});
    uint32_t dataAt;
    // The word at byte 16 holds the offset of the map data from the asset's start.
    std::memcpy(&dataAt, bytes.data() + 16, 4);
    // From the map data this offset reaches 4 bytes past the asset's start
    // only by wrapping around 32 bits.
    const uint32_t wrapping = 0u - dataAt + 4u;
    // If dataAt were 32, wrapping would be 0xFFFFFFE4, and the 32-bit sum of the two is 4. That
    // lies inside the block, so a check on the sum alone would accept it.
    std::memcpy(bytes.data() + dataAt + 4, &wrapping, 4);
    ExactBlock block(bytes);
    EXPECT_FALSE(KR::locateRigToAnimMapAsset(2, block.data, block.size));
    EXPECT_EQ(block.bytes(), bytes);
}

TEST(LocateFaults, NsaClipWhoseFramesDoNotStartAtZeroIsRefused)
{
    const Bytes good = cliptest::writeClip(KR::ANIM_FORMAT_NSA, cliptest::makeClipDesc());
    uint32_t framesAt;
    // The word at byte 112 of the clip gives the place of the frames. Only the first word there is
    // changed, from the start the reader requires to 1.
    std::memcpy(&framesAt, good.data() + 112, 4);
    Bytes bytes = good;
    const uint32_t late = 1;
    std::memcpy(bytes.data() + framesAt, &late, 4);
    ExactBlock block(bytes);
    EXPECT_FALSE(KR::locateAnimSourceNSA(reinterpret_cast<KR::AnimSourceBase*>(block.data), block.size));
    EXPECT_EQ(block.bytes(), bytes);
}

TEST(LocateFaults, QsaSamplingContextIsSizedForItsOwnAlignment)
{
    // Starts at 0 so that the check below fails if the call never sets it.
    uint32_t alignment = 0;
    const uint32_t bytes = KR::QSASampleContext::getMemoryRequirements(300, alignment);
    EXPECT_GE(alignment, alignof(KR::QSASampleContext));
    // The requested 300 has to come on top of the context object itself, not share its space.
    EXPECT_GE(bytes, sizeof(KR::QSASampleContext) + 300);
}

} // namespace
