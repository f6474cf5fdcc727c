// The Facebook module over the sandbox client against the stand-in server:
// login, Graph replies (good and hostile), photos and profile pictures.

#include "FacebookBridge.h"
#include "MainQueue.h"
#include "Prompt.h"
#include "ServicesServer.h"
#include "SocialSettings.h"
#include "TavFacebook.h"
#include "TavFile.h"
#include "TavHTTP.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace facebook_against_server {
namespace {

using tav_services_server::EndpointScript;
using tav_services_server::ServicesServer;
namespace social = platform::social;

// Makes the missing parent folders first, because opening a stream does not. Binary mode keeps
// picture bytes as they are, and an existing file is replaced whole.
void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A file that cannot be opened reads as an empty string rather than as an error.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A stand-in texture: any bytes that start like a JPEG.
int g_textures = 0;
// The handle is a heap int behind a cast, so nothing may look inside it. Data under 4 bytes, or
// without the FF D8 start, gives null as a decoder would for a broken picture. Each success raises
// g_textures.
TavTexture* MakeTexture(TavMemoryId*, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return nullptr;
    ++g_textures;
    return reinterpret_cast<TavTexture*>(new int(1));
}
// Takes only what MakeTexture returned: the cast back to int* has to match the type that was
// allocated.
void DestroyTexture(TavTexture* texture)
{
    --g_textures;
    delete reinterpret_cast<int*>(texture);
}

// Eleven bytes: the four-byte start, of which MakeTexture checks two, then filler that lets a test
// compare whole files.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "picture";

// Each test gets its own temporary folder, server and settings. The module, file system and HTTP
// layer are process-wide, so SetUp and TearDown must mirror each other or state would leak into
// the next test.
class FacebookAgainstServer : public ::testing::Test {
protected:
    // The order matters: folders are named before the file system starts, the server runs before
    // its address is read, and the settings are in place before the module is initialised, since
    // that may already open a cached session.
    void SetUp() override
    {
        // Work left queued by an earlier test must not run against this one.
        platform::shell::MainQueue::Clear();
        for (const char* sub : {"docs", "cache", "server"})
            std::filesystem::create_directories(m_temp.Path() / sub);
        // The default user, whose name also appears in the login prompt. A test may overwrite the
        // file.
        WriteData("me.json", R"({"id":"1000","name":"Sandbox Player","birthday":"05/17/1990"})");
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::SetDocumentsDirectory((m_temp.Path() / "docs").c_str());
        TavFile::SetCacheDirectory((m_temp.Path() / "cache").c_str());
        TavFile::InitialiseFileSystem();
        TavHTTP::Initialise();
        TavFacebookProfile::SetTextureMaker({MakeTexture, DestroyTexture});
        tav_services_server::ServerSettings server;
        server.dataFolder = (m_temp.Path() / "server").string();
        ASSERT_TRUE(m_server.Start(server));
        m_settings.graphURL = m_server.GetBaseURL();
        m_settings.pictureURL = m_server.GetBaseURL();
        m_settings.tokenCacheFile = (m_temp.Path() / "token.json").string();
        m_settings.answer = social::Answer::Accept;
        // Shorter than the five seconds or so that Wait allows, so a reply that is too slow fails
        // its record before the test gives up.
        m_settings.timeoutSeconds = 2;
        social::SetSettings(m_settings);
        FacebookBridgeSetClient(nullptr);
        const char* permissions[] = {"email", nullptr};
        TavFacebook::Initialise("4455", permissions);
        Run();
    }

    // The module stops first and its queued work is run while the server, HTTP layer and texture
    // maker still exist. Settings and the texture maker then go back to their defaults.
    void TearDown() override
    {
        TavFacebook::Shutdown();
        Run();
        m_server.Stop();
        Wait([] { return false; }, 20); // lets abandoned transfers end
        social::SetSettings(social::Settings());
        TavFacebookProfile::SetTextureMaker({});
        TavHTTP::Shutdown();
        TavFile::ShutdownFileSystem();
    }

