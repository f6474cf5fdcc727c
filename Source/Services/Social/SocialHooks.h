#pragma once

// What social sharing asks of the game above it and of the device: pop-ups
// and payments (the flow and currency managers), the screens it tells (the
// settings, photo, belt progress and inventory screens), the game's clocks
// and state, the renderer's capture, the camera, the icon map, and the
// device's mail composer, photo album and textures. GameMain installs the
// game's operations at start-up; tests install recording fakes.
//
// A game hook left null does nothing and answers 0 / false / null; a device
// hook left null uses the engine (TavMail, TavPhotoLibrary, TavTexture,
// TavDevice, the system clock).

#include <cstddef>
#include <cstdint>

class TavStringT;
class TavTexture;
struct TavMailAttachment;

struct SocialHooks {
    // ---- The flow manager.
    // A unique pop-up of priority 4 with the one button "TXT_OK", no result
    // callback, no icon, no incentive; 1 when queued, 0 when one of that
    // name was current or queued.
    int32_t (*queuePopupUnique)(const char* name, const char* title, const char* body, bool closeButton) = nullptr;
    // A reward pop-up of priority 1 (one button "TXT_OK", no close button)
    // with an icon and an incentive; 1 when queued, 0 when one of that name
    // was current or queued.
    int32_t (*queueRewardPopup)(const char* name, const char* title, const char* body, const char* iconPath,
                                int32_t amount, const char* currency) = nullptr;
    // ---- The currency manager (source kind 3: a social reward).
    void (*addGems)(int32_t amount, int32_t kind) = nullptr;
    void (*addCoins)(int32_t amount, int32_t kind) = nullptr;

    // ---- The screens.
    void (*settingsCreateMenu)() = nullptr;
    bool (*isSettingsOpen)() = nullptr;
    bool (*isBeltProgressOpen)() = nullptr;
    void (*beltProgressCreateMenu)() = nullptr;
    // Draws the texture into the belt progress movie's picture slot (0 the
    // player, p >= 1 the belt friend at position p). The texture stays the
    // caller's.
    void (*beltProgressRenderShareImage)(TavTexture* texture, int32_t slot) = nullptr;
    // 0 shared, 1 failed, 2 cancelled.
    void (*photoShowShareResult)(int32_t result) = nullptr;
    // The inventory's instant repair paid by a tweet: records the invitation
    // and completes the repair.
    void (*inventoryTwitterInviteSent)() = nullptr;

    // ---- The game.
    // The game-state machine's current state (4-6 are the loading states).
    int32_t (*gameState)() = nullptr;
    // Whole seconds since the game last resumed (the Twitter lookups' clock).
    int64_t (*secondsSinceResume)() = nullptr;
    // The game clock in whole seconds.
    int64_t (*gameTime)() = nullptr;
    // The renderer: a capture request (mode, scale, immediate), writing photo
    // 0 and its share copy (1 when written), and whether a photo was written
    // since the last capture request.
    void (*requestCapture)(int32_t mode, float scale, int32_t immediate) = nullptr;
    int32_t (*capturePhoto)() = nullptr;
    bool (*photoWritten)() = nullptr;
    // The game camera exists and the Tumbo is off its screen.
    bool (*isTumboOffScreen)() = nullptr;
    // The icon path the Flash icon map gives for a game name; null when none.
    const char* (*iconForFlash)(const char* name) = nullptr;

    // ---- The device (null: the engine).
    bool (*showMailComposer)(const TavStringT& subject, const TavStringT& body,
                             const TavMailAttachment* attachment) = nullptr;
    int32_t (*getMailResult)() = nullptr;
    void (*savePhotoToAlbum)(const TavStringT& path) = nullptr;
    // 0 idle, 1 saving, 2 saved, 3 failed.
    int32_t (*photoAlbumState)() = nullptr;
    void (*resetPhotoAlbum)() = nullptr;
    // A texture from a file (data null) or from bytes named by path; null
    // when it does not load.
    TavTexture* (*createTexture)(const char* path, int32_t format, const void* data, size_t size) = nullptr;
    void (*destroyTexture)(TavTexture* texture) = nullptr;
    // "iPhone", "iPod" or "iPad".
    const char* (*deviceFamily)() = nullptr;
    bool (*openURL)(const char* url) = nullptr;
    // Seconds since 1970.
    int64_t (*wallClock)() = nullptr;
    // Hands the social account's data to the online services (kind 0 the
    // id, 1 the e-mail address).
    void (*setUserSocialData)(int32_t kind, const char* value) = nullptr;

    // Installs a copy; empty hooks go back to the defaults.
    static void Install(const SocialHooks& hooks);
    // The installed hooks with every device hook filled in.
    static const SocialHooks& Get();
};

// The game's settings of social sharing, from the online settings file's
// "sharing" object: where the stories' share images live, the Facebook web
// site of page and photo links, the link of a tweet without its own, the
// Facebook application id, and whether the player agreed that the e-mail
// address of the Facebook account is handed to the online services.
struct SocialSharingSettings {
    char assetHost[128] = "http://assets.tumbo.invalid";
    char facebookSite[128] = "https://www.facebook.com";
    char tweetLink[128] = "http://tumbo.invalid";
    char facebookAppId[32] = "100000000000001";
    bool shareEmail = false;
    // Photo stories posted from play by themselves (a potion's, a high
    // five's): only when the player turns this on.
    bool postStories = false;

    static void Set(const SocialSharingSettings& settings);
    static const SocialSharingSettings& Get();
    // Reads the "sharing" object of an online settings text (JSON). Every
    // member is optional; false, with out unchanged, when the text is not a
    // JSON object, a member has the wrong type, a text does not fit, an
    // address is not http(s) or the application id is not 1-20 digits.
    static bool Parse(const char* text, size_t length, SocialSharingSettings& out);
};
