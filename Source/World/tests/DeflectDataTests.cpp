// The deflect data: the specials file, the contact grids built from the main
// network cache's samples, and the specials' and Bumblo contact points.

#include "Projectile/DeflectData.h"

#include "AnimNetworkCache.h"
#include "NameTableDefinition.h"
#include "TavJSON.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

// A cache whose samples the test writes.
class SampleCache final : public AnimNetworkCache {
public:
    // Run from this constructor, Initialise reaches the counts overridden below. From the base
    // class's constructor a virtual call would not get to them.
    SampleCache() { Initialise(nullptr); }
    // Released here for the same reason: once the base destructor runs, this class's OnRelease can
    // no longer be called.
    ~SampleCache() override { Release(); }
    uint32_t GetNumNodeFlagSets() const override { return 0; }
    // Has to cover the highest grid: it starts at entry 163 and its reference is ten further, at
    // 173.
    uint32_t GetNumJointSamples() const override { return 180; }
    uint32_t GetNumFlags() const override { return 0; }

    // Entries that a test does not set must already be usable poses. The grid test leaves its
    // reference entries alone and expects the hand heights to come through unchanged.
    void Set(uint32_t entry, QMP::Vector3 position, QMP::Quat orientation = {}, float time = 0.0f)
    {
        JointSample* sample = GetJointSample(entry);
        sample->position = position;
        sample->orientation = orientation;
        sample->time = time;
    }

protected:
    void OnInitialise() override {}
    void OnRelease() override {}
};

// Answers per "state/joint" from a table; anything else is missing.
class TableSampler final : public DeflectContactSampler {
public:
    // A miss leaves both outputs as they were, which is also what the tests below expect of the
    // network sampler.
    bool SampleContact(const char* statePath, const char* joint, QMP::Vector3& outPosition, float& outTime) override
    {
        const auto found = answers.find(std::string(statePath) + "/" + joint);
        if (found == answers.end())
            return false;
        outPosition = found->second.first;
        outTime = found->second.second;
        return true;
    }
    // Keyed by the full state path, prefix included, then a slash and the joint. The pair is the
    // position and the time.
    std::map<std::string, std::pair<QMP::Vector3, float>> answers;
};

// The deflect data is static and shared by the whole process, so it is reset on both sides of a
// test: before, against what others left, and after, so nothing is passed on.
class DeflectDataTest : public ::testing::Test {
protected:
    void SetUp() override { DeflectData::Reset(); }
    void TearDown() override { DeflectData::Reset(); }

    // The document dies on return while the records are read later, so the loader has to copy its
    // strings. The loader's result is returned for the test to check, and a text that does not
    // parse is reported here.
    static int32_t LoadText(const std::string& text)
    {
        TavJSON document;
        EXPECT_EQ(document.Parse(text.c_str(), text.size()), 1) << text;
        return DeflectData::LoadDocument(document.GetRoot());
    }
    // Builds count records whose names, path and index carry their own number, so record 2 is S2,
    // P2, Item2 and index 2. A record that ends up in the wrong place shows at once. There is no
    // KinetraJoint2, which leaves the flag for it false.
    static std::string Specials(int count)
    {
        std::string text = R"({"SpecialsUnlockableGroupName": "DeflectSpecials", "Specials": [)";
        for (int i = 0; i < count; ++i) {
            // The comma goes before each record but the first, so the array has no trailing comma.
            // A count of 0 would give an empty array.
            text += i ? "," : "";
            text += R"({"Special": "S)" + std::to_string(i) + R"(", "KinetraPath": "P)" + std::to_string(i) +
                    R"(", "KinetraIndex": )" + std::to_string(i) +
                    R"(, "KinetraJoint": "rt_wrist", "MinSkillLevel": 0.25, "MaxSkillLevel": 0.75,
                        "UnlockableItemName": "Item)" +
                    std::to_string(i) + "\"}";
        }
        return text + "]}";
    }
};

