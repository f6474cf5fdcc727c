// The Facebook service: state, start-up and shut-down, the frame, login,
// logout and the session's edges, login errors, permissions and pages.

#include "Facebook.h"

#include "GameEvents.h"
#include "Progression.h"
#include "SocialData.h"
#include "SocialHooks.h"
#include "SocialNetworkingManager.h"
#include "TavAssert.h"
#include "TavFacebook.h"
#include "internal/FacebookModule.h"
#include "internal/SocialJson.h"

#include <cstring>
#include <new>

namespace {

constexpr const char* kPostDataFile = "Media/Social/facebookPostData.json";
// The order follows the Permission enum, since the enum value is the index. The same strings are
// sent in permission requests and looked up as member names in the permission reply.
const char* const kPermissionNames[Facebook::kPermissionCount] = {"email", "publish_actions", "photo_upload",
                                                                   "user_likes", "none"};
// The null entry ends the list, because Initialise receives no count.
const char* const kReadPermissions[] = {"email", nullptr};
// Publishing reaches the player's friends, never the public.
constexpr const char* kPublishAudience = "FBSessionDefaultAudienceFriends";
// The client library writes its error information with this domain prefix.
constexpr const char* kLoginFailedDisallowed =
    "\"com.facebook.sdk:ErrorLoginFailedReason\":\"com.facebook.sdk:SystemLoginDisallowedWithoutError\"";
constexpr const char* kLoginFailedCancelled =
    "\"com.facebook.sdk:ErrorLoginFailedReason\":\"com.facebook.sdk:SystemLoginCancelled\"";
constexpr const char* kOfflineSentence = "The Internet connection appears to be offline.";
constexpr const char* kURLError = "\"com.facebook.sdk:InvalidOperationException\":\"com.facebook.sdk:NSURLError\"";

FacebookEngine& E()
{
    return Facebook::Engine();
}

SocialHooks& H()
{
    return facebook_internal::Game();
}

void RebuildSettingsMenu()
{
    H().SettingsCreateMenu();
}

// The argument lives on this stack frame, so a listener must not keep the pointer after the
// broadcast returns.
void Broadcast1(int32_t id, int32_t value)
{
    GameEventInt argument(value);
    GameEvents::Broadcast1(id, &argument);
}

// Starts from 0 and lets the settings screen win: with settings and belt progress both open the
// location is 1, not 2.
void SetLoginLocation(SocialData& social)
{
    social.SetFbLoginLocation(0);
    if (H().IsSettingsOpen())
        social.SetFbLoginLocation(1);
    else if (H().IsBeltProgressOpen())
        social.SetFbLoginLocation(2);
}

void ShowLoginPopup(const char* body)
{
    H().QueuePopupUnique("popup_fb_login", "TXT_FACEBOOK", body, false);
}

// Shows a popup only for error texts that LoginErrorBody recognises; other failures and
// cancellations pass without one.
void ShowLoginError(const TavFacebookRequest& request)
{
    if (const char* body = Facebook::LoginErrorBody(request.GetText().CStr()))
        ShowLoginPopup(body);
}

// Null text, text that does not parse and a reply without the category all answer false. The name
// must match completely, not as a part.
bool IsErrorCategory(const char* text, const char* name)
{
    if (!text)
        return false;
    TavDictionary reply;
    if (reply.LoadFromString(text, std::strlen(text), nullptr) != 1)
        return false;
    std::string category;
    return socialjson::String(reply.GetRoot(), "fberrorCategory", &category) && category == name;
}

// Handles a finished login first, then compares the session with the value kept from the previous
// call. The opening and closing work therefore runs once per change and not on every frame, and
// also when the session changes without a login request.
void UpdateSession()
{
    FacebookModule& m = FB();
    const int32_t login = m.loginRequest.GetState();
    // Read before anything below can empty the queue, so both login events can carry the type of
    // the post at its front, or 0 when nothing is queued.
    const int32_t firstPostType = m.sharingQueue.empty() ? 0 : m.sharingQueue.front()->postType;
    if (login == TavFacebookRequest::kDone) {
        Broadcast1(125, firstPostType);
        m.loginRequest.Reset();
    } else if (login == TavFacebookRequest::kFailed || login == TavFacebookRequest::kCancelled) {
        // The error text belongs to the request, so it has to be read before the reset.
        ShowLoginError(m.loginRequest);
        m.loginRequest.Reset();
        Broadcast1(126, firstPostType);
    }
    const bool open = E().IsSessionOpen();
    if (open && !m.sessionWasOpen) {
        E().PublishInstall();
        SocialData* social = H().SocialRecord();
        if (social)
            social->OnFacebookConnected();
        m.state = Facebook::kStateReady;
        m.waitingForPermission = false;
        SocialNetworkingManager::CheckSocialRewards();
        if (social)
            social->SetLastSocialAction(Progression::GetLevel());
        SocialNetworkingManager::PublishScore();
    }
    if (!open && m.sessionWasOpen) {
        facebook_internal::ClearBeltFriends();
        Facebook::ClearSharingRequests();
        facebook_internal::ResetPeriodicAfterSessionClosed();
    }
    if (open != m.sessionWasOpen)
        RebuildSettingsMenu();
    // Stored last: the three comparisons above need the previous value.
    m.sessionWasOpen = open;
}

// Acts only on a finished permission request. A refusal drops the queued shares; a grant lets them
// go on and brings the next permission list forward.
void UpdatePermissionRequest()
{
    FacebookModule& m = FB();
    const int32_t st = m.permissionRequest.GetState();
    SocialData* social = H().SocialRecord();
    if (st == TavFacebookRequest::kFailed || st == TavFacebookRequest::kCancelled) {
        ShowLoginError(m.permissionRequest);
        Facebook::ClearSharingRequests();
        m.permissionRequest.Reset();
        if (social)
            social->SetFbPermPending(false);
    } else if (st == TavFacebookRequest::kDone) {
        for (auto& p : m.periodic)
            if (p->kind == Facebook::kPeriodicPermissions) {
                // Leaves five seconds of the period to run. With lastTime 1000 and period 600,
                // lastTime becomes 405, so lastTime plus period falls at 1005 instead of 1600. The
                // granted flags change only when that list arrives.
                p->lastTime += 5 - p->period;
                break;
            }
        SocialNetworkingManager::PublishScore();
        if (social) {
            social->SetFbPermPending(false);
            social->SetFbLoginLocation(0);
        }
        // Must be cleared together with the reset: Update next looks for an idle request with this
        // flag still set and would drop the very shares that waited for the grant.
        m.waitingForPermission = false;
        m.permissionRequest.Reset();
    }
}

// Runs from Update once the pending work has ended, not directly from RequestLogout.
void Logout()
{
    FacebookModule& m = FB();
    // The friends' picture time stamps go with the friends; the player's
    // own stays with the file.
    const TavFacebookProfile* user = E().GetUserProfile();
    // Copied before the logout, so the comparison does not depend on the engine's profile. Without
    // a profile the id is empty and every stamp under a non-empty id is removed.
    const std::string userId = user ? user->id.CStr() : "";
    std::erase_if(m.stamps, [&](const auto& entry) { return entry.first != userId; });
    E().RequestLogout();
    m.state = Facebook::kStateReady;
    // Nothing counts as granted until the next permission list says so.
    for (bool& granted : m.granted)
        granted = false;
    // Login refuses to start while this flag is set, so clearing it is what allows the next login.
    m.logoutRequested = false;
    Facebook::ClearSharingRequests();
    m.loginRequest.Reset();
    m.permissionRequest.Reset();
}

} // namespace

