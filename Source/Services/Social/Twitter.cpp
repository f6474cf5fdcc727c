/*
 * Runs Twitter work as a queue of requests, one at a time, over a bridge that finishes them
 * asynchronously. Everything is driven by Update: it queues the follow lookups that are due,
 * handles the current request once it is no longer pending, and then starts the next. Outcomes
 * reach the game through the connected hooks, the social record, popups and broadcast events.
 * Connect must come before any call that needs those hooks, and Initialise loads the post data
 * that tweets take their texts from. Requests and accounts live in one shared module record, and
 * requests refer to accounts by index, so the two are cleared together when the list changes.
 */
#include "Twitter.h"

#include "GameEvents.h"
#include "SocialData.h"
#include "SocialHooks.h"
#include "SocialNetworkingManager.h"
#include "TavAssert.h"
#include "TavDictionary.h"
#include "TavStringHashMap.h"
#include "TavTranslator.h"
#include "TwitterBridge.h"
#include "internal/SocialJson.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t kLookupPeriod = 600;
// At time 0 this gives 0 - (-600) = 600, which already meets the period, so a new account is
// looked up by the first Update.
constexpr int64_t kLookupDueAtOnce = -600;
constexpr int64_t kFailedLookupAdvance = 480;
constexpr const char* kPostDataFile = "Media/Social/twitterPostData.json";

// The bridge keeps using the embedded record while an operation is pending, so a request must
// neither move nor be destroyed then. That is why requests are held by unique_ptr and passed
// around without copying.
struct TwitterRequest {
    int32_t kind = 0;
    int32_t value = 0;
    TwitterBridgeRequest bridge;
    int32_t accountIndex = -1;
    TavStringT text;
    TavStringT link;
    TavStringT imagePath;
};

struct Account {
    TavStringT name;
    // The time the last lookup was queued, not the time it was answered.
    int64_t lookupTime = kLookupDueAtOnce;
    uint8_t followed = 0;
};

struct Module {
    // 0 before Initialise and after Deinitialise, 2 when ready, 3 while a tweet sheet is up.
    int32_t state = 0;
    std::unique_ptr<TavDictionary> postData;
    std::vector<Account> accounts;
    std::vector<std::unique_ptr<TwitterRequest>> queue;
    std::unique_ptr<TwitterRequest> current;
    // Dropped while their bridge operation was pending: kept until the
    // bridge has finished with them, never handled.
    std::vector<std::unique_ptr<TwitterRequest>> retired;
    TavTwitterEngine engine;
    TwitterEngine* given = nullptr;
    // The game the service was connected to.
    SocialHooks* game = nullptr;
};

Module& M()
{
    static Module m;
    return m;
}

// Stops with a fatal error instead of following a null pointer when Connect has not been called.
SocialHooks& H()
{
    SocialHooks* game = M().game;
    if (!game)
        TAV_FATAL("the Twitter service asked the game before it was connected to one");
    return *game;
}

int64_t Now()
{
    return H().GetSecondsSinceResume();
}

void Popup(const char* name, const char* body)
{
    H().QueuePopupUnique(name, "TXT_TWITTER", body, false);
}

void RebuildSettingsMenu()
{
    H().SettingsCreateMenu();
}

bool IsTweet(int32_t kind)
{
    return kind == Twitter::kRequestTweet || kind == Twitter::kRequestTweetImage || kind == Twitter::kRequestTweetFix;
}

// A request leaves: a pending one waits in the retired list until the bridge
// has finished with it.
void Retire(std::unique_ptr<TwitterRequest> request)
{
    // A request that is not pending is destroyed when this function returns, as the parameter owns
    // it. A null pointer is accepted.
    if (request && request->bridge.GetState() == TwitterBridgeRequest::kPending)
        M().retired.push_back(std::move(request));
}

// Frees retired requests the bridge has finished with; their results are dropped without popups or
// events.
void SweepRetired()
{
    std::erase_if(M().retired, [](const std::unique_ptr<TwitterRequest>& r) {
        return r->bridge.GetState() != TwitterBridgeRequest::kPending;
    });
}

