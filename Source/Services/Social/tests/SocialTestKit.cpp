#include "SocialTestKit.h"

#include "GameEvents.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavMail.h"

#include <fstream>

namespace socialtest {

namespace {

Fakes* g_fakes = nullptr;

void RecordEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    F().events.push_back(id);
    std::string text = std::to_string(id);
    for (int32_t i = 0; i < count; ++i) {
        if (const auto* v = dynamic_cast<const GameEventInt*>(values[i]))
            text += " " + std::to_string(v->value);
    }
    F().eventTexts.push_back(text);
}
const GameEvents::Listener kListeners[] = {{RecordEvent, nullptr, false}};

void Call(const std::string& text)
{
    F().calls.push_back(text);
}

std::string Str(const TavStringT& s)
{
    return s.CStr();
}

bool StartTwitter(const char* op, TwitterBridgeRequest& record, const std::string& text = "",
                  const std::string& link = "", const std::string& image = "")
{
    record.state = TwitterBridgeRequest::kPending;
    F().twitter.push_back(Fakes::TwitterCall{op, text, link, image, &record});
    return true;
}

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

std::vector<std::string> Fakes::Calls(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0)
            out.push_back(c);
    return out;
}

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

class Recording final : public SocialHooks {
public:
    int32_t QueuePopupUnique(const char* name, const char* title, const char* body, bool closeButton) override
    {
        if (!F().queuedPopups.insert(name).second)
            return 0;
        Call(std::string("popup ") + name + "|" + title + "|" + body + (closeButton ? "|close" : ""));
        return 1;
    }
    int32_t QueueRewardPopup(const char* name, const char* title, const char* body, const char* icon, int32_t amount,
                             const char* currency) override
    {
        if (!F().queuedPopups.insert(name).second)
            return 0;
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
        Call("picture " + std::to_string(slot) + " " + std::to_string(reinterpret_cast<uintptr_t>(texture) & 0xFF));
    }
    void PhotoShowShareResult(int32_t result) override { Call("share result " + std::to_string(result)); }
    void InventoryTwitterInviteSent() override { Call("inventory invite sent"); }
    int32_t GetGameState() const override { return F().gameState; }
    int64_t GetSecondsSinceResume() const override { return F().resume; }
    int64_t GetGameTime() const override { return F().gameTime; }
    void RequestCapture(int32_t mode, float scale, int32_t immediate) override
    {
        Call("capture request " + std::to_string(mode) + " " + std::to_string(static_cast<int>(scale)) + " " +
             std::to_string(immediate));
    }
    int32_t CapturePhoto() override
    {
        Call("capture");
        if (!F().writePhotos)
            return 0;
        TavFile::CreateDirectory("DOCUMENTS:Screens/");
        const char bytes[] = "jpeg";
        TavFile::Save("DOCUMENTS:Screens/0.jpg", bytes, 4);
        TavFile::Save("DOCUMENTS:Screens/0_share.jpg", bytes, 4);
        return 1;
    }
    bool WasPhotoWritten() const override { return F().photoWritten; }
    bool IsTumboOffScreen() const override { return F().offScreen; }
    const char* GetIconForFlash(const char* name) const override
    {
        const auto it = F().icons.find(name);
        return it == F().icons.end() ? nullptr : it->second.c_str();
    }
    bool ShowMailComposer(const TavStringT& subject, const TavStringT& body,
                          const TavMailAttachment* attachment) override
    {
        Call("mail " + Str(subject) + "|" + Str(body) +
             (attachment ? "|" + Str(attachment->path) + " " + Str(attachment->mimeType) + " " +
                               Str(attachment->fileName)
                         : ""));
        return F().mailAvailable;
    }
    int32_t GetMailResult() override
    {
        const int32_t result = F().mailResult;
        if (result >= 2)
            F().mailResult = 0;
        return result;
    }
    void SavePhotoToAlbum(const TavStringT& path) override
    {
        Call("album " + Str(path));
        F().albumState = 1;
    }
    int32_t GetPhotoAlbumState() const override { return F().albumState; }
    void ResetPhotoAlbum() override { F().albumState = 0; }
    TavTexture* CreateTexture(const char* path, int32_t format, const void*, size_t) override
    {
        Call(std::string("texture ") + path + " " + std::to_string(format));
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

TwitterBridgeOps FakeTwitterBridge()
{
    TwitterBridgeOps b;
    b.init = [] { Call("twitter init"); };
    b.shutdown = [] { Call("twitter shutdown"); };
    b.isAvailable = [] { return F().twitterAvailable; };
    b.hasAccount = [] { return F().twitterAccount; };
    b.requestAccess = [](TwitterBridgeRequest& r) -> int32_t { return StartTwitter("access", r); };
    b.lookupFollowing = [](TwitterBridgeRequest& r, const TavStringT& name) -> int32_t {
        return StartTwitter("lookup", r, Str(name));
    };
    b.follow = [](TwitterBridgeRequest& r, const TavStringT& name) -> int32_t {
        return StartTwitter("follow", r, Str(name));
    };
    b.showTweetSheet = [](TwitterBridgeRequest& r, const TavStringT& text, const TavStringT& link,
                          const TavStringT* image) -> int32_t {
        if (!F().sheetOpens)
            return 0;
        return StartTwitter("sheet", r, Str(text), Str(link), image ? Str(*image) : "");
    };
    return b;
}

FacebookEngineOps FakeFacebookEngine()
{
    FacebookEngineOps e;
    e.isAvailable = [] { return true; };
    e.isSessionOpen = [] { return F().sessionOpen; };
    e.initialise = [](const char* id, const char* const*) {
        Call(std::string("facebook init ") + id);
        return true;
    };
    e.shutdown = [] { Call("facebook shutdown"); };
    e.requestLogin = [](TavFacebookRequest& r) { return StartFacebook("login", r); };
    e.requestLogout = [] {
        Call("facebook logout");
        F().sessionOpen = false;
    };
    e.publishInstall = [] { Call("facebook install"); };
    e.requestProfile = [](TavFacebookRequest& r) { return StartFacebook("profile", r); };
    e.getUserProfile = []() -> TavFacebookProfile* { return F().sessionOpen ? F().user.get() : nullptr; };
    e.getFriendCount = [] { return static_cast<uint32_t>(F().friends.size()); };
    e.getFriend = [](uint32_t i) -> TavFacebookProfile* {
        return i < F().friends.size() ? F().friends[i].get() : nullptr;
    };
    e.findFriend = [](const TavStringT& id) -> TavFacebookProfile* {
        for (auto& f : F().friends)
            if (f->id == id)
                return f.get();
        return nullptr;
    };
    e.requestFriendProfiles = [](TavFacebookRequest& r) { return StartFacebook("friends", r); };
    e.requestUsersPermissions = [](TavFacebookRequest& r) { return StartFacebook("permissions", r); };
    e.requestGetUserLikes = [](TavFacebookResultRequest& r, const TavStringT& page) {
        return StartFacebook("likes", r, Str(page));
    };
    e.requestPostToUserWall = [](TavFacebookRequest& r, const TavStringT& name, const TavStringT& caption,
                                 const TavStringT& description, const TavStringT*, const TavStringT*) {
        return StartFacebook("wall", r, Str(name) + "|" + Str(caption) + "|" + Str(description));
    };
    e.requestPublishOpenGraphAction = [](TavFacebookRequest& r, const TavStringT& ns, const TavStringT& action,
                                         const TavStringT& type, const TavStringT& url, const TavStringT& title,
                                         const TavStringT& description, const TavStringT& image) {
        return StartFacebook("story", r,
                             Str(ns) + "|" + Str(action) + "|" + Str(type) + "|" + Str(url) + "|" + Str(title) + "|" +
                                 Str(description) + "|" + Str(image));
    };
    e.requestPublishImage = [](TavFacebookRequest& r, const char* path, const TavStringT& message) {
        return StartFacebook("photo", r, std::string(path ? path : "") + "|" + Str(message));
    };
    e.requestNewPermissions = [](TavFacebookRequest& r, const TavStringT* const* names, uint32_t count,
                                 const TavStringT& audience) {
        std::string detail;
        for (uint32_t i = 0; i < count; ++i)
            detail += Str(*names[i]) + " ";
        return StartFacebook("new permissions", r, detail + Str(audience));
    };
    e.requestPostScore = [](TavFacebookRequest& r, int32_t score) {
        return StartFacebook("post score", r, std::to_string(score));
    };
    e.requestScores = [](TavFacebookRequest& r) { return StartFacebook("scores", r); };
    e.requestPostInvite = [](TavFacebookRequest& r, const TavStringT& message, const TavStringT& title) {
        return StartFacebook("invite", r, Str(title) + "|" + Str(message));
    };
    return e;
}

void SocialFixture::SetUp()
{
    ProfileFixture::SetUp();
    g_fakes = new Fakes();
    TavFile::InitialiseFileSystem();
    TavFile::SetDocumentsDirectory(m_documents.Str().c_str());
    TavFile::SetCacheDirectory(m_documents.Str().c_str());
    GameEvents::SetListeners(kListeners);
    SocialNetworkingManager::ResetForTesting();
    Facebook::ResetForTesting();
    SocialHooks::Install(&RecordingHooks());
    Twitter::SetBridgeOps(FakeTwitterBridge());
    Facebook::SetEngineOps(FakeFacebookEngine());
}

void SocialFixture::TearDown()
{
    SocialNetworkingManager::Deinitialise();
    Twitter::Deinitialise();
    Facebook::ResetForTesting();
    SocialNetworkingManager::ResetForTesting();
    Twitter::SetBridgeOps({});
    Facebook::SetEngineOps({});
    SocialHooks::Install(nullptr);
    SocialSharingSettings::Set(SocialSharingSettings());
    GameEvents::SetListeners({});
    delete g_fakes;
    g_fakes = nullptr;
    ProfileFixture::TearDown();
    TavFile::ShutdownFileSystem();
}

void SocialFixture::WriteResource(const std::string& relative, const std::string& text)
{
    const std::filesystem::path path = m_resources.Path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void SocialFixture::ApplySection(const std::string& json)
{
    TavDictionary section;
    ASSERT_EQ(section.LoadFromString(json.c_str(), json.size(), nullptr), 1) << json;
    SocialNetworkingManager::ApplyEnabledSetting(section.GetRoot());
    SocialNetworkingManager::OnSocialMetadataChanged(section.GetRoot());
}

void SocialFixture::Start(const std::string& json)
{
    TavDictionary section;
    ASSERT_EQ(section.LoadFromString(json.c_str(), json.size(), nullptr), 1) << json;
    SocialNetworkingManager::ApplyEnabledSetting(section.GetRoot());
    SocialNetworkingManager::Initialise();
    SocialNetworkingManager::OnSocialMetadataChanged(section.GetRoot());
    F().calls.clear();
}

} // namespace socialtest
