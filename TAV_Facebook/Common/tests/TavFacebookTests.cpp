/*
 * Checks how TavFacebook requests move between idle, pending, done, failed and cancelled, with the
 * fake client m_fake in place of a real one. A test issues a request, calls Run, then supplies the
 * outcome with EmitState, Answer or Fail and reads the record's state. What m_fake noted in opens,
 * closes, graphCalls and permissionCalls shows which operations reached the client.
 */
#include "FacebookTestFixture.h"

#include <string>

using platform::social::SessionState;
namespace social = platform::social;

namespace {

// The nested type OAuthException makes FacebookBridgeResultCode return 4, whatever code the caller
// passed in; the number in the body plays no part in that choice.
const char* kExpiredToken = R"({"error":{"message":"expired","type":"OAuthException","code":190}})";

TEST_F(FacebookModuleTest, LoginIsRefusedWhileOpenOrPending)
{
    OpenSession();
    TavFacebookRequest login;
    EXPECT_FALSE(TavFacebook::RequestLogin(login));
    EXPECT_EQ(login.GetState(), TavFacebookRequest::kIdle);
    EXPECT_EQ(m_fake.opens.size(), 1u);

    // With the session closed, an open session can no longer explain the refusal, so the pending
    // state of the record itself has to cause it.
    m_fake.state = SessionState::Closed;
    TavFacebookRequest second;
    second.state = TavFacebookRequest::kPending;
    EXPECT_FALSE(TavFacebook::RequestLogin(second));
    Run();
    EXPECT_EQ(m_fake.opens.size(), 1u);
}

TEST_F(FacebookModuleTest, ARefusedTokenLogsInAgainOnlyOnce)
{
    TavFacebookRequest login;
    ASSERT_TRUE(TavFacebook::RequestLogin(login));
    Run();
    m_fake.EmitState(SessionState::Open);
    Fail(kExpiredToken, social::kCategoryAuthenticationReopenSession);
    // Code 4: the session is cleared and a new login queued behind it.
    EXPECT_EQ(login.GetState(), TavFacebookRequest::kPending);
    EXPECT_NE(Str(login.GetText()).find("OAuthException"), std::string::npos);
    ASSERT_EQ(m_fake.opens.size(), 2u);
    EXPECT_FALSE(m_fake.closes.empty());
    EXPECT_TRUE(m_fake.closes.back());

    // Refused again: the request fails instead of looping.
    m_fake.EmitState(SessionState::Open);
    Fail(kExpiredToken, social::kCategoryAuthenticationReopenSession);
    EXPECT_EQ(login.GetState(), TavFacebookRequest::kFailed);
    EXPECT_EQ(m_fake.opens.size(), 2u);

    // A new request may log in again once more, and succeed.
    login.Reset();
    // A login is refused while the session is open, so the state left by the last round has to go
    // first. The same record then gets a fresh retry, which the refusal below uses up.
    m_fake.state = SessionState::Closed;
    ASSERT_TRUE(TavFacebook::RequestLogin(login));
    Run();
    m_fake.EmitState(SessionState::Open);
    Fail(kExpiredToken, social::kCategoryAuthenticationReopenSession);
    EXPECT_EQ(login.GetState(), TavFacebookRequest::kPending);
    m_fake.EmitState(SessionState::Open);
    Answer("{\"id\":\"1\"}");
    EXPECT_EQ(login.GetState(), TavFacebookRequest::kDone);
}

TEST_F(FacebookModuleTest, LoginOutcomesByCode)
{
    struct Case {
        SessionState state;
        int32_t expected;
        bool clears;
    };
    for (const Case& c : {Case{SessionState::Closed, TavFacebookRequest::kCancelled, true},
                          Case{SessionState::ClosedLoginFailed, TavFacebookRequest::kFailed, true}}) {
        m_fake.closes.clear();
        // Starts each case from a state that permits a login, whatever the previous case emitted.
        m_fake.state = SessionState::Created;
        TavFacebookRequest login;
        ASSERT_TRUE(TavFacebook::RequestLogin(login));
        Run();
        m_fake.EmitState(c.state);
        Run();
        EXPECT_EQ(login.GetState(), c.expected);
        EXPECT_EQ(!m_fake.closes.empty(), c.clears);
    }
}

// The anniversary itself counts as a full year: 17 May 2024 gives 34 and the day before gives 33.
// 30 April and 1 June guard the order of comparison, since a day number taken without its month
// would give the wrong answer for both.
TEST(FacebookAge, WholeYearsToTheDay)
{
    struct Case {
        int32_t year, month, day;
        int32_t expected;
    };
    // Born 1990-05-17.
    const Case cases[] = {
        {2024, 5, 17, 34}, {2024, 5, 16, 33}, {2024, 4, 30, 33}, {2024, 6, 1, 34}, {2024, 12, 31, 34}, {1990, 5, 17, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TavFacebook::AgeOn(1990, 5, 17, c.year, c.month, c.day), c.expected)
            << c.year << "-" << c.month << "-" << c.day;
}

TEST_F(FacebookModuleTest, ProfileBirthdayAgeAndLocation)
{
    // Flag 1 marks the age as known and flag 2 the location, so 3 means both. Replies give the
    // date as month/day/year and the profile stores year, month, day: 05/18/1990 becomes 19900518.
    struct Case {
        const char* reply;
        const char* birthday;
        int32_t age;
        int32_t flags;
    };
    // Fixes the date the ages are worked out from: a birthday on 17 May has just been reached, one
    // on 18 May has not, hence 34 and 33.
    TavFacebook::SetToday(2024, 5, 17);
    const Case cases[] = {
        {R"({"id":"7","birthday":"05/17/1990"})", "19900517", 34, 1},
        {R"({"id":"7","birthday":"05/18/1990","location":{"name":"Oslo"}})", "19900518", 33, 3},
        // Month and day only: the age is unknown.
        {R"({"id":"7","birthday":"05/17"})", "0517", 0, 0},
        {R"({"id":"7","location":{"id":"1"}})", "", 0, 0},
        {R"({"id":"7","location":"Oslo"})", "", 0, 0},
    };
    for (const Case& c : cases) {
        LoadUser(c.reply);
        TavFacebookProfile* user = TavFacebook::GetUserProfile();
        ASSERT_NE(user, nullptr) << c.reply;
        EXPECT_EQ(Str(user->id), "7");
        EXPECT_EQ(Str(user->birthday), c.birthday) << c.reply;
        EXPECT_EQ(user->flags, c.flags) << c.reply;
        if (c.flags & 1)
        {
            EXPECT_EQ(user->age, c.age) << c.reply;
        }
        if (c.flags & 2)
        {
            EXPECT_EQ(Str(user->location), "Oslo");
        }
        // A profile request is refused while a user record exists, so the module is restarted to
        // drop it before the next reply.
        Stop();
        m_fake.state = SessionState::Created;
        Start();
    }
}

// A number for gender and a string for timezone are passed over, which leaves the empty string and
// 0; the boolean true is kept as 1.
TEST_F(FacebookModuleTest, ProfileFieldsKeepTheirValueWhenMissingOrOfAnotherType)
{
    LoadUser(R"({"id":"7","name":"Ann Lee","first_name":"Ann","timezone":"x","verified":true,"gender":5})");
    const TavFacebookProfile* user = TavFacebook::GetUserProfile();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(Str(user->name), "Ann Lee");
    EXPECT_EQ(Str(user->firstName), "Ann");
    EXPECT_EQ(Str(user->gender), "");
    EXPECT_EQ(user->timezone, 0);
    EXPECT_EQ(user->verified, 1);
    TavFacebookRequest again;
    EXPECT_FALSE(TavFacebook::RequestProfile(again)) << "the user record exists";
}

TEST_F(FacebookModuleTest, ABadProfileReplyFailsWithoutClearingTheSession)
{
    OpenSession();
    TavFacebookRequest profile;
    ASSERT_TRUE(TavFacebook::RequestProfile(profile));
    Run();
    m_fake.closes.clear();
    Answer("{\"id\":");
    EXPECT_EQ(profile.GetState(), TavFacebookRequest::kFailed);
    EXPECT_TRUE(m_fake.closes.empty());
    EXPECT_EQ(TavFacebook::GetUserProfile(), nullptr);
}

TEST_F(FacebookModuleTest, RecordsAreHiddenWhileTheSessionIsClosed)
{
    LoadUser(R"({"id":"7"})");
    TavFacebookRequest friends;
    ASSERT_TRUE(TavFacebook::RequestFriendProfiles(friends));
    Run();
    Answer(R"({"data":[{"id":"1"},{"id":"2"}]})");
    ASSERT_NE(TavFacebook::GetFriend(0), nullptr);
    m_fake.state = SessionState::Closed;
    EXPECT_EQ(TavFacebook::GetUserProfile(), nullptr);
    EXPECT_EQ(TavFacebook::GetFriend(0), nullptr);
    EXPECT_EQ(TavFacebook::FindFriend(TavStringT("1")), nullptr);
    // The records are hidden, not deleted: the count stays 2 while lookups give null.
    EXPECT_EQ(TavFacebook::GetFriendCount(), 2u);
    m_fake.state = SessionState::Open;
    EXPECT_EQ(TavFacebook::GetFriend(2), nullptr) << "past the count";
}

TEST_F(FacebookModuleTest, ARefusedRequestDoesNotBecomeTheCurrentRecord)
{
    OpenSession();
    TavFacebookRequest first;
    ASSERT_TRUE(TavFacebook::RequestUsersPermissions(first));
    Run();
    TavFacebookRequest refused;
    // Set by hand so that the request is refused; the reply must then reach first, and this record
    // must keep its state and empty text.
    refused.state = TavFacebookRequest::kPending;
    EXPECT_FALSE(TavFacebook::RequestUsersPermissions(refused));
    Answer(R"({"data":[{"permission":"email","status":"granted"}]})");
    EXPECT_EQ(first.GetState(), TavFacebookRequest::kDone);
    EXPECT_EQ(refused.GetState(), TavFacebookRequest::kPending);
    EXPECT_TRUE(refused.GetText().IsEmpty());
}

TEST_F(FacebookModuleTest, ARecordDestroyedWhilePendingIsNotWritten)
{
    OpenSession();
    {
        // The record dies at the end of this scope with its reply still outstanding, so the answer
        // below has no record to land in.
        TavFacebookRequest scores;
        ASSERT_TRUE(TavFacebook::RequestScores(scores));
        Run();
    }
    Answer(R"({"data":[]})"); // ASan reports a write into the freed record
    SUCCEED();
}

TEST_F(FacebookModuleTest, OperationsNeedAnOpenSession)
{
    // No session has been opened here. Refusal must leave the record idle and, even after Run,
    // nothing may have reached the client.
    TavFacebookRequest request;
    TavStringT publish("publish_actions");
    const TavStringT* list[] = {&publish};
    EXPECT_FALSE(TavFacebook::RequestNewPermissions(request, list, 1, TavStringT("friends")));
    EXPECT_FALSE(TavFacebook::RequestFriendProfiles(request));
    EXPECT_FALSE(TavFacebook::RequestPostScore(request, 3));
    EXPECT_EQ(request.GetState(), TavFacebookRequest::kIdle);
    Run();
    EXPECT_TRUE(m_fake.graphCalls.empty());
    EXPECT_TRUE(m_fake.permissionCalls.empty());
}

} // namespace
