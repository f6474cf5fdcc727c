#include "GameSocialWiring.h"

#include "MarketingManager.h"

#include "Currency/CurrencyManager.h"
#include "Facebook.h"
#include "Camera/Camera.h"
#include "CameraUtilities.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameManager.h"
#include "GameRender.h"
#include "GameStates.h"
#include "IconForFlash.h"
#include "OnlineServices.h"
#include "ProfileSource.h"
#include "ScreenBeltProgress.h"
#include "ScreenPopupPhoto.h"
#include "ScreenSettings.h"
#include "SocialData.h"
#include "UICanvas.h"
#include "SocialHooks.h"
#include "SocialNetworkingManager.h"
#include "SocialSettings.h"
#include "SubScreenInventory.h"
#include "Twitter.h"
#include "UserProfile.h"
#include "Timer/GameTime.h"

#include "TavAppCallback.h"
#include "TavFile.h"
#include "TavString.h"
#include "TavSvcsSettings.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char* const kOkButton[] = {"TXT_OK"};
// The desktop shell's photo key opens this address.
constexpr const char* kPhotoCommandURL = "tumbo://photo";

// The "sharing" object and the stand-ins' "social" hosts of the online
// settings file into sharing and the stand-ins; without a file what was
// there stays (at first the defaults: social off unless the "Social" section
// turns it on, and then with no Facebook or Twitter host).
void LoadSharingSettings(SocialSharingSettings& kept)
{
    const char* path = OnlineServices::GetSettingsPath();
    if (!path || !path[0])
        return;
    // Only a file the online services take (a private regular file of a
    // bounded size) is read again here; they have said why when they did not.
    TavSvcsSettings online;
    if (TavSvcsSettingsFile::Load(path, online) != TavSvcsSettingsFile::kLoaded)
        return;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    SocialSharingSettings sharing;
    if (SocialSharingSettings::Parse(text.c_str(), text.size(), sharing))
        kept = sharing;
    else
        std::printf("social sharing: the \"sharing\" settings of %s are not valid; the defaults stay\n", path);
    platform::social::Settings social;
    std::string error;
    if (platform::social::LoadSettings(path, social, &error))
        platform::social::SetSettings(social);
    else
        std::printf("social sharing: %s\n", error.c_str());
}

