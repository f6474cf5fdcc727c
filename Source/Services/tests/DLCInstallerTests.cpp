// The downloadable-content prompts over a scripted service and recorded
// pop-ups.

#include "DLCInstaller.h"

#include "TavSvcsDLC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The game and the service, scripted: every call noted in order.
class Fake final : public DLCInstallerGame {
public:
    // A null body is logged as "<default>", so a message without a text can be told apart from one
    // whose text is empty.
    void ShowInstallPopup(const char* body) override
    {
        calls.push_back(std::string("install popup ") + (body ? body : "<default>"));
    }
    void ShowErrorPopup() override { calls.push_back("error popup"); }
    void RequestRestart() override { calls.push_back("restart"); }
    const std::vector<std::pair<std::string, std::string>>* ContentSalts() override { return &salts; }
    // Only the answer 1 marks the result pending and keeps its address; a test then ends the
    // install by writing a status through record. With the answer 0 the result stays untouched.
    int32_t RequestInstall(int32_t id, TavSvcsDLCInstallResult* result) override
    {
        calls.push_back("install " + std::to_string(id));
        if (installAnswer == 1) {
            result->status = TavSvcsDLCInstallResult::kPending;
            record = result;
        }
        return installAnswer;
    }
    int32_t ActivateInstalledBundle(const FileSecuritySalts& given) override
    {
        calls.push_back("activate");
        // Stores the salt found for version 2, or an empty string if there is none, so a test can
        // see whether the salt list arrived.
        saltOfVersion2 = given.Find(2) ? given.Find(2) : "";
        return activateAnswer;
    }

    std::vector<std::string> calls;
    // Borrowed from the caller of RequestInstall and not owned here; null until an install is
    // accepted.
    TavSvcsDLCInstallResult* record = nullptr;
    int32_t installAnswer = 1;
    int32_t activateAnswer = 1;
    std::string saltOfVersion2;
    // Versions are text here while Find takes a number, so finding "s2" for 2 also covers that
    // conversion.
    std::vector<std::pair<std::string, std::string>> salts = {{"3", "s3"}, {"1", "s1"}, {"2", "s2"}};
};

TavSvcsDLCMessage Message(int32_t id, const char* text)
{
    TavSvcsDLCMessage message;
    message.bundleId = id;
    message.messageType = TavSvcsDLCMessage::kUpdateAvailable;
    // A null text gives hasText false together with an empty string, which is how the missing text
    // reaches the installer.
    message.hasText = text != nullptr;
    message.text = text ? text : "";
    return message;
}

class DLCInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The game goes in before Initialise, which already calls ActivateInstalledBundle on it.
        // The log is cleared last so that this first "activate" does not turn up in the calls a
        // test expects.
        DLCInstaller::SetGame(&m_fake);
        DLCInstaller::Initialise();
        DLCInstaller::Start();
        m_fake.calls.clear();
    }
    void TearDown() override
    {
        // Leave no request behind for the next test.
        if (m_fake.record)
            m_fake.record->Reset();
        // This frame runs while the fake is still set, so whatever it calls still has a game to
        // reach.
        DLCInstaller::Update();
        DLCInstaller::Shutdown();
        DLCInstaller::SetGame(nullptr);
    }
    // Offers bundle 7, closes the pop-up and lets the install be asked for.
    void OfferAndAccept()
    {
        // The prompt moves in three steps: the message shows the pop-up, closing it only marks the
        // install as wanted, and the next Update makes the request. The last check needs
        // installAnswer 1, because record is not set otherwise.
        const TavSvcsDLCMessage message = Message(7, "New things");
        ASSERT_TRUE(DLCInstaller::OnServiceMessage(&message));
        DLCInstaller::OnInstallPopupClosed();
        DLCInstaller::Update();
        ASSERT_NE(m_fake.record, nullptr);
    }

    Fake m_fake;
};

TEST_F(DLCInstallerTest, InitialiseActivatesTheInstalledBundleWithTheSettingsSalts)
{
    m_fake.calls.clear();
    // SetUp has already initialised the installer, so it is shut down first to watch a fresh
    // Initialise. Shutdown adds nothing to the log, which leaves "activate" as the only entry.
    DLCInstaller::Shutdown();
    EXPECT_FALSE(DLCInstaller::IsInitialised());
    DLCInstaller::Initialise();
    EXPECT_TRUE(DLCInstaller::IsInitialised());
    EXPECT_EQ(m_fake.calls, std::vector<std::string>{"activate"});
    EXPECT_EQ(m_fake.saltOfVersion2, "s2");
}

TEST_F(DLCInstallerTest, AMessageWhileThePopupIsUpStaysPending)
{
    const TavSvcsDLCMessage first = Message(7, nullptr);
    const TavSvcsDLCMessage second = Message(8, "later");
    TavSvcsDLCMessage other = Message(9, "x");
    other.messageType = 2;
    // The other type is tried while the prompt is still idle, so the refusal comes from the type
    // and not from a pop-up being up.
    EXPECT_FALSE(DLCInstaller::OnServiceMessage(&other));
    EXPECT_TRUE(DLCInstaller::OnServiceMessage(&first));
    EXPECT_FALSE(DLCInstaller::OnServiceMessage(&second));
    EXPECT_EQ(DLCInstaller::GetPromptState(), DLCInstaller::kPopupShown);
    // Without a text the pop-up falls back to its default text key.
    EXPECT_EQ(m_fake.calls, std::vector<std::string>{"install popup <default>"});
}

