/*
 * Runs the profile sync's message handling against a fake game and service that record instead of
 * act. A test passes a prepared message to HandleMessage, which returns false while the message is
 * pending and true once it is done. The popups it queues land in a World together with their close
 * callbacks, and the test calls those callbacks to play the player's part. Requests to the game
 * and the service become lines in one log, so a comparison checks both what happened and in which
 * order. The handler keeps state between calls, so the fixture resets it around each test.
 */
#include "ProfileSyncMessages.h"

#include "TavDictionary.h"
#include "TavSvcsGameProfile.h"
#include "TavSvcsProfileChangesets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A queued popup as the fake saw it. The texts are copied into strings, while onClose and context
// are kept as given, so that a test can close the popup later, or out of order, just as the game
// would.
struct Popup {
    std::string name;
    std::string body;
    std::vector<std::string> buttons;
    void (*onClose)(const char*, int32_t, void*);
    void* context;
};

// Settings the fake answers with, and the records it makes. Tests assign World{} in the middle of
// a run to start afresh; the object stays at its address, so g_world remains valid.
struct World {
    std::vector<Popup> popups;
    std::vector<std::string> log;
    int32_t sessions = 3;
    int32_t level = 7;
    // What ApplyChangesets returns: 1 lets the handler go on to the popup and the save, 0 leaves
    // the message pending.
    int32_t applyResult = 1;
    std::vector<std::string> changesetTexts; // "" for none
};
// Set in SetUp and cleared in TearDown. The fake's methods use it unchecked, so they may run only
// between the two.
World* g_world = nullptr;

// The game and the profile service around the sync, over the world above.
class TestSyncGame final : public ProfileSyncGame, public ProfileSyncService {
public:
    void QueuePopup(const char* name, const char*, const char* body, const char* const* buttons, int32_t count,
                    void (*onClose)(const char*, int32_t, void*), void* context) override
    {
        // A null body is recorded as an empty string, because building a std::string from null is
        // undefined.
        Popup popup{name, body ? body : "", {}, onClose, context};
        for (int32_t i = 0; i < count; ++i)
            popup.buttons.emplace_back(buttons[i]);
        g_world->popups.push_back(popup);
    }
    bool Translate(const char* key, const char* const* parameters, int32_t pairs, char* out,
                   int32_t capacity) override
    {
        // Echoes the key and its parameters in place of a real translation, so tests can compare
        // the exact values passed. The array is flat, name then value: two pairs remoteLevel, 12,
        // localLevel, 7 give "KEY remoteLevel=12 localLevel=7".
        std::string text = key;
        for (int32_t i = 0; i < pairs; ++i)
            text += std::string(" ") + parameters[2 * i] + "=" + parameters[2 * i + 1];
        // Cuts the text to the caller's buffer and always terminates it, provided the capacity is
        // above 0.
        std::snprintf(out, static_cast<size_t>(capacity), "%s", text.c_str());
        return true;
    }
    void RequestRestart() override { g_world->log.emplace_back("restart"); }
    void RequestFullStop() override { g_world->log.emplace_back("full stop"); }
    int32_t GetPlaySessions() override { return g_world->sessions; }
    int32_t GetLocalLevel() override { return g_world->level; }
    void LoadRemote(const TavDictionary* data, bool keepLocal) override
    {
        // Missing data and a missing level both show up as level -1 in the log, which no test
        // document uses as a real level.
        const TavDictionaryEntry* level = data ? TavDictionaryEntry::GetEntry(data->GetRoot(), "level", 1) : nullptr;
        g_world->log.push_back(std::string("load remote ") + (keepLocal ? "keep" : "take") + " level " +
                               std::to_string(level ? level->intValue : -1));
    }
    void AfterChangesets() override { g_world->log.emplace_back("currency and unlocks"); }
    int32_t RequestSave() override
    {
        g_world->log.emplace_back("save");
        return 1;
    }
    void AcceptRemote(const TavSvcsProfileEntry* entry) override
    {
        g_world->log.push_back("accept remote " + std::to_string(entry->id));
    }
    void AcceptLocal() override { g_world->log.emplace_back("accept local"); }
    int32_t ApplyChangesets(TavSvcsProfileChangesetList* applied) override
    {
        for (const std::string& text : g_world->changesetTexts) {
            TavDictionary source;
            // The message object is added even for an empty text; only displayText is left out.
            // This gives the handler a changeset that applies but has nothing to show.
            TavDictionaryEntry* message = source.AddObject(source.GetRoot(), "message");
            if (!text.empty())
                source.AddStringUtf8(message, "displayText", text.c_str());
            applied->m_items.push_back(std::make_unique<TavSvcsProfileChangeset>(source.GetRoot()));
        }
        return g_world->applyResult;
    }
};

class ProfileSyncMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The world must be in place before the fake is installed, since any call into the fake
        // writes through g_world.
        g_world = &m_world;
        ProfileSync::SetMessageGame(&m_game);
        ProfileSync::SetMessageService(&m_game);
        // The handler's state outlives a fixture, so a popup left open by an earlier test would
        // otherwise still count here.
        ProfileSync::ResetMessages();
        // Two copies: this device's (id 10) and a phone's (id 20, level 12).
        m_entries[0].id = 10;
        m_entries[0].device.AssignCString("Desk");
        m_entries[1].id = 20;
        m_entries[1].device.AssignCString("Phone");
        // Timestamp 0 is the Unix epoch, which the popup body shows as 1970-01-01 00:00.
        m_entries[1].revisionTimestamp = 0;
        m_gameData[0].AssignCString(R"({"level":7})");
        m_gameData[1].AssignCString(R"({"level":12})");
        m_multi.kind = TavSvcsProfileMessage::kProfileList;
        // The three arrays run in parallel: index 0 describes this device's copy and index 1 the
        // phone's. The message only points at them, and they live in the fixture beside it.
        m_multi.list.entries = m_entries;
        m_multi.list.gamedata = m_gameData;
        m_multi.list.ids = m_ids;
        m_multi.list.count = 2;
        m_conflict.kind = TavSvcsProfileMessage::kConflict;
        // 11 is the length of the JSON text without its terminator, so it has to change along with
        // the text.
        m_serverData.LoadFromString(R"({"level":4})", 11, m_serverData.GetRoot());
        m_conflict.conflict.gamedata = &m_serverData;
        m_incompatible.kind = TavSvcsProfileMessage::kIncompatible;
        m_changesets.kind = TavSvcsProfileMessage::kChangesets;
    }
    void TearDown() override
    {
        // The handler lets go of the fake before g_world is cleared, the reverse of the order in
        // SetUp.
        ProfileSync::SetMessageGame(nullptr);
        ProfileSync::SetMessageService(nullptr);
        ProfileSync::ResetMessages();
        g_world = nullptr;
    }

    // The player presses a button of the last popup.
    void Press(int32_t button)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's
        // later checks still run.
        ASSERT_FALSE(m_world.popups.empty());
        PressOn(m_world.popups.size() - 1, button);
    }
    // ... or of the popup queued at that place, which answers to its own
    // close with its own context.
    void PressOn(size_t index, int32_t button)
    {
        ASSERT_LT(index, m_world.popups.size());
        // A copy, not a reference: onClose may queue another popup, and the push_back can move the
        // vector's storage while the callback is still running.
        const Popup popup = m_world.popups[index];
        ASSERT_NE(popup.onClose, nullptr);
        popup.onClose(nullptr, button, popup.context);
    }
    std::vector<std::string> PopupNames() const
    {
        std::vector<std::string> names;
        for (const Popup& popup : m_world.popups)
            names.push_back(popup.name);
        return names;
    }

    World m_world;
    TestSyncGame m_game;
    TavSvcsProfileEntry m_entries[2];
    TavStringT m_gameData[2];
    const int64_t m_ids[2] = {10, 20};
    TavDictionary m_serverData;
    TavSvcsProfileMessage m_multi;
    TavSvcsProfileMessage m_conflict;
    TavSvcsProfileMessage m_incompatible;
    TavSvcsProfileMessage m_changesets;
};

