/*
 * Answers what the inventory and customisation screens ask by forwarding to the game's managers,
 * and supplies the shop catalogue. Install makes one part holding the three answering objects,
 * hands the catalogue source and the inventory game to SubScreenInventory and returns the
 * customisation game to the caller. The helpers look up the profile's records and the player's
 * uniform afresh on each call, so no pointer to them is kept between calls, and a missing one
 * gives a neutral answer or does nothing. The inventory game keeps a little state of its own:
 * popup slots, the last entity set's time, the last selected object and the free repair's id.
 * SelectedObject has to run before CreateHoopBasketball, which works on the object it remembered.
 */
#include "InventoryScreenSources.h"

#include "Audio/NamedSounds.h"
#include "Balloon/Balloon.h"
#include "Breadcrumbs.h"
#include "CameraManager.h"
#include "DopFile.h"
#include "Collectable.h"
#include "Entity/EntitySetManager.h"
#include "GameTumboWiring.h"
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
#include "BumbloIAP.h"
#include "GameBalloonWiring.h"
#include "GameSystemOrder.h"
#include "GamePurchasesWiring.h"
#include "SocialData.h"
#include "SocialNetworkingManager.h"
#include "SubScreenInventory.h"
#include "SubScreenXP.h"
#include "Timer/GameTime.h"
#include "Timer/TimerManager.h"
#include "PlayerSource.h"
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

// The current profile's inventory, or null without a profile. Callers test the result each time
// instead of storing it, so a change of profile is picked up by the next call.
InventoryManager* Inventory()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->inventory : nullptr;
}

// The profile's record of one item. A null id is caught before a string is built from it, so
// callers may pass their id on unchecked and test just the result.
InventoryItem* Entry(const char* id)
{
    InventoryManager* inventory = Inventory();
    return inventory && id ? inventory->GetItem(TavStringT(id)) : nullptr;
}

// The customisation stored in the profile, as opposed to the CharacterUniform the player has on;
// null without a profile.
Customisation* SavedCustomisation()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->customisation : nullptr;
}

SocialData* SocialRecord()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->social : nullptr;
}

// The popup event's user data: who hears the answer, and the item id it was
// queued with.
struct PopupSlot {
    // Not owned: whoever queues the popup keeps this listener alive until the answer has come.
    // Null means nobody wants the answer.
    Inv::PopupAnswer* closed = nullptr;
    std::string itemId;
};

// The flow's callback for a popup. The context is the PopupSlot given to CreatePopupEvent in
// QueuePopup, which is how the answer finds its listener and the item it was about.
void OnPopupAnswer(const char*, int32_t value, void* context)
{
    const auto* slot = static_cast<const PopupSlot*>(context);
    if (slot && slot->closed)
        slot->closed->Answered(value, slot->itemId.c_str());
}

// Copies the facts the inventory needs out of an object's specification. False for a null or
// unknown item id, and then out is left untouched, so callers must test the answer before reading
// it.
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
    // Set for every specification found; no field of the specification takes part in it.
    out->canMove = true;
    return true;
}

// Turns the screen's colour back into the game's own entry. The id alone decides: the colour and
// specular numbers in the argument are ignored, and an id that is not found gives the default
// colour.
const UniformColour& ColourOf(const Inv::UniformColour& colour)
{
    const UniformColour* known = Customisation::FindColour(TavStringT(colour.id.c_str()));
    return known ? *known : Customisation::GetDefaultColour();
}

// The opposite of ColourOf: copies an entry into the screen's own type, id included, so that the
// result can later be looked up again by that id.
Inv::UniformColour ViewOf(const UniformColour& colour)
{
    Inv::UniformColour out;
    out.id = colour.ID.CStr();
    // Three components are copied for both the colour and the specular; a fourth, if the source
    // has one, is not carried over.
    for (int i = 0; i < 3; ++i) {
        out.colour[i] = colour.colour[i];
        out.specular[i] = colour.specular[i];
    }
    out.specularPower = colour.specularPower;
    return out;
}

// Puts a colour on the player's uniform, for both the inventory and the customisation screen.
// Nothing happens without a player uniform.
void SetColour(Inv::UniformSlot slot, const Inv::UniformColour& colour, bool save, bool preview)
{
    CharacterUniform* uniform = CharacterUniform::GetPlayerUniform();
    if (!uniform)
        return;
    const UniformColour& c = ColourOf(colour);
    // A preview wins over a save: save and preview both true give saveFlag 0 and silent 1, so
    // trying a colour on does not ask for it to be saved. Save alone gives 1 and 0.
    const int32_t saveFlag = save && !preview ? 1 : 0;
    const int32_t silent = preview ? 1 : 0;
    switch (slot) {
    case Inv::kSlotBelt:
        uniform->SetBeltColour(c, saveFlag, silent);
        break;
    case Inv::kSlotHeadband:
        uniform->SetHeadbandColour(c, saveFlag, silent);
        break;
    // Any slot other than belt and headband counts as the suit; AssignSavedColour makes the same
    // choice, and the two must agree or the worn and the saved colour would land on different
    // pieces.
    default:
        uniform->SetSuitColour(c, saveFlag, silent);
        break;
    }
}

