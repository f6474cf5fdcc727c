// The profile service's machines against the stand-in server: first start,
// list and update, commits and back-off, conflicts, the incompatible notice,
// changesets, and failed syncs that must lose nothing.

#include "ServicesServer.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavSvcsCommon.h"
#include "TavSvcsGameProfile.h"
#include "TavSvcsProfileChangesets.h"
#include "TavSvcsThread.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace profile_against_server {
namespace {

using tav_services_server::EndpointScript;
using tav_services_server::ServerSettings;
using tav_services_server::ServicesServer;

constexpr const char* kKey = "profile-services-key";

// The client's time, counted in seconds. It stands still unless a test moves it, so whether a
// back-off has run out depends on the jumps a test makes and not on how long the machine takes.
// SetUp puts it back to 1000000, as the variable outlives a single test.
int64_t g_now = 1000000;
int64_t Clock()
{
    return g_now;
}

// Binary mode keeps the bytes as they are on disk. A file that is missing reads as an empty
// string, so a check that some text is found also proves that the file exists, while a check that
// it is absent does not.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The game's profile: exports a JSON text, records what it imports.
class FakeGame : public TavSvcsGameProfileInterface {
public:
    // The game's live state. Save exports it, tests assign it to play on, and Load replaces it in
    // mode 3 alone. The import fields below keep what the last Load brought, whatever its mode.
    std::string data = R"({"coins":100})";
    std::string imported;
    int32_t importMode = 0;
    // Reports version 3 for the data, the same gamedataVersion that the sync and conflict tests
    // give their planted profiles. The result is true only if the text parses, so a malformed test
    // string fails the export.
    bool Save(int32_t* outVersion, TavDictionary* document, int32_t) override
    {
        *outVersion = 3;
        return document->LoadFromString(data.c_str(), data.size(), document->GetRoot()) == 1;
    }
    // Turns the document back into text so that tests can compare plain strings. The text and the
    // mode are recorded before the mode is looked at, which lets a test see an import that left
    // the game's data alone.
    bool Load(int32_t, TavDictionary* document, int32_t mode) override
    {
        TavStringT text;
        document->WriteToString(&text, document->GetRoot(), 1);
        imported = text.CStr();
        importMode = mode;
        // Mode 3 changes the running game, as the changeset test relies on. The mode 2 import
        // after AcceptRemote is merely recorded, so there data stays at 100 coins while imported
        // holds 7.
        if (mode == 3)
            data = imported;
        return true;
    }
};

// Runs the profile service in a temporary documents folder against a server in the same process.
// SetUp signs a player in on the server directly, so no portal is involved: tests hand the core id
// and address to Connect themselves. Nothing advances on its own; Step plays one frame, and the
// waiting helpers repeat it until a state or a request status is reached. Results are then read
// from three sides: the service's getters, the files on disk, and the server's stored profiles and
// request log.
class ProfileAgainstServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the profile folder given further down is a "DOCUMENTS:" path, which
        // has to lead into this test's temporary folder and not into one left by another test.
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        ASSERT_EQ(TavHTTP::Initialise(), 1);
        TavSvcsThreadSettings threadSettings;
        // One millisecond between the worker's tasks, to keep the many short waits in these tests
        // short.
        threadSettings.taskPauseMicroseconds = 1000;
        TavSvcsThread::Initialise(threadSettings);
        TavSvcsCommon::Initialise(TavStringT(kKey), TavStringT("Tumbo"));
        ServerSettings server;
        server.servicesKey = kKey;
        // The client's clock is the test's.
        server.clockWindowSeconds = 0;
        ASSERT_TRUE(m_server.Start(server));
        // The core id is kept because it names the player on both sides: Connect sends it, and
        // PutStoredProfile and GetStoredProfile use it to reach the same player's data.
        m_core = m_server.SignIn("install-1", "player-1");
        m_baseURL = m_server.GetBaseURL() + "/game";
        g_now = 1000000;
        TavSvcsGameProfileSettings settings;
        settings.gameServicesFolder = "DOCUMENTS:TavSvcsData/1/Game";
        settings.deviceIdentifier = "install-1";
        settings.deviceName = "desk";
        settings.servicesKey = kKey;
        settings.clock = Clock;
        TavSvcsGameProfile::Initialise(settings);
    }

    void TearDown() override
    {
        // Takes things down from the top: the profile service ends first, while the thread, the
        // server and the HTTP layer it uses are still there.
        TavSvcsGameProfile::Stop();
        TavSvcsGameProfile::Deinitialise();
        TavSvcsCommon::Deinitialise();
        TavSvcsThread::Shutdown();
        m_server.Stop();
        TavHTTP::Shutdown();
    }

    // Joins the documents folder, the gameServicesFolder from SetUp and the name "Tumbo" passed to
    // TavSvcsCommon. Changing either setting there means changing this path and the tokens path
    // too.
    std::filesystem::path ProfileFile() const { return m_folder.Path() / "TavSvcsData/1/Game/Profile/Tumbo.profile"; }
    std::filesystem::path TokensFile() const
    {
        return m_folder.Path() / "TavSvcsData/1/Game/Profile/Tumbo.profile.tokens";
    }

    // One frame. The worker thread and the transfers are updated before the profile service, so
    // what they finished can be taken up by its machine in the same frame. The short sleep leaves
    // time to the threads and the server.
    void Step()
    {
        TavSvcsThread::Update();
        TavHTTP::Update();
        TavSvcsGameProfile::Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // Steps until the predicate holds (bounded: 15 s).
    bool StepUntil(const std::function<bool()>& done)
    {
        // Uses the steady clock, since g_now stands still while waiting and could not end the
        // loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // The condition is tested before the first step. If it already holds, the call returns
        // without updating anything, so a wait for state 0 proves a finished sync only when that
        // sync has begun before the call.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Step();
        }
        return true;
    }

    bool Idle()
    {
        return StepUntil([] { return TavSvcsGameProfile::GetMainState() == 0; });
    }

    // The common starting point: the fresh local profile gets uploaded and takes the server's id.
    // It leaves one list and one update in the request log, which later counts in the tests
    // include.
    void StartAndSync()
    {
        ASSERT_EQ(TavSvcsGameProfile::Start(&m_game), 1);
        TavSvcsGameProfile::Connect(m_baseURL.c_str(), m_core.c_str(), "player-1");
        ASSERT_TRUE(Idle());
        ASSERT_GE(TavSvcsGameProfile::GetProfileId(), 1000);
    }

    // Waits for the commit itself and not for the upload that may follow, so tests call Idle()
    // afterwards when they need the sync to be over. A refused commit gives -1. The wait uses
    // EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
    int32_t CommitAndWait()
    {
        TavSvcsProfileRequest request;
        if (!TavSvcsGameProfile::Commit(&request))
            return -1;
        EXPECT_TRUE(StepUntil([&] { return request.status != TavSvcsProfileRequest::kPending; }));
        return request.status;
    }

    // Counts from the server's start, not from the last call. The count() test comes before at(),
    // which would throw for a request without that form field.
    size_t Requests(const std::string& kind) const
    {
        size_t count = 0;
        for (const auto& request : m_server.GetRequests())
            if (request.path == "/game/profile.php" && request.form.count("profileRequest") &&
                request.form.at("profileRequest") == kind)
                ++count;
        return count;
    }

    // An id the server does not know yields a null value, since parsing an empty text would throw.
    // Indexing that null gives null again, so the comparison in the test fails with a message and
    // no exception is raised.
    nlohmann::json Stored(int64_t id) const
    {
        const std::string text = m_server.GetStoredProfile(m_core, id);
        return text.empty() ? nlohmann::json() : nlohmann::json::parse(text);
    }

    tavtest::TempDir m_folder;
    ServicesServer m_server;
    std::string m_core;
    std::string m_baseURL;
    FakeGame m_game;
};

