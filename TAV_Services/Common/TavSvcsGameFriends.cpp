/*
 * Keeps friend lists in step with a server, with a single HTTP request in flight at a time. Update
 * polls that request, hands its reply to HandleReply and, once nothing is awaited, sends the next
 * one due. Lists from the server, the saved file or ImportFriendsText all pass through
 * ImportArray, which takes an array whole or not at all, and changes are then queued as messages
 * for the game to read. The state sits in one static FriendsState. A request goes out only after
 * SetServerInfo has given a core id and Start a player with a profile id.
 */
#include "TavSvcsGameFriends.h"

#include "TavSvcsCommon.h"
#include "TavSvcsPlayerRecord.h"

#include "TavDictionary.h"
#include "TavHTTP.h"
#include "TavHTTPResponse.h"
#include "TavJSON.h"
#include "TavSHA1.h"
#include "TavTimer.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Indexed by friend state. States 2 and 3 share a name, since only the "target" member tells them
// apart.
constexpr const char* kStateNames[5] = {"Invalid", "Accepted", "Pending", "Pending", "Blocked"};
constexpr int32_t kMessageCount = 4;

using Lists = std::vector<TavSvcsFriend>[5];

struct FriendsState {
    TavStringT baseURL;
    TavStringT coreId;
    TavStringT servicesKey;
    TavStringT productName;
    TavStringT protocolVersion;
    TavStringT storageKey;
    TavStringT folder;
    TavStringT filePath;
    // Borrowed from Start; while it is null Update does nothing.
    const TavSvcsPlayerRecord* user = nullptr;
    // The profile the lists belong to; Update empties them when the player's id differs from it.
    int64_t lastProfileId = -1;
    // The profile the last request was posted for, so that HandleReply can discard a reply that
    // comes after a change of player.
    int64_t requestProfileId = -1;
    // Handle of the request in flight. Zero is a valid handle, so "none" is -1 and the tests are
    // for >= 0.
    int32_t http = -1;
    // A new request from Update or the game waits until this is 0 and http is negative.
    int32_t replyKind = 0;
    float countdown = TavSvcsGameFriends::kPeriodSeconds;
    // A due flag asks for one attempt and is cleared when that is made. A done flag ends its
    // lookup until the next Initialise.
    bool listDue = false;
    bool facebookDue = false;
    bool gameCenterDue = false;
    bool facebookDone = false;
    bool gameCenterDone = false;
    // One list per friend state; list 0 stays empty, because ImportArray refuses state 0.
    std::vector<TavSvcsFriend> current[5];
    // Profile ids waiting to be sent, by the state asked for.
    std::vector<int64_t> changes[5];
    std::vector<int64_t> unblocks;
    bool changed[5] = {};
    // Both records belong to the callers and are written to when a request ends, so they must live
    // until their state is no longer 1.
    TavSvcsFriendsRequest* changeRecord = nullptr;
    TavSvcsFriendsRequest* searchRecord = nullptr;
    // Storage for the messages. The queue below holds pointers into it in posting order, and a
    // slot is free when no queue entry points at it.
    TavSvcsFriendsMessage messages[kMessageCount];
    TavSvcsFriendsMessage* queue[kMessageCount] = {};
    int32_t queued = 0;
    TavSvcsFriendsSocialSource* social = nullptr;
    void (*reportHook)(int32_t, const char*, const char*) = nullptr;
};

FriendsState& F()
{
    static FriendsState s_state;
    return s_state;
}

void Report(const char* message, const char* detail)
{
    TavSvcsCommon::ReportError(0, "GameFriends", 0, message, detail);
    if (F().reportHook)
        F().reportHook(0, message, detail);
}

int64_t ProfileId()
{
    return F().user ? F().user->GetProfileId() : -1;
}

// Skips blanks, takes one sign and reads digits up to the first other character: " -12x" gives
// -12, and text without digits gives 0.
int64_t ParseDecimal(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Unsigned arithmetic makes a number that is too long wrap around, where signed overflow would
    // be undefined.
    uint64_t value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10u + static_cast<uint64_t>(*text++ - '0');
    return static_cast<int64_t>(negative ? 0u - value : value);
}

