/*
 * Stands in for the game, the Twitter bridge and the Facebook module, and writes what social
 * sharing asks of them into one Fakes object per test. Hook calls become lines of text in a single
 * log. A bridge or module request is marked pending and its address kept; the test later sets the
 * state through that address, and the manager sees it on its next Update. The fixture creates the
 * Fakes object before it connects anything and deletes it after everything is disconnected,
 * because F() has no check for null.
 */
#include "SocialTestKit.h"

#include "GameEvents.h"
#include "ProfileManager.h"
#include "UserProfile.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavMail.h"

#include <fstream>

namespace socialtest {

namespace {

// Owned by SocialFixture: made in SetUp, deleted in TearDown and null between tests. Nothing may
// call F() outside that span.
Fakes* g_fakes = nullptr;

// Keeps each event twice, as a bare id for counting and as text with its integer values. Event 129
// with the value 9 gives "129 9".
void RecordEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    F().events.push_back(id);
    std::string text = std::to_string(id);
    for (int32_t i = 0; i < count; ++i) {
        // Values that are not integers are left out, so an unlock event with two names is recorded
        // as just "123".
        if (const auto* v = dynamic_cast<const GameEventInt*>(values[i]))
            text += " " + std::to_string(v->value);
    }
    F().eventTexts.push_back(text);
}
// Static, so it outlasts the registration that each test makes and removes.
const GameEvents::Listener kListeners[] = {{RecordEvent, nullptr, false}};

// One list for all kinds of hook call, which keeps their order across kinds. The first word of the
// text is what tests search by, so changing it breaks their Calls filters.
void Call(const std::string& text)
{
    F().calls.push_back(text);
}

std::string Str(const TavStringT& s)
{
    return s.CStr();
}

// Keeps the address of the caller's record, not a copy, so the record has to stay alive until the
// test has completed it. The engine methods return int32_t, where this true becomes 1.
bool StartTwitter(const char* op, TwitterBridgeRequest& record, const std::string& text = "",
                  const std::string& link = "", const std::string& image = "")
{
    record.state = TwitterBridgeRequest::kPending;
    F().twitter.push_back(Fakes::TwitterCall{op, text, link, image, &record});
    return true;
}

// Reports each request as started, so a test makes one fail through the record's state and not
// through the return value.
bool StartFacebook(const char* op, TavFacebookRequest& record, const std::string& detail = "")
{
    record.state = TavFacebookRequest::kPending;
    F().facebook.push_back(Fakes::FacebookCall{op, detail, &record});
    return true;
}

} // namespace

Fakes& F()
{
    return *g_fakes;
}

// With the position 0, rfind can match only at the very start of the text. "capture" therefore
// finds both "capture" and "capture request 1 1 0", and an empty prefix returns the whole log.
std::vector<std::string> Fakes::Calls(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0)
            out.push_back(c);
    return out;
}

// Searches from the back so that a repeated operation gives its newest request. The pointer leads
// into the vector and may dangle once another request is recorded, so use it before the next
// Update or look it up again.
Fakes::FacebookCall* Fakes::LastFacebook(const std::string& op)
{
    for (auto it = facebook.rbegin(); it != facebook.rend(); ++it)
        if (it->op == op)
            return &*it;
    return nullptr;
}

std::vector<std::string> Fakes::FacebookOps() const
{
    std::vector<std::string> out;
    for (const FacebookCall& c : facebook)
        out.push_back(c.op);
    return out;
}

int32_t Fakes::CountEvents(int32_t id) const
{
    int32_t n = 0;
    for (int32_t e : events)
        n += e == id ? 1 : 0;
    return n;
}

