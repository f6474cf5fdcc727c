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
    static ScreenSettings* Create();
    static void Destroy();
    static ScreenSettings* GetInstance() { return s_instance; }

    struct Services {
        // Profile sync and the services' profile id (-1: none assigned).
        bool (*profileSyncActive)() = nullptr;
        int64_t (*profileId)() = nullptr;
        // Facebook: available, session open, service ready (its state 2),
        // page 0 (id) liked, the supported check (shows the not-supported
        // popup itself), login(1), logout, like page, invite friends.
        bool (*facebookAvailable)() = nullptr;
        bool (*facebookSessionOpen)() = nullptr;
        bool (*facebookReady)() = nullptr;
        const char* (*facebookPageId)() = nullptr;
        bool (*facebookPageLiked)() = nullptr;
        bool (*checkFacebookSupported)() = nullptr;
        void (*facebookLogin)() = nullptr;
        void (*facebookLogout)() = nullptr;
        void (*facebookLikePage)() = nullptr;
        void (*inviteFacebookFriends)() = nullptr;
        // Twitter: ready, available, a device account, account 0 (name)
        // followed, the supported check, follow, invitation post.
        bool (*twitterReady)() = nullptr;
        bool (*twitterAvailable)() = nullptr;
        bool (*twitterHasAccount)() = nullptr;
        const char* (*twitterAccountName)() = nullptr;
        bool (*twitterAccountFollowed)() = nullptr;
        bool (*checkTwitterSupported)() = nullptr;
        void (*twitterFollow)() = nullptr;
        void (*inviteTwitter)() = nullptr;
        void (*inviteEmail)() = nullptr;
        void (*showGameCenter)() = nullptr;
        void (*setWifiOnly)(bool on) = nullptr;
        void (*showPushPermission)() = nullptr;
        bool (*pushRegistered)() = nullptr;
        bool (*pushRequestOnBoot)() = nullptr;  // null: on
        void (*endInteractions)() = nullptr;     // when the menu shows
        // Opens an address in the in-app web view (null: logged only).
        void (*openWebPage)(const char* address) = nullptr;
        // Asks the store for the player's earlier purchases that are not
        // consumed (a new device, a new installation): each comes back as a
        // purchase of its own and is granted once.
        void (*restorePurchases)() = nullptr;
        // Whether the store holds anything to restore ("sShowRestore"; null:
        // nothing, and the menu offers no restore).
        bool (*hasRestorablePurchases)() = nullptr;
    };
    static void SetServices(const Services& services);

    // The web links: settings of this build.
    static constexpr const char* kSuggestionLink = "https://tav.example/suggest";
    static constexpr const char* kBugLink = "https://tav.example/bug";
    static constexpr const char* kLegalLink = "https://tav.example/legal";

    // Invokes "CreateMenu" while the movie is loaded.
    static void CreateMenu();
    // The movie's "GetData", "ButtonPressed" and "MenuClosed".
    static platform::flashui::Value GetData(platform::flashui::Movie* movie);
    static void ButtonPressed(const TavStringT& name);
    static void MenuClosed();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnShow() override;
    void OnHide() override;

private:
    ScreenSettings();
    static ScreenSettings* s_instance;
};
