/*
 * Decides when the game shows a provider advertisement, an offer wall or one of its own
 * promotions, following rules from the Marketing metadata section. SetMetadataFrom builds a rule
 * set aside and leaves it pending; main-thread entry points adopt it, and the first adoption also
 * creates the enabled providers. Update passes identities and criteria to the engine, requests
 * locations and retires the finished ones. Game events and screen transitions look up a rule by
 * name and show a location only if the engine reports it ready. Connect has to come before
 * Initialise, which already asks the game.
 */
#include "MarketingManager.h"

#include "InHousePromotion.h"
#include "MarketingGame.h"
#include "MarketingSettings.h"
#include "Metrics.h"

#include "GameMetadata.h"
#include "TavAssert.h"
#include "TavDictionaryUtils.h"

#include "TavAppCallback.h"
#include "TavDictionary.h"
#include "TavMarketingAnalyticsAds.h"
#include "TavMarketingContent.h"
#include "TavMarketingInterstitials.h"
#include "TavMarketingManager.h"
#include "TavMarketingMediation.h"
#include "TavMarketingOfferWall_HTML5.h"
#include "TavMarketingVideo.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int32_t kMarketingSection = 20;
constexpr int32_t kNoLocation = kTavMarketingNoLocation;
constexpr int32_t kAppEnteringForeground = 2;
constexpr int32_t kAppOpenedURL = 5;
// The same value the game gives for "no profile id"; 0 therefore counts as a real id.
constexpr uint64_t kNoProfileId = ~uint64_t{0};

// The "MediatorsEnabled" members, in the order the flags are read.
enum Mediator : int32_t { kInterstitials, kContent, kAnalyticsAds, kMediation, kVideo, kMediatorCount };
// Indexed by Mediator: BuildRules pairs name i with flag i, so a change in the enum's order has to
// be made here too.
constexpr const char* kMediatorNames[kMediatorCount] = {"Interstitials", "Content", "AnalyticsAds", "Mediation",
                                                        "Video"};

// A provider location. The name comes from the section; the id is kNoLocation until
// RequestLocations fills it, and again after Update has released it.
struct Location {
    int32_t id = kNoLocation;
    TavStringT name;
};

// An offer wall's place. The data text goes to the engine together with the location when the
// offer is requested.
struct WallLocation {
    int32_t id = kNoLocation;
    TavStringT location;
    TavStringT data;
};

// One read of the Marketing section, built aside and then adopted.
struct Rules {
    // The set owns its dictionary. root and adData point into it and the groups point into
    // promotions, so the parts have to live and die together; the set is passed on only by moving
    // its unique_ptr.
    ~Rules()
    {
        if (dictionary)
            TavDictionary::Destroy(dictionary);
    }
    TavDictionary* dictionary = nullptr;
    const TavDictionaryEntry* root = nullptr;
    const TavDictionaryEntry* adData = nullptr; // "ad_data"/"TavMarketingAd"
    // True when the list was present, even if empty. Adoption replaces the old list only then: an
    // absent list keeps the former locations, an empty one clears them.
    bool hasLocations = false;
    bool hasWallLocations = false;
    std::vector<Location> locations;
    std::vector<WallLocation> walls;
    float contentUpdateTime = 30.0f;
    std::vector<TavStringT> supportedEvents;
    std::vector<std::unique_ptr<InHousePromotion>> promotions;
    std::vector<InHousePromotionGroup> groups;
    bool mediators[kMediatorCount] = {};
};

class MarketingEventListener : public TavMarketingListener {
public:
    void OnEvent(const TavStringT& name, const TavDictionary& parameters) override;
};

// The state behind the manager's static methods. pendingMutex guards pending alone. The location
// lists stand here and not in Rules because they carry engine ids, which have to survive a new
// rule set that brings no lists.
struct ManagerState {
    bool initialised = false;
    std::unique_ptr<Rules> rules;
    std::mutex pendingMutex;
    std::unique_ptr<Rules> pending;
    // Written on the main thread only; read also by the session events that a
    // worker thread may send.
    std::atomic<bool> hasAdData{false};
    std::vector<Location> locations;
    std::vector<WallLocation> walls;
    float contentUpdateTime = 30.0f;
    float refreshCountdown = 0.0f;
    bool locationsRequested = false;
    bool productNameSent = false;
    bool profileIdSent = false;
    bool coreIdSent = false;
    bool loadingRuleDone = false;
    // 1 only while ShowInstantRepairVideo runs; sent to the engine as a criterion.
    int32_t skipRepairRequest = 0;
    // Game-clock second at which Update last saw a location showing.
    int64_t showTime = 0;
    bool providersCreated = false;
    bool created[kTavMarketingProviderCount] = {};
    MarketingEventListener listener;
    MarketingGame* game = nullptr;
    // Owned. Holds the video table built from the settings when the section has none, and stays
    // until the video provider is shut down.
    TavDictionary* fallback = nullptr;
    MarketingCriteria criteria;
    TavMarketingOfferWallSettings wallSettings;
};

// The function-local static is built at the first call, so no other static object can reach it too
// early.
ManagerState& M()
{
    static ManagerState state;
    return state;
}

// Questions to the game go through here, so one asked before Connect is reported as fatal with a
// clear message and not met as a null pointer.
MarketingGame& Game()
{
    MarketingGame* game = M().game;
    if (!game)
        TAV_FATAL("marketing asked the game before it was connected to one");
    return *game;
}