bool IsFree(const TavSvcsFriendsMessage* message)
{
    for (int32_t i = 0; i < F().queued; ++i)
        if (F().queue[i] == message)
            return false;
    return true;
}

// Gives null once all four messages are queued, and the callers then post nothing.
TavSvcsFriendsMessage* TakeMessage()
{
    for (TavSvcsFriendsMessage& message : F().messages)
        if (IsFree(&message) && F().queued < kMessageCount) {
            message = TavSvcsFriendsMessage();
            F().queue[F().queued++] = &message;
            return &message;
        }
    return nullptr;
}

void PostChanged()
{
    FriendsState& f = F();
    bool any = false;
    for (bool changed : f.changed)
        any = any || changed;
    if (!any)
        return;
    if (TavSvcsFriendsMessage* message = TakeMessage()) {
        message->type = 1;
        for (int32_t state = 0; state < 5; ++state)
            if (f.changed[state])
                message->changed[message->changedCount++] = state;
    }
    // Each set of changes is offered once: the flags go back to false whether or not a message was
    // free.
    for (bool& changed : f.changed)
        changed = false;
}

void PostNewRequest()
{
    if (TavSvcsFriendsMessage* message = TakeMessage())
        message->type = 2;
}

// Queued changes and unblocks go with the lists, as they were meant for the same player. No
// message is posted for the emptied lists.
void ClearLists()
{
    for (auto& list : F().current)
        list.clear();
    for (auto& list : F().changes)
        list.clear();
    F().unblocks.clear();
}

// The pointer comes by reference so that the stored field is cleared as well; after this nothing
// here refers to the caller's record.
void EndRecord(TavSvcsFriendsRequest*& record, int32_t state)
{
    if (record)
        record->state = state;
    record = nullptr;
}

// Ends only the record that the awaited reply belongs to; list and lookup replies have none.
void EndPending(int32_t state)
{
    FriendsState& f = F();
    if (f.replyKind == 2)
        EndRecord(f.changeRecord, state);
    else if (f.replyKind == 3)
        EndRecord(f.searchRecord, state);
    f.replyKind = 0;
}

// Imports a parsed "friends" array; commits only when every element is
// understood.
bool ImportArray(const TavJSONValue* array, bool* outNewRequest)
{
    FriendsState& f = F();
    // The edits are made on copies, so that returning false halfway leaves the current lists
    // untouched.
    std::vector<TavSvcsFriend> lists[5];
    for (int32_t s = 0; s < 5; ++s)
        lists[s] = f.current[s];
    bool changed[5] = {};
    // The array is a full list, not a set of changes: an entry still unseen after the loop is
    // dropped.
    for (auto& list : lists)
        for (TavSvcsFriend& entry : list)
            entry.seen = false;
    bool newRequest = false;
    size_t total = 0;
    for (const auto& list : lists)
        total += list.size();
    for (size_t e = 0; e < array->count; ++e) {
        const TavJSONValue* element = array->values[e];
        if (!element || element->type != kTavJSONObject)
            return false;
        TavStringT user, name, status, target;
        TavJSON::GetStringByName(element, &user, "user");
        TavJSON::GetStringByName(element, &name, "name");
        TavJSON::GetStringByName(element, &status, "status");
        TavJSON::GetStringByName(element, &target, "target");
        const int64_t id = ParseDecimal(user.CStr());
        // "Accepted" gives 1 whatever the target. "Pending" gives 2 for target "friend", 3 for
        // "client" and 0 for another target, and 0 refuses the whole array.
        int32_t state = 0;
        if (status == "Accepted")
            state = 1;
        else if (status == "Blocked")
            state = target == "friend" ? 4 : -1;
        else if (status == "BothBlocked")
            state = 4;
        else if (status == "Pending")
            state = target == "friend" ? 2 : target == "client" ? 3 : 0;
        // If this profile is in a list, its entry stays unseen and so is removed at the end.
        if (state == -1)
            continue; // a block by the other side: not listed
        if (state == 0)
            return false;
        bool found = false;
        // Each list is searched, since the profile may have changed state. If profile 12 is in
        // list 3 and the array says "Accepted", it moves to list 1 and both lists count as
        // changed.
        for (int32_t s = 1; s < 5 && !found; ++s) {
            for (size_t i = 0; i < lists[s].size(); ++i) {
                if (lists[s][i].profileId != id)
                    continue;
                found = true;
                // Marked before the copy below, so that a moved entry carries the mark along and
                // is not dropped later.
                lists[s][i].seen = true;
                if (s != state) {
                    TavSvcsFriend moved = lists[s][i];
                    // This ends the walk through the list, as the index no longer fits after an
                    // erase; the break below must stay.
                    lists[s].erase(lists[s].begin() + static_cast<ptrdiff_t>(i));
                    lists[state].push_back(moved);
                    changed[s] = changed[state] = true;
                }
                break;
            }
        }
        if (found)
            continue;
        // The limit counts the entries held before the import as well, even those about to be
        // dropped. One entry too many refuses the array.
        if (total >= static_cast<size_t>(TavSvcsGameFriends::kPoolSize))
            return false;
        TavSvcsFriend entry;
        entry.profileId = id;
        entry.name = name;
        entry.seen = true;
        lists[state].push_back(entry);
        ++total;
        changed[state] = true;
        // Only a profile that was in no list is a new request; one that moves into state 3 from
        // another list is not.
        if (state == 3)
            newRequest = true;
    }
    for (int32_t s = 0; s < 5; ++s) {
        const size_t before = lists[s].size();
        std::erase_if(lists[s], [](const TavSvcsFriend& entry) { return !entry.seen; });
        if (lists[s].size() != before)
            changed[s] = true;
        f.current[s] = std::move(lists[s]);
        // Combined with the old flag, so that a change not yet posted is not lost.
        f.changed[s] = f.changed[s] || changed[s];
    }
    *outNewRequest = newRequest;
    return true;
}

