#pragma once

// The engine's bridge to the Twitter account held by the device: ask for
// access, look up whether the account follows a screen name, follow one,
// show the tweet sheet. Each operation reports through a record the caller
// owns and polls; the bridge never calls the game. One request of each kind
// (access, lookup, follow, sheet) may be in flight; a second of the same
// kind is refused with 0 and leaves its record untouched.
//
// Record states: 0 idle, 1 pending, 2 failed, 3 cancelled (sheet), 4 done.
// A lookup ends done only when the service answered 200 with a lookup list;
// any other answer ends failed, so the caller asks again later.
//
// Main thread only.

#include "TavString.h"

#include <cstddef>
#include <cstdint>

namespace platform::social {
class TwitterClient;
}

class TwitterBridgeRequest {
public:
    enum : int32_t { kIdle = 0, kPending = 1, kFailed = 2, kCancelled = 3, kDone = 4 };
    TwitterBridgeRequest() = default;
    // A record going away while in flight is forgotten by the bridge.
    ~TwitterBridgeRequest();
    TwitterBridgeRequest(const TwitterBridgeRequest&) = delete;
    TwitterBridgeRequest& operator=(const TwitterBridgeRequest&) = delete;

    int32_t GetState() const { return state; }
    // Bit 0: the account follows the looked-up name (lookups).
    int32_t GetResult() const { return result & 1; }

    int32_t state = kIdle;
    uint8_t result = 0;
};

// The client the bridge drives (not owned); null: the sandbox client. Set
// before TwitterBridgeInit.
void TwitterBridgeSetClient(platform::social::TwitterClient* client);

void TwitterBridgeInit();
void TwitterBridgeShutdown();
// True when a Twitter client is there to ask (a client was set, or the
// settings name a Twitter host).
bool TwitterBridgeIsAvailable();
bool TwitterBridgeHasAccount();
int32_t TwitterRequestAccess(TwitterBridgeRequest& request);
int32_t TwitterLookupFollowing(TwitterBridgeRequest& request, const TavStringT& screenName);
int32_t TwitterFollow(TwitterBridgeRequest& request, const TavStringT& screenName);
// The image is an engine path, may be null.
int32_t TwitterShowTweetSheet(TwitterBridgeRequest& request, const TavStringT& text, const TavStringT& link,
                              const TavStringT* imagePath);
// Registered for the application entering the foreground.
void TwitterOnEnterForeground(int32_t event, const struct TavAppCallbackData* data);

// The lookup reply test: the root is an array whose first element is an
// object with a "connections" array holding the string "following".
// 1 following, 0 not, -1 when the text is not a JSON array.
int32_t TwitterParseFollowing(const char* text, size_t length);
