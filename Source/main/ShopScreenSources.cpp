/*
 * Connects the shop, reward, level-up, belt and sharing screens to the game systems behind them.
 * One services object, made in the caller's slot, holds the shop catalogue, the popup answer
 * slots, the running purchase's callback and the level-up target. Many calls pass straight
 * through; popups and purchases instead store a screen's callback and context first and use them
 * when the flow or the store answers. A screen that goes away must therefore call ForgetAnswersTo
 * with the pointer it gave as context. Carts, inventory and social data are reached through the
 * current profile on each call.
 */
#include "ShopScreenSources.h"

#include "GameBoot.h"
#include "GameSocialWiring.h"

#include "Audio/AudioCategories.h"
#include "Audio/AudioManager.h"
#include "Audio/NamedSounds.h"
#include "CameraManager.h"
#include "BumbloIAP.h"
#include "CartUpgrades.h"
#include "CraftingManager.h"
#include "ProfileManager.h"
#include "TavMarketingManager.h"
#include "TavSoundMusic.h"
#include "TavIAP.h"
#include "UserProfile.h"
#include "CharacterUniform.h"
#include "Currency/CurrencyManager.h"
#include "Currency/SleepRewards.h"
#include "Customisation.h"
#include "Facebook.h"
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
#include "UICanvas.h"
#include "ShopCatalogueDocument.h"
#include "GamePurchasesWiring.h"
#include "InventoryCatalogue.h"
#include "InventoryManager.h"
#include "ScreenCustomisation.h"
#include "ShopScreenServices.h"
#include "SocialData.h"
#include "SocialNetworkingManager.h"
#include "SubScreenInventory.h"
#include "Timer/GameTime.h"
#include "UnlockManager.h"

#include "TavDebug.h"
#include "TavString.h"
#include "TavStringHashMap.h"
#include "TavTranslator.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kCatalogueFile = "Media/Metadata/shop.json";

bool AddCoins(int32_t coins, int32_t sourceKind)
{
    // An amount outside 1 to kMaxAddition is refused whole, not clamped, so false tells the caller
    // that no coins were added.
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
    // The two lists are read in step: entry i of one belongs to entry i of the other. The loop
    // stops at the shorter list, and a pair with a null on either side is left out.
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
    // Training unlocks are collected without their groups, so the group field of each result is
    // empty text.
    for (const UnlockDescription* d : descriptions)
        if (d)
            out.push_back({"", d->Name.CStr(), d->TextID.CStr()});
    return out;
}

int32_t XpThreshold(int32_t level)
{
    const std::vector<int32_t>& table = Progression::LevelTable();
    // A level outside the table gives 0 instead of reading past its end. With three entries,
    // levels 0 to 2 are answered from the table, while -1 and 3 give 0. The sign is tested first
    // because a negative level would become a huge index in the cast.
    return level >= 0 && static_cast<size_t>(level) < table.size() ? table[static_cast<size_t>(level)] : 0;
}

bool BeltColour(int32_t level, float outColour[3], float outSpecular[3])
{
    UniformColour colour;
    int32_t ordinal = 0;
    // Only a result of 1 counts as a colour found. On any other result both output arrays are left
    // untouched, so the caller must look at the return value before using them.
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
    // Without a player uniform the name is empty text, not null, so the result can be used as a
    // string without a check.
    return uniform ? uniform->GetName().CStr() : "";
}

bool SleepReward(int32_t day, int32_t* outType, float* outAmount)
{
    const int32_t type = SleepRewards::GetRewardTypeForDay(day);
    // A negative type means the day has no reward; the outputs are then not written.
    if (type < 0)
        return false;
    *outType = type;
    *outAmount = SleepRewards::GetRewardAmountForDay(day);
    return true;
}

// The level's gameplay music, back in after a screen that silenced it.
void BeginLevelMusic()
{
    // The cue, the fade of the music category and the mute are separate controls, so starting the
    // cue alone would not undo a screen that had faded or muted the music.
    AudioManager::BeginCue(GameWorldSpec::GetCurrentMusicCue());
    AudioCategories::FadeCategory("music", AudioCategories::kFadeIn, 0.5f);
    TavSoundMusic::SetMute(false);
}