// Built on first use and kept at one address for the whole process; ResetForTesting rebuilds the
// object in place.
FacebookModule& FB()
{
    static FacebookModule m;
    return m;
}

std::string facebook_internal::WebPage(const std::string& id)
{
    return std::string(H().SharingSettings().facebookSite) + "/" + id;
}

int64_t facebook_internal::Now()
{
    return H().GetWallClock();
}

// This and the overrides below hand each call to the static module and keep no state of their own.
bool TavFacebookEngine::IsAvailable()
{
    return TavFacebook::IsAvailable();
}

bool TavFacebookEngine::IsSessionOpen()
{
    return TavFacebook::IsSessionOpen();
}

bool TavFacebookEngine::Initialise(const char* applicationId, const char* const* readPermissions)
{
    return TavFacebook::Initialise(applicationId, readPermissions);
}

void TavFacebookEngine::Shutdown()
{
    TavFacebook::Shutdown();
}

bool TavFacebookEngine::RequestLogin(TavFacebookRequest& request)
{
    return TavFacebook::RequestLogin(request);
}

void TavFacebookEngine::RequestLogout()
{
    TavFacebook::RequestLogout();
}

void TavFacebookEngine::PublishInstall()
{
    TavFacebook::PublishInstall();
}

bool TavFacebookEngine::RequestProfile(TavFacebookRequest& request)
{
    return TavFacebook::RequestProfile(request);
}

