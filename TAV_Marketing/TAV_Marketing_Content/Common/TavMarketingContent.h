#pragma once

// Provider 3 ("Content"): the content and offer-wall client behind the
// marketing provider interface. A location's name is the client's
// placement. The client's session is opened at start and again each time
// the application returns to the foreground; requested locations are
// preloaded; showing sends the placement's content request.

#include "TavMarketingProvider.h"

class TavMarketingContent : public TavMarketingProvider {
public:
    static void Initialise(const TavStringT& token, const TavStringT& secret);
    static TavMarketingContent* Get();
    static void Deinitialise();
    // Application event 2 (entering the foreground): queues another open
    // request while an instance exists. Registered once, never removed.
    static void OnEnterForeground(int32_t event, const struct TavAppCallbackData* data);

    int32_t RequestLocation(const TavStringT& name, int32_t locationId) override;
    // Ready: sends the content (state 4 at once), true. Ended (5, 6, 7):
    // preloads again with a further record (data 1), false. Else false.
    bool ShowLocation(int32_t locationId) override;

    // The client's notifications, by placement.
    void OnDidGetContent(const TavStringT& placement);
    void OnDidFail(const TavStringT& placement);
    // type: the client's dismissal kinds (platform::ads::ContentDismissal).
    void OnDismissed(const TavStringT& placement, int32_t type);

private:
    TavMarketingContent();
    ~TavMarketingContent() override;
    void Preload(const TavStringT& name);

    TavStringT m_token;
    TavStringT m_secret;
};
