/*
 * Sends group and message operations to "group.php" as form-encoded POSTs and hands the JSON
 * replies back to their requesters. Requests live in a fixed pool and move between lists: one is
 * taken from the free list, started as a one-off or a repeating request, posted and polled by
 * Update, then parked on the completed list until its requester finishes it. Update does all
 * sending and polling, and needs Initialise, Connect and a player record with a valid profile id
 * before it does anything. Successful message fetches also feed a separate queue of received
 * message lists, which the game walks and releases by itself. All of this shares one process-wide
 * state object.
 */
#include "TavSvcsGroupMessaging.h"

#include "TavSvcsCommon.h"
#include "TavSvcsPlayerRecord.h"

#include "TavAssert.h"
#include "TavDictionary.h"
#include "TavHTTP.h"
#include "TavHTTPResponse.h"
#include "TavJSON.h"
#include "TavSHA1.h"
#include "TavTimer.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <list>

// The values index GroupState::lists, so the two must change together. kNoList marks a request
// that has been taken but not started; nothing is ever appended to the vector at index 0.
enum GroupList : int32_t { kNoList = 0, kFreeList, kActiveList, kRepeatingList, kCompletedList };

// One pool slot. The pointer given to a requester is the slot itself, so it is stale once the
// request is released, and the slot may then be handed out again for something else.
struct TavSvcsGroupRequest {
    // 0 reset, 2 waiting to be sent, 3 posted, 1 finished or waiting for its next repeat.
    int32_t state = 0;
    // The list this slot is on. It must agree with the vectors, since Unlink trusts it to find the
    // right one.
    int32_t list = kNoList;
    bool repeat = false;
    float interval = 0.0f;
    // Counts only while the request is on the repeating list, so the time a transfer takes is not
    // part of the interval.
    float elapsed = 0.0f;
    TavStringT name;
    int32_t operation = 0;
    // Handle of the transfer in flight, or -1. While it is 0 or more, this request has to release
    // it.
    int32_t http = -1;
    std::unique_ptr<TavSvcsGroupRequestParams> params;
    // The result for the requester: 0 none, 1 not finished, 2 succeeded, 3 refused by the server
    // (codes 401 to 403), 4 failed.
    int32_t status = 0;
    std::unique_ptr<TavDictionary> reply;
    TavSvcsGroupCompletion completion = nullptr;
};

