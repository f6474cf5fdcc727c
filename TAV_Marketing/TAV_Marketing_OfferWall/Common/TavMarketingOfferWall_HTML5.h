#pragma once

// Offer wall 1 ("HTML5"): a page of offers shown full screen in the
// engine's web viewer. Its address comes from a template (the request's
// parameters, or the active block's offer-wall data for the location) in
// which "#[PROFILEID]" and "#[COREID]" stand for the player's ids; the ids
// are URL-encoded before they go in, and the page opens only when the
// address is https on the portal's host or an allowed host (the online
// settings' rule), so a template can neither open local files nor reach
// another host.
//
// A wall whose kind the active block does not enable hands requests to the
// next wall, and the last wall refuses them. Offer wall 2 ("PartnerWall")
// has no wall: a configuration that enables it selects none.

#include "TavMarketingProvider.h"
#include "TavSvcsSettings.h"

#include <string>

struct TavMarketingOfferWallSettings {
    // The hosts the pages may come from.
    TavSvcsSettings online;
    // While the viewer's address contains both texts (both non-empty) the
    // viewer's back button is hidden: the offer provider's base page, from
    // which going back would leave the offers.
    std::string basePageHostMarker;
    std::string basePageMarker;
};

struct TavMarketingOfferWallHTML5Location : TavMarketingOfferWallLocation {
    TavStringT pageAddress;
};

class TavMarketingOfferWall_HTML5 : public TavMarketingOfferWall {
public:
    // name: the game's product name (kept, not used). Started at once.
    static void Initialise(const TavStringT& name, const TavMarketingOfferWallSettings& settings);
    static TavMarketingOfferWall_HTML5* Get();
    static void Deinitialise();
    // Per frame: a showing page whose viewer was closed becomes 5; otherwise
    // the back button follows the page.
    static void Update();

    int32_t RequestOffer(const TavMarketingUserIdentity& user, const TavStringT& name, int32_t locationId,
                         const TavStringT& parameters) override;
    // Opens the page of that id when it is ready (state 4, true). A page
    // that was closed (5), or a record in state 0, is removed and answers
    // false, as does a viewer that does not open (state 2).
    bool ShowLocation(int32_t locationId) override;
    // The first record of the name (id) in any state; a showing page's
    // viewer is closed.
    bool RemoveLocation(const TavStringT& name) override;
    bool ReleaseLocation(int32_t locationId) override;

    // The address a template gives for the ids (URL-encoded); other markers
    // stay as they are.
    static TavStringT BuildPageAddress(const TavStringT& pageTemplate, const TavMarketingUserIdentity& user);
    bool IsPageAllowed(const TavStringT& address) const;

private:
    TavMarketingOfferWall_HTML5();
    ~TavMarketingOfferWall_HTML5() override;
    void Remove(TavMarketingOfferWallLocation* record);

    TavStringT m_name;
    TavMarketingOfferWallSettings m_settings;
};
