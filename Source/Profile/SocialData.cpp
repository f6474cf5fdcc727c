/*
 * Keeps the player's social state (follows, likes, the connection, claimed rewards, invites,
 * published stories) and picks between the two repair modes, video and Twitter invite. Limits and
 * incentives come from SetMetadata and, like the clock and the manager, are shared by all
 * SocialData objects, while the player's own data sits in members. LoadSocialData resets, then
 * overlays what the save holds, and tells the manager last. Day changes are judged by server time
 * only; stamps may use the trusted fallback. UpdateRepairMode has to be called regularly, because
 * it alone restarts the daily video count and alternates the modes.
 */
#include "SocialData.h"

#include "JsonSetters.h"
#include "ProfileClock.h"

#include "GameEvents.h"
#include "ProfileSync.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"
#include "TavTrustedTime.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

constexpr int32_t kEventTwitterFollowed = 134;
constexpr int32_t kEventFacebookLiked = 131;
// A profile without the invite count has used up its invites for the day.
constexpr int32_t kMissingInviteCount = 100;

// A name's position is the action number SetMetadata stores, so "tw_follow" gives 2. The order
// must agree with the action constants, and the loop there counts to 3.
const char* const kActionNames[] = {"fb_connect", "fb_like", "tw_follow"};

std::vector<SocialIncentive> g_incentives;
int32_t g_invitesPerDay = SocialData::kDefaultInvitesPerDay;
int32_t g_videosPerDay = SocialData::kDefaultVideosPerDay;
int32_t g_modeDuration = SocialData::kDefaultModeDuration;
SocialData::Manager* g_socialManager = nullptr;

// Without a manager a plain Manager object answers, so callers need no null test.
SocialData::Manager& SocialManager()
{
    static SocialData::Manager none;
    return g_socialManager ? *g_socialManager : none;
}

bool TwitterAvailable()
{
    return SocialManager().IsTwitterAvailable();
}

// Both of its functions are called directly, so a clock given to SetTrustedClock needs both set.
SocialData::TrustedClock g_clock;

int32_t ServerTime(int64_t* out)
{
    return g_clock.getServerTime(out);
}

// The server time, or the trusted fallback without one.
int64_t TrustedNow()
{
    int64_t now = 0;
    if (ServerTime(&now))
        return now;
    return g_clock.getTime();
}

// Compares calendar days, not a 24-hour span: 86399 and 86400 are a second apart but on different
// days, while 0 and 86399 share one. Month and year are needed too, or 1 January would equal 1
// February.
bool SameUtcDay(int64_t a, int64_t b)
{
    const std::time_t ta = static_cast<std::time_t>(a);
    const std::time_t tb = static_cast<std::time_t>(b);
    std::tm ua{};
    std::tm ub{};
    // A time that cannot be converted counts as another day.
    if (!gmtime_r(&ta, &ua) || !gmtime_r(&tb, &ub))
        return false;
    return ua.tm_mday == ub.tm_mday && ua.tm_mon == ub.tm_mon && ua.tm_year == ub.tm_year;
}

// Without a server time the answer is no, so the fallback clock cannot refill a daily limit. A
// stored time of 0 lies in 1970 and so counts as an earlier day. The test is for a different day,
// not a later one.
bool IsNewDaySince(int64_t stored)
{
    int64_t now = 0;
    if (!ServerTime(&now))
        return false;
    return !SameUtcDay(now, stored);
}

bool Contains(const std::vector<std::string>& list, const char* name)
{
    // Null stands for the empty name here and in the two helpers below, so all three agree on what
    // a null name matches.
    const char* text = name ? name : "";
    return std::find(list.begin(), list.end(), text) != list.end();
}

void AddIfAbsent(std::vector<std::string>& list, const char* name)
{
    if (!Contains(list, name))
        list.emplace_back(name ? name : "");
}

void RemoveFirst(std::vector<std::string>& list, const char* name)
{
    const auto found = std::find(list.begin(), list.end(), name ? name : "");
    if (found != list.end())
        list.erase(found);
}

