/*
 * Drives an interstitial advertising client for the marketing manager, with at most one adapter
 * instance at a time. Requests and shows update location records at once, then queue the matching
 * client call on the main queue together with a copy of the location name and the current
 * generation number. The client answers through one listener object, which passes its reports by
 * name to the live instance, where they become record states. Initialise has to run first, since
 * reports and queued steps are dropped while no instance exists.
 */
#include "TavMarketingInterstitials.h"

#include "InterstitialClient.h"
#include "MainQueue.h"
#include "TavMemory.h"

#include <string>

namespace {

using platform::ads::InterstitialClient;
using platform::shell::MainQueue;

TavMarketingInterstitials* g_instance = nullptr;
// Counts instances: a queued step runs only for the instance that queued it.
uint32_t g_generation = 0;

TavMemoryId* MemoryId()
{
    static TavMemoryId s_id("TavMarketingInterstitials");
    return &s_id;
}

// A step queued at generation 1 finds 2 after Deinitialise and 3 after a further Initialise, so it
// gets null and never reaches a deleted or replaced instance.
TavMarketingInterstitials* Alive(uint32_t generation)
{
    return g_instance && g_generation == generation ? g_instance : nullptr;
}

// Forwards the client's callbacks to the instance (none: ignored).
class Listener final : public platform::ads::InterstitialListener {
public:
    bool ShouldRequestInterstitial(const std::string&) override { return true; }
    void DidCacheInterstitial(const std::string& location) override
    {
        if (g_instance)
            g_instance->OnCached(TavStringT(location.c_str()));
    }
    bool ShouldDisplayInterstitial(const std::string&) override { return true; }
    void DidDismissInterstitial(const std::string&) override {}
    void DidCloseInterstitial(const std::string& location) override
    {
        if (g_instance)
            g_instance->OnClosed(TavStringT(location.c_str()));
    }
    void DidClickInterstitial(const std::string& location) override
    {
        if (g_instance)
            g_instance->OnClicked(TavStringT(location.c_str()));
    }
    void DidFailToLoadInterstitial(const std::string& location) override
    {
        if (g_instance)
            g_instance->OnFailedToLoad(TavStringT(location.c_str()));
    }
    void DidFailToLoadMoreApps() override {}
};

// Static storage keeps the pointer given to the client valid after the instance is deleted; late
// reports then find g_instance null.
Listener g_listener;

void QueueCache(const TavStringT& name)
{
    const uint32_t generation = g_generation;
    // The step owns its copy of the name, because the caller's string may be gone by the time the
    // queue runs it.
    MainQueue::Async([generation, location = std::string(name.CStr())] {
        if (Alive(generation))
            InterstitialClient::Shared().CacheInterstitial(location);
    });
}

} // namespace

TavMarketingInterstitials::TavMarketingInterstitials() : TavMarketingProvider(kTavMarketingProviderInterstitials) {}

TavMarketingInterstitials::~TavMarketingInterstitials()
{
    DeleteAllLocations();
}

void TavMarketingInterstitials::Initialise(const TavStringT& appId, const TavStringT& appSignature)
{
    // A second call keeps the first instance with its id and signature; new values need
    // Deinitialise first.
    if (g_instance)
        return;
    g_instance = TAV_NEW(MemoryId()) TavMarketingInterstitials;
    ++g_generation;
    g_instance->m_appId = appId;
    g_instance->m_appSignature = appSignature;
    const uint32_t generation = g_generation;
    MainQueue::Async([generation] {
        TavMarketingInterstitials* self = Alive(generation);
        if (!self)
            return;
        InterstitialClient& client = InterstitialClient::Shared();
        client.SetAppId(self->m_appId.CStr());
        client.SetAppSignature(self->m_appSignature.CStr());
        // Id, signature and listener are in place before the session starts, so a report it causes
        // already has a receiver.
        client.SetListener(&g_listener);
        client.StartSession();
        self->SetStarted(true);
    });
}

TavMarketingInterstitials* TavMarketingInterstitials::Get()
{
    return g_instance;
}

void TavMarketingInterstitials::Deinitialise()
{
    // Deleting null does nothing, so a call without Initialise merely raises the generation.
    delete g_instance;
    g_instance = nullptr;
    ++g_generation;
}

int32_t TavMarketingInterstitials::RequestLocation(const TavStringT& name, int32_t locationId)
{
    if (HasLiveLocation(locationId))
        return locationId;
    CacheLocation(name, locationId, 0);
    QueueCache(name);
    return locationId;
}

bool TavMarketingInterstitials::ShowLocation(int32_t locationId)
{
    TavMarketingLocation* record = FindLocationById(locationId);
    if (!record)
        return false;
    switch (record->state) {
    case kTavMarketingLocationReady: {
        // Showing from now on, so no second interstitial starts before the
        // queued step runs.
        record->state = kTavMarketingLocationShowing;
        const uint32_t generation = g_generation;
        MainQueue::Async([generation, location = std::string(record->name.CStr())] {
            if (Alive(generation))
                InterstitialClient::Shared().ShowInterstitial(location);
        });
        return true;
    }
    case kTavMarketingLocationClicked:
    case kTavMarketingLocationClosed:
    case kTavMarketingLocationCompleted: {
        // The name is copied out first, so the two calls below don't depend on a reference into a
        // record while the records change.
        const TavStringT name = record->name;
        CacheLocation(name, locationId, 1);
        QueueCache(name);
        return false;
    }
    default:
        return false;
    }
}

void TavMarketingInterstitials::OnCached(const TavStringT& location)
{
    OnLocationReady(location);
}

void TavMarketingInterstitials::OnClosed(const TavStringT& location)
{
    FinishShowingByName(location, kTavMarketingLocationClosed);
}

void TavMarketingInterstitials::OnClicked(const TavStringT& location)
{
    FinishShowingByName(location, kTavMarketingLocationClicked);
}

void TavMarketingInterstitials::OnFailedToLoad(const TavStringT& location)
{
    FailLoadingByName(location);
}
