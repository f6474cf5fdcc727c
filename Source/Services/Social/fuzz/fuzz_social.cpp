// Hostile bytes through social sharing's readers. The first byte picks the
// reader (modulo 8), the rest is the text:
//   0 "DOCUMENTS:beltfr.dat", read and written back;
//   1 a scores reply; 2 a permissions reply;
//   3 "Media/Social/twitterPostData.json"; 4 ".../facebookPostData.json";
//   5 ".../mailPostData.json"; 6 the "Social" section; 7 the online
//   settings' "sharing" object.

#include "Facebook.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "SocialHooks.h"
#include "SocialNetworkingManager.h"
#include "TavDictionary.h"
#include "TavFacebookProfile.h"
#include "TavFile.h"
#include "TavString.h"
#include "Twitter.h"
#include "UserProfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

std::string g_folder;
// Owns the friend profiles. The services keep plain pointers to them between inputs, so entries
// stay until the exit handler clears the map.
std::map<std::string, std::unique_ptr<TavFacebookProfile>> g_friends;
TavFacebookProfile g_user;

// A game with no screens, pop-ups or payments, on a device with no mail or
// textures: the readers run alone.
class QuietSocialGame final : public SocialHooks {
public:
    int32_t QueuePopupUnique(const char*, const char*, const char*, bool) override { return 0; }
    int32_t QueueRewardPopup(const char*, const char*, const char*, const char*, int32_t, const char*) override
    {
        return 0;
    }
    void AddGems(int32_t, int32_t) override {}
    void AddCoins(int32_t, int32_t) override {}
    void SettingsCreateMenu() override {}
    bool IsSettingsOpen() const override { return false; }
    bool IsBeltProgressOpen() const override { return false; }
    void BeltProgressCreateMenu() override {}
    void BeltProgressRenderShareImage(TavTexture*, int32_t) override {}
    void PhotoShowShareResult(int32_t) override {}
    void InventoryTwitterInviteSent() override {}
    // The current profile's record, as the program hands it.
    SocialData* SocialRecord() const override
    {
        UserProfile* profile = ProfileManager::GetProfile();
        return profile ? profile->social : nullptr;
    }
    const SocialSharingSettings& SharingSettings() const override { return m_sharing; }
    int32_t GetGameState() const override { return 1; }
    int64_t GetSecondsSinceResume() const override { return 0; }
    int64_t GetGameTime() const override { return 0; }
    void RequestCapture(int32_t, float, int32_t) override {}
    int32_t CapturePhoto() override { return 0; }
    bool WasPhotoWritten() const override { return false; }
    bool IsTumboOffScreen() const override { return false; }
    const char* GetIconForFlash(const char*) const override { return nullptr; }
    bool ShowMailComposer(const TavStringT&, const TavStringT&, const TavMailAttachment*) override { return false; }
    int32_t GetMailResult() override { return 0; }
    TavTexture* CreateTexture(const char*, int32_t, const void*, size_t) override { return nullptr; }
    const char* GetDeviceFamily() const override { return "iPhone"; }
    void SetUserSocialData(int32_t, const char*) override {}

private:
    SocialSharingSettings m_sharing;
};
QuietSocialGame g_game;

// Makes a profile on the first request for an id, so the result is never null: whatever id the
// input names counts as a friend and gets past the friend lookup.
TavFacebookProfile* FriendById(const TavStringT& id)
{
    // operator[] inserts an empty pointer for a new id, and through the reference the assignment
    // below fills that same slot of the map.
    std::unique_ptr<TavFacebookProfile>& profile = g_friends[id.CStr()];
    if (!profile) {
        profile = std::make_unique<TavFacebookProfile>();
        profile->id = id;
    }
    return profile.get();
}

// No Twitter; a Facebook session open with the user and one friend. The
// other operations are the engine's.
class QuietTwitter final : public TavTwitterEngine {
public:
    void Init() override {}
    void Shutdown() override {}
    bool IsAvailable() override { return false; }
};

class SessionFacebook final : public TavFacebookEngine {
public:
    bool IsAvailable() override { return true; }
    bool IsSessionOpen() override { return true; }
    bool Initialise(const char*, const char* const*) override { return true; }
    void Shutdown() override {}
    TavFacebookProfile* GetUserProfile() override { return &g_user; }
    uint32_t GetFriendCount() override { return 1u; }
    TavFacebookProfile* FindFriend(const TavStringT& id) override { return FriendById(id); }
};

QuietTwitter g_twitter;
SessionFacebook g_facebook;

