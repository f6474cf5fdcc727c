// The server against hostile clients: a table of requests that reach for
// another player's data, each refused and each leaving that data as it was;
// malformed updates answered with an error; what it stores surviving a
// restart and a kill in the middle of writes.

#include "ServicesServer.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the server
// started there inherits the test's environment.
extern char** environ;

namespace hostile_clients {
namespace {

using tav_services_server::ServerSettings;
using tav_services_server::ServicesServer;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Used both to start the server and to hash the requests, so a refusal in the table comes from
// what the row changes.
constexpr const char* kKey = "hostile-services-key";
constexpr const char* kProduct = "Tumbo";
// These texts are stored inside the two profiles, so finding one in a reply shows that the profile
// leaked.
constexpr const char* kAliceData = "alice-saved-game";
constexpr const char* kAnnData = "ann-saved-game";

// Percent-encodes each byte that is not unreserved in a URL: '[' is 0x5B, giving the digits 5 and
// 11 and so "%5B". The plus sign in "+0.00" needs this, as a form decoder would read it as a
// space. The bytes are taken as unsigned so that values above 127 still index the hex digits
// within 0 to 15.
std::string Encode(const std::string& text)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Keeps the order of the fields and any repeated name, which is why Fields is a vector and not a
// map: one row sends playerId twice. Keys are written as they are, so they must need no encoding.
std::string FormBody(const Fields& fields)
{
    std::string body;
    for (const auto& [key, value] : fields)
        body += (body.empty() ? "" : "&") + key + "=" + Encode(value);
    return body;
}

// The shift is in seconds; three days back is -259200.
std::string Now(int64_t shift = 0)
{
    return std::to_string(static_cast<int64_t>(std::time(nullptr)) + shift);
}

// The head of a game request for a core id, signed as the client signs it.
Fields Game(const std::string& coreId, const Fields& more, const std::string& key = kKey)
{
    // The hash covers the core id, the product name and the key, but not the time or the fields in
    // more. Without and With can therefore bend one field and leave a hash that still matches, so
    // the row tests that one rule.
    Fields fields = {{"qmCoreId", coreId},       {"protocolVersion", "1"},
                     {"productName", kProduct},  {"productVersion", "1.0"},
                     {"clientUtc", Now()},       {"utcOffset", "+0.00"},
                     {"securityHash", ServicesServer::RequestHash(coreId, kProduct, key)}};
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
}

// Works on its own copy and removes each field of that name.
Fields Without(Fields fields, const std::string& name)
{
    std::erase_if(fields, [&](const auto& field) { return field.first == name; });
    return fields;
}

// Replaces the value in place and computes no new hash. A name that is absent is not added.
Fields With(Fields fields, const std::string& name, const std::string& value)
{
    for (auto& field : fields)
        if (field.first == name)
            field.second = value;
    return fields;
}

// A portal request as the client builds it, with its hash.
Fields Portal(const std::string& clientId, const std::string& playerId, const std::string& coreId,
              const Fields& more = {}, const std::string& macAddr = "")
{
    // These five fields are what the hash covers. The values sent below come from the same
    // arguments, so an unbent request always agrees with its hash.
    std::map<std::string, std::string> signedFields = {{"qmCoreId", coreId},       {"qmClientId", clientId},
                                                       {"playerId", playerId},     {"macAddr", macAddr},
                                                       {"productName", kProduct}};
    Fields fields = {{"protocolVersion", "3"},
                     {"productVersion", "1.0"},
                     {"deviceType", "desk"},
                     {"utcOffset", "+0.00"},
                     {"language", "en-us"},
                     {"playerId", playerId},
                     {"playerName", playerId},
                     {"playerSrc", playerId.empty() ? "unknown" : "email"},
                     {"qmClientId", clientId},
                     {"macAddr", macAddr},
                     {"qmCoreId", coreId},
                     {"productName", kProduct},
                     {"securityHash", ServicesServer::PortalHash(signedFields, kKey)},
                     {"clientUtc", Now()}};
    // Added after hashing, so an extra field or a second playerId travels outside the signature.
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
}

// A status of 0 means that no HTTP answer came. Code() gives -1 for a body that is no JSON object
// or has no responseCode, which keeps it apart from 0, the success code.
struct Reply {
    int status = 0;
    std::string body;
    nlohmann::json json;
    int Code() const { return json.is_object() && json.contains("responseCode") ? json["responseCode"].get<int>() : -1; }
};

Reply Post(int port, const std::string& path, const std::string& body)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(10, 0);
    Reply reply;
    if (auto result = client.Post(path.c_str(), body, "application/x-www-form-urlencoded")) {
        reply.status = result->status;
        reply.body = result->body;
        // Exceptions are turned off: text that does not parse gives a discarded value, which
        // Code() reports as -1.
        reply.json = nlohmann::json::parse(result->body, nullptr, false);
    }
    return reply;
}

// An id of -1 asks for a new profile. The version is the one the update builds on, and the server
// stores the next: an upload with 0 is stored as 1, and a following one with 1 as 2.
std::string ProfileData(int64_t id, int64_t version, const std::string& marker, int coins = 1)
{
    return nlohmann::json({{"id", id},
                           {"username", marker},
                           {"revision", {{"version", version}, {"timestamp", 1}, {"device", "desk"}}},
                           {"gamedataVersion", 3},
                           {"gamedata", {{"marker", marker}, {"coins", coins}}}})
        .dump();
}

// Sets up three accounts over HTTP: Alice and Ann with one stored profile each, Bob with none.
// Most tests then act as Bob or bend a request of Alice's, and compare the two stored profiles
// with the copies taken here.
class HostileClients : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept as a member because the later tests start the server again with the same key and
        // data folder.
        m_settings.servicesKey = kKey;
        m_settings.dataFolder = (m_folder.Path() / "server").string();
        ASSERT_TRUE(m_server.Start(m_settings));
        // Alice signed in on her device, Ann plays anonymously on hers, Bob
        // signed in on his: each through the portal, as the game does.
        m_alice = SignIn("device-a", "alice", "");
        m_ann = SignIn("device-n", "", "");
        m_bob = SignIn("device-b", "bob", "");
        ASSERT_FALSE(m_alice.empty());
        ASSERT_FALSE(m_ann.empty());
        ASSERT_FALSE(m_bob.empty());
        m_aliceProfile = Upload(m_alice, -1, 0, kAliceData);
        m_annProfile = Upload(m_ann, -1, 0, kAnnData);
        ASSERT_GT(m_aliceProfile, 0);
        ASSERT_GT(m_annProfile, 0);
        // Read straight from the server's store, so the comparison does not depend on the request
        // handling under test.
        m_aliceBefore = m_server.GetStoredProfile(m_alice, m_aliceProfile);
        m_annBefore = m_server.GetStoredProfile(m_ann, m_annProfile);
        // Without this, two empty strings would compare equal later and the checks for untouched
        // data would prove nothing.
        ASSERT_NE(m_aliceBefore.find(kAliceData), std::string::npos);
    }

    // An empty core id asks the portal to choose one; passing the current id back keeps it. The
    // result is empty when the portal refuses.
    std::string SignIn(const std::string& clientId, const std::string& playerId, const std::string& coreId)
    {
        const Reply reply = Post(m_server.GetPort(), "/quillo/portal.php", FormBody(Portal(clientId, playerId, coreId)));
        return reply.Code() == 0 ? reply.json["qmCoreId"].get<std::string>() : std::string();
    }

    // The profile's id once stored; -1 when refused.
    int64_t Upload(const std::string& coreId, int64_t id, int64_t version, const std::string& marker, int coins = 1)
    {
        const Reply reply =
            Post(m_server.GetPort(), "/game/profile.php",
                 FormBody(Game(coreId, {{"profileRequest", "update"}, {"profileData", ProfileData(id, version, marker, coins)}})));
        return reply.Code() == 0 ? reply.json["profileData"]["id"].get<int64_t>() : -1;
    }

    // Compares the whole stored text, so a changed version or timestamp counts as well as changed
    // game data.
    void ExpectOthersUntouched(const std::string& label)
    {
        EXPECT_EQ(m_server.GetStoredProfile(m_alice, m_aliceProfile), m_aliceBefore) << label;
        EXPECT_EQ(m_server.GetStoredProfile(m_ann, m_annProfile), m_annBefore) << label;
    }

    tavtest::TempDir m_folder;
    ServerSettings m_settings;
    ServicesServer m_server;
    std::string m_alice, m_ann, m_bob;
    int64_t m_aliceProfile = -1;
    int64_t m_annProfile = -1;
    std::string m_aliceBefore, m_annBefore;
};

