#pragma once

// Provider 1 ("Interstitials"): the interstitial and more-applications
// advertising client behind the marketing provider interface. Locations are
// the client's locations, by name. Every client call is queued on the main
// queue; the client's listener (module-owned) forwards its callbacks to the
// instance, which turns them into location states.
//
// A showing ends once: the first of "clicked" and "closed" while the record
// shows sets its final state (5 or 6) and the dismissal event; a later report
// for the same advertisement changes nothing.

#include "TavMarketingProvider.h"

class TavMarketingInterstitials : public TavMarketingProvider {
public:
    // Creates the adapter and queues the client's start (id, signature,
    // listener, session); the started flag is set by that step.
    static void Initialise(const TavStringT& appId, const TavStringT& appSignature);
    // Null before Initialise and after Deinitialise.
    static TavMarketingInterstitials* Get();
    // Deletes the adapter and its records; steps still queued do nothing.
    static void Deinitialise();

    int32_t RequestLocation(const TavStringT& name, int32_t locationId) override;
    // Ready: shows (state 4 at once) and answers true. Ended (5, 6, 7): asks
    // the network again with a further record of the name and id (data 1)
    // and answers false, since nothing is shown. Otherwise false.
    bool ShowLocation(int32_t locationId) override;

    // The client's callbacks, by location name.
    void OnCached(const TavStringT& location);
    void OnClosed(const TavStringT& location);
    void OnClicked(const TavStringT& location);
    void OnFailedToLoad(const TavStringT& location);

private:
    TavMarketingInterstitials();
    ~TavMarketingInterstitials() override;

    TavStringT m_appId;
    TavStringT m_appSignature;
};