namespace {

struct GroupState {
    TavStringT productSecret;
    TavStringT productName;
    TavStringT baseURL;
    TavStringT coreId;
    bool connected = false;
    bool initialised = false;
    // Borrowed, not owned: the record has to outlive its use here, or be removed with
    // ClearPlayerRecord first.
    const TavSvcsPlayerRecord* player = nullptr;
    TavSvcsGroupRequest pool[TavSvcsGroupMessaging::kPoolSize];
    std::vector<TavSvcsGroupRequest*> lists[5];
    // A std::list because the game holds pointers to its elements: adding or erasing one list
    // leaves the addresses of the others valid.
    std::list<TavSvcsGroupMessageList> received;
};

GroupState& G()
{
    static GroupState s_state;
    return s_state;
}

// Takes a request off whichever list holds it and keeps the order of the rest; a request on no
// list is left alone.
void Unlink(TavSvcsGroupRequest* request)
{
    if (request->list == kNoList)
        return;
    auto& list = G().lists[request->list];
    list.erase(std::remove(list.begin(), list.end(), request), list.end());
    request->list = kNoList;
}

// Moves a request to the end of a list. Unlinking first keeps each request on at most one list. As
// Take reads the front of the free list, the slot that has been free longest is reused first.
void Append(TavSvcsGroupRequest* request, int32_t list)
{
    Unlink(request);
    G().lists[list].push_back(request);
    request->list = list;
}

// Puts a slot back to its defaults but leaves `list` alone, as that belongs to Unlink and Append.
// The HTTP handle is only forgotten here, not released, so a caller with a transfer in flight must
// release it first.
void ResetFields(TavSvcsGroupRequest* request)
{
    request->state = 0;
    request->repeat = false;
    request->interval = 0.0f;
    request->elapsed = 0.0f;
    request->name.AssignCString("default");
    request->operation = 0;
    request->http = -1;
    request->params.reset();
    request->status = 0;
    request->reply.reset();
    request->completion = nullptr;
}

void ReleaseList(int32_t list)
{
    // A copy is walked because each release erases the request from the original vector, which
    // would invalidate an iterator over it.
    const std::vector<TavSvcsGroupRequest*> copy = G().lists[list];
    for (TavSvcsGroupRequest* request : copy)
        TavSvcsGroupMessaging::ReleaseRequest(request);
}

// Indexed by operation type, so the order must match the cases in BuildOperation and the limits in
// Allowed. Types 10 and 11 share a name, as do 12 and 13; the scope or type key written later
// tells them apart.
const char* const kOperationNames[48] = {
    nullptr,
    "create_group",
    "delete_group",
    "update_group_name",
    "update_group_owner",
    "update_group_icon",
    "get_groups_by_id",
    "get_groups_by_profile_id",
    "get_sub_groups",
    "migrate_sub_groups",
    "send_message",
    "send_message",
    "get_messages",
    "get_messages",
    "join_group",
    "get_pending_joins",
    "accept_join",
    "reject_join",
    "leave_group",
    "invite_profile",
    "get_pending_invitations",
    "accept_invitation",
    "reject_invitation",
    "delete_pending_invitations",
    "add_metadata",
    "edit_metadata",
    "remove_metadata",
    "get_metadata",
    "get_group_members",
    "get_group_member_count",
    "get_group_owner",
    "promote_group_member",
    "ban_profile",
    "unban_profile",
    "get_ban_details",
    "block_profile",
    "unblock_profile",
    "get_block_list",
    "report_message",
    "admin_get_unread_grief_reports",
    "admin_get_grief_reports_from_profile_id",
    "admin_get_grief_reports_against_profile_id",
    "admin_resolve_grief_report_with_ban",
    "admin_resolve_grief_report_with_ignore",
    "log_event",
    "debug_truncate_tables",
    "debug_get_groups_by_name",
    "debug_get_random_groups",
};

// Checked both when a request is taken and again when its body is built. Types run from 1 to 47;
// with NDEBUG the admin, event log and debug operations from 39 up are refused too.
bool Allowed(int32_t type)
{
    if (type < 1 || type > 47)
        return false;
#ifdef NDEBUG
    if (type >= 39)
        return false;
#endif
    return true;
}

// Writes the keys of one operation.
class Writer {
public:
    explicit Writer(TavStringT& out) : m_out(out) {}
    // Appends text as it stands, so it must bring its own leading '&' and already be in form
    // encoding.
    void Raw(const char* text) { m_out.AppendCString(text); }
    void Int64(const char* key, int64_t value)
    {
        // Room for '&', '=', the 20 characters of the lowest 64-bit value and the terminator
        // leaves 73 for the key; snprintf would cut off anything longer.
        char text[96];
        std::snprintf(text, sizeof text, "&%s=%" PRId64, key, value);
        m_out.AppendCString(text);
    }
    void Int32(const char* key, int32_t value)
    {
        char text[96];
        std::snprintf(text, sizeof text, "&%s=%d", key, value);
        m_out.AppendCString(text);
    }
    void Bool(const char* key, bool value) { Int32(key, value ? 1 : 0); }
    // Only the value is encoded; keys are plain literals. Encoding keeps an '&' or '=' inside a
    // name, a message body or a JSON list from being read as the start of another form field.
    void String(const char* key, const TavStringT& value)
    {
        TavStringT encoded;
        TavStringT::URLEncode(value, encoded);
        m_out.AppendByte('&');
        m_out.AppendCString(key);
        m_out.AppendByte('=');
        m_out.AppendString(encoded);
    }

private:
    TavStringT& m_out;
};

void AppendJSONString(TavStringT& out, const TavStringT& text)
{
    TavJSON::AppendEscaped(&out, text.CStr(), text.GetLength());
}

// The profile id a request speaks for, or -1 without a player. It is read when the body is built,
// so a repeating request uses the player record set at the time of each send. Without NDEBUG, a
// callerProfileId other than -1 takes precedence.
int64_t CallerId(const TavSvcsGroupRequestParams& params)
{
    const int64_t own = G().player ? G().player->GetProfileId() : -1;
#ifdef NDEBUG
    // A released client speaks only for its own player.
    (void)params;
    return own;
#else
    return params.callerProfileId == -1 ? own : params.callerProfileId;
#endif
}

// Without NDEBUG a name given in the parameters wins and an empty one falls back to the player's.
// With NDEBUG the given name is dropped, so the player's is used. Without a player the result can
// be empty.
TavStringT CallerName(const TavSvcsGroupRequestParams& params)
{
    TavStringT name = params.callerName;
#ifdef NDEBUG
    name.Clear();
#endif
    if (name.IsEmpty() && G().player)
        G().player->GetUsername(name);
    return name;
}

// Writes the operation's name and then its own keys. Every piece starts with '&', so this must
// follow BuildCommon, which writes the first field without one. For type 2 with caller 5 and group
// 9 it appends "&group_request=delete_group&caller_profile_id=5&group_id=9".
void BuildOperation(int32_t type, const TavSvcsGroupRequestParams& p, TavStringT& out)
{
    TAV_ASSERT(type >= 1 && type <= 47, "group operation type out of range");
    // The type indexes a table of 48 names, so a value outside it must not get any further.
    if (type < 1 || type > 47)
        TAV_FATAL("group operation type %d", type);
    TavStringT text;
    text.Reserve(255);
    text.AppendCString("&group_request=");
    text.AppendCString(kOperationNames[type]);
    Writer w(text);
    const int64_t caller = CallerId(p);
    switch (type) {
    case 1:
        w.Int64("caller_profile_id", caller);
        w.String("name", p.name);
        w.String("description", p.description);
        w.Int32("max_members", p.maxMembers);
        w.Bool("owned", p.owned);
        w.Bool("join_approval", p.joinApproval);
        w.Int64("default_rank_id", p.defaultRankId);
        w.Int64("parent_id", p.parentId);
        break;
    case 2:
    case 18:
        w.Int64("caller_profile_id", caller);
        w.Int64("group_id", p.groupId);
        break;
    case 3:
        w.Int64("caller_profile_id", caller);
        w.Int64("group_id", p.groupId);
        // An empty name is left out altogether instead of being sent as an empty value; the image
        // URL and the extra JSON below are treated the same way.
        if (!p.name.IsEmpty())
            w.String("name", p.name);
        break;
    case 4:
        w.Int64("caller_profile_id", caller);
        w.Int64("group_id", p.groupId);
        w.Int64("owner_profile_id", p.ownerProfileId);
        break;
    case 5:
        w.Int64("caller_profile_id", caller);
        w.Int64("group_id", p.groupId);
        if (!p.imageURL.IsEmpty())
            w.String("image_url", p.imageURL);
        break;
    case 6: w.String("group_ids", TavSvcsGroupMessaging::FormatIdList(p.ids)); break;
    case 7: w.Int64("profile_id", p.profileId); break;
    case 8:
    case 28:
    case 29:
    case 30: w.Int64("group_id", p.groupId); break;
    case 9:
        w.Int64("sourceGroupId", p.sourceGroupId);
        w.Int64("destinationGroupId", p.destinationGroupId);
        break;
    case 10:
    case 11:
        w.Raw(type == 10 ? "&scope=profile&type=1" : "&scope=group&type=1");
        w.Int64("sender_id", caller);
        w.String("sender_name", CallerName(p));
        w.String("recipient_ids", TavSvcsGroupMessaging::FormatIdList(p.ids));
        w.Bool("sticky", p.sticky);
        w.String("body", p.body);
        if (!p.extraJSON.IsEmpty())
            w.String("extra_json", p.extraJSON);
        break;
    case 12:
    case 13:
        w.Raw(type == 12 ? "&type=profile" : "&type=group");
        // A profile's messages are fetched for the caller, whatever profileId says; only the group
        // form takes its recipient from the parameters.
        w.Int64("recipient_id", type == 12 ? caller : p.groupId);
        w.Bool("sticky", p.sticky);
        w.Int32("num_messages", p.numMessages);
        if (p.unreadOnly)
            w.Raw("&unread=1");
        break;
    case 14:
        w.Int64("caller_profile_id", caller);
        w.String("username", CallerName(p));
        w.Int64("group_id", p.groupId);
        break;
    case 15:
        w.Int64("group_id", p.groupId);
        w.Int64("profile_id", p.profileId);
        break;
    case 16:
        w.Int64("caller_profile_id", caller);
        w.Int64("join_request_id", p.joinRequestId);
        w.Int32("rank_id", static_cast<int32_t>(p.rankId));
        break;
    case 17:
        w.Int64("caller_profile_id", caller);
        w.Int64("join_request_id", p.joinRequestId);
        break;
    case 19:
        w.Int64("caller_profile_id", caller);
        w.Int64("profile_id", p.profileId);
        w.Int64("group_id", p.groupId);
        w.Int64("rank_id", p.rankId);
        w.String("message", p.message);
        break;
    case 20:
    case 23:
    // These act on the caller's own invitations or block list, so profileId in the parameters is
    // ignored.
    case 37: w.Int64("profile_id", caller); break;
    case 21:
    case 22:
        w.Int64("caller_profile_id", caller);
        w.Int64("invitation_id", p.invitationId);
        break;
    case 24:
    case 25:
        w.Int64("caller_profile_id", caller);
        w.Int64("group_id", p.groupId);
        w.String("key_value_pairs", TavSvcsGroupMessaging::FormatKeyValueList(p.pairs));
        break;
    case 26:
        w.Int64("caller_profile_id", caller);
        w.Int64("group_id", p.groupId);
        w.String("keys", TavSvcsGroupMessaging::FormatStringList(p.strings));
        break;
    case 27:
        w.Int64("group_id", p.groupId);
        w.String("keys", TavSvcsGroupMessaging::FormatStringList(p.strings));
        break;
    case 31:
        w.Int64("caller_profile_id", caller);
        w.Int64("group_id", p.groupId);
        w.Int64("profile_id", p.profileId);
        w.Int64("rank_id", p.rankId);
        break;
    case 32:
        w.Int64("caller_profile_id", caller);
        w.Int64("group_id", p.groupId);
        w.Int64("profile_id", p.profileId);
        w.String("ban_expiry", p.banExpiry);
        break;
    case 33:
        w.Int64("caller_profile_id", caller);
        w.Int64("group_id", p.groupId);
        w.Int64("profile_id", p.profileId);
        break;
    case 34: w.String("profile_ids", TavSvcsGroupMessaging::FormatIdList(p.ids)); break;
    case 35:
    case 36:
        w.Int64("blocking_profile_id", caller);
        w.Int64("blocked_profile_id", p.blockedProfileId);
        break;
    case 38:
        w.Int64("caller_profile_id", caller);
        w.Int64("message_table_id", p.messageTableId);
        w.Int64("message_id", p.messageId);
        break;
    case 39: w.Int32("max_reports", p.maxReports); break;
    case 40:
    case 41: w.Int64("profile_id", p.profileId); break;
    case 42:
        w.Int64("grief_report_id", p.griefReportId);
        w.String("ban_expiry", p.banExpiry);
        break;
    case 43: w.Int64("grief_report_id", p.griefReportId); break;
    case 44:
        w.Int64("event_type", p.eventType);
        w.Int64("profile_id", p.profileId);
        break;
    case 45: break;
    case 46: w.String("search_string", p.searchString); break;
    case 47:
        w.Int64("caller_profile_id", caller);
        w.Int32("max_groups", p.maxGroups);
        break;
    default: break;
    }
    out.AppendString(text);
}

// Writes the fields every request carries: the product and core identity, the device time with its
// UTC offset, and a hash computed from the core id, product name and secret. The secret goes into
// the hash only and is not written as a field.
void BuildCommon(TavStringT& out)
{
    GroupState& g = G();
    auto encoded = [](const TavStringT& text) {
        TavStringT result;
        TavStringT::URLEncode(text, result);
        return result;
    };
    TavStringT appVersion;
    TavSvcsCommon::GetProductVersion(appVersion);
    TavStringT offset;
    TavSvcsCommon::FormatUtcOffset(TavSvcsCommon::GetUtcOffsetHours(), offset);
    TavStringT hash;
    TavSvcsCommon::ComputeSecurityHash(g.coreId, g.productName, g.productSecret, hash);
    char utc[32];
    std::snprintf(utc, sizeof utc, "%" PRId64, TavSvcsCommon::GetTime(TavSvcsCommon::kTimeDevice));
    out.AppendCString("qmCoreId=");
    out.AppendString(encoded(g.coreId));
    out.AppendCString("&protocolVersion=1&productName=");
    out.AppendString(encoded(g.productName));
    out.AppendCString("&productVersion=");
    out.AppendString(encoded(appVersion));
    out.AppendCString("&clientUtc=");
    out.AppendCString(utc);
    out.AppendCString("&utcOffset=");
    // Encoded: a raw '+' reads as a blank in a form.
    out.AppendString(encoded(offset));
    out.AppendCString("&securityHash=");
    out.AppendString(hash);
}

// Leading white space, one optional sign, then digits; no digits gives 0.
int64_t ParseDecimal(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Unsigned arithmetic makes too many digits wrap around instead of overflowing a signed value,
    // which would be undefined, and lets the lowest 64-bit number be negated.
    uint64_t value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10u + static_cast<uint64_t>(*text++ - '0');
    return static_cast<int64_t>(negative ? 0u - value : value);
}

// Accepts a number sent either as a string or as an integer, so "12" and 12 both give 12. A
// missing member, or one of any other type, gives 0.
int64_t MemberDecimal(const TavDictionaryEntry* element, const char* name)
{
    const TavDictionaryEntry* member = TavDictionaryEntry::GetEntry(element, name, 1);
    if (!member)
        return 0;
    if (member->type == kTavDictionaryString && member->stringValue)
        return ParseDecimal(member->stringValue->CStr());
    if (member->type == kTavDictionaryInt)
        return member->intValue;
    return 0;
}

// Leaves `out` untouched when the member is missing or is not a string, so the caller's default
// stays in place.
void MemberText(const TavDictionaryEntry* element, const char* name, TavStringT& out)
{
    const TavDictionaryEntry* member = TavDictionaryEntry::GetEntry(element, name, 1);
    if (member && member->type == kTavDictionaryString && member->stringValue)
        out = *member->stringValue;
}

// Turns the "results" array of a reply into one message list at the end of the received queue, in
// reverse order. A reply with no results adds nothing, so every queued list has at least one
// entry.
void ImportMessages(const TavDictionary& reply)
{
    const TavDictionaryEntry* results = TavDictionaryEntry::GetEntry(reply.GetRoot(), "results", 1);
    if (!results || results->type != kTavDictionaryArray || results->children.GetCount() == 0)
        return;
    TavSvcsGroupMessageList list;
    list.allocated = 1;
    const uint32_t count = results->children.GetCount();
    list.entries.resize(count);
    // With three elements, index starts at 3 and the elements land in entries 2, 1 and 0. The
    // decrement comes before the use, so it stays in range.
    uint32_t index = count;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(results, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        // The last element becomes entry 0.
        TavSvcsGroupMessage& message = list.entries[--index];
        // The element's entry has already been claimed, so it stays in the list with default
        // fields and the positions of the others do not shift.
        if (element->type != kTavDictionaryObject)
            continue;
        message.tableId = MemberDecimal(element, "table_id");
        message.messageId = MemberDecimal(element, "id");
        message.type = static_cast<int32_t>(MemberDecimal(element, "type"));
        message.senderId = MemberDecimal(element, "sender_id");
        MemberText(element, "sender_name", message.senderName);
        MemberText(element, "created", message.created);
        message.status = static_cast<int32_t>(MemberDecimal(element, "status"));
        MemberText(element, "body", message.body);
        MemberText(element, "extra_json", message.extraJSON);
    }
    G().received.push_back(std::move(list));
}

// Stores the result and parks the request before calling back, so the callback sees it as
// completed and may finish it there. The reply it gets belongs to the request and dies when that
// is released.
void Complete(TavSvcsGroupRequest* request, int32_t status)
{
    request->status = status;
    Append(request, kCompletedList);
    if (request->completion)
        request->completion(request, status, request->reply.get());
}

// Polls a posted request; the HTTP result.
int32_t ProcessRequest(TavSvcsGroupRequest* request)
{
    TavHTTPResponse response;
    const int32_t polled = request->http >= 0 ? TavHTTP::GetResponse(request->http, response) : TavHTTP::kResponseUnknown;
    if (polled == TavHTTP::kResponsePending)
        return polled;
    // The transfer is over, so the handle is dropped before the completion runs; otherwise a
    // release from inside the callback would hand it to the HTTP layer again.
    request->http = -1;
    if (polled != TavHTTP::kResponseDone) {
        // A failed or lost transfer ends the request, so its requester can
        // finish it and the pool gets it back.
        Complete(request, 4);
        return polled;
    }
    const int32_t status =
        TavSvcsGroupMessaging::HandleReply(request, response.GetStatusCode(), response.GetData(), response.GetSize());
    Complete(request, status);
    return polled;
}

// Builds and posts one request from the active list. If the body can't be built or the post is
// refused, the request completes with status 4 at once, so the requester hears of it through the
// same path as any other failure.
void SendRequest(TavSvcsGroupRequest* request)
{
    GroupState& g = G();
    TavStringT body;
    body.Reserve(256);
    if (!TavSvcsGroupMessaging::BuildBody(request, body)) {
        Complete(request, 4);
        request->state = 1;
        return;
    }
    // A send's recipients go once: a repeating send is to the same people
    // only when its requester gives them again.
    if ((request->operation == 10 || request->operation == 11) && request->params)
        request->params->ids.clear();
    TavStringT url;
    url.Printf("%s/%s", g.baseURL.CStr(), "group.php");
    request->http = TavHTTP::PostAsync(url.CStr(), body.CStr(), static_cast<int32_t>(body.GetLength()), nullptr, 0);
    if (request->http < 0) {
        Complete(request, 4);
        request->state = 1;
        return;
    }
    // Set only once the post is accepted; from here Update polls the request instead of sending
    // it.
    request->state = 3;
}

// Takes a slot from the pool, or answers null when the service is not initialised, the type is not
// allowed, there are no parameters or the pool is empty; the parameters are then destroyed. The
// slot is on no list until StartRequest, so a requester that changes its mind must release it or
// the pool stays one short.
TavSvcsGroupRequest* Take(int32_t type, std::unique_ptr<TavSvcsGroupRequestParams> params,
                          TavSvcsGroupCompletion completion)
{
    GroupState& g = G();
    if (!g.initialised || !Allowed(type) || !params || g.lists[kFreeList].empty())
        return nullptr;
    TavSvcsGroupRequest* request = g.lists[kFreeList].front();
    Unlink(request);
    ResetFields(request);
    request->state = 2;
    request->operation = type;
    request->completion = completion;
    request->params = std::move(params);
    request->status = 1;
    return request;
}

} // namespace

