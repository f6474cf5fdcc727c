// The metrics service without a server: events, the buffer, the event files
// and their sessions, the storage limits and the reply check.

#include "TavSvcsMetrics.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavSvcsCommon.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Exercises the metrics service with a settable clock and a temporary folder, without contacting a
// server. Logged events gather in a memory buffer, and WriteEventsToFiles, Update or Stop moves
// them into numbered slot files, which the tests read back in their encoded form. The flush tests
// only build the query and judge made-up replies. Limits, clock and documents directory are
// service-wide, so the fixture sets and restores them. Each test that needs the running service
// calls Initialise itself, which lets it choose limits beforehand.
int64_t g_now = 1000;
// -1 stands for no trusted time, and an event then carries no "_tt" member.
int64_t g_trusted = -1;
// Reads the variable at each call, so a test moves the service's time just by assigning g_now.
int64_t Clock()
{
    return g_now;
}
int64_t Trusted()
{
    return g_trusted;
}

// Turns each %XX back into its byte, so "%2C" becomes a comma. Other characters, '+' included, are
// copied as they are.
std::string Decoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The bound makes sure two digits follow. A percent sign too close to the end is copied
        // unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits, and the loop's own step passes the percent sign.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Uses the library's own encoder, so expected fragments can be searched for in a slot file without
// decoding it.
std::string Encoded(const std::string& text)
{
    TavStringT out;
    TavStringT::URLEncode(TavStringT(text.c_str()), out);
    return out.CStr();
}

// Puts all three callbacks into one list, so the order between session changes and events can be
// checked as well as their number.
class Recorder : public TavSvcsMetricsListener {
public:
    void OnSessionStart() override { calls.push_back("start"); }
    void OnSessionEnd() override { calls.push_back("end"); }
    void OnEvent(const char* name, const TavDictionary*) override { calls.push_back(std::string("event ") + name); }
    std::vector<std::string> calls;
};

class MetricsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 1000;
        g_trusted = -1;
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        TavSvcsCommon::Initialise(TavStringT("metrics-key"), TavStringT("Tumbo"));
        TavSvcsMetrics::SetClock(Clock, Trusted);
    }
    void TearDown() override
    {
        TavSvcsMetrics::Shutdown();
        // Done after Shutdown, because a running service holds new limits back until its next
        // update. The two zeros are raised to the minimums 17408 and 16384, and with 1024 files
        // and 16384 these are the figures the query test looks for.
        TavSvcsMetrics::SetStorageLimits(0, 0, 1024, 16384);
        TavSvcsMetrics::SetClock(nullptr, nullptr);
        TavSvcsCommon::Deinitialise();
    }

    void Initialise() { ASSERT_EQ(TavSvcsMetrics::Initialise("metrics-key", "Tumbo", "DOCUMENTS:Data"), 1); }
    std::filesystem::path SlotFile(int slot) const
    {
        return m_folder.Path() / ("Data/Metrics/qm-metrics-" + std::to_string(slot) + ".evt");
    }
    // Returns the bytes as stored, still percent-encoded. A slot without a file reads as an empty
    // string.
    std::string ReadSlot(int slot) const
    {
        std::ifstream in(SlotFile(slot), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Without a value the event still gets a parameters object, only with no "v" in it.
    static void Log(const char* name, const char* value = nullptr)
    {
        TavDictionary parameters(nullptr, kTavDictionaryObject);
        if (value)
            parameters.AddString(parameters.GetRoot(), "v", TavStringT(value));
        TavSvcsMetrics::LogEvent(name, &parameters);
    }

    tavtest::TempDir m_folder;
};

TEST_F(MetricsTest, AnEventIsEncodedJSONWithItsTimeStampsAndTrustedTimeOnlyWhenKnown)
{
    TavDictionary parameters(nullptr, kTavDictionaryObject);
    parameters.AddString(parameters.GetRoot(), "a\"b", TavStringT("x&y"));
    TavSvcsMetricsEvent* event = TavSvcsMetrics::CreateMetricsEvent("buy", &parameters);
    EXPECT_EQ(Decoded(event->text.CStr()), R"({"event":"buy","parameters":{"a\"b":"x&y","timestamp":"1000"}})");
    // The '&' inside the value must be encoded, or it would split the form field that carries the
    // events.
    EXPECT_EQ(std::string(event->text.CStr()).find('&'), std::string::npos);
    TavSvcsMetrics::DestroyMetricsEvent(event);

    // Larger than 32 bits can hold, so a narrowed trusted time would show. The null parameters
    // also show that the object is made anyway, to hold the time stamps.
    g_trusted = 5000000000;
    event = TavSvcsMetrics::CreateMetricsEvent("empty", nullptr);
    EXPECT_EQ(Decoded(event->text.CStr()),
              R"({"event":"empty","parameters":{"timestamp":"1000","_tt":"5000000000"}})");
    TavSvcsMetrics::DestroyMetricsEvent(event);
}

