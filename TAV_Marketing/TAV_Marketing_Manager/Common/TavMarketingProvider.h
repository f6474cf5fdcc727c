#pragma once

// What every advertising adapter shares: the two abstract bases
// TavMarketingProvider (interstitial networks) and TavMarketingOfferWall
// (offer walls), their location records and states, the provider and
// offer-wall ids with their configuration names, and the listener through
// which the marketing manager reports events to the game.
//
// A location is a named place in the game where an advertisement may
// appear. Each provider keeps one record per request of a location; the
// manager combines the records of one location id (TavMarketingManager.h).
//
// Providers are named by role: the configuration, the events and the data
// use the names of the tables below (matched without ASCII letter case).
//
// Main thread only: the adapters queue their client calls on the main queue
// and the clients call back on the main thread.

#include "TavDictionary.h"
#include "TavLinkedList.h"
#include "TavString.h"

#include <cstdint>

class TavMemoryId;

// Interstitial provider ids and their names:
//   0 "INVALID", 1 "Interstitials" (interstitial and more-applications
//   client), 2 "Mediation" (advertising mediation), 3 "Content" (content and
//   offer-wall client), 4 "AnalyticsAds" (the advertising part of the
//   analytics client), 5 "Video" (rewarded video).
enum TavMarketingProviderId : int32_t {
    kTavMarketingProviderInvalid = 0,
    kTavMarketingProviderInterstitials = 1,
    kTavMarketingProviderMediation = 2,
    kTavMarketingProviderContent = 3,
    kTavMarketingProviderAnalyticsAds = 4,
    kTavMarketingProviderVideo = 5,
    kTavMarketingProviderCount = 6,
};

// Offer-wall ids and names: 0 "INVALID", 1 "HTML5" (a web page of offers),
// 2 "PartnerWall" (no wall is built for it).
enum TavMarketingOfferWallId : int32_t {
    kTavMarketingOfferWallInvalid = 0,
    kTavMarketingOfferWallHTML5 = 1,
    kTavMarketingOfferWallPartner = 2,
    kTavMarketingOfferWallCount = 3,
};

// The one vocabulary of the manager, the adapters and the game. 2, 5, 6 and
// 7 are final: the game releases the location once it has seen them.
enum TavMarketingLocationState : int32_t {
    kTavMarketingLocationRequested = 1,
    kTavMarketingLocationFailed = 2,
    kTavMarketingLocationReady = 3,
    kTavMarketingLocationShowing = 4,
    kTavMarketingLocationClicked = 5,
    kTavMarketingLocationClosed = 6,
    kTavMarketingLocationCompleted = 7,
};

// No location: what lookups that find nothing answer.
constexpr int32_t kTavMarketingNoLocation = -81;

// The name of an id (ids outside the table give "INVALID").
const TavStringT& TavMarketingGetProviderName(int32_t providerId);
const TavStringT& TavMarketingGetOfferWallName(int32_t offerWallId);
// The id 1-5 (1-2) whose name equals the text with A-Z folded; 0 for none.
int32_t TavMarketingFindProviderId(const char* name);
int32_t TavMarketingFindOfferWallId(const char* name);
// Byte equality after folding A-Z to a-z.
bool TavMarketingEqualsFolded(const char* a, const char* b);
// The memory id "TavMarketingManager".
TavMemoryId* TavMarketingGetMemoryId();

// Supplied by the game; never destroyed by the marketing code.
class TavMarketingListener {
public:
    virtual ~TavMarketingListener() = default;
    // parameters: an object root with named string entries; valid during the
    // call only.
    virtual void OnEvent(const TavStringT& name, const TavDictionary& parameters) = 0;
};