TEST_F(HostileClients, EveryHostileRequestIsRefusedAndLeavesTheOthersDataAsItWas)
{
    // The honest requests the table bends are answered.
    const Reply own = Post(m_server.GetPort(), "/game/profile.php", FormBody(Game(m_alice, {{"profileRequest", "list"}})));
    // If the helpers built or signed requests wrongly, every row of the table would be refused for
    // that reason alone. An honest list and two honest sign-ins rule that out.
    EXPECT_EQ(own.Code(), 0);
    EXPECT_NE(own.body.find(kAliceData), std::string::npos);
    EXPECT_EQ(SignIn("device-n", "", m_ann), m_ann);
    EXPECT_EQ(SignIn("device-a", "alice", m_alice), m_alice);
    // Ids nobody can count to.
    EXPECT_EQ(m_alice.size(), 32u);
    EXPECT_NE(m_alice, m_bob);
    // 2^40 is about 1.1 million million, so an id handed out by counting up from one would fail
    // here.
    EXPECT_GT(m_aliceProfile, int64_t{1} << 40);

    const std::string alice = std::to_string(m_aliceProfile);
    const std::string ann = std::to_string(m_annProfile);
    const std::string aliceVersion = "1";
    struct Case {
        const char* name;
        const char* path;
        Fields fields;
        // Refused: HTTP 403, or a non-zero code (and, for the portal, none of
        // the others' core ids handed out).
    };
    // Each row starts from an honest request and spoils it in one respect: the core id, the hash,
    // the time, an extra field, or the owner of the data asked for. Bob's rows are signed
    // correctly with his own core id, so only the ownership check can refuse them.
    const std::vector<Case> cases = {
        {"a list with a counted core id", "/game/profile.php", Game("core-1", {{"profileRequest", "list"}})},
        {"a list with Alice's core id and no hash", "/game/profile.php",
         Without(Game(m_alice, {{"profileRequest", "list"}}), "securityHash")},
        {"a list with Alice's core id hashed with another key", "/game/profile.php",
         Game(m_alice, {{"profileRequest", "list"}}, "another-key")},
        {"a list with Alice's core id a day and more off the clock", "/game/profile.php",
         With(Game(m_alice, {{"profileRequest", "list"}}), "clientUtc", Now(-3 * 24 * 3600))},
        {"Bob gets Alice's profile by id", "/game/profile.php",
         Game(m_bob, {{"profileRequest", "get"}, {"profileIds", "[" + alice + "]"}})},
        {"Bob gets Alice's and Ann's profiles by id", "/game/profile.php",
         Game(m_bob, {{"profileRequest", "get"}, {"profileIds", "[" + alice + "," + ann + "]"}})},
        {"Bob replaces Alice's saved game", "/game/profile.php",
         Game(m_bob, {{"profileRequest", "update"}, {"profileData", ProfileData(m_aliceProfile, 1, "bob", 0)}})},
        {"Bob reads Alice's changesets", "/game/profile.php",
         Game(m_bob, {{"profileRequest", "getChanges"}, {"profileId", alice}, {"latestChangeset", "-1"}})},
        {"Bob claims Alice's player id on his device", "/quillo/portal.php", Portal("device-b", "alice", "")},
        {"Bob claims Alice's player id with Ann's client id", "/quillo/portal.php", Portal("device-n", "alice", "")},
        {"a portal request with an unsigned extra field", "/quillo/portal.php",
         Portal("device-a", "alice", m_alice, {{"admin", "1"}})},
        {"a portal request with a second player id", "/quillo/portal.php",
         Portal("device-a", "alice", m_alice, {{"playerId", "bob"}})},
        {"a portal request with a hardware address", "/quillo/portal.php",
         Portal("device-a", "alice", m_alice, {}, "00:11:22:33:44:55")},
        {"a portal request replayed days later", "/quillo/portal.php",
         With(Portal("device-n", "", m_ann), "clientUtc", Now(-3 * 24 * 3600))},
        {"metadata without a hash", "/game/meta.php",
         Without(Game(m_alice, {{"metaType", R"([{"name":"Base","lastUpdate":0}])"}}), "securityHash")},
        {"the shop without a hash", "/game/shop.php", Without(Game(m_alice, {{"lastUpdate", "0"}}), "securityHash")},
        {"friends without a hash", "/game/friends_get.php",
         Without(Game(m_alice, {{"profileId", alice}}), "securityHash")},
        {"group messages without a hash", "/game/group.php",
         Without(Game(m_alice, {{"group_request", "get_messages"}}), "securityHash")},
        {"content without a hash", "/dlc", Without(Game(m_alice, {{"action", "update"}}), "securityHash")},
        {"leaderboards with a counted core id", "/game/leaderboard.php",
         Game("core-2", {{"request", "read"}, {"requestData", R"({"leaderboards":[]})"}})},
        {"metrics with a counted core id", "/metrics", Game("core-3", {{"events", "[]"}})},
        {"an error report with a counted core id", "/log", Game("core-4", {{"errorMessage", "x"}})},
    };
    for (const Case& c : cases) {
        const Reply reply = Post(m_server.GetPort(), c.path, FormBody(c.fields));
        // A reply that is not JSON has code -1 and passes as refused, but only with status 200. A
        // status of 0 fails, so a server that stopped answering is not taken for one that refuses.
        EXPECT_TRUE(reply.status == 403 || (reply.status == 200 && reply.Code() != 0)) << c.name << ": " << reply.status
                                                                                      << " " << reply.body;
        EXPECT_EQ(reply.body.find(kAliceData), std::string::npos) << c.name;
        EXPECT_EQ(reply.body.find(kAnnData), std::string::npos) << c.name;
        // Bob's own id is in the list too: a refusal repeats no core id at all, not even the
        // sender's.
        for (const std::string& core : {m_alice, m_ann, m_bob})
            EXPECT_EQ(reply.body.find(core), std::string::npos) << c.name;
        // Done after each row, so a change is reported under the name of the request that caused
        // it.
        ExpectOthersUntouched(c.name);
    }

    // Signing in as a new player with Ann's anonymous core id makes a new
    // account: Ann's stays hers.
    const std::string mallory = SignIn("device-b", "mallory", m_ann);
    // The same device was refused when it claimed alice, but a player id that is new to the server
    // is accepted. The answer must carry a different core id, while Ann's device still gets her
    // old one.
    EXPECT_FALSE(mallory.empty());
    EXPECT_NE(mallory, m_ann);
    EXPECT_EQ(SignIn("device-n", "", m_ann), m_ann);
    const Reply theirs = Post(m_server.GetPort(), "/game/profile.php", FormBody(Game(mallory, {{"profileRequest", "list"}})));
    EXPECT_EQ(theirs.Code(), 0);
    // The new account starts without profiles, so Ann's was neither moved nor copied to it.
    EXPECT_EQ(theirs.json["profiles"], nlohmann::json::array());
    ExpectOthersUntouched("mallory");
}