// The first entry for an action wins. The pointer leads into g_incentives and is good only until
// SetMetadata next changes that list.
const SocialIncentive* FindIncentive(int32_t action)
{
    for (const SocialIncentive& incentive : g_incentives)
        if (incentive.action == action)
            return &incentive;
    return nullptr;
}

// An integer child, or a float child truncated.
bool ReadInt(const TavDictionaryEntry* root, const char* key, int32_t* out)
{
    return TavDictionaryUtils::GetInt(root, key, out) != 0;
}

// A 64-bit integer child, or a float child converted; a float no 64-bit
// integer holds (or NaN) is refused, as a missing child is.
bool ReadTime(const TavDictionaryEntry* root, const char* key, int64_t* out)
{
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntry(root, key, 1);
    if (!entry)
        return false;
    if (entry->type == kTavDictionaryInt) {
        *out = entry->intValue;
        return true;
    }
    // 2^63 as a double: the values below it, down to -2^63, convert.
    constexpr double kLimit = 9223372036854775808.0;
    // The range test must precede the cast, because converting a double outside the 64-bit range
    // is undefined behaviour. The upper bound is strict since 2^63 itself does not fit, and NaN
    // fails both comparisons.
    if (entry->type == kTavDictionaryFloat && entry->floatValue >= -kLimit && entry->floatValue < kLimit) {
        *out = static_cast<int64_t>(entry->floatValue);
        return true;
    }
    return false;
}

void ReadStrings(const TavDictionaryEntry* root, const char* key, std::vector<std::string>* out)
{
    // Cleared before the key is looked up, so a missing key empties the list. LoadSocialData
    // depends on this, as Reset does not touch the four name lists.
    out->clear();
    const TavDictionaryEntry* array = TavDictionaryEntry::GetEntry(root, key, 1);
    if (!array || array->type != kTavDictionaryArray)
        return;
    // An element that is not a string is kept as an empty name instead of being dropped.
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(array, 0); element;
         element = TavDictionaryEntry::GetNext(element))
        out->emplace_back(element->type == kTavDictionaryString && element->stringValue ? element->stringValue->CStr()
                                                                                          : "");
}

// Uses root->dictionary without a test of its own; SaveSocialData checks it before calling.
void WriteStrings(TavDictionaryEntry* root, const char* key, const std::vector<std::string>& list)
{
    TavDictionaryEntry* array = TavDictionaryUtils::GetOrCreateArray(root, key);
    if (!array)
        return;
    for (const std::string& name : list)
        root->dictionary->AddStringUtf8(array, nullptr, name.c_str());
}

} // namespace

int32_t SocialData::EngineServerTime(int64_t* outTime)
{
    return TavTrustedTime::GetServerTime(outTime);
}

int64_t SocialData::EngineTrustedTime()
{
    return TavTrustedTime::GetTime();
}

void SocialData::SetTrustedClock(const TrustedClock& clock)
{
    g_clock = clock;
}

void SocialData::SetManager(Manager* manager)
{
    g_socialManager = manager;
}

void SocialData::SetMetadata(const TavDictionaryEntry* section)
{
    // Everything returns to the defaults first, so a null section, or a new one lacking a limit,
    // does not keep values from the section before.
    g_incentives.clear();
    g_invitesPerDay = kDefaultInvitesPerDay;
    g_modeDuration = kDefaultModeDuration;
    g_videosPerDay = kDefaultVideosPerDay;
    if (!section)
        return;
    const TavDictionaryEntry* list = TavDictionaryEntry::GetEntry(section, "Incentives", 1);
    for (const TavDictionaryEntry* element = list ? TavDictionaryEntry::GetEntryByIndex(list, 0) : nullptr; element;
         element = TavDictionaryEntry::GetNext(element)) {
        TavStringT action;
        if (!TavDictionaryUtils::GetString(element, "action", &action))
            continue;
        int32_t number = -1;
        for (int32_t i = 0; i < 3 && number < 0; ++i)
            if (std::strcmp(action.CStr(), kActionNames[i]) == 0)
                number = i;
        // Entries with an unknown action name are left out, and the rest of the list is still
        // read.
        if (number < 0)
            continue;
        TavStringT type;
        TavDictionaryUtils::GetString(element, "type", &type);
        SocialIncentive incentive;
        incentive.action = number;
        // Only the exact text "gems" pays gems. Any other type, or none, is paid as coins by
        // GetIncentive.
        incentive.gems = std::strcmp(type.CStr(), "gems") == 0 ? 1 : 0;
        ReadInt(element, "amount", &incentive.amount);
        g_incentives.push_back(incentive);
    }
    ReadInt(section, "Tw invite limit", &g_invitesPerDay);
    ReadInt(section, "Repair Videos Per Day", &g_videosPerDay);
    ReadInt(section, "Repair Mode Duration", &g_modeDuration);
}

