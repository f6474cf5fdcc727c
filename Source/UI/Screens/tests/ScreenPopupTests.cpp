// The popup on the shipped canvas with a recording movie: its data, its one
// answer per show, and the stock popups.

#include "ScreenTestKit.h"

#include "HudLink.h"
#include "ScreenPopup.h"

#include "TavDictionary.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace screentest;

// Answers in order of arrival, each with the user pointer given at the show. It is global because
// the popup takes a plain function, which cannot capture the fixture, and so it must be emptied
// before each test.
std::vector<std::pair<int32_t, void*>> g_answers;

void Answer(int32_t result, void* user)
{
    g_answers.emplace_back(result, user);
}

// Builds popup descriptions, shows them with Answer as the callback and plays the movie's side by
// calling ButtonClicked. A show returns 1 when the popup was taken and 0 when it was refused; one
// press answers and closes it.
class PopupTest : public ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        g_answers.clear();
    }
    // A description as the flow events write it, then changed by `edit`.
    TavDictionary& Description(const std::vector<const char*>& buttons)
    {
        // The description of an earlier call is destroyed here, so its reference is dead once a
        // new one is made.
        m_description = std::make_unique<TavDictionary>();
        ScreenPopup::CreatePopupData(*m_description, m_description->GetRoot(), "TXT_T", "TXT_B", buttons.data(),
                                     static_cast<int32_t>(buttons.size()), false, "", 0, "", "", false);
        return *m_description;
    }
    int32_t Show(TavDictionary& d, void* user = nullptr)
    {
        const int32_t result = Find<ScreenPopup>().ShowPopup(d.GetRoot(), Answer, user);
        // The result is already known, but the screen needs a frame before its data can be asked
        // for or a button pressed.
        Advance();
        return result;
    }
    void Press(int32_t button)
    {
        const Value arg(button);
        Call("scr_popup", "ButtonClicked", std::span<const Value>(&arg, 1));
        Advance();
    }
    std::unique_ptr<TavDictionary> m_description;
};

