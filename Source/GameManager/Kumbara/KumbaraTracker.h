#pragma once

// The base of the fifteen trackers: each watches one kind of happening and
// reports it to the requirements of its kind. Integer trackers report a
// count of 1 per happening (ReportValue), float trackers an amount measured
// over a frame (ReportMeasure); a report reaches each active requirement
// whose filters accept its pairs.
//
// Trackers read the world through the installed KumbaraWorld. Made and
// deleted by the manager, main thread only.

#include "Kumbara/KumbaraTypes.h"

#include <cstdint>
#include <span>
#include <vector>

class GameEventValue;
class KumbaraRequirement;
class KumbaraWorld;

// The game events the trackers read and post.
namespace KumbaraEvents {
inline constexpr int32_t kProd = 50;         // 1 name, 2 number, 3 the object
inline constexpr int32_t kDrop = 54;         // 1 name, 2 the object or null
inline constexpr int32_t kThrow = 55;        // 1 name, 2 the object or null for the Tumbo, 3 number
inline constexpr int32_t kLaunch = 78;       // 1 launched actor, 2 launcher entity
inline constexpr int32_t kLaunched = 79;     // 1 launched name, 2 launcher name, 3 count
inline constexpr int32_t kPunched = 80;      // 1 "Tumbo", 2 the object
inline constexpr int32_t kFeatComplete = 84; // 1 feat name, 2 "Tumbo", 3 investigatory total
inline constexpr int32_t kLanded = 85;       // 1 who, 2 how
inline constexpr int32_t kWaypoints = 96;    // 1 route name, 2 entity name
inline constexpr int32_t kContact = 111;     // 1 the contact record
} // namespace KumbaraEvents

// Animation-state flags the trackers test.
namespace KumbaraStateFlags {
inline constexpr int32_t kFollowAnimation = 34;
inline constexpr int32_t kNoAnimation = 40;
inline constexpr int32_t kOutOfAction = 41;
inline constexpr int32_t kFreefall = 45;
inline constexpr int32_t kLand = 54;
inline constexpr int32_t kBlendback = 125;
} // namespace KumbaraStateFlags

class KumbaraTracker {
public:
    KumbaraTracker() { m_requirements.reserve(8); }
    virtual ~KumbaraTracker() = default;
    KumbaraTracker(const KumbaraTracker&) = delete;
    KumbaraTracker& operator=(const KumbaraTracker&) = delete;

    virtual void Update([[maybe_unused]] float dt) {}
    virtual int32_t GetValueType() const = 0;
    virtual void OnGameEvent([[maybe_unused]] int32_t id, [[maybe_unused]] GameEventValue* const* args,
                             [[maybe_unused]] int32_t count)
    {
    }
    // The world object is going: drop every entry that refers to it.
    virtual void OnObjectRemoved([[maybe_unused]] const void* object) {}

    // Borrowed; the feat owns it.
    void AddRequirement(KumbaraRequirement* requirement) { m_requirements.push_back(requirement); }
    const std::vector<KumbaraRequirement*>& GetRequirements() const { return m_requirements; }

    // Hands the value to every active integer (float) requirement of the
    // list that accepts the report.
    void ReportValue(int32_t value, KumbaraReport report);
    void ReportMeasure(float value, KumbaraReport report);
    // Appends (key, label) for each label, while `out` has room; returns the
    // new count.
    static size_t AppendLabels(std::span<const uint32_t> labels, uint32_t key, std::span<KumbaraUserData> out,
                               size_t count);

    // The installed world; a world of nothing when none is installed.
    static KumbaraWorld& World();
    // Null restores the world of nothing. The world outlives its use.
    static void InstallWorld(KumbaraWorld* world);

protected:
    // Event argument readers: null (or false) for a missing argument or one
    // of another kind.
    static const char* StringArg(GameEventValue* const* args, int32_t count, int32_t index);
    static bool PointerArg(GameEventValue* const* args, int32_t count, int32_t index, const void*& out);
    static uint32_t Hash(const char* text);

private:
    std::vector<KumbaraRequirement*> m_requirements; // in load order
};