TavFacebookProfile* TavFacebookEngine::GetUserProfile()
{
    return TavFacebook::GetUserProfile();
}

uint32_t TavFacebookEngine::GetFriendCount()
{
    return TavFacebook::GetFriendCount();
}

TavFacebookProfile* TavFacebookEngine::GetFriend(uint32_t index)
{
    return TavFacebook::GetFriend(index);
}

TavFacebookProfile* TavFacebookEngine::FindFriend(const TavStringT& id)
{
    return TavFacebook::FindFriend(id);
}

bool TavFacebookEngine::RequestFriendProfiles(TavFacebookRequest& request)
{
    return TavFacebook::RequestFriendProfiles(request);
}

bool TavFacebookEngine::RequestUsersPermissions(TavFacebookRequest& request)
{
    return TavFacebook::RequestUsersPermissions(request);
}

bool TavFacebookEngine::RequestGetUserLikes(TavFacebookResultRequest& request, const TavStringT& pageId)
{
    return TavFacebook::RequestGetUserLikesFacebookID(request, pageId, nullptr);
}

bool TavFacebookEngine::RequestPostToUserWall(TavFacebookRequest& request, const TavStringT& name,
                                              const TavStringT& caption, const TavStringT& description,
                                              const TavStringT* link, const TavStringT* picture)
{
    // The module's remaining arguments are fixed here, so users of the FacebookEngine interface
    // cannot vary them.
    return TavFacebook::RequestPostToUserWall(request, name, caption, description, link, picture, nullptr, nullptr,
                                              1);
}

bool TavFacebookEngine::RequestPublishOpenGraphAction(TavFacebookRequest& request, const TavStringT& nameSpace,
                                                      const TavStringT& action, const TavStringT& objectType,
                                                      const TavStringT& objectURL, const TavStringT& title,
                                                      const TavStringT& description, const TavStringT& imageURL)
{
    return TavFacebook::RequestPublishOpenGraphAction(request, nameSpace, action, objectType, objectURL, title,
                                                      description, imageURL, nullptr, 1, nullptr);
}

bool TavFacebookEngine::RequestPublishImage(TavFacebookRequest& request, const char* imagePath,
                                            const TavStringT& message)
{
    return TavFacebook::RequestPublishImage(request, imagePath, message);
}

bool TavFacebookEngine::RequestNewPermissions(TavFacebookRequest& request, const TavStringT* const* permissions,
                                              uint32_t count, const TavStringT& audience)
{
    return TavFacebook::RequestNewPermissions(request, permissions, count, audience);
}

bool TavFacebookEngine::RequestPostScore(TavFacebookRequest& request, int32_t score)
{
    return TavFacebook::RequestPostScore(request, score);
}

bool TavFacebookEngine::RequestScores(TavFacebookRequest& request)
{
    return TavFacebook::RequestScores(request);
}

bool TavFacebookEngine::RequestPostInvite(TavFacebookRequest& request, const TavStringT& message,
                                          const TavStringT& title)
{
    return TavFacebook::RequestPostInvite(request, message, title, nullptr);
}

// Each H() call comes through here, so Connect has to run before Initialise, Update, Login and the
// other functions that ask the game.
SocialHooks& facebook_internal::Game()
{
    SocialHooks* game = FB().game;
    if (!game)
        TAV_FATAL("the Facebook service asked the game before it was connected to one");
    return *game;
}

// Keeps only the address: the game object must outlive its use by the service.
void Facebook::Connect(SocialHooks& game)
{
    FB().game = &game;
}

void Facebook::SetEngine(FacebookEngine* engine)
{
    FB().given = engine;
}

// Chosen anew on each call, so SetEngine takes effect at once; an engine given after Initialise is
// not initialised by the switch.
FacebookEngine& Facebook::Engine()
{
    FacebookModule& m = FB();
    return m.given ? *m.given : m.engine;
}

int32_t Facebook::GetState()
{
    return FB().state;
}

