#include "ProfileFixture.h"

#include "EntitiesData.h"
#include "UserProfile.h"

#include "StandInLog.h"

#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using profiletest::ProfileFixture;

class EntitiesDataTest : public ProfileFixture {
protected:
    // The saved "world" and "ITEMS" alone, compact.
    std::string SavedWorld()
    {
        TavDictionary document(nullptr, kTavDictionaryObject);
        Profile().entities->Save(document.GetRoot());
        TavStringT text;
        document.WriteToString(&text, document.GetRoot(), 1);
        return text.CStr();
    }
    void PlaceInWorld(const char* name, float x)
    {
        standins::GetAnswers().placedObjects.push_back({name, {x, 0.0f, 0.0f}});
    }
};

constexpr const char* kThreeObjects =
    R"({"world":"Snowfield","ITEMS":[{"name":"balloon_red","pos":[1,0,0]},{"name":"balloon_red","pos":[2,0,0]},)"
    R"({"name":"bag_small","pos":[3,0,0]}]})";

TEST_F(EntitiesDataTest, AStartUpLoadSelectsTheLevelAndCreatesTheObjects)
{
    ASSERT_TRUE(LoadText(kThreeObjects, 1));
    EXPECT_EQ(standins::GetAnswers().currentLevelName, "Snowfield");
    ASSERT_TRUE(Profile().entities->LoadIntoWorld());
    EXPECT_EQ(Profile().entities->GetLoadedObjectCount(), 3);
    EXPECT_EQ(standins::GetAnswers().placedObjects.size(), 3u);

    // A second local load while the level is current changes nothing.
    const std::string text = Profile().entities->GetText().CStr();
    ASSERT_TRUE(LoadText(R"({"world":"Courtyard","ITEMS":[]})", 1));
    EXPECT_EQ(standins::GetAnswers().currentLevelName, "Snowfield");
    EXPECT_EQ(Profile().entities->GetText().CStr(), text);
}

TEST_F(EntitiesDataTest, UnknownLevelsAndMissingWorldsChangeNothing)
{
    ASSERT_TRUE(LoadText(R"({"world":"Moon","ITEMS":[{"name":"x"}]})", 1));
    EXPECT_EQ(standins::GetAnswers().currentLevelIndex, -1);
    EXPECT_TRUE(Profile().entities->GetText().IsEmpty());
    EXPECT_FALSE(Profile().entities->LoadIntoWorld());
    ASSERT_TRUE(LoadText(R"({"ITEMS":[{"name":"x"}]})", 1));
    EXPECT_TRUE(Profile().entities->GetText().IsEmpty());
    // "world" without "ITEMS": nothing to create.
    ASSERT_TRUE(LoadText(R"({"world":"Courtyard"})", 1));
    EXPECT_FALSE(Profile().entities->LoadIntoWorld());
}

TEST_F(EntitiesDataTest, AServerCopyIsSavedOnceThenTheLiveWorld)
{
    standins::GetAnswers().currentLevelIndex = 0;
    PlaceInWorld("kite", 9.0f);
    EntitiesData::UpdateFromWorld();
    const std::string live = SavedWorld();
    EXPECT_EQ(live, R"({"world":"Courtyard","ITEMS":[{"name":"kite","pos":[9.0,0.0,0.0]}]})");

    ASSERT_TRUE(LoadText(kThreeObjects, 2));
    EXPECT_TRUE(EntitiesData::HasPendingSave());
    standins::GetAnswers().currentLevelName = "Courtyard"; // the running world is still the old one
    EXPECT_EQ(SavedWorld(), std::string(kThreeObjects).replace(1, 0, "")); // the server copy's world and items
    EXPECT_FALSE(EntitiesData::HasPendingSave());
    EXPECT_EQ(SavedWorld(), live);
}

// A refresh only marks the live world out of date; the first read after it
// (the text or a save) finds the world as it is then, and later reads see
// that until the next refresh. A load after a refresh is the text until the
// next refresh.
TEST_F(EntitiesDataTest, TheTextIsTheWorldAsTheFirstReadAfterARefreshFindsItOrALaterLoad)
{
    PlaceInWorld("kite", 9.0f);
    EntitiesData::UpdateFromWorld();
    PlaceInWorld("drum", 4.0f);
    const std::string first = Profile().entities->GetText().CStr();
    EXPECT_NE(first.find("kite"), std::string::npos);
    EXPECT_NE(first.find("drum"), std::string::npos);
    PlaceInWorld("flag", 2.0f);
    EXPECT_EQ(Profile().entities->GetText().CStr(), first);
    EXPECT_EQ(SavedWorld().find("flag"), std::string::npos);
    EntitiesData::UpdateFromWorld();
    const std::string refreshed = Profile().entities->GetText().CStr();
    EXPECT_NE(refreshed.find("flag"), std::string::npos);

    ASSERT_TRUE(LoadText(kThreeObjects, 1));
    const std::string loaded = Profile().entities->GetText().CStr();
    EXPECT_NE(loaded.find("bag_small"), std::string::npos);
    EXPECT_EQ(loaded.find("drum"), std::string::npos);
    EntitiesData::UpdateFromWorld();
    EXPECT_EQ(Profile().entities->GetText().CStr(), refreshed);
}

// Whichever reads first after a refresh, the save and the text carry the
// same objects: the world as that first read found it.
TEST_F(EntitiesDataTest, ASaveAfterARefreshWritesTheWorldAsItIsAtTheSave)
{
    for (bool textFirst : {false, true}) {
        SCOPED_TRACE(textFirst ? "the text read first" : "the save read first");
        standins::GetAnswers().placedObjects.clear();
        PlaceInWorld("kite", 9.0f);
        EntitiesData::UpdateFromWorld();
        PlaceInWorld("drum", 4.0f);
        const std::string text = textFirst ? Profile().entities->GetText().CStr() : "";
        const std::string saved = SavedWorld();
        EXPECT_EQ(saved, R"({"world":"Courtyard","ITEMS":[{"name":"kite","pos":[9.0,0.0,0.0]},)"
                         R"({"name":"drum","pos":[4.0,0.0,0.0]}]})");
        EXPECT_NE(std::string(Profile().entities->GetText().CStr()).find("drum"), std::string::npos);
        if (textFirst) {
            EXPECT_EQ(Profile().entities->GetText().CStr(), text);
        }
    }
}

TEST_F(EntitiesDataTest, AnEmptyWorldSavesAnEmptyItemsArray)
{
    EXPECT_EQ(SavedWorld(), R"({"world":"Courtyard","ITEMS":[]})"); // before any update
    EntitiesData::UpdateFromWorld();
    EXPECT_EQ(SavedWorld(), R"({"world":"Courtyard","ITEMS":[]})");
}

} // namespace