TEST_F(HostileClients, AMalformedUpdateIsAnsweredWithAnErrorAndChangesNothing)
{
    // Each row leaves out or mistypes one part. 18446744073709551615 is 2^64 - 1, which does not
    // fit a signed 64-bit id. The rows with id -1 ask for a new profile, so one accepted by
    // mistake would appear in Bob's list afterwards.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not JSON", "{\"id\":"},
        {"an array", "[]"},
        {"no id", R"({"revision":{"version":1},"gamedata":{}})"},
        {"no revision", R"({"id":-1,"gamedata":{}})"},
        {"a revision that is text", R"({"id":-1,"revision":"1","gamedata":{}})"},
        {"a revision without its version", R"({"id":-1,"revision":{},"gamedata":{}})"},
        {"a version that is text", R"({"id":-1,"revision":{"version":"1"},"gamedata":{}})"},
        {"an id that is a fraction", R"({"id":1.5,"revision":{"version":0},"gamedata":{}})"},
        {"an id past 64 bits", R"({"id":18446744073709551615,"revision":{"version":0},"gamedata":{}})"},
        {"game data that is an array", R"({"id":-1,"revision":{"version":0},"gamedata":[]})"},
        {"no game data", R"({"id":-1,"revision":{"version":0}})"},
    };
    for (const auto& [name, data] : cases) {
        const Reply reply = Post(m_server.GetPort(), "/game/profile.php",
                                 FormBody(Game(m_bob, {{"profileRequest", "update"}, {"profileData", data}})));
        // The HTTP exchange itself succeeds; the error is in the body's response code.
        EXPECT_EQ(reply.status, 200) << name;
        EXPECT_EQ(reply.Code(), 500) << name << ": " << reply.body;
        ExpectOthersUntouched(name);
    }
    const Reply bobs = Post(m_server.GetPort(), "/game/profile.php", FormBody(Game(m_bob, {{"profileRequest", "list"}})));
    // Still empty after all the rows, so none of them created a profile before being turned down.
    EXPECT_EQ(bobs.json["profiles"], nlohmann::json::array());
    // Unknown requests and fields of the wrong form are errors too.
    EXPECT_EQ(Post(m_server.GetPort(), "/game/profile.php", FormBody(Game(m_bob, {{"profileRequest", "drop"}}))).Code(),
              501);
    // The list of ids is valid JSON, but its elements are a text and an object. It gets a code of
    // its own, 506, against 501 for an unknown request and 500 for unusable profile data.
    EXPECT_EQ(Post(m_server.GetPort(), "/game/profile.php",
                   FormBody(Game(m_bob, {{"profileRequest", "get"}, {"profileIds", R"(["x",{}])"}})))
                  .Code(),
              506);
}

