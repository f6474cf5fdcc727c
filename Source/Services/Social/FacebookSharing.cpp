// The sharing queue: wall posts, page likes, invites, photos, Open Graph
// stories and scores, one at a time, with their post texts and errors.

#include "Facebook.h"

#include "GameEvents.h"
#include "SocialData.h"
#include "SocialHooks.h"
#include "SocialNetworkingManager.h"
#include "TavStringHashMap.h"
#include "TavTranslator.h"
#include "internal/FacebookModule.h"
#include "internal/SocialJson.h"

#include <cstring>

namespace {

FacebookEngine& E()
{
    return Facebook::Engine();
}

SocialHooks& H()
{
    return facebook_internal::Game();
}

std::string Translate(const std::string& key)
{
    return TavTranslator::Translate(TavStringT(key.c_str())).CStr();
}

std::string TranslateWith(const std::string& key, TavStringHashMap* parameters)
{
    if (!parameters)
        return Translate(key);
    return TavTranslator::TranslateWithParameters(TavStringT(key.c_str()), parameters).CStr();
}

// The argument lives on the stack and is gone when this returns.
void Broadcast1(int32_t id, int32_t value)
{
    GameEventInt argument(value);
    GameEvents::Broadcast1(id, &argument);
}

// Scores and page likes carry no post text, so the lookup is skipped. For the other kinds the
// title, caption and description are still translation keys, which the caller translates or
// replaces.
std::unique_ptr<FacebookSharingRequest> NewRequest(int32_t kind, int32_t postType, int32_t permission,
                                                   bool interactive)
{
    auto r = std::make_unique<FacebookSharingRequest>(kind, postType, permission, interactive);
    if (kind != Facebook::kShareScore && kind != Facebook::kSharePageLike)
        Facebook::GetPostData(postType, r->post);
    return r;
}

// A request equal in kind, post type and description to a waiting one is dropped without notice.
// The texts must be final before this call, as the description is part of the comparison. The
// request in progress is not compared.
void Enqueue(std::unique_ptr<FacebookSharingRequest> request)
{
    FacebookModule& m = FB();
    for (const auto& queued : m.sharingQueue)
        if (queued->kind == request->kind && queued->postType == request->postType &&
            queued->post.description == request->post.description)
            return;
    m.sharingQueue.push_back(std::move(request));
}

bool Available()
{
    return SocialNetworkingManager::IsFacebookAvailable();
}

void LoginWhenClosed()
{
    if (!E().IsSessionOpen())
        Facebook::Login(0);
}

// Every kind 11 request fetches again 10 s after its last issue, every page
// like at once.
void RefreshPermissionsAndLikes()
{
    // With a period of 300 and a last issue at 1000, a permission request gets a lastTime of 710
    // and is ready at 1010. If that moment has passed, it is ready at the next update.
    for (auto& p : FB().periodic) {
        if (p->kind == Facebook::kPeriodicPermissions)
            p->lastTime += 10 - p->period;
        else if (p->kind == Facebook::kPeriodicPageLike) {
            p->lastTime -= p->period;
            p->due = true;
        }
    }
}

// Puts the current request back at the front, so it is the first one taken when the queue goes on.
// The reset has to come before the move, which leaves currentSharing null. The request object
// itself survives, so references to it stay valid.
void HoldCurrent()
{
    FacebookModule& m = FB();
    m.waitingForPermission = true;
    m.currentSharing->request.Reset();
    m.sharingQueue.insert(m.sharingQueue.begin(), std::move(m.currentSharing));
    m.currentSharing.reset();
}

// Moves the front request into currentSharing before issuing it, as HoldCurrent expects to find it
// there. An empty queue leaves everything as it is.
void StartNext()
{
    FacebookModule& m = FB();
    if (m.sharingQueue.empty())
        return;
    m.currentSharing = std::move(m.sharingQueue.front());
    m.sharingQueue.erase(m.sharingQueue.begin());
    FacebookSharingRequest& r = *m.currentSharing;
    const FacebookPostData& p = r.post;
    const TavStringT link(p.linkUrl.c_str());
    const TavStringT image(p.imageUrl.c_str());
    switch (r.kind) {
    case Facebook::kShareWall:
        // An empty link or image goes out as null here, while a story passes both as strings even
        // when they are empty.
        E().RequestPostToUserWall(r.request, TavStringT(p.title.c_str()), TavStringT(p.caption.c_str()),
                                  TavStringT(p.description.c_str()), p.linkUrl.empty() ? nullptr : &link,
                                  p.imageUrl.empty() ? nullptr : &image);
        break;
    case Facebook::kSharePageLike:
        // A page like opens the page outside the game and issues nothing on its request, so there
        // is no result to wait for. UpdateSharingRequests counts it as finished at its next call.
        if (m.granted[Facebook::kPermissionUserLikes]) {
            if (const char* page = Facebook::GetPageId(0))
                H().OpenURL(facebook_internal::WebPage(page).c_str());
        } else {
            // Without the permission the like goes back to the queue, so it can be taken again
            // after the player has been asked.
            HoldCurrent();
            Facebook::RequestPermission(Facebook::kPermissionUserLikes);
        }
        RefreshPermissionsAndLikes();
        break;
    case Facebook::kShareInvite:
        E().RequestPostInvite(r.request, TavStringT(p.description.c_str()), TavStringT(p.title.c_str()));
        break;
    case Facebook::kSharePhoto:
        E().RequestPublishImage(r.request, p.imageUrl.empty() ? nullptr : p.imageUrl.c_str(),
                                TavStringT(p.caption.c_str()));
        break;
    case Facebook::kShareStory:
        E().RequestPublishOpenGraphAction(r.request, TavStringT(Facebook::kNamespace), TavStringT(p.action.c_str()),
                                          TavStringT(p.target.c_str()), link, TavStringT(p.title.c_str()),
                                          TavStringT(p.description.c_str()), image);
        break;
    case Facebook::kShareScore:
        E().RequestPostScore(r.request, r.score);
        break;
    default:
        break;
    }
}

// True means that the request is back in the queue for another try and currentSharing is empty.
// False means that the caller has to report the failure. Requests that are not interactive always
// get false, so they bring up no login or popup from here.
bool HandleSharingError(const char* text, int32_t permission, bool interactive)
{
    FacebookModule& m = FB();
    if (!interactive)
        return false;
    // A request that needs no permission has no flag to withdraw, so its errors are checked only
    // for a closed session or a missing connection.
    if (permission == Facebook::kPermissionNone || !Facebook::IsPermissionsError(text)) {
        if (Facebook::IsReopenSessionError(text)) {
            Facebook::Login(0);
        } else if (Facebook::IsOfflineError(text)) {
            H().QueuePopupUnique("popup_fb_login", "TXT_FACEBOOK", "TXT_ERROR_OFFLINE", false);
        } else {
            return false;
        }
    } else {
        // The flag is withdrawn because the reply shows that the permission does not hold,
        // whatever was recorded earlier.
        m.granted[permission] = false;
        Facebook::RequestPermission(permission);
    }
    HoldCurrent();
    return true;
}

// Follows a published photo with a story that links to it. The link is built from the id in the
// reply, so without an id no story is made; a missing source only leaves the story without that
// image.
void OnPhotoPublished(const FacebookSharingRequest& r)
{
    TavDictionary reply;
    const char* text = r.request.GetText().CStr();
    if (reply.LoadFromString(text, std::strlen(text), nullptr) != 1)
        return;
    std::string id;
    if (!socialjson::String(reply.GetRoot(), "id", &id))
        return;
    std::string source;
    socialjson::String(reply.GetRoot(), "source", &source);
    const std::string link = facebook_internal::WebPage(id);
    // The description was translated when the photo was queued. PublishOpenGraphStory takes a
    // given description as it is, so no parameters are needed here.
    Facebook::PublishOpenGraphStory(r.postType, r.post.title.c_str(), source.c_str(), link.c_str(), r.interactive,
                                    nullptr, r.post.description.c_str());
}

} // namespace

