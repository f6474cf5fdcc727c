/*
 * Checks how the level table is read from JSON, installed, selected from and rejected. Parsing
 * tests hand text to Read, which fills a local LevelTable; the selection test then moves such a
 * table in with InstallTable, while the start-up tests let Initialise load
 * Media/Environment/Levels.json. The installed table, the selected index and the fourth wall depth
 * are static state of GameWorldSpec, so the fixture clears the table after each test. The file
 * system has to be running before a read that follows audio paths. The last test runs the same
 * start-up on the bundle's real content instead of a temporary directory.
 */
#include "GameWorldSpec.h"
#include "WorldFixtures.h"

#include "TavFile.h"
#include "TavJSON.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace {

class GameWorldSpecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The "threadsafe" style starts the test binary afresh for each death check and runs the
        // test again from its beginning, SetUp included, instead of going on from a forked copy.
        // gtest restores its flags after each test, so this has to be set every time.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Paths such as "Media/ambient.json" resolve below this directory, so a test sees only the
        // files it wrote itself.
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
    }
    void TearDown() override
    {
        // Drops any table the test installed, which would otherwise still be there for the next
        // one. Some tests have already called this themselves or never installed anything, so it
        // has to bear being called with no table.
        GameWorldSpec::Deinitialise();
        TavFile::ShutdownFileSystem();
    }
    // Reads a table from text; the status of the read.
    GameWorldSpec::ReadStatus Read(const std::string& text, LevelTable& table, std::string* message = nullptr)
    {
        // The document lives only as long as this call while callers go on reading the table, so
        // the table must not point into the parsed text.
        TavJSON document;
        // Parse returns 1 on success. An EXPECT is used because gtest's ASSERT macros return
        // without a value and cannot stand in a function that returns a status.
        EXPECT_EQ(document.Parse(text.data(), text.size()), 1) << text;
        TavStringT why;
        const GameWorldSpec::ReadStatus status = GameWorldSpec::ReadTable(document.GetRoot(), table, &why);
        if (message)
            *message = why.CStr();
        return status;
    }
    // A level object with the sound sample index and the extra keys given.
    static std::string Level(const char* name, const std::string& extra = "", const char* paths = "")
    {
        // Both additions must begin with a comma: paths goes inside "Filepaths", extra after it at
        // the level's own depth. With the name "Yard" and paths of , "Hotspots": "Media/h.json"
        // the result is {"Name": "Yard", "Filepaths": {"SoundSampleIndex": 1, "Hotspots":
        // "Media/h.json"}}. The index of 1 is there because a level without a positive one is
        // refused.
        return std::string(R"({"Name": ")") + name + R"(", "Filepaths": {"SoundSampleIndex": 1)" + paths + "}" +
               extra + "}";
    }
    tavtest::TempDir m_temp;
};

TEST_F(GameWorldSpecTest, ALevelWithoutCameraOrEntitiesKeepsItsConstructedValues)
{
    LevelTable table;
    ASSERT_EQ(Read(R"({"LevelsUnlockableGroupName": "Worlds", "Levels": [)" + Level("Courtyard") + "]}", table),
              GameWorldSpec::ReadStatus::kOk);
    EXPECT_STREQ(table.unlockableGroupName.CStr(), "Worlds");
    ASSERT_EQ(table.levels.size(), 1u);
    const LevelSpec& level = table.levels[0];
    // NaN marks a focal point the file did not give, since zero would be a valid position. It
    // compares unequal even to itself, hence isnan. All four components are checked, the spare one
    // included.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isnan(level.leftFocalPoint[i])) << i;
        EXPECT_TRUE(std::isnan(level.rightFocalPoint[i])) << i;
    }
    // The bank values start at zero, not NaN, so they cannot tell whether the level has a "Camera"
    // block.
    EXPECT_EQ(level.leftBankPercentage, 0.0f);
    EXPECT_EQ(level.maxLeftBankAngle, 0.0f);
    EXPECT_EQ(level.rightBankPercentage, 0.0f);
    EXPECT_EQ(level.maxRightBankAngle, 0.0f);
    EXPECT_EQ(level.entityPaths.size(), 0u);
    EXPECT_EQ(level.rendererPaths.size(), 0u);
    EXPECT_EQ(level.playAreaMin[0], 0.0f);
}