namespace TavSvcsGroupMessaging {

// Gives "[5,7]" for 5 and 7, and "[]" for no ids.
TavStringT FormatIdList(const std::vector<int64_t>& ids)
{
    TavStringT out;
    out.AppendByte('[');
    for (size_t i = 0; i < ids.size(); ++i) {
        char text[32];
        std::snprintf(text, sizeof text, i ? ",%" PRId64 : "%" PRId64, ids[i]);
        out.AppendCString(text);
    }
    out.AppendByte(']');
    return out;
}

// Writes each pair as an array of two instead of an object member, so the order and any repeated
// keys are kept.
TavStringT FormatKeyValueList(const std::vector<std::pair<TavStringT, TavStringT>>& pairs)
{
    TavStringT out;
    out.AppendByte('[');
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i)
            out.AppendByte(',');
        out.AppendByte('[');
        AppendJSONString(out, pairs[i].first);
        out.AppendByte(',');
        AppendJSONString(out, pairs[i].second);
        out.AppendByte(']');
    }
    out.AppendByte(']');
    return out;
}

TavStringT FormatStringList(const std::vector<TavStringT>& strings)
{
    TavStringT out;
    out.AppendByte('[');
    for (size_t i = 0; i < strings.size(); ++i) {
        if (i)
            out.AppendByte(',');
        AppendJSONString(out, strings[i]);
    }
    out.AppendByte(']');
    return out;
}