// The marketing service's offer walls of the kinds the coin shop lists.
bool OfferWallAvailable()
{
    // Having a wall is not enough: provider 1 or provider 2 must be enabled as well. Walls that
    // come only from other providers leave the button unavailable.
    return TavMarketingManager::GetOfferWallCount() > 0 &&
           (TavMarketingManager::IsOfferWallProviderEnabled(1) || TavMarketingManager::IsOfferWallProviderEnabled(2));
}

// Null while there is no profile or the profile has no cart record, so each user of the pointer
// checks it. It belongs to the profile and is asked for again on every use, not kept.
CartUpgrades* PlayerCarts()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->cartUpgrades : nullptr;
}

SocialData* SocialRecord()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->social : nullptr;
}

} // namespace

namespace ShopScreenSources {

// A cart upgrade's type is the index of its resource among the carts' nine;
// -1 for an item that upgrades no cart.
int32_t CartUpgradeType(const char* itemId)
{
    const char* resource = itemId ? CraftingManager::GetCartUpgradeType(itemId) : nullptr;
    // A null or empty resource ends the loop before its first pass and so falls through to -1. An
    // item whose resource matches the name at index 2 has type 2.
    for (int32_t i = 0; resource && *resource && i < CartUpgrades::kResourceCount; ++i)
        if (std::strcmp(CartUpgrades::GetResourceName(i), resource) == 0)
            return i;
    return -1;
}

int32_t CartLevel(int32_t type)
{
    const CartUpgrades* carts = PlayerCarts();
    // The range check lets a caller pass on the result of CartUpgradeType unchecked: the -1 of an
    // item that upgrades no cart reads as level 0. A missing profile gives 0 too.
    return carts && type >= 0 && type < CartUpgrades::kResourceCount
               ? carts->GetLevel(TavStringT(CartUpgrades::GetResourceName(type)))
               : 0;
}

void IncrementCartLevel(int32_t type)
{
    // A type out of range or a missing profile makes this do nothing, and the caller is not told.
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
    // An empty id is turned away here because hashing it would still produce a label to search
    // for.
    if (!itemId || !*itemId)
        return;
    const uint32_t label = TavHashId(itemId).GetId();
    CameraManager::FocusOnObjectById(&label);
}

} // namespace ShopScreenSources

namespace {

// The level-up chain's calls, on the real screen.
class ProgramLevelUpScreen final : public LevelUpScreenLink::Target {
public:
    // The link holds a bare pointer to this target, so it is cleared before the target goes.
    // Otherwise the level-up chain could call into a destroyed object.
    ~ProgramLevelUpScreen() override { LevelUpScreenLink::Install(nullptr); }
    void ShowLevelUp(const char* type, int32_t quantity, int32_t pending, int32_t level, bool resumed) override
    {
        // The screen is looked up on every call and not remembered, so there is no pointer to go
        // stale when the canvas changes its screens. If it is not found, the request is dropped.
        if (auto* screen = UICanvas::FindScreen<ScreenLevelUp>())
            screen->ShowLevelUp(TavStringT(type), quantity, pending, level, resumed ? 1 : 0);
    }
    void ShowMastered(const char* item, bool resumed) override
    {
        if (auto* screen = UICanvas::FindScreen<ScreenLevelUp>())
            screen->ShowMastered(TavStringT(item), resumed);
    }
    void ShowEnvironment(const char* name, bool resumed) override
    {
        if (auto* screen = UICanvas::FindScreen<ScreenLevelUp>())
            screen->ShowEnvironmentUnlocked(TavStringT(name), resumed ? 1 : 0);
    }
    void ShowStarMove(const char* item, int32_t count, bool resumed) override
    {
        if (auto* screen = UICanvas::FindScreen<ScreenLevelUp>())
            screen->ShowNewStarMove(TavStringT(item), count, resumed ? 1 : 0);
    }
    bool IsShown() override
    {
        const auto* screen = UICanvas::FindScreen<ScreenLevelUp>();
        // A screen that cannot be found counts as not shown.
        return screen && screen->IsShown();
    }
};

} // namespace

