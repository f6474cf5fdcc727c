/*
 * Adapts the client's advertisement spaces to the provider's location records. Fetches and
 * displays are queued on the main queue, and the client answers through one static listener that
 * forwards to the current instance, which updates its records by name. Initialise and Deinitialise
 * both raise a generation number, and queued work carries the number it was made under, so it does
 * nothing once that instance is gone. The click and video flags gather what happens during a
 * display until the dismissal turns them into one end state.
 */
#include "TavMarketingAnalyticsAds.h"

#include "AnalyticsClient.h"
#include "MainQueue.h"
#include "TavDevice.h"
#include "TavMarketingManager.h"
#include "TavMemory.h"

#include <string>

namespace {

using platform::ads::AnalyticsClient;
using platform::shell::MainQueue;

TavMarketingAnalyticsAds* g_instance = nullptr;
uint32_t g_generation = 0;
bool g_identityRequired = false;
// Not kept per space: the listener passes clicks and video ends on without a name, so both flags
// belong to whichever ad is showing.
bool g_clicked = false;
bool g_videoFinished = false;

TavMemoryId* MemoryId()
{
    static TavMemoryId s_id("TavMarketingAnalyticsAds");
    return &s_id;
}

// Gives the instance only if it is the one the task was queued for. If Initialise makes the number
// 1, and Deinitialise and a second Initialise make it 3, a task carrying 1 gets null although an
// instance exists.
TavMarketingAnalyticsAds* Alive(uint32_t generation)
{
    return g_instance && g_generation == generation ? g_instance : nullptr;
}

class Listener final : public platform::ads::AdSpaceListener {
public:
    void DidReceiveAd(const std::string& space) override
    {
        if (g_instance)
            g_instance->OnAdReceived(TavStringT(space.c_str()));
    }
    void DidFailToReceiveAd(const std::string& space, const std::string&) override
    {
        if (g_instance)
            g_instance->OnAdFailed(TavStringT(space.c_str()));
    }
    // Lets interstitials through and refuses other ad formats, whatever the space.
    bool ShouldDisplayAd(const std::string&, bool interstitial) override { return interstitial; }
    void DidClickAd(const std::string&) override
    {
        if (g_instance)
            g_instance->OnAdClicked();
    }
    void VideoDidFinish(const std::string&) override
    {
        if (g_instance)
            g_instance->OnVideoFinished();
    }
    void DidDismissAd(const std::string& space, bool) override
    {
        if (g_instance)
            g_instance->OnAdDismissed(TavStringT(space.c_str()));
    }
};

// Static, so the pointer given to the client outlives the instance; the callbacks look up
// g_instance when they arrive.
Listener g_listener;

platform::ads::AdFrame ScreenFrame()
{
    platform::ads::AdFrame frame;
    frame.width = static_cast<float>(TavDevice::GetScreenWidth());
    frame.height = static_cast<float>(TavDevice::GetScreenHeight());
    return frame;
}

} // namespace

TavMarketingAnalyticsAds::TavMarketingAnalyticsAds() : TavMarketingProvider(kTavMarketingProviderAnalyticsAds) {}

TavMarketingAnalyticsAds::~TavMarketingAnalyticsAds()
{
    DeleteAllLocations();
}

void TavMarketingAnalyticsAds::Initialise(bool identityRequired)
{
    if (g_instance)
        return;
    g_clicked = false;
    g_videoFinished = false;
    g_instance = TAV_NEW(MemoryId()) TavMarketingAnalyticsAds;
    ++g_generation;
    const uint32_t generation = g_generation;
    MainQueue::Async([generation] {
        TavMarketingAnalyticsAds* self = Alive(generation);
        if (!self)
            return;
        AnalyticsClient::Shared().InitialiseAds();
        AnalyticsClient::Shared().SetAdListener(&g_listener);
        self->SetStarted(true);
    });
    g_identityRequired = identityRequired;
}

TavMarketingAnalyticsAds* TavMarketingAnalyticsAds::Get()
{
    return g_instance;
}

void TavMarketingAnalyticsAds::Deinitialise()
{
    // The listener goes before the instance does, and the raised number then turns tasks still in
    // the queue into no-ops.
    if (g_instance)
        AnalyticsClient::Shared().SetAdListener(nullptr);
    delete g_instance;
    g_instance = nullptr;
    ++g_generation;
}

void TavMarketingAnalyticsAds::Fetch(const TavStringT& name)
{
    const uint32_t generation = g_generation;
    // The name is copied into the task, which may run after the caller's string is gone.
    MainQueue::Async([generation, space = std::string(name.CStr())] {
        TavMarketingAnalyticsAds* self = Alive(generation);
        if (!self)
            return;
        AnalyticsClient& client = AnalyticsClient::Shared();
        // An ad the client already holds is reported ready here, since no fetch is made whose
        // callback would do it.
        if (client.IsAdReady(space))
            self->OnLocationReady(TavStringT(space.c_str()));
        else
            client.FetchAd(space, ScreenFrame(), AnalyticsClient::kSizeFullScreen);
    });
}