void StartNextRequest()
{
    Module& m = M();
    if (m.queue.empty())
        return;
    // The request moves into current before it is started, so the bridge gets a record that stays
    // at one address until FinishCurrent is through with it.
    m.current = std::move(m.queue.front());
    m.queue.erase(m.queue.begin());
    TwitterRequest& r = *m.current;
    TwitterEngine& b = Twitter::Engine();
    switch (r.kind) {
    case Twitter::kRequestAccess:
        b.RequestAccess(r.bridge);
        break;
    case Twitter::kRequestFollow:
    case Twitter::kRequestLookup: {
        const char* name = Twitter::GetAccountName(r.accountIndex);
        // An index that names no account starts no bridge operation; the request is left for the
        // next processing to finish.
        if (!name)
            break;
        TavStringT account(name);
        if (r.kind == Twitter::kRequestFollow)
            b.Follow(r.bridge, account);
        else
            b.LookupFollowing(r.bridge, account);
        break;
    }
    default:
        // The three tweet kinds share this path. State 3 lasts until FinishCurrent sets it back to
        // 2.
        if (b.ShowTweetSheet(r.bridge, r.text, r.link, r.imagePath.IsEmpty() ? nullptr : &r.imagePath) == 1) {
            m.state = 3;
        } else {
            // Finished as not sent by the next processing.
            Popup("popup_twnoaccount", "TXT_TWITTER_NOT_LOGGED_IN");
        }
        break;
    }
}

// Needs a current request that is no longer pending. Handles its outcome by kind and then frees
// it, whether it succeeded or not.
void FinishCurrent()
{
    Module& m = M();
    TwitterRequest& r = *m.current;
    const int32_t st = r.bridge.GetState();
    const bool done = st == TwitterBridgeRequest::kDone;
    // Guards the account accesses below: an access request carries -1, and RequestFollow takes an
    // index from its caller without checking it.
    const bool validAccount = r.accountIndex >= 0 && r.accountIndex < static_cast<int32_t>(m.accounts.size());
    switch (r.kind) {
    case Twitter::kRequestAccess:
        if (!done) {
            Popup("popup_tw", "TXT_TWITTER_NOT_GRANTED");
            // Refused access drops everything that was waiting, including the follow RequestFollow
            // queued behind it. The current request must stay, because r still refers to it.
            Twitter::ClearRequests(false);
        }
        break;
    case Twitter::kRequestFollow:
        if (done && validAccount) {
            Account& a = m.accounts[static_cast<size_t>(r.accountIndex)];
            if (SocialData* social = H().SocialRecord())
                social->OnTwitterFollowResult(a.name.CStr(), 1);
            a.followed = 1;
            RebuildSettingsMenu();
            // Makes the next Update queue a lookup, which checks the new follow against the
            // service.
            a.lookupTime = kLookupDueAtOnce;
            SocialNetworkingManager::CheckSocialRewards();
        } else if (!done) {
            Popup("popup_tw_err", "TXT_TWITTER_NOT_LOGGED_IN");
        }
        break;
    case Twitter::kRequestLookup:
        if (!validAccount)
            break;
        if (done) {
            Account& a = m.accounts[static_cast<size_t>(r.accountIndex)];
            a.followed = static_cast<uint8_t>(r.bridge.GetResult());
            if (SocialData* social = H().SocialRecord())
                social->OnTwitterFollowResult(a.name.CStr(), a.followed);
            RebuildSettingsMenu();
            SocialNetworkingManager::CheckSocialRewards();
        } else {
            // Brings the retry forward: a lookup queued at 1000 now counts as made at 520 and is
            // due again at 1120, after 120 seconds instead of 600.
            m.accounts[static_cast<size_t>(r.accountIndex)].lookupTime -= kFailedLookupAdvance;
        }
        break;
    case Twitter::kRequestTweet:
    case Twitter::kRequestTweetFix:
        // Only a real failure shows the error popup; a sheet that was closed without sending just
        // ends as not done.
        if (st == TwitterBridgeRequest::kFailed)
            SocialNetworkingManager::ShowSharingErrorPopup("TXT_TWITTER");
        if (done && r.kind == Twitter::kRequestTweetFix)
            H().InventoryTwitterInviteSent();
        m.state = 2;
        break;
    case Twitter::kRequestTweetImage:
        H().PhotoShowShareResult(done ? 0 : 1);
        m.state = 2;
        break;
    default:
        break;
    }
    if (IsTweet(r.kind)) {
        // Event 132 reports a tweet that was sent and 133 one that was not, each with the post
        // type it was queued with.
        GameEventInt value(r.value);
        GameEvents::Broadcast1(done ? 132 : 133, &value);
    }
    m.current.reset();
}

// Handles at most one finished request per call, but starts the next in the same call, so the
// queue does not idle for an update in between.
void ProcessCurrentRequest()
{
    Module& m = M();
    if (!m.current) {
        StartNextRequest();
        return;
    }
    if (m.current->bridge.GetState() == TwitterBridgeRequest::kPending)
        return;
    FinishCurrent();
    StartNextRequest();
}

std::unique_ptr<TwitterRequest> NewRequest(int32_t kind, int32_t value, int32_t accountIndex)
{
    auto r = std::make_unique<TwitterRequest>();
    r->kind = kind;
    r->value = value;
    r->accountIndex = accountIndex;
    return r;
}

