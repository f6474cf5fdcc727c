#include "InventoryScreenSources.h"

#include "Audio/NamedSounds.h"
#include "Balloon/Balloon.h"
#include "Breadcrumbs.h"
#include "CameraManager.h"
#include "DopFile.h"
#include "Collectable.h"
#include "Entity/EntitySetManager.h"
#include "Minigames/Minigame.h"
#include "Minigames/Minigame_Deflect.h"
#include "Quests/Quest.h"
#include "Quests/QuestManager.h"
#include "ShopScreenSources.h"
#include "Tutorial/TutorialManager.h"
#include "CharacterUniform.h"
#include "CraftingManager.h"
#include "Currency/CurrencyManager.h"
#include "Customisation.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/ObjectCap.h"
#include "FlowEvents.h"
#include "FlowManager.h"
#include "VFX/RenderParticle.h"
#include "GameWorldSpec.h"
#include "InventoryCatalogue.h"
#include "InventoryItem.h"
#include "InventoryManager.h"
#include "MarketingManager.h"
#include "Metrics.h"
#include "Minigames/MinigameManager.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "ProfileManager.h"
#include "ProfileSync.h"
#include "Progression.h"
#include "ScreenCustomisation.h"
#include "ScreenHome.h"
#include "BumbloIAP.h"
#include "GameBalloonWiring.h"
#include "GamePurchasesWiring.h"
#include "SocialData.h"
#include "SocialNetworkingManager.h"
#include "SubScreenInventory.h"
#include "SubScreenXP.h"
#include "Timer/GameTime.h"
#include "Timer/TimerManager.h"
#include "ThePlayer.h"
#include "Tutorial/TutorialManager.h"
#include "UICanvas.h"
#include "UnlockManager.h"
#include "UserProfile.h"

#include "TavDebug.h"
#include "TavRandom.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using Inv = SubScreenInventory;

constexpr const char* kCatalogueFile = "Media/Metadata/shop.json";

InventoryManager* Inventory()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->inventory : nullptr;
}

InventoryItem* Entry(const char* id)
{
    InventoryManager* inventory = Inventory();
    return inventory && id ? inventory->GetItem(TavStringT(id)) : nullptr;
}

Customisation* SavedCustomisation()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->customisation : nullptr;
}

// The flow's popup answer carries no user value of its own: the popup event
// keeps one of these as its user data until it is answered.
struct PopupSlot {
    Inv::PopupClosed closed = nullptr;
    std::string itemId;
};
std::array<PopupSlot, 16> g_popupSlots;
size_t g_nextPopupSlot = 0;

void OnPopupAnswer(const char*, int32_t value)
{
    FlowEvent* event = FlowManager::GetCurrentEvent();
    const PopupSlot* slot = event ? static_cast<const PopupSlot*>(event->GetUserData()) : nullptr;
    if (slot && slot->closed)
        slot->closed(value, slot->itemId.c_str());
}

void QueuePopup(const Inv::Popup& popup)
{
    PopupSlot& slot = g_popupSlots[g_nextPopupSlot++ % g_popupSlots.size()];
    slot = PopupSlot{popup.closed, popup.itemId ? popup.itemId : ""};
    const char* buttons[] = {popup.button};
    PopupFlowEvent* event = FlowEvents::CreatePopupEvent(popup.name, popup.priority, popup.title, popup.body, buttons,
                                                        1, popup.closed ? OnPopupAnswer : nullptr, &slot, false,
                                                        popup.picture, 0, "", "", false);
    if (event)
        FlowManager::QueueEvent(event);
}

bool ObjectSpec(const char* itemId, Inv::ObjectSpecFacts* out)
{
    DynamicObjectSpecification* spec = itemId ? DynamicObjectSpecification::FindByItemId(itemId) : nullptr;
    if (!spec)
        return false;
    out->name = spec->name.CStr();
    out->factoryType = spec->factoryType.CStr();
    out->shopItemId = spec->shop.id.CStr();
    out->repairable = spec->shop.repairable;
    out->infinite = spec->shop.infinite;
    out->canMove = true;
    return true;
}