TEST_F(ProfileAgainstServer, FirstStartWritesAFreshProfileAndConnectListsThenUploads)
{
    // With no file on disk, Start writes a profile with the placeholder id -1. The server's id,
    // 1000 or above, replaces it when the first update is answered.
    ASSERT_EQ(TavSvcsGameProfile::Start(&m_game), 1);
    EXPECT_EQ(TavSvcsGameProfile::GetProfileId(), -1);
    EXPECT_NE(ReadAll(ProfileFile()).find("\"id\":-1"), std::string::npos);
    // The tokens file begins with an empty line, followed by the JSON; no profile is listed before
    // the first sync.
    EXPECT_EQ(ReadAll(TokensFile()), std::string("\n") + R"({"profiles":[]})");
    TavSvcsGameProfile::Connect(m_baseURL.c_str(), m_core.c_str(), "player-1");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Requests("list"), 1u);
    EXPECT_EQ(Requests("update"), 1u);
    const int64_t id = TavSvcsGameProfile::GetProfileId();
    ASSERT_GE(id, 1000);
    EXPECT_EQ(Stored(id)["gamedata"], nlohmann::json::parse(m_game.data));
    EXPECT_EQ(TavSvcsGameProfile::GetRecord().entry.revisionVersion, 1);
    EXPECT_NE(ReadAll(TokensFile()).find("\"id\":" + std::to_string(id)), std::string::npos);
    // The update went compressed.
    for (const auto& request : m_server.GetRequests())
        if (request.form.count("profileRequest") && request.form.at("profileRequest") == "update")
        {
            EXPECT_EQ(request.form.at("a"), "1");
        }
}