TEST_F(GameWorldSpecTest, EveryKeyLandsInItsField)
{
    // Written before the read, because ReadTable itself opens the audio files that a level names.
    worldtest::WriteFile(m_temp.Path(), "Media/ambient.json", R"({"AUDIO_EVENTS": [{"EVENT": "A", "TAG": "T"}]})");
    LevelTable table;
    const std::string level = Level("Snow",
                                    R"(, "EntryPos": [1, 2, 3], "DustCol": [0.1, 0.2, 0.3, 0.4], "Clipping": [0.5, 90],
        "Lighting": {"DiffuseDir": [0, -1, 0], "DiffuseCol": [1, 0.5, 0.25], "ShadowAmbience": 0.3, "ShadowLMThreshold": 0.7},
        "Camera": {"LeftFocalPoint": [-5, 0, 2], "LeftBankPercentage": 0.25, "MaxLeftBankAngle": 10,
                   "RightFocalPoint": [5, 0, 2], "RightBankPercentage": 0.75, "MaxRightBankAngle": 20},
        "Audio": {"AmbientAudio": "Media/ambient.json", "ObjectAudio": "Media/none.json", "GameplayMusicCue": "Music_Snow"},
        "ParticleEffects": [{"Name": "Snow", "MaxNumParticles": 40, "ParticleGenerationCentrePosition": [0, 5, 0],
                             "ParticleGenerationExtents": [3, 1, 3], "MinParticleScale": 0.1, "MaxParticleScale": 0.2,
                             "MaxParticleSpeed": 1.5, "MaxParticleSpinSpeed": 2}],
        "UnlockableItemName": "SnowUnlock",
        "PlayAreaExtents": {"Min": [-4, 0, -4], "Max": [4, 3, 4]})",
                                    R"(, "Entities": ["a.dop", "b.dop"], "Renderers": ["r"], "Collision": "c.json",
        "EnvironmentDB": "env.bof", "Decorations": "d.bof", "SFXTriggers": "sfx", "AINavConfig": "nav", "AIScene": "ai")");
    // The status is kOk although "ObjectAudio" names a file that was never written: a missing
    // audio file does not fail the table.
    ASSERT_EQ(Read(R"({"Levels": [)" + level + "]}", table), GameWorldSpec::ReadStatus::kOk);
    const LevelSpec& l = table.levels[0];
    EXPECT_EQ(l.entryPosition[2], 3.0f);
    EXPECT_EQ(l.dustColour[3], 0.4f);
    // "Clipping" is a pair in the order near, far: [0.5, 90] gives 0.5 here and 90 in farClip.
    EXPECT_EQ(l.nearClip, 0.5f);
    EXPECT_EQ(l.farClip, 90.0f);
    EXPECT_EQ(l.diffuseColour[2], 0.25f);
    EXPECT_EQ(l.shadowLightmapThreshold, 0.7f);
    EXPECT_EQ(l.leftFocalPoint[0], -5.0f);
    EXPECT_TRUE(std::isnan(l.leftFocalPoint[3])); // the spare component stays as constructed
    EXPECT_EQ(l.maxRightBankAngle, 20.0f);
    ASSERT_EQ(l.entityPaths.size(), 2u);
    EXPECT_STREQ(l.entityPaths[1].CStr(), "b.dop");
    EXPECT_STREQ(l.collisionPath.CStr(), "c.json");
    EXPECT_STREQ(l.navConfigPath.CStr(), "nav");
    // The level text has no "Hotspots" key, and that leaves the path empty without failing the
    // read.
    EXPECT_TRUE(l.hotspotPath.IsEmpty());
    // The level's hotspot file is optional.
    LevelTable withHotspots;
    // This goes into a second table, so l still refers to a live level of the first one in the
    // checks below.
    ASSERT_EQ(Read(R"({"Levels": [)" + Level("Yard", "", R"(, "Hotspots": "Media/h.json")") + "]}", withHotspots),
              GameWorldSpec::ReadStatus::kOk);
    EXPECT_STREQ(withHotspots.levels[0].hotspotPath.CStr(), "Media/h.json");
    EXPECT_EQ(l.ambientAudio.GetEntries().size(), 1u);
    EXPECT_TRUE(l.objectAudio.GetEntries().empty()); // its file does not exist
    EXPECT_STREQ(l.gameplayMusicCue.CStr(), "Music_Snow");
    ASSERT_EQ(l.particleEffects.size(), 1u);
    EXPECT_EQ(l.particleEffects[0].maxParticles, 40);
    EXPECT_EQ(l.particleEffects[0].maxSpinSpeed, 2.0f);
    EXPECT_EQ(l.playAreaMax[1], 3.0f);
    EXPECT_STREQ(l.unlockableItemName.CStr(), "SnowUnlock");
}

