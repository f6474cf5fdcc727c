/*
 * Turns location requests into interstitials of the mediation client, and the client's callbacks
 * back into location states. Client work is queued on MainQueue: a queued block carries the
 * generation and, for load and show, the record's serial, and looks them up again when it runs,
 * because the instance or the record may be gone by then. Callbacks arrive through one static
 * listener that passes the zone id to the current instance, which maps it back to a location name
 * and updates by that name. A record's spare pointer owns its interstitial until DeleteLocation.
 */
#include "TavMarketingMediation.h"

#include "MainQueue.h"
#include "MediationClient.h"
#include "TavMemory.h"

#include <map>
#include <memory>
#include <string>

namespace {

using platform::ads::MediationClient;
using platform::ads::MediationInterstitial;
using platform::shell::MainQueue;

TavMarketingMediation* g_instance = nullptr;
// Goes up in both Initialise and Deinitialise, so a block queued for an earlier instance cannot
// match a later one: queued at 1, after a shutdown (2) and a new start (3), it compares 1 with 3
// and does nothing.
uint32_t g_generation = 0;

TavMemoryId* MemoryId()
{
    static TavMemoryId s_id("TavMarketingMediation");
    return &s_id;
}

TavMarketingMediation* Alive(uint32_t generation)
{
    return g_instance && g_generation == generation ? g_instance : nullptr;
}

TavStringT ZoneOf(const MediationInterstitial& interstitial)
{
    return TavStringT(interstitial.ZoneId().c_str());
}

// Holds no state and is not tied to an instance, so the pointer given to each interstitial stays
// valid after Deinitialise; while there is no instance, callbacks are dropped.
class Listener final : public platform::ads::MediationListener {
public:
    void InterstitialHidden(MediationInterstitial& i) override
    {
        if (g_instance)
            g_instance->OnHidden(ZoneOf(i));
    }
    void InterstitialShown(MediationInterstitial&) override {}
    void InterstitialCached(MediationInterstitial& i) override
    {
        if (g_instance)
            g_instance->OnCached(ZoneOf(i));
    }
    void InterstitialClicked(MediationInterstitial& i) override
    {
        if (g_instance)
            g_instance->OnClicked(ZoneOf(i));
    }
    void InterstitialFailed(MediationInterstitial& i, const std::map<std::string, std::string>&) override
    {
        if (g_instance)
            g_instance->OnFailed(ZoneOf(i));
    }
    void WillTakeOverFullScreen(MediationInterstitial&) override {}
    void WillDismissFullScreen(MediationInterstitial& i) override
    {
        if (g_instance)
            g_instance->OnWillDismissFullScreen(ZoneOf(i));
    }
};

Listener g_listener;

} // namespace

TavMarketingMediation::TavMarketingMediation() : TavMarketingProvider(kTavMarketingProviderMediation) {}

TavMarketingMediation::~TavMarketingMediation()
{
    // Has to run here: once the base destructor is reached, virtual calls no longer arrive at this
    // class's DeleteLocation, which is what deletes the interstitials.
    DeleteAllLocations();
}

void TavMarketingMediation::Initialise(const TavStringT& appId)
{
    // A second call while an instance exists changes nothing, not even the app id.
    if (g_instance)
        return;
    g_instance = TAV_NEW(MemoryId()) TavMarketingMediation;
    ++g_generation;
    g_instance->m_appId = appId;
    const uint32_t generation = g_generation;
    MainQueue::Async([generation] {
        if (TavMarketingMediation* self = Alive(generation))
            self->SetStarted(true);
    });
}

TavMarketingMediation* TavMarketingMediation::Get()
{
    return g_instance;
}

void TavMarketingMediation::Deinitialise()
{
    delete g_instance;
    g_instance = nullptr;
    ++g_generation;
}

bool TavMarketingMediation::FindZone(const TavStringT& name, TavStringT* outZone) const
{
    return GetConfigValue(name, outZone);
}

TavStringT TavMarketingMediation::FindLocationName(const TavStringT& zone) const
{
    TavStringT name;
    FindConfigKey(&name, zone);
    return name;
}