// The uniform on the character now, as colour ids. Without a player uniform the answer is a
// default-made Uniform.
Inv::Uniform Worn()
{
    Inv::Uniform out;
    if (const CharacterUniform* uniform = CharacterUniform::GetPlayerUniform()) {
        out.colours[Inv::kSlotSuit] = uniform->GetSuit().ID.CStr();
        out.colours[Inv::kSlotBelt] = uniform->GetBelt().ID.CStr();
        out.colours[Inv::kSlotHeadband] = uniform->GetHeadband().ID.CStr();
        // This is the outfit last requested, so a request made a moment ago already shows here.
        out.outfit = uniform->GetRequestedOutfit();
    }
    return out;
}

// The same shape as Worn, but read from the profile's record, so a caller can compare the two to
// tell a tried-on look from a stored one.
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

// The unlocks that concern an item, as pairs of the level needed and whether it is unlocked
// already.
std::vector<std::pair<int32_t, bool>> UnlocksForItem(const char* id)
{
    std::vector<UnlockDescription*> descriptions;
    std::vector<UnlockGroup*> groups;
    // Fills two lists that belong together by index: groups[i] is the group of descriptions[i],
    // and both are needed to ask whether the unlock is reached.
    UnlockManager::GetUnlocksForItem(descriptions, groups, TavStringT(id));
    std::vector<std::pair<int32_t, bool>> out;
    for (size_t i = 0; i < descriptions.size(); ++i) {
        if (!descriptions[i])
            continue;
        // A description whose group is missing or null counts as locked, but its level is still
        // reported. With two descriptions and one group, the second gives its level and false.
        const bool unlocked = i < groups.size() && groups[i] &&
                              UnlockManager::IsUnlocked(groups[i]->name, descriptions[i]->Name);
        out.emplace_back(descriptions[i]->UnlockLevel, unlocked);
    }
    return out;
}

// The category's position within the group being shown, the customising one or the other, since
// the gem crumbs are asked for by that position. GemCrumbForCategory treats a negative index as no
// such category.
int32_t GemCrumbCategoryIndex(const char* categoryId)
{
    const InventoryCatalogue::Catalogue& catalogue = Inv::GetCatalogue();
    return catalogue.GetIndexInGroup(catalogue.FindCategory(categoryId), Inv::IsCustomising());
}

// Reads and parses the catalogue file anew on each call; nothing is cached here. A failure is
// logged and the catalogue is returned as Load left it, so the caller gets a catalogue object
// either way.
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
    BalloonWorld& balloons = GameSystemOrder::Balloons();
    // A screen point that hits no surface ends the call before the balloon type is touched, so a
    // miss does not pick a default kind.
    if (!Balloon::ScreenToWorldPoint(balloons, point, &position))
        return nullptr;
    if (Balloon::GetCurrentType() < 0)
        Balloon::SetCurrentType(0);
    return Balloon::SpawnFromInventory(balloons, position);
}

// The finger left the balloon panel: every balloon still being blown up is
// let go as it is.
void ReleaseInflatingBalloons()
{
    const TavArray<Balloon*>& inflating = Balloon::GetInflating();
    // The pointers are copied out first because StopInflation ends an entry's inflation, and the
    // loop must not depend on the inflating list staying the same while that happens.
    std::vector<Balloon*> pending;
    for (uint32_t i = 0; i < inflating.GetCount(); ++i)
        pending.push_back(inflating[i]);
    for (Balloon* balloon : pending)
        Balloon::StopInflation(GameSystemOrder::Balloons(), balloon);
}

// A hoop just placed gets its basketball at one of its bounds' corners, at
// the height of its middle, sent off in a random direction.
constexpr const char* kBasketballSpec = "Media/Objects/Fluff/Ball/Basketball/Basketball.spec";

