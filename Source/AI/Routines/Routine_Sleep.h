#pragma once

// Sleep: walks the character to its bed, lets it get tired and lie down,
// keeps it asleep with sleep animations at a fixed interval and wakes it
// when the director asks it to stop. Falling asleep starts the game's
// "sleep" event timer (its length from the "Sleep" metadata section) and
// processes the daily sleep reward; waking early cancels the timer.
//
// The sleep animations and their interval are shared by every instance:
// LoadData reads them once at the game's start, ClearData lets them go.

#include "Routine.h"
#include "RoutineSteps.h"

#include <vector>

struct TavDictionaryEntry;
struct TavJSONValue;

class Routine_Sleep final : public Routine {
public:
    static constexpr const char* kDataPath = "Media/AI/Routines/SleepingData.json";
    // The metadata section of the sleep's tuning.
    static constexpr int32_t kMetadataSection = 12;
    static constexpr int32_t kMinSleepTime = 1;
    static constexpr int32_t kMaxSleepTime = 86400;

    explicit Routine_Sleep(AIDirector& director) : Routine(director) {}

    int32_t GetKind() const override { return RoutineKind::kSleep; }
    int32_t GetState() const override { return m_state; }
    const QMP::Vector3* GetTargetPosition() const override { return &m_bedPosition; }
    // The request's bed (RequestSleep): SetBed.
    void Prepare(const RoutineRequest& request) override;
    void SetBed(const QMP::Vector3& position, const QMP::Vector3& facing);
    int32_t GetVariationIndex() const { return m_variationIndex; }

    // Reads the sleep animations and their interval; a missing or broken
    // file leaves them as they were (with one message).
    static void LoadData(const char* path = kDataPath);
    // The keys of a parsed data document over the current values.
    static void ReadData(const TavJSONValue* root);
    static void ClearData();
    // Reads the metadata section now and again whenever it is updated.
    static void RegisterMetadataListener();
    // The section's "Sleep Time", clamped to 1 s .. 1 day.
    static void ReadMetadata(const TavDictionaryEntry* root);
    static const std::vector<int32_t>& GetSleepVariations();
    static float GetTimeBetweenSleepAnimations();
    static int32_t GetSleepTime();

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(float dt) override;
    void OnStopRequested() override;

private:
    void EndTimerEarly();

    // 2 to bed, 1 tiring, 3 lying down, 4 asleep, 5 waking, 6 done.
    int32_t m_state = 2;
    QMP::Vector3 m_bedPosition{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 m_bedFacing{0.0f, 0.0f, -1.0f, 1.0f};
    float m_animationTimer = 0.0f;
    int32_t m_variationIndex = 0;
    uint32_t m_interest = 0;
    // The tired idle has been seen playing.
    bool m_tired = false;
    RoutineSteps::StartWait m_startWait;
};