TEST_F(DeflectDataTest, ASecondLoadLeavesExactlyTheNewRecords)
{
    ASSERT_EQ(LoadText(Specials(5)), 1);
    EXPECT_EQ(DeflectData::GetSpecialCount(), 5u);
    ASSERT_EQ(LoadText(Specials(3)), 1);
    ASSERT_EQ(DeflectData::GetSpecialCount(), 3u);
    // Index 3 was a valid record after the first load. Now it is past the end and must read as
    // null, not as the old record.
    EXPECT_EQ(DeflectData::GetSpecial(3), nullptr);
    const DeflectSpecial* last = DeflectData::GetSpecial(2);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->special.CStr(), "S2");
    EXPECT_STREQ(last->kinetraPath.CStr(), "P2");
    EXPECT_STREQ(last->unlockableItemName.CStr(), "Item2");
    EXPECT_EQ(last->kinetraIndex, 2);
    EXPECT_FLOAT_EQ(last->minSkillLevel, 0.25f);
    EXPECT_FLOAT_EQ(last->maxSkillLevel, 0.75f);
    EXPECT_FALSE(last->hasKinetraJoint2);
    EXPECT_STREQ(DeflectData::GetSpecialsUnlockableGroupName().CStr(), "DeflectSpecials");
}

TEST_F(DeflectDataTest, MissingPartsReadAsEmptyOrZero)
{
    struct Case {
        const char* name;
        const char* text;
        int32_t result;
        uint32_t count;
    };
    // Without a Specials array the load gives 0 and no records. With one it gives 1 and a record
    // per element, even for an element that is the number 7, so indices keep matching the file.
    // Types are not converted: the index "3" written as text reads as 0, and a name given as 5
    // reads as empty.
    const Case cases[] = {
        {"no Specials", R"({"SpecialsUnlockableGroupName": "G"})", 0, 0},
        {"Specials not an array", R"({"Specials": {"Special": "A"}})", 0, 0},
        {"root not an object", R"([1, 2])", 0, 0},
        {"a record of no keys", R"({"Specials": [{}]})", 1, 1},
        {"numbers as text, a record that is no object", R"({"Specials": [{"KinetraIndex": "3",
            "MinSkillLevel": "x", "Special": 5}, 7]})", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four complete records are loaded first, so a value that the next load fails to clear
        // would show up as a leftover.
        LoadText(Specials(4));
        EXPECT_EQ(LoadText(c.text), c.result);
        // Asserted, not just expected, because the loop below dereferences that many records.
        ASSERT_EQ(DeflectData::GetSpecialCount(), c.count);
        for (uint32_t i = 0; i < c.count; ++i) {
            const DeflectSpecial* record = DeflectData::GetSpecial(static_cast<int32_t>(i));
            EXPECT_STREQ(record->special.CStr(), "");
            EXPECT_STREQ(record->kinetraJoint.CStr(), "");
            EXPECT_EQ(record->kinetraIndex, 0);
            EXPECT_EQ(record->minSkillLevel, 0.0f);
            EXPECT_EQ(record->maxSkillLevel, 0.0f);
        }
    }
}

