#pragma once

// What social sharing asks of the game above it and of the device: pop-ups
// and payments (the flow and currency managers), the screens it tells (the
// settings, photo, belt progress and inventory screens), the game's clocks
// and state, the renderer's capture, the camera, the icon map, and the
// device's mail composer, photo album and textures. The composition gives
// its implementation to social sharing (SocialNetworkingManager::Connect,
// which hands it on to the Facebook and Twitter services) before social
// sharing runs; tests give theirs the same way. The device's operations are the engine's (TavMail,
// TavPhotoLibrary, TavTexture, TavDevice, the system clock) unless a test
// replaces them. Main thread only.

#include <cstddef>
#include <cstdint>

class SocialData;
struct SocialSharingSettings;
class TavStringT;
class TavTexture;
struct TavMailAttachment;

class SocialHooks {
public:
    virtual ~SocialHooks() = default;

    // ---- The flow manager.
    // A unique pop-up of priority 4 with the one button "TXT_OK", no result
    // callback, no icon, no incentive; 1 when queued, 0 when one of that
    // name was current or queued.
    virtual int32_t QueuePopupUnique(const char* name, const char* title, const char* body, bool closeButton) = 0;
    // A reward pop-up of priority 1 (one button "TXT_OK", no close button)
    // with an icon and an incentive; 1 when queued, 0 when one of that name
    // was current or queued.
    virtual int32_t QueueRewardPopup(const char* name, const char* title, const char* body, const char* iconPath,
                                     int32_t amount, const char* currency) = 0;
    // ---- The currency manager (source kind 3: a social reward).
    virtual void AddGems(int32_t amount, int32_t kind) = 0;
    virtual void AddCoins(int32_t amount, int32_t kind) = 0;

    // ---- The screens.
    virtual void SettingsCreateMenu() = 0;
    virtual bool IsSettingsOpen() const = 0;
    virtual bool IsBeltProgressOpen() const = 0;
    virtual void BeltProgressCreateMenu() = 0;
    // Draws the texture into the belt progress movie's picture slot (0 the
    // player, p >= 1 the belt friend at position p). The texture stays the
    // caller's.
    virtual void BeltProgressRenderShareImage(TavTexture* texture, int32_t slot) = 0;
    // 0 shared, 1 failed, 2 cancelled.
    virtual void PhotoShowShareResult(int32_t result) = 0;
    // The inventory's instant repair paid by a tweet: records the invitation
    // and completes the repair.
    virtual void InventoryTwitterInviteSent() = 0;

    // ---- The game.
    // The social record of the current profile, which the profile owns;
    // null while no profile exists.
    virtual SocialData* SocialRecord() const = 0;
    // The sharing settings of the online settings file (the defaults
    // without one).
    virtual const SocialSharingSettings& SharingSettings() const = 0;
    // The game-state machine's current state (4-6 are the loading states).
    virtual int32_t GetGameState() const = 0;
    // Whole seconds since the game last resumed (the Twitter lookups' clock).
    virtual int64_t GetSecondsSinceResume() const = 0;
    // The game clock in whole seconds.
    virtual int64_t GetGameTime() const = 0;
    // The renderer: a capture request (mode, scale, immediate), writing photo
    // 0 and its share copy (1 when written), and whether a photo was written
    // since the last capture request.
    virtual void RequestCapture(int32_t mode, float scale, int32_t immediate) = 0;
    virtual int32_t CapturePhoto() = 0;
    virtual bool WasPhotoWritten() const = 0;
    // The game camera exists and the Tumbo is off its screen.
    virtual bool IsTumboOffScreen() const = 0;
    // The icon path the Flash icon map gives for a game name; null when none.
    virtual const char* GetIconForFlash(const char* name) const = 0;

    // ---- The device: the engine's, which the program keeps.
    // optional: a test seam; the engine's mail composer, album, textures,
    // device facts, URL opener, clock and online services
    virtual bool ShowMailComposer(const TavStringT& subject, const TavStringT& body,
                                  const TavMailAttachment* attachment);
    virtual int32_t GetMailResult();
    virtual void SavePhotoToAlbum(const TavStringT& path);
    // 0 idle, 1 saving, 2 saved, 3 failed.
    virtual int32_t GetPhotoAlbumState() const;
    virtual void ResetPhotoAlbum();
    // A texture from a file (data null) or from bytes named by path; null
    // when it does not load.
    virtual TavTexture* CreateTexture(const char* path, int32_t format, const void* data, size_t size);
    virtual void DestroyTexture(TavTexture* texture);
    // "iPhone", "iPod" or "iPad".
    virtual const char* GetDeviceFamily() const;
    virtual bool OpenURL(const char* url);
    // Seconds since 1970.
    virtual int64_t GetWallClock() const;
    // Hands the social account's data to the online services (kind 0 the
    // id, 1 the e-mail address).
    virtual void SetUserSocialData(int32_t kind, const char* value);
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

    // Reads the "sharing" object of an online settings text (JSON). Every
    // member is optional; false, with out unchanged, when the text is not a
    // JSON object, a member has the wrong type, a text does not fit, an
    // address is not http(s) or the application id is not 1-20 digits.
    static bool Parse(const char* text, size_t length, SocialSharingSettings& out);
};
