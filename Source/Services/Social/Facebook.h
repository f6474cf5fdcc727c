#pragma once

// The game's Facebook service on the engine's module (TavFacebook): its
// state, login and logout, the session's permissions, the pages the player
// can like, the periodic Graph requests (page likes, profile, friends,
// permissions, scores), the sharing queue (wall posts, page likes, invites,
// photos, Open Graph stories, scores) with the post texts of
// "Media/Social/facebookPostData.json", and the belt friends kept in
// "DOCUMENTS:beltfr.dat" with their profile pictures.
//
// Privacy: the account's e-mail address reaches the online services only
// when the player agreed in the online settings (SocialSharingSettings);
// publish permissions are asked for the friends audience; after a logout no
// permission counts as granted.
//
// Module state; main thread only.

#include <cstdint>
#include <string>
#include <vector>

class SocialHooks;
class TavDictionary;
class TavFacebookProfile;
class TavFacebookRequest;
class TavFacebookResultRequest;
class TavStringHashMap;
class TavStringT;
struct TavDictionaryEntry;

// The engine operations the service uses. The service uses
// TavFacebookEngine (the engine's module) unless a test gives a fake module
// that records each request and completes it later.
class FacebookEngine {
public:
    virtual ~FacebookEngine() = default;

    virtual bool IsAvailable() = 0;
    virtual bool IsSessionOpen() = 0;
    virtual bool Initialise(const char* applicationId, const char* const* readPermissions) = 0;
    virtual void Shutdown() = 0;
    // The requests answer whether they started.
    virtual bool RequestLogin(TavFacebookRequest& request) = 0;
    virtual void RequestLogout() = 0;
    virtual void PublishInstall() = 0;
    virtual bool RequestProfile(TavFacebookRequest& request) = 0;
    // The engine's profiles, not owned; null when there is none.
    virtual TavFacebookProfile* GetUserProfile() = 0;
    virtual uint32_t GetFriendCount() = 0;
    virtual TavFacebookProfile* GetFriend(uint32_t index) = 0;
    virtual TavFacebookProfile* FindFriend(const TavStringT& id) = 0;
    virtual bool RequestFriendProfiles(TavFacebookRequest& request) = 0;
    virtual bool RequestUsersPermissions(TavFacebookRequest& request) = 0;
    virtual bool RequestGetUserLikes(TavFacebookResultRequest& request, const TavStringT& pageId) = 0;
    virtual bool RequestPostToUserWall(TavFacebookRequest& request, const TavStringT& name, const TavStringT& caption,
                                       const TavStringT& description, const TavStringT* link,
                                       const TavStringT* picture) = 0;
    virtual bool RequestPublishOpenGraphAction(TavFacebookRequest& request, const TavStringT& nameSpace,
                                               const TavStringT& action, const TavStringT& objectType,
                                               const TavStringT& objectURL, const TavStringT& title,
                                               const TavStringT& description, const TavStringT& imageURL) = 0;
    virtual bool RequestPublishImage(TavFacebookRequest& request, const char* imagePath,
                                     const TavStringT& message) = 0;
    virtual bool RequestNewPermissions(TavFacebookRequest& request, const TavStringT* const* permissions,
                                       uint32_t count, const TavStringT& audience) = 0;
    virtual bool RequestPostScore(TavFacebookRequest& request, int32_t score) = 0;
    virtual bool RequestScores(TavFacebookRequest& request) = 0;
    virtual bool RequestPostInvite(TavFacebookRequest& request, const TavStringT& message,
                                   const TavStringT& title) = 0;
};

// The engine's module (TavFacebook). A test's fake derives from it to
// replace only some operations.
class TavFacebookEngine : public FacebookEngine {
public:
    bool IsAvailable() override;
    bool IsSessionOpen() override;
    bool Initialise(const char* applicationId, const char* const* readPermissions) override;
    void Shutdown() override;
    bool RequestLogin(TavFacebookRequest& request) override;
    void RequestLogout() override;
    void PublishInstall() override;
    bool RequestProfile(TavFacebookRequest& request) override;
    TavFacebookProfile* GetUserProfile() override;
    uint32_t GetFriendCount() override;
    TavFacebookProfile* GetFriend(uint32_t index) override;
    TavFacebookProfile* FindFriend(const TavStringT& id) override;
    bool RequestFriendProfiles(TavFacebookRequest& request) override;
    bool RequestUsersPermissions(TavFacebookRequest& request) override;
    bool RequestGetUserLikes(TavFacebookResultRequest& request, const TavStringT& pageId) override;
    bool RequestPostToUserWall(TavFacebookRequest& request, const TavStringT& name, const TavStringT& caption,
                               const TavStringT& description, const TavStringT* link,
                               const TavStringT* picture) override;
    bool RequestPublishOpenGraphAction(TavFacebookRequest& request, const TavStringT& nameSpace,
                                       const TavStringT& action, const TavStringT& objectType,
                                       const TavStringT& objectURL, const TavStringT& title,
                                       const TavStringT& description, const TavStringT& imageURL) override;
    bool RequestPublishImage(TavFacebookRequest& request, const char* imagePath, const TavStringT& message) override;
    bool RequestNewPermissions(TavFacebookRequest& request, const TavStringT* const* permissions, uint32_t count,
                               const TavStringT& audience) override;
    bool RequestPostScore(TavFacebookRequest& request, int32_t score) override;
    bool RequestScores(TavFacebookRequest& request) override;
    bool RequestPostInvite(TavFacebookRequest& request, const TavStringT& message, const TavStringT& title) override;
};