// The inventory's view of the player's records and balances, the unlocks,
// breadcrumbs, clocks and timers, the flow, the world's objects and their
// placement, the minigames, balloons, social and marketing services and the
// character's uniform.
class ProgramInventoryGame final : public Inv::Game {
public:
    // --- The player.
    int32_t PlayerLevel() const override { return Progression::GetLevel(); }
    int32_t XpInLevel() const override { return Progression::GetXp(); }
    // Looks the level up directly as an index into the level table. A negative level or one past
    // the end answers 0: with a table of 40 entries, 39 is the last level that reads a value.
    int32_t XpThreshold(int32_t level) const override
    {
        const std::vector<int32_t>& table = Progression::LevelTable();
        return level >= 0 && static_cast<size_t>(level) < table.size() ? table[static_cast<size_t>(level)] : 0;
    }
    int32_t Coins() const override { return CurrencyManager::GetCoins(); }
    int32_t Gems() const override { return CurrencyManager::GetGems(); }
    void SpendCoins(int32_t coins) override { CurrencyManager::SpendCoins(coins); }
    void SpendGems(int32_t gems) override { CurrencyManager::SpendGems(gems); }

    // --- The inventory record.
    int32_t ItemCount(const char* id) const override
    {
        InventoryManager* inventory = Inventory();
        return inventory ? inventory->GetItemCount(TavStringT(id), false) : 0;
    }
    bool HasEntry(const char* id) const override { return Entry(id) != nullptr; }
    bool IsBroken(const char* id) const override
    {
        const InventoryItem* item = Entry(id);
        return item && item->broken;
    }
    bool IsMastered(const char* id) const override
    {
        const InventoryItem* item = Entry(id);
        return item && item->mastered;
    }
    // Answers -1 for an item without a record, which keeps it apart from a record whose repair
    // time is 0.
    int32_t RepairSeconds(const char* id) const override
    {
        const InventoryItem* item = Entry(id);
        return item ? item->repairSeconds : -1;
    }
    void AddItem(const char* id, int32_t count) override
    {
        if (InventoryManager* inventory = Inventory())
            inventory->AddItemToInventory(TavStringT(id), count, 1);
    }
    void RemoveItem(const char* id, int32_t count) override
    {
        if (InventoryManager* inventory = Inventory())
            inventory->RemoveItemFromInventory(TavStringT(id), count);
    }
    bool HasSeenInstructions(const char* id) const override
    {
        InventoryManager* inventory = Inventory();
        return inventory && inventory->HasSeenInstructions(TavStringT(id));
    }
    void AddSeenInstructions(const char* id) override
    {
        if (InventoryManager* inventory = Inventory())
            inventory->AddSeenInstructions(TavStringT(id));
    }
    bool SeenObjectCapPopup() const override
    {
        InventoryManager* inventory = Inventory();
        return inventory && inventory->seenObjectCapPopup;
    }
    void SetSeenObjectCapPopup() override
    {
        if (InventoryManager* inventory = Inventory())
            inventory->seenObjectCapPopup = true;
    }
    // Only starts the timer on the inventory's side; the screen finds it again through
    // FindRepairTimer, by the same item id.
    void StartRepairTimer(const char* id) override
    {
        if (InventoryManager* inventory = Inventory())
            inventory->StartRepairTimer(TavStringT(id), 0);
    }
    void CompleteRepair(const char* id, int32_t seconds) override
    {
        if (InventoryManager* inventory = Inventory())
            inventory->CompleteRepair(TavStringT(id), seconds, 1);
    }
    void RequestSave() override { ProfileSync::RequestSave(); }

    // --- Unlocks.
    std::vector<std::pair<int32_t, bool>> UnlocksForItem(const char* id) const override
    {
        // The leading colons pick the helper above; without them the name would mean this very
        // method, which would call itself.
        return ::UnlocksForItem(id);
    }
    // Three answers: -1 when the unlock does not exist, 0 when it is still locked, 1 when it is
    // unlocked. The existence check comes first so that an unknown name is not mistaken for a
    // locked one.
    int32_t UnlockState(const char* group, const char* name) const override
    {
        if (!UnlockManager::GetUnlockDescription(TavStringT(group), TavStringT(name)))
            return -1;
        return UnlockManager::IsUnlocked(TavStringT(group), TavStringT(name)) ? 1 : 0;
    }

    // --- Breadcrumbs.
    bool QuestCrumbFor(const char* categoryId) const override { return Breadcrumbs::HasQuestCrumbFor(categoryId); }
    bool GemCrumbForCategory(const char* categoryId) const override
    {
        const int32_t index = GemCrumbCategoryIndex(categoryId);
        // The index is tested first, so a category outside the group being shown has no crumb and
        // the lookup is not made with a negative index.
        return index >= 0 && Breadcrumbs::HasGemCrumbForCategory(index);
    }
    bool QuestItemCrumb(const char* categoryId, const char* itemId) const override
    {
        return Breadcrumbs::HasQuestItemCrumb(categoryId, itemId);
    }
    bool AnyQuestCrumb() const override { return Breadcrumbs::HasQuestCrumb(true); }
    bool GemCrumb(const char* categoryId, const char* itemId) const override
    {
        return Breadcrumbs::HasGemCrumb(categoryId, itemId);
    }
    bool QuestHighlight() const override { return Breadcrumbs::HasQuestCrumbUnlessSuppressed(); }
    bool PromoHighlight() const override { return Breadcrumbs::HasNewItemCrumbs(); }
    void RefreshPurchaseDataNow() override { Breadcrumbs::RefreshPurchaseDataNow(); }

