#pragma once

// Provider 4 ("AnalyticsAds"): the advertising part of the analytics client
// behind the marketing provider interface. The client's advertisement
// spaces are named like the locations. A dismissal reports 7 when the ad's
// video finished, else 5 when the ad was clicked, else 6; both flags are
// cleared when an ad starts showing and when it is dismissed, so nothing of
// one advertisement reaches the next.

#include "TavMarketingProvider.h"

class TavMarketingAnalyticsAds : public TavMarketingProvider {
public:
    // identityRequired: showing waits until the manager's identity is ready.
    static void Initialise(bool identityRequired);
    static TavMarketingAnalyticsAds* Get();
    // Clears the client's listener at once, then deletes the adapter.
    static void Deinitialise();

    int32_t RequestLocation(const TavStringT& name, int32_t locationId) override;
    // Ready (and the identity ready when required): displays, state 4,
    // true. Ended (5, 6, 7): fetches again with a further record (data 1),
    // false.
    bool ShowLocation(int32_t locationId) override;
    // Passes the identity's entries to the client as its user cookies.
    void SetUserIdentity(const TavDictionary& identity) override;
    // The state of the record of that name (GetLocationId, SetLocationState).
    void SetLocationStateByName(const TavStringT& name, int32_t state);

    // The client's callbacks, by space.
    void OnAdReceived(const TavStringT& space);
    void OnAdFailed(const TavStringT& space);
    void OnAdClicked();
    void OnVideoFinished();
    void OnAdDismissed(const TavStringT& space);

    bool IsClickFlagSet() const;
    bool IsVideoFinishedFlagSet() const;

private:
    TavMarketingAnalyticsAds();
    ~TavMarketingAnalyticsAds() override;
    void Fetch(const TavStringT& name);
};