// Resets every slot and fills the free list. Slots are reset without releasing transfers, so
// nothing may be in flight when this is called.
int32_t Initialise(const TavStringT& productSecret, const TavStringT& productName)
{
    GroupState& g = G();
    g.productSecret = productSecret;
    g.productName = productName;
    for (auto& list : g.lists) {
        list.clear();
        // A request is on one list at a time, so no list can outgrow this and later moves between
        // lists do not allocate.
        list.reserve(TavSvcsGroupMessaging::kPoolSize);
    }
    for (TavSvcsGroupRequest& request : g.pool) {
        request.list = kNoList;
        ResetFields(&request);
        request.name.Reserve(16);
        Append(&request, kFreeList);
    }
    g.initialised = true;
    return 1;
}

// Frees the messages and requests and forgets the player. The base URL, core id and connected flag
// stay, so after another Initialise only the player record has to be set again.
void Shutdown()
{
    GroupState& g = G();
    if (!g.initialised)
        return;
    g.received.clear();
    ReleaseList(kRepeatingList);
    ReleaseList(kActiveList);
    ReleaseList(kCompletedList);
    // Also catches requests that were taken but never started; they are on no list, so the
    // releases above miss them, and they have no transfer to release.
    for (TavSvcsGroupRequest& request : g.pool) {
        request.list = kNoList;
        ResetFields(&request);
    }
    for (auto& list : g.lists)
        list.clear();
    g.player = nullptr;
    g.initialised = false;
}