TEST_F(DeflectDataTest, ContactPointIsTheJointOrTheMidpointOfTwo)
{
    ASSERT_EQ(LoadText(R"({"Specials": [
        {"Special": "One", "KinetraPath": "Kick", "KinetraJoint": "lt_foot"},
        {"Special": "Two", "KinetraPath": "Clap", "KinetraJoint": "lt_hand", "KinetraJoint2": "rt_hand"},
        {"Special": "Gone", "KinetraPath": "Missing", "KinetraJoint": "lt_hand"}]})"),
              1);
    EXPECT_TRUE(DeflectData::GetSpecial(1)->hasKinetraJoint2);
    TableSampler sampler;
    const std::string special = DeflectData::kSpecialStatePrefix;
    // The keys must match what the caching asks for: the special state prefix, the record's path,
    // a slash and the joint. Kick has one joint and Clap two, while Missing gets no answer.
    sampler.answers[special + "Kick/lt_foot"] = {QMP::Vector3(0.2f, 0.9f, 0.4f), 0.5f};
    sampler.answers[special + "Clap/lt_hand"] = {QMP::Vector3(-0.2f, 1.0f, 0.4f), 0.3f};
    sampler.answers[special + "Clap/rt_hand"] = {QMP::Vector3(0.2f, 1.2f, 0.6f), 0.3f};
    DeflectData::CacheContactPoints(sampler);
    const DeflectSpecial* one = DeflectData::GetSpecial(0);
    EXPECT_FLOAT_EQ(one->contactPosition.x, 0.2f);
    EXPECT_FLOAT_EQ(one->contactPosition.y, 0.9f);
    EXPECT_FLOAT_EQ(one->contactPosition.z, 0.4f);
    EXPECT_FLOAT_EQ(one->contactTime, 0.5f);
    const DeflectSpecial* two = DeflectData::GetSpecial(1);
    // The middle of the two hands: x is (-0.2 + 0.2) / 2 = 0, y is (1.0 + 1.2) / 2 = 1.1 and z is
    // (0.4 + 0.6) / 2 = 0.5. The x is compared with a tolerance because a relative comparison
    // around zero allows almost nothing.
    EXPECT_NEAR(two->contactPosition.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(two->contactPosition.y, 1.1f);
    EXPECT_FLOAT_EQ(two->contactPosition.z, 0.5f);
    EXPECT_FLOAT_EQ(two->contactTime, 0.3f);
    // A state the sampler can't find leaves this record at zero and does not disturb the two
    // before it.
    const DeflectSpecial* gone = DeflectData::GetSpecial(2);
    EXPECT_EQ(gone->contactPosition.y, 0.0f);
    EXPECT_EQ(gone->contactTime, 0.0f);
}

TEST_F(DeflectDataTest, BumbloContactTimeIsTheAuthoredFractionOfTheSum)
{
    TableSampler sampler;
    // The order is that of the table: the state at index i must land in sample i. The height
    // written below is i itself, so swapped states would be noticed.
    const char* states[6] = {"Bottom_R", "BottomFront", "Mid_R", "Front_R_v2", "TopCorner_R", "Top_R_v2"};
    float sum = 0.0f;
    for (int i = 0; i < 6; ++i) {
        const float time = 0.1f * static_cast<float>(i + 1);
        sum += time;
        sampler.answers[std::string(DeflectData::kBumbloStatePrefix) + "VeryBumbloDeflect_" + states[i] + "/" +
                        DeflectData::kBumbloJoint] = {QMP::Vector3(0.0f, static_cast<float>(i), 0.0f), time};
    }
    // No specials are loaded here, so the Bumblo table must be filled independently of them.
    DeflectData::CacheContactPoints(sampler);
    const BumbloDeflectTable& table = DeflectData::GetBumbloTable();
    // The times are 0.1 to 0.6 and sum to 2.1. The factor gives 0.35007 where a true average would
    // give 0.35, and the next check keeps the two apart, so replacing the factor by a division by
    // six fails.
    EXPECT_FLOAT_EQ(table.contactTime, 0.1667f * sum);
    EXPECT_NE(table.contactTime, sum / 6.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(table.samples[i].y, static_cast<float>(i)) << states[i];
}

TEST_F(DeflectDataTest, GridsComeFromTheirOwnEntries)
{
    SampleCache cache;
    // First entries in the order of the grid kinds, which is not ascending: the second kind has
    // the highest block. A block is 11 entries long: one that carries the contact time, nine
    // samples, and the reference frame.
    const uint32_t firsts[4] = {130, 163, 141, 152};
    for (int kind = 0; kind < 4; ++kind) {
        cache.Set(firsts[kind], {}, {}, 0.1f * static_cast<float>(kind + 1));
        // A distinct hand height per grid, at the forward-middle variant.
        cache.Set(firsts[kind] + 1 + 4, QMP::Vector3(0.0f, static_cast<float>(kind + 1), 1.0f));
    }
    DeflectData::BuildContactGrids(cache);
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        const DeflectContactGrid& grid = DeflectData::GetGrid(kind);
        // Time and height differ per kind, so a grid that read another's block would fail on both.
        EXPECT_FLOAT_EQ(grid.contactTime, 0.1f * static_cast<float>(kind + 1));
        EXPECT_FLOAT_EQ(grid.samples[4].y, static_cast<float>(kind + 1));
        EXPECT_EQ(grid.samples[4].w, 1.0f);
    }
    // This kind has no block of its own in the cache, so building the grids leaves its time at
    // zero.
    EXPECT_EQ(DeflectData::GetGrid(kDeflectSpecial).contactTime, 0.0f);
}