const UniformColour& ColourOf(const Inv::UniformColour& colour)
{
    const UniformColour* known = Customisation::FindColour(TavStringT(colour.id.c_str()));
    return known ? *known : Customisation::GetDefaultColour();
}

Inv::UniformColour ViewOf(const UniformColour& colour)
{
    Inv::UniformColour out;
    out.id = colour.ID.CStr();
    for (int i = 0; i < 3; ++i) {
        out.colour[i] = colour.colour[i];
        out.specular[i] = colour.specular[i];
    }
    out.specularPower = colour.specularPower;
    return out;
}

void SetColour(Inv::UniformSlot slot, const Inv::UniformColour& colour, bool save, bool preview)
{
    CharacterUniform* uniform = CharacterUniform::GetPlayerUniform();
    if (!uniform)
        return;
    const UniformColour& c = ColourOf(colour);
    const int32_t saveFlag = save && !preview ? 1 : 0;
    const int32_t silent = preview ? 1 : 0;
    switch (slot) {
    case Inv::kSlotBelt:
        uniform->SetBeltColour(c, saveFlag, silent);
        break;
    case Inv::kSlotHeadband:
        uniform->SetHeadbandColour(c, saveFlag, silent);
        break;
    default:
        uniform->SetSuitColour(c, saveFlag, silent);
        break;
    }
}

Inv::Uniform Worn()
{
    Inv::Uniform out;
    if (const CharacterUniform* uniform = CharacterUniform::GetPlayerUniform()) {
        out.colours[Inv::kSlotSuit] = uniform->GetSuit().ID.CStr();
        out.colours[Inv::kSlotBelt] = uniform->GetBelt().ID.CStr();
        out.colours[Inv::kSlotHeadband] = uniform->GetHeadband().ID.CStr();
        out.outfit = uniform->GetRequestedOutfit();
    }
    return out;
}

Inv::Uniform Saved()
{
    Inv::Uniform out;
    if (const Customisation* record = SavedCustomisation()) {
        out.colours[Inv::kSlotSuit] = record->suitColour.CStr();
        out.colours[Inv::kSlotBelt] = record->beltColour.CStr();
        out.colours[Inv::kSlotHeadband] = record->headbandColour.CStr();
        out.outfit = record->outfit;
    }
    return out;
}

std::vector<std::pair<int32_t, bool>> UnlocksForItem(const char* id)
{
    std::vector<UnlockDescription*> descriptions;
    std::vector<UnlockGroup*> groups;
    UnlockManager::GetUnlocksForItem(descriptions, groups, TavStringT(id));
    std::vector<std::pair<int32_t, bool>> out;
    for (size_t i = 0; i < descriptions.size(); ++i) {
        if (!descriptions[i])
            continue;
        const bool unlocked = i < groups.size() && groups[i] &&
                              UnlockManager::IsUnlocked(groups[i]->name, descriptions[i]->Name);
        out.emplace_back(descriptions[i]->UnlockLevel, unlocked);
    }
    return out;
}

int32_t GemCrumbCategoryIndex(const char* categoryId)
{
    const InventoryCatalogue::Catalogue& catalogue = Inv::GetCatalogue();
    return catalogue.GetIndexInGroup(catalogue.FindCategory(categoryId), Inv::IsCustomising());
}

InventoryCatalogue::Catalogue ReadCatalogue()
{
    InventoryCatalogue::Catalogue catalogue;
    std::string error;
    if (!InventoryCatalogue::Load(kCatalogueFile, &catalogue, &error))
        TavDebug::Printf("InventoryScreenSources: no shop catalogue (%s)\n", error.c_str());
    return catalogue;
}

// A balloon of the picked kind starts inflating on the surface under the
// screen point (red when none was picked yet).
void* SpawnBalloon(float x, float y)
{
    const float point[2] = {x, y};
    platform::physics::Vec3 position;
    if (!Balloon::ScreenToWorldPoint(point, &position))
        return nullptr;
    if (Balloon::GetCurrentType() < 0)
        Balloon::SetCurrentType(0);
    return Balloon::SpawnFromInventory(position);
}