// A post's texts; title, caption and description hold text keys until
// translated.
struct FacebookPostData {
    std::string title = "TXT_DEFAULT_POST_TITLE";
    std::string caption = "TXT_DEFAULT_POST_CAPTION";
    std::string description = "TXT_DEFAULT_POST_DESCRIPTION";
    std::string linkUrl;
    std::string imageUrl;
    std::string action;
    std::string target;
};

// One friend shown on the belt progress screen.
struct BeltFriend {
    int32_t score = 0;
    int32_t level = 1;
    int64_t timeStamp = 0;
    std::string id;
    TavFacebookProfile* profile = nullptr; // the engine's, not owned
};

namespace Facebook {

enum State : int32_t { kStateNone = 0, kStateUnavailable = 1, kStateReady = 2 };
enum Permission : int32_t {
    kPermissionEmail = 0,
    kPermissionPublishActions = 1,
    kPermissionPhotoUpload = 2,
    kPermissionUserLikes = 3,
    kPermissionNone = 4,
    kPermissionCount = 5,
};
enum SharingKind : int32_t {
    kShareWall = 1,
    kSharePageLike = 2,
    kShareInvite = 3,
    kSharePhoto = 4,
    kShareStory = 5,
    kShareScore = 7,
};
enum PeriodicKind : int32_t {
    kPeriodicPageLike = 8,
    kPeriodicProfile = 9,
    kPeriodicFriends = 10,
    kPeriodicPermissions = 11,
    kPeriodicScores = 12,
};
constexpr int32_t kMaxBeltFriends = 20;
constexpr int32_t kMaxFriendsPerBelt = 6;
constexpr int64_t kPictureFreshSeconds = 172800;
constexpr const char* kNamespace = "bumblotumbo";
constexpr const char* kBeltFriendsFile = "DOCUMENTS:beltfr.dat";

// The engine (tests), borrowed until replaced; kept across ResetForTesting.
// Null: the engine's.
void SetEngine(FacebookEngine* engine);
FacebookEngine& Engine();

// The game the service asks (the manager hands on its own); borrowed, kept
// across ResetForTesting.
void Connect(SocialHooks& game);

int32_t GetState();
void Initialise();
void Deinitialise();
void SetMetadata(const TavDictionaryEntry* section);
void Update();
void OnReturnToApp();
void Login(int32_t pendingFlag);
// Game-clock seconds when the last login request started; 0 before any.
int64_t GetLoginStartTime();
void RequestLogout();
bool IsLogoutRequested();
bool IsPageLiked(int32_t index);
int32_t GetPageCount();
// Null for an index outside the list.
const char* GetPageId(int32_t index);
void RefreshLikedFlags();
bool IsImplicitOpenGraphEnabled();
void RequestPermission(int32_t index);
bool IsPermissionGranted(int32_t index);
// Handles a permission list reply (JSON "data" array); a reply that does not
// parse changes nothing.
void OnPermissionsReceived(const char* text, size_t length);
// The popup body that an error text chooses; null when none.
const char* LoginErrorBody(const char* text);
bool IsPermissionsError(const char* text);
// The offline sentence or the URL error pair.
bool IsOfflineError(const char* text);
bool IsReopenSessionError(const char* text);

// ---- Periodic requests.
// The number still pending.
int32_t UpdatePeriodicRequests();
int32_t GetPeriodicCount();
// Inspection (tests): the kind, lastTime, due flag and lastState of entry i.
bool GetPeriodicInfo(int32_t index, int32_t* outKind, int64_t* outLastTime, bool* outDue, int32_t* outLastState);

// ---- Sharing.
void PostToUserWall(int32_t postType, TavStringHashMap* parameters, const char* caption);
int32_t PublishOpenGraphStory(int32_t postType, const char* title, const char* imageUrl, const char* link,
                              bool interactive, TavStringHashMap* parameters, const char* description);
int32_t PublishImage(int32_t postType, const char* imagePath, bool interactive, const char* title,
                     TavStringHashMap* parameters);
void Invite(int32_t postType);
void PublishScore(int32_t score);
void LikePage();
bool GetPostPhotoPath(int32_t postType, std::string& outPath);
void GetPostData(int32_t postType, FacebookPostData& out);
void UpdateSharingRequests();
void ClearSharingRequests();
// Inspection (tests): queued requests, the current one's kind (0 none).
int32_t GetSharingQueueCount();
int32_t GetQueuedSharingKind(int32_t index);
int32_t GetQueuedSharingPostType(int32_t index);
int32_t GetCurrentSharingKind();
bool IsWaitingForPermission();

// ---- Belt friends and pictures.
void LoadBeltFriends();
void SaveBeltFriends();
// Replaces the list's entries with the object's array under key (at most
// 20); false when the array is missing.
bool ReadBeltFriends(const TavDictionaryEntry* object, const char* key, std::vector<BeltFriend>& list);
void GetScoresSucceeded(const char* text, size_t length);
void OnFriendsReceived();
int32_t GetFriendCountAtBelt(int32_t level);
void GetFriendsAtBelt(std::vector<int32_t>& outSlots, int32_t level);
void ShowPlayerPicture();
void ShowProfilePicture(TavFacebookProfile* profile, int32_t slot, const BeltFriend* beltFriend);
void UpdatePictureQueue();
const std::vector<BeltFriend>& GetBeltFriends();
int32_t GetPictureQueueCount();
// The picture time stamp kept for a profile (0 when none).
int64_t GetTimestamp(const TavFacebookProfile* profile);
void SetTimestamp(const TavFacebookProfile* profile, int64_t stamp);
// The clamp of a score to the belts: 1 to the Level section's level count.
int32_t ClampLevel(int64_t score);

// Tests: back to a fresh process.
void ResetForTesting();

} // namespace Facebook
