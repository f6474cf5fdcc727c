#pragma once

// The player's Facebook and Twitter history as the game sees it, one record
// per profile: accounts followed and pages liked (now and ever), rewards
// claimed, the score waiting to be published, the belt screen's Facebook
// login offer, the state of a login in progress, the Open Graph stories
// published, and the instant repair by social action (a tweet or a rewarded
// video finishes a repair for free, a limited number of times per UTC day).
//
// The incentives and the instant-repair limits are process-wide: they come
// from the "Social" metadata section (SetMetadata).
//
// Times are whole seconds since 1970 in 64 bits. Days are UTC calendar dates
// of the engine's trusted time; without server time no new day ever begins.
// Main thread only.

#include "TavString.h"

#include <cstdint>
#include <string>
#include <vector>

class ProfileClock;
struct TavDictionaryEntry;

enum SocialAction : int32_t {
    kSocialFbConnect = 0, // no target
    kSocialFbLike = 1,    // target: the page name
    kSocialTwFollow = 2,  // target: the account name
};

enum InstantRepairMode : int32_t {
    kRepairModeTwitterInvite = 0,
    kRepairModeVideo = 1,
};

struct SocialIncentive {
    int32_t action = 0;
    int32_t gems = 0;   // 1: the reward is gems, else coins
    int32_t amount = 1;
};

struct ClaimedSocialReward {
    int32_t action = 0;
    std::string target; // empty when the action has no target
};

class SocialData {
public:
    static constexpr int32_t kDefaultInvitesPerDay = 1;
    static constexpr int32_t kDefaultVideosPerDay = 3;
    static constexpr int32_t kDefaultModeDuration = 432000; // five days

    // The engine's trusted clock as the record reads it; tests install their
    // own. getServerTime answers 1 with the server-based time once one was
    // accepted, else 0; getTime is the trusted fallback (the device time,
    // never earlier than the last accepted server time).
    // The engine's trusted clock (TavTrustedTime's).
    static int32_t EngineServerTime(int64_t* outTime);
    static int64_t EngineTrustedTime();
    struct TrustedClock {
        int32_t (*getServerTime)(int64_t* outTime) = &EngineServerTime;
        int64_t (*getTime)() = &EngineTrustedTime;
    };
    // A default record restores the engine's trusted time.
    static void SetTrustedClock(const TrustedClock& clock);

    // The social networking manager above the profile, implemented by the
    // program: told when a record was read, asked whether Twitter is there
    // (and the marketing manager whether the repair video is ready). Left
    // as they are: nobody is told, Twitter is not there, no video is ready.
    class Manager {
    public:
        virtual ~Manager() = default;
        virtual void OnSocialDataLoaded() {}
        virtual bool IsTwitterAvailable() { return false; }
        // A rewarded video for the instant repair is ready.
        virtual bool IsRepairVideoAvailable() { return false; }
    };
    // The manager (not owned; it outlives its use); null: the answers above.
    static void SetManager(Manager* manager);

    // Applies the "Social" section: the incentives in order (an element
    // without a known "action" is skipped; "type" exactly "gems" pays gems)
    // and the three limits (a missing key keeps its default). Null: the
    // defaults and no incentive.
    static void SetMetadata(const TavDictionaryEntry* section);
    static const std::vector<SocialIncentive>& GetIncentives();
    static int32_t GetInvitesPerDay();
    static int32_t GetVideosPerDay();
    static int32_t GetModeDuration();

    // Writes the keys into the profile document's top-level object.
    void SaveSocialData(TavDictionaryEntry* root) const;
    // Resets the record, reads the keys (a missing or mistyped key keeps its
    // reset value) and tells the social networking manager.
    void LoadSocialData(const TavDictionaryEntry* root, bool defaults);

    // following/liked 1: the player follows/likes now. A first follow or
    // like ever posts game event 134/131.
    void OnTwitterFollowResult(const char* account, int32_t following);
    void OnFacebookLikeResult(const char* page, int32_t liked);
    bool HasFollowed(const char* account) const;
    bool HasLiked(const char* page) const;

