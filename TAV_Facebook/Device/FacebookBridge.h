#pragma once

// The Facebook platform bridge: the engine's Facebook module hands it call
// records; it performs each through the Facebook client on the main queue,
// turns the outcome into a result code and a JSON reply text, calls the
// record's completion exactly once and deletes the record. It also owns the
// session's life cycle on the device (the silent re-open of a cached session
// at start, login, logout, activation, termination, opened URLs).
//
// Result codes given to a completion:
//   0 success (the reply's JSON; empty for dialogs, logins, permissions)
//   1 the reply's root object holds an "error" member
//   2 failed (the JSON error description, or empty)
//   3 cancelled (a dialog not completed, the session closed during a login)
//   4 the error is an "OAuthException" (the access token is no longer valid)
//   5 the error's category is the permissions category
// Codes 1, 4 and 5 are read from the parsed reply, never from a search of
// its text, so a friend or a page named "error" leaves a good reply good.
//
// Every function returns at once; the work runs on the main queue in the
// order queued. Main thread only.

#include "TavString.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::social {
class FacebookClient;
}

struct TavFacebookParameter {
    TavStringT name;
    TavStringT value;
    // 1: the value is an engine file path whose bytes are sent; else text.
    int32_t kind = 0;
};

// (result code, call record, reply text); the text lives only during the
// call, the record is deleted right after it.
using TavFacebookCallCompletion = void (*)(int32_t code, const void* call, const TavStringT& text);

// Graph requests (text1 path, text2 method) and the requests dialog (text1
// message, text2 title, each left out when empty).
struct TavFacebookGraphCall {
    ~TavFacebookGraphCall() { delete[] parameters; }
    TavStringT text1;
    TavStringT text2;
    uint32_t parameterCount = 0;
    TavFacebookParameter* parameters = nullptr; // new[], owned
    TavFacebookCallCompletion completion = nullptr;
    // Bit 0: after a reply holding "id", fetch that object and report it.
    uint8_t fetchCreated = 0;
};

// The login and the feed dialog.
struct TavFacebookDialogCall {
    ~TavFacebookDialogCall() { delete[] parameters; }
    TavStringT text;
    uint32_t parameterCount = 0;
    // Bit 0: the web feed dialog even when the share sheet could be shown.
    uint8_t webDialogOnly = 0;
    TavFacebookParameter* parameters = nullptr; // new[], owned
    TavFacebookCallCompletion completion = nullptr;
};

// Publish permissions. The list belongs to the caller and must live until
// the completion.
struct TavFacebookPermissionCall {
    const TavStringT* const* permissions = nullptr;
    uint32_t permissionCount = 0;
    TavStringT audience;
    TavFacebookCallCompletion completion = nullptr;
};

// An Open Graph publication: an object (posted unless existingObject is
// given) and the action on it.
struct TavFacebookOpenGraphCall {
    ~TavFacebookOpenGraphCall();
    TavStringT nameSpace;
    TavStringT action;
    TavStringT objectType;
    TavStringT objectURL;
    TavStringT method;
    TavStringT title;
    TavStringT imageURL;
    TavStringT description;
    TavStringT existingObject;
    const void* image = nullptr; // the caller's platform image, may be null
    uint8_t explicitlyShared = 0;
    uint32_t parameterCount = 0;
    TavFacebookParameter* parameters = nullptr; // new[], owned
    TavFacebookCallCompletion completion = nullptr;
};

// The client the bridge drives (not owned); null: the sandbox client, made
// at the queued start. Set before FacebookBridgeInitialise.
void FacebookBridgeSetClient(platform::social::FacebookClient* client);

void FacebookBridgeInitialise(const char* applicationId, const char* const* readPermissions, int32_t count);
void FacebookBridgeShutdown();
// False before the queued start has run, while a session opens (until its
// "me" request answered), and when the session is not open.
bool FacebookBridgeIsSessionOpen();
// The bridge takes ownership of every call record passed below.
void FacebookBridgeLogin(TavFacebookDialogCall* call);
void FacebookBridgeLogout();
void FacebookBridgeClearSession();
// The id is read when the queued work runs.
void FacebookBridgePublishInstall(const TavStringT* applicationId);
void FacebookBridgeStartGraphRequest(TavFacebookGraphCall* call);
void FacebookBridgeRequestPublishPermissions(TavFacebookPermissionCall* call);
void FacebookBridgeShowRequestsDialog(TavFacebookGraphCall* call);
void FacebookBridgeShowFeedDialog(TavFacebookDialogCall* call);
void FacebookBridgePublishOpenGraphAction(TavFacebookOpenGraphCall* call);

// The address of a profile picture on the configured picture host
// ("<host>/<id>/picture?<query>") and the certificate authorities' file to
// check it with. False when no picture host is configured or the address
// falls outside the social hosts' security frame.
bool FacebookBridgeMakePictureURL(const char* id, const char* query, std::string& outURL, std::string& outCaFile);

// The result code of a completion: 5, 4 or 1 when the parsed reply says so
// (above), else `given`. Public for the tests and the fuzz target.
int32_t FacebookBridgeResultCode(int32_t given, const char* text, size_t length);
// Maps a default-audience name (ASCII case ignored) to its value: none 0,
// only-me 10, friends 20, anything else 30.
int32_t FacebookBridgeAudience(const char* name);
