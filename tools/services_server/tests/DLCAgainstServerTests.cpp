// The downloadable content service against the stand-in's content endpoint:
// checks, downloads, resumption, reuse, installation, activation and the
// activation notice.

#include "ContentService.h"
#include "ServicesServer.h"

#include "Reachability.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TavReachability.h"
#include "TavString.h"
#include "TavSvcsCommon.h"
#include "TavSvcs.h"
#include "TavSvcsDLC.h"
#include "TavSvcsPortalBody.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace dlc_against_server {

namespace fs = std::filesystem;


using tav_services_server::BundleRecipe;
using tav_services_server::FileScript;
using tav_services_server::ServerSettings;
using tav_services_server::ServicesServer;

// Goes to the server, to TavSvcsCommon, to BuildBundle and to the client's settings, so that both
// ends work with the same key.
constexpr const char* kKey = "dlc-services-key";

// The time the client sees. It stands still until a test moves it, so a waiting period passes by
// adding to it instead of sleeping.
int64_t g_now = 1000;
uint32_t g_reachability = platform::device::kReachabilityReachable;
// Each entry is "message: detail" as Report joins them; the tests compare these texts literally,
// so a reworded report breaks them.
std::vector<std::string> g_reports;

// No server time is known in these tests: that kind answers -1 and any other kind the test's own
// time.
int64_t Clock(int32_t kind)
{
    return kind == TavSvcsCommon::kTimeServer ? -1 : g_now;
}

void Report(const char* message, const char* detail)
{
    g_reports.push_back(std::string(message) + ": " + detail);
}

// Ignores the host and answers with the flags the test has set, so the machine's real network
// state has no influence.
bool Probe(const std::string&, uint32_t* out)
{
    *out = g_reachability;
    return true;
}