int64_t Now()
{
    return Game().now();
}

bool IsOldDevice()
{
    return Game().isOldDevice();
}

// Names handed to the engine every frame, made once.
const TavStringT& Name(const char* text)
{
    static const TavStringT kNames[] = {TavStringT("totalPlayingTime"), TavStringT("playerLevel"),
                                        TavStringT("gemPurchaseMade"), TavStringT("testHookMode"),
                                        TavStringT("skipRepairRequest")};
    for (const TavStringT& name : kNames) {
        if (name == text)
            return name;
    }
    // A text missing from the table gives an empty name, so a new criterion has to be added to
    // kNames before it is sent.
    static const TavStringT kEmpty;
    return kEmpty;
}

// The result points into the adopted rule set and dies when AdoptPendingRules replaces it. Adopt
// first, then look up, and do not keep the pointer.
const TavDictionaryEntry* Root()
{
    const ManagerState& m = M();
    return m.rules ? m.rules->root : nullptr;
}

// Null for a null name, before the first adoption, for a missing key, and for a value that is not
// an object.
const TavDictionaryEntry* FindRule(const char* name)
{
    const TavDictionaryEntry* root = Root();
    const TavDictionaryEntry* rule = root && name ? TavDictionaryEntry::GetEntry(root, name, 1) : nullptr;
    return rule && rule->type == kTavDictionaryObject ? rule : nullptr;
}

// The rule's "location", or the fallback.
const char* RuleLocation(const TavDictionaryEntry* rule, const char* fallback)
{
    const TavStringT* location = nullptr;
    if (rule && TavDictionaryUtils::GetStringPtr(rule, "location", &location) && location)
        return location->CStr();
    return fallback;
}

// Groups exist only for names listed in "SupportedEvents", so a promotion whose event is not
// listed there is never found.
const InHousePromotionGroup* FindGroup(const char* name)
{
    const ManagerState& m = M();
    if (!m.rules || !name)
        return nullptr;
    for (const InHousePromotionGroup& group : m.rules->groups) {
        if (group.event == name)
            return &group;
    }
    return nullptr;
}

// The first eligible promotion of the group of that name.
const InHousePromotion* EligiblePromotion(const char* name)
{
    const InHousePromotionGroup* group = FindGroup(name);
    if (!group)
        return nullptr;
    // The order of the "In-House" array is the priority: an earlier eligible promotion hides the
    // later ones.
    for (const InHousePromotion* promotion : group->promotions) {
        if (promotion->IsEligible(group->event, Game()))
            return promotion;
    }
    return nullptr;
}

// Needs a non-null adData, which BuildRules has checked. The entries start without an engine id;
// requesting is left until the lists are adopted.
void ReadLocations(Rules& rules)
{
    const TavDictionaryEntry* a = rules.adData;
    const TavDictionaryEntry* list = TavDictionaryEntry::GetEntry(a, "locations", 1);
    if (list && list->type == kTavDictionaryArray) {
        rules.hasLocations = true;
        for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(list, 0); e;
             e = TavDictionaryEntry::GetNext(e)) {
            if (e->type != kTavDictionaryString || !e->stringValue)
                continue;
            Location location;
            location.name = *e->stringValue;
            rules.locations.push_back(std::move(location));
        }
    }
    const TavDictionaryEntry* walls = TavDictionaryEntry::GetEntry(a, "wall_locations", 1);
    if (walls && walls->type == kTavDictionaryArray) {
        rules.hasWallLocations = true;
        for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(walls, 0); e;
             e = TavDictionaryEntry::GetNext(e)) {
            WallLocation wall;
            // A wall needs both texts; an element without one of them is left out and not stored
            // half filled.
            if (!TavDictionaryUtils::GetString(e, "location", &wall.location) ||
                !TavDictionaryUtils::GetString(e, "data", &wall.data))
                continue;
            rules.walls.push_back(std::move(wall));
        }
    }
    float seconds = 30.0f;
    TavDictionaryUtils::GetFloat(a, "ContentUpdateTime", &seconds);
    rules.contentUpdateTime = seconds;
}

