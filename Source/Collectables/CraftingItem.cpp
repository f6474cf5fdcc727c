/*
 * Creates the crafting resources that lie in the world, lists them, and decides on collection
 * whether one goes into the inventory. CreateByName finds the spec of a crafting record and uses
 * the general creation by spec; Create names the item, lists it and starts its particle. The list
 * holds plain pointers that the destructor takes out again. OnCollected returns 1 when the item is
 * taken and 0 when it stays.
 */
#include "CraftingItem.h"

#include "CraftingManager.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/DynamicObjectWorld.h"
#include "GameEvents.h"
#include "InventoryManager.h"
#include "ProfileSource.h"
#include "VFX/RenderParticle.h"

#include "TavDebug.h"

#include <algorithm>
#include <set>
#include <string>

namespace pp = platform::physics;

namespace {

// Built on first use, so the list does not depend on the order in which other files' statics are
// initialised.
std::vector<CraftingItem*>& Items()
{
    static std::vector<CraftingItem*> items;
    return items;
}

std::set<std::string>& LoggedNames()
{
    static std::set<std::string> names;
    return names;
}

} // namespace

CraftingItem::CraftingItem(DynamicObjectSpecification* objectSpec) : Collectable(objectSpec, nullptr) {}

CraftingItem::~CraftingItem()
{
    auto& items = Items();
    // An item made by the bare constructor was never listed; the erase then removes nothing.
    items.erase(std::remove(items.begin(), items.end(), this), items.end());
}

const std::vector<CraftingItem*>& CraftingItem::GetAll()
{
    return Items();
}

DynamicObject* CraftingItem::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                                    const TavDictionaryEntry*)
{
    auto* item = static_cast<CraftingItem*>(DynamicObject::CreateAndInitialise(
        objectSpec, transform,
        [](DynamicObjectSpecification* spec, void*) -> DynamicObject* { return new CraftingItem(spec); },
        nullptr));
    // Without a name for this spec in the crafting data, m_itemName stays as constructed.
    if (const char* name = CraftingManager::GetItemNameForSpec(objectSpec))
        item->m_itemName = TavStringT(name);
    Items().push_back(item);
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float at[4];
    item->GetEffectPosition(at);
    item->SetWaitingEffect(GameRenderParticle::Emit(static_cast<int32_t>(ParticleEffectId::CollectableWaiting), kWhite,
                                                    at, 1.0f, 1.0f, false));
    return item;
}

CraftingItem* CraftingItem::CreateByName(const float position[3], const char* itemName)
{
    const Consumable* record = CraftingManager::GetConsumable(itemName);
    DynamicObjectSpecification* spec =
        record ? DynamicObjectSpecification::GetSpecification(record->GetSpecPath().CStr()) : nullptr;
    if (!spec || !position)
        return nullptr;
    DynamicObject* object =
        CreateFromSpecification(spec, pp::Transform(pp::Vec3{position[0], position[1], position[2]}), nullptr);
    return object->GetType() == Type::kCrafting ? static_cast<CraftingItem*>(object) : nullptr;
}

const char* CraftingItem::GetName() const
{
    return m_itemName.CStr();
}

void CraftingItem::ForgetLoggedNames()
{
    LoggedNames().clear();
}

int32_t CraftingItem::OnCollected()
{
    // A linked item skips the cart limit, the inventory and the event; it is only destroyed.
    if (!GetLinkedResourceName().IsEmpty()) {
        Destroy(1);
        return 1;
    }
    InventoryManager* inventory = GetObjectWorld().GetProfileSource().GetInventory();
    const CartUpgrade* upgrade = CraftingManager::GetOwnedCartUpgradeByName(m_itemName.CStr());
    if (!upgrade) {
        // The cart upgrades come from the online catalogue: offline there
        // are none, and the item is collected without a limit.
        if (LoggedNames().insert(m_itemName.CStr()).second)
            TavDebug::Printf("CraftingItem: no cart upgrade for \"%s\"; collected without a limit", m_itemName.CStr());
    } else if (inventory && inventory->GetItemCount(m_itemName, true) >= upgrade->quantity) {
        // With a quantity of 2 and two held, 2 >= 2 refuses the item. Returning before Destroy
        // leaves it in the world for a later try.
        return 0;
    }
    if (inventory) {
        inventory->AddItemToInventory(m_itemName, 1, 1);
        GameEventString name(m_itemName);
        // Read after the adding, so the event carries the new count.
        GameEventInt count(inventory->GetItemCount(m_itemName, false));
        GameEvents::Broadcast2(kEventCollected, &name, &count);
    }
    Destroy(1);
    return 1;
}
