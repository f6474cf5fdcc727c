#pragma once

// The game's own special offers: popups that offer one shop entry for sale,
// shown by the advertising rules in place of a provider advertisement when
// the player's situation matches one of the promotion's criteria. Built from
// the "In-House" array of the Marketing section; grouped by the section's
// supported event names. The marketing manager owns both.

#include "TavString.h"

#include <cstdint>
#include <vector>

class MarketingGame;
struct TavDictionaryEntry;

// When a promotion may show for an event name.
struct InHousePromotionCriterion {
    TavStringT event{"Invalid"};
    int32_t minLevel = -1;
    int32_t maxLevel = 2147483647;
    int32_t minTotalMiniGames = -1;
    int32_t maxTotalMiniGames = 2147483647;
    TavStringT activeQuestId; // empty: any quest
    TavStringT activeTermId;  // empty: any term
    // Shows only while fewer in-house promotions than this were shown in the
    // session (compared unsigned: a negative limit never stops it).
    int32_t sessionImpressionLimit = 2147483647;
};

class InHousePromotion {
public:
    static constexpr int32_t kPurchaseItem = 0;
    static constexpr int32_t kInvalid = -1;

    // Reads one element of "In-House"; a missing required key (or a type
    // other than "PurchaseItem") makes it invalid, but it is still built.
    explicit InHousePromotion(const TavDictionaryEntry* entry);

    bool HasCriterionForEvent(const TavStringT& event) const;
    // The shop checks (the profile, the catalogue, ownership, cart upgrades),
    // then any criterion for the event against the criteria snapshot.
    bool IsEligible(const TavStringT& event, MarketingGame& game) const;
    // Queues the special-offer popup and counts the impression; an invalid
    // promotion does nothing. A missing icon key shows the default icon.
    void Show(MarketingGame& game) const;

    // Back to 0 at every session start.
    static void ResetSessionImpressions();
    static uint32_t GetSessionImpressions();

    TavStringT shopId{"No Shop ID"};
    int32_t type = kInvalid;
    TavStringT icon;
    TavStringT popUpType;
    TavStringT title;
    TavStringT description;
    TavStringT promotionText;
    TavStringT tagText;
    std::vector<InHousePromotionCriterion> criteria;
};

class InHousePromotionGroup {
public:
    explicit InHousePromotionGroup(const TavStringT& eventName) : event(eventName) {}

    TavStringT event;
    // Not owned: the marketing manager's promotions, in "In-House" order.
    std::vector<const InHousePromotion*> promotions;
};
