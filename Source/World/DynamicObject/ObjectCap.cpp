/*
 * Limits the objects in the world by a weighted sum. LoadFrom fills g_data with points per group
 * and one cap for the device class; GetCappedWeightTotal adds up the points of live objects and
 * caches the sum in g_total. CheckCapacity compares that sum with the cap to warn early, and
 * EnforceCap passes any excess to RemoveObjectsOverCap. The installed World must be set before
 * loading, because the device class is asked only then.
 */
#include "DynamicObject/ObjectCap.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "InventoryManager.h"
#include "JsonHelpers.h"
#include "ProfileSource.h"
#include "TavHashId.h"

#include "TavDebug.h"
#include "TavJSON.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

struct CapData {
    std::vector<std::pair<uint32_t, int32_t>> groups;
    int32_t maxPoints = 0;
    int32_t cap = 0;
};

CapData g_data;
// What the cap asks; the harmless one when none is installed.
ObjectCap::World g_noCapWorld;
ObjectCap::World* g_capWorld = &g_noCapWorld;

// The world's total, summed again only when the objects, their object
// specs or the table may have changed (the cap reads it every frame).
struct TotalCache {
    bool valid = false;
    uint32_t registry = 0;
    uint32_t specs = 0;
    int32_t total = 0;
};
TotalCache g_total;

// An integer as written, any other number truncated toward zero (clamped
// to 32 bits); false for anything else.
bool ReadPoints(const TavJSONValue* value, int32_t* out)
{
    if (!value || value->type != kTavJSONNumber)
        return false;
    // The integer form is preferred because it needs no rounding. Otherwise 2.9 becomes 2 and -2.9
    // becomes -2.
    if (value->numberFlags & TavJSONValue::kIntValid) {
        *out = static_cast<int32_t>(std::clamp<int64_t>(value->integer, INT32_MIN, INT32_MAX));
        return true;
    }
    // Infinity and NaN are refused before the cast below, which has no defined result for NaN.
    if (!(value->numberFlags & TavJSONValue::kDoubleValid) || !std::isfinite(value->floating))
        return false;
    *out = static_cast<int32_t>(std::clamp(std::trunc(value->floating), double{INT32_MIN}, double{INT32_MAX}));
    return true;
}

// An object without a spec counts as "SuperLight". The hash is computed once, on the first call.
int32_t PointsOf(const DynamicObject* object)
{
    static const uint32_t kDefaultGroup = TavHashId("SuperLight").GetId();
    const DynamicObjectSpecification* spec = object->GetSpecification();
    return ObjectCap::GetPoints(spec ? spec->cappingGroup : kDefaultGroup);
}

} // namespace

const ProfileSource& ObjectCap::World::GetProfileSource() const
{
    return ProfileSource::None();
}

void ObjectCap::SetWorld(World* world)
{
    g_capWorld = world ? world : &g_noCapWorld;
}

void ObjectCap::Load()
{
    TavJSON document;
    if (!JsonHelpers::LoadFile(kPath, &document, 0, nullptr)) {
        TavDebug::Printf("ObjectCap: %s is missing or not JSON; no cap", kPath);
        // Loading null still empties the table, so a failed reload does not leave the previous cap
        // in force.
        LoadFrom(nullptr);
        return;
    }
    LoadFrom(document.GetRoot());
}

void ObjectCap::LoadFrom(const TavJSONValue* root)
{
    // A restart reads the file again: start from nothing, so the table
    // holds one entry per group and the cap is the file's own.
    g_data = CapData{};
    // The cached sum was made with the old points, and neither revision number tells of a new
    // table.
    g_total.valid = false;
    const TavJSONValue* points = nullptr;
    if (JsonHelpers::GetObject(root, "GROUP_ITEM_POINTS", &points)) {
        for (size_t i = 0; i < points->count; ++i) {
            int32_t value = 0;
            if (!ReadPoints(points->values[i], &value)) {
                TavDebug::Printf("ObjectCap: the points of \"%s\" are not a number; 0", points->keys[i]);
                value = 0;
            }
            g_data.groups.emplace_back(TavHashId(points->keys[i]).GetId(), value);
            // Starts from 0, so negative points never lower the maximum.
            g_data.maxPoints = std::max(g_data.maxPoints, value);
        }
    }
    const TavJSONValue* caps = nullptr;
    if (JsonHelpers::GetObject(root, "DEVICE_POINTS_CAP", &caps)) {
        const bool low = g_capWorld->IsLowEndDevice();
        int32_t cap = 0;
        // A negative cap becomes 0, which means no cap.
        if (JsonHelpers::GetInt(caps, low ? "Low" : "High", &cap))
            g_data.cap = std::max(cap, 0);
    }
    // A null root stays silent here; Load has already reported a file it could not read.
    if (g_data.cap == 0 && root)
        TavDebug::Printf("ObjectCap: no points cap for this device; nothing is removed");
}