// Levels that name the same audio file (the shipped levels share their
// object audio) each get its whole list, read once for the table; a file
// that is not there leaves every level naming it empty.
TEST_F(GameWorldSpecTest, LevelsSharingAnAudioFileEachGetItsList)
{
    // The files hold two events and one event, so the size of a list alone tells which file it
    // came from.
    worldtest::WriteFile(m_temp.Path(), "Media/objects.json",
                         R"({"AUDIO_EVENTS": [{"EVENT": "A", "TAG": "T"}, {"EVENT": "B", "TAG": "T"}]})");
    worldtest::WriteFile(m_temp.Path(), "Media/yard.json", R"({"AUDIO_EVENTS": [{"EVENT": "C", "TAG": "T"}]})");
    const auto level = [](const char* name, const char* ambient, const char* objects) {
        return Level(name, std::string(R"(, "Audio": {"AmbientAudio": ")") + ambient + R"(", "ObjectAudio": ")" +
                               objects + R"("})");
    };
    LevelTable table;
    // The missing gone.json is named by two levels, and yard.json serves as ambient audio for Yard
    // but as object audio for Town. A list therefore has to be found by its path, whichever role
    // it was first read for.
    ASSERT_EQ(Read(R"({"Levels": [)" + level("Yard", "Media/yard.json", "Media/objects.json") + "," +
                       level("Hills", "Media/gone.json", "Media/objects.json") + "," +
                       level("Town", "Media/gone.json", "Media/yard.json") + "]}",
                   table),
              GameWorldSpec::ReadStatus::kOk);
    ASSERT_EQ(table.levels.size(), 3u);
    const size_t objects[] = {2, 2, 1};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(table.levels[i].name.CStr());
        EXPECT_EQ(table.levels[i].objectAudio.GetEntries().size(), objects[i]);
        EXPECT_EQ(table.levels[i].ambientAudio.GetEntries().size(), i == 0 ? 1u : 0u);
    }
    // Equal sizes would not show that the contents match, so the second event of the shared list
    // is compared between two levels as well.
    EXPECT_EQ(table.levels[1].objectAudio.GetEntries()[1].event, table.levels[0].objectAudio.GetEntries()[1].event);
}

