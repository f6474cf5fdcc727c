#pragma once

// The engine's Facebook module: plain functions over one module state that
// the game's social features call from the main thread. It keeps the
// application id, the logged-in user and the friend list, starts each
// operation for a caller-owned request record, and turns the bridge's
// outcome (FacebookBridge.h) into the record's state and text.
//
// Request rules: a record in state 1 is refused; except for the login an
// operation needs an open session; a refused operation returns false and
// leaves the record and the module's current record of that kind as they
// were; an accepted one sets state 1 and makes the record the current
// record of its kind, which its completion writes. The caller polls the
// state, reads the text and resets the record.

#include "TavFacebookProfile.h"
#include "TavFacebookRequest.h"
#include "TavString.h"

#include <cstdint>

class TavDictionary;

class TavFacebook {
public:
    // Stores the application id and starts the bridge with the read
    // permissions (a list ended by a null entry). True.
    static bool Initialise(const char* applicationId, const char* const* readPermissions);
    // Frees the user and the friend list, stops the bridge.
    static void Shutdown();
    static bool IsAvailable() { return true; }
    static bool IsSessionOpen();

    // Refused while the session is open. A reply saying the token is no
    // longer valid clears the session and logs in again, once per request.
    static bool RequestLogin(TavFacebookRequest& request);
    // Only while the session is open: logs out, frees the user and friends.
    static void RequestLogout();
    static void PublishInstall();
    // The user's own profile; refused while a user record exists.
    static bool RequestProfile(TavFacebookRequest& request);

    // Null while the session is closed (even when records exist).
    static TavFacebookProfile* GetUserProfile();
    static uint32_t GetFriendCount();
    // Null while closed, without a list, or for an index past the count.
    static TavFacebookProfile* GetFriend(uint32_t index);
    static TavFacebookProfile* FindFriend(const TavStringT& id);

    // ---- Graph requests.
    // "me/friends?fields=devices,name": rebuilds the friend list when its
    // ids differ (user data kept by id).
    static bool RequestFriendProfiles(TavFacebookRequest& request);
    static bool RequestUsersPermissions(TavFacebookRequest& request);
    // Searches the user's likes, page after page, for the page id; the
    // result flag says whether it was found. offset may be null.
    static bool RequestGetUserLikesFacebookID(TavFacebookResultRequest& request, const TavStringT& pageId,
                                              const TavStringT* offset);
    // Needs a user record. link, picture, source and actions may be null.
    static bool RequestPostToUserWall(TavFacebookRequest& request, const TavStringT& name, const TavStringT& caption,
                                      const TavStringT& description, const TavStringT* link,
                                      const TavStringT* picture, const TavStringT* source,
                                      const TavStringT* actions, uint8_t webDialogOnly);
    // A new object and the action on it.
    static bool RequestPublishOpenGraphAction(TavFacebookRequest& request, const TavStringT& nameSpace,
                                              const TavStringT& action, const TavStringT& objectType,
                                              const TavStringT& objectURL, const TavStringT& title,
                                              const TavStringT& description, const TavStringT& imageURL,
                                              const void* image, uint8_t explicitlyShared,
                                              const TavDictionary* properties);
    // The action on an existing object (id or URL).
    static bool RequestPublishOpenGraphAction(TavFacebookRequest& request, const TavStringT& nameSpace,
                                              const TavStringT& action, const TavStringT& objectType,
                                              const TavStringT& existingObject, uint8_t explicitlyShared,
                                              const TavDictionary* properties);
    // Needs a user record (with a plain id) and an image extension of the
    // supported list, ASCII case ignored.
    static bool RequestPublishImage(TavFacebookRequest& request, const char* imagePath, const TavStringT& message);
    // The list stays the caller's and must live until the completion.
    static bool RequestNewPermissions(TavFacebookRequest& request, const TavStringT* const* permissions,
                                      uint32_t count, const TavStringT& audience);
    static bool RequestPostScore(TavFacebookRequest& request, int32_t score);
    static bool RequestScores(TavFacebookRequest& request);
    static bool RequestPostInvite(TavFacebookRequest& request, const TavStringT& message, const TavStringT& title,
                                  const TavDictionary* parameters);

    // True for an image path whose extension is a supported type.
    static bool IsSupportedImagePath(const char* path);
    // Whole years from a birth date to a day (month 1-12).
    static int32_t AgeOn(int32_t birthYear, int32_t birthMonth, int32_t birthDay, int32_t year, int32_t month,
                         int32_t day);
    // Fixes today's date (tests); year 0 goes back to the clock.
    static void SetToday(int32_t year, int32_t month, int32_t day);
    // A request record going away (its destructor).
    static void ForgetRequest(const TavFacebookRequest* request);
};