int32_t ObjectCap::GetPoints(uint32_t group)
{
    for (const auto& [id, points] : g_data.groups)
        if (id == group)
            return points;
    return 0;
}

int32_t ObjectCap::GetMaxPoints()
{
    return g_data.maxPoints;
}

int32_t ObjectCap::GetCap()
{
    return g_data.cap;
}

int32_t ObjectCap::CheckCapacity()
{
    if (g_data.cap <= 0)
        return 0;
    // With a cap of 100 and a heaviest group of 10, the answer changes at a total of 90, since one
    // more such object would make exactly 100. The comparison is total > 89.
    if (DynamicObject::GetCappedWeightTotal() > g_data.cap - g_data.maxPoints - 1)
        return g_capWorld->ShowCapPopup();
    return 0;
}

void ObjectCap::EnforceCap()
{
    if (g_data.cap <= 0)
        return;
    // A total equal to the cap gives 0 and removes nothing.
    const int32_t excess = DynamicObject::GetCappedWeightTotal() - g_data.cap;
    if (excess >= 1)
        DynamicObject::RemoveObjectsOverCap(excess);
}

int32_t DynamicObject::GetCappedWeightTotal()
{
    const uint32_t registry = GetRegistryRevision();
    const uint32_t specs = DynamicObjectSpecification::GetLoadRevision();
    // Both revisions must match: the registry's covers objects coming and going, the specs' covers
    // a reload that may move an object to another group.
    if (g_total.valid && g_total.registry == registry && g_total.specs == specs)
        return g_total.total;
    int32_t total = 0;
    for (const DynamicObject* object : GetAllObjects())
        if (object && !object->IsDestroyed())
            total += PointsOf(object);
    g_total = TotalCache{true, registry, specs, total};
    return total;
}

// Walks in registry order until the excess is used up. With an excess of 5 and objects worth 3
// each, two go (5, 2, -1), so the total may end below the cap. Returns the number of objects
// removed.
int32_t DynamicObject::RemoveObjectsOverCap(int32_t excess)
{
    int32_t removed = 0;
    // Destroying marks objects but leaves the registry as it is; a copy
    // still guards the walk against whatever a destruction's listeners do.
    std::vector<DynamicObject*> objects;
    for (DynamicObject* object : GetAllObjects())
        objects.push_back(object);
    for (DynamicObject* object : objects) {
        if (excess <= 0)
            break;
        // Exists comes first because an earlier destruction may have freed this pointer; only then
        // may the object be read.
        if (!Exists(object) || object->IsDestroyed())
            continue;
        const int32_t points = PointsOf(object);
        // Objects worth nothing are passed over, since removing them would not reduce the sum. A
        // refused destruction neither counts nor lowers the excess.
        if (points <= 0 || object->Destroy(1) != 1)
            continue;
        ++removed;
        excess -= points;
        const DynamicObjectSpecification* spec = object->GetSpecification();
        InventoryManager* inventory = g_capWorld->GetProfileSource().GetInventory();
        // Only an item with a shop id that is neither repairable nor infinite goes back, and only
        // if the profile has an inventory. The object itself is removed either way.
        if (spec && !spec->shop.id.IsEmpty() && !spec->shop.repairable && !spec->shop.infinite && inventory)
            inventory->AddItemToInventory(spec->shop.id, 1, 1);
    }
    if (removed > 0)
        g_capWorld->LogCleanUp(removed);
    return removed;
}