TEST_F(MetricsTest, StorageLimitsAreClamped)
{
    struct Case {
        int32_t in[4];
        int32_t out[4]; // memory, file size, files, initial size
    };
    // Read together, the rows give the ranges: memory 17408 to 1049600, file size 16384 to
    // 1048576, and 4 to 16384 files. The initial size runs from 256 up to the file size in force,
    // so 30000 beside a file size of 20000 becomes 20000.
    const Case cases[] = {
        {{0, 0, 0, 0}, {17408, 16384, 4, 256}},
        {{2000000, 2000000, 20000, 2000000}, {1049600, 1048576, 16384, 1048576}},
        {{20000, 20000, 10, 30000}, {20000, 20000, 10, 20000}},
        {{-5, 16384, 4, 300}, {17408, 16384, 4, 300}},
    };
    for (const Case& test : cases) {
        TavSvcsMetrics::SetStorageLimits(test.in[0], test.in[1], test.in[2], test.in[3]);
        const TavSvcsMetricsLimits limits = TavSvcsMetrics::GetLimits();
        EXPECT_EQ(limits.maxMemoryUsage, test.out[0]) << test.in[0];
        EXPECT_EQ(limits.storageFileSize, test.out[1]) << test.in[1];
        EXPECT_EQ(limits.numStorageFiles, test.out[2]) << test.in[2];
        EXPECT_EQ(limits.initialStorageFileSize, test.out[3]) << test.in[3];
    }
    // Once running, new limits wait for the next update.
    TavSvcsMetrics::SetStorageLimits(17408, 16384, 8, 16384);
    Initialise();
    TavSvcsMetrics::SetStorageLimits(20000, 20000, 6, 1000);
    // Still the 8 files from before Initialise. Only the update below brings the count to 6.
    EXPECT_EQ(TavSvcsMetrics::GetFileCount(), 8);
    TavSvcsMetrics::Update(0.0f);
    EXPECT_EQ(TavSvcsMetrics::GetFileCount(), 6);
    EXPECT_EQ(TavSvcsMetrics::GetLimits().initialStorageFileSize, 1000);
}

TEST_F(MetricsTest, SessionsOpenAndContinueTheirFiles)
{
    Initialise();
    Recorder recorder;
    TavSvcsMetricsListener* listeners[] = {&recorder};
    // Start logs a "connectivity" event of its own, which is why that event and not "one" comes
    // first in the file.
    TavSvcsMetrics::Start(listeners, 1);
    Log("one");
    Log("two");
    TavSvcsMetrics::WriteEventsToFiles();
    // The session header, then each event with an encoded comma before it.
    std::string text = ReadSlot(0);
    // The session object and its event array are left open in the file, so later events can simply
    // be appended.
    ASSERT_EQ(text.rfind(Encoded("[{\"sessionStartTime\":1000,\"events\":[{\"event\":\"connectivity\""), 0), 0u)
        << text;
    EXPECT_NE(text.find("%2C" + Encoded("{\"event\":\"one\"")), std::string::npos);
    EXPECT_NE(text.find("%2C" + Encoded("{\"event\":\"two\"")), std::string::npos);
    EXPECT_EQ(TavSvcsMetrics::GetFilesInUse(), 1);
    // The slot size counts encoded bytes, the same as the file's length on disk.
    EXPECT_EQ(TavSvcsMetrics::GetSlotSize(0), static_cast<int32_t>(text.size()));

    // A second session in the same file opens a new session object; one that
    // ended before its events were written carries its own end time.
    g_now = 2000;
    TavSvcsMetrics::Stop();
    g_now = 3000;
    TavSvcsMetrics::Start(listeners, 1);
    g_now = 3500;
    TavSvcsMetrics::Stop();
    text = ReadSlot(0);
    // The leading "]}," closes the first session before the second one opens. Both times of the
    // second were known when its header was written, so they stand together ahead of its events.
    EXPECT_NE(text.find(Encoded("]},{\"sessionStartTime\":3000,\"sessionEndTime\":3500,\"events\":[")),
              std::string::npos)
        << Decoded(text);
    // The first session's header was on disk before it ended at 2000, and no end time is added
    // behind its events.
    EXPECT_EQ(text.find(Encoded("],\"sessionEndTime\"")), std::string::npos);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"start", "event connectivity", "event one", "event two",
                                                        "end", "start", "event connectivity", "end"}));
}

