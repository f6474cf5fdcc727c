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
// above the screens: the game's boot installs them as Services. An unset
// entry answers "nothing, none, 0, false" and the inventory carries on
// without it. Main thread only, like the movie's callbacks.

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

    struct Services {
        // The player.
        int32_t (*playerLevel)() = nullptr;
        int32_t (*xpInLevel)() = nullptr;
        int32_t (*xpThreshold)(int32_t level) = nullptr; // the experience a level needs
        int32_t (*coins)() = nullptr;
        int32_t (*gems)() = nullptr;
        void (*spendCoins)(int32_t coins) = nullptr;
        void (*spendGems)(int32_t gems) = nullptr;
        // The inventory record.
        int32_t (*itemCount)(const char* id) = nullptr;
        bool (*hasEntry)(const char* id) = nullptr;
        bool (*isBroken)(const char* id) = nullptr;
        bool (*isMastered)(const char* id) = nullptr;
        int32_t (*repairSeconds)(const char* id) = nullptr; // -1: none
        void (*addItem)(const char* id, int32_t count) = nullptr; // with a save request
        void (*removeItem)(const char* id, int32_t count) = nullptr;
        bool (*hasSeenInstructions)(const char* id) = nullptr;
        void (*addSeenInstructions)(const char* id) = nullptr;
        bool (*seenObjectCapPopup)() = nullptr;
        void (*setSeenObjectCapPopup)() = nullptr;
        void (*startRepairTimer)(const char* id) = nullptr;
        void (*completeRepair)(const char* id, int32_t seconds) = nullptr;
        void (*requestSave)() = nullptr;
        // Unlocks: the unlock levels of the descriptions naming an item
        // (with whether each is unlocked), and a named unlock's state
        // (-1 no such entry, 0 locked, 1 unlocked).
        std::vector<std::pair<int32_t, bool>> (*unlocksForItem)(const char* id) = nullptr;
        int32_t (*unlockState)(const char* group, const char* name) = nullptr;
        // Breadcrumbs.
        bool (*questCrumbFor)(const char* categoryId) = nullptr;
        bool (*gemCrumbForCategory)(const char* categoryId) = nullptr;
        bool (*questItemCrumb)(const char* categoryId, const char* itemId) = nullptr;
        bool (*anyQuestCrumb)() = nullptr; // the uniform categories not counted
        bool (*gemCrumb)(const char* categoryId, const char* itemId) = nullptr;
        bool (*questHighlight)() = nullptr;
        bool (*promoHighlight)() = nullptr;
        void (*refreshPurchaseDataNow)() = nullptr;
        // Time.
        int64_t (*currentTime)() = nullptr; // game clock, seconds
        int64_t (*timerTime)() = nullptr;   // event-timer clock, seconds
        RepairTimer (*findRepairTimer)(const char* id) = nullptr;
        void (*destroyTimer)(int32_t id) = nullptr;
        int32_t (*gemCostForWait)(int32_t seconds) = nullptr;
        // The flow.
        void (*queuePopup)(const Popup& popup) = nullptr;
        const char* (*currentFlowEventName)() = nullptr;
        void (*pushGoToCoinShop)() = nullptr;
        void (*loadScreen)(const char* id) = nullptr;
        void (*queueSpecialOffer)(const SpecialOffer& offer) = nullptr;
        bool (*tutorialHidesInventory)() = nullptr;
        // The world.
        const char* (*currentLevelName)() = nullptr;
        bool (*isCartUpgrade)(const char* id) = nullptr;
        int32_t (*cartUpgradeType)(const char* id) = nullptr;
        int32_t (*cartUpgradeRating)(const char* id) = nullptr;
        int32_t (*cartLevel)(int32_t type) = nullptr;
        bool (*hasAnyCartUpgrade)() = nullptr;
        void (*incrementCartLevel)(int32_t type) = nullptr;
        bool (*objectSpec)(const char* itemId, ObjectSpecFacts* out) = nullptr;
        int32_t (*countBySpecName)(const char* specName) = nullptr;
        int32_t (*countByFactoryType)(const char* type) = nullptr;
        int32_t (*countDestructible)() = nullptr;
        // Brings the camera to the first live object of an object spec;
        // false when there is none.
        bool (*focusOnFirstOf)(const char* specName) = nullptr;
        void (*focusOnItem)(const char* itemId) = nullptr; // the object whose id is the item id's hash
        void (*createInWorld)(const char* specName) = nullptr; // at the identity, appearing
        int32_t (*removeAllPlacedObjects)() = nullptr;          // how many went
        void (*collectAll)() = nullptr;
        void (*setRandomDelayForFactoryType)(const char* type) = nullptr;
        bool (*hasEntitySet)(const char* itemId) = nullptr;
        void (*loadEntitySet)(const char* itemId) = nullptr; // places it, checks the cap, focuses
        void (*createHoopBasketball)() = nullptr;           // beside the selected object
        int32_t (*checkObjectCap)() = nullptr;
        // Placement.
        bool (*selectedObject)(SelectedObject* out) = nullptr;
        void (*placeNewObject)(const char* specName) = nullptr; // opens place mode itself
        bool (*canPlaceSelected)() = nullptr;
        bool (*canRotateSelected)() = nullptr;
        void (*rotateSelected)(float radians) = nullptr;
        void (*finishPlacement)() = nullptr;
        void (*cancelPlacement)() = nullptr;
        void (*startPlacement)(void* object) = nullptr;
        // Minigames.
        int32_t (*activeMinigameType)() = nullptr;
        const char* (*activeMinigameItem)() = nullptr;
        void (*startMinigame)(int32_t type) = nullptr;
        void (*abortActiveMinigame)() = nullptr;
        void (*selectDeflectBall)(const char* specName) = nullptr;
        // Consumables and balloons.
        int32_t (*consumableEffect)(const char* id) = nullptr; // -1: none
        void (*applyConsumable)(const char* id) = nullptr;
        void (*setInteractiveMode)(int32_t mode) = nullptr;
        int32_t (*balloonType)() = nullptr;
        void (*setBalloonType)(int32_t type) = nullptr;
        void* (*spawnBalloon)(float x, float y) = nullptr;
        void (*clearSpawnedBalloons)() = nullptr;
        // Social and marketing.
        bool (*twitterAvailable)() = nullptr;
        int32_t (*repairMode)() = nullptr; // brought up to date first: 0 tweet, 1 video
        int32_t (*remainingTwitterInvites)() = nullptr;
        void (*postTwitterInvite)() = nullptr;
        void (*recordTwitterInvite)() = nullptr;
        void (*recordRepairVideo)() = nullptr;
        bool (*repairVideoAvailable)() = nullptr;
        void (*showRepairVideo)() = nullptr;
        void (*showLocation)(const char* location) = nullptr;
        void (*logEvent)(const char* name, const char* item, const char* category,
                         const MetricsParameters& parameters) = nullptr;
        void (*logCleanUp)(int32_t kind) = nullptr;
        void (*storePurchase)(const char* productId) = nullptr;
        std::string (*storePriceText)(const char* productId) = nullptr; // empty: unknown
        const char* (*freeRepairItemId)() = nullptr; // the current quest's; null: none
        void (*forceXpRefresh)() = nullptr;
        // The character's uniform.
        bool (*colourForShopItem)(const char* itemId, UniformColour* out) = nullptr;
        Uniform (*wornUniform)() = nullptr;
        Uniform (*savedUniform)() = nullptr;
        // Puts a colour on (save: into the profile as well, unless preview).
        void (*setColour)(UniformSlot slot, const UniformColour& colour, bool save, bool preview) = nullptr;
        void (*assignSavedColour)(UniformSlot slot, const UniformColour& colour) = nullptr;
        void (*setSavedOutfit)(int32_t outfit) = nullptr;
        void (*requestOutfit)(int32_t outfit, bool preview) = nullptr;
        int32_t (*outfitIndex)(const char* itemId) = nullptr;
        bool (*outfitCustomisable)(int32_t outfit) = nullptr;
        const char* (*ultimateSuitId)() = nullptr;
        void (*emitBeltBurst)() = nullptr;
        void (*playAudio)(const char* name) = nullptr;
    };
    static void SetServices(const Services& services);
    static const Services& GetServices();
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

    // Forgets every class-wide state but the services and catalogue (tests).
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
