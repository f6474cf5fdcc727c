/*
 * Holds the record keeping shared by the interstitial providers and the offer walls. Two name
 * tables turn ids into configuration names and back. Both base classes keep their location records
 * in a linked list that lookups walk from the head, so the provider's older record wins when an id
 * or a name occurs twice. In a provider, a record starts as requested in CacheLocation, a
 * network's answer moves it on by name, and ApplyState reports a dismissal to the manager's
 * listener. Subclasses delete their records in their own destructors, because the base destructors
 * only unlink what is left.
 */
#include "TavMarketingProvider.h"

#include "TavMarketingManager.h"
#include "TavMemory.h"

namespace {

// Starts at 1, so 0, a record's default serial, stands for a record that CacheLocation has not
// numbered.
uint32_t g_nextSerial = 1;

// Folds by byte range and not by locale: 'V' becomes 'v', while digits, punctuation and the bytes
// of multi-byte UTF-8 characters pass unchanged.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The position in the table is the provider id, so its order must follow TavMarketingProviderId.
// The strings are built on the first call, which also serves callers that run during static
// initialisation.
const TavStringT* ProviderNames()
{
    static const TavStringT names[kTavMarketingProviderCount] = {
        TavStringT("INVALID"),  TavStringT("Interstitials"), TavStringT("Mediation"),
        TavStringT("Content"),  TavStringT("AnalyticsAds"),  TavStringT("Video"),
    };
    return names;
}

const TavStringT* OfferWallNames()
{
    static const TavStringT names[kTavMarketingOfferWallCount] = {
        TavStringT("INVALID"),
        TavStringT("HTML5"),
        TavStringT("PartnerWall"),
    };
    return names;
}

} // namespace

TavMemoryId* TavMarketingGetMemoryId()
{
    static TavMemoryId s_id("TavMarketingManager");
    return &s_id;
}

// Null equals nothing, not even another null. The loop stops at the first terminator, and the last
// comparison then tells equal texts from a prefix: "Video" against "Videos" ends with the
// terminator against 's' and gives false.
bool TavMarketingEqualsFolded(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    for (; *a && *b; ++a, ++b)
        if (FoldAscii(*a) != FoldAscii(*b))
            return false;
    return *a == *b;
}

const TavStringT& TavMarketingGetProviderName(int32_t providerId)
{
    // Negative and too large ids fall back to slot 0, so the table is never indexed outside its
    // bounds.
    const bool known = providerId > 0 && providerId < kTavMarketingProviderCount;
    return ProviderNames()[known ? providerId : 0];
}

const TavStringT& TavMarketingGetOfferWallName(int32_t offerWallId)
{
    const bool known = offerWallId > 0 && offerWallId < kTavMarketingOfferWallCount;
    return OfferWallNames()[known ? offerWallId : 0];
}

int32_t TavMarketingFindProviderId(const char* name)
{
    // Slot 0 is left out because 0 is the answer for no match. A null name also ends there, since
    // the comparison rejects null.
    for (int32_t id = 1; id < kTavMarketingProviderCount; ++id)
        if (TavMarketingEqualsFolded(name, ProviderNames()[id].CStr()))
            return id;
    return 0;
}

int32_t TavMarketingFindOfferWallId(const char* name)
{
    for (int32_t id = 1; id < kTavMarketingOfferWallCount; ++id)
        if (TavMarketingEqualsFolded(name, OfferWallNames()[id].CStr()))
            return id;
    return 0;
}

// ---- TavMarketingProvider ----

TavMarketingProvider::TavMarketingProvider(int32_t providerId) : m_providerId(providerId) {}

TavMarketingProvider::~TavMarketingProvider()
{
    // Leaving the list here keeps it from pointing at a destroyed provider; a provider that is in
    // no list has a null list pointer.
    if (listNode.list)
        listNode.list->Remove(&listNode);
    // Deleting the records here would be too late: the subclass part is already gone, so a virtual
    // DeleteLocation call would reach the base version and miss what the adapter keeps for each
    // record.
    m_locations.Clear();
    TavDictionary::Destroy(m_configuration);
}