    // --- Time.
    int64_t CurrentTime() const override { return GameTime::GetCurrentTime(); }
    // The clock for timers. When GetTimerTime cannot give a time, the ordinary game time stands
    // in, so callers get a usable number in both cases.
    int64_t TimerTime() const override
    {
        int64_t time = 0;
        return GameTime::GetTimerTime(&time) ? time : GameTime::GetCurrentTime();
    }
    Inv::RepairTimer FindRepairTimer(const char* id) const override
    {
        Inv::RepairTimer timer;
        // An id of -1 means no timer runs for the item, and secondsLeft then keeps the value
        // RepairTimer starts with. Test the id before using the seconds.
        timer.id = GameTime::FindEventTimer(1, id);
        if (timer.id != -1)
            timer.secondsLeft = static_cast<int32_t>(GameTime::GetTimeRemaining(timer.id));
        return timer;
    }
    void DestroyTimer(int32_t id) override { GameTime::DestroyEventTimer(id); }
    int32_t GemCostForWait(int32_t seconds) const override { return TimerManager::GetGemCostForWait(seconds); }

    // --- The flow.
    void QueuePopup(const Inv::Popup& popup) override
    {
        // Slots are taken in turn by a counter that keeps growing: popup 0 takes slot 0, popup 15
        // slot 15, and popup 16 slot 0 again. A slot's contents therefore last until sixteen more
        // popups have been queued. The array lives in this object, so the slot's address stays
        // valid after the method returns.
        PopupSlot& slot = m_popupSlots[m_nextPopupSlot++ % m_popupSlots.size()];
        // The item id is copied into the slot because the answer comes later, when the caller's
        // text may be gone. A null id is stored as an empty string, since a std::string cannot be
        // made from null.
        slot = PopupSlot{popup.closed, popup.itemId ? popup.itemId : ""};
        const char* buttons[] = {popup.button};
        // The callback is passed only when there is a listener. The slot is handed over as the
        // event's user data and comes back as OnPopupAnswer's context.
        PopupFlowEvent* event = FlowEvents::CreatePopupEvent(popup.name, popup.priority, popup.title, popup.body,
                                                            buttons, 1, popup.closed ? OnPopupAnswer : nullptr,
                                                            &slot, false, popup.picture, 0, "", "", false);
        if (event)
            FlowManager::QueueEvent(event);
    }
    const char* CurrentFlowEventName() const override { return FlowManager::GetCurrentEventName(); }
    void PushGoToCoinShop() override
    {
        if (FlowEvent* event = FlowEvents::CreateGoToCoinShopEvent(1))
            FlowManager::PushEvent(event);
    }
    void LoadScreen(const char* id) override { UICanvas::LoadScreen(id); }
    void QueueSpecialOffer(const Inv::SpecialOffer& o) override
    {
        if (FlowEvent* event = FlowEvents::CreateSpecialOfferEvent(
                TavStringT(o.shopId), TavStringT(o.title), TavStringT(o.description), TavStringT(o.icon),
                TavStringT(o.promoText), TavStringT("portrait"), true, TavStringT(o.tagText)))
            FlowManager::QueueEvent(event);
    }
    bool TutorialHidesInventory() const override { return TutorialManager::HudFlags().inventoryHidden; }