// Null counts as empty. The service is then still marked connected, but BuildBody refuses to
// build, so requests complete with status 4.
void Connect(const char* baseURL, const char* coreId)
{
    G().baseURL.AssignCString(baseURL ? baseURL : "");
    G().coreId.AssignCString(coreId ? coreId : "");
    G().connected = true;
}

// Cancels repeating and active requests without calling their completions; requesters must drop
// those pointers. Completed requests stay, so their replies can still be read and finished.
void Disconnect()
{
    ReleaseList(kRepeatingList);
    ReleaseList(kActiveList);
    G().baseURL.Clear();
    G().coreId.Clear();
    G().connected = false;
}

// Drops the old user's messages and unfinished requests, again without completions. Completed
// requests stay until they are finished or released.
int32_t ResetUser()
{
    G().received.clear();
    ReleaseList(kRepeatingList);
    ReleaseList(kActiveList);
    return 1;
}

void SetPlayerRecord(const TavSvcsPlayerRecord* record)
{
    G().player = record;
}

void ClearPlayerRecord()
{
    G().player = nullptr;
}

// Moves due repeating requests to the active list, then sends or polls everything active. Without
// a connection or a valid profile nothing moves, and replies to posted requests wait as well. A
// negative frame time means the timer's own.
void Update(float frameSeconds)
{
    GroupState& g = G();
    if (!g.initialised || !g.connected || !g.player || g.player->GetProfileId() == -1)
        return;
    if (frameSeconds < 0.0f)
        frameSeconds = TavTimer::GetFrameTime();
    // Each list is walked from a snapshot (the pool is small and fixed), as
    // handling a request moves it to another list; nothing is allocated.
    TavSvcsGroupRequest* snapshot[TavSvcsGroupMessaging::kPoolSize];
    size_t count = std::min(g.lists[kRepeatingList].size(), std::size(snapshot));
    std::copy_n(g.lists[kRepeatingList].begin(), count, snapshot);
    for (size_t i = 0; i < count; ++i) {
        TavSvcsGroupRequest* request = snapshot[i];
        request->elapsed += frameSeconds;
        // With an interval of 2 s, 1.5 s elapsed and a frame of 0.6 s, the total of 2.1 s makes
        // the request due. The count then restarts at 0 and the extra 0.1 s is not carried over.
        if (request->elapsed > request->interval) {
            request->state = 2;
            request->status = 1;
            Append(request, kActiveList);
            request->elapsed = 0.0f;
        }
    }
    // Taken after the loop above, so a repeating request that has just come due is sent in this
    // same update.
    count = std::min(g.lists[kActiveList].size(), std::size(snapshot));
    std::copy_n(g.lists[kActiveList].begin(), count, snapshot);
    for (size_t i = 0; i < count; ++i) {
        TavSvcsGroupRequest* request = snapshot[i];
        // A completion called earlier in this loop may have released or moved a request that is
        // still in the snapshot.
        if (request->list != kActiveList)
            continue;
        if (request->state == 2) {
            SendRequest(request);
        } else if (request->state == 3) {
            if (ProcessRequest(request) != TavHTTP::kResponsePending)
                request->state = 1;
        }
    }
}