TEST_F(GameWorldSpecTest, SelectingTakesTheFirstOfANameAndAnUnknownNameChangesNothing)
{
    LevelTable table;
    // The two levels called "A" differ in their entry x, 1 and 2, which shows later which of them
    // was chosen.
    ASSERT_EQ(Read(R"({"Levels": [)" + Level("A", R"(, "EntryPos": [1, 0, 0])") + "," + Level("B") + "," +
                       Level("A", R"(, "EntryPos": [2, 0, 0])") + "]}",
                   table),
              GameWorldSpec::ReadStatus::kOk);
    GameWorldSpec::InstallTable(std::move(table));
    // Installing a table selects nothing: the index is -1, the level is null, and the name is an
    // empty string, not null, so it can be compared without a check.
    EXPECT_EQ(GameWorldSpec::GetCurrentLevelIndex(), -1);
    EXPECT_EQ(GameWorldSpec::GetCurrentLevel(), nullptr);
    EXPECT_STREQ(GameWorldSpec::GetCurrentLevelName(), "");
    // This is FLT_MAX written out, the value that means there is no fourth wall.
    EXPECT_EQ(GameWorldSpec::GetFourthWallDepth(), 3.4028235e38f);

    // The return value says whether the name was found, 1 or 0; it is not the level's index, which
    // is 0 here.
    EXPECT_EQ(GameWorldSpec::SelectLevel("A"), 1);
    EXPECT_EQ(GameWorldSpec::GetCurrentLevelIndex(), 0);
    EXPECT_EQ(GameWorldSpec::GetCurrentLevel()->entryPosition[0], 1.0f);
    EXPECT_EQ(GameWorldSpec::SelectLevel("B"), 1);
    // Names match whole and by exact case: besides an absent name, these try a lower-case "b", an
    // empty name and a trailing space. Each must leave "B" at index 1 selected.
    for (const char* unknown : {"C", "b", "", "B "}) {
        EXPECT_EQ(GameWorldSpec::SelectLevel(unknown), 0) << unknown;
        EXPECT_EQ(GameWorldSpec::GetCurrentLevelIndex(), 1) << unknown;
    }
    // Three levels make 0 to 2 the valid indices, so 3 is the first one past the end. It is
    // ignored, neither clamped nor taken as a deselection.
    GameWorldSpec::SetCurrentLevelIndex(3); // outside the table
    EXPECT_EQ(GameWorldSpec::GetCurrentLevelIndex(), 1);
}

TEST_F(GameWorldSpecTest, InitialiseReadsTheFileAndStartsWithNoFourthWall)
{
    worldtest::WriteLevelsFile(m_temp.Path());
    // A depth set beforehand shows that Initialise itself resets it; otherwise FLT_MAX could
    // merely be the value it already had.
    GameWorldSpec::SetFourthWallDepth(2.0f);
    GameWorldSpec::Initialise();
    EXPECT_EQ(GameWorldSpec::GetLevelCount(), 1);
    EXPECT_EQ(GameWorldSpec::GetFourthWallDepth(), FLT_MAX);
    EXPECT_EQ(GameWorldSpec::GetCurrentLevelIndex(), -1);
    GameWorldSpec::SetCurrentLevelIndex(0);
    EXPECT_STREQ(GameWorldSpec::GetCurrentLevelName(), "Courtyard");
    GameWorldSpec::Deinitialise();
    // The levels and the selection go together, so no index is left pointing into an emptied
    // table.
    EXPECT_EQ(GameWorldSpec::GetLevelCount(), 0);
    EXPECT_EQ(GameWorldSpec::GetCurrentLevel(), nullptr);
}

