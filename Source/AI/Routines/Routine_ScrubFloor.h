#pragma once

// Scrubbing the floor: one of the exercise-shaped chores (Routine_Exercise).
// How long it scrubs comes from "ScrubFloorTime" in its data file, read
// once at the game's start (LoadData) for all later activations.

#include "Routine_Exercise.h"

struct TavJSONValue;

class Routine_ScrubFloor final : public Routine_Exercise {
public:
    static constexpr const char* kDataPath = "Media/AI/Routines/ScrubFloorData.json";

    explicit Routine_ScrubFloor(AIDirector& director) : Routine_Exercise(director) {}
    int32_t GetKind() const override { return RoutineKind::kScrubFloor; }
    const char* GetName() const { return "ScrubFloor"; }
    const QMP::Vector3* GetTargetPosition() const override { return &m_destination; }

    // Reads the data file (a missing file or key: 0 s, so the scrubbing
    // ends as soon as it starts, with one message).
    static void LoadData(const char* path = kDataPath);
    // "ScrubFloorTime" of a parsed document (a number; anything else 0).
    static void ReadData(const TavJSONValue* root);
    static float GetScrubFloorTime();

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void SendStart() override;
    bool LoopShows() const override;
};
