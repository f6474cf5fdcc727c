/*
 * Runs the inventory and shop movie. The movie asks through the callbacks bound in OnMovieLoaded,
 * and the answers are objects built from the catalogue model, the controllers in g_parts and the
 * game behind g_screenGame; the static methods go the other way and invoke functions of the movie.
 * State lives at file level and not in the instance, so model and controllers can be used without
 * a loaded movie. The movie names categories and items by position (category k, visible item n),
 * which the model looks up anew for each request. Without a game from SetGame, questions get their
 * fallbacks.
 */
#include "SubScreenInventory.h"

#include "GameEvents.h"
#include "IconForFlash.h"
#include "MinigameType.h"
#include "InventoryView.h"
#include "ScreenCustomisation.h"
#include "ScreenGeneratorCollect.h"
#include "UICanvas.h"

#include "internal/InventoryAsk.h"
#include "internal/ScreenKit.h"

#include "TavDevice.h"
#include "TavScaleform.h"
#include "TavStringHashMap.h"
#include "TavTranslator.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

namespace {

using screenkit::Value;
using InventoryCatalogue::Catalogue;
using InventoryCatalogue::Category;
using InventoryCatalogue::Item;
using InventoryCatalogue::Price;
using Inv = SubScreenInventory;
using inventory::Ask;
using inventory::Tell;

constexpr const char* kMoviePath = "Media/UI/Canvas/common/inventory.swf";

// The controllers reach the screen through this.
class ScreenView final : public InventoryView {
public:
    void CloseAll() override { Inv::CloseAll(); }
    void OpenCleanupConfirmation(const char* itemId, bool replace) override
    {
        Inv::OpenCleanupConfirmation(itemId, replace);
    }
    void CreateItems(int32_t category) override { Inv::CreateItems(category); }
    void UpdateItemForTimer(int32_t timerId) override { Inv::UpdateItemForTimer(timerId); }
    void InteractiveOpen() override { Inv::InteractiveOpen(); }
    bool ShowHowTo(const char* itemId, bool force) override { return Inv::ShowHowTo(itemId, force); }
    // Defined further down, because it hands over g_cartUpgradeHowToAnswer, whose class in turn
    // needs g_parts.
    bool ShowCartUpgradeHowTo(const char* itemId) override;
    void Use(const Item& item, bool force) override { Inv::UseItem(item, force); }
};

// The catalogue model and the controllers, each asking its own part of the
// game and reaching the screen through its view.
struct Parts {
    // The view and the model stay ahead of the controllers: members are constructed in the order
    // they are declared, and the controllers are given references to these two.
    ScreenView view;
    InventoryCatalogueModel model;
    InventoryBuying buying{model, view};
    InventoryPlacing placing{model, view};
    InventoryClearing clearing{model, view};
    InventoryDressing dressing{model};
    InventoryRepairing repairing{model, view};
    InventoryInflating inflating{model, view};
};
Parts g_parts;
// A short name for the model inside g_parts, not a second model. It must stay below g_parts, so
// that it is bound after the object it refers to.
InventoryCatalogueModel& g_model = g_parts.model;

// The game the inventory asks, and the screen's own part of it; null: none
// (every question answers nothing).
SubScreenInventory::Game* g_game = nullptr;
// Points to the same object as g_game. SetGame changes the two together, and AskScreen and
// TellScreen go through this one.
SubScreenInventory::ScreenGame* g_screenGame = nullptr;

// Class-wide state of the screen.
SubScreenMovieObject g_movie;
// Set by OnMovieLoaded and nulled by OnHide. KitMovie gets from it the movie that new objects are
// made in, while g_movie is the clip that functions are invoked on.
TavScaleformMovie* g_engineMovie = nullptr;
// Tells which list position shows which running repair. SetBrokenMembers adds entries while cards
// are built, and UpdateItemForTimer uses them to find the card to refresh. The positions fit just
// the list last handed out, so asking for categories or items empties it first.
std::vector<SubScreenInventory::RepairDisplayEntry> g_repairDisplay;
// Set by UseDeflectBall when a how-to opened over the started minigame, and cleared by
// DefaultHowToAnswer, which then plays the start sound.
bool g_howToSoundArmed = false;

// Takes the call's arguments as types of their own (P), so a plain literal can be passed where the
// method wants something it converts to. R is deduced from the method and from the fallback, and
// the two must agree exactly; that is why a null text fallback has to be cast to const char*.
template <typename R, typename... A, typename... P>
R AskScreen(R (Inv::ScreenGame::*fn)(A...) const, R fallback, P&&... args)
{
    return Ask(static_cast<const Inv::ScreenGame*>(g_screenGame), fn, fallback, std::forward<P>(args)...);
}

template <typename... A, typename... P>
void TellScreen(void (Inv::ScreenGame::*fn)(A...), P&&... args)
{
    Tell(g_screenGame, fn, std::forward<P>(args)...);
}

// Null means the icon map has no such entry. Callers choose what the movie then gets: an empty
// string, an undefined value or no member at all.
const char* IconFor(const std::string& key)
{
    const TavStringT* icon = IconForFlash::GetIcon(key.c_str());
    return icon ? icon->CStr() : nullptr;
}

// The event value is a local and ends with this call, so a listener that needs the text later has
// to copy it.
void Broadcast1(int32_t id, const char* text)
{
    GameEventString value(text);
    GameEvents::Broadcast1(id, &value);
}

void PlayAudio(const char* name)
{
    TellScreen(&Inv::ScreenGame::PlayAudio, name);
}

// Any slot other than 1 ends in "2": ("itemPrice", 1) gives "itemPrice1" and ("itemPrice", 3)
// gives "itemPrice2".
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
    // One pass looks for two things: the first open price in the wanted currency, and the lowest
    // unlock level among the shown prices. With coins from level 5 and gems from level 3, a player
    // at level 4 gets the gem price, and a player at level 2 gets "Opens at level 3".
    const Price* shown = nullptr;
    int32_t opensAt = -1;
    for (const Price& price : item.prices) {
        if (!g_model.IsEntryShown(item, price) || !(price.HasSoft() || price.HasHard()))
            continue;
        if (opensAt < 0 || price.unlockLevel < opensAt)
            opensAt = price.unlockLevel;
        const bool open = price.unlockLevel <= g_model.Level();
        // Coins win: while a coin price is open, gem prices are passed over, even if they come
        // first in the list. This matches the currency that SetShopMembers marks as true.
        if (!shown && open && (softOpen ? price.HasSoft() : hardOpen && price.HasHard()))
            shown = &price;
    }
    // A discount applies to gem prices alone; a coin price is shown as it stands.
    if (shown)
        return PriceText(shown->HasSoft(), shown->HasSoft()                         ? shown->soft
                                           : g_model.IsDiscounted(item, category) ? shown->ReducedHard()
                                                                                  : shown->hard);
    // Still -1 when no shown price has a currency, so there is no level to name.
    if (opensAt < 0)
        return std::string();
    TavStringHashMap parameters;
    TavTranslator::SetParameter(parameters, "LEVEL", std::to_string(opensAt).c_str());
    return TavTranslator::TranslateWithParameters(TavStringT("TXT_OPENS_AT_LEVEL"), &parameters).CStr();
}