// Wraps the array in an object with a "friends" member, the shape that LoadFile and ListReply look
// for.
bool SaveFile()
{
    TavStringT list;
    TavSvcsGameFriends::WriteListText(list);
    TavStringT text;
    text.AppendCString("{\"friends\":");
    text.AppendString(list);
    text.AppendCString("}");
    return TavSvcsCommon::StorageDataSave(F().filePath.CStr(), text.CStr(), text.GetLength(), F().storageKey);
}

// A file that can't be loaded, parsed or imported leaves the lists as they are and posts nothing.
// A good one posts messages just as a server reply does.
void LoadFile()
{
    void* data = nullptr;
    uint32_t size = 0;
    if (TavSvcsCommon::StorageDataLoad(F().filePath.CStr(), &data, &size, F().storageKey)) {
        TavJSON json;
        const TavJSONValue* array = nullptr;
        bool newRequest = false;
        if (json.Parse(static_cast<const char*>(data), size) &&
            TavJSON::GetArrayByName(json.GetRoot(), &array, "friends") && ImportArray(array, &newRequest)) {
            PostChanged();
            if (newRequest)
                PostNewRequest();
        }
    }
    // Called after a failed load too, which is why the pointer starts out as null.
    TavSvcsCommon::StorageDataFree(data);
}

void SetFolder(const char* baseFolder)
{
    F().folder.Printf("%s/Friends", baseFolder ? baseFolder : "");
    TavSvcsCommon::CreatePrivateFolder(F().folder.CStr());
    // The file's name keeps its doubled separator: earlier files are there.
    F().filePath.Printf("%s/%s.sav", F().folder.CStr(), "/Friends");
}

void AppendElement(TavStringT& out, const std::vector<std::pair<const char*, TavStringT>>& members)
{
    out.AppendByte('{');
    for (size_t i = 0; i < members.size(); ++i) {
        out.AppendByte('"');
        out.AppendCString(members[i].first);
        out.AppendCString("\": ");
        TavJSON::AppendEscaped(&out, members[i].second.CStr(), members[i].second.GetLength());
        if (i + 1 < members.size())
            out.AppendByte(',');
    }
    out.AppendCString(" }");
}

TavStringT IdText(int64_t id)
{
    // The longest 64-bit value takes 20 characters with its sign, plus the terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, id);
    return TavStringT(text);
}

TavStringT Encoded(const TavStringT& text)
{
    TavStringT out;
    TavStringT::URLEncode(text, out);
    return out;
}