int32_t TavMarketingProvider::GetLocationState(int32_t locationId) const
{
    const TavMarketingLocation* record = FindLocationById(locationId);
    return record ? record->state : 0;
}

bool TavMarketingProvider::IsShowing() const
{
    for (auto* n = m_locations.GetHead(); n; n = n->next)
        if (n->item->state == kTavMarketingLocationShowing)
            return true;
    return false;
}

// Looks at every record of the id, not just the first. With an ended record (6) followed by a
// newer request (1) for the same id, this gives true while GetLocationState still answers 6.
bool TavMarketingProvider::HasLiveLocation(int32_t locationId) const
{
    for (auto* n = m_locations.GetHead(); n; n = n->next) {
        const TavMarketingLocation* record = n->item;
        if (record->locationId == locationId &&
            (record->state == kTavMarketingLocationRequested || record->state == kTavMarketingLocationReady ||
             record->state == kTavMarketingLocationShowing))
            return true;
    }
    return false;
}

// Counts records in every state; finished ones stay in the number until they are deleted.
int32_t TavMarketingProvider::GetLocationCount() const
{
    return static_cast<int32_t>(m_locations.GetCount());
}

bool TavMarketingProvider::HasLocation(int32_t locationId) const
{
    return FindLocationById(locationId) != nullptr;
}

void TavMarketingProvider::SetUserIdentity(const TavDictionary&) {}

void TavMarketingProvider::DeleteLocation(TavMarketingLocation* record)
{
    if (!record)
        return;
    // The node is part of the record, so it has to leave the list before the memory is freed.
    if (record->node.list == &m_locations)
        m_locations.Remove(&record->node);
    TAV_DELETE(record);
}

TavMarketingLocation* TavMarketingProvider::CacheLocation(const TavStringT& name, int32_t locationId, uint8_t data)
{
    auto* record = TAV_NEW(TavMarketingGetMemoryId()) TavMarketingLocation;
    record->data = data;
    record->state = kTavMarketingLocationRequested;
    record->name = name;
    record->locationId = locationId;
    record->spare = nullptr;
    record->serial = g_nextSerial++;
    m_locations.Append(&record->node);
    return record;
}

int32_t TavMarketingProvider::GetLocationId(const TavStringT& name) const
{
    const TavMarketingLocation* record = FindLocationByName(name);
    return record ? record->locationId : kTavMarketingNoLocation;
}

void TavMarketingProvider::SetLocationState(int32_t locationId, int32_t state)
{
    ApplyState(FindLocationById(locationId), state);
}

void TavMarketingProvider::ApplyState(TavMarketingLocation* record, int32_t state)
{
    if (!record)
        return;
    // Stored before the event goes out, so a listener that asks for the state during OnEvent
    // already sees the new one.
    record->state = state;
    // Failed (2) and completed (7) end here without an event. No check is made for a repeated
    // state: setting 6 twice reports twice, which FinishShowingByName avoids by accepting only a
    // showing record.
    if (state != kTavMarketingLocationClicked && state != kTavMarketingLocationClosed)
        return;
    TavMarketingListener* listener = TavMarketingManager::GetListener();
    if (!listener)
        return;
    TavDictionary parameters(TavMarketingGetMemoryId());
    parameters.AddString(nullptr, "Ad provider", TavMarketingGetProviderName(m_providerId));
    parameters.AddStringUtf8(nullptr, "Clicked", state == kTavMarketingLocationClicked ? "True" : "False");
    parameters.AddString(nullptr, "Location", record->name);
    listener->OnEvent(TavStringT("Interstitial Dismissed"), parameters);
}

// SetConfiguration wraps the copied entry in an object, so the configuration proper is child 0 of
// the dictionary's root.
const TavDictionaryEntry* TavMarketingProvider::ConfigRoot() const
{
    if (!m_configuration)
        return nullptr;
    return TavDictionaryEntry::GetEntryByIndex(m_configuration->GetRoot(), 0);
}