// Item object members.
void SetShopMembers(Value& o, const Item& item, const Category* category)
{
    // For each currency the loop finds out whether a shown price exists and whether one of them is
    // open at the player's level. The movie reads three states from the result: true for a
    // currency that can be paid now, false for one that exists but is locked, and no member where
    // there is nothing to say.
    bool softExists = false;
    bool softUnlocked = false;
    bool hardExists = false;
    bool hardUnlocked = false;
    bool anyFree = false;
    for (const Price& price : item.prices) {
        if (!g_model.IsEntryShown(item, price))
            continue;
        if (price.HasSoft()) {
            softExists = true;
            softUnlocked = softUnlocked || price.unlockLevel <= g_model.Level();
            anyFree = anyFree || price.soft == 0;
        } else if (price.HasHard()) {
            hardExists = true;
            hardUnlocked = hardUnlocked || price.unlockLevel <= g_model.Level();
            anyFree = anyFree || price.hard == 0;
        }
    }
    if (softExists || hardExists)
        o.SetMember("itemPriceText",
                    Value(CardPriceText(item, category, softExists && softUnlocked, hardExists && hardUnlocked)));
    // At most one currency is marked true, coins first. The other is then left out altogether,
    // even if it is open too.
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
    // Written when one of the shown prices is zero. The value compares the level with the item's
    // lowest unlock level, so a free item the player can't have yet gets false.
    if (anyFree)
        o.SetMember("itemFree", Value(g_model.Level() >= item.GetMinUnlockLevel()));
    if (!item.iapId.empty()) {
        // The store may have no price text for the product; the button then reads the translated
        // "TXT_BUYNOW" in its place.
        std::string text = g_model.StorePriceText(item.iapId.c_str());
        if (text.empty())
            text = TavTranslator::Translate(TavStringT("TXT_BUYNOW")).CStr();
        o.SetMember("itemPriceIAP", Value(text));
        // Below the lowest unlock level a store item gets itemFree as false even if none of its
        // prices is zero, where the member would otherwise be missing.
        if (g_model.Level() < item.GetMinUnlockLevel())
            o.SetMember("itemFree", Value(false));
    }
    o.SetMember("itemSpecial", Value(item.reduced || item.rare));
}