    // --- The world.
    const char* CurrentLevelName() const override { return GameWorldSpec::GetCurrentLevelName(); }
    bool IsCartUpgrade(const char* id) const override { return CraftingManager::IsCartUpgrade(id); }
    int32_t CartUpgradeType(const char* id) const override { return ShopScreenSources::CartUpgradeType(id); }
    int32_t CartUpgradeRating(const char* id) const override { return CraftingManager::GetCartUpgradeRating(id); }
    int32_t CartLevel(int32_t type) const override { return ShopScreenSources::CartLevel(type); }
    bool HasAnyCartUpgrade() const override { return ShopScreenSources::HasAnyCartUpgrade(); }
    void IncrementCartLevel(int32_t type) override { ShopScreenSources::IncrementCartLevel(type); }
    bool ObjectSpec(const char* itemId, Inv::ObjectSpecFacts* out) const override { return ::ObjectSpec(itemId, out); }
    int32_t CountBySpecName(const char* specName) const override { return DynamicObject::CountBySpecName(specName); }
    int32_t CountByFactoryType(const char* type) const override { return DynamicObject::CountByFactoryType(type); }
    int32_t CountDestructible() const override { return DynamicObject::CountDestructibleObjects(); }
    // Moves the camera to the first object made from that specification. The result tells whether
    // there was one, so the caller can do something else when the world holds none.
    bool FocusOnFirstOf(const char* specName) override
    {
        DynamicObject* object = DynamicObject::FindBySpecName(specName);
        if (object)
            CameraManager::FocusOnObject(object);
        return object != nullptr;
    }
    void FocusOnItem(const char* itemId) override { ShopScreenSources::FocusOnItemObject(itemId); }
    // The object is made with a default transform; the caller has no say in where it goes. An
    // unknown specification name creates nothing.
    void CreateInWorld(const char* specName) override
    {
        if (DynamicObjectSpecification* spec = DynamicObjectSpecification::FindByName(specName))
            DynamicObject::CreateFromSpecification(spec, platform::physics::Transform());
    }
    // Answers 1 or 0 for whether anything was removed, not how many objects were.
    int32_t RemoveAllPlacedObjects() override { return DynamicObject::RemoveAllPlacedObjects() ? 1 : 0; }
    void CollectAll() override { Collectable::CollectAll(); }
    void SetRandomDelayForFactoryType(const char* type) override
    {
        InventoryScreenSources::SetRandomDelayForFactoryType(type);
    }
    bool HasEntitySet(const char* itemId) const override { return EntitySetManager::FindSet(itemId) != nullptr; }
    // Loads a prepared scene of objects into the world as one group and turns the camera to it. An
    // unknown set, or a call too soon after the last one, does nothing.
    void LoadEntitySet(const char* itemId) override
    {
        const EntitySet* set = EntitySetManager::FindSet(itemId);
        const int64_t now = GameTime::GetCurrentTime();
        // Both times are whole game-clock numbers and the limit is inclusive: after a load at 100,
        // calls at 101 and 102 are refused and one at 103 goes through. An unknown set returns
        // before the time is stored, so it does not hold up the next request.
        if (!set || now - m_lastEntitySetTime <= 2)
            return;
        // Stored before the file is loaded, so the wait applies even if the scene turns out to
        // create nothing.
        m_lastEntitySetTime = now;
        // In front of the camera along the courtyard's width, on the ground.
        float eye[4];
        CameraManager::GetEye(eye);
        float x = eye[0];
        // Keeps the set inside the level's play area when the camera stands beyond it: with an
        // area from -10 to 10, an eye at 14 places the set at 10. Without a current level the
        // eye's x is used as it is.
        if (const LevelSpec* level = GameWorldSpec::GetCurrentLevel())
            x = std::clamp(x, level->playAreaMin[0], level->playAreaMax[0]);
        const platform::physics::Transform at(platform::physics::Vec3{x, 0.0f, 0.0f});
        // LoadFile gets the addresses of this list and of the transform above, so both must stay
        // in scope until it has returned. The list then holds what was created, for the camera
        // focus below.
        std::vector<DynamicObject*> created;
        DopFile::LoadSettings settings;
        settings.created = &created;
        settings.transform = &at;
        settings.hasGroupId = true;
        // A fresh group id for each load keeps the objects of one set together and apart from
        // those of an earlier load of the same set.
        settings.groupId = DynamicObject::AllocateGroupId();
        DopFile::LoadFile(set->scenePath.CStr(), settings);
        // Checked after the load, so that the objects just added are part of the count.
        ObjectCap::CheckCapacity();
        if (!created.empty())
            CameraManager::FocusOnObject(created.front());
    }
    void CreateHoopBasketball() override
    {
        // The hoop is the object SelectedObject last reported. Placement may have ended and the
        // object may have been destroyed since, so Exists is asked before the pointer is used for
        // anything else.
        const DynamicObject* hoop = m_lastSelected;
        if (!hoop || !DynamicObject::Exists(hoop))
            return;
        float lower[3];
        float upper[3];
        hoop->GetWorldBounds(lower, upper);
        // Picks a corner by the bits of a random number. A random value of 0.5 gives 0.5 * 7 + 0.5
        // = 4, which has bit 4 but not bit 1: the lower x and the upper z. Bit 2 plays no part,
        // because the height is fixed halfway between the bounds.
        const int32_t corner = static_cast<int32_t>(TavRandom::GlobalGetFloat() * 7.0f + 0.5f);
        const float at[3] = {(corner & 1) ? upper[0] : lower[0], (lower[1] + upper[1]) * 0.5f,
                             (corner & 4) ? upper[2] : lower[2]};
        DynamicObject* ball = DynamicObject::CreateFromSpecification(kBasketballSpec, at, nullptr);
        if (!ball)
            return;
        const float spin = TavRandom::GlobalGetFloatSigned();
        // Each axis gets its own signed random number, so both the direction and the speed of the
        // ball differ from one hoop to the next.
        ball->SetLinearVelocity(
            QMP::Vector3(spin, TavRandom::GlobalGetFloatSigned(), TavRandom::GlobalGetFloatSigned()));
    }
    int32_t CheckObjectCap() override { return ObjectCap::CheckCapacity(); }

