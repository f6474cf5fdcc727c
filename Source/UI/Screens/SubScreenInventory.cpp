#include "SubScreenInventory.h"

#include "GameEvents.h"
#include "IconForFlash.h"
#include "ScreenCustomisation.h"
#include "ScreenGeneratorCollect.h"
#include "ScreenPopup.h"
#include "SubScreenXP.h"

#include "internal/ScreenKit.h"

#include "TavDevice.h"
#include "TavScaleform.h"
#include "TavStringHashMap.h"
#include "TavTranslator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <utility>

namespace {

using screenkit::Value;
using InventoryCatalogue::Catalogue;
using InventoryCatalogue::Category;
using InventoryCatalogue::Item;
using InventoryCatalogue::Price;
using Inv = SubScreenInventory;

constexpr const char* kMoviePath = "Media/UI/Canvas/common/inventory.swf";
// Entity sets placed closer together than this (game-clock seconds) are refused.
constexpr int64_t kEntitySetSpacing = 2;
constexpr float kRotateStep = -0.7853982f;

// The game the inventory asks; null: none (every question answers nothing).
SubScreenInventory::Game* g_game = nullptr;
Catalogue g_catalogue;
// Set by SetCatalogueLoader and taken by the first reader; the mutex orders
// the read against readers on other threads.
std::atomic<Catalogue (*)()> g_catalogueLoader{nullptr};
std::mutex g_catalogueMutex;

const Catalogue& LoadedCatalogue()
{
    if (g_catalogueLoader.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(g_catalogueMutex);
        if (Catalogue (*loader)() = g_catalogueLoader.load(std::memory_order_relaxed)) {
            g_catalogue = loader();
            g_catalogueLoader.store(nullptr, std::memory_order_release);
        }
    }
    return g_catalogue;
}

// Class-wide state.
SubScreenMovieObject g_movie;
TavScaleformMovie* g_engineMovie = nullptr;
bool g_customising = false;
TavStringT g_shownItemId;
std::vector<SubScreenInventory::RepairDisplayEntry> g_repairDisplay;
SubScreenInventory::InstantRepairOffer g_offer = SubScreenInventory::kOfferNone;
int32_t g_pendingCategory = -1;
int32_t g_pendingItem = -1;
int32_t g_repairMode = 0;
int32_t g_repairGemsPaid = 0;
int64_t g_lastEntitySetTime = 0;
bool g_howToSoundArmed = false;
void* g_spawnedBalloon = nullptr;
TavStringT g_lastAppliedType;
int32_t g_lastAppliedOutfit = 0;
SubScreenInventory::PendingCustomisation g_pendingCustomisation;

// A question to the game, answered by the fallback without one; a request,
// dropped without one.
template <typename R, typename... A, typename... P>
R Ask(R (SubScreenInventory::Game::*fn)(A...) const, R fallback, P&&... args)
{
    return g_game ? (g_game->*fn)(std::forward<P>(args)...) : fallback;
}

template <typename R, typename... A, typename... P>
R Ask(R (SubScreenInventory::Game::*fn)(A...), R fallback, P&&... args)
{
    return g_game ? (g_game->*fn)(std::forward<P>(args)...) : fallback;
}

template <typename... A, typename... P>
void Tell(void (SubScreenInventory::Game::*fn)(A...), P&&... args)
{
    if (g_game)
        (g_game->*fn)(std::forward<P>(args)...);
}

int32_t Level()
{
    return Ask(&Inv::Game::PlayerLevel, 0);
}

bool Owns(const Item& item)
{
    return Ask(&Inv::Game::ItemCount, 0, item.id.c_str()) > 0;
}

const char* IconFor(const std::string& key)
{
    const TavStringT* icon = IconForFlash::GetIcon(key.c_str());
    return icon ? icon->CStr() : nullptr;
}

bool IsUniformType(const std::string& type)
{
    return type == "customisation_suit" || type == "customisation_headband" || type == "customisation_belt" ||
           type == "customisation_outfit";
}

bool IsColourType(const std::string& type)
{
    return type == "customisation_suit" || type == "customisation_headband" || type == "customisation_belt";
}

SubScreenInventory::UniformSlot SlotOfType(const std::string& type)
{
    if (type == "customisation_belt")
        return SubScreenInventory::kSlotBelt;
    if (type == "customisation_headband")
        return SubScreenInventory::kSlotHeadband;
    return SubScreenInventory::kSlotSuit;
}

const char* SlotName(SubScreenInventory::UniformSlot slot)
{
    switch (slot) {
    case SubScreenInventory::kSlotBelt:
        return "Belt";
    case SubScreenInventory::kSlotHeadband:
        return "Headband";
    default:
        return "Suit";
    }
}

void Broadcast1(int32_t id, const char* text)
{
    GameEventString value(text);
    GameEvents::Broadcast1(id, &value);
}

void PlayAudio(const char* name)
{
    Tell(&Inv::Game::PlayAudio, name);
}

// The categories of the current group, or of the shop group.
const std::vector<const Category*>& Group(bool customisation)
{
    return customisation ? LoadedCatalogue().customisation : LoadedCatalogue().shop;
}

const Category* CategoryOf(int32_t index, bool customisation)
{
    const auto& group = Group(customisation);
    return index >= 0 && static_cast<size_t>(index) < group.size() ? group[static_cast<size_t>(index)] : nullptr;
}

bool IsVisible(const Item& item)
{
    if (!item.environment.empty()) {
        const char* level = Ask(&Inv::Game::CurrentLevelName, static_cast<const char*>(nullptr));
        if (!level || item.environment != level)
            return false;
    }
    if (item.buyableUntil != -1 && Ask(&Inv::Game::TimerTime, int64_t{0}) > item.buyableUntil && !Owns(item))
        return false;
    if (Ask(&Inv::Game::IsCartUpgrade, false, item.id.c_str())) {
        const int32_t type = Ask(&Inv::Game::CartUpgradeType, 0, item.id.c_str());
        if (Ask(&Inv::Game::CartLevel, 0, type) != Ask(&Inv::Game::CartUpgradeRating, 0, item.id.c_str()) - 1)
            return false;
    }
    return true;
}

const Item* VisibleItemOf(const Category* category, int32_t position)
{
    if (!category || position < 0)
        return nullptr;
    int32_t seen = 0;
    for (const Item* item : category->items)
        if (item && IsVisible(*item) && seen++ == position)
            return item;
    return nullptr;
}

bool IsCategoryAvailable(const Category& category)
{
    if (category.buyableUntil == -1 || Ask(&Inv::Game::TimerTime, int64_t{0}) < category.buyableUntil)
        return true;
    return std::any_of(category.items.begin(), category.items.end(), [](const Item* i) { return i && Owns(*i); });
}

// The smallest unlock level over the visible items' entries; -1 when none.
int32_t SmallestUnlockLevel(const Category& category)
{
    int32_t level = -1;
    for (const Item* item : category.items) {
        if (!item || !IsVisible(*item))
            continue;
        for (const Price& price : item->prices)
            if (level == -1 || level > price.unlockLevel)
                level = price.unlockLevel;
    }
    return level;
}

bool IsEntryShown(const Item& item, const Price& price)
{
    return price.index == 1 || !price.hides || Level() < item.GetFirstIndexUnlockLevel();
}

bool IsSaleActive(const Item& item)
{
    return item.saleUntil != -1 && Ask(&Inv::Game::CurrentTime, int64_t{0}) < item.saleUntil;
}

bool IsDiscounted(const Item& item, const Category* category)
{
    return IsSaleActive(item) ||
           (category && Ask(&Inv::Game::GemCrumb, false, category->id.c_str(), item.id.c_str()));
}

int32_t DiscountPercent(int32_t full, int32_t reduced)
{
    if (full == 0)
        return 100;
    return static_cast<int32_t>(100.0 - static_cast<double>(reduced) / static_cast<double>(full) * 100.0);
}

std::string SlotMember(const char* name, int32_t slot)
{
    return std::string(name) + (slot == 1 ? "1" : "2");
}

Value NewObject(platform::flashui::Movie* movie)
{
    return screenkit::NewObject(movie);
}

platform::flashui::Movie* KitMovie()
{
    return g_engineMovie ? g_engineMovie->GetKitMovie() : nullptr;
}

int32_t RepairSecondsOf(const Item& item, const SubScreenInventory::RepairTimer& timer)
{
    if (timer.id != -1)
        return timer.secondsLeft;
    const int32_t seconds = Ask(&Inv::Game::RepairSeconds, -1, item.id.c_str());
    return seconds != -1 ? seconds : item.cadence;
}

SubScreenInventory::RepairTimer FindRepairTimer(const Item& item)
{
    return Ask(&Inv::Game::FindRepairTimer, SubScreenInventory::RepairTimer{}, item.id.c_str());
}

bool IsBroken(const Item& item)
{
    return Ask(&Inv::Game::IsBroken, false, item.id.c_str());
}

void ShowNotEnoughGems()
{
    ScreenPopup::ShowNoGemsPopup(true);
}

void QueuePopup(const SubScreenInventory::Popup& popup)
{
    Tell(&Inv::Game::QueuePopup, popup);
}

// A price in the player's language with its amount ("250 coins", "5 gems").
std::string PriceText(bool soft, int32_t amount)
{
    TavStringHashMap parameters;
    TavTranslator::SetParameter(parameters, "AMOUNT", std::to_string(amount).c_str());
    return TavTranslator::TranslateWithParameters(TavStringT(soft ? "TXT_PRICE_COINS" : "TXT_PRICE_GEMS"), &parameters)
        .CStr();
}

// The card's price line in the player's language: the first open price
// with its amount ("250 coins"), or, while every shown price is above the
// player's level, the lowest level one opens at ("Opens at level 3").
std::string CardPriceText(const Item& item, const Category* category, bool softOpen, bool hardOpen)
{
    const Price* shown = nullptr;
    int32_t opensAt = -1;
    for (const Price& price : item.prices) {
        if (!IsEntryShown(item, price) || !(price.HasSoft() || price.HasHard()))
            continue;
        if (opensAt < 0 || price.unlockLevel < opensAt)
            opensAt = price.unlockLevel;
        const bool open = price.unlockLevel <= Level();
        if (!shown && open && (softOpen ? price.HasSoft() : hardOpen && price.HasHard()))
            shown = &price;
    }
    if (shown)
        return PriceText(shown->HasSoft(), shown->HasSoft()                 ? shown->soft
                                           : IsDiscounted(item, category) ? shown->ReducedHard()
                                                                          : shown->hard);
    if (opensAt < 0)
        return std::string();
    TavStringHashMap parameters;
    TavTranslator::SetParameter(parameters, "LEVEL", std::to_string(opensAt).c_str());
    return TavTranslator::TranslateWithParameters(TavStringT("TXT_OPENS_AT_LEVEL"), &parameters).CStr();
}

// Item object members.
void SetShopMembers(Value& o, const Item& item, const Category* category)
{
    bool softExists = false;
    bool softUnlocked = false;
    bool hardExists = false;
    bool hardUnlocked = false;
    bool anyFree = false;
    for (const Price& price : item.prices) {
        if (!IsEntryShown(item, price))
            continue;
        if (price.HasSoft()) {
            softExists = true;
            softUnlocked = softUnlocked || price.unlockLevel <= Level();
            anyFree = anyFree || price.soft == 0;
        } else if (price.HasHard()) {
            hardExists = true;
            hardUnlocked = hardUnlocked || price.unlockLevel <= Level();
            anyFree = anyFree || price.hard == 0;
        }
    }
    if (softExists || hardExists)
        o.SetMember("itemPriceText",
                    Value(CardPriceText(item, category, softExists && softUnlocked, hardExists && hardUnlocked)));
    if (softExists && softUnlocked) {
        o.SetMember("itemPriceCoins", Value(true));
    } else if (hardExists && hardUnlocked) {
        o.SetMember("itemPriceGems", Value(true));
    } else {
        if (softExists)
            o.SetMember("itemPriceCoins", Value(false));
        if (hardExists)
            o.SetMember("itemPriceGems", Value(false));
    }
    if (anyFree)
        o.SetMember("itemFree", Value(Level() >= item.GetMinUnlockLevel()));
    if (!item.iapId.empty()) {
        std::string text = Ask(&Inv::Game::StorePriceText, std::string(), item.iapId.c_str());
        if (text.empty())
            text = TavTranslator::Translate(TavStringT("TXT_BUYNOW")).CStr();
        o.SetMember("itemPriceIAP", Value(text));
        if (Level() < item.GetMinUnlockLevel())
            o.SetMember("itemFree", Value(false));
    }
    o.SetMember("itemSpecial", Value(item.reduced || item.rare));
}

void SetBrokenMembers(Value& o, const Item& item, int32_t k, int32_t n)
{
    const SubScreenInventory::RepairTimer timer = FindRepairTimer(item);
    if (timer.id != -1) {
        o.SetMember("itemFixPaused", Value(false));
        o.SetMember("itemFixTime", Value(timer.secondsLeft));
        const bool listed = std::any_of(g_repairDisplay.begin(), g_repairDisplay.end(),
                                        [&](const auto& e) { return e.timerId == timer.id; });
        if (!listed) {
            // Grows by half again, so a long list is copied rarely.
            if (g_repairDisplay.size() == g_repairDisplay.capacity())
                g_repairDisplay.reserve(std::max<size_t>(g_repairDisplay.size() + 1,
                                                         g_repairDisplay.capacity() * 3 / 2));
            g_repairDisplay.push_back({k, n, timer.id});
        }
    } else {
        o.SetMember("itemFixPaused", Value(true));
        o.SetMember("itemFixTime", Value(RepairSecondsOf(item, timer)));
    }
}

Value ColourArray(platform::flashui::Movie* movie, const float rgb[3])
{
    Value a = screenkit::NewArray(movie);
    for (int i = 0; i < 3; ++i)
        a.PushBack(Value(static_cast<int32_t>(rgb[i] * 255.0f)));
    return a;
}

void FillItemObject(platform::flashui::Movie* movie, Value& o, const Category* shopCategory, const Item& item,
                    int32_t k, int32_t n)
{
    o.SetMember("itemTitle", Value(item.name));
    if (item.HasMultipleQuantity())
        o.SetMember("itemOwned", Value(Inv::GetAvailableCount(item)));
    const SubScreenInventory::Uniform worn = Ask(&Inv::Game::WornUniform, SubScreenInventory::Uniform{});
    if (IsColourType(item.type)) {
        SubScreenInventory::UniformColour colour;
        const bool known = Ask(&Inv::Game::ColourForShopItem, false, item.id.c_str(), &colour);
        o.SetMember("itemSelected", Value(known && worn.colours[SlotOfType(item.type)] == colour.id));
        o.SetMember("itemColour1", ColourArray(movie, colour.colour));
        o.SetMember("itemColour2", ColourArray(movie, colour.specular));
    } else {
        if (item.type == "customisation_outfit")
            o.SetMember("itemSelected", Value(Ask(&Inv::Game::OutfitIndex, 0, item.id.c_str()) == worn.outfit));
        const char* icon = IconFor(item.id);
        o.SetMember("itemImage", Value(icon ? icon : ""));
    }
    const char* type = "consumable";
    if (item.type == "placement")
        type = "placement";
    else if (item.type == "balloon" || item.type == "balldeflection")
        type = "interactive";
    else if (IsColourType(item.type))
        type = "colour";
    else if (item.type == "customisation_outfit")
        type = "outfit";
    o.SetMember("itemType", Value(type));
    const char* status = "owned";
    const Price* first = item.prices.empty() ? nullptr : &item.prices.front();
    if (!Owns(item) || (first && first->quantity > 1 && Inv::GetAvailableCount(item) == 0)) {
        status = "shop";
        SetShopMembers(o, item, shopCategory);
    } else if (!IsBroken(item)) {
        o.SetMember("itemMovesProgress", Value(Inv::CountUnlocksForItem(item.id.c_str(), false)));
        o.SetMember("itemMovesTotal", Value(Inv::CountUnlocksForItem(item.id.c_str(), true)));
    } else {
        status = "broken";
        SetBrokenMembers(o, item, k, n);
    }
    const char* categoryId = shopCategory ? shopCategory->id.c_str() : "";
    if (Ask(&Inv::Game::QuestItemCrumb, false, categoryId, item.id.c_str()))
        o.SetMember("itemQuest", Value(true));
    else
        o.SetMember("itemNew", Value(!Ask(&Inv::Game::AnyQuestCrumb, false) &&
                                     Ask(&Inv::Game::GemCrumb, false, categoryId, item.id.c_str())));
    o.SetMember("itemStatus", Value(status));
}

// The repair members of the details: which instant repair is offered.
void SetRepairDetails(Value& o, const Item& item, const SubScreenInventory::RepairTimer& timer)
{
    const int32_t cost = Inv::GetRepairGemCost(item, RepairSecondsOf(item, timer));
    if (cost == 0) {
        o.SetMember("itemCurrency1", Value("gems"));
        o.SetMember("itemPrice1", Value(0));
        o.SetMember("itemLocked1", Value(false));
        g_offer = Inv::kOfferGems;
        return;
    }
    const int32_t mode = Ask(&Inv::Game::RepairMode, 0);
    if (mode == 1) {
        o.SetMember("itemCurrency2", Value("gems"));
        o.SetMember("itemPrice2", Value(cost));
        o.SetMember("itemCurrency1", Value("video"));
        o.SetMember("itemPrice1", Value(1));
        o.SetMember("itemLocked1", Value(false));
        g_offer = Inv::kOfferVideo;
        return;
    }
    if (!Ask(&Inv::Game::TwitterAvailable, false)) {
        o.SetMember("itemCurrency1", Value("gems"));
        o.SetMember("itemPrice1", Value(cost));
        g_offer = Inv::kOfferGems;
        return;
    }
    const int32_t invites = Ask(&Inv::Game::RemainingTwitterInvites, 0);
    o.SetMember("itemCurrency2", Value("gems"));
    o.SetMember("itemPrice2", Value(cost));
    if (invites < 1)
        o.SetMember("itemNoTweeting", Value(invites == 0 ? "TXT_CANTTWEET_NONELEFT" : "TXT_CANTTWEET_NOTONLINE"));
    o.SetMember("itemCurrency1", Value("tweet"));
    o.SetMember("itemPrice1", Value(1));
    o.SetMember("itemLocked1", Value(invites < 1));
    g_offer = Inv::kOfferTweet;
}

void SetPriceSlot(Value& o, const Item& item, const Category* category, const Price& price)
{
    const int32_t slot = price.index == 1 ? 1 : 2;
    Value currency;
    Value amount;
    Value discount;
    if (price.HasSoft()) {
        currency = Value("coins");
        amount = Value(price.soft);
    } else if (price.HasHard()) {
        currency = Value("gems");
        if (IsDiscounted(item, category)) {
            amount = Value(price.ReducedHard());
            discount = Value(DiscountPercent(price.hard, price.ReducedHard()));
        } else {
            amount = Value(price.hard);
        }
    }
    const bool locked = Level() < price.unlockLevel;
    TavStringT lockText;
    lockText.Printf(TavTranslator::Translate(TavStringT("TXT_LEVEL_NUMBER")).CStr(), price.unlockLevel);
    TavStringHashMap parameters;
    TavTranslator::SetParameter(parameters, "LEVEL", std::to_string(price.unlockLevel).c_str());
    const TavStringT explanation = TavTranslator::TranslateWithParameters(
        TavStringT(price.HasSoft() ? "TXT_LOCKED_EXPLANATION_COINS" : "TXT_LOCKED_EXPLANATION_GEMS"), &parameters);
    o.SetMember(SlotMember("itemCurrency", slot), currency);
    o.SetMember(SlotMember("itemPrice", slot), amount);
    // The slot's button reads the price in the player's language.
    if (price.HasSoft() || price.HasHard())
        o.SetMember(SlotMember("itemPriceText", slot), Value(PriceText(price.HasSoft(), static_cast<int32_t>(amount.GetInt()))));
    if (slot == 1) {
        o.SetMember("itemLocked1", Value(locked));
        o.SetMember("itemLockText1", Value(lockText.CStr()));
        o.SetMember("itemLockExplanation1", Value(explanation.CStr()));
        o.SetMember("itemQuantity1", Value(price.quantity));
    } else {
        o.SetMember("itemQuantity2", Value(price.quantity));
        o.SetMember("itemLocked2", Value(locked));
        o.SetMember("itemLockText2", Value(lockText.CStr()));
        o.SetMember("itemLockExplanation2", Value(explanation.CStr()));
    }
    o.SetMember(SlotMember("itemPriceDiscount", slot), discount);
}

int32_t ArgInt(const Value* args, uint32_t count, uint32_t i, int32_t fallback = -1)
{
    if (!args || i >= count || !args[i].IsNumeric())
        return fallback;
    const double n = args[i].GetNumber();
    if (!(n > -2147483648.0 && n < 2147483648.0))
        return fallback;
    return static_cast<int32_t>(n);
}

const Item* VisibleArg(const Value* args, uint32_t count)
{
    return Inv::GetVisibleItem(ArgInt(args, count, 0), ArgInt(args, count, 1));
}

// Callbacks.
#define INV_CALLBACK(name)                                                                                          \
    void name(TavScaleformMovie* movie, Value* outResult, platform::flashui::Movie* kitMovie, const Value& self,  \
              const Value* args, uint32_t count)
#define INV_UNUSED (void)movie, (void)outResult, (void)kitMovie, (void)self, (void)args, (void)count

INV_CALLBACK(OnGetTutorialData)
{
    INV_UNUSED;
    SubScreen::AnswerTutorialDataSimple(movie, outResult, Ask(&Inv::Game::TutorialHidesInventory, false));
}

INV_CALLBACK(OnGetHighlightData)
{
    INV_UNUSED;
    Value o = NewObject(kitMovie);
    if (o.IsUndefined() || !outResult)
        return;
    o.SetMember("questHighlight", Value(Ask(&Inv::Game::QuestHighlight, false)));
    o.SetMember("promoHighlight", Value(Ask(&Inv::Game::PromoHighlight, false)));
    *outResult = o;
}

INV_CALLBACK(OnGetCategories)
{
    INV_UNUSED;
    Value o = Inv::GetCategories(kitMovie);
    if (outResult && !o.IsUndefined())
        *outResult = o;
}

INV_CALLBACK(OnCategoryRestricted)
{
    INV_UNUSED;
    if (outResult)
        *outResult = Value(Inv::CategoryRestricted(ArgInt(args, count, 0)));
}

INV_CALLBACK(OnPurchaseCategory)
{
    INV_UNUSED;
    const Category* category = Inv::GetCategoryAt(ArgInt(args, count, 0));
    if (!category || category->iapId.empty())
        return;
    const std::string& key = category->promoIcon.empty() ? category->id : category->promoIcon;
    const char* icon = IconFor(key);
    SubScreenInventory::SpecialOffer offer;
    offer.shopId = category->id.c_str();
    offer.title = category->name.c_str();
    offer.description = category->description.c_str();
    offer.icon = icon ? icon : "";
    offer.promoText = category->promoText.c_str();
    offer.tagText = category->promoTagText.c_str();
    Tell(&Inv::Game::QueueSpecialOffer, offer);
}

INV_CALLBACK(OnStartPlaceMode)
{
    INV_UNUSED;
    Inv::StartPlaceMode();
}

INV_CALLBACK(OnItemPlacement)
{
    INV_UNUSED;
    Inv::ItemPlacement(args && count >= 1 && args[0].GetBool());
}

INV_CALLBACK(OnItemRotate)
{
    INV_UNUSED;
    SubScreenInventory::SelectedObject selected;
    if (Ask(&Inv::Game::SelectedObject, false, &selected))
        Tell(&Inv::Game::RotateSelected, kRotateStep);
}

void ShowHowToOfShopItem(const std::string& itemId)
{
    if (!itemId.empty())
        Inv::ShowHowTo(itemId.c_str(), true);
}

INV_CALLBACK(OnShowInstructions)
{
    INV_UNUSED;
    if (count == 1 && !args[0].IsUndefined()) {
        const int32_t k = ArgInt(args, count, 0);
        if (!Inv::IsCategoryUnlocked(k))
            return;
        if (const Item* first = Inv::GetVisibleItem(k, 0))
            Inv::ShowHowTo(first->id.c_str(), true);
        return;
    }
    if (count != 0 && !(count == 1 && args[0].IsUndefined()))
        return;
    SubScreenInventory::SelectedObject selected;
    if (Ask(&Inv::Game::SelectedObject, false, &selected)) {
        ShowHowToOfShopItem(selected.specItemId);
        return;
    }
    if (const char* item = Ask(&Inv::Game::ActiveMinigameItem, static_cast<const char*>(nullptr)))
        ShowHowToOfShopItem(item);
}

INV_CALLBACK(OnGetItems)
{
    INV_UNUSED;
    const int32_t k = ArgInt(args, count, 0);
    Value items = Inv::GetItems(kitMovie, k);
    if (outResult && !items.IsUndefined())
        *outResult = items;
}

INV_CALLBACK(OnGetData)
{
    INV_UNUSED;
    Value o = Inv::GetData(kitMovie, ArgInt(args, count, 0), ArgInt(args, count, 1));
    if (outResult && !o.IsUndefined())
        *outResult = o;
}

INV_CALLBACK(OnBuyItem)
{
    INV_UNUSED;
    if (const Item* item = VisibleArg(args, count))
        Inv::Purchase(*item, ArgInt(args, count, 2));
}

INV_CALLBACK(OnPurchaseConfirmCancel)
{
    INV_UNUSED;
    if (const Item* item = VisibleArg(args, count))
        Broadcast1(Inv::kEventPurchaseCancelled, item->id.c_str());
}

INV_CALLBACK(OnItemPurchaseAttempt)
{
    INV_UNUSED;
    Inv::ItemPurchaseAttempt(ArgInt(args, count, 0), ArgInt(args, count, 1), ArgInt(args, count, 2));
}

INV_CALLBACK(OnGetItemUpdate)
{
    INV_UNUSED;
    Value list = screenkit::NewArray(kitMovie);
    if (list.IsUndefined())
        return;
    const int32_t k = ArgInt(args, count, 0);
    const int32_t n = ArgInt(args, count, 1);
    if (const Item* item = VisibleArg(args, count)) {
        Value o = NewObject(kitMovie);
        FillItemObject(kitMovie, o, CategoryOf(k, false), *item, k, n);
        list.PushBack(o);
    }
    if (outResult)
        *outResult = list;
}

INV_CALLBACK(OnInventoryItemAction)
{
    INV_UNUSED;
    if (const Item* item = VisibleArg(args, count)) {
        const std::string id = item->id;
        Inv::UseItem(*item, false);
        Broadcast1(Inv::kEventDetailsShown, id.c_str());
    }
}

INV_CALLBACK(OnPopupClose)
{
    INV_UNUSED;
    Inv::PopupClose();
}

INV_CALLBACK(OnPurchasePopupOpen)
{
    INV_UNUSED;
    ScreenGeneratorCollect::Close();
    if (ArgInt(args, count, 1) < 0)
        return;
    const Item* item = VisibleArg(args, count);
    if (item && IsUniformType(item->type))
        Inv::UseItem(*item, false);
}

INV_CALLBACK(OnInventoryClose)
{
    INV_UNUSED;
    Inv::InventoryClose();
}

INV_CALLBACK(OnInventoryMinimised)
{
    INV_UNUSED;
    Tell(&Inv::Game::ShowLocation, "OnShopventoryClose");
}

INV_CALLBACK(OnCleanItems)
{
    INV_UNUSED;
    Inv::CleanItems();
}

INV_CALLBACK(OnCleanupConfirm)
{
    INV_UNUSED;
    if (outResult)
        *outResult = Value(Ask(&Inv::Game::CountDestructible, 0) > 0);
}

INV_CALLBACK(OnNothing)
{
    INV_UNUSED;
}

INV_CALLBACK(OnEndInteractiveMode)
{
    INV_UNUSED;
    Tell(&Inv::Game::SetInteractiveMode, 0);
}

const char* BalloonName(int32_t type)
{
    static const char* const kNames[] = {"balloon_red", "balloon_blue", "balloon_pink", "balloon_green",
                                         "balloon_multi"};
    return type >= 0 && type < 5 ? kNames[type] : "balloon_red";
}

INV_CALLBACK(OnGetInteractiveIcon)
{
    INV_UNUSED;
    Value o = NewObject(kitMovie);
    if (o.IsUndefined() || !outResult)
        return;
    const Item* item = LoadedCatalogue().FindItem(BalloonName(Ask(&Inv::Game::BalloonType, 0)));
    const char* icon = item ? IconFor(item->id) : nullptr;
    o.SetMember("imagePath", Value(icon ? icon : ""));
    o.SetMember("count", Value(item ? Inv::GetAvailableCount(*item) : 0));
    *outResult = o;
}

INV_CALLBACK(OnInventoryItemFixStart)
{
    INV_UNUSED;
    const Item* item = VisibleArg(args, count);
    if (item && IsBroken(*item))
        Tell(&Inv::Game::StartRepairTimer, item->id.c_str());
}

INV_CALLBACK(OnFixNow)
{
    INV_UNUSED;
    Inv::FixNow(ArgInt(args, count, 0), ArgInt(args, count, 1), ArgInt(args, count, 2));
}

INV_CALLBACK(OnGetCustomiseItemData)
{
    INV_UNUSED;
    Value o = Inv::GetCustomiseItemData(kitMovie, ArgInt(args, count, 0), ArgInt(args, count, 1));
    if (outResult && !o.IsUndefined())
        *outResult = o;
}

INV_CALLBACK(OnExitCustomisation)
{
    INV_UNUSED;
    g_customising = false;
    GameEvents::Broadcast(Inv::kEventCustomisationLeft, nullptr, 0);
    PlayAudio("DRAWCLOSE");
}

INV_CALLBACK(OnCustomisationAllowed)
{
    INV_UNUSED;
    if (outResult)
        *outResult = Value(Inv::CustomisationAllowed(ArgInt(args, count, 0)));
}

INV_CALLBACK(OnGetCustomisationLockedData)
{
    INV_UNUSED;
    Value o = NewObject(kitMovie);
    if (o.IsUndefined() || !outResult)
        return;
    const Category* category = Inv::GetCategoryAt(ArgInt(args, count, 0));
    o.SetMember("itemName", Value(category ? category->name : std::string()));
    o.SetMember("itemLockText1", Value("TXT_CUSTOMISATION_NOT_POSSIBLE"));
    o.SetMember("itemLocked1", Value(true));
    *outResult = o;
}

INV_CALLBACK(OnInflateBallonStart)
{
    INV_UNUSED;
    const float x = static_cast<float>(ArgInt(args, count, 0, 0));
    const float y = static_cast<float>(ArgInt(args, count, 1, 0));
    g_spawnedBalloon = Ask(&Inv::Game::SpawnBalloon, static_cast<void*>(nullptr), x, y);
}

INV_CALLBACK(OnInflateBallonStop)
{
    INV_UNUSED;
    if (g_spawnedBalloon)
        Tell(&Inv::Game::ClearSpawnedBalloons);
}

INV_CALLBACK(OnCleanupConfirmed)
{
    INV_UNUSED;
    TavStringT id;
    if (args && count >= 1)
        TavScaleform::GetStringFromValue(id, args[0]);
    Inv::CleanupConfirmed(id.CStr());
}

#undef INV_CALLBACK
#undef INV_UNUSED

void Invoke(const char* name, std::span<const Value> args = {})
{
    g_movie.Invoke(name, args);
}

bool HasMovies()
{
    return g_movie.IsSet() && g_engineMovie;
}

// The session yields of a placed or shown item.
void SetYields(Value& o, const Item& item)
{
    o.SetMember("itemSessionYieldExp", Value(item.xpcap));
    if (Ask(&Inv::Game::HasEntry, false, item.id.c_str()) && !Ask(&Inv::Game::IsMastered, false, item.id.c_str()))
        o.SetMember("itemSessionYieldCoins", Value(item.coinvalue));
}

void OnDefaultHowToClosed(int32_t, const char* itemId)
{
    if (g_howToSoundArmed) {
        g_howToSoundArmed = false;
        PlayAudio("MINIGAMESTART_UI");
    }
    if (itemId && *itemId)
        Broadcast1(Inv::kEventHowToClosed, itemId);
}

void OnCartUpgradeHowToClosed(int32_t, const char* itemId)
{
    if (!itemId || !*itemId)
        return;
    if (Ask(&Inv::Game::IsCartUpgrade, false, itemId))
        Tell(&Inv::Game::FocusOnItem, itemId);
    Broadcast1(Inv::kEventHowToClosed, itemId);
}

// The piece just put on; while customising also the pick the character
// reacts to.
void NoteApplied(const Item& item, int32_t outfit)
{
    g_lastAppliedType = TavStringT(item.type.c_str());
    if (g_customising) {
        g_pendingCustomisation.category = g_lastAppliedType;
        g_pendingCustomisation.index = outfit;
    }
}

void UseUniform(const Item& item)
{
    const bool owned = Ask(&Inv::Game::ItemCount, 0, item.id.c_str()) >= 1;
    const SubScreenInventory::Uniform worn = Ask(&Inv::Game::WornUniform, SubScreenInventory::Uniform{});
    if (IsColourType(item.type)) {
        const SubScreenInventory::UniformSlot slot = SlotOfType(item.type);
        SubScreenInventory::UniformColour colour;
        if (!Ask(&Inv::Game::ColourForShopItem, false, item.id.c_str(), &colour))
            return;
        if (worn.colours[slot] != colour.id) {
            Tell(&Inv::Game::SetColour, slot, colour, true, !owned);
            if (slot == SubScreenInventory::kSlotBelt)
                Tell(&Inv::Game::EmitBeltBurst);
            if (owned) {
                ScreenCustomisation::StoreUniform();
                GameEventString slotName(SlotName(slot));
                GameEventString id(colour.id.c_str());
                GameEvents::Broadcast2(Inv::kEventUniformChanged, &slotName, &id);
                Tell(&Inv::Game::RequestSave);
            }
            NoteApplied(item, 0);
            PlayAudio("CHANGECLOTHING");
            return;
        }
        const SubScreenInventory::Uniform saved = Ask(&Inv::Game::SavedUniform, SubScreenInventory::Uniform{});
        if (owned && saved.colours[slot] != colour.id) {
            Tell(&Inv::Game::AssignSavedColour, slot, colour);
            GameEventString slotName(SlotName(slot));
            GameEventString id(colour.id.c_str());
            GameEvents::Broadcast2(Inv::kEventUniformChanged, &slotName, &id);
            Tell(&Inv::Game::RequestSave);
        }
        return;
    }
    const int32_t outfit = Ask(&Inv::Game::OutfitIndex, 0, item.id.c_str());
    if (worn.outfit == outfit) {
        if (!owned)
            return;
        const SubScreenInventory::Uniform saved = Ask(&Inv::Game::SavedUniform, SubScreenInventory::Uniform{});
        if (saved.outfit == outfit)
            return;
        Tell(&Inv::Game::SetSavedOutfit, outfit);
        Tell(&Inv::Game::RequestSave);
        return;
    }
    ScreenCustomisation::RestoreUniform();
    if (owned) {
        Tell(&Inv::Game::RequestOutfit, outfit, false);
        ScreenCustomisation::StoreUniform();
        Tell(&Inv::Game::RequestSave);
    } else {
        const char* ultimate = Ask(&Inv::Game::UltimateSuitId, static_cast<const char*>(nullptr));
        if (ultimate && item.id == ultimate)
            return;
        Tell(&Inv::Game::RequestOutfit, outfit, true);
        if (Ask(&Inv::Game::OutfitCustomisable, false, outfit)) {
            const struct {
                const char* shopId;
                SubScreenInventory::UniformSlot slot;
            } kDefaults[] = {{"headbandcolor2", SubScreenInventory::kSlotHeadband},
                             {"suitcolor1", SubScreenInventory::kSlotSuit},
                             {"beltcolor1", SubScreenInventory::kSlotBelt}};
            for (const auto& d : kDefaults) {
                SubScreenInventory::UniformColour colour;
                if (Ask(&Inv::Game::ColourForShopItem, false, d.shopId, &colour))
                    Tell(&Inv::Game::SetColour, d.slot, colour, false, true);
            }
        }
    }
    g_lastAppliedOutfit = outfit;
    NoteApplied(item, outfit);
    PlayAudio("CHANGECLOTHING");
}

void UsePlacement(const Item& item)
{
    SubScreenInventory::ObjectSpecFacts spec;
    const bool hasSpec = Ask(&Inv::Game::ObjectSpec, false, item.id.c_str(), &spec);
    if (Inv::GetAvailableCount(item) < 1) {
        if (hasSpec && spec.repairable) {
            const char* minigameItem = Ask(&Inv::Game::ActiveMinigameItem, static_cast<const char*>(nullptr));
            if (!minigameItem || item.id != minigameItem)
                Ask(&Inv::Game::FocusOnFirstOf, false, spec.name.c_str());
        }
        return;
    }
    bool placed = false;
    if (Ask(&Inv::Game::HasEntitySet, false, item.id.c_str())) {
        const int64_t now = Ask(&Inv::Game::CurrentTime, int64_t{0});
        if (now - g_lastEntitySetTime > kEntitySetSpacing) {
            g_lastEntitySetTime = now;
            Tell(&Inv::Game::LoadEntitySet, item.id.c_str());
        }
        Inv::ShowHowTo(item.id.c_str(), false);
        return;
    }
    if (hasSpec) {
        if (!spec.canMove) {
            if (Ask(&Inv::Game::CountBySpecName, 0, spec.name.c_str()) > 0) {
                Inv::ShowHowTo(item.id.c_str(), false);
                return;
            }
            if (Ask(&Inv::Game::CountDestructible, 0) > 0) {
                Inv::CloseAll();
                Inv::OpenCleanupConfirmation(item.id.c_str(), false);
                Inv::ShowHowTo(item.id.c_str(), false);
                return;
            }
            Tell(&Inv::Game::CreateInWorld, spec.name.c_str());
            Inv::CloseAll();
        } else {
            Tell(&Inv::Game::PlaceNewObject, spec.name.c_str());
        }
        placed = true;
    }
    if (placed) {
        Broadcast1(Inv::kEventItemPlaced, item.id.c_str());
        if (!spec.repairable && !spec.infinite)
            Tell(&Inv::Game::RemoveItem, item.id.c_str(), 1);
    }
    Inv::ShowHowTo(item.id.c_str(), false);
}

struct InstructionTexts {
    const char* id;
    const char* title;
    const char* body;
};

const InstructionTexts* FindInstruction(const char* id)
{
    static const InstructionTexts kTable[] = {
        {"instructionballgun", "TXT_BALLGUNS_SHOP", "TXT_INSTRUCTIONS_BALLGUNS"},
        {"instructionballoons", "TXT_BALLOONS_SHOP", "TXT_INSTRUCTIONS_BALLOONS"},
        {"instructionconsumables", "TXT_POTIONS_SHOP", "TXT_INSTRUCTIONS_POTIONS"},
        {"instructiondeflection", "TXT_DEFLECTION_SHOP", "TXT_INSTRUCTIONS_DEFLECT"},
        {"instructiondestructables", "TXT_CRATES_SHOP", "TXT_INSTRUCTIONS_CRATES"},
        {"instructionplatforms", "TXT_PLATFORMS_SHOP", "TXT_INSTRUCTIONS_PLATFORMS"},
        {"instructionpunchbag", "TXT_PUNCHBAGS_SHOP", "TXT_INSTRUCTIONS_PUNCHBAG"},
        {"instructionpunchdummy", "TXT_DUMMY_SHOP", "TXT_INSTRUCTIONS_PUNCHDUMMY"},
        {"instructionsports", "TXT_HOOPS_SHOP", "TXT_INSTRUCTIONS_HOOPS"},
        {"instructiontrampoline", "TXT_TRAMPOLINES_SHOP", "TXT_INSTRUCTIONS_TRAMPOLINE"},
        {"instructioncartupgrade", "TXT_GENERATORS_SHOP", "TXT_INSTRUCTIONS_CARTUPGRADE"},
    };
    for (const InstructionTexts& row : kTable)
        if (id && std::strcmp(row.id, id) == 0)
            return &row;
    return nullptr;
}

} // namespace

