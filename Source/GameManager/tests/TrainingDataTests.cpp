/*
 * Checks the training tuning values that TrainingData serves from a JSON section: defaults, number
 * conversion, group totals, competency and reloading. Most tests load a section by hand and then
 * ask the static getters by item name, while the last one lets the metadata notification deliver
 * it. Move and session counts come from TrainingProgressionData entries the tests fill in, so a
 * result often joins tuning from the JSON with progress from those entries. Both sides are static
 * state, which is why the fixture sets up and clears everything around each test.
 */
#include "Minigames/TrainingData.h"

#include "GameMetadata.h"
#include "ProfileManager.h"
#include "StandInLog.h"
#include "TrainingProgressionData.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavString.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TrainingDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        ProfileManager::Initialise();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. TrainingData is static, so a section loaded by one test would
        // otherwise still answer in the next.
        TrainingData::Deinitialise();
        ProfileManager::Deinitialise();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }

    // The dictionary is a local and is gone once this returns, while the tests query the getters
    // afterwards. A failed ASSERT leaves just this helper, so the calling test would carry on
    // without the section loaded.
    static void LoadJson(const char* json)
    {
        TavDictionary section;
        ASSERT_EQ(section.LoadFromString(json, std::char_traits<char>::length(json), nullptr), 1);
        TrainingData::Load(section.GetRoot());
    }

    tavtest::TempDir m_temp;
};

TEST_F(TrainingDataTest, WithoutTheSectionEveryGetterAnswersItsDefault)
{
    TrainingData::Load(nullptr);
    EXPECT_EQ(TrainingData::GetNumSessions("bag"), 8u);
    EXPECT_EQ(TrainingData::GetMaxNumSuccessfulMoves("bag"), 30u);
    EXPECT_EQ(TrainingData::GetMinNumSuccessfulMoves("bag"), 8u);
    EXPECT_EQ(TrainingData::GetItemPlus1NumSuccessfulMoves("bag"), 4u);
    EXPECT_EQ(TrainingData::GetItemPlus2NumSuccessfulMoves("bag"), 2u);
    EXPECT_EQ(TrainingData::GetNumSessionsStartMastery("bag"), 10u);
    EXPECT_EQ(TrainingData::GetNumSessionsFinishMastery("bag"), 20u);
    EXPECT_EQ(TrainingData::GetMaxCompetency("bag"), 1.0f);
    EXPECT_EQ(TrainingData::GetMaxLateralBounceStrength("bag"), 3.0f);
    EXPECT_EQ(TrainingData::GetConsecutiveMoveIntervalSize(1), 0u);
    TavStringT group("untouched");
    // A false return must leave the caller's string as it was, hence the preset text.
    EXPECT_FALSE(TrainingData::GetItemGroup("bag", &group));
    EXPECT_TRUE(group == "untouched");
}

TEST_F(TrainingDataTest, IntervalSizeKeysServeTheirOwnTypes)
{
    LoadJson(R"({"TRAINING_DATA": {"MINIGAMES": {
        "CONSECUTIVE_MOVE_INTERVAL_SIZE_PUNCHBAG": 1, "CONSECUTIVE_MOVE_INTERVAL_SIZE_DUMMY": 2,
        "CONSECUTIVE_MOVE_INTERVAL_SIZE_TRAMPOLINE": 3, "CONSECUTIVE_MOVE_INTERVAL_SIZE_DEFLECT": 4,
        "CONSECUTIVE_MOVE_INTERVAL_SIZE": 9.7}}})");
    // Indexed by type: 1 to 4 read the punchbag, dummy, trampoline and deflect keys, while 0, 5
    // and 6 fall back to the general key, whose 9.7 is cut to 9.
    const uint32_t expected[] = {9, 1, 2, 3, 4, 9, 9};
    for (int32_t type = 0; type <= 6; ++type)
        EXPECT_EQ(TrainingData::GetConsecutiveMoveIntervalSize(type), expected[type]) << "type " << type;
}

TEST_F(TrainingDataTest, NumbersConvertBetweenIntegerAndFloatKeys)
{
    // Covers each conversion: 3.7 is cut to 3, the integer 1 reads as 1.0, -4 becomes 0 instead of
    // wrapping to a huge unsigned number, a text gives the default 8, and a numeric GROUP counts
    // as no group.
    LoadJson(R"({"TRAINING_DATA": {"TRAINING_ITEMS": {"bag": {
        "NUM_SESSIONS": 3.7, "MIN_COMPETENCY": 1, "MAX_NUM_SUCCESSFUL_MOVES": -4,
        "MIN_NUM_SUCCESSFUL_MOVES": "many", "GROUP": 5}}}})");
    EXPECT_EQ(TrainingData::GetNumSessions("bag"), 3u);
    EXPECT_EQ(TrainingData::GetMinCompetency("bag"), 1.0f);
    EXPECT_EQ(TrainingData::GetMaxNumSuccessfulMoves("bag"), 0u);
    EXPECT_EQ(TrainingData::GetMinNumSuccessfulMoves("bag"), 8u);
    TavStringT group;
    EXPECT_FALSE(TrainingData::GetItemGroup("bag", &group));
}