    // --- Placement.
    bool SelectedObject(Inv::SelectedObject* out) override
    {
        // The selection is asked for only when the manager says there is one.
        DynamicObject* object = ObjectPlacementManager::HasSelected() ? ObjectPlacementManager::GetSelected() : nullptr;
        if (!object)
            return false;
        m_lastSelected = object;
        *out = Inv::SelectedObject{};
        out->specItemId = ObjectPlacementManager::GetSelectedItemId();
        out->fromWorld = ObjectPlacementManager::WasStartedFromWorld();
        // The label is compared by its hashed id; it marks the objects that should get a ball once
        // placed.
        out->hoopBall = object->GetLabels().Contains(TavHashId("HoopBallCreate").GetId());
        return true;
    }
    // Starts placing a new object picked in the inventory, then opens the place mode over it.
    void PlaceNewObject(const char* specName) override
    {
        ObjectPlacementManager::PlaceNewObject(specName);
        ObjectPlacementManager::SetTouched(false);
        // Cleared before the place mode opens, because SelectedObject reports this flag as
        // fromWorld, and an object out of the inventory must not look like one picked up in the
        // world.
        ObjectPlacementManager::SetStartedFromWorld(false);
        Inv::OpenPlaceMode(nullptr);
    }
    bool CanPlaceSelected() const override { return ObjectPlacementManager::CanPlaceSelected(); }
    bool CanRotateSelected() const override { return ObjectPlacementManager::CanRotateSelected(); }
    void RotateSelected(float radians) override { ObjectPlacementManager::RotateSelected(radians); }
    void FinishPlacement() override { ObjectPlacementManager::FinishPlacement(); }
    void CancelPlacement() override { ObjectPlacementManager::CancelPlacement(); }
    // The pointer must really be a DynamicObject: it arrives untyped and the cast checks nothing.
    void StartPlacement(void* object) override
    {
        ObjectPlacementManager::StartPlacement(static_cast<DynamicObject*>(object));
    }

    // --- Minigames.
    int32_t ActiveMinigameType() const override { return MinigameManager::GetActiveMinigameType(); }
    // The shop name of the running minigame's item, or null when no minigame is active.
    const char* ActiveMinigameItem() const override
    {
        const Minigame* minigame = MinigameManager::GetActiveMinigame();
        return minigame ? minigame->GetItemShopName() : nullptr;
    }
    void StartMinigame(int32_t type) override { MinigameManager::StartMinigame(type, nullptr); }
    void AbortActiveMinigame() override { MinigameManager::AbortActiveMinigame(); }
    void SelectDeflectBall(const char* specName) override { Minigame_Deflect::SelectBallSpec(specName); }

    // --- Consumables and balloons.
    int32_t ConsumableEffect(const char* id) const override
    {
        const Consumable* consumable = CraftingManager::GetConsumable(id);
        // An id that is no consumable answers kNone, so the caller can switch on the effect
        // without a separate check.
        return consumable ? consumable->GetEffect() : Consumable::kNone;
    }
    void ApplyConsumable(const char* id) override { CraftingManager::ApplyConsumable(id); }
    void SetInteractiveMode(int32_t mode) override { Balloon::SetMode(mode); }
    int32_t BalloonType() const override { return Balloon::GetCurrentType(); }
    void SetBalloonType(int32_t type) override { Balloon::SetCurrentType(type); }
    // Returns the balloon untyped, or null when the point hit no surface. Pass it on only to code
    // that expects a balloon, not to StartPlacement.
    void* SpawnBalloon(float x, float y) override { return ::SpawnBalloon(x, y); }
    void ClearSpawnedBalloons() override { ReleaseInflatingBalloons(); }