SubScreenInventory* SubScreenInventory::s_instance = nullptr;

void SubScreenInventory::SetGame(Game* game)
{
    g_game = game;
}

SubScreenInventory::Game* SubScreenInventory::GetGame()
{
    return g_game;
}

void SubScreenInventory::SetCatalogue(Catalogue catalogue)
{
    std::lock_guard<std::mutex> lock(g_catalogueMutex);
    g_catalogueLoader.store(nullptr, std::memory_order_release);
    g_catalogue = std::move(catalogue);
}

void SubScreenInventory::SetCatalogueLoader(Catalogue (*loader)())
{
    std::lock_guard<std::mutex> lock(g_catalogueMutex);
    g_catalogueLoader.store(loader, std::memory_order_release);
}

const Catalogue& SubScreenInventory::GetCatalogue()
{
    return LoadedCatalogue();
}

SubScreenInventory::SubScreenInventory() : SubScreen(kMoviePath)
{
}

SubScreenInventory::~SubScreenInventory()
{
    if (s_instance == this)
        s_instance = nullptr;
}

SubScreenInventory* SubScreenInventory::Create()
{
    if (s_instance)
        return s_instance;
    s_instance = new (std::nothrow) SubScreenInventory();
    if (s_instance)
        TavFlashManager::AddListener(s_instance);
    g_lastEntitySetTime = 0;
    return s_instance;
}