namespace {

// Holds no state of its own and reads F() on every call, which is why one instance can serve all
// tests although each has new Fakes.
class Recording final : public SocialHooks {
public:
    int32_t QueuePopupUnique(const char* name, const char* title, const char* body, bool closeButton) override
    {
        // A name is accepted once. A repeat returns 0 and is not logged, and the name stays used
        // until the test clears queuedPopups or ends.
        if (!F().queuedPopups.insert(name).second)
            return 0;
        Call(std::string("popup ") + name + "|" + title + "|" + body + (closeButton ? "|close" : ""));
        return 1;
    }
    int32_t QueueRewardPopup(const char* name, const char* title, const char* body, const char* icon, int32_t amount,
                             const char* currency) override
    {
        // Shares its set of names with the plain pop-ups, so either kind blocks a later one of the
        // same name.
        if (!F().queuedPopups.insert(name).second)
            return 0;
        // A null icon is written as "-" to tell it from an empty name.
        Call(std::string("reward ") + name + "|" + title + "|" + body + "|" + (icon ? icon : "-") + "|" +
             std::to_string(amount) + " " + currency);
        return 1;
    }
    void AddGems(int32_t amount, int32_t kind) override
    {
        Call("gems " + std::to_string(amount) + " " + std::to_string(kind));
    }
    void AddCoins(int32_t amount, int32_t kind) override
    {
        Call("coins " + std::to_string(amount) + " " + std::to_string(kind));
    }
    void SettingsCreateMenu() override { Call("settings menu"); }
    bool IsSettingsOpen() const override { return false; }
    bool IsBeltProgressOpen() const override { return false; }
    void BeltProgressCreateMenu() override { Call("belt menu"); }
    void BeltProgressRenderShareImage(TavTexture* texture, int32_t slot) override
    {
        // Writes just the low eight bits of the address and never reads the texture: an address
        // ending in 0x05 is logged as 5.
        Call("picture " + std::to_string(slot) + " " + std::to_string(reinterpret_cast<uintptr_t>(texture) & 0xFF));
    }
    void PhotoShowShareResult(int32_t result) override { Call("share result " + std::to_string(result)); }
    void InventoryTwitterInviteSent() override { Call("inventory invite sent"); }
    // The current profile's record, as the program hands it.
    SocialData* SocialRecord() const override
    {
        UserProfile* profile = ProfileManager::GetProfile();
        return profile ? profile->social : nullptr;
    }
    const SocialSharingSettings& SharingSettings() const override { return F().sharing; }
    int32_t GetGameState() const override { return F().gameState; }
    int64_t GetSecondsSinceResume() const override { return F().resume; }
    int64_t GetGameTime() const override { return F().gameTime; }
    void RequestCapture(int32_t mode, float scale, int32_t immediate) override
    {
        // The scale loses its fraction in the text: 1.5 is logged as 1.
        Call("capture request " + std::to_string(mode) + " " + std::to_string(static_cast<int>(scale)) + " " +
             std::to_string(immediate));
    }
    int32_t CapturePhoto() override
    {
        // Logged before the check, so an attempt that fails still counts as a capture.
        Call("capture");
        if (!F().writePhotos)
            return 0;
        TavFile::CreateDirectory("DOCUMENTS:Screens/");
        const char bytes[] = "jpeg";
        // The array has five bytes with its terminator; the length 4 leaves the terminator out of
        // the file. The second file is the one a tweet with photo 0 is expected to attach.
        TavFile::Save("DOCUMENTS:Screens/0.jpg", bytes, 4);
        TavFile::Save("DOCUMENTS:Screens/0_share.jpg", bytes, 4);
        return 1;
    }
    // Set by the test alone; CapturePhoto writes its files without touching this flag.
    bool WasPhotoWritten() const override { return F().photoWritten; }
    bool IsTumboOffScreen() const override { return F().offScreen; }
    const char* GetIconForFlash(const char* name) const override
    {
        const auto it = F().icons.find(name);
        // The pointer belongs to the map in F() and is good only while that entry is unchanged.
        return it == F().icons.end() ? nullptr : it->second.c_str();
    }
    bool ShowMailComposer(const TavStringT& subject, const TavStringT& body,
                          const TavMailAttachment* attachment) override
    {
        // The message is logged even when mail is unavailable, and the attachment part appears
        // only if there is one.
        Call("mail " + Str(subject) + "|" + Str(body) +
             (attachment ? "|" + Str(attachment->path) + " " + Str(attachment->mimeType) + " " +
                               Str(attachment->fileName)
                         : ""));
        return F().mailAvailable;
    }
    int32_t GetMailResult() override
    {
        const int32_t result = F().mailResult;
        // Results of 2 and above are handed out once: with mailResult at 2, the first call gives 2
        // and the next gives 0. Results 0 and 1 stay until the test changes them.
        if (result >= 2)
            F().mailResult = 0;
        return result;
    }
    void SavePhotoToAlbum(const TavStringT& path) override
    {
        Call("album " + Str(path));
        // Stays at 1 until ResetPhotoAlbum or the test changes it, so the test decides when saving
        // ends.
        F().albumState = 1;
    }
    int32_t GetPhotoAlbumState() const override { return F().albumState; }
    void ResetPhotoAlbum() override { F().albumState = 0; }
    TavTexture* CreateTexture(const char* path, int32_t format, const void*, size_t) override
    {
        Call(std::string("texture ") + path + " " + std::to_string(format));
        // The address of this byte serves as a handle that is not null. All textures share it, so
        // it can't tell them apart, and it must never be read as a texture or freed.
        static char token[1];
        return reinterpret_cast<TavTexture*>(token);
    }
    void DestroyTexture(TavTexture*) override { Call("texture destroyed"); }
    const char* GetDeviceFamily() const override { return "iPad"; }
    bool OpenURL(const char* url) override
    {
        Call(std::string("open ") + url);
        return true;
    }
    int64_t GetWallClock() const override { return F().wall; }
    void SetUserSocialData(int32_t kind, const char* value) override
    {
        Call("social data " + std::to_string(kind) + " " + value);
    }
};

} // namespace

