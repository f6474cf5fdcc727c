// The periodic Graph requests: page likes, the user's profile, the friend
// list, the permission list and the scores, and the handling of their
// results.

#include "Facebook.h"

#include "SocialData.h"
#include "SocialHooks.h"
#include "SocialNetworkingManager.h"
#include "TavFacebookProfile.h"
#include "internal/FacebookModule.h"

#include <cstring>

namespace {

// The wait after a failed or cancelled request, used in place of its own period.
constexpr int32_t kRetrySeconds = 40;

FacebookEngine& E()
{
    return Facebook::Engine();
}

} // namespace

// The kind decides the type of the request object, and later code casts to
// TavFacebookResultRequest on the strength of the kind alone. The kind must therefore not change
// after construction.
FacebookPeriodicRequest::FacebookPeriodicRequest(int32_t kind, int32_t index, int32_t period)
    : kind(kind), index(index), period(period)
{
    if (kind == Facebook::kPeriodicPageLike)
        request = std::make_unique<TavFacebookResultRequest>();
    else
        request = std::make_unique<TavFacebookRequest>();
}

// Issues the request when its conditions hold, then records and returns its state. A finished
// request is not idle, so the timer cannot start it again until UpdatePeriodicRequests has handled
// and reset it.
int32_t FacebookPeriodicRequest::Update(int64_t now)
{
    const bool elapsed = request->GetState() == TavFacebookRequest::kIdle && now - lastTime >= period;
    // A request marked once stops after its first success, but a failed one may still try again.
    const bool allowed = !once || lastState != TavFacebookRequest::kDone;
    const bool ready = !dependency || dependency->lastState == TavFacebookRequest::kDone;
    // due passes over the interval and the once rule, but not the dependency. It is cleared only
    // when the block runs, so it waits until the dependency is done.
    if (ready && ((elapsed && allowed) || due)) {
        lastTime = now;
        due = false;
        switch (kind) {
        case Facebook::kPeriodicPageLike:
            if (const char* page = Facebook::GetPageId(index))
                E().RequestGetUserLikes(static_cast<TavFacebookResultRequest&>(*request), TavStringT(page));
            break;
        case Facebook::kPeriodicProfile:
            // With a profile present nothing is sent, so the request stays idle and
            // UpdatePeriodicRequests runs no handler for it. Only lastState changes.
            if (!E().GetUserProfile())
                E().RequestProfile(*request);
            else
                // The profile is there already: the steps that wait for it
                // may run.
                lastState = TavFacebookRequest::kDone;
            break;
        case Facebook::kPeriodicFriends:
            if (E().GetFriendCount() == 0)
                E().RequestFriendProfiles(*request);
            else
                // The friend list is there already: the scores may run.
                lastState = TavFacebookRequest::kDone;
            break;
        case Facebook::kPeriodicScores:
            // Scores are matched against the friend list, so without friends none are fetched.
            // lastTime has moved on all the same, and the next timed try comes a full period
            // later.
            if (E().GetFriendCount() != 0)
                E().RequestScores(*request);
            break;
        case Facebook::kPeriodicPermissions:
            E().RequestUsersPermissions(*request);
            break;
        default:
            break;
        }
    }
    const int32_t st = request->GetState();
    // Idle and pending leave lastState alone, so a success still counts for dependent requests
    // after the reset and during the next fetch.
    if (st > TavFacebookRequest::kPending)
        lastState = st;
    return st;
}

void facebook_internal::ClearPagesAndRequests()
{
    FacebookModule& m = FB();
    m.pageIds.clear();
    m.likedFlags.clear();
    m.periodic.clear();
}

// Makes each request due at once and forgets its outcome. Dependent requests wait again for the
// ones before them, so the chain runs anew in its order.
void facebook_internal::ResetPeriodicAfterSessionClosed()
{
    for (auto& p : FB().periodic) {
        p->lastTime -= p->period;
        p->due = true;
        p->lastState = 0;
    }
}

// Returns how many requests are still pending. During a logout nothing new is issued, but requests
// already under way are still followed and their results handled.
int32_t Facebook::UpdatePeriodicRequests()
{
    FacebookModule& m = FB();
    const int64_t now = facebook_internal::Now();
    int32_t pending = 0;
    for (size_t i = 0; i < m.periodic.size(); ++i) {
        FacebookPeriodicRequest& p = *m.periodic[i];
        if (!m.logoutRequested)
            p.Update(now);
        TavFacebookRequest& record = *p.request;
        const int32_t st = record.GetState();
        if (st == TavFacebookRequest::kPending) {
            ++pending;
        } else if (st == TavFacebookRequest::kDone) {
            switch (p.kind) {
            case kPeriodicPageLike: {
                const bool liked = static_cast<TavFacebookResultRequest&>(record).GetResultFlag() != 0;
                if (p.index >= 0 && p.index < static_cast<int32_t>(m.likedFlags.size()))
                    m.likedFlags[static_cast<size_t>(p.index)] = liked ? 1 : 0;
                const char* page = GetPageId(p.index);
                if (SocialData* social = facebook_internal::Game().SocialRecord(); social && page)
                    social->OnFacebookLikeResult(page, liked ? 1 : 0);
                facebook_internal::Game().SettingsCreateMenu();
                if (liked) {
                    // A like that could be read shows that the permission is there. A negative
                    // answer proves nothing, so it leaves the flag as it is.
                    m.granted[kPermissionUserLikes] = true;
                    SocialNetworkingManager::CheckSocialRewards();
                }
                break;
            }
            case kPeriodicProfile:
                // The clear is needed because LoadBeltFriends leaves the list untouched when the
                // file cannot be loaded, and the old friends would then remain.
                facebook_internal::ClearBeltFriends();
                LoadBeltFriends();
                break;
            case kPeriodicFriends:
                OnFriendsReceived();
                break;
            case kPeriodicPermissions:
                OnPermissionsReceived(record.GetText().CStr(), std::strlen(record.GetText().CStr()));
                break;
            case kPeriodicScores:
                GetScoresSucceeded(record.GetText().CStr(), std::strlen(record.GetText().CStr()));
                break;
            default:
                break;
            }
            // The handlers above may rebuild nothing of this list: it stays.
            record.Reset();
        } else if (st == TavFacebookRequest::kFailed || st == TavFacebookRequest::kCancelled) {
            if (p.kind == kPeriodicPageLike && IsPermissionsError(record.GetText().CStr()))
                m.granted[kPermissionUserLikes] = false;
            // Update set lastTime to the time of issue. Issued at 1000 with a period of 300, it
            // becomes 740, so the request is ready again at 1040, which is 40 s after the issue
            // and not after the failure.
            p.lastTime += kRetrySeconds - p.period;
            record.Reset();
        }
    }
    return pending;
}

int32_t Facebook::GetPeriodicCount()
{
    return static_cast<int32_t>(FB().periodic.size());
}

// Each output pointer may be null. An index out of range returns false and leaves the outputs
// unchanged.
bool Facebook::GetPeriodicInfo(int32_t index, int32_t* outKind, int64_t* outLastTime, bool* outDue,
                               int32_t* outLastState)
{
    const FacebookModule& m = FB();
    if (index < 0 || index >= static_cast<int32_t>(m.periodic.size()))
        return false;
    const FacebookPeriodicRequest& p = *m.periodic[static_cast<size_t>(index)];
    if (outKind)
        *outKind = p.kind;
    if (outLastTime)
        *outLastTime = p.lastTime;
    if (outDue)
        *outDue = p.due;
    if (outLastState)
        *outLastState = p.lastState;
    return true;
}
