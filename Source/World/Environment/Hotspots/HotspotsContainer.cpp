/*
 * Builds a holder's hotspots from object locators, a character or fixed points, and scans them for
 * the one nearest a point. The add paths all end in AddHotspot, which fills two parallel arrays:
 * the owned hotspots and the packed keys that the scan reads. UpdatePositions retakes the keys, so
 * a scan sees each hotspot as it was when last added or refreshed. Both tell the manager, if there
 * is one, that its own copy is out of date.
 */
#include "Environment/Hotspots/HotspotsContainer.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "Environment/Hotspots/Hotspot.h"
#include "Environment/Hotspots/HotspotManager.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kHotspotLocatorKinds =
    PhysicsLocatorFlag::kGrabHotspot | PhysicsLocatorFlag::kThrowHotspot | PhysicsLocatorFlag::kNavPoint;

bool Admitted(const HotspotsContainer::Key& key, const Hotspot* hotspot, uint32_t exclusionFlags,
              const HotspotsContainer* exclusionList)
{
    return (key.exclusion & exclusionFlags) == 0 && !(exclusionList && exclusionList->Contains(hotspot));
}

} // namespace

HotspotsContainer::~HotspotsContainer()
{
    // Must come before the deletes, because the manager's flattened copy holds raw pointers to
    // these hotspots.
    if (m_manager)
        m_manager->UnregisterContainer(this);
    for (Hotspot* hotspot : m_hotspots)
        delete hotspot;
    m_hotspots.Release();
    m_keys.Release();
}

void HotspotsContainer::AddHotspot(Hotspot* hotspot)
{
    hotspot->UpdatePosition();
    if (m_manager)
        m_manager->MarkChanged();
    // The key goes in first and is popped again if the hotspot cannot follow, so an index means
    // the same hotspot in both arrays. Either failure deletes the hotspot, so a caller must not
    // rely on its pointer afterwards.
    if (!m_keys.PushBack(KeyOf(*hotspot)))
        delete hotspot;
    else if (!m_hotspots.PushBack(hotspot)) {
        m_keys.PopBack();
        delete hotspot;
    }
}

void HotspotsContainer::AddHotspots(DynamicObject& object)
{
    const DynamicObjectSpecification* spec = object.GetSpecification();
    const PhysicsEntity* physics = object.GetPhysics();
    if ((spec && spec->hotspotsDisabled) || !physics || !physics->GetRootActorRecord())
        return;
    std::vector<std::pair<PhysicsActorRecord*, PhysicsLocatorRecord*>> actorLocators;
    physics->GetActorLocatorsWithFlags(actorLocators, kHotspotLocatorKinds);
    // Actor locators win outright: an object with one actor locator and four shape locators gets
    // one hotspot.
    if (!actorLocators.empty()) {
        for (const auto& [actor, locator] : actorLocators)
            AddHotspot(new HotspotActorLocator(*actor, *locator, &object));
        return;
    }
    std::vector<std::pair<PhysicsShapeRecord*, PhysicsLocatorRecord*>> shapeLocators;
    physics->GetShapeLocatorsWithFlags(shapeLocators, kHotspotLocatorKinds);
    for (const auto& [shape, locator] : shapeLocators)
        AddHotspot(new HotspotShapeLocator(*shape, *locator, &object));
}

void HotspotsContainer::AddCharacterHotspot(Entity& character)
{
    AddHotspot(new CharacterHotspot(character));
}

void HotspotsContainer::AddPointHotspot(const float point[3], uint32_t type)
{
    AddHotspot(new PointHotspot(point, type));
}

void HotspotsContainer::UpdatePositions()
{
    const uint32_t count = m_hotspots.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        m_hotspots[i]->UpdatePosition();
        m_keys[i] = KeyOf(*m_hotspots[i]);
    }
    // An empty container contributes nothing to the manager's copy, so it does not force a new
    // one.
    if (m_manager && count > 0)
        m_manager->MarkChanged();
}

bool HotspotsContainer::Contains(const Hotspot* hotspot) const
{
    for (const Hotspot* held : m_hotspots)
        if (held == hotspot)
            return true;
    return false;
}

Hotspot* HotspotsContainer::FindNearestToPoint(const float point[4], uint32_t exclusionFlags, const float* halfSizes,
                                               const HotspotsContainer* exclusionList, uint32_t typeMask) const
{
    Hotspot* best = nullptr;
    float bestDistance2 = 0.0f;
    const uint32_t count = m_keys.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        const Key& key = m_keys[i];
        if ((key.type & typeMask) == 0 || !Admitted(key, m_hotspots[i], exclusionFlags, exclusionList))
            continue;
        float d[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            d[k] = key.position[k] - point[k];
            // Strict and negated: with a half size of 2, an offset of -1.5 passes, while exactly 2
            // or a NaN is rejected.
            if (halfSizes && !(std::fabs(d[k]) < halfSizes[k]))
                inside = false;
        }
        if (!inside)
            continue;
        // Squared distances sort in the same order as real ones, so no root is taken: an offset of
        // (3, 0, 4) compares as 25.
        const float distance2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!best || distance2 < bestDistance2) {
            best = m_hotspots[i];
            bestDistance2 = distance2;
        }
    }
    return best;
}
