/*
 * Checks how Graph replies become record states, friend lists and follow-up requests, and which
 * calls the module sends for given arguments. Tests open a session, directly or through LoadUser,
 * start a request with a record, run the queue and look at the call the scripted client caught.
 * They then supply the reply and read the record or the list. The friend list belongs to the
 * module rather than to a record, so successive replies within a test build on each other.
 */
#include "FacebookTestFixture.h"

#include "TavDictionary.h"

#include <string>
#include <vector>

namespace social = platform::social;

namespace {

// Keeps the order of sending, so one comparison covers the order and shows that optional
// parameters were left out.
std::vector<std::string> Names(const social::Parameters& parameters)
{
    std::vector<std::string> names;
    for (const social::Parameter& parameter : parameters)
        names.push_back(parameter.name);
    return names;
}

class FacebookGraphTest : public FacebookModuleTest {
protected:
    // Resets the record so that a test can load several lists through it, and leaves the final
    // state to the caller because some replies are meant to fail.
    void LoadFriends(const std::string& reply, TavFacebookRequest& request)
    {
        request.Reset();
        ASSERT_TRUE(TavFacebook::RequestFriendProfiles(request));
        Run();
        ASSERT_EQ(m_fake.graphCalls.back().path, "me/friends?fields=devices,name");
        Answer(reply);
    }
};

TEST_F(FacebookGraphTest, DevicesByOperatingSystemIgnoringCase)
{
    OpenSession();
    TavFacebookRequest friends;
    LoadFriends(R"({"data":[{"id":"1","name":"A","devices":[{"os":"iOS"},{"os":"Android"}]},
                             {"id":"2","devices":[{"os":"IOS"}]},{"id":"3","devices":[{"os":"ANDROID"},{"hardware":"x"}]},
                             {"id":"4","devices":[{"os":"iOS7"}]},{"id":"5","devices":"iOS"}]})",
                friends);
    EXPECT_EQ(friends.GetState(), TavFacebookRequest::kDone);
    ASSERT_EQ(TavFacebook::GetFriendCount(), 5u);
    // iOS is 1 and Android 2: both give 3, IOS gives 1, and ANDROID gives 2 despite a second entry
    // without os. The name must match whole, so iOS7 gives 0, as does a string in place of the
    // device list.
    const int32_t expected[] = {3, 1, 2, 0, 0};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(TavFacebook::GetFriend(i)->devices, expected[i]) << i;
    EXPECT_EQ(Str(TavFacebook::GetFriend(0)->name), "A");
}

TEST_F(FacebookGraphTest, TheListIsRebuiltWhenTheIdsDifferAndKeepsUserDataById)
{
    OpenSession();
    TavFacebookRequest friends;
    LoadFriends(R"({"data":[{"id":"1"},{"id":"2"}]})", friends);
    int keep = 0;
    TavFacebook::FindFriend(TavStringT("1"))->userData = &keep;
    // The address tells later whether the array was kept or built anew.
    TavFacebookProfile* before = TavFacebook::GetFriend(0);

    // The same ids: the loaded entries stay.
    LoadFriends(R"({"data":[{"id":"1","name":"renamed"},{"id":"2"}]})", friends);
    EXPECT_EQ(friends.GetState(), TavFacebookRequest::kDone);
    EXPECT_EQ(TavFacebook::GetFriend(0), before);
    // With unchanged ids the reply succeeds but is not copied, so the new name does not arrive.
    EXPECT_EQ(Str(TavFacebook::GetFriend(0)->name), "");

    // The same count with other people: rebuilt.
    LoadFriends(R"({"data":[{"id":"3"},{"id":"1"}]})", friends);
    ASSERT_EQ(TavFacebook::GetFriendCount(), 2u);
    // Friend 1 moves from index 0 to 1 and takes its userData along, the new friend 3 starts with
    // null, and friend 2 is gone.
    EXPECT_EQ(Str(TavFacebook::GetFriend(0)->id), "3");
    EXPECT_EQ(TavFacebook::GetFriend(0)->userData, nullptr);
    EXPECT_EQ(TavFacebook::FindFriend(TavStringT("1"))->userData, &keep);
    EXPECT_EQ(TavFacebook::FindFriend(TavStringT("2")), nullptr);

    // A reply that does not parse or has no list keeps the list.
    for (const char* bad : {"{\"data\":[{", "{\"summary\":{}}"}) {
        LoadFriends(bad, friends);
        EXPECT_EQ(friends.GetState(), TavFacebookRequest::kFailed) << bad;
        // The two friends of the last good reply remain.
        EXPECT_EQ(TavFacebook::GetFriendCount(), 2u) << bad;
    }
    // None: emptied.
    LoadFriends(R"({"data":[]})", friends);
    // An empty list is a valid answer, unlike a missing one, and index 0 is then out of range and
    // gives null.
    EXPECT_EQ(TavFacebook::GetFriendCount(), 0u);
    EXPECT_EQ(TavFacebook::GetFriend(0), nullptr);
}