// Works only from kStateNone. An unavailable service is remembered as kStateUnavailable, so
// calling again does not retry until Deinitialise has run.
void Facebook::Initialise()
{
    FacebookModule& m = FB();
    if (m.state != kStateNone)
        return;
    if (!SocialNetworkingManager::IsFacebookAvailable()) {
        m.state = kStateUnavailable;
        return;
    }
    m.postData = std::make_unique<TavDictionary>();
    // The root is inspected only after a successful load. A failed load or a root that is not an
    // object is replaced by a fresh dictionary, so postData is non-null from here on and holds
    // nothing from a rejected file.
    if (m.postData->Load(kPostDataFile, nullptr, nullptr, nullptr, nullptr, nullptr) != 1 ||
        m.postData->GetRoot()->type != kTavDictionaryObject)
        m.postData = std::make_unique<TavDictionary>();
    E().Initialise(H().SharingSettings().facebookAppId, kReadPermissions);
    if (const TavFacebookProfile* profile = E().GetUserProfile()) {
        // The address is personal data: it goes to the services only with
        // the player's consent.
        if (H().SharingSettings().shareEmail)
            H().SetUserSocialData(1, profile->email.CStr());
        H().SetUserSocialData(0, profile->id.CStr());
    }
    // A session may already be open at start-up, without a login in this run; the stored friends
    // are loaded only then.
    if (E().IsSessionOpen())
        LoadBeltFriends();
    m.state = kStateReady;
}

void Facebook::Deinitialise()
{
    FacebookModule& m = FB();
    E().Shutdown();
    m.postData.reset();
    ClearSharingRequests();
    facebook_internal::ClearPagesAndRequests();
    facebook_internal::ClearBeltFriends();
    // Returning to kStateNone lets Initialise run again and makes IsPageLiked answer false.
    m.state = kStateNone;
}

// Rebuilds the page list and the periodic requests from the section. The first pages.size()
// periodic entries are the page likes in page order, followed by profile, friends, scores and
// permissions.
void Facebook::SetMetadata(const TavDictionaryEntry* section)
{
    FacebookModule& m = FB();
    facebook_internal::ClearPagesAndRequests();
    if (const TavDictionaryEntry* pages = socialjson::Array(section, "FB pages")) {
        int32_t i = 0;
        for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(pages, 0); e;
             e = TavDictionaryEntry::GetNext(e), ++i) {
            // An entry that is not a string becomes an empty id instead of being skipped, which
            // keeps the indices aligned. For "a", 5, "c" the ids are "a", "" and "c", and "c"
            // still has index 2 in the page list, the liked flags and its periodic request.
            m.pageIds.push_back(e->type == kTavDictionaryString && e->stringValue ? e->stringValue->CStr() : "");
            m.periodic.push_back(std::make_unique<FacebookPeriodicRequest>(kPeriodicPageLike, i, 600));
        }
    }
    if (!m.pageIds.empty()) {
        // Sized before the refresh, which only fills flags that exist and does not grow the list.
        m.likedFlags.assign(m.pageIds.size(), 0);
        RefreshLikedFlags();
    }
    auto profile = std::make_unique<FacebookPeriodicRequest>(kPeriodicProfile, 0, 30);
    profile->once = true;
    auto friends = std::make_unique<FacebookPeriodicRequest>(kPeriodicFriends, 0, 30);
    friends->once = true;
    // The dependencies are plain pointers into objects that the unique_ptrs own: scores depend on
    // friends, friends on the profile. They are taken before the moves below, which empty these
    // locals but leave the objects at their addresses. Removing one entry alone from the list
    // would leave its dependant with a dangling pointer.
    friends->dependency = profile.get();
    auto scores = std::make_unique<FacebookPeriodicRequest>(kPeriodicScores, 0, 600);
    scores->dependency = friends.get();
    m.periodic.push_back(std::move(profile));
    m.periodic.push_back(std::move(friends));
    m.periodic.push_back(std::move(scores));
    m.periodic.push_back(std::make_unique<FacebookPeriodicRequest>(kPeriodicPermissions, 0, 600));
    m.implicitOpenGraph = false;
    const TavDictionaryEntry* implicit = socialjson::Member(section, "Enable implicit OpenGraph");
    // Only a real JSON boolean switches this on; a number, a string or a missing member leaves it
    // off.
    if (implicit && implicit->type == kTavDictionaryBool)
        m.implicitOpenGraph = implicit->boolValue != 0;
}

