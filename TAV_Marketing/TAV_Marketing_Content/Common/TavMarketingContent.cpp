/*
 * Turns location requests and shows into preload and content calls, queued on the main queue, and
 * turns the client's replies back into record states by placement name. The single instance holds
 * the token and secret that these calls send, so queued tasks carry its generation number and read
 * both from it only while it is still the current one. Showing marks the record at once;
 * OnDismissed later decides between closed, removed and failed.
 */
#include "TavMarketingContent.h"

#include "ContentClient.h"
#include "MainQueue.h"
#include "TavAppCallback.h"
#include "TavMemory.h"

#include <string>

namespace {

using platform::ads::ContentClient;
using platform::ads::ContentDismissal;
using platform::shell::MainQueue;

TavMarketingContent* g_instance = nullptr;
uint32_t g_generation = 0;
// Outlives the instance: after Deinitialise and a new Initialise it is still true, so the callback
// is not added twice.
bool g_foregroundRegistered = false;

TavMemoryId* MemoryId()
{
    static TavMemoryId s_id("TavMarketingContent");
    return &s_id;
}

// Null for a task from an earlier instance: one queued under 1 finds 3 after a Deinitialise and a
// second Initialise, and so does not send the new instance's token.
TavMarketingContent* Alive(uint32_t generation)
{
    return g_instance && g_generation == generation ? g_instance : nullptr;
}

class Listener final : public platform::ads::ContentListener {
public:
    void WillGetContent(const std::string&) override {}
    void DidGetContent(const std::string& placement) override
    {
        if (g_instance)
            g_instance->OnDidGetContent(TavStringT(placement.c_str()));
    }
    void DidFail(const std::string& placement, const std::string&) override
    {
        if (g_instance)
            g_instance->OnDidFail(TavStringT(placement.c_str()));
    }
    void ContentWillDisplay(const std::string&) override {}
    void ContentDidDisplay(const std::string&) override {}
    void ContentDismissed(const std::string& placement, ContentDismissal type) override
    {
        if (g_instance)
            g_instance->OnDismissed(TavStringT(placement.c_str()), static_cast<int32_t>(type));
    }
};

// Passed with each preload and show request, and static so that a reply arriving after
// Deinitialise still finds an object; it is then ignored for want of an instance.
Listener g_listener;

} // namespace

TavMarketingContent::TavMarketingContent() : TavMarketingProvider(kTavMarketingProviderContent) {}

TavMarketingContent::~TavMarketingContent()
{
    DeleteAllLocations();
}

void TavMarketingContent::Initialise(const TavStringT& token, const TavStringT& secret)
{
    if (g_instance)
        return;
    g_instance = TAV_NEW(MemoryId()) TavMarketingContent;
    ++g_generation;
    // Stored before the open request is queued, since the task reads them from the instance.
    g_instance->m_token = token;
    g_instance->m_secret = secret;
    const uint32_t generation = g_generation;
    MainQueue::Async([generation] {
        TavMarketingContent* self = Alive(generation);
        if (!self)
            return;
        ContentClient::Shared().SendOpenRequest(self->m_token.CStr(), self->m_secret.CStr());
        self->SetStarted(true);
    });
    if (!g_foregroundRegistered) {
        TavAppCallback::Add(kTavAppEventEnteringForeground, &TavMarketingContent::OnEnterForeground, 2);
        g_foregroundRegistered = true;
    }
}

TavMarketingContent* TavMarketingContent::Get()
{
    return g_instance;
}

void TavMarketingContent::Deinitialise()
{
    delete g_instance;
    g_instance = nullptr;
    // Makes tasks still queued for the deleted instance stale.
    ++g_generation;
}

void TavMarketingContent::OnEnterForeground(int32_t, const TavAppCallbackData*)
{
    if (!g_instance)
        return;
    const uint32_t generation = g_generation;
    MainQueue::Async([generation] {
        if (TavMarketingContent* self = Alive(generation))
            ContentClient::Shared().SendOpenRequest(self->m_token.CStr(), self->m_secret.CStr());
    });
}

void TavMarketingContent::Preload(const TavStringT& name)
{
    const uint32_t generation = g_generation;
    MainQueue::Async([generation, placement = std::string(name.CStr())] {
        if (TavMarketingContent* self = Alive(generation))
            ContentClient::Shared().PreloadContent(self->m_token.CStr(), self->m_secret.CStr(), placement, &g_listener);
    });
}

int32_t TavMarketingContent::RequestLocation(const TavStringT& name, int32_t locationId)
{
    if (HasLiveLocation(locationId))
        return locationId;
    // The record has to exist before the reply to the preload, which is matched by name.
    CacheLocation(name, locationId, 0);
    Preload(name);
    return locationId;
}

bool TavMarketingContent::ShowLocation(int32_t locationId)
{
    TavMarketingLocation* record = FindLocationById(locationId);
    if (!record)
        return false;
    switch (record->state) {
    case kTavMarketingLocationReady: {
        // Marked before queueing, so a repeated call returns false instead of sending the content
        // request again.
        record->state = kTavMarketingLocationShowing;
        const uint32_t generation = g_generation;
        MainQueue::Async([generation, placement = std::string(record->name.CStr())] {
            if (TavMarketingContent* self = Alive(generation))
                ContentClient::Shared().SendContent(self->m_token.CStr(), self->m_secret.CStr(), placement,
                                                    &g_listener);
        });
        return true;
    }
    case kTavMarketingLocationClicked:
    case kTavMarketingLocationClosed:
    case kTavMarketingLocationCompleted: {
        // Taken as a copy, so the name does not depend on the record while CacheLocation works on
        // the list.
        const TavStringT name = record->name;
        CacheLocation(name, locationId, 1);
        Preload(name);
        return false;
    }
    default:
        return false;
    }
}

void TavMarketingContent::OnDidGetContent(const TavStringT& placement)
{
    OnLocationReady(placement);
}

void TavMarketingContent::OnDidFail(const TavStringT& placement)
{
    FailLoadingByName(placement);
}

void TavMarketingContent::OnDismissed(const TavStringT& placement, int32_t type)
{
    // An integer outside the listed kinds reaches the default case and changes nothing.
    switch (static_cast<ContentDismissal>(type)) {
    case ContentDismissal::ContentUnit:
    case ContentDismissal::CloseButton:
        FinishShowingByName(placement, kTavMarketingLocationClosed);
        break;
    case ContentDismissal::ApplicationBackground:
        // Takes the record out instead of giving it an ended state.
        RemoveLocation(placement);
        break;
    case ContentDismissal::NoContent:
        // This kind can answer a show or a preload, so a showing record of that name is looked for
        // first: with one "shop" closed and another showing, the showing one fails. Without a
        // showing record the reply counts as a failed load.
        for (auto* n = GetLocations().GetHead(); n; n = n->next)
            if (n->item->name == placement && n->item->state == kTavMarketingLocationShowing) {
                ApplyState(n->item, kTavMarketingLocationFailed);
                return;
            }
        FailLoadingByName(placement);
        break;
    default:
        break;
    }
}
