/*
 * Drives the level-up ceremony and the comparison scene without a suit model or network, checking
 * the state and matrices they leave behind rather than anything drawn. The fixture points the file
 * system at a temporary directory, resets the shared managers and replaces the clock, so a test
 * can write JSON under Media and set the level before a scene starts. Initialise or Enter takes
 * that state in, the getters show the result, and Exit ends the scene. Profile, progression and
 * clock are global, so TearDown puts them back.
 */
#include "ComparisonScene/Kardavo.h"
#include "MentorScene/MentorSceneManager.h"

#include "Customisation.h"
#include "GameStates.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "StandInLog.h"
#include "Timer/GameTime.h"
#include "UserProfile.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavString.h"
#include "TempDir.h"

#include "GameRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

// The time GameTime reports during these tests. It sits at namespace scope so the clock lambda can
// read it without a capture; a test lets time pass by adding to it.
int64_t g_scenesNow = 0;

class ScenesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        standins::SetRecording(true);
        ProfileManager::Initialise();
        GameStates::Reset();
        g_scenesNow = 1000;
        GameTime::SetClock([] { return g_scenesNow; });
    }
    void TearDown() override
    {
        MentorSceneManager::Exit();
        MentorSceneManager::SetGame(nullptr);
        Kardavo::Exit();
        GameTime::SetClock(nullptr);
        GameStates::Reset();
        ProfileManager::Deinitialise();
        Customisation::Deinitialise();
        Progression::ResetModule();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }

    // Parent directories are made first because an ofstream does not create them. The stream is a
    // temporary, so it is closed at the end of its statement and the scene can read the file
    // straight away.
    void WriteFile(const char* relative, const std::string& text)
    {
        const std::filesystem::path path = m_temp.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    tavtest::TempDir m_temp;
};

} // namespace

TEST_F(ScenesTest, TheCeremonyLooksUpItsAnimationsByTheBeltsEarned)
{
    // Keys are belt counts. No belt is in the shop for the first Initialise, so the count is 0 and
    // entry "0" gives 2 and 5.
    WriteFile("Media/GlobalData/BeltAnimations.json", R"({"0": {"start": 2, "end": 5}, "2": {"start": 3, "end": 6}})");
    Progression::SetLevel(1);
    MentorSceneManager::Initialise(ProfileManager::Source());
    EXPECT_EQ(MentorSceneManager::GetStartAnimation(), 2);
    EXPECT_EQ(MentorSceneManager::GetEndAnimation(), 5);
    MentorSceneManager::Exit();

    // Belts at levels 2, 4 and 6.
    Progression::SetLevelTable({100, 100, 100, 100, 100, 100, 100, 100});
    const char* kBelts[] = {"beltcolor1", "beltcolor2", "beltcolor3"};
    // The required levels come from 2 * (i + 1). At level 5 the belts of levels 2 and 4 are earned
    // and that of level 6 is not, so the count is 2 and entry "2" supplies start 3.
    for (int32_t i = 0; i < 3; ++i)
        standins::AddShopItem("Belts", kBelts[i], 0, 0, 2 * (i + 1));
    TavDictionary data(nullptr, kTavDictionaryObject);
    const std::string json =
        R"({"UNIFORM_COLOURS":[{"ID":"YELLOW","COLOUR":[255,255,0]},{"ID":"GREEN","COLOUR":[0,255,0]},)"
        R"({"ID":"BLACK","COLOUR":[0,0,0]}],"SHOPDATA":{"beltcolor1":"YELLOW","beltcolor2":"GREEN",)"
        R"("beltcolor3":"BLACK"},"OUTFITSHOPDATA":[{"id":"suittype1","Index":0}],"ULTIMATESUIT":"suit_ultimate"})";
    ASSERT_TRUE(data.LoadFromString(json.c_str(), json.size(), data.GetRoot()));
    Customisation::LoadData(data.GetRoot());
    EXPECT_EQ(MentorSceneManager::CountBelts(1), 0);
    EXPECT_EQ(MentorSceneManager::CountBelts(5), 2);
    Progression::SetLevel(5);
    MentorSceneManager::Initialise(ProfileManager::Source());
    EXPECT_EQ(MentorSceneManager::GetStartAnimation(), 3);
    // The belt of level 4, the second belt, is the one earned.
    EXPECT_EQ(ProfileManager::GetProfile()->inventory->GetItemCount(TavStringT("beltcolor2"), true), 1);
}

