/*
 * Drives the bridge against a fake client, with the main queue pumped by hand so that each
 * asynchronous step happens at a chosen point. A test queues a call, lets RunPending carry it to
 * the fake, answers the request the fake recorded through its handler, and then looks at what the
 * completion noted down. The fixture's SetUp leaves the bridge's start queued but not run, so a
 * test can choose the session state the start will meet. Tests that need a working session go
 * through OpenSession first. Outcomes gather in one global list, which tests with several rounds
 * empty themselves.
 */
#include "FacebookBridge.h"

#include "FakeSocialClients.h"
#include "MainQueue.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <tuple>
#include <fstream>
#include <string>
#include <vector>

using platform::shell::MainQueue;
namespace social = platform::social;

namespace {

struct Completed {
    int32_t code;
    std::string text;
};
// Global because a completion is a bare function pointer and cannot capture the fixture. SetUp
// empties it, so anything a test's TearDown still completes does not reach the next test.
std::vector<Completed> g_completed;

// Takes a copy of the text, since the reply is gone once the completion returns. The call pointer
// is ignored, so tests with several records tell them apart by count and code alone.
void Record(int32_t code, const void*, const TavStringT& text)
{
    g_completed.push_back(Completed{code, std::string(text.CStr(), text.GetLength())});
}

// Builds the array with new[] because the record that receives it frees it with delete[]. The
// length is not carried along: the caller must set parameterCount to the number of entries itself.
TavFacebookParameter* MakeParameters(std::initializer_list<std::tuple<const char*, std::string, int32_t>> entries)
{
    auto* parameters = new TavFacebookParameter[entries.size()];
    size_t i = 0;
    for (const auto& [name, value, kind] : entries) {
        parameters[i].name.AssignCString(name);
        parameters[i].value.AssignCString(value.c_str());
        parameters[i].kind = kind;
        ++i;
    }
    return parameters;
}

class FacebookBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_completed.clear();
        // The queue is shared by the whole process, so work left by an earlier test must go before
        // this one queues its start.
        MainQueue::Clear();
        std::filesystem::create_directories(m_temp.Path() / "docs");
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::SetDocumentsDirectory((m_temp.Path() / "docs").c_str());
        TavFile::InitialiseFileSystem();
        FacebookBridgeSetClient(&m_fake);
        const char* permissions[] = {"email", "user_likes"};
        // Only queues the start. The permissions array is local to SetUp, while the start runs
        // later from the test body; the login test checks that both names still arrive.
        FacebookBridgeInitialise("123", permissions, 2);
    }

    void TearDown() override
    {
        // The order matters: the shutdown and whatever is still queued must run while the fake is
        // alive, and the bridge must then let go of its pointer, because the fake is a member and
        // dies with the fixture.
        FacebookBridgeShutdown();
        MainQueue::RunPending();
        FacebookBridgeSetClient(nullptr);
        TavFile::ShutdownFileSystem();
    }

    // Runs the queued start and opens the session as a finished login would.
    void OpenSession()
    {
        MainQueue::RunPending();
        // No completion is set, so this login leaves nothing in g_completed and tests can count
        // their own outcomes from zero.
        auto* login = new TavFacebookDialogCall;
        FacebookBridgeLogin(login);
        MainQueue::RunPending();
        // Open alone is not enough: it makes the bridge request "me", and the session reads as
        // open once the handler below has answered that request.
        m_fake.EmitState(social::SessionState::Open);
        m_fake.graphCalls.back().handler("{\"id\":\"1\"}", nullptr);
        // Drops the "me" request so that a test finds its own request at index 0.
        m_fake.graphCalls.clear();
    }

    // Writes into the directory that SetUp registers for documents, so the file can be named to
    // the bridge as "DOCUMENTS:" plus its name.
    void WriteDoc(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(m_temp.Path() / "docs" / name, std::ios::binary);
        out << bytes;
    }

    tavtest::TempDir m_temp;
    social::FakeFacebookClient m_fake;
};

