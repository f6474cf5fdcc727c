/*
 * Answers the inventory's questions by combining the catalogue with the game's live records.
 * GetCatalogue loads from a pending source on first use, and the position-based calls go through
 * Group and CategoryOf, which choose the shop or customisation list. IsVisible is the filter
 * beneath item positions and category locks, so a position can mean a different item once the
 * level, the clock or the player's records change. Game queries mostly pass through Ask with a
 * fallback value, while ShowHowTo writes back, marking an instruction as seen and queuing its
 * popup.
 */
#include "InventoryCatalogueModel.h"

#include "IconForFlash.h"

#include "internal/InventoryAsk.h"

#include <algorithm>
#include <cstring>

namespace {

using InventoryCatalogue::Catalogue;
using InventoryCatalogue::Category;
using InventoryCatalogue::Item;
using InventoryCatalogue::Price;
using Model = InventoryCatalogueModel;
using inventory::Ask;
using inventory::Tell;

// The rows point at string literals, so the titles and bodies handed out stay valid for the whole
// run.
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
    // The match is exact and case-sensitive; a null id matches no row and ends in null.
    for (const InstructionTexts& row : kTable)
        if (id && std::strcmp(row.id, id) == 0)
            return &row;
    return nullptr;
}

} // namespace

void InventoryCatalogueModel::SetCatalogue(Catalogue catalogue)
{
    std::lock_guard<std::mutex> lock(m_catalogueMutex);
    // Drops a pending source, which would otherwise replace this catalogue at the next
    // GetCatalogue.
    m_loader.store(nullptr, std::memory_order_release);
    m_catalogue = std::move(catalogue);
}

void InventoryCatalogueModel::SetCatalogueSource(InventoryCatalogue::Source* source)
{
    std::lock_guard<std::mutex> lock(m_catalogueMutex);
    // Nothing is read yet. The release store pairs with the acquire load in GetCatalogue, so a
    // thread that sees the source also sees what was written before it was set.
    m_loader.store(source, std::memory_order_release);
}

const Catalogue& InventoryCatalogueModel::GetCatalogue()
{
    // Once the catalogue is loaded this check is the whole cost, and the mutex is not taken.
    if (m_loader.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(m_catalogueMutex);
        // Checked again under the lock, because another thread may have finished the read while
        // this one waited. Relaxed order is enough here, as the mutex already orders the two.
        if (InventoryCatalogue::Source* loader = m_loader.load(std::memory_order_relaxed)) {
            // Runs with the mutex held, so ReadCatalogue must not call back into this model's
            // catalogue functions: std::mutex is not recursive.
            m_catalogue = loader->ReadCatalogue();
            // Cleared after the catalogue is in place; a thread whose acquire load sees this null
            // also sees the finished contents.
            m_loader.store(nullptr, std::memory_order_release);
        }
    }
    return m_catalogue;
}

const std::vector<const Category*>& InventoryCatalogueModel::Group(bool customisation)
{
    return customisation ? GetCatalogue().customisation : GetCatalogue().shop;
}

const Category* InventoryCatalogueModel::CategoryOf(int32_t index, bool customisation)
{
    const auto& group = Group(customisation);
    return index >= 0 && static_cast<size_t>(index) < group.size() ? group[static_cast<size_t>(index)] : nullptr;
}

int32_t InventoryCatalogueModel::CategoryCount()
{
    return static_cast<int32_t>(Group(m_customising).size());
}

const Category* InventoryCatalogueModel::CategoryAt(int32_t index)
{
    return CategoryOf(index, m_customising);
}

const Category* InventoryCatalogueModel::ShopCategoryAt(int32_t index)
{
    return CategoryOf(index, false);
}

const Item* InventoryCatalogueModel::VisibleItem(int32_t category, int32_t position, bool forceShop)
{
    const Category* listed = CategoryOf(category, m_customising && !forceShop);
    if (!listed || position < 0)
        return nullptr;
    int32_t seen = 0;
    // The && chain raises seen for visible items alone. With A hidden and B and C visible,
    // position 1 skips A, counts B as 0 and returns C.
    for (const Item* item : listed->items)
        if (item && IsVisible(*item) && seen++ == position)
            return item;
    return nullptr;
}