// Works on a set nobody else can see yet, so it needs no lock. A null or non-object section still
// gives a set, with an empty root: adopting it drops the old rules and promotions but keeps the
// old locations, because it has no ad data.
std::unique_ptr<Rules> BuildRules(const TavDictionaryEntry* section)
{
    auto rules = std::make_unique<Rules>();
    rules->dictionary = TavDictionary::Create(nullptr, kTavDictionaryObject);
    if (section && section->type == kTavDictionaryObject) {
        // A deep copy: the section's own JSON may be replaced at any time.
        for (const TavDictionaryEntry* child = TavDictionaryEntry::GetEntryByIndex(section, 0); child;
             child = TavDictionaryEntry::GetNext(child))
            TavDictionaryEntry::AddCopy(rules->dictionary->GetRoot(), child);
    }
    const TavDictionaryEntry* root = rules->dictionary->GetRoot();
    // From here on everything is read from the copy. A pointer into the section itself would
    // dangle once the section is replaced.
    rules->root = root;
    const TavDictionaryEntry* adData = TavDictionaryEntry::GetEntry(root, "ad_data", 1);
    const TavDictionaryEntry* a = adData ? TavDictionaryEntry::GetEntry(adData, "TavMarketingAd", 1) : nullptr;
    if (a && a->type == kTavDictionaryObject) {
        rules->adData = a;
        ReadLocations(*rules);
    }
    const TavDictionaryEntry* supported = TavDictionaryEntry::GetEntry(root, "SupportedEvents", 1);
    if (supported && supported->type == kTavDictionaryArray) {
        for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(supported, 0); e;
             e = TavDictionaryEntry::GetNext(e)) {
            if (e->type == kTavDictionaryString && e->stringValue)
                rules->supportedEvents.push_back(*e->stringValue);
        }
    }
    const TavDictionaryEntry* inHouse = TavDictionaryEntry::GetEntry(root, "In-House", 1);
    if (inHouse && inHouse->type == kTavDictionaryArray) {
        for (const TavDictionaryEntry* e = TavDictionaryEntry::GetEntryByIndex(inHouse, 0); e;
             e = TavDictionaryEntry::GetNext(e))
            rules->promotions.push_back(std::make_unique<InHousePromotion>(e));
        // The groups come after all promotions are built. A promotion with criteria for two
        // supported events joins both groups, and an event without promotions still gets an empty
        // one. The raw pointers stay good when the set moves, because each promotion is a separate
        // heap object.
        for (const TavStringT& event : rules->supportedEvents) {
            InHousePromotionGroup group(event);
            for (const auto& promotion : rules->promotions) {
                if (promotion->HasCriterionForEvent(event))
                    group.promotions.push_back(promotion.get());
            }
            rules->groups.push_back(std::move(group));
        }
    }
    const TavDictionaryEntry* mediators = TavDictionaryEntry::GetEntry(root, "MediatorsEnabled", 1);
    // A mediator that the section does not name stays off.
    for (int32_t i = 0; i < kMediatorCount; ++i) {
        bool on = false;
        if (mediators && TavDictionaryUtils::GetBool(mediators, kMediatorNames[i], &on))
            rules->mediators[i] = on;
    }
    // This only reports the bad value when the rules are read; OnGameEvent makes the same test
    // again before it uses the count.
    int32_t every = 0;
    if (const TavDictionaryEntry* rule = TavDictionaryEntry::GetEntry(root, "OnMinigameSessionComplete", 1)) {
        if (TavDictionaryUtils::GetInt(rule, "completedMinigames", &every) && every <= 0)
            std::printf("marketing: \"OnMinigameSessionComplete\" has completedMinigames %d; the rule is off\n",
                        every);
    }
    return rules;
}

// A null provider is not marked as created, so WasProviderCreated reports only those the engine
// was given.
void AddProvider(TavMarketingProvider* provider, int32_t id)
{
    if (!provider)
        return;
    TavMarketingManager::AddProvider(provider);
    M().created[id] = true;
}

// Runs once between Initialise and Deinitialise, with the flags of the first adopted set. Later
// sets that switch a mediator on or off change nothing here. Each provider is initialised before
// Get is asked for it.
void CreateAdProviders(const TavDictionaryEntry* a, const bool (&flags)[kMediatorCount])
{
    ManagerState& m = M();
    if (m.providersCreated)
        return;
    m.providersCreated = true;
    const MarketingSettings& ids = Game().settings();
    if (flags[kInterstitials]) {
        TavMarketingInterstitials::Initialise(TavStringT(ids.interstitialAppId.c_str()),
                                              TavStringT(ids.interstitialSignature.c_str()));
        AddProvider(TavMarketingInterstitials::Get(), kTavMarketingProviderInterstitials);
    }
    if (flags[kContent]) {
        TavMarketingContent::Initialise(TavStringT(ids.contentToken.c_str()), TavStringT(ids.contentSecret.c_str()));
        AddProvider(TavMarketingContent::Get(), kTavMarketingProviderContent);
    }
    if (flags[kAnalyticsAds]) {
        TavMarketingAnalyticsAds::Initialise(false);
        AddProvider(TavMarketingAnalyticsAds::Get(), kTavMarketingProviderAnalyticsAds);
    }
    if (flags[kMediation]) {
        TavMarketingMediation::Initialise(TavStringT(ids.mediationAppId.c_str()));
        if (TavMarketingMediation* mediation = TavMarketingMediation::Get()) {
            AddProvider(mediation, kTavMarketingProviderMediation);
            const TavDictionaryEntry* translations = TavDictionaryEntry::GetEntry(a, "MediationTranslations", 1);
            if (translations)
                mediation->SetConfiguration(translations);
        }
    }
    // A video provider that already exists is neither set up again nor added.
    if (flags[kVideo] && !TavMarketingVideo::Get()) {
        const TavDictionaryEntry* table = TavDictionaryEntry::GetEntry(a, "VideoTranslation", 1);
        // The table is an argument of Initialise, so it has to be ready first. The section's own
        // table wins over the one built here.
        if (!table) {
            // The rewarded-video zone of the instant repair, from the settings.
            TavDictionaryEntry* built = m.fallback->AddObject(m.fallback->GetRoot(), "VideoTranslation");
            m.fallback->AddString(built, "EarnInstantRepair_Video", TavStringT(ids.videoZoneId.c_str()));
            table = built;
        }
        TavMarketingVideo::Initialise(TavStringT(ids.videoAppId.c_str()), TavStringT(ids.videoRewardKey.c_str()),
                                      table);
        AddProvider(TavMarketingVideo::Get(), kTavMarketingProviderVideo);
    }
}