void Facebook::PostToUserWall(int32_t postType, TavStringHashMap* parameters, const char* caption)
{
    if (FB().state != kStateReady || !Available())
        return;
    // The device parameter has to be added before the texts are translated, since they are filled
    // from the same map.
    SocialNetworkingManager::AddDeviceParameter(parameters);
    auto r = NewRequest(kShareWall, postType, kPermissionNone, true);
    r->post.title = TranslateWith(r->post.title, parameters);
    r->post.description = TranslateWith(r->post.description, parameters);
    // The caller's caption is a translation key as well and takes the place of the entry's own.
    r->post.caption = Translate(caption ? caption : r->post.caption);
    Enqueue(std::move(r));
    LoginWhenClosed();
}

// Returns 1 once the story has been handed to Enqueue, even if it was dropped there as a
// duplicate, and 0 when sharing is not possible now.
int32_t Facebook::PublishOpenGraphStory(int32_t postType, const char* title, const char* imageUrl, const char* link,
                                        bool interactive, TavStringHashMap* parameters, const char* description)
{
    if (FB().state != kStateReady || !Available())
        return 0;
    SocialNetworkingManager::AddDeviceParameter(parameters);
    auto r = NewRequest(kShareStory, postType, kPermissionPublishActions, interactive);
    // Noted before the caller's values are applied: an image from the post data wins over the
    // caller's, whereas the caller's link replaces the one from the post data.
    const bool entryHasImage = !r->post.imageUrl.empty();
    r->post.caption = Translate(r->post.caption);
    r->post.description = description ? description : TranslateWith(r->post.description, parameters);
    r->post.title = Translate(title ? title : "");
    if (link)
        r->post.linkUrl = link;
    if (imageUrl && !entryHasImage)
        r->post.imageUrl = imageUrl;
    Enqueue(std::move(r));
    if (interactive)
        LoginWhenClosed();
    return 1;
}