// Checks the choice of code without a client or a queue. `given` is the code the bridge would
// report if the text said nothing about an error.
TEST(FacebookBridgeCodes, ReadFromTheParsedReply)
{
    struct Case {
        const char* text;
        int32_t given;
        int32_t expected;
    };
    // The error's fields count both at the root and inside an "error" member. With "error":null
    // the result is 1, so the member's presence decides and not its value. An array root, text
    // that is not JSON and a truncated object all leave `given` as it was, and so does empty text,
    // where 3 stays 3.
    const Case cases[] = {
        // An OAuth error of the permissions category is a missing permission.
        {R"({"type":"OAuthException","code":10,"fberrorCategory":"permissions"})", 2, 5},
        {R"({"type":"OAuthException","code":190,"fberrorCategory":"authentication_reopen_session"})", 2, 4},
        {R"({"error":{"type":"OAuthException","code":190}})", 0, 4},
        {R"({"error":{"message":"bad"},"data":[]})", 0, 1},
        {R"({"error":null})", 0, 1},
        // Names and values that merely hold the words leave a good reply good.
        {R"({"data":[{"name":"error","id":"1"},{"name":"\"OAuthException\""}]})", 0, 0},
        {R"({"data":[{"category":"permissions","name":"\"permissions\""}]})", 0, 0},
        {R"(["error","OAuthException"])", 0, 0},
        {R"({"fberrorCategory":"server","message":"\"error\""})", 2, 2},
        {"not json \"error\"", 0, 0},
        {"", 3, 3},
        {R"({"truncated":"error)", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FacebookBridgeResultCode(c.given, c.text, std::strlen(c.text)), c.expected) << c.text;
}

TEST(FacebookBridgeCodes, AudienceNamesIgnoreCase)
{
    // "only me" with a space is not a known name, so it falls to 30 like the empty and the null
    // name.
    const std::pair<const char*, int32_t> cases[] = {
        {"only_me", 10}, {"ONLY_ME", 10}, {"Only_Me", 10}, {"none", 0}, {"Friends", 20},
        {"everyone", 30}, {"", 30}, {"only me", 30}, {nullptr, 30},
    };
    for (const auto& [name, value] : cases)
        EXPECT_EQ(FacebookBridgeAudience(name), value) << (name ? name : "(null)");
}

TEST_F(FacebookBridgeTest, SessionReadsClosedBeforeTheStartAndDuringALoginUntilMeAnswered)
{
    // Set before the queued start runs, so the start meets a session that is already open; no "me"
    // request has to be answered for it to read as open.
    m_fake.state = social::SessionState::Open;
    EXPECT_FALSE(FacebookBridgeIsSessionOpen()); // the start is only queued
    MainQueue::RunPending();
    EXPECT_TRUE(FacebookBridgeIsSessionOpen());

    // Puts the fake back to a session not yet opened, so that the login has to open one.
    m_fake.state = social::SessionState::Created;
    auto* login = new TavFacebookDialogCall;
    login->completion = Record;
    FacebookBridgeLogin(login);
    MainQueue::RunPending();
    ASSERT_EQ(m_fake.opens.size(), 1u);
    // A login may show its interface, unlike the silent open at the start, which passes false
    // here.
    EXPECT_TRUE(m_fake.opens[0].allowLoginInterface);
    EXPECT_EQ(m_fake.opens[0].permissions, (std::vector<std::string>{"email", "user_likes"}));
    m_fake.EmitState(social::SessionState::Open);
    EXPECT_FALSE(FacebookBridgeIsSessionOpen()) << "open, but \"me\" has not answered";
    ASSERT_EQ(m_fake.graphCalls.size(), 1u);
    EXPECT_EQ(m_fake.graphCalls[0].path, "me");
    // The login stays pending between the session opening and the "me" reply. Completing it
    // earlier would tell the game it is signed in while FacebookBridgeIsSessionOpen still says
    // false.
    EXPECT_TRUE(g_completed.empty());
    m_fake.graphCalls[0].handler("{\"id\":\"7\"}", nullptr);
    EXPECT_TRUE(FacebookBridgeIsSessionOpen());
    ASSERT_EQ(g_completed.size(), 1u);
    EXPECT_EQ(g_completed[0].code, 0);
    // The "me" reply is consumed by the bridge and not passed on to the login's completion.
    EXPECT_EQ(g_completed[0].text, "");

    // Later changes of the session complete nothing more.
    m_fake.EmitState(social::SessionState::Closed);
    EXPECT_EQ(g_completed.size(), 1u);
}

