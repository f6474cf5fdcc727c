#pragma once

// The game's advertising layer over the engine's marketing manager
// (TavMarketingManager): it starts the engine manager with the game's
// listener and configuration file, keeps the game's advertising rules (a
// private copy of the Marketing metadata section, 20), creates the enabled
// ad providers and the HTML5 offer wall once per launch, feeds the engine's
// criteria from the profile, prepares and follows the ad locations every
// frame, and offers the rule entry points (game events, screen transitions,
// the loading screen, the foreground, the shops, the offer wall, the
// instant-repair video).
//
// The Marketing section names the providers by the engine's role names:
// "MediatorsEnabled" holds the bools "Interstitials", "Content",
// "AnalyticsAds", "Mediation" and "Video"; "ad_data"/"TavMarketingAd" may
// hold "MediationTranslations" (the mediation provider's configuration) and
// "VideoTranslation" (location name -> rewarded-video zone id). The
// networks' identifiers come from the online settings
// (MarketingSettings.h), never from the program.
//
// Threads: SetMetadata runs on the Initialise Game worker thread. It builds
// the new rules aside and hands them over; the main thread adopts them at
// its next entry point (Update, the loading-screen rule, any rule), so the
// main thread never reads rules that are being replaced. Everything else
// runs on the main thread.

#include "TavString.h"

#include <cstdint>

class GameEventValue;
class MarketingGame;
class TavScaleformMovie;
struct TavDictionaryEntry;
struct TavMarketingOfferWallSettings;

// The criteria snapshot the promotions test.
struct MarketingCriteria {
    int32_t totalPlayingTime = 0;
    int32_t playerLevel = -1;
    int32_t gemPurchaseMade = -1;
    TavStringT activeQuestId;
    TavStringT activeTermId;
    int32_t completedMinigameSessions = 0;
};

namespace MarketingManager {

constexpr const char* kConfigurationPath = "Media/Marketing/defaultMarketingConfig.txt";

// ---- Life cycle (Marketing manager) ----
// The offer wall's page hosts (the online settings); before Initialise.
void SetOfferWallSettings(const TavMarketingOfferWallSettings& settings);
// The game marketing asks, for the manager, its promotions and the analytics;
// given once by whoever composes the program, before anything else here
// runs. Borrowed: it outlives every call that reaches it.
void Connect(MarketingGame& game);
void Initialise();
void Deinitialise();
bool IsInitialised();
// Reads the Marketing section (worker thread) and hands the new rules to
// the main thread.
void SetMetadata();
// The same over a given section (tests, fuzzing); null reads as {}.
void SetMetadataFrom(const TavDictionaryEntry* section);
// Main thread: takes rules that SetMetadata handed over, if any. Every
// entry point below calls it first.
void AdoptPendingRules();
// Hands the portal's "adRules" object to the engine manager (null or a
// non-object: nothing).
void ApplyPortalAdRules(const TavDictionaryEntry* adRules);
// Per frame (the UI canvas).
void Update();
void UpdateCriteriaValues();
void UpdateIdentities();
void RefreshOfferWalls();
const MarketingCriteria& GetCriteria();

// ---- Rules (Advertising rules) ----
bool ShowLocation(const TavStringT& name);
bool ShowLocation(const char* name);
void OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count);
// The Flash UI's "DoInterstitial" with the screens left and entered.
bool OnScreenTransition(const void* context, const TavStringT& left, const TavStringT& entered);
void OnDoInterstitial(TavScaleformMovie* movie, const TavStringT& left, const TavStringT& entered);
void RegisterAppEvents();
void UnregisterAppEvents();
void OnForeground();
void ResetLoadingState();
void OnLoadingScreen();
void TriggerLocation(const char* name);
bool CanShowOfferWall(const char* name);
bool ShowInstantRepairVideo();
bool IsInstantRepairVideoAvailable();
bool IsRuleReady(const char* name);

// ---- Inspection (tests, the overlay) ----
bool HasAdData();
int32_t GetLocationCount();
// Name and id of location i (null past the end).
const char* GetLocationName(int32_t index);
int32_t GetLocationId(int32_t index);
int32_t GetWallLocationCount();
int32_t GetWallLocationId(int32_t index);
float GetContentUpdateTime();
float GetRefreshCountdown();
bool AreLocationsRequested();
int64_t GetShowTime();
int32_t GetSupportedEventCount();
int32_t GetPromotionCount();
// Providers created this launch (0-5, the engine's provider ids).
bool WasProviderCreated(int32_t providerId);

} // namespace MarketingManager
