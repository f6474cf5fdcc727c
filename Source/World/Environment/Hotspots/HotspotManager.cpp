#include "Environment/Hotspots/HotspotManager.h"

#include "Environment/Hotspots/Hotspot.h"

#include "StandInRecord.h"

#include "TavJSON.h"
#include "TavString.h"

#include <cmath>
#include <cstdio>

namespace {

float HorizontalDistance2(const Hotspot& hotspot, float x, float z)
{
    const float dx = hotspot.position[0] - x;
    const float dz = hotspot.position[2] - z;
    return dx * dx + dz * dz;
}

void Report(TavStringT* messages, const char* text, size_t index)
{
    char line[160];
    std::snprintf(line, sizeof(line), "Hotspot file: element %zu %s; skipped\n", index, text);
    if (messages)
        messages->AppendCString(line);
    else
        std::fputs(line, stderr);
}

} // namespace

HotspotManager::HotspotManager(float gravity) : m_gravity(gravity)
{
    RegisterContainer(this);
}

HotspotManager::~HotspotManager()
{
    for (HotspotsContainer* container : m_containers)
        container->m_manager = nullptr;
    m_containers.Release();
    m_scratch.Release();
}

void HotspotManager::Initialise()
{
    standins::Record("HotspotManager::Initialise");
}

int32_t HotspotManager::Load(const char* path)
{
    if (!path || !*path)
        return 0;
    TavJSON document;
    if (!document.LoadFile(path))
        return 0;
    return LoadDocument(document.GetRoot());
}

int32_t HotspotManager::LoadDocument(const TavJSONValue* root, TavStringT* outMessages)
{
    const TavJSONValue* points = nullptr;
    if (!root || !TavJSON::GetArrayByName(root, &points, "HOTSPOTS"))
        return 0;
    int32_t added = 0;
    for (size_t i = 0; i < points->count; ++i) {
        const TavJSONValue* element = points->values[i];
        if (!element || element->type != kTavJSONArray || element->count != 3) {
            Report(outMessages, "is not three numbers", i);
            continue;
        }
        float point[3];
        bool valid = true;
        for (size_t k = 0; k < 3; ++k)
            valid = valid && TavJSON::ValueGetFloat(element->values[k], &point[k]) && std::isfinite(point[k]);
        if (!valid) {
            Report(outMessages, "holds a value that is not a finite number", i);
            continue;
        }
        if (point[0] * point[0] + point[1] * point[1] + point[2] * point[2] > 0.0f) {
            AddPointHotspot(point, HotspotType::kLevelPoint);
            ++added;
        }
    }
    return added;
}

void HotspotManager::RegisterContainer(HotspotsContainer* container)
{
    if (!container || IsRegistered(container))
        return;
    if (container->m_manager)
        container->m_manager->UnregisterContainer(container);
    if (m_containers.PushBack(container))
        container->m_manager = this;
}

void HotspotManager::UnregisterContainer(HotspotsContainer* container)
{
    const uint32_t count = m_containers.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        if (m_containers[i] != container)
            continue;
        m_containers[i] = m_containers[count - 1];
        m_containers.PopBack();
        container->m_manager = nullptr;
        return;
    }
}

bool HotspotManager::IsRegistered(const HotspotsContainer* container) const
{
    for (const HotspotsContainer* registered : m_containers)
        if (registered == container)
            return true;
    return false;
}

uint32_t HotspotManager::GetHotspotCount() const
{
    uint32_t count = 0;
    for (const HotspotsContainer* container : m_containers)
        count += container->GetCount();
    return count;
}

void HotspotManager::Update()
{
    for (HotspotsContainer* container : m_containers)
        container->UpdatePositions();
}

Hotspot* HotspotManager::FindHotspot(const float point[4], float maxDistance, const HotspotsContainer* exclusionList,
                                     uint32_t typeMask, uint32_t exclusionFlags) const
{
    Hotspot* result = nullptr;
    for (const HotspotsContainer* container : m_containers) {
        Hotspot* found = container->FindNearest(point, maxDistance, exclusionFlags, exclusionList, typeMask);
        if (!found)
            continue;
        if (!result || (found->DistanceZ(point[2]) < result->DistanceZ(point[2]) &&
                        found->priority >= result->priority))
            result = found;
    }
    return result;
}