const std::vector<SocialIncentive>& SocialData::GetIncentives()
{
    return g_incentives;
}

int32_t SocialData::GetInvitesPerDay()
{
    return g_invitesPerDay;
}

int32_t SocialData::GetVideosPerDay()
{
    return g_videosPerDay;
}

int32_t SocialData::GetModeDuration()
{
    return g_modeDuration;
}

void SocialData::SaveSocialData(TavDictionaryEntry* root) const
{
    if (!root || !root->dictionary)
        return;
    TavDictionary* document = root->dictionary;
    JsonSetBool(root, "fb_connected", m_fbConnected);
    WriteStrings(root, "social_following", m_following);
    WriteStrings(root, "social_followed", m_followed);
    WriteStrings(root, "social_likes", m_likes);
    WriteStrings(root, "social_liked", m_liked);
    JsonSetInt(root, "xp_to_share", m_xpToShare);
    JsonSetInt(root, "belt_fb_login_seen", m_beltFbLoginSeen);
    JsonSetInt(root, "belt_fb_login_refused", m_beltFbLoginRefused);
    JsonSetInt(root, "social_last_invite", m_lastInviteCount);
    JsonSetInt64(root, "social_last_invite_time", m_lastInviteTime);
    if (TavDictionaryEntry* claims = TavDictionaryUtils::GetOrCreateArray(root, "social_claimed_rewards")) {
        // Emptied before writing, so claims already in the array are not doubled.
        TavDictionaryEntry::Clear(claims);
        for (const ClaimedSocialReward& claim : m_claimed) {
            TavDictionaryEntry* object = document->AddObject(claims, nullptr);
            document->AddInt(object, "action", claim.action);
            document->AddStringUtf8(object, "param", claim.target.c_str());
        }
    }
    // Without stories the key is not written, and loading treats its absence as an empty list.
    if (!m_stories.empty()) {
        TavDictionaryEntry* stories = TavDictionaryUtils::GetOrCreateArray(root, "published_open_graph_stories");
        for (const int32_t id : m_stories)
            document->AddInt(stories, nullptr, id);
    }
    JsonSetInt(root, "repair_mode", m_repairMode);
    JsonSetInt(root, "repair_num_videos", m_numVideos);
    JsonSetInt64(root, "repair_last_video_time", m_lastVideoTime);
    JsonSetInt64(root, "repair_mode_switch_time", m_modeSwitchTime);
    JsonSetBool(root, "fb_perm_pending", m_fbPermPending);
    JsonSetInt(root, "fb_login_location", m_fbLoginLocation);
}

void SocialData::Reset()
{
    m_claimed.clear();
    m_stories.clear();
    // Connected only once a login completes (OnFacebookConnected): a new or
    // older profile without the key has never connected, and its connect
    // reward must not be claimable.
    m_fbConnected = false;
    m_lastInviteCount = 0;
    m_lastInviteTime = 0;
    m_xpToShare = 0;
    // Makes the login offer due at once: even with 0 play sessions, 0 - (-5) is 5, which passes
    // the "more than 4" test in ShouldOfferBeltFacebookLogin.
    m_beltFbLoginSeen = -5;
    m_beltFbLoginRefused = 0;
    m_repairMode = 0;
    // The mode's period runs on the same trusted clock as its days.
    m_modeSwitchTime = TrustedNow();
    m_numVideos = 0;
    m_lastVideoTime = 0;
    m_fbPermPending = false;
    m_fbLoginLocation = 0;
}

