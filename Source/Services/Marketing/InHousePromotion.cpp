/*
 * Turns one "In-House" element into a promotion, judges whether it may be offered for an event,
 * and queues its popup. The constructor fills the texts and criteria; IsEligible weighs them
 * against the shop, what the player owns and the marketing manager's criteria snapshot, which is
 * only as fresh as the last UpdateCriteriaValues. Show hands the popup to the game and raises a
 * session counter shared by all promotions, and that counter feeds back into IsEligible through
 * each criterion's impression limit.
 */
#include "InHousePromotion.h"

#include "MarketingGame.h"
#include "MarketingManager.h"

#include "ShoppingInventory.h"
#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

#include <atomic>
#include <cstdio>

namespace {

// Every in-house promotion shown this session, together. The session start
// that clears it may come from a state's worker thread.
std::atomic<uint32_t> g_sessionImpressions{0};

bool ReadText(const TavDictionaryEntry* entry, const char* key, TavStringT& out)
{
    return TavDictionaryUtils::GetString(entry, key, &out) != 0;
}

} // namespace

InHousePromotion::InHousePromotion(const TavDictionaryEntry* entry)
{
    // A null entry leaves the member defaults, so the type stays kInvalid and Show does nothing.
    if (!entry)
        return;
    TavStringT promotionType;
    if (ReadText(entry, "promotionType", promotionType) && promotionType == "PurchaseItem")
        type = kPurchaseItem;
    // Each text is read into its own flag before the test, so a missing shopID does not skip the
    // icon read. A missing key sets kInvalid again even after "PurchaseItem" was accepted.
    const bool hasShopId = ReadText(entry, "shopID", shopId);
    const bool hasIcon = ReadText(entry, "icon", icon);
    if (!hasShopId || !hasIcon)
        type = kInvalid;
    const bool hasTitle = ReadText(entry, "textTitle", title);
    const bool hasDescription = ReadText(entry, "textDescription", description);
    const bool hasText = ReadText(entry, "textGet", promotionText);
    if (!hasTitle || !hasDescription || !hasText)
        type = kInvalid;
    ReadText(entry, "tagText", tagText);
    ReadText(entry, "popUpType", popUpType);
    // Without a criteria array the list stays empty, so HasCriterionForEvent is false for each
    // event and the promotion joins no group.
    const TavDictionaryEntry* list = TavDictionaryEntry::GetEntry(entry, "criteria", 1);
    if (!list || list->type != kTavDictionaryArray)
        return;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(list, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        InHousePromotionCriterion criterion;
        ReadText(element, "event", criterion.event);
        TavDictionaryUtils::GetInt(element, "minLevel", &criterion.minLevel);
        TavDictionaryUtils::GetInt(element, "maxLevel", &criterion.maxLevel);
        TavDictionaryUtils::GetInt(element, "minTotalMiniGames", &criterion.minTotalMiniGames);
        TavDictionaryUtils::GetInt(element, "maxTotalMiniGames", &criterion.maxTotalMiniGames);
        ReadText(element, "activeQuestID", criterion.activeQuestId);
        ReadText(element, "activeTermID", criterion.activeTermId);
        TavDictionaryUtils::GetInt(element, "SessionTotalImpressions", &criterion.sessionImpressionLimit);
        criteria.push_back(std::move(criterion));
    }
}

bool InHousePromotion::HasCriterionForEvent(const TavStringT& event) const
{
    for (const InHousePromotionCriterion& criterion : criteria) {
        if (criterion.event == event)
            return true;
    }
    return false;
}

bool InHousePromotion::IsEligible(const TavStringT& event, MarketingGame& game) const
{
    if (!game.hasProfile())
        return false;
    const char* id = shopId.CStr();
    if (!ShoppingInventory::HasItemOrCategory(id))
        return false;
    // A cart upgrade counts as owned from level 1 on; other entries are judged by the inventory
    // instead.
    if (game.isCartUpgrade(id)) {
        if (game.cartUpgradeLevel(id) > 0)
            return false;
    } else {
        // For a position other than -1, owning one listed item is enough to refuse. The id's own
        // inventory count must be 0 as well.
        const int32_t position = ShoppingInventory::GetShopCategoryIndex(id);
        if (position != -1 && game.ownsAnyListedItem(position))
            return false;
        if (game.inventoryItemCount(id) != 0)
            return false;
    }
    const MarketingCriteria& snapshot = MarketingManager::GetCriteria();
    // One passing criterion is enough, and each continue rejects only that one. With levels 1 to 5
    // and 10 to 20 for the same event, level 12 fails the first and passes the second.
    for (const InHousePromotionCriterion& c : criteria) {
        if (!(c.event == event))
            continue;
        if (snapshot.playerLevel < c.minLevel || snapshot.playerLevel > c.maxLevel)
            continue;
        if (!c.activeQuestId.IsEmpty() && !(c.activeQuestId == snapshot.activeQuestId))
            continue;
        if (!c.activeTermId.IsEmpty() && !(c.activeTermId == snapshot.activeTermId))
            continue;
        if (snapshot.completedMinigameSessions < c.minTotalMiniGames ||
            snapshot.completedMinigameSessions > c.maxTotalMiniGames)
            continue;
        // A limit of 3 passes at 0, 1 and 2 impressions and fails at 3. The cast turns -1 into
        // 4294967295.
        if (g_sessionImpressions >= static_cast<uint32_t>(c.sessionImpressionLimit))
            continue;
        return true;
    }
    return false;
}

void InHousePromotion::Show(MarketingGame& game) const
{
    if (type == kInvalid)
        return;
    const char* iconPath = game.iconForFlash(icon.CStr());
    if (!iconPath) {
        // The popup needs an icon: the map's default one stands in.
        std::printf("promotion %s: no icon \"%s\" in the icon map; showing the default icon\n", shopId.CStr(),
                    icon.CStr());
        iconPath = game.iconForFlash("Default");
        // The map may lack the default icon too; the offer then carries an empty path, not null.
        if (!iconPath)
            iconPath = "";
    }
    // The offer borrows pointers into this promotion's texts, so they hold only while the
    // promotion lives unchanged.
    MarketingSpecialOffer offer;
    offer.shopId = shopId.CStr();
    offer.title = title.CStr();
    offer.description = description.CStr();
    offer.icon = iconPath;
    offer.promotionText = promotionText.CStr();
    offer.orientation = popUpType.CStr();
    offer.refreshCategory = false;
    offer.tagText = tagText.CStr();
    game.queueSpecialOffer(offer);
    ++g_sessionImpressions;
}

void InHousePromotion::ResetSessionImpressions()
{
    g_sessionImpressions = 0;
}

uint32_t InHousePromotion::GetSessionImpressions()
{
    return g_sessionImpressions;
}
