#pragma once
#ifndef TAV_INTERNALS_TavFacebook
#error "TavFacebookState.h is internal to the Facebook module"
#endif

// The Facebook module's state, shared by its session and Graph units.

#include "FacebookBridge.h"
#include "TavFacebook.h"

#include <cstdint>
#include <string>

namespace tavfacebook {

enum RequestKind : int32_t {
    kLogin,
    kProfile,
    kFriends,
    kPermissions,
    kWallPost,
    kLikes,
    kOpenGraph,
    kPhoto,
    kPublishPermissions,
    kScorePost,
    kScores,
    kInvite,
    kKindCount,
};

// A hostile service could send "next" links for ever: the search stops
// (done, not found) after this many pages.
inline constexpr uint32_t kMaxLikesPages = 200;

struct State {
    TavStringT applicationId;
    TavStringT likedPageId;
    TavFacebookProfile* user = nullptr;
    TavFacebookProfile* friends = nullptr; // new[], friendCount entries
    uint32_t friendCount = 0;
    TavFacebookRequest* current[kKindCount] = {};
    // The current login has already logged in again after a refused token.
    bool loginRetried = false;
    uint32_t likesPages = 0;
    int32_t todayYear = 0;
    int32_t todayMonth = 0;
    int32_t todayDay = 0;
};

State& GetState();

// The common tests of a request: false when the record is pending or (for
// all but the login) the session is closed.
bool MayStart(const TavFacebookRequest& request, bool needsSession);
// Marks the record pending and current for its kind.
void Accept(TavFacebookRequest& request, RequestKind kind);
// The generic completion: 0 done, 3 cancelled, 1, 2, 4, 5 failed, the text
// copied; any other code changes nothing.
void ApplyGeneric(TavFacebookRequest* request, int32_t code, const TavStringT& text);
// A parameter array from (name, value, kind) triples.
TavFacebookParameter* MakeParameters(uint32_t count, const char* const* names, const TavStringT* const* values,
                                     const int32_t* kinds);
void FreeFriends();

} // namespace tavfacebook
