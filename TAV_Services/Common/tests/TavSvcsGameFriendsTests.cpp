// The friends service without a server: importing friend lists, the
// messages they post, and the friend list file.

#include "TavSvcsGameFriends.h"

#include "TavFile.h"
#include "TavSvcsCommon.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The service keeps its lists and messages in static state. The fixture sets it up and tears it
// down around each test, and the helpers below work on that state.
class FriendsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        // The common part is initialised before the friends service and deinitialised after it.
        TavSvcsCommon::Initialise(TavStringT("friends-key"), TavStringT("Tumbo"));
        ASSERT_EQ(TavSvcsGameFriends::Initialise("friends-key", "Tumbo", "1", "DOCUMENTS:Game", ""), 1);
    }
    void TearDown() override
    {
        TavSvcsGameFriends::Deinitialise();
        TavSvcsCommon::Deinitialise();
    }

    static bool Import(const std::string& text)
    {
        return TavSvcsGameFriends::ImportFriendsText(text.data(), static_cast<int32_t>(text.size()));
    }
    // Keeps the order of the list, so comparing with its result also checks where an entry was
    // placed.
    static std::vector<int64_t> Ids(int32_t state)
    {
        std::vector<int64_t> ids;
        for (const TavSvcsFriend& entry : TavSvcsGameFriends::GetList(state))
            ids.push_back(entry.profileId);
        return ids;
    }
    static void DropMessages()
    {
        // Ends only because ProcessMessage takes the message out of the queue; otherwise the same
        // first message would come back for good.
        while (TavSvcsFriendsMessage* message = TavSvcsGameFriends::GetFirstMessage())
            TavSvcsGameFriends::ProcessMessage(message);
    }

    tavtest::TempDir m_folder;
};

TEST_F(FriendsTest, EachStatusAndTargetLandsInItsList)
{
    struct Case {
        const char* status;
        const char* target;
        int32_t state; // 0: the import fails; -1: skipped
    };
    // The target matters for some states only. Pending goes to list 2 or 3 depending on it, and
    // Blocked with client is accepted but lands nowhere, while BothBlocked with client goes to
    // list 4. An unknown target or status fails the import.
    const Case cases[] = {
        {"Accepted", "", 1},           {"Pending", "friend", 2},  {"Pending", "client", 3},
        {"Blocked", "friend", 4},      {"Blocked", "client", -1}, {"BothBlocked", "client", 4},
        {"Pending", "someone", 0},     {"Friends", "friend", 0},
    };
    for (const Case& test : cases) {
        // An empty import removes the entry of the previous case, and dropping the messages clears
        // what that removal posted.
        Import("[]");
        DropMessages();
        // The blank before 42 is deliberate: the id must still be read as 42.
        const std::string element = std::string(R"([{"user":" 42","name":"Al","status":")") + test.status +
                                    R"(","target":")" + test.target + "\"}]";
        EXPECT_EQ(Import(element), test.state != 0) << test.status << " " << test.target;
        // Looks at all four lists, so an entry that also turned up in a second one would be
        // noticed. For the states 0 and -1 every list has to be empty.
        for (int32_t state = 1; state < 5; ++state)
            EXPECT_EQ(Ids(state), state == test.state ? std::vector<int64_t>{42} : std::vector<int64_t>{})
                << test.status << " " << test.target << " list " << state;
    }
}

TEST_F(FriendsTest, AFailedImportChangesNothing)
{
    ASSERT_TRUE(Import(R"([{"user":"1","name":"A","status":"Accepted","target":"friend"}])"));
    DropMessages();
    // The first entry is valid and the second is not. The valid one must not be kept either, so
    // list 1 stays as it was and no message is posted.
    EXPECT_FALSE(Import(R"([{"user":"2","name":"B","status":"Accepted","target":"friend"},
                           {"user":"3","name":"C","status":"Pending","target":"x"}])"));
    EXPECT_EQ(Ids(1), std::vector<int64_t>{1});
    EXPECT_EQ(TavSvcsGameFriends::GetFirstMessage(), nullptr);
}