void SubScreenInventory::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

void SubScreenInventory::SetCustomising(bool on)
{
    g_customising = on;
}

bool SubScreenInventory::IsCustomising()
{
    return g_customising;
}

void SubScreenInventory::ResetState()
{
    g_customising = false;
    g_shownItemId = TavStringT();
    g_repairDisplay.clear();
    g_offer = kOfferNone;
    g_pendingCategory = -1;
    g_pendingItem = -1;
    g_lastEntitySetTime = 0;
    g_howToSoundArmed = false;
    g_spawnedBalloon = nullptr;
    g_lastAppliedType = TavStringT();
    g_lastAppliedOutfit = 0;
    g_pendingCustomisation = PendingCustomisation();
}

int32_t SubScreenInventory::GetCategoryCount()
{
    return static_cast<int32_t>(Group(g_customising).size());
}

const Category* SubScreenInventory::GetCategoryAt(int32_t index)
{
    return CategoryOf(index, g_customising);
}

const char* SubScreenInventory::GetCategory(int32_t index)
{
    const Category* category = GetCategoryAt(index);
    return category ? category->id.c_str() : nullptr;
}

const Item* SubScreenInventory::GetVisibleItem(int32_t category, int32_t position, bool forceShop)
{
    return VisibleItemOf(CategoryOf(category, g_customising && !forceShop), position);
}

