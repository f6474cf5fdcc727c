/*
 * Keeps one selection in g_selected, which PlaceNewObject fills and which finishing or cancelling
 * sets back to its defaults. The queries read that state directly, so whether the object can be
 * placed or turned depends on nothing but an active selection.
 */
#include "ObjectPlacementManager.h"

#include "StandInRecord.h"

namespace {

struct Selected {
    bool active = false;
    std::string specName;
    std::string itemId;
    float rotation = 0.0f;
};
Selected g_selected;

} // namespace

void ObjectPlacementManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("ObjectPlacementManager::Update", "%g", static_cast<double>(dt));
}

void ObjectPlacementManager::PlaceNewObject(const char* specName, const char* shopItemId)
{
    standins::RecordF("ObjectPlacementManager::PlaceNewObject", "%s,%s", specName ? specName : "",
                      shopItemId ? shopItemId : "");
    // A null name becomes an empty string, since a std::string must not be built from null. An
    // unfinished selection is replaced outright, and the turn starts again at 0.
    g_selected = Selected{true, specName ? specName : "", shopItemId ? shopItemId : "", 0.0f};
}

bool ObjectPlacementManager::HasSelected()
{
    return g_selected.active;
}

// The reference is to the live selection, so its text changes with the next placement, finish or
// cancel; copy it to keep it.
const std::string& ObjectPlacementManager::GetSelectedSpecName()
{
    return g_selected.specName;
}

const std::string& ObjectPlacementManager::GetSelectedItemId()
{
    return g_selected.itemId;
}

bool ObjectPlacementManager::CanPlaceSelected()
{
    return g_selected.active;
}

bool ObjectPlacementManager::CanRotateSelected()
{
    return g_selected.active;
}

void ObjectPlacementManager::RotateSelected(float radians)
{
    standins::RecordF("ObjectPlacementManager::RotateSelected", "%g", static_cast<double>(radians));
    // Turns add up and are not wrapped: two calls with 2.0 read back as 4.0. With nothing selected
    // the call is recorded but changes no rotation.
    if (g_selected.active)
        g_selected.rotation += radians;
}

float ObjectPlacementManager::GetSelectedRotation()
{
    return g_selected.rotation;
}

void ObjectPlacementManager::FinishPlacement()
{
    standins::Record("ObjectPlacementManager::FinishPlacement");
    g_selected = Selected{};
}

void ObjectPlacementManager::CancelPlacement()
{
    standins::Record("ObjectPlacementManager::CancelPlacement");
    g_selected = Selected{};
}