// A file that cannot be opened reads as "", so a missing file shows up as a failed comparison.
// Binary mode keeps the leading newline byte of stored manifests as it is.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the missing parent folders and replaces an existing file, so a test can plant client
// state before the client has made its folders.
void WriteAll(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class DLCAgainstServer : public ::testing::Test {
protected:
    // Prepares the process-wide services and the server, but not the content client: a test first
    // builds bundles or plants files and then calls Start. The directories are set before the file
    // system is initialised, and the server runs before the sign-in that needs it.
    void SetUp() override
    {
        g_now = 1000;
        g_reachability = platform::device::kReachabilityReachable;
        g_reports.clear();
        platform::device::SetReachabilityProbe(&Probe);
        TavReachability::Initialise();
        // The application's own copy of the file that the bundles replace. Loading "base" later
        // means that no bundle is in effect, "one" or "dlc-1" that one is.
        WriteAll(m_folder.Path() / "res/Media/revision", "base\n");
        TavFile::SetResourceDirectory((m_folder.Path() / "res").c_str());
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        ASSERT_EQ(TavFile::InitialiseFileSystem(), 1);
        ASSERT_EQ(TavHTTP::Initialise(), 1);
        TavSvcsCommon::Initialise(TavStringT(kKey), TavStringT("Tumbo"));
        ServerSettings settings;
        settings.servicesKey = kKey;
        // The client's clock is the test's.
        settings.clockWindowSeconds = 0;
        ASSERT_TRUE(m_server.Start(settings));
        m_core = m_server.SignIn("client-1", "");
    }

    // The content client goes first, while the server and HTTP it talks to still exist. The
    // override and the protection manifests are process-wide and point into this test's temporary
    // folder, so they are cleared before the next test sets up its own.
    void TearDown() override
    {
        TavSvcsDLC::Deinitialise();
        TavFile::SetOverrideEnabled(0);
        TavFile::SetOverrideDirectory("");
        TavFile::RemoveAllFileProtectionManifests();
        m_server.Stop();
        TavSvcsCommon::Deinitialise();
        TavHTTP::Shutdown();
        TavFile::ShutdownFileSystem();
        TavReachability::Shutdown();
        platform::device::SetReachabilityProbe(nullptr);
    }

    // A bundle with the given files ("Media/revision" etc.), named active.
    void Bundle(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                BundleRecipe recipe = {})
    {
        const fs::path source = m_folder.Path() / ("src-" + name);
        // A test may build the same name twice; files left from the first build would otherwise
        // end up in the second bundle.
        fs::remove_all(source);
        for (const auto& [path, bytes] : files)
            WriteAll(source / path, bytes);
        // The name argument wins over any name in the recipe, so callers fill in just the fields
        // they care about.
        recipe.name = name;
        std::string error;
        ASSERT_TRUE(m_server.Content().BuildBundle(source.string(), recipe, kKey, m_server.GetBaseURL(), error))
            << error;
        // This changes what the server names from now on; the client learns of it at its next
        // check. A test that wants another active bundle calls SetActive again afterwards.
        m_server.Content().SetActive(name);
    }

    // Reads whatever lies under "user", so calling it again after Deinitialise acts as a restart
    // of the game with its stored state. The public key is the test server's own, which lets the
    // client verify that server's signatures.
    void Start()
    {
        TavSvcsDLCSettings settings;
        settings.servicesKey = kKey;
        settings.dataFolder = (m_folder.Path() / "user").string();
        settings.contentPublicKeyHex = m_server.Content().GetPublicKeyHex();
        settings.clock = &Clock;
        settings.reportHook = &Report;
        ASSERT_TRUE(TavSvcsDLC::Initialise(settings));
    }

    // Handing over the address also sets off an update check, so tests call this again when they
    // want another check without moving the clock.
    void Connect() { TavSvcsDLC::SetServerInfo((m_server.GetBaseURL() + "/dlc").c_str(), m_core.c_str(), "a"); }

    // Drives the client from the test's thread until the condition holds. The condition is tested
    // first, so one that is already true returns without a single update. The limit of 20 seconds
    // is real time and does not depend on g_now; false means it ran out.
    template <typename Condition>
    bool UpdateUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            TavSvcsDLC::Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Updates for a while so that anything queued would have run.
    void Settle()
    {
        // 150 rounds of 2 milliseconds give at least 300 milliseconds for queued work to begin.
        // Waiting for idleness straight away could succeed before anything had started.
        for (int i = 0; i < 150; ++i) {
            TavSvcsDLC::Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The result is ignored on purpose of the flow: a client that never turns idle costs the
        // time limit here, and the checks after Settle decide the test.
        UpdateUntil([] { return TavSvcsDLC::IsIdle(); });
        // A further 40 milliseconds or more, for work that follows from what has just finished.
        for (int i = 0; i < 20; ++i) {
            TavSvcsDLC::Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The request is merely accepted at first; later updates write the outcome into the result,
    // which therefore has to stay in place while the installation is pending. A timeout fails the
    // test and returns kPending.
    int32_t Install(int32_t bundleId)
    {
        TavSvcsDLCInstallResult result;
        EXPECT_EQ(TavSvcsDLC::RequestInstall(bundleId, &result), 1);
        EXPECT_TRUE(UpdateUntil([&] { return result.GetStatus() != TavSvcsDLCInstallResult::kPending; }));
        return result.GetStatus();
    }

    // Asks the client for its folder. Tests that plant files before Start spell the same place out
    // as "user/DLC".
    fs::path DLC() const { return TavSvcsDLC::GetFolder(); }

    // Downloads and offers the active bundle; its message's bundle id.
    int32_t DownloadAndOffer()
    {
        // The wait ends at the first queued message, whichever bundle it belongs to. Before a
        // second download a test must process the earlier message, or it gets the old bundle's id
        // back.
        Connect();
        EXPECT_TRUE(UpdateUntil([] { return TavSvcsDLC::GetFirstMessage() != nullptr; }));
        TavSvcsDLCMessage* message = TavSvcsDLC::GetFirstMessage();
        return message ? message->GetBundleId() : -1;
    }

    // The client's table is rebuilt from the server's salts on each call, so it includes bundles
    // built since the last one. The server keys them by text and the client by number: "2" becomes
    // 2. The reference returned is to one shared object that the next call refills.
    const FileSecuritySalts& Salts()
    {
        static FileSecuritySalts salts(4);
        salts.Clear();
        for (const auto& [version, salt] : m_server.Content().GetSalts())
            salts.Add(salt.c_str(), std::stoi(version));
        return salts;
    }

    // Reads as the game would, through the override and the security manifests, unlike ReadAll,
    // which takes the bytes from disk. A failure comes back as "<not loaded N>" with the error
    // number, so the comparison that fails also shows why.
    std::string LoadGameFile(const char* path)
    {
        TavFile file;
        if (!file.Load(path))
            return "<not loaded " + std::to_string(file.GetError()) + ">";
        return std::string(static_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetSize()));
    }

    // Holds the application's resources, the bundle sources and the client's data. Declared before
    // the server, it is destroyed after it.
    tavtest::TempDir m_folder;
    ServicesServer m_server;
    // The sign-in's answer, which Connect passes on as the client's proof of its session.
    std::string m_core;
};

TEST_F(DLCAgainstServer, DownloadsOffersInstallsActivatesAndNotifies)
{
    BundleRecipe recipe;
    recipe.version = "2";
    // This text reaches the client as the number 3, checked below through GetUpdateType.
    recipe.updateType = "forced-async";
    Bundle("b1", {{"Media/revision", "dlc-1\n"}, {"top.txt", "top"}}, recipe);
    Start();
    const int32_t id = DownloadAndOffer();
    TavSvcsDLCMessage* message = TavSvcsDLC::GetFirstMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message->GetNotificationText(), "New content is ready.");
    EXPECT_EQ(message->GetUpdateType(), 3);
    EXPECT_EQ(ReadAll(DLC() / "Complete/b1/Media/revision"), "dlc-1\n");
    EXPECT_FALSE(fs::exists(DLC() / "InProgress/b1.manifest.progress"));
    EXPECT_EQ(m_server.Content().CountFileRequests(), 3); // two files and the security manifest

    // A second check that is also ready posts no second message.
    Connect();
    Settle();
    EXPECT_EQ(TavSvcsDLC::GetNextMessage(TavSvcsDLC::GetFirstMessage()), nullptr);
    // ProcessMessage returns the message that follows; null confirms again that the queue held
    // just one.
    EXPECT_EQ(TavSvcsDLC::ProcessMessage(message), nullptr);

    // One installation at a time.
    TavSvcsDLCInstallResult first;
    TavSvcsDLCInstallResult second;
    // No update runs between the two requests, so the first is certainly still pending when the
    // second is made. The second returns 0 and leaves its result at kIdle.
    ASSERT_EQ(TavSvcsDLC::RequestInstall(id, &first), 1);
    EXPECT_EQ(TavSvcsDLC::RequestInstall(id, &second), 0);
    EXPECT_EQ(second.GetStatus(), TavSvcsDLCInstallResult::kIdle);
    // The value needs more than 32 bits: 0x100000005 is 4294967301, and its low 32 bits are 5, the
    // text expected in the notice. It is set before the updates that carry out the installation.
    g_now = 0x100000005LL;
    ASSERT_TRUE(UpdateUntil([&] { return first.GetStatus() != TavSvcsDLCInstallResult::kPending; }));
    EXPECT_EQ(first.GetStatus(), TavSvcsDLCInstallResult::kInstalled);
    EXPECT_EQ(ReadAll(DLC() / "Active/b1/Media/revision"), "dlc-1\n");
    std::string version;
    TavSvcsDLC::GetVersion(version);
    EXPECT_EQ(version, "b1");

    // Activation: the bundle's file replaces the application's, checked
    // against the security manifest made with the salt of version 2 (the
    // other salts are wrong on purpose).
    EXPECT_EQ(LoadGameFile("Media/revision"), "base\n");
    FileSecuritySalts salts(4);
    salts.Add("wrong-1", 1);
    salts.Add(m_server.Content().GetSalts().at("2").c_str(), 2);
    salts.Add("wrong-3", 3);
    ASSERT_EQ(TavSvcsDLC::ActivateInstalledBundle(salts), 1);
    EXPECT_EQ(LoadGameFile("Media/revision"), "dlc-1\n");

    // The activation notice carries the low 32 bits of the activation time,
    // and its acknowledgement survives a restart.
    ASSERT_TRUE(UpdateUntil([&] { return !m_server.Content().GetCallbacks().empty(); }));
    // The server records the notice's fields as text, hence the comparison with "5" and "2"
    // instead of numbers.
    const auto callback = m_server.Content().GetCallbacks().front();
    EXPECT_EQ(callback.at("bundleActivationTime"), "5");
    EXPECT_EQ(callback.at("bundleName"), "b1");
    EXPECT_EQ(callback.at("bundleVersion"), "2");
    // Gives the client time to take in the server's answer and store it. Shut down too early, it
    // could rightly send the notice again after the restart, and the count of 1 below would fail.
    Settle();
    TavSvcsDLC::Deinitialise();
    Start();
    TavSvcsDLC::OnEnteringForeground();
    Settle();
    EXPECT_EQ(m_server.Content().GetCallbacks().size(), 1u);
    TavSvcsDLC::GetVersion(version);
    EXPECT_EQ(version, "b1");

    // A wrong salt: reported, the override goes off and the bundle's
    // security manifest no longer guards the application's own file.
    FileSecuritySalts none(4);
    // The bundle was made with the salt of version 2, and this table has an entry for version 1
    // alone, so the lookup itself fails before any file is compared.
    none.Add("x", 1);
    EXPECT_EQ(TavSvcsDLC::ActivateInstalledBundle(none), 0);
    EXPECT_EQ(g_reports.back(), "Failed to activate installed bundle: Could not find fsd salt for version: 2 for "
                                "bundle: b1");
    EXPECT_EQ(LoadGameFile("Media/revision"), "base\n");
}

TEST_F(DLCAgainstServer, ANewBundleReusesTheActiveBundlesUnchangedFiles)
{
    Bundle("b1", {{"Media/revision", "one"}, {"Media/same", std::string(5000, 's')}});
    Start();
    // The first bundle has to be installed, as the second takes its unchanged file from the active
    // one.
    ASSERT_EQ(Install(DownloadAndOffer()), TavSvcsDLCInstallResult::kInstalled);
    TavSvcsDLC::ProcessMessage(TavSvcsDLC::GetFirstMessage());
    // The server's count runs on through the test, so the second download is measured as a
    // difference. Of the three files of b2, "Media/same" is the one not requested.
    const int before = m_server.Content().CountFileRequests();

    Bundle("b2", {{"Media/revision", "two"}, {"Media/same", std::string(5000, 's')}});
    const int32_t id = DownloadAndOffer();
    EXPECT_EQ(m_server.Content().CountFileRequests() - before, 2); // the changed file and the new manifest
    EXPECT_EQ(ReadAll(DLC() / "Complete/b2/Media/same"), std::string(5000, 's'));

    // A file changed after completion stops the activation; the old bundle
    // stays active with its files.
    WriteAll(DLC() / "Complete/b2/Media/revision", "evil");
    EXPECT_EQ(Install(id), TavSvcsDLCInstallResult::kMoveFailed);
    std::string version;
    TavSvcsDLC::GetVersion(version);
    EXPECT_EQ(version, "b1");
    EXPECT_EQ(ReadAll(DLC() / "Active/b1/Media/revision"), "one");
    // The argument picks the registry: 0 for bundles in progress, 1 for complete and 2 for active
    // ones.
    EXPECT_EQ(TavSvcsDLC::CountBundles(2), 1);
    // The failed installation must also leave the old bundle's security manifest usable, which
    // loading through the game's file layer proves.
    EXPECT_EQ(TavSvcsDLC::ActivateInstalledBundle(Salts()), 1);
    EXPECT_EQ(LoadGameFile("Media/revision"), "one");
}

TEST_F(DLCAgainstServer, ActivationReplacesTheOldBundleAfterTheNewOneIsIn)
{
    Bundle("b1", {{"Media/revision", "one"}});
    Start();
    ASSERT_EQ(Install(DownloadAndOffer()), TavSvcsDLCInstallResult::kInstalled);
    TavSvcsDLC::ProcessMessage(TavSvcsDLC::GetFirstMessage());
    ASSERT_EQ(TavSvcsDLC::ActivateInstalledBundle(Salts()), 1);
    // A reader of the old bundle keeps its file until the switch.
    std::ifstream reader(DLC() / "Active/b1/Media/revision", std::ios::binary);

    Bundle("b2", {{"Media/revision", "two"}});
    // The download alone leaves b1 active; the switch happens in the installation on the next
    // line.
    const int32_t id = DownloadAndOffer();
    EXPECT_EQ(Install(id), TavSvcsDLCInstallResult::kInstalled);
    std::string text;
    // The first read comes after the old bundle is gone. It still yields "one" because the open
    // stream keeps the removed file's data; a switch that overwrote the file in place would show
    // here.
    std::getline(reader, text);
    EXPECT_EQ(text, "one");
    EXPECT_FALSE(fs::exists(DLC() / "Active/b1"));
    EXPECT_FALSE(fs::exists(DLC() / "Active/b1.manifest"));
    // Installing moved the files, but the game reads b2 only after this call, which points the
    // override at the new folder.
    ASSERT_EQ(TavSvcsDLC::ActivateInstalledBundle(Salts()), 1);
    EXPECT_EQ(LoadGameFile("Media/revision"), "two");

    // Installing the active bundle again is refused (4, 1); an unknown id
    // too (4, 2).
    TavSvcsDLCInstallResult result;
    // A refusal is no immediate failure: the request returns 1 and the outcome arrives through the
    // result, like that of an accepted one.
    ASSERT_EQ(TavSvcsDLC::RequestInstall(id, &result), 1);
    ASSERT_TRUE(UpdateUntil([&] { return result.GetStatus() != TavSvcsDLCInstallResult::kPending; }));
    EXPECT_EQ(result.GetStatus(), TavSvcsDLCInstallResult::kRefused);
    EXPECT_EQ(result.GetDetail(), 1);
    // The result object is used again, so the request has to put it back to pending. Left at
    // kRefused, the wait would end at once with the old detail of 1.
    ASSERT_EQ(TavSvcsDLC::RequestInstall(12345, &result), 1);
    ASSERT_TRUE(UpdateUntil([&] { return result.GetStatus() != TavSvcsDLCInstallResult::kPending; }));
    EXPECT_EQ(result.GetDetail(), 2);
}

TEST_F(DLCAgainstServer, ADifferentCompleteBundleIsDeletedAndOfflineTheCompleteOneIsStillOffered)
{
    Bundle("b1", {{"Media/revision", "one"}});
    Start();
    DownloadAndOffer();
    // The bundle is offered but never installed, so it stays in "Complete". Its message is removed
    // to let the next wait see the one for b2.
    TavSvcsDLC::ProcessMessage(TavSvcsDLC::GetFirstMessage());
    ASSERT_TRUE(fs::exists(DLC() / "Complete/b1"));

    Bundle("b2", {{"Media/revision", "two"}});
    DownloadAndOffer();
    EXPECT_FALSE(fs::exists(DLC() / "Complete/b1"));
    EXPECT_FALSE(fs::exists(DLC() / "Complete/b1.manifest"));
    EXPECT_TRUE(fs::exists(DLC() / "Complete/b2/Media/revision"));
    TavSvcsDLC::ProcessMessage(TavSvcsDLC::GetFirstMessage());

    // Offline: the check ends with the complete bundle ready.
    TavSvcsDLC::SetServerInfo("http://127.0.0.1:1/dlc", "core-1", "a");
    EXPECT_TRUE(UpdateUntil([] { return TavSvcsDLC::GetFirstMessage() != nullptr; }));
}

TEST_F(DLCAgainstServer, TheSameActiveBundleLeadsToThePendingOne)
{
    Bundle("b1", {{"Media/revision", "one"}});
    Start();
    ASSERT_EQ(Install(DownloadAndOffer()), TavSvcsDLCInstallResult::kInstalled);
    TavSvcsDLC::ProcessMessage(TavSvcsDLC::GetFirstMessage());
    Bundle("b2", {{"Media/revision", "two"}});
    // Bundle has just made b2 the active one on the server; this puts b1 back, so the client hears
    // of b2 solely as the pending bundle.
    m_server.Content().SetActive("b1");
    m_server.Content().SetPending("b2");
    DownloadAndOffer();
    EXPECT_EQ(ReadAll(DLC() / "Complete/b2/Media/revision"), "two");
    // The pending bundle is downloaded ahead of time, but the active one stays b1 until an
    // installation is requested.
    EXPECT_EQ(TavSvcsDLC::CountBundles(2), 1);
    std::string version;
    TavSvcsDLC::GetVersion(version);
    EXPECT_EQ(version, "b1");
}

TEST_F(DLCAgainstServer, AllFilesRecordedDoneCompleteWithNoTransferAndTakeTheServersNewDates)
{
    Bundle("b1", {{"Media/revision", "one"}, {"a/b/c", "deep"}});
    // Taken before the second build, which replaces the server's manifest of this name.
    const std::string manifest = m_server.Content().GetManifestText("b1");
    // The server names the same bundle again with another window.
    BundleRecipe later;
    later.untilDate = "99999";
    Bundle("b1", {{"Media/revision", "one"}, {"a/b/c", "deep"}}, later);
    const std::string refreshed = m_server.Content().GetManifestText("b1");
    // If both texts were equal, the last check of this test could not tell whether the stored
    // manifest had been refreshed.
    ASSERT_NE(refreshed, manifest);
    const fs::path dlc = m_folder.Path() / "user/DLC";
    // Stored manifests, signatures and registries begin with a newline byte. The signature is made
    // over the manifest text without it.
    WriteAll(dlc / "InProgress/b1.manifest", "\x0a" + manifest);
    WriteAll(dlc / "InProgress/b1.manifest.sig", "\x0a" + m_server.Content().Sign(manifest));
    WriteAll(dlc / "inprogress.reg", "\x0a[{\"manifestName\": \"b1\", \"activationTime\": 0, \"serverNotified\": false}]");
    WriteAll(dlc / "InProgress/b1/Media/revision", "one");
    WriteAll(dlc / "InProgress/b1/a/b/c", "deep");
    // These bytes are not those of the real manifest file. The bundle still completes, because the
    // progress record below lists the file as done.
    WriteAll(dlc / "InProgress/b1/b1.fsd", "never read");
    // The list stays open, without its closing "]}", and the client has to accept it like that.
    // Each path is split into folder and name: "a/b/c" is recorded as name "c" with dest "a/b".
    WriteAll(dlc / "InProgress/b1.manifest.progress",
             "{\"name\": \"b1\",\"files\":[{\"name\": \"revision\",\"dest\": \"Media\"},{\"name\": \"c\",\"dest\": "
             "\"a/b\"},{\"name\": \"b1.fsd\",\"dest\": \"\"}");
    Start();
    // The bundle is known from the planted registry alone, before the client has contacted the
    // server.
    EXPECT_EQ(TavSvcsDLC::CountBundles(0), 1);
    DownloadAndOffer();
    EXPECT_EQ(m_server.Content().CountFileRequests(), 0);
    EXPECT_EQ(TavSvcsDLC::CountBundles(1), 1);
    EXPECT_FALSE(fs::exists(dlc / "InProgress/b1.manifest.progress"));
    EXPECT_EQ(ReadAll(dlc / "Complete/b1.manifest"), "\x0a" + refreshed);
}

TEST_F(DLCAgainstServer, StoredManifestsAreCheckedAgainWhenTheRegistriesLoad)
{
    Bundle("b1", {{"Media/revision", "one"}});
    std::string manifest = m_server.Content().GetManifestText("b1");
    const std::string signature = m_server.Content().Sign(manifest);
    // One letter changes case and the length stays the same, so the text still parses as before
    // but no longer matches the signature made above.
    manifest.replace(manifest.find("revision"), 8, "revisioN");
    const fs::path dlc = m_folder.Path() / "user/DLC";
    WriteAll(dlc / "Complete/b1.manifest", "\x0a" + manifest);
    WriteAll(dlc / "Complete/b1.manifest.sig", "\x0a" + signature);
    WriteAll(dlc / "complete.reg", "\x0a[{\"manifestName\": \"b1\", \"activationTime\": 0, \"serverNotified\": false}]");
    Start();
    EXPECT_EQ(TavSvcsDLC::CountBundles(1), 0);
    // A manifest that fails the check is also deleted from disk, not just left out of the
    // registry.
    EXPECT_FALSE(fs::exists(dlc / "Complete/b1.manifest"));
}

TEST_F(DLCAgainstServer, AnUnsignedUpdateReplyChangesNothing)
{
    Bundle("b1", {{"Media/revision", "one"}});
    m_server.Content().SetSignUpdates(false);
    Start();
    Connect();
    Settle();
    // Neither registry may gain an entry: the reply is dropped before its manifest is acted upon.
    EXPECT_EQ(TavSvcsDLC::CountBundles(0) + TavSvcsDLC::CountBundles(1), 0);
    EXPECT_EQ(m_server.Content().CountFileRequests(), 0);
    EXPECT_EQ(g_reports.front(), "Failed security check: Bad signature [action=update]");
}

TEST_F(DLCAgainstServer, ABundleOutsideItsWindowIsCompleteButNotOffered)
{
    BundleRecipe recipe;
    // The clock stands at 1000, so a window that ends at 500 is already over.
    recipe.untilDate = "500";
    Bundle("b1", {{"Media/revision", "one"}}, recipe);
    Start();
    Connect();
    ASSERT_TRUE(UpdateUntil([] { return TavSvcsDLC::CountBundles(1) == 1; }));
    // Waits past completion, so that an offer made late would still be caught by the next check.
    Settle();
    EXPECT_EQ(TavSvcsDLC::GetFirstMessage(), nullptr);
}

TEST_F(DLCAgainstServer, ABadContentEncodingIsTriedFourTimesAndTheCheckRepeatedThreeTimesThenAfterThePeriod)
{
    Bundle("b1", {{"Media/revision", "one"}});
    FileScript script;
    // Far more than the test will request, so the file never recovers by itself.
    script.badEncodingCount = 1000;
    m_server.Content().ScriptFile("b1/Media/revision", script);
    Start();
    Connect();
    // Four checks (one and three immediate repeats), four tries each; the
    // other file is fetched once.
    ASSERT_TRUE(UpdateUntil([&] { return m_server.Content().CountFileRequests() >= 17; }))
        << m_server.Content().CountFileRequests();
    Settle();
    EXPECT_EQ(m_server.Content().CountFileRequests(), 17);
    EXPECT_EQ(TavSvcsDLC::CountBundles(0), 1);
    g_now += 3601;
    // 17 and the four tries of the first check after the period make 21. The wait accepts more,
    // since immediate repeats may follow.
    ASSERT_TRUE(UpdateUntil([&] { return m_server.Content().CountFileRequests() >= 21; }));
}

// A bundle whose file comes with bytes its manifest does not vouch for is
// downloaded once and refused: neither the checks that follow (at once and
// after the period) nor a new start fetch its files again, and nothing of it
// is kept. The next bundle the server offers is downloaded and offered.
TEST_F(DLCAgainstServer, ATamperedBundleIsRefusedOnceAndNotFetchedAgainUntilANewOneIsOffered)
{
    Bundle("b1", {{"Media/revision", "one"}});
    FileScript script;
    script.replaceWith = std::string("not what was signed");
    m_server.Content().ScriptFile("b1/Media/revision", script);
    Start();
    Connect();
    ASSERT_TRUE(UpdateUntil([&] { return m_server.Content().CountFileRequests() >= 2; }));
    Settle();
    const int fetched = m_server.Content().CountFileRequests();
    EXPECT_EQ(fetched, 2); // the file and the manifest file, once
    // Looks through all reports, as the checksum failure need not be the first or the last one.
    EXPECT_NE(std::find_if(g_reports.begin(), g_reports.end(),
                           [](const std::string& r) { return r.find("bad file checksum") != std::string::npos; }),
              g_reports.end());
    EXPECT_EQ(TavSvcsDLC::CountBundles(0), 0);
    EXPECT_EQ(TavSvcsDLC::CountBundles(1), 0);
    EXPECT_FALSE(fs::exists(DLC() / "InProgress/b1"));
    EXPECT_EQ(TavSvcsDLC::GetFirstMessage(), nullptr);

    g_now += 3601;
    const int checks = m_server.Content().CountUpdateRequests();
    // Waits for a new check to reach the server. Without that, an unchanged file count would prove
    // nothing, as the client might simply not have asked yet.
    ASSERT_TRUE(UpdateUntil([&] { return m_server.Content().CountUpdateRequests() > checks; }));
    Settle();
    EXPECT_EQ(m_server.Content().CountFileRequests(), fetched);

    // A new start remembers the refusal.
    TavSvcsDLC::Deinitialise();
    Start();
    Connect();
    const int checksAfterStart = m_server.Content().CountUpdateRequests();
    ASSERT_TRUE(UpdateUntil([&] { return m_server.Content().CountUpdateRequests() > checksAfterStart; }));
    Settle();
    EXPECT_EQ(m_server.Content().CountFileRequests(), fetched);
    EXPECT_EQ(TavSvcsDLC::CountBundles(0), 0);

    Bundle("b2", {{"Media/revision", "two"}});
    // No Connect here: moving the clock past the period is what brings the next check, and with it
    // the new bundle.
    g_now += 3601;
    ASSERT_TRUE(UpdateUntil([] { return TavSvcsDLC::GetFirstMessage() != nullptr; }));
    EXPECT_EQ(ReadAll(DLC() / "Complete/b2/Media/revision"), "two");
}

TEST_F(DLCAgainstServer, WifiOnlyOnTheMobileNetworkFetchesNothing)
{
    g_reachability = platform::device::kReachabilityReachable | platform::device::kReachabilityIsWWAN;
    Bundle("b1", {{"Media/revision", "one"}});
    Start();
    // Set before Connect, so the restriction already holds when the first check runs.
    TavSvcsDLC::SetWifiOnly(true);
    Connect();
    // The check itself goes through on the mobile network and registers the bundle; it is the file
    // downloads that wait.
    ASSERT_TRUE(UpdateUntil([] { return TavSvcsDLC::CountBundles(0) == 1; }));
    Settle();
    EXPECT_EQ(m_server.Content().CountFileRequests(), 0);
    EXPECT_EQ(TavSvcsDLC::CountBundles(1), 0);
}

TEST_F(DLCAgainstServer, ADroppedConnectionResumesFromTheFileSize)
{
    std::string big(20000, '\0');
    // The bytes run 3, 10, 17 and so on, repeating every 256. As 6000 is no multiple of 256,
    // restarting the content at byte 0 or appending it twice would show in the comparison.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + 3);
    Bundle("b1", {{"Media/big.bin", big}});
    FileScript script;
    script.dropAfter = 6000;
    m_server.Content().ScriptFile("b1/Media/big.bin", script);
    Start();
    DownloadAndOffer();
    EXPECT_EQ(ReadAll(DLC() / "Complete/b1/Media/big.bin"), big);
    EXPECT_EQ(m_server.Content().CountFileRequests(), 3); // dropped, resumed, and the manifest file
    const std::vector<std::string> ranges = m_server.Content().GetFileRanges();
    // The resumed request starts at 6000, exactly the number of bytes that arrived before the
    // drop.
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), "bytes=6000-"), ranges.end());
}