    void WriteData(const std::string& name, const std::string& text)
    {
        WriteFile(m_temp.Path() / "server" / "social" / name, text);
    }

    static void Run() { platform::shell::MainQueue::RunPending(); }

    // Runs the main queue until done() (at most `turns` turns of 5 ms).
    static bool Wait(const std::function<bool()>& done, int turns = 1000)
    {
        // Every turn runs queued work, then moves the transfers on, then asks done(). With the
        // default 1000 turns the sleeps alone add up to five seconds.
        for (int i = 0; i < turns; ++i) {
            Run();
            TavHTTP::Update();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    // True for an idle record too: it says only that nothing is pending, so a caller that must
    // know the request ran has to check the state as well.
    static bool Settled(const TavFacebookRequest& request)
    {
        return request.GetState() != TavFacebookRequest::kPending;
    }

    // Needs an answer setting of Accept, or the prompt would wait. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void Login()
    {
        TavFacebookRequest login;
        ASSERT_TRUE(TavFacebook::RequestLogin(login));
        ASSERT_TRUE(Wait([&] { return Settled(login); }));
        ASSERT_EQ(login.GetState(), TavFacebookRequest::kDone);
        ASSERT_TRUE(TavFacebook::IsSessionOpen());
    }

    // Resets the record first so one record can serve several requests. It uses EXPECT because the
    // fatal ASSERT forms do not compile in a function that returns a value.
    int32_t Friends(TavFacebookRequest& request)
    {
        request.Reset();
        EXPECT_TRUE(TavFacebook::RequestFriendProfiles(request));
        EXPECT_TRUE(Wait([&] { return Settled(request); }));
        return request.GetState();
    }

    // Declared first and so destroyed last, after the server that reads and logs inside the
    // folder.
    tavtest::TempDir m_temp;
    ServicesServer m_server;
    // Tests change single fields here and pass the whole to SetSettings again; a change has no
    // effect until then.
    social::Settings m_settings;
};

// Follows one token from the prompt to the cache file, through a profile request and across a
// restart of the module.
TEST_F(FacebookAgainstServer, LoginAsksKeepsTheTokenPrivateAndLoadsTheProfile)
{
    // Must be set before the login starts, since SetUp chose to accept without asking.
    m_settings.answer = social::Answer::Ask;
    social::SetSettings(m_settings);
    TavFacebookRequest login;
    ASSERT_TRUE(TavFacebook::RequestLogin(login));
    ASSERT_TRUE(Wait([] { return social::IsAsking(); }));
    EXPECT_EQ(social::AskedText(), "Log in (sandbox) as Sandbox Player?");
    // The session may open only after the answer, not while the prompt is up.
    EXPECT_FALSE(TavFacebook::IsSessionOpen());
    ASSERT_TRUE(social::AnswerAsked(true));
    ASSERT_TRUE(Wait([&] { return Settled(login); }));
    EXPECT_EQ(login.GetState(), TavFacebookRequest::kDone);
    EXPECT_TRUE(TavFacebook::IsSessionOpen());

    struct stat info {};
    ASSERT_EQ(stat(m_settings.tokenCacheFile.c_str(), &info), 0);
    // The mask keeps the nine permission bits; 0600 means that only the owner can read or write
    // the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string cache = ReadFile(m_settings.tokenCacheFile);
    // Cuts out the first string value. In {"t":"ab"} the colon is at 4, so start is 6, the closing
    // quote is at 8 and the token is ab.
    const size_t start = cache.find(":\"") + 2;
    const std::string token = cache.substr(start, cache.find('"', start) - start);
    // Stops here if the cut went wrong, as looking for the wrong text in the log below would prove
    // nothing.
    ASSERT_EQ(token.size(), 32u);

    TavFacebookRequest profile;
    ASSERT_TRUE(TavFacebook::RequestProfile(profile));
    ASSERT_TRUE(Wait([&] { return Settled(profile); }));
    EXPECT_EQ(profile.GetState(), TavFacebookRequest::kDone);
    ASSERT_NE(TavFacebook::GetUserProfile(), nullptr);
    // The reply's month/day/year form 05/17/1990 is kept as year, month and day without
    // separators.
    EXPECT_EQ(std::string(TavFacebook::GetUserProfile()->birthday.CStr()), "19900517");
    // The token must appear neither in the server's log nor, below, as a request parameter.
    EXPECT_EQ(ReadFile(m_temp.Path() / "server" / "requests.log").find(token), std::string::npos);
    for (const auto& request : m_server.GetRequests())
        EXPECT_EQ(request.form.count("access_token"), 0u);

    // A restart opens the cached session silently.
    TavFacebook::Shutdown();
    Run();
    const char* permissions[] = {"email", nullptr};
    TavFacebook::Initialise("4455", permissions);
    EXPECT_TRUE(Wait([] { return TavFacebook::IsSessionOpen(); }));
    // The settings still say Ask, so a prompt would be up here if the cached token had not been
    // used.
    EXPECT_FALSE(social::IsAsking());
}

// The request itself is accepted; the failure arrives later through the record, with a text that
// says offline and without a request reaching the server.
TEST_F(FacebookAgainstServer, WithoutAGraphHostALoginFailsAsOffline)
{
    m_settings.graphURL.clear();
    social::SetSettings(m_settings);
    TavFacebookRequest login;
    ASSERT_TRUE(TavFacebook::RequestLogin(login));
    ASSERT_TRUE(Wait([&] { return Settled(login); }));
    EXPECT_EQ(login.GetState(), TavFacebookRequest::kFailed);
    EXPECT_NE(std::string(login.GetText().CStr()).find("offline"), std::string::npos);
    EXPECT_EQ(m_server.GetRequests().size(), 0u);
}

// Checks the device bits and that userData follows a friend by id when the list is rebuilt.
TEST_F(FacebookAgainstServer, FriendsDevicesAndRebuildByIds)
{
    WriteData("friends.json", R"({"data":[{"id":"1","name":"A","devices":[{"os":"iOS"},{"os":"Android"}]},
                                          {"id":"2","name":"B","devices":[{"os":"IOS"}]}]})");
    Login();
    TavFacebookRequest friends;
    ASSERT_EQ(Friends(friends), TavFacebookRequest::kDone);
    ASSERT_EQ(TavFacebook::GetFriendCount(), 2u);
    // iOS counts 1 and Android 2, so a friend with both has 3. Case is ignored, which gives IOS
    // the value 1.
    EXPECT_EQ(TavFacebook::GetFriend(0)->devices, 3);
    EXPECT_EQ(TavFacebook::GetFriend(1)->devices, 1);
    int data = 0;
    // Set on B at index 1. In the next reply B is at index 0, so only a match by id can carry the
    // pointer over.
    TavFacebook::GetFriend(1)->userData = &data;