SocialHooks& RecordingHooks()
{
    static Recording recording;
    return recording;
}

namespace {

// The Twitter bridge and the Facebook module as fakes: each request is
// recorded and completed later by the test.
class FakeTwitterEngine final : public TwitterEngine {
public:
    void Init() override { Call("twitter init"); }
    void Shutdown() override { Call("twitter shutdown"); }
    bool IsAvailable() override { return F().twitterAvailable; }
    bool HasAccount() override { return F().twitterAccount; }
    int32_t RequestAccess(TwitterBridgeRequest& r) override { return StartTwitter("access", r); }
    int32_t LookupFollowing(TwitterBridgeRequest& r, const TavStringT& name) override
    {
        return StartTwitter("lookup", r, Str(name));
    }
    int32_t Follow(TwitterBridgeRequest& r, const TavStringT& name) override
    {
        return StartTwitter("follow", r, Str(name));
    }
    int32_t ShowTweetSheet(TwitterBridgeRequest& r, const TavStringT& text, const TavStringT& link,
                           const TavStringT* image) override
    {
        // A refused sheet records nothing and leaves the request's state as it was.
        if (!F().sheetOpens)
            return 0;
        return StartTwitter("sheet", r, Str(text), Str(link), image ? Str(*image) : "");
    }
};

class FakeFacebookEngine final : public FacebookEngine {
public:
    bool IsAvailable() override { return true; }
    bool IsSessionOpen() override { return F().sessionOpen; }
    bool Initialise(const char* id, const char* const*) override
    {
        Call(std::string("facebook init ") + id);
        return true;
    }
    void Shutdown() override { Call("facebook shutdown"); }
    bool RequestLogin(TavFacebookRequest& r) override { return StartFacebook("login", r); }
    void RequestLogout() override
    {
        Call("facebook logout");
        // Closes the session at once, with no request to complete. The user object stays in F(),
        // but GetUserProfile returns null from here on.
        F().sessionOpen = false;
    }
    void PublishInstall() override { Call("facebook install"); }
    bool RequestProfile(TavFacebookRequest& r) override { return StartFacebook("profile", r); }
    TavFacebookProfile* GetUserProfile() override { return F().sessionOpen ? F().user.get() : nullptr; }
    uint32_t GetFriendCount() override { return static_cast<uint32_t>(F().friends.size()); }
    TavFacebookProfile* GetFriend(uint32_t i) override
    {
        // An index past the end gives null. Friends stay owned by F(), so callers get plain
        // pointers that they must not delete.
        return i < F().friends.size() ? F().friends[i].get() : nullptr;
    }
    TavFacebookProfile* FindFriend(const TavStringT& id) override
    {
        for (auto& f : F().friends)
            if (f->id == id)
                return f.get();
        return nullptr;
    }
    bool RequestFriendProfiles(TavFacebookRequest& r) override { return StartFacebook("friends", r); }
    bool RequestUsersPermissions(TavFacebookRequest& r) override { return StartFacebook("permissions", r); }
    bool RequestGetUserLikes(TavFacebookResultRequest& r, const TavStringT& page) override
    {
        // The record is kept by its base type, so a test that needs the result part has to cast it
        // back.
        return StartFacebook("likes", r, Str(page));
    }
    bool RequestPostToUserWall(TavFacebookRequest& r, const TavStringT& name, const TavStringT& caption,
                               const TavStringT& description, const TavStringT*, const TavStringT*) override
    {
        // The last two arguments are not recorded, so a test can't check them here.
        return StartFacebook("wall", r, Str(name) + "|" + Str(caption) + "|" + Str(description));
    }
    bool RequestPublishOpenGraphAction(TavFacebookRequest& r, const TavStringT& ns, const TavStringT& action,
                                       const TavStringT& type, const TavStringT& url, const TavStringT& title,
                                       const TavStringT& description, const TavStringT& image) override
    {
        // Joins all seven arguments with bars so that one comparison covers them. An empty one
        // still keeps its place, as in "ns||||title|text|image".
        return StartFacebook("story", r,
                             Str(ns) + "|" + Str(action) + "|" + Str(type) + "|" + Str(url) + "|" + Str(title) + "|" +
                                 Str(description) + "|" + Str(image));
    }
    bool RequestPublishImage(TavFacebookRequest& r, const char* path, const TavStringT& message) override
    {
        return StartFacebook("photo", r, std::string(path ? path : "") + "|" + Str(message));
    }
    bool RequestNewPermissions(TavFacebookRequest& r, const TavStringT* const* names, uint32_t count,
                               const TavStringT& audience) override
    {
        std::string detail;
        // A space follows each name and the audience comes last: "a" and "b" for the audience "c"
        // give "a b c".
        for (uint32_t i = 0; i < count; ++i)
            detail += Str(*names[i]) + " ";
        return StartFacebook("new permissions", r, detail + Str(audience));
    }
    bool RequestPostScore(TavFacebookRequest& r, int32_t score) override
    {
        return StartFacebook("post score", r, std::to_string(score));
    }
    bool RequestScores(TavFacebookRequest& r) override { return StartFacebook("scores", r); }
    bool RequestPostInvite(TavFacebookRequest& r, const TavStringT& message, const TavStringT& title) override
    {
        // The title is written before the message, the reverse of the parameter order.
        return StartFacebook("invite", r, Str(title) + "|" + Str(message));
    }
};

} // namespace