TEST_F(FacebookBridgeTest, LoginOutcomes)
{
    MainQueue::RunPending();
    struct Case {
        const char* name;
        social::SessionState state;
        bool offline;
        int32_t code;
    };
    // The two ClosedLoginFailed rows share state and code; they differ in whether an error comes
    // with the state, and with it whether there is a text to describe it.
    const Case cases[] = {
        {"closed during the login", social::SessionState::Closed, false, 3},
        {"login failed", social::SessionState::ClosedLoginFailed, false, 2},
        {"offline", social::SessionState::ClosedLoginFailed, true, 2},
        // A first outcome that is neither open nor closed ends the call.
        {"token loaded", social::SessionState::TokenLoaded, false, 2},
    };
    for (const Case& c : cases) {
        // The rounds share one bridge and one fake, so the results, the recorded closes and the
        // state are reset; without Created a later login would meet the state left by the round
        // before.
        g_completed.clear();
        m_fake.closes.clear();
        m_fake.state = social::SessionState::Created;
        auto* login = new TavFacebookDialogCall;
        login->completion = Record;
        FacebookBridgeLogin(login);
        MainQueue::RunPending();
        // Filled in each round but handed over only in the offline one.
        social::Error error;
        error.loginFailureReason = "offline";
        error.networkError = true;
        m_fake.EmitState(c.state, c.offline ? &error : nullptr);
        ASSERT_EQ(g_completed.size(), 1u) << c.name;
        EXPECT_EQ(g_completed[0].code, c.code) << c.name;
        if (c.offline)
        {
            EXPECT_NE(g_completed[0].text.find("\"loginFailureReason\":\"offline\""), std::string::npos);
        }
        // Holds for the "closed during the login" and "offline" rows. The other two rows, code 2
        // without an error, leave the closes unchecked.
        if (c.code != 2 || c.offline)
        {
            EXPECT_EQ(m_fake.closes, std::vector<bool>{true}) << c.name;
        }
        EXPECT_FALSE(FacebookBridgeIsSessionOpen()) << c.name;
    }
}

// A login that finds another login's open under way is refused at once with 2 and no text. This
// differs from a login that meets the silent open at the start, which waits for its outcome.
TEST_F(FacebookBridgeTest, ALoginMeetingAnOpeningSessionEndsFailed)
{
    MainQueue::RunPending();
    auto* first = new TavFacebookDialogCall;
    first->completion = Record;
    auto* second = new TavFacebookDialogCall;
    second->completion = Record;
    FacebookBridgeLogin(first);
    FacebookBridgeLogin(second);
    MainQueue::RunPending();
    EXPECT_EQ(m_fake.opens.size(), 1u);
    // One outcome for two records: the other login is still waiting for the session, which this
    // test never answers.
    ASSERT_EQ(g_completed.size(), 1u);
    EXPECT_EQ(g_completed[0].code, 2);
    EXPECT_EQ(g_completed[0].text, "");
}