void TavMarketingMediation::Load(const TavStringT& name, int32_t locationId, uint8_t data)
{
    // The record is made before the zone lookup, so that a name without a zone has a record to
    // carry the failed state.
    TavMarketingLocation* record = CacheLocation(name, locationId, data);
    TavStringT zone;
    if (!FindZone(name, &zone)) {
        ApplyState(record, kTavMarketingLocationFailed);
        return;
    }
    const uint32_t generation = g_generation;
    // Takes the serial and not the record pointer, since the record may be deleted before the
    // block runs; the zone id travels as the block's own string.
    MainQueue::Async([generation, serial = record->serial, zoneId = std::string(zone.CStr())] {
        TavMarketingMediation* self = Alive(generation);
        TavMarketingLocation* target = self ? self->FindLocationBySerial(serial) : nullptr;
        // A filled spare means the record already has its interstitial; another one would
        // overwrite the pointer that owns the first.
        if (!target || target->spare)
            return;
        std::unique_ptr<MediationInterstitial> interstitial =
            MediationClient::Shared().CreateInterstitial(self->m_appId.CStr(), zoneId, &g_listener);
        if (!interstitial)
            return;
        // Ownership moves from the unique_ptr to the record before CacheAd starts, so a callback
        // for this advertisement meets a record that already holds its object. ShowLocation fails
        // a ready record whose spare is null.
        MediationInterstitial* object = interstitial.release();
        target->spare = object;
        object->CacheAd();
    });
}

int32_t TavMarketingMediation::RequestLocation(const TavStringT& name, int32_t locationId)
{
    // A live record of this id is reused. The id comes back even if Load fails the record at once,
    // so the outcome is read from the state, not from the return value.
    if (HasLiveLocation(locationId))
        return locationId;
    Load(name, locationId, 0);
    return locationId;
}

bool TavMarketingMediation::ShowLocation(int32_t locationId)
{
    TavMarketingLocation* record = FindLocationById(locationId);
    if (!record)
        return false;
    switch (record->state) {
    case kTavMarketingLocationReady: {
        TavStringT zone;
        if (!FindZone(record->name, &zone) || !record->spare) {
            ApplyState(record, kTavMarketingLocationFailed);
            return false;
        }
        // Set before the queued ShowAd runs, so a second call in between reaches the default case
        // and does not queue another show.
        record->state = kTavMarketingLocationShowing;
        const uint32_t generation = g_generation;
        MainQueue::Async([generation, serial = record->serial] {
            TavMarketingMediation* self = Alive(generation);
            TavMarketingLocation* target = self ? self->FindLocationBySerial(serial) : nullptr;
            if (target && target->spare)
                static_cast<MediationInterstitial*>(target->spare)->ShowAd();
        });
        return true;
    }
    case kTavMarketingLocationClicked:
    case kTavMarketingLocationClosed:
    case kTavMarketingLocationCompleted: {
        // Load takes the name by reference and caches a further record, so it is given a copy that
        // does not depend on this one.
        const TavStringT name = record->name;
        Load(name, locationId, 1);
        return false;
    }
    default:
        return false;
    }
}

void TavMarketingMediation::DeleteLocation(TavMarketingLocation* record)
{
    if (!record)
        return;
    // The cast must name the type that Load stored. This comes before the base call because the
    // record must still exist while its spare is read; deleting a null spare does nothing.
    delete static_cast<MediationInterstitial*>(record->spare);
    record->spare = nullptr;
    TavMarketingProvider::DeleteLocation(record);
}

void TavMarketingMediation::OnHidden(const TavStringT& zone)
{
    FinishShowingByName(FindLocationName(zone), kTavMarketingLocationClosed);
}

void TavMarketingMediation::OnCached(const TavStringT& zone)
{
    OnLocationReady(FindLocationName(zone));
}

void TavMarketingMediation::OnClicked(const TavStringT& zone)
{
    FinishShowingByName(FindLocationName(zone), kTavMarketingLocationClicked);
}

void TavMarketingMediation::OnFailed(const TavStringT& zone)
{
    FailLoadingByName(FindLocationName(zone));
}

void TavMarketingMediation::OnWillDismissFullScreen(const TavStringT& zone)
{
    FinishShowingByName(FindLocationName(zone), kTavMarketingLocationClosed);
}