namespace {

// A share's parameters as the translator fills them.
void FillTextMap(const ShopScreens::TextParameters& parameters, TavStringHashMap& out)
{
    for (const auto& [name, value] : parameters)
        TavTranslator::SetParameter(out, name.c_str(), value.c_str());
}

// The photo all sharing sends.
constexpr int32_t kPhoto = 0;

using Inv = SubScreenInventory;

// Null without a profile or an inventory. The callers below then drop an addition or report a
// count of 0.
InventoryManager* Inventory()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->inventory : nullptr;
}

// The shop and reward screens' game: the shop catalogue document (read when
// first asked for), the popups' answers, and the systems behind each answer.
// A part of the root's composition: the screens may ask until the end, and
// the catalogue, once read, stays.
class ProgramShopScreens final : public ShopScreens::Services, public BumbloIAPPurchaseListener,
                                 public CompositionPart {
public:
    ProgramShopScreens() = default;
    // Copying is forbidden because the addresses of this object, its answer slots and its level-up
    // target are handed to the store, the flow and the link. Answers would still go to the first
    // object, not to the copy.
    ProgramShopScreens(const ProgramShopScreens&) = delete;
    ProgramShopScreens& operator=(const ProgramShopScreens&) = delete;

    // --- Shop catalogue.
    const ShopView::Category* GetCategory(const char* name) const override
    {
        return ShopCatalogueDocument::FindCategory(Catalogue(), name);
    }
    const ShopView::Item* GetItem(const char* id) const override
    {
        return ShopCatalogueDocument::FindItem(Catalogue(), id);
    }
    size_t GetItemCount() const override { return Catalogue().items.size(); }
    const ShopView::Item* GetItemAt(size_t i) const override
    {
        // The pointer refers to an entry in the catalogue's own list. The list is read once and
        // not changed here afterwards, so the pointer holds for as long as this object lives.
        return i < Catalogue().items.size() ? &Catalogue().items[i] : nullptr;
    }
    std::string GetStorePriceText(const char* productId) const override
    {
        TavStringT price;
        // The price is copied into a std::string because the local it was read into ends with this
        // call. A product without a price gives empty text.
        return GameStorePrice(productId, &price) ? std::string(price.CStr()) : std::string();
    }
    bool HasAllProductPrices() const override { return TavIAP::HasAllProductPrices(); }
    // The screens' store purchase: done(product id, 1 bought / 0 not) when
    // it ends; none starts while another purchase runs (nor for an empty id).
    void Purchase(const char* productId, PurchaseDone done, void* context) override
    {
        // A refused request returns without calling done. Refusing during a running purchase also
        // protects the single stored callback: a second request would overwrite it, and the first
        // requester would never get its answer.
        if (!productId || !*productId || BumbloIAP::IsPurchaseInProgress())
            return;
        // The callback is stored before the purchase starts, so it is already in place even if the
        // store answers from inside the call.
        m_purchaseDone = done;
        m_purchaseContext = context;
        BumbloIAP::Purchase(TavStringT(productId), this);
    }
    void OnPurchaseEnded(const TavStringT& productId, const TavStringT&, int32_t, bool success) override
    {
        // The callback is taken out and the members are cleared before it is called. It may then
        // start another purchase, whose own callback would be wiped if the clearing came
        // afterwards.
        const PurchaseDone done = m_purchaseDone;
        void* context = m_purchaseContext;
        m_purchaseDone = nullptr;
        m_purchaseContext = nullptr;
        // Null here means the requester was forgotten while the purchase ran, or that it gave no
        // callback. The purchase has ended all the same; there is just nobody to tell.
        if (done)
            done(productId.CStr(), success ? 1 : 0, context);
    }

    // --- Balances.
    int32_t GetGems() const override { return CurrencyManager::GetGems(); }
    bool SpendGems(int32_t gems) override { return CurrencyManager::SpendGems(gems); }
    // The :: leads to the file's own AddCoins, which checks the range; the plain name would mean
    // this method again.
    bool AddCoins(int32_t coins, int32_t sourceKind) override { return ::AddCoins(coins, sourceKind); }

    // --- The flow queue. Each popup the screens queue keeps its callback
    // under its name until it is answered; the flow answers with the slot.
    void QueuePopupUnique(const char* name, const char* title, const char* body, const char* const* buttons,
                          int32_t buttonCount, ScreenPopup::PopupResultCallback result, void* userValue,
                          bool closeButton, const char* iconPath, int32_t incentiveValue,
                          const char* incentiveCurrency) override
    {
        // The name must match one of the slots in m_answers exactly. For example,
        // "popup_confirm_env" is found at index 1, and the address of that slot travels through
        // the flow as the context until Answer receives it back.
        for (size_t i = 0; i < std::size(m_answers); ++i) {
            if (std::strcmp(m_answers[i].name, name) != 0)
                continue;
            // There is one slot for each name, so asking again under the same name replaces the
            // earlier callback. The answer then goes to the latest requester only.
            m_answers[i].callback = result;
            m_answers[i].userValue = userValue;
            // The flow is given the slot's address and not the screen's, so a screen can be
            // forgotten while its popup is still queued.
            FlowManager::QueuePopupUnique(name, title, body, buttons, buttonCount, Answer, &m_answers[i], closeButton,
                                          iconPath, incentiveValue, incentiveCurrency, "", false);
            return;
        }
        // An unknown name queues nothing and its callback is not called; the log line is the only
        // trace. A new popup needs its own row in m_answers before a screen can use it.
        TavDebug::Printf("ShopScreenSources: popup \"%s\" has no answer slot; not shown\n", name);
    }
    void ForgetAnswersTo(const void* requester) override
    {
        // The popup itself stays in the flow. Only the callback and the context are removed, so a
        // later answer finds a null callback and does nothing. All slots are searched because one
        // screen may have asked for several popups.
        for (PopupAnswer& answer : m_answers)
            if (answer.userValue == requester) {
                answer.callback = nullptr;
                answer.userValue = nullptr;
            }
        // The purchase is not cancelled, only its report to this screen. OnPurchaseEnded still
        // runs when the store is done.
        if (m_purchaseContext == requester) {
            m_purchaseDone = nullptr;
            m_purchaseContext = nullptr;
        }
    }
    bool IsPopupPending(const char* name) const override
    {
        // The running event and the waiting ones are asked for separately, so both have to be
        // checked. The current name may be null, which is why it is tested before the comparison.
        const char* current = FlowManager::GetCurrentEventName();
        if (current && std::strcmp(current, name) == 0)
            return true;
        for (int32_t i = 0; i < FlowManager::GetQueueCount(); ++i)
            if (const FlowEvent* queued = FlowManager::GetQueuedEvent(i))
                if (std::strcmp(queued->GetName().CStr(), name) == 0)
                    return true;
        return false;
    }
    void QueueEnvironmentEvent(const char* environment) override
    {
        FlowManager::QueueEvent(FlowEvents::CreateEnvironmentEvent(TavStringT(environment)));
    }
    int64_t GetCurrentTime() const override { return GameTime::GetCurrentTime(); }

    // --- Marketing: the coin shop's close rule and its offer-wall button.
    bool IsOfferWallAvailable() const override { return OfferWallAvailable(); }
    bool CanShowOfferWall(const char* location) const override { return MarketingManager::CanShowOfferWall(location); }
    void TriggerLocation(const char* location) override { MarketingManager::TriggerLocation(location); }
    void ShowLocation(const char* location) override { MarketingManager::ShowLocation(location); }

    // --- Character, inventory and crafting.
    void RestoreUniform() override { ScreenCustomisation::RestoreUniform(); }
    void StoreUniform() override { ScreenCustomisation::StoreUniform(); }
    void CloseInventoryPanels() override { Inv::CloseAll(); }
    void OnSpecialPurchaseCancelled() override { Inv::SpecialPurchaseCancelled(); }
    void UseItem(const char* id) override
    {
        // An id the inventory catalogue does not know is ignored.
        if (const InventoryCatalogue::Item* item = Inv::GetCatalogue().FindItem(id))
            Inv::UseItem(*item, false);
    }
    void RebuildShopCategory(int32_t position) override { Inv::CreateItems(position); }
    bool QueueHowTo(const char* id) override { return Inv::ShowHowTo(id, false); }
    void AddToInventory(const char* id, int32_t quantity) override
    {
        // With no inventory the items are not added, and the caller gets no sign of it.
        if (InventoryManager* inventory = Inventory())
            inventory->AddItemToInventory(TavStringT(id), quantity, 1);
    }
    int32_t GetOwnedCount(const char* id) const override
    {
        InventoryManager* inventory = Inventory();
        return inventory ? inventory->GetItemCount(TavStringT(id), false) : 0;
    }
    bool IsCartUpgrade(const char* id) const override { return CraftingManager::IsCartUpgrade(id); }
    int32_t GetCartUpgradeType(const char* id) const override { return ShopScreenSources::CartUpgradeType(id); }
    int32_t GetCartUpgradeRating(const char* id) const override { return CraftingManager::GetCartUpgradeRating(id); }
    int32_t GetCartLevel(int32_t type) const override { return ShopScreenSources::CartLevel(type); }
    void IncrementCartLevel(int32_t type) override { ShopScreenSources::IncrementCartLevel(type); }
    void FocusOnObject(const char* name) override { ShopScreenSources::FocusOnItemObject(name); }
    int32_t CountOpenUnlocks(const char* item) const override { return Inv::CountUnlocksForItem(item, false); }

    // --- Progression and unlocks.
    int32_t GetLevelCount() const override { return Progression::GetLevelCount(); }
    int32_t GetCurrentLevel() const override { return Progression::GetLevel(); }
    int32_t GetXpInLevel() const override { return Progression::GetXp(); }
    int32_t GetXpThreshold(int32_t level) const override { return XpThreshold(level); }
    void GrantPendingReward(const char* name, int32_t quantity) override
    {
        Progression::GrantPendingReward(TavStringT(name), quantity);
    }
    const char* GetPlayerName() const override { return PlayerName(); }
    int32_t GetUnlockLevel(const char*, const char* name) const override
    {
        // The group is left out: the level is looked up by name alone, unlike the two lookups
        // below, which use both.
        return UnlockManager::GetUnlockLevel(TavStringT(name));
    }
    bool IsUnlocked(const char* group, const char* name) const override
    {
        return UnlockManager::IsUnlocked(TavStringT(group), TavStringT(name));
    }
    const char* GetUnlockTextId(const char* group, const char* name) const override
    {
        const UnlockDescription* d = UnlockManager::GetUnlockDescription(TavStringT(group), TavStringT(name));
        // Unlike the player's name, a missing text id is null and not empty text, so callers must
        // check it.
        return d ? d->TextID.CStr() : nullptr;
    }
    std::vector<ShopScreens::Unlock> GetXpLevelUnlocks(int32_t level) const override { return XpLevelUnlocks(level); }
    std::vector<ShopScreens::Unlock> GetTrainingUnlocks(const char* item, int32_t level) const override
    {
        return TrainingUnlocks(item, level);
    }
    bool GetBeltColour(int32_t level, float outColour[3], float outSpecular[3]) const override
    {
        return BeltColour(level, outColour, outSpecular);
    }
    const char* GetCurrentLevelName() const override { return GameWorldSpec::GetCurrentLevelName(); }
    void ChangeLevel(const char* name) override { GameManager::ChangeLevel(name); }
    void BeginLevelMusic() override { ::BeginLevelMusic(); }
    bool IsLowEndDevice() const override { return GameBoot::IsLowEndDevice(); }

    // --- Social: the photo popup's photo and its shares and album save, the
    // level-up and belt posts, the belt screen's Facebook friends, page
    // like, login offer and invitations.
    void TakePhoto() override { TakeSocialPhoto(); }
    std::string GetPhotoPath(int32_t index) const override
    {
        TavStringT path;
        // The path is copied out because the local string ends with the call. Empty text means
        // there is no path for that index.
        return SocialNetworkingManager::GetPhotoPath(path, index) ? std::string(path.CStr()) : std::string();
    }
    bool CheckFacebookSupported() override { return SocialNetworkingManager::CheckFacebookSupported(1); }
    bool CheckTwitterSupported() override { return SocialNetworkingManager::CheckTwitterSupported(); }
    void SharePhotoOnFacebook(int32_t kind, const char* text, const ShopScreens::TextParameters& parameters) override
    {
        // The map is a local passed by address, so it exists only until this method returns.
        TavStringHashMap map;
        FillTextMap(parameters, map);
        SocialNetworkingManager::SharePhotoOnFacebook(kind, text, true, &map);
    }
    void SharePhotoOnTwitter(int32_t kind, const ShopScreens::TextParameters& parameters, bool withPhoto) override
    {
        TavStringHashMap map;
        FillTextMap(parameters, map);
        // Without the photo, -1 is passed in place of a photo index, since 0 is a real index.
        SocialNetworkingManager::SharePhotoOnTwitter(kind, &map, withPhoto ? kPhoto : -1);
    }
    void PostToFacebookWall(int32_t kind, const ShopScreens::TextParameters& parameters) override
    {
        TavStringHashMap map;
        FillTextMap(parameters, map);
        SocialNetworkingManager::PostToFacebookWall(kind, &map, nullptr);
    }
    void SharePhotoByEmail(int32_t kind, bool withPhoto) override
    {
        SocialNetworkingManager::SharePhotoByEmail(kind, withPhoto ? kPhoto : -1);
    }
    void SavePhotoToLibrary(int32_t index) override { SocialNetworkingManager::SavePhotoToLibrary(index); }
    void PostLevelUp() override { SocialNetworkingManager::PostLevelUp(); }
    void PostGotBelt() override { SocialNetworkingManager::PostGotBelt(); }
    void LoadPlayerPicture() override { SocialNetworkingManager::LoadPlayerPicture(); }
    int32_t CountBeltFriends(int32_t level) const override
    {
        return SocialNetworkingManager::GetFacebookFriendCountAtBelt(level);
    }
    std::vector<int32_t> AddBeltFriends(int32_t level) override
    {
        std::vector<int32_t> slots;
        SocialNetworkingManager::GetFacebookFriendsAtBelt(slots, level);
        return slots;
    }
    bool IsFacebookAvailable() const override { return SocialNetworkingManager::IsFacebookAvailable(); }
    bool IsFacebookReady() const override { return Facebook::GetState() == Facebook::kStateReady; }
    bool IsFacebookSessionOpen() const override { return Facebook::Engine().IsSessionOpen(); }
    bool IsPageLiked() const override { return Facebook::IsPageLiked(0); }
    void LikePage() override { Facebook::LikePage(); }
    void InviteFacebookFriends(int32_t kind) override { SocialNetworkingManager::InviteFacebookFriends(kind); }
    void FacebookLogin(int32_t action) override { Facebook::Login(action); }
    bool ShouldOfferBeltLogin() const override
    {
        const SocialData* social = SocialRecord();
        // With no profile or social record the login is not offered.
        return social && social->ShouldOfferBeltFacebookLogin();
    }
    void OnBeltLoginRefused() override
    {
        // A refusal is counted in the profile's social record; without one it is not remembered.
        if (SocialData* social = SocialRecord())
            social->AddBeltFacebookLoginRefusal();
    }
    void OnBeltLoginSeen() override
    {
        if (SocialData* social = SocialRecord())
            social->SetBeltFacebookLoginSeen();
    }
    // The connect reward while it can still be earned: not yet claimable and
    // not yet claimed.
    bool GetConnectIncentive(std::string* outCurrency, int32_t* outAmount) const override
    {
        const SocialData* social = SocialRecord();
        TavStringT currency;
        int32_t amount = 0;
        // The incentive is looked up last, once the record shows that the reward is neither
        // claimable nor claimed. The outputs are written only after all these checks pass, so on
        // false they keep what the caller put there.
        if (!social || social->CanClaimReward(0, nullptr) || social->IsRewardClaimedForAction(0, nullptr) ||
            !SocialData::GetIncentive(0, &currency, &amount))
            return false;
        *outCurrency = currency.CStr();
        *outAmount = amount;
        return true;
    }
    void EndInteractions() override { InteractionList::EndAll(); }

    // --- Sleep streak.
    int32_t GetSleepFirstDay() const override { return SleepRewards::GetState().firstDaySlept; }
    int32_t GetSleepLastDay() const override { return SleepRewards::GetState().lastDaySlept; }
    int32_t GetSleepLastAwarded() const override { return SleepRewards::GetState().lastDayAwarded; }
    int32_t GetSleepToday() const override { return SleepRewards::GetCurrentDay(); }
    bool GetSleepReward(int32_t day, int32_t* outType, float* outAmount) const override
    {
        return SleepReward(day, outType, outAmount);
    }
    void ClaimSleepReward() override { SleepRewards::ClaimReward(); }

    void PlayAudio(const char* name) override { NamedSounds::Play(name); }
    void RequestSave() override { ProfileSync::RequestSave(); }

private:
    // One popup's route back to its screen. The name is the slot's fixed key, while the callback
    // and context belong to the latest request. The context has two uses: it is passed to the
    // callback, and it tells ForgetAnswersTo whose request this is.
    struct PopupAnswer {
        const char* name;
        ScreenPopup::PopupResultCallback callback;
        void* userValue;  // the screen that asked
    };

    // Const so that the const getters can call it, although the first call reads the file; the two
    // members it changes are mutable for that reason.
    const ShopCatalogueDocument::Catalogue& Catalogue() const
    {
        if (!m_catalogueRead) {
            // Set before loading, so a failed load is not tried again. A missing file is logged
            // once and later calls return the catalogue as the load left it, instead of reading
            // the disk at every question.
            m_catalogueRead = true;
            std::string error;
            if (!ShopCatalogueDocument::Load(kCatalogueFile, &m_catalogue, &error))
                TavDebug::Printf("ShopScreenSources: no shop catalogue (%s)\n", error.c_str());
        }
        return m_catalogue;
    }

    // The flow's answer to the popup of an answer slot (the context).
    static void Answer(const char*, int32_t value, void* context)
    {
        // The slot alone identifies the request, so the event name is not needed. The callback is
        // null if the screen has been forgotten since it asked.
        const auto* answer = static_cast<const PopupAnswer*>(context);
        if (answer->callback)
            answer->callback(value, answer->userValue);
    }

    mutable ShopCatalogueDocument::Catalogue m_catalogue;
    mutable bool m_catalogueRead = false;
    // A fixed array and not a growing list, because the flow holds pointers to its elements and
    // they must not move while a popup waits. Adding a row means raising the size as well.
    PopupAnswer m_answers[3] = {
        {"popup_confirm_coins_for_gems", nullptr, nullptr},
        {"popup_confirm_env", nullptr, nullptr},
        {"popup_fb_belt_login", nullptr, nullptr},
    };
    // The running store purchase's requester and its context.
    PurchaseDone m_purchaseDone = nullptr;
    // Also compared in ForgetAnswersTo to find out whether the purchase belongs to the screen that
    // is leaving.
    void* m_purchaseContext = nullptr;

public:
    // Held as a member so that it lives exactly as long as the services; its destructor takes it
    // out of the link when the slot's part is destroyed.
    ProgramLevelUpScreen levelUpScreen;
};

} // namespace

ShopScreens::Services& ShopScreenSources::Install(CompositionPartPtr& slot)
{
    // The part is made first because the link needs the address of its member. The slot owns the
    // part, so the returned reference is good only while the slot keeps it.
    ProgramShopScreens& screens = MadePart<ProgramShopScreens>(slot);
    LevelUpScreenLink::Install(&screens.levelUpScreen);
    return screens;
}