// Social sharing's game: the flow's pop-ups, the currency, the screens it
// tells, the game's clocks and state, the renderer's photos, the camera and
// the icon map; and the program's photo command. A part of the online hub's:
// social sharing may ask until the end.
class ProgramSocial final : public SocialHooks, public SocialSharingStep, public TavAppListener,
                            public SocialData::Manager, public CompositionPart {
public:
    ProgramSocial() = default;

    ProgramSocial(const ProgramSocial&) = delete;
    ProgramSocial& operator=(const ProgramSocial&) = delete;
    ~ProgramSocial() override
    {
        TavAppCallback::RemoveListener(kTavAppEventOpenUrl, this);
        SocialData::SetManager(nullptr);
    }

    // SocialData::Manager
    void OnSocialDataLoaded() override { SocialNetworkingManager::OnSocialDataLoaded(); }
    bool IsTwitterAvailable() override { return SocialNetworkingManager::IsTwitterAvailable(); }
    bool IsRepairVideoAvailable() override { return MarketingManager::IsInstantRepairVideoAvailable(); }

    int32_t QueuePopupUnique(const char* name, const char* title, const char* body, bool closeButton) override
    {
        return FlowManager::QueuePopupUnique(name, title, body, kOkButton, 1, nullptr, nullptr, closeButton, nullptr,
                                             0, nullptr, "", false);
    }
    int32_t QueueRewardPopup(const char* name, const char* title, const char* body, const char* icon, int32_t amount,
                             const char* currency) override
    {
        FlowEvent* event = FlowEvents::CreatePopupEvent(name, 1, title, body, kOkButton, 1, nullptr, nullptr, false,
                                                        icon, amount, currency, "", false);
        return event ? FlowManager::QueueEvent(event) : 0;
    }
    void AddGems(int32_t amount, int32_t kind) override { CurrencyManager::AddGems(amount, kind); }
    void AddCoins(int32_t amount, int32_t kind) override { CurrencyManager::AddCoins(amount, kind); }

    void SettingsCreateMenu() override
    {
        if (auto* settings = UICanvas::FindScreen<ScreenSettings>())
            settings->CreateMenu();
    }
    bool IsSettingsOpen() const override { return UICanvas::FindScreen<ScreenSettings>() != nullptr; }
    bool IsBeltProgressOpen() const override { return UICanvas::FindScreen<ScreenBeltProgress>() != nullptr; }
    void BeltProgressCreateMenu() override
    {
        if (auto* screen = UICanvas::FindScreen<ScreenBeltProgress>())
            screen->CreateMenu();
    }
    void BeltProgressRenderShareImage(TavTexture* texture, int32_t slot) override
    {
        ScreenBeltProgress::RenderShareImage(texture, slot);
    }
    void PhotoShowShareResult(int32_t result) override
    {
        if (auto* popup = UICanvas::FindScreen<ScreenPopupPhoto>())
            popup->ShowShareResult(result);
    }
    void InventoryTwitterInviteSent() override { SubScreenInventory::OnTwitterInviteSent(); }

    const SocialSharingSettings& SharingSettings() const override { return m_sharing; }
    SocialData* SocialRecord() const override
    {
        UserProfile* current = profile->Current();
        return current ? current->social : nullptr;
    }
    int32_t GetGameState() const override { return GameStates::GetCurrentState(); }
    int64_t GetSecondsSinceResume() const override { return GameManager::GetSecondsSinceResume(); }
    int64_t GetGameTime() const override { return GameTime::GetCurrentTime(); }
    void RequestCapture(int32_t mode, float scale, int32_t immediate) override
    {
        m_photoWritten = false;
        GameRender::RequestCapture(mode, scale, immediate);
    }
    int32_t CapturePhoto() override;
    bool WasPhotoWritten() const override { return m_photoWritten; }
    bool IsTumboOffScreen() const override
    {
        const Camera* camera = CameraUtilities::GetMainCamera();
        return camera && CameraUtilities::IsTumboOffScreen(camera);
    }
    const char* GetIconForFlash(const char* name) const override
    {
        const TavStringT* icon = IconForFlash::GetIcon(name);
        return icon ? icon->CStr() : nullptr;
    }

    // The photo command: the photo is taken in the next main-game frame,
    // where the renderer may draw its capture frame.
    void OnAppEvent(int32_t, const TavAppCallbackData* data) override
    {
        if (data && data->text && std::strcmp(data->text, kPhotoCommandURL) == 0)
            m_photoRequested = true;
    }
    void Update() override
    {
        SocialNetworkingManager::Update();
        if (m_photoRequested) {
            m_photoRequested = false;
            TakeSocialPhoto();
        }
    }

    // The sharing settings, read again with each game.
    void LoadSettings() { LoadSharingSettings(m_sharing); }

    // The profile whose social record the manager keeps.
    const ProfileSource* profile = &ProfileSource::None();

private:
    SocialSharingSettings m_sharing;
    // Whether a photo was written since the last capture request.
    bool m_photoWritten = false;
    bool m_photoRequested = false;
};

// The renderer keeps every photo under its own number; sharing always sends
// photo 0, so the newest photo is also copied there.
int32_t ProgramSocial::CapturePhoto()
{
    if (GameRender::CapturePhoto() != 1)
        return 0;
    m_photoWritten = true;
    const int32_t number = GameRender::GetLastPhotoNumber();
    if (number == 0)
        return 1;
    for (const bool share : {false, true}) {
        TavStringT from;
        TavStringT to;
        if (share) {
            SocialNetworkingManager::GetSharePhotoPath(from, number);
            SocialNetworkingManager::GetSharePhotoPath(to, 0);
        } else {
            SocialNetworkingManager::GetPhotoPath(from, number);
            SocialNetworkingManager::GetPhotoPath(to, 0);
        }
        char fromPath[1024];
        char toPath[1024];
        if (!TavFile::ResolvePath(fromPath, sizeof fromPath, from.CStr()) ||
            !TavFile::ResolvePath(toPath, sizeof toPath, to.CStr()))
            return 0;
        std::error_code error;
        std::filesystem::copy_file(fromPath, toPath, std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            return 0;
    }
    return 1;
}

} // namespace

void SocialPhotoPath(int32_t number, bool share, TavStringT& out)
{
    if (share)
        SocialNetworkingManager::GetSharePhotoPath(out, number);
    else
        SocialNetworkingManager::GetPhotoPath(out, number);
}

SocialSharingStep& InstallSocialSharing(CompositionPartPtr& slot, const ProfileSource& profile)
{
    ProgramSocial& social = MadePart<ProgramSocial>(slot);
    social.profile = &profile;
    SocialNetworkingManager::Connect(social);

    SocialData::SetManager(&social);

    social.LoadSettings();
    TavAppCallback::RemoveListener(kTavAppEventOpenUrl, &social);
    TavAppCallback::AddListener(kTavAppEventOpenUrl, &social, 2);
    return social;
}

void TakeSocialPhoto()
{
    TavStringT photo;
    TavStringT share;
    if (SocialNetworkingManager::TakePhoto(photo, share))
        std::printf("photo: %s\n", photo.CStr());
}
