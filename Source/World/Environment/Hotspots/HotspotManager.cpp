#include "Environment/Hotspots/HotspotManager.h"

#include "Environment/Hotspots/Hotspot.h"

#include "StandInRecord.h"

#include "TavJSON.h"
#include "TavString.h"

#include <cmath>
#include <cstdio>

namespace {

float HorizontalDistance2(const HotspotsContainer::Key& key, float x, float z)
{
    const float dx = key.position[0] - x;
    const float dz = key.position[2] - z;
    return dx * dx + dz * dz;
}

// The search along a line: within `maxDistance` of the point in x and, with
// a direction (a zero one counts as none), within `maxDistance` of the line
// through the point along it.
class Line {
public:
    Line(const float point[4], float maxDistance, const float* direction)
        : m_point{point[0], point[1], point[2]}, m_maxDistance(maxDistance)
    {
        if (!direction)
            return;
        const float length =
            std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
        if (!(length > 0.0f))
            return;
        for (int i = 0; i < 3; ++i)
            m_unit[i] = direction[i] / length;
        m_hasDirection = true;
    }

    bool Admits(const HotspotsContainer::Key& key, const Hotspot* hotspot, const HotspotsContainer* exclusionList,
                uint32_t typeMask) const
    {
        if (typeMask != 0 && (key.type & typeMask) == 0)
            return false;
        if (!(std::fabs(key.position[0] - m_point[0]) <= m_maxDistance))
            return false;
        if (m_hasDirection) {
            const float d[3] = {key.position[0] - m_point[0], key.position[1] - m_point[1],
                                key.position[2] - m_point[2]};
            const float along = d[0] * m_unit[0] + d[1] * m_unit[1] + d[2] * m_unit[2];
            float off2 = 0.0f;
            for (int i = 0; i < 3; ++i) {
                const float o = d[i] - along * m_unit[i];
                off2 += o * o;
            }
            if (!(off2 <= m_maxDistance * m_maxDistance))
                return false;
        }
        return !(exclusionList && exclusionList->Contains(hotspot));
    }

private:
    float m_point[3];
    float m_maxDistance;
    float m_unit[3] = {0.0f, 0.0f, 0.0f};
    bool m_hasDirection = false;
};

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
    m_entries.Release();
    m_ends.Release();
}

void HotspotManager::Flatten() const
{
    m_entries.Clear();
    m_ends.Clear();
    for (const HotspotsContainer* container : m_containers) {
        for (uint32_t i = 0; i < container->m_keys.GetCount(); ++i)
            m_entries.PushBack(Entry{container->m_keys[i], container->m_hotspots[i]});
        m_ends.PushBack(m_entries.GetCount());
    }
    m_changed = false;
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
    m_changed = true;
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
        m_changed = true;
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
    // HotspotsContainer::UpdatePositions and Flatten in one pass.
    m_entries.Clear();
    m_ends.Clear();
    for (HotspotsContainer* container : m_containers) {
        const uint32_t count = container->m_hotspots.GetCount();
        for (uint32_t i = 0; i < count; ++i) {
            Hotspot* hotspot = container->m_hotspots[i];
            hotspot->UpdatePosition();
            const HotspotsContainer::Key key = HotspotsContainer::KeyOf(*hotspot);
            container->m_keys[i] = key;
            m_entries.PushBack(Entry{key, hotspot});
        }
        m_ends.PushBack(m_entries.GetCount());
    }
    m_changed = false;
}

