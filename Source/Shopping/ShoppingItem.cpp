/*
 * Turns one item node of the catalogue document into a ShoppingItem with its price entries, then
 * answers questions about what those entries cost and offer at a given player level or time. The
 * item's FillData has to run first: it builds the price list, letting each ShoppingItemPrice fill
 * itself, and the queries below read that stored list without going back to the document. Queries
 * that depend on the player or the clock come in pairs, where the plain form fetches the level or
 * time through the hooks and passes it to the "At" form that does the work.
 */
#include "ShoppingItem.h"

#include "ShoppingHooks.h"
#include "TavAssert.h"
#include "TavDictionary.h"
#include "TavSvcsGameShop.h"
#include "internal/ShopText.h"

#include <limits>

namespace {

const TavStringT* Attribute(TavSvcsShopHandle item, const char* key)
{
    return TavSvcsGameShop::GetItemAttribute(item, TavStringT(key));
}

// Returns a pointer into the string the service hands back, not a copy, so it may be used only
// while that string lives. Null means the price was not given, which differs from a given price of
// 0.
const char* PriceText(TavSvcsShopHandle price, const char* currency, int32_t kind)
{
    const TavStringT* text = TavSvcsGameShop::GetPriceValue(price, TavStringT(currency), kind);
    return text ? text->CStr() : nullptr;
}

// Without hooks the level is 0, so an entry with an unlock level above 0 counts as locked.
int32_t PlayerLevel()
{
    const ShoppingHooks* hooks = ShoppingInventory::GetHooks();
    return hooks ? hooks->GetPlayerLevel() : 0;
}

// Without hooks the time is 0, so an item with a positive saleUntil then counts as on sale.
int64_t TimerTime()
{
    const ShoppingHooks* hooks = ShoppingInventory::GetHooks();
    return hooks ? hooks->GetTimerTime() : 0;
}

} // namespace

void ShoppingItemPrice::FillData(TavSvcsShopHandle price)
{
    using namespace shoptext;
    const char* soft = PriceText(price, "soft", 2);
    const char* hardFull = PriceText(price, "hard", 2);
    const char* hardReduced = PriceText(price, "hard", 1);
    const TavStringT* quantityText = TavSvcsGameShop::GetPriceAttribute(price, TavStringT("Quantity"));
    const TavStringT* unlockText = TavSvcsGameShop::GetPriceAttribute(price, TavStringT("UnlockLevel"));
    const TavStringT* indexText = TavSvcsGameShop::GetPriceAttribute(price, TavStringT("Index"));
    const TavStringT* hidesText = TavSvcsGameShop::GetPriceAttribute(price, TavStringT("Hides"));

    *this = ShoppingItemPrice();
    // A hard price wins the kind; the soft price is kept beside it.
    if (soft) {
        currencyKind = kSoft;
        softPrice = Unsigned(Number(soft));
    }
    // Runs after the soft price so that the hard kind overwrites the soft one. An entry with soft
    // 500 and hard 20 ends as kHard with softPrice 500; GetSoftPrice then writes 500 but returns
    // false.
    if (hardFull) {
        currencyKind = kHard;
        fullHardPrice = Unsigned(Number(hardFull));
    }
    // The flag is needed because a reduced price of 0 and an absent one both leave
    // reducedHardPrice at 0.
    if (hardReduced) {
        currencyKind = kHard;
        reducedHardPrice = Unsigned(Number(hardReduced));
        hasReducedHardPrice = true;
    }
    // These four keep the defaults from the reset above when absent: quantity 1, unlock level 0,
    // index 1, hides true. An entry without "Index" therefore counts as a main entry.
    if (quantityText)
        quantity = NonNegative(Number(quantityText->CStr()));
    if (unlockText)
        unlockLevel = NonNegative(Number(unlockText->CStr()));
    if (indexText)
        index = NonNegative(Number(indexText->CStr()));
    if (hidesText)
        hides = IsTrue(hidesText->CStr());
}