TEST_F(DLCAgainstServer, StopDuringADownloadCancelsItAndResetResumes)
{
    Bundle("b1", {{"Media/slow.bin", std::string(200000, 'z')}});
    FileScript script;
    // At this rate the 200000 bytes would take 100 seconds, so the download is surely unfinished
    // when Stop is called.
    script.dripBytesPerSecond = 2000;
    m_server.Content().ScriptFile("b1/Media/slow.bin", script);
    Start();
    Connect();
    ASSERT_TRUE(UpdateUntil([&] { return m_server.Content().CountFileRequests() >= 1; }));
    // The request count rises before the body arrives; the pause lets some bytes, roughly 600 at
    // this rate, reach the disk.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TavSvcsDLC::Stop();
    EXPECT_NE(ReadAll(m_folder.Path() / "user/DLC/inprogress.reg").find("\"manifestName\": \"b1\""),
              std::string::npos);
    const auto partial = fs::file_size(m_folder.Path() / "user/DLC/InProgress/b1/Media/slow.bin");
    EXPECT_GT(partial, 0u);
    EXPECT_LT(partial, 200000u);

    // An empty script lifts the slow rate, so the remainder arrives well within the time limit.
    m_server.Content().ScriptFile("b1/Media/slow.bin", FileScript());
    // Loads the stored registry again from the same data folder. The server address has to be
    // given anew afterwards, which Connect does.
    ASSERT_TRUE(TavSvcsDLC::Reset((m_folder.Path() / "user").c_str()));
    EXPECT_EQ(TavSvcsDLC::CountBundles(0), 1);
    Connect();
    ASSERT_TRUE(UpdateUntil([] { return TavSvcsDLC::GetFirstMessage() != nullptr; }));
    EXPECT_EQ(ReadAll(DLC() / "Complete/b1/Media/slow.bin"), std::string(200000, 'z'));
}