bool SubScreenInventory::IsCategoryUnlocked(int32_t k)
{
    const Category* category = GetCategoryAt(k);
    if (!category)
        return false;
    for (const Item* item : category->items) {
        if (!item || !IsVisible(*item))
            continue;
        if (Owns(*item))
            return true;
        if (Ask(&Inv::Game::IsCartUpgrade, false, item->id.c_str()) && Ask(&Inv::Game::HasAnyCartUpgrade, false))
            return true;
        for (const Price& price : item->prices)
            if (price.unlockLevel <= Level())
                return true;
    }
    return false;
}

bool SubScreenInventory::OwnsItemInShopCategory(int32_t k)
{
    for (int32_t n = 0;; ++n) {
        const Item* item = GetVisibleItem(k, n, true);
        if (!item)
            return false;
        if (Owns(*item))
            return true;
    }
}

int32_t SubScreenInventory::CountUnlocksForItem(const char* itemId, bool all)
{
    if (!g_game || !itemId)
        return 0;
    const auto unlocks = g_game->UnlocksForItem(itemId);
    if (all)
        return static_cast<int32_t>(unlocks.size());
    return static_cast<int32_t>(std::count_if(unlocks.begin(), unlocks.end(), [](const auto& u) { return u.second; }));
}

int32_t SubScreenInventory::GetUnlockProgressPercent(const char* itemId, int32_t level)
{
    if (!g_game || !itemId)
        return 100;
    int32_t previous = 0;
    int32_t next = -1;
    for (const auto& unlock : g_game->UnlocksForItem(itemId)) {
        if (unlock.first <= level)
            previous = std::max(previous, unlock.first);
        else if (next == -1 || unlock.first < next)
            next = unlock.first;
    }
    // Nothing left to unlock above the level: the progress is complete.
    if (next == -1)
        return 100;
    return static_cast<int32_t>(static_cast<double>(level - previous) / static_cast<double>(next - previous) * 100.0);
}

