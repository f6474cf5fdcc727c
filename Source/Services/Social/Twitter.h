#pragma once

// The game's side of Twitter: the accounts the game asks players to follow
// (the "Social" section's "Tw accounts"), a lookup of each every 600 s (120 s
// after a failed one), following an account on request, and tweets with or
// without a photo whose texts and links come from
// "Media/Social/twitterPostData.json". Everything goes through the engine's
// Twitter bridge, one request at a time, from a first-in first-out queue.
//
// A request whose bridge operation is still pending when the queue is
// cleared is kept, finished by nobody, until the bridge has let go of it:
// its outcome is then dropped unseen.
//
// Module state; main thread only.

#include <cstdint>

class SocialHooks;
class TavStringHashMap;
class TavStringT;
class TwitterBridgeRequest;
struct TavDictionaryEntry;

// The bridge operations the service uses. The service uses TavTwitterEngine
// (the engine's Twitter bridge) unless a test gives another.
class TwitterEngine {
public:
    virtual ~TwitterEngine() = default;

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    virtual bool IsAvailable() = 0;
    virtual bool HasAccount() = 0;
    // Each starts a bridge operation on the request; 1 when it started.
    virtual int32_t RequestAccess(TwitterBridgeRequest& request) = 0;
    virtual int32_t LookupFollowing(TwitterBridgeRequest& request, const TavStringT& name) = 0;
    virtual int32_t Follow(TwitterBridgeRequest& request, const TavStringT& name) = 0;
    virtual int32_t ShowTweetSheet(TwitterBridgeRequest& request, const TavStringT& text, const TavStringT& link,
                                   const TavStringT* imagePath) = 0;
};

// The engine's bridge. A test's fake derives from it to replace only some
// operations.
class TavTwitterEngine : public TwitterEngine {
public:
    void Init() override;
    void Shutdown() override;
    bool IsAvailable() override;
    bool HasAccount() override;
    int32_t RequestAccess(TwitterBridgeRequest& request) override;
    int32_t LookupFollowing(TwitterBridgeRequest& request, const TavStringT& name) override;
    int32_t Follow(TwitterBridgeRequest& request, const TavStringT& name) override;
    int32_t ShowTweetSheet(TwitterBridgeRequest& request, const TavStringT& text, const TavStringT& link,
                           const TavStringT* imagePath) override;
};

namespace Twitter {

enum RequestKind : int32_t {
    kRequestAccess = 0,
    kRequestFollow = 1,
    kRequestLookup = 2,
    kRequestTweet = 3,
    kRequestTweetImage = 4,
    kRequestTweetFix = 5,
};

// The bridge (tests), borrowed until replaced. Null: the engine's.
void SetEngine(TwitterEngine* engine);
TwitterEngine& Engine();

// The game the service asks (the manager hands on its own); borrowed.
void Connect(SocialHooks& game);

// 0 not started, 2 ready, 3 a tweet sheet is open.
int32_t GetState();
void Initialise();
void Deinitialise();
void SetMetadata(const TavDictionaryEntry* section);
void ClearRequests(bool withCurrent);
void ClearAccounts();
void RefreshFollowedFlags();
void ResetLookupTimers();
void Update();
void EnqueueRequest(int32_t kind, int32_t value, int32_t accountIndex);
void RequestFollow(int32_t accountIndex);
int32_t GetAccountCount();
// Null for an index outside the list.
const char* GetAccountName(int32_t index);
bool IsAccountFollowed(int32_t index);
int32_t PostTweet(int32_t postType, TavStringHashMap* parameters);
int32_t PostTweetWithImage(int32_t postType, const TavStringT& imagePath, TavStringHashMap* parameters);
// Fills the text id and the link from the post type's entry, leaving the
// given values where the entry or a key is missing.
void GetPostData(int32_t postType, TavStringT& outTextId, TavStringT& outLink);

// Inspection (tests).
int32_t GetQueuedCount();
bool HasCurrentRequest();
// Requests dropped while pending, waiting for the bridge to let go.
int32_t GetRetiredCount();

} // namespace Twitter