// Sets the flag even when no provider has started, so the next attempt waits until something
// clears it, such as the countdown, a closed location, a return to the foreground or new lists.
void RequestLocations()
{
    ManagerState& m = M();
    if (TavMarketingManager::IsAnyProviderStarted()) {
        for (Location& location : m.locations)
            location.id = TavMarketingManager::RequestLocation(location.name);
    }
    MarketingManager::RefreshOfferWalls();
    m.locationsRequested = true;
}

// The first entry that has an id and the rule's location name decides: if it is not ready the
// answer is false at once. A rule without a location uses "Default".
bool ShowProviderAd(const TavDictionaryEntry* rule)
{
    if (TavMarketingManager::IsAnyProviderBusy())
        return false;
    const char* location = RuleLocation(rule, "Default");
    for (const Location& entry : M().locations) {
        if (entry.id == kNoLocation || !(entry.name == location))
            continue;
        if (TavMarketingManager::GetLocationState(entry.id) == kTavMarketingLocationReady)
            return TavMarketingManager::ShowInterstitial(entry.id);
        return false;
    }
    return false;
}

// Here the rule's location doubles as the promotion's event name, whereas ShowLocation uses the
// rule's own name. A rule without a location looks for the promotion group "NotFound" but the
// provider location "Default".
bool ShowTransitionAd(const TavDictionaryEntry* rule)
{
    MarketingManager::UpdateCriteriaValues();
    const char* location = RuleLocation(rule, "NotFound");
    if (const InHousePromotion* promotion = EligiblePromotion(location)) {
        promotion->Show(Game());
        return true;
    }
    return ShowProviderAd(rule);
}

// The first wall with the rule's location name decides. True means that a ready wall was handed to
// ShowOfferWall; nothing is requested here when it is not ready.
bool ShowOfferWallForRule(const TavDictionaryEntry* rule)
{
    if (TavMarketingManager::IsAnyOfferWallShowing())
        return false;
    const char* location = RuleLocation(rule, "Default");
    for (const WallLocation& wall : M().walls) {
        if (!(wall.location == location))
            continue;
        if (TavMarketingManager::GetOfferWallLocationState(wall.id) == kTavMarketingLocationReady) {
            TavMarketingManager::ShowOfferWall(wall.id);
            return true;
        }
        return false;
    }
    return false;
}

// A provider location of the rule is ready to show.
bool IsProviderLocationReady(const char* name)
{
    const TavDictionaryEntry* rule = FindRule(name);
    if (!rule)
        return false;
    const char* location = RuleLocation(rule, "");
    for (const Location& entry : M().locations) {
        if (entry.name == location && entry.id != kNoLocation &&
            TavMarketingManager::GetLocationState(entry.id) == kTavMarketingLocationReady)
            return true;
    }
    return false;
}

void OnForegroundEvent(int32_t, const TavAppCallbackData*)
{
    MarketingManager::OnForeground();
}

void OnOpenURL(int32_t, const TavAppCallbackData*)
{
}

// Run after UpdateCriteriaValues, so that the block is selected with the values just sent.
void EngineUpdate()
{
    TavMarketingManager::UpdateTimePeriods();
    TavMarketingManager::SelectActiveBlock();
}

// Only the dismissal of an interstitial is logged, with the seconds since Update last saw a
// location showing: last seen at 1000 and dismissed at 1012 gives 12.
void MarketingEventListener::OnEvent(const TavStringT& name, const TavDictionary& parameters)
{
    if (!(name == "Interstitial Dismissed"))
        return;
    Metrics::LogAdView(parameters.GetRoot(), static_cast<int32_t>(Now() - M().showTime));
}

} // namespace

// ---- Life cycle ----

void MarketingManager::SetOfferWallSettings(const TavMarketingOfferWallSettings& settings)
{
    // Only stored here; Initialise passes it to the offer wall, so a change made later waits for
    // the next Initialise.
    M().wallSettings = settings;
}

// Borrows the game, which has to outlive its use by marketing, and gives the same one to Metrics
// so that both ask one source.
void MarketingManager::Connect(MarketingGame& game)
{
    M().game = &game;
    Metrics::Connect(game);
}

void MarketingManager::Initialise()
{
    ManagerState& m = M();
    Game().trace("MarketingManager::Initialise");
    if (m.initialised)
        return;
    m.initialised = true;
    m.fallback = TavDictionary::Create(nullptr, kTavDictionaryObject);
    // The identities have to be sent again to an engine that is set up anew.
    m.productNameSent = m.profileIdSent = m.coreIdSent = false;
    // The engine comes first: UpdateCriteriaValues sends values to it, and the offer wall is added
    // to it.
    TavMarketingManager::Initialise(&m.listener, TavStringT(kConfigurationPath));
    UpdateCriteriaValues();
    m.loadingRuleDone = false;
    // The offer wall is made here without waiting for metadata. The advertisement providers wait
    // for the first adopted rules, which say which of them are enabled.
    TavMarketingOfferWall_HTML5::Initialise(TavStringT("BumbloTumbo"), m.wallSettings);
    if (TavMarketingOfferWall_HTML5* wall = TavMarketingOfferWall_HTML5::Get())
        TavMarketingManager::AddOfferWall(wall);
    TavAppCallback::Add(kAppOpenedURL, &OnOpenURL, 2);
}