TEST_F(DeflectDataTest, SamplesAreInTheReferenceFrameAndAnglesUseTheGridsAxis)
{
    SampleCache cache;
    // Reference: at (1, 0, 2), turned 90 degrees about y (its x axis is
    // world -z, its z axis world +x).
    const float s = std::sqrt(0.5f);
    // Both parts are the root of one half because a quaternion holds half the angle: the sine and
    // cosine of 45 degrees for a turn of 90.
    cache.Set(140, QMP::Vector3(1.0f, 0.0f, 2.0f), QMP::Quat(0.0f, s, 0.0f, s));
    cache.Set(141 + 10, QMP::Vector3(1.0f, 0.0f, 2.0f), QMP::Quat(0.0f, s, 0.0f, s));
    // Sample 0: one metre along the frame's z and one along its x.
    cache.Set(131, QMP::Vector3(2.0f, 0.5f, 1.0f));
    // Both grids get the same points, entry 131 for one and 142 for the other, so a difference
    // between their angles can come just from the flag passed when building.
    cache.Set(142, QMP::Vector3(2.0f, 0.5f, 1.0f));
    // Sample 1: straight up (no horizontal length).
    cache.Set(132, QMP::Vector3(1.0f, 3.0f, 2.0f));
    cache.Set(143, QMP::Vector3(1.0f, 3.0f, 2.0f));
    DeflectContactGrid normal;
    DeflectContactGrid punch;
    // The last argument picks the component measured against the horizontal length: z when true, x
    // when false.
    DeflectData::BuildContactGrid(normal, cache, 130, true);
    DeflectData::BuildContactGrid(punch, cache, 141, false);
    // The offset from the reference is (1, 0.5, -1) in the world. The frame's x axis is world -z,
    // giving 1, and its z axis is world +x, giving 1. The height is unchanged at 0.5.
    EXPECT_NEAR(normal.samples[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(normal.samples[0].y, 0.5f, 1e-5f);
    EXPECT_NEAR(normal.samples[0].z, 1.0f, 1e-5f);
    // Stored order 2, 5, 8, 1, 4, 7, 0, 3, 6: sample 0 is angle 6, sample 1
    // angle 3.
    const float quarter = std::asin(std::sqrt(0.5f));
    // With x and z both 1 the horizontal length is the root of 2, so either component gives the
    // same ratio of about 0.707 and the same 45 degrees. The grids can't be told apart at this
    // point, which is why another one follows below.
    EXPECT_NEAR(normal.angles[6], quarter, 1e-5f);
    EXPECT_NEAR(punch.angles[6], quarter, 1e-5f);
    EXPECT_EQ(normal.angles[3], 0.0f) << "no horizontal length: 0, no NaN";
    EXPECT_EQ(punch.angles[3], 0.0f);

    // Along the frame's z only: z over the length is 1 for Normal, x over
    // it 0 for the skilled grids.
    cache.Set(131, QMP::Vector3(2.0f, 0.0f, 2.0f));
    cache.Set(142, QMP::Vector3(2.0f, 0.0f, 2.0f));
    // The grids are built again over their earlier contents, so a build has to replace old angles
    // and not add to them.
    DeflectData::BuildContactGrid(normal, cache, 130, true);
    DeflectData::BuildContactGrid(punch, cache, 141, false);
    // The offset is now (1, 0, 0) in the world, thus z 1 and x 0 in the frame. Normal gets a
    // quarter turn and the other grid 0. A ratio rounded just above 1 would turn the arc sine into
    // NaN.
    EXPECT_NEAR(normal.angles[6], std::asin(1.0f), 1e-5f);
    EXPECT_FALSE(std::isnan(normal.angles[6]));
    EXPECT_NEAR(punch.angles[6], 0.0f, 1e-5f);
}

TEST_F(DeflectDataTest, AnAngleRatioIsClampedBeforeTheArcSine)
{
    // With the other component at 0 the true ratio is 1 or -1, the edge of the arc sine's range.
    // The extremes strain the length as well: 1e-20 squared falls below the normal float range and
    // loses digits, and 3e38 squared overflows a float.
    for (float a : {1.0f, -1.0f, 1e-20f, 3e38f, -3e38f}) {
        const float angle = DeflectData::HorizontalAngle(a, 0.0f);
        EXPECT_FALSE(std::isnan(angle)) << a;
        EXPECT_LE(std::fabs(angle), std::asin(1.0f) + 1e-6f);
    }
    EXPECT_EQ(DeflectData::HorizontalAngle(0.0f, 0.0f), 0.0f);
}

TEST_F(DeflectDataTest, AReferenceWithNoFrameLeavesItsGridZero)
{
    SampleCache cache;
    cache.Set(130, {}, {}, 0.4f);
    cache.Set(131, QMP::Vector3(1.0f, 1.0f, 1.0f));
    // A quaternion of zeros describes no rotation, so there is no frame to bring the samples into,
    // although the block has a valid time and sample.
    cache.Set(140, QMP::Vector3(1.0f, 0.0f, 0.0f), QMP::Quat(0.0f, 0.0f, 0.0f, 0.0f));
    DeflectContactGrid grid;
    // A value the cache doesn't contain, so the zero below proves that a refused build clears the
    // grid and does not merely leave it untouched.
    grid.contactTime = 9.0f;
    DeflectData::BuildContactGrid(grid, cache, 130, true);
    EXPECT_EQ(grid.contactTime, 0.0f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(grid.samples[i].x, 0.0f);
        EXPECT_EQ(grid.angles[i], 0.0f);
    }
    // A scaled orientation whose frame is nearly flat.
    cache.Set(140, QMP::Vector3(), QMP::Quat(0.0f, 0.0f, 0.0f, 0.08f));
    // This orientation is small but not zero, so a comparison with exact zeros would let it
    // through. It must be refused just the same.
    DeflectData::BuildContactGrid(grid, cache, 130, true);
    EXPECT_EQ(grid.contactTime, 0.0f);
}

TEST_F(DeflectDataTest, TheNetworkSamplerFindsNothingWithoutTheStateOrItsContactEvent)
{
    AnimTesting::NameTableDefinitionSettings settings;
    settings.nodeCount = 8;
    settings.nodeNames = {{5, std::string(DeflectData::kSpecialStatePrefix) + "Kick"}};
    // Declared before the cache so that it is destroyed after it, since the cache is initialised
    // from this definition.
    AnimTesting::NameTableDefinition definition(settings);
    ASSERT_NE(definition.get(), nullptr);
    SampleCache cache;
    // The constructor initialised the cache with null. This second call gives it a definition in
    // which the Kick state can be found by name.
    cache.Initialise(definition.get());
    NetworkCacheContactSampler sampler(cache);
    // Neither value is a likely result, so the checks below can tell that a failed sample wrote
    // nothing.
    QMP::Vector3 position(7.0f, 7.0f, 7.0f);
    float time = 7.0f;
    const std::string kick = std::string(DeflectData::kSpecialStatePrefix) + "Kick";
    // Finding the name is not enough. The first call fails on a known state that has no clip, the
    // second on an unknown name.
    EXPECT_FALSE(sampler.SampleContact(kick.c_str(), "rt_wrist", position, time)) << "a state without its clip";
    EXPECT_FALSE(sampler.SampleContact("Nowhere", "rt_wrist", position, time));
    EXPECT_EQ(position.x, 7.0f);
    EXPECT_EQ(time, 7.0f);
    ASSERT_EQ(LoadText(Specials(1)), 1);
    // Failed samples must pass through the caching as zero contacts, for the special as well as
    // for the Bumblo table.
    DeflectData::CacheContactPoints(sampler);
    EXPECT_EQ(DeflectData::GetSpecial(0)->contactTime, 0.0f);
    EXPECT_EQ(DeflectData::GetBumbloTable().contactTime, 0.0f);
}

TEST_F(DeflectDataTest, TheShippedFileHasTwoSpecials)
{
    std::ifstream in(TAV_CONTENT_DIR "/Media/GlobalData/DeflectData.json", std::ios::binary);
    // The extra parentheses round the first iterator are needed: without them C++ reads the line
    // as a function declaration. A file that can't be opened gives an empty text, which the parse
    // check below then catches.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TavJSON document;
    ASSERT_EQ(document.Parse(text.c_str(), text.size()), 1);
    ASSERT_EQ(DeflectData::LoadDocument(document.GetRoot()), 1);
    EXPECT_EQ(DeflectData::GetSpecialCount(), 2u);
    EXPECT_FALSE(DeflectData::GetSpecialsUnlockableGroupName().IsEmpty());
    for (uint32_t i = 0; i < 2; ++i) {
        const DeflectSpecial* special = DeflectData::GetSpecial(static_cast<int32_t>(i));
        EXPECT_FALSE(special->special.IsEmpty());
        EXPECT_FALSE(special->unlockableItemName.IsEmpty());
        EXPECT_LE(special->minSkillLevel, special->maxSkillLevel);
    }
}

// A special's contact is sampled at the joints it names: a name the
// character's rig does not have samples nothing, and the special's contact
// stays at the origin at time 0, so the ball is aimed at the Tumbo's feet.
TEST_F(DeflectDataTest, TheShippedSpecialsNameJointsOfTheCharactersRig)
{
    std::ifstream in(TAV_CONTENT_DIR "/Media/GlobalData/DeflectData.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ifstream rigFile(TAV_CONTENT_DIR "/characters/biped.json", std::ios::binary);
    const std::string rig((std::istreambuf_iterator<char>(rigFile)), std::istreambuf_iterator<char>());
    // An unreadable rig would otherwise show up as missing joints, which points at the wrong file.
    ASSERT_FALSE(rig.empty());
    const auto inRig = [&rig](const TavStringT& joint) {
        // A plain text search, not a parse: it depends on the rig file writing one space after the
        // colon. The closing quote is part of the pattern, so a joint whose name merely starts the
        // same does not count.
        return rig.find("\"name\": \"" + std::string(joint.CStr()) + "\"") != std::string::npos;
    };
    TavJSON document;
    ASSERT_EQ(document.Parse(text.c_str(), text.size()), 1);
    ASSERT_EQ(DeflectData::LoadDocument(document.GetRoot()), 1);
    // Asserted because the loop below dereferences two records.
    ASSERT_EQ(DeflectData::GetSpecialCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const DeflectSpecial* special = DeflectData::GetSpecial(static_cast<int32_t>(i));
        EXPECT_TRUE(inRig(special->kinetraJoint)) << special->special.CStr() << ": " << special->kinetraJoint.CStr();
        // The second joint is optional, and its name is meaningful just when the flag is set.
        if (special->hasKinetraJoint2) {
            EXPECT_TRUE(inRig(special->kinetraJoint2))
                << special->special.CStr() << ": " << special->kinetraJoint2.CStr();
        }
    }
}

} // namespace
