/*
 * Runs rewarded videos for the configured locations. Initialise queues a start step that requests
 * a record for each configured name and then hands the zones to the video client; availability
 * callbacks make those records ready or fail them, and ShowLocation queues the playback. A
 * finished video is not yet a result: the record keeps showing until OnReward decides between
 * completed and closed, or until a deadline kept in m_waits passes. CheckRewardWaits polls those
 * deadlines by queuing itself again on MainQueue while any wait is left.
 */
#include "TavMarketingVideo.h"

#include "MainQueue.h"
#include "TavMarketingManager.h"
#include "TavMemory.h"
#include "VideoClient.h"

#include <string>
#include <vector>

namespace {

using platform::ads::VideoClient;
using platform::shell::MainQueue;

TavMarketingVideo* g_instance = nullptr;
// Changes at start and at shutdown, so Alive turns away blocks queued for an earlier instance even
// when a new one exists.
uint32_t g_generation = 0;

TavMemoryId* MemoryId()
{
    static TavMemoryId s_id("TavMarketingVideo");
    return &s_id;
}

TavMarketingVideo* Alive(uint32_t generation)
{
    return g_instance && g_generation == generation ? g_instance : nullptr;
}

class Listener final : public platform::ads::VideoListener {
public:
    void OnAdStarted(const std::string&) override {}
    void OnAttemptFinished(const std::string& zone, bool shown) override
    {
        if (g_instance)
            g_instance->OnAttemptFinished(TavStringT(zone.c_str()), shown);
    }
    // The reward's name and amount are dropped; success alone decides the final state.
    void OnReward(const std::string& zone, bool success, const std::string&, int) override
    {
        if (g_instance)
            g_instance->OnReward(TavStringT(zone.c_str()), success);
    }
    void OnAvailabilityChanged(const std::string& zone, bool available) override
    {
        if (g_instance)
            g_instance->OnAvailabilityChanged(TavStringT(zone.c_str()), available);
    }
};

Listener g_listener;

// Queues a single check. CheckRewardWaits calls this again while waits remain, so one call is
// enough to keep the polling going, and it ends by itself.
void QueueRewardCheck()
{
    const uint32_t generation = g_generation;
    MainQueue::Async([generation] {
        if (TavMarketingVideo* self = Alive(generation))
            self->CheckRewardWaits();
    });
}

} // namespace

TavMarketingVideo::TavMarketingVideo() : TavMarketingProvider(kTavMarketingProviderVideo) {}

TavMarketingVideo::~TavMarketingVideo()
{
    DeleteAllLocations();
}

void TavMarketingVideo::Initialise(const TavStringT& appId, const TavStringT& rewardKey, const TavDictionaryEntry* table)
{
    if (g_instance)
        return;
    g_instance = TAV_NEW(MemoryId()) TavMarketingVideo;
    ++g_generation;
    g_instance->m_appId = appId;
    g_instance->m_rewardKey = rewardKey;
    // Must be in place before the queued step runs, which reads its names and zones from this
    // configuration.
    g_instance->SetConfiguration(table);
    const uint32_t generation = g_generation;
    MainQueue::Async([generation] {
        TavMarketingVideo* self = Alive(generation);
        if (!self)
            return;
        self->SetStarted(true);
        std::vector<std::string> zones;
        const int32_t count = self->GetConfigCount();
        for (int32_t i = 0; i < count; ++i) {
            TavStringT name;
            TavStringT zone;
            self->GetConfigKey(i, &name);
            self->GetConfigValue(name, &zone);
            zones.emplace_back(zone.CStr());
            // Requested before Configure, so the records already exist when the client first
            // reports whether a zone is available. Each name gets a fresh id from the manager.
            self->RequestLocation(name, TavMarketingManager::NextLocationId());
        }
        VideoClient::Shared().Configure(self->m_appId.CStr(), zones, &g_listener, true);
    });
}

TavMarketingVideo* TavMarketingVideo::Get()
{
    return g_instance;
}

void TavMarketingVideo::Deinitialise()
{
    delete g_instance;
    g_instance = nullptr;
    ++g_generation;
}

