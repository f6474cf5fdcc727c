#pragma once

// A crafting resource lying in the world (an egg, an acorn, ...): collected
// into the inventory while the player's cart has room for it, else left
// where it lies. Items an animal dropped for a generated resource pay
// through that resource instead.

#include "Collectable.h"

#include "TavString.h"

#include <vector>

class CraftingItem final : public Collectable {
public:
    // The game event of a crafting item added to the inventory (item name,
    // new count).
    static constexpr int32_t kEventCollected = 27;

    explicit CraftingItem(DynamicObjectSpecification* objectSpec);
    ~CraftingItem() override;

    // The factory's creator: the item takes its name from the crafting data
    // by its object spec, joins the list of crafting items and starts its
    // waiting effect.
    static DynamicObject* Create(DynamicObjectSpecification* objectSpec,
                                 const platform::physics::Transform& transform, const TavDictionaryEntry* settings);
    // The item of a crafting record's name at a position; null when the
    // crafting data has no such record or its object spec does not load.
    static CraftingItem* CreateByName(const float position[3], const char* itemName);
    // The crafting items in the world, in creation order.
    static const std::vector<CraftingItem*>& GetAll();

    const char* GetName() const override;
    int32_t OnCollected() override;

    // Logs at most once per item name that has no cart upgrade.
    static void ForgetLoggedNames();

private:
    TavStringT m_itemName;
};
