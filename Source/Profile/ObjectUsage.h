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

class ObjectUsage;

// Follows one usage record: told when its amounts change, when it goes and
// when whoever holds it lets it go (see ObjectUsage::NotifyWatchers), so
// that a reader need not look at the record until then. Main thread only.
class ObjectUsageWatch {
public:
    ObjectUsageWatch() = default;
    ObjectUsageWatch(const ObjectUsageWatch&) = delete;
    ObjectUsageWatch& operator=(const ObjectUsageWatch&) = delete;
    virtual ~ObjectUsageWatch() { Watch(nullptr); }

    // From now on follows this record (null: none), no longer the one
    // before.
    void Watch(const ObjectUsage* record);
    const ObjectUsage* GetWatched() const { return m_watched; }

protected:
    virtual void UsageChanged() = 0;

private:
    friend class ObjectUsage;
    const ObjectUsage* m_watched = nullptr;
    ObjectUsageWatch* m_next = nullptr;
    ObjectUsageWatch* m_previous = nullptr;
};

// One per placed object with usage, or embedded in an inventory item. Its
// amounts change only through its setters, which tell its watchers.
class ObjectUsage {
public:
    // The default number of uses of an object without lives settings.
    static constexpr int32_t kDefaultUses = 10;

    ObjectUsage() = default;
    // lives: borrowed, may be null.
    ObjectUsage(float usageMax, float usageValue, int32_t xpCap, const ObjectLives* lives);
    // A copy has no watchers; an assigned record keeps its own and tells
    // them; a record that goes tells them too.
    ObjectUsage(const ObjectUsage& other);
    ObjectUsage& operator=(const ObjectUsage& other);
    ~ObjectUsage();

    float GetUsageValue() const { return m_usageValue; }
    // No uses left: the object is worn out.
    bool IsUsedUp() const { return m_usageValue <= 0.0f; }
    float GetUsageMax() const { return m_usageMax; }
    void SetUsageValue(float value);
    void SetUsageMax(float value);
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
    // Tells the watchers to look again: called by whoever holds the
    // record's address for others to read (a world object) when it lets
    // the record go or puts another in its place.
    void NotifyWatchers() const;

    const ObjectLives* lives = nullptr;
    int32_t xpCap = 0;
    bool active = false;

private:
    friend class ObjectUsageWatch;
    float m_usageMax = 0.0f;
    float m_usageValue = 0.0f;
    mutable ObjectUsageWatch* m_watchers = nullptr;
};