void ShoppingItem::FillData(TavSvcsShopHandle item)
{
    using namespace shoptext;
    if (const TavStringT* id = TavSvcsGameShop::GetItemIdentifier(item))
        identifier = *id;
    if (const TavStringT* text = TavSvcsGameShop::GetItemName(item))
        name = *text;
    if (const TavStringT* text = TavSvcsGameShop::GetItemDescription(item))
        description = *text;

    // The call's result is not checked, so false is set first and stands if the call writes
    // nothing.
    reduced = false;
    TavSvcsGameShop::GetItemFlag(item, TavStringT("reduced"), &reduced);

    // Destroys the old entries, so pointers to them from before a refill dangle.
    prices.clear();
    const int32_t priceCount = TavSvcsGameShop::GetItemPriceCount(item);
    for (int32_t i = 0; i < priceCount; ++i) {
        const TavSvcsShopHandle price = TavSvcsGameShop::GetItemPrice(item, i);
        // Validity is tested first because the second test dereferences price.entry. A skipped
        // entry leaves no gap: if the document's first price is not an object, its second lands at
        // position 0, so positions here are not document positions.
        if (!TavSvcsGameShop::IsPriceValid(price) || price.entry->type != kTavDictionaryObject)
            continue;
        auto entry = std::make_unique<ShoppingItemPrice>();
        entry->FillData(price);
        prices.push_back(std::move(entry));
    }

    // The attributes below are assigned only when present, so these fields are reset first or a
    // refill would keep old values. The values repeat the struct's member initialisers; change
    // both together.
    environment = TavStringT();
    type = TavStringT();
    cadence = 30;
    xpcap = 0;
    coinvalue = 0;
    rare = isNew = training = iceRinkCompatible = offerWall = false;
    beltProgressionScale = 0.0f;
    highlight = 0.0f;
    buyableUntil = -1;
    saleUntil = -1;

    if (const TavStringT* t = Attribute(item, "rare"))
        rare = IsTrue(t->CStr());
    if (const TavStringT* t = Attribute(item, "new"))
        isNew = IsTrue(t->CStr());
    if (const TavStringT* t = Attribute(item, "training"))
        training = IsTrue(t->CStr());
    if (const TavStringT* t = Attribute(item, "environment"))
        environment = *t;
    if (const TavStringT* t = Attribute(item, "type"))
        type = *t;
    if (const TavStringT* t = Attribute(item, "cadence"))
        cadence = Unsigned(Single(t->CStr()));
    if (const TavStringT* t = Attribute(item, "xpcap"))
        xpcap = Unsigned(Single(t->CStr()));
    if (const TavStringT* t = Attribute(item, "coinvalue"))
        coinvalue = Signed(Single(t->CStr()));
    if (const TavStringT* t = Attribute(item, "instructionID"))
        instructionId = *t;
    if (const TavStringT* t = Attribute(item, "specialtext"))
        specialText = *t;
    // Decided by number: any nonzero value sets the flag.
    if (const TavStringT* t = Attribute(item, "isOfferWall"))
        offerWall = Integer(t->CStr()) != 0;
    if (const TavStringT* t = Attribute(item, "purchasedtype"))
        purchasedType = *t;
    if (const TavStringT* t = Attribute(item, "IAPID"))
        iapId = *t;
    if (const TavStringT* t = Attribute(item, "highlight"))
        highlight = Single(t->CStr());
    if (const TavStringT* t = Attribute(item, "onBeltProg"))
        beltProgressionScale = Single(t->CStr());
    if (const TavStringT* t = Attribute(item, "buyableUntil"))
        buyableUntil = Integer(t->CStr());
    // The sale's end goes through single precision on its way to the 32-bit
    // time field, so a time beyond 2^24 keeps only 24 significant bits.
    if (const TavStringT* t = Attribute(item, "saleUntil"))
        saleUntil = static_cast<int32_t>(Unsigned(Single(t->CStr())));
    if (const TavStringT* t = Attribute(item, "icerinkcompatible"))
        iceRinkCompatible = IsTrue(t->CStr());
}

// FillData does not touch specName, so a name set here survives a refill.
void ShoppingItem::SetSpecName(const TavStringT& spec)
{
    specName = spec;
}

int32_t ShoppingItem::GetQuantity(size_t entry) const
{
    TAV_ASSERT(entry < prices.size(), "price entry %zu of %zu", entry, prices.size());
    return prices[entry]->quantity;
}

int32_t ShoppingItem::GetUnlockLevel(size_t entry) const
{
    TAV_ASSERT(entry < prices.size(), "price entry %zu of %zu", entry, prices.size());
    return prices[entry]->unlockLevel;
}

int32_t ShoppingItem::GetIndex(size_t entry) const
{
    TAV_ASSERT(entry < prices.size(), "price entry %zu of %zu", entry, prices.size());
    return prices[entry]->index;
}

bool ShoppingItem::GetHides(size_t entry) const
{
    TAV_ASSERT(entry < prices.size(), "price entry %zu of %zu", entry, prices.size());
    return prices[entry]->hides;
}

// The price is written even when the answer is false, so callers must go by the result and not by
// the value. `out` must not be null.
bool ShoppingItem::GetHardPrice(size_t entry, uint32_t* out) const
{
    TAV_ASSERT(entry < prices.size(), "price entry %zu of %zu", entry, prices.size());
    *out = prices[entry]->fullHardPrice;
    return prices[entry]->currencyKind == ShoppingItemPrice::kHard;
}

// True says only that the entry is of the hard kind; hasReducedHardPrice tells whether a reduced
// price was actually given.
bool ShoppingItem::GetReducedHardPrice(size_t entry, uint32_t* out) const
{
    TAV_ASSERT(entry < prices.size(), "price entry %zu of %zu", entry, prices.size());
    *out = prices[entry]->reducedHardPrice;
    return prices[entry]->currencyKind == ShoppingItemPrice::kHard;
}

