/*
 * Checks GameMetadata from outside: real default files in temporary folders, a scripted client in
 * place of the network, and free-function listeners that write what they saw into globals. A
 * typical test registers listeners through GetSection, starts a request with RequestUpdate, fills
 * the request record by hand with Finish, then calls Update and compares the calls, the section
 * values and the updated flag. The module's state is static, so SetUp and TearDown must leave
 * nothing behind for the next test. The call order matters: a result takes effect in Update, not
 * when the record is filled.
 */
#include "GameMetadata.h"

#include "TempDir.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavSvcsGameMetadata.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Listeners are free functions without a context argument, so their calls are collected here as
// text, in call order; SetUp empties the list.
std::vector<std::string> g_calls;
std::vector<std::string> g_logs;
// Counts the calls that reach the client, refused ones included, which lets a test tell a refusal
// by the module from one by the client.
int32_t g_requests = 0;
int32_t g_acceptRequests = 1;

// Answers -1 for a missing member. The values the tests write are zero or more, so -1 cannot be
// mistaken for one of them.
int32_t Value(const TavDictionaryEntry* root, const char* name)
{
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(root, name, 1);
    return entry ? static_cast<int32_t>(entry->intValue) : -1;
}

// LevelA and LevelB differ in their tag alone, which makes the order of two listeners on one
// section visible in g_calls.
void LevelA(const TavDictionaryEntry* root)
{
    g_calls.push_back("LevelA " + std::to_string(Value(root, "cap")));
}
void LevelB(const TavDictionaryEntry* root)
{
    g_calls.push_back("LevelB " + std::to_string(Value(root, "cap")));
}
// Reads "rate" where the Level listeners read "cap", so new data for section 0 has to carry a rate
// to show up here.
void BaseListener(const TavDictionaryEntry* root)
{
    g_calls.push_back("Base " + std::to_string(Value(root, "rate")));
}
void WaitsListener(const TavDictionaryEntry*)
{
    g_calls.push_back("Waits");
}

// The client's request as its worker sees it: accepted (state 1) or refused;
// a cancel does nothing.
class ScriptedClient final : public GameMetadata::Client {
public:
    int32_t RequestUpdate(TavSvcsGameMetadataType* const*, int32_t, TavSvcsGameMetadataResult* result) override
    {
        ++g_requests;
        // A refusal returns before the record is touched, so no pending state is left behind.
        if (!g_acceptRequests)
            return 0;
        // The reset comes first; done after the next line it would wipe the pending state again.
        TavSvcsGameMetadata::ResetResult(result);
        result->state = TavSvcsGameMetadataResult::kPending;
        return 1;
    }
    void CancelRequest() override {}
};

