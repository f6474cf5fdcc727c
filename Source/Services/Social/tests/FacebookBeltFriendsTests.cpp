// The belt friends: levels from scores, the limits of a scores reply, the
// file "DOCUMENTS:beltfr.dat", picture freshness and the screen's slots.

#include "SocialTestKit.h"

#include "Progression.h"
#include "TavDictionary.h"
#include "TavFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using socialtest::F;

// Sends made-up scores replies and hand-written files through the belt friends code and checks the
// list, the saved file, the belt slots and the picture queue. SetUp opens a session for player
// "1000" with ten levels. A test first makes ids known with AddFriend, then builds entries with
// Entry and hands them over with Reply, which runs the service's reader directly, without a frame
// or an engine request. FileText and WriteFile go round the service to the file itself.
class BeltFriendsTest : public socialtest::SocialFixture {
protected:
    void SetUp() override
    {
        SocialFixture::SetUp();
        Progression::SetLevelTable({10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
        F().sessionOpen = true;
        F().user = std::make_unique<TavFacebookProfile>();
        F().user->id.AssignCString("1000");
    }
    static void AddFriend(const std::string& id)
    {
        F().friends.push_back(std::make_unique<TavFacebookProfile>());
        F().friends.back()->id.AssignCString(id.c_str());
    }
    // The score is pasted in unquoted, so "4" becomes a JSON number.
    static std::string Entry(const std::string& id, const std::string& score,
                             const std::string& nameSpace = "bumblotumbo")
    {
        return R"({"application":{"namespace":")" + nameSpace + R"("},"user":{"id":")" + id + R"("},"score":)" +
               score + "}";
    }
    // Entries are joined in the given order, which the limit tests rely on; an empty list gives
    // {"data":[]}.
    static void Reply(const std::vector<std::string>& entries)
    {
        std::string text = R"({"data":[)";
        for (size_t i = 0; i < entries.size(); ++i)
            text += (i ? "," : "") + entries[i];
        text += "]}";
        Facebook::GetScoresSucceeded(text.c_str(), text.size());
    }
    // A missing file reads as empty text, so a search in it finds nothing.
    std::string FileText() const
    {
        std::ifstream file(m_documents.Path() / "beltfr.dat", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    void WriteFile(const std::string& text) const
    {
        std::ofstream(m_documents.Path() / "beltfr.dat", std::ios::binary) << text;
    }
    static std::vector<int32_t> Levels()
    {
        std::vector<int32_t> levels;
        for (const BeltFriend& f : Facebook::GetBeltFriends())
            levels.push_back(f.level);
        return levels;
    }
};

TEST_F(BeltFriendsTest, ScoresClampToTheBelts)
{
    const struct {
        int64_t score;
        // INT64_MAX shows that the clamp works on 64 bits: cut to 32 bits first it would be -1 and
        // give level 1 instead of 10.
        int32_t level;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {7, 7}, {10, 10}, {11, 10}, {INT64_MAX, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(Facebook::ClampLevel(c.score), c.level) << c.score;
}

TEST_F(BeltFriendsTest, TwentyFiveValidFriendsKeepTwentyAndSaveThem)
{
    std::vector<std::string> entries;
    for (int i = 0; i < 25; ++i) {
        AddFriend(std::to_string(2000 + i));
        // The scores spread 25 friends over ten levels, at most three on each, so the limit per
        // level plays no part and only the total of 20 drops anyone.
        entries.push_back(Entry(std::to_string(2000 + i), std::to_string(1 + i % 10)));
    }
    Reply(entries);
    EXPECT_EQ(Facebook::GetBeltFriends().size(), 20u);
    std::vector<BeltFriend> read;
    TavDictionary file;
    ASSERT_EQ(file.Load(Facebook::kBeltFriendsFile, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    ASSERT_TRUE(Facebook::ReadBeltFriends(file.GetRoot(), "beltfriends", read));
    EXPECT_EQ(read.size(), 20u);
    // The first twenty of the reply are kept, ids 2000 to 2019, not the best scores.
    EXPECT_EQ(read.back().id, "2019");
}

TEST_F(BeltFriendsTest, TheSeventhAtOneLevelIsDroppedAndOthersAreSkipped)
{
    std::vector<std::string> entries;
    for (int i = 0; i < 7; ++i) {
        AddFriend(std::to_string(3000 + i));
        entries.push_back(Entry(std::to_string(3000 + i), "4"));
    }
    // This one follows the dropped seventh, so it shows that a full level does not end the
    // reading.
    AddFriend("3100");
    entries.push_back(Entry("3100", "5"));
    // Another game, the player, a stranger, no score, an id that is not
    // digits: none is a belt friend.
    AddFriend("3200");
    // "3200" is a known friend with a valid score; the other game's namespace alone keeps it out.
    // Its second entry below has the right namespace but no score.
    entries.push_back(Entry("3200", "6", "othergame"));
    entries.push_back(Entry("1000", "6"));
    entries.push_back(Entry("9999", "6"));
    entries.push_back(R"({"application":{"namespace":"bumblotumbo"},"user":{"id":"3200"}})");
    // Made a friend on purpose, so that nothing but the digits rule can refuse it.
    AddFriend("../../x");
    entries.push_back(Entry("../../x", "6"));
    Reply(entries);
    EXPECT_EQ(Levels(), (std::vector<int32_t>{4, 4, 4, 4, 4, 4, 5}));
    EXPECT_EQ(Facebook::GetFriendCountAtBelt(4), 6);
    EXPECT_EQ(Facebook::GetFriendCountAtBelt(5), 1);
    EXPECT_EQ(Facebook::GetFriendCountAtBelt(6), 0);
}

TEST_F(BeltFriendsTest, AReplyWithoutAValidFriendSavesTheEmptyList)
{
    AddFriend("2001");
    Reply({Entry("2001", "3")});
    ASSERT_NE(FileText().find("2001"), std::string::npos);
    Reply({Entry("2001", "3", "othergame")});
    EXPECT_TRUE(Facebook::GetBeltFriends().empty());
    EXPECT_EQ(FileText().find("2001"), std::string::npos);
    // Loading again shows that the empty list really was written, not just cleared in memory.
    Facebook::LoadBeltFriends();
    EXPECT_TRUE(Facebook::GetBeltFriends().empty());
}

TEST_F(BeltFriendsTest, TheFileHoldsTheStampThenTheFriendsInOrder)
{
    // This stamp does not fit in 32 bits, so it also checks that stamps are written at full width.
    Facebook::SetTimestamp(F().user.get(), 1234567890123);
    AddFriend("2001");
    Facebook::SetTimestamp(F().friends.back().get(), 77);
    Reply({Entry("2001", "3")});
    const std::string text = FileText();
    const size_t stamp = text.find("\"tstamp\"");
    const size_t list = text.find("\"beltfriends\"");
    ASSERT_NE(stamp, std::string::npos);
    ASSERT_NE(list, std::string::npos);
    EXPECT_LT(stamp, list);
    EXPECT_NE(text.find("1234567890123"), std::string::npos);
    // Searching from the list onwards skips the file's own "tstamp", which has the same name as
    // the friend's.
    const size_t id = text.find("\"id\"", list);
    const size_t score = text.find("\"score\"", list);
    const size_t friendStamp = text.find("\"tstamp\"", list);
    EXPECT_LT(id, score);
    EXPECT_LT(score, friendStamp);
    EXPECT_NE(text.find("77", friendStamp), std::string::npos);
}

TEST_F(BeltFriendsTest, ReadingKeepsTwentyDigitIdsAndTakesFloatsAndMissingMembers)
{
    // None of these ids is added as a friend: reading the file does not need the friend list. The
    // file holds 34 entries; "../evil" is refused, and the first 20 of the other 33 are kept.
    std::string text = R"({"tstamp":55.9,"beltfriends":[{"id":"../evil","score":3},{"id":"4001","score":2.7},)"
                       R"({"id":"4002","score":"x"},{"id":"4003"})";
    for (int i = 0; i < 30; ++i)
        text += R"(,{"id":")" + std::to_string(5000 + i) + R"(","score":1,"tstamp":9})";
    text += "]}";
    WriteFile(text);
    Facebook::LoadBeltFriends();
    const std::vector<BeltFriend>& list = Facebook::GetBeltFriends();
    ASSERT_EQ(list.size(), 20u);
    // With the first entry refused, indexes 0 to 2 are "4001" to "4003" and index 3 is "5000". The
    // score 2.7 is cut to 2, and a score that is a string reads as 0, which still gives level 1.
    EXPECT_EQ(list[0].id, "4001");
    EXPECT_EQ(list[0].score, 2);
    EXPECT_EQ(list[1].score, 0);
    EXPECT_EQ(list[1].level, 1);
    EXPECT_EQ(list[2].timeStamp, 0);
    EXPECT_EQ(list[3].timeStamp, 9);
    EXPECT_EQ(Facebook::GetTimestamp(F().user.get()), 55);
    // A file that does not parse changes nothing.
    WriteFile("{\"beltfriends\":[");
    Facebook::LoadBeltFriends();
    EXPECT_EQ(Facebook::GetBeltFriends().size(), 20u);
}

TEST_F(BeltFriendsTest, SlotsComeFromTheWholeList)
{
    // Level 4 stands at indexes 2, 6 and 11. Slots count from one over the whole list, hence 3, 7
    // and 12.
    const char* levels[] = {"1", "1", "4", "2", "2", "2", "4", "3", "3", "3", "3", "4"};
    std::vector<std::string> entries;
    for (int i = 0; i < 12; ++i) {
        AddFriend(std::to_string(6000 + i));
        entries.push_back(Entry(std::to_string(6000 + i), levels[i]));
    }
    Reply(entries);
    std::vector<int32_t> slots;
    Facebook::GetFriendsAtBelt(slots, 4);
    EXPECT_EQ(slots, (std::vector<int32_t>{3, 7, 12}));
}

TEST_F(BeltFriendsTest, APictureExactly48HoursOldIsFreshOneSecondMoreIsRefreshed)
{
    AddFriend("7001");
    Reply({Entry("7001", "2")});
    TavFacebookProfile& profile = *F().friends.back();
    TavStringT cache;
    ASSERT_TRUE(profile.GetCachePath(kTavFacebookPicture64, cache));
    // The picture is put in the cache beforehand, so that its age is all that differs between the
    // cases.
    TavFile::CreateDirectory("CACHE:Facebook/");
    const char bytes[] = "picture";
    ASSERT_EQ(TavFile::Save(cache.CStr(), bytes, 7), 1);
    const struct {
        int64_t age;
        // 48 hours are 172800 seconds. A stamp 50 seconds in the future, age -50, counts as fresh
        // as well.
        int32_t queued;
    } cases[] = {{172800, 0}, {172801, 1}, {-50, 0}};
    for (const auto& c : cases) {
        F().wall = 1000000;
        Facebook::SetTimestamp(&profile, F().wall - c.age);
        std::vector<int32_t> slots;
        Facebook::GetFriendsAtBelt(slots, 2);
        EXPECT_EQ(Facebook::GetPictureQueueCount(), c.queued) << c.age;
        // Empties the queue, so that the picture queued by the second case is not counted in the
        // third.
        Facebook::UpdatePictureQueue();
    }
}

} // namespace
