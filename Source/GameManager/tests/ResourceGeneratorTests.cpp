/*
 * Runs the resource tables and the generator built on them against a hand-set clock, then checks
 * timers, ready flags, coin amounts and the events sent. A test loads JSON into ResourceData, adds
 * cart upgrade records, starts ResourceGenerator from those tables and raises the owned level in
 * the profile. ResourceGenerator::Update notices levels and starts timers, while GameTime::Update
 * handles the ones that have run out, so a full cycle needs both. The modules keep static state,
 * so the fixture starts and ends them around each test.
 */
#include "Resource/ResourceData.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "Resource/ResourceGenerator.h"

#include "CartUpgrades.h"
#include "CraftingManager.h"
#include "GameEvents.h"
#include "ProfileManager.h"
#include "StandInLog.h"
#include "Timer/GameTime.h"
#include "UserProfile.h"

#include "TavDictionary.h"
#include "TavString.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The time in seconds that GameTime sees. It stands still until a test adds to it.
int64_t g_resourceGeneratorNow = 0;
std::vector<std::string> g_events;

// Writes an event as its id followed by its string and integer values, joined by commas: id 30
// with "coin" and 0 becomes "30,coin,0". Values of other types leave no trace in the text.
void HearEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    // The tests compare the whole list, so other events must stay out of it. Here 30 arrives when
    // a group 0 resource becomes ready and 29 when it is collected.
    if (id != 29 && id != 30)
        return;
    std::string text = std::to_string(id);
    for (int32_t i = 0; i < count; ++i) {
        if (auto* s = dynamic_cast<GameEventString*>(values[i]))
            text += std::string(",") + s->value.CStr();
        else if (auto* n = dynamic_cast<GameEventInt*>(values[i]))
            text += "," + std::to_string(n->value);
    }
    g_events.push_back(text);
}

const GameEvents::Listener kListeners[] = {{HearEvent, nullptr, false}};

// Buys cart upgrades of the resource until its owned level is `level`.
void SetCartLevel(const char* name, int32_t level)
{
    CartUpgrades& upgrades = *ProfileManager::GetProfile()->cartUpgrades;
    const TavStringT resource(name);
    // Levels go up one step at a time and never down: a level at or below the owned one changes
    // nothing. The profile must already exist, which SetUp sees to.
    while (upgrades.GetLevel(resource) < level)
        upgrades.IncrementLevel(resource);
}

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        standins::SetRecording(true);
        ProfileManager::Initialise();
        g_resourceGeneratorNow = 10000;
        g_events.clear();
        // The lambda reads the variable at each call, so changing the variable is enough to move
        // time and the clock need not be set again.
        GameTime::SetClock([] { return g_resourceGeneratorNow; });
        GameEvents::SetListeners(kListeners);
    }
    void TearDown() override
    {
        ResourceGenerator::Deinitialise();
        ResourceData::Deinitialise();
        GameTime::Deinitialise();
        GameTime::SetClock(nullptr);
        GameEvents::SetListeners({});
        ProfileManager::Deinitialise();
        standins::Reset();
        // The records Generators adds do not belong to the fixture object, so without this they
        // would still be there for the next test.
        CraftingManager::ClearCartUpgrades();
        TavFile::ShutdownFileSystem();
    }

    // Writes below the temporary folder that SetUp made the resource directory. Call it before
    // ResourceData::Initialise, which reads the sound file.
    void WriteFile(const char* relative, const std::string& text)
    {
        const std::filesystem::path path = m_temp.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        // The unnamed stream closes at the end of this statement, so the text is written out
        // before the caller goes on to load it.
        std::ofstream(path) << text;
    }

    // The dictionary dies when this returns, yet the tests read the tables afterwards, so
    // ResourceData must keep nothing that points into it. A failed ASSERT leaves only this helper;
    // the calling test carries on.
    static void LoadSection(const char* json)
    {
        TavDictionary section;
        ASSERT_EQ(section.LoadFromString(json, std::strlen(json), nullptr), 1);
        ResourceData::OnMetadataUpdated(section.GetRoot());
    }

    static std::vector<std::string> Table(int32_t group)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < ResourceData::GetTableCount(group); ++i)
            names.emplace_back(ResourceData::GetTableName(group, i)->CStr());
        return names;
    }

    // A coin chest (group 0) and a hen's eggs (group 1) with level-1 and
    // level-2 upgrades.
    static void Generators()
    {
        LoadSection(R"({"RESOURCE_DATA": {"DELIVERY_UI": {"RESOURCES": ["coin"]},
                                          "DELIVERY_WORLD": {"RESOURCES": ["egg"]}}})");
        CraftingManager::ClearCartUpgrades();
        for (const char* name : {"coin", "egg"}) {
            // Level 1 gives 25 coins after 600 seconds and level 2 gives 40 after 300; the
            // expected numbers in the tests below come from these two records.
            CraftingManager::AddCartUpgrade({.identifier = {}, .type = TavStringT(name), .rating = 1, .cadence = 600, .coinvalue = 25});
            CraftingManager::AddCartUpgrade({.identifier = {}, .type = TavStringT(name), .rating = 2, .cadence = 300, .coinvalue = 40});
        }
        // The generator makes its records from the delivery tables, so the section has to be
        // loaded first.
        ResourceGenerator::Initialise();
    }

    // Gives -1 while the resource has no timer.
    static int32_t Timer(const char* name) { return GameTime::FindEventTimer(kTimerGeneratedResource, name); }

    tavtest::TempDir m_temp;
};

} // namespace