const char* SubScreenInventory::GetInstructionTitle(const char* id)
{
    const InstructionTexts* row = FindInstruction(id);
    return row ? row->title : "";
}

const char* SubScreenInventory::GetInstructionBody(const char* id)
{
    const InstructionTexts* row = FindInstruction(id);
    return row ? row->body : "";
}

bool SubScreenInventory::GetHowToSoundArmed()
{
    return g_howToSoundArmed;
}

bool SubScreenInventory::ShowHowTo(const char* itemId, bool force, PopupClosed closed)
{
    if (!closed)
        closed = OnDefaultHowToClosed;
    const Item* item = LoadedCatalogue().FindItem(itemId);
    if (!item)
        return false;
    const char* picture = IconFor(item->instructionId);
    if (!picture)
        return false;
    const char* instruction = item->instructionId.c_str();
    if (!force && Ask(&Inv::Game::HasSeenInstructions, false, instruction))
        return false;
    Tell(&Inv::Game::AddSeenInstructions, instruction);
    Popup popup;
    popup.name = "popup_howto";
    popup.priority = 2;
    popup.title = GetInstructionTitle(instruction);
    popup.body = GetInstructionBody(instruction);
    popup.button = "TXT_OK";
    popup.picture = picture;
    popup.closed = closed;
    popup.itemId = item->id.c_str();
    QueuePopup(popup);
    return true;
}

Value SubScreenInventory::GetCategories(platform::flashui::Movie* movie)
{
    GameEvents::Broadcast(kEventCategoriesShown, nullptr, 0);
    g_repairDisplay.clear();
    Value reply = NewObject(movie);
    Value list = screenkit::NewArray(movie);
    if (reply.IsUndefined() || list.IsUndefined())
        return Value();
    reply.SetMember("hasCleanup", Value(!g_customising));
    reply.SetMember("highlightCleanup", Value(Ask(&Inv::Game::QuestCrumbFor, false, "Cleanup")));
    bool previousTraining = false;
    bool previousUniform = false;
    const int32_t total = GetCategoryCount();
    for (int32_t k = 0; k < total; ++k) {
        const Category& category = *GetCategoryAt(k);
        const bool hasItems = GetVisibleItem(k, 0) != nullptr;
        const bool available = IsCategoryAvailable(category);
        const bool visible = (g_customising || hasItems) && available;
        const char* image = IconFor(category.id);
        const bool quest = Ask(&Inv::Game::QuestCrumbFor, false, category.id.c_str());
        const bool isNew = !quest && Ask(&Inv::Game::GemCrumbForCategory, false, category.id.c_str());
        const int32_t unlockLevel = SmallestUnlockLevel(category);
        bool divider = false;
        bool dividerRight = false;
        bool training = false;
        if (!g_customising) {
            if (available) {
                for (int32_t n = 0;; ++n) {
                    const Item* item = GetVisibleItem(k, n);
                    if (!item)
                        break;
                    training = training || item->training;
                }
                divider = training != previousTraining;
            } else {
                training = previousTraining;
            }
            previousTraining = training;
        } else {
            training = category.id == "Suit" || category.id == "Belts" || category.id == "Headbands";
            divider = training != previousUniform;
            dividerRight = training && k == total - 1;
            previousUniform = training;
        }
        Value o = NewObject(movie);
        o.SetMember("cNoInstructions", Value(!category.hasInstructions));
        if (!g_customising)
            o.SetMember("cTitle", Value(category.id));
        o.SetMember("cVisible", Value(visible));
        o.SetMember("cImage", image ? Value(image) : Value());
        o.SetMember("cNew", Value(isNew));
        o.SetMember("cQuest", Value(quest));
        o.SetMember("cDiv", Value(divider));
        o.SetMember("cDivRight", Value(dividerRight));
        o.SetMember("cTraining", Value(training));
        if (divider)
            o.SetMember("cDivTitle",
                        g_customising ? Value() : Value(training ? "TXT_TRAINING" : "TXT_FUNSTUFF"));
        if (!IsCategoryUnlocked(k))
            o.SetMember("cLocked", Value(unlockLevel));
        list.PushBack(o);
    }
    reply.SetMember("catItems", list);
    return reply;
}

bool SubScreenInventory::CategoryRestricted(int32_t k)
{
    const Category* category = GetCategoryAt(k);
    if (!category || category->iapId.empty())
        return false;
    for (int32_t n = 0;; ++n) {
        const Item* item = GetVisibleItem(k, n);
        if (!item)
            return true;
        if (Owns(*item))
            return false;
    }
}

Value SubScreenInventory::GetItems(platform::flashui::Movie* movie, int32_t k)
{
    g_repairDisplay.clear();
    if (k == -1)
        return Value();
    Value list = screenkit::NewArray(movie);
    if (list.IsUndefined())
        return list;
    const Category* category = GetCategoryAt(k);
    for (int32_t n = 0;; ++n) {
        const Item* item = GetVisibleItem(k, n);
        if (!item)
            break;
        Value o = NewObject(movie);
        FillItemObject(movie, o, CategoryOf(k, false), *item, k, n);
        list.PushBack(o);
    }
    if (category) {
        Broadcast1(kEventCategoryShown, category->id.c_str());
        const Item* first = GetVisibleItem(k, 0);
        if (first && first->type == "consumable")
            ShowHowTo(first->id.c_str(), false);
    }
    return list;
}

Value SubScreenInventory::GetData(platform::flashui::Movie* movie, int32_t k, int32_t n)
{
    Value o = NewObject(movie);
    if (o.IsUndefined())
        return o;
    if (n < 0) {
        const Category* category = GetCategoryAt(k);
        if (!category)
            return o;
        o.SetMember("itemName", Value(category->name));
        o.SetMember("itemDescription", Value(category->description));
        o.SetMember("itemUnlockLevel", Value(SmallestUnlockLevel(*category)));
        // The locked picture is an entry of its own in the icon map, named
        // after the category, as the outfits' teaser pictures are.
        if (const char* icon = IconFor(category->id + "_locked"))
            o.SetMember("itemIcon", Value(icon));
        return o;
    }
    const Item* item = GetVisibleItem(k, n);
    if (!item)
        return o;
    const Category* category = GetCategoryAt(k);
    const RepairTimer timer = FindRepairTimer(*item);
    g_shownItemId = TavStringT(item->id.c_str());
    Tell(&Inv::Game::RefreshPurchaseDataNow);
    o.SetMember("itemName", Value(item->name));
    o.SetMember("itemDescription", Value(item->description));
    const char* icon = IconFor(item->id);
    o.SetMember("itemIcon", icon ? Value(icon) : Value());
    if (!(Owns(*item) && Ask(&Inv::Game::IsMastered, false, item->id.c_str())))
        o.SetMember("itemSessionYieldCoins", Value(item->coinvalue));
    o.SetMember("itemSessionYieldExp", Value(item->xpcap));
    if (timer.id != -1 || (Owns(*item) && IsBroken(*item))) {
        SetRepairDetails(o, *item, timer);
    } else {
        for (int32_t j = 1; j <= static_cast<int32_t>(item->prices.size()); ++j) {
            const Price* price = item->FindEntryByIndex(j);
            if (price && IsEntryShown(*item, *price))
                SetPriceSlot(o, *item, category, *price);
        }
    }
    Broadcast1(kEventDetailsShown, item->id.c_str());
    return o;
}

