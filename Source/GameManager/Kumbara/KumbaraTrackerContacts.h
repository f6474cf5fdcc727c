#pragma once

// The trackers that follow things over several frames: a thrown thing in
// the air (Airtime), a body a launcher sent flying (Launched) and physics
// contacts turned into hits with the struck part of the Tumbo (Hit). Each
// keeps its own list and drops the entries of a world object that goes.

#include "Kumbara/KumbaraTracker.h"

#include <cstdint>
#include <vector>

// Seconds in the air of thrown things, {"UserData": the thrown thing's name}.
class KumbaraTrackerAirtime final : public KumbaraTracker {
public:
    struct Entry {
        uint32_t nameId = 0;
        const void* character = nullptr; // the Tumbo, when it was thrown
        const void* object = nullptr;    // the thrown object otherwise
        float groundTime = 0.0f;         // seconds not airborne since the throw
    };
    static constexpr float kGroundedSeconds = 0.5f;

    KumbaraTrackerAirtime() { m_flights.reserve(16); }
    int32_t GetValueType() const override { return kKumbaraValueFloat; }
    void Update(float dt) override;
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    void OnObjectRemoved(const void* object) override;
    const std::vector<Entry>& GetFlights() const { return m_flights; }

private:
    std::vector<Entry> m_flights; // in throw order
};

// A launcher's body flying fast 0.3 s after its launch posts 79 (its name,
// the launcher's, the launch count); 79 reports {"LaunchedObject",
// "LaunchingObject", "LaunchCount"}.
class KumbaraTrackerLaunched final : public KumbaraTracker {
public:
    struct Entry {
        const void* launched = nullptr;
        const void* launcher = nullptr;
        float timer = 0.0f; // seconds since the launch
        int32_t count = 0;  // launches of this pair so far
        bool reported = false;
    };
    static constexpr float kExamineSeconds = 0.3f;
    static constexpr float kForgetSeconds = 5.0f;
    static constexpr float kFastSpeedSq = 6.25f;

    KumbaraTrackerLaunched() { m_launches.reserve(16); }
    int32_t GetValueType() const override { return kKumbaraValueInt; }
    void Update(float dt) override;
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    void OnObjectRemoved(const void* object) override;
    const std::vector<Entry>& GetLaunches() const { return m_launches; }

private:
    std::vector<Entry> m_launches;
};

// A beginning touch between different bodies with an impulse above 1 is a
// hit: reported once with both sides' names (and the Tumbo's struck part),
// then as a pair both ways with their label kinds and labels. The same pair
// is not reported again until it has been apart for more than a second.
class KumbaraTrackerHit final : public KumbaraTracker {
public:
    struct Side {
        const void* entity = nullptr;
        const void* actor = nullptr;
        bool isBodyPart = false;
        int32_t limb = -1;
        int32_t part = -1;
    };
    struct Record {
        Side sideA, sideB;
        float position[3] = {};
        float impulse = 0.0f;
        float timer = 0.0f;
        bool reported = false;
    };
    static constexpr size_t kCapacity = 60;
    // Labels beyond this many per entity are left out of a pair report.
    static constexpr size_t kMaxLabels = 16;

    KumbaraTrackerHit() { m_hits.reserve(kCapacity); }
    int32_t GetValueType() const override { return kKumbaraValueInt; }
    void Update(float dt) override;
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    void OnObjectRemoved(const void* object) override;
    // One pair report: the first entity's kind and labels as "A", the
    // second's as "B"; reported even when both are null.
    void ReportHits(const void* first, const void* second);
    const std::vector<Record>& GetHits() const { return m_hits; }

private:
    void ReportRecord(const Record& record);
    std::vector<Record> m_hits;
};
