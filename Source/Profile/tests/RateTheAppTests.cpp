/*
 * Tests the prompt that asks the player to rate the app: its settings file, its saved record and
 * the flow between them. Events drive the flow, 95 for a completed term and 58 for a repair;
 * RateTheApp queues a popup through the game interface, and the test answers by calling the
 * popup's own result callback. The answer changes the profile's record and is reported with event
 * 149. PromptGame and the listener write all of this into g_prompt, which the checks read.
 */
#include "ProfileFixture.h"

#include "RateTheApp.h"
#include "UserProfile.h"

#include "GameEvents.h"
#include "GameMetadata.h"
#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using profiletest::ProfileFixture;

class RateTheAppTest : public ProfileFixture {
protected:
    void TearDown() override
    {
        RateTheApp::Reset();
        ProfileFixture::TearDown();
    }
    // Writes where the module looks for its settings, replacing an earlier file. The stream is a
    // temporary and closes at the end of its statement, so the file is complete before LoadData
    // reads it.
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
    // With the file gone a reload keeps the earlier settings, so 3 stays.
    RateTheApp::LoadData();
    EXPECT_EQ(RateTheApp::GetRepairsBeforeAsking(), 3);
    // A file that exists replaces the settings even when its members have the wrong type: the
    // number 4 gives an empty quest id, and the text "3" is not converted but gives 0.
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
    // The count is cut to a whole number, 2.9 to 2.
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

// The path names members from the outside in, divided by "|". Mode 1 compares names exactly and
// mode 0 ignores letter case. Anything that does not end at a string, be it a number, an object or
// a missing name, answers 0 and leaves the output as it was, which the text "before" shows.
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

// The prompt: what the game was asked to queue, open and rebuild, and the
// answers reported with event 149.
struct PromptLog {
    std::vector<RateTheAppPopup> popups;
    std::vector<std::string> opened;
    int32_t menuRebuilds = 0;
    std::vector<bool> answers;
    // Answered as the running version; changing it lets a player who has already rated be asked
    // again.
    std::string version = "1.0";
};
// At file scope because the listener is a plain function and cannot reach the fixture. SetUp
// replaces it with a fresh log for each test.
PromptLog g_prompt;

void OnPromptEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    // Other events pass here too, so the id and the count are tested before the first value is
    // read.
    if (id == 149 && count == 1)
        g_prompt.answers.push_back(dynamic_cast<const GameEventBool*>(values[0])->value);
}
const GameEvents::Listener kPromptListeners[] = {{OnPromptEvent, nullptr, false}};

// The game above the prompt, recording into the prompt's log.
class PromptGame final : public RateTheAppGame {
public:
    // The copy keeps the callback and its context, with which Answer later plays the player's
    // press.
    void QueuePopup(const RateTheAppPopup& popup) override { g_prompt.popups.push_back(popup); }
    void RebuildSettingsMenu() override { ++g_prompt.menuRebuilds; }
    const char* BundleVersion() override { return g_prompt.version.c_str(); }
    bool OpenURL(const char* url) override
    {
        g_prompt.opened.emplace_back(url);
        return true;
    }
};

class RateTheAppPromptTest : public RateTheAppTest {
protected:
    PromptGame m_game;

    // The settings file has to exist before Initialise, which reads it. The rating link lives in
    // metadata section 0, overridden here by m_base; without it the app counts as having no link.
    void SetUp() override
    {
        RateTheAppTest::SetUp();
        g_prompt = PromptLog();
        RateTheApp::SetGame(&m_game);
        GameEvents::SetListeners(kPromptListeners);
        WriteSettings(R"({"RATE_THE_APP_DATA":{"QUEST_ID":"Q01_T03","NUM_REPAIRS":3,"NUM_ASK_ME_LATERS":2}})");
        RateTheApp::Initialise();
        m_base.AddStringUtf8(m_base.GetRoot(), RateTheApp::kRatingLinkKey, "https://example.invalid/rate");
        GameMetadata::SetSectionOverride(0, &m_base);
    }
    // m_base and m_game are members of the fixture, so the metadata and the module have to drop
    // their addresses before the fixture is destroyed.
    void TearDown() override
    {
        GameMetadata::SetSectionOverride(0, nullptr);
        GameEvents::SetListeners({});
        RateTheApp::SetGame(nullptr);
        RateTheApp::Deinitialise();
        RateTheAppTest::TearDown();
    }

    // Reports a completed term. The value lives on the stack and is good for this one call.
    static void Term(const char* name)
    {
        GameEventString term(name);
        GameEventValue* values[] = {&term};
        RateTheApp::OnGameEvent(95, values, 1);
    }
    static void Repairs(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            RateTheApp::OnGameEvent(58, nullptr, 0);
    }
    // The second button of the popup queued since the count given, or "none".
    static std::string Asked(size_t before)
    {
        // Takes the number of popups before the step, so an older popup is not mistaken for a new
        // one. More than one new popup fails the test.
        if (g_prompt.popups.size() == before)
            return "none";
        EXPECT_EQ(g_prompt.popups.size(), before + 1);
        return g_prompt.popups.back().buttons[1];
    }
    // Plays a press on the newest popup: 1 accepts, 2 is the second button and 0 closes it.
    static void Answer(int32_t button)
    {
        const RateTheAppPopup& popup = g_prompt.popups.back();
        popup.result(nullptr, button, popup.context);
    }

    TavDictionary m_base;
};

