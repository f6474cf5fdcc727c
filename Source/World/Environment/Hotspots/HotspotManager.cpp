/*
 * Gathers the hotspots of the registered containers into one flat copy and answers position and
 * throw queries from it. Flatten writes the entries, an array of their x values padded with NaN,
 * and m_ends, the running total after each container; the queries rebuild this copy when m_changed
 * is set. Update places the hotspots first and then refreshes the copy, in place if the container
 * sizes still match. FindHotspot scans the x array in blocks, while CollectHotspotsAlong and
 * QueryHotspots walk the entries through Line. The copy is a cache that const queries may rewrite.
 */
#include "Environment/Hotspots/HotspotManager.h"

#include "Environment/Hotspots/Hotspot.h"


#include "TavJSON.h"
#include "TavString.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The x array is scanned in blocks of this many, padded with NaN (which no
// strip admits).
constexpr uint32_t kStripBlock = 8;

uint32_t PaddedCount(uint32_t count)
{
    // 0 gives 0, 1 gives 8, 8 gives 8 and 9 gives 16.
    return (count + kStripBlock - 1) / kStripBlock * kStripBlock;
}

// The strip |x - centre| <= maxDistance, tested a block of eight at a time
// without a branch per hotspot: which hotspots lie in a query's strip
// follows no pattern a branch predictor could learn.
class Strip {
public:
    Strip(float centre, float maxDistance)
#if defined(__SSE2__)
        : m_centre(_mm_set1_ps(centre)), m_limit(_mm_set1_ps(maxDistance)), m_sign(_mm_set1_ps(-0.0f))
#else
        : m_centre(centre), m_limit(maxDistance)
#endif
    {
    }
    // Bit j set when xs[j] lies in the strip (a NaN never does).
    uint32_t Mask(const float* xs) const
    {
#if defined(__SSE2__)
        // m_sign holds only the sign bit, so andnot clears it and leaves the absolute difference.
        // The two loads read eight floats together, which is why the array is padded to whole
        // blocks.
        const __m128 low = _mm_andnot_ps(m_sign, _mm_sub_ps(_mm_loadu_ps(xs), m_centre));
        const __m128 high = _mm_andnot_ps(m_sign, _mm_sub_ps(_mm_loadu_ps(xs + 4), m_centre));
        // _mm_movemask_ps packs four comparisons into bits 0 to 3; the upper half moves to bits 4
        // to 7, so xs[5] sets bit 5.
        return static_cast<uint32_t>(_mm_movemask_ps(_mm_cmple_ps(low, m_limit))) |
               static_cast<uint32_t>(_mm_movemask_ps(_mm_cmple_ps(high, m_limit))) << 4;
#else
        uint32_t mask = 0;
        for (uint32_t j = 0; j < kStripBlock; ++j)
            mask |= static_cast<uint32_t>(std::fabs(xs[j] - m_centre) <= m_limit) << j;
        return mask;
#endif
    }

private:
#if defined(__SSE2__)
    __m128 m_centre, m_limit, m_sign;
#else
    float m_centre, m_limit;
#endif
};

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
        // Negated so that a NaN length, like a zero one, leaves the line without a direction.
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
            // The signed distance along the line; what remains of d stands off it. With direction
            // (1, 0, 0), d = (3, 4, 0) gives along 3 and off2 16, admitted at a maxDistance of 4.
            // A negative along is not refused, so points behind the start count too.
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
    // The manager is a container itself and goes in first, so hotspots it holds are updated and
    // searched like the others.
    RegisterContainer(this);
}

HotspotManager::~HotspotManager()
{
    // A container that outlives the manager must not keep a pointer to it.
    for (HotspotsContainer* container : m_containers)
        container->m_manager = nullptr;
    m_containers.Release();
    m_entries.Release();
    m_xs.Release();
    m_ends.Release();
}