// Event trackers: one game event, a count of 1 with {"UserData": argument 1}.
class KumbaraTrackerNamedEvent : public KumbaraTracker {
public:
    explicit KumbaraTrackerNamedEvent(int32_t eventId) : m_eventId(eventId) {}
    int32_t GetValueType() const override { return kKumbaraValueInt; }
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;

private:
    int32_t m_eventId;
};

class KumbaraTrackerProd final : public KumbaraTrackerNamedEvent {
public:
    KumbaraTrackerProd() : KumbaraTrackerNamedEvent(KumbaraEvents::kProd) {}
};

class KumbaraTrackerThrow final : public KumbaraTrackerNamedEvent {
public:
    KumbaraTrackerThrow() : KumbaraTrackerNamedEvent(KumbaraEvents::kThrow) {}
};

class KumbaraTrackerDragged final : public KumbaraTrackerNamedEvent {
public:
    KumbaraTrackerDragged() : KumbaraTrackerNamedEvent(KumbaraEvents::kDrop) {}
};

class KumbaraTrackerFeatComplete final : public KumbaraTrackerNamedEvent {
public:
    KumbaraTrackerFeatComplete() : KumbaraTrackerNamedEvent(KumbaraEvents::kFeatComplete) {}
};

// 80: {"UserData": argument 1, "HitObject": the punched object's name}.
class KumbaraTrackerPunchedEntity final : public KumbaraTracker {
public:
    int32_t GetValueType() const override { return kKumbaraValueInt; }
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
};

// 96: {key: route name}, the key by who walked it: "Tumbo" → "UserData",
// "SK_Squirrel" → "Squirrel", "SK_Chicken" → "Chicken"; anyone else nothing.
class KumbaraTrackerWaypoints final : public KumbaraTracker {
public:
    int32_t GetValueType() const override { return kKumbaraValueInt; }
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
};

// Seconds the Tumbo follows its animation (balancing on its feet).
class KumbaraTrackerBalance final : public KumbaraTracker {
public:
    int32_t GetValueType() const override { return kKumbaraValueFloat; }
    void Update(float dt) override;
};

// Metres travelled per frame by the Tumbo's hip, the chicken and the
// squirrel; nothing on a body's first frame.
class KumbaraTrackerDistance final : public KumbaraTracker {
public:
    int32_t GetValueType() const override { return kKumbaraValueFloat; }
    void Update(float dt) override;

private:
    struct Body {
        bool hasPrevious = false;
        float previous[3] = {};
    };
    void Measure(Body& body, const float position[3], uint32_t who);
    Body m_bodies[3]; // the Tumbo, the chicken, the squirrel
};

// Seconds the Tumbo holds on with one or two hands: "One"/"Two", then
// "Either", each frame.
class KumbaraTrackerHandGrab final : public KumbaraTracker {
public:
    int32_t GetValueType() const override { return kKumbaraValueFloat; }
    void Update(float dt) override;
};

// Head-down, then head-up within three seconds, under full physics.
class KumbaraTrackerFlip final : public KumbaraTracker {
public:
    int32_t GetValueType() const override { return kKumbaraValueInt; }
    void Update(float dt) override;

private:
    float m_timer = 0.0f;
    float m_limit = 3.0f;
    bool m_inverted = false;
};

// A fall that ends on the Tumbo's feet posts 85 ("Tumbo", "OnFeet"); every
// 85 counts, whoever sends it.
class KumbaraTrackerLand final : public KumbaraTracker {
public:
    int32_t GetValueType() const override { return kKumbaraValueInt; }
    void Update(float dt) override;
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;

private:
    bool m_watching = false;
    bool m_airborne = false;
    float m_timer = 0.0f;
    float m_window = 3.0f;
    float m_standThreshold = 0.35f;
};
