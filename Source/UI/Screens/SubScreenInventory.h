#pragma once

// The inventory ("common/inventory.swf"): the player browses the shop
// catalogue, sees what they own, buys, puts items into the world (place
// mode), inflates balloons, dresses the character (customisation mode, the
// catalogue group "Customisation"), repairs broken training items and clears
// the courtyard. The movie draws everything; this class answers its
// questions with plain objects built from the catalogue and the player's
// records, and carries out what it asks for.
//
// The player's records, balances, flow, breadcrumbs, world objects,
// placement, minigames, camera, social and marketing services sit beside or
// above the screens: the game's boot installs one Game that reaches them.
// Without it every question answers "nothing, none, 0, false" and the
// inventory carries on. Main thread only, like the movie's callbacks.

#include "InventoryCatalogue.h"
#include "SubScreen.h"
#include "TavString.h"

#include "platform/flashui/Value.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class SubScreenInventory final : public SubScreen {
public:
    // Game events the inventory posts.
    enum : int32_t {
        kEventCategoryShown = 32,
        kEventDetailsShown = 33,
        kEventPurchased = 35,
        kEventPurchaseCancelled = 36,
        kEventDetailsClosed = 37,
        kEventItemPlaced = 57,
        kEventRepairedNow = 60,
        kEventConsumableUsed = 61,
        kEventCategoriesShown = 62,
        kEventInventoryClosed = 63,
        kEventDeflectStarted = 64,
        kEventHowToClosed = 77,
        kEventUniformChanged = 97,
        kEventCustomisationLeft = 100,
    };
    // Minigame types the inventory starts and ends.
    enum : int32_t { kMinigameNone = 0, kMinigameDeflect = 4 };
    // How the last item details offered to finish a repair at once.
    enum InstantRepairOffer : int32_t { kOfferNone = -1, kOfferGems = 0, kOfferTweet = 2, kOfferVideo = 3 };
    // How an instant repair is paid.
    enum : int32_t { kRepairByGems = 1, kRepairByTweet = 2, kRepairByVideo = 3 };
    enum UniformSlot : int32_t { kSlotSuit = 0, kSlotBelt = 1, kSlotHeadband = 2 };

    // A world object's object spec, as the inventory reads it.
    struct ObjectSpecFacts {
        std::string name;        // the object spec's name ("ST_Basketball")
        std::string factoryType; // "IceRink", ...
        std::string shopItemId;
        bool repairable = false;
        bool infinite = false;
        bool canMove = true;     // "CanMoveInObjectPlacement"
    };
    // The object the placement manager holds.
    struct SelectedObject {
        std::string specItemId;  // its object spec's shop item id
        bool fromWorld = false;  // picked up from the world (not a new copy)
        float damage = 0.0f;     // percent
        bool hoopBall = false;   // labelled "HoopBallCreate"
    };
    // A running repair timer of an item.
    struct RepairTimer {
        int32_t id = -1;
        int32_t secondsLeft = 0;
    };
    // A colour entry of the uniform: its identifier and colours (0..1).
    struct UniformColour {
        std::string id;
        float colour[3] = {};
        float specular[3] = {};
        float specularPower = 0.0f;
    };
    // The character's uniform: its three colour entries' identifiers and
    // the requested outfit.
    struct Uniform {
        std::string colours[3]; // by UniformSlot
        int32_t outfit = 0;
    };
    // A popup of the flow queue; the callback hears the button (1 first,
    // 0 dismissed) and the item id it was queued with.
    using PopupClosed = void (*)(int32_t result, const char* itemId);
    struct Popup {
        const char* name = "";
        int32_t priority = 1;
        const char* title = "";
        const char* body = "";
        const char* button = "TXT_OK";
        const char* picture = "";
        PopupClosed closed = nullptr;
        const char* itemId = "";
    };
    struct SpecialOffer {
        const char* shopId = "";
        const char* title = "";
        const char* description = "";
        const char* icon = "";
        const char* promoText = "";
        const char* tagText = "";
    };
    using MetricsParameters = std::vector<std::pair<std::string, std::string>>;

    // What the inventory asks of the game above the screens; the program
    // implements it once, tests their own. Main thread only.
    class Game {
    public:
        virtual ~Game() = default;

        // The player.
        virtual int32_t PlayerLevel() const = 0;
        virtual int32_t XpInLevel() const = 0;
        virtual int32_t XpThreshold(int32_t level) const = 0; // the experience a level needs
        virtual int32_t Coins() const = 0;
        virtual int32_t Gems() const = 0;
        virtual void SpendCoins(int32_t coins) = 0;
        virtual void SpendGems(int32_t gems) = 0;
        // The inventory record.
        virtual int32_t ItemCount(const char* id) const = 0;
        virtual bool HasEntry(const char* id) const = 0;
        virtual bool IsBroken(const char* id) const = 0;
        virtual bool IsMastered(const char* id) const = 0;
        virtual int32_t RepairSeconds(const char* id) const = 0; // -1: none
        virtual void AddItem(const char* id, int32_t count) = 0; // with a save request
        virtual void RemoveItem(const char* id, int32_t count) = 0;
        virtual bool HasSeenInstructions(const char* id) const = 0;
        virtual void AddSeenInstructions(const char* id) = 0;
        virtual bool SeenObjectCapPopup() const = 0;
        virtual void SetSeenObjectCapPopup() = 0;
        virtual void StartRepairTimer(const char* id) = 0;
        virtual void CompleteRepair(const char* id, int32_t seconds) = 0;
        virtual void RequestSave() = 0;
        // Unlocks: the unlock levels of the descriptions naming an item
        // (with whether each is unlocked), and a named unlock's state
        // (-1 no such entry, 0 locked, 1 unlocked).
        virtual std::vector<std::pair<int32_t, bool>> UnlocksForItem(const char* id) const = 0;
        virtual int32_t UnlockState(const char* group, const char* name) const = 0;
        // Breadcrumbs.
        virtual bool QuestCrumbFor(const char* categoryId) const = 0;
        virtual bool GemCrumbForCategory(const char* categoryId) const = 0;
        virtual bool QuestItemCrumb(const char* categoryId, const char* itemId) const = 0;
        virtual bool AnyQuestCrumb() const = 0; // the uniform categories not counted
        virtual bool GemCrumb(const char* categoryId, const char* itemId) const = 0;
        virtual bool QuestHighlight() const = 0;
        virtual bool PromoHighlight() const = 0;
        virtual void RefreshPurchaseDataNow() = 0;
        // Time.
        virtual int64_t CurrentTime() const = 0; // game clock, seconds
        virtual int64_t TimerTime() const = 0;   // event-timer clock, seconds
        virtual RepairTimer FindRepairTimer(const char* id) const = 0;
        virtual void DestroyTimer(int32_t id) = 0;
        virtual int32_t GemCostForWait(int32_t seconds) const = 0;
        // The flow.
        virtual void QueuePopup(const Popup& popup) = 0;
        virtual const char* CurrentFlowEventName() const = 0;
        virtual void PushGoToCoinShop() = 0;
        virtual void LoadScreen(const char* id) = 0;
        virtual void QueueSpecialOffer(const SpecialOffer& offer) = 0;
        virtual bool TutorialHidesInventory() const = 0;
        // The world.
        virtual const char* CurrentLevelName() const = 0;
        virtual bool IsCartUpgrade(const char* id) const = 0;
        virtual int32_t CartUpgradeType(const char* id) const = 0;
        virtual int32_t CartUpgradeRating(const char* id) const = 0;
        virtual int32_t CartLevel(int32_t type) const = 0;
        virtual bool HasAnyCartUpgrade() const = 0;
        virtual void IncrementCartLevel(int32_t type) = 0;
        virtual bool ObjectSpec(const char* itemId, ObjectSpecFacts* out) const = 0;
        virtual int32_t CountBySpecName(const char* specName) const = 0;
        virtual int32_t CountByFactoryType(const char* type) const = 0;
        virtual int32_t CountDestructible() const = 0;
        // Brings the camera to the first live object of an object spec;
        // false when there is none.
        virtual bool FocusOnFirstOf(const char* specName) = 0;
        virtual void FocusOnItem(const char* itemId) = 0; // the object whose id is the item id's hash
        virtual void CreateInWorld(const char* specName) = 0; // at the identity, appearing
        virtual int32_t RemoveAllPlacedObjects() = 0;          // how many went
        virtual void CollectAll() = 0;
        virtual void SetRandomDelayForFactoryType(const char* type) = 0;
        virtual bool HasEntitySet(const char* itemId) const = 0;
        virtual void LoadEntitySet(const char* itemId) = 0; // places it, checks the cap, focuses
        virtual void CreateHoopBasketball() = 0;           // beside the selected object
        virtual int32_t CheckObjectCap() = 0;
        // Placement.
        virtual bool SelectedObject(SelectedObject* out) = 0;
        virtual void PlaceNewObject(const char* specName) = 0; // opens place mode itself
        virtual bool CanPlaceSelected() const = 0;
        virtual bool CanRotateSelected() const = 0;
        virtual void RotateSelected(float radians) = 0;
        virtual void FinishPlacement() = 0;
        virtual void CancelPlacement() = 0;
        virtual void StartPlacement(void* object) = 0;
        // Minigames.
        virtual int32_t ActiveMinigameType() const = 0;
        virtual const char* ActiveMinigameItem() const = 0;
        virtual void StartMinigame(int32_t type) = 0;
        virtual void AbortActiveMinigame() = 0;
        virtual void SelectDeflectBall(const char* specName) = 0;
        // Consumables and balloons.
        virtual int32_t ConsumableEffect(const char* id) const = 0; // -1: none
        virtual void ApplyConsumable(const char* id) = 0;
        virtual void SetInteractiveMode(int32_t mode) = 0;
        virtual int32_t BalloonType() const = 0;
        virtual void SetBalloonType(int32_t type) = 0;
        virtual void* SpawnBalloon(float x, float y) = 0;
        virtual void ClearSpawnedBalloons() = 0;
        // Social and marketing.
        virtual bool TwitterAvailable() const = 0;
        virtual int32_t RepairMode() = 0; // brought up to date first: 0 tweet, 1 video
        virtual int32_t RemainingTwitterInvites() const = 0;
        virtual void PostTwitterInvite() = 0;
        virtual void RecordTwitterInvite() = 0;
        virtual void RecordRepairVideo() = 0;
        virtual bool RepairVideoAvailable() const = 0;
        virtual void ShowRepairVideo() = 0;
        virtual void ShowLocation(const char* location) = 0;
        virtual void LogEvent(const char* name, const char* item, const char* category,
                              const MetricsParameters& parameters) = 0;
        virtual void LogCleanUp(int32_t kind) = 0;
        virtual void StorePurchase(const char* productId) = 0;
        virtual std::string StorePriceText(const char* productId) const = 0; // empty: unknown
        virtual const char* FreeRepairItemId() const = 0; // the current quest's; null: none
        virtual void ForceXpRefresh() = 0;
        // The character's uniform.
        virtual bool ColourForShopItem(const char* itemId, UniformColour* out) const = 0;
        virtual Uniform WornUniform() const = 0;
        virtual Uniform SavedUniform() const = 0;
        // Puts a colour on (save: into the profile as well, unless preview).
        virtual void SetColour(UniformSlot slot, const UniformColour& colour, bool save, bool preview) = 0;
        virtual void AssignSavedColour(UniformSlot slot, const UniformColour& colour) = 0;
        virtual void SetSavedOutfit(int32_t outfit) = 0;
        virtual void RequestOutfit(int32_t outfit, bool preview) = 0;
        virtual int32_t OutfitIndex(const char* itemId) const = 0;
        virtual bool OutfitCustomisable(int32_t outfit) const = 0;
        virtual const char* UltimateSuitId() const = 0;
        virtual void EmitBeltBurst() = 0;
        virtual void PlayAudio(const char* name) = 0;
    };
    // The game the inventory asks (not owned; it outlives its installation).
    // Null: none, and every question answers "nothing, none, 0, false".
    static void SetGame(Game* game);
    static Game* GetGame();
    // The catalogue the inventory lists (copied; the pointers it hands out
    // stay valid until the next call).
    static void SetCatalogue(InventoryCatalogue::Catalogue catalogue);
    // A catalogue read the first time the inventory or a service asks for
    // it, on whichever thread that is (a start need not parse the shop's
    // document before its first frame); it replaces the one set.
    static void SetCatalogueLoader(InventoryCatalogue::Catalogue (*loader)());
    static const InventoryCatalogue::Catalogue& GetCatalogue();

    // Creation by the canvas: the one instance, under its movie path.
    static SubScreenInventory* Create();
    static void Destroy();
    static SubScreenInventory* GetInstance() { return s_instance; }

    // The customising flag: the group "Customisation" is listed while set.
    static void SetCustomising(bool on);
    static bool IsCustomising();
    static void ClearCustomisingFlag() { SetCustomising(false); }
    // The player's latest pick while customising, left for the character to
    // react to: the piece's item type and, for an outfit, its outfit index.
    // An empty category is no pick; the reader empties it once it has
    // reacted. Picks outside customisation leave it alone.
    struct PendingCustomisation {
        TavStringT category;
        int32_t index = 0;
    };
    static const PendingCustomisation& GetPendingCustomisation();
    static void ClearPendingCustomisation();

    // Browsing.
    static int32_t GetCategoryCount();
    static const InventoryCatalogue::Category* GetCategoryAt(int32_t index);
    // The category's identifier at that position of the current group, for
    // the breadcrumbs; null past the end.
    static const char* GetCategory(int32_t index);
    static const InventoryCatalogue::Item* GetVisibleItem(int32_t category, int32_t position, bool forceShop = false);
    static bool IsCategoryUnlocked(int32_t category);
    static bool OwnsItemInShopCategory(int32_t category);
    static int32_t CountUnlocksForItem(const char* itemId, bool all);
    // 100 once no unlock level of the item lies above the level.
    static int32_t GetUnlockProgressPercent(const char* itemId, int32_t level);
    static bool ShowHowTo(const char* itemId, bool force, PopupClosed closed = nullptr);
    static const char* GetInstructionTitle(const char* instructionId);
    static const char* GetInstructionBody(const char* instructionId);
    static bool GetHowToSoundArmed();

    // The movie's questions, as objects of its kit movie.
    static platform::flashui::Value GetCategories(platform::flashui::Movie* movie);
    static platform::flashui::Value GetItems(platform::flashui::Movie* movie, int32_t category);
    static platform::flashui::Value GetData(platform::flashui::Movie* movie, int32_t category, int32_t item);
    static platform::flashui::Value GetCustomiseItemData(platform::flashui::Movie* movie, int32_t category,
                                                         int32_t item);
    static bool CategoryRestricted(int32_t category);
    static bool CustomisationAllowed(int32_t category);

    // Buying.
    static int32_t FindPriceEntryForSlot(const InventoryCatalogue::Item& item, int32_t slot);
    static void Purchase(const InventoryCatalogue::Item& item, int32_t slot);
    static void ItemPurchaseAttempt(int32_t category, int32_t item, int32_t slot);
    static void PopupClose();
    static void InventoryClose();
    static void OnGetMoreCurrency(int32_t button);

    // Use and place mode.
    static void UseItem(const InventoryCatalogue::Item& item, bool force);
    static int32_t GetAvailableCount(const InventoryCatalogue::Item& item);
    static void ItemPlacement(bool confirm);
    static bool CreateHoopBall();
    static bool ShowObjectCapPopup();
    static void StartPlaceMode();

    // Repairs and cleanup.
    static int32_t GetRepairGemCost(const InventoryCatalogue::Item& item, int32_t seconds);
    static void FixNow(int32_t category, int32_t item, int32_t slot);
    static void CompleteInstantRepair(int32_t category, int32_t item, int32_t method);
    // How the last early repair was finished (kRepairByGems, kRepairByTweet,
    // kRepairByVideo; 0 when none since the last take) and the gems it
    // cost; each read resets it to 0 (the analytics' repair event).
    static int32_t TakeRepairMode();
    static int32_t TakeRepairGemsPaid();
    static void OnTwitterInviteSent();
    static void OnRepairVideoWatched();
    static void CleanItems();
    static void CleanupConfirmed(const char* itemId);
    static InstantRepairOffer GetInstantRepairOffer();
    // The running repairs the current list shows: {category, item, timer}.
    struct RepairDisplayEntry {
        int32_t category = -1;
        int32_t item = -1;
        int32_t timerId = -1;
    };
    static const std::vector<RepairDisplayEntry>& GetRepairDisplayList();
    static const TavStringT& GetShownItemId();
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

private:
    static bool CreateHoopBallFor(const SelectedObject& placed);
    SubScreenInventory();
    ~SubScreenInventory() override;
    static SubScreenInventory* s_instance;
};
