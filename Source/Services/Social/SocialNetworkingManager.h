#pragma once

// The game's single entry point for sharing: whether social features are on
// (read once per game set-up from the "Social" section's "Enabled"), the 22
// post types, the Facebook and Twitter services' life and frame, the
// screens' availability questions, the one-time rewards for connecting to
// Facebook, liking the first page and following the first account, photos
// and their album saves, e-mail sharing, the unlock cache of achievements
// not yet shared and the automatic stories.
//
// Module state, one per process; main thread only. What it asks of the game
// above it goes through the SocialHooks it was connected to.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class GameEventValue;
class SocialHooks;
class TavStringHashMap;
class TavStringT;
struct TavDictionaryEntry;

// What a post is about; the names key the post data files and the social
// record's published stories.
enum SocialPostType : int32_t {
    kPostInvalid = 0,
    kPostLevelUp = 1,
    kPostPicture = 2,
    kPostPictureLevelUp = 3,
    kPostInvite = 4,
    kPostFix = 5,
    kPostGotBelt = 6,
    kPostTookPhoto = 7,
    kPostLearntMove = 8,
    kPostGotLevel = 9,
    kPostReachedGround = 10,
    kPostLearntMoveWall = 11,
    kPostReachedGroundWall = 12,
    kPostPhotoBomb = 13,
    kPostDream = 14,
    kPostTickle = 15,
    kPostPotionAntiGravity = 16,
    kPostPotionDizzy = 17,
    kPostPotionFrozen = 18,
    kPostPotionJelly = 19,
    kPostPotionRage = 20,
    kPostPotionTornado = 21,
    kPostTypeCount = 22,
};

// One achievement not yet shared since the last level-up: 6 a belt (name
// and key the belt), 8 a move (name its text id, key its unlock name), 9 a
// level (both empty), 10 an environment (name its text, key "Hills" or
// "Temple").
struct UnlockCacheItem {
    uint32_t postType = 0;
    std::string name;
    std::string key;
};

// A story of an animation event (the Sleep routine's dream, the animals'
// photo bomb), owned by whoever registers it: its post type, its title (none
// when empty), its flags (bit 0: interactive) and its translation
// parameters.
struct SocialStoryRecord {
    int32_t postType = 0;
    std::string title;
    uint32_t flags = 0;
    std::vector<std::pair<std::string, std::string>> parameters;
};

namespace SocialNetworkingManager {

// ---- Set-up and life.
// The game social sharing asks, for the manager and the Facebook and Twitter
// services it drives; given once by whoever composes the program, before
// anything else here runs. Borrowed: it outlives every call that reaches it,
// and it is kept across ResetForTesting.
void Connect(SocialHooks& game);
// Takes the "Social" section (no listener) and applies its "Enabled".
void RegisterMetadata();
// State 1 (off); 2 (on) only when the section's boolean "Enabled" is true.
void ApplyEnabledSetting(const TavDictionaryEntry* section);
// 0 before the setting was read, 1 off, 2 on.
int32_t GetEnabledState();
bool IsEnabled();
void Initialise();
void OnSocialMetadataChanged(const TavDictionaryEntry* section);
void Deinitialise();
void OnReturnToApp();
void OnSocialDataLoaded();
void Update();

// ---- Availability.
bool IsFacebookAvailable();
bool IsTwitterAvailable();
bool CheckFacebookSupported(int32_t showPopup);
bool CheckTwitterSupported();

// ---- Facebook forwards.
void PostToFacebookWall(int32_t postType, TavStringHashMap* parameters, const char* caption);
void InviteFacebookFriends(int32_t postType);
int32_t PublishOpenGraphStory(int32_t postType, const char* title, bool interactive, TavStringHashMap* parameters);
// Publishes the social record's pending score when it is not 0.
void PublishScore();
// Whether a score may leave the device now: social features on and the
// player logged in to Facebook (a login is the player's consent).
bool IsScorePublishingAllowed();
int32_t GetFacebookFriendCountAtBelt(int32_t belt);
void GetFacebookFriendsAtBelt(std::vector<int32_t>& outSlots, int32_t belt);
void LoadPlayerPicture();

// ---- Other operations.
// 0 to 21 by exact name; 0 for any other name (null included).
int32_t GetPostTypeByName(const char* name);
// The post type's name; "invalid" outside 0-21.
const char* GetPostTypeName(int32_t postType);
void AddDeviceParameter(TavStringHashMap* parameters);
void ShowSharingErrorPopup(const char* title);
int64_t GetSecondsSinceLastSocialEvent();
void CheckSocialRewards();
void GrantSocialReward(int32_t action, const char* target);

// ---- Photos.
// "DOCUMENTS:Screens/<n>.jpg" and "DOCUMENTS:Screens/<n>_share.jpg": the
// folder is made (and kept out of backups) when missing; true when the file
// exists.
bool GetPhotoPath(TavStringT& outPath, int32_t photo);
bool GetSharePhotoPath(TavStringT& outPath, int32_t photo);
// 0, writing nothing, in the loading states (4-6).
bool TakePhoto(TavStringT& outPhotoPath, TavStringT& outSharePath);
void SavePhotoToLibrary(int32_t photo);
int32_t SharePhotoOnFacebook(int32_t postType, const char* title, bool interactive, TavStringHashMap* parameters);
void ShowPhotoPopup(const char* text);

// ---- Twitter.
void SharePhotoOnTwitter(int32_t postType, TavStringHashMap* parameters, int32_t photo);

// ---- E-mail. photo -1: no photo.
void SharePhotoByEmail(int32_t postType, int32_t photo);
void UpdateMailResult();
void ShowMailNotConfiguredPopup();

// ---- Unlock cache and stories.
UnlockCacheItem* AddUnlockCacheItem(int32_t postType, const char* name, const char* key);
void ClearUnlockCache();
void RemoveUnlockCacheItem(int32_t postType);
const std::vector<UnlockCacheItem>& GetUnlockCache();
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
void PostLevelUp();
void PostGotBelt();
int32_t PostGotLevelStory(bool interactive);
int32_t PostLearntMoveStory(const UnlockCacheItem& item, bool interactive);
int32_t PostReachedGroundStory(const UnlockCacheItem& item, bool interactive);
// False (out emptied) when the post type has no share image.
bool GetShareImageLink(int32_t postType, const char* text, std::string& outLink);
int32_t PublishPhotoStory(int32_t postType, const char* title, bool interactive, TavStringHashMap* parameters);
int32_t PublishEventStory(const SocialStoryRecord& record);
void OnStoryAnimEvent(void* record);
void OnStoryAnimEventOffScreen(void* record);
// Whether play may post a photo story by itself (a potion's, the chicken's
// photo bomb): only once the player has agreed in the sharing settings, and
// while the remote configuration allows implicit publishing.
bool MayPostPlayStory();

// Tests: back to a fresh process.
void ResetForTesting();

} // namespace SocialNetworkingManager