void HotspotManager::CollectHotspotsAlong(const float point[4], float maxDistance, TavArray<Hotspot*>& result,
                                          const float* direction, const HotspotsContainer* exclusionList,
                                          uint32_t typeMask) const
{
    float unit[3] = {0.0f, 0.0f, 0.0f};
    bool hasDirection = false;
    if (direction) {
        const float length =
            std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
        if (length > 0.0f) {
            for (int i = 0; i < 3; ++i)
                unit[i] = direction[i] / length;
            hasDirection = true;
        }
    }
    const uint32_t first = result.GetCount();
    for (const HotspotsContainer* container : m_containers) {
        for (uint32_t h = 0; h < container->GetCount(); ++h) {
            Hotspot* hotspot = container->Get(h);
            if ((typeMask != 0 && (hotspot->type & typeMask) == 0) ||
                (exclusionList && exclusionList->Contains(hotspot)))
                continue;
            if (!(hotspot->DistanceX(point[0]) <= maxDistance))
                continue;
            if (hasDirection) {
                const float d[3] = {hotspot->position[0] - point[0], hotspot->position[1] - point[1],
                                    hotspot->position[2] - point[2]};
                const float along = d[0] * unit[0] + d[1] * unit[1] + d[2] * unit[2];
                float off2 = 0.0f;
                for (int i = 0; i < 3; ++i) {
                    const float o = d[i] - along * unit[i];
                    off2 += o * o;
                }
                if (!(off2 <= maxDistance * maxDistance))
                    continue;
            }
            // Insertion keeps the list ordered by |x - point x|; equal
            // distances keep the order they were found in.
            if (!result.PushBack(hotspot))
                return;
            const float key = hotspot->DistanceX(point[0]);
            uint32_t at = result.GetCount() - 1;
            while (at > first && result[at - 1]->DistanceX(point[0]) > key) {
                result[at] = result[at - 1];
                --at;
            }
            result[at] = hotspot;
        }
    }
}

int32_t HotspotManager::QueryHotspots(const float position[4], const float velocity[4],
                                      const HotspotsContainer* exclusionList, float outCorrection[4])
{
    const float g = m_gravity;
    if (!(g < 0.0f))
        return 0;
    const float px = position[0], py = position[1], pz = position[2];
    const float vx = velocity[0], vy = velocity[1], vz = velocity[2];
    // 1. When the body comes down to height 0.
    const float radicand = vy * vy / (g * g) - 2.0f * py / g;
    if (!(radicand >= 0.0f))
        return 0;
    const float s = std::sqrt(radicand);
    float t = -vy / g + s;
    if (t < 0.0f)
        t = -vy / g - s;
    if (!(t > kMinimumFlightTime))
        return 0;
    // 2. Throw targets near the line of the throw.
    const float horizontal = std::sqrt(vx * vx + vz * vz);
    const float direction[3] = {horizontal > 0.0f ? vx / horizontal : 0.0f, 0.0f,
                                horizontal > 0.0f ? vz / horizontal : 0.0f};
    m_scratch.Clear();
    CollectHotspotsAlong(position, kThrowSearchDistance, m_scratch, horizontal > 0.0f ? direction : nullptr,
                         exclusionList, HotspotType::kThrowTarget);
    if (m_scratch.IsEmpty())
        return 0;
    // 3. and 4. Highest priority first, then nearest to where it would land.
    const float landX = px + vx * t;
    const float landZ = pz + vz * t;
    const auto before = [&](const Hotspot* a, const Hotspot* b) {
        if (a->priority != b->priority)
            return a->priority > b->priority;
        return HorizontalDistance2(*a, landX, landZ) < HorizontalDistance2(*b, landX, landZ);
    };
    const Hotspot* target = m_scratch[0];
    for (uint32_t i = 1; i < m_scratch.GetCount(); ++i)
        if (before(m_scratch[i], target))
            target = m_scratch[i];
    // 5. When the body comes down to the target's height (the later root).
    const float hx = target->position[0], hy = target->position[1], hz = target->position[2];
    const float d = vy * vy / (g * g) + 2.0f * (hy - py) / g;
    if (!(d > 0.0f))
        return 0;
    const float time = -vy / g + std::sqrt(d);
    if (!(time > 0.0f))
        return 0;
    // 6. and 7.
    outCorrection[0] = (hx - (px + vx * time)) / time;
    outCorrection[1] = 0.0f;
    outCorrection[2] = (hz - (pz + vz * time)) / time;
    outCorrection[3] = 0.0f;
    if (!(horizontal > 0.0f))
        return 0;
    const float correction = std::sqrt(outCorrection[0] * outCorrection[0] + outCorrection[2] * outCorrection[2]);
    return correction / horizontal < kMaximumCorrection ? 1 : 0;
}
