#pragma once

// The engine's marketing manager: one set of process-wide state driven by
// the game's marketing front end on the main thread.
//
// Configuration: a JSON object (the shipped
// "Media/Marketing/defaultMarketingConfig.txt", later the portal's
// "adRules") with global session limits, the providers allowed per
// location, and an ordered list of blocks. A block is a set of conditions
// (session counts, install age, impression limits, game-supplied criteria)
// with the providers and offer walls it enables, their priorities (lower
// first) and the offer-wall data to use while it is the active block.
//
//   {"version":"3","minSessionTotal":0,"maxSessionTotal":9999999,
//    "locationProviders":{"Reward":["Video"]},
//    "blocks":[{"timeSinceInstalled":0,"maxImpressionsInTimePeriod":3,
//      "impressionTimePeriodDuration":3600,"minImpressionIntervalTime":60,
//      "session":{"timePeriod":86400,"min":0,"max":99},
//      "criteria":[{"name":"playerLevel","min":2,"max":99}],
//      "keyValuePairs":{},
//      "interstitialProviders":{"Interstitials":1,"Video":2},
//      "offerwallProviders":{"HTML5":1},
//      "offerwallData":{"HTML5":[{"location":"Gems","data":"https://..."}]},
//      "locationProviders":{"Gems":["Content"]}}]}
//
// A number is an integer or a number with a fraction (truncated toward zero,
// clamped to the 32-bit range); a value of another type counts as missing.
//
// Selection: the active block is the last block whose conditions all hold.
// Impressions and sessions are counted in rolling periods whose starts
// survive restarts in "DOCUMENTS:TavMarketManagerSettings.dat". Periods are
// measured against the active block's durations, or, while no block is
// active, against the block active last (the first block before any), so a
// block that reached its impression limit comes back once its period is
// over.
//
// Locations: the game requests a named location and gets an id; each
// registered provider keeps records of it; the manager combines their
// states, shows an interstitial through the first provider that may and can
// show it, counts the impression and releases finished locations.

#include "TavMarketingProvider.h"
#include "TavString.h"

#include <cstdint>
#include <vector>

class TavDictionary;
struct TavDictionaryEntry;

struct TavMarketingLocationProviders {
    TavStringT name;
    // One flag per interstitial provider id 0-5.
    uint8_t enabled[kTavMarketingProviderCount] = {};
};

struct TavMarketingCriterion {
    TavStringT name;
    int32_t min = 0;
    int32_t max = 9999999;
};

struct TavMarketingOfferWallDatum {
    TavStringT location;
    TavStringT data;
};

struct TavMarketingBlock {
    TavMarketingBlock();
    ~TavMarketingBlock();
    TavMarketingBlock(TavMarketingBlock&& other) noexcept;
    TavMarketingBlock& operator=(TavMarketingBlock&& other) noexcept;
    TavMarketingBlock(const TavMarketingBlock&) = delete;
    TavMarketingBlock& operator=(const TavMarketingBlock&) = delete;

    // Seconds.
    int32_t timeSinceInstalled = 0;
    // 0 (the default) allows no impression.
    int32_t maxImpressionsInTimePeriod = 0;
    int32_t impressionTimePeriodDuration = 0;
    int32_t minImpressionIntervalTime = 0;
    int32_t sessionTimePeriod = 0;
    int32_t sessionMin = 0;
    int32_t sessionMax = 0;
    uint8_t interstitialEnabled[kTavMarketingProviderCount] = {};
    uint8_t offerWallEnabled[kTavMarketingOfferWallCount] = {};
    // 90000 + id unless the configuration gives one; 999999 for a
    // non-number.
    int32_t interstitialPriority[kTavMarketingProviderCount];
    int32_t offerWallPriority[kTavMarketingOfferWallCount];
    // Per offer-wall id: location name -> data string, in configuration order.
    std::vector<TavMarketingOfferWallDatum> offerWallData[kTavMarketingOfferWallCount];
    // A copy of "keyValuePairs" under an object root (owned; null when absent).
    TavDictionary* keyValuePairs = nullptr;
    std::vector<TavMarketingCriterion> criteria;
    // Read only when the block has "offerwallData".
    std::vector<TavMarketingLocationProviders> locationProviders;
};