void Enqueue(std::unique_ptr<TwitterRequest> request)
{
    std::vector<std::unique_ptr<TwitterRequest>>& queue = M().queue;
    // Grows by half, and by at least one. Growing moves only the pointers, not the requests.
    if (queue.size() == queue.capacity())
        queue.reserve(std::max<size_t>(queue.size() + 1, queue.capacity() + queue.capacity() / 2));
    queue.push_back(std::move(request));
}

// entryType picks the text and link, while postType is what the closing event reports. The text is
// translated now, so later changes to the parameters do not affect it. The result 1 means queued,
// not sent.
int32_t QueueTweet(int32_t kind, int32_t postType, int32_t entryType, const TavStringT* imagePath,
                   TavStringHashMap* parameters)
{
    SocialNetworkingManager::AddDeviceParameter(parameters);
    TavStringT textId("TXT_DEFAULT_TWEET");
    TavStringT link(H().SharingSettings().tweetLink);
    // Both strings already hold defaults, and GetPostData replaces only those it finds an entry
    // for.
    Twitter::GetPostData(entryType, textId, link);
    auto r = NewRequest(kind, postType, 0);
    r->text = parameters ? TavTranslator::TranslateWithParameters(textId, parameters) : TavTranslator::Translate(textId);
    r->link = link;
    if (imagePath)
        r->imagePath = *imagePath;
    Enqueue(std::move(r));
    return 1;
}

} // namespace

void TavTwitterEngine::Init()
{
    TwitterBridgeInit();
}

void TavTwitterEngine::Shutdown()
{
    TwitterBridgeShutdown();
}

bool TavTwitterEngine::IsAvailable()
{
    return TwitterBridgeIsAvailable();
}

bool TavTwitterEngine::HasAccount()
{
    return TwitterBridgeHasAccount();
}

int32_t TavTwitterEngine::RequestAccess(TwitterBridgeRequest& request)
{
    return TwitterRequestAccess(request);
}

int32_t TavTwitterEngine::LookupFollowing(TwitterBridgeRequest& request, const TavStringT& name)
{
    return TwitterLookupFollowing(request, name);
}

int32_t TavTwitterEngine::Follow(TwitterBridgeRequest& request, const TavStringT& name)
{
    return TwitterFollow(request, name);
}

int32_t TavTwitterEngine::ShowTweetSheet(TwitterBridgeRequest& request, const TavStringT& text,
                                         const TavStringT& link, const TavStringT* imagePath)
{
    return TwitterShowTweetSheet(request, text, link, imagePath);
}

// The engine is not owned and must outlive its use here. Null goes back to the built-in engine.
void Twitter::SetEngine(TwitterEngine* engine)
{
    M().given = engine;
}

void Twitter::Connect(SocialHooks& game)
{
    // Only the address is kept, so the hooks must outlive the service's use of them.
    M().game = &game;
}

TwitterEngine& Twitter::Engine()
{
    Module& m = M();
    return m.given ? *m.given : m.engine;
}

int32_t Twitter::GetState()
{
    return M().state;
}

// Does nothing when already initialised. Missing or malformed post data becomes an empty
// dictionary, and tweets then use their default text and link.
void Twitter::Initialise()
{
    Module& m = M();
    if (m.state != 0)
        return;
    Engine().Init();
    m.postData = std::make_unique<TavDictionary>();
    if (m.postData->Load(kPostDataFile, nullptr, nullptr, nullptr, nullptr, nullptr) != 1 ||
        m.postData->GetRoot()->type != kTavDictionaryObject)
        m.postData = std::make_unique<TavDictionary>();
    m.state = 2;
}

void Twitter::Deinitialise()
{
    Module& m = M();
    // The bridge forgets every record it still holds, so nothing pending
    // can be written after this.
    Engine().Shutdown();
    m.postData.reset();
    m.state = 0;
    // Pending requests are moved to the retired list by this call, so that list can only be
    // emptied after it.
    ClearRequests(true);
    m.retired.clear();
    ClearAccounts();
}

void Twitter::SetMetadata(const TavDictionaryEntry* section)
{
    const TavDictionaryEntry* list = socialjson::Array(section, "Tw accounts");
    // A missing or empty list keeps the present accounts and requests.
    if (!list || !TavDictionaryEntry::GetEntryByIndex(list, 0))
        return;
    // Queued requests hold indexes into the old list and would name the wrong accounts in the new
    // one.
    ClearRequests(true);
    ClearAccounts();
    Module& m = M();
    for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(list, 0); e;
         e = TavDictionaryEntry::GetNext(e)) {
        Account a;
        // An entry that is not a string still adds an account, with an empty name, so that indexes
        // keep matching positions in the list.
        if (e->type == kTavDictionaryString && e->stringValue)
            a.name = *e->stringValue;
        m.accounts.push_back(std::move(a));
    }
    // The saved record supplies the flags until the lookups answer.
    RefreshFollowedFlags();
}