// One requested location of one provider.
struct TavMarketingLocation {
    // 0 for a record made by a request, 1 for one an adapter made when it
    // asked again for a location whose earlier showing had ended.
    uint8_t data = 0;
    int32_t state = kTavMarketingLocationRequested;
    TavStringT name;
    int32_t locationId = kTavMarketingNoLocation;
    // Free for the adapter (a per-location client object).
    void* spare = nullptr;
    TavLinkedListNode<TavMarketingLocation> node{this};
    // Unique in the process: a queued step finds its record by it, so a
    // record deleted before the step runs is simply not found.
    uint32_t serial = 0;
};

class TavMarketingProvider {
public:
    explicit TavMarketingProvider(int32_t providerId);
    // Leaves the manager's list and unlinks the remaining records; a
    // subclass deletes its records first (DeleteAllLocations).
    virtual ~TavMarketingProvider();
    TavMarketingProvider(const TavMarketingProvider&) = delete;
    TavMarketingProvider& operator=(const TavMarketingProvider&) = delete;

    // Asks the network for the named location's advertisement and records
    // the request; answers the id.
    virtual int32_t RequestLocation(const TavStringT& name, int32_t locationId) = 0;
    // The state of the first record with the id; 0 when there is none.
    virtual int32_t GetLocationState(int32_t locationId) const;
    // A record is in state 4.
    virtual bool IsShowing() const;
    // True only when an advertisement started showing.
    virtual bool ShowLocation(int32_t locationId) = 0;
    // Deletes the first record of the name in state 2, 3 or 4.
    virtual bool RemoveLocation(const TavStringT& name) { return RemoveFirstLiveLocation(name); }
    virtual int32_t GetLocationCount() const;
    // The first record of the name becomes ready (3).
    virtual void OnLocationReady(const TavStringT& name) { SetFirstNamedReady(name); }
    virtual bool HasLocation(int32_t locationId) const;
    // The manager's identity ("productName", "profileId", "coreId"), valid
    // during the call; the base keeps nothing.
    virtual void SetUserIdentity(const TavDictionary& identity);
    // Unlinks and frees exactly this record and what the adapter keeps for
    // it (the manager releases finished and failed records through it).
    virtual void DeleteLocation(TavMarketingLocation* record);

    // A new record (state 1) at the tail; duplicates are the caller's choice.
    TavMarketingLocation* CacheLocation(const TavStringT& name, int32_t locationId, uint8_t data);
    // The id of the first record whose name is byte-equal; -81 for none.
    int32_t GetLocationId(const TavStringT& name) const;
    // Sets the first record with the id; states 5 and 6 report the
    // dismissal ("Interstitial Dismissed") to the manager's listener.
    void SetLocationState(int32_t locationId, int32_t state);

    // A deep copy of the entry becomes the configuration (replacing one).
    void SetConfiguration(const TavDictionaryEntry* entry);
    // The first entry whose name matches the key (A-Z folded) and holds a
    // string; out untouched and false otherwise.
    bool GetConfigValue(const TavStringT& key, TavStringT* out) const;
    // The name of the first string entry whose value is byte-equal.
    bool FindConfigKey(TavStringT* outKey, const TavStringT& value) const;
    int32_t GetConfigCount() const;
    bool GetConfigKey(int32_t index, TavStringT* out) const;

    int32_t GetProviderId() const { return m_providerId; }
    bool IsStarted() const { return m_started; }
    void SetStarted(bool started) { m_started = started; }

    TavMarketingLocation* FindLocationById(int32_t locationId) const;
    TavMarketingLocation* FindLocationByName(const TavStringT& name) const;
    TavMarketingLocation* FindLocationBySerial(uint32_t serial) const;
    TavLinkedList<TavMarketingLocation>& GetLocations() { return m_locations; }
    const TavLinkedList<TavMarketingLocation>& GetLocations() const { return m_locations; }