void OnEnteredBackground() {}
void OnEnteringForeground() {}
void OnMemoryWarning() {}

TavSvcsGroupRequest* CreateRequest(int32_t type, std::unique_ptr<TavSvcsGroupRequestParams> params,
                                   TavSvcsGroupCompletion completion)
{
    return Take(type, std::move(params), completion);
}

TavSvcsGroupRequest* GetMessagesForProfile(int32_t count, bool unreadOnly, bool sticky,
                                           TavSvcsGroupCompletion completion)
{
    auto params = std::make_unique<TavSvcsGroupRequestParams>();
    params->numMessages = count;
    params->unreadOnly = unreadOnly;
    params->sticky = sticky;
    return Take(12, std::move(params), completion);
}

TavSvcsGroupRequest* GetMessagesForGroup(int64_t groupId, int32_t count, bool unreadOnly, bool sticky,
                                         TavSvcsGroupCompletion completion)
{
    auto params = std::make_unique<TavSvcsGroupRequestParams>();
    params->groupId = groupId;
    params->numMessages = count;
    params->unreadOnly = unreadOnly;
    params->sticky = sticky;
    return Take(13, std::move(params), completion);
}

// Queues a request just taken; the next Update acts on it. One already on a list is ignored, so it
// cannot be started twice. A null name keeps "default".
void StartRequest(TavSvcsGroupRequest* request, const char* name, float interval)
{
    if (!request || request->list != kNoList)
        return;
    if (name)
        request->name.AssignCString(name);
    // Zero means send once. Any other interval makes the request repeat, and as elapsed starts at
    // 0, a positive one is waited out before the first send too.
    if (interval == 0.0f) {
        Append(request, kActiveList);
        return;
    }
    request->repeat = true;
    request->interval = interval;
    Append(request, kRepeatingList);
}

