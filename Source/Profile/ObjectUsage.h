#pragma once

// The lives settings of an object spec, and the usage record that
// counts an object's remaining lives and spreads its experience reward over
// them.

#include <cstdint>

struct TavJSONValue;

// One per object spec.
struct ObjectLives {
    int32_t numLives = 10;         // "NUM_LIVES"
    float destroyLifespan = -1.0f; // "DESTROY_LIFESPAN", seconds; -1 none

    // Defaults, then the optional keys of the "USAGE_DATA" object (null: the
    // defaults).
    static void Load(ObjectLives* lives, const TavJSONValue* usageData);
};

// One per placed object with usage, or embedded in an inventory item.
class ObjectUsage {
public:
    // The default number of uses of an object without lives settings.
    static constexpr int32_t kDefaultUses = 10;

    ObjectUsage() = default;
    // lives: borrowed, may be null.
    ObjectUsage(float usageMax, float usageValue, int32_t xpCap, const ObjectLives* lives);

    // usageValue = max(usageValue - amount, 0).
    void Consume(float amount);
    // 1 - min(usageValue / usageMax, 1); a record with no lives (usageMax 0
    // or less) counts as unused.
    float GetUsedFraction() const;
    float GetUsedPercent() const;
    // The experience `uses` uses pay, starting at the integer usage value
    // `valueBefore`: xpCap spread over the lives, each use at least 1, the
    // remainder paid by the first uses of the object.
    int32_t CountUsesForHits(int32_t uses, int32_t valueBefore) const;

    const ObjectLives* lives = nullptr;
    float usageMax = 0.0f;
    float usageValue = 0.0f;
    int32_t xpCap = 0;
    bool active = false;
};