TEST_F(ProfileAgainstServer, ConnectedBeforeTheProfileLoadsTheSyncStartsWithIt)
{
    TavSvcsGameProfile::Connect(m_baseURL.c_str(), m_core.c_str(), "player-1");
    // Connect alone starts nothing, as there is no profile to sync yet. Start then moves the
    // machine to state 1 within the call, before a single Step.
    EXPECT_EQ(TavSvcsGameProfile::GetMainState(), 0);
    ASSERT_EQ(TavSvcsGameProfile::Start(&m_game), 1);
    EXPECT_EQ(TavSvcsGameProfile::GetMainState(), 1);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Requests("list"), 1u);
    EXPECT_GE(TavSvcsGameProfile::GetProfileId(), 1000);
}

TEST_F(ProfileAgainstServer, CommitsWithAnIdUpdateDirectlyAndRespectTheBackOff)
{
    StartAndSync();
    TavSvcsGameProfile::SetSyncBackoffTime(600);
    // 1000 seconds on, beyond the back-off of 600, so this commit may sync. The later jump of 10
    // seconds falls inside it.
    g_now += 1000;
    m_game.data = R"({"coins":101})";
    EXPECT_EQ(CommitAndWait(), TavSvcsProfileRequest::kDone);
    // A commit while the sync runs is refused and leaves the record alone.
    TavSvcsProfileRequest refused;
    // The commit has ended but its sync still runs, because no Step came between. That is why this
    // call must stay ahead of Idle().
    EXPECT_EQ(TavSvcsGameProfile::Commit(&refused), 0);
    EXPECT_EQ(refused.status, TavSvcsProfileRequest::kNone);
    ASSERT_TRUE(Idle());
    // Still the one list from StartAndSync: a profile that has a server id goes straight to the
    // update.
    EXPECT_EQ(Requests("list"), 1u);
    EXPECT_EQ(Requests("update"), 2u);
    g_now += 10;
    m_game.data = R"({"coins":102})";
    const std::string before = ReadAll(ProfileFile());
    EXPECT_EQ(CommitAndWait(), TavSvcsProfileRequest::kDone);
    ASSERT_TRUE(Idle());
    EXPECT_NE(ReadAll(ProfileFile()), before); // written
    EXPECT_EQ(Requests("update"), 2u);         // no sync within the back-off
    // The commit with 102 coins reached the disk but not the server, which keeps the 101 of the
    // upload before it.
    EXPECT_EQ(Stored(TavSvcsGameProfile::GetProfileId())["gamedata"]["coins"], 101);
}

