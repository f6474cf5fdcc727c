#pragma once

// The inventory ("common/inventory.swf"): the player browses the shop
// catalogue, sees what they own, buys, puts items into the world (place
// mode), inflates balloons, dresses the character (customisation mode, the
// catalogue group "Customisation"), repairs broken training items and clears
// the courtyard. The movie draws everything; this class answers its
// questions with plain objects built from the catalogue model's answers, and
// hands what the player asks for to the controller that does it (buying,
// placing, clearing, dressing, repairing, inflating).
//
// The player's records, balances, flow, breadcrumbs, world objects,
// placement, minigames, camera, social and marketing services sit beside or
// above the screens: the game's boot installs one Game that reaches them,
// and each part is handed only its own small interface of it. Without it
// every question answers "nothing, none, 0, false" and the inventory carries
// on. Main thread only, like the movie's callbacks.

#include "InventoryBuying.h"
#include "InventoryCatalogue.h"
#include "InventoryCatalogueModel.h"
#include "InventoryClearing.h"
#include "InventoryDressing.h"
#include "InventoryInflating.h"
#include "InventoryPlacing.h"
#include "InventoryRecords.h"
#include "InventoryRepairing.h"
#include "SubScreen.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>
#include <vector>

class SubScreenInventory final : public SubScreen {
public:
    // Game events the inventory posts.
    enum : int32_t {
        kEventCategoryShown = inventory::kEventCategoryShown,
        kEventDetailsShown = inventory::kEventDetailsShown,
        kEventPurchased = inventory::kEventPurchased,
        kEventPurchaseCancelled = inventory::kEventPurchaseCancelled,
        kEventDetailsClosed = inventory::kEventDetailsClosed,
        kEventItemPlaced = inventory::kEventItemPlaced,
        kEventRepairedNow = inventory::kEventRepairedNow,
        kEventConsumableUsed = inventory::kEventConsumableUsed,
        kEventCategoriesShown = inventory::kEventCategoriesShown,
        kEventInventoryClosed = inventory::kEventInventoryClosed,
        kEventDeflectStarted = inventory::kEventDeflectStarted,
        kEventHowToClosed = inventory::kEventHowToClosed,
        kEventUniformChanged = inventory::kEventUniformChanged,
        kEventCustomisationLeft = inventory::kEventCustomisationLeft,
    };
    using InstantRepairOffer = InventoryRepairing::InstantRepairOffer;
    static constexpr InstantRepairOffer kOfferNone = InventoryRepairing::kOfferNone;
    static constexpr InstantRepairOffer kOfferGems = InventoryRepairing::kOfferGems;
    static constexpr InstantRepairOffer kOfferTweet = InventoryRepairing::kOfferTweet;
    static constexpr InstantRepairOffer kOfferVideo = InventoryRepairing::kOfferVideo;
    static constexpr int32_t kRepairByGems = InventoryRepairing::kRepairByGems;
    static constexpr int32_t kRepairByTweet = InventoryRepairing::kRepairByTweet;
    static constexpr int32_t kRepairByVideo = InventoryRepairing::kRepairByVideo;
    using UniformSlot = inventory::UniformSlot;
    static constexpr UniformSlot kSlotSuit = inventory::kSlotSuit;
    static constexpr UniformSlot kSlotBelt = inventory::kSlotBelt;
    static constexpr UniformSlot kSlotHeadband = inventory::kSlotHeadband;
    using ObjectSpecFacts = inventory::ObjectSpecFacts;
    using SelectedObject = inventory::SelectedObject;
    using RepairTimer = inventory::RepairTimer;
    using UniformColour = inventory::UniformColour;
    using Uniform = inventory::Uniform;
    using PopupAnswer = inventory::PopupAnswer;
    using Popup = inventory::Popup;
    using SpecialOffer = inventory::SpecialOffer;
    using MetricsParameters = inventory::MetricsParameters;

    // What the screen itself asks of the game: the tutorial's and the
    // breadcrumbs' marks, special offers, and the consumables and the
    // deflection minigame it starts. Main thread only.
    class ScreenGame {
    public:
        virtual ~ScreenGame() = default;
        virtual bool TutorialHidesInventory() const = 0;
        virtual bool QuestHighlight() const = 0;
        virtual bool PromoHighlight() const = 0;
        virtual bool QuestCrumbFor(const char* categoryId) const = 0;
        virtual bool GemCrumbForCategory(const char* categoryId) const = 0;
        virtual bool QuestItemCrumb(const char* categoryId, const char* itemId) const = 0;
        virtual bool AnyQuestCrumb() const = 0; // the uniform categories not counted
        virtual bool GemCrumb(const char* categoryId, const char* itemId) const = 0;
        virtual void RefreshPurchaseDataNow() = 0;
        virtual void QueueSpecialOffer(const SpecialOffer& offer) = 0;
        virtual void ShowLocation(const char* location) = 0;
        virtual int32_t ConsumableEffect(const char* id) const = 0; // -1: none
        virtual void ApplyConsumable(const char* id) = 0;
        virtual void RemoveItem(const char* id, int32_t count) = 0;
        virtual int32_t ActiveMinigameType() const = 0;
        virtual const char* ActiveMinigameItem() const = 0;
        virtual void StartMinigame(int32_t type) = 0;
        virtual void SelectDeflectBall(const char* specName) = 0;
        virtual void PlayAudio(const char* name) = 0;
    };