// Appends the fields shared by all requests; the caller adds its own after them. Without a core id
// it returns false before anything is appended.
bool BuildCommon(TavStringT& out)
{
    FriendsState& f = F();
    if (f.coreId.IsEmpty())
        return false;
    TavStringT appVersion;
    TavSvcsCommon::GetProductVersion(appVersion);
    TavStringT hash;
    TavSvcsCommon::ComputeSecurityHash(f.coreId, f.productName, f.servicesKey, hash);
    TavStringT offset;
    TavSvcsCommon::FormatUtcOffset(TavSvcsCommon::GetUtcOffsetHours(), offset);
    char utc[32];
    std::snprintf(utc, sizeof utc, "%" PRId64, TavSvcsCommon::GetTime(TavSvcsCommon::kTimeDevice));
    out.AppendCString("qmCoreId=");
    out.AppendString(Encoded(f.coreId));
    out.AppendCString("&protocolVersion=");
    out.AppendString(Encoded(f.protocolVersion));
    out.AppendCString("&productVersion=");
    out.AppendString(Encoded(appVersion));
    out.AppendCString("&securityHash=");
    out.AppendString(hash);
    out.AppendCString("&clientUtc=");
    out.AppendCString(utc);
    out.AppendCString("&utcOffset=");
    // Encoded: a raw '+' reads as a blank in a form.
    out.AppendString(Encoded(offset));
    out.AppendCString("&profileId=");
    out.AppendString(IdText(ProfileId()));
    return true;
}

bool SocialIds(bool facebook, TavStringT& out)
{
    FriendsState& f = F();
    if (!f.social)
        return false;
    TavDictionary ids(nullptr, kTavDictionaryObject);
    const int32_t result = facebook ? f.social->GetFacebookIds(ids) : f.social->GetGameCenterIds(ids);
    const TavDictionaryEntry* array = TavDictionaryEntry::GetEntry(ids.GetRoot(), "socialIDs", 1);
    // An empty array counts as a failure too, so that Update ends the lookup instead of posting a
    // question about nobody.
    if (result != 1 || !array || array->type != kTavDictionaryArray || array->children.GetCount() == 0)
        return false;
    TavStringT text;
    ids.WriteToString(&text, array, 1);
    const char* written = text.CStr();
    // Cuts off any text written before the array, since the form field is to start at the bracket.
    const char* bracket = std::strchr(written, '[');
    out.AssignCString(bracket ? bracket : written);
    return true;
}

// Kinds: 0 change, 1 removal, 2 list, 3 Facebook users, 4 Game Center users,
// 5 search. 1 when posted.
int32_t SendRequest(int32_t kind, const TavStringT& text)
{
    FriendsState& f = F();
    // A second post would overwrite the handle of the first, which could then be neither polled
    // nor released.
    if (ProfileId() == -1 || f.http >= 0)
        return 0;
    TavStringT body;
    if (!BuildCommon(body)) {
        f.replyKind = 0;
        return 0;
    }
    static const char* const kEndpoints[6] = {"friends_update.php", "friends_remove.php", "friends_get.php",
                                               "facebook_users.php", "gamecenter_users.php", "user_find.php"};
    // Indexed by request kind, like the endpoints. Change (0) and removal (1) both await reply 2
    // and so share changeRecord, while a search (5) awaits reply 3.
    static const int32_t kReplies[6] = {2, 2, 1, 4, 5, 3};
    switch (kind) {
    case 0: body.AppendCString("&friendsData="); body.AppendString(Encoded(text)); break;
    case 1: body.AppendCString("&friendIds="); body.AppendString(Encoded(text)); break;
    case 3: body.AppendCString("&facebookIdents="); body.AppendString(Encoded(text)); break;
    case 4: body.AppendCString("&gamecenterIds="); body.AppendString(Encoded(text)); break;
    case 5: {
        // The typed name is escaped for the JSON and the form both.
        TavStringT term("{\"username\" : ");
        TavJSON::AppendEscaped(&term, text.CStr(), text.GetLength());
        term.AppendByte('}');
        body.AppendCString("&idOnly=1&searchTerm=");
        body.AppendString(Encoded(term));
        break;
    }
    // The list request (2) needs no field beyond the common ones.
    default: break;
    }
    TavStringT url;
    url.Printf("%s/%s", f.baseURL.CStr(), kEndpoints[kind]);
    f.http = TavHTTP::PostAsync(url.CStr(), body.CStr(), static_cast<int32_t>(body.GetLength()), nullptr, 0);
    // The awaited kind and its profile are stored only after a successful post, so a failed one
    // leaves nothing to wait for.
    if (f.http < 0)
        return 0;
    f.replyKind = kReplies[kind];
    f.requestProfileId = ProfileId();
    return 1;
}