TEST_F(GameWorldSpecTest, ReadingRefusesTablesWithoutLevelsOrWithABadSoundSample)
{
    // The first three cases fail on "Levels" itself. The others have an entry whose sound sample
    // index is zero, negative or absent; an absent "Filepaths" or an entry that is no object at
    // all counts as an absent index, not as an error of its own.
    struct Case {
        const char* name;
        std::string text;
        GameWorldSpec::ReadStatus status;
    } cases[] = {
        {"no Levels", R"({"LevelsUnlockableGroupName": "x"})", GameWorldSpec::ReadStatus::kNoLevels},
        {"empty Levels", R"({"Levels": []})", GameWorldSpec::ReadStatus::kNoLevels},
        {"Levels not an array", R"({"Levels": {}})", GameWorldSpec::ReadStatus::kNoLevels},
        {"index 0", R"({"Levels": [{"Name": "Zero", "Filepaths": {"SoundSampleIndex": 0}}]})",
         GameWorldSpec::ReadStatus::kBadSoundSample},
        {"index -3", R"({"Levels": [{"Name": "Neg", "Filepaths": {"SoundSampleIndex": -3}}]})",
         GameWorldSpec::ReadStatus::kBadSoundSample},
        {"no index", R"({"Levels": [{"Name": "None", "Filepaths": {}}]})", GameWorldSpec::ReadStatus::kBadSoundSample},
        {"no Filepaths", R"({"Levels": [{"Name": "None"}]})", GameWorldSpec::ReadStatus::kBadSoundSample},
        {"not an object", R"({"Levels": [3]})", GameWorldSpec::ReadStatus::kBadSoundSample},
    };
    for (const Case& c : cases) {
        // A new table for each case keeps one refused read from influencing the next.
        LevelTable table;
        EXPECT_EQ(Read(c.text, table), c.status) << c.name;
    }
    LevelTable table;
    std::string message;
    Read(R"({"Levels": [{"Name": "Zero", "Filepaths": {"SoundSampleIndex": 0}}]})", table, &message);
    // The message has to name the offending level, since the status alone would not tell which
    // entry of a long table to mend.
    EXPECT_NE(message.find("Zero"), std::string::npos) << message;
}

TEST_F(GameWorldSpecTest, StartUpStopsOnAMissingFileNoLevelsOrABadSoundSample)
{
    // This has to run before the first WriteLevelsFile, while the file does not exist yet. Each
    // death happens in a child process, so the test goes on and can try three faults in turn; the
    // text is a regular expression matched against the child's error output.
    EXPECT_DEATH(GameWorldSpec::Initialise(), "Media/Environment/Levels.json.*missing");
    worldtest::WriteLevelsFile(m_temp.Path(), R"({"Levels": []})");
    EXPECT_DEATH(GameWorldSpec::Initialise(), "Media/Environment/Levels.json.*no \"Levels\"");
    worldtest::WriteLevelsFile(m_temp.Path(), R"({"Levels": [{"Name": "Quiet", "Filepaths": {"SoundSampleIndex": 0}}]})");
    EXPECT_DEATH(GameWorldSpec::Initialise(), "Quiet.*SoundSampleIndex");
}

} // namespace

namespace {

// The bundle's own level table starts the program: it reads cleanly, its
// level has its audio lists and camera values.
TEST(GameWorldSpecContent, TheBundlesLevelTableReads)
{
    // TAV_CONTENT_DIR comes from the build. No fixture is used here, so the test starts and stops
    // the file system itself.
    TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
    TavFile::InitialiseFileSystem();
    GameWorldSpec::Initialise();
    ASSERT_GE(GameWorldSpec::GetLevelCount(), 1);
    // Needed because Initialise leaves no level selected, and the camera check below reads the
    // current level.
    GameWorldSpec::SetCurrentLevelIndex(0);
    const LevelSpec* level = GameWorldSpec::GetCurrentLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_GT(level->soundSampleIndex, 0);
    EXPECT_FALSE(level->ambientAudio.GetEntries().empty());
    EXPECT_FALSE(level->objectAudio.GetEntries().empty());
    EXPECT_FALSE(level->gameplayMusicCue.IsEmpty());
    // A NaN here would mean that the level gives no left focal point.
    EXPECT_FALSE(std::isnan(GameWorldSpec::GetCurrentCameraSpec().leftFocalPoint[0]));
    GameWorldSpec::Deinitialise();
    TavFile::ShutdownFileSystem();
}

} // namespace