int32_t Facebook::PublishImage(int32_t postType, const char* imagePath, bool interactive, const char* title,
                               TavStringHashMap* parameters)
{
    // Without an open session only an interactive request is accepted, because only that one may
    // start a login.
    if (!Available() || (!E().IsSessionOpen() && !interactive))
        return 0;
    SocialNetworkingManager::AddDeviceParameter(parameters);
    auto r = NewRequest(kSharePhoto, postType, kPermissionPhotoUpload, interactive);
    r->post.caption.clear();
    r->post.description = TranslateWith(r->post.description, parameters);
    if (title)
        r->post.title = Translate(title);
    // The caller's file replaces the image from the post data; a null or empty path leaves that
    // one in place.
    if (imagePath && imagePath[0])
        r->post.imageUrl = imagePath;
    Enqueue(std::move(r));
    if (interactive)
        LoginWhenClosed();
    return 1;
}

void Facebook::Invite(int32_t postType)
{
    if (!Available())
        return;
    auto r = NewRequest(kShareInvite, postType, kPermissionNone, true);
    r->post.title = Translate(r->post.title);
    r->post.description = Translate(r->post.description);
    Enqueue(std::move(r));
    LoginWhenClosed();
}

// Needs a session that is already open, as a score does not prompt a login. It is not interactive,
// so a failed one is dropped and not held for another try.
void Facebook::PublishScore(int32_t score)
{
    if (FB().state != kStateReady || !Available() || !E().IsSessionOpen())
        return;
    auto r = NewRequest(kShareScore, 0, kPermissionPublishActions, false);
    r->score = score;
    Enqueue(std::move(r));
}

// Queued without a permission, because StartNext checks for the likes permission itself before
// opening the page.
void Facebook::LikePage()
{
    if (!Available())
        return;
    Enqueue(NewRequest(kSharePageLike, 0, kPermissionNone, true));
    LoginWhenClosed();
}

bool Facebook::GetPostPhotoPath(int32_t postType, std::string& outPath)
{
    const TavDictionary* data = FB().postData.get();
    if (!data)
        return false;
    const TavDictionaryEntry* entry =
        socialjson::Object(data->GetRoot(), SocialNetworkingManager::GetPostTypeName(postType));
    return socialjson::String(entry, "photo_path", &outPath);
}