    // Everything the inventory's parts ask of the game, as the program
    // implements it once; each part is handed only its own interface. A
    // question two parts share (the gems, a popup, a sound) is declared in
    // each, and the one implementation answers both.
    class Game : public InventoryCatalogueModel::Game,
                 public InventoryBuying::Game,
                 public InventoryPlacing::Game,
                 public InventoryClearing::Game,
                 public InventoryDressing::Game,
                 public InventoryRepairing::Game,
                 public InventoryInflating::Game,
                 public ScreenGame {};

    // The game the inventory asks (not owned; it outlives its installation).
    // Null: none, and every question answers "nothing, none, 0, false".
    static void SetGame(Game* game);
    static Game* GetGame();
    // The catalogue the inventory lists (copied; the pointers it hands out
    // stay valid until the next call).
    static void SetCatalogue(InventoryCatalogue::Catalogue catalogue);
    // A catalogue read the first time the inventory or a service asks for
    // it, on whichever thread that is (a start need not parse the shop's
    // document before its first frame); it replaces the one set. `source`
    // (not owned) outlives its reading.
    static void SetCatalogueSource(InventoryCatalogue::Source* source);
    static const InventoryCatalogue::Catalogue& GetCatalogue();

    static constexpr const char* kClassName = "SubScreenInventory";

    // Made by the canvas, under its movie path; not yet a listener. The
    // inventory's state is the module's (its class functions are the game's
    // way in), so one inventory at a time.
    SubScreenInventory();
    ~SubScreenInventory() override;

    // The customising flag: the group "Customisation" is listed while set.
    static void SetCustomising(bool on);
    static bool IsCustomising();
    static void ClearCustomisingFlag() { SetCustomising(false); }
    // The player's latest pick while customising, left for the character to
    // react to: the piece's item type and, for an outfit, its outfit index.
    // An empty category is no pick; the reader empties it once it has
    // reacted. Picks outside customisation leave it alone.
    using PendingCustomisation = InventoryDressing::Pick;
    static const PendingCustomisation& GetPendingCustomisation();
    static void ClearPendingCustomisation();

    // Browsing, as the catalogue model answers it for the listed group.
    // The category's identifier at that position of the current group, for
    // the breadcrumbs; null past the end.
    static const char* GetCategory(int32_t index);
    static const InventoryCatalogue::Item* GetVisibleItem(int32_t category, int32_t position, bool forceShop = false);
    static bool OwnsItemInShopCategory(int32_t category);
    static int32_t CountUnlocksForItem(const char* itemId, bool all);
    // 100 once no unlock level of the item lies above the level.
    static int32_t GetUnlockProgressPercent(const char* itemId, int32_t level);
    // The item's how-to popup (closed: who hears its answer; null: the
    // screen); false when nothing was queued.
    static bool ShowHowTo(const char* itemId, bool force, PopupAnswer* closed = nullptr);
    static const char* GetInstructionTitle(const char* instructionId);
    // The item whose details are shown; empty when none.
    static const TavStringT& GetShownItemId();

    // Uses the item the way its kind is used: a placement is placed, a
    // consumable applied, a balloon or deflection ball taken up, a uniform
    // piece put on (force: past the ice rink's guard).
    static void UseItem(const InventoryCatalogue::Item& item, bool force);
    // The world's cap on objects was reached: its popup, the first time.
    static bool ShowObjectCapPopup();

    // Repairs.
    static int32_t GetRepairGemCost(const InventoryCatalogue::Item& item, int32_t seconds);
    // How the last early repair was finished (kRepairByGems, kRepairByTweet,
    // kRepairByVideo; 0 when none since the last take) and the gems it
    // cost; each read resets it to 0 (the analytics' repair event).
    static int32_t TakeRepairMode();
    static int32_t TakeRepairGemsPaid();
    static void OnTwitterInviteSent();
    static void OnRepairVideoWatched();
    // The running repairs the current list shows: {category, item, timer}.
    struct RepairDisplayEntry {
        int32_t category = -1;
        int32_t item = -1;
        int32_t timerId = -1;
    };
    static const std::vector<RepairDisplayEntry>& GetRepairDisplayList();
    // The last uniform piece put on: its item type and outfit index.
    static const TavStringT& GetLastAppliedType();
    static int32_t GetLastAppliedOutfit();

    // Invokes on the movie (nothing without its object).
    static void Highlight();
    static void ShowMe();
    static void HideMe();
    static void UpdateTutorialData();
    static void CreateItems(int32_t category);
    static void CloseAll();
    static void SpecialPurchaseCancelled();
    static void UpdatePurchaseData(int64_t secondsLeft);
    static void PlaceItemEnable();
    static void PlaceItemDisable();
    static void PlacementAction();
    static void PlaceUpdate(int32_t x, int32_t y);
    static void InteractiveOpen();
    static void EndInteractiveMode();
    static void PlaceTimerShow(float duration, float x, float y);
    static void PlaceTimerHide();
    static void OpenPlaceMode(void* object);
    static void OpenPlaceModeForItem(const char* itemId);
    static void OpenCleanupConfirmation(const char* itemId, bool replace);
    static void UpdateItemForTimer(int32_t timerId);
    static void UpdateSingleItem(int32_t category, int32_t item, bool flag);
    static void RefreshCurrentCategory();
    static void ShowRepairNotification();
    static void CloseLargePopup(const char* itemId);

    // Forgets every class-wide state but the game and catalogue (tests).
    static void ResetState();

    void OnMovieLoaded(TavFlashManagerEvent& event) override;
    void OnShow() override;
    void OnHide() override;

};