// One path through the multi-sign-in choice: the button pressed on the first popup, the one
// pressed on its confirmation, and what must follow. Buttons count from 1 and 0 stands for a popup
// closed without an answer.
struct MultiCase {
    const char* name;
    int32_t choice;
    int32_t confirm;
    std::vector<std::string> log;
    bool done; // the message is done on the next frame
};

// Only button 1 on the confirmation carries out a choice. Accepting the phone's copy (id 20) also
// restarts the game, while keeping this device's (id 10) does not. Any other answer logs nothing
// and brings the first popup back.
TEST_F(ProfileSyncMessagesTest, MultiSignInChoices)
{
    const MultiCase cases[] = {
        {"this device's copy, yes", 1, 1, {"accept remote 10"}, true},
        {"the other copy, yes", 2, 1, {"accept remote 20", "restart"}, true},
        {"the other copy, no", 2, 2, {}, false},
        {"the other copy, closed", 2, 0, {}, false},
        {"the other copy, unknown button", 2, 9, {}, false},
    };
    for (const MultiCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_world = World{};
        ProfileSync::ResetMessages();
        EXPECT_FALSE(ProfileSync::HandleMessage(&m_multi));
        ASSERT_EQ(PopupNames(), std::vector<std::string>{ProfileSync::kMultiSignInPopup});
        EXPECT_EQ(m_world.popups[0].buttons, (std::vector<std::string>{"TXT_NEW_PROFILE", "TXT_REMOTE_PROFILE"}));
        EXPECT_EQ(m_world.popups[0].body,
                  "TXT_MULTISIGNIN_BODY remoteDevice=Phone remoteTime=1970-01-01 00:00");
        Press(c.choice);
        ASSERT_EQ(m_world.popups.size(), 2u);
        EXPECT_EQ(m_world.popups[1].name, ProfileSync::kConfirmPopup);
        // The confirmation names the side that will be lost: choice 1 overwrites the remote copy,
        // choice 2 the local one. The levels are the same in both.
        EXPECT_EQ(m_world.popups[1].body, c.choice == 1 ? "TXT_MULTISIGNIN_BODY_OVERWRITE_REMOTE remoteLevel=12 localLevel=7"
                                                        : "TXT_MULTISIGNIN_BODY_OVERWRITE_LOCAL remoteLevel=12 localLevel=7");
        Press(c.confirm);
        EXPECT_EQ(m_world.log, c.log);
        // Next frame: done, or the choice comes back.
        EXPECT_EQ(ProfileSync::HandleMessage(&m_multi), c.done);
        EXPECT_FALSE(ProfileSync::IsBusy() && c.done);
        // A finished message leaves the choice and its confirmation, 2 popups; a refused one has
        // queued the choice again, which makes 3.
        EXPECT_EQ(m_world.popups.size(), c.done ? 2u : 3u);
        if (!c.done)
        {
            EXPECT_EQ(m_world.popups.back().name, ProfileSync::kMultiSignInPopup);
        }
    }
}

TEST_F(ProfileSyncMessagesTest, AClosedOrUnknownChoiceClearsBusyAndTheChoiceReturns)
{
    // Values on both sides of the valid buttons 1 and 2: closed, negative, just past the end and
    // far past it.
    for (int32_t button : {0, -1, 3, 42}) {
        SCOPED_TRACE(button);
        m_world = World{};
        ProfileSync::ResetMessages();
        EXPECT_FALSE(ProfileSync::HandleMessage(&m_conflict));
        Press(button);
        // Busy has to drop at once, not on the next frame; if it stayed set, the next call could
        // not queue the popup again.
        EXPECT_FALSE(ProfileSync::IsBusy());
        EXPECT_FALSE(ProfileSync::HandleMessage(&m_conflict));
        EXPECT_EQ(PopupNames(), (std::vector<std::string>{ProfileSync::kConflictPopup, ProfileSync::kConflictPopup}));
        EXPECT_TRUE(m_world.log.empty());

        m_world = World{};
        ProfileSync::ResetMessages();
        EXPECT_FALSE(ProfileSync::HandleMessage(&m_multi));
        Press(button);
        EXPECT_FALSE(ProfileSync::IsBusy());
        EXPECT_FALSE(ProfileSync::HandleMessage(&m_multi));
        EXPECT_EQ(PopupNames(),
                  (std::vector<std::string>{ProfileSync::kMultiSignInPopup, ProfileSync::kMultiSignInPopup}));
        EXPECT_TRUE(m_world.log.empty());
    }
}