// One frame of the service. The session's edges come first, so the steps below see the current
// session; everything that needs a session is skipped while it is closed, and a requested logout
// comes last.
void Facebook::Update()
{
    FacebookModule& m = FB();
    UpdateSession();
    int32_t pending = 0;
    if (E().IsSessionOpen()) {
        UpdatePermissionRequest();
        // Waiting with no permission request under way means no answer will come to release the
        // queue, so the shares are dropped rather than held. UpdatePermissionRequest has to run
        // before this to take in a result.
        if (m.permissionRequest.GetState() == TavFacebookRequest::kIdle && m.waitingForPermission) {
            m.waitingForPermission = false;
            ClearSharingRequests();
        }
        if (!m.pictureQueue.empty()) {
            if (m.logoutRequested)
                m.pictureQueue.clear();
            else
                UpdatePictureQueue();
        }
        if (!m.waitingForPermission && E().GetUserProfile()) {
            // A requested logout discards queued shares instead of sending them.
            if (m.logoutRequested && !m.sharingQueue.empty())
                ClearSharingRequests();
            else
                UpdateSharingRequests();
        }
        pending = UpdatePeriodicRequests();
    }
    // Logout resets the request objects, so it waits for the periodic requests and for a running
    // login. With the session closed, pending stays 0 and only the login can delay it.
    if (m.logoutRequested && pending == 0 && m.loginRequest.GetState() != TavFacebookRequest::kPending)
        Logout();
}

// Moves each entry back one whole period, so the period counts as over: lastTime 1000 with period
// 600 becomes 400, and lastTime plus period is 1000 again, not later than before.
void Facebook::OnReturnToApp()
{
    for (auto& p : FB().periodic) {
        p->lastTime -= p->period;
        p->due = true;
    }
}

// Ignored unless the service is ready, with no open session, pending login or requested logout. A
// non-zero pendingFlag is stored with the player, and OnPermissionsReceived then asks for the
// publish permission once the first list shows it is not granted.
void Facebook::Login(int32_t pendingFlag)
{
    FacebookModule& m = FB();
    if (m.state != kStateReady || m.loginRequest.GetState() == TavFacebookRequest::kPending || m.logoutRequested ||
        !SocialNetworkingManager::IsFacebookAvailable() || E().IsSessionOpen())
        return;
    // Makes the session that this login opens count as newly opened in UpdateSession.
    m.sessionWasOpen = false;
    m.loginStartTime = H().GetGameTime();
    E().RequestLogin(m.loginRequest);
    GameEvents::Broadcast(124, nullptr, 0);
    if (SocialData* social = H().SocialRecord()) {
        social->SetFbPermPending(pendingFlag != 0);
        SetLoginLocation(*social);
    }
}

int64_t Facebook::GetLoginStartTime()
{
    return FB().loginStartTime;
}

// Only raises the flag. Update first lets pending requests finish and then logs out, so the
// session can stay open for some frames after this call.
void Facebook::RequestLogout()
{
    FB().logoutRequested = true;
}

bool Facebook::IsLogoutRequested()
{
    return FB().logoutRequested;
}

bool Facebook::IsPageLiked(int32_t index)
{
    const FacebookModule& m = FB();
    // Negative indices are refused before the cast to size_t below, which would turn them into
    // huge ones.
    if (m.state == kStateNone || index < 0 || index >= static_cast<int32_t>(m.likedFlags.size()))
        return false;
    return m.likedFlags[static_cast<size_t>(index)] != 0;
}

int32_t Facebook::GetPageCount()
{
    return static_cast<int32_t>(FB().pageIds.size());
}

// The pointer belongs to the page list, so it must not be kept across SetMetadata, which rebuilds
// that list.
const char* Facebook::GetPageId(int32_t index)
{
    const FacebookModule& m = FB();
    if (index < 0 || index >= static_cast<int32_t>(m.pageIds.size()))
        return nullptr;
    return m.pageIds[static_cast<size_t>(index)].c_str();
}

// Takes the flags from the player's social record; without a record every page counts as not
// liked.
void Facebook::RefreshLikedFlags()
{
    FacebookModule& m = FB();
    const SocialData* social = H().SocialRecord();
    for (size_t i = 0; i < m.likedFlags.size() && i < m.pageIds.size(); ++i)
        m.likedFlags[i] = social && social->HasLiked(m.pageIds[i].c_str()) ? 1 : 0;
}