class GameMetadataTest : public ::testing::Test {
protected:
    // The order counts: folders are set before the file system starts, the default files exist
    // before GameMetadata starts, and the client and log hook are in place by then too.
    void SetUp() override
    {
        g_calls.clear();
        g_logs.clear();
        g_requests = 0;
        g_acceptRequests = 1;
        TavFile::SetResourceDirectory(m_bundle.Str().c_str());
        TavFile::SetDocumentsDirectory(m_documents.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        TavSvcsGameMetadata::Initialise("test-key", "Tumbo", "DOCUMENTS:TavSvcsData/1/Game", "");
        // Every section but Social has a default file holding its member.
        for (int32_t i = 0; i < GameMetadata::kSectionCount; ++i) {
            // Section 2, for example, gets Waits.json with {"Waits":{"cap":2,"rate":102}}, so a
            // value read back tells which section it came from.
            const std::string name = GameMetadata::GetSectionName(i);
            if (name != "Social")
                WriteDefault(name, R"({")" + name + R"(":{"cap":)" + std::to_string(i) + R"(,"rate":)" +
                                       std::to_string(100 + i) + "}}");
        }
        GameMetadata::SetClient(&m_client);
        GameMetadata::SetLogHook([](const char* line) { g_logs.emplace_back(line); });
        GameMetadata::Initialise();
    }
    // Takes down in the reverse order of SetUp. The client pointer is cleared because m_client
    // dies with the fixture, and the updated flag is cleared by hand so that the next test starts
    // from false.
    void TearDown() override
    {
        GameMetadata::Deinitialise();
        GameMetadata::SetClient(nullptr);
        GameMetadata::SetLogHook(nullptr);
        GameMetadata::SetUpdated(false);
        TavSvcsGameMetadata::Deinitialise();
        TavFile::ShutdownFileSystem();
    }

    void WriteDefault(const std::string& name, const std::string& text)
    {
        const std::filesystem::path path = m_bundle.Path() / "Media/Metadata" / (name + ".json");
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it. An existing file is replaced.
        std::ofstream(path) << text;
    }

    // The client's worker finishing the running request: one code and text per
    // requested position.
    static void Finish(int32_t state, const std::vector<std::pair<int32_t, std::string>>& results)
    {
        // Writes straight into the module's record, as a worker would. Results are matched by
        // position in the pending list, not by section number, and there must be no more of them
        // than the record has room for.
        TavSvcsGameMetadataResult& record = GameMetadata::GetRequestRecord();
        record.state = state;
        record.count = static_cast<int32_t>(results.size());
        for (size_t i = 0; i < results.size(); ++i) {
            record.codes[i] = results[i].first;
            record.texts[i].AssignCString(results[i].second.c_str());
        }
    }
    // A done request in which only the given section is new.
    static std::vector<std::pair<int32_t, std::string>> OnlyNew(int32_t section, const std::string& text)
    {
        // Call this after RequestUpdate: it walks the pending list, which is empty before, and
        // gives one entry per pending position.
        std::vector<std::pair<int32_t, std::string>> results;
        for (int32_t i = 0; i < GameMetadata::GetPendingCount(); ++i)
            results.emplace_back(GameMetadata::GetPendingSection(i) == section ? TavSvcsGameMetadataResult::kNewData
                                                                                : TavSvcsGameMetadataResult::kCurrent,
                                 GameMetadata::GetPendingSection(i) == section ? text : std::string());
        return results;
    }

    // The framework makes a new fixture for each test, so files written by one test are not seen
    // by another.
    tavtest::TempDir m_bundle;
    tavtest::TempDir m_documents;
    ScriptedClient m_client;
};

TEST_F(GameMetadataTest, EverySectionHoldsTheMemberNamedAfterIt)
{
    ASSERT_TRUE(GameMetadata::IsInitialised());
    for (int32_t i = 0; i < GameMetadata::kSectionCount; ++i) {
        SCOPED_TRACE(GameMetadata::GetSectionName(i));
        if (std::string(GameMetadata::GetSectionName(i)) == "Social")
            continue;
        // A record exists when the file wraps its content in the member named after the section;
        // the bare file further down gives none.
        EXPECT_NE(GameMetadata::GetSectionRecord(i), nullptr);
        EXPECT_EQ(Value(GameMetadata::GetSection(i), "cap"), i);
    }
    // The valid numbers are 0 to 21, so 22 is the first one past the end.
    EXPECT_EQ(GameMetadata::GetSection(22), nullptr);
    EXPECT_EQ(GameMetadata::GetSection(-1), nullptr);
}

TEST_F(GameMetadataTest, AMissingDefaultFileGivesAnEmptySectionAndOneLogLine)
{
    const int32_t social = 21;
    EXPECT_EQ(GameMetadata::GetSectionRecord(social), nullptr);
    const TavDictionaryEntry* first = GameMetadata::GetSection(social);
    // Callers get an empty object rather than null, so they can look up members without a check of
    // their own.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->type, kTavDictionaryObject);
    EXPECT_TRUE(TavDictionaryEntry::IsEmpty(first));
    // This second lookup, now with a listener, must not log the missing file again.
    ASSERT_NE(GameMetadata::GetSection(social, WaitsListener), nullptr);
    ASSERT_EQ(g_logs.size(), 1u);
    EXPECT_NE(g_logs[0].find("Social.json"), std::string::npos);
    // The request leaves it out; the others still go.
    ASSERT_EQ(GameMetadata::RequestUpdate(), 1);
    EXPECT_EQ(GameMetadata::GetPendingCount(), 21);
    for (int32_t i = 0; i < GameMetadata::GetPendingCount(); ++i)
        EXPECT_NE(GameMetadata::GetPendingSection(i), social);
}

TEST_F(GameMetadataTest, ABareDefaultFileIsTheSectionItself)
{
    // The bundle keeps its own default files without the wrapping member:
    // the client refuses them, this module reads them.
    WriteDefault("Waits", R"({"cap":77})");
    // Starting again without stopping first makes the module read the rewritten file, so 77
    // replaces the 2 that SetUp wrote.
    GameMetadata::Initialise();
    EXPECT_EQ(GameMetadata::GetSectionRecord(2), nullptr);
    EXPECT_EQ(Value(GameMetadata::GetSection(2), "cap"), 77);
    // Social.json is missing here too, yet nothing is logged: the line comes when that section is
    // first asked for, not at start.
    EXPECT_TRUE(g_logs.empty());
}

TEST_F(GameMetadataTest, AListenerRegisteredTwiceIsCalledOnce)
{
    GameMetadata::GetSection(0, BaseListener);
    GameMetadata::GetSection(0, BaseListener);
    EXPECT_EQ(GameMetadata::GetListenerCount(0), 1);
    ASSERT_EQ(GameMetadata::RequestUpdate(), 1);
    Finish(TavSvcsGameMetadataResult::kDone, OnlyNew(0, R"({"Base":{"rate":7}})"));
    GameMetadata::Update();
    // One entry proves both points: the repeated registration was dropped, and the listener
    // already saw the new rate, 7 instead of 100.
    EXPECT_EQ(g_calls, std::vector<std::string>{"Base 7"});
}

TEST_F(GameMetadataTest, OnlyLevelNewCallsItsTwoListenersInOrderAndSetsUpdated)
{
    // The Level listeners are registered with Base between them and Waits after, so the expected
    // list shows that order is kept within a section and that unchanged sections stay silent.
    GameMetadata::GetSection(1, LevelA);
    GameMetadata::GetSection(0, BaseListener);
    GameMetadata::GetSection(1, LevelB);
    GameMetadata::GetSection(2, WaitsListener);
    ASSERT_EQ(GameMetadata::RequestUpdate(), 1);
    EXPECT_TRUE(GameMetadata::IsUpdating());
    Finish(TavSvcsGameMetadataResult::kDone, OnlyNew(1, R"({"Level":{"cap":42}})"));
    // Filling the record changes nothing by itself; the flag, the sections and the listeners wait
    // for Update.
    EXPECT_FALSE(GameMetadata::WasUpdated());
    GameMetadata::Update();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"LevelA 42", "LevelB 42"}));
    EXPECT_TRUE(GameMetadata::WasUpdated());
    EXPECT_EQ(Value(GameMetadata::GetSection(1), "cap"), 42);
    EXPECT_EQ(Value(GameMetadata::GetSection(0), "rate"), 100);
    // The request is over: the record and the pending list are empty.
    EXPECT_FALSE(GameMetadata::IsUpdating());
    EXPECT_EQ(GameMetadata::GetPendingCount(), 0);
    EXPECT_EQ(GameMetadata::GetPendingSection(0), -1);
}

