#pragma once

// Provider 2 ("Mediation"): the advertising-mediation client behind the
// marketing provider interface. The client knows zones, not locations: the
// provider's configuration (SetConfiguration with the front end's table
// object) maps location names to zone ids. Each requested location gets one
// client interstitial object, kept in its record and released with it.
//
// A location whose name has no zone fails at once without a client call. A
// showing ends once: "clicked", "hidden" and "will dismiss" all end the
// same advertisement, and only the first, while the record shows, sets the
// final state and the dismissal event, so a click is kept.

#include "TavMarketingProvider.h"

class TavMarketingMediation : public TavMarketingProvider {
public:
    // Creates the adapter; the queued start step sets the started flag.
    static void Initialise(const TavStringT& appId);
    static TavMarketingMediation* Get();
    static void Deinitialise();

    int32_t RequestLocation(const TavStringT& name, int32_t locationId) override;
    // Ready and the name still has a zone: shows (state 4 at once), true.
    // Ready without a zone: the location fails (2), false. Ended (5, 6, 7):
    // asks again with a further record (data 1), false.
    bool ShowLocation(int32_t locationId) override;
    void DeleteLocation(TavMarketingLocation* record) override;

    // Forward lookup (name to zone, A-Z folded, first string member).
    bool FindZone(const TavStringT& name, TavStringT* outZone) const;
    // Reverse lookup (zone to the first member holding it); empty for none.
    TavStringT FindLocationName(const TavStringT& zone) const;

    // The client's callbacks, by zone.
    void OnHidden(const TavStringT& zone);
    void OnCached(const TavStringT& zone);
    void OnClicked(const TavStringT& zone);
    void OnFailed(const TavStringT& zone);
    void OnWillDismissFullScreen(const TavStringT& zone);

private:
    TavMarketingMediation();
    ~TavMarketingMediation() override;
    // Records a request (data byte) and queues the client's load; fails at
    // once without a zone.
    void Load(const TavStringT& name, int32_t locationId, uint8_t data);

    TavStringT m_appId;
};
