#pragma once

// The Facebook service's module state, shared by its files (service,
// periodic requests, sharing, belt friends). Private to the library.

#include "Facebook.h"
#include "TavDictionary.h"
#include "TavFacebookRequest.h"
#include "TavString.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct FacebookSharingRequest {
    FacebookSharingRequest(int32_t kind, int32_t postType, int32_t permission, bool interactive)
        : kind(kind), postType(postType), interactive(interactive), permission(permission)
    {
    }
    int32_t kind = 0;
    TavFacebookRequest request;
    int32_t postType = 0;
    bool interactive = false;
    int32_t permission = Facebook::kPermissionNone;
    FacebookPostData post;
    int32_t score = 0;
};

struct FacebookPeriodicRequest {
    FacebookPeriodicRequest(int32_t kind, int32_t index, int32_t period);
    // Issues the request when it is time; the engine request's state after.
    int32_t Update(int64_t now);

    int32_t kind = 0;
    // Page likes use the record that also carries the liked flag.
    std::unique_ptr<TavFacebookRequest> request;
    int32_t index = 0;
    int32_t period = 0;
    bool due = false;
    bool once = false;
    int64_t lastTime = 0;
    int32_t lastState = 0;
    FacebookPeriodicRequest* dependency = nullptr;
};

struct FacebookModule {
    // The game the service was connected to.
    SocialHooks* game = nullptr;
    int32_t state = Facebook::kStateNone;
    std::unique_ptr<TavDictionary> postData;
    bool implicitOpenGraph = false;
    bool sessionWasOpen = false;
    bool logoutRequested = false;
    TavFacebookRequest loginRequest;
    // Game-clock seconds when the last login request started (0: none).
    int64_t loginStartTime = 0;
    TavFacebookRequest permissionRequest;
    std::vector<std::unique_ptr<FacebookSharingRequest>> sharingQueue;
    std::unique_ptr<FacebookSharingRequest> currentSharing;
    bool waitingForPermission = false;
    std::vector<std::unique_ptr<FacebookPeriodicRequest>> periodic;
    std::vector<std::string> pageIds;
    std::vector<uint8_t> likedFlags;
    bool granted[Facebook::kPermissionCount] = {};
    // The one permission a new-permission request asks for; it must live
    // until the request completes.
    TavStringT permissionName;
    std::vector<BeltFriend> beltFriends;
    std::vector<TavFacebookProfile*> pictureQueue;
    // Picture time stamps by profile id (the user's and the friends').
    std::map<std::string, int64_t> stamps;
    TavFacebookEngine engine;
    // A test's engine; null: the engine's.
    FacebookEngine* given = nullptr;
};

FacebookModule& FB();

namespace facebook_internal {
// The game the service was connected to (a fatal stop before it was).
SocialHooks& Game();
// The Facebook web page of an id (a page or a photo).
std::string WebPage(const std::string& id);
void ClearPagesAndRequests();
void ResetPeriodicAfterSessionClosed();
void ClearBeltFriends();
int64_t Now();
} // namespace facebook_internal