// Undoes Initialise, RegisterAppEvents and CreateAdProviders. Each provider is taken from the
// engine before it is shut down, and the engine itself goes after all of them, so that its list
// never names one already gone.
void MarketingManager::Deinitialise()
{
    ManagerState& m = M();
    Game().trace("MarketingManager::Deinitialise");
    if (!m.initialised)
        return;
    TavAppCallback::Remove(kAppOpenedURL, &OnOpenURL);
    // Removed here as well as in UnregisterAppEvents, so that no foreground event reaches
    // marketing after it is shut down.
    TavAppCallback::Remove(kAppEnteringForeground, &OnForegroundEvent);
    auto drop = [](TavMarketingProvider* provider) {
        if (provider)
            TavMarketingManager::RemoveProvider(provider);
    };
    drop(TavMarketingInterstitials::Get());
    TavMarketingInterstitials::Deinitialise();
    drop(TavMarketingContent::Get());
    TavMarketingContent::Deinitialise();
    drop(TavMarketingAnalyticsAds::Get());
    TavMarketingAnalyticsAds::Deinitialise();
    drop(TavMarketingMediation::Get());
    TavMarketingMediation::Deinitialise();
    drop(TavMarketingVideo::Get());
    TavMarketingVideo::Deinitialise();
    if (TavMarketingOfferWall_HTML5* wall = TavMarketingOfferWall_HTML5::Get())
        TavMarketingManager::RemoveOfferWall(wall);
    TavMarketingOfferWall_HTML5::Deinitialise();
    TavMarketingManager::Deinitialise();
    m.locations.clear();
    m.walls.clear();
    m.rules.reset();
    {
        // SetMetadataFrom may be leaving a new set from another thread.
        std::lock_guard<std::mutex> lock(m.pendingMutex);
        m.pending.reset();
    }
    // Only after the video provider is shut down, since that provider may have been given a table
    // from this dictionary.
    if (m.fallback)
        TavDictionary::Destroy(m.fallback);
    m.fallback = nullptr;
    m.hasAdData = false;
    // Lets the next Initialise create the providers again from its first rules.
    m.providersCreated = false;
    for (bool& created : m.created)
        created = false;
    m.locationsRequested = false;
    m.refreshCountdown = 0.0f;
    m.contentUpdateTime = 30.0f;
    m.showTime = 0;
    m.criteria = MarketingCriteria{};
    m.initialised = false;
}

bool MarketingManager::IsInitialised()
{
    return M().initialised;
}

void MarketingManager::SetMetadata()
{
    Game().trace("MarketingManager::SetMetadata");
    SetMetadataFrom(GameMetadata::GetSection(kMarketingSection));
}

// The build runs outside the lock, which covers just the hand-over. A second call before adoption
// replaces the pending set, so the newest one wins.
void MarketingManager::SetMetadataFrom(const TavDictionaryEntry* section)
{
    std::unique_ptr<Rules> rules = BuildRules(section);
    ManagerState& m = M();
    std::lock_guard<std::mutex> lock(m.pendingMutex);
    m.pending = std::move(rules);
}

// Takes the pending set, if any, and makes it current. This destroys the former rules, so a rule
// or promotion pointer obtained before the call must not be used after it. A set taken while
// marketing is not initialised is dropped.
void MarketingManager::AdoptPendingRules()
{
    ManagerState& m = M();
    std::unique_ptr<Rules> next;
    {
        // The lock covers only the move; the engine calls below run without it.
        std::lock_guard<std::mutex> lock(m.pendingMutex);
        next = std::move(m.pending);
    }
    if (!next || !m.initialised)
        return;
    // A set without ad data leaves the locations, walls and refresh time of the former one in
    // force.
    if (next->adData) {
        m.hasAdData = true;
        // The engine forgets the records of a list being replaced, so none
        // lingers ready under an id nobody holds.
        if (next->hasLocations) {
            for (const Location& old : m.locations) {
                if (old.id != kNoLocation)
                    TavMarketingManager::ReleaseLocation(old.id);
            }
            // The new entries carry no ids yet; clearing the flag makes the next Update request
            // them.
            m.locations = next->locations;
            m.locationsRequested = false;
        }
        if (next->hasWallLocations) {
            for (const WallLocation& old : m.walls) {
                if (old.id != kNoLocation)
                    TavMarketingManager::ReleaseOfferWallLocation(old.id);
            }
            m.walls = next->walls;
            m.locationsRequested = false;
        }
        m.contentUpdateTime = next->contentUpdateTime;
        m.refreshCountdown = m.contentUpdateTime;
    }
    // Has to come before the move, which leaves next empty.
    CreateAdProviders(next->adData, next->mediators);
    m.rules = std::move(next);
}

// Null or a value that is not an object is ignored, and the configuration set earlier stays.
void MarketingManager::ApplyPortalAdRules(const TavDictionaryEntry* adRules)
{
    if (adRules && adRules->type == kTavDictionaryObject)
        TavMarketingManager::SetPortalConfiguration(adRules);
}