// Without withCurrent the running request is spared, which FinishCurrent relies on. Pending
// requests are retired and the others destroyed; none of them reports an outcome.
void Twitter::ClearRequests(bool withCurrent)
{
    Module& m = M();
    for (std::unique_ptr<TwitterRequest>& r : m.queue)
        Retire(std::move(r));
    m.queue.clear();
    if (withCurrent) {
        Retire(std::move(m.current));
        m.current.reset();
    }
}

void Twitter::ClearAccounts()
{
    M().accounts.clear();
}

void Twitter::RefreshFollowedFlags()
{
    const SocialData* social = H().SocialRecord();
    for (Account& a : M().accounts)
        a.followed = social && social->HasFollowed(a.name.CStr()) ? 1 : 0;
}

void Twitter::ResetLookupTimers()
{
    for (Account& a : M().accounts)
        a.lookupTime = kLookupDueAtOnce;
}

void Twitter::Update()
{
    Module& m = M();
    SweepRetired();
    const int64_t now = Now();
    for (size_t i = 0; i < m.accounts.size(); ++i) {
        // In whole seconds this means 600 or more have passed.
        if (now - m.accounts[i].lookupTime > kLookupPeriod - 1) {
            EnqueueRequest(kRequestLookup, 0, static_cast<int32_t>(i));
            // Set at queueing, so an account whose lookup is still waiting is not queued again by
            // each Update.
            m.accounts[i].lookupTime = now;
        }
    }
    ProcessCurrentRequest();
}

void Twitter::EnqueueRequest(int32_t kind, int32_t value, int32_t accountIndex)
{
    Enqueue(NewRequest(kind, value, accountIndex));
}

void Twitter::RequestFollow(int32_t accountIndex)
{
    // The order matters: access is settled first, and its refusal clears the follow from the
    // queue.
    EnqueueRequest(kRequestAccess, 0, -1);
    EnqueueRequest(kRequestFollow, 0, accountIndex);
}

int32_t Twitter::GetAccountCount()
{
    return static_cast<int32_t>(M().accounts.size());
}

// The pointer belongs to the account's name and is valid only until the account list is cleared or
// replaced. An index out of range gives null.
const char* Twitter::GetAccountName(int32_t index)
{
    const std::vector<Account>& accounts = M().accounts;
    if (index < 0 || index >= static_cast<int32_t>(accounts.size()))
        return nullptr;
    return accounts[static_cast<size_t>(index)].name.CStr();
}

bool Twitter::IsAccountFollowed(int32_t index)
{
    const std::vector<Account>& accounts = M().accounts;
    // With no Twitter account on the device nothing counts as followed, even if the saved flag
    // says so.
    if (accounts.empty() || !Engine().HasAccount())
        return false;
    if (index < 0 || index >= static_cast<int32_t>(accounts.size()))
        return false;
    return (accounts[static_cast<size_t>(index)].followed & 1) != 0;
}

int32_t Twitter::PostTweet(int32_t postType, TavStringHashMap* parameters)
{
    // The instant repair's tweet is an invitation.
    const int32_t entry = postType == kPostFix ? kPostInvite : postType;
    // A kPostFix tweet takes its text from the kPostInvite entry but keeps its own post type for
    // the event, and its request kind makes FinishCurrent notify the inventory once it is sent.
    return QueueTweet(postType == kPostFix ? kRequestTweetFix : kRequestTweet, postType, entry, nullptr, parameters);
}

int32_t Twitter::PostTweetWithImage(int32_t postType, const TavStringT& imagePath, TavStringHashMap* parameters)
{
    return QueueTweet(kRequestTweetImage, postType, postType, &imagePath, parameters);
}

// Text and link are replaced independently, and whatever is not found keeps the caller's value, so
// both must hold usable defaults beforehand.
void Twitter::GetPostData(int32_t postType, TavStringT& outTextId, TavStringT& outLink)
{
    const TavDictionary* data = M().postData.get();
    if (!data)
        return;
    const TavDictionaryEntry* entry =
        socialjson::Object(data->GetRoot(), SocialNetworkingManager::GetPostTypeName(postType));
    std::string text;
    if (socialjson::String(entry, "tweet", &text))
        outTextId.AssignCString(text.c_str());
    if (socialjson::String(entry, "link_url", &text))
        outLink.AssignCString(text.c_str());
}

// Counts waiting requests only, not the current one or the retired ones.
int32_t Twitter::GetQueuedCount()
{
    return static_cast<int32_t>(M().queue.size());
}

bool Twitter::HasCurrentRequest()
{
    return M().current != nullptr;
}

int32_t Twitter::GetRetiredCount()
{
    return static_cast<int32_t>(M().retired.size());
}
