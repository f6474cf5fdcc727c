/*
 * Carries access, lookup, follow and tweet sheet requests from polled records to a Twitter client
 * and writes the answers back. One shared state holds the account, the chosen client and a slot
 * with a ticket for each kind of request. A request takes its slot, marks the record pending and
 * hands the client a callback that knows only the ticket. When the answer comes, the ticket
 * decides whether the record may still be written. Lookup and follow need an account, which an
 * access request or the foreground event must have stored first.
 */
#include "TwitterBridge.h"

#include "MainQueue.h"
#include "SocialSettings.h"
#include "TavAppCallback.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TwitterClient.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace social = platform::social;

namespace {

enum Slot { kAccess, kLookup, kFollow, kSheet, kSlotCount };

// "given" is borrowed and "owned" holds the sandbox client; "client" points at whichever Client()
// picked and is null until then.
struct BridgeState {
    bool initialised = false;
    bool hasAccount = false;
    social::TwitterClient* given = nullptr;
    std::unique_ptr<social::TwitterClient> owned;
    social::TwitterClient* client = nullptr;
    social::TwitterAccount account;
    TwitterBridgeRequest* slots[kSlotCount] = {};
    // Bumped whenever a slot is filled, so a late answer for a record that
    // was forgotten writes nothing.
    uint32_t tickets[kSlotCount] = {};
};

BridgeState g_twitter;

// Copies by length, so a null character inside the text does not cut it short.
std::string Text(const TavStringT& text)
{
    return std::string(text.CStr(), text.GetLength());
}

social::TwitterClient* Client()
{
    // The choice is made on first use and kept until TwitterBridgeSetClient or
    // TwitterBridgeShutdown clears it.
    if (g_twitter.client)
        return g_twitter.client;
    if (g_twitter.given) {
        g_twitter.client = g_twitter.given;
    } else {
        g_twitter.owned = social::CreateSandboxTwitterClient();
        g_twitter.client = g_twitter.owned.get();
    }
    return g_twitter.client;
}

// Fills the slot; answers the ticket the completion must present.
uint32_t Take(Slot slot, TwitterBridgeRequest& request)
{
    // Overwrites whatever is in the slot; callers check first that it is empty.
    g_twitter.slots[slot] = &request;
    return ++g_twitter.tickets[slot];
}

// The record still waiting under this ticket, or null; the slot is freed.
TwitterBridgeRequest* Finish(Slot slot, uint32_t ticket)
{
    // A stale answer must leave the slot alone, since a newer record may be in it. Say a record
    // with ticket 1 is destroyed, which makes the ticket 2, and the next request takes 3: the late
    // answer for 1 matches nothing.
    if (g_twitter.tickets[slot] != ticket)
        return nullptr;
    TwitterBridgeRequest* request = g_twitter.slots[slot];
    g_twitter.slots[slot] = nullptr;
    return request;
}

void TakeAccounts(bool granted, const std::vector<social::TwitterAccount>& accounts)
{
    // The first account is used. A refusal or an empty list leaves the account found earlier in
    // place.
    if (granted && !accounts.empty()) {
        g_twitter.account = accounts.front();
        g_twitter.hasAccount = true;
    }
}

std::string ApiURL(const char* path)
{
    std::string base = social::GetSettings().twitterURL;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + path;
}

} // namespace

TwitterBridgeRequest::~TwitterBridgeRequest()
{
    for (TwitterBridgeRequest*& slot : g_twitter.slots)
        if (slot == this) {
            // Clearing the slot lets the next request of this kind start. Raising the ticket makes
            // the pending answer miss, so it cannot write to a destroyed record.
            slot = nullptr;
            ++g_twitter.tickets[&slot - g_twitter.slots];
        }
}

void TwitterBridgeSetClient(platform::social::TwitterClient* client)
{
    g_twitter.given = client;
    // The cached pointer may refer to the owned client, so it is cleared before that client is
    // destroyed. The next Client() call chooses afresh.
    g_twitter.client = nullptr;
    g_twitter.owned.reset();
}

void TwitterBridgeInit()
{
    g_twitter.hasAccount = false;
    g_twitter.account = social::TwitterAccount();
    // Removing first keeps one registration when Init runs twice.
    TavAppCallback::Remove(kTavAppEventEnteringForeground, TwitterOnEnterForeground);
    TavAppCallback::Add(kTavAppEventEnteringForeground, TwitterOnEnterForeground, 2);
    g_twitter.initialised = true;
}

void TwitterBridgeShutdown()
{
    TavAppCallback::Remove(kTavAppEventEnteringForeground, TwitterOnEnterForeground);
    g_twitter.account = social::TwitterAccount();
    g_twitter.initialised = false;
    // Forgets each waiting record without touching its state and raises every ticket, so answers
    // that arrive later find nothing to write. A client set by the caller stays set for the next
    // Init.
    for (int32_t i = 0; i < kSlotCount; ++i) {
        g_twitter.slots[i] = nullptr;
        ++g_twitter.tickets[i];
    }
    g_twitter.client = nullptr;
    g_twitter.owned.reset();
}

bool TwitterBridgeIsAvailable()
{
    return g_twitter.given || !social::GetSettings().twitterURL.empty();
}

bool TwitterBridgeHasAccount()
{
    return g_twitter.hasAccount;
}

void TwitterOnEnterForeground(int32_t, const TavAppCallbackData*)
{
    if (!g_twitter.initialised)
        return;
    // Uses neither slot nor ticket, so this refresh can overlap a TwitterRequestAccess; no record
    // waits for it.
    Client()->RequestAccess(TakeAccounts);
}