TEST_F(ResourceTest, DeliveryTablesKeepTheStringsInFileOrder)
{
    LoadSection(R"({"RESOURCE_DATA": {"DELIVERY_UI": {"RESOURCES": ["cherries", 5, "honey"]},
                                      "DELIVERY_WORLD": {"RESOURCES": ["egg", "acorn"]}}})");
    EXPECT_EQ(Table(0), (std::vector<std::string>{"cherries", "honey"}));
    EXPECT_EQ(Table(1), (std::vector<std::string>{"egg", "acorn"}));
    // Each load replaces both tables: group 0 is missing here and becomes empty instead of keeping
    // its old names.
    LoadSection(R"({"RESOURCE_DATA": {"DELIVERY_WORLD": {"RESOURCES": ["egg"]}}})");
    EXPECT_TRUE(Table(0).empty());
    EXPECT_EQ(Table(1), std::vector<std::string>{"egg"});
    LoadSection(R"({"OTHER": 1})");
    EXPECT_TRUE(Table(1).empty());
}

TEST_F(ResourceTest, TheSoundFileGivesDefaultsAndOwnEventsAndTheFirstOfTwoNamesStays)
{
    WriteFile("Media/Objects/ResourceAudio.json", R"({
        "AUDIO_EVENTS": [{"EVENT": "Produce"}, {"EVENT": "Collected"}],
        "RESOURCES": [{"NAME": "honey", "AUDIO_EVENTS": [{"EVENT": "Buzz"}, {"EVENT": "Produce"}]},
                      {"AUDIO_EVENTS": [{"EVENT": "Nameless"}]},
                      {"NAME": "honey", "AUDIO_EVENTS": [{"EVENT": "Second"}]}]})");
    ResourceData::Initialise();
    EXPECT_EQ(ResourceData::GetDefaultAudioEvents().events, (std::vector<std::string>{"Produce", "Collected"}));
    ASSERT_NE(ResourceData::GetAudioEventList("honey"), nullptr);
    EXPECT_EQ(ResourceData::GetAudioEventList("honey")->events, (std::vector<std::string>{"Buzz", "Produce"}));
    // The lookup does not fall back on the defaults; those are merged in later, when the generator
    // builds its records.
    EXPECT_EQ(ResourceData::GetAudioEventList("cherries"), nullptr);

    LoadSection(R"({"RESOURCE_DATA": {"DELIVERY_UI": {"RESOURCES": ["honey", "cherries", "honey"]}}})");
    ResourceGenerator::Initialise();
    // Own events first, then the defaults it lacks; a name listed twice is one record.
    EXPECT_EQ(ResourceGenerator::FindResource(0, "honey")->audio,
              (std::vector<std::string>{"Buzz", "Produce", "Collected"}));
    EXPECT_EQ(ResourceGenerator::FindResource(0, "cherries")->audio,
              (std::vector<std::string>{"Produce", "Collected"}));
    EXPECT_EQ(ResourceGenerator::FindResource(1, "honey"), nullptr);
}