// A null request answers status 0 and no reply. The reply is borrowed: it lasts until the request
// is released or a later reply replaces it.
void GetRequestResult(const TavSvcsGroupRequest* request, int32_t* outStatus, const TavDictionary** outReply)
{
    if (outStatus)
        *outStatus = request ? request->status : 0;
    if (outReply)
        *outReply = request ? request->reply.get() : nullptr;
}

// Called when the requester is done with a result. A repeating request goes back to wait for its
// next turn and the pointer stays valid; any other is released and the caller's pointer is
// cleared.
void FinishRequest(TavSvcsGroupRequest** request)
{
    if (!request || !*request)
        return;
    TavSvcsGroupRequest* finished = *request;
    if (finished->repeat) {
        finished->status = 1;
        finished->state = 1;
        Append(finished, kRepeatingList);
        return;
    }
    ReleaseRequest(finished);
    *request = nullptr;
}

// Returns a slot to the pool from any list, or from none, without calling its completion.
// Releasing it again while it is free does nothing.
void ReleaseRequest(TavSvcsGroupRequest* request)
{
    if (!request || request->list == kFreeList)
        return;
    // Must come before ResetFields, which sets the handle to -1 and would lose the transfer.
    if (request->http >= 0)
        TavHTTP::ReleaseRequest(request->http);
    ResetFields(request);
    Append(request, kFreeList);
}

// Needs parameters, a base URL, a core id and an allowed type. `out` is replaced only on success;
// on false it is unchanged.
bool BuildBody(const TavSvcsGroupRequest* request, TavStringT& out)
{
    if (!request || !request->params || G().baseURL.IsEmpty() || G().coreId.IsEmpty() || !Allowed(request->operation))
        return false;
    TavStringT body;
    body.Reserve(256);
    BuildCommon(body);
    BuildOperation(request->operation, *request->params, body);
    out = body;
    return true;
}