TEST_F(TrainingDataTest, GroupTotalSumsTheMovesOfExactlyThatGroup)
{
    LoadJson(R"({"TRAINING_DATA": {"TRAINING_ITEMS": {
        "bag_a": {"GROUP": "bag"}, "bag_b": {"GROUP": "bag"}, "loner": {},
        "big": {"GROUP": "Bag"}}}})");
    // Training items make their entries when they are built.
    for (const char* item : {"bag_a", "bag_b", "loner", "big"})
        TrainingProgressionData::GetOrCreateEntry(item);
    TrainingProgressionData::AddSuccessfulMoves("bag_a", 10);
    TrainingProgressionData::AddSuccessfulMoves("bag_b", 5);
    TrainingProgressionData::AddSuccessfulMoves("loner", 7);
    TrainingProgressionData::AddSuccessfulMoves("big", 100);
    // 10 + 5 from the two bag items; "loner" names no group and "Bag" differs in case, so their 7
    // and 100 stay out.
    EXPECT_EQ(TrainingData::GetGroupSuccessfulMoves("bag"), 15u);
    EXPECT_EQ(TrainingData::GetGroupSuccessfulMoves(""), 0u);

    // A refresh without the items forgets them all.
    LoadJson(R"({"TRAINING_DATA": {"MINIGAMES": {}}})");
    EXPECT_EQ(TrainingData::GetGroupSuccessfulMoves("bag"), 0u);
    EXPECT_EQ(TrainingData::GetNumSessions("bag_a"), 8u);
}

TEST_F(TrainingDataTest, CompetencyFollowsPracticeWithinItsRange)
{
    LoadJson(R"({"TRAINING_DATA": {"TRAINING_ITEMS": {
        "bag": {"NUM_SESSIONS": 4, "MIN_COMPETENCY": 0.2, "MAX_COMPETENCY": 0.6},
        "none": {"NUM_SESSIONS": 0}, "wild": {"MIN_COMPETENCY": -3.0, "MAX_COMPETENCY": 9.0}}}})");
    EXPECT_FLOAT_EQ(TrainingData::GetItemCompetency("bag"), 0.2f);
    TrainingProgressionData::GetOrCreateEntry("bag")->sessions = 2;
    EXPECT_FLOAT_EQ(TrainingData::GetSessionFraction("bag"), 0.5f);
    // Halfway through the range: 0.2 + 0.5 * (0.6 - 0.2) = 0.4. With 40 sessions of 4 the fraction
    // stops at 1, giving the maximum 0.6.
    EXPECT_FLOAT_EQ(TrainingData::GetItemCompetency("bag"), 0.4f);
    TrainingProgressionData::GetOrCreateEntry("bag")->sessions = 40;
    EXPECT_FLOAT_EQ(TrainingData::GetItemCompetency("bag"), 0.6f);

    // Zero sessions of zero: no NaN; practised: full.
    EXPECT_EQ(TrainingData::GetSessionFraction("none"), 0.0f);
    TrainingProgressionData::GetOrCreateEntry("none")->sessions = 1;
    EXPECT_EQ(TrainingData::GetSessionFraction("none"), 1.0f);

    // Competency is kept within 0 and 1 whatever the section says: -3 reads as 0 here, and 9 reads
    // as 1 after the default 8 sessions.
    EXPECT_EQ(TrainingData::GetItemCompetency("wild"), 0.0f);
    TrainingProgressionData::GetOrCreateEntry("wild")->sessions = 8;
    EXPECT_EQ(TrainingData::GetItemCompetency("wild"), 1.0f);
}

TEST_F(TrainingDataTest, ReloadsWhenTheSectionIsUpdated)
{
    TrainingData::Initialise();
    TavDictionary section;
    const char json[] = R"({"TRAINING_DATA": {"TRAINING_ITEMS": {"bag": {"NUM_SESSIONS": 12}}}})";
    // The array's size includes the closing null, which is not part of the JSON text.
    ASSERT_EQ(section.LoadFromString(json, sizeof(json) - 1, nullptr), 1);
    GameMetadata::NotifySection(TrainingData::kMetadataSection, section.GetRoot());
    EXPECT_EQ(TrainingData::GetNumSessions("bag"), 12u);
}

} // namespace
