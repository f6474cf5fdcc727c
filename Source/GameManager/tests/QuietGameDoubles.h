#pragma once

// Social sharing's game for the tests of the flow and the game manager,
// which start social sharing without the program's wiring: every question
// answers no (none, 0, false; the game clock is the device's, its state the
// main game's) and every request does nothing. The device's operations stay
// the engine's.

#include "ProfileManager.h"
#include "SocialHooks.h"
#include "UserProfile.h"

#include <string>
#include <vector>

namespace gametest {

class QuietSocialGame final : public SocialHooks {
public:
    int32_t QueuePopupUnique(const char*, const char*, const char*, bool) override { return {}; }
    int32_t QueueRewardPopup(const char*, const char*, const char*, const char*, int32_t, const char*) override
    {
        return {};
    }
    void AddGems(int32_t, int32_t) override {}
    void AddCoins(int32_t, int32_t) override {}
    void SettingsCreateMenu() override {}
    bool IsSettingsOpen() const override { return {}; }
    bool IsBeltProgressOpen() const override { return {}; }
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
    int64_t GetSecondsSinceResume() const override { return {}; }
    int64_t GetGameTime() const override { return GetWallClock(); }
    void RequestCapture(int32_t, float, int32_t) override {}
    int32_t CapturePhoto() override { return {}; }
    bool WasPhotoWritten() const override { return {}; }
    bool IsTumboOffScreen() const override { return {}; }
    const char* GetIconForFlash(const char*) const override { return {}; }

private:
    SocialSharingSettings m_sharing;
};

} // namespace gametest