TEST_F(ProfileAgainstServer, MemoryWarningDropsTheWantedSyncAndMovesTheLastSyncTime)
{
    StartAndSync();
    TavSvcsGameProfile::SetSyncBackoffTime(600);
    g_now += 1000;
    TavSvcsProfileRequest request;
    ASSERT_EQ(TavSvcsGameProfile::Commit(&request), 1);
    // State 1 is the sync that is wanted but has sent nothing yet. The warning has to arrive here
    // for the update count to stay at one.
    ASSERT_TRUE(StepUntil([] { return TavSvcsGameProfile::GetMainState() == 1; }));
    TavSvcsGameProfile::OnMemoryWarning();
    EXPECT_EQ(TavSvcsGameProfile::GetMainState(), 0);
    // The commit was at 1001000 and the clock now reads 1001700. Counted from the commit, 700
    // seconds would exceed the 600 and allow an upload; since none happens, the warning must have
    // set the last sync time later than the commit.
    g_now += 700; // beyond the back-off from the commit, not from the moved time
    EXPECT_EQ(CommitAndWait(), TavSvcsProfileRequest::kDone);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Requests("update"), 1u);
}

TEST_F(ProfileAgainstServer, ListNamingOtherProfilesPostsTheChoiceWithTheLocalProfileFirst)
{
    m_server.PutStoredProfile(m_core, R"({"id":7,"username":"old","revision":{"version":4,"timestamp":100,)"
                                     R"("device":"pad"},"gamedataVersion":3,"gamedata":{"coins":7}})");
    m_server.PutStoredProfile(m_core, R"({"id":8,"username":"new","revision":{"version":2,"timestamp":200,)"
                                     R"("device":"phone"},"gamedataVersion":3,"gamedata":{"coins":8}})");
    ASSERT_EQ(TavSvcsGameProfile::Start(&m_game), 1);
    TavSvcsGameProfile::Connect(m_baseURL.c_str(), m_core.c_str(), "player-1");
    // State 6 waits for the game's choice. The machine stays there until AcceptRemote or another
    // answer is given.
    ASSERT_TRUE(StepUntil([] { return TavSvcsGameProfile::GetMainState() == 6; }));
    TavSvcsProfileMessage* message = TavSvcsGameProfile::GetFirstMessage();
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->GetType(), TavSvcsProfileMessage::kProfileList);
    const TavSvcsProfileList* list = message->GetProfileList();
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetEntry(0)->id, -1);
    // Profile 8 comes before 7 with the later timestamp, 200 against 100, although its revision
    // version is the lower one.
    EXPECT_EQ(list->GetEntry(1)->id, 8);
    EXPECT_EQ(list->GetEntry(2)->id, 7);
    TavDictionary data(nullptr, kTavDictionaryObject);
    ASSERT_EQ(list->FindEntryGameData(2, &data), 1);
    // Copies the entry out of the list, which belongs to the message, so the choice does not hang
    // on the message while it is accepted and processed.
    const TavSvcsProfileEntry chosen = *list->GetEntry(2);
    // The list without the local id wrote no tokens for it.
    EXPECT_EQ(ReadAll(TokensFile()).find("\"id\":-1"), std::string::npos);
    TavSvcsGameProfile::AcceptRemote(&chosen);
    TavSvcsGameProfile::ProcessMessage(message);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(m_game.imported, R"({"coins":7})");
    EXPECT_EQ(m_game.importMode, 2);
    EXPECT_EQ(TavSvcsGameProfile::GetProfileId(), 7);
    // The planted profile had version 4. Accepting it imports it and then uploads it once, which
    // makes 5.
    EXPECT_EQ(Stored(7)["revision"]["version"], 5);
}