// Puts the queued changes in state order, then the unblocks, into one JSON array, so the order of
// the queue calls across states is not kept. With nothing queued it still posts an empty array.
int32_t SendChangeRequest()
{
    FriendsState& f = F();
    TavStringT text;
    text.AppendByte('[');
    bool first = true;
    auto element = [&](int64_t id, const char* status) {
        if (!first)
            text.AppendByte(',');
        first = false;
        AppendElement(text, {{"user", IdText(id)}, {"status", TavStringT(status)}});
    };
    for (int32_t s = 0; s < 5; ++s)
        for (int64_t id : f.changes[s])
            element(id, kStateNames[s]);
    for (int64_t id : f.unblocks)
        element(id, "unblock");
    text.AppendCString(" ]");
    const int32_t sent = SendRequest(0, text);
    // The queues are emptied only once the request is posted; otherwise the next call sends the
    // same changes again.
    if (sent) {
        for (auto& list : f.changes)
            list.clear();
        f.unblocks.clear();
    }
    return sent;
}

bool InAnyList(int64_t id)
{
    for (int32_t s = 1; s < 5; ++s)
        for (const TavSvcsFriend& entry : F().current[s])
            if (entry.profileId == id)
                return true;
    return false;
}

// Changes and removals come through here as well as list requests, so their replies must carry the
// full "friends" array too.
bool ListReply(const TavJSONValue* root)
{
    const TavJSONValue* array = nullptr;
    if (!TavJSON::GetArrayByName(root, &array, "friends")) {
        Report("Unexpected server response", "ProcessUpdatedListResponse: Invalid JSON node");
        return false;
    }
    bool newRequest = false;
    if (!ImportArray(array, &newRequest))
        return false;
    SaveFile();
    PostChanged();
    if (newRequest)
        PostNewRequest();
    return true;
}

// Queues the profiles found that are in no list yet as state 2, "Pending". If the reply names 12
// and 15 and 12 is already accepted, only 15 is queued.
void LookupReply(const TavJSONValue* root, bool facebook)
{
    FriendsState& f = F();
    const TavJSONValue* array = nullptr;
    // Returning here leaves the done flag unset, so the lookup is tried again when it next falls
    // due.
    if (!TavJSON::GetArrayByName(root, &array, "profiles")) {
        Report("Unexpected server response", facebook ? "ProcessFacebookUserResponse: Invalid JSON node"
                                                      : "ProcessGamecenterUserResponse: Invalid JSON node");
        return;
    }
    bool added = false;
    for (size_t e = 0; e < array->count; ++e) {
        TavStringT user;
        if (!TavJSON::GetStringByName(array->values[e], &user, "user"))
            continue;
        const int64_t id = ParseDecimal(user.CStr());
        if (!InAnyList(id)) {
            f.changes[2].push_back(id);
            added = true;
        }
    }
    (facebook ? f.facebookDone : f.gameCenterDone) = true;
    // This also takes along changes the game has queued but not sent. The post can go out because
    // Update gave up the old handle before handling the reply.
    if (added)
        SendChangeRequest();
}

} // namespace