bool Facebook::IsImplicitOpenGraphEnabled()
{
    return FB().implicitOpenGraph;
}

// Does nothing for an index out of range or while an earlier request is running or its result has
// not been handled yet. That also keeps permissionName from being overwritten under a running
// request.
void Facebook::RequestPermission(int32_t index)
{
    FacebookModule& m = FB();
    if (m.permissionRequest.GetState() != TavFacebookRequest::kIdle || index < 0 || index >= kPermissionCount)
        return;
    // The name is stored in the module and so outlasts this call; the pointer array and the
    // audience string exist only during it.
    m.permissionName.AssignCString(kPermissionNames[index]);
    const TavStringT* names[] = {&m.permissionName};
    E().RequestNewPermissions(m.permissionRequest, names, 1, TavStringT(kPublishAudience));
}

bool Facebook::IsPermissionGranted(int32_t index)
{
    return index >= 0 && index < kPermissionCount && FB().granted[index];
}

// Replaces all the flags from the first element of "data"; further elements are not read. An empty
// array changes nothing, like a reply that does not parse.
void Facebook::OnPermissionsReceived(const char* text, size_t length)
{
    FacebookModule& m = FB();
    if (!text)
        return;
    TavDictionary reply;
    if (reply.LoadFromString(text, length, nullptr) != 1)
        return;
    const TavDictionaryEntry* data = socialjson::Array(reply.GetRoot(), "data");
    const TavDictionaryEntry* first = data ? TavDictionaryEntry::GetEntryByIndex(data, 0) : nullptr;
    if (!first)
        return;
    for (int32_t i = 0; i < kPermissionCount; ++i) {
        // Cleared first, so a permission the reply leaves out is withdrawn. With email 1 and
        // publish_actions 0 in the reply, only email is granted afterwards.
        m.granted[i] = false;
        const TavDictionaryEntry* value = socialjson::Member(first, kPermissionNames[i]);
        int64_t number = 0;
        if (socialjson::Integer(value, &number))
            m.granted[i] = number == 1;
        else if (value && i == kPermissionEmail)
            // A value that is not a number still says the address was shared.
            m.granted[i] = true;
    }
    SocialData* social = H().SocialRecord();
    // Continues a login made with a pending flag. UpdatePermissionRequest clears that flag on
    // either outcome, so a refusal is not followed by another request from here.
    if (social && social->IsFbPermPending() && !m.granted[kPermissionPublishActions]) {
        RequestPermission(kPermissionPublishActions);
        SetLoginLocation(*social);
    }
}

// The first match wins, so a text that holds both a login reason and an offline error gives the
// login reason's popup.
const char* Facebook::LoginErrorBody(const char* text)
{
    if (!text)
        return nullptr;
    if (std::strstr(text, kLoginFailedDisallowed))
        return "TXT_FB_LOGIN_ERROR_DISABLED";
    if (std::strstr(text, kLoginFailedCancelled))
        return "TXT_FB_LOGIN_ERROR_DELETED";
    if (IsOfflineError(text))
        return "TXT_ERROR_OFFLINE";
    return nullptr;
}

bool Facebook::IsOfflineError(const char* text)
{
    // Plain substring searches on the raw text, not JSON parsing: the quotes and the colon without
    // spaces in the patterns must match exactly.
    return text && (std::strstr(text, kOfflineSentence) || std::strstr(text, kURLError));
}

bool Facebook::IsPermissionsError(const char* text)
{
    return IsErrorCategory(text, "FBErrorCategoryPermissions");
}

bool Facebook::IsReopenSessionError(const char* text)
{
    return IsErrorCategory(text, "FBErrorCategoryAuthenticationReopenSession");
}

void Facebook::ResetForTesting()
{
    FacebookModule& m = FB();
    // Saved before the destructor runs, because it ends the lifetime of these members too.
    FacebookEngine* const given = m.given;
    SocialHooks* const game = m.game;
    m.~FacebookModule();
    // Builds a fresh module in the same storage, so the static in FB() stays valid and is
    // destroyed once at exit as usual.
    new (&m) FacebookModule();
    m.given = given;
    m.game = game;
}