    // Membership of the manager's provider list.
    TavLinkedListNode<TavMarketingProvider> listNode{this};

protected:
    // Helpers for the adapters' own operations.
    bool RemoveFirstLiveLocation(const TavStringT& name);
    // A record of the id is requested, ready or showing: a new request for
    // it asks the network for nothing.
    bool HasLiveLocation(int32_t locationId) const;
    // The first record of the name still loading (1), else the first of the
    // name that failed or is ready (2, 3); null otherwise. A network's answer
    // belongs to a request: a record that shows or whose showing has ended
    // keeps its state.
    TavMarketingLocation* FindLoadingByName(const TavStringT& name) const;
    // That record becomes ready (3), or failed (2).
    void SetFirstNamedReady(const TavStringT& name);
    void FailLoadingByName(const TavStringT& name);
    // Sets the state of the record of that name (GetLocationId, then
    // SetLocationState); nothing for a name without a record.
    void SetStateByName(const TavStringT& name, int32_t state);
    // Ends a showing: the first record of the name still in state 4 takes the
    // final state. A later report for the same advertisement finds no
    // showing record and changes nothing, so one advertisement sends one
    // dismissal and a click is not overwritten.
    void FinishShowingByName(const TavStringT& name, int32_t state);
    void DeleteAllLocations();
    // Sets exactly this record's state, reporting 5 and 6 as a dismissal.
    void ApplyState(TavMarketingLocation* record, int32_t state);

private:
    const TavDictionaryEntry* ConfigRoot() const;

    int32_t m_providerId;
    bool m_started = false;
    TavLinkedList<TavMarketingLocation> m_locations{this};
    TavDictionary* m_configuration = nullptr;
};

// The manager's pair of identifiers passed to the offer walls.
struct TavMarketingUserIdentity {
    TavStringT coreId;
    TavStringT profileId;
};

// One offer-wall location; walls derive their own records from it.
struct TavMarketingOfferWallLocation {
    virtual ~TavMarketingOfferWallLocation() = default;
    int32_t state = kTavMarketingLocationRequested;
    TavStringT name;
    int32_t locationId = kTavMarketingNoLocation;
    TavLinkedListNode<TavMarketingOfferWallLocation> node{this};
};

class TavMarketingOfferWall {
public:
    explicit TavMarketingOfferWall(int32_t offerWallId);
    virtual ~TavMarketingOfferWall();
    TavMarketingOfferWall(const TavMarketingOfferWall&) = delete;
    TavMarketingOfferWall& operator=(const TavMarketingOfferWall&) = delete;

    // locationId: -81 for a new request, or the id of a request handed on by
    // another wall. Answers the id it records, or -81.
    virtual int32_t RequestOffer(const TavMarketingUserIdentity& user, const TavStringT& name, int32_t locationId,
                                 const TavStringT& parameters) = 0;
    virtual int32_t GetLocationState(int32_t locationId) const;
    virtual bool IsShowing() const;
    // True only when the page of that location is shown.
    virtual bool ShowLocation(int32_t locationId) = 0;
    virtual bool RemoveLocation(const TavStringT& name) = 0;
    virtual int32_t GetLocationCount() const;
    virtual bool HasLocation(int32_t locationId) const;
    // Deletes the first record with the id in state 2, 3, 4 or 5.
    virtual bool ReleaseLocation(int32_t locationId);
    // Unlinks and frees exactly this record.
    virtual void DeleteLocation(TavMarketingOfferWallLocation* record);

    int32_t GetOfferWallId() const { return m_offerWallId; }
    bool IsStarted() const { return m_started; }
    void SetStarted(bool started) { m_started = started; }
    TavMarketingOfferWallLocation* FindLocationById(int32_t locationId) const;
    TavLinkedList<TavMarketingOfferWallLocation>& GetLocations() { return m_locations; }

    TavLinkedListNode<TavMarketingOfferWall> listNode{this};

protected:
    void DeleteAllLocations();

private:
    int32_t m_offerWallId;
    bool m_started = false;
    TavLinkedList<TavMarketingOfferWallLocation> m_locations{this};
};