    // target may be null (no target).
    bool IsRewardClaimedForAction(int32_t action, const char* target) const;
    bool CanClaimReward(int32_t action, const char* target) const;
    void SetRewardClaimedForAction(int32_t action, const char* target);
    // The first incentive of the action: "gems" or "coins" and its amount;
    // false with the outputs untouched when there is none.
    static bool GetIncentive(int32_t action, TavStringT* outCurrency, int32_t* outAmount);

    void SetXpToShare(int32_t value) { m_xpToShare = value; }
    // The score field that the social networking manager publishes.
    void SetLastSocialAction(int32_t value) { m_xpToShare = value; }
    int32_t GetXpToShare() const { return m_xpToShare; }

    void OnFacebookConnected();
    bool ShouldOfferBeltFacebookLogin() const;
    void SetBeltFacebookLoginSeen();
    void AddBeltFacebookLoginRefusal() { ++m_beltFbLoginRefused; }

    void SetFbLoginLocation(int32_t location) { m_fbLoginLocation = location; }
    int32_t GetFbLoginLocation() const { return m_fbLoginLocation; }
    void SetFbPermPending(bool pending) { m_fbPermPending = pending; }
    bool IsFbPermPending() const { return m_fbPermPending; }

    bool HasPublishedStory(int32_t id) const;
    // True when newly added / when removed.
    bool MarkStoryPublished(int32_t id);
    bool UnmarkStoryPublished(int32_t id);

    // Instant repair.
    bool IsNewInviteDay() const;
    bool IsNewVideoDay() const;
    // -1 when it cannot be known now (no server time); 0 without Twitter.
    int32_t GetRemainingTwitterInvites() const;
    // Both ask for a profile save.
    void OnTwitterInviteSent();
    void OnRepairVideoWatched();
    bool IsRepairModeAvailable(int32_t mode) const;
    int32_t GetRepairMode() const;
    // Called before GetRepairMode each time the offer is built.
    void UpdateRepairMode();

    // Read access for screens and tests.
    bool IsFbConnected() const { return m_fbConnected; }
    const std::vector<std::string>& GetFollowing() const { return m_following; }
    const std::vector<std::string>& GetFollowed() const { return m_followed; }
    const std::vector<std::string>& GetLikes() const { return m_likes; }
    const std::vector<std::string>& GetLiked() const { return m_liked; }
    const std::vector<ClaimedSocialReward>& GetClaimedRewards() const { return m_claimed; }
    const std::vector<int32_t>& GetPublishedStories() const { return m_stories; }
    int32_t GetBeltFbLoginSeen() const { return m_beltFbLoginSeen; }
    int32_t GetBeltFbLoginRefused() const { return m_beltFbLoginRefused; }
    int32_t GetInvitesOnLastDay() const { return m_lastInviteCount; }
    int64_t GetLastInviteTime() const { return m_lastInviteTime; }
    int32_t GetStoredRepairMode() const { return m_repairMode; }
    int64_t GetModeSwitchTime() const { return m_modeSwitchTime; }
    int32_t GetVideosOnLastDay() const { return m_numVideos; }
    int64_t GetLastVideoTime() const { return m_lastVideoTime; }

    // The game clock and its play-session count, handed by the profile
    // (null: the system time and no sessions).
    void SetClock(ProfileClock* clock) { m_clock = clock; }

private:
    void Reset();

    ProfileClock* m_clock = nullptr;

    bool m_fbConnected = false;
    std::vector<std::string> m_following;
    std::vector<std::string> m_followed;
    std::vector<std::string> m_likes;
    std::vector<std::string> m_liked;
    int32_t m_xpToShare = 0;
    int32_t m_beltFbLoginSeen = -5;
    int32_t m_beltFbLoginRefused = 0;
    int32_t m_lastInviteCount = 0;
    int64_t m_lastInviteTime = 0;
    int32_t m_repairMode = 0;
    int64_t m_modeSwitchTime = 0;
    int32_t m_numVideos = 0;
    int64_t m_lastVideoTime = 0;
    std::vector<ClaimedSocialReward> m_claimed;
    bool m_fbPermPending = false;
    int32_t m_fbLoginLocation = 0;
    std::vector<int32_t> m_stories;
};