TEST_F(DLCAgainstServer, TheServicesCoreRunsTheContentServiceWithTheSettingsKey)
{
    Bundle("b1", {{"Media/revision", "one"}});
    TavSvcsPortalDevice device;
    device.productVersion.AssignCString("1.0");
    device.clientId.AssignCString("client-1");
    TavSvcsCoreSettings settings;
    settings.online.portalURL = m_server.GetPortalURL();
    settings.online.servicesKey = kKey;
    settings.online.contentKey = m_server.Content().GetPublicKeyHex();
    // A made-up pair, there to show that the salts from the settings come out of GetContentSalts
    // unchanged.
    settings.online.contentSalts = {{"1", "salt-1"}};
    settings.deviceIdentifier = "device-1";
    settings.device = &device;
    settings.thread.taskPauseMicroseconds = 1000;
    // The fixture's Start is not called in this test: the services core has to start the content
    // client from its own settings.
    ASSERT_TRUE(TavSvcs::Initialise(settings));
    EXPECT_TRUE(TavSvcsDLC::IsInitialised());
    ASSERT_NE(TavSvcs::GetContentSalts(), nullptr);
    EXPECT_EQ(TavSvcs::GetContentSalts()->front().second, "salt-1");
    // The portal's "dlc" address starts a check; the ready bundle reaches
    // the game as a message of kind 2.
    bool offered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // UpdateUntil does not fit, as it updates the content client directly; here that must happen
    // through the core's update.
    while (!offered && std::chrono::steady_clock::now() < deadline) {
        TavSvcs::Update(0.0f);
        TavHTTP::Update();
        // RemoveMessage returns the next message, so each round empties the queue, whatever other
        // kinds are in it.
        for (TavSvcsMessage* message = TavSvcs::GetFirstMessage(); message; message = TavSvcs::RemoveMessage(message))
            if (message->GetType() == TavSvcsMessage::kDLC &&
                static_cast<TavSvcsDLCMessage*>(message->GetDLCMessage())->GetBundleId() >= 0)
                offered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(offered);
    // These settings name no data folder; the content ends up below the documents directory that
    // SetUp chose.
    EXPECT_TRUE(fs::exists(m_folder.Path() / "TavSvcsData/1/DLC/Complete/b1/Media/revision"));
    TavSvcs::Deinitialise();
    EXPECT_FALSE(TavSvcsDLC::IsInitialised());
}

TEST(DLCWithoutKey, StartsNothing)
{
    // Neither the services key nor the content key is set. Initialise has to fail before it
    // creates the data folder, which the last check confirms.
    TavSvcsDLCSettings settings;
    settings.dataFolder = "/nonexistent-dlc-folder";
    EXPECT_FALSE(TavSvcsDLC::Initialise(settings));
    EXPECT_FALSE(TavSvcsDLC::IsInitialised());
    EXPECT_FALSE(fs::exists("/nonexistent-dlc-folder"));
}

} // namespace dlc_against_server