TEST_F(ResourceTest, AnOwnedGeneratorProducesFromTheSecondUpdateAndAnnouncesAGroupZeroResource)
{
    Generators();
    SetCartLevel("coin", 1);
    ResourceGenerator::Update();
    EXPECT_EQ(Timer("coin"), -1); // the first update only records the level
    ResourceGenerator::Update();
    ASSERT_NE(Timer("coin"), -1);
    EXPECT_EQ(GameTime::GetTimeRemaining(Timer("coin")), 600);
    EXPECT_EQ(Timer("egg"), -1); // not owned

    // Exactly the timer's length: a remaining time of 0 already counts as run out.
    g_resourceGeneratorNow += 600;
    standins::Clear();
    GameTime::Update(PlayerSource::None(), PlayerRoutines::None());
    const GeneratedResource* coin = ResourceGenerator::FindResource(0, "coin");
    EXPECT_TRUE(coin->ready);
    EXPECT_TRUE(coin->announced);
    EXPECT_EQ(coin->amount, 25);
    EXPECT_TRUE(ResourceGenerator::HasResource("coin"));
    EXPECT_EQ(g_events, std::vector<std::string>{"30,coin,0"});
    // Later passes change nothing.
    GameTime::Update(PlayerSource::None(), PlayerRoutines::None());
    EXPECT_EQ(g_events.size(), 1u);
}

TEST_F(ResourceTest, ALevelRiseFinishesGroupZeroAtOnceAndLeavesGroupOneRunning)
{
    Generators();
    SetCartLevel("coin", 1);
    SetCartLevel("egg", 1);
    ResourceGenerator::Update();
    ResourceGenerator::Update();
    const int32_t eggTimer = Timer("egg");
    ASSERT_NE(eggTimer, -1);
    g_resourceGeneratorNow += 10;
    SetCartLevel("coin", 2);
    SetCartLevel("egg", 2);
    ResourceGenerator::Update();
    const GeneratedResource* coin = ResourceGenerator::FindResource(0, "coin");
    EXPECT_TRUE(coin->ready);
    EXPECT_EQ(coin->amount, 40);
    // The running egg timer keeps its level 1 length: 600 - 10 leaves 590, where a restart at
    // level 2 would show 300.
    EXPECT_EQ(Timer("egg"), eggTimer);
    EXPECT_EQ(GameTime::GetTimeRemaining(eggTimer), 590);
    EXPECT_FALSE(ResourceGenerator::FindResource(1, "egg")->ready);
}

TEST_F(ResourceTest, ALevelRiseWhileWaitingRepricesTheResource)
{
    Generators();
    SetCartLevel("coin", 1);
    ResourceGenerator::Update();
    ResourceGenerator::Update();
    g_resourceGeneratorNow += 600;
    GameTime::Update(PlayerSource::None(), PlayerRoutines::None());
    ASSERT_EQ(ResourceGenerator::FindResource(0, "coin")->amount, 25);
    SetCartLevel("coin", 2);
    // The resource is already waiting, so the new level only changes its amount, from 25 to 40.
    ResourceGenerator::Update();
    EXPECT_EQ(ResourceGenerator::FindResource(0, "coin")->amount, 40);
}