TEST_F(DLCInstallerTest, ClosingThePopupOutsideItsStateChangesNothing)
{
    DLCInstaller::OnInstallPopupClosed();
    EXPECT_EQ(DLCInstaller::GetPromptState(), DLCInstaller::kIdle);
    // If the stray close had marked an install as wanted, this frame would ask for it and the log
    // would not be empty.
    DLCInstaller::Update();
    EXPECT_TRUE(m_fake.calls.empty());
}

TEST_F(DLCInstallerTest, AGoodActivationRequestsTheRestartWithNoErrorPopup)
{
    OfferAndAccept();
    EXPECT_EQ(m_fake.calls.back(), "install 7");
    DLCInstaller::Update(); // pending: nothing
    // The test plays the service here: it writes the final status into the record, and the next
    // Update acts on it.
    m_fake.record->status = TavSvcsDLCInstallResult::kInstalled;
    DLCInstaller::Update();
    EXPECT_EQ(m_fake.calls, (std::vector<std::string>{"install popup New things", "install 7", "activate", "restart"}));
    EXPECT_EQ(DLCInstaller::GetPromptState(), DLCInstaller::kRestartRequested);
    // The request is released in the same frame, while the prompt itself stays at
    // kRestartRequested until Start.
    EXPECT_EQ(DLCInstaller::GetRequest().GetState(), TavSvcsDLCInstallResult::kIdle);
    // The restart's Start brings the prompt back.
    DLCInstaller::Start();
    EXPECT_EQ(DLCInstaller::GetPromptState(), DLCInstaller::kIdle);
}

TEST_F(DLCInstallerTest, TheBundleAnnouncedAgainWhileItsPopupWasUpIsNotOfferedAfterTheRestart)
{
    OfferAndAccept();
    // The service's next check announces the same bundle: it waits.
    const TavSvcsDLCMessage again = Message(7, "New things");
    // The install of bundle 7 is still pending at this point, so the repeated announcement is
    // refused.
    EXPECT_FALSE(DLCInstaller::OnServiceMessage(&again));
    m_fake.record->status = TavSvcsDLCInstallResult::kInstalled;
    DLCInstaller::Update();
    ASSERT_EQ(DLCInstaller::GetPromptState(), DLCInstaller::kRestartRequested);
    // Stop and Start play the restart; what the installer knows about bundle 7 has to outlive
    // both.
    DLCInstaller::Stop();
    DLCInstaller::Start();
    m_fake.calls.clear();
    // After the restart it is taken without a pop-up; a newer bundle is
    // offered.
    EXPECT_TRUE(DLCInstaller::OnServiceMessage(&again));
    EXPECT_EQ(DLCInstaller::GetPromptState(), DLCInstaller::kIdle);
    EXPECT_TRUE(m_fake.calls.empty());
    const TavSvcsDLCMessage newer = Message(8, "More things");
    EXPECT_TRUE(DLCInstaller::OnServiceMessage(&newer));
    EXPECT_EQ(m_fake.calls, std::vector<std::string>{"install popup More things"});
}

TEST_F(DLCInstallerTest, AFailedActivationShowsTheErrorPopupAndReturnsToIdle)
{
    // SetUp ran its activation with the answer 1, so only the activation after the install fails.
    m_fake.activateAnswer = 0;
    OfferAndAccept();
    m_fake.record->status = TavSvcsDLCInstallResult::kInstalled;
    DLCInstaller::Update();
    EXPECT_EQ(m_fake.calls.back(), "error popup");
    EXPECT_EQ(DLCInstaller::GetPromptState(), DLCInstaller::kIdle);
}

TEST_F(DLCInstallerTest, AnInstallEndingWithoutABundleReturnsThePromptToIdleOnce)
{
    for (int32_t ending : {TavSvcsDLCInstallResult::kMoveFailed, TavSvcsDLCInstallResult::kRefused,
                           TavSvcsDLCInstallResult::kCancelled}) {
        m_fake.calls.clear();
        // Cleared so that the check in OfferAndAccept proves a new request and does not pass on
        // the last round's pointer.
        m_fake.record = nullptr;
        // An install that ended without a bundle does not count as done, so bundle 7 is offered
        // with a pop-up again in each round.
        OfferAndAccept();
        m_fake.record->status = ending;
        DLCInstaller::Update();
        EXPECT_EQ(DLCInstaller::GetPromptState(), DLCInstaller::kIdle) << ending;
        // Not asked again frame after frame.
        for (int i = 0; i < 5; ++i)
            DLCInstaller::Update();
        // Six Updates have run since the ending, yet "install 7" is there once, with no
        // activation, error pop-up or restart.
        EXPECT_EQ(m_fake.calls, (std::vector<std::string>{"install popup New things", "install 7"})) << ending;
    }
}

TEST_F(DLCInstallerTest, ABusyServiceIsAskedAgainOnTheNextFrame)
{
    // With the answer 0 record stays null, so the steps of OfferAndAccept are written out here
    // without its last check.
    m_fake.installAnswer = 0;
    const TavSvcsDLCMessage message = Message(7, "New things");
    ASSERT_TRUE(DLCInstaller::OnServiceMessage(&message));
    DLCInstaller::OnInstallPopupClosed();
    DLCInstaller::Update();
    DLCInstaller::Update();
    // Two frames give two requests but one pop-up: the player's consent is kept while the service
    // is busy.
    EXPECT_EQ(m_fake.calls, (std::vector<std::string>{"install popup New things", "install 7", "install 7"}));
    EXPECT_EQ(DLCInstaller::GetPromptState(), DLCInstaller::kInstallWanted);
}

} // namespace