TEST_F(ProfileAgainstServer, KnownListGoesOnToTheUpdateAndOneMoreAsksTheGame)
{
    StartAndSync();
    // Entering the foreground asks for the list again even though the profile has an id and the
    // clock has not moved. The list names no unknown profile, so the update follows without a
    // question to the game.
    TavSvcsGameProfile::OnEnteringForeground();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Requests("list"), 2u);
    EXPECT_EQ(Requests("update"), 2u);
    EXPECT_EQ(TavSvcsGameProfile::GetFirstMessage(), nullptr);
    m_server.PutStoredProfile(m_core, R"({"id":9,"username":"x","revision":{"version":1,"timestamp":5,)"
                                     R"("device":"pad"},"gamedataVersion":3,"gamedata":{}})");
    TavSvcsGameProfile::OnEnteringForeground();
    ASSERT_TRUE(StepUntil([] { return TavSvcsGameProfile::GetMainState() == 6; }));
    ASSERT_NE(TavSvcsGameProfile::GetFirstMessage(), nullptr);
    EXPECT_EQ(TavSvcsGameProfile::GetFirstMessage()->GetProfileList()->GetEntry(0)->id,
              TavSvcsGameProfile::GetProfileId());
}

TEST_F(ProfileAgainstServer, ConflictResolvedToTheServerCopyUploadsTheServerCopy)
{
    StartAndSync();
    const int64_t id = TavSvcsGameProfile::GetProfileId();
    // Replaces the server's copy behind the device's back: the server is at version 6 while the
    // device last saw 1. The next update therefore meets a revision it does not know.
    m_server.PutStoredProfile(m_core, R"({"id":)" + std::to_string(id) +
                                         R"(,"username":"u","revision":{"version":6,"timestamp":300,"device":"pad"},)"
                                         R"("gamedataVersion":3,"gamedata":{"coins":555}})");
    g_now += 1000;
    m_game.data = R"({"coins":1})";
    EXPECT_EQ(CommitAndWait(), TavSvcsProfileRequest::kDone);
    // State 12 waits for the conflict to be resolved. The commit before it still ended as done,
    // since its status covers the local write.
    ASSERT_TRUE(StepUntil([] { return TavSvcsGameProfile::GetMainState() == 12; }));
    TavSvcsProfileMessage* message = TavSvcsGameProfile::GetFirstMessage();
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->GetType(), TavSvcsProfileMessage::kConflict);
    EXPECT_EQ(message->GetConflict()->GetRelation(), 1);
    TavStringT server;
    message->GetConflict()->GetGameData()->WriteToString(&server, message->GetConflict()->GetGameData()->GetRoot(), 1);
    EXPECT_STREQ(server.CStr(), R"({"coins":555})");
    // The player takes the server's copy: the game loads it, then accepts.
    m_game.data = server.CStr();
    TavSvcsGameProfile::ProcessMessage(message);
    // AcceptLocal exports the game anew. The commit had written 1 coin, so finding 555 in the file
    // and on the server shows that the data set just above was used. The upload raises version 6
    // to 7.
    TavSvcsGameProfile::AcceptLocal();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Stored(id)["gamedata"]["coins"], 555);
    EXPECT_EQ(Stored(id)["revision"]["version"], 7);
    EXPECT_NE(ReadAll(ProfileFile()).find(R"("gamedata":{"coins":555})"), std::string::npos);
}

TEST_F(ProfileAgainstServer, IncompatibleProfilePostsTheNoticeAndOtherCodesEndSilently)
{
    StartAndSync();
    EndpointScript script;
    script.responseCode = 514;
    m_server.Script("profile", script);
    g_now += 1000;
    EXPECT_EQ(CommitAndWait(), TavSvcsProfileRequest::kDone);
    ASSERT_TRUE(Idle());
    TavSvcsProfileMessage* message = TavSvcsGameProfile::GetFirstMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetType(), TavSvcsProfileMessage::kIncompatible);
    // Removes the notice, so that the check after code 512 cannot find this older message.
    TavSvcsGameProfile::ProcessMessage(message);
    script.responseCode = 512;
    m_server.Script("profile", script);
    g_now += 1000;
    EXPECT_EQ(CommitAndWait(), TavSvcsProfileRequest::kDone);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(TavSvcsGameProfile::GetFirstMessage(), nullptr);
}