// The finger left the balloon panel: every balloon still being blown up is
// let go as it is.
void ReleaseInflatingBalloons()
{
    const TavArray<Balloon*>& inflating = Balloon::GetInflating();
    std::vector<Balloon*> pending;
    for (uint32_t i = 0; i < inflating.GetCount(); ++i)
        pending.push_back(inflating[i]);
    for (Balloon* balloon : pending)
        Balloon::StopInflation(balloon);
}

// An entity set is loaded at most once in two seconds of game clock: a
// double tap places one set.
int64_t g_lastEntitySetTime = -1000;

void LoadEntitySet(const char* itemId)
{
    const EntitySet* set = EntitySetManager::FindSet(itemId);
    const int64_t now = GameTime::GetCurrentTime();
    if (!set || now - g_lastEntitySetTime <= 2)
        return;
    g_lastEntitySetTime = now;
    // In front of the camera along the courtyard's width, on the ground.
    float eye[4];
    CameraManager::GetEye(eye);
    float x = eye[0];
    if (const LevelSpec* level = GameWorldSpec::GetCurrentLevel())
        x = std::clamp(x, level->playAreaMin[0], level->playAreaMax[0]);
    const platform::physics::Transform at(platform::physics::Vec3{x, 0.0f, 0.0f});
    std::vector<DynamicObject*> created;
    DopFile::LoadSettings settings;
    settings.created = &created;
    settings.transform = &at;
    settings.hasGroupId = true;
    settings.groupId = DynamicObject::AllocateGroupId();
    DopFile::LoadFile(set->scenePath.CStr(), settings);
    ObjectCap::CheckCapacity();
    if (!created.empty())
        CameraManager::FocusOnObject(created.front());
}

// A hoop just placed gets its basketball at one of its bounds' corners, at
// the height of its middle, sent off in a random direction.
constexpr const char* kBasketballSpec = "Media/Objects/Fluff/Ball/Basketball/Basketball.spec";

// The object the inventory last asked about: the hoop its placement has just
// put down.
DynamicObject* g_lastSelected = nullptr;

void CreateHoopBasketball()
{
    const DynamicObject* hoop = g_lastSelected;
    if (!hoop || !DynamicObject::Exists(hoop))
        return;
    float lower[3];
    float upper[3];
    hoop->GetWorldBounds(lower, upper);
    const int32_t corner = static_cast<int32_t>(TavRandom::GlobalGetFloat() * 7.0f + 0.5f);
    const float at[3] = {(corner & 1) ? upper[0] : lower[0], (lower[1] + upper[1]) * 0.5f,
                         (corner & 4) ? upper[2] : lower[2]};
    DynamicObject* ball = DynamicObject::CreateFromSpecification(kBasketballSpec, at, nullptr);
    if (!ball)
        return;
    const float spin = TavRandom::GlobalGetFloatSigned();
    ball->SetLinearVelocity(QMP::Vector3(spin, TavRandom::GlobalGetFloatSigned(), TavRandom::GlobalGetFloatSigned()));
}

const char* FreeRepairItemId()
{
    static TavStringT s_freeRepair;
    const Quest* quest = QuestManager::Exists() ? QuestManager::GetCurrentQuest() : nullptr;
    const InventoryManager* inventory = Inventory();
    if (!quest || !inventory)
        return nullptr;
    s_freeRepair = quest->GetFreeRepairItemId(inventory->repairQueue);
    return s_freeRepair.GetLength() > 0 ? s_freeRepair.CStr() : nullptr;
}