TwitterEngine& FakeTwitter()
{
    static FakeTwitterEngine s_engine;
    return s_engine;
}

FacebookEngine& FakeFacebook()
{
    static FakeFacebookEngine s_engine;
    return s_engine;
}

void SocialFixture::SetUp()
{
    ProfileFixture::SetUp();
    // Must exist before the listener, the hooks and the engines are attached, as they all write
    // through F().
    g_fakes = new Fakes();
    TavFile::InitialiseFileSystem();
    TavFile::SetDocumentsDirectory(m_documents.Str().c_str());
    TavFile::SetCacheDirectory(m_documents.Str().c_str());
    GameEvents::SetListeners(kListeners);
    // The manager and the Facebook module keep static state, so it is cleared before this test's
    // hooks and engines go in.
    SocialNetworkingManager::ResetForTesting();
    Facebook::ResetForTesting();
    SocialNetworkingManager::Connect(RecordingHooks());
    Twitter::SetEngine(&FakeTwitter());
    Facebook::SetEngine(&FakeFacebook());
}

void SocialFixture::TearDown()
{
    // Shutting down may still call the hooks and engines, so it comes while they are connected and
    // F() is alive.
    SocialNetworkingManager::Deinitialise();
    Twitter::Deinitialise();
    Facebook::ResetForTesting();
    SocialNetworkingManager::ResetForTesting();
    Twitter::SetEngine(nullptr);
    Facebook::SetEngine(nullptr);
    // Removed before the delete below, because a later event would make RecordEvent write through
    // a null pointer.
    GameEvents::SetListeners({});
    delete g_fakes;
    g_fakes = nullptr;
    ProfileFixture::TearDown();
    TavFile::ShutdownFileSystem();
}

void SocialFixture::WriteResource(const std::string& relative, const std::string& text)
{
    // Missing folders are made first, since a stream can't create them. Binary mode keeps the text
    // byte for byte, and the temporary stream is closed by the end of its statement, so the file
    // is complete on return.
    const std::filesystem::path path = m_resources.Path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void SocialFixture::ApplySection(const std::string& json)
{
    TavDictionary section;
    // A failed ASSERT leaves this helper only, not the test that called it. Bad JSON is reported
    // with its text and the manager keeps its old settings.
    ASSERT_EQ(section.LoadFromString(json.c_str(), json.size(), nullptr), 1) << json;
    SocialNetworkingManager::ApplyEnabledSetting(section.GetRoot());
    SocialNetworkingManager::OnSocialMetadataChanged(section.GetRoot());
}

void SocialFixture::Start(const std::string& json)
{
    TavDictionary section;
    ASSERT_EQ(section.LoadFromString(json.c_str(), json.size(), nullptr), 1) << json;
    // The enabled setting is given before Initialise and the rest of the section after it, the
    // order the game uses.
    SocialNetworkingManager::ApplyEnabledSetting(section.GetRoot());
    SocialNetworkingManager::Initialise();
    SocialNetworkingManager::OnSocialMetadataChanged(section.GetRoot());
    // Drops what start-up logged, so tests see only their own calls. Events, pop-up names and the
    // recorded Twitter and Facebook requests are kept.
    F().calls.clear();
}

} // namespace socialtest