void SocialData::LoadSocialData(const TavDictionaryEntry* root, [[maybe_unused]] bool defaults)
{
    // Must come first: the reads below only replace what they find, so these values are the
    // defaults for missing keys.
    Reset();
    ReadStrings(root, "social_following", &m_following);
    ReadStrings(root, "social_followed", &m_followed);
    ReadStrings(root, "social_likes", &m_likes);
    ReadStrings(root, "social_liked", &m_liked);
    ReadInt(root, "xp_to_share", &m_xpToShare);
    ReadInt(root, "belt_fb_login_seen", &m_beltFbLoginSeen);
    ReadInt(root, "belt_fb_login_refused", &m_beltFbLoginRefused);
    // With a limit of 5, for example, a count of 100 leaves max(5 - 100, 0) = 0 invites until a
    // new server day restores the full limit.
    if (!ReadInt(root, "social_last_invite", &m_lastInviteCount))
        m_lastInviteCount = kMissingInviteCount;
    if (TavDictionaryEntry::GetEntry(root, "social_last_invite_time", 1)) {
        int64_t stored = 0;
        // A stored time that is unreadable, 0 or negative leaves the 0 from Reset, which
        // IsNewInviteDay sees as a long past day. Only a missing key takes the current time.
        if (ReadTime(root, "social_last_invite_time", &stored) && stored > 0)
            m_lastInviteTime = stored;
    } else {
        // The game's timer time: the game clock, which always answers.
        m_lastInviteTime = ProfileTime::Now(m_clock);
    }
    const TavDictionaryEntry* claims = TavDictionaryEntry::GetEntry(root, "social_claimed_rewards", 1);
    if (claims && claims->type == kTavDictionaryArray) {
        for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(claims, 0); element;
             element = TavDictionaryEntry::GetNext(element)) {
            ClaimedSocialReward claim;
            ReadInt(element, "action", &claim.action);
            TavStringT param;
            if (TavDictionaryUtils::GetString(element, "param", &param))
                claim.target = param.CStr();
            m_claimed.push_back(std::move(claim));
        }
    }
    TavDictionaryUtils::GetBool(root, "fb_connected", &m_fbConnected);
    const TavDictionaryEntry* stories = TavDictionaryEntry::GetEntry(root, "published_open_graph_stories", 1);
    if (stories && stories->type == kTavDictionaryArray) {
        for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(stories, 0); element;
             element = TavDictionaryEntry::GetNext(element)) {
            if (element->type == kTavDictionaryInt)
                m_stories.push_back(static_cast<int32_t>(element->intValue));
            else if (element->type == kTavDictionaryFloat)
                m_stories.push_back(static_cast<int32_t>(element->floatValue));
        }
    }
    ReadInt(root, "repair_mode", &m_repairMode);
    ReadInt(root, "repair_num_videos", &m_numVideos);
    int64_t stored = 0;
    if (ReadTime(root, "repair_last_video_time", &stored) && stored > 0)
        m_lastVideoTime = stored;
    stored = 0;
    // Without a usable stored time the value from Reset stays, so the current mode gets a full
    // period from the moment of loading.
    if (ReadTime(root, "repair_mode_switch_time", &stored) && stored > 0)
        m_modeSwitchTime = stored;
    TavDictionaryUtils::GetBool(root, "fb_perm_pending", &m_fbPermPending);
    ReadInt(root, "fb_login_location", &m_fbLoginLocation);
    // Called last, so the manager sees the data completely loaded.
    SocialManager().OnSocialDataLoaded();
}

// m_following is the present state, while m_followed remembers every account once followed.
// Unfollowing removes a name from the first only, so a reward already earned can still be claimed.
void SocialData::OnTwitterFollowResult(const char* account, int32_t following)
{
    if (following == 1) {
        // Tested before the name is added below, otherwise the event would not be sent. Following
        // again after an unfollow sends no second event, because the name is still in m_followed.
        if (!Contains(m_followed, account))
            GameEvents::Broadcast(kEventTwitterFollowed, nullptr, 0);
        AddIfAbsent(m_following, account);
        AddIfAbsent(m_followed, account);
    } else {
        RemoveFirst(m_following, account);
    }
}

