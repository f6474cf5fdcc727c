// The online hub's ties to the game: the profile sync's popups go through
// the flow manager without a close button, its restart and full stop reach
// the game manager and the game states, and the Game Center reset popup's
// close ends in both.

#include "GameOnline.h"

#include "FlowEvent.h"
#include "FlowManager.h"
#include "GameManager.h"
#include "GameServices.h"
#include "GameStates.h"
#include "ProfileManager.h"
#include "ProfileSyncMessages.h"
#include "StandInLog.h"

#include "TavDictionary.h"
#include "TavSvcsGameProfile.h"

#include <gtest/gtest.h>

namespace {

// The program's side of the hub, kept for the test program's run as the
// composition keeps it for the game's.
CompositionPartPtr g_online;

class GameOnlineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        standins::Reset();
        GameManager::Reset();
        GameStates::Reset();
        InstallOnlineServices(g_online, ProfileManager::Source());
        ProfileSync::ResetMessages();
    }
    void TearDown() override
    {
        ProfileSync::ResetMessages();
        FlowManager::Deinitialise();
        GameManager::Reset();
        GameStates::Reset();
        standins::Reset();
    }
};

TEST_F(GameOnlineTest, AProfileMessageQueuesItsChoiceWithoutACloseButton)
{
    TavSvcsProfileEntry entries[2];
    entries[0].id = 1;
    entries[1].id = 2;
    TavSvcsProfileMessage message;
    message.kind = TavSvcsProfileMessage::kProfileList;
    message.list.entries = entries;
    message.list.count = 2;
    EXPECT_FALSE(GameServices::OnProfileMessage(&message));
    ASSERT_EQ(FlowManager::CountEventsNamed(ProfileSync::kMultiSignInPopup), 1);
    const FlowEvent* event = FlowManager::GetQueuedEvent(0);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetPriority(), 4);
    const auto* popup = static_cast<const PopupFlowEvent*>(event);
    ASSERT_NE(popup->GetDescription(), nullptr);
    const TavDictionaryEntry* close =
        TavDictionaryEntry::GetEntry(popup->GetDescription()->GetRoot(), "closeButton", 1);
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->boolValue);
    // Pending and busy: the next frame shows no second popup.
    EXPECT_FALSE(GameServices::OnProfileMessage(&message));
    EXPECT_EQ(FlowManager::CountEventsNamed(ProfileSync::kMultiSignInPopup), 1);
}

TEST_F(GameOnlineTest, TheResetPopupsCloseStopsTheServicesAndRestarts)
{
    ASSERT_FALSE(GameStates::GetServicesStopFlag());
    GameManager::ShowGameCenterResetPopup();
    ASSERT_EQ(FlowManager::CountEventsNamed("popup_gc_reset"), 1);
    ProfileSync::OnResetConfirmed(nullptr, 1);
    EXPECT_TRUE(GameStates::GetServicesStopFlag());
    EXPECT_TRUE(GameManager::IsRestartRequested());
}

} // namespace