TEST_F(FacebookGraphTest, AFriendNamedErrorLeavesAGoodReplyGood)
{
    OpenSession();
    TavFacebookRequest friends;
    // Both names would upset a plain text search for an error; only a key at the root of the reply
    // counts.
    LoadFriends(R"({"data":[{"id":"1","name":"error"},{"id":"2","name":"\"OAuthException\""}]})", friends);
    EXPECT_EQ(friends.GetState(), TavFacebookRequest::kDone);
    EXPECT_EQ(TavFacebook::GetFriendCount(), 2u);
    // A reply whose root holds "error" fails.
    LoadFriends(R"({"error":{"message":"x"},"data":[{"id":"1"}]})", friends);
    // The error wins even though the same reply holds a usable list.
    EXPECT_EQ(friends.GetState(), TavFacebookRequest::kFailed);
}

// Walks three pages by their next links, then searches again with the same record.
TEST_F(FacebookGraphTest, LikesSearchFollowsPagesToThePage)
{
    OpenSession();
    TavFacebookResultRequest likes;
    ASSERT_TRUE(TavFacebook::RequestGetUserLikesFacebookID(likes, TavStringT("99"), nullptr));
    Run();
    ASSERT_EQ(m_fake.graphCalls.size(), 1u);
    EXPECT_EQ(m_fake.graphCalls[0].path, "/me/likes/");
    EXPECT_TRUE(m_fake.graphCalls[0].parameters.empty());
    // Only the offset is taken from the link: the next call goes out with offset 50 and the search
    // stays pending.
    Answer(R"({"data":[{"id":"5"}],"paging":{"next":"https://g/me/likes?limit=25&offset=50&access_token=abc"}})");
    EXPECT_EQ(likes.GetState(), TavFacebookRequest::kPending);
    ASSERT_EQ(m_fake.graphCalls.size(), 1u);
    const social::Parameter* offset = social::FindParameter(m_fake.graphCalls[0].parameters, "offset");
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->text, "50");
    Answer(R"({"data":[{"id":"6"}],"paging":{"next":"https://g/me/likes?limit=25&offset=75"}})");
    ASSERT_EQ(m_fake.graphCalls.size(), 1u);
    EXPECT_EQ(social::FindParameter(m_fake.graphCalls[0].parameters, "offset")->text, "75");
    // Holds the wanted id and a next link as well; the match must end the search without another
    // request.
    const std::string third = R"({"data":[{"id":"7"},{"id":"99"}],"paging":{"next":"https://g/me/likes?offset=100"}})";
    Answer(third);
    EXPECT_EQ(likes.GetState(), TavFacebookRequest::kDone);
    EXPECT_EQ(likes.GetResultFlag(), 1);
    // The text is the whole reply of the page with the match, not of the pages before it.
    EXPECT_EQ(Str(likes.GetText()), third);
    EXPECT_TRUE(m_fake.graphCalls.empty());

    // Reset keeps the flag; the next search clears it on its first page.
    likes.Reset();
    EXPECT_EQ(likes.GetResultFlag(), 1);
    ASSERT_TRUE(TavFacebook::RequestGetUserLikesFacebookID(likes, TavStringT("99"), nullptr));
    Run();
    // A next link without an offset leads nowhere, so the search ends as done with the flag at 0.
    Answer(R"({"data":[{"id":"5"}],"paging":{"next":"https://g/me/likes?limit=25"}})");
    EXPECT_EQ(likes.GetState(), TavFacebookRequest::kDone);
    EXPECT_EQ(likes.GetResultFlag(), 0);
}

TEST_F(FacebookGraphTest, LikesSearchEndsOnAHostileEndlessNextLink)
{
    OpenSession();
    TavFacebookResultRequest likes;
    ASSERT_TRUE(TavFacebook::RequestGetUserLikesFacebookID(likes, TavStringT("99"), nullptr));
    Run();
    int pages = 0;
    // The bound makes a search without an end fail the test instead of hanging it.
    while (!m_fake.graphCalls.empty() && pages < 1000) {
        Answer(R"({"data":[],"paging":{"next":"https://g/me/likes?offset=25"}})");
        ++pages;
    }
    // The module gives up after kMaxLikesPages, which is 200, and reports done and not found
    // rather than failed.
    EXPECT_LT(pages, 1000);
    EXPECT_EQ(likes.GetState(), TavFacebookRequest::kDone);
    EXPECT_EQ(likes.GetResultFlag(), 0);
}

TEST_F(FacebookGraphTest, PhotoExtensionsAndIds)
{
    // The id becomes the first part of the upload path, 7/photos.
    LoadUser(R"({"id":"7"})");
    struct Case {
        const char* path;
        bool accepted;
    };
    // Only the part after the last dot counts, in any case, so a.jpeg.txt is refused. None of
    // these files exists: acceptance here rests on the name alone.
    const Case cases[] = {{"DOCUMENTS:a.jpeg", true}, {"DOCUMENTS:a.JPEG", true}, {"DOCUMENTS:a.Png", true},
                          {"DOCUMENTS:a.exe", false}, {"DOCUMENTS:noext", false}, {"DOCUMENTS:a.", false},
                          {"DOCUMENTS:a.jpeg.txt", false}};
    for (const Case& c : cases) {
        // Calls of earlier cases are not answered, so they are dropped to keep the count per case.
        m_fake.graphCalls.clear();
        TavFacebookRequest photo;
        EXPECT_EQ(TavFacebook::RequestPublishImage(photo, c.path, TavStringT("hi")), c.accepted) << c.path;
        Run();
        EXPECT_EQ(m_fake.graphCalls.size(), c.accepted ? 1u : 0u) << c.path;
        if (c.accepted) {
            EXPECT_EQ(m_fake.graphCalls[0].path, "7/photos");
            EXPECT_EQ(m_fake.graphCalls[0].method, "POST");
            EXPECT_EQ(Names(m_fake.graphCalls[0].parameters), (std::vector<std::string>{"source", "message"}));
        }
    }
}

TEST_F(FacebookGraphTest, AUserIdThatIsNotDigitsNeverBecomesAPath)
{
    // The profile itself loads; the id is refused only where it would become part of a path.
    LoadUser(R"({"id":"../7"})");
    TavFacebookRequest photo;
    EXPECT_FALSE(TavFacebook::RequestPublishImage(photo, "DOCUMENTS:a.png", TavStringT("hi")));
    TavStringT path;
    EXPECT_FALSE(TavFacebookProfile::GetCachePath(TavStringT("../x"), 4, path));
    // A refused id leaves the output empty, so no half-built path can be used.
    EXPECT_TRUE(path.IsEmpty());
}

TEST_F(FacebookGraphTest, WallPostParametersInOrder)
{
    LoadUser(R"({"id":"7"})");
    TavFacebookRequest wall;
    const TavStringT link("https://example.com");
    const TavStringT actions("[]");
    // The two null arguments must leave no trace, not even an empty parameter, while the others
    // keep their order.
    ASSERT_TRUE(TavFacebook::RequestPostToUserWall(wall, TavStringT("n"), TavStringT("c"), TavStringT("d"), &link,
                                                   nullptr, nullptr, &actions, 1));
    Run();
    ASSERT_EQ(m_fake.dialogs.size(), 1u);
    EXPECT_EQ(m_fake.dialogs[0].kind, "feed");
    EXPECT_EQ(Names(m_fake.dialogs[0].parameters),
              (std::vector<std::string>{"name", "caption", "description", "link", "actions"}));
    m_fake.dialogs[0].handler(social::DialogResult::Completed, nullptr);
    // The dialog's handler settles the record directly, without another run of the queue.
    EXPECT_EQ(wall.GetState(), TavFacebookRequest::kDone);
}

TEST_F(FacebookGraphTest, ScoresAndInvites)
{
    OpenSession();
    TavFacebookRequest post;
    ASSERT_TRUE(TavFacebook::RequestPostScore(post, -5));
    Run();
    ASSERT_EQ(m_fake.graphCalls.size(), 1u);
    EXPECT_EQ(m_fake.graphCalls[0].path, "/me/scores");
    // A negative score goes out as plain decimal text.
    EXPECT_EQ(social::FindParameter(m_fake.graphCalls[0].parameters, "score")->text, "-5");
    Answer("true");
    EXPECT_EQ(post.GetState(), TavFacebookRequest::kDone);

    TavFacebookRequest scores;
    ASSERT_TRUE(TavFacebook::RequestScores(scores));
    Run();
    // The path starts with the application id given to Initialise in Start. The index is 0 again
    // because Answer removed the score post.
    EXPECT_EQ(m_fake.graphCalls[0].path, "/4455/scores");
    Fail(R"({"error":{"message":"no","type":"OAuthException","code":10}})", social::kCategoryPermissions);
    EXPECT_EQ(scores.GetState(), TavFacebookRequest::kFailed);
    // The numeric category reaches the record's text as a word.
    EXPECT_NE(Str(scores.GetText()).find("\"fberrorCategory\":\"permissions\""), std::string::npos);

    TavDictionary parameters;
    parameters.AddStringUtf8(nullptr, "to", "12");
    // Only string entries are passed on, so this one is missing from the names checked below.
    parameters.AddInt(nullptr, "skipped", 3);
    parameters.AddStringUtf8(nullptr, "data", "x");
    TavFacebookRequest invite;
    ASSERT_TRUE(TavFacebook::RequestPostInvite(invite, TavStringT("Play"), TavStringT(""), &parameters));
    Run();
    ASSERT_EQ(m_fake.dialogs.size(), 1u);
    EXPECT_EQ(m_fake.dialogs[0].kind, "requests");
    EXPECT_EQ(m_fake.dialogs[0].message, "Play");
    EXPECT_EQ(Names(m_fake.dialogs[0].parameters), (std::vector<std::string>{"to", "data"}));
    m_fake.dialogs[0].handler(social::DialogResult::NotCompleted, nullptr);
    // A dialog closed without completing and without an error counts as cancelled, not as failed.
    EXPECT_EQ(invite.GetState(), TavFacebookRequest::kCancelled);
}

} // namespace