// Works as the Twitter result does: m_likes is the present state, m_liked the lasting record that
// CanClaimReward reads. Any result other than 1 counts as not liked.
void SocialData::OnFacebookLikeResult(const char* page, int32_t liked)
{
    if (liked == 1) {
        if (!Contains(m_liked, page))
            GameEvents::Broadcast(kEventFacebookLiked, nullptr, 0);
        AddIfAbsent(m_likes, page);
        AddIfAbsent(m_liked, page);
    } else {
        RemoveFirst(m_likes, page);
    }
}

bool SocialData::HasFollowed(const char* account) const
{
    return Contains(m_following, account);
}

bool SocialData::HasLiked(const char* page) const
{
    return Contains(m_likes, page);
}

// An action without an incentive reports as claimed, which makes CanClaimReward refuse it and
// SetRewardClaimedForAction store nothing.
bool SocialData::IsRewardClaimedForAction(int32_t action, const char* target) const
{
    if (!FindIncentive(action))
        return true; // nothing to claim
    const char* text = target ? target : "";
    // A claim belongs to an action and target together, so the same action can be rewarded once
    // for each account or page.
    for (const ClaimedSocialReward& claim : m_claimed)
        if (claim.action == action && claim.target == text)
            return true;
    return false;
}

bool SocialData::CanClaimReward(int32_t action, const char* target) const
{
    bool done = false;
    // Follow and like look at the lasting lists, not at the present state HasFollowed and HasLiked
    // report. An unknown action leaves done false.
    switch (action) {
    case kSocialTwFollow:
        done = Contains(m_followed, target);
        break;
    case kSocialFbLike:
        done = Contains(m_liked, target);
        break;
    case kSocialFbConnect:
        done = m_fbConnected;
        break;
    default:
        break;
    }
    return done && !IsRewardClaimedForAction(action, target);
}

// Does not check that the action was done; callers ask CanClaimReward first. Repeating a claim
// changes nothing.
void SocialData::SetRewardClaimedForAction(int32_t action, const char* target)
{
    if (IsRewardClaimedForAction(action, target))
        return;
    m_claimed.push_back({action, target ? target : ""});
}

bool SocialData::GetIncentive(int32_t action, TavStringT* outCurrency, int32_t* outAmount)
{
    const SocialIncentive* incentive = FindIncentive(action);
    if (!incentive)
        return false;
    // Either output may be null, and both stay untouched when the action has no incentive.
    if (outCurrency)
        outCurrency->AssignCString(incentive->gems == 1 ? "gems" : "coins");
    if (outAmount)
        *outAmount = incentive->amount;
    return true;
}

void SocialData::OnFacebookConnected()
{
    m_fbConnected = true;
    // Connecting also puts the login offer back to its starting state, as in Reset.
    m_beltFbLoginSeen = -5;
    m_beltFbLoginRefused = 0;
}

// The third refusal ends the offers until a connection or a reset. Otherwise five sessions must
// pass: seen in session 10, the offer stays away in 14 (4 is not more than 4) and returns in 15.
bool SocialData::ShouldOfferBeltFacebookLogin() const
{
    if (m_beltFbLoginRefused > 2)
        return false;
    const int32_t sessions = ProfileTime::PlaySessions(m_clock);
    return sessions - m_beltFbLoginSeen > 4;
}

void SocialData::SetBeltFacebookLoginSeen()
{
    m_beltFbLoginSeen = ProfileTime::PlaySessions(m_clock);
}

bool SocialData::HasPublishedStory(int32_t id) const
{
    return std::find(m_stories.begin(), m_stories.end(), id) != m_stories.end();
}

// True only for the first call with an id, so a caller can tell a new story from a repeated one.
bool SocialData::MarkStoryPublished(int32_t id)
{
    if (HasPublishedStory(id))
        return false;
    m_stories.push_back(id);
    return true;
}

bool SocialData::UnmarkStoryPublished(int32_t id)
{
    const auto found = std::find(m_stories.begin(), m_stories.end(), id);
    if (found == m_stories.end())
        return false;
    m_stories.erase(found);
    return true;
}

bool SocialData::IsNewInviteDay() const
{
    return IsNewDaySince(m_lastInviteTime);
}

bool SocialData::IsNewVideoDay() const
{
    return IsNewDaySince(m_lastVideoTime);
}

