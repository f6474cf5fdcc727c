/*
 * Checks how unlockables are described by a JSON section, opened by level, training count or name,
 * and saved. The section gives the descriptions, while the open or locked state lives in the
 * profile's record, so either can change without the other. The fixture starts the manager once
 * the profile is set up and ends it before the profile goes. Opening something posts event 123,
 * which the event log turns into text such as 123(Features,Shop). The last test runs without a
 * profile and so manages the start and end itself.
 */
#include "GameEventLog.h"
#include "ProfileFixture.h"

#include "ProfileManager.h"
#include "Progression.h"
#include "UnlockManager.h"
#include "UserProfile.h"

#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using profiletest::GameEventLog;
using profiletest::ProfileFixture;
using profiletest::S;

class UnlockManagerTest : public ProfileFixture {
protected:
    void SetUp() override
    {
        ProfileFixture::SetUp();
        // The base class goes first here and last in TearDown, so the profile is there for the
        // manager's whole life.
        UnlockManager::Initialise();
    }
    void TearDown() override
    {
        UnlockManager::Deinitialise();
        ProfileFixture::TearDown();
    }

    // Applies a section given as JSON text.
    static void Apply(const std::string& json)
    {
        TavDictionary section(nullptr, kTavDictionaryObject);
        // The JSON is added to the failure message because tests may call this several times, and
        // a failure here does not stop the calling test.
        ASSERT_TRUE(section.LoadFromString(json.c_str(), json.size(), section.GetRoot())) << json;
        UnlockManager::SetMetadata(section.GetRoot());
    }

    // Writes only the unlockables, without the rest of the profile, so the whole text can be
    // compared.
    std::string SavedUnlockables()
    {
        TavDictionary document(nullptr, kTavDictionaryObject);
        UnlockablesRecord::Write(document.GetRoot());
        TavStringT text;
        document.WriteToString(&text, document.GetRoot(), 1);
        return text.CStr();
    }
};

TEST_F(UnlockManagerTest, LevelOpensWhatItReachesOnceWithOneEventEach)
{
    Apply(R"({"Features":[{"Name":"Shop","UnlockType":"XPLevel","UnlockLevel":3},)"
          R"({"Name":"Crafting","UnlockType":"XPLevel","UnlockLevel":5.9},)"
          R"({"Name":"Social","UnlockType":"XPLevel","UnlockLevel":6}]})");
    EXPECT_FALSE(UnlockManager::IsUnlocked(S("Features"), S("Shop")));
    // What no section describes counts as open, both an unknown name in a known group and a known
    // name in an unknown group. A misspelt name therefore shows as unlocked, not as an error.
    EXPECT_TRUE(UnlockManager::IsUnlocked(S("Features"), S("Nothing")));
    EXPECT_TRUE(UnlockManager::IsUnlocked(S("Nowhere"), S("Shop")));

    GameEventLog events;
    Progression::SetLevel(5);
    // The stored 5.9 is cut to 5, so level 5 opens Crafting as well. The level passes 3 and 5 in
    // one jump, and the events come in the order of the section.
    EXPECT_EQ(events.Events(), (std::vector<std::string>{"123(Features,Shop)", "123(Features,Crafting)"}));
    EXPECT_TRUE(UnlockManager::IsUnlocked(S("Features"), S("Crafting")));
    EXPECT_FALSE(UnlockManager::IsUnlocked(S("Features"), S("Social")));
    events.Clear();
    // Reaching the same level again finds both entries open and posts nothing.
    Progression::SetLevel(5);
    EXPECT_TRUE(events.Events().empty());
}

TEST_F(UnlockManagerTest, TrainingStepAnswersWhetherTheCountIsAStep)
{
    Apply(R"({"Moves":[{"Name":"Hook","UnlockType":"TrainingSession","UnlockItem":"bag","UnlockLevel":4},)"
          R"({"Name":"Kick","UnlockType":"XPLevel","UnlockItem":"bag","UnlockLevel":1}]})");
    GameEventLog events;
    struct Row {
        int32_t count;
        int32_t expected;
        std::vector<std::string> events;
    };
    // The rows share one state. The second 4 still answers 1, since 4 is a step of the bag, but
    // posts no event because Hook is already open. A caller cannot take the answer to mean that
    // something was newly opened.
    const Row rows[] = {
        {3, 0, {}},
        {4, 1, {"123(Moves,Hook)"}},
        {4, 1, {}},
    };
    for (const Row& row : rows) {
        events.Clear();
        EXPECT_EQ(UnlockManager::UnlockTrainingSessionItems("bag", row.count), row.expected) << row.count;
        EXPECT_EQ(events.Events(), row.events) << row.count;
    }
    // The XPLevel unlockable of the same item is no training step.
    EXPECT_FALSE(UnlockManager::IsUnlocked(S("Moves"), S("Kick")));
    EXPECT_EQ(UnlockManager::CountUnlockedTrainingUnlocks(S("bag")), 1);
}