void HotspotManager::Flatten() const
{
    // Written field by field into arrays already at their size: a whole-key
    // copy of what was just stored piecewise stalls.
    uint32_t total = 0;
    for (const HotspotsContainer* container : m_containers)
        total += container->m_keys.GetCount();
    m_ends.Clear();
    // Cleared before an allocation can fail, so queries do not retry on every call; the next
    // Update does, since the emptied m_ends no longer matches the container count.
    m_changed = false;
    if (!Resize(total) || !m_ends.Reserve(m_containers.GetCount())) {
        // Nothing found rather than a partial copy.
        m_entries.Clear();
        m_xs.Clear();
        m_ends.Clear();
        return;
    }
    Entry* entries = m_entries.GetData();
    float* xs = m_xs.GetData();
    uint32_t n = 0;
    for (const HotspotsContainer* container : m_containers) {
        const uint32_t count = container->m_keys.GetCount();
        const HotspotsContainer::Key* keys = container->m_keys.GetData();
        Hotspot* const* hotspots = container->m_hotspots.GetData();
        for (uint32_t i = 0; i < count; ++i, ++n) {
            HotspotsContainer::Key& key = entries[n].key;
            key.position[0] = keys[i].position[0];
            key.position[1] = keys[i].position[1];
            key.position[2] = keys[i].position[2];
            key.type = keys[i].type;
            key.exclusion = keys[i].exclusion;
            entries[n].hotspot = hotspots[i];
            xs[n] = keys[i].position[0];
        }
        // Container sizes 3, 0 and 2 give ends 3, 3 and 5; an empty container repeats the value
        // before it.
        m_ends.PushBack(n);
    }
}

bool HotspotManager::CopyMatches() const
{
    const uint32_t size = m_entries.GetCount();
    // Sizes alone cannot show that one container was replaced by another of the same size;
    // m_changed covers that.
    if (m_changed || m_ends.GetCount() != m_containers.GetCount() || m_xs.GetCount() != PaddedCount(size))
        return false;
    uint32_t n = 0;
    for (uint32_t c = 0; c < m_containers.GetCount(); ++c) {
        n += m_containers[c]->m_hotspots.GetCount();
        if (n != m_ends[c])
            return false;
    }
    return n == size;
}

// Requires CopyMatches to have returned true: n runs over the copy without a bounds check, so a
// size mismatch would write past it or onto another container's entries.
void HotspotManager::RefreshInPlace()
{
    // Each hotspot placed, then its key read once and written to its
    // container and the copy together (the hotspot pointers stay as they
    // are).
    Entry* entries = m_entries.GetData();
    float* xs = m_xs.GetData();
    uint32_t n = 0;
    for (HotspotsContainer* container : m_containers) {
        const uint32_t count = container->m_hotspots.GetCount();
        Hotspot* const* hotspots = container->m_hotspots.GetData();
        HotspotsContainer::Key* keys = container->m_keys.GetData();
        for (uint32_t i = 0; i < count; ++i, ++n) {
            Hotspot& hotspot = *hotspots[i];
            hotspot.UpdatePosition();
            const float x = hotspot.position[0], y = hotspot.position[1], z = hotspot.position[2];
            const uint32_t type = hotspot.type, exclusion = hotspot.exclusion;
            HotspotsContainer::Key& key = keys[i];
            key.position[0] = x;
            key.position[1] = y;
            key.position[2] = z;
            key.type = type;
            key.exclusion = exclusion;
            HotspotsContainer::Key& copy = entries[n].key;
            copy.position[0] = x;
            copy.position[1] = y;
            copy.position[2] = z;
            copy.type = type;
            copy.exclusion = exclusion;
            xs[n] = x;
        }
    }
}