Value SubScreenInventory::GetCustomiseItemData(platform::flashui::Movie* movie, int32_t k, int32_t n)
{
    Value o = NewObject(movie);
    const Item* item = GetVisibleItem(k, n);
    if (o.IsUndefined() || !item)
        return o;
    g_shownItemId = TavStringT(item->id.c_str());
    const Price* first = item->FindEntryByIndex(1);
    const int32_t unlockLevel = first ? first->unlockLevel : 0;
    const bool locked = Level() < unlockLevel;
    if (locked && item->type == "customisation_outfit") {
        o.SetMember("itemName", Value(item->name));
        o.SetMember("itemUnlockLevel", Value("TXT_QUESTIONMARK"));
        if (const char* icon = IconFor(item->id + "_preview"))
            o.SetMember("itemIcon", Value(icon));
        o.SetMember("itemDescription", Value(item->description));
        return o;
    }
    TavStringT lockText;
    lockText.Printf(TavTranslator::Translate(TavStringT("TXT_UNLOCKS_AT")).CStr(), unlockLevel);
    Value currency;
    Value amount;
    if (first && first->HasSoft()) {
        amount = Value(first->soft);
        currency = Value("coins");
    } else if (first && first->HasHard()) {
        currency = Value("gems");
        if (IsSaleActive(*item)) {
            amount = Value(first->ReducedHard());
            o.SetMember("itemPriceDiscount1", Value(DiscountPercent(first->hard, first->ReducedHard())));
        } else {
            amount = Value(first->hard);
        }
    }
    if (!item->iapId.empty()) {
        const std::string text = Ask(&Inv::Game::StorePriceText, std::string(), item->iapId.c_str());
        if (!text.empty()) {
            amount = Value(text);
            currency = Value("IAP");
            o.SetMember("itemBonusTitle", Value("TXT_BONUS"));
            o.SetMember("itemBonusAmount", Value(0.0));
            o.SetMember("itemSessionYieldExp", Value(0.0));
        }
    }
    o.SetMember("itemName", Value(item->name));
    o.SetMember("itemCurrency1", currency);
    o.SetMember("itemPrice1", amount);
    o.SetMember("itemLocked1", Value(locked));
    o.SetMember("itemLockText1", Value(lockText.CStr()));
    return o;
}

bool SubScreenInventory::CustomisationAllowed(int32_t k)
{
    const Category* category = GetCategoryAt(k);
    if (category && category->id == "Outfits")
        return true;
    const Uniform worn = Ask(&Inv::Game::WornUniform, Uniform{});
    return Ask(&Inv::Game::OutfitCustomisable, false, worn.outfit);
}

int32_t SubScreenInventory::FindPriceEntryForSlot(const Item& item, int32_t slot)
{
    if (item.prices.empty())
        return -1;
    const int32_t count = static_cast<int32_t>(item.prices.size());
    auto position = [&](const Price* p) { return static_cast<int32_t>(p - item.prices.data()); };
    if (slot == 1) {
        const Price* first = item.FindEntryByIndex(1);
        const bool anyShown =
            std::any_of(item.prices.begin(), item.prices.end(), [&](const Price& p) { return IsEntryShown(item, p); });
        return first && anyShown ? position(first) : -1;
    }
    int32_t seen = 0;
    int32_t answer = -1;
    for (int32_t j = 1; j <= count; ++j) {
        const Price* price = item.FindEntryByIndex(j);
        if (!price || !IsEntryShown(item, *price))
            continue;
        if (seen < slot)
            ++seen;
        if (seen == slot)
            answer = position(price);
    }
    return answer;
}

void SubScreenInventory::Purchase(const Item& item, int32_t slot)
{
    if (!item.iapId.empty()) {
        Tell(&Inv::Game::StorePurchase, item.iapId.c_str());
        return;
    }
    const int32_t entry = FindPriceEntryForSlot(item, slot);
    if (entry < 0)
        return;
    const Price& price = item.prices[static_cast<size_t>(entry)];
    int32_t currency = 0;
    int32_t paid = 0;
    if (price.HasSoft()) {
        if (Ask(&Inv::Game::Coins, 0) < price.soft) {
            ScreenPopup::ShowNoCoinsPopup();
            return;
        }
        if (price.soft > 0) {
            Tell(&Inv::Game::SpendCoins, price.soft);
            PlayAudio("QMPURCHASE");
        }
        currency = 2;
        paid = price.soft;
    } else if (price.HasHard()) {
        const Category* category = LoadedCatalogue().FindCategoryOfItem(item);
        paid = IsDiscounted(item, category) ? price.ReducedHard() : price.hard;
        if (Ask(&Inv::Game::Gems, 0) < paid) {
            ShowNotEnoughGems();
            return;
        }
        Tell(&Inv::Game::SpendGems, paid);
        PlayAudio("QMPURCHASE");
        currency = 1;
    } else {
        return;
    }
    const bool cart = Ask(&Inv::Game::IsCartUpgrade, false, item.id.c_str());
    if (cart) {
        Tell(&Inv::Game::IncrementCartLevel, Ask(&Inv::Game::CartUpgradeType, 0, item.id.c_str()));
    } else {
        Tell(&Inv::Game::AddItem, item.id.c_str(), price.quantity);
        ScreenCustomisation::StoreUniform();
    }
    GameEventString id(item.id.c_str());
    GameEventInt one(1);
    GameEventInt kind(currency);
    GameEventInt amount(paid);
    GameEvents::Broadcast4(kEventPurchased, &id, &one, &kind, &amount);
    CreateItems(LoadedCatalogue().GetIndexInGroup(LoadedCatalogue().FindCategoryOfItem(item), g_customising));
    if (cart) {
        CloseAll();
        if (!ShowHowTo(item.id.c_str(), false, OnCartUpgradeHowToClosed))
            Tell(&Inv::Game::FocusOnItem, item.id.c_str());
    } else {
        UseItem(item, false);
    }
}

void SubScreenInventory::ItemPurchaseAttempt(int32_t k, int32_t n, int32_t slot)
{
    const Item* item = GetVisibleItem(k, n);
    if (!item || Owns(*item))
        return;
    // The slot's own entry: slot 1 is the index-1 entry, slot 2 the last
    // shown entry after it.
    const int32_t entry = FindPriceEntryForSlot(*item, slot);
    if (entry < 0)
        return;
    const int32_t unlockLevel = item->prices[static_cast<size_t>(entry)].unlockLevel;
    const int32_t level = Level();
    if (level >= unlockLevel)
        return;
    Tell(&Inv::Game::ForceXpRefresh);
    const Price* soft = nullptr;
    const Price* hard = nullptr;
    for (const Price& price : item->prices) {
        if (!soft && price.HasSoft())
            soft = &price;
        if (!hard && price.HasHard())
            hard = &price;
    }
    const int32_t coins = Ask(&Inv::Game::Coins, 0);
    const int32_t gems = Ask(&Inv::Game::Gems, 0);
    const int32_t xpRequired = Ask(&Inv::Game::XpThreshold, 0, level);
    int32_t xpShort = xpRequired - Ask(&Inv::Game::XpInLevel, 0);
    for (int32_t l = level + 1; l <= unlockLevel - 1; ++l)
        xpShort += Ask(&Inv::Game::XpThreshold, 0, l);
    MetricsParameters parameters;
    parameters.emplace_back("type", soft && coins >= soft->soft ? "coins" : "xp");
    parameters.emplace_back("xpShort", std::to_string(xpShort));
    if (soft)
        parameters.emplace_back("sftShort", std::to_string(soft->soft - coins >= 1 ? soft->soft - coins : -1));
    if (hard)
        parameters.emplace_back("hrdShort", std::to_string(hard->hard - gems >= 1 ? hard->hard - gems : -1));
    parameters.emplace_back("xpReq", std::to_string(xpRequired));
    if (soft)
        parameters.emplace_back("sftReq", std::to_string(soft->soft));
    if (hard)
        parameters.emplace_back("hrdReq", std::to_string(hard->hard));
    const Category* category = LoadedCatalogue().FindCategoryOfItem(*item);
    Tell(&Inv::Game::LogEvent, "attemptPurchaseAtGate", item->id.c_str(),
         category ? category->id.c_str() : "undefinedMetricsCategory", parameters);
}

void SubScreenInventory::PopupClose()
{
    if (g_customising)
        ScreenCustomisation::RestoreUniform();
    Broadcast1(kEventDetailsClosed, g_shownItemId.CStr());
    g_shownItemId = TavStringT();
}

void SubScreenInventory::InventoryClose()
{
    GameEvents::Broadcast(kEventInventoryClosed, nullptr, 0);
    g_shownItemId = TavStringT();
    g_offer = kOfferNone;
}

void SubScreenInventory::OnGetMoreCurrency(int32_t button)
{
    if (button != 1)
        return;
    const char* current = Ask(&Inv::Game::CurrentFlowEventName, static_cast<const char*>(nullptr));
    if (current && std::strcmp(current, "popup_getmoregems") == 0)
        Tell(&Inv::Game::PushGoToCoinShop);
    else
        Tell(&Inv::Game::LoadScreen, "scr_coinshop");
}

int32_t SubScreenInventory::GetAvailableCount(const Item& item)
{
    const int32_t owned = Ask(&Inv::Game::ItemCount, 0, item.id.c_str());
    ObjectSpecFacts spec;
    if (!Ask(&Inv::Game::ObjectSpec, false, item.id.c_str(), &spec))
        return std::max(owned, 0);
    if ((item.type == "placement" && !spec.repairable) || item.type == "balloon")
        return std::max(owned, 0);
    return std::max(owned - Ask(&Inv::Game::CountBySpecName, 0, spec.name.c_str()), 0);
}