TEST_F(ProfileAgainstServer, AFailedSyncLosesNothingAndTheNextGoodSyncUploadsTheCommit)
{
    struct Case {
        const char* name;
        EndpointScript script;
    };
    // Starts from default scripts and changes one behaviour per case: a reply cut at 20 bytes, a
    // dropped connection, 10 MiB of body, valid JSON with wrong types, and an HTTP error.
    std::vector<Case> cases(5);
    cases[0].name = "truncated";
    cases[0].script.body = R"({"responseCode":0,"profileData":{"id":1,"username":"","revision":{"version":9)";
    cases[0].script.truncateAt = 20;
    cases[1].name = "dropped";
    cases[1].script.dropAfterHeaders = true;
    cases[2].name = "huge";
    cases[2].script.hugeSize = 10 * 1024 * 1024;
    cases[3].name = "wrong types";
    cases[3].script.body = R"({"responseCode":"0","profileData":[1],"securityHash":7})";
    cases[4].name = "status 500";
    cases[4].script.status = 500;
    StartAndSync();
    const int64_t id = TavSvcsGameProfile::GetProfileId();
    int coins = 200;
    for (const Case& c : cases) {
        m_server.Script("profile", c.script);
        // The cases commit 201 to 205 coins in turn. The variable ends at 205, the value the
        // server must hold after the last sync.
        m_game.data = "{\"coins\":" + std::to_string(++coins) + "}";
        g_now += 1000;
        EXPECT_EQ(CommitAndWait(), TavSvcsProfileRequest::kDone) << c.name;
        // Read between the end of the commit and the end of its sync, so the comparison below
        // shows whether the failed sync touched the file.
        const std::string committed = ReadAll(ProfileFile());
        ASSERT_TRUE(Idle()) << c.name;
        EXPECT_EQ(ReadAll(ProfileFile()), committed) << c.name;
        EXPECT_EQ(TavSvcsGameProfile::GetProfileId(), id) << c.name;
        EXPECT_EQ(TavSvcsGameProfile::ProfileLoad(), 1) << c.name; // its "sec" verifies
    }
    m_server.ClearScripts();
    g_now += 1000;
    EXPECT_EQ(CommitAndWait(), TavSvcsProfileRequest::kDone);
    // The server stored the uploads whose replies were lost, so its revision
    // moved on: the device's copy is kept over it.
    ASSERT_TRUE(StepUntil([] { return TavSvcsGameProfile::GetMainState() == 12; }));
    TavSvcsGameProfile::ProcessMessage(TavSvcsGameProfile::GetFirstMessage());
    TavSvcsGameProfile::AcceptLocal();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Stored(id)["gamedata"]["coins"], coins);
}

TEST_F(ProfileAgainstServer, ADripFeedIsEndedByTheBackgroundAndLosesNothing)
{
    StartAndSync();
    EndpointScript script;
    script.dripBytesPerSecond = 1;
    m_server.Script("profile", script);
    g_now += 1000;
    EXPECT_EQ(CommitAndWait(), TavSvcsProfileRequest::kDone);
    const std::string committed = ReadAll(ProfileFile());
    // State 10 waits for the update's reply. At one byte a second the reply cannot arrive during
    // the 50 steps, so the machine must still be there after them.
    ASSERT_TRUE(StepUntil([] { return TavSvcsGameProfile::GetMainState() == 10; }));
    for (int i = 0; i < 50; ++i)
        Step();
    EXPECT_EQ(TavSvcsGameProfile::GetMainState(), 10);
    TavSvcsGameProfile::OnEnteredBackground();
    // Back at 0 right after the call, with no Step between: going to the background ends the
    // transfer itself and does not wait for it.
    EXPECT_EQ(TavSvcsGameProfile::GetMainState(), 0);
    EXPECT_EQ(ReadAll(ProfileFile()), committed);
    m_server.ClearScripts();
}