void Start()
{
    // mkdtemp replaces the six X's in place, which is why the path is a writable string and is
    // copied to g_folder only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_social_XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    g_folder = pattern;
    // The handler uses globals because atexit takes a plain function without captures. g_folder
    // was constructed before the registration, so it is destroyed after the handler has run. With
    // the error code, a failed removal does not throw during exit.
    std::atexit([] {
        g_friends.clear();
        std::error_code error;
        std::filesystem::remove_all(g_folder, error);
    });
    // An output stream does not create folders, so the one for the post data files has to exist
    // before the first write.
    std::filesystem::create_directories(g_folder + "/Media/Social");
    // One folder serves as all three roots, so both the "DOCUMENTS:" file and the "Media/Social"
    // files are found under g_folder.
    TavFile::SetResourceDirectory(g_folder.c_str());
    TavFile::SetDocumentsDirectory(g_folder.c_str());
    TavFile::SetCacheDirectory(g_folder.c_str());
    TavFile::InitialiseFileSystem();
    Progression::SetLevelTable({10, 20, 30, 40, 50});
    g_user.id.AssignCString("1000");

    SocialNetworkingManager::Connect(g_game);

    Twitter::SetEngine(&g_twitter);
    Facebook::SetEngine(&g_facebook);

    TavDictionary on;
    on.AddBool(on.GetRoot(), "Enabled", true);
    SocialNetworkingManager::ApplyEnabledSetting(on.GetRoot());
}

// Opening truncates, so nothing of a longer earlier input remains. The temporary stream closes at
// the end of the statement, so the bytes are in the file before the caller goes on to read it.
void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The outputs are reused from one type to the next. Twitter's GetPostData leaves them alone when
// an entry or key is missing, so they may then still hold the previous type's text.
void ReadPostData()
{
    TavStringT text;
    TavStringT link;
    FacebookPostData post;
    std::string photo;
    for (int32_t type = 0; type < kPostTypeCount; ++type) {
        Twitter::GetPostData(type, text, link);
        Facebook::GetPostData(type, post);
        Facebook::GetPostPhotoPath(type, photo);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A local static is initialised on the first call alone; the comma expression turns the void
    // Start() into a value for it.
    static const bool started = (Start(), true);
    (void)started;
    // An empty input has no byte to choose a reader with, and size - 1 would wrap around.
    if (size == 0)
        return 0;
    // The remainder gives every byte value a reader: 10 % 8 = 2 picks the permissions reply.
    const uint8_t which = data[0] % 8;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    switch (which) {
    case 0:
        WriteFile(g_folder + "/beltfr.dat", data + 1, length);
        // A file that does not parse leaves the list as it was, so the save below may write
        // friends from an earlier input.
        Facebook::LoadBeltFriends();
        Facebook::SaveBeltFriends();
        Facebook::OnFriendsReceived();
        // The level table has five entries, so 0 and 6 ask just outside both of its ends.
        for (int32_t level = 0; level <= 6; ++level)
            Facebook::GetFriendCountAtBelt(level);
        break;
    case 1:
        // The input has no terminating zero, so the length has to go with the text.
        Facebook::GetScoresSucceeded(text, length);
        break;
    case 2:
        Facebook::OnPermissionsReceived(text, length);
        break;
    case 3:
        WriteFile(g_folder + "/Media/Social/twitterPostData.json", data + 1, length);
        // Starting after the write and stopping at the end gives the next input's file a fresh
        // start too.
        Twitter::Initialise();
        ReadPostData();
        Twitter::PostTweet(kPostFix, nullptr);
        Twitter::Deinitialise();
        break;
    case 4:
        WriteFile(g_folder + "/Media/Social/facebookPostData.json", data + 1, length);
        Facebook::Initialise();
        ReadPostData();
        Facebook::Deinitialise();
        break;
    case 5: {
        WriteFile(g_folder + "/Media/Social/mailPostData.json", data + 1, length);
        TavDictionary section;
        section.AddBool(section.GetRoot(), "Enabled", true);
        SocialNetworkingManager::OnSocialMetadataChanged(section.GetRoot());
        // The game's ShowMailComposer answers false, so no post type gets as far as an open
        // composer.
        for (int32_t type = 0; type < kPostTypeCount; ++type)
            SocialNetworkingManager::SharePhotoByEmail(type, -1);
        break;
    }
    case 6: {
        TavDictionary section;
        if (section.LoadFromString(text, length, nullptr) == 1) {
            Twitter::Initialise();
            Facebook::Initialise();
            SocialNetworkingManager::ApplyEnabledSetting(section.GetRoot());
            SocialNetworkingManager::OnSocialMetadataChanged(section.GetRoot());
            // Index -1 lies outside any list; 0 to 2 lie inside or outside, depending on how many
            // pages and accounts the input names.
            for (int32_t i = -1; i < 3; ++i) {
                Facebook::GetPageId(i);
                Twitter::GetAccountName(i);
                Twitter::IsAccountFollowed(i);
            }
            Facebook::Deinitialise();
            Twitter::Deinitialise();
            // The input's own "Enabled" may have turned the services off, and a service
            // initialised while off becomes unavailable, so later inputs would reach little.
            TavDictionary on;
            on.AddBool(on.GetRoot(), "Enabled", true);
            SocialNetworkingManager::ApplyEnabledSetting(on.GetRoot());
        }
        break;
    }
    default: {
        SocialSharingSettings settings;
        SocialSharingSettings::Parse(text, length, settings);
        break;
    }
    }
    return 0;
}
