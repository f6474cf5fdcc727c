#include "ShopScreenSources.h"

#include "GameBoot.h"
#include "GameSocialWiring.h"

#include "Audio/AudioCategories.h"
#include "Audio/AudioManager.h"
#include "Audio/NamedSounds.h"
#include "CameraManager.h"
#include "CartUpgrades.h"
#include "CraftingManager.h"
#include "ProfileManager.h"
#include "TavMarketingManager.h"
#include "TavSoundMusic.h"
#include "UserProfile.h"
#include "CharacterUniform.h"
#include "Currency/CurrencyManager.h"
#include "Currency/SleepRewards.h"
#include "Customisation.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "GameManager.h"
#include "GameWorldSpec.h"
#include "Interactions/InteractionList.h"
#include "Quests/LevelUpScreenLink.h"
#include "MarketingManager.h"
#include "ProfileSync.h"
#include "Progression.h"
#include "ScreenLevelUp.h"
#include "ShopCatalogueDocument.h"
#include "GamePurchasesWiring.h"
#include "ShopScreenServices.h"
#include "Timer/GameTime.h"
#include "UnlockManager.h"

#include "TavDebug.h"
#include "TavString.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kCatalogueFile = "Media/Metadata/shop.json";

ShopCatalogueDocument::Catalogue g_catalogue;
bool g_catalogueRead = false;

const ShopCatalogueDocument::Catalogue& Catalogue()
{
    if (!g_catalogueRead) {
        g_catalogueRead = true;
        std::string error;
        if (!ShopCatalogueDocument::Load(kCatalogueFile, &g_catalogue, &error))
            TavDebug::Printf("ShopScreenSources: no shop catalogue (%s)\n", error.c_str());
    }
    return g_catalogue;
}

// The flow's popup answer carries no user value: each popup the screens
// queue keeps its callback under its name until it is answered.
struct PopupAnswer {
    const char* name;
    ScreenPopup::PopupResultCallback callback;
};
PopupAnswer g_answers[] = {
    {"popup_confirm_coins_for_gems", nullptr},
    {"popup_confirm_env", nullptr},
    {"popup_fb_belt_login", nullptr},
};

template <size_t I>
void Answer(const char*, int32_t value)
{
    if (ScreenPopup::PopupResultCallback callback = g_answers[I].callback)
        callback(value, nullptr);
}

constexpr void (*kAnswers[])(const char*, int32_t) = {Answer<0>, Answer<1>, Answer<2>};

void QueuePopupUnique(const char* name, const char* title, const char* body, const char* const* buttons,
                      int32_t buttonCount, ScreenPopup::PopupResultCallback result, bool closeButton,
                      const char* iconPath, int32_t incentiveValue, const char* incentiveCurrency)
{
    for (size_t i = 0; i < std::size(g_answers); ++i) {
        if (std::strcmp(g_answers[i].name, name) != 0)
            continue;
        g_answers[i].callback = result;
        FlowManager::QueuePopupUnique(name, title, body, buttons, buttonCount, kAnswers[i], nullptr, closeButton,
                                      iconPath, incentiveValue, incentiveCurrency, "", false);
        return;
    }
    TavDebug::Printf("ShopScreenSources: popup \"%s\" has no answer slot; not shown\n", name);
}

bool IsPopupPending(const char* name)
{
    const char* current = FlowManager::GetCurrentEventName();
    if (current && std::strcmp(current, name) == 0)
        return true;
    for (int32_t i = 0; i < FlowManager::GetQueueCount(); ++i)
        if (const FlowEvent* queued = FlowManager::GetQueuedEvent(i))
            if (std::strcmp(queued->GetName().CStr(), name) == 0)
                return true;
    return false;
}

bool AddCoins(int32_t coins, int32_t sourceKind)
{
    if (coins < 1 || coins > CurrencyManager::kMaxAddition)
        return false;
    CurrencyManager::AddCoins(coins, sourceKind);
    return true;
}

std::vector<ShopScreens::Unlock> XpLevelUnlocks(int32_t level)
{
    std::vector<UnlockDescription*> descriptions;
    std::vector<UnlockGroup*> groups;
    UnlockManager::CollectXPLevelUnlocks(descriptions, groups, level);
    std::vector<ShopScreens::Unlock> out;
    for (size_t i = 0; i < descriptions.size() && i < groups.size(); ++i)
        if (descriptions[i] && groups[i])
            out.push_back({groups[i]->name.CStr(), descriptions[i]->Name.CStr(), descriptions[i]->TextID.CStr()});
    return out;
}