TEST_F(RateTheAppPromptTest, APlayerWhoAlwaysDeclinesIsAskedThreeTimes)
{
    struct Step {
        const char* name;
        const char* term;  // completed first, when not null
        int32_t repairs;   // then started
        const char* asked; // the second button, or "none"
    } const steps[] = {
        {"the term", "Q01_T03", 0, "TXT_POPUP_RATE_THE_APP_BUTTON_NO"},
        {"two repairs", nullptr, 2, "none"},
        {"the third repair", nullptr, 1, "TXT_POPUP_RATE_THE_APP_BUTTON_NO"},
        {"three more", nullptr, 3, "TXT_PUSHN_DONTASKAGAIN"},
        {"then never", nullptr, 20, "none"},
    };
    // With NUM_REPAIRS 3 and NUM_ASK_ME_LATERS 2, the term asks first and a decline makes the
    // count 1. The third repair asks again, making it 2. Now the limit is reached, so three more
    // repairs bring the popup whose second button ends the asking; that decline makes 3, and
    // twenty further repairs ask nothing.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const size_t before = g_prompt.popups.size();
        if (step.term)
            Term(step.term);
        Repairs(step.repairs);
        EXPECT_EQ(Asked(before), step.asked);
        if (std::string(step.asked) != "none")
            Answer(2);
    }
    const RateTheAppPopup& popup = g_prompt.popups.front();
    EXPECT_STREQ(popup.name, "popup_rate_the_app");
    EXPECT_EQ(popup.priority, 1);
    EXPECT_STREQ(popup.title, "TXT_POPUP_RATE_THE_APP_TITLE");
    EXPECT_STREQ(popup.body, "TXT_POPUP_RATE_THE_APP_BODY");
    EXPECT_STREQ(popup.buttons[0], "TXT_POPUP_RATE_THE_APP_BUTTON_YES");
    EXPECT_TRUE(popup.closeButton);
    EXPECT_EQ(popup.icon, nullptr);
    EXPECT_EQ(Record().numAskMeLaters, 3);
    EXPECT_EQ(g_prompt.answers, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(g_prompt.opened.empty());
}

TEST_F(RateTheAppPromptTest, TheTermInOtherLetterCaseStillAsksAndOtherTermsDoNot)
{
    // Letter case is ignored but the whole name must match, so "Q01_T03x" does not ask.
    Term("q01_t03");
    EXPECT_EQ(Asked(0), "TXT_POPUP_RATE_THE_APP_BUTTON_NO");
    Term("Q01_T04");
    Term("Q01_T03x");
    EXPECT_EQ(g_prompt.popups.size(), 1u);
    // Before any decline repairs neither ask nor count.
    Repairs(10);
    EXPECT_EQ(g_prompt.popups.size(), 1u);
    EXPECT_EQ(Record().numRepairs, 0);
}

TEST_F(RateTheAppPromptTest, ClosingCountsAsADeclineAndZeroesTheRepairs)
{
    Term("Q01_T03");
    Answer(2);
    Repairs(2);
    EXPECT_EQ(Record().numRepairs, 2);
    // The third repair brings the popup back. Closing it makes the second decline and starts the
    // repairs from 0, so the next prompt again takes three.
    Repairs(1);
    Answer(0);
    EXPECT_EQ(Record().numRepairs, 0);
    EXPECT_EQ(Record().numAskMeLaters, 2);
    EXPECT_EQ(g_prompt.answers, (std::vector<bool>{false, false}));
}

TEST_F(RateTheAppPromptTest, AcceptingOpensTheLinkAndNothingAsksUntilTheVersionChanges)
{
    Term("Q01_T03");
    // Accepting stores the version, opens the link and rebuilds the settings menu, and it does not
    // count as a decline.
    Answer(1);
    EXPECT_STREQ(Record().lastVersionRated.CStr(), "1.0");
    EXPECT_EQ(g_prompt.opened, (std::vector<std::string>{"https://example.invalid/rate"}));
    EXPECT_EQ(g_prompt.menuRebuilds, 1);
    EXPECT_EQ(g_prompt.answers, (std::vector<bool>{true}));
    EXPECT_EQ(Record().numAskMeLaters, 0);

    Term("Q01_T03");
    // Set by hand because repairs count after a decline. Ten of them would now ask, so it is the
    // rated version 1.0 that keeps the prompt away.
    Record().numAskMeLaters = 1;
    Repairs(10);
    EXPECT_EQ(g_prompt.popups.size(), 1u);
    // The stored 1.0 no longer equals the running version, so the same term asks again.
    g_prompt.version = "1.1";
    Term("Q01_T03");
    EXPECT_EQ(g_prompt.popups.size(), 2u);
}

TEST_F(RateTheAppPromptTest, WithoutARatingLinkNothingOpensAndTheVersionIsNotRated)
{
    // A null output is allowed: the answer alone tells whether there is a link.
    EXPECT_TRUE(RateTheApp::GetRatingLink(nullptr));
    GameMetadata::SetSectionOverride(0, nullptr);
    EXPECT_FALSE(RateTheApp::GetRatingLink(nullptr));
    // Without a link the version stays unmarked, so the player can still be asked once a link is
    // there.
    RateTheApp::MarkVersionRated();
    EXPECT_STREQ(Record().lastVersionRated.CStr(), "");
    EXPECT_TRUE(g_prompt.opened.empty());
}

TEST_F(RateTheAppPromptTest, AnAnswerOfAnotherValueIsNoDecline)
{
    Term("Q01_T03");
    // A value that is no button is reported as not accepted, yet the count of declines stays at 0.
    Answer(7);
    EXPECT_EQ(Record().numAskMeLaters, 0);
    EXPECT_EQ(g_prompt.answers, (std::vector<bool>{false}));
}

} // namespace