TEST_F(UnlockManagerTest, UnlockByNameOpensEveryGroupWithOneArgumentEvents)
{
    Apply(R"({"A":[{"Name":"Flip","UnlockType":"Manual"}],"B":[{"Name":"Flip","UnlockType":"Bogus"}],)"
          R"("C":[{"Name":"Other","UnlockType":"Manual"}]})");
    // An unknown unlock type does not drop the entry; it is kept with kUnlockNone and can still be
    // opened by name.
    EXPECT_EQ(UnlockManager::GetUnlockDescription(S("B"), S("Flip"))->type, kUnlockNone);
    EXPECT_FALSE(UnlockManager::IsUnlockedInAnyGroup(S("Flip")));
    GameEventLog events;
    UnlockManager::UnlockByName("Flip");
    // One event for each group that holds the name, A and B, with the name alone as argument.
    // Opening by level above gives the group too, so listeners have to handle both forms.
    EXPECT_EQ(events.Events(), (std::vector<std::string>{"123(Flip)", "123(Flip)"}));
    EXPECT_TRUE(UnlockManager::IsUnlockedInAnyGroup(S("Flip")));
    EXPECT_FALSE(UnlockManager::IsUnlocked(S("C"), S("Other")));
    events.Clear();
    // A missing name or a missing group is ignored without an event.
    UnlockManager::Unlock("C", "Missing");
    UnlockManager::Unlock("Missing", "Other");
    EXPECT_TRUE(events.Events().empty());
}

TEST_F(UnlockManagerTest, SavedGroupInOtherCapitalsMergesIntoItsRecord)
{
    Apply(R"({"Moves":[{"Name":"Jab","UnlockType":"Manual"},{"Name":"Hook","UnlockType":"Manual"}]})");
    // The descriptions come first, so the record already has a "Moves" group for the saved "moves"
    // to go into.
    ASSERT_TRUE(LoadText(R"({"unlockables":{"moves":{"Jab":{"IsLocked":false},"Hook":{"IsLocked":"no"}},)"
                         R"("Old":{"Gone":{"IsLocked":true}}}})",
                         1));
    EXPECT_TRUE(UnlockManager::IsUnlocked(S("Moves"), S("Jab")));
    EXPECT_TRUE(UnlockManager::IsUnlocked(S("Moves"), S("Hook"))); // not a bool: open
    EXPECT_FALSE(UnlockManager::IsUnlocked(S("Old"), S("Gone")));  // kept though undescribed
    // Only the merge on load ignores capitals. Looking up descriptions does not, so "moves" finds
    // neither the group nor Jab.
    EXPECT_EQ(UnlockManager::FindGroup(S("moves")), nullptr);
    EXPECT_EQ(UnlockManager::GetUnlockDescription(S("moves"), S("Jab")), nullptr);
    // The save uses the spelling of the section, writes Hook's odd "no" as a proper false, and
    // carries the undescribed group along at the end.
    EXPECT_EQ(SavedUnlockables(), R"({"unlockables":{"Moves":{"Jab":{"IsLocked":false},"Hook":{"IsLocked":false}},)"
                                  R"("Old":{"Gone":{"IsLocked":true}}}})");

    // The reset locks every entry again.
    Profile().Clear();
    EXPECT_FALSE(UnlockManager::IsUnlocked(S("Moves"), S("Jab")));
    EXPECT_FALSE(UnlockManager::IsUnlocked(S("Old"), S("Gone")));
}