// The order matters: new rules first, then identities and criteria, then the engine's block
// selection, then requests, and last the states of the locations. Until a set with ad data has
// been adopted, only the adoption itself runs.
void MarketingManager::Update()
{
    AdoptPendingRules();
    ManagerState& m = M();
    if (!m.hasAdData)
        return;
    UpdateIdentities();
    UpdateCriteriaValues();
    EngineUpdate();
    TavMarketingOfferWall_HTML5::Update();
    // Counts down by frame time: 30 seconds at a sixtieth a frame is about 1800 updates, after
    // which the locations are requested again and the count restarts. A ContentUpdateTime of 0 or
    // less never starts it.
    if (m.refreshCountdown > 0.0f) {
        m.refreshCountdown -= Game().frameTime();
        if (m.refreshCountdown <= 0.0f) {
            m.refreshCountdown = m.contentUpdateTime;
            m.locationsRequested = false;
        }
    }
    // Requests wait until the engine knows the user; the flag then keeps them from being repeated
    // every frame.
    if (TavMarketingManager::IsUserIdentityReady() && !m.locationsRequested)
        RequestLocations();
    for (Location& location : m.locations) {
        if (location.id == kNoLocation)
            continue;
        switch (TavMarketingManager::GetLocationState(location.id)) {
        // The request flag stays set, so a failed location is not retried at once but with the
        // next refresh or other reset.
        case kTavMarketingLocationFailed:
            TavMarketingManager::ReleaseLocation(location.id);
            location.id = kNoLocation;
            break;
        // Written again at each update while the location shows, so it holds the last such moment.
        case kTavMarketingLocationShowing:
            m.showTime = Now();
            break;
        // The location is used up; clearing the flag has a replacement requested at the next
        // update.
        case kTavMarketingLocationClicked:
        case kTavMarketingLocationClosed:
            TavMarketingManager::ReleaseLocation(location.id);
            location.id = kNoLocation;
            m.locationsRequested = false;
            break;
        // The id is dropped in the same pass, so one completed video is reported to the game once.
        case kTavMarketingLocationCompleted:
            TavMarketingManager::ReleaseLocation(location.id);
            location.id = kNoLocation;
            Game().onRepairVideoWatched();
            m.locationsRequested = false;
            break;
        default:
            break;
        }
    }
    // Unlike a provider location, a failed wall clears the request flag too, so it is asked for
    // again at the next update.
    for (WallLocation& wall : m.walls) {
        const int32_t state = TavMarketingManager::GetOfferWallLocationState(wall.id);
        if (state == kTavMarketingLocationFailed || state == kTavMarketingLocationClicked) {
            TavMarketingManager::ReleaseOfferWallLocation(wall.id);
            wall.id = kNoLocation;
            m.locationsRequested = false;
        }
    }
}

// Refreshes the snapshot that InHousePromotion::IsEligible reads and sends the numeric criteria to
// the engine. The term, the quest and the minigame count stay in the snapshot only. Without a
// profile the snapshot keeps its former values and just the last two criteria are sent.
void MarketingManager::UpdateCriteriaValues()
{
    ManagerState& m = M();
    MarketingGame& game = Game();
    if (game.hasProfile()) {
        MarketingCriteria& c = m.criteria;
        // Seconds since the play start: a clock of 5000 and a start at 4400 give 600.
        c.totalPlayingTime = static_cast<int32_t>(Now() - game.playStartTime());
        TavMarketingManager::SetCriteriaValue(Name("totalPlayingTime"), c.totalPlayingTime);
        c.playerLevel = game.level();
        TavMarketingManager::SetCriteriaValue(Name("playerLevel"), c.playerLevel);
        c.gemPurchaseMade = game.madeGemPurchase() ? 1 : 0;
        TavMarketingManager::SetCriteriaValue(Name("gemPurchaseMade"), c.gemPurchaseMade);
        // Copied only when they change: they are read every frame.
        const char* term = game.activeTermId();
        if (std::strcmp(c.activeTermId.CStr(), term ? term : "") != 0)
            c.activeTermId.AssignCString(term ? term : "");
        const char* quest = game.activeQuestId();
        if (std::strcmp(c.activeQuestId.CStr(), quest ? quest : "") != 0)
            c.activeQuestId.AssignCString(quest ? quest : "");
        MarketingStats stats;
        game.stats(stats);
        c.completedMinigameSessions = stats.minigamesAllTime;
    }
    TavMarketingManager::SetCriteriaValue(Name("testHookMode"), 0);
    TavMarketingManager::SetCriteriaValue(Name("skipRepairRequest"), m.skipRepairRequest);
}

// Sends each identity once after Initialise. One that is not known yet keeps its flag false and is
// tried again at the next call.
void MarketingManager::UpdateIdentities()
{
    ManagerState& m = M();
    MarketingGame& game = Game();
    if (!m.productNameSent) {
        // A missing bundle name is sent as an empty text and counts as sent, while a missing core
        // id is waited for.
        const char* name = game.bundleName();
        TavMarketingManager::SetProductName(TavStringT(name ? name : ""));
        m.productNameSent = true;
    }
    if (!m.profileIdSent && game.profileSyncActive()) {
        const uint64_t id = game.profileId();
        if (id != kNoProfileId) {
            // A 64-bit number has at most 20 digits, so 24 characters hold it with its terminator.
            char text[24];
            std::snprintf(text, sizeof text, "%" PRIu64, id);
            TavMarketingManager::SetProfileId(TavStringT(text));
            m.profileIdSent = true;
        }
    }
    if (!m.coreIdSent) {
        const char* core = game.coreId();
        if (core) {
            TavMarketingManager::SetCoreId(TavStringT(core));
            m.coreIdSent = true;
        }
    }
}

