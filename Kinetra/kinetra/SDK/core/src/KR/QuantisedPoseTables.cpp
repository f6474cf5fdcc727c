#include "KR/QuantisedPoseTables.h"

namespace KR {

namespace {

// The array of `bytesPerEntry` values at `field` (an offset from the table)
// lies inside the table's `available` bytes, after the header.
bool arrayFits(uint32_t stored, uint32_t headerSize, uint64_t bytes, uint32_t available)
{
    return stored >= headerSize && stored <= available && bytes <= available - stored;
}

} // namespace

bool QuantisedPositionTable::check(uint32_t available) const
{
    if (available < kStoredSize || m_count > kMaxQuantisedEntries)
        return false;
    return arrayFits(m_words.raw(), kStoredSize, 4ull * paddedCount(), available) && (m_words.raw() & 3u) == 0;
}

bool QuantisedPositionTable::locate(uint32_t available)
{
    return check(available) && m_words.locate(this, available, 4 * paddedCount());
}

void QuantisedPositionTable::dislocate()
{
    m_words.dislocate(this);
}

void QuantisedPositionTable::decode(QuantisedBlock4* out) const
{
    const uint32_t* words = m_words.get();
    for (uint32_t block = 0; block < numBlocks(); ++block)
    {
        QuantisedBlock4& b = out[block];
        for (uint32_t lane = 0; lane < 4; ++lane)
        {
            const uint32_t p = words[block * 4 + lane];
            b.m_x[lane] = m_offset[0] + m_scale[0] * float((p >> 21) & 0x7FFu);
            b.m_y[lane] = m_offset[1] + m_scale[1] * float((p >> 10) & 0x7FFu);
            b.m_z[lane] = m_offset[2] + m_scale[2] * float(p & 0x3FFu);
            b.m_w[lane] = 0.0f;
        }
    }
}

bool QuantisedOrientationTable::check(uint32_t available) const
{
    if (available < kStoredSize || m_count > kMaxQuantisedEntries)
        return false;
    for (const QMP::OffsetPtr<uint16_t>& component : m_components)
        if (!arrayFits(component.raw(), kStoredSize, 2ull * paddedCount(), available) ||
            (component.raw() & 1u) != 0)
            return false;
    return true;
}

bool QuantisedOrientationTable::locate(uint32_t available)
{
    if (!check(available))
        return false;
    for (QMP::OffsetPtr<uint16_t>& component : m_components)
        component.locate(this, available, 2 * paddedCount());
    return true;
}

void QuantisedOrientationTable::dislocate()
{
    for (QMP::OffsetPtr<uint16_t>& component : m_components)
        component.dislocate(this);
}

void QuantisedOrientationTable::decode(QuantisedBlock4* out) const
{
    const uint16_t* xs = m_components[0].get();
    const uint16_t* ys = m_components[1].get();
    const uint16_t* zs = m_components[2].get();
    for (uint32_t block = 0; block < numBlocks(); ++block)
    {
        QuantisedBlock4& b = out[block];
        for (uint32_t lane = 0; lane < 4; ++lane)
        {
            const uint32_t i = block * 4 + lane;
            // A tan-quarter-angle vector v maps to the unit quaternion
            // (2v, 1 - |v|^2) / (1 + |v|^2) without a square root or a sine.
            const float vx = m_offset[0] + m_scale[0] * float(xs[i]);
            const float vy = m_offset[1] + m_scale[1] * float(ys[i]);
            const float vz = m_offset[2] + m_scale[2] * float(zs[i]);
            const float m = vx * vx + vy * vy + vz * vz;
            const float twoR = 2.0f / (1.0f + m);
            b.m_x[lane] = vx * twoR;
            b.m_y[lane] = vy * twoR;
            b.m_z[lane] = vz * twoR;
            b.m_w[lane] = 0.5f * (1.0f - m) * twoR;
        }
    }
}

} // namespace KR