void SubScreenInventory::UseItem(const Item& item, bool force)
{
    if (!force && !item.iceRinkCompatible && Ask(&Inv::Game::CountByFactoryType, 0, "IceRink") > 0) {
        ObjectSpecFacts spec;
        if (Ask(&Inv::Game::ObjectSpec, false, item.id.c_str(), &spec) && spec.factoryType == "IceRink")
            CloseAll();
        else
            OpenCleanupConfirmation(item.id.c_str(), true);
        return;
    }
    if (Ask(&Inv::Game::ActiveMinigameType, 0) == kMinigameDeflect)
        Tell(&Inv::Game::StartMinigame, kMinigameNone);
    if (item.type == "placement") {
        UsePlacement(item);
    } else if (item.type == "consumable") {
        if (GetAvailableCount(item) < 1 || Ask(&Inv::Game::ConsumableEffect, -1, item.id.c_str()) == -1)
            return;
        Tell(&Inv::Game::ApplyConsumable, item.id.c_str());
        PlayAudio("POTIONOPEN");
        Broadcast1(kEventConsumableUsed, item.id.c_str());
        Tell(&Inv::Game::RemoveItem, item.id.c_str(), 1);
        CloseAll();
    } else if (item.type == "balloon") {
        if (GetAvailableCount(item) < 1)
            return;
        Tell(&Inv::Game::SetInteractiveMode, 1);
        static const char* const kNames[] = {"balloon_red", "balloon_blue", "balloon_pink", "balloon_green",
                                             "balloon_multi"};
        for (int32_t i = 0; i < 5; ++i)
            if (item.id == kNames[i])
                Tell(&Inv::Game::SetBalloonType, i);
        InteractiveOpen();
        ShowHowTo(item.id.c_str(), false);
    } else if (item.type == "balldeflection") {
        if (GetAvailableCount(item) < 1)
            return;
        EndInteractiveMode();
        ObjectSpecFacts spec;
        Ask(&Inv::Game::ObjectSpec, false, item.id.c_str(), &spec);
        Tell(&Inv::Game::SelectDeflectBall, spec.name.c_str());
        CloseAll();
        Tell(&Inv::Game::StartMinigame, kMinigameDeflect);
        Broadcast1(kEventDeflectStarted, spec.shopItemId.empty() ? item.id.c_str() : spec.shopItemId.c_str());
        if (ShowHowTo(item.id.c_str(), false))
            g_howToSoundArmed = true;
    } else if (IsUniformType(item.type)) {
        UseUniform(item);
    }
}

void SubScreenInventory::StartPlaceMode()
{
    SelectedObject selected;
    if (!Ask(&Inv::Game::SelectedObject, false, &selected)) {
        const Value args[] = {Value(true)};
        Invoke("PlacementAction", args);
        return;
    }
    Invoke(Ask(&Inv::Game::CanPlaceSelected, false) ? "PlaceItemEnable" : "PlaceItemDisable");
    Invoke(Ask(&Inv::Game::CanRotateSelected, false) ? "PlaceItemRotationEnable" : "PlaceItemRotationDisable");
}

void SubScreenInventory::ItemPlacement(bool confirm)
{
    SelectedObject selected;
    if (!Ask(&Inv::Game::SelectedObject, false, &selected))
        return;
    const Item* item = LoadedCatalogue().FindItem(selected.specItemId.c_str());
    ObjectSpecFacts spec;
    const bool hasSpec = Ask(&Inv::Game::ObjectSpec, false, selected.specItemId.c_str(), &spec);
    if (confirm) {
        Tell(&Inv::Game::FinishPlacement);
        CreateHoopBallFor(selected);
        if (Ask(&Inv::Game::CheckObjectCap, 0) == 0 && !selected.fromWorld && item && hasSpec && !spec.repairable &&
            !spec.infinite)
            UseItem(*item, false);
        ShowHowTo(selected.specItemId.c_str(), false);
        return;
    }
    if (item && hasSpec && !spec.repairable && selected.damage == 0.0f && !spec.infinite)
        Tell(&Inv::Game::AddItem, item->id.c_str(), 1);
    Tell(&Inv::Game::CancelPlacement);
}

bool SubScreenInventory::CreateHoopBall()
{
    SelectedObject selected;
    return Ask(&Inv::Game::SelectedObject, false, &selected) && CreateHoopBallFor(selected);
}

bool SubScreenInventory::CreateHoopBallFor(const SelectedObject& placed)
{
    if (!placed.hoopBall || Ask(&Inv::Game::CountBySpecName, 0, "ST_Basketball") > 0)
        return false;
    Tell(&Inv::Game::CreateHoopBasketball);
    return true;
}

bool SubScreenInventory::ShowObjectCapPopup()
{
    if (Ask(&Inv::Game::SeenObjectCapPopup, false))
        return false;
    Popup popup;
    popup.name = "popup_object_capping_full";
    popup.priority = 1;
    popup.title = "TXT_WORLD_ITEM_CAP_TITLE";
    popup.body = "TXT_WORLD_ITEM_CAP";
    popup.button = "TXT_OK";
    QueuePopup(popup);
    Tell(&Inv::Game::SetSeenObjectCapPopup);
    return true;
}

int32_t SubScreenInventory::GetRepairGemCost(const Item& item, int32_t seconds)
{
    const Category* trampolines = LoadedCatalogue().FindCategory("Trampolines");
    if (trampolines && !trampolines->items.empty() && trampolines->items.front() == &item)
        return 0;
    if (Ask(&Inv::Game::UnlockState, -1, "GameFeatures", "StopFreeQuestRepairs") == 0) {
        if (const char* free = Ask(&Inv::Game::FreeRepairItemId, static_cast<const char*>(nullptr))) {
            ObjectSpecFacts spec;
            const bool hasSpec = Ask(&Inv::Game::ObjectSpec, false, item.id.c_str(), &spec);
            if (item.id == free || (hasSpec && spec.factoryType == free))
                return 0;
        }
    }
    return std::max(Ask(&Inv::Game::GemCostForWait, 1, seconds), 1);
}

void SubScreenInventory::FixNow(int32_t k, int32_t n, int32_t slot)
{
    if (g_offer == kOfferTweet && slot == 1) {
        // Without an invite left the tweet cannot pay for the repair.
        if (Ask(&Inv::Game::RemainingTwitterInvites, 0) < 1)
            return;
        g_pendingCategory = k;
        g_pendingItem = n;
        Tell(&Inv::Game::PostTwitterInvite);
        return;
    }
    if (g_offer == kOfferVideo && slot == 1) {
        if (!Ask(&Inv::Game::RepairVideoAvailable, false))
            return;
        g_pendingCategory = k;
        g_pendingItem = n;
        Tell(&Inv::Game::ShowRepairVideo);
        return;
    }
    CompleteInstantRepair(k, n, kRepairByGems);
}

void SubScreenInventory::CompleteInstantRepair(int32_t k, int32_t n, int32_t method)
{
    const Item* item = GetVisibleItem(k, n);
    const RepairTimer timer = item ? FindRepairTimer(*item) : RepairTimer{};
    if (!item || (timer.id == -1 && !IsBroken(*item))) {
        g_pendingCategory = -1;
        g_pendingItem = -1;
        return;
    }
    const int32_t seconds = RepairSecondsOf(*item, timer);
    if (method == kRepairByGems) {
        const int32_t cost = GetRepairGemCost(*item, seconds);
        if (Ask(&Inv::Game::Gems, 0) < cost) {
            ShowNotEnoughGems();
            return;
        }
        Tell(&Inv::Game::SpendGems, cost);
        PlayAudio("QMPURCHASE");
    }
    // The repair's analytics event goes out as the repair completes.
    g_repairMode = method;
    g_repairGemsPaid = method == kRepairByGems ? GetRepairGemCost(*item, seconds) : 0;
    const std::string id = item->id;
    if (timer.id == -1) {
        Tell(&Inv::Game::CompleteRepair, id.c_str(), 0);
    } else {
        Tell(&Inv::Game::CompleteRepair, id.c_str(), timer.secondsLeft);
        UpdateItemForTimer(timer.id);
        Tell(&Inv::Game::DestroyTimer, timer.id);
    }
    UseItem(*item, false);
    GameEventString idValue(id.c_str());
    GameEventInt secondsValue(seconds);
    GameEvents::Broadcast2(kEventRepairedNow, &idValue, &secondsValue);
    if (method == kRepairByVideo) {
        Popup popup;
        popup.name = "popup_video_thanks";
        popup.priority = 2;
        popup.title = "TXT_THANKS_VIDEO_TITLE";
        popup.body = "TXT_THANKS_VIDEO_BODY";
        popup.button = "TXT_OK";
        QueuePopup(popup);
    }
}

int32_t SubScreenInventory::TakeRepairMode()
{
    return std::exchange(g_repairMode, 0);
}

int32_t SubScreenInventory::TakeRepairGemsPaid()
{
    return std::exchange(g_repairGemsPaid, 0);
}

void SubScreenInventory::OnTwitterInviteSent()
{
    Tell(&Inv::Game::RecordTwitterInvite);
    if (g_pendingCategory == -1 && g_pendingItem == -1)
        return;
    CompleteInstantRepair(g_pendingCategory, g_pendingItem, kRepairByTweet);
    // A completed repair is no longer waiting for anything.
    g_pendingCategory = -1;
    g_pendingItem = -1;
}

void SubScreenInventory::OnRepairVideoWatched()
{
    Tell(&Inv::Game::RecordRepairVideo);
    if (g_pendingCategory == -1 && g_pendingItem == -1)
        return;
    CompleteInstantRepair(g_pendingCategory, g_pendingItem, kRepairByVideo);
    g_pendingCategory = -1;
    g_pendingItem = -1;
}

void SubScreenInventory::CleanItems()
{
    Tell(&Inv::Game::LogCleanUp, 1);
    if (Ask(&Inv::Game::RemoveAllPlacedObjects, 0) > 0) {
        PlayAudio("WORLDCLEAR");
        CloseAll();
    }
}

void SubScreenInventory::CleanupConfirmed(const char* itemId)
{
    ObjectSpecFacts spec;
    const bool hasSpec = Ask(&Inv::Game::ObjectSpec, false, itemId, &spec);
    const Item* item = LoadedCatalogue().FindItem(itemId);
    if (hasSpec && spec.factoryType == "IceRink") {
        Tell(&Inv::Game::CollectAll);
        if (Ask(&Inv::Game::RemoveAllPlacedObjects, 0) > 0) {
            PlayAudio("WORLDCLEAR");
            CloseAll();
        }
    }
    if (!item)
        return;
    if (Ask(&Inv::Game::CountByFactoryType, 0, "IceRink") > 0) {
        Tell(&Inv::Game::AbortActiveMinigame);
        Tell(&Inv::Game::SetRandomDelayForFactoryType, "IceRink");
    }
    UseItem(*item, true);
}

SubScreenInventory::InstantRepairOffer SubScreenInventory::GetInstantRepairOffer()
{
    return g_offer;
}

const std::vector<SubScreenInventory::RepairDisplayEntry>& SubScreenInventory::GetRepairDisplayList()
{
    return g_repairDisplay;
}

const TavStringT& SubScreenInventory::GetShownItemId()
{
    return g_shownItemId;
}

const TavStringT& SubScreenInventory::GetLastAppliedType()
{
    return g_lastAppliedType;
}

int32_t SubScreenInventory::GetLastAppliedOutfit()
{
    return g_lastAppliedOutfit;
}

const SubScreenInventory::PendingCustomisation& SubScreenInventory::GetPendingCustomisation()
{
    return g_pendingCustomisation;
}