    // --- Social and marketing.
    bool TwitterAvailable() const override { return SocialNetworkingManager::IsTwitterAvailable(); }
    // Not const, because the social record brings its repair mode up to date before it is read;
    // reading without the update could give an outdated mode. Without a profile's social record
    // the mode is 0.
    int32_t RepairMode() override
    {
        SocialData* social = SocialRecord();
        if (!social)
            return 0;
        social->UpdateRepairMode();
        return social->GetRepairMode();
    }
    int32_t RemainingTwitterInvites() const override
    {
        const SocialData* social = SocialRecord();
        return social ? social->GetRemainingTwitterInvites() : 0;
    }
    void PostTwitterInvite() override { SocialNetworkingManager::SharePhotoOnTwitter(kPostFix, nullptr, -1); }
    void RecordTwitterInvite() override
    {
        if (SocialData* social = SocialRecord())
            social->OnTwitterInviteSent();
    }
    void RecordRepairVideo() override
    {
        if (SocialData* social = SocialRecord())
            social->OnRepairVideoWatched();
    }
    bool RepairVideoAvailable() const override { return MarketingManager::IsInstantRepairVideoAvailable(); }
    void ShowRepairVideo() override { MarketingManager::ShowInstantRepairVideo(); }
    void ShowLocation(const char* location) override { MarketingManager::ShowLocation(location); }
    // Null item and category become empty strings, and the extra parameters are copied one by one
    // as key and value pairs into the event.
    void LogEvent(const char* name, const char* item, const char* category,
                  const Inv::MetricsParameters& parameters) override
    {
        MetricsEventParams params;
        params.name.AssignCString(item ? item : "");
        params.category.AssignCString(category ? category : "");
        for (const auto& [key, value] : parameters)
            params.pairs.Add(key.c_str(), value.c_str());
        Metrics::LogEvent(name, params);
    }
    void LogCleanUp(int32_t kind) override { Metrics::LogCleanUpEvent(kind); }
    void StorePurchase(const char* productId) override
    {
        // A null or empty product id starts no purchase.
        if (productId && *productId)
            BumbloIAP::Purchase(TavStringT(productId), nullptr);
    }
    // The store's price as text, or an empty string when no price can be had for the product. The
    // text is copied into the result because the local string ends with the method.
    std::string StorePriceText(const char* productId) const override
    {
        TavStringT price;
        return GameStorePrice(productId, &price) ? std::string(price.CStr()) : std::string();
    }
    // The item the current quest lets the player repair for free. Null when there is no quest
    // manager, no current quest, no inventory, or no such item in the repair queue.
    const char* FreeRepairItemId() const override
    {
        const Quest* quest = QuestManager::Exists() ? QuestManager::GetCurrentQuest() : nullptr;
        const InventoryManager* inventory = Inventory();
        if (!quest || !inventory)
            return nullptr;
        // The text is kept in a member because a local one would be gone by the time the caller
        // reads the pointer. The pointer holds until the next call, which overwrites it; copy the
        // text to keep it longer. The member is mutable as the method is const.
        m_freeRepair = quest->GetFreeRepairItemId(inventory->repairQueue);
        return m_freeRepair.GetLength() > 0 ? m_freeRepair.CStr() : nullptr;
    }
    void ForceXpRefresh() override { SubScreenXP::ForceRefresh(true); }

    // --- The character's uniform.
    bool ColourForShopItem(const char* itemId, Inv::UniformColour* out) const override
    {
        *out = ViewOf(Customisation::GetColourForShopItem(TavStringT(itemId)));
        return true;
    }
    Inv::Uniform WornUniform() const override { return Worn(); }
    Inv::Uniform SavedUniform() const override { return Saved(); }
    void SetColour(Inv::UniformSlot slot, const Inv::UniformColour& colour, bool save, bool preview) override
    {
        ::SetColour(slot, colour, save, preview);
    }
    // Writes the colour's id into the profile's record and does not touch the uniform being worn;
    // SetColour is the call that goes to the character. Nothing happens without a profile.
    void AssignSavedColour(Inv::UniformSlot slot, const Inv::UniformColour& colour) override
    {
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
    }
    void SetSavedOutfit(int32_t outfit) override
    {
        if (Customisation* record = SavedCustomisation())
            record->outfit = outfit;
    }
    // Preview and save are opposites here: a preview passes false and true, a real change true and
    // false. ProgramCustomisation's RequestOutfit passes the same arguments as a real change.
    void RequestOutfit(int32_t outfit, bool preview) override
    {
        if (CharacterUniform* uniform = CharacterUniform::GetPlayerUniform())
            uniform->RequestOutfit(outfit, !preview, preview, 0);
    }
    int32_t OutfitIndex(const char* itemId) const override { return Customisation::GetOutfitIndex(TavStringT(itemId)); }
    // False both for an outfit that cannot be customised and for an index that matches none.
    bool OutfitCustomisable(int32_t outfit) const override
    {
        const OutfitEntry* entry = Customisation::FindOutfitByIndex(outfit);
        return entry && entry->Customisable;
    }
    const char* UltimateSuitId() const override { return Customisation::GetUltimateSuitId().CStr(); }
    // A white particle burst at the player's position.
    void EmitBeltBurst() override
    {
        // Starts at the origin with a fourth component of 1, so the array holds defined numbers
        // before the player source is asked for the position.
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        GameTumboWiring::Player().GetPosition(position);
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        GameRenderParticle::Emit(6, white, position, 1.0f, 2.0f, true);
    }
    void PlayAudio(const char* name) override { NamedSounds::Play(name); }

private:
    // The flow's popup answer carries no user value of its own: each queued
    // popup event keeps one of these as its user data until it is answered.
    std::array<PopupSlot, 16> m_popupSlots;
    size_t m_nextPopupSlot = 0;
    // An entity set is loaded at most once in two seconds of game clock: a
    // double tap places one set.
    int64_t m_lastEntitySetTime = -1000;
    // The object the inventory last asked about: the hoop its placement has
    // just put down.
    DynamicObject* m_lastSelected = nullptr;
    // The current quest's free repair, kept for the pointer handed out.
    mutable TavStringT m_freeRepair;
};

