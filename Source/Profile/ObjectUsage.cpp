/*
 * Keeps an object's remaining lives and tells its readers when they change. Each record heads a
 * doubly linked list whose links sit in the watchers themselves, so Watch joins or leaves without
 * allocating or searching. The setters store the new amount before walking that list, so a watcher
 * reading the record from its call sees the new value, and Consume takes the same path.
 * CountUsesForHits only reads the record.
 */
#include "ObjectUsage.h"

#include "JsonHelpers.h"

#include <algorithm>
#include <cstring>

void ObjectLives::Load(ObjectLives* lives, const TavJSONValue* usageData)
{
    lives->numLives = 10;
    lives->destroyLifespan = -1.0f;
    if (!usageData)
        return;
    JsonHelpers::GetInt(usageData, "NUM_LIVES", &lives->numLives);
    JsonHelpers::GetFloat(usageData, "DESTROY_LIFESPAN", &lives->destroyLifespan);
}

void ObjectUsageWatch::Watch(const ObjectUsage* record)
{
    if (record == m_watched)
        return;
    // Without a previous watcher this one heads the list, so the record's own head pointer has to
    // move on, or it would still point here after leaving.
    if (m_watched) {
        (m_previous ? m_previous->m_next : m_watched->m_watchers) = m_next;
        if (m_next)
            m_next->m_previous = m_previous;
    }
    m_watched = record;
    m_previous = nullptr;
    m_next = record ? record->m_watchers : nullptr;
    if (m_next)
        m_next->m_previous = this;
    if (record)
        record->m_watchers = this;
}

ObjectUsage::ObjectUsage(float max, float value, int32_t cap, const ObjectLives* livesSettings)
    : lives(livesSettings), xpCap(cap), active(true), m_usageMax(max), m_usageValue(value)
{
}

ObjectUsage::ObjectUsage(const ObjectUsage& other)
    : lives(other.lives), xpCap(other.xpCap), active(other.active), m_usageMax(other.m_usageMax),
      m_usageValue(other.m_usageValue)
{
}

// The watcher list isn't copied, because its members point at the other record. Watchers hear even
// when the amounts are equal, since lives or xpCap may differ.
ObjectUsage& ObjectUsage::operator=(const ObjectUsage& other)
{
    lives = other.lives;
    xpCap = other.xpCap;
    active = other.active;
    m_usageMax = other.m_usageMax;
    m_usageValue = other.m_usageValue;
    NotifyWatchers();
    return *this;
}

ObjectUsage::~ObjectUsage()
{
    // Each watcher is let go before it hears, so that it may watch another
    // record from its call.
    while (ObjectUsageWatch* watcher = m_watchers) {
        watcher->Watch(nullptr);
        watcher->UsageChanged();
    }
}

void ObjectUsage::NotifyWatchers() const
{
    for (ObjectUsageWatch* watcher = m_watchers; watcher;) {
        // The next one first: a watcher may stop watching from its call.
        ObjectUsageWatch* next = watcher->m_next;
        watcher->UsageChanged();
        watcher = next;
    }
}

// Bits are compared rather than values: the same NaN stored again counts as unchanged, while -0
// over +0 counts as a change.
void ObjectUsage::SetUsageValue(float value)
{
    // Writing the same amount again changes nothing a watcher sees.
    const bool changed = std::memcmp(&value, &m_usageValue, sizeof value) != 0;
    m_usageValue = value;
    if (changed)
        NotifyWatchers();
}

void ObjectUsage::SetUsageMax(float value)
{
    const bool changed = std::memcmp(&value, &m_usageMax, sizeof value) != 0;
    m_usageMax = value;
    if (changed)
        NotifyWatchers();
}

void ObjectUsage::Consume(float amount)
{
    SetUsageValue(std::max(m_usageValue - amount, 0.0f));
}

float ObjectUsage::GetUsedFraction() const
{
    // "usage_max" 0 comes from a saved item: no lives, so nothing is used
    // (the division would give NaN or infinity).
    if (!(m_usageMax > 0.0f))
        return 0.0f;
    return 1.0f - std::min(m_usageValue / m_usageMax, 1.0f);
}

float ObjectUsage::GetUsedPercent() const
{
    return GetUsedFraction() * 100.0f;
}

int32_t ObjectUsage::CountUsesForHits(int32_t uses, int32_t valueBefore) const
{
    const int32_t livesCount = static_cast<int32_t>(m_usageMax);
    const int32_t total = xpCap;
    if (livesCount < 1 || total < 1)
        return 0;
    const int32_t perUse = std::max(total / livesCount, 1);
    // With 10 lives and xpCap 23 each use pays 2 and the first 3 pay one more, so 4 uses from a
    // value of 10 pay 3+3+3+2 = 11. With fewer points than lives there is no remainder, as each
    // use already pays the minimum of 1.
    const int32_t remainder = livesCount < total ? total % livesCount : 0;
    int64_t spent = static_cast<int64_t>(livesCount) - valueBefore;
    int64_t result = 0;
    for (int32_t i = 0; i < uses; ++i) {
        result += perUse;
        if (spent < remainder) {
            ++result;
            ++spent;
        }
    }
    return static_cast<int32_t>(std::min<int64_t>(result, INT32_MAX));
}