void SubScreenInventory::ClearPendingCustomisation()
{
    g_pendingCustomisation = PendingCustomisation();
}

void SubScreenInventory::Highlight()
{
    Invoke("InventoryHighlight");
}

void SubScreenInventory::ShowMe()
{
    Invoke("ShowMe");
}

void SubScreenInventory::HideMe()
{
    Invoke("HideMe");
}

void SubScreenInventory::UpdateTutorialData()
{
    Invoke("UpdateTutorialData");
}

void SubScreenInventory::CreateItems(int32_t category)
{
    const Value args[] = {Value(static_cast<double>(category))};
    Invoke("CreateItems", args);
}

void SubScreenInventory::CloseAll()
{
    if (HasMovies())
        Invoke("InventoryAllClose");
}

void SubScreenInventory::SpecialPurchaseCancelled()
{
    if (HasMovies())
        Invoke("SpecialPurchaseCancelled");
}

void SubScreenInventory::UpdatePurchaseData(int64_t secondsLeft)
{
    if (g_shownItemId.IsEmpty())
        return;
    const Item* item = LoadedCatalogue().FindItem(g_shownItemId.CStr());
    if (!item)
        return;
    const Category* category = LoadedCatalogue().FindCategoryOfItem(*item);
    const bool sale = IsSaleActive(*item);
    const bool shown = sale || (category && Ask(&Inv::Game::GemCrumb, false, category->id.c_str(), item->id.c_str()));
    if (!shown || !HasMovies())
        return;
    Value o = NewObject(KitMovie());
    if (o.IsUndefined())
        return;
    const int64_t time = sale ? item->saleUntil - Ask(&Inv::Game::CurrentTime, int64_t{0}) : secondsLeft;
    for (const Price& price : item->prices) {
        if (!IsEntryShown(*item, price) || price.HasSoft() || !price.HasHard())
            continue;
        const int32_t slot = price.index == 1 ? 1 : 2;
        if (secondsLeft == 0)
            o.SetMember(SlotMember("itemPrice", slot), Value(price.hard));
        o.SetMember(SlotMember("itemPriceTime", slot), Value(static_cast<double>(time)));
    }
    const Value args[] = {o};
    Invoke("UpdatePurchaseData", args);
}

void SubScreenInventory::PlaceItemEnable()
{
    Invoke("PlaceItemEnable");
}

void SubScreenInventory::PlaceItemDisable()
{
    Invoke("PlaceItemDisable");
}

void SubScreenInventory::PlacementAction()
{
    const Value args[] = {Value(true)};
    Invoke("PlacementAction", args);
}

void SubScreenInventory::PlaceUpdate(int32_t x, int32_t y)
{
    const Value args[] = {Value(static_cast<double>(x)), Value(static_cast<double>(y))};
    Invoke("InventoryPlaceUpdate", args);
}

void SubScreenInventory::InteractiveOpen()
{
    Invoke("InventoryInteractiveOpen");
}

void SubScreenInventory::EndInteractiveMode()
{
    Invoke("EndInteractiveModeFn");
}

void SubScreenInventory::PlaceTimerShow(float duration, float x, float y)
{
    if (!HasMovies())
        return;
    Value o = NewObject(KitMovie());
    if (o.IsUndefined())
        return;
    o.SetMember("timerDuration", Value(static_cast<double>(duration)));
    o.SetMember("posX", Value(static_cast<double>(x)));
    o.SetMember("posY", Value(static_cast<double>(y)));
    const Value args[] = {o};
    Invoke("InventoryPlaceTimerShow", args);
}

void SubScreenInventory::PlaceTimerHide()
{
    if (HasMovies())
        Invoke("InventoryPlaceTimerHide");
}

void SubScreenInventory::OpenPlaceMode(void* object)
{
    if (object)
        Tell(&Inv::Game::StartPlacement, object);
    if (!HasMovies())
        return;
    Value o = NewObject(KitMovie());
    if (o.IsUndefined())
        return;
    SelectedObject selected;
    const bool hasSelected = Ask(&Inv::Game::SelectedObject, false, &selected);
    const Item* item = hasSelected ? LoadedCatalogue().FindItem(selected.specItemId.c_str()) : nullptr;
    if (!item) {
        o.SetMember("isConsumable", Value(true));
        o.SetMember("hasInstructions", Value(false));
    } else {
        ObjectSpecFacts spec;
        Ask(&Inv::Game::ObjectSpec, false, item->id.c_str(), &spec);
        o.SetMember("hasInstructions", Value(!item->instructionId.empty()));
        SetYields(o, *item);
        o.SetMember("isConsumable", Value(selected.damage != 0.0f && !spec.repairable));
    }
    o.SetMember("noButtons", Value(false));
    const Value args[] = {o};
    Invoke("InventoryPlaceOpen", args);
}

void SubScreenInventory::OpenPlaceModeForItem(const char* itemId)
{
    if (!itemId || !*itemId || !HasMovies())
        return;
    const Item* item = LoadedCatalogue().FindItem(itemId);
    ObjectSpecFacts spec;
    if (!item || !Ask(&Inv::Game::ObjectSpec, false, itemId, &spec))
        return;
    Value o = NewObject(KitMovie());
    if (o.IsUndefined())
        return;
    SetYields(o, *item);
    o.SetMember("hasInstructions", Value(!item->instructionId.empty()));
    o.SetMember("noButtons", Value(true));
    const Value args[] = {o};
    Invoke("InventoryPlaceOpen", args);
    const int32_t width = TavDevice::GetScreenWidth();
    const int32_t height = TavDevice::GetScreenHeight();
    PlaceUpdate(static_cast<int32_t>(static_cast<float>(width) * 0.5f),
                static_cast<int32_t>(static_cast<float>(height) * 0.85f));
}

void SubScreenInventory::OpenCleanupConfirmation(const char* itemId, bool replace)
{
    if (!HasMovies())
        return;
    Value o = NewObject(KitMovie());
    if (o.IsUndefined())
        return;
    o.SetMember("cShopID", Value(itemId ? itemId : ""));
    o.SetMember("cTitle", Value(replace ? "TXT_CLEANUP_REPLACE" : "TXT_CLEANUP_CLEARENVIRONMENT"));
    const Value args[] = {o};
    Invoke("OpenCleanupConfirmation", args);
}

void SubScreenInventory::UpdateItemForTimer(int32_t timerId)
{
    auto found = std::find_if(g_repairDisplay.begin(), g_repairDisplay.end(),
                              [&](const RepairDisplayEntry& e) { return e.timerId == timerId; });
    if (found == g_repairDisplay.end())
        return;
    const RepairDisplayEntry entry = *found;
    g_repairDisplay.erase(std::remove_if(g_repairDisplay.begin(), g_repairDisplay.end(),
                                         [&](const RepairDisplayEntry& e) { return e.timerId == timerId; }),
                          g_repairDisplay.end());
    UpdateSingleItem(entry.category, entry.item, false);
}

void SubScreenInventory::UpdateSingleItem(int32_t category, int32_t item, bool flag)
{
    const Value args[] = {Value(static_cast<double>(category)), Value(static_cast<double>(item)), Value(flag)};
    Invoke("UpdateSingleItem", args);
}

void SubScreenInventory::RefreshCurrentCategory()
{
    Invoke("RefreshCurrentCategory");
}

void SubScreenInventory::ShowRepairNotification()
{
    Invoke("ShowRepairNotification");
}

void SubScreenInventory::CloseLargePopup(const char* itemId)
{
    if (g_shownItemId.IsEmpty() || !itemId || std::strcmp(g_shownItemId.CStr(), itemId) != 0 || !g_engineMovie)
        return;
    Invoke("CloseLargePopup");
}

void SubScreenInventory::OnMovieLoaded(TavFlashManagerEvent& event)
{
    g_engineMovie = event.movie;
    g_movie.Set(TakeClip(event));
    static const char* const kNames[] = {
        "GetTutorialData",    "GetHighlightData",   "GetCategories",         "CategoryRestricted",
        "PurchaseCategory",   "StartPlaceMode",     "ItemPlacement",         "ItemRotate",
        "ShowInstructions",   "GetItems",           "GetData",               "BuyItem",
        "PurchaseConfirmCancel", "ItemPurchaseAttempt", "GetItemUpdate",     "InventoryItemAction",
        "PopupClose",         "PurchasePopupOpen",  "InventoryClose",        "InventoryMinimised",
        "CleanItems",         "CleanupConfirm",     "CleanItemsCancel",      "EndInteractiveMode",
        "GetInteractiveIcon", "InventoryItemFixStart", "FixNow",             "PauseFix",
        "BuyWorkbenchSlot",   "GetNewWorkbenchData", "BuyRepairSlot",        "GetRepairData",
        "GetCustomiseItemData", "ExitCustomisation", "CustomisationAllowed", "GetCustomisationLockedData",
        "InflateBallonStart", "InflateBallonStop",  "CleanupCancelled",      "CleanupConfirmed"};
    static const TavScaleformCallback kCallbacks[] = {
        OnGetTutorialData,    OnGetHighlightData,   OnGetCategories,         OnCategoryRestricted,
        OnPurchaseCategory,   OnStartPlaceMode,     OnItemPlacement,         OnItemRotate,
        OnShowInstructions,   OnGetItems,           OnGetData,               OnBuyItem,
        OnPurchaseConfirmCancel, OnItemPurchaseAttempt, OnGetItemUpdate,     OnInventoryItemAction,
        OnPopupClose,         OnPurchasePopupOpen,  OnInventoryClose,        OnInventoryMinimised,
        OnCleanItems,         OnCleanupConfirm,     OnNothing,               OnEndInteractiveMode,
        OnGetInteractiveIcon, OnInventoryItemFixStart, OnFixNow,             OnNothing,
        OnNothing,            OnNothing,            OnNothing,               OnNothing,
        OnGetCustomiseItemData, OnExitCustomisation, OnCustomisationAllowed, OnGetCustomisationLockedData,
        OnInflateBallonStart, OnInflateBallonStop,  OnNothing,               OnCleanupConfirmed};
    static_assert(std::size(kNames) == 40 && std::size(kCallbacks) == 40);
    screenkit::RegisterOnCodeObj(event, kNames, kCallbacks);
}

void SubScreenInventory::OnShow()
{
    g_lastEntitySetTime = 0;
    Invoke("InventoryHighlight");
}

void SubScreenInventory::OnHide()
{
    g_engineMovie = nullptr;
    g_movie.Release();
    g_repairDisplay.clear();
    g_shownItemId = TavStringT();
    g_offer = kOfferNone;
}