TEST_F(FacebookBridgeTest, FileParametersGoAsBytesOnlyWhenTheFileReads)
{
    OpenSession();
    WriteDoc("photo.png", "PNGDATA");
    WriteDoc("empty.png", "");
    auto* call = new TavFacebookGraphCall;
    call->text1.AssignCString("1/photos");
    call->text2.AssignCString("POST");
    // Six entries go in and four come out. "source" is read and sent as bytes; "link" is marked as
    // a file but is an address and goes as text; "missing" names no file and keeps its text;
    // "unreadable" names an empty file and is dropped; the second "message" replaces the first.
    call->parameters = MakeParameters({{"source", "DOCUMENTS:photo.png", 1},
                                       {"link", "https://example.com/DOCUMENTS:photo.png", 1},
                                       {"missing", "DOCUMENTS:none.png", 1},
                                       {"unreadable", "DOCUMENTS:empty.png", 1},
                                       {"message", "hello", 0},
                                       {"message", "replaced", 0}});
    call->parameterCount = 6;
    call->completion = Record;
    FacebookBridgeStartGraphRequest(call);
    MainQueue::RunPending();
    ASSERT_EQ(m_fake.graphCalls.size(), 1u);
    // A reference into the fake's list, valid only as long as no further request is recorded.
    const social::Parameters& sent = m_fake.graphCalls[0].parameters;
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_TRUE(sent[0].isData);
    EXPECT_EQ(std::string(sent[0].data.begin(), sent[0].data.end()), "PNGDATA");
    EXPECT_FALSE(sent[1].isData);
    EXPECT_EQ(sent[1].text, "https://example.com/DOCUMENTS:photo.png");
    EXPECT_FALSE(sent[2].isData);
    EXPECT_EQ(sent[2].text, "DOCUMENTS:none.png");
    // Index 3 and not 4: the dropped parameter leaves no gap in the order.
    EXPECT_EQ(sent[3].name, "message");
    EXPECT_EQ(sent[3].text, "replaced");
    EXPECT_EQ(social::FindParameter(sent, "unreadable"), nullptr);
    EXPECT_EQ(m_fake.graphCalls[0].method, "POST");
}

TEST_F(FacebookBridgeTest, FetchCreatedReportsTheNewObjectAndRefusesOddIds)
{
    OpenSession();
    // The id in the reply becomes the path of the second request. "55" is fetched; "../x" is not a
    // plain id, so no request is made and the call ends with 2.
    for (const char* id : {"55", "../x"}) {
        g_completed.clear();
        m_fake.graphCalls.clear();
        auto* call = new TavFacebookGraphCall;
        call->text1.AssignCString("1/photos");
        call->text2.AssignCString("POST");
        call->fetchCreated = 1;
        call->completion = Record;
        FacebookBridgeStartGraphRequest(call);
        MainQueue::RunPending();
        m_fake.graphCalls[0].handler(std::string("{\"id\":\"") + id + "\"}", nullptr);
        if (std::string(id) == "55") {
            ASSERT_EQ(m_fake.graphCalls.size(), 2u);
            EXPECT_EQ(m_fake.graphCalls[1].path, "55");
            m_fake.graphCalls[1].handler("{\"id\":\"55\",\"source\":\"x\"}", nullptr);
            // Two requests, one completion: the reply to the POST is not reported on its own, and
            // the text is that of the fetched object.
            ASSERT_EQ(g_completed.size(), 1u);
            EXPECT_EQ(g_completed[0].code, 0);
            EXPECT_EQ(g_completed[0].text, "{\"id\":\"55\",\"source\":\"x\"}");
        } else {
            EXPECT_EQ(m_fake.graphCalls.size(), 1u);
            ASSERT_EQ(g_completed.size(), 1u);
            EXPECT_EQ(g_completed[0].code, 2);
        }
    }
}

TEST_F(FacebookBridgeTest, GraphErrorsAreDescribedAndCoded)
{
    OpenSession();
    struct Case {
        int32_t category;
        const char* body;
        int32_t code;
    };
    // The first two bodies have the same type, so the category alone separates 4 from 5. The
    // server row gives 2 and not 1, which shows that the description handed to the completion has
    // no "error" member at its root even though the service's body has one.
    const Case cases[] = {
        {social::kCategoryAuthenticationReopenSession,
         R"({"error":{"message":"expired","type":"OAuthException","code":190}})", 4},
        {social::kCategoryPermissions, R"({"error":{"message":"no","type":"OAuthException","code":10}})", 5},
        {social::kCategoryServer, R"({"error":{"message":"down","type":"GraphMethodException","code":2}})", 2},
    };
    for (const Case& c : cases) {
        g_completed.clear();
        m_fake.graphCalls.clear();
        auto* call = new TavFacebookGraphCall;
        call->text1.AssignCString("me/friends");
        call->text2.AssignCString("GET");
        call->completion = Record;
        FacebookBridgeStartGraphRequest(call);
        MainQueue::RunPending();
        social::Error error;
        error.category = c.category;
        error.hasParsedBody = true;
        error.parsedBody = c.body;
        error.httpStatus = 400;
        // A failure arrives as an error with an empty reply; the text checked below is built by
        // the bridge from the error's fields.
        m_fake.graphCalls[0].handler(std::string(), &error);
        ASSERT_EQ(g_completed.size(), 1u);
        EXPECT_EQ(g_completed[0].code, c.code) << c.body;
        const std::string& text = g_completed[0].text;
        EXPECT_NE(text.find(std::string("\"fberrorCategory\":\"") + social::ErrorCategoryName(c.category) + "\""),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("\"httpErrorCode\":400"), std::string::npos) << text;
        EXPECT_NE(text.find("\"fberrorShouldNotifyUser\":\"no\""), std::string::npos) << text;
    }
}