TEST_F(ProfileAgainstServer, PolledChangesetsAreOfferedAndAppliedOnce)
{
    StartAndSync();
    const int64_t id = TavSvcsGameProfile::GetProfileId();
    m_server.SetProfilePollFrequency(1);
    m_server.AddProfileChangeset(id, R"({"id":3,"delta":{"coins":5},"absolute":{},"commands":[],)"
                                     R"("message":{"displayText":"five coins"}})");
    // The client's own frequency is 0, so the interval of 1 checked below comes from the server's
    // setting.
    TavSvcsGameProfile::SetChangesetFrequency(0.0f);
    TavSvcsGameProfile::SetChangesetPolling(1);
    ASSERT_TRUE(StepUntil([] { return TavSvcsGameProfile::GetChangesState() == 5; }));
    EXPECT_EQ(TavSvcsGameProfile::GetPollingInterval(), 1.0f);
    TavSvcsProfileMessage* message = TavSvcsGameProfile::GetFirstMessage();
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->GetType(), TavSvcsProfileMessage::kChangesets);
    TavSvcsProfileChangesetList applied;
    // Applying is a step of its own; the polling alone only offers the changes. The list is the
    // caller's, so it can still be read after the message has been processed.
    EXPECT_EQ(TavSvcsGameProfile::ApplyChangesets(&applied), 1);
    TavSvcsGameProfile::ProcessMessage(message);
    ASSERT_EQ(applied.GetCount(), 1);
    EXPECT_STREQ(applied.GetChangeset(0)->GetDisplayText()->CStr(), "five coins");
    // 100 coins plus the delta of 5. The test does not assign data here, so the new value must
    // have come through Load in mode 3.
    EXPECT_EQ(m_game.data, R"({"coins":105})");
    EXPECT_EQ(TavSvcsGameProfile::GetRecord().lastChangeset, 3);
    // The next poll names nothing newer.
    for (int i = 0; i < 200; ++i)
        Step();
    EXPECT_EQ(TavSvcsGameProfile::GetFirstMessage(), nullptr);
    EXPECT_EQ(m_game.data, R"({"coins":105})");
}

TEST_F(ProfileAgainstServer, GetRequestReturnsThePlayersOwnProfilesInRequestOrderAndNoOneElses)
{
    StartAndSync();
    m_server.PutStoredProfile(m_core, R"({"id":42,"username":"f","revision":{"version":1,"timestamp":1,)"
                                      R"("device":"x"},"gamedataVersion":1,"gamedata":{"level":9}})");
    // The player's own id is put second on purpose: the first result must be profile 42, in the
    // order asked for. A result holds the game data alone, without id or revision.
    const int64_t ids[] = {42, TavSvcsGameProfile::GetProfileId()};
    TavSvcsProfileRequest request;
    ASSERT_EQ(TavSvcsGameProfile::RequestProfiles(ids, 2, &request), 1);
    ASSERT_TRUE(StepUntil([&] { return request.status != TavSvcsProfileRequest::kPending; }));
    ASSERT_EQ(request.status, TavSvcsProfileRequest::kDone);
    ASSERT_EQ(request.resultCount, 2);
    TavStringT text;
    request.results[0]->WriteToString(&text, request.results[0]->GetRoot(), 1);
    EXPECT_STREQ(text.CStr(), R"({"level":9})");

    // Another player's profile is not read, not even beside one's own.
    const std::string other = m_server.SignIn("install-2", "player-2");
    m_server.PutStoredProfile(other, R"({"id":43,"username":"g","revision":{"version":1,"timestamp":1,)"
                                     R"("device":"y"},"gamedataVersion":1,"gamedata":{"level":3}})");
    const int64_t theirs[] = {TavSvcsGameProfile::GetProfileId(), 43};
    TavSvcsProfileRequest refused;
    // The request is accepted here; the refusal comes later through the status. One foreign id
    // fails the whole request, so the player's own profile, though named first, is not returned
    // either.
    ASSERT_EQ(TavSvcsGameProfile::RequestProfiles(theirs, 2, &refused), 1);
    ASSERT_TRUE(StepUntil([&] { return refused.status != TavSvcsProfileRequest::kPending; }));
    EXPECT_NE(refused.status, TavSvcsProfileRequest::kDone);
    EXPECT_EQ(refused.resultCount, 0);
}

} // namespace
} // namespace profile_against_server