// Gives 0 when Twitter is unavailable and -1 when the server time is unknown, so callers must tell
// -1 apart from a count.
int32_t SocialData::GetRemainingTwitterInvites() const
{
    if (!TwitterAvailable())
        return 0;
    int64_t now = 0;
    if (!ServerTime(&now))
        return -1;
    if (IsNewInviteDay())
        return g_invitesPerDay;
    // With a limit of 5 and 3 sent today, 2 remain. The floor of 0 covers a stored count above the
    // limit, as after a lowered limit or the missing-count value.
    return std::max(g_invitesPerDay - m_lastInviteCount, 0);
}

void SocialData::OnTwitterInviteSent()
{
    // The day test reads m_lastInviteTime, so it must run before the next line overwrites it.
    // Without server time the day counts as unchanged and the count goes on.
    m_lastInviteCount = IsNewInviteDay() ? 1 : m_lastInviteCount + 1;
    m_lastInviteTime = TrustedNow();
    // An invite hands over to the video mode and starts a new period, so UpdateRepairMode does not
    // switch back straight away.
    m_repairMode = kRepairModeVideo;
    m_modeSwitchTime = TrustedNow();
    ProfileSync::RequestSave();
}

void SocialData::OnRepairVideoWatched()
{
    // The count is not restarted here. After a day change UpdateRepairMode must run first, because
    // it finds the new day from the old stamp, which the next line replaces.
    ++m_numVideos;
    m_lastVideoTime = TrustedNow();
    // The count limits the videos per day: it must outlive the program.
    ProfileSync::RequestSave();
}

// Any mode other than video is treated as the invite mode.
bool SocialData::IsRepairModeAvailable(int32_t mode) const
{
    const bool videoAvailable =
        SocialManager().IsRepairVideoAvailable() && m_numVideos < g_videosPerDay;
    if (mode == kRepairModeVideo)
        return videoAvailable;
    int64_t now = 0;
    // Only the success of the clock read matters here; without server time invites are not offered
    // on their own account.
    if (TwitterAvailable() && ServerTime(&now)) {
        // On a new day the stored count is out of date until the next invite is sent, so only the
        // limit is tested.
        const bool inviteLeft = IsNewInviteDay() ? g_invitesPerDay > 0 : g_invitesPerDay > m_lastInviteCount;
        if (inviteLeft)
            return true;
    }
    // One of the two kinds always counts as available.
    return !videoAvailable;
}

// Answers with a usable mode but leaves m_repairMode alone; the lasting change is made by
// UpdateRepairMode and OnTwitterInviteSent.
int32_t SocialData::GetRepairMode() const
{
    if (m_repairMode == kRepairModeVideo)
        return IsRepairModeAvailable(kRepairModeVideo) ? kRepairModeVideo : kRepairModeTwitterInvite;
    if (IsRepairModeAvailable(kRepairModeTwitterInvite))
        return m_repairMode;
    // The invite mode is refused only while a video is available, so this normally gives video.
    return IsRepairModeAvailable(kRepairModeVideo) ? kRepairModeVideo : m_repairMode;
}

void SocialData::UpdateRepairMode()
{
    // Stands before the period test, so the video count restarts on a new day even when no mode
    // switch is due.
    if (IsNewVideoDay())
        m_numVideos = 0;
    const int64_t now = TrustedNow();
    // The period must be exceeded: with a duration of 3600 and a switch at 1000, 4600 still waits
    // and 4601 may switch. A clock that went back gives a negative difference and also waits.
    if (now - m_modeSwitchTime <= g_modeDuration)
        return;
    // When the other mode is unavailable neither mode nor time changes, so the switch is tried
    // again on the next call.
    if (m_repairMode == kRepairModeTwitterInvite && IsRepairModeAvailable(kRepairModeVideo)) {
        m_repairMode = kRepairModeVideo;
        m_modeSwitchTime = now;
        // Without this return the next test would see the video mode just set and could switch
        // straight back.
        return;
    }
    if (m_repairMode == kRepairModeVideo && IsRepairModeAvailable(kRepairModeTwitterInvite)) {
        m_repairMode = kRepairModeTwitterInvite;
        m_modeSwitchTime = now;
    }
}