TEST_F(UnlockManagerTest, NextUnlockLevelsAndNamesOfAnItem)
{
    Apply(R"({"Bag":[{"Name":"a","UnlockType":"TrainingSession","UnlockItem":"bag","UnlockLevel":2},)"
          R"({"Name":"b","UnlockType":"TrainingSession","UnlockItem":"bag","UnlockLevel":4},)"
          R"({"Name":"c","UnlockType":"TrainingSession","UnlockItem":"bag","UnlockLevel":6}]})");
    // The count itself qualifies: 3 leads to 4, but 6 gives 6. From 0 the first step, 2, is next.
    EXPECT_EQ(UnlockManager::GetNextUnlockLevelForItem(S("bag"), 3), 4);
    EXPECT_EQ(UnlockManager::GetNextUnlockLevelForItem(S("bag"), 6), 6);
    EXPECT_EQ(UnlockManager::GetNextUnlockLevelForItem(S("bag"), 0), 2);
    EXPECT_EQ(UnlockManager::GetUnlockLevel(S("b")), 4);
    // A name that is not found gives -1, which cannot be mistaken for one of the levels described
    // here.
    EXPECT_EQ(UnlockManager::GetUnlockLevel(S("none")), -1);

    TavStringT name;
    UnlockManager::GetNextUnlockForItem(&name, S("bag"), 4, true);
    EXPECT_STREQ(name.CStr(), "b");
    // With true the level has to match: nothing sits at 5, and "c" at 6 is not offered in its
    // place.
    UnlockManager::GetNextUnlockForItem(&name, S("bag"), 5, true);
    EXPECT_STREQ(name.CStr(), "");
    UnlockManager::UnlockTrainingSessionItems("bag", 2);
    UnlockManager::GetNextUnlockForItem(&name, S("bag"), 3, false);
    EXPECT_STREQ(name.CStr(), "b"); // "a" is open; "b" is at most 3 + 1
    EXPECT_TRUE(UnlockManager::HasLockedTrainingUnlock(S("Bag"), S("bag")));
    // The first argument is the group and the second the item. The group is called "Bag", so "bag"
    // finds nothing, although the item of that spelling has locked entries.
    EXPECT_FALSE(UnlockManager::HasLockedTrainingUnlock(S("bag"), S("bag")));

    std::vector<UnlockDescription*> descriptions;
    std::vector<UnlockGroup*> groups;
    UnlockManager::GetUnlocksForItem(descriptions, groups, S("bag"));
    ASSERT_EQ(descriptions.size(), 3u);
    // The two lists run side by side: groups[i] is the group of descriptions[i]. All three entries
    // belong to one group, so it is listed three times.
    EXPECT_EQ(groups[2], UnlockManager::FindGroup(S("Bag")));
}

TEST_F(UnlockManagerTest, SectionUpdateKeepsDroppedUnlockablesAndChangesLevelsInPlace)
{
    Apply(R"({"G":[{"Name":"x","UnlockType":"XPLevel","UnlockLevel":3,"TextID":"T_X"},)"
          R"({"Name":"y","UnlockType":"XPLevel","UnlockLevel":4}]})");
    // Kept across the second section to show that an update rewrites the description where it
    // stands, so pointers held by callers stay valid.
    const UnlockDescription* x = UnlockManager::GetUnlockDescription(S("G"), S("x"));
    Progression::SetLevel(4);
    Apply(R"({"G":[{"Name":"x","UnlockType":"XPLevel","UnlockLevel":8}],"H":[{"Name":"z","UnlockType":"Manual"}]})");
    EXPECT_EQ(UnlockManager::GetUnlockDescription(S("G"), S("x")), x);
    EXPECT_EQ(x->UnlockLevel, 8);
    EXPECT_STREQ(x->TextID.CStr(), ""); // the TextID is read afresh
    // The second section no longer lists "y", but leaving an entry out does not remove it.
    EXPECT_NE(UnlockManager::GetUnlockDescription(S("G"), S("y")), nullptr);
    // Opened at level 4 under the old limit of 3. The new limit of 8 does not lock it again.
    EXPECT_TRUE(UnlockManager::IsUnlocked(S("G"), S("x"))); // its state stays
    EXPECT_FALSE(UnlockManager::IsUnlocked(S("H"), S("z")));
}

TEST(UnlockManagerWithoutProfile, AnswersOpenAndWritesAnEmptyRecord)
{
    UnlockManager::Initialise();
    UnlockManager::AddUnlockableDescription(TavStringT("G"), TavStringT("x"));
    // The entry is described, so it is the missing profile that makes the answer open: there is no
    // state that could say locked.
    EXPECT_TRUE(UnlockManager::IsUnlocked(TavStringT("G"), TavStringT("x")));
    UnlockManager::Unlock("G", "x");
    UnlockManager::LockAll();
    TavDictionary document(nullptr, kTavDictionaryObject);
    // The result is 0, yet an empty "unlockables" object is still added to the document, as the
    // text below shows.
    EXPECT_EQ(UnlockablesRecord::Write(document.GetRoot()), 0);
    TavStringT text;
    document.WriteToString(&text, document.GetRoot(), 1);
    EXPECT_STREQ(text.CStr(), R"({"unlockables":{}})");
    UnlockManager::Deinitialise();
}

} // namespace