// Returns false when an array cannot grow; the arrays are then incomplete, and Flatten empties
// them.
bool HotspotManager::Resize(uint32_t count) const
{
    while (m_entries.GetCount() > count)
        m_entries.PopBack();
    const uint32_t padded = PaddedCount(count);
    while (m_xs.GetCount() > padded)
        m_xs.PopBack();
    while (m_entries.GetCount() < count)
        if (!m_entries.PushBack(Entry{}))
            return false;
    while (m_xs.GetCount() < padded)
        if (!m_xs.PushBack(0.0f))
            return false;
    // Filled on each call, as a slot may hold an old x: going from 10 to 9 hotspots keeps 16
    // slots, and slot 9 could otherwise still match a strip.
    for (uint32_t i = count; i < padded; ++i)
        m_xs[i] = std::numeric_limits<float>::quiet_NaN();
    return true;
}

void HotspotManager::Initialise()
{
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
        // A point at the origin is passed over without a message and is not counted.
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
    // A container belongs to one manager at a time, so the old one lets go first. m_manager is set
    // only once the push below has succeeded.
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
        // The last container takes the freed place: removing B from A, B, C, D leaves A, D, C.
        // That alters the order FindHotspot merges in, so the copy has to be rebuilt.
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
    // HotspotsContainer::UpdatePositions for every container, then one copy.
    if (CopyMatches()) {
        RefreshInPlace();
        return;
    }
    // Every position first, then the keys in loops with no call in them.
    for (HotspotsContainer* container : m_containers)
        for (Hotspot* hotspot : container->m_hotspots)
            hotspot->UpdatePosition();
    // Key i belongs to hotspot i of the same container. Flatten copies the keys, not the hotspots'
    // positions, so they have to be current before it runs.
    for (HotspotsContainer* container : m_containers) {
        const uint32_t count = container->m_hotspots.GetCount();
        Hotspot* const* hotspots = container->m_hotspots.GetData();
        HotspotsContainer::Key* keys = container->m_keys.GetData();
        for (uint32_t i = 0; i < count; ++i)
            HotspotsContainer::TakeKey(*hotspots[i], keys[i]);
    }
    Flatten();
}

Hotspot* HotspotManager::FindHotspot(const float point[4], float maxDistance, const HotspotsContainer* exclusionList,
                                     uint32_t typeMask, uint32_t exclusionFlags) const
{
    if (m_changed)
        Flatten();
    // Each container's nearest in z (HotspotsContainer::FindNearest over the
    // copy), merged in registration order: a container's answer replaces the
    // result only when strictly nearer in z with a priority at least the
    // result's. One scan over the x array finds the candidates; a container
    // with none has no answer and changes nothing.
    Hotspot* result = nullptr;
    float resultZ = 0.0f;
    const Entry* found = nullptr;
    float foundZ = 0.0f;
    const auto merge = [&]() {
        // A result at z distance 2 with priority 1 is kept against 1.5 with priority 0 but gives
        // way to 1.5 with priority 1. Each container offers just its nearest candidate; priority
        // does not count within a container.
        if (found && (!result || (foundZ < resultZ && found->hotspot->priority >= result->priority))) {
            result = found->hotspot;
            resultZ = foundZ;
        }
        found = nullptr;
    };
    const float* xs = m_xs.GetData();
    const uint32_t padded = m_xs.GetCount();
    uint32_t container = 0;
    uint32_t end = m_ends.GetCount() > 0 ? m_ends[0] : 0;
    const Strip strip(point[0], maxDistance);
    const float pointZ = point[2];
    for (uint32_t block = 0; block < padded; block += kStripBlock) {
        // mask & (mask - 1) drops the lowest set bit: binary 10100 becomes 10000. Candidates thus
        // come in rising index order, which keeps the containers in order for merge.
        for (uint32_t mask = strip.Mask(xs + block); mask != 0; mask &= mask - 1) {
            const uint32_t i = block + static_cast<uint32_t>(std::countr_zero(mask));
            if (i >= end) {
                // i has passed the current container, so its candidate is settled before moving
                // on. With ends 3, 3, 5 and i = 3 the loop steps over the empty second container
                // and stops at 5. It ends because padding slots never set a bit, so i stays below
                // the last end.
                merge();
                do
                    end = m_ends[++container];
                while (i >= end);
            }
            const Entry& entry = m_entries[i];
            const HotspotsContainer::Key& key = entry.key;
            if ((typeMask != 0 && (key.type & typeMask) == 0) || (key.exclusion & exclusionFlags) != 0)
                continue;
            const float z = std::fabs(key.position[2] - pointZ);
            // Equal distances keep the first one found, and the exclusion list is asked only about
            // a hotspot that would become the candidate.
            if ((!found || z < foundZ) && !(exclusionList && exclusionList->Contains(entry.hotspot))) {
                found = &entry;
                foundZ = z;
            }
        }
    }
    // The loop merges a container only when it meets a later one, so the last candidate is still
    // open here.
    merge();
    return result;
}

