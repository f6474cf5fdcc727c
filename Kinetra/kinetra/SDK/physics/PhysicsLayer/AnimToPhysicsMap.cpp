#include "PhysicsLayer/AnimToPhysicsMap.h"

#include "QMP/Log.h"

#include <cstring>

namespace KR {

namespace {

constexpr uint32_t kArrayValuesOffset = 32;

uint32_t u32At(const uint8_t* base, uint64_t at)
{
    uint32_t value;
    std::memcpy(&value, base + at, sizeof(value));
    return value;
}

bool fits(uint64_t offset, uint64_t bytes, uint64_t size)
{
    return offset <= size && bytes <= size - offset;
}

struct Span
{
    uint64_t begin;
    uint64_t end;
};

bool overlap(const Span& a, const Span& b)
{
    return a.begin < b.end && b.begin < a.end;
}

bool refuse(const char* why)
{
    QMP::getLog().outputError("Anim-to-physics map refused: %s.\n", why);
    return false;
}

} // namespace

bool AttribDataAnimToPhysicsMap::locate(AttribData* attrib, uint32_t size)
{
    const uint8_t* base = attrib->bytes();
    if (size < 20)
        return refuse("shorter than its header");
    const uint32_t map = u32At(base, 16);
    if (map == 0 || map % 4 != 0 || !fits(map, AnimToPhysicsMap::kSize, size))
        return refuse("map record outside the attribute");
    const uint32_t numParts = u32At(base, map + 4);
    const uint32_t numChannels = u32At(base, map + 12);
    const uint64_t partTable = uint64_t(map) + u32At(base, map + 0);
    const uint64_t channelTable = uint64_t(map) + u32At(base, map + 8);
    const uint32_t weightsOffset = u32At(base, map + 16);
    const uint64_t weights = uint64_t(map) + weightsOffset;

    if ((numParts != 0 && u32At(base, map + 0) == 0) || partTable % 4 != 0 || !fits(partTable, 4ull * numParts, size))
        return refuse("part table outside the attribute");
    if (u32At(base, map + 8) == 8)
        return refuse("channel table offset points at itself");
    if ((numChannels != 0 && u32At(base, map + 8) == 0) || channelTable % 4 != 0 ||
        !fits(channelTable, 4ull * numChannels, size))
        return refuse("channel table outside the attribute");

    Span spans[5] = {{0, 20}, {map, map + AnimToPhysicsMap::kSize}, {partTable, partTable + 4ull * numParts},
                     {channelTable, channelTable + 4ull * numChannels}, {0, 0}};
    uint32_t numSpans = 4;
    if (weightsOffset != 0)
    {
        if (weights % 16 != 0 || !fits(weights, kArrayValuesOffset, size))
            return refuse("weights outside the attribute");
        const uint16_t type = static_cast<uint16_t>(base[weights] | (base[weights + 1] << 8));
        const uint64_t count = u32At(base, weights + 16);
        if (type != ATTRIB_TYPE_FLOAT_ARRAY || !fits(weights, kArrayValuesOffset + 4 * count, size))
            return refuse("weights outside the attribute");
        // An embedded attribute has no allocator: its locate clears the
        // field, so anything stored there would not survive a round trip.
        if (u32At(base, weights + 8) != 0 || u32At(base, weights + 12) != 0)
            return refuse("weights with an allocator");
        spans[numSpans++] = {weights, weights + kArrayValuesOffset + 4 * count};
    }
    for (uint32_t i = 0; i < numSpans; ++i)
        for (uint32_t j = i + 1; j < numSpans; ++j)
            if (spans[i].end > spans[i].begin && spans[j].end > spans[j].begin && overlap(spans[i], spans[j]))
                return refuse("tables overlap");

    for (uint32_t p = 0; p < numParts; ++p)
    {
        const int32_t channel = static_cast<int32_t>(u32At(base, partTable + 4ull * p));
        if (channel < -1 || (channel >= 0 && uint32_t(channel) >= numChannels))
            return refuse("channel index out of range");
    }
    for (uint32_t c = 0; c < numChannels; ++c)
    {
        const int32_t part = static_cast<int32_t>(u32At(base, channelTable + 4ull * c));
        if (part < -1 || (part >= 0 && uint32_t(part) >= numParts))
            return refuse("part index out of range");
    }

    // Everything is checked: from here nothing can refuse. The embedded array
    // runs its own (identical) checks first.
    auto* self = static_cast<AttribDataAnimToPhysicsMap*>(attrib);
    if (weightsOffset != 0)
    {
        auto* embedded = reinterpret_cast<AttribData*>(attrib->bytes() + weights);
        if (!AttribDataArray::locate(embedded, static_cast<uint32_t>(size - weights)))
            return refuse("weights refused");
    }
    const uint32_t mapSize = size - map;
    self->m_map.locate(attrib, size, AnimToPhysicsMap::kSize);
    AnimToPhysicsMap* record = self->m_map.get();
    record->m_partToChannel.locate(record, mapSize, 4 * numParts);
    record->m_channelToPart.locate(record, mapSize, 4 * numChannels);
    record->m_weights.locate(record, mapSize, kArrayValuesOffset);
    return AttribData::locate(attrib, size);
}

void AttribDataAnimToPhysicsMap::dislocate(AttribData* attrib)
{
    auto* self = static_cast<AttribDataAnimToPhysicsMap*>(attrib);
    AnimToPhysicsMap* record = self->m_map.get();
    if (AttribDataArray* weights = record->m_weights.get())
        AttribDataArray::dislocate(weights);
    record->m_weights.dislocate(record);
    record->m_channelToPart.dislocate(record);
    record->m_partToChannel.dislocate(record);
    self->m_map.dislocate(attrib);
}

} // namespace KR