// The inventory's game, installed with the screens at boot for the rest of
// the run.
// The customisation screen's answers: the player's uniform and name.
class ProgramCustomisation final : public ScreenCustomisation::Game {
public:
    // An empty name, not null, when there is no player uniform.
    const char* CharacterName() const override
    {
        const CharacterUniform* uniform = CharacterUniform::GetPlayerUniform();
        return uniform ? uniform->GetName().CStr() : "";
    }
    void SetName(const char* name) override
    {
        if (CharacterUniform* uniform = CharacterUniform::GetPlayerUniform())
            uniform->SetName(TavStringT(name), 1);
    }
    // Unlike the inventory's Worn, which gives just the colour ids, this carries the whole colours
    // with their specular values.
    ScreenCustomisation::StoredUniform WornUniform() const override
    {
        ScreenCustomisation::StoredUniform out;
        if (const CharacterUniform* uniform = CharacterUniform::GetPlayerUniform()) {
            out.colours[Inv::kSlotSuit] = ViewOf(uniform->GetSuit());
            out.colours[Inv::kSlotBelt] = ViewOf(uniform->GetBelt());
            out.colours[Inv::kSlotHeadband] = ViewOf(uniform->GetHeadband());
            out.outfit = uniform->GetRequestedOutfit();
        }
        return out;
    }
    void RequestOutfit(int32_t outfit) override
    {
        if (CharacterUniform* uniform = CharacterUniform::GetPlayerUniform())
            uniform->RequestOutfit(outfit, true, false, 0);
    }
    void SetColour(Inv::UniformSlot slot, const Inv::UniformColour& colour) override
    {
        ::SetColour(slot, colour, true, false);
    }
    void AbortActiveMinigame() override { MinigameManager::AbortActiveMinigame(); }
};

// The inventory screen's and the customisation screen's games, kept by the
// composition.
struct InventoryParts final : public CompositionPart {
    // The shop's document, read when first asked for: no first frame shows
    // the shop.
    class ShopCatalogue final : public InventoryCatalogue::Source {
    public:
        // Takes the source back from the inventory when the part is destroyed, since the inventory
        // would otherwise go on holding a pointer to an object that is gone.
        ~ShopCatalogue() override { Inv::SetCatalogueSource(nullptr); }
        InventoryCatalogue::Catalogue ReadCatalogue() override { return ::ReadCatalogue(); }
    };
    // The inventory screen is given the addresses of these members, so the part must stay where it
    // was made for as long as the screens use them.
    ShopCatalogue catalogue;
    ProgramInventoryGame inventory;
    ProgramCustomisation customisation;
};

} // namespace

// Gives the objects of one factory type a countdown to their destruction. Each draws its own
// random number, so they go one after another and not all in the same frame.
void InventoryScreenSources::SetRandomDelayForFactoryType(const char* factoryType)
{
    std::vector<DynamicObject*> objects;
    DynamicObject::FindAllByFactoryType(&objects, factoryType);
    for (DynamicObject* object : objects)
        if (object->IsNotEnvironmentProp())
            object->SetDestroyCountdown(TavRandom::GlobalGetFloat());
}

// Makes the part in the caller's slot and connects it to the inventory screen. The returned game
// lives inside the part, so the reference is good only while the slot keeps it.
ScreenCustomisation::Game& InventoryScreenSources::Install(CompositionPartPtr& slot)
{
    InventoryParts& part = MadePart<InventoryParts>(slot);
    Inv::SetCatalogueSource(&part.catalogue);
    Inv::SetGame(&part.inventory);
    return part.customisation;
}