void TavMarketingProvider::SetConfiguration(const TavDictionaryEntry* entry)
{
    // The old configuration goes first, so the entry passed in must not belong to it. A null entry
    // just clears the configuration.
    TavDictionary::Destroy(m_configuration);
    m_configuration = nullptr;
    if (!entry)
        return;
    m_configuration = TavDictionary::Create(nullptr, kTavDictionaryObject);
    m_configuration->AddCopy(entry);
}

bool TavMarketingProvider::GetConfigValue(const TavStringT& key, TavStringT* out) const
{
    const TavDictionaryEntry* root = ConfigRoot();
    if (!root)
        return false;
    for (auto* n = root->children.GetHead(); n; n = n->next) {
        const TavDictionaryEntry* entry = n->item;
        // The type is tested together with the name, so a number under the same key does not end
        // the search and a later string entry can still match.
        if (entry->type == kTavDictionaryString && TavMarketingEqualsFolded(entry->name.CStr(), key.CStr()))
            return TavDictionaryEntry::GetString(entry, out) == 1;
    }
    return false;
}

bool TavMarketingProvider::FindConfigKey(TavStringT* outKey, const TavStringT& value) const
{
    const TavDictionaryEntry* root = ConfigRoot();
    if (!root)
        return false;
    for (auto* n = root->children.GetHead(); n; n = n->next) {
        const TavDictionaryEntry* entry = n->item;
        if (entry->type == kTavDictionaryString && entry->stringValue && *entry->stringValue == value) {
            if (outKey)
                *outKey = entry->name;
            return true;
        }
    }
    return false;
}

// Counts entries of every type, matching the indexes of GetConfigKey; a key listed there may hold
// a non-string, for which GetConfigValue finds nothing.
int32_t TavMarketingProvider::GetConfigCount() const
{
    const TavDictionaryEntry* root = ConfigRoot();
    return root ? static_cast<int32_t>(root->children.GetCount()) : 0;
}

bool TavMarketingProvider::GetConfigKey(int32_t index, TavStringT* out) const
{
    const TavDictionaryEntry* root = ConfigRoot();
    // Negative indexes are refused before the cast, which would turn -1 into 4294967295.
    if (!root || index < 0)
        return false;
    const TavDictionaryEntry* entry = TavDictionaryEntry::GetEntryByIndex(root, static_cast<uint32_t>(index));
    if (!entry)
        return false;
    if (out)
        *out = entry->name;
    return true;
}

TavMarketingLocation* TavMarketingProvider::FindLocationById(int32_t locationId) const
{
    for (auto* n = m_locations.GetHead(); n; n = n->next)
        if (n->item->locationId == locationId)
            return n->item;
    return nullptr;
}

TavMarketingLocation* TavMarketingProvider::FindLocationByName(const TavStringT& name) const
{
    for (auto* n = m_locations.GetHead(); n; n = n->next)
        if (n->item->name == name)
            return n->item;
    return nullptr;
}

TavMarketingLocation* TavMarketingProvider::FindLocationBySerial(uint32_t serial) const
{
    for (auto* n = m_locations.GetHead(); n; n = n->next)
        if (n->item->serial == serial)
            return n->item;
    return nullptr;
}

bool TavMarketingProvider::RemoveFirstLiveLocation(const TavStringT& name)
{
    for (auto* n = m_locations.GetHead(); n; n = n->next) {
        TavMarketingLocation* record = n->item;
        if (record->name == name && record->state >= kTavMarketingLocationFailed &&
            record->state <= kTavMarketingLocationShowing) {
            // The node is freed along with the record, so the walk has to stop here.
            DeleteLocation(record);
            return true;
        }
    }
    return false;
}

TavMarketingLocation* TavMarketingProvider::FindLoadingByName(const TavStringT& name) const
{
    // Needs a pass of its own: with an older ready record (3) and a newer loading one (1) of the
    // same name, a single pass over all three states would pick the older.
    for (auto* n = m_locations.GetHead(); n; n = n->next)
        if (n->item->name == name && n->item->state == kTavMarketingLocationRequested)
            return n->item;
    for (auto* n = m_locations.GetHead(); n; n = n->next)
        if (n->item->name == name && (n->item->state == kTavMarketingLocationFailed ||
                                      n->item->state == kTavMarketingLocationReady))
            return n->item;
    return nullptr;
}

