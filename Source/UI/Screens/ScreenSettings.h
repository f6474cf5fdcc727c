#pragma once

// The in-game settings menu ("common/settings.swf", opened by the main
// menu): sound and music switches, the mobile-data opt-out, the profile id and
// build texts, the social entries with their incentives, invitations, web
// links, rate-the-app, push permission and the credits. The movie builds its
// menu from "GetData" and reports buttons by name; each press is carried out
// and the menu rebuilt. The options live in the current profile; a changed
// one asks for a save at once. The social services and the web links are
// reached through Services, installed by the game's boot; unset entries
// answer "not available". Main thread only.

#include "SubScreen.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>

class ScreenSettings final : public SubScreen {
public:
    static constexpr const char* kClassName = "ScreenSettings";

    // What the menu asks of the profile services, the social services, the
    // store and the device; the game implements it once, tests their own.
    class Services {
    public:
        virtual ~Services() = default;
        // Profile sync and the services' profile id (-1: none assigned).
        virtual bool ProfileSyncActive() const = 0;
        virtual int64_t ProfileId() const = 0;
        // Facebook: available, session open, service ready (its state 2),
        // page 0 (id) liked, the supported check (shows the not-supported
        // popup itself), login(1), logout, like page, invite friends.
        virtual bool FacebookAvailable() const = 0;
        virtual bool FacebookSessionOpen() const = 0;
        virtual bool FacebookReady() const = 0;
        virtual const char* FacebookPageId() const = 0;
        virtual bool FacebookPageLiked() const = 0;
        virtual bool CheckFacebookSupported() = 0;
        virtual void FacebookLogin() = 0;
        virtual void FacebookLogout() = 0;
        virtual void FacebookLikePage() = 0;
        virtual void InviteFacebookFriends() = 0;
        // Twitter: ready, available, a device account, account 0 (name)
        // followed, the supported check, follow, invitation post.
        virtual bool TwitterReady() const = 0;
        virtual bool TwitterAvailable() const = 0;
        virtual bool TwitterHasAccount() const = 0;
        virtual const char* TwitterAccountName() const = 0;
        virtual bool TwitterAccountFollowed() const = 0;
        virtual bool CheckTwitterSupported() = 0;
        virtual void TwitterFollow() = 0;
        virtual void InviteTwitter() = 0;
        virtual void InviteEmail() = 0;
        virtual void ShowGameCenter() = 0;
        virtual void SetWifiOnly(bool on) = 0;
        virtual void ShowPushPermission() = 0;
        virtual bool PushRegistered() const = 0;
        virtual bool PushRequestOnBoot() const = 0;
        // When the menu shows.
        virtual void EndInteractions() = 0;
        // Opens an address in the in-app web view.
        virtual void OpenWebPage(const char* address) = 0;
        // Asks the store for the player's earlier purchases that are not
        // consumed (a new device, a new installation): each comes back as a
        // purchase of its own and is granted once.
        virtual void RestorePurchases() = 0;
        // Whether the store holds anything to restore ("sShowRestore"; when
        // not, the menu offers no restore).
        virtual bool HasRestorablePurchases() const = 0;
    };
    // Not yet a listener. The services the menu reaches (null: none)
    // outlive the menu.
    explicit ScreenSettings(Services* services);

    // The web links: settings of this build.
    static constexpr const char* kSuggestionLink = "https://tav.example/suggest";
    static constexpr const char* kBugLink = "https://tav.example/bug";
    static constexpr const char* kLegalLink = "https://tav.example/legal";

    // Invokes "CreateMenu" while the movie is loaded.
    void CreateMenu();
    // The movie's "GetData", "ButtonPressed" and "MenuClosed".
    platform::flashui::Value GetData(platform::flashui::Movie* movie) const;
    void ButtonPressed(const TavStringT& name);
    static void MenuClosed();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnShow() override;
    void OnHide() override;

private:
    Services* m_services;
    SubScreenMovieObject m_movie;
};