std::vector<ShopScreens::Unlock> TrainingUnlocks(const char* item, int32_t level)
{
    std::vector<UnlockDescription*> descriptions;
    UnlockManager::CollectTrainingUnlocksForLevel(descriptions, TavStringT(item), level);
    std::vector<ShopScreens::Unlock> out;
    for (const UnlockDescription* d : descriptions)
        if (d)
            out.push_back({"", d->Name.CStr(), d->TextID.CStr()});
    return out;
}

int32_t XpThreshold(int32_t level)
{
    const std::vector<int32_t>& table = Progression::LevelTable();
    return level >= 0 && static_cast<size_t>(level) < table.size() ? table[static_cast<size_t>(level)] : 0;
}

bool BeltColour(int32_t level, float outColour[3], float outSpecular[3])
{
    UniformColour colour;
    int32_t ordinal = 0;
    if (Customisation::GetBeltColour(level, colour, &ordinal, 0) != 1)
        return false;
    for (int i = 0; i < 3; ++i) {
        outColour[i] = colour.colour[i];
        outSpecular[i] = colour.specular[i];
    }
    return true;
}

const char* PlayerName()
{
    const CharacterUniform* uniform = CharacterUniform::GetPlayerUniform();
    return uniform ? uniform->GetName().CStr() : "";
}

bool SleepReward(int32_t day, int32_t* outType, float* outAmount)
{
    const int32_t type = SleepRewards::GetRewardTypeForDay(day);
    if (type < 0)
        return false;
    *outType = type;
    *outAmount = SleepRewards::GetRewardAmountForDay(day);
    return true;
}

// The level's gameplay music, back in after a screen that silenced it.
void BeginLevelMusic()
{
    AudioManager::BeginCue(GameWorldSpec::GetCurrentMusicCue());
    AudioCategories::FadeCategory("music", AudioCategories::kFadeIn, 0.5f);
    TavSoundMusic::SetMute(false);
}

// The marketing service's offer walls of the kinds the coin shop lists.
bool OfferWallAvailable()
{
    return TavMarketingManager::GetOfferWallCount() > 0 &&
           (TavMarketingManager::IsOfferWallProviderEnabled(1) || TavMarketingManager::IsOfferWallProviderEnabled(2));
}

CartUpgrades* PlayerCarts()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->cartUpgrades : nullptr;
}

} // namespace

namespace ShopScreenSources {

// A cart upgrade's type is the index of its resource among the carts' nine;
// -1 for an item that upgrades no cart.
int32_t CartUpgradeType(const char* itemId)
{
    const char* resource = itemId ? CraftingManager::GetCartUpgradeType(itemId) : nullptr;
    for (int32_t i = 0; resource && *resource && i < CartUpgrades::kResourceCount; ++i)
        if (std::strcmp(CartUpgrades::GetResourceName(i), resource) == 0)
            return i;
    return -1;
}

int32_t CartLevel(int32_t type)
{
    const CartUpgrades* carts = PlayerCarts();
    return carts && type >= 0 && type < CartUpgrades::kResourceCount
               ? carts->GetLevel(TavStringT(CartUpgrades::GetResourceName(type)))
               : 0;
}

void IncrementCartLevel(int32_t type)
{
    if (CartUpgrades* carts = PlayerCarts(); carts && type >= 0 && type < CartUpgrades::kResourceCount)
        carts->IncrementLevel(TavStringT(CartUpgrades::GetResourceName(type)));
}

bool HasAnyCartUpgrade()
{
    const CartUpgrades* carts = PlayerCarts();
    return carts && carts->HasAnyUpgrade();
}

// Objects carry their item's id as a label: the camera goes to the first.
void FocusOnItemObject(const char* itemId)
{
    if (!itemId || !*itemId)
        return;
    const uint32_t label = TavHashId(itemId).GetId();
    CameraManager::FocusOnObjectById(&label);
}

} // namespace ShopScreenSources

namespace {

// The level-up chain's calls, on the real screen.
const LevelUpScreenLink::Target kLevelUpTarget = [] {
    LevelUpScreenLink::Target t;
    t.showLevelUp = [](const char* type, int32_t quantity, int32_t pending, int32_t level, bool resumed) {
        ScreenLevelUp::ShowLevelUp(TavStringT(type), quantity, pending, level, resumed ? 1 : 0);
    };
    t.showMastered = [](const char* item, bool resumed) { ScreenLevelUp::ShowMastered(TavStringT(item), resumed); };
    t.showEnvironment = [](const char* name, bool resumed) {
        ScreenLevelUp::ShowEnvironmentUnlocked(TavStringT(name), resumed ? 1 : 0);
    };
    t.showStarMove = [](const char* item, int32_t count, bool resumed) {
        ScreenLevelUp::ShowNewStarMove(TavStringT(item), count, resumed ? 1 : 0);
    };
    t.isShown = ScreenLevelUp::IsShown;
    return t;
}();

} // namespace