TEST_F(HostileClients, ARestartKeepsAccountsProfilesAndTheirChecks)
{
    // This update moves Alice's profile to version 2 with 2 coins, so m_aliceBefore no longer
    // applies and the test compares with the copy taken next.
    ASSERT_GT(Upload(m_alice, m_aliceProfile, 1, kAliceData, 2), 0);
    const std::string saved = m_server.GetStoredProfile(m_alice, m_aliceProfile);
    m_server.Stop();
    ASSERT_TRUE(m_server.Start(m_settings));
    // Compared as text with the copy from before the stop, so the profile has to come back from
    // the data folder unchanged.
    EXPECT_EQ(m_server.GetStoredProfile(m_alice, m_aliceProfile), saved);
    EXPECT_EQ(m_server.GetStoredProfile(m_ann, m_annProfile), m_annBefore);
    // The devices keep their accounts; a second device still finds the
    // server's copy under its own core id.
    EXPECT_EQ(SignIn("device-a", "alice", m_alice), m_alice);
    EXPECT_EQ(SignIn("device-n", "", m_ann), m_ann);
    const Reply list = Post(m_server.GetPort(), "/game/profile.php", FormBody(Game(m_alice, {{"profileRequest", "list"}})));
    ASSERT_EQ(list.Code(), 0);
    ASSERT_EQ(list.json["profiles"].size(), 1u);
    // One creation and one update make version 2, and the coins are those of the update, not of
    // the creation.
    EXPECT_EQ(list.json["profiles"][0]["revision"]["version"], 2);
    EXPECT_EQ(list.json["profiles"][0]["gamedata"]["coins"], 2);
    // And what was refused before is refused after.
    const Reply refused =
        Post(m_server.GetPort(), "/game/profile.php",
             FormBody(Game(m_bob, {{"profileRequest", "get"}, {"profileIds", "[" + std::to_string(m_aliceProfile) + "]"}})));
    EXPECT_NE(refused.Code(), 0);
    // One server to a data folder.
    ServicesServer second;
    // The first server is still running on this folder, so the second must fail to start, and the
    // line after checks that the attempt did not disturb the first.
    EXPECT_FALSE(second.Start(m_settings));
    EXPECT_EQ(m_server.GetStoredProfile(m_alice, m_aliceProfile), saved);
    // The database is the owner's alone.
    struct stat info {};
    ASSERT_EQ(::stat((m_folder.Path() / "server/services.db").c_str(), &info), 0);
    // The mask keeps the permission bits only; 0600 is read and write for the owner and nothing
    // for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The server program on the same data folder, killed (SIGKILL) while
// updates stream in: every update it acknowledged is there afterwards.
TEST_F(HostileClients, AServerKilledMidWriteKeepsEveryUpdateItAcknowledged)
{
    // The server inside the test has to let go of the data folder before the separate program can
    // open it, as a folder takes one server at a time.
    m_server.Stop();
    int64_t version = 1; // of Alice's profile, as stored
    int coins = 1;
    for (int round = 0; round < 3; ++round) {
        // The program picks its port and prints it, so its standard output is led into this pipe
        // for the test to read.
        int output[2];
        ASSERT_EQ(::pipe(output), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        const std::string program = TAV_SERVICES_SERVER_PROGRAM;
        std::vector<std::string> arguments = {program, "--data", m_settings.dataFolder, "--services-key", kKey};
        // argv points into the strings of arguments, which must therefore stay unchanged until the
        // spawn. The list ends with a null pointer, as posix_spawn requires.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        // "services_server: serving http://127.0.0.1:<port>"
        std::string line;
        char c = 0;
        // Reads one byte at a time up to the first newline. The parent has closed its own write
        // end, so a program that exits without printing gives end of file here instead of blocking
        // the test.
        while (line.find('\n') == std::string::npos && ::read(output[0], &c, 1) == 1)
            line += c;
        ::close(output[0]);
        // The address has a colon after "http" as well, so the last one is searched for. A line
        // with no number after it gives port 0 and fails the check below.
        const size_t colon = line.rfind(':');
        ASSERT_NE(colon, std::string::npos) << line;
        const int port = std::atoi(line.c_str() + colon + 1);
        ASSERT_GT(port, 0) << line;

        // Updates one after another; the kill lands while one is in flight.
        const int writes = 4 + round * 3;
        // The writer thread sets these three while the main thread polls, hence the atomics.
        std::atomic<int64_t> acknowledged{version};
        std::atomic<int> acknowledgedCoins{coins};
        // -1 is never sent, since the smallest coin value is 10, so it cannot match a stored
        // update by accident.
        std::atomic<int> inFlightCoins{-1};
        std::thread writer([&] {
            // The 50 further updates keep the writer busy past the count the main thread waits
            // for, so that the kill finds it still sending.
            for (int i = 0; i < writes + 50; ++i) {
                // Gives each update its own coin value: 10, 11 and so on in round 0, 1010 onwards
                // in round 1, 2010 onwards in round 2. The stored coins thus tell which update
                // survived.
                const int sent = round * 1000 + i + 10;
                // Noted before sending, because after the kill no answer will say which update was
                // on its way.
                inFlightCoins = sent;
                const Reply reply = Post(
                    port, "/game/profile.php",
                    FormBody(Game(m_alice, {{"profileRequest", "update"},
                                            {"profileData", ProfileData(m_aliceProfile, acknowledged, kAliceData, sent)}})));
                if (reply.Code() != 0)
                    return; // the server is gone
                acknowledgedCoins = sent;
                // The next update builds on this version. The coins are set just before it, and
                // the main thread compares the two only after joining the writer.
                acknowledged = reply.json["profileData"]["revision"]["version"].get<int64_t>();
            }
        });
        // Kill once a few have been acknowledged (bounded wait).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Waits for the acknowledged version to rise by the planned number of writes, or for 30
        // seconds; the check after the join tells the two apart.
        while (acknowledged < version + writes && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(child, SIGKILL);
        // The child is waited for, not just signalled, so it has ended and given up the data
        // folder before the test's own server opens it.
        int status = 0;
        ::waitpid(child, &status, 0);
        // Ends by itself: with the server gone the writer's next Post gets no answer, Code() is -1
        // and the loop returns.
        writer.join();
        EXPECT_GE(acknowledged, version + writes) << "round " << round;

        ASSERT_TRUE(m_server.Start(m_settings));
        const nlohmann::json stored = nlohmann::json::parse(m_server.GetStoredProfile(m_alice, m_aliceProfile));
        // The stored version and coins also become the base of the next round, whichever of the
        // two allowed outcomes it was.
        version = stored["revision"]["version"].get<int64_t>();
        coins = stored["gamedata"]["coins"].get<int>();
        // What was acknowledged, or the update in flight, whose answer the
        // kill took (committed whole or not at all).
        const bool acknowledgedKept = version == acknowledged && coins == acknowledgedCoins;
        // In round 0, starting from version 1, the fourth acknowledged update is version 5 with 13
        // coins. If the kill comes then, the store may hold 5 with 13, or 6 with 14 when the next
        // update was committed but its answer lost. Version 6 with 13 coins would be a
        // half-written update and fails.
        const bool inFlightKept = version == acknowledged + 1 && coins == inFlightCoins;
        EXPECT_TRUE(acknowledgedKept || inFlightKept)
            << "round " << round << ": stored " << version << "/" << coins << ", acknowledged " << acknowledged << "/"
            << acknowledgedCoins;
        // Frees the data folder for the program that the next round starts.
        m_server.Stop();
    }
}

} // namespace
} // namespace hostile_clients