// Turns an HTTP answer into a status and keeps the parsed reply on the request. Anything but HTTP
// 200 with a JSON object gives 4. A null request is accepted: the reply is still judged, but
// nothing is stored or imported.
int32_t HandleReply(TavSvcsGroupRequest* request, int32_t httpStatus, const char* body, int32_t size)
{
    if (httpStatus != 200)
        return 4;
    TavJSON json;
    if (!body || size <= 0 || !json.Parse(body, static_cast<size_t>(size)) || !json.GetRoot() ||
        json.GetRoot()->type != kTavJSONObject)
        return 4;
    auto reply = std::make_unique<TavDictionary>(nullptr, kTavDictionaryObject);
    reply->LoadFromJSON(json, reply->GetRoot());
    const TavDictionaryEntry* codeEntry = TavDictionaryEntry::GetEntry(reply->GetRoot(), "responseCode", 1);
    // Stays 4 when "responseCode" is missing, is not a number, or is neither 0 nor between 401 and
    // 403.
    int32_t status = 4;
    if (codeEntry && (codeEntry->type == kTavDictionaryInt || codeEntry->type == kTavDictionaryFloat)) {
        int32_t code = 0;
        // Converting a float outside the int32_t range is undefined, so such values and non-finite
        // ones become -1, which counts as a failure. 401.0 becomes 401.
        if (codeEntry->type == kTavDictionaryFloat)
            code = std::isfinite(codeEntry->floatValue) && std::fabs(codeEntry->floatValue) < 2.1e9f
                       ? static_cast<int32_t>(codeEntry->floatValue)
                       : -1;
        else
            code = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(codeEntry->intValue)));
        if (code >= 401 && code <= 403) {
            status = 3;
        } else if (code == 0) {
            if (request && (request->operation == 12 || request->operation == 13))
                ImportMessages(*reply);
            const TavDictionaryEntry* polling =
                TavDictionaryEntry::GetEntry(reply->GetRoot(), "message_polling_interval", 1);
            // The server sets the pace of repeating requests and so overrides the interval given
            // to StartRequest; without this member the old interval stays.
            if (request && request->repeat && polling) {
                double milliseconds = 0.0;
                if (polling->type == kTavDictionaryString && polling->stringValue)
                    milliseconds = std::strtod(polling->stringValue->CStr(), nullptr);
                else if (polling->type == kTavDictionaryInt)
                    milliseconds = static_cast<double>(polling->intValue);
                else if (polling->type == kTavDictionaryFloat)
                    milliseconds = polling->floatValue;
                // The server sends milliseconds: "5000" becomes 5 s. Text that is not a number
                // reads as 0 and is raised to the minimum below.
                float seconds = static_cast<float>(milliseconds / 1000.0);
                // A zero, negative or unreadable interval would send the
                // request every frame.
                if (!std::isfinite(seconds) || seconds < kMinPollingSeconds)
                    seconds = kMinPollingSeconds;
                // At most one day, so that a huge value cannot silence the request for good.
                request->interval = std::min(seconds, 86400.0f);
            }
            status = 2;
        }
    }
    // Kept for refused and failed codes as well, so the requester can read the server's answer.
    if (request)
        request->reply = std::move(reply);
    return status;
}

TavSvcsGroupMessageList* GetFirstMessageList()
{
    return G().received.empty() ? nullptr : &G().received.front();
}

// Looks the list up by address, so a pointer that is no longer in the queue gives null instead of
// being followed.
TavSvcsGroupMessageList* GetNextMessageList(TavSvcsGroupMessageList* list)
{
    auto& received = G().received;
    for (auto it = received.begin(); it != received.end(); ++it)
        if (&*it == list)
            return ++it == received.end() ? nullptr : &*it;
    return nullptr;
}

// Frees the list with its messages and answers the one after it, so a caller can release while
// walking. A list that is not in the queue is ignored and gives null.
TavSvcsGroupMessageList* ReleaseMessageList(TavSvcsGroupMessageList* list)
{
    auto& received = G().received;
    for (auto it = received.begin(); it != received.end(); ++it)
        if (&*it == list) {
            it = received.erase(it);
            return it == received.end() ? nullptr : &*it;
        }
    return nullptr;
}

int32_t GetRequestState(const TavSvcsGroupRequest* request)
{
    return request ? request->state : 0;
}

float GetRequestInterval(const TavSvcsGroupRequest* request)
{
    return request ? request->interval : 0.0f;
}

// Tells only that Connect was called since the last Disconnect, not that the server has answered.
bool IsConnected()
{
    return G().connected;
}

// Requests that are taken but not started, and completed ones nobody has finished, do not count as
// free.
int32_t GetFreeCount()
{
    return static_cast<int32_t>(G().lists[kFreeList].size());
}

} // namespace TavSvcsGroupMessaging
