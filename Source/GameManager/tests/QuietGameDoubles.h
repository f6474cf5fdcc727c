#pragma once

// The shop screens' and social sharing's game for the tests of the flow and
// the game manager, which open those screens and start social sharing without
// the program's wiring: every question answers no (none, 0, false; social
// sharing's game clock is the device's, its state the main game's) and every
// request does nothing. The device's operations stay the engine's.

#include "ShopScreenServices.h"
#include "ProfileManager.h"
#include "SocialHooks.h"
#include "UserProfile.h"

#include <string>
#include <vector>

namespace gametest {

class QuietShopScreens final : public ShopScreens::Services {
public:
    const ShopView::Category* GetCategory(const char*) const override { return {}; }
    const ShopView::Item* GetItem(const char*) const override { return {}; }
    size_t GetItemCount() const override { return {}; }
    const ShopView::Item* GetItemAt(size_t) const override { return {}; }
    std::string GetStorePriceText(const char*) const override { return {}; }
    bool HasAllProductPrices() const override { return {}; }
    void Purchase(const char*, void (*)(const char* productId, int32_t result)) override {}
    int32_t GetGems() const override { return {}; }
    bool SpendGems(int32_t) override { return {}; }
    bool AddCoins(int32_t, int32_t) override { return {}; }
    void QueuePopupUnique(const char*, const char*, const char*, const char* const*, int32_t,
                          ScreenPopup::PopupResultCallback, bool, const char*, int32_t, const char*) override
    {
    }
    bool IsPopupPending(const char*) const override { return {}; }
    void QueueEnvironmentEvent(const char*) override {}
    int64_t GetCurrentTime() const override { return {}; }
    bool IsOfferWallAvailable() const override { return {}; }
    bool CanShowOfferWall(const char*) const override { return {}; }
    void TriggerLocation(const char*) override {}
    void ShowLocation(const char*) override {}
    void RestoreUniform() override {}
    void StoreUniform() override {}
    void CloseInventoryPanels() override {}
    void OnSpecialPurchaseCancelled() override {}
    void UseItem(const char*) override {}
    void RebuildShopCategory(int32_t) override {}
    bool QueueHowTo(const char*) override { return {}; }
    void AddToInventory(const char*, int32_t) override {}
    int32_t GetOwnedCount(const char*) const override { return {}; }
    bool IsCartUpgrade(const char*) const override { return {}; }
    int32_t GetCartUpgradeType(const char*) const override { return {}; }
    int32_t GetCartUpgradeRating(const char*) const override { return {}; }
    int32_t GetCartLevel(int32_t) const override { return {}; }
    void IncrementCartLevel(int32_t) override {}
    void FocusOnObject(const char*) override {}
    int32_t CountOpenUnlocks(const char*) const override { return {}; }
    int32_t GetLevelCount() const override { return {}; }
    int32_t GetCurrentLevel() const override { return {}; }
    int32_t GetXpInLevel() const override { return {}; }
    int32_t GetXpThreshold(int32_t) const override { return {}; }
    void GrantPendingReward(const char*, int32_t) override {}
    const char* GetPlayerName() const override { return ""; }
    int32_t GetUnlockLevel(const char*, const char*) const override { return -1; }
    bool IsUnlocked(const char*, const char*) const override { return {}; }
    const char* GetUnlockTextId(const char*, const char*) const override { return {}; }
    std::vector<ShopScreens::Unlock> GetXpLevelUnlocks(int32_t) const override { return {}; }
    std::vector<ShopScreens::Unlock> GetTrainingUnlocks(const char*, int32_t) const override { return {}; }
    bool GetBeltColour(int32_t, float[3], float[3]) const override { return {}; }
    const char* GetCurrentLevelName() const override { return {}; }
    void ChangeLevel(const char*) override {}
    void BeginLevelMusic() override {}
    bool IsLowEndDevice() const override { return {}; }
    void TakePhoto() override {}
    std::string GetPhotoPath(int32_t) const override { return {}; }
    bool CheckFacebookSupported() override { return {}; }
    bool CheckTwitterSupported() override { return {}; }
    void SharePhotoOnFacebook(int32_t, const char*, const ShopScreens::TextParameters&) override {}
    void SharePhotoOnTwitter(int32_t, const ShopScreens::TextParameters&, bool) override {}
    void PostToFacebookWall(int32_t, const ShopScreens::TextParameters&) override {}
    void SharePhotoByEmail(int32_t, bool) override {}
    void SavePhotoToLibrary(int32_t) override {}
    void PostLevelUp() override {}
    void PostGotBelt() override {}
    void LoadPlayerPicture() override {}
    int32_t CountBeltFriends(int32_t) const override { return {}; }
    std::vector<int32_t> AddBeltFriends(int32_t) override { return {}; }
    bool IsFacebookAvailable() const override { return {}; }
    bool IsFacebookReady() const override { return {}; }
    bool IsFacebookSessionOpen() const override { return {}; }
    bool IsPageLiked() const override { return {}; }
    void LikePage() override {}
    void InviteFacebookFriends(int32_t) override {}
    void FacebookLogin(int32_t) override {}
    bool ShouldOfferBeltLogin() const override { return {}; }
    void OnBeltLoginRefused() override {}
    void OnBeltLoginSeen() override {}
    bool GetConnectIncentive(std::string*, int32_t*) const override { return {}; }
    void EndInteractions() override {}
    int32_t GetSleepFirstDay() const override { return {}; }
    int32_t GetSleepLastDay() const override { return {}; }
    int32_t GetSleepLastAwarded() const override { return -1; }
    int32_t GetSleepToday() const override { return {}; }
    bool GetSleepReward(int32_t, int32_t*, float*) const override { return {}; }
    void ClaimSleepReward() override {}
    void PlayAudio(const char*) override {}
    void RequestSave() override {}
};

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