// The output is emptied first, so without post data or an entry for the type all fields are blank,
// and a missing key leaves only its own field blank.
void Facebook::GetPostData(int32_t postType, FacebookPostData& out)
{
    out = FacebookPostData();
    const TavDictionary* data = FB().postData.get();
    if (!data)
        return;
    const TavDictionaryEntry* entry =
        socialjson::Object(data->GetRoot(), SocialNetworkingManager::GetPostTypeName(postType));
    if (!entry)
        return;
    socialjson::String(entry, "title", &out.title);
    socialjson::String(entry, "caption", &out.caption);
    socialjson::String(entry, "description", &out.description);
    socialjson::String(entry, "link_url", &out.linkUrl);
    socialjson::String(entry, "image_url", &out.imageUrl);
    socialjson::String(entry, "action", &out.action);
    socialjson::String(entry, "target", &out.target);
}

// Takes one step per call: it starts the next request when none is current, or else looks at the
// current one. A request that is queued by a reaction here is therefore started by a later call.
void Facebook::UpdateSharingRequests()
{
    FacebookModule& m = FB();
    if (!m.currentSharing) {
        StartNext();
        return;
    }
    FacebookSharingRequest& r = *m.currentSharing;
    const int32_t st = r.request.GetState();
    if (st == TavFacebookRequest::kPending)
        return;
    const int32_t value = r.postType;
    // Page likes are left out, as the state of their request says nothing about the like.
    if ((st == TavFacebookRequest::kFailed || st == TavFacebookRequest::kCancelled) && r.kind != kSharePageLike) {
        // After true the request is already back in the queue, so nothing may be reported or
        // cleared here.
        if (HandleSharingError(r.request.GetText().CStr(), r.permission, r.interactive))
            return;
        switch (r.kind) {
        case kSharePhoto:
            H().PhotoShowShareResult(1);
            break;
        case kShareWall:
            SocialNetworkingManager::ShowSharingErrorPopup("TXT_FACEBOOK");
            break;
        case kShareStory:
            Broadcast1(130, value);
            break;
        default:
            break;
        }
        Broadcast1(130, value);
    } else if (st == TavFacebookRequest::kDone || r.kind == kSharePageLike) {
        // The current request stays ours while the reactions below queue
        // more.
        std::unique_ptr<FacebookSharingRequest> done = std::move(m.currentSharing);
        switch (done->kind) {
        case kSharePhoto:
            H().PhotoShowShareResult(0);
            OnPhotoPublished(*done);
            break;
        case kShareStory:
            SocialNetworkingManager::RemoveUnlockCacheItem(value);
            break;
        case kShareScore:
            if (SocialData* social = H().SocialRecord())
                social->SetLastSocialAction(0);
            break;
        default:
            break;
        }
        // Event 129 reports success and 130 failure, both with the post type as the argument.
        Broadcast1(129, value);
        return;
    }
    // Reached when a failure is not retried, and also when a request was never issued and is still
    // idle. Dropping it lets the queue move on.
    m.currentSharing.reset();
}

// Also ends the wait set by HoldCurrent, as the held request is deleted with the queue.
void Facebook::ClearSharingRequests()
{
    FacebookModule& m = FB();
    m.waitingForPermission = false;
    m.sharingQueue.clear();
    m.currentSharing.reset();
}

int32_t Facebook::GetSharingQueueCount()
{
    return static_cast<int32_t>(FB().sharingQueue.size());
}

int32_t Facebook::GetQueuedSharingKind(int32_t index)
{
    const FacebookModule& m = FB();
    if (index < 0 || index >= static_cast<int32_t>(m.sharingQueue.size()))
        return 0;
    return m.sharingQueue[static_cast<size_t>(index)]->kind;
}

// Scores and page likes are queued with post type 0, so a 0 does not by itself mean a bad index.
// Compare the index with GetSharingQueueCount to tell them apart.
int32_t Facebook::GetQueuedSharingPostType(int32_t index)
{
    const FacebookModule& m = FB();
    if (index < 0 || index >= static_cast<int32_t>(m.sharingQueue.size()))
        return 0;
    return m.sharingQueue[static_cast<size_t>(index)]->postType;
}

// The current request has left the queue, so the queue count and the queue getters do not include
// it.
int32_t Facebook::GetCurrentSharingKind()
{
    return FB().currentSharing ? FB().currentSharing->kind : 0;
}

// Also true when a request is held for a new login or a missing connection, since HoldCurrent sets
// the same flag for each of them.
bool Facebook::IsWaitingForPermission()
{
    return FB().waitingForPermission;
}