namespace TavSvcsGameFriends {

int32_t Initialise(const char* servicesKey, const char* productName, const char* protocolVersion,
                   const char* baseFolder, const char* storageKey)
{
    FriendsState& f = F();
    f.servicesKey.AssignCString(servicesKey ? servicesKey : "");
    f.productName.AssignCString(productName ? productName : "");
    f.protocolVersion.AssignCString(protocolVersion ? protocolVersion : "1");
    f.storageKey.AssignCString(storageKey ? storageKey : "");
    SetFolder(baseFolder);
    f.queued = 0;
    ClearLists();
    f.listDue = f.facebookDue = f.gameCenterDue = false;
    f.facebookDone = f.gameCenterDone = false;
    f.http = -1;
    f.replyKind = 0;
    f.countdown = kPeriodSeconds;
    f.lastProfileId = -1;
    f.requestProfileId = -1;
    // Comes last: it needs the path and storage key set above, and emptying the queue after it
    // would lose the messages it posts.
    LoadFile();
    return 1;
}

// The new folder's file is not read here. The lists stay empty until the server answers the list
// request made due below.
int32_t Reset(const char* baseFolder)
{
    FriendsState& f = F();
    SetFolder(baseFolder);
    if (f.http >= 0)
        TavHTTP::ReleaseRequest(f.http);
    f.http = -1;
    // Depends on replyKind to pick the record, and sets it to 0 so that Update can send again.
    EndPending(3);
    ClearLists();
    f.listDue = f.facebookDue = f.gameCenterDue = true;
    return 1;
}

void Deinitialise()
{
    FriendsState& f = F();
    if (f.http >= 0)
        TavHTTP::ReleaseRequest(f.http);
    f.http = -1;
    EndRecord(f.changeRecord, 3);
    EndRecord(f.searchRecord, 3);
    f.replyKind = 0;
    f.queued = 0;
    ClearLists();
    f.user = nullptr;
}

void SetServerInfo(const char* baseURL, const char* coreId)
{
    F().baseURL.AssignCString(baseURL ? baseURL : "");
    F().coreId.AssignCString(coreId ? coreId : "");
    // The Game Center lookup is not made due here; it waits for the period to run out or for
    // Reset.
    F().listDue = F().facebookDue = true;
}

void ClearServerInfo()
{
    F().baseURL.Clear();
    F().coreId.Clear();
    F().listDue = F().facebookDue = false;
}

void Start(const TavSvcsPlayerRecord* user)
{
    F().user = user;
    F().replyKind = 0;
    F().listDue = F().facebookDue = true;
}

void Stop()
{
    FriendsState& f = F();
    if (f.http >= 0)
        TavHTTP::ReleaseRequest(f.http);
    f.http = -1;
    f.user = nullptr;
    f.requestProfileId = -1;
    // Both records are ended whatever reply was awaited; a null one is skipped.
    EndRecord(f.changeRecord, 3);
    EndRecord(f.searchRecord, 3);
    ClearLists();
    f.replyKind = 0;
}

void Update(float frameSeconds)
{
    FriendsState& f = F();
    if (!f.user)
        return;
    if (frameSeconds < 0.0f)
        frameSeconds = TavTimer::GetFrameTime();
    // Polled before the profile check, so that a reply arriving after the player has gone is still
    // taken in; HandleReply then cancels it.
    if (f.http >= 0) {
        TavHTTPResponse response;
        const int32_t polled = TavHTTP::GetResponse(f.http, response);
        if (polled != TavHTTP::kResponsePending) {
            // Must be cleared before the reply is handled: a lookup reply may post a change
            // request, which needs a free handle and stores its own.
            f.http = -1;
            // A request that failed is passed on as status -1, which ends its record as failed
            // like any status other than 200.
            if (polled == TavHTTP::kResponseDone)
                HandleReply(f.replyKind, response.GetStatusCode(), response.GetData(), response.GetSize());
            else
                HandleReply(f.replyKind, -1, nullptr, 0);
        }
    }
    const int64_t id = ProfileId();
    if (id == -1)
        return;
    // The first id after Initialise differs from -1 and so counts as a new player too: lists read
    // from the file and changes queued before this point are emptied.
    if (id != f.lastProfileId) {
        ClearLists();
        f.lastProfileId = id;
    }
    f.countdown -= frameSeconds;
    // The period starts again in full and any overshoot is dropped: with 0.05 s left, a frame of
    // 0.1 s sets it back to 20 s. Flags set while a request is busy stay set, so the work is only
    // delayed.
    if (f.countdown <= 0.0f) {
        f.countdown = kPeriodSeconds;
        f.listDue = f.facebookDue = f.gameCenterDue = true;
    }
    if (f.replyKind != 0 || f.http >= 0)
        return;
    // Sends at most one request per call. With all three due, the list goes first and the lookups
    // follow in later calls, each after the previous reply.
    if (f.listDue) {
        // Cleared before the attempt, so a request that can't be posted is not retried each frame
        // but waits to be made due again.
        f.listDue = false;
        SendRequest(2, TavStringT());
    } else if (!f.facebookDone && f.facebookDue) {
        f.facebookDue = false;
        TavStringT ids;
        // With no ids to ask about, the lookup counts as done and is not repeated. A failed post
        // leaves it open for the next period.
        if (SocialIds(true, ids))
            SendRequest(3, ids);
        else
            f.facebookDone = true;
    } else if (!f.gameCenterDone && f.gameCenterDue) {
        f.gameCenterDue = false;
        TavStringT ids;
        if (SocialIds(false, ids))
            SendRequest(4, ids);
        else
            f.gameCenterDone = true;
    }
}

void SetSocialSource(TavSvcsFriendsSocialSource* source)
{
    F().social = source;
}

bool QueueChange(int64_t profileId, int32_t state)
{
    // The state is used as an index, and 0 is refused because it names no relation that could be
    // asked for.
    if (state < 1 || state > 4 || profileId < 0)
        return false;
    // Duplicates are not filtered: a profile queued twice is sent twice.
    F().changes[state].push_back(profileId);
    return true;
}

bool QueueUnblock(int64_t profileId)
{
    if (profileId < 0)
        return false;
    F().unblocks.push_back(profileId);
    return true;
}

int32_t SendChanges(TavSvcsFriendsRequest* record)
{
    FriendsState& f = F();
    if (f.replyKind != 0 || f.http >= 0)
        return 0;
    // The record is taken over only after the post, so when 0 is returned the caller's record is
    // unchanged.
    if (!SendChangeRequest())
        return 0;
    f.changeRecord = record;
    if (record)
        record->state = 1;
    return 1;
}

int32_t RemoveFriends(const std::vector<int64_t>& ids, TavSvcsFriendsRequest* record)
{
    FriendsState& f = F();
    if (f.replyKind != 0 || f.http >= 0 || ids.empty())
        return 0;
    TavStringT text;
    // Builds a plain comma-separated list without brackets: ids 12 and 15 become "12,15".
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            text.AppendByte(',');
        text.AppendString(IdText(ids[i]));
    }
    if (!SendRequest(1, text))
        return 0;
    // Shares the field with SendChanges; the busy test above ensures that no other change or
    // removal is waiting on it.
    f.changeRecord = record;
    if (record)
        record->state = 1;
    return 1;
}