int32_t TwitterRequestAccess(TwitterBridgeRequest& request)
{
    if (g_twitter.slots[kAccess])
        return 0;
    const uint32_t ticket = Take(kAccess, request);
    // Set before the client is called: a client that answers inside the call would otherwise have
    // its final state overwritten with pending.
    request.state = TwitterBridgeRequest::kPending;
    Client()->RequestAccess([ticket](bool granted, const std::vector<social::TwitterAccount>& accounts) {
        const bool found = granted && !accounts.empty();
        // The account is stored even if the record has gone, and before the state changes, so a
        // caller that sees kDone also finds TwitterBridgeHasAccount true.
        TakeAccounts(granted, accounts);
        if (TwitterBridgeRequest* waiting = Finish(kAccess, ticket))
            waiting->state = found ? TwitterBridgeRequest::kDone : TwitterBridgeRequest::kFailed;
    });
    return 1;
}

int32_t TwitterLookupFollowing(TwitterBridgeRequest& request, const TavStringT& screenName)
{
    // Refused without an account, because the request is made in that account's name.
    if (g_twitter.slots[kLookup] || !g_twitter.hasAccount)
        return 0;
    const uint32_t ticket = Take(kLookup, request);
    request.state = TwitterBridgeRequest::kPending;
    Client()->PerformRequest("GET", ApiURL("/1.1/friendships/lookup.json"), {{"screen_name", Text(screenName)}},
                             g_twitter.account, [ticket](bool answered, int status, const std::string& body) {
                                 // Frees the slot before the reply is judged, so a failed lookup
                                 // can be repeated at once.
                                 TwitterBridgeRequest* waiting = Finish(kLookup, ticket);
                                 if (!waiting)
                                     return;
                                 // Only a 200 answer holding a lookup list is an
                                 // answer; anything else is asked again later.
                                 const int32_t following =
                                     answered && status == 200 ? TwitterParseFollowing(body.data(), body.size()) : -1;
                                 if (following < 0) {
                                     waiting->state = TwitterBridgeRequest::kFailed;
                                     return;
                                 }
                                 // Written only on success; after a failure the record keeps its
                                 // earlier result, so the state has to be read first.
                                 waiting->result = static_cast<uint8_t>(following);
                                 waiting->state = TwitterBridgeRequest::kDone;
                             });
    return 1;
}

int32_t TwitterFollow(TwitterBridgeRequest& request, const TavStringT& screenName)
{
    if (!g_twitter.hasAccount || g_twitter.slots[kFollow])
        return 0;
    const uint32_t ticket = Take(kFollow, request);
    request.state = TwitterBridgeRequest::kPending;
    Client()->PerformRequest("POST", ApiURL("/1.1/friendships/create.json"),
                             {{"screen_name", Text(screenName)}, {"follow", "true"}}, g_twitter.account,
                             [ticket](bool answered, int status, const std::string&) {
                                 // The reply body is ignored and only status 200 counts, so a 403
                                 // ends failed.
                                 if (TwitterBridgeRequest* waiting = Finish(kFollow, ticket))
                                     waiting->state = answered && status == 200 ? TwitterBridgeRequest::kDone
                                                                                : TwitterBridgeRequest::kFailed;
                             });
    return 1;
}

int32_t TwitterShowTweetSheet(TwitterBridgeRequest& request, const TavStringT& text, const TavStringT& link,
                              const TavStringT* imagePath)
{
    // Needs no stored account; the client itself says whether a tweet can be sent.
    if (g_twitter.slots[kSheet] || !Client()->CanSendTweet())
        return 0;
    const uint32_t ticket = Take(kSheet, request);
    request.state = TwitterBridgeRequest::kPending;
    // The link travels in the text, after one blank (there even when the
    // link is empty).
    const std::string initial = Text(text) + " " + Text(link);
    std::string image;
    if (imagePath && !imagePath->IsEmpty()) {
        char resolved[1024];
        // A path that does not resolve leaves the image empty, and the sheet is shown without a
        // picture.
        if (TavFile::ResolvePath(resolved, sizeof(resolved), imagePath->CStr()))
            image = resolved;
    }
    Client()->PresentTweetSheet(initial, image, [ticket](int result) {
        // The same ticket test as in Finish, but here the slot is freed after the state has been
        // written.
        TwitterBridgeRequest* waiting = g_twitter.slots[kSheet];
        if (g_twitter.tickets[kSheet] != ticket || !waiting)
            return;
        if (result == 0)
            waiting->state = TwitterBridgeRequest::kCancelled;
        else if (result == 1)
            waiting->state = TwitterBridgeRequest::kDone;
        g_twitter.slots[kSheet] = nullptr;
    });
    return 1;
}

int32_t TwitterParseFollowing(const char* text, size_t length)
{
    TavJSON json;
    if (!text || length == 0 || !json.Parse(text, length))
        return -1;
    const TavJSONValue* root = json.GetRoot();
    if (!root || root->type != kTavJSONArray)
        return -1;
    // An empty list is a valid reply and means not following, unlike the -1 for text that is no
    // array.
    if (root->count == 0 || root->values[0]->type != kTavJSONObject)
        return 0;
    const TavJSONValue* first = root->values[0];
    // Goes on past a "connections" value that is not an array, so a repeated key gets its turn.
    // Only the first element of the root is read:
    // [{"connections":"following"},{"connections":["following"]}] gives 0.
    for (size_t i = 0; i < first->count; ++i) {
        if (std::strcmp(first->keys[i], "connections") != 0)
            continue;
        const TavJSONValue* connections = first->values[i];
        if (connections->type != kTavJSONArray)
            continue;
        for (size_t c = 0; c < connections->count; ++c) {
            const TavJSONValue* value = connections->values[c];
            // The type is checked first, as the string is meaningful only for string values.
            if (value->type == kTavJSONString && std::strcmp(value->string, "following") == 0)
                return 1;
        }
    }
    return 0;
}