Inv::Services Services()
{
    Inv::Services s;
    s.playerLevel = Progression::GetLevel;
    s.xpInLevel = Progression::GetXp;
    s.xpThreshold = [](int32_t level) {
        const std::vector<int32_t>& table = Progression::LevelTable();
        return level >= 0 && static_cast<size_t>(level) < table.size() ? table[static_cast<size_t>(level)] : 0;
    };
    s.coins = CurrencyManager::GetCoins;
    s.gems = CurrencyManager::GetGems;
    s.spendCoins = [](int32_t coins) { CurrencyManager::SpendCoins(coins); };
    s.spendGems = [](int32_t gems) { CurrencyManager::SpendGems(gems); };
    s.itemCount = [](const char* id) {
        InventoryManager* inventory = Inventory();
        return inventory ? inventory->GetItemCount(TavStringT(id), false) : 0;
    };
    s.hasEntry = [](const char* id) { return Entry(id) != nullptr; };
    s.isBroken = [](const char* id) {
        const InventoryItem* item = Entry(id);
        return item && item->broken;
    };
    s.isMastered = [](const char* id) {
        const InventoryItem* item = Entry(id);
        return item && item->mastered;
    };
    s.repairSeconds = [](const char* id) {
        const InventoryItem* item = Entry(id);
        return item ? item->repairSeconds : -1;
    };
    s.addItem = [](const char* id, int32_t count) {
        if (InventoryManager* inventory = Inventory())
            inventory->AddItemToInventory(TavStringT(id), count, 1);
    };
    s.removeItem = [](const char* id, int32_t count) {
        if (InventoryManager* inventory = Inventory())
            inventory->RemoveItemFromInventory(TavStringT(id), count);
    };
    s.hasSeenInstructions = [](const char* id) {
        InventoryManager* inventory = Inventory();
        return inventory && inventory->HasSeenInstructions(TavStringT(id));
    };
    s.addSeenInstructions = [](const char* id) {
        if (InventoryManager* inventory = Inventory())
            inventory->AddSeenInstructions(TavStringT(id));
    };
    s.seenObjectCapPopup = [] {
        InventoryManager* inventory = Inventory();
        return inventory && inventory->seenObjectCapPopup;
    };
    s.setSeenObjectCapPopup = [] {
        if (InventoryManager* inventory = Inventory())
            inventory->seenObjectCapPopup = true;
    };
    s.startRepairTimer = [](const char* id) {
        if (InventoryManager* inventory = Inventory())
            inventory->StartRepairTimer(TavStringT(id), 0);
    };
    s.completeRepair = [](const char* id, int32_t seconds) {
        if (InventoryManager* inventory = Inventory())
            inventory->CompleteRepair(TavStringT(id), seconds, 1);
    };
    s.requestSave = [] { ProfileSync::RequestSave(); };
    s.unlocksForItem = UnlocksForItem;
    s.unlockState = [](const char* group, const char* name) {
        if (!UnlockManager::GetUnlockDescription(TavStringT(group), TavStringT(name)))
            return -1;
        return UnlockManager::IsUnlocked(TavStringT(group), TavStringT(name)) ? 1 : 0;
    };
    s.questCrumbFor = Breadcrumbs::HasQuestCrumbFor;
    s.gemCrumbForCategory = [](const char* id) {
        const int32_t index = GemCrumbCategoryIndex(id);
        return index >= 0 && Breadcrumbs::HasGemCrumbForCategory(index);
    };
    s.questItemCrumb = Breadcrumbs::HasQuestItemCrumb;
    s.anyQuestCrumb = [] { return Breadcrumbs::HasQuestCrumb(true); };
    s.gemCrumb = Breadcrumbs::HasGemCrumb;
    s.questHighlight = Breadcrumbs::HasQuestCrumbUnlessSuppressed;
    s.promoHighlight = Breadcrumbs::HasNewItemCrumbs;
    s.refreshPurchaseDataNow = Breadcrumbs::RefreshPurchaseDataNow;
    s.tutorialHidesInventory = [] { return TutorialManager::HudFlags().inventoryHidden; };
    s.currentTime = GameTime::GetCurrentTime;
    s.timerTime = [] {
        int64_t time = 0;
        return GameTime::GetTimerTime(&time) ? time : GameTime::GetCurrentTime();
    };
    s.findRepairTimer = [](const char* id) {
        Inv::RepairTimer timer;
        timer.id = GameTime::FindEventTimer(1, id);
        if (timer.id != -1)
            timer.secondsLeft = static_cast<int32_t>(GameTime::GetTimeRemaining(timer.id));
        return timer;
    };
    s.destroyTimer = GameTime::DestroyEventTimer;
    s.gemCostForWait = [](int32_t seconds) { return TimerManager::GetGemCostForWait(seconds); };
    s.queuePopup = QueuePopup;
    s.currentFlowEventName = FlowManager::GetCurrentEventName;
    s.pushGoToCoinShop = [] {
        if (FlowEvent* event = FlowEvents::CreateGoToCoinShopEvent(1))
            FlowManager::PushEvent(event);
    };
    s.loadScreen = [](const char* id) { UICanvas::LoadScreen(id); };
    s.tutorialHidesInventory = [] { return TutorialManager::HudFlags().inventoryHidden; };
    s.queueSpecialOffer = [](const Inv::SpecialOffer& o) {
        if (FlowEvent* event = FlowEvents::CreateSpecialOfferEvent(
                TavStringT(o.shopId), TavStringT(o.title), TavStringT(o.description), TavStringT(o.icon),
                TavStringT(o.promoText), TavStringT("portrait"), true, TavStringT(o.tagText)))
            FlowManager::QueueEvent(event);
    };
    s.currentLevelName = GameWorldSpec::GetCurrentLevelName;
    s.objectSpec = ObjectSpec;
    s.countBySpecName = DynamicObject::CountBySpecName;
    s.countByFactoryType = [](const char* type) { return DynamicObject::CountByFactoryType(type); };
    s.countDestructible = DynamicObject::CountDestructibleObjects;
    s.isCartUpgrade = CraftingManager::IsCartUpgrade;
    s.cartUpgradeType = ShopScreenSources::CartUpgradeType;
    s.cartUpgradeRating = CraftingManager::GetCartUpgradeRating;
    s.cartLevel = ShopScreenSources::CartLevel;
    s.hasAnyCartUpgrade = ShopScreenSources::HasAnyCartUpgrade;
    s.incrementCartLevel = ShopScreenSources::IncrementCartLevel;
    s.focusOnItem = ShopScreenSources::FocusOnItemObject;
    s.focusOnFirstOf = [](const char* name) {
        DynamicObject* object = DynamicObject::FindBySpecName(name);
        if (object)
            CameraManager::FocusOnObject(object);
        return object != nullptr;
    };
    s.collectAll = Collectable::CollectAll;
    s.setRandomDelayForFactoryType = InventoryScreenSources::SetRandomDelayForFactoryType;
    s.createHoopBasketball = CreateHoopBasketball;
    s.hasEntitySet = [](const char* id) { return EntitySetManager::FindSet(id) != nullptr; };
    s.loadEntitySet = LoadEntitySet;
    s.createInWorld = [](const char* name) {
        if (DynamicObjectSpecification* spec = DynamicObjectSpecification::FindByName(name))
            DynamicObject::CreateFromSpecification(spec, platform::physics::Transform());
    };
    s.removeAllPlacedObjects = [] { return DynamicObject::RemoveAllPlacedObjects() ? 1 : 0; };
    s.checkObjectCap = ObjectCap::CheckCapacity;
    s.selectedObject = [](Inv::SelectedObject* out) {
        DynamicObject* object = ObjectPlacementManager::HasSelected() ? ObjectPlacementManager::GetSelected() : nullptr;
        if (!object)
            return false;
        g_lastSelected = object;
        *out = Inv::SelectedObject{};
        out->specItemId = ObjectPlacementManager::GetSelectedItemId();
        out->fromWorld = ObjectPlacementManager::WasStartedFromWorld();
        out->hoopBall = object->GetLabels().Contains(TavHashId("HoopBallCreate").GetId());
        return true;
    };
    s.placeNewObject = [](const char* name) {
        ObjectPlacementManager::PlaceNewObject(name);
        ObjectPlacementManager::SetTouched(false);
        ObjectPlacementManager::SetStartedFromWorld(false);
        Inv::OpenPlaceMode(nullptr);
    };
    s.canPlaceSelected = ObjectPlacementManager::CanPlaceSelected;
    s.canRotateSelected = ObjectPlacementManager::CanRotateSelected;
    s.rotateSelected = ObjectPlacementManager::RotateSelected;
    s.finishPlacement = ObjectPlacementManager::FinishPlacement;
    s.cancelPlacement = ObjectPlacementManager::CancelPlacement;
    s.startPlacement = [](void* object) { ObjectPlacementManager::StartPlacement(static_cast<DynamicObject*>(object)); };
    s.activeMinigameType = MinigameManager::GetActiveMinigameType;
    s.startMinigame = [](int32_t type) { MinigameManager::StartMinigame(type, nullptr); };
    s.abortActiveMinigame = MinigameManager::AbortActiveMinigame;
    s.activeMinigameItem = []() -> const char* {
        const Minigame* minigame = MinigameManager::GetActiveMinigame();
        return minigame ? minigame->GetItemShopName() : nullptr;
    };
    s.selectDeflectBall = [](const char* specName) { Minigame_Deflect::SelectBallSpec(specName); };
    s.consumableEffect = [](const char* id) {
        const Consumable* consumable = CraftingManager::GetConsumable(id);
        return consumable ? consumable->GetEffect() : Consumable::kNone;
    };
    s.applyConsumable = [](const char* id) { CraftingManager::ApplyConsumable(id); };
    s.setBalloonType = Balloon::SetCurrentType;
    s.balloonType = Balloon::GetCurrentType;
    s.spawnBalloon = SpawnBalloon;
    s.clearSpawnedBalloons = ReleaseInflatingBalloons;
    s.setInteractiveMode = Balloon::SetMode;
    s.twitterAvailable = SocialNetworkingManager::IsTwitterAvailable;
    s.repairMode = [] {
        SocialData* social = SocialData::Get();
        if (!social)
            return 0;
        social->UpdateRepairMode();
        return social->GetRepairMode();
    };
    s.remainingTwitterInvites = [] {
        const SocialData* social = SocialData::Get();
        return social ? social->GetRemainingTwitterInvites() : 0;
    };
    s.postTwitterInvite = [] { SocialNetworkingManager::SharePhotoOnTwitter(kPostFix, nullptr, -1); };
    s.recordTwitterInvite = [] {
        if (SocialData* social = SocialData::Get())
            social->OnTwitterInviteSent();
    };
    s.recordRepairVideo = [] {
        if (SocialData* social = SocialData::Get())
            social->OnRepairVideoWatched();
    };
    s.repairVideoAvailable = MarketingManager::IsInstantRepairVideoAvailable;
    s.logEvent = [](const char* name, const char* item, const char* category,
                    const Inv::MetricsParameters& parameters) {
        MetricsEventParams params;
        params.name.AssignCString(item ? item : "");
        params.category.AssignCString(category ? category : "");
        for (const auto& [key, value] : parameters)
            params.pairs.Add(key.c_str(), value.c_str());
        Metrics::LogEvent(name, params);
    };
    s.logCleanUp = Metrics::LogCleanUpEvent;
    s.freeRepairItemId = FreeRepairItemId;
    s.showLocation = [](const char* location) { MarketingManager::ShowLocation(location); };
    s.showRepairVideo = [] { MarketingManager::ShowInstantRepairVideo(); };
    s.forceXpRefresh = [] { SubScreenXP::ForceRefresh(true); };
    s.storePurchase = [](const char* productId) {
        if (productId && *productId)
            BumbloIAP::Purchase(TavStringT(productId), nullptr);
    };
    s.storePriceText = [](const char* productId) {
        TavStringT price;
        return GameStorePrice(productId, &price) ? std::string(price.CStr()) : std::string();
    };
    s.colourForShopItem = [](const char* id, Inv::UniformColour* out) {
        *out = ViewOf(Customisation::GetColourForShopItem(TavStringT(id)));
        return true;
    };
    s.wornUniform = Worn;
    s.savedUniform = Saved;
    s.setColour = SetColour;
    s.assignSavedColour = [](Inv::UniformSlot slot, const Inv::UniformColour& colour) {
        Customisation* record = SavedCustomisation();
        if (!record)
            return;
        const TavStringT id(colour.id.c_str());
        if (slot == Inv::kSlotBelt)
            record->SetBeltColour(id);
        else if (slot == Inv::kSlotHeadband)
            record->SetHeadbandColour(id);
        else
            record->SetSuitColour(id);
    };
    s.setSavedOutfit = [](int32_t outfit) {
        if (Customisation* record = SavedCustomisation())
            record->outfit = outfit;
    };
    s.requestOutfit = [](int32_t outfit, bool preview) {
        if (CharacterUniform* uniform = CharacterUniform::GetPlayerUniform())
            uniform->RequestOutfit(outfit, !preview, preview, 0);
    };
    s.outfitIndex = [](const char* id) { return Customisation::GetOutfitIndex(TavStringT(id)); };
    s.outfitCustomisable = [](int32_t outfit) {
        const OutfitEntry* entry = Customisation::FindOutfitByIndex(outfit);
        return entry && entry->Customisable;
    };
    s.ultimateSuitId = [] { return Customisation::GetUltimateSuitId().CStr(); };
    s.emitBeltBurst = [] {
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        ThePlayer::GetPosition(position);
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        GameRenderParticle::Emit(6, white, position, 1.0f, 2.0f, true);
    };
    s.playAudio = [](const char* name) { NamedSounds::Play(name); };
    return s;
}

