/*
 * Answers the shop catalogue's questions about the running game by passing them on to the clock,
 * progression, inventory, crafting, store price and world object systems. Installing makes the
 * hooks in the caller's slot, gives them the profile source and only then hands their address to
 * ShoppingInventory. Questions about placed objects go from item id to specification, then to the
 * world's objects by the specification's name. The on-screen test is built from camera rays alone.
 */
#include "ShopCatalogueHooks.h"

#include "CameraManager.h"
#include "CraftingManager.h"
#include "DynamicObject/DynamicObject.h"
#include "GamePurchasesWiring.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Timer/GameTime.h"
#include "InventoryManager.h"
#include "ObjectUsage.h"
#include "ProfileSource.h"
#include "Progression.h"
#include "ShoppingHooks.h"
#include "ShoppingInventory.h"
#include "TrainingProgressionData.h"
#include "UserProfile.h"

#include <cmath>
#include <vector>

namespace {

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The ray through a screen point, scaled to reach the plane at depth 1
// along the view's forward direction; false when it does not reach it.
bool PointAtDepthOne(float x, float y, const float forward[3], float out[3])
{
    float origin[3];
    float direction[3];
    CameraManager::ScreenToWorldRay(x, y, origin, direction);
    const float along = Dot(direction, forward);
    // Written as a negated comparison so that NaN is refused too. The small limit keeps the
    // division below finite for a ray nearly at right angles to the view.
    if (!(along > 1e-6f))
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = direction[i] / along;
    return true;
}

const DynamicObjectSpecification* SpecificationOf(const char* itemId)
{
    return DynamicObjectSpecification::FindByItemId(itemId);
}

// Appends to out without clearing it. False means the id has no specification; a known item with
// nothing placed returns true and adds nothing.
bool PlacedObjects(const char* itemId, std::vector<ShoppingPlacedObject>* out)
{
    const DynamicObjectSpecification* spec = SpecificationOf(itemId);
    if (!spec)
        return false;
    // Scratch kept between calls: the quests ask every frame.
    static std::vector<DynamicObject*> s_objects;
    // The shared list still holds the previous call's pointers, so it is emptied before it is
    // filled again. Sharing it also means one call must finish before another starts.
    s_objects.clear();
    DynamicObject::FindAllBySpecName(&s_objects, spec->name.CStr());
    for (const DynamicObject* object : s_objects) {
        if (!object)
            continue;
        ShoppingPlacedObject placed;
        float root[4] = {};
        object->GetRootPosition(root);
        placed.onScreen = ShopCatalogueHooks::IsPositionOnScreen(root);
        if (const ObjectUsage* usage = object->GetObjectUsage()) {
            placed.hasUsage = true;
            placed.capacity = usage->GetUsageMax();
            placed.remaining = usage->GetUsageValue();
        }
        out->push_back(placed);
    }
    return true;
}

bool HasPlacedObject(const char* itemId)
{
    const DynamicObjectSpecification* spec = SpecificationOf(itemId);
    return spec && DynamicObject::CountBySpecName(spec->name.CStr()) > 0;
}

} // namespace

bool ShopCatalogueHooks::IsPositionOnScreen(const float position[3])
{
    float width = 0.0f;
    float height = 0.0f;
    CameraManager::GetViewportSize(&width, &height);
    if (!(width > 0.0f) || !(height > 0.0f))
        return false;
    float origin[3];
    float forward[3];
    // The centre ray gives both the eye point and the forward axis. Forward has to be of unit
    // length, because it is itself used below as the centre of the plane at depth 1.
    CameraManager::ScreenToWorldRay(width * 0.5f, height * 0.5f, origin, forward);
    const float toPoint[3] = {position[0] - origin[0], position[1] - origin[1], position[2] - origin[2]};
    const float depth = Dot(toPoint, forward);
    if (!(depth > 0.0f))
        return false;
    // The viewport's half extents on the plane at depth 1, and the point on it.
    float right[3];
    float top[3];
    if (!PointAtDepthOne(width, height * 0.5f, forward, right) || !PointAtDepthOne(width * 0.5f, 0.0f, forward, top))
        return false;
    float onPlane[3];
    for (int i = 0; i < 3; ++i) {
        right[i] -= forward[i];
        top[i] -= forward[i];
        onPlane[i] = toPoint[i] / depth - forward[i];
    }
    const float rightLength = Dot(right, right);
    const float topLength = Dot(top, top);
    if (!(rightLength > 0.0f) || !(topLength > 0.0f))
        return false;
    // Dividing by the squared length gives the position as a fraction of the half extent. With a
    // half width of 0.8, a point 0.4 to the right gives 0.32 / 0.64 = 0.5 and is inside; one 1.0
    // to the right gives 1.25 and is outside.
    const float x = Dot(onPlane, right) / rightLength;
    const float y = Dot(onPlane, top) / topLength;
    return std::fabs(x) <= 1.0f && std::fabs(y) <= 1.0f;
}

namespace {

// The shop catalogue's game: the timer clock, the profile, the training
// counts, the crafting manager, the store's prices and the world's objects.
class ProgramShoppingHooks final : public ShoppingHooks, public CompositionPart {
public:
    int64_t GetTimerTime() const override
    {
        int64_t now = 0;
        GameTime::GetTimerTime(&now);
        return now;
    }
    int32_t GetPlayerLevel() const override { return Progression::GetLevel(); }
    int32_t GetOwnedCount(const char* itemId) const override
    {
        const InventoryManager* inventory = profile->GetInventory();
        return inventory ? inventory->GetItemCount(TavStringT(itemId), false) : 0;
    }
    uint32_t GetSessionCount(const char* itemId) const override
    {
        return TrainingProgressionData::GetSessionCount(itemId);
    }
    void LoadCartUpgrades(const TavDictionaryEntry* category) override { CraftingManager::LoadCartUpgrades(category); }
    void ClearCartUpgrades() override { CraftingManager::ClearCartUpgrades(); }
    // The store's prices; a product without one shows the buy-now text.
    bool GetLocalizedPrice(const char* productId, TavStringT* outPrice) const override
    {
        return GameStorePrice(productId, outPrice);
    }
    bool GetPlacedObjects(const char* itemId, std::vector<ShoppingPlacedObject>* out) const override
    {
        return PlacedObjects(itemId, out);
    }
    // The leading :: reaches the free function above; without it the method would call itself.
    bool HasPlacedObject(const char* itemId) const override { return ::HasPlacedObject(itemId); }

    // The profile whose inventory the catalogue counts.
    const ProfileSource* profile = &ProfileSource::None();
};

} // namespace

void InstallShopCatalogueHooks(CompositionPartPtr& slot, const ProfileSource& profile)
{
    ProgramShoppingHooks& hooks = MadePart<ProgramShoppingHooks>(slot);
    // Only the address is kept, so the profile source must outlive the hooks.
    hooks.profile = &profile;
    ShoppingInventory::SetHooks(&hooks);
}