TEST_F(FriendsTest, AMoveBetweenListsPostsOneMessageNamingBoth)
{
    ASSERT_TRUE(Import(R"([{"user":"5","name":"E","status":"Pending","target":"friend"},
                          {"user":"6","name":"F","status":"Accepted","target":"friend"}])"));
    DropMessages();
    // Everything already listed: nothing changes, no message.
    ASSERT_TRUE(Import(R"([{"user":"5","name":"E","status":"Pending","target":"friend"},
                          {"user":"6","name":"F","status":"Accepted","target":"friend"}])"));
    // Importing the same content again must stay silent, so the message checked next can come only
    // from the move.
    EXPECT_EQ(TavSvcsGameFriends::GetFirstMessage(), nullptr);

    ASSERT_TRUE(Import(R"([{"user":"5","name":"E","status":"Accepted","target":"friend"},
                          {"user":"6","name":"F","status":"Accepted","target":"friend"}])"));
    TavSvcsFriendsMessage* message = TavSvcsGameFriends::GetFirstMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(TavSvcsGameFriends::GetNextMessage(message), nullptr);
    EXPECT_EQ(message->type, 1);
    // The move of 5 from list 2 to list 1 touches two lists. Both are named in a single message,
    // the lower number first.
    ASSERT_EQ(message->changedCount, 2);
    EXPECT_EQ(message->changed[0], 1);
    EXPECT_EQ(message->changed[1], 2);
    // 5 stands first in the text but last in the list: an entry that moves is added at the end,
    // and 6 keeps its place.
    EXPECT_EQ(Ids(1), (std::vector<int64_t>{6, 5}));
    DropMessages();

    // A new incoming request also says so; a missing friend is removed.
    ASSERT_TRUE(Import(R"([{"user":"9","name":"I","status":"Pending","target":"client"}])"));
    message = TavSvcsGameFriends::GetFirstMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->type, 1);
    // The new request posts two messages, type 1 for the changed lists and then type 2 for the
    // request.
    ASSERT_NE(TavSvcsGameFriends::GetNextMessage(message), nullptr);
    EXPECT_EQ(TavSvcsGameFriends::GetNextMessage(message)->type, 2);
    // An import states the full set of friends, so 5 and 6, which this text does not mention, are
    // gone.
    EXPECT_TRUE(Ids(1).empty());
}

TEST_F(FriendsTest, TheListTextKeepsFullIdsAndBlocksItsReaderKeeps)
{
    // 4294967301 is 2^32 + 5 and would turn into 5 if it were cut to 32 bits. The quotes in the
    // name must come out escaped.
    ASSERT_TRUE(Import(R"([{"user":"4294967301","name":"Big \"one\"","status":"Accepted","target":"friend"},
                          {"user":"7","name":"In","status":"Pending","target":"client"},
                          {"user":"8","name":"Out","status":"Blocked","target":"friend"}])"));
    TavStringT text;
    TavSvcsGameFriends::WriteListText(text);
    // Entries are written list by list, here 1, 3 and 4. Status and target are worked out from the
    // list number, so each pair must be one that the import sorts back into the same list.
    EXPECT_STREQ(text.CStr(),
                 R"([{"user": "4294967301","name": "Big \"one\"","status": "Accepted","target": "friend" },)"
                 R"({"user": "7","name": "In","status": "Pending","target": "client" },)"
                 R"({"user": "8","name": "Out","status": "Blocked","target": "friend" } ])");
    // Read back, every entry keeps its list.
    TavSvcsGameFriends::Stop();
    // Uses the written text as an import. This fails if an escape, a blank or a status word is
    // written in a way the reader does not take.
    ASSERT_TRUE(Import(text.CStr()));
    EXPECT_EQ(Ids(1), std::vector<int64_t>{4294967301});
    EXPECT_EQ(Ids(3), std::vector<int64_t>{7});
    EXPECT_EQ(Ids(4), std::vector<int64_t>{8});
}

} // namespace