bool InventoryCatalogueModel::IsVisible(const Item& item)
{
    if (!item.environment.empty()) {
        // With no level name known, an item bound to a level is hidden.
        const char* level = Ask(m_game, &Game::CurrentLevelName, static_cast<const char*>(nullptr));
        if (!level || item.environment != level)
            return false;
    }
    // The item is still listed at the very second buyableUntil names, and an owned one stays
    // listed after it.
    if (item.buyableUntil != -1 && Ask(m_game, &Game::TimerTime, int64_t{0}) > item.buyableUntil && !Owns(item))
        return false;
    if (IsCartUpgrade(item.id.c_str())) {
        const int32_t type = CartUpgradeType(item.id.c_str());
        // Lists just the next step of a cart: at cart level 2 the upgrade rated 3 shows, while
        // those rated 2 or 4 do not.
        if (Ask(m_game, &Game::CartLevel, 0, type) != Ask(m_game, &Game::CartUpgradeRating, 0, item.id.c_str()) - 1)
            return false;
    }
    return true;
}

bool InventoryCatalogueModel::IsCategoryAvailable(const Category& category)
{
    if (category.buyableUntil == -1 || Ask(m_game, &Game::TimerTime, int64_t{0}) < category.buyableUntil)
        return true;
    // After the end time one owned item keeps the category, even an item that IsVisible would
    // hide.
    return std::any_of(category.items.begin(), category.items.end(),
                       [this](const Item* i) { return i && Owns(*i); });
}