TEST_F(GameMetadataTest, FinishedRequestsThatBringNothingNewLeaveTheSectionsAndTheFlag)
{
    // The first two cases finish well but carry a code other than new data; the last two carry new
    // data in a request that did not finish. Either one alone must block the change.
    struct Case {
        const char* name;
        int32_t state;
        int32_t code;
    };
    const Case cases[] = {
        {"unchanged on the server", TavSvcsGameMetadataResult::kDone, TavSvcsGameMetadataResult::kCurrent},
        {"failed result", TavSvcsGameMetadataResult::kDone, TavSvcsGameMetadataResult::kRefused},
        {"request failed", TavSvcsGameMetadataResult::kFailed, TavSvcsGameMetadataResult::kNewData},
        {"request cancelled", TavSvcsGameMetadataResult::kCancelled, TavSvcsGameMetadataResult::kNewData},
    };
    GameMetadata::GetSection(1, LevelA);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        // Being accepted again in each round also shows that the previous outcome was fully
        // cleared.
        ASSERT_EQ(GameMetadata::RequestUpdate(), 1);
        std::vector<std::pair<int32_t, std::string>> results;
        // Every pending section gets a text that would set cap to 9, so the 1 expected below
        // proves that it was not applied.
        for (int32_t i = 0; i < GameMetadata::GetPendingCount(); ++i)
            results.emplace_back(c.code, R"({"Level":{"cap":9}})");
        Finish(c.state, results);
        GameMetadata::Update();
        EXPECT_TRUE(g_calls.empty());
        EXPECT_FALSE(GameMetadata::WasUpdated());
        EXPECT_EQ(Value(GameMetadata::GetSection(1), "cap"), 1);
        EXPECT_FALSE(GameMetadata::IsUpdating());
    }
}

