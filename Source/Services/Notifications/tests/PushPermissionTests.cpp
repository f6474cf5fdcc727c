/*
 * Drives the push permission prompts through the notification manager and checks when a prompt is
 * queued, which second button it offers and which events it logs. Boot sets the boot flag and runs
 * the boot steps, the manager then leaves popups and events in Game(), and Answer plays both the
 * statistics and the player. The display count in Game() says how many automatic prompts the
 * player has seen, so a test answers one prompt before it provokes the next.
 */
#include "NotificationsFixture.h"

#include "GameMetadata.h"
#include "TavDictionary.h"
#include "TavNotifications.h"

#include <string>
#include <vector>

namespace {

using notificationtest::Manager;
using notificationtest::Game;

class PushPermissionTest : public notificationtest::NotificationsTest {
protected:
    void SetUp() override
    {
        NotificationsTest::SetUp();
        Start(R"({"numPermissionRequests":2,"numRepairsForPopup":2,"permissionRequestTermID":"Q01_T03"})", "{}");
    }
    void TearDown() override
    {
        // The override was given a pointer to m_base, a member that dies with the fixture, so it
        // is withdrawn before the base class tears down.
        GameMetadata::SetSectionOverride(0, nullptr);
        NotificationsTest::TearDown();
    }

    // The boot with the Base section's "PushNotificationsRequestOnBoot".
    void Boot(bool requestOnBoot)
    {
        // Boot can run several times in one test, as the case table does, so the section is
        // emptied before the flag is added again.
        m_base.Clear();
        m_base.AddBool(m_base.GetRoot(), "PushNotificationsRequestOnBoot", requestOnBoot);
        GameMetadata::SetSectionOverride(0, &m_base);
        Manager().CheckPermissionOnBoot();
        Manager().RegisterPendingPermission();
    }

    // What the profile statistics do with event 145; then the player's answer.
    void Answer(int32_t button)
    {
        // A failed ASSERT in this helper only leaves Answer; the calling test goes on.
        ASSERT_FALSE(Game().popups.empty());
        ASSERT_FALSE(Game().events.empty());
        const auto [id, automatic] = Game().events.back();
        ASSERT_EQ(id, 145);
        // Only an automatic prompt raises the count, while the repairs restart at zero either way.
        if (automatic)
            ++Game().displayCount;
        m_repairs = 0;
        // Button numbers start at 1: 1 allows, and 2 is the button that SecondButton reads at
        // index 1.
        Game().popups.back().result(nullptr, button, Game().popups.back().context);
    }

    // One repair started: the statistics count it and ask.
    bool Repair() { return Manager().AskPermissionAfterRepairs(++m_repairs); }

    std::string SecondButton() const { return Game().popups.back().buttons.at(1); }

    TavDictionary m_base;
    int32_t m_repairs = 0;
};

TEST_F(PushPermissionTest, APlayerWhoNeverAllowsIsAskedAtTheTermThenTwiceAfterRepairs)
{
    Boot(false);
    EXPECT_FALSE(TavNotifications::IsRegistered());

    ASSERT_TRUE(Manager().RequestPermissionIfNeeded("Q01_T03"));
    const notificationtest::QueuedPopup& first = Game().popups.back();
    EXPECT_EQ(first.name, "popup_pushnotification_permission");
    EXPECT_EQ(first.priority, 1);
    EXPECT_EQ(first.title, "TXT_POPUP_PUSHN_TITLE");
    EXPECT_EQ(first.body, "TXT_POPUP_PUSHN_BODY");
    EXPECT_EQ(first.buttons.at(0), "TXT_PUSHN_ALLOW");
    EXPECT_FALSE(first.closeButton);
    EXPECT_EQ(SecondButton(), "TXT_PUSHN_ASKMELATER");
    Answer(2);

    // The display count is 1 after the term prompt. Two repairs prompt and make it 2, two more
    // prompt with the other button text and make it 3, and ten further repairs bring nothing.
    struct Step {
        int32_t repairs;
        const char* secondButton; // null: no prompt
    } const steps[] = {{2, "TXT_PUSHN_ASKMELATER"}, {2, "TXT_PUSHN_DONTASKAGAIN"}, {10, nullptr}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.repairs);
        const size_t before = Game().popups.size();
        // The repairs before the last one of a step must stay silent; for a step of 2 that is one
        // silent repair, then the deciding one.
        for (int32_t i = 1; i < step.repairs; ++i)
            EXPECT_FALSE(Repair());
        EXPECT_EQ(Repair(), step.secondButton != nullptr);
        if (!step.secondButton) {
            EXPECT_EQ(Game().popups.size(), before);
            continue;
        }
        EXPECT_EQ(SecondButton(), step.secondButton);
        Answer(2);
    }
    EXPECT_EQ(Game().displayCount, 3);
    EXPECT_FALSE(Manager().RequestPermissionIfNeeded("Q01_T03"));
    EXPECT_FALSE(TavNotifications::IsRegistered());
    const std::vector<std::pair<int32_t, bool>> expected = {{145, true}, {150, false}, {145, true},
                                                            {150, false}, {145, true}, {150, false}};
    EXPECT_EQ(Game().events, expected);
}