TEST_F(FacebookBridgeTest, PermissionAudience)
{
    OpenSession();
    // The string and the list stay on the stack past RunPending, because the record only points to
    // them.
    TavStringT publish("publish_actions");
    const TavStringT* list[] = {&publish};
    // Each name must reach the client as its mapped value: "only_me" as 10, and an empty audience
    // as 30. The requests are not answered, so only what was sent is examined.
    for (const auto& [name, audience] : {std::pair{"only_me", 10}, std::pair{"", 30}}) {
        m_fake.permissionCalls.clear();
        auto* call = new TavFacebookPermissionCall;
        call->permissions = list;
        call->permissionCount = 1;
        call->audience.AssignCString(name);
        call->completion = Record;
        FacebookBridgeRequestPublishPermissions(call);
        MainQueue::RunPending();
        ASSERT_EQ(m_fake.permissionCalls.size(), 1u);
        EXPECT_EQ(m_fake.permissionCalls[0].audience, audience) << name;
        EXPECT_EQ(m_fake.permissionCalls[0].permissions, std::vector<std::string>{"publish_actions"});
    }
}

TEST_F(FacebookBridgeTest, OpenGraphPostsTheObjectOnlyWhenNoneExists)
{
    OpenSession();
    auto makeCall = [](const char* existing) {
        auto* call = new TavFacebookOpenGraphCall;
        call->nameSpace.AssignCString("tumbo");
        call->action.AssignCString("beat");
        call->objectType.AssignCString("level");
        call->method.AssignCString("POST");
        call->title.AssignCString("Level 3");
        call->existingObject.AssignCString(existing);
        call->explicitlyShared = 1;
        call->completion = Record;
        return call;
    };
    // With an existing object there is a single step: the action is posted to "me/" plus
    // namespace, colon and action, and the object's address goes in a parameter named after the
    // object type.
    FacebookBridgePublishOpenGraphAction(makeCall("https://example.com/level/3"));
    MainQueue::RunPending();
    EXPECT_TRUE(m_fake.objects.empty());
    ASSERT_EQ(m_fake.graphCalls.size(), 1u);
    EXPECT_EQ(m_fake.graphCalls[0].path, "me/tumbo:beat");
    ASSERT_NE(social::FindParameter(m_fake.graphCalls[0].parameters, "level"), nullptr);
    EXPECT_EQ(social::FindParameter(m_fake.graphCalls[0].parameters, "level")->text, "https://example.com/level/3");
    EXPECT_EQ(social::FindParameter(m_fake.graphCalls[0].parameters, "fb:explicitly_shared")->text, "true");

    m_fake.graphCalls.clear();
    // Without one there are two steps, and the action has to wait, since its "level" parameter is
    // the id from the object's reply, here 4242.
    FacebookBridgePublishOpenGraphAction(makeCall(""));
    MainQueue::RunPending();
    ASSERT_EQ(m_fake.objects.size(), 1u);
    EXPECT_TRUE(m_fake.graphCalls.empty());
    EXPECT_EQ(m_fake.objects[0].object.privacy, "{'value':'SELF'}");
    EXPECT_EQ(m_fake.objects[0].object.type, "tumbo:level");
    EXPECT_EQ(m_fake.objects[0].object.title, "Level 3");
    m_fake.objects[0].handler("{\"id\":\"4242\"}", nullptr);
    ASSERT_EQ(m_fake.graphCalls.size(), 1u);
    EXPECT_EQ(social::FindParameter(m_fake.graphCalls[0].parameters, "level")->text, "4242");
    m_fake.graphCalls[0].handler("{\"id\":\"77\"}", nullptr);
    // One and not two, because the first publication's request was cleared without an answer.
    ASSERT_EQ(g_completed.size(), 1u);
    EXPECT_EQ(g_completed[0].code, 0);
    EXPECT_EQ(g_completed[0].text, "{\"id\":\"77\"}");
}