int32_t Search(const char* name, TavSvcsFriendsRequest* record)
{
    FriendsState& f = F();
    if (f.replyKind != 0 || f.http >= 0 || !name)
        return 0;
    if (!SendRequest(5, TavStringT(name)))
        return 0;
    f.searchRecord = record;
    if (record)
        record->state = 1;
    return 1;
}

TavSvcsFriendsMessage* GetFirstMessage()
{
    return F().queued > 0 ? F().queue[0] : nullptr;
}

// Gives null for the last message and for one that is not in the queue.
TavSvcsFriendsMessage* GetNextMessage(TavSvcsFriendsMessage* message)
{
    for (int32_t i = 0; i + 1 < F().queued; ++i)
        if (F().queue[i] == message)
            return F().queue[i + 1];
    return nullptr;
}

// Takes the message out, frees its slot and returns the one that moved up into its place. With A,
// B, C queued, processing B returns C and leaves A, C. A loop must go on with the returned
// pointer, as the processed message has been reset.
TavSvcsFriendsMessage* ProcessMessage(TavSvcsFriendsMessage* message)
{
    FriendsState& f = F();
    for (int32_t i = 0; i < f.queued; ++i) {
        if (f.queue[i] != message)
            continue;
        for (int32_t j = i; j + 1 < f.queued; ++j)
            f.queue[j] = f.queue[j + 1];
        --f.queued;
        *message = TavSvcsFriendsMessage();
        return i < f.queued ? f.queue[i] : nullptr;
    }
    return nullptr;
}

const std::vector<TavSvcsFriend>& GetList(int32_t state)
{
    // Static, so that the reference returned for a state out of range stays valid.
    static const std::vector<TavSvcsFriend> s_none;
    return state >= 0 && state < 5 ? F().current[state] : s_none;
}

const char* GetFilePath()
{
    return F().filePath.CStr();
}