bool ShoppingItem::GetSoftPrice(size_t entry, uint32_t* out) const
{
    TAV_ASSERT(entry < prices.size(), "price entry %zu of %zu", entry, prices.size());
    *out = prices[entry]->softPrice;
    return prices[entry]->currencyKind == ShoppingItemPrice::kSoft;
}

// Takes the document's Index value and returns a position in prices, which the getters above
// expect. With duplicates the earliest entry wins.
int32_t ShoppingItem::FindEntryByIndex(int32_t index) const
{
    for (size_t i = 0; i < prices.size(); ++i)
        if (prices[i]->index == index)
            return static_cast<int32_t>(i);
    return -1;
}

// The 0 for a missing main entry means that hiding alternatives are then not considered at level 0
// or above.
int32_t ShoppingItem::GetFirstIndexUnlockLevel() const
{
    const int32_t entry = FindEntryByIndex(1);
    return entry < 0 ? 0 : prices[static_cast<size_t>(entry)]->unlockLevel;
}

// The maximum as start value lets the first entry replace it; without entries it is returned as
// is, a level to be read as "none".
int32_t ShoppingItem::GetMinUnlockLevel() const
{
    int32_t lowest = std::numeric_limits<int32_t>::max();
    for (const auto& price : prices)
        if (price->unlockLevel < lowest)
            lowest = price->unlockLevel;
    return lowest;
}

bool ShoppingItem::HasMultipleQuantity() const
{
    for (const auto& price : prices)
        if (price->quantity > 1)
            return true;
    return false;
}

// `entry` is not checked here and must be below prices.size(), as the loops below ensure. With a
// main entry unlocking at 10, a hiding alternative is considered at level 9 and dropped at level
// 10.
bool ShoppingItem::IsEntryConsidered(size_t entry, int32_t playerLevel) const
{
    const ShoppingItemPrice& price = *prices[entry];
    return price.index == 1 || !price.hides || playerLevel < GetFirstIndexUnlockLevel();
}

void ShoppingItem::GetPriceAvailability(bool* outSoftExists, bool* outSoftUnlocked, bool* outHardExists,
                                        bool* outHardUnlocked) const
{
    GetPriceAvailabilityAt(PlayerLevel(), outSoftExists, outSoftUnlocked, outHardExists, outHardUnlocked);
}

// All four outputs are written, so none may be null. An entry with both prices counts as hard
// only. Take a soft main entry unlocking at 10 and a hiding hard alternative unlocking at 3: at
// level 5 both kinds exist but only hard is unlocked; at level 10 the alternative drops out,
// leaving soft existing and unlocked.
void ShoppingItem::GetPriceAvailabilityAt(int32_t playerLevel, bool* outSoftExists, bool* outSoftUnlocked,
                                          bool* outHardExists, bool* outHardUnlocked) const
{
    *outSoftExists = *outSoftUnlocked = *outHardExists = *outHardUnlocked = false;
    for (size_t i = 0; i < prices.size(); ++i) {
        if (!IsEntryConsidered(i, playerLevel))
            continue;
        const ShoppingItemPrice& price = *prices[i];
        const bool unlocked = playerLevel >= price.unlockLevel;
        if (price.currencyKind == ShoppingItemPrice::kHard) {
            *outHardExists = true;
            *outHardUnlocked = *outHardUnlocked || unlocked;
        } else if (price.currencyKind == ShoppingItemPrice::kSoft) {
            *outSoftExists = true;
            *outSoftUnlocked = *outSoftUnlocked || unlocked;
        }
    }
}

bool ShoppingItem::HasFreePrice() const
{
    return HasFreePriceAt(PlayerLevel());
}

// The entry's own unlock level is not tested, so a free entry counts even while it is still locked
// for the player.
bool ShoppingItem::HasFreePriceAt(int32_t playerLevel) const
{
    for (size_t i = 0; i < prices.size(); ++i) {
        if (!IsEntryConsidered(i, playerLevel))
            continue;
        const ShoppingItemPrice& price = *prices[i];
        // The kind is checked along with the amount because unset prices are 0 too; otherwise a
        // hard entry without a soft price would pass as free.
        if ((price.currencyKind == ShoppingItemPrice::kSoft && price.softPrice == 0) ||
            (price.currencyKind == ShoppingItemPrice::kHard && price.fullHardPrice == 0))
            return true;
    }
    return false;
}

bool ShoppingItem::IsOnSale() const
{
    return IsOnSaleAt(TimerTime());
}

// The end is exclusive: with saleUntil 1000 the sale runs at 999 and is over at 1000. The start of
// a sale is not modelled.
bool ShoppingItem::IsOnSaleAt(int64_t now) const
{
    return saleUntil != -1 && now < saleUntil;
}