TEST_F(ScenesTest, WithoutAnEntryTheAnimationsAreRandomWithinTheirRanges)
{
    std::set<int32_t> starts;
    std::set<int32_t> ends;
    // No animation table is written here, so 9 belts find no entry. The seed alone decides the
    // result, which makes the 399 draws repeatable.
    for (uint32_t seed = 1; seed < 400; ++seed) {
        int32_t start = -1;
        int32_t end = -1;
        MentorSceneManager::ChooseAnimations(9, seed * 7919u, &start, &end);
        EXPECT_GE(start, 0);
        EXPECT_LE(start, 3);
        EXPECT_GE(end, 0);
        EXPECT_LE(end, 6);
        starts.insert(start);
        ends.insert(end);
    }
    // With the bounds checked above, 4 and 7 distinct values mean that every start in 0..3 and
    // every end in 0..6 came up, both limits included.
    EXPECT_EQ(starts.size(), 4u);
    EXPECT_EQ(ends.size(), 7u);
}

TEST_F(ScenesTest, TheBackgroundFollowsTheScreenSize)
{
    EXPECT_STREQ(MentorSceneManager::GetBackgroundPath(2048, 1536),
                 "Media/Environment/MentorScene/MentorBG_asset_HD.jpg");
    EXPECT_STREQ(MentorSceneManager::GetBackgroundPath(1024, 768),
                 "Media/Environment/MentorScene/MentorBG_asset_SD.pvr");
    class LargeScreen final : public MentorSceneManager::Game {
    public:
        void GetScreenSize(int32_t* w, int32_t* h) override
        {
            *w = 2048;
            *h = 1536;
        }
    } large;
    // The game is set before Initialise so that the scene can ask it for the screen size when it
    // picks its background.
    MentorSceneManager::SetGame(&large);
    MentorSceneManager::Initialise(ProfileManager::Source());
    EXPECT_STREQ(MentorSceneManager::GetBackground(), "Media/Environment/MentorScene/MentorBG_asset_HD.jpg");
}

TEST_F(ScenesTest, TheCeremonyCameraAndProjection)
{
    float camera[16];
    float projection[16];
    MentorSceneManager::GetCamera(2048.0f, 1536.0f, camera, projection);
    EXPECT_NEAR(projection[0], 4.6096f, 1e-4f);
    // The horizontal scale is the fixed one and the vertical scale follows the aspect: 4.6096 *
    // 2048 / 1536 is about 6.146.
    EXPECT_NEAR(projection[5], 4.6096f * 2048.0f / 1536.0f, 1e-4f);
    // The depth terms agree with a near plane of 0.5, a far plane of 170 and depth running from 0
    // to 1: 170 / 169.5 = 1.00295 and 0.5 * 170 / 169.5 = 0.501475.
    EXPECT_FLOAT_EQ(projection[10], -1.00295f);
    EXPECT_FLOAT_EQ(projection[14], -0.501475f);
    EXPECT_FLOAT_EQ(projection[11], -1.0f);
    // The translation row.
    EXPECT_FLOAT_EQ(camera[12], -0.36766f);
    EXPECT_FLOAT_EQ(camera[13], 1.09872f);
    EXPECT_FLOAT_EQ(camera[14], 7.14791f);
    // A half turn about y after the tilt: x flips, and the tilt stays a tilt.
    EXPECT_NEAR(camera[0], -1.0f, 1e-5f);
    // These are the cosine and sine of a tilt of about 2.025 degrees. Taking the absolute value
    // checks its size and leaves its direction open.
    EXPECT_NEAR(std::abs(camera[5]), 0.9993755f, 1e-5f);
    EXPECT_NEAR(std::abs(camera[6]), 0.035335563f, 1e-5f);
    EXPECT_NEAR(std::abs(camera[10]), 0.9993755f, 1e-5f);
}