void ShopScreenSources::Install()
{
    ShopScreens::Services s;
    s.getCategory = [](const char* name) { return ShopCatalogueDocument::FindCategory(Catalogue(), name); };
    s.getItem = [](const char* id) { return ShopCatalogueDocument::FindItem(Catalogue(), id); };
    s.itemCount = [] { return Catalogue().items.size(); };
    s.itemAt = [](size_t i) -> const ShopView::Item* {
        return i < Catalogue().items.size() ? &Catalogue().items[i] : nullptr;
    };
    s.getGems = CurrencyManager::GetGems;
    s.spendGems = CurrencyManager::SpendGems;
    s.addCoins = AddCoins;
    s.queuePopupUnique = QueuePopupUnique;
    s.isPopupPending = IsPopupPending;
    s.queueEnvironmentEvent = [](const char* environment) {
        FlowManager::QueueEvent(FlowEvents::CreateEnvironmentEvent(TavStringT(environment)));
    };
    s.currentTime = GameTime::GetCurrentTime;
    // The coin shop's close rule and its offer-wall button.
    s.showLocation = [](const char* location) { MarketingManager::ShowLocation(location); };
    s.canShowOfferWall = MarketingManager::CanShowOfferWall;
    s.triggerLocation = MarketingManager::TriggerLocation;
    s.levelCount = Progression::GetLevelCount;
    s.currentLevel = Progression::GetLevel;
    s.xpInLevel = Progression::GetXp;
    s.xpThreshold = XpThreshold;
    s.grantPendingReward = [](const char* name, int32_t quantity) {
        Progression::GrantPendingReward(TavStringT(name), quantity);
    };
    s.playerName = PlayerName;
    s.unlockLevel = [](const char*, const char* name) { return UnlockManager::GetUnlockLevel(TavStringT(name)); };
    s.isUnlocked = [](const char* group, const char* name) {
        return UnlockManager::IsUnlocked(TavStringT(group), TavStringT(name));
    };
    s.unlockTextId = [](const char* group, const char* name) -> const char* {
        const UnlockDescription* d = UnlockManager::GetUnlockDescription(TavStringT(group), TavStringT(name));
        return d ? d->TextID.CStr() : nullptr;
    };
    s.xpLevelUnlocks = XpLevelUnlocks;
    s.trainingUnlocks = TrainingUnlocks;
    s.beltColour = BeltColour;
    s.currentLevelName = GameWorldSpec::GetCurrentLevelName;
    s.changeLevel = GameManager::ChangeLevel;
    s.isLowEndDevice = GameBoot::IsLowEndDevice;
    s.endInteractions = InteractionList::EndAll;
    FillShopSocialServices(s);
    s.sleepFirstDay = [] { return SleepRewards::GetState().firstDaySlept; };
    s.sleepLastDay = [] { return SleepRewards::GetState().lastDaySlept; };
    s.sleepLastAwarded = [] { return SleepRewards::GetState().lastDayAwarded; };
    s.sleepToday = SleepRewards::GetCurrentDay;
    s.sleepReward = SleepReward;
    s.claimSleepReward = SleepRewards::ClaimReward;
    s.beginLevelMusic = BeginLevelMusic;
    s.offerWallAvailable = OfferWallAvailable;
    s.isCartUpgrade = CraftingManager::IsCartUpgrade;
    s.cartUpgradeType = ShopScreenSources::CartUpgradeType;
    s.cartUpgradeRating = CraftingManager::GetCartUpgradeRating;
    s.cartLevel = ShopScreenSources::CartLevel;
    s.incrementCartLevel = ShopScreenSources::IncrementCartLevel;
    s.focusOnObject = ShopScreenSources::FocusOnItemObject;
    s.playAudio = [](const char* name) { NamedSounds::Play(name); };
    s.requestSave = [] { ProfileSync::RequestSave(); };
    FillShopStorePurchases(s);
    ShopScreens::SetServices(s);
    LevelUpScreenLink::Install(&kLevelUpTarget);
}