TEST_F(ProfileSyncMessagesTest, ConflictChoices)
{
    // Load the server's copy, yes: the server data replaces the profile, the
    // service keeps it as the local copy (so the next sync uploads it) and
    // the game restarts.
    EXPECT_FALSE(ProfileSync::HandleMessage(&m_conflict));
    Press(2);
    // The remote level 4 comes from the server data in the message, the local level 7 from the
    // running game.
    EXPECT_EQ(m_world.popups.back().body, "TXT_MULTISIGNIN_BODY_OVERWRITE_LOCAL remoteLevel=4 localLevel=7");
    Press(1);
    EXPECT_EQ(m_world.log,
              (std::vector<std::string>{"load remote take level 4", "accept local", "restart"}));
    EXPECT_TRUE(ProfileSync::HandleMessage(&m_conflict));
    EXPECT_FALSE(ProfileSync::IsBusy());

    // Continue, yes: the profile stays, no restart.
    m_world = World{};
    EXPECT_FALSE(ProfileSync::HandleMessage(&m_conflict));
    Press(1);
    Press(1);
    EXPECT_EQ(m_world.log, (std::vector<std::string>{"load remote keep level 4", "accept local"}));
    EXPECT_TRUE(ProfileSync::HandleMessage(&m_conflict));
}

// Messages that need a decision take turns. The conflict queues no popup while the multi-sign-in
// is open.
TEST_F(ProfileSyncMessagesTest, AConflictWaitsWhileAMultiSignInIsDecided)
{
    EXPECT_FALSE(ProfileSync::HandleMessage(&m_multi));
    EXPECT_FALSE(ProfileSync::HandleMessage(&m_conflict));
    EXPECT_EQ(PopupNames(), std::vector<std::string>{ProfileSync::kMultiSignInPopup});
    Press(1);
    Press(1);
    // The decision alone does not free the way: the multi-sign-in must first be handled once more
    // and report done. Only the call after that shows the conflict.
    EXPECT_FALSE(ProfileSync::HandleMessage(&m_conflict));
    EXPECT_TRUE(ProfileSync::HandleMessage(&m_multi));
    EXPECT_FALSE(ProfileSync::HandleMessage(&m_conflict));
    EXPECT_EQ(m_world.popups.back().name, ProfileSync::kConflictPopup);
}

TEST_F(ProfileSyncMessagesTest, AShortListOrNoTranslationShowsAnEmptyBody)
{
    // With one entry there is no remote copy to describe, so the body stays empty and both levels
    // read -1, although the arrays still hold two entries.
    m_multi.list.count = 1;
    EXPECT_FALSE(ProfileSync::HandleMessage(&m_multi));
    EXPECT_EQ(m_world.popups.back().body, "");
    EXPECT_EQ(ProfileSync::GetRemoteLevel(), -1);
    EXPECT_EQ(ProfileSync::GetLocalLevel(), -1);
    // The second button names no entry: "No".
    Press(2);
    EXPECT_FALSE(ProfileSync::IsBusy());
}