int32_t GetReplyKind()
{
    return F().replyKind;
}

// The text reads back through ImportArray into the same states: an entry of state 3 is written as
// "Pending" with target "client", which maps to 3 again.
void WriteListText(TavStringT& out)
{
    out.Clear();
    out.AppendByte('[');
    bool first = true;
    for (int32_t s = 1; s < 5; ++s) {
        // Blocked entries carry the target their reader keeps.
        const char* target = s == 3 ? "client" : "friend";
        for (const TavSvcsFriend& entry : F().current[s]) {
            if (!first)
                out.AppendByte(',');
            first = false;
            AppendElement(out, {{"user", IdText(entry.profileId)},
                                {"name", entry.name},
                                {"status", TavStringT(kStateNames[s])},
                                {"target", TavStringT(target)}});
        }
    }
    out.AppendCString(" ]");
}

// Expects the bare array as the root, unlike the file and the server replies, which wrap it in an
// object. The result is not saved to the file.
bool ImportFriendsText(const char* text, int32_t size)
{
    TavJSON json;
    if (!text || size <= 0 || !json.Parse(text, static_cast<size_t>(size)) || !json.GetRoot() ||
        json.GetRoot()->type != kTavJSONArray)
        return false;
    bool newRequest = false;
    if (!ImportArray(json.GetRoot(), &newRequest))
        return false;
    PostChanged();
    if (newRequest)
        PostNewRequest();
    return true;
}

void HandleReply(int32_t kind, int32_t httpStatus, const char* body, int32_t size)
{
    FriendsState& f = F();
    // Taken from the argument, so that EndPending and the switch below also work for a caller
    // other than Update.
    f.replyKind = kind;
    // If the request went out for profile 7 and the player is now 9, the reply is dropped and its
    // record cancelled, so that 7's friends don't end up in 9's lists.
    if (ProfileId() != f.requestProfileId) {
        EndPending(3);
        return;
    }
    if (httpStatus != 200) {
        EndPending(2);
        return;
    }
    TavJSON json;
    if (!body || size <= 0 || !json.Parse(body, static_cast<size_t>(size)) || !json.GetRoot() ||
        json.GetRoot()->type != kTavJSONObject) {
        Report("Unexpected server response", "Invalid JSON");
        EndPending(2);
        return;
    }
    const TavJSONValue* root = json.GetRoot();
    int32_t code = -1;
    const TavJSONValue* codeValue = nullptr;
    static const char* const kCodePath[] = {"responseCode", nullptr};
    codeValue = TavJSON::Find(root, kCodePath);
    // An HTTP status of 200 is not enough: the body must also hold a numeric "responseCode" of 0,
    // or the request counts as failed.
    if (!codeValue || codeValue->type != kTavJSONNumber || !TavJSON::GetInt(codeValue, &code, nullptr) || code != 0) {
        EndPending(2);
        return;
    }
    switch (f.replyKind) {
    case 1: ListReply(root); break;
    // The record is done only if the returned list was imported; a refused list marks it failed.
    case 2: EndRecord(f.changeRecord, ListReply(root) ? 4 : 2); break;
    case 3: {
        const TavJSONValue* users = nullptr;
        if (!TavJSON::GetArrayByName(root, &users, "users")) {
            Report("Unexpected server response", "ProcessSearchResponse: Invalid JSON node");
            EndRecord(f.searchRecord, 2);
            break;
        }
        std::vector<int64_t> ids;
        for (size_t e = 0; e < users->count; ++e) {
            TavStringT id;
            if (TavJSON::ValueGetString(users->values[e], &id))
                ids.push_back(ParseDecimal(id.CStr()));
        }
        // The ids must be stored before EndRecord, which sets the final state and forgets the
        // record.
        if (f.searchRecord)
            f.searchRecord->ids = ids;
        EndRecord(f.searchRecord, 4);
        break;
    }
    case 4: LookupReply(root, true); break;
    case 5: LookupReply(root, false); break;
    default: break;
    }
    // A lookup may have sent its change request already.
    if (f.http < 0)
        f.replyKind = 0;
}

void SetReportHook(void (*hook)(int32_t severity, const char* message, const char* detail))
{
    F().reportHook = hook;
}

} // namespace TavSvcsGameFriends
