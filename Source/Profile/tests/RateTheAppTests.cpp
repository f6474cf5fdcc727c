#include "ProfileFixture.h"

#include "RateTheApp.h"
#include "UserProfile.h"

#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using profiletest::ProfileFixture;

class RateTheAppTest : public ProfileFixture {
protected:
    void TearDown() override
    {
        RateTheApp::Reset();
        ProfileFixture::TearDown();
    }
    void WriteSettings(const std::string& json)
    {
        const std::filesystem::path folder = m_resources.Path() / "Media/GlobalData";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "RateTheApp.json", std::ios::binary) << json;
    }
    RateTheAppRecord& Record() { return Profile().rateTheApp; }
    void LoadRecord(const char* json)
    {
        TavDictionary document(nullptr, kTavDictionaryObject);
        ASSERT_TRUE(document.LoadFromString(json, std::strlen(json), document.GetRoot()));
        Record().Load(document.GetRoot());
    }
};

TEST_F(RateTheAppTest, SettingsComeFromTheFileAndStayWithoutOne)
{
    WriteSettings(R"({"RATE_THE_APP_DATA":{"QUEST_ID":"Q01_T03","NUM_REPAIRS":3,"NUM_ASK_ME_LATERS":2}})");
    RateTheApp::Initialise();
    EXPECT_STREQ(RateTheApp::GetQuestId().CStr(), "Q01_T03");
    EXPECT_EQ(RateTheApp::GetRepairsBeforeAsking(), 3);
    EXPECT_EQ(RateTheApp::GetAskMeLaterLimit(), 2);
    std::filesystem::remove(m_resources.Path() / "Media/GlobalData/RateTheApp.json");
    RateTheApp::LoadData();
    EXPECT_EQ(RateTheApp::GetRepairsBeforeAsking(), 3);
    WriteSettings(R"({"RATE_THE_APP_DATA":{"QUEST_ID":4,"NUM_REPAIRS":"3"}})");
    RateTheApp::LoadData();
    EXPECT_STREQ(RateTheApp::GetQuestId().CStr(), "");
    EXPECT_EQ(RateTheApp::GetRepairsBeforeAsking(), 0);
    RateTheApp::Deinitialise();
    EXPECT_EQ(RateTheApp::GetAskMeLaterLimit(), 0);
}

TEST_F(RateTheAppTest, TheRecordLoadsMissingKeysAsEmpty)
{
    LoadRecord(R"({"RATE_THE_APP_DATA":{"NUM_REPAIRS":3}})");
    EXPECT_EQ(Record().numRepairs, 3);
    EXPECT_EQ(Record().numAskMeLaters, 0);
    EXPECT_STREQ(Record().lastVersionRated.CStr(), "");
    LoadRecord(R"({"RATE_THE_APP_DATA":{"NUM_REPAIRS":2.9,"LAST_VERSION_RATED":"1.2"}})");
    EXPECT_EQ(Record().numRepairs, 2);
    EXPECT_STREQ(Record().lastVersionRated.CStr(), "1.2");
    Record().Clear();
    TavDictionary document(nullptr, kTavDictionaryObject);
    Record().Save(document.GetRoot());
    TavStringT text;
    document.WriteToString(&text, document.GetRoot(), 1);
    EXPECT_STREQ(text.CStr(), R"({"RATE_THE_APP_DATA":{"NUM_REPAIRS":0,"NUM_ASK_ME_LATERS":0,"LAST_VERSION_RATED":""}})");
}

TEST_F(RateTheAppTest, JsonGetStringByKeyFollowsAPath)
{
    const char* json = R"({"outer":{"inner":"found","number":4},"lower":{"name":"small"}})";
    TavDictionary document(nullptr, kTavDictionaryObject);
    ASSERT_TRUE(document.LoadFromString(json, std::strlen(json), document.GetRoot()));
    const struct {
        const char* path;
        int32_t mode;
        int32_t result;
        const char* out;
    } cases[] = {
        {"outer|inner", 1, 1, "found"},   {"outer|number", 1, 0, "before"}, {"outer", 1, 0, "before"},
        {"LOWER|NAME", 0, 1, "small"},    {"LOWER|NAME", 1, 0, "before"},   {"outer|missing", 1, 0, "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TavStringT out("before");
        EXPECT_EQ(JsonGetStringByKey(document.GetRoot(), &out, TavStringT(c.path), c.mode), c.result);
        EXPECT_STREQ(out.CStr(), c.out);
    }
}

} // namespace