void SetPriceSlot(Value& o, const Item& item, const Category* category, const Price& price)
{
    // Price index 1 fills slot 1 and every other index fills slot 2. DetailsObject goes through
    // the indexes upwards, so if prices 2 and 3 are both shown, the members of 3 replace those of
    // 2.
    const int32_t slot = price.index == 1 ? 1 : 2;
    // These start undefined and are written in any case, so a price without a currency or a
    // discount has the member with an undefined value.
    Value currency;
    Value amount;
    Value discount;
    if (price.HasSoft()) {
        currency = Value("coins");
        amount = Value(price.soft);
    } else if (price.HasHard()) {
        currency = Value("gems");
        if (g_model.IsDiscounted(item, category)) {
            amount = Value(price.ReducedHard());
            discount = Value(InventoryCatalogueModel::DiscountPercent(price.hard, price.ReducedHard()));
        } else {
            amount = Value(price.hard);
        }
    }
    const bool locked = g_model.Level() < price.unlockLevel;
    // The translated text is itself the Printf format, so a translation of "TXT_LEVEL_NUMBER" may
    // hold one integer placeholder and no other. The explanation below takes its level as a named
    // parameter instead.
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

// Turns a number of the movie into an int32_t, cutting off the fraction: 2.9 becomes 2. A missing
// argument, one that is not a number and one out of range give the fallback. The usual -1 stands
// for no position, which ItemsArray and DetailsObject test for.
int32_t ArgInt(const Value* args, uint32_t count, uint32_t i, int32_t fallback = -1)
{
    if (!args || i >= count || !args[i].IsNumeric())
        return fallback;
    const double n = args[i].GetNumber();
    // Written as a negated "inside the range" so that NaN, for which both comparisons are false,
    // ends in the fallback too. Converting it or a number that is too large to int32_t would be
    // undefined behaviour.
    if (!(n > -2147483648.0 && n < 2147483648.0))
        return fallback;
    return static_cast<int32_t>(n);
}

// Reads the arguments many callbacks share: the category position first, the item's position among
// the visible ones second. Null means there is no such item now, and callers then do nothing or
// answer with an empty list.
const Item* VisibleArg(const Value* args, uint32_t count)
{
    return g_model.VisibleItem(ArgInt(args, count, 0), ArgInt(args, count, 1));
}

void SetBrokenMembers(Value& o, const Item& item, int32_t k, int32_t n)
{
    // An id of -1 means no repair is running: the card then shows as paused, with the time the
    // repair takes, instead of counting down the seconds left.
    const SubScreenInventory::RepairTimer timer = g_model.FindRepairTimer(item);
    if (timer.id != -1) {
        o.SetMember("itemFixPaused", Value(false));
        o.SetMember("itemFixTime", Value(timer.secondsLeft));
        // GetItemUpdate builds a single card again without emptying the list, so the timer may
        // already be in it.
        const bool listed = std::any_of(g_repairDisplay.begin(), g_repairDisplay.end(),
                                        [&](const auto& e) { return e.timerId == timer.id; });
        // The size + 1 in the reserve is needed for short lists: three halves of a capacity of 0
        // or 1 is no growth at all. From 4 the capacity goes to 6.
        if (!listed) {
            // Grows by half again, so a long list is copied rarely.
            if (g_repairDisplay.size() == g_repairDisplay.capacity())
                g_repairDisplay.reserve(std::max<size_t>(g_repairDisplay.size() + 1,
                                                         g_repairDisplay.capacity() * 3 / 2));
            g_repairDisplay.push_back({k, n, timer.id});
        }
    } else {
        o.SetMember("itemFixPaused", Value(true));
        o.SetMember("itemFixTime", Value(g_model.RepairSecondsOf(item, timer)));
    }
}

Value ColourArray(platform::flashui::Movie* movie, const float rgb[3])
{
    Value a = screenkit::NewArray(movie);
    // Channels are expected from 0 to 1 and are not clamped; the fraction is cut, so 0.5 becomes
    // 127 and 1.0 becomes 255.
    for (int i = 0; i < 3; ++i)
        a.PushBack(Value(static_cast<int32_t>(rgb[i] * 255.0f)));
    return a;
}

// Builds one card for both GetItems and GetItemUpdate, so a refreshed card has the same members as
// in the full list. k and n do not go into the object; they are passed on for g_repairDisplay,
// which has to find the card again when its timer reports.
void FillItemObject(platform::flashui::Movie* movie, Value& o, const Category* shopCategory, const Item& item,
                    int32_t k, int32_t n)
{
    o.SetMember("itemTitle", Value(item.name));
    if (item.HasMultipleQuantity())
        o.SetMember("itemOwned", Value(g_model.AvailableCount(item)));
    // A colour item is drawn from its two colours and gets no itemImage; other items get a
    // picture, or an empty path if the icon map has none.
    if (InventoryDressing::IsColourType(item.type)) {
        const SubScreenInventory::UniformColour colour = g_parts.dressing.ColourOf(item);
        o.SetMember("itemSelected", Value(g_parts.dressing.IsWorn(item)));
        o.SetMember("itemColour1", ColourArray(movie, colour.colour));
        o.SetMember("itemColour2", ColourArray(movie, colour.specular));
    } else {
        if (item.type == "customisation_outfit")
            o.SetMember("itemSelected", Value(g_parts.dressing.IsWorn(item)));
        const char* icon = IconFor(item.id);
        o.SetMember("itemImage", Value(icon ? icon : ""));
    }
    // The value for consumables, and also for a type that none of the tests below knows.
    const char* type = "consumable";
    if (item.type == "placement")
        type = "placement";
    else if (item.type == "balloon" || item.type == "balldeflection")
        type = "interactive";
    else if (InventoryDressing::IsColourType(item.type))
        type = "colour";
    else if (item.type == "customisation_outfit")
        type = "outfit";
    o.SetMember("itemType", Value(type));
    const char* status = "owned";
    const Price* first = item.prices.empty() ? nullptr : &item.prices.front();
    // An item sold in packs goes back to the shop when its count is used up, whatever Owns says:
    // if the first price gives 5 pieces and 0 are left, the card offers to buy again.
    if (!g_model.Owns(item) || (first && first->quantity > 1 && g_model.AvailableCount(item) == 0)) {
        status = "shop";
        SetShopMembers(o, item, shopCategory);
    } else if (!g_model.IsBroken(item)) {
        // The same count is taken twice: with false for the progress made, with true for the total
        // it is measured against.
        o.SetMember("itemMovesProgress", Value(g_model.CountUnlocksForItem(item.id.c_str(), false)));
        o.SetMember("itemMovesTotal", Value(g_model.CountUnlocksForItem(item.id.c_str(), true)));
    } else {
        status = "broken";
        SetBrokenMembers(o, item, k, n);
    }
    // Without a shop category the crumb questions are asked with an empty category id, not with
    // null.
    const char* categoryId = shopCategory ? shopCategory->id.c_str() : "";
    // A quest mark comes before a "new" mark. While there is a quest crumb anywhere, itemNew is
    // false on the cards without one, so that the quest item stands out alone.
    if (AskScreen(&Inv::ScreenGame::QuestItemCrumb, false, categoryId, item.id.c_str()))
        o.SetMember("itemQuest", Value(true));
    else
        o.SetMember("itemNew", Value(!AskScreen(&Inv::ScreenGame::AnyQuestCrumb, false) &&
                                     AskScreen(&Inv::ScreenGame::GemCrumb, false, categoryId, item.id.c_str())));
    o.SetMember("itemStatus", Value(status));
}

// The repair members of the details: the instant repair offered.
void SetRepairDetails(Value& o, const Item& item, const SubScreenInventory::RepairTimer& timer)
{
    // The offer is laid out in the same two slots as prices. A choice between two ways puts gems
    // in slot 2 and the way without gems, a video or an invitation, in slot 1; when gems are the
    // single way they take slot 1.
    const InventoryRepairing::Offer offer = g_parts.repairing.MakeOffer(item, timer);
    // Tested before the other gem case, because a repair that costs nothing also states that the
    // slot is not locked.
    if (offer.kind == InventoryRepairing::kOfferGems && offer.gemCost == 0) {
        o.SetMember("itemCurrency1", Value("gems"));
        o.SetMember("itemPrice1", Value(0));
        o.SetMember("itemLocked1", Value(false));
        return;
    }
    if (offer.kind == InventoryRepairing::kOfferVideo) {
        o.SetMember("itemCurrency2", Value("gems"));
        o.SetMember("itemPrice2", Value(offer.gemCost));
        o.SetMember("itemCurrency1", Value("video"));
        o.SetMember("itemPrice1", Value(1));
        o.SetMember("itemLocked1", Value(false));
        return;
    }
    if (offer.kind == InventoryRepairing::kOfferGems) {
        o.SetMember("itemCurrency1", Value("gems"));
        o.SetMember("itemPrice1", Value(offer.gemCost));
        return;
    }
    // The invitation offer is what remains. With 2 invitations left slot 1 is open and there is no
    // message; 0 locks it with the "none left" text, and a negative number locks it with the "not
    // online" text.
    o.SetMember("itemCurrency2", Value("gems"));
    o.SetMember("itemPrice2", Value(offer.gemCost));
    if (offer.invitesLeft < 1)
        o.SetMember("itemNoTweeting",
                    Value(offer.invitesLeft == 0 ? "TXT_CANTTWEET_NONELEFT" : "TXT_CANTTWEET_NOTONLINE"));
    o.SetMember("itemCurrency1", Value("tweet"));
    o.SetMember("itemPrice1", Value(1));
    o.SetMember("itemLocked1", Value(offer.invitesLeft < 1));
}

// The movie's questions and the details' closing, answered below.
Value CategoriesObject(platform::flashui::Movie* movie);
Value ItemsArray(platform::flashui::Movie* movie, int32_t k);
Value DetailsObject(platform::flashui::Movie* movie, int32_t k, int32_t n);
Value CustomiseDetailsObject(platform::flashui::Movie* movie, int32_t k, int32_t n);
void CloseDetails();
void CloseInventory();
void StartPlaceMode();

// Callbacks.
#define INV_CALLBACK(name)                                                                                             \
    void name(SubScreenInventory& screen, TavScaleformMovie* movie, Value* outResult,                                  \
              platform::flashui::Movie* kitMovie, const Value& self, const Value* args, uint32_t count)
// The callbacks share one signature, and few of them need all of it; this marks the parameters as
// used so that the compiler does not warn.
#define INV_UNUSED (void)screen, (void)movie, (void)outResult, (void)kitMovie, (void)self, (void)args, (void)count

INV_CALLBACK(OnGetTutorialData)
{
    INV_UNUSED;
    SubScreen::AnswerTutorialDataSimple(movie, outResult, AskScreen(&Inv::ScreenGame::TutorialHidesInventory, false));
}

INV_CALLBACK(OnGetHighlightData)
{
    INV_UNUSED;
    Value o = NewObject(kitMovie);
    if (o.IsUndefined() || !outResult)
        return;
    o.SetMember("questHighlight", Value(AskScreen(&Inv::ScreenGame::QuestHighlight, false)));
    o.SetMember("promoHighlight", Value(AskScreen(&Inv::ScreenGame::PromoHighlight, false)));
    *outResult = o;
}

INV_CALLBACK(OnGetCategories)
{
    INV_UNUSED;
    // Asked for before outResult is looked at, because building the categories also broadcasts an
    // event and empties g_repairDisplay.
    Value o = CategoriesObject(kitMovie);
    if (outResult && !o.IsUndefined())
        *outResult = o;
}

INV_CALLBACK(OnCategoryRestricted)
{
    INV_UNUSED;
    if (outResult)
        *outResult = Value(g_model.CategoryRestricted(ArgInt(args, count, 0)));
}

INV_CALLBACK(OnPurchaseCategory)
{
    INV_UNUSED;
    const Category* category = g_model.CategoryAt(ArgInt(args, count, 0));
    // Just a category with a store product of its own can be bought as a whole.
    if (!category || category->iapId.empty())
        return;
    // The promotion's own picture is preferred; without one the category's normal picture is used.
    const std::string& key = category->promoIcon.empty() ? category->id : category->promoIcon;
    const char* icon = IconFor(key);
    SubScreenInventory::SpecialOffer offer;
    offer.shopId = category->id.c_str();
    offer.title = category->name.c_str();
    offer.description = category->description.c_str();
    offer.icon = icon ? icon : "";
    offer.promoText = category->promoText.c_str();
    offer.tagText = category->promoTagText.c_str();
    TellScreen(&Inv::ScreenGame::QueueSpecialOffer, offer);
}

INV_CALLBACK(OnStartPlaceMode)
{
    INV_UNUSED;
    StartPlaceMode();
}

INV_CALLBACK(OnItemPlacement)
{
    INV_UNUSED;
    // A missing argument counts as false.
    g_parts.placing.Finish(args && count >= 1 && args[0].GetBool());
}

INV_CALLBACK(OnItemRotate)
{
    INV_UNUSED;
    g_parts.placing.Rotate();
}

void ShowHowToOfShopItem(const std::string& itemId)
{
    if (!itemId.empty())
        Inv::ShowHowTo(itemId.c_str(), true);
}

INV_CALLBACK(OnShowInstructions)
{
    INV_UNUSED;
    // Called in two ways. One defined argument is a category position and opens the how-to of that
    // category's first visible item. No argument, or a single undefined one, means whatever is in
    // use: the selected object, or else the running minigame's item. Other calls are ignored.
    if (count == 1 && !args[0].IsUndefined()) {
        const int32_t k = ArgInt(args, count, 0);
        // A locked category gives no instructions, and the call does not fall through to the
        // selected object either.
        if (!g_model.IsCategoryUnlocked(k))
            return;
        if (const Item* first = g_model.VisibleItem(k, 0))
            Inv::ShowHowTo(first->id.c_str(), true);
        return;
    }
    if (count != 0 && !(count == 1 && args[0].IsUndefined()))
        return;
    SubScreenInventory::SelectedObject selected;
    // A selected object decides alone: if it has no shop item, nothing is shown, and the minigame
    // is not asked.
    if (g_parts.placing.Selected(&selected)) {
        ShowHowToOfShopItem(selected.specItemId);
        return;
    }
    if (const char* item = AskScreen(&Inv::ScreenGame::ActiveMinigameItem, static_cast<const char*>(nullptr)))
        ShowHowToOfShopItem(item);
}

INV_CALLBACK(OnGetItems)
{
    INV_UNUSED;
    const int32_t k = ArgInt(args, count, 0);
    Value items = ItemsArray(kitMovie, k);
    if (outResult && !items.IsUndefined())
        *outResult = items;
}

INV_CALLBACK(OnGetData)
{
    INV_UNUSED;
    Value o = DetailsObject(kitMovie, ArgInt(args, count, 0), ArgInt(args, count, 1));
    if (outResult && !o.IsUndefined())
        *outResult = o;
}

INV_CALLBACK(OnBuyItem)
{
    INV_UNUSED;
    if (const Item* item = VisibleArg(args, count))
        g_parts.buying.Purchase(*item, ArgInt(args, count, 2));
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
    g_parts.buying.PurchaseAttempt(ArgInt(args, count, 0), ArgInt(args, count, 1), ArgInt(args, count, 2));
}

INV_CALLBACK(OnGetItemUpdate)
{
    INV_UNUSED;
    // The answer is a list even for one item, and it is empty when the position no longer holds a
    // visible item. Unlike GetItems this leaves g_repairDisplay alone, since the other cards stay
    // as they are.
    Value list = screenkit::NewArray(kitMovie);
    if (list.IsUndefined())
        return;
    const int32_t k = ArgInt(args, count, 0);
    const int32_t n = ArgInt(args, count, 1);
    if (const Item* item = VisibleArg(args, count)) {
        Value o = NewObject(kitMovie);
        FillItemObject(kitMovie, o, g_model.ShopCategoryAt(k), *item, k, n);
        list.PushBack(o);
    }
    if (outResult)
        *outResult = list;
}

INV_CALLBACK(OnInventoryItemAction)
{
    INV_UNUSED;
    if (const Item* item = VisibleArg(args, count)) {
        // Copied because UseItem runs controllers and game code that may change the catalogue, and
        // the broadcast after it must not depend on the item still being there.
        const std::string id = item->id;
        Inv::UseItem(*item, false);
        Broadcast1(Inv::kEventDetailsShown, id.c_str());
    }
}

INV_CALLBACK(OnPopupClose)
{
    INV_UNUSED;
    CloseDetails();
}

INV_CALLBACK(OnPurchasePopupOpen)
{
    INV_UNUSED;
    if (auto* panel = UICanvas::FindScreen<ScreenGeneratorCollect>())
        panel->Close();
    // A negative item position is the popup of a whole category, as in DetailsObject, so there is
    // no item to put on.
    if (ArgInt(args, count, 1) < 0)
        return;
    const Item* item = VisibleArg(args, count);
    // Uniform pieces are put on as soon as their popup opens. While customising, CloseDetails
    // restores the uniform when the popup closes again.
    if (item && InventoryDressing::IsUniformType(item->type))
        Inv::UseItem(*item, false);
}

INV_CALLBACK(OnInventoryClose)
{
    INV_UNUSED;
    CloseInventory();
}

INV_CALLBACK(OnInventoryMinimised)
{
    INV_UNUSED;
    TellScreen(&Inv::ScreenGame::ShowLocation, "OnShopventoryClose");
}

INV_CALLBACK(OnCleanItems)
{
    INV_UNUSED;
    g_parts.clearing.Clear();
}

INV_CALLBACK(OnCleanupConfirm)
{
    INV_UNUSED;
    if (outResult)
        *outResult = Value(g_parts.clearing.HasSomethingToClear());
}

// Bound to names that the movie may call but that need no action here, such as "CleanItemsCancel"
// or "PauseFix".
INV_CALLBACK(OnNothing)
{
    INV_UNUSED;
}

INV_CALLBACK(OnEndInteractiveMode)
{
    INV_UNUSED;
    g_parts.inflating.EndInteractiveMode();
}

INV_CALLBACK(OnGetInteractiveIcon)
{
    INV_UNUSED;
    Value o = NewObject(kitMovie);
    if (o.IsUndefined() || !outResult)
        return;
    // Without a chosen balloon the movie still gets an object, with an empty path and a count of
    // 0.
    const Item* item = g_parts.inflating.ChosenBalloon();
    const char* icon = item ? IconFor(item->id) : nullptr;
    o.SetMember("imagePath", Value(icon ? icon : ""));
    o.SetMember("count", Value(item ? g_model.AvailableCount(*item) : 0));
    *outResult = o;
}

INV_CALLBACK(OnInventoryItemFixStart)
{
    INV_UNUSED;
    if (const Item* item = VisibleArg(args, count))
        g_parts.repairing.StartTimer(*item);
}

INV_CALLBACK(OnFixNow)
{
    INV_UNUSED;
    g_parts.repairing.FixNow(ArgInt(args, count, 0), ArgInt(args, count, 1), ArgInt(args, count, 2));
}

INV_CALLBACK(OnGetCustomiseItemData)
{
    INV_UNUSED;
    Value o = CustomiseDetailsObject(kitMovie, ArgInt(args, count, 0), ArgInt(args, count, 1));
    if (outResult && !o.IsUndefined())
        *outResult = o;
}

INV_CALLBACK(OnExitCustomisation)
{
    INV_UNUSED;
    // Switched off before the broadcast, so that listeners already find the inventory out of
    // customising.
    g_model.SetCustomising(false);
    GameEvents::Broadcast(Inv::kEventCustomisationLeft, nullptr, 0);
    PlayAudio("DRAWCLOSE");
}

INV_CALLBACK(OnCustomisationAllowed)
{
    INV_UNUSED;
    if (outResult)
        *outResult = Value(g_parts.dressing.CustomisationAllowed(g_model.CategoryAt(ArgInt(args, count, 0))));
}

INV_CALLBACK(OnGetCustomisationLockedData)
{
    INV_UNUSED;
    Value o = NewObject(kitMovie);
    if (o.IsUndefined() || !outResult)
        return;
    const Category* category = g_model.CategoryAt(ArgInt(args, count, 0));
    o.SetMember("itemName", Value(category ? category->name : std::string()));
    o.SetMember("itemLockText1", Value("TXT_CUSTOMISATION_NOT_POSSIBLE"));
    o.SetMember("itemLocked1", Value(true));
    *outResult = o;
}

INV_CALLBACK(OnInflateBallonStart)
{
    INV_UNUSED;
    // Here the fallback is 0 and not -1: these are coordinates, not positions in a list. They pass
    // through ArgInt and so lose their fraction.
    const float x = static_cast<float>(ArgInt(args, count, 0, 0));
    const float y = static_cast<float>(ArgInt(args, count, 1, 0));
    g_parts.inflating.Start(x, y);
}

INV_CALLBACK(OnInflateBallonStop)
{
    INV_UNUSED;
    g_parts.inflating.Stop();
}

INV_CALLBACK(OnCleanupConfirmed)
{
    INV_UNUSED;
    // Stays empty without an argument, so Confirmed gets an empty string and not null.
    TavStringT id;
    if (args && count >= 1)
        TavScaleform::GetStringFromValue(id, args[0]);
    g_parts.clearing.Confirmed(id.CStr());
}

#undef INV_CALLBACK
#undef INV_UNUSED

void Invoke(const char* name, std::span<const Value> args = {})
{
    g_movie.Invoke(name, args);
}

// True when there is both a clip to invoke functions on and an engine movie to make argument
// objects in. Methods that build an object ask this first.
bool HasMovies()
{
    return g_movie.IsSet() && g_engineMovie;
}

// The session yields of a placed or shown item.
void SetYields(Value& o, const Item& item)
{
    // Experience is set for each item passed in, coins just while the model has an entry for the
    // item and it is not mastered yet.
    o.SetMember("itemSessionYieldExp", Value(item.xpcap));
    if (g_model.HasEntry(item.id.c_str()) && !g_model.IsMastered(item.id.c_str()))
        o.SetMember("itemSessionYieldCoins", Value(item.coinvalue));
}

// A how-to's close: the sound a started minigame waited for, and the event.
class DefaultHowToAnswer final : public inventory::PopupAnswer {
public:
    void Answered(int32_t, const char* itemId) override
    {
        // The sound does not depend on the item id: it plays even when no id comes with the
        // answer, while the event needs one. The flag is cleared first, so one start gives one
        // sound.
        if (g_howToSoundArmed) {
            g_howToSoundArmed = false;
            PlayAudio("MINIGAMESTART_UI");
        }
        if (itemId && *itemId)
            Broadcast1(Inv::kEventHowToClosed, itemId);
    }
};

// A cart upgrade's how-to's close: the camera goes to the cart as well.
class CartUpgradeHowToAnswer final : public inventory::PopupAnswer {
public:
    void Answered(int32_t, const char* itemId) override
    {
        // Without an id there is no cart to go to and nothing to report.
        if (!itemId || !*itemId)
            return;
        g_parts.buying.OnCartUpgradeHowToClosed(itemId);
        Broadcast1(Inv::kEventHowToClosed, itemId);
    }
};

// Global objects because the how-to is answered when the player closes it, long after ShowHowTo
// has returned; an answer on the stack would be gone by then.
DefaultHowToAnswer g_defaultHowToAnswer;
CartUpgradeHowToAnswer g_cartUpgradeHowToAnswer;

bool ScreenView::ShowCartUpgradeHowTo(const char* itemId)
{
    return Inv::ShowHowTo(itemId, false, &g_cartUpgradeHowToAnswer);
}

// Uses a consumable: its effect at once.
void UseConsumable(const Item& item)
{
    // An effect of -1 means the item has none, and it is also the fallback without a game. Either
    // way nothing is applied and no piece is used up.
    if (g_model.AvailableCount(item) < 1 || AskScreen(&Inv::ScreenGame::ConsumableEffect, -1, item.id.c_str()) == -1)
        return;
    TellScreen(&Inv::ScreenGame::ApplyConsumable, item.id.c_str());
    PlayAudio("POTIONOPEN");
    // Sent before the piece is removed, so listeners still see the count from before the use.
    Broadcast1(Inv::kEventConsumableUsed, item.id.c_str());
    TellScreen(&Inv::ScreenGame::RemoveItem, item.id.c_str(), 1);
    Inv::CloseAll();
}

// Uses a deflection ball: the deflection minigame with it.
void UseDeflectBall(const Item& item)
{
    if (g_model.AvailableCount(item) < 1)
        return;
    // Ends a balloon mode that may still be open in the movie before the deflection game starts.
    Inv::EndInteractiveMode();
    SubScreenInventory::ObjectSpecFacts spec;
    // The result is not checked: if there is no spec, its texts stay empty, and the event below
    // falls back to the item's own id.
    g_model.ObjectSpec(item.id.c_str(), &spec);
    TellScreen(&Inv::ScreenGame::SelectDeflectBall, spec.name.c_str());
    Inv::CloseAll();
    TellScreen(&Inv::ScreenGame::StartMinigame, kMinigameDeflect);
    Broadcast1(Inv::kEventDeflectStarted, spec.shopItemId.empty() ? item.id.c_str() : spec.shopItemId.c_str());
    // The start sound waits for the how-to to close, so it is armed just when ShowHowTo reports
    // that one was opened.
    if (Inv::ShowHowTo(item.id.c_str(), false))
        g_howToSoundArmed = true;
}

} // namespace