void HotspotManager::CollectHotspotsAlong(const float point[4], float maxDistance, TavArray<Hotspot*>& result,
                                          const float* direction, const HotspotsContainer* exclusionList,
                                          uint32_t typeMask) const
{
    if (m_changed)
        Flatten();
    const Line line(point, maxDistance, direction);
    // Hotspots already in result stay in front, unsorted; the insertion below stops at this index.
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
        // Found at distances 3, 1, 2, the new entries end up as 1, 2, 3: larger ones move up one
        // place and the new one drops into the gap.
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
    // The formulas below divide by g and take it as a downward pull along y, so zero, positive and
    // NaN values stop here.
    if (!(g < 0.0f))
        return 0;
    const float px = position[0], py = position[1], pz = position[2];
    const float vx = velocity[0], vy = velocity[1], vz = velocity[2];
    // 1. When the body comes down to height 0.
    const float radicand = vy * vy / (g * g) - 2.0f * py / g;
    // With g = -10, height 5 and vy = 0 the radicand is 1 and t becomes 1. From height -5 it is
    // -1: the body never reaches height 0.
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
    // With no height component in the direction, the whole height difference counts as distance
    // from the line. A purely vertical throw has no direction, and Line then limits the distance
    // in x alone.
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
        // Each criterion decides only when the earlier ones tie. Priority 1 at a squared landing
        // distance of 4 beats priority 0 at 1.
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
        // Points into m_entries and stays valid because nothing rebuilds the copy after the loop.
        targetKey = &key;
        targetLanding = landing;
        targetX = x;
    }
    if (!target)
        return 0;
    // 5. When the body comes down to the target's height (the later root).
    const float hx = targetKey->position[0], hy = targetKey->position[1], hz = targetKey->position[2];
    // With g = -10, vy = 0 and a target 5 below, d is 1 and so is time; a target 1 above gives
    // -0.2 and is out of reach.
    const float d = vy * vy / (g * g) + 2.0f * (hy - py) / g;
    if (!(d > 0.0f))
        return 0;
    const float time = -vy / g + std::sqrt(d);
    if (!(time > 0.0f))
        return 0;
    // 6. and 7.
    outCorrection[0] = (hx - (px + vx * time)) / time;
    // Without a vertical part the correction leaves the flight time it was computed from
    // unchanged. From px 0 with vx 3 and time 1, a target at x 4 gives an x correction of 1.
    outCorrection[1] = 0.0f;
    outCorrection[2] = (hz - (pz + vz * time)) / time;
    outCorrection[3] = 0.0f;
    // outCorrection has been written by now, so a caller has to go by the return value, not by
    // whether the array changed. Without horizontal speed the ratio below has no divisor.
    if (!(horizontal > 0.0f))
        return 0;
    const float correction = std::sqrt(outCorrection[0] * outCorrection[0] + outCorrection[2] * outCorrection[2]);
    return correction / horizontal < kMaximumCorrection ? 1 : 0;
}