TEST_F(MetricsTest, TheFirstFileIsFullAtTheInitialSizeThenAtTheFileSize)
{
    TavSvcsMetrics::SetStorageLimits(17408, 16384, 4, 256);
    Initialise();
    // The value alone is 200 characters, and the names, time stamp and encoding take the file past
    // 256. An event is not split: the file may exceed its limit and is then full.
    Log("a", std::string(200, 'x').c_str());
    Log("b", std::string(200, 'x').c_str());
    TavSvcsMetrics::WriteEventsToFiles();
    // No file was in use: the first is full at 256 bytes and the second event
    // went to the next file, which is measured against the file size.
    EXPECT_TRUE(TavSvcsMetrics::IsSlotFull(0));
    // Slot 1 is also over 256 bytes but is not full, since 16384 is the limit that applies to it.
    EXPECT_GT(TavSvcsMetrics::GetSlotSize(1), 256);
    EXPECT_FALSE(TavSvcsMetrics::IsSlotFull(1));
    EXPECT_EQ(TavSvcsMetrics::GetFilesInUse(), 2);
    EXPECT_EQ(TavSvcsMetrics::GetCurrentSlot(), 1);
    EXPECT_EQ(ReadSlot(1).rfind(Encoded("[{\"sessionStartTime\":"), 0), 0u);
}

TEST_F(MetricsTest, AFileOfExactlyTheFileSizeIsFullWhileWrittenButNotAfterARescan)
{
    TavSvcsMetrics::SetStorageLimits(17408, 16384, 4, 16384);
    Initialise();
    // No session was started in this test, so the header is measured with a start time of 0.
    const size_t header = Encoded("[{\"sessionStartTime\":0,\"events\":[").size();
    // A probe event without parameters gives the length of everything but the padding. Both events
    // are made at the same clock value, so their time stamps are equally long.
    TavSvcsMetricsEvent* probe = TavSvcsMetrics::CreateMetricsEvent("e", nullptr);
    const size_t bare = probe->text.GetLength();
    TavSvcsMetrics::DestroyMetricsEvent(probe);
    // "v":"<pad>" adds 15 encoded bytes and the pad itself.
    const size_t pad = 16384 - header - bare - Encoded("\"v\":\"\",").size();
    // The letter p needs no encoding, so each pad character adds exactly one byte and the file can
    // land on 16384 precisely.
    Log("e", std::string(pad, 'p').c_str());
    TavSvcsMetrics::WriteEventsToFiles();
    ASSERT_EQ(TavSvcsMetrics::GetSlotSize(0), 16384) << Decoded(ReadSlot(0)).substr(0, 120);
    EXPECT_TRUE(TavSvcsMetrics::IsSlotFull(0));
    // Restarting makes the service take the slot sizes from disk. Reaching the file size is enough
    // to be full while writing, but the same size found at start is not.
    TavSvcsMetrics::Shutdown();
    Initialise();
    EXPECT_EQ(TavSvcsMetrics::GetSlotSize(0), 16384);
    EXPECT_FALSE(TavSvcsMetrics::IsSlotFull(0));
}

TEST_F(MetricsTest, TheBufferDropsOnlyOnceAlreadyOverItsLimit)
{
    Initialise();
    const std::string big(6000, 'x');
    int32_t results[4];
    // Logs directly and not through Log, which discards the result. The test is on what the buffer
    // already holds, so it can overshoot by one event: some 12000 bytes before the third, over
    // 18000 before the fourth.
    for (int32_t& result : results) {
        TavDictionary parameters(nullptr, kTavDictionaryObject);
        parameters.AddString(parameters.GetRoot(), "v", TavStringT(big.c_str()));
        result = TavSvcsMetrics::LogEvent("big", &parameters);
    }
    // 3 x 6000+ is over 17408: the fourth is dropped, the third was still
    // taken while the buffer was under the limit.
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 1);
    EXPECT_EQ(results[2], 1);
    EXPECT_EQ(results[3], 0);
    EXPECT_EQ(TavSvcsMetrics::GetBufferedCount(), 3);
    // The next update writes them.
    TavSvcsMetrics::Update(0.0f);
    EXPECT_EQ(TavSvcsMetrics::GetBufferedCount(), 0);
    // The byte count has to return to zero along with the event count, because it decides whether
    // later events are dropped.
    EXPECT_EQ(TavSvcsMetrics::GetBufferedSize(), 0);
}