// Needs a started offer wall and an active profile sync. The session total is sent even when there
// is no profile id; the requests are not.
void MarketingManager::RefreshOfferWalls()
{
    ManagerState& m = M();
    MarketingGame& game = Game();
    if (!TavMarketingManager::IsAnyOfferWallStarted() || !game.profileSyncActive())
        return;
    const uint64_t id = game.profileId();
    TavMarketingManager::SetSessionTotal(game.totalPlaySessions());
    if (id == kNoProfileId)
        return;
    for (WallLocation& wall : m.walls) {
        // A wall that holds an id keeps it, so repeated calls request only the missing ones.
        if (wall.id == kNoLocation)
            wall.id = TavMarketingManager::RequestOffer(wall.location, wall.data);
    }
}

const MarketingCriteria& MarketingManager::GetCriteria()
{
    return M().criteria;
}

// ---- Rules ----

bool MarketingManager::ShowLocation(const TavStringT& name)
{
    return ShowLocation(name.CStr());
}

bool MarketingManager::ShowLocation(const char* name)
{
    AdoptPendingRules();
    // IsEligible reads the snapshot, so it is refreshed before a promotion is chosen.
    UpdateCriteriaValues();
    // The name serves twice: as the promotion's event and as the rule's key. A promotion needs no
    // rule of that name and goes before the provider.
    if (const InHousePromotion* promotion = EligiblePromotion(name)) {
        promotion->Show(Game());
        return true;
    }
    const TavDictionaryEntry* rule = FindRule(name);
    return rule ? ShowProviderAd(rule) : false;
}

// Translates game event numbers into rule names. Without a profile or ad data nothing happens
// after the trace, not even a promotion.
void MarketingManager::OnGameEvent(int32_t id, [[maybe_unused]] GameEventValue* const* values, int32_t count)
{
    {
        char line[64];
        std::snprintf(line, sizeof line, "MarketingManager::OnGameEvent(%d,%d)", id, count);
        Game().trace(line);
    }
    if (!Game().hasProfile() || !M().hasAdData)
        return;
    // The session start may come from a state's worker thread: it touches no
    // rule, so it is handled before the rules are adopted (main thread only).
    if (id == 116) {
        InHousePromotion::ResetSessionImpressions();
        return;
    }
    // These have no rule; returning here also leaves a pending rule set untouched.
    if (id == 118 || id == 119 || id == 120)
        return;
    AdoptPendingRules();
    switch (id) {
    case 7:
        ShowLocation("OnLevelUp");
        break;
    case 64:
        ShowLocation("OnObjectPlacement");
        break;
    case 89:
        ShowLocation("OnQuestComplete");
        break;
    case 100:
        ShowLocation("OnCustomisationClose");
        break;
    case 122:
        ShowLocation("OnPhotoTaken");
        break;
    case 144:
        ShowLocation("OnSettingsClose");
        break;
    case 104: {
        const TavDictionaryEntry* rule = FindRule("OnMinigameSessionComplete");
        int32_t every = 0;
        // A count of 0 or less is no count: the rule stays off.
        if (!rule || !TavDictionaryUtils::GetInt(rule, "completedMinigames", &every) || every <= 0)
            break;
        MarketingStats stats;
        Game().stats(stats);
        // With a count of 3, the sessions 3, 6 and 9 show one. This goes straight to the provider,
        // so no promotion takes its place.
        if (stats.minigamesThisSession % every == 0)
            ShowProviderAd(rule);
        break;
    }
    default:
        break;
    }
}

// Looks up the screen left, then the one entered, with "*" for any. Given "Map" with "Shop", and a
// general "*" with "Shop", leaving Map for Shop uses the first rule, and leaving Home for Shop the
// second. Leaving Map for Home finds nothing, since a listed screen never falls back to the
// general "*".
bool MarketingManager::OnScreenTransition(const void* context, const TavStringT& left, const TavStringT& entered)
{
    AdoptPendingRules();
    if (!context || !M().hasAdData)
        return false;
    const TavDictionaryEntry* root = Root();
    const TavDictionaryEntry* transitions = root ? TavDictionaryEntry::GetEntry(root, "screen transition", 1) : nullptr;
    if (!transitions)
        return false;
    const TavDictionaryEntry* rule = nullptr;
    if (const TavDictionaryEntry* from = TavDictionaryEntry::GetEntryByString(transitions, left, 1)) {
        rule = TavDictionaryEntry::GetEntryByString(from, entered, 1);
        if (!rule)
            rule = TavDictionaryEntry::GetEntry(from, "*", 1);
    } else {
        const TavDictionaryEntry* any = TavDictionaryEntry::GetEntry(transitions, "*", 1);
        if (!any)
            return false;
        // Under the general "*" the entered screen has to be named; no second wildcard is tried.
        rule = TavDictionaryEntry::GetEntryByString(any, entered, 1);
    }
    return rule && rule->type == kTavDictionaryObject ? ShowTransitionAd(rule) : false;
}

void MarketingManager::OnDoInterstitial(TavScaleformMovie* movie, const TavStringT& left, const TavStringT& entered)
{
    OnScreenTransition(movie, left, entered);
}

void MarketingManager::RegisterAppEvents()
{
    Game().trace("MarketingManager::RegisterAppEvents");
    TavAppCallback::Add(kAppEnteringForeground, &OnForegroundEvent, 2);
}