Hotspot* HotspotManager::FindHotspot(const float point[4], float maxDistance, const HotspotsContainer* exclusionList,
                                     uint32_t typeMask, uint32_t exclusionFlags) const
{
    if (m_changed)
        Flatten();
    Hotspot* result = nullptr;
    float resultZ = 0.0f;
    uint32_t begin = 0;
    for (uint32_t end : m_ends) {
        // The container's nearest in z (HotspotsContainer::FindNearest over
        // the copy).
        const Entry* found = nullptr;
        float foundZ = 0.0f;
        for (uint32_t i = begin; i < end; ++i) {
            const HotspotsContainer::Key& key = m_entries[i].key;
            if ((typeMask != 0 && (key.type & typeMask) == 0) || (key.exclusion & exclusionFlags) != 0)
                continue;
            const float dx = key.position[0] - point[0];
            if (!(dx <= maxDistance && -dx <= maxDistance))
                continue;
            const float dz = key.position[2] - point[2];
            const float z = dz < 0.0f ? -dz : dz;
            if ((!found || z < foundZ) && !(exclusionList && exclusionList->Contains(m_entries[i].hotspot))) {
                found = &m_entries[i];
                foundZ = z;
            }
        }
        begin = end;
        if (!found)
            continue;
        if (!result || (foundZ < resultZ && found->hotspot->priority >= result->priority)) {
            result = found->hotspot;
            resultZ = foundZ;
        }
    }
    return result;
}

void HotspotManager::CollectHotspotsAlong(const float point[4], float maxDistance, TavArray<Hotspot*>& result,
                                          const float* direction, const HotspotsContainer* exclusionList,
                                          uint32_t typeMask) const
{
    if (m_changed)
        Flatten();
    const Line line(point, maxDistance, direction);
    const uint32_t first = result.GetCount();
    for (const Entry& entry : m_entries) {
        if (!line.Admits(entry.key, entry.hotspot, exclusionList, typeMask))
            continue;
        // Insertion keeps the list ordered by |x - point x|; equal distances
        // keep the order they were found in.
        if (!result.PushBack(entry.hotspot))
            return;
        const float key = std::fabs(entry.key.position[0] - point[0]);
        uint32_t at = result.GetCount() - 1;
        while (at > first && std::fabs(result[at - 1]->position[0] - point[0]) > key) {
            result[at] = result[at - 1];
            --at;
        }
        result[at] = entry.hotspot;
    }
}

int32_t HotspotManager::QueryHotspots(const float position[4], const float velocity[4],
                                      const HotspotsContainer* exclusionList, float outCorrection[4]) const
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
    // 2. to 4. Of the throw targets near the line of the throw: the highest
    // priority, then the one nearest where the body would land, then the
    // one nearest the body in x (the order the targets are collected in),
    // then the first found. One pass, nothing kept.
    const float horizontal = std::sqrt(vx * vx + vz * vz);
    const float direction[3] = {horizontal > 0.0f ? vx / horizontal : 0.0f, 0.0f,
                                horizontal > 0.0f ? vz / horizontal : 0.0f};
    const Line line(position, kThrowSearchDistance, horizontal > 0.0f ? direction : nullptr);
    const float landX = px + vx * t;
    const float landZ = pz + vz * t;
    const Hotspot* target = nullptr;
    const HotspotsContainer::Key* targetKey = nullptr;
    float targetLanding = 0.0f;
    float targetX = 0.0f;
    if (m_changed)
        Flatten();
    for (const Entry& entry : m_entries) {
        const HotspotsContainer::Key& key = entry.key;
        const Hotspot* hotspot = entry.hotspot;
        if (!line.Admits(key, hotspot, exclusionList, HotspotType::kThrowTarget))
            continue;
        const float landing = HorizontalDistance2(key, landX, landZ);
        const float x = std::fabs(key.position[0] - px);
        if (target) {
            if (hotspot->priority != target->priority) {
                if (hotspot->priority < target->priority)
                    continue;
            } else if (landing != targetLanding) {
                if (!(landing < targetLanding))
                    continue;
            } else if (!(x < targetX)) {
                continue;
            }
        }
        target = hotspot;
        targetKey = &key;
        targetLanding = landing;
        targetX = x;
    }
    if (!target)
        return 0;
    // 5. When the body comes down to the target's height (the later root).
    const float hx = targetKey->position[0], hy = targetKey->position[1], hz = targetKey->position[2];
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
