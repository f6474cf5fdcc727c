/*
 * Checks the drop tuning, the season gift list and the drop record kept in a profile. Tuning goes
 * in through SetMetadata from an in-memory section, gifts through LoadData from a file under the
 * fixture's resource folder, and the record through Load and Save on a dictionary root. Tuning and
 * gifts are reached through static calls, so TearDown resets them before the profile fixture goes
 * down.
 */
#include "ProfileFixture.h"

#include "DroppablesData.h"
#include "UserProfile.h"

#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using profiletest::ProfileFixture;

class DroppablesDataTest : public ProfileFixture {
protected:
    void TearDown() override
    {
        DroppablesData::SetMetadata(nullptr);
        DroppablesData::Deinitialise();
        ProfileFixture::TearDown();
    }
    // The file is replaced as a whole on each call. The temporary stream closes at the end of its
    // statement, so a LoadData that follows reads the complete text.
    void WriteGifts(const std::string& json)
    {
        const std::filesystem::path folder = m_resources.Path() / "Media/GlobalData";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Droppables.json", std::ios::binary) << json;
    }
    // The section is destroyed on return while the getters are read later, so the tests rely on
    // SetMetadata taking the values out during the call.
    static void ApplyBase(const char* json)
    {
        TavDictionary section(nullptr, kTavDictionaryObject);
        ASSERT_TRUE(section.LoadFromString(json, std::strlen(json), section.GetRoot()));
        DroppablesData::SetMetadata(section.GetRoot());
    }
    DroppablesState& State() { return Profile().droppables; }
    void LoadState(const char* json)
    {
        TavDictionary document(nullptr, kTavDictionaryObject);
        ASSERT_TRUE(document.LoadFromString(json, std::strlen(json), document.GetRoot()));
        State().Load(document.GetRoot());
    }
    std::string SaveState()
    {
        TavDictionary document(nullptr, kTavDictionaryObject);
        State().Save(document.GetRoot());
        TavStringT text;
        document.WriteToString(&text, document.GetRoot(), 1);
        return text.CStr();
    }
};

TEST_F(DroppablesDataTest, TheTuningIsReadWithASafeDeflation)
{
    // Probability is held to 0..1: 1.5 gives 1 and -0.5 gives 0. A deflation that is missing, zero
    // or negative becomes 2, while a positive one is held to 1..10: 0.5 gives 1, 30 gives 10 and
    // 3.5 stays.
    const struct {
        const char* section;
        float probability;
        float deflation;
        float countdown;
    } cases[] = {
        {R"({"DroppablesData":{"Probability":0.25}})", 0.25f, 2.0f, 0.0f},
        {R"({"DroppablesData":{"Probability":1,"ProbabilityDeflation":0,"ProbabilityResetCountdownTime":60}})", 1.0f,
         2.0f, 60.0f},
        {R"({"DroppablesData":{"Probability":1.5,"ProbabilityDeflation":0.5}})", 1.0f, 1.0f, 0.0f},
        {R"({"DroppablesData":{"Probability":-0.5,"ProbabilityDeflation":30}})", 0.0f, 10.0f, 0.0f},
        {R"({"DroppablesData":{"ProbabilityDeflation":-3}})", 0.0f, 2.0f, 0.0f},
        {R"({"DroppablesData":{"ProbabilityDeflation":3.5}})", 0.0f, 3.5f, 0.0f},
        {R"({})", 0.0f, 2.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        // Values unlike the defaults go in first, so a key missing from the row must fall back to
        // its default and not keep the 0.5, 4 or 9 set here.
        ApplyBase(R"({"DroppablesData":{"Probability":0.5,"ProbabilityDeflation":4,"ProbabilityResetCountdownTime":9}})");
        ApplyBase(c.section);
        EXPECT_EQ(DroppablesData::GetProbability(), c.probability);
        EXPECT_EQ(DroppablesData::GetProbabilityDeflation(), c.deflation);
        EXPECT_EQ(DroppablesData::GetProbabilityResetCountdownTime(), c.countdown);
    }
}

TEST_F(DroppablesDataTest, SeasonGiftsKeepTheStringsInOrder)
{
    DroppablesData::LoadData(); // no file: stays empty
    EXPECT_TRUE(DroppablesData::GetSeasonGifts().empty());
    // The number between the strings is skipped, which leaves two gifts.
    WriteGifts(R"({"DROPPABLES_DATA":{"SEASON_GIFTS":["a",3,"b"]}})");
    DroppablesData::LoadData();
    ASSERT_EQ(DroppablesData::GetSeasonGifts().size(), 2u);
    EXPECT_STREQ(DroppablesData::GetSeasonGifts()[0].CStr(), "a");
    EXPECT_STREQ(DroppablesData::GetSeasonGifts()[1].CStr(), "b");
    // Text that does not parse keeps the list loaded before.
    WriteGifts("{not json");
    DroppablesData::LoadData();
    EXPECT_EQ(DroppablesData::GetSeasonGifts().size(), 2u);
    // A file that parses but has no list does empty it.
    WriteGifts(R"({"DROPPABLES_DATA":{}})");
    DroppablesData::LoadData();
    EXPECT_TRUE(DroppablesData::GetSeasonGifts().empty());
}

TEST_F(DroppablesDataTest, TheRecordReadsAndWritesItsStartTimeAndChances)
{
    int32_t start = -1;
    float chance = -1.0f;
    // A cleared record has no drop data: the setters do nothing.
    State().Clear();
    State().SetStartTime(5);
    EXPECT_EQ(State().GetStartTime(&start), 0);
    EXPECT_EQ(State().SetObjectProbability(TavStringT("ST_Gem"), 0.5f), 0);

    // The start time loses its fraction, 12.7 to 12, and a chance written as the integer 1 reads
    // as 1.0.
    LoadState(R"({"DROPPABLES_DATA":{"START_TIME":12.7,"OBJECTS":{"ST_Gem":{"PROBABILITY":1}}}})");
    EXPECT_EQ(State().GetStartTime(&start), 1);
    EXPECT_EQ(start, 12);
    EXPECT_EQ(State().GetObjectProbability(TavStringT("ST_Gem"), &chance), 1);
    EXPECT_EQ(chance, 1.0f);
    // Object names are matched with their case.
    EXPECT_EQ(State().GetObjectProbability(TavStringT("st_gem"), &chance), 0);

    // An empty object holds no values but still gives the record its drop data, so the setters
    // work from here on, unlike after Clear.
    LoadState("{}");
    EXPECT_EQ(State().GetStartTime(&start), 0);
    EXPECT_EQ(State().GetObjectProbability(TavStringT("ST_Gem"), &chance), 0);
    State().SetStartTime(1000);
    State().SetStartTime(2000);
    EXPECT_EQ(SaveState(), R"({"DROPPABLES_DATA":{"START_TIME":2000}})");
    EXPECT_EQ(State().SetObjectProbability(TavStringT("ST_Gem"), 0.25f), 1);
    // A second chance for the same object replaces the first. 0.0625 is exact in binary, so the
    // saved text is short and predictable.
    EXPECT_EQ(State().SetObjectProbability(TavStringT("ST_Gem"), 0.0625f), 1);
    EXPECT_EQ(SaveState(), R"({"DROPPABLES_DATA":{"START_TIME":2000,"OBJECTS":{"ST_Gem":{"PROBABILITY":0.0625}}}})");
}

} // namespace