namespace TavMarketingManager {

// ---- Time ----
// Seconds since 1970; null restores the device's clock and install time.
using TimeFunction = int64_t (*)();
// optional: a test seam; empty, the device's clock and install time
void SetTimeSource(TimeFunction now, TimeFunction installTime);
int64_t Now();

// ---- Configuration ----
// Applies the configuration file (an engine path; an unreadable file
// applies an empty configuration) and loads the settings file.
void Initialise(TavMarketingListener* listener, const TavStringT& configurationPath);
// Applies a configuration object (a copy is kept of what is used); a null
// or non-object root applies an empty one. Answers 1.
int32_t SetPortalConfiguration(const TavDictionaryEntry* root);
const TavStringT& GetConfigurationVersion();
// Destroys the blocks and writes the settings file.
void Deinitialise();
TavMarketingListener* GetListener();
// Back to the state before the first Initialise: no blocks, version "0",
// counters cleared, lists emptied (the objects are not destroyed). Tests.
void Reset();

int32_t GetMinSessionTotal();
int32_t GetMaxSessionTotal();
const std::vector<TavMarketingLocationProviders>& GetLocationProviders();
int32_t GetBlockCount();
// Null outside 0..count-1.
const TavMarketingBlock* GetBlock(int32_t index);
// -1 (or any index naming no block) for none.
int32_t GetActiveBlockIndex();

// ---- Selection ----
void SetCriteriaValue(const TavStringT& name, int32_t value);
void SetSessionTotal(int32_t total);
void UpdateTimePeriods();
void SelectActiveBlock();
bool IsBlockSatisfied(const TavMarketingBlock& block);
bool IsInstalledForAtLeast(int32_t seconds);
void LoadSettings();
// True when the file was written.
bool SaveSettings();
void ReadSettings(const TavDictionary& settings);
void WriteSettings(TavDictionary& settings);
void SortProviders();
void SortOfferWalls();

int32_t GetSessionTotal();
int32_t GetImpressionsInTimePeriod();
int32_t GetSessionsAtStartOfLastTimePeriod();
int64_t GetLastImpressionTime();
int64_t GetImpressionTimePeriodStart();
int64_t GetSessionTimePeriodStart();

// ---- Providers and identity ----
void AddProvider(TavMarketingProvider* provider);
void RemoveProvider(TavMarketingProvider* provider);
void AddOfferWall(TavMarketingOfferWall* offerWall);
void RemoveOfferWall(TavMarketingOfferWall* offerWall);
// The provider list in its current order (for inspection).
TavMarketingProvider* GetFirstProvider();
TavMarketingProvider* GetNextProvider(const TavMarketingProvider* provider);
int32_t NextLocationId();
int32_t NextOfferRequestId();
void SetProductName(const TavStringT& name);
void SetProfileId(const TavStringT& id);
void SetCoreId(const TavStringT& id);
bool IsUserIdentityReady();
void SendUserIdentity();

// ---- Locations ----
// The id, or -81 with no provider registered.
int32_t RequestLocation(const TavStringT& name);
int32_t GetLocationState(int32_t locationId);
// True when an interstitial started; the impression is counted then.
bool ShowInterstitial(int32_t locationId);
bool IsProviderAllowedForLocation(int32_t providerId, const TavStringT& name);
void ReleaseLocation(int32_t locationId);
bool IsAnyProviderBusy();
bool IsAnyProviderStarted();

// ---- Offer walls ----
int32_t GetOfferWallLocationState(int32_t locationId);
bool ShowOfferWall(int32_t locationId);
void ReleaseOfferWallLocation(int32_t locationId);
int32_t RequestOffer(const TavStringT& name, const TavStringT& parameters);
int32_t RequestOfferFromNextWall(const TavStringT& name, int32_t offerWallId, int32_t locationId,
                                 const TavStringT& parameters);
bool IsLastOfferWall(int32_t offerWallId);
bool IsOfferWallProviderEnabled(int32_t offerWallId);
bool GetOfferWallData(int32_t offerWallId, const TavStringT& location, TavStringT* out);
int32_t GetOfferWallCount();
bool IsAnyOfferWallShowing();
bool IsAnyOfferWallStarted();

} // namespace TavMarketingManager
