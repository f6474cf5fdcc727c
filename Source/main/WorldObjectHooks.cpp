#include "WorldObjectHooks.h"

#include "DopFile.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/NavigationComponent.h"
#include "GameRecordHooks.h"
#include "GameStates.h"
#include "Minigames/MinigameManager.h"
#include "Quests/ResourceSources.h"
#include "ShoppingInventory.h"
#include "SubScreenXP.h"
#include "WorldObjectView.h"

#include <vector>

void WorldObjectHooks::Install()
{
    DynamicObjectHooks hooks;
    hooks.onObjectRemoved = MinigameManager::OnObjectRemoved;
    hooks.isMinigameActive = [] { return MinigameManager::GetActiveMinigame() != nullptr; };
    hooks.awardXp = [](int32_t amount, const float position[4]) {
        ResourceSources::AwardXp(amount, 2, position, ResourceSources::kAwardFlyUp, 1);
    };
    hooks.showDurability = [](const char* shopId, float from, float to) {
        SubScreenXP::ShowDamage(shopId, from, to, false, true);
    };
    hooks.hasShopItem = [](const char* shopId) { return ShoppingInventory::GetItem(shopId) != nullptr; };
    DynamicObject::InstallHooks(hooks);
    NavigationComponent::SetGameStateQuery(GameStates::GetCurrentState);
    WorldObjectView view;
    view.name = [](const DynamicObject* object) { return object->GetName(); };
    view.rootPosition = [](const DynamicObject* object, float out[4]) { object->GetRootPosition(out); };
    view.hasBody = [](const DynamicObject* object) { return object->GetPhysics() != nullptr; };
    WorldObjectView::Install(view);
}

void WorldObjectHooks::Remove()
{
    DynamicObject::InstallHooks({});
    NavigationComponent::SetGameStateQuery(nullptr);
    WorldObjectView::Install({});
}

void WorldObjectHooks::SetProfileHooks(GameRecordHooks* hooks)
{
    hooks->detachInventoryUsage = [] { DynamicObject::DetachInventoryUsage(); };
    hooks->reattachInventoryUsage = [] { DynamicObject::ReattachInventoryUsage(); };
    hooks->createObject = [](const char* spec, const float position[3], const TavDictionaryEntry* settings) {
        DynamicObject::CreateFromSpecification(spec, position, settings);
    };
    hooks->saveWorldObjects = [](TavDictionary* dictionary) {
        std::vector<DynamicObject*> saved;
        DopFile::GetSavedObjects(saved);
        DopFile::SaveEntities(saved, *dictionary);
    };
    hooks->loadWorldObjects = [](const TavJSON& document) { return DopFile::LoadEntities(document); };
}

void WorldObjectHooks::InitialiseObjects()
{
    DynamicObject::InitialiseSystem();
}

void WorldObjectHooks::DestroyObjects()
{
    DynamicObject::DestroyAll();
}

int32_t WorldObjectHooks::CountWithLabel(const char* label)
{
    std::vector<DynamicObject*> found;
    DynamicObject::FindAllWithLabel(label, &found);
    return static_cast<int32_t>(found.size());
}