TEST_F(PushPermissionTest, WhenNoPromptMayAppear)
{
    // With numPermissionRequests at 2, repairs prompt while the display count is 1 or 2. At 0 the
    // term prompt has to come first, and at 3 the requests are used up.
    struct Case {
        const char* name;
        bool requestOnBoot;
        int32_t displayCount;
        const char* term;
        int32_t repairs;
        bool termPrompts;
        bool repairsPrompt;
    } const cases[] = {
        {"registered at boot", true, 1, "Q01_T03", 5, false, false},
        {"a term id in other letter case", false, 0, "q01_t03", 0, false, false},
        {"another term", false, 0, "Q01_T04", 0, false, false},
        {"no term prompt yet, ten repairs", false, 0, "", 10, false, false},
        {"display count 2: the repair prompt still comes", false, 2, "", 2, false, true},
        {"display count 3: never", false, 3, "Q01_T03", 10, false, false},
        {"one repair short", false, 1, "", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case registers the player at boot; carried over, that registration would
        // silence the later cases.
        TavNotifications::Reset();
        TavNotifications::SetKeychain({});
        Game().popups.clear();
        Game().displayCount = c.displayCount;
        Boot(c.requestOnBoot);
        EXPECT_EQ(TavNotifications::IsRegistered(), c.requestOnBoot);
        EXPECT_EQ(Manager().RequestPermissionIfNeeded(c.term), c.termPrompts);
        // The total is passed directly instead of through Repair, so each row states its own count
        // and m_repairs plays no part.
        EXPECT_EQ(Manager().AskPermissionAfterRepairs(c.repairs), c.repairsPrompt);
        EXPECT_EQ(Game().popups.size(), (c.termPrompts ? 1u : 0u) + (c.repairsPrompt ? 1u : 0u));
    }
}

TEST_F(PushPermissionTest, TheSettingsItemPromptsEvenWhenRegisteredAndIsNotCounted)
{
    Boot(true);
    Manager().ShowPermissionPopup(false);
    ASSERT_EQ(Game().popups.size(), 1u);
    ASSERT_EQ(Game().events.size(), 1u);
    // The statistics see a prompt that is not automatic: they zero the
    // repairs but leave the display count.
    EXPECT_EQ(Game().events[0], std::make_pair(145, false));
}

TEST_F(PushPermissionTest, AllowingRegistersAndLaterChecksFailAtTheRegistration)
{
    Boot(false);
    ASSERT_TRUE(Manager().RequestPermissionIfNeeded("Q01_T03"));
    Answer(1);
    EXPECT_TRUE(TavNotifications::IsRegistered());
    EXPECT_EQ(Game().events.back(), std::make_pair(150, true));
    // A display count of 1 and two repairs would prompt an unregistered player, as the first test
    // shows, so the second false here comes from the registration.
    EXPECT_FALSE(Repair());
    EXPECT_FALSE(Repair());
    EXPECT_FALSE(Manager().RequestPermissionIfNeeded("Q01_T03"));
}

TEST_F(PushPermissionTest, TheBootFlagKeepsItsValueWithoutABooleanInTheBaseSection)
{
    Boot(false);
    m_base.Clear();
    // The entry exists but holds text, so the flag must stay at the false that Boot(false) gave
    // it.
    m_base.AddString(m_base.GetRoot(), "PushNotificationsRequestOnBoot", TavStringT("true"));
    Manager().CheckPermissionOnBoot();
    EXPECT_FALSE(Manager().GetRequestOnBoot());
    EXPECT_FALSE(TavNotifications::IsRegistered());
}

} // namespace
