/*
 * Repairs broken items, by a timer or at once for gems, a tweet or a video. MakeOffer sets the
 * price and remembers the kind of offer, which FixNow reads, so it has to run first. Gems complete
 * the repair within the call; a tweet or video parks the item's indices as pending until the game
 * reports back, and FinishPending then completes it. The method and the gems paid are kept until
 * they are taken.
 */
#include "InventoryRepairing.h"

#include "GameEvents.h"
#include "InventoryCatalogueModel.h"
#include "InventoryView.h"
#include "ScreenPopup.h"

#include "internal/InventoryAsk.h"

#include <algorithm>
#include <string>
#include <utility>

using InventoryCatalogue::Category;
using InventoryCatalogue::Item;
using inventory::Ask;
using inventory::Tell;

int32_t InventoryRepairing::GemCost(const Item& item, int32_t seconds) const
{
    const Category* trampolines = m_model.GetCatalogue().FindCategory("Trampolines");
    // The first trampoline is repaired free. It is recognised by address, so the item must be the
    // catalogue's own object and not a copy.
    if (trampolines && !trampolines->items.empty() && trampolines->items.front() == &item)
        return 0;
    // While free quest repairs have not been stopped, the game names one free item, either by its
    // item id or by its factory type.
    if (Ask(m_game, &Game::UnlockState, -1, "GameFeatures", "StopFreeQuestRepairs") == 0) {
        if (const char* free = Ask(m_game, &Game::FreeRepairItemId, static_cast<const char*>(nullptr))) {
            inventory::ObjectSpecFacts spec;
            const bool hasSpec = m_model.ObjectSpec(item.id.c_str(), &spec);
            if (item.id == free || (hasSpec && spec.factoryType == free))
                return 0;
        }
    }
    // A paid repair costs at least 1, even if the wait works out at 0, which leaves a cost of 0 to
    // mean free.
    return std::max(Ask(m_game, &Game::GemCostForWait, 1, seconds), 1);
}

InventoryRepairing::Offer InventoryRepairing::MakeOffer(const Item& item, const inventory::RepairTimer& timer)
{
    Offer offer;
    offer.gemCost = GemCost(item, m_model.RepairSecondsOf(item, timer));
    // A free repair goes out as a gem offer, ahead of video and tweet, so the player is not asked
    // to do anything for it.
    if (offer.gemCost == 0)
        offer.kind = kOfferGems;
    else if (Ask(m_game, &Game::RepairMode, 0) == 1)
        offer.kind = kOfferVideo;
    else if (!Ask(m_game, &Game::TwitterAvailable, false))
        offer.kind = kOfferGems;
    else {
        offer.kind = kOfferTweet;
        offer.invitesLeft = Ask(m_game, &Game::RemainingTwitterInvites, 0);
    }
    m_offer = offer.kind;
    return offer;
}

void InventoryRepairing::StartTimer(const Item& item)
{
    if (m_model.IsBroken(item))
        Tell(m_game, &Game::StartRepairTimer, item.id.c_str());
}

// Slot 1 is the tweet or video button when such an offer stands; any other slot, or no offer, pays
// by gems. The indices are stored before the game is called, so that an answer arriving during the
// call finds them.
void InventoryRepairing::FixNow(int32_t k, int32_t n, int32_t slot)
{
    if (m_offer == kOfferTweet && slot == 1) {
        // Without an invite left the tweet cannot pay for the repair.
        if (Ask(m_game, &Game::RemainingTwitterInvites, 0) < 1)
            return;
        m_pendingCategory = k;
        m_pendingItem = n;
        Tell(m_game, &Game::PostTwitterInvite);
        return;
    }
    if (m_offer == kOfferVideo && slot == 1) {
        if (!Ask(m_game, &Game::RepairVideoAvailable, false))
            return;
        m_pendingCategory = k;
        m_pendingItem = n;
        Tell(m_game, &Game::ShowRepairVideo);
        return;
    }
    CompleteInstantRepair(k, n, kRepairByGems);
}