void TavMarketingProvider::SetFirstNamedReady(const TavStringT& name)
{
    if (TavMarketingLocation* record = FindLoadingByName(name))
        record->state = kTavMarketingLocationReady;
}

void TavMarketingProvider::SetStateByName(const TavStringT& name, int32_t state)
{
    // An unknown name becomes -81, which changes nothing as long as no record carries that id.
    SetLocationState(GetLocationId(name), state);
}

void TavMarketingProvider::FailLoadingByName(const TavStringT& name)
{
    // With no request loading, a ready record of the name drops from 3 to 2. Neither case sends an
    // event.
    ApplyState(FindLoadingByName(name), kTavMarketingLocationFailed);
}

void TavMarketingProvider::FinishShowingByName(const TavStringT& name, int32_t state)
{
    for (auto* n = m_locations.GetHead(); n; n = n->next) {
        TavMarketingLocation* record = n->item;
        if (record->name == name && record->state == kTavMarketingLocationShowing) {
            // The listener may run inside this call and change the list, so the walk returns
            // without touching the node again.
            ApplyState(record, state);
            return;
        }
    }
}

void TavMarketingProvider::DeleteAllLocations()
{
    // Reads the head afresh each round because the previous node is gone. The loop ends only if
    // DeleteLocation unlinks the record, which an override must keep doing.
    while (auto* n = m_locations.GetHead())
        DeleteLocation(n->item);
}

// ---- TavMarketingOfferWall ----

TavMarketingOfferWall::TavMarketingOfferWall(int32_t offerWallId) : m_offerWallId(offerWallId) {}

TavMarketingOfferWall::~TavMarketingOfferWall()
{
    if (listNode.list)
        listNode.list->Remove(&listNode);
    // Unlinks without freeing, so a wall with records calls DeleteAllLocations in its own
    // destructor.
    m_locations.Clear();
}

int32_t TavMarketingOfferWall::GetLocationState(int32_t locationId) const
{
    const TavMarketingOfferWallLocation* record = FindLocationById(locationId);
    return record ? record->state : 0;
}

bool TavMarketingOfferWall::IsShowing() const
{
    for (auto* n = m_locations.GetHead(); n; n = n->next)
        if (n->item->state == kTavMarketingLocationShowing)
            return true;
    return false;
}

int32_t TavMarketingOfferWall::GetLocationCount() const
{
    return static_cast<int32_t>(m_locations.GetCount());
}

bool TavMarketingOfferWall::HasLocation(int32_t locationId) const
{
    return FindLocationById(locationId) != nullptr;
}

bool TavMarketingOfferWall::ReleaseLocation(int32_t locationId)
{
    for (auto* n = m_locations.GetHead(); n; n = n->next) {
        TavMarketingOfferWallLocation* record = n->item;
        // The state is part of the search: with two records of one id in states 1 and 3, the first
        // is passed over and the second deleted. States 1, 6 and 7 alone give false.
        if (record->locationId == locationId && record->state >= kTavMarketingLocationFailed &&
            record->state <= kTavMarketingLocationClicked) {
            DeleteLocation(record);
            return true;
        }
    }
    return false;
}

void TavMarketingOfferWall::DeleteLocation(TavMarketingOfferWallLocation* record)
{
    if (!record)
        return;
    if (record->node.list == &m_locations)
        m_locations.Remove(&record->node);
    // The record's virtual destructor lets a wall's derived record be destroyed whole through this
    // base pointer.
    TAV_DELETE(record);
}

TavMarketingOfferWallLocation* TavMarketingOfferWall::FindLocationById(int32_t locationId) const
{
    for (auto* n = m_locations.GetHead(); n; n = n->next)
        if (n->item->locationId == locationId)
            return n->item;
    return nullptr;
}

void TavMarketingOfferWall::DeleteAllLocations()
{
    while (auto* n = m_locations.GetHead())
        DeleteLocation(n->item);
}
