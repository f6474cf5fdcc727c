#include "ObjectUsage.h"

#include "JsonHelpers.h"

#include <algorithm>

void ObjectLives::Load(ObjectLives* lives, const TavJSONValue* usageData)
{
    lives->numLives = 10;
    lives->destroyLifespan = -1.0f;
    if (!usageData)
        return;
    JsonHelpers::GetInt(usageData, "NUM_LIVES", &lives->numLives);
    JsonHelpers::GetFloat(usageData, "DESTROY_LIFESPAN", &lives->destroyLifespan);
}

ObjectUsage::ObjectUsage(float max, float value, int32_t cap, const ObjectLives* livesSettings)
    : lives(livesSettings), usageMax(max), usageValue(value), xpCap(cap), active(true)
{
}

void ObjectUsage::Consume(float amount)
{
    usageValue = std::max(usageValue - amount, 0.0f);
}

float ObjectUsage::GetUsedFraction() const
{
    // "usage_max" 0 comes from a saved item: no lives, so nothing is used
    // (the division would give NaN or infinity).
    if (!(usageMax > 0.0f))
        return 0.0f;
    return 1.0f - std::min(usageValue / usageMax, 1.0f);
}

float ObjectUsage::GetUsedPercent() const
{
    return GetUsedFraction() * 100.0f;
}

int32_t ObjectUsage::CountUsesForHits(int32_t uses, int32_t valueBefore) const
{
    const int32_t livesCount = static_cast<int32_t>(usageMax);
    const int32_t total = xpCap;
    if (livesCount < 1 || total < 1)
        return 0;
    const int32_t perUse = std::max(total / livesCount, 1);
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