namespace {

// Answers with an entry for each category, hidden ones included and marked by cVisible. Leaving
// one out would shift the entries after it, and the position the movie sends back would then name
// another category.
Value CategoriesObject(platform::flashui::Movie* movie)
{
    GameEvents::Broadcast(Inv::kEventCategoriesShown, nullptr, 0);
    // The category view shows no item cards, so the positions noted for repairs are no longer
    // valid.
    g_repairDisplay.clear();
    Value reply = NewObject(movie);
    Value list = screenkit::NewArray(movie);
    if (reply.IsUndefined() || list.IsUndefined())
        return Value();
    reply.SetMember("hasCleanup", Value(!g_model.IsCustomising()));
    reply.SetMember("highlightCleanup", Value(AskScreen(&Inv::ScreenGame::QuestCrumbFor, false, "Cleanup")));
    bool previousTraining = false;
    bool previousUniform = false;
    const int32_t total = g_model.CategoryCount();
    for (int32_t k = 0; k < total; ++k) {
        const Category& category = *g_model.CategoryAt(k);
        const bool hasItems = g_model.VisibleItem(k, 0) != nullptr;
        const bool available = g_model.IsCategoryAvailable(category);
        // While customising, a category without visible items is still shown; in the shop it is
        // hidden. One that is not available is hidden in both.
        const bool visible = (g_model.IsCustomising() || hasItems) && available;
        const char* image = IconFor(category.id);
        const bool quest = AskScreen(&Inv::ScreenGame::QuestCrumbFor, false, category.id.c_str());
        // A quest mark replaces the "new" mark, so a category does not carry both.
        const bool isNew = !quest && AskScreen(&Inv::ScreenGame::GemCrumbForCategory, false, category.id.c_str());
        const int32_t unlockLevel = g_model.SmallestUnlockLevel(category);
        bool divider = false;
        bool dividerRight = false;
        bool training = false;
        if (!g_model.IsCustomising()) {
            if (available) {
                for (int32_t n = 0;; ++n) {
                    const Item* item = g_model.VisibleItem(k, n);
                    if (!item)
                        break;
                    training = training || item->training;
                }
                // A divider stands where the training flag changes from one category to the next.
                // Flags of no, no, yes, yes, no give dividers at the third and the fifth. The
                // comparison starts from "no", so a training category in first place gets one too.
                divider = training != previousTraining;
            } else {
                // An unavailable category takes over the flag before it, so a hidden entry does
                // not split a group in two.
                training = previousTraining;
            }
            previousTraining = training;
        } else {
            // While customising, the uniform categories form the group, known by their ids.
            // cTraining then marks this group and not training items.
            training = category.id == "Suit" || category.id == "Belts" || category.id == "Headbands";
            divider = training != previousUniform;
            // If the group reaches the end of the list, no later category can mark its end, so its
            // last one gets a divider on the right as well.
            dividerRight = training && k == total - 1;
            previousUniform = training;
        }
        Value o = NewObject(movie);
        o.SetMember("cNoInstructions", Value(!category.hasInstructions));
        if (!g_model.IsCustomising())
            o.SetMember("cTitle", Value(category.id));
        o.SetMember("cVisible", Value(visible));
        o.SetMember("cImage", image ? Value(image) : Value());
        o.SetMember("cNew", Value(isNew));
        o.SetMember("cQuest", Value(quest));
        o.SetMember("cDiv", Value(divider));
        o.SetMember("cDivRight", Value(dividerRight));
        o.SetMember("cTraining", Value(training));
        // The heading names the group that begins here. While customising the dividers have no
        // heading, and the member is undefined.
        if (divider)
            o.SetMember("cDivTitle",
                        g_model.IsCustomising() ? Value() : Value(training ? "TXT_TRAINING" : "TXT_FUNSTUFF"));
        // Holds the level at which the category opens, not a flag; the member is missing when the
        // category is unlocked.
        if (!g_model.IsCategoryUnlocked(k))
            o.SetMember("cLocked", Value(unlockLevel));
        list.PushBack(o);
    }
    reply.SetMember("catItems", list);
    return reply;
}

Value ItemsArray(platform::flashui::Movie* movie, int32_t k)
{
    g_repairDisplay.clear();
    // No category: the undefined value makes OnGetItems leave the result as it was. The repair
    // positions have been dropped by then all the same.
    if (k == -1)
        return Value();
    Value list = screenkit::NewArray(movie);
    if (list.IsUndefined())
        return list;
    const Category* category = g_model.CategoryAt(k);
    // There is no count to go by: VisibleItem gives null after the last visible item, and that
    // ends the loop.
    for (int32_t n = 0;; ++n) {
        const Item* item = g_model.VisibleItem(k, n);
        if (!item)
            break;
        Value o = NewObject(movie);
        FillItemObject(movie, o, g_model.ShopCategoryAt(k), *item, k, n);
        list.PushBack(o);
    }
    if (category) {
        Broadcast1(Inv::kEventCategoryShown, category->id.c_str());
        const Item* first = g_model.VisibleItem(k, 0);
        // Opening a category whose first visible item is a consumable offers its how-to. It is not
        // forced, so the model decides whether it is shown this time.
        if (first && first->type == "consumable")
            Inv::ShowHowTo(first->id.c_str(), false);
    }
    return list;
}

Value DetailsObject(platform::flashui::Movie* movie, int32_t k, int32_t n)
{
    Value o = NewObject(movie);
    if (o.IsUndefined())
        return o;
    // A negative item position asks for the category itself: its name, its text, the level it
    // opens at and its locked picture.
    if (n < 0) {
        const Category* category = g_model.CategoryAt(k);
        if (!category)
            return o;
        o.SetMember("itemName", Value(category->name));
        o.SetMember("itemDescription", Value(category->description));
        o.SetMember("itemUnlockLevel", Value(g_model.SmallestUnlockLevel(*category)));
        // The locked picture is an entry of its own in the icon map, named
        // after the category, as the outfits' teaser pictures are.
        if (const char* icon = IconFor(category->id + "_locked"))
            o.SetMember("itemIcon", Value(icon));
        return o;
    }
    const Item* item = g_model.VisibleItem(k, n);
    if (!item)
        return o;
    const Category* category = g_model.CategoryAt(k);
    const Inv::RepairTimer timer = g_model.FindRepairTimer(*item);
    // Set before the game is asked to refresh, because UpdatePurchaseData returns at once while no
    // item is shown.
    g_model.SetShownItemId(item->id.c_str());
    TellScreen(&Inv::ScreenGame::RefreshPurchaseDataNow);
    o.SetMember("itemName", Value(item->name));
    o.SetMember("itemDescription", Value(item->description));
    const char* icon = IconFor(item->id);
    o.SetMember("itemIcon", icon ? Value(icon) : Value());
    // Coins are left out once an owned item is mastered; an item not owned yet shows them in any
    // case.
    if (!(g_model.Owns(*item) && g_model.IsMastered(item->id.c_str())))
        o.SetMember("itemSessionYieldCoins", Value(item->coinvalue));
    o.SetMember("itemSessionYieldExp", Value(item->xpcap));
    // A repair takes the place of the prices, since both use the same slot members. A running
    // timer is enough, even if the item does not count as broken.
    if (timer.id != -1 || (g_model.Owns(*item) && g_model.IsBroken(*item))) {
        SetRepairDetails(o, *item, timer);
    } else {
        // Price indexes count from 1. An index may be missing, or its price may not be shown now;
        // that slot is then skipped.
        for (int32_t j = 1; j <= static_cast<int32_t>(item->prices.size()); ++j) {
            const Price* price = item->FindEntryByIndex(j);
            if (price && g_model.IsEntryShown(*item, *price))
                SetPriceSlot(o, *item, category, *price);
        }
    }
    Broadcast1(Inv::kEventDetailsShown, item->id.c_str());
    return o;
}

Value CustomiseDetailsObject(platform::flashui::Movie* movie, int32_t k, int32_t n)
{
    Value o = NewObject(movie);
    const Item* item = g_model.VisibleItem(k, n);
    if (o.IsUndefined() || !item)
        return o;
    g_model.SetShownItemId(item->id.c_str());
    const Price* first = item->FindEntryByIndex(1);
    // An item without a first price counts as opening at level 0, so it is not locked.
    const int32_t unlockLevel = first ? first->unlockLevel : 0;
    const bool locked = g_model.Level() < unlockLevel;
    // A locked outfit is a teaser: a preview picture and a question mark for the level. It returns
    // before the price members, so the movie gets nothing to buy with.
    if (locked && item->type == "customisation_outfit") {
        o.SetMember("itemName", Value(item->name));
        o.SetMember("itemUnlockLevel", Value("TXT_QUESTIONMARK"));
        if (const char* icon = IconFor(item->id + "_preview"))
            o.SetMember("itemIcon", Value(icon));
        o.SetMember("itemDescription", Value(item->description));
        return o;
    }
    TavStringT lockText;
    // The translation is the Printf format here too and may take just the one integer.
    lockText.Printf(TavTranslator::Translate(TavStringT("TXT_UNLOCKS_AT")).CStr(), unlockLevel);
    Value currency;
    Value amount;
    if (first && first->HasSoft()) {
        amount = Value(first->soft);
        currency = Value("coins");
    } else if (first && first->HasHard()) {
        currency = Value("gems");
        // The reduced price depends on the item's own sale here; its category is not asked.
        if (g_model.IsSaleActive(*item)) {
            amount = Value(first->ReducedHard());
            o.SetMember("itemPriceDiscount1", Value(InventoryCatalogueModel::DiscountPercent(first->hard, first->ReducedHard())));
        } else {
            amount = Value(first->hard);
        }
    }
    // A store price replaces coins or gems, but just when its text is known; without it the price
    // found above stays. itemPrice1 is then a text, where it is a number for the other currencies.
    if (!item->iapId.empty()) {
        const std::string text = g_model.StorePriceText(item->iapId.c_str());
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

void CloseDetails()
{
    // Takes off what was put on when the popup opened, so that looking at a piece does not change
    // the uniform.
    if (g_model.IsCustomising())
        ScreenCustomisation::RestoreUniform();
    // The event carries the shown item's id, so it must go out before the id is emptied.
    Broadcast1(Inv::kEventDetailsClosed, g_model.ShownItemId().CStr());
    g_model.SetShownItemId("");
}

// Leaves no shown item and no repair offer behind, so a later price update or repair result is not
// applied to an item the player has left.
void CloseInventory()
{
    GameEvents::Broadcast(Inv::kEventInventoryClosed, nullptr, 0);
    g_model.SetShownItemId("");
    g_parts.repairing.ForgetOffer();
}

void StartPlaceMode()
{
    Inv::SelectedObject selected;
    // With nothing selected there is nothing to place or turn, so the movie gets the same
    // "PlacementAction" call that the method of this name makes. Otherwise both buttons are set
    // each time, on or off, so no earlier state stays.
    if (!g_parts.placing.Selected(&selected)) {
        const Value args[] = {Value(true)};
        Invoke("PlacementAction", args);
        return;
    }
    Invoke(g_parts.placing.CanPlace() ? "PlaceItemEnable" : "PlaceItemDisable");
    Invoke(g_parts.placing.CanRotate() ? "PlaceItemRotationEnable" : "PlaceItemRotationDisable");
}

} // namespace

void SubScreenInventory::SetGame(Game* game)
{
    // Both pointers, the model and the six controllers must get the same game. A new controller
    // that asks the game has to be added here, or it would go on without one. Null disconnects
    // them all.
    g_game = game;
    g_screenGame = game;
    g_parts.model.SetGame(game);
    g_parts.buying.SetGame(game);
    g_parts.placing.SetGame(game);
    g_parts.clearing.SetGame(game);
    g_parts.dressing.SetGame(game);
    g_parts.repairing.SetGame(game);
    g_parts.inflating.SetGame(game);
}

SubScreenInventory::Game* SubScreenInventory::GetGame()
{
    return g_game;
}

void SubScreenInventory::SetCatalogue(Catalogue catalogue)
{
    g_model.SetCatalogue(std::move(catalogue));
}

void SubScreenInventory::SetCatalogueSource(InventoryCatalogue::Source* source)
{
    g_model.SetCatalogueSource(source);
}

const Catalogue& SubScreenInventory::GetCatalogue()
{
    return g_model.GetCatalogue();
}

SubScreenInventory::SubScreenInventory() : SubScreen(kMoviePath)
{
    // The spacing is reset here, in OnShow and in ResetState, so that placing starts afresh with
    // each screen, each showing and each reset.
    g_parts.placing.ResetEntitySetSpacing();
}

SubScreenInventory::~SubScreenInventory() = default;

void SubScreenInventory::SetCustomising(bool on)
{
    g_model.SetCustomising(on);
}

bool SubScreenInventory::IsCustomising()
{
    return g_model.IsCustomising();
}

// Clears the state of the model and the controllers and the two file-level values that go with it.
// The connected game and a loaded movie are not touched.
void SubScreenInventory::ResetState()
{
    g_model.Reset();
    g_repairDisplay.clear();
    g_parts.repairing.Reset();
    g_parts.placing.ResetEntitySetSpacing();
    g_howToSoundArmed = false;
    g_parts.inflating.Reset();
    g_parts.dressing.Reset();
}

const char* SubScreenInventory::GetCategory(int32_t index)
{
    const Category* category = g_model.CategoryAt(index);
    return category ? category->id.c_str() : nullptr;
}

const Item* SubScreenInventory::GetVisibleItem(int32_t category, int32_t position, bool forceShop)
{
    return g_model.VisibleItem(category, position, forceShop);
}

bool SubScreenInventory::OwnsItemInShopCategory(int32_t k)
{
    return g_model.OwnsItemInShopCategory(k);
}

int32_t SubScreenInventory::CountUnlocksForItem(const char* itemId, bool all)
{
    return g_model.CountUnlocksForItem(itemId, all);
}

int32_t SubScreenInventory::GetUnlockProgressPercent(const char* itemId, int32_t level)
{
    return g_model.UnlockProgressPercent(itemId, level);
}

const char* SubScreenInventory::GetInstructionTitle(const char* id)
{
    return InventoryCatalogueModel::InstructionTitle(id);
}

bool SubScreenInventory::ShowHowTo(const char* itemId, bool force, PopupAnswer* closed)
{
    // Without an answer object of the caller's own the default one is used, so the close is still
    // reported and a waiting start sound is played.
    return g_model.ShowHowTo(itemId, force, closed ? closed : &g_defaultHowToAnswer);
}

void SubScreenInventory::UseItem(const Item& item, bool force)
{
    // The ice rink stands alone: another item asks to clear it first.
    if (!force && !item.iceRinkCompatible && g_model.CountByFactoryType("IceRink") > 0) {
        // Asking for the ice rink that already stands just closes the inventory. Another item, or
        // one without a spec, opens the confirmation to replace it. Force skips all this, for a
        // caller that has settled the question.
        ObjectSpecFacts spec;
        if (g_model.ObjectSpec(item.id.c_str(), &spec) && spec.factoryType == "IceRink")
            CloseAll();
        else
            OpenCleanupConfirmation(item.id.c_str(), true);
        return;
    }
    // A running deflection game is stopped before an item is used, even when that item is another
    // ball, which then starts the game anew.
    if (AskScreen(&Inv::ScreenGame::ActiveMinigameType, 0) == kMinigameDeflect)
        TellScreen(&Inv::ScreenGame::StartMinigame, kMinigameNone);
    // The type picks the controller. A type that none of the tests knows does nothing.
    if (item.type == "placement")
        g_parts.placing.Use(item);
    else if (item.type == "consumable")
        UseConsumable(item);
    else if (item.type == "balloon")
        g_parts.inflating.Use(item);
    else if (item.type == "balldeflection")
        UseDeflectBall(item);
    else if (InventoryDressing::IsUniformType(item.type))
        g_parts.dressing.Use(item);
}

bool SubScreenInventory::ShowObjectCapPopup()
{
    return g_parts.placing.ShowObjectCapPopup();
}

int32_t SubScreenInventory::GetRepairGemCost(const Item& item, int32_t seconds)
{
    return g_parts.repairing.GemCost(item, seconds);
}

int32_t SubScreenInventory::TakeRepairMode()
{
    return g_parts.repairing.TakeRepairMode();
}

int32_t SubScreenInventory::TakeRepairGemsPaid()
{
    return g_parts.repairing.TakeRepairGemsPaid();
}

void SubScreenInventory::OnTwitterInviteSent()
{
    g_parts.repairing.OnTwitterInviteSent();
}

void SubScreenInventory::OnRepairVideoWatched()
{
    g_parts.repairing.OnRepairVideoWatched();
}

const std::vector<SubScreenInventory::RepairDisplayEntry>& SubScreenInventory::GetRepairDisplayList()
{
    return g_repairDisplay;
}

const TavStringT& SubScreenInventory::GetShownItemId()
{
    return g_model.ShownItemId();
}

const TavStringT& SubScreenInventory::GetLastAppliedType()
{
    return g_parts.dressing.LastAppliedType();
}

int32_t SubScreenInventory::GetLastAppliedOutfit()
{
    return g_parts.dressing.LastAppliedOutfit();
}

const SubScreenInventory::PendingCustomisation& SubScreenInventory::GetPendingCustomisation()
{
    return g_parts.dressing.PendingPick();
}

void SubScreenInventory::ClearPendingCustomisation()
{
    g_parts.dressing.ClearPendingPick();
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

// Refreshes the open popup's countdown. It returns early unless an item is shown, has a sale or a
// discount, and there is a movie to tell. secondsLeft is the time of the general discount.
void SubScreenInventory::UpdatePurchaseData(int64_t secondsLeft)
{
    if (g_model.ShownItemId().IsEmpty())
        return;
    const Item* item = g_model.GetCatalogue().FindItem(g_model.ShownItemId().CStr());
    if (!item)
        return;
    const Category* category = g_model.GetCatalogue().FindCategoryOfItem(*item);
    const bool sale = g_model.IsSaleActive(*item);
    const bool shown = sale || g_model.IsDiscounted(*item, category);
    if (!shown || !HasMovies())
        return;
    Value o = NewObject(KitMovie());
    if (o.IsUndefined())
        return;
    // An item's own sale runs by its own end: with saleUntil at 1000 and the time at 940 it shows
    // 60, whatever secondsLeft says.
    const int64_t time = sale ? item->saleUntil - g_model.Now() : secondsLeft;
    for (const Price& price : item->prices) {
        // Just gem prices can be reduced, so coin prices need no countdown.
        if (!g_model.IsEntryShown(*item, price) || price.HasSoft() || !price.HasHard())
            continue;
        // The same mapping as in SetPriceSlot, so that the update reaches the slot the price was
        // put in.
        const int32_t slot = price.index == 1 ? 1 : 2;
        // At 0 the discount is over, and the full price replaces the reduced one the popup was
        // opened with.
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
    double stageX = 0.0, stageY = 0.0;
    // The caller gives pixels; the movie places its timer in stage units.
    screenkit::StageOf(*KitMovie(), x, y, &stageX, &stageY);
    o.SetMember("posX", Value(stageX));
    o.SetMember("posY", Value(stageY));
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
    // Done first, and also without a movie: Selected below reads what this has set, and the
    // placing itself does not need the movie.
    g_parts.placing.StartPlacement(object);
    if (!HasMovies())
        return;
    Value o = NewObject(KitMovie());
    if (o.IsUndefined())
        return;
    SelectedObject selected;
    const bool hasSelected = g_parts.placing.Selected(&selected);
    const Item* item = hasSelected ? g_model.GetCatalogue().FindItem(selected.specItemId.c_str()) : nullptr;
    // No object is selected, or it has no item in the catalogue. It is then treated as a
    // consumable without instructions, and no yields are sent.
    if (!item) {
        o.SetMember("isConsumable", Value(true));
        o.SetMember("hasInstructions", Value(false));
    } else {
        ObjectSpecFacts spec;
        g_model.ObjectSpec(item->id.c_str(), &spec);
        o.SetMember("hasInstructions", Value(!item->instructionId.empty()));
        SetYields(o, *item);
        // An object that is damaged and can't be repaired counts as a consumable: damage 0.3 with
        // repairable false gives true, with repairable true it gives false.
        o.SetMember("isConsumable", Value(selected.damage != 0.0f && !spec.repairable));
    }
    o.SetMember("noButtons", Value(false));
    const Value args[] = {o};
    Invoke("InventoryPlaceOpen", args);
}

// Opens the place view for an item that is not an object in the world yet: there are no buttons,
// and the view goes to a fixed spot, not to an object.
void SubScreenInventory::OpenPlaceModeForItem(const char* itemId)
{
    if (!itemId || !*itemId || !HasMovies())
        return;
    const Item* item = g_model.GetCatalogue().FindItem(itemId);
    ObjectSpecFacts spec;
    if (!item || !g_model.ObjectSpec(itemId, &spec))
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
    // Halfway across and 85 percent down the screen, in pixels: 1280 by 720 gives (640, 612). Sent
    // after the view has been opened, so that there is something to move.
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
    // A null id becomes an empty string. The title is a text key, not a translated text.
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
    // Copied because the erase below makes the iterator invalid. The entry is removed before the
    // movie is told, since the movie may ask for the card again, and a repair still running must
    // then be able to enter itself anew.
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
    // Closes the popup just if it shows this very item, so that news about one item does not shut
    // the details of another.
    if (g_model.ShownItemId().IsEmpty() || !itemId || std::strcmp(g_model.ShownItemId().CStr(), itemId) != 0 ||
        !g_engineMovie)
        return;
    Invoke("CloseLargePopup");
}

void SubScreenInventory::OnMovieLoaded(TavFlashManagerEvent& event)
{
    g_engineMovie = event.movie;
    g_movie.Set(TakeClip(event));
    // Names and callbacks are paired by their place in the two lists, so a new one must go to the
    // same place in both. The tables are static and so outlive this call.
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
    static const TavScaleformContextCallback kCallbacks[] = {
        screenkit::Bound<OnGetTutorialData>, screenkit::Bound<OnGetHighlightData>,
        screenkit::Bound<OnGetCategories>, screenkit::Bound<OnCategoryRestricted>,
        screenkit::Bound<OnPurchaseCategory>, screenkit::Bound<OnStartPlaceMode>,
        screenkit::Bound<OnItemPlacement>, screenkit::Bound<OnItemRotate>,
        screenkit::Bound<OnShowInstructions>, screenkit::Bound<OnGetItems>,
        screenkit::Bound<OnGetData>, screenkit::Bound<OnBuyItem>,
        screenkit::Bound<OnPurchaseConfirmCancel>, screenkit::Bound<OnItemPurchaseAttempt>,
        screenkit::Bound<OnGetItemUpdate>, screenkit::Bound<OnInventoryItemAction>,
        screenkit::Bound<OnPopupClose>, screenkit::Bound<OnPurchasePopupOpen>,
        screenkit::Bound<OnInventoryClose>, screenkit::Bound<OnInventoryMinimised>,
        screenkit::Bound<OnCleanItems>, screenkit::Bound<OnCleanupConfirm>,
        screenkit::Bound<OnNothing>, screenkit::Bound<OnEndInteractiveMode>,
        screenkit::Bound<OnGetInteractiveIcon>, screenkit::Bound<OnInventoryItemFixStart>,
        screenkit::Bound<OnFixNow>, screenkit::Bound<OnNothing>,
        screenkit::Bound<OnNothing>, screenkit::Bound<OnNothing>,
        screenkit::Bound<OnNothing>, screenkit::Bound<OnNothing>,
        screenkit::Bound<OnGetCustomiseItemData>, screenkit::Bound<OnExitCustomisation>,
        screenkit::Bound<OnCustomisationAllowed>, screenkit::Bound<OnGetCustomisationLockedData>,
        screenkit::Bound<OnInflateBallonStart>, screenkit::Bound<OnInflateBallonStop>,
        screenkit::Bound<OnNothing>, screenkit::Bound<OnCleanupConfirmed>};
    // Catches a name or a callback left out of one list, but not two entries that have changed
    // places.
    static_assert(std::size(kNames) == 40 && std::size(kCallbacks) == 40);
    screenkit::RegisterOnCodeObj(event, *this, kNames, kCallbacks);
}

void SubScreenInventory::OnShow()
{
    g_parts.placing.ResetEntitySetSpacing();
    Invoke("InventoryHighlight");
}

void SubScreenInventory::OnHide()
{
    // With the engine movie gone HasMovies is false, so methods that build objects return early.
    // The emptied item id does the same for UpdatePurchaseData and CloseLargePopup. Catalogue,
    // game and customising mode stay for the next showing.
    g_engineMovie = nullptr;
    g_movie.Release();
    g_repairDisplay.clear();
    g_model.SetShownItemId("");
    g_parts.repairing.ForgetOffer();
}