void InventoryRepairing::CompleteInstantRepair(int32_t k, int32_t n, int32_t method)
{
    // The item is looked up again from its indices, since a tweet or video may have taken a while.
    // If it is gone, or neither broken nor under a timer by now, there is nothing to repair and
    // the pending pair is dropped.
    const Item* item = m_model.VisibleItem(k, n);
    const inventory::RepairTimer timer = item ? m_model.FindRepairTimer(*item) : inventory::RepairTimer{};
    if (!item || (timer.id == -1 && !m_model.IsBroken(*item))) {
        m_pendingCategory = -1;
        m_pendingItem = -1;
        return;
    }
    const int32_t seconds = m_model.RepairSecondsOf(*item, timer);
    if (method == kRepairByGems) {
        // The price is worked out from the seconds left now, not from the offer shown. With a cost
        // of 5, 4 gems bring up the popup and spend nothing, while 5 are enough.
        const int32_t cost = GemCost(*item, seconds);
        if (Ask(m_game, &Game::Gems, 0) < cost) {
            ScreenPopup::ShowNoGemsPopup(true);
            return;
        }
        Tell(m_game, &Game::SpendGems, cost);
        Tell(m_game, &Game::PlayAudio, "QMPURCHASE");
    }
    // The repair's analytics event goes out as the repair completes.
    m_repairMode = method;
    m_repairGemsPaid = method == kRepairByGems ? GemCost(*item, seconds) : 0;
    const std::string id = item->id;
    if (timer.id == -1) {
        Tell(m_game, &Game::CompleteRepair, id.c_str(), 0);
    } else {
        Tell(m_game, &Game::CompleteRepair, id.c_str(), timer.secondsLeft);
        // The item is updated while its timer still exists; destroying the timer comes last.
        m_view.UpdateItemForTimer(timer.id);
        Tell(m_game, &Game::DestroyTimer, timer.id);
    }
    m_view.Use(*item, false);
    GameEventString idValue(id.c_str());
    // These seconds were read before the repair, so listeners learn how much waiting was skipped.
    GameEventInt secondsValue(seconds);
    GameEvents::Broadcast2(inventory::kEventRepairedNow, &idValue, &secondsValue);
    if (method == kRepairByVideo) {
        inventory::Popup popup;
        popup.name = "popup_video_thanks";
        popup.priority = 2;
        popup.title = "TXT_THANKS_VIDEO_TITLE";
        popup.body = "TXT_THANKS_VIDEO_BODY";
        popup.button = "TXT_OK";
        Tell(m_game, &Game::QueuePopup, popup);
    }
}

// The pair is cleared whether or not the repair went through, so one tweet or video pays for one
// repair at most.
void InventoryRepairing::FinishPending(int32_t method)
{
    if (m_pendingCategory == -1 && m_pendingItem == -1)
        return;
    CompleteInstantRepair(m_pendingCategory, m_pendingItem, method);
    // A completed repair is no longer waiting for anything.
    m_pendingCategory = -1;
    m_pendingItem = -1;
}

void InventoryRepairing::OnTwitterInviteSent()
{
    Tell(m_game, &Game::RecordTwitterInvite);
    FinishPending(kRepairByTweet);
}

void InventoryRepairing::OnRepairVideoWatched()
{
    Tell(m_game, &Game::RecordRepairVideo);
    FinishPending(kRepairByVideo);
}

// Taking the value clears it: a second call returns 0 until another repair completes.
int32_t InventoryRepairing::TakeRepairMode()
{
    return std::exchange(m_repairMode, 0);
}

int32_t InventoryRepairing::TakeRepairGemsPaid()
{
    return std::exchange(m_repairGemsPaid, 0);
}

// The repair method and gems paid are left alone, so values not yet taken outlast a reset.
void InventoryRepairing::Reset()
{
    m_offer = kOfferNone;
    m_pendingCategory = -1;
    m_pendingItem = -1;
}
