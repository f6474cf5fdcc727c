#pragma once

// DeflectWorld: what the Deflect routine reaches beyond the routine services
// (the character's network, navigator and random draws): the deflect
// minigame and its target zone, the navigation mesh's clearance, the
// special deflects, the sampled events, the joint trackers and the strike
// trails. The program hands its own to the routine maker (RoutineWorlds);
// tests give theirs. Without a world there is no minigame and the routine leaves.
//
// Main thread.

#include "QMP/Vector3.h"

#include <cstdint>

class DeflectWorld {
public:
    // The character's joint trackers a special's joints map to.
    enum Tracker : int32_t { kHip = 0, kLeftHand = 2, kRightHand = 3, kLeftAnkle = 4, kRightAnkle = 5, kCowl = 10 };

    virtual ~DeflectWorld() = default;

    virtual bool IsMinigameActive() const = 0;
    virtual float GetMinigameCompetency() const = 0;
    virtual void MoveTargetZone(const QMP::Vector3& centre) = 0;
    // The distance from the point to the navigation mesh's nearest edge;
    // false when the point is off the mesh.
    virtual bool GetNearestPointDistance(const QMP::Vector3& point, float* distance) const = 0;
    // The deflect data's "Specials": their count, a name and up to two joints.
    virtual int32_t GetSpecialCount() const = 0;
    virtual const char* GetSpecialName(int32_t index) const = 0;
    virtual int32_t GetSpecialJoints(int32_t index, const char* out[2]) const = 0;
    // A sampled event with that user value this frame.
    virtual bool HasSampledEvent(int32_t value) const = 0;
    virtual QMP::Vector3 GetTrackerPosition(int32_t tracker) const = 0;
    // A strike trail (colour 0 gold, 1 blue) begun at a point; null: none.
    virtual void* StartTrail(int32_t colour, float duration, const QMP::Vector3& at) = 0;
    virtual void AddTrailPoint(void* trail, const QMP::Vector3& at) = 0;
    virtual void StopTrail(void* trail) = 0;
};