TEST_F(PopupTest, TheDataCarriesOnlyWhatThePopupHas)
{
    Start();
    struct Case {
        const char* name;
        std::vector<const char*> buttons;
        void (*edit)(TavDictionary&);
        const char* expected;
    };
    // The popup has two label slots, and they take the first and the last button: of A, B and C, B
    // is not sent. An incentive is sent only together with a currency, so the 7 alone leaves no
    // trace in the data.
    const Case cases[] = {
        {"no buttons", {}, nullptr, "{pTitle:\"TXT_T\",pText:\"TXT_B\",pShowCloseButton:false}"},
        {"three labels", {"A", "B", "C"}, nullptr,
         "{pButton1Text:\"A\",pButton2Text:\"C\",pTitle:\"TXT_T\",pText:\"TXT_B\",pShowCloseButton:false}"},
        {"incentive without currency", {"A"},
         [](TavDictionary& d) {
             // The value written by CreatePopupData is removed first, so that the 7 does not stand
             // beside it under the same name.
             TavDictionaryEntry::Delete(TavDictionaryEntry::GetEntry(d.GetRoot(), "incentiveValue", 1));
             d.AddInt(d.GetRoot(), "incentiveValue", 7);
         },
         "{pButton1Text:\"A\",pTitle:\"TXT_T\",pText:\"TXT_B\",pShowCloseButton:false}"},
        {"incentive, close, dark, instruction", {"A", "B"},
         [](TavDictionary& d) {
             // Writing over the same root replaces the earlier title and text. Both are empty now,
             // and empty texts are left out of the data altogether, not sent as "".
             ScreenPopup::CreatePopupData(d, d.GetRoot(), "", "", nullptr, 0, true, "", 7, "gems", "TXT_I", true);
             TavDictionaryEntry* list = TavDictionaryEntry::GetEntry(d.GetRoot(), "buttons", 1);
             d.AddStringUtf8(list, nullptr, "A");
             d.AddInt(list, nullptr, 3);  // not a string: an empty label
         },
         "{pButton1Text:\"A\",pButton2Text:\"\",pInstructions:\"TXT_I\",pShowCloseButton:true,pIncentive:7(int),"
         "pIncentiveCurrency:\"gems\",pNoFrame:true}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TavDictionary& d = Description(c.buttons);
        if (c.edit)
            c.edit(d);
        ASSERT_EQ(Show(d), 1);
        EXPECT_EQ(Data("scr_popup"), c.expected);
        // Closes the popup; left open, it would make the next case's show return 0.
        Press(1);
        EXPECT_FALSE(Find<ScreenPopup>().IsOpen());
    }
}

TEST_F(PopupTest, ASecondShowIsRefusedAndKeepsTheFirst)
{
    Start();
    // Only the addresses matter: they tell which of the two shows an answer belongs to.
    int first = 0, second = 0;
    ASSERT_EQ(Show(Description({"OK"}), &first), 1);
    // This destroys the first description while its popup is open. The data read below is still
    // the first one's, so the popup must not depend on the caller's dictionary after the show.
    TavDictionary& other = Description({"NO"});
    ASSERT_EQ(Find<ScreenPopup>().ShowPopup(other.GetRoot(), Answer, &second), 0);
    EXPECT_EQ(Data("scr_popup"), "{pButton1Text:\"OK\",pTitle:\"TXT_T\",pText:\"TXT_B\",pShowCloseButton:false}");
    // The first press answers with its own number and closes the popup.
    Press(2);
    Press(1);  // closed: a late press reaches nobody
    EXPECT_EQ(g_answers, (std::vector<std::pair<int32_t, void*>>{{2, &first}}));
}

TEST_F(PopupTest, AFailedLoadLeavesThePopupClosed)
{
    // No canvas yet: the load is refused and the next popup is not kept out.
    UICanvas::CreateScreens();
    TavDictionary& d = Description({"OK"});
    // A refused load must leave no open state behind, or every later show would be turned away as
    // a second one.
    EXPECT_EQ(Find<ScreenPopup>().ShowPopup(d.GetRoot(), Answer, nullptr), 0);
    EXPECT_FALSE(Find<ScreenPopup>().IsOpen());
    const std::vector<TavStringT> buttons = {TavStringT("OK")};
    EXPECT_EQ(Find<ScreenPopup>().ShowPopupDirect(TavStringT("T"), TavStringT("B"), &buttons, Answer, false,
                                                  TavStringT(), 0, TavStringT(), false),
              0);
    EXPECT_FALSE(Find<ScreenPopup>().IsOpen());
    Start();
    // The same description succeeds once the canvas exists, so the refusal did not consume it.
    EXPECT_EQ(Show(d), 1);
    EXPECT_TRUE(Find<ScreenPopup>().IsOpen());
}

TEST_F(PopupTest, EveryShowStartsWithoutTheLastUserValueAndInstruction)
{
    Start();
    int user = 0;
    TavDictionary& d = Description({"OK"});
    // Sets an instruction, which ShowPopupDirect has no parameter for. If it survived the first
    // popup, it would turn up in the second one's data.
    ScreenPopup::CreatePopupData(d, d.GetRoot(), "T", "B", nullptr, 0, false, "", 0, "", "TXT_I", false);
    ASSERT_EQ(Show(d, &user), 1);
    Press(1);
    const std::vector<TavStringT> buttons = {TavStringT("OK")};
    // No user pointer is passed, so the second answer must carry null and not the address of
    // `user`.
    ASSERT_EQ(Find<ScreenPopup>().ShowPopupDirect(TavStringT("T2"), TavStringT("B2"), &buttons, Answer, false,
                                                  TavStringT(), 0, TavStringT(), false),
              1);
    Advance();
    EXPECT_EQ(Data("scr_popup"), "{pButton1Text:\"OK\",pTitle:\"T2\",pText:\"B2\",pShowCloseButton:false}");
    Press(1);
    EXPECT_EQ(g_answers, (std::vector<std::pair<int32_t, void*>>{{1, &user}, {1, nullptr}}));
}

TEST_F(PopupTest, APressAfterHideMeDoesNotAnswerASecondTime)
{
    Start();
    ASSERT_EQ(Show(Description({"OK"})), 1);
    // Hiding counts as the answer 0 and tells the movie once. The second HideMe and the press find
    // the popup closed and add neither an answer nor a call.
    Find<ScreenPopup>().HideMe();
    Find<ScreenPopup>().HideMe(); // closed: nothing
    Press(1);
    EXPECT_EQ(g_answers, (std::vector<std::pair<int32_t, void*>>{{0, nullptr}}));
    EXPECT_EQ(Calls(), "scr_popup.HideMe();");
    // Results outside 0..2 reach no callback but close the popup.
    ASSERT_EQ(Show(Description({"OK"})), 1);
    Press(7);
    EXPECT_FALSE(Find<ScreenPopup>().IsOpen());
    // Still the single answer from HideMe: the 7 closed the popup without reaching the callback.
    EXPECT_EQ(g_answers.size(), 1u);
}

TEST_F(PopupTest, AnIconIsShownOnlyWhenItIsAFileOfTheCanvasFolder)
{
    std::filesystem::create_directories(m_dir.Path() / "Media/UI/Canvas/images");
    std::ofstream(m_dir.Path() / "Media/UI/Canvas/images/ok.tga") << "x";
    std::ofstream(m_dir.Path() / "secret.txt") << "x";
    Start();
    struct Case {
        const char* path;
        bool shown;
    };
    // Paths are relative to the canvas folder and, unlike an offer's icon, include the images
    // folder. Two refused entries lead to the existing file by way of "." or "..", so such steps
    // are refused even when the target would be allowed; a backslash is refused as well.
    const Case cases[] = {
        {"images/ok.tga", true},           {"images/missing.tga", false},
        {"../../secret.txt", false},       {"images/../images/ok.tga", false},
        {"/etc/passwd", false},            {"DOCUMENTS:profile.json", false},
        {"images\\ok.tga", false},         {"./images/ok.tga", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TavDictionary& d = Description({});
        ScreenPopup::CreatePopupData(d, d.GetRoot(), "T", "", nullptr, 0, false, c.path, 0, "", "", false);
        // A refused icon does not refuse the popup; it is shown without pImage.
        ASSERT_EQ(Show(d), 1);
        const std::string data = Data("scr_popup");
        EXPECT_EQ(data.find("pImage") != std::string::npos, c.shown) << data;
        Press(0);
    }
}

// Kept apart from g_answers, so that an answer sent to the wrong receiver shows up. The lambda
// that fills it captures nothing and can therefore pass as a plain function.
std::vector<int32_t> g_flowAnswers;

TEST_F(PopupTest, AFlowPopupThatMeetsAnOpenOneWaitsForItToClose)
{
    Start();
    g_flowAnswers.clear();
    int direct = 0;
    ASSERT_EQ(Show(Description({"OK"}), &direct), 1);
    // Unlike a direct ShowPopup, which is refused while another popup is open, this request is
    // kept and waits.
    HudLink::ShowPopup(&Description({"YES"}), [](const char*, int32_t value) { g_flowAnswers.push_back(value); },
                       nullptr);
    Advance();
    EXPECT_EQ(Data("scr_popup"), "{pButton1Text:\"OK\",pTitle:\"TXT_T\",pText:\"TXT_B\",pShowCloseButton:false}");
    Press(1);
    EXPECT_EQ(g_answers, (std::vector<std::pair<int32_t, void*>>{{1, &direct}}));
    // The waiting flow popup comes up once the first is gone, and its button
    // answers the flow.
    ASSERT_TRUE(Find<ScreenPopup>().IsOpen());
    // The waiting popup was opened by the closing of the first, and its screen needs a frame of
    // its own before its data can be read.
    Advance();
    EXPECT_EQ(Data("scr_popup"), "{pButton1Text:\"YES\",pTitle:\"TXT_T\",pText:\"TXT_B\",pShowCloseButton:false}");
    EXPECT_TRUE(g_flowAnswers.empty());
    Press(1);
    EXPECT_EQ(g_flowAnswers, std::vector<int32_t>{1});
    EXPECT_FALSE(Find<ScreenPopup>().IsOpen());
}

TEST_F(PopupTest, TheQueuedNoGemsPopupIsTheFlowsAndAnswersOne)
{
    RecordingStock stock;
    ScreenServices().popupStock = &stock;
    Start();
    // With true the popup is handed to the stock by its name and nothing opens here; the call
    // still returns 1.
    EXPECT_EQ(ScreenPopup::ShowNoGemsPopup(true), 1);
    EXPECT_EQ(stock.queued, std::vector<std::string>{"popup_getmoregems"});
    EXPECT_FALSE(Find<ScreenPopup>().IsOpen());
    // At once: the stock texts, one button, the close button.
    EXPECT_EQ(ScreenPopup::ShowNoCoinsPopup(), 1);
    Advance();
    EXPECT_EQ(Data("scr_popup"), "{pButton1Text:\"TXT_NOCOINS_POPUP_BUTTON\",pTitle:\"TXT_NOCOINS_POPUP_TITLE\","
                                 "pText:\"TXT_NOCOINS_POPUP_MESSAGE\",pShowCloseButton:true}");
}

} // namespace
