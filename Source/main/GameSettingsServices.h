#pragma once

// The settings menu's services in the program: profile sync and the
// services' profile id, Facebook, Twitter and e-mail, Game Center, the
// downloads' Wi-Fi setting, push notifications, the touches, the web pages
// and the store's restore.

#include "ScreenSettings.h"

class NotificationManager;

class GameSettingsServices final : public ScreenSettings::Services {
public:
    // The push prompt is the notifications'.
    explicit GameSettingsServices(NotificationManager& notifications) : m_notifications(notifications) {}

    bool ProfileSyncActive() const override;
    int64_t ProfileId() const override;
    bool FacebookAvailable() const override;
    bool FacebookSessionOpen() const override;
    bool FacebookReady() const override;
    const char* FacebookPageId() const override;
    bool FacebookPageLiked() const override;
    bool CheckFacebookSupported() override;
    void FacebookLogin() override;
    void FacebookLogout() override;
    void FacebookLikePage() override;
    void InviteFacebookFriends() override;
    bool TwitterReady() const override;
    bool TwitterAvailable() const override;
    bool TwitterHasAccount() const override;
    const char* TwitterAccountName() const override;
    bool TwitterAccountFollowed() const override;
    bool CheckTwitterSupported() override;
    void TwitterFollow() override;
    void InviteTwitter() override;
    void InviteEmail() override;
    void ShowGameCenter() override;
    void SetWifiOnly(bool on) override;
    void ShowPushPermission() override;
    bool PushRegistered() const override;
    bool PushRequestOnBoot() const override;
    void EndInteractions() override;
    void OpenWebPage(const char* address) override;
    void RestorePurchases() override;
    bool HasRestorablePurchases() const override;

private:
    NotificationManager& m_notifications;
};