TEST_F(MetricsTest, ASmallerFileCountKeepsItsFilesAndIsRestoredAtStart)
{
    TavSvcsMetrics::SetStorageLimits(17408, 16384, 8, 256);
    Initialise();
    std::filesystem::create_directories(SlotFile(0).parent_path());
    for (int slot : {1, 6, 7}) {
        std::ofstream out(SlotFile(slot), std::ios::binary);
        out << "slot" << slot;
    }
    // The files were planted behind the service's back. The restart makes it scan the folder and
    // count them.
    TavSvcsMetrics::Shutdown();
    Initialise();
    ASSERT_EQ(TavSvcsMetrics::GetFilesInUse(), 3);
    // Shrinks the ring from 8 slots to 4, which leaves slots 6 and 7 outside it while slot 1 can
    // stay.
    TavSvcsMetrics::SetStorageLimits(17408, 16384, 4, 256);
    TavSvcsMetrics::Update(0.0f);
    ASSERT_EQ(TavSvcsMetrics::GetFileCount(), 4);
    // The files beyond the ring moved into its free slots.
    std::vector<std::string> contents;
    for (int slot = 0; slot < 8; ++slot)
        if (std::filesystem::exists(SlotFile(slot))) {
            EXPECT_LT(slot, 4);
            contents.push_back(ReadSlot(slot));
        }
    // Sorted because the test does not fix which free slot each file moves to, only that all three
    // survive below slot 4.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"slot1", "slot6", "slot7"}));
    EXPECT_EQ(TavSvcsMetrics::GetFilesInUse(), 3);
    EXPECT_LT(TavSvcsMetrics::GetCurrentSlot(), 4);

    // The next start keeps the smaller ring.
    TavSvcsMetrics::Shutdown();
    // Asks for 1024 files, yet the count stays at 4: the size used by the previous run wins over
    // the new limit at start.
    TavSvcsMetrics::SetStorageLimits(17408, 16384, 1024, 256);
    Initialise();
    EXPECT_EQ(TavSvcsMetrics::GetFileCount(), 4);
}

TEST_F(MetricsTest, FlushRepliesAreCheckedByCode)
{
    Initialise();
    struct Case {
        int32_t status;
        const char* body;
        bool fitted;
        bool accepted;
        bool restart;
    };
    // Codes 0 and 15 accept the data. Code 21 asks for a restart and accepts only with
    // "dataReceived" true. A code given as text, a missing code, an array root, an empty body or
    // HTTP 500 is refused, and so is code 0 when the reply did not fit.
    const Case cases[] = {
        {200, R"({"responseCode":0})", true, true, false},
        {200, R"({"responseCode":15})", true, true, false},
        {200, R"({"responseCode":21,"dataReceived":true})", true, true, true},
        {200, R"({"responseCode":21,"dataReceived":false})", true, false, true},
        {200, R"({"responseCode":21})", true, false, true},
        {200, R"({"responseCode":3})", true, false, false},
        {200, R"({"responseCode":"0"})", true, false, false},
        {200, R"({"responseMessage":"x"})", true, false, false},
        {200, R"({"responseCode":0})", false, false, false},
        {200, "[0]", true, false, false},
        {200, "", true, false, false},
        {500, R"({"responseCode":0})", true, false, false},
    };
    for (const Case& test : cases) {
        TavSvcsMetrics::SetServerInfo("http://127.0.0.1:1/m", "core", "b", "");
        TavSvcsMetrics::ClearServerInfo();
        TavSvcsMetrics::SetServerInfo("http://127.0.0.1:1/m", "core", "b", "");
        EXPECT_EQ(TavSvcsMetrics::CheckFlushReply(test.status, test.body, static_cast<int32_t>(std::strlen(test.body)),
                                                  test.fitted),
                  test.accepted)
            << test.body;
        // Update returns 4 when a restart is due. Three rows with code 21 are followed by one with
        // code 3 that must not restart, so the request may not carry over between cases.
        EXPECT_EQ(TavSvcsMetrics::Update(0.0f) == 4, test.restart) << test.body;
    }
}

TEST_F(MetricsTest, TheQueryCarriesItsFieldsInOrder)
{
    Initialise();
    TavStringT query;
    // Without server info there is no query to build, and the call reports false.
    EXPECT_FALSE(TavSvcsMetrics::BuildFlushQuery(query));
    TavSvcsMetrics::SetServerInfo("http://127.0.0.1:1/m", "core 1", "b", "2024-01-01 10:00");
    ASSERT_TRUE(TavSvcsMetrics::BuildFlushQuery(query));
    const std::string text = query.CStr();
    EXPECT_EQ(text.rfind("protocolVersion=3&qmCoreId=core%201&bucket=b&productName=Tumbo&productVersion=", 0), 0u);
    const char* order[] = {"&securityHash=", "&clientUtc=1000&", "&utcOffset=", "&flushReason=&networkType=",
                           "&maxNumFiles=1024&maxFileSize=16384&maxMemUsage=17408&initMaxFileSize=16384",
                           "&portalTimeStamp=2024-01-01%2010%3A00&events="};
    // The search resumes at the start of the last match and not at its end, because neighbouring
    // keys share an '&': "&clientUtc=1000&" ends with the one that begins "&utcOffset=".
    size_t at = 0;
    for (const char* key : order) {
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    // 8 is the length of "&events=", so the query ends with that field still empty.
    EXPECT_EQ(text.substr(text.size() - 8), "&events=");
}

} // namespace