int32_t TavMarketingVideo::RequestLocation(const TavStringT& name, int32_t locationId)
{
    if (HasLiveLocation(locationId))
        return locationId;
    // No client call is made here: the record waits for OnAvailabilityChanged to report on its
    // zone. The id is returned even when a missing zone fails the record.
    TavMarketingLocation* record = CacheLocation(name, locationId, 0);
    TavStringT zone;
    if (!GetConfigValue(name, &zone))
        ApplyState(record, kTavMarketingLocationFailed);
    return locationId;
}

bool TavMarketingVideo::ShowLocation(int32_t locationId)
{
    TavMarketingLocation* record = FindLocationById(locationId);
    if (!record || record->state != kTavMarketingLocationReady)
        return false;
    TavStringT zone;
    // Looked up again because the record keeps the name, not the zone.
    if (!GetConfigValue(record->name, &zone)) {
        ApplyState(record, kTavMarketingLocationFailed);
        return false;
    }
    // Set at once and not in the queued block, so a second call before playback starts finds the
    // record no longer ready and returns false.
    record->state = kTavMarketingLocationShowing;
    const uint32_t generation = g_generation;
    MainQueue::Async([generation, zoneId = std::string(zone.CStr())] {
        if (Alive(generation))
            VideoClient::Shared().PlayVideo(zoneId, &g_listener);
    });
    return true;
}

void TavMarketingVideo::SetLocationStateByName(const TavStringT& name, int32_t state)
{
    SetStateByName(name, state);
}

void TavMarketingVideo::OnAttemptFinished(const TavStringT& zone, bool shown)
{
    TavStringT name;
    if (!FindConfigKey(&name, zone))
        return;
    // Nothing was shown, so there is no reward to wait for and the showing ends here.
    if (!shown) {
        FinishShowingByName(name, kTavMarketingLocationClosed);
        return;
    }
    // Shown: the reward result decides; wait for it, but not forever.
    for (auto* n = GetLocations().GetHead(); n; n = n->next) {
        TavMarketingLocation* record = n->item;
        // If OnReward came first, the record has already left the showing state, so it is passed
        // over and no wait is added.
        if (!(record->name == name) || record->state != kTavMarketingLocationShowing)
            continue;
        // The wait table has a fixed size; when it is full the record is closed at once, because
        // without an entry nothing would end its showing if no reward result came.
        if (m_waitCount == static_cast<int32_t>(sizeof(m_waits) / sizeof(m_waits[0]))) {
            ApplyState(record, kTavMarketingLocationClosed);
            return;
        }
        // Read before the count goes up. With waits already present a check is already queued, and
        // another would start a second chain of polling.
        const bool first = m_waitCount == 0;
        m_waits[m_waitCount++] = {record->serial, TavMarketingManager::Now() + kRewardWaitSeconds};
        if (first)
            QueueRewardCheck();
        return;
    }
}

void TavMarketingVideo::OnReward(const TavStringT& zone, bool success)
{
    TavStringT name;
    if (!FindConfigKey(&name, zone))
        return;
    // An entry in m_waits is left alone here; the next check drops it because the record is no
    // longer showing.
    FinishShowingByName(name, success ? kTavMarketingLocationCompleted : kTavMarketingLocationClosed);
}

void TavMarketingVideo::OnAvailabilityChanged(const TavStringT& zone, bool available)
{
    TavStringT name;
    if (!FindConfigKey(&name, zone))
        return;
    if (available)
        OnLocationReady(name);
    else
        FailLoadingByName(name);
}

void TavMarketingVideo::CheckRewardWaits()
{
    const int64_t now = TavMarketingManager::Now();
    int32_t kept = 0;
    for (int32_t i = 0; i < m_waitCount; ++i) {
        // Found by serial because the record may have been deleted since the wait was added.
        TavMarketingLocation* record = FindLocationBySerial(m_waits[i].serial);
        if (!record || record->state != kTavMarketingLocationShowing)
            continue; // the result came, or the record went
        // The deadline itself counts as expired: with a deadline of 500, a check at 499 keeps the
        // wait and one at 500 closes the record.
        if (now - m_waits[i].deadline >= 0) {
            ApplyState(record, kTavMarketingLocationClosed);
            continue;
        }
        // Packs the remaining waits to the front in place. kept is at most i, so no unread entry
        // is overwritten: if the second of three waits is done, the third moves to index 1 and the
        // count becomes 2.
        m_waits[kept++] = m_waits[i];
    }
    m_waitCount = kept;
    if (m_waitCount > 0)
        QueueRewardCheck();
}
