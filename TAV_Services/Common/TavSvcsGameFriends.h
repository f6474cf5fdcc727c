#pragma once

// The friends service: the player's friend lists kept in step with the
// friends endpoints. Every period (20 s) it asks "friends_get.php" for the
// lists, looks up once per run which of the player's Facebook and Game
// Center friends use the services and asks them to be friends, sends queued
// changes ("friends_update.php") and removals ("friends_remove.php") and
// searches ("user_find.php"). The lists are kept in "Friends.sav" in the
// friends folder; changed lists and new incoming requests are announced by
// messages.
//
// States: 0 none, 1 accepted, 2 pending on the friend ("friend"), 3 pending
// on the player ("client"), 4 blocked by the player.
//
// Main thread only; replies are handled inside Update.

#include "TavString.h"

#include <cstdint>
#include <vector>

class TavDictionary;
class TavSvcsPlayerRecord;

// The caller's record of a change, removal or search: 4 done, 2 failed, 3
// cancelled (1 while pending). A search fills the ids.
struct TavSvcsFriendsRequest {
    int32_t state = 0;
    std::vector<int64_t> ids;
};

// A message: type 1 lists changed (the changed lists' states), 2 a new
// incoming friend request.
struct TavSvcsFriendsMessage {
    int32_t type = 0;
    int32_t changed[5] = {};
    int32_t changedCount = 0;
};

struct TavSvcsFriend {
    int64_t profileId = -1;
    TavStringT name;
    bool seen = false;
};

// The player's ids on the social networks, as an array "socialIDs" in the
// dictionary's root; 1 on success.
// optional: the game does not use the friends service
class TavSvcsFriendsSocialSource {
public:
    virtual ~TavSvcsFriendsSocialSource() = default;
    virtual int32_t GetFacebookIds(TavDictionary& out) = 0;
    virtual int32_t GetGameCenterIds(TavDictionary& out) = 0;
};

namespace TavSvcsGameFriends {

constexpr int32_t kPoolSize = 4096;
constexpr float kPeriodSeconds = 20.0f;

// Keeps the keys; the folder is "<baseFolder>/Friends"; reads the friend
// list file. 1.
int32_t Initialise(const char* servicesKey, const char* productName, const char* protocolVersion,
                   const char* baseFolder, const char* storageKey);
int32_t Reset(const char* baseFolder);
void Deinitialise();
void SetServerInfo(const char* baseURL, const char* coreId);
void ClearServerInfo();
// Not owned.
void Start(const TavSvcsPlayerRecord* user);
void Stop();
// Per frame while started (a negative frame time takes the engine timer's).
void Update(float frameSeconds = -1.0f);
// Not owned; null: lookups find nobody.
// optional: the game does not use the friends service
void SetSocialSource(TavSvcsFriendsSocialSource* source);

// Queued changes go out with SendChanges: the friend's new state (1-4), or
// a block lifted.
bool QueueChange(int64_t profileId, int32_t state);
bool QueueUnblock(int64_t profileId);
// 1 when sent; the record becomes 1, then 4 or 2 (3 when dropped).
int32_t SendChanges(TavSvcsFriendsRequest* record);
int32_t RemoveFriends(const std::vector<int64_t>& ids, TavSvcsFriendsRequest* record);
int32_t Search(const char* name, TavSvcsFriendsRequest* record);

TavSvcsFriendsMessage* GetFirstMessage();
TavSvcsFriendsMessage* GetNextMessage(TavSvcsFriendsMessage* message);
TavSvcsFriendsMessage* ProcessMessage(TavSvcsFriendsMessage* message);

// The current list of a state (0-4).
const std::vector<TavSvcsFriend>& GetList(int32_t state);
// Engine path of the friend list file.
const char* GetFilePath();
// The reply kind awaited: 0 none, 1 list, 2 change, 3 search, 4 Facebook,
// 5 Game Center.
int32_t GetReplyKind();

// The list text of the file for the current lists.
void WriteListText(TavStringT& out);
// Imports a "friends" array text into the current lists; false (and nothing
// changed) when an element is refused. For the fuzz target and tests.
bool ImportFriendsText(const char* text, int32_t size);
// The reply handling for an HTTP status and body of a reply kind (1-5).
void HandleReply(int32_t kind, int32_t httpStatus, const char* body, int32_t size);
// optional: tests watch the errors; the service reports them itself
void SetReportHook(void (*hook)(int32_t severity, const char* message, const char* detail));

} // namespace TavSvcsGameFriends