void MarketingManager::UnregisterAppEvents()
{
    Game().trace("MarketingManager::UnregisterAppEvents");
    TavAppCallback::Remove(kAppEnteringForeground, &OnForegroundEvent);
}

// Clearing the flag has fresh locations requested at the next update. The rule shown here still
// works with the ids already held.
void MarketingManager::OnForeground()
{
    M().locationsRequested = false;
    ShowLocation("OnForeground");
}

// Lets OnLoadingScreen show its rule once more and has the locations requested again.
void MarketingManager::ResetLoadingState()
{
    Game().trace("MarketingManager::ResetLoadingState");
    M().locationsRequested = false;
    M().loadingRuleDone = false;
}

// May be called repeatedly: it tries until one showing succeeds and then rests until
// ResetLoadingState. It sends the identities and requests the locations itself, so it does not
// depend on Update having run.
void MarketingManager::OnLoadingScreen()
{
    AdoptPendingRules();
    ManagerState& m = M();
    if (m.loadingRuleDone || !m.initialised || !m.rules || !Game().profileSyncActive())
        return;
    UpdateIdentities();
    if (TavMarketingManager::IsUserIdentityReady() && !m.locationsRequested)
        RequestLocations();
    m.loadingRuleDone = ShowLocation("OnLoadingScreen");
}

// Opens offer walls only; promotions and provider advertisements are not considered.
void MarketingManager::TriggerLocation(const char* name)
{
    AdoptPendingRules();
    if (const TavDictionaryEntry* rule = FindRule(name))
        ShowOfferWallForRule(rule);
}

// An id held for the rule's wall is enough here. Whether the wall is ready is tested when
// ShowOfferWallForRule shows it.
bool MarketingManager::CanShowOfferWall(const char* name)
{
    AdoptPendingRules();
    if (IsOldDevice() || TavMarketingManager::IsAnyOfferWallShowing())
        return false;
    const TavDictionaryEntry* rule = FindRule(name);
    if (!rule)
        return false;
    const char* location = RuleLocation(rule, "Default");
    for (const WallLocation& wall : M().walls) {
        if (wall.location == location)
            return wall.id != kNoLocation;
    }
    return false;
}

// Raises skipRepairRequest to 1 for one engine pass, so the block is selected with that value
// before the video is shown. It then goes back to 0 with a second pass, or later advertisements
// would be selected as if the repair were still being asked for. Any new exit between the two
// passes has to restore it as well.
bool MarketingManager::ShowInstantRepairVideo()
{
    AdoptPendingRules();
    ManagerState& m = M();
    m.skipRepairRequest = 1;
    UpdateCriteriaValues();
    EngineUpdate();
    const TavDictionaryEntry* rule = FindRule("EarnInstantRepair");
    const bool shown = rule ? ShowProviderAd(rule) : false;
    m.skipRepairRequest = 0;
    UpdateCriteriaValues();
    EngineUpdate();
    return shown;
}

bool MarketingManager::IsInstantRepairVideoAvailable()
{
    AdoptPendingRules();
    // Available exactly when showing would find a ready provider location:
    // the video never comes from a promotion.
    return !IsOldDevice() && IsProviderLocationReady("EarnInstantRepair");
}

bool MarketingManager::IsRuleReady(const char* name)
{
    AdoptPendingRules();
    if (EligiblePromotion(name))
        return true;
    return IsProviderLocationReady(name);
}

// ---- Inspection ----

bool MarketingManager::HasAdData()
{
    return M().hasAdData;
}

int32_t MarketingManager::GetLocationCount()
{
    return static_cast<int32_t>(M().locations.size());
}

const char* MarketingManager::GetLocationName(int32_t index)
{
    const auto& list = M().locations;
    // Null for an index outside the list. The text belongs to the entry and is lost when new
    // locations are adopted.
    return index >= 0 && index < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(index)].name.CStr()
                                                                     : nullptr;
}

int32_t MarketingManager::GetLocationId(int32_t index)
{
    const auto& list = M().locations;
    return index >= 0 && index < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(index)].id : kNoLocation;
}

int32_t MarketingManager::GetWallLocationCount()
{
    return static_cast<int32_t>(M().walls.size());
}

int32_t MarketingManager::GetWallLocationId(int32_t index)
{
    const auto& list = M().walls;
    return index >= 0 && index < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(index)].id : kNoLocation;
}

float MarketingManager::GetContentUpdateTime()
{
    return M().contentUpdateTime;
}

float MarketingManager::GetRefreshCountdown()
{
    return M().refreshCountdown;
}

bool MarketingManager::AreLocationsRequested()
{
    return M().locationsRequested;
}

int64_t MarketingManager::GetShowTime()
{
    return M().showTime;
}

int32_t MarketingManager::GetSupportedEventCount()
{
    // 0 until a rule set has been adopted.
    return M().rules ? static_cast<int32_t>(M().rules->supportedEvents.size()) : 0;
}

int32_t MarketingManager::GetPromotionCount()
{
    return M().rules ? static_cast<int32_t>(M().rules->promotions.size()) : 0;
}

bool MarketingManager::WasProviderCreated(int32_t providerId)
{
    // The range is tested before the array is read. The answer stays true until Deinitialise.
    return providerId >= 0 && providerId < kTavMarketingProviderCount && M().created[providerId];
}