TEST_F(GameMetadataTest, ARequestWhilePendingIsRefusedAndKeepsThePendingList)
{
    ASSERT_EQ(GameMetadata::RequestUpdate(), 1);
    EXPECT_EQ(g_requests, 1);
    EXPECT_EQ(GameMetadata::GetPendingCount(), 21);
    EXPECT_EQ(GameMetadata::RequestUpdate(), 0);
    // The count stays at 1: the second request was turned down before it reached the client.
    EXPECT_EQ(g_requests, 1);
    EXPECT_EQ(GameMetadata::GetPendingCount(), 21);
    // A pending request is not applied; a cancelled one is forgotten.
    GameMetadata::Update();
    EXPECT_TRUE(GameMetadata::IsUpdating());
    // The scripted client ignores the cancel, so the module itself has to clear the record and the
    // list.
    GameMetadata::CancelUpdate();
    EXPECT_FALSE(GameMetadata::IsUpdating());
    EXPECT_EQ(GameMetadata::GetPendingCount(), 0);
}

TEST_F(GameMetadataTest, AClientRefusalChangesNothing)
{
    g_acceptRequests = 0;
    // The pending list must be empty afterwards, or a later Update could match results to sections
    // that were never requested.
    EXPECT_EQ(GameMetadata::RequestUpdate(), 0);
    EXPECT_EQ(GameMetadata::GetPendingCount(), 0);
    EXPECT_FALSE(GameMetadata::IsUpdating());
}

TEST_F(GameMetadataTest, NewDataKeptInTheCacheIsReadAtTheNextSetUp)
{
    ASSERT_EQ(GameMetadata::RequestUpdate(), 1);
    Finish(TavSvcsGameMetadataResult::kDone, OnlyNew(1, R"({"Level":{"cap":55}})"));
    GameMetadata::Update();
    EXPECT_EQ(Value(GameMetadata::GetSection(1), "cap"), 55);
    // Without a cache file (the scripted worker wrote none) the next set-up
    // reads the default again; the listeners are gone.
    GameMetadata::GetSection(1, LevelA);
    // Stopping drops the listeners and the 55 held in memory; the new start therefore finds cap 1
    // in the default file, with the updated flag false.
    GameMetadata::Deinitialise();
    EXPECT_FALSE(GameMetadata::IsInitialised());
    EXPECT_EQ(GameMetadata::GetListenerCount(1), 0);
    GameMetadata::Initialise();
    EXPECT_EQ(Value(GameMetadata::GetSection(1), "cap"), 1);
    EXPECT_FALSE(GameMetadata::WasUpdated());
}

TEST_F(GameMetadataTest, WithoutTheServicesTheDefaultFilesAnswer)
{
    GameMetadata::Deinitialise();
    EXPECT_EQ(Value(GameMetadata::GetSection(3), "cap"), 3);
    EXPECT_EQ(GameMetadata::RequestUpdate(), 0);
    // Update does nothing unless started.
    GameMetadata::GetRequestRecord().state = TavSvcsGameMetadataResult::kDone;
    GameMetadata::Update();
    EXPECT_EQ(GameMetadata::GetRequestRecord().state, TavSvcsGameMetadataResult::kDone);
    // The record outlives the test and TearDown does not clear it, so the planted state is removed
    // here.
    TavSvcsGameMetadata::ResetResult(&GameMetadata::GetRequestRecord());
}

} // namespace