ScreenCustomisation::Services CustomisationServices()
{
    ScreenCustomisation::Services s;
    s.characterName = [] {
        const CharacterUniform* uniform = CharacterUniform::GetPlayerUniform();
        return uniform ? uniform->GetName().CStr() : "";
    };
    s.setName = [](const char* name) {
        if (CharacterUniform* uniform = CharacterUniform::GetPlayerUniform())
            uniform->SetName(TavStringT(name), 1);
    };
    s.wornUniform = [] {
        ScreenCustomisation::StoredUniform out;
        if (const CharacterUniform* uniform = CharacterUniform::GetPlayerUniform()) {
            out.colours[Inv::kSlotSuit] = ViewOf(uniform->GetSuit());
            out.colours[Inv::kSlotBelt] = ViewOf(uniform->GetBelt());
            out.colours[Inv::kSlotHeadband] = ViewOf(uniform->GetHeadband());
            out.outfit = uniform->GetRequestedOutfit();
        }
        return out;
    };
    s.requestOutfit = [](int32_t outfit) {
        if (CharacterUniform* uniform = CharacterUniform::GetPlayerUniform())
            uniform->RequestOutfit(outfit, true, false, 0);
    };
    s.setColour = [](Inv::UniformSlot slot, const Inv::UniformColour& colour) { SetColour(slot, colour, true, false); };
    s.abortActiveMinigame = MinigameManager::AbortActiveMinigame;
    return s;
}

} // namespace