TEST_F(ResourceTest, CollectingPaysTheCoinsAndANewCycleStartsNextFrame)
{
    Generators();
    SetCartLevel("coin", 1);
    ResourceGenerator::Update();
    ResourceGenerator::Update();
    // 100 seconds past the 600 of level 1, so the remaining time goes negative and is not held at
    // 0.
    g_resourceGeneratorNow += 700;
    GameTime::Update(PlayerSource::None(), PlayerRoutines::None());
    GeneratedResource* coin = ResourceGenerator::FindResource(0, "coin");
    EXPECT_EQ(GeneratedResource::GetTimeRemaining(*coin), -100);
    // Drops the event sent when the coin became ready, leaving only what collecting sends.
    g_events.clear();
    standins::Clear();
    GeneratedResource::Collect(*coin);
    EXPECT_EQ(g_events, std::vector<std::string>{"29,coin,0"});
    EXPECT_EQ(standins::Calls(),
              (std::vector<std::string>{"ProfileSync::RequestSave", "SubScreenCurrency::SetCurrency(25, 0)"}));
    EXPECT_FALSE(coin->ready);
    EXPECT_FALSE(coin->announced);
    EXPECT_EQ(coin->amount, 0);
    EXPECT_EQ(Timer("coin"), -1);
    // With its timer gone the resource reports 0, no longer the -100 from before.
    EXPECT_EQ(GeneratedResource::GetTimeRemaining(*coin), 0);
    // One update is enough this time, because the owned level was recorded in the first cycle.
    ResourceGenerator::Update();
    ASSERT_NE(Timer("coin"), -1);
    EXPECT_EQ(GameTime::GetTimeRemaining(Timer("coin")), 600);
}

TEST_F(ResourceTest, WithoutAnUpgradeRecordTheTimerLengthIsMinusOneAndTheAmountZero)
{
    LoadSection(R"({"RESOURCE_DATA": {"DELIVERY_UI": {"RESOURCES": ["cherries"]}}})");
    ResourceGenerator::Initialise();
    SetCartLevel("cherries", 3);
    ResourceGenerator::Update();
    ResourceGenerator::Update();
    ASSERT_NE(Timer("cherries"), -1);
    // The clock has not moved since the timer started: a length of -1 is overdue from the
    // beginning, so the first pass makes the resource ready.
    GameTime::Update(PlayerSource::None(), PlayerRoutines::None());
    EXPECT_TRUE(ResourceGenerator::FindResource(0, "cherries")->ready);
    EXPECT_EQ(ResourceGenerator::FindResource(0, "cherries")->amount, 0);
    EXPECT_EQ(ResourceGenerator::PlayResourceAudio(1, "cherries"), 0);
}

// A world resource waits for the animal that brings it: while there is none
// (no animals yet) the run-out timer stays and every pass asks again, and
// nothing is made ready or announced.
TEST_F(ResourceTest, AWorldResourceWithoutItsAnimalWaitsOnItsRunOutTimer)
{
    Generators();
    SetCartLevel("egg", 1);
    ResourceGenerator::Update();
    ResourceGenerator::Update();
    const int32_t timer = Timer("egg");
    ASSERT_NE(timer, -1);
    g_resourceGeneratorNow += 605;
    standins::Clear();
    GameTime::Update(PlayerSource::None(), PlayerRoutines::None());
    GameTime::Update(PlayerSource::None(), PlayerRoutines::None());
    EXPECT_EQ(Timer("egg"), timer);
    // 600 - 605 gives -5, which shows that the timer was not started afresh.
    EXPECT_EQ(GameTime::GetTimeRemaining(timer), -5);
    const GeneratedResource* egg = ResourceGenerator::FindResource(1, "egg");
    EXPECT_FALSE(egg->ready);
    EXPECT_FALSE(egg->announced);
    EXPECT_FALSE(ResourceGenerator::HasResource("egg"));
    EXPECT_TRUE(g_events.empty());
}
