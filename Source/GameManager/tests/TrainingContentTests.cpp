// The trampoline and deflect content in content/Media, read back by the
// loaders the game reads it with.

#include "Minigames/Minigame_Deflect.h"
#include "Minigames/TrainingData.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "ProfileManager.h"
#include "Quests/Component/QuestComponentTraining.h"
#include "Quests/Quest.h"

#include "StandInLog.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace trainingcontenttest {

// Works on the real content directory and not on a temporary one, so editing the JSON content can
// make these tests fail.
class TrainingContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(TAV_CONTENT_DIR);
        TavFile::InitialiseFileSystem();
        standins::Reset();
    }
    void TearDown() override
    {
        // Both loaders hold static data that outlives a test, so they are handed null here while
        // the file system is still up.
        Minigame_Deflect::LoadFrom(nullptr);
        TrainingData::Load(nullptr);
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }
};

TEST_F(TrainingContentTest, TheDeflectSettingsFileWritesOutEveryDefault)
{
    TavDictionary file;
    ASSERT_TRUE(file.Load(Minigame_Deflect::kDataPath, nullptr, nullptr, nullptr, nullptr, nullptr));
    // A key left out of the file would keep its default and pass the comparison below unnoticed,
    // so presence and type are checked first.
    for (const char* key : {"SkillLevelForBlock", "SkillLevelForPunch", "SkillLevelForChop", "BallFiringPositionY",
                            "BallFiringPositionOffset", "BallFiringLoadRate", "HorizontalOffset", "SlowLaunchFactor",
                            "FastLaunchFactor", "BallLifeSpan"}) {
        const TavDictionaryEntry* value = TavDictionaryEntry::GetEntry(file.GetRoot(), key, 1);
        ASSERT_NE(value, nullptr) << key;
        EXPECT_EQ(value->type, kTavDictionaryFloat) << key;
    }
    Minigame_Deflect::LoadData();
    const Minigame_Deflect::Settings& read = Minigame_Deflect::GetSettings();
    const Minigame_Deflect::Settings defaults;
    // Compares bytes, without tolerance: each decimal in the file must parse to exactly the same
    // float as the default in the code.
    EXPECT_EQ(std::memcmp(&read, &defaults, sizeof defaults), 0);
}

TEST_F(TrainingContentTest, TheTrainingTuningHasATrampolineAndABall)
{
    TavDictionary file;
    ASSERT_TRUE(file.Load("Media/Metadata/Training.json", nullptr, nullptr, nullptr, nullptr, nullptr));
    // The loader takes the "Training" section, not the root of the file.
    TrainingData::Load(TavDictionaryEntry::GetEntry(file.GetRoot(), "Training", 1));
    TavStringT group;
    // The group is asserted before it is compared, so a missing item stops the test here.
    ASSERT_TRUE(TrainingData::GetItemGroup("trampoline_wooden", &group));
    EXPECT_TRUE(group == "Trampoline");
    ASSERT_TRUE(TrainingData::GetItemGroup("deflectionball_rubber", &group));
    EXPECT_TRUE(group == "Deflect");
    EXPECT_EQ(TrainingData::GetMaxNumSuccessfulMoves("trampoline_wooden"), 15u);
    EXPECT_EQ(TrainingData::GetMaxLateralBounceNoise("trampoline_wooden"), 0.2f);
    // The pull back to the middle grows with practice.
    EXPECT_EQ(TrainingData::GetMinLateralBounceStrength("trampoline_wooden"), 0.5f);
    EXPECT_EQ(TrainingData::GetMaxLateralBounceStrength("trampoline_wooden"), 1.0f);
    EXPECT_EQ(TrainingData::GetMaxNumSuccessfulMoves("deflectionball_rubber"), 12u);
}

TEST_F(TrainingContentTest, TheFirstActHasAPunchBagTrainingQuest)
{
    TavDictionary file;
    ASSERT_TRUE(file.Load("Media/Metadata/QuestAct1.json", nullptr, nullptr, nullptr, nullptr, nullptr));
    // The path steps into "QuestAct1" and then "Quests", with a bar between the names.
    const TavDictionaryEntry* quests = TavDictionaryEntry::GetEntryFromPath(file.GetRoot(), "QuestAct1|Quests", 1);
    ASSERT_NE(quests, nullptr);
    const TavDictionaryEntry* found = nullptr;
    // Searches by id, so quests may be added or reordered. The loop ends at the first match.
    for (const TavDictionaryEntry* q = TavDictionaryEntry::GetEntryByIndex(quests, 0); q && !found;
         q = TavDictionaryEntry::GetNext(q)) {
        const TavDictionaryEntry* id = TavDictionaryEntry::GetEntry(q, "id", 1);
        // The entry and its type are checked before the string is dereferenced, because an id may
        // be absent or not a string.
        if (id && id->type == kTavDictionaryString && *id->stringValue == "QuestTrainPunchBag")
            found = q;
    }
    ASSERT_NE(found, nullptr);
    // A real Quest is built from the content, which shows that its constructor accepts the entry
    // and not merely that the JSON parses.
    Quest quest(found, found, ProfileManager::Source(), PlayerSource::None(), PlayerRoutines::None());
    ASSERT_FALSE(quest.IsRefused());
    // Must hold before element 0 is read below.
    ASSERT_EQ(quest.GetRequirements().size(), 1u);
    // The cast gives null if the requirement is of another type. The pointer refers to a component
    // of the quest, so it is used only while the quest lives.
    const auto* training = dynamic_cast<const QuestComponentTraining*>(quest.GetRequirements()[0]);
    ASSERT_NE(training, nullptr);
    EXPECT_EQ(training->GetTrainingData().requiredSuccess, 5);
    EXPECT_EQ(training->GetTrainingData().trainingType, 0);
    // The five required successes also serve as the target of the progress display, as a float.
    EXPECT_EQ(training->GetTargetValue(), 5.0f);
    EXPECT_TRUE(training->HasProgressDisplay());
}

} // namespace trainingcontenttest