TEST_F(FacebookBridgeTest, FeedDialogUsesTheShareSheetUnlessWebOnly)
{
    OpenSession();
    // Makes the share sheet available, so that the webDialogOnly bit is the only thing that
    // differs between the rounds.
    m_fake.canShare = true;
    for (uint8_t webOnly : {uint8_t{0}, uint8_t{1}}) {
        m_fake.dialogs.clear();
        g_completed.clear();
        auto* call = new TavFacebookDialogCall;
        call->parameters = MakeParameters({{"name", "My score", 0}, {"link", "https://example.com", 0}});
        call->parameterCount = 2;
        call->webDialogOnly = webOnly;
        call->completion = Record;
        FacebookBridgeShowFeedDialog(call);
        MainQueue::RunPending();
        ASSERT_EQ(m_fake.dialogs.size(), 1u);
        EXPECT_EQ(m_fake.dialogs[0].kind, webOnly ? "feed" : "share");
        // The share sheet takes fixed fields instead of a parameter list, so "name" has to arrive
        // as its message and "link" as its address.
        if (!webOnly) {
            EXPECT_EQ(m_fake.dialogs[0].message, "My score");
            EXPECT_EQ(m_fake.dialogs[0].url, "https://example.com");
        }
        m_fake.dialogs[0].handler(social::DialogResult::NotCompleted, nullptr);
        ASSERT_EQ(g_completed.size(), 1u);
        EXPECT_EQ(g_completed[0].code, 3);
    }
}

// The request follows the shutdown with no RunPending in between. It must still complete, with 2
// and without reaching the client, or its caller would wait forever and the record would not be
// deleted.
TEST_F(FacebookBridgeTest, RecordsAfterShutdownEndFailed)
{
    OpenSession();
    FacebookBridgeShutdown();
    auto* call = new TavFacebookGraphCall;
    call->text1.AssignCString("me");
    call->text2.AssignCString("GET");
    call->completion = Record;
    FacebookBridgeStartGraphRequest(call);
    MainQueue::RunPending();
    EXPECT_TRUE(m_fake.graphCalls.empty());
    ASSERT_EQ(g_completed.size(), 1u);
    EXPECT_EQ(g_completed[0].code, 2);
    EXPECT_FALSE(FacebookBridgeIsSessionOpen());
}

} // namespace

namespace {

TEST_F(FacebookBridgeTest, ALoginDuringTheSilentOpenWaitsForIt)
{
    // A cached token makes the start open the session by itself, without the login interface.
    m_fake.state = social::SessionState::TokenLoaded;
    MainQueue::RunPending(); // the start opens the cached session silently
    ASSERT_EQ(m_fake.opens.size(), 1u);
    EXPECT_FALSE(m_fake.opens[0].allowLoginInterface);
    auto* login = new TavFacebookDialogCall;
    login->completion = Record;
    FacebookBridgeLogin(login);
    MainQueue::RunPending();
    // The login joins the open already running: it starts no second one and completes only when
    // the "me" request of the silent open is answered.
    EXPECT_EQ(m_fake.opens.size(), 1u);
    EXPECT_TRUE(g_completed.empty());
    m_fake.EmitState(social::SessionState::Open);
    m_fake.graphCalls.back().handler("{\"id\":\"1\"}", nullptr);
    ASSERT_EQ(g_completed.size(), 1u);
    EXPECT_EQ(g_completed[0].code, 0);
    EXPECT_TRUE(m_fake.closes.empty());
    EXPECT_TRUE(FacebookBridgeIsSessionOpen());
}

} // namespace
