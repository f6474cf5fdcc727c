#pragma once

// Repairing broken training items from the inventory: a repair timer runs
// for free, or the player finishes it at once with gems, a tweet or a video
// (whichever the details offered); the repaired item is used again. The
// first trampoline and the current quest's item repair for nothing.

#include "InventoryCatalogue.h"
#include "InventoryRecords.h"

#include <cstdint>

class InventoryCatalogueModel;
class InventoryView;

class InventoryRepairing {
public:
    // What repairing asks of the game: the timers, the gems, the social
    // and video services. Main thread only.
    class Game {
    public:
        virtual ~Game() = default;
        virtual int32_t Gems() const = 0;
        virtual void SpendGems(int32_t gems) = 0;
        virtual int32_t GemCostForWait(int32_t seconds) const = 0;
        // A named unlock's state (-1 no such entry, 0 locked, 1 unlocked).
        virtual int32_t UnlockState(const char* group, const char* name) const = 0;
        virtual const char* FreeRepairItemId() const = 0; // the current quest's; null: none
        virtual void StartRepairTimer(const char* id) = 0;
        virtual void CompleteRepair(const char* id, int32_t seconds) = 0;
        virtual void DestroyTimer(int32_t id) = 0;
        virtual int32_t RepairMode() = 0; // brought up to date first: 0 tweet, 1 video
        virtual bool TwitterAvailable() const = 0;
        virtual int32_t RemainingTwitterInvites() const = 0;
        virtual void PostTwitterInvite() = 0;
        virtual void RecordTwitterInvite() = 0;
        virtual bool RepairVideoAvailable() const = 0;
        virtual void ShowRepairVideo() = 0;
        virtual void RecordRepairVideo() = 0;
        virtual void QueuePopup(const inventory::Popup& popup) = 0;
        virtual void PlayAudio(const char* name) = 0;
    };

    // How the last item details offered to finish a repair at once.
    enum InstantRepairOffer : int32_t { kOfferNone = -1, kOfferGems = 0, kOfferTweet = 2, kOfferVideo = 3 };
    // How an instant repair is paid.
    enum : int32_t { kRepairByGems = 1, kRepairByTweet = 2, kRepairByVideo = 3 };
    // The details' offer: what the first slot takes, the gems the repair
    // costs now (the second slot's, or the first's when gems are offered),
    // and the tweets left (negative: none can be sent).
    struct Offer {
        InstantRepairOffer kind = kOfferNone;
        int32_t gemCost = 0;
        int32_t invitesLeft = 0;
    };

    InventoryRepairing(InventoryCatalogueModel& model, InventoryView& view) : m_model(model), m_view(view) {}
    void SetGame(Game* game) { m_game = game; }

    // The gems an instant repair of the item costs with that wait left:
    // at least one, or none for a free repair.
    int32_t GemCost(const InventoryCatalogue::Item& item, int32_t seconds) const;
    // The offer the details show for the broken item; remembered for the
    // player's answer.
    Offer MakeOffer(const InventoryCatalogue::Item& item, const inventory::RepairTimer& timer);
    InstantRepairOffer LastOffer() const { return m_offer; }
    void ForgetOffer() { m_offer = kOfferNone; }
    // Starts the free repair timer of a broken item.
    void StartTimer(const InventoryCatalogue::Item& item);
    // The details' repair slot was tapped: the offered tweet or video is
    // asked for first, else the gems are paid.
    void FixNow(int32_t category, int32_t item, int32_t slot);
    void CompleteInstantRepair(int32_t category, int32_t item, int32_t method);
    void OnTwitterInviteSent();
    void OnRepairVideoWatched();
    // How the last early repair was finished (kRepairBy...; 0 when none
    // since the last take) and the gems it cost; each read resets it.
    int32_t TakeRepairMode();
    int32_t TakeRepairGemsPaid();
    void Reset();

private:
    void FinishPending(int32_t method);

    InventoryCatalogueModel& m_model;
    InventoryView& m_view;
    Game* m_game = nullptr;
    InstantRepairOffer m_offer = kOfferNone;
    // The repair waiting for its tweet or video.
    int32_t m_pendingCategory = -1;
    int32_t m_pendingItem = -1;
    int32_t m_repairMode = 0;
    int32_t m_repairGemsPaid = 0;
};
