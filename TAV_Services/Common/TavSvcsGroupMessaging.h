#pragma once

// The group messaging service: the client of "group.php" (groups, members,
// metadata, joins and invitations, bans and blocks, messages, grief
// reports). Every call is one form POST: the common part, then
// "&group_request=<operation>" and the operation's keys. A pool of eight
// requests: a requester takes one (GetMessagesForProfile,
// GetMessagesForGroup, or CreateRequest for any operation), starts it once
// or as a repeating poll, reads its status and reply when it completes, and
// finishes it. Messages fetched by the two message operations become
// message lists the services core hands to the game (kind 6).
//
// Request states: 0 reset, 1 idle (finished, or waiting for its interval),
// 2 send due, 3 posted. Status: 0 none, 1 pending, 2 succeeded, 3 refused
// (401-403), 4 failed.
//
// The operations that administer grief reports and the debugging calls
// (types 39-47), and a caller id other than the player's own, exist only in
// builds with assertions: a released client speaks for its player only.
//
// Main thread only.

#include "TavString.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TavDictionary;
class TavSvcsPlayerRecord;
struct TavSvcsGroupRequest;

// The parameters of a request: the common caller fields and every field an
// operation reads (each operation reads its own, in its key order).
struct TavSvcsGroupRequestParams {
    virtual ~TavSvcsGroupRequestParams() = default;
    // -1: the player's own profile id; empty: the player's user name.
    int64_t callerProfileId = -1;
    TavStringT callerName;

    int64_t groupId = 0;
    int64_t profileId = 0;
    int64_t ownerProfileId = 0;
    int64_t defaultRankId = 0;
    int64_t parentId = 0;
    int64_t sourceGroupId = 0;
    int64_t destinationGroupId = 0;
    int64_t joinRequestId = 0;
    int64_t invitationId = 0;
    int64_t rankId = 0; // int32 in "accept_join"
    int64_t blockedProfileId = 0;
    int64_t messageTableId = 0;
    int64_t messageId = 0;
    int64_t griefReportId = 0;
    int64_t eventType = 0;
    int32_t maxMembers = 0;
    int32_t numMessages = 0;
    int32_t maxReports = 0;
    int32_t maxGroups = 0;
    bool owned = false;
    bool joinApproval = false;
    bool sticky = false;
    bool unreadOnly = false;
    TavStringT name;
    TavStringT description;
    TavStringT imageURL;
    TavStringT body;
    TavStringT extraJSON;
    TavStringT message;
    TavStringT banExpiry;
    TavStringT searchString;
    // "group_ids", "recipient_ids", "profile_ids".
    std::vector<int64_t> ids;
    // "key_value_pairs".
    std::vector<std::pair<TavStringT, TavStringT>> pairs;
    // "keys".
    std::vector<TavStringT> strings;
};

// One received message.
struct TavSvcsGroupMessage {
    int64_t tableId = 0;
    int64_t messageId = 0;
    int32_t type = 0;
    int64_t senderId = 0;
    TavStringT senderName;
    TavStringT created;
    int32_t status = 0;
    TavStringT body;
    TavStringT extraJSON;
};

// The messages of one reply, newest first as the server sent them last.
struct TavSvcsGroupMessageList {
    int32_t allocated = 0;
    std::vector<TavSvcsGroupMessage> entries;
    int32_t GetCount() const { return static_cast<int32_t>(entries.size()); }
};

using TavSvcsGroupCompletion = void (*)(TavSvcsGroupRequest* request, int32_t status, const TavDictionary* reply);

namespace TavSvcsGroupMessaging {

constexpr int32_t kPoolSize = 8;
// A server-named polling interval shorter than this is read as this.
constexpr float kMinPollingSeconds = 5.0f;

int32_t Initialise(const TavStringT& productSecret, const TavStringT& productName);
void Shutdown();
void Connect(const char* baseURL, const char* coreId);
// Releases the repeating and active requests; empties the server values.
void Disconnect();
// Frees the received message lists and releases the repeating and active
// requests. 1.
int32_t ResetUser();
// Not owned; null clears.
void SetPlayerRecord(const TavSvcsPlayerRecord* record);
void ClearPlayerRecord();
// Per frame (a negative frame time takes the engine timer's).
void Update(float frameSeconds = -1.0f);
void OnEnteredBackground();
void OnEnteringForeground();
void OnMemoryWarning();

// Takes a request for an operation (1-47), or null when the pool is empty,
// the type is outside 1-47, or it is an administration or debugging
// operation in a build without assertions. The request owns the parameters.
TavSvcsGroupRequest* CreateRequest(int32_t type, std::unique_ptr<TavSvcsGroupRequestParams> params,
                                   TavSvcsGroupCompletion completion);
TavSvcsGroupRequest* GetMessagesForProfile(int32_t count, bool unreadOnly, bool sticky,
                                           TavSvcsGroupCompletion completion);
TavSvcsGroupRequest* GetMessagesForGroup(int64_t groupId, int32_t count, bool unreadOnly, bool sticky,
                                         TavSvcsGroupCompletion completion);
// Interval 0: sent at the next update; otherwise repeated every interval.
void StartRequest(TavSvcsGroupRequest* request, const char* name, float interval);
// The status and (when `outReply` is given) the last reply, valid until the
// request is finished or released or its next reply arrives.
void GetRequestResult(const TavSvcsGroupRequest* request, int32_t* outStatus, const TavDictionary** outReply);
// Once the status is final: a repeating request waits for its next
// interval, any other is released and the requester's pointer cleared.
void FinishRequest(TavSvcsGroupRequest** request);
void ReleaseRequest(TavSvcsGroupRequest* request);

// The lists as JSON text (every string escaped), before URL encoding:
// [5,6,7], [["k","v"],...], ["a",...]; an empty list is [].
TavStringT FormatIdList(const std::vector<int64_t>& ids);
TavStringT FormatKeyValueList(const std::vector<std::pair<TavStringT, TavStringT>>& pairs);
TavStringT FormatStringList(const std::vector<TavStringT>& strings);

// The form body of a request, for tests: common part and operation.
bool BuildBody(const TavSvcsGroupRequest* request, TavStringT& out);
// The reply handling for an HTTP status and body (the fuzz target's door):
// the status the request ends with; fills the reply and imports messages.
int32_t HandleReply(TavSvcsGroupRequest* request, int32_t httpStatus, const char* body, int32_t size);

TavSvcsGroupMessageList* GetFirstMessageList();
TavSvcsGroupMessageList* GetNextMessageList(TavSvcsGroupMessageList* list);
TavSvcsGroupMessageList* ReleaseMessageList(TavSvcsGroupMessageList* list);

// Request fields, for tests.
int32_t GetRequestState(const TavSvcsGroupRequest* request);
float GetRequestInterval(const TavSvcsGroupRequest* request);
int32_t GetFreeCount();
bool IsConnected();

} // namespace TavSvcsGroupMessaging
