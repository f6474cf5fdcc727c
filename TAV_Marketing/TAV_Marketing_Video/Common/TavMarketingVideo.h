#pragma once

// Provider 5 ("Video"): the rewarded-video client behind the marketing
// provider interface. Its configuration is the location-to-zone table
// (location name -> zone id); the start step requests one location per
// member, with new ids, before the client is configured with the zones.
// The client prepares the zones' videos itself and reports availability.
//
// A showing ends in 7 (reward due) only on the client's reward
// confirmation, in 6 on a refusal, a video not shown, or no reward result
// within kRewardWaitSeconds of "attempt finished, shown"; until then the
// record stays showing, so it is neither shown again nor taken as done. A
// location whose showing has ended is never played again: the game releases
// it and requests it anew.

#include "TavMarketingProvider.h"

class TavMarketingVideo : public TavMarketingProvider {
public:
    static constexpr int64_t kRewardWaitSeconds = 10;

    // table: an object of location name -> zone id (copied).
    static void Initialise(const TavStringT& appId, const TavStringT& rewardKey, const TavDictionaryEntry* table);
    static TavMarketingVideo* Get();
    static void Deinitialise();

    int32_t RequestLocation(const TavStringT& name, int32_t locationId) override;
    // Ready: queues the play, state 4, true. Any other state: false.
    bool ShowLocation(int32_t locationId) override;
    void SetLocationStateByName(const TavStringT& name, int32_t state);

    // The client's notifications, by zone.
    void OnAttemptFinished(const TavStringT& zone, bool shown);
    void OnReward(const TavStringT& zone, bool success);
    void OnAvailabilityChanged(const TavStringT& zone, bool available);
    // Ends showings whose reward result is overdue (run on the main queue
    // each frame while one waits).
    void CheckRewardWaits();

    const TavStringT& GetRewardKey() const { return m_rewardKey; }

private:
    TavMarketingVideo();
    ~TavMarketingVideo() override;

    struct RewardWait {
        uint32_t serial;
        int64_t deadline;
    };

    TavStringT m_appId;
    TavStringT m_rewardKey;
    RewardWait m_waits[8] = {};
    int32_t m_waitCount = 0;
};