    WriteData("friends.json", R"({"data":[{"id":"2","name":"B"},{"id":"3","name":"C"}]})");
    ASSERT_EQ(Friends(friends), TavFacebookRequest::kDone);
    EXPECT_EQ(std::string(TavFacebook::GetFriend(1)->id.CStr()), "3");
    EXPECT_EQ(TavFacebook::FindFriend(TavStringT("2"))->userData, &data);
}

// Each script spoils the reply in another way, yet the record has to end as failed rather than
// stay pending, and the session must stay open for the next request.
TEST_F(FacebookAgainstServer, HostileGraphRepliesFailTheRecord)
{
    // The good answer, seen only once the scripts are cleared at the end.
    WriteData("friends.json", R"({"data":[{"id":"1"}]})");
    Login();
    const std::string good = R"({"data":[{"id":"1"},{"id":"2"},{"id":"3"}]})";
    EndpointScript truncated;
    truncated.body = good;
    // Ten bytes leave just {"data":[{ of the reply, which cannot parse.
    truncated.truncateAt = 10;
    EndpointScript dropped;
    dropped.dropAfterHeaders = true;
    EndpointScript slow;
    slow.body = good;
    // The 43 bytes would take over ten seconds at this rate, far beyond the timeout of two.
    slow.dripBytesPerSecond = 4;
    EndpointScript wrongTypes;
    // Valid JSON, but with a string where the list belongs.
    wrongTypes.body = R"({"data":"friends"})";
    EndpointScript notJson;
    notJson.body = "<html>";
    EndpointScript refused;
    refused.status = 500;
    refused.body = R"({"error":{"message":"down","type":"GraphMethodException","code":2}})";
    for (const EndpointScript& script : {truncated, dropped, slow, wrongTypes, notJson, refused}) {
        m_server.Script("graph", script);
        TavFacebookRequest friends;
        EXPECT_EQ(Friends(friends), TavFacebookRequest::kFailed);
        // Still zero because no list was loaded before: nothing of a bad reply may reach the
        // friends.
        EXPECT_EQ(TavFacebook::GetFriendCount(), 0u);
    }
    m_server.ClearScripts();
    TavFacebookRequest friends;
    // The same session works again, so none of the failures left the module stuck.
    EXPECT_EQ(Friends(friends), TavFacebookRequest::kDone);
    EXPECT_EQ(TavFacebook::GetFriendCount(), 1u);
}

TEST_F(FacebookAgainstServer, LikesOnTheThirdPage)
{
    std::string likes = R"({"data":[)";
    // Ids run from 100 to 159 except at index 55, which holds 777. With 25 entries a page, the
    // pages cover 0 to 24, 25 to 49 and 50 to 59, so the match is on the third.
    for (int i = 0; i < 60; ++i)
        likes += (i ? "," : "") + std::string("{\"id\":\"") + std::to_string(i == 55 ? 777 : 100 + i) + "\"}";
    WriteData("likes.json", likes + "]}");
    Login();
    TavFacebookResultRequest search;
    ASSERT_TRUE(TavFacebook::RequestGetUserLikesFacebookID(search, TavStringT("777"), nullptr));
    // Settled alone would also accept a record that was idle between two pages, so the wait rules
    // out idle too.
    ASSERT_TRUE(Wait([&] { return Settled(search) && search.GetState() != TavFacebookRequest::kIdle; }));
    EXPECT_EQ(search.GetState(), TavFacebookRequest::kDone);
    EXPECT_EQ(search.GetResultFlag(), 1);
    EXPECT_EQ(m_server.CountRequests("/me/likes/"), 3u);
    std::vector<std::string> offsets;
    for (const auto& request : m_server.GetRequests())
        if (request.path == "/me/likes/")
            offsets.push_back(request.form.count("offset") ? request.form.at("offset") : "");
    // The first request carries no offset, recorded as an empty string; the later ones take theirs
    // from the previous page's next link.
    EXPECT_EQ(offsets, (std::vector<std::string>{"", "25", "50"}));
}

TEST_F(FacebookAgainstServer, PhotoPostReportsTheCreatedPhoto)
{
    Login();
    // A photo is posted under the user's id, so the profile has to be loaded first.
    TavFacebookRequest profile;
    ASSERT_TRUE(TavFacebook::RequestProfile(profile));
    ASSERT_TRUE(Wait([&] { return Settled(profile); }));
    // The upper-case extension must be accepted as well. The eight bytes written here are the
    // count the server reports back below.
    WriteFile(m_temp.Path() / "docs" / "shot.PNG", "PNGBYTES");
    TavFacebookRequest photo;
    ASSERT_TRUE(TavFacebook::RequestPublishImage(photo, "DOCUMENTS:shot.PNG", TavStringT("my level")));
    ASSERT_TRUE(Wait([&] { return Settled(photo); }));
    EXPECT_EQ(photo.GetState(), TavFacebookRequest::kDone);
    const std::string text = photo.GetText().CStr();
    EXPECT_NE(text.find("\"name\":\"my level\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"bytes\":8"), std::string::npos) << text;
}

// Uses a profile record of its own and never logs in: pictures load by id without an open session.
class FacebookPictures : public FacebookAgainstServer {
protected:
    void SetUp() override
    {
        FacebookAgainstServer::SetUp();
        m_profile.id.AssignCString("1001");
    }
    // Pictures are released before the base class takes away the texture maker and the HTTP layer,
    // both of which a release may need.
    void TearDown() override
    {
        for (int32_t i = 0; i < kTavFacebookPictureSizeCount; ++i)
            m_profile.ReleasePicture(i, false);
        FacebookAgainstServer::TearDown();
    }
    // Either condition ends the wait. A refused download shows up as no longer downloading, so
    // waiting for done alone could use up all turns.
    bool WaitDownload(TavFacebookProfile& profile, int32_t size)
    {
        return Wait([&] { return !profile.IsDownloading(size) || profile.IsDownloadDone(size); });
    }
    // Names here join the id and the size, as in 1001_64 or 1001_large.
    std::filesystem::path CacheFile(const char* name) const { return m_temp.Path() / "cache" / "Facebook" / name; }
    TavFacebookProfile m_profile;
};

TEST_F(FacebookPictures, ACachedPictureLoadsWithoutADownload)
{
    // Put in place by hand, so the only source of the picture is the cache.
    WriteFile(CacheFile("1001_64"), kJpeg);
    TavTexture* texture = m_profile.GetLoadedPicture(kTavFacebookPicture64);
    ASSERT_NE(texture, nullptr);
    // The second call returns the same texture instead of making another.
    EXPECT_EQ(m_profile.GetLoadedPicture(kTavFacebookPicture64), texture);
    EXPECT_EQ(m_server.GetRequests().size(), 0u);
    TavStringT small;
    TavStringT large;
    ASSERT_TRUE(TavFacebookProfile::GetCachePath(TavStringT("1001"), kTavFacebookPictureSmall, small));
    ASSERT_TRUE(TavFacebookProfile::GetCachePath(TavStringT("1001"), kTavFacebookPicture256, large));
    EXPECT_EQ(std::string(small.CStr()), "CACHE:Facebook/1001_small");
    EXPECT_EQ(std::string(large.CStr()), "CACHE:Facebook/1001_256");
}

TEST_F(FacebookPictures, NoFileGivesNullAndLoadDownloads)
{
    WriteData("pictures/1001.jpg", kJpeg);
    // Asking for a picture that has no file gives null and starts nothing; LoadPicture is what
    // begins the download.
    EXPECT_EQ(m_profile.GetLoadedPicture(kTavFacebookPicture64), nullptr);
    EXPECT_FALSE(m_profile.IsDownloading(kTavFacebookPicture64));
    m_profile.LoadPicture(kTavFacebookPicture64);
    ASSERT_TRUE(m_profile.IsDownloading(kTavFacebookPicture64));
    EXPECT_EQ(m_profile.downloadModes[kTavFacebookPicture64], 1);
    ASSERT_TRUE(WaitDownload(m_profile, kTavFacebookPicture64));
    EXPECT_NE(m_profile.textures[kTavFacebookPicture64], nullptr);
    // The cache holds the server's bytes unchanged, not something made from the texture.
    EXPECT_EQ(ReadFile(CacheFile("1001_64")), kJpeg);
    EXPECT_TRUE(m_profile.IsPictureAvailable(kTavFacebookPicture64));
    ASSERT_EQ(m_server.GetRequests().size(), 1u);
    EXPECT_EQ(m_server.GetRequests()[0].path, "/1001/picture");
    EXPECT_EQ(m_server.GetRequests()[0].form.at("width"), "64");
}

TEST_F(FacebookPictures, RefusedAnswersLeaveNoFile)
{
    EndpointScript huge;
    huge.hugeSize = 2 * 1024 * 1024;
    EndpointScript notFound; // no picture file: 404
    // Both turns use the same profile and size, so the first failure must also leave the slot free
    // for a second download.
    for (const EndpointScript& script : {notFound, huge}) {
        m_server.Script("picture", script);
        m_profile.RequestPictureDownload(kTavFacebookPictureLarge, true);
        ASSERT_TRUE(m_profile.IsDownloading(kTavFacebookPictureLarge));
        ASSERT_TRUE(WaitDownload(m_profile, kTavFacebookPictureLarge));
        EXPECT_FALSE(m_profile.IsDownloading(kTavFacebookPictureLarge));
        EXPECT_FALSE(std::filesystem::exists(CacheFile("1001_large")));
        EXPECT_FALSE(m_profile.IsPictureAvailable(kTavFacebookPictureLarge));
    }
}

TEST_F(FacebookPictures, ReleasingAbandonsTheDownloadTextureOrNot)
{
    WriteFile(CacheFile("1001_square"), kJpeg);
    ASSERT_NE(m_profile.GetLoadedPicture(kTavFacebookPictureSquare), nullptr);
    EndpointScript stalled;
    stalled.stall = true;
    // A stalled answer keeps the transfer open, so the release below comes in the middle of it.
    m_server.Script("picture", stalled);
    // A forced refresh beside the loaded texture, then a release.
    m_profile.RequestPictureDownload(kTavFacebookPictureSquare, true);
    ASSERT_TRUE(m_profile.IsDownloading(kTavFacebookPictureSquare));
    m_profile.ReleasePicture(kTavFacebookPictureSquare, false);
    EXPECT_FALSE(m_profile.IsDownloading(kTavFacebookPictureSquare));
    EXPECT_EQ(m_profile.textures[kTavFacebookPictureSquare], nullptr);
    // An abandoned download must not count as finished, or its result could still be picked up.
    EXPECT_FALSE(m_profile.IsDownloadDone(kTavFacebookPictureSquare));

    // Another record's download gets its own answer.
    m_server.ClearScripts();
    WriteData("pictures/2002.jpg", kJpeg);
    TavFacebookProfile other;
    other.id.AssignCString("2002");
    other.LoadPicture(kTavFacebookPictureSquare);
    // These turns also give the abandoned transfer time to end; the checks below show that it does
    // not bring a texture back to m_profile.
    ASSERT_TRUE(WaitDownload(other, kTavFacebookPictureSquare));
    EXPECT_NE(other.textures[kTavFacebookPictureSquare], nullptr);
    EXPECT_EQ(m_profile.textures[kTavFacebookPictureSquare], nullptr);
    EXPECT_FALSE(m_profile.IsDownloading(kTavFacebookPictureSquare));
    // With true the cached file is removed along with the texture.
    other.ReleasePicture(kTavFacebookPictureSquare, true);
    EXPECT_FALSE(std::filesystem::exists(CacheFile("2002_square")));
}

TEST_F(FacebookPictures, OnlyPlainIdsAndTheConfiguredHost)
{
    TavFacebookProfile odd;
    // Joined to a path, this id would climb out of the cache folder, so both ways to start a
    // download must refuse it.
    odd.id.AssignCString("../x");
    odd.LoadPicture(kTavFacebookPicture64);
    EXPECT_FALSE(odd.IsDownloading(kTavFacebookPicture64));
    odd.RequestPictureDownload(kTavFacebookPicture64, true);
    EXPECT_FALSE(odd.IsDownloading(kTavFacebookPicture64));

    // Without a picture host there is nowhere to ask, and the load does nothing.
    m_settings.pictureURL.clear();
    social::SetSettings(m_settings);
    m_profile.LoadPicture(kTavFacebookPicture64);
    EXPECT_FALSE(m_profile.IsDownloading(kTavFacebookPicture64));
    // The test server's own plain http address works because it is on loopback; any other host is
    // refused before a transfer starts.
    m_settings.pictureURL = "http://example.com"; // plain http off loopback
    m_settings.graphURL = "http://example.com";
    social::SetSettings(m_settings);
    m_profile.LoadPicture(kTavFacebookPicture64);
    EXPECT_FALSE(m_profile.IsDownloading(kTavFacebookPicture64));
    EXPECT_EQ(m_server.GetRequests().size(), 0u);
}

} // namespace
} // namespace facebook_against_server