int32_t TavMarketingAnalyticsAds::RequestLocation(const TavStringT& name, int32_t locationId)
{
    if (HasLiveLocation(locationId))
        return locationId;
    // The record comes first, because the outcome of the fetch is matched to it by name.
    CacheLocation(name, locationId, 0);
    Fetch(name);
    return locationId;
}

bool TavMarketingAnalyticsAds::ShowLocation(int32_t locationId)
{
    // Checked before the record is looked up, so a refused show changes no state and starts no new
    // fetch for an ended location.
    if (g_identityRequired && !TavMarketingManager::IsUserIdentityReady())
        return false;
    TavMarketingLocation* record = FindLocationById(locationId);
    if (!record)
        return false;
    switch (record->state) {
    case kTavMarketingLocationReady: {
        g_clicked = false;
        g_videoFinished = false;
        // Set before the display is queued, so a second call for this record falls to the default
        // case and does not display it twice.
        record->state = kTavMarketingLocationShowing;
        const uint32_t generation = g_generation;
        MainQueue::Async([generation, space = std::string(record->name.CStr())] {
            if (Alive(generation))
                AnalyticsClient::Shared().DisplayAd(space);
        });
        return true;
    }
    case kTavMarketingLocationClicked:
    case kTavMarketingLocationClosed:
    case kTavMarketingLocationCompleted: {
        const TavStringT name = record->name;
        CacheLocation(name, locationId, 1);
        Fetch(name);
        return false;
    }
    default:
        return false;
    }
}

void TavMarketingAnalyticsAds::SetUserIdentity(const TavDictionary& identity)
{
    platform::ads::AdCookies cookies;
    for (auto* n = identity.GetRoot()->children.GetHead(); n; n = n->next) {
        const TavDictionaryEntry* entry = n->item;
        const std::string key = entry->name.CStr();
        switch (entry->type) {
        case kTavDictionaryBool:
            cookies.emplace_back(key, platform::ads::AdValue::Bool(entry->boolValue != 0));
            break;
        case kTavDictionaryInt:
            // Keeps the low 32 bits: 4294967301, which is 2^32 + 5, goes out as 5.
            cookies.emplace_back(key, platform::ads::AdValue::Int(static_cast<int32_t>(
                                          static_cast<uint32_t>(static_cast<uint64_t>(entry->intValue)))));
            break;
        case kTavDictionaryFloat:
            cookies.emplace_back(key, platform::ads::AdValue::Float(entry->floatValue));
            break;
        case kTavDictionaryString:
            cookies.emplace_back(key, platform::ads::AdValue::String(entry->stringValue ? entry->stringValue->CStr() : ""));
            break;
        default:
            break;
        }
    }
    // The cookies were collected on the calling side, so the task does not touch the dictionary;
    // if no live instance is left when it runs, they are dropped.
    const uint32_t generation = g_generation;
    MainQueue::Async([generation, cookies = std::move(cookies)] {
        if (Alive(generation))
            AnalyticsClient::Shared().SetUserCookies(cookies);
    });
}

void TavMarketingAnalyticsAds::SetLocationStateByName(const TavStringT& name, int32_t state)
{
    SetStateByName(name, state);
}

void TavMarketingAnalyticsAds::OnAdReceived(const TavStringT& space)
{
    OnLocationReady(space);
}

void TavMarketingAnalyticsAds::OnAdFailed(const TavStringT& space)
{
    FailLoadingByName(space);
}

void TavMarketingAnalyticsAds::OnAdClicked()
{
    g_clicked = true;
}

void TavMarketingAnalyticsAds::OnVideoFinished()
{
    g_videoFinished = true;
}

void TavMarketingAnalyticsAds::OnAdDismissed(const TavStringT& space)
{
    // Worked out before the flags are cleared, with the video tested first: an ad both clicked and
    // watched to its end gives Completed, not Clicked.
    const int32_t state = g_videoFinished ? kTavMarketingLocationCompleted
                          : g_clicked     ? kTavMarketingLocationClicked
                                          : kTavMarketingLocationClosed;
    g_clicked = false;
    g_videoFinished = false;
    FinishShowingByName(space, state);
}

bool TavMarketingAnalyticsAds::IsClickFlagSet() const
{
    return g_clicked;
}

bool TavMarketingAnalyticsAds::IsVideoFinishedFlagSet() const
{
    return g_videoFinished;
}