int32_t InventoryCatalogueModel::SmallestUnlockLevel(const Category& category)
{
    // -1 marks that no level has been seen yet, so the first entry is taken whatever its level.
    // Entries at 7, 4 and 9 leave 7, then 4, then 4.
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

// One visible item is enough: owned, a cart upgrade once the player has one, or with an entry at
// or below the player's level.
bool InventoryCatalogueModel::IsCategoryUnlocked(int32_t k)
{
    const Category* category = CategoryAt(k);
    if (!category)
        return false;
    for (const Item* item : category->items) {
        if (!item || !IsVisible(*item))
            continue;
        if (Owns(*item))
            return true;
        if (IsCartUpgrade(item->id.c_str()) && Ask(m_game, &Game::HasAnyCartUpgrade, false))
            return true;
        for (const Price& price : item->prices)
            if (price.unlockLevel <= Level())
                return true;
    }
    return false;
}

bool InventoryCatalogueModel::OwnsItemInShopCategory(int32_t k)
{
    // Ends at the null VisibleItem gives past the last item, so an unknown category answers false
    // at once. Each call rescans the category from its start.
    for (int32_t n = 0;; ++n) {
        const Item* item = VisibleItem(k, n, true);
        if (!item)
            return false;
        if (Owns(*item))
            return true;
    }
}

bool InventoryCatalogueModel::CategoryRestricted(int32_t k)
{
    const Category* category = CategoryAt(k);
    if (!category || category->iapId.empty())
        return false;
    for (int32_t n = 0;; ++n) {
        const Item* item = VisibleItem(k, n);
        // The end was reached without an owned item. A category with an iapId but no visible items
        // lands here too and counts as restricted.
        if (!item)
            return true;
        if (Owns(*item))
            return false;
    }
}

int32_t InventoryCatalogueModel::Level() const
{
    return Ask(m_game, &Game::PlayerLevel, 0);
}

int64_t InventoryCatalogueModel::Now() const
{
    return Ask(m_game, &Game::CurrentTime, int64_t{0});
}

bool InventoryCatalogueModel::Owns(const Item& item) const
{
    return Ask(m_game, &Game::ItemCount, 0, item.id.c_str()) > 0;
}

bool InventoryCatalogueModel::HasEntry(const char* itemId) const
{
    return Ask(m_game, &Game::HasEntry, false, itemId);
}

bool InventoryCatalogueModel::IsMastered(const char* itemId) const
{
    return Ask(m_game, &Game::IsMastered, false, itemId);
}

bool InventoryCatalogueModel::IsBroken(const Item& item) const
{
    return Ask(m_game, &Game::IsBroken, false, item.id.c_str());
}

int32_t InventoryCatalogueModel::AvailableCount(const Item& item) const
{
    const int32_t owned = Ask(m_game, &Game::ItemCount, 0, item.id.c_str());
    inventory::ObjectSpecFacts spec;
    // Without a spec there is no name to count in the world by, so the owned number stands.
    if (!ObjectSpec(item.id.c_str(), &spec))
        return std::max(owned, 0);
    // For balloons and placements that cannot be repaired, copies standing in the world are not
    // subtracted.
    if ((item.type == "placement" && !spec.repairable) || item.type == "balloon")
        return std::max(owned, 0);
    // Owning 5 with 2 in the world leaves 3. The floor of 0 covers a world that holds more copies
    // than are owned.
    return std::max(owned - CountBySpecName(spec.name.c_str()), 0);
}

inventory::RepairTimer InventoryCatalogueModel::FindRepairTimer(const Item& item) const
{
    return Ask(m_game, &Game::FindRepairTimer, inventory::RepairTimer{}, item.id.c_str());
}

int32_t InventoryCatalogueModel::RepairSecondsOf(const Item& item, const inventory::RepairTimer& timer) const
{
    // An id of -1 means no timer is running. The record uses the same -1 for none, so a stored 0
    // is a real answer and does not fall through to the cadence.
    if (timer.id != -1)
        return timer.secondsLeft;
    const int32_t seconds = Ask(m_game, &Game::RepairSeconds, -1, item.id.c_str());
    return seconds != -1 ? seconds : item.cadence;
}

bool InventoryCatalogueModel::ObjectSpec(const char* itemId, inventory::ObjectSpecFacts* out) const
{
    return Ask(m_game, &Game::ObjectSpec, false, itemId, out);
}

int32_t InventoryCatalogueModel::CountBySpecName(const char* specName) const
{
    return Ask(m_game, &Game::CountBySpecName, 0, specName);
}

int32_t InventoryCatalogueModel::CountByFactoryType(const char* type) const
{
    return Ask(m_game, &Game::CountByFactoryType, 0, type);
}

bool InventoryCatalogueModel::IsCartUpgrade(const char* itemId) const
{
    return Ask(m_game, &Game::IsCartUpgrade, false, itemId);
}

int32_t InventoryCatalogueModel::CartUpgradeType(const char* itemId) const
{
    return Ask(m_game, &Game::CartUpgradeType, 0, itemId);
}

int32_t InventoryCatalogueModel::CountUnlocksForItem(const char* itemId, bool all) const
{
    // UnlocksForItem is called on the game directly here, so the null check has to come first.
    if (!m_game || !itemId)
        return 0;
    const auto unlocks = m_game->UnlocksForItem(itemId);
    if (all)
        return static_cast<int32_t>(unlocks.size());
    return static_cast<int32_t>(std::count_if(unlocks.begin(), unlocks.end(), [](const auto& u) { return u.second; }));
}

int32_t InventoryCatalogueModel::UnlockProgressPercent(const char* itemId, int32_t level) const
{
    if (!m_game || !itemId)
        return 100;
    // Finds the nearest unlock levels on either side of the level, in whatever order they are
    // listed. Below the first unlock the progress counts from 0.
    int32_t previous = 0;
    int32_t next = -1;
    for (const auto& unlock : m_game->UnlocksForItem(itemId)) {
        if (unlock.first <= level)
            previous = std::max(previous, unlock.first);
        else if (next == -1 || unlock.first < next)
            next = unlock.first;
    }
    // Nothing left to unlock above the level: the progress is complete.
    if (next == -1)
        return 100;
    // With unlocks at 2, 6 and 10 and level 5, previous is 2 and next is 6, giving 3 / 4, or 75.
    // The cast drops the fraction, so 100 is not shown early.
    return static_cast<int32_t>(static_cast<double>(level - previous) / static_cast<double>(next - previous) * 100.0);
}

bool InventoryCatalogueModel::IsEntryShown(const Item& item, const Price& price) const
{
    // If the index-1 entry unlocks at 8, a hiding entry shows up to level 7 and is gone from 8 on.
    return price.index == 1 || !price.hides || Level() < item.GetFirstIndexUnlockLevel();
}

bool InventoryCatalogueModel::IsSaleActive(const Item& item) const
{
    // Compared with the game clock, not the event timer that buyableUntil uses; the sale is over
    // at the second saleUntil names.
    return item.saleUntil != -1 && Now() < item.saleUntil;
}

bool InventoryCatalogueModel::IsDiscounted(const Item& item, const Category* category) const
{
    // A null category skips the gem crumb question and leaves the sale alone to decide.
    return IsSaleActive(item) ||
           (category && Ask(m_game, &Game::GemCrumb, false, category->id.c_str(), item.id.c_str()));
}

int32_t InventoryCatalogueModel::FindPriceEntryForSlot(const Item& item, int32_t slot) const
{
    if (item.prices.empty())
        return -1;
    const int32_t count = static_cast<int32_t>(item.prices.size());
    // Works because FindEntryByIndex returns a pointer into item.prices. The result is a document
    // position, not an index: if the index-1 entry is stored second, slot 1 gives 1.
    auto position = [&](const Price* p) { return static_cast<int32_t>(p - item.prices.data()); };
    if (slot == 1) {
        const Price* first = item.FindEntryByIndex(1);
        const bool anyShown =
            std::any_of(item.prices.begin(), item.prices.end(), [&](const Price& p) { return IsEntryShown(item, p); });
        return first && anyShown ? position(first) : -1;
    }
    int32_t seen = 0;
    int32_t answer = -1;
    // Walks by index rather than document order, from 1 to the number of entries; an entry with a
    // higher index is not reached.
    for (int32_t j = 1; j <= count; ++j) {
        const Price* price = item.FindEntryByIndex(j);
        if (!price || !IsEntryShown(item, *price))
            continue;
        // seen stops at slot, so later shown entries keep overwriting the answer. For slot 2 with
        // indices 1, 2 and 3 shown, index 2 is taken first and index 3 replaces it; with index 1
        // alone shown, the answer stays -1.
        if (seen < slot)
            ++seen;
        if (seen == slot)
            answer = position(price);
    }
    return answer;
}

std::string InventoryCatalogueModel::StorePriceText(const char* productId) const
{
    return Ask(m_game, &Game::StorePriceText, std::string(), productId);
}

int32_t InventoryCatalogueModel::DiscountPercent(int32_t full, int32_t reduced)
{
    // Keeps the division below away from zero.
    if (full == 0)
        return 100;
    // A price of 300 reduced to 200 gives 33.3, cut to 33. A reduced price above the full one
    // gives a negative percentage.
    return static_cast<int32_t>(100.0 - static_cast<double>(reduced) / static_cast<double>(full) * 100.0);
}

bool InventoryCatalogueModel::ShowHowTo(const char* itemId, bool force, inventory::PopupAnswer* closed)
{
    const Item* item = GetCatalogue().FindItem(itemId);
    if (!item)
        return false;
    const TavStringT* icon = IconForFlash::GetIcon(item->instructionId.c_str());
    const char* picture = icon ? icon->CStr() : nullptr;
    // Leaving before AddSeenInstructions means an instruction without a picture is not marked as
    // seen.
    if (!picture)
        return false;
    const char* instruction = item->instructionId.c_str();
    // The seen mark belongs to the instruction, so items sharing one also share its single
    // unforced showing.
    if (!force && Ask(m_game, &Game::HasSeenInstructions, false, instruction))
        return false;
    // A forced showing is recorded too, so a later unforced call for the same instruction queues
    // nothing.
    Tell(m_game, &Game::AddSeenInstructions, instruction);
    inventory::Popup popup;
    popup.name = "popup_howto";
    popup.priority = 2;
    popup.title = InstructionTitle(instruction);
    popup.body = InstructionBody(instruction);
    popup.button = "TXT_OK";
    popup.picture = picture;
    popup.closed = closed;
    popup.itemId = item->id.c_str();
    Tell(m_game, &Game::QueuePopup, popup);
    return true;
}

// An unknown or null id gives an empty string rather than null, so the result can be used as text
// without a check.
const char* InventoryCatalogueModel::InstructionTitle(const char* id)
{
    const InstructionTexts* row = FindInstruction(id);
    return row ? row->title : "";
}

const char* InventoryCatalogueModel::InstructionBody(const char* id)
{
    const InstructionTexts* row = FindInstruction(id);
    return row ? row->body : "";
}

// Category positions refer to the shop group again after this, so ones taken while customising no
// longer apply.
void InventoryCatalogueModel::Reset()
{
    m_customising = false;
    m_shownItemId = TavStringT();
}
