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

bool Admitted(const Hotspot& hotspot, uint32_t exclusionFlags, const HotspotsContainer* exclusionList)
{
    return (hotspot.exclusion & exclusionFlags) == 0 && !(exclusionList && exclusionList->Contains(&hotspot));
}

} // namespace

HotspotsContainer::~HotspotsContainer()
{
    if (m_manager)
        m_manager->UnregisterContainer(this);
    for (Hotspot* hotspot : m_hotspots)
        delete hotspot;
    m_hotspots.Release();
}

void HotspotsContainer::AddHotspot(Hotspot* hotspot)
{
    hotspot->UpdatePosition();
    if (!m_hotspots.PushBack(hotspot))
        delete hotspot;
}

void HotspotsContainer::AddHotspots(DynamicObject& object)
{
    const DynamicObjectSpecification* spec = object.GetSpecification();
    const PhysicsEntity* physics = object.GetPhysics();
    if ((spec && spec->hotspotsDisabled) || !physics || !physics->GetRootActorRecord())
        return;
    std::vector<std::pair<PhysicsActorRecord*, PhysicsLocatorRecord*>> actorLocators;
    physics->GetActorLocatorsWithFlags(actorLocators, kHotspotLocatorKinds);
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
    for (Hotspot* hotspot : m_hotspots)
        hotspot->UpdatePosition();
}

bool HotspotsContainer::Contains(const Hotspot* hotspot) const
{
    for (const Hotspot* held : m_hotspots)
        if (held == hotspot)
            return true;
    return false;
}

Hotspot* HotspotsContainer::FindNearest(const float point[4], float maxDistance, uint32_t exclusionFlags,
                                        const HotspotsContainer* exclusionList, uint32_t typeMask) const
{
    Hotspot* best = nullptr;
    float bestZ = 0.0f;
    for (Hotspot* hotspot : m_hotspots) {
        if (typeMask != 0 && (hotspot->type & typeMask) == 0)
            continue;
        if (!Admitted(*hotspot, exclusionFlags, exclusionList) || !(hotspot->DistanceX(point[0]) <= maxDistance))
            continue;
        const float z = hotspot->DistanceZ(point[2]);
        if (!best || z < bestZ) {
            best = hotspot;
            bestZ = z;
        }
    }
    return best;
}

Hotspot* HotspotsContainer::FindNearestToPoint(const float point[4], uint32_t exclusionFlags, const float* halfSizes,
                                               const HotspotsContainer* exclusionList, uint32_t typeMask) const
{
    Hotspot* best = nullptr;
    float bestDistance2 = 0.0f;
    for (Hotspot* hotspot : m_hotspots) {
        if ((hotspot->type & typeMask) == 0 || !Admitted(*hotspot, exclusionFlags, exclusionList))
            continue;
        float d[3];
        bool inside = true;
        for (int i = 0; i < 3; ++i) {
            d[i] = hotspot->position[i] - point[i];
            if (halfSizes && !(std::fabs(d[i]) < halfSizes[i]))
                inside = false;
        }
        if (!inside)
            continue;
        const float distance2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!best || distance2 < bestDistance2) {
            best = hotspot;
            bestDistance2 = distance2;
        }
    }
    return best;
}