// The ceremony waits for its Tumbo's end event: without a cut-scene Tumbo (no
// suit model, no network) there is nothing to wait for, and it asks for the
// main game at once instead of holding the player.
TEST_F(ScenesTest, WithoutACutSceneTumboTheCeremonyEndsAtOnce)
{
    Progression::SetLevel(1);
    MentorSceneManager::Initialise(ProfileManager::Source());
    // Checked before the first Update, so the request must come from Initialise itself. Update and
    // Render then still have to run with no Tumbo.
    EXPECT_EQ(GameStates::GetRequestedState(), 1);
    MentorSceneManager::Update(0.5f);
    MentorSceneManager::Render();
    EXPECT_FALSE(MentorSceneManager::IsBeltStarted());
    float tumbo[4];
    MentorSceneManager::GetTumboPosition(tumbo);
    EXPECT_FLOAT_EQ(tumbo[3], 1.0f);
}

TEST_F(ScenesTest, TheComparisonSceneStandsTheTumbosFaceToFaceAndCountsItsTime)
{
    // The two lists treat bad entries differently: the number 4 keeps its place among the names as
    // an empty string, while [1, 0] and "red" are dropped, leaving two of four colours.
    WriteFile("Media/PvP/Bots.json", R"({"NAMES": ["Ember", 4], "COLOURS": [[0, 0.5, 1], [1, 0], "red", [1, 0, 0]]})");
    Kardavo::Enter();
    Kardavo::Update(0.1f);
    float left[4];
    float right[4];
    Kardavo::GetLeftCharacterPosition(left);
    Kardavo::GetRightCharacterPosition(right);
    // No figures without the suit model and the network: (0, 0, 0, 1).
    EXPECT_FLOAT_EQ(left[3], 1.0f);
    EXPECT_FLOAT_EQ(right[3], 1.0f);
    // Element 12 is the x translation and element 8 the x part of the z axis. The figure at x =
    // 0.75 therefore faces -x and the one at -0.75 faces +x.
    EXPECT_FLOAT_EQ(Kardavo::GetFirstPlacement()[12], 0.75f);
    EXPECT_FLOAT_EQ(Kardavo::GetSecondPlacement()[12], -0.75f);
    // Their z axes point at each other.
    EXPECT_FLOAT_EQ(Kardavo::GetFirstPlacement()[8], -1.0f);
    EXPECT_FLOAT_EQ(Kardavo::GetSecondPlacement()[8], 1.0f);

    // Found through the backslash path; a short colour and a non-array skipped.
    ASSERT_EQ(Kardavo::GetBotNames().size(), 2u);
    EXPECT_STREQ(Kardavo::GetBotNames()[0].CStr(), "Ember");
    EXPECT_STREQ(Kardavo::GetBotNames()[1].CStr(), "");
    ASSERT_EQ(Kardavo::GetBotColours().size(), 2u);
    // The file gives three components per colour; the fourth is filled in as 1.
    const float expected[2][4] = {{0, 0.5f, 1, 1}, {1, 0, 0, 1}};
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(Kardavo::GetBotColours()[b].rgba[i], expected[b][i]);

    // The total is compared as a difference because the profile may already hold time. No Update
    // runs in between, so the 40 comes from the clock and is added by Exit.
    const int64_t before = UserProfile::GetComparisonTotal();
    g_scenesNow += 40;
    Kardavo::Exit();
    EXPECT_EQ(UserProfile::GetComparisonTotal() - before, 40);
    EXPECT_TRUE(Kardavo::GetBotNames().empty());
}

TEST_F(ScenesTest, TheComparisonProjection)
{
    float view[16];
    float projection[16];
    Kardavo::GetCamera(1.5f, view, projection);
    // 2.4142137 is 1 / tan(22.5 degrees), a horizontal view of 45 degrees. The vertical scale is
    // that times the aspect passed in: 2.4142137 * 1.5 = 3.6213205.
    EXPECT_FLOAT_EQ(projection[0], 2.4142137f);
    EXPECT_FLOAT_EQ(projection[5], 3.6213205f);
    // Consistent with near 0.1, far 10 and depth from 0 to 1: 10 / 9.9 = 1.0101 and 0.1 * 10 / 9.9
    // = 0.10101.
    EXPECT_FLOAT_EQ(projection[10], -1.0101011f);
    EXPECT_FLOAT_EQ(projection[14], -0.1010101f);
    EXPECT_FLOAT_EQ(view[13], 1.0f);
    EXPECT_FLOAT_EQ(view[14], -3.5f);
}