void InventoryScreenSources::SetRandomDelayForFactoryType(const char* factoryType)
{
    std::vector<DynamicObject*> objects;
    DynamicObject::FindAllByFactoryType(&objects, factoryType);
    for (DynamicObject* object : objects)
        if (object->IsNotEnvironmentProp())
            object->SetDestroyCountdown(TavRandom::GlobalGetFloat());
}

void InventoryScreenSources::Install()
{
    // Read when first asked for: no first frame shows the shop.
    Inv::SetCatalogueLoader(ReadCatalogue);
    Inv::SetServices(Services());
    ScreenCustomisation::SetServices(CustomisationServices());
    // Each time the play view shows again it brings back the inventory's
    // panels of a placement or of balloon mode, and the ice rink's notice.
    ScreenHome::Hooks home;
    home.placementActive = ObjectPlacementManager::HasSelected;
    home.openPlaceMode = [] { Inv::OpenPlaceMode(nullptr); };
    home.interactionMode = Balloon::GetMode;
    home.interactiveOpen = Inv::InteractiveOpen;
    home.countByFactoryType = [](const char* type) { return DynamicObject::CountByFactoryType(type); };
    home.showDamage = [](const char* name, float start, float value, bool hasClose, bool hasProgressBar) {
        SubScreenXP::ShowDamage(name, start, value, hasClose, hasProgressBar);
    };
    ScreenHome::SetHooks(home);
}