TEST_F(ProfileSyncMessagesTest, TheIncompatiblePopupShowsOncePerPlaySession)
{
    EXPECT_FALSE(ProfileSync::HandleMessage(&m_incompatible));
    // While the popup waits for its answer, a second call neither queues another nor reports done.
    EXPECT_FALSE(ProfileSync::HandleMessage(&m_incompatible));
    EXPECT_EQ(PopupNames(), std::vector<std::string>{ProfileSync::kIncompatiblePopup});
    Press(1);
    EXPECT_TRUE(ProfileSync::HandleMessage(&m_incompatible));
    // The service reports it again in the same session: done without a popup.
    EXPECT_TRUE(ProfileSync::HandleMessage(&m_incompatible));
    EXPECT_EQ(m_world.popups.size(), 1u);
    // A new play session shows it again.
    m_world.sessions = 4;
    EXPECT_FALSE(ProfileSync::HandleMessage(&m_incompatible));
    EXPECT_EQ(m_world.popups.size(), 2u);
}

TEST_F(ProfileSyncMessagesTest, TwoPopupsWaitingAtOnceEachAnswerToTheirOwnClose)
{
    // The multi-sign-in choice waits while the incompatible notice comes;
    // the player answers them in the other order.
    EXPECT_FALSE(ProfileSync::HandleMessage(&m_multi));
    EXPECT_FALSE(ProfileSync::HandleMessage(&m_incompatible));
    ASSERT_EQ(PopupNames(),
              (std::vector<std::string>{ProfileSync::kMultiSignInPopup, ProfileSync::kIncompatiblePopup}));

    // The choice asks for its confirmation; the notice still waits.
    PressOn(0, 2);
    ASSERT_EQ(m_world.popups.size(), 3u);
    EXPECT_EQ(m_world.popups[2].name, ProfileSync::kConfirmPopup);
    EXPECT_FALSE(ProfileSync::HandleMessage(&m_incompatible));
    EXPECT_EQ(m_world.popups.size(), 3u);

    // The notice's OK acknowledges it and decides nothing of the choice.
    PressOn(1, 1);
    EXPECT_TRUE(ProfileSync::HandleMessage(&m_incompatible));
    EXPECT_TRUE(m_world.log.empty());
    // Still busy, because the confirmation at index 2 has not been answered.
    EXPECT_TRUE(ProfileSync::IsBusy());

    PressOn(2, 1);
    EXPECT_EQ(m_world.log, (std::vector<std::string>{"accept remote 20", "restart"}));
    EXPECT_TRUE(ProfileSync::HandleMessage(&m_multi));
}

TEST_F(ProfileSyncMessagesTest, ChangesetsShowTheirTextsAndSave)
{
    // Only the middle changeset has a text, so exactly one popup follows; the other two still
    // count as applied and are covered by the single save.
    m_world.changesetTexts = {"", "Gems granted", ""};
    EXPECT_TRUE(ProfileSync::HandleMessage(&m_changesets));
    ASSERT_EQ(PopupNames(), std::vector<std::string>{ProfileSync::kChangesetPopup});
    EXPECT_EQ(m_world.popups[0].body, "Gems granted");
    EXPECT_EQ(m_world.log, (std::vector<std::string>{"currency and unlocks", "save"}));

    // Not applied yet: the message stays pending, nothing else happens.
    m_world = World{};
    m_world.applyResult = 0;
    EXPECT_FALSE(ProfileSync::HandleMessage(&m_changesets));
    EXPECT_TRUE(m_world.log.empty());
    EXPECT_TRUE(m_world.popups.empty());
}

// Calls the reset callback directly while a multi-sign-in popup is open. The open choice is
// dropped without an answer, and the full stop has to come before the restart.
TEST_F(ProfileSyncMessagesTest, TheResetConfirmationStopsAllAndRestarts)
{
    EXPECT_FALSE(ProfileSync::HandleMessage(&m_multi));
    EXPECT_EQ(ProfileSync::OnResetConfirmed(nullptr, 1), 1);
    EXPECT_FALSE(ProfileSync::IsBusy());
    EXPECT_EQ(m_world.log, (std::vector<std::string>{"full stop", "restart"}));
}

} // namespace
