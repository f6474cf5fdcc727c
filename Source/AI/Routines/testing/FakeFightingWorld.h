/*
 * Answers the fighting routines' questions from public fields and turns their commands into logs,
 * counters, last-value fields or nothing at all. Object calls go through Of back to the record
 * that Ptr handed out, so a strike or a targeting change shows up on the very object the test
 * holds. Navigation and root motion never move the character here: a test places it by writing
 * root, and switches minigame by writing minigame. Logs and counters are not reset by the fake, so
 * a test that reuses one compares against an earlier value or clears it.
 */
#pragma once

// A fighting world made of plain values, for the fighting routines' tests
// and benchmark: objects are FakeObject records handed over as
// DynamicObject pointers (never dereferenced as such), flags and sampled
// events are sets the test fills, and what the routines do is counted.

#include "FightingWorld.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fightingtesting {

// The address of a record is its identity in the routines, so it must stay put and outlive every
// pointer taken from it. Records kept in a vector, for example, move when the vector grows.
struct FakeObject {
    QMP::Vector3 position{0.0f, 0.5f, 2.0f, 1.0f};
    QMP::Vector3 halfExtents{0.25f, 0.25f, 0.25f};
    bool destroyed = false;
    bool hittable = true;
    bool placement = false;
    bool interacted = false;
    int32_t balloons = 0;
    // Handed back unchanged by GetDestroyCountdown. Time does not run in the fake, so a test that
    // wants the countdown to fall writes each value itself.
    float countdown = -1.0f;
    bool targeted = false;
    int32_t strikes = 0;
    QMP::Vector3 impulse;
    DynamicObject* Ptr() { return reinterpret_cast<DynamicObject*>(this); }
};

// Undoes FakeObject::Ptr, and works only on pointers that came from there. It drops const so that
// the queries and the commands can share it, and it yields a reference, so the pointer must not be
// null.
inline FakeObject& Of(const DynamicObject* object)
{
    return *reinterpret_cast<FakeObject*>(const_cast<DynamicObject*>(object));
}

class FakeWorld final : public FightingWorld {
public:
    // The set's value is used directly as an index into the array of three, so it has to lie in 0
    // to 2.
    bool HasFlag(FlagSet set, uint32_t flag) const override { return flags[set].count(flag) != 0; }
    bool HasSampledEvent(int32_t value, float* weight) const override
    {
        // The weight is optional and comes out as 0 even for an event that is sampled; the return
        // value alone tells whether the event is there.
        if (weight)
            *weight = 0.0f;
        return events.count(value) != 0;
    }
    void Broadcast(const char* request) override { broadcasts.push_back(request); }
    void SetControlParameter(const char* name, float value) override { parameters[name] = value; }
    // Reports no time for any node and leaves the output as the caller had it.
    bool GetNodeTime(const char*, float*) const override { return false; }
    void RequestDrive(uint32_t bit) override { lastDrive = bit; }
    void SetRadarKnockThreshold(float impulse) override { knockThreshold = impulse; }
    QMP::Vector3 GetRootPosition() const override { return root; }
    QMP::Vector3 GetForward() const override { return forward; }
    // All trackers share the root position and differ in velocity alone, so hand or foot speed can
    // be set without posing a body. The index must be 0 to 4.
    void GetTracker(int32_t tracker, QMP::Vector3* position, QMP::Vector3* velocity) const override
    {
        *position = root;
        *velocity = trackerVelocity[tracker];
    }
    // A shape is simply a C string here: the test passes the part's name where a physics shape
    // would go, and the text is compared rather than the address.
    bool IsRigPart(const void* shape, const char* name) const override
    {
        return std::strcmp(static_cast<const char*>(shape), name) == 0;
    }
    void SetRootMotion(const QMP::Vector3&, float) override {}
    void ClearRootMotion() override {}
    bool IsCharacterHeld() const override { return held; }
    float GetConsumableTimeLeft(int32_t) const override { return 0.0f; }
    bool IsNavigatorIdle() const override { return true; }
    void GoTo(const QMP::Vector3&, const QMP::Vector3&, uint32_t) override { ++goTos; }
    void SetDestination(const QMP::Vector3&, const QMP::Vector3&) override {}
    void SetMoveFlags(uint32_t) override {}
    void UpdateNavigator(float) override {}
    void StopNavigator() override {}
    int32_t GetActiveMinigame() const override { return minigame; }
    bool IsInsideMinigameZone(const QMP::Vector3& p) const override
    {
        // The edge belongs to the zone: with the default radius of 1, a point exactly 1 from the
        // centre is inside.
        return (p - zoneCentre).magnitude() <= zoneRadius;
    }
    QMP::Vector3 GetMinigameZoneCentre() const override { return zoneCentre; }
    float GetMinigameZoneRadius() const override { return zoneRadius; }
    float GetCompetency() const override { return competency; }
    bool IsQualityStrikeAllowed() const override { return qualityStrike; }
    const char* GetForcedUnlock() const override { return forcedUnlock; }
    int32_t OnMinigameStrike(int32_t, DynamicObject*, const QMP::Vector3&, const QMP::Vector3& direction,
                             const FightMove&) override
    {
        // The result is the running number of strikes, this one included, because the direction is
        // stored first: the first strike returns 1, the second 2.
        strikeDirections.push_back(direction);
        return static_cast<int32_t>(strikeDirections.size());
    }
    void StartMinigame(int32_t) override {}
    void StopActiveMinigame() override {}
    // Hands out the vector's own storage, so a routine may change the moves in place. Adding to
    // moves afterwards can reallocate it and leave the returned pointer dangling. With no moves
    // the result is null and the count 0.
    FightMove* GetMoves(int32_t* count) override
    {
        *count = static_cast<int32_t>(moves.size());
        return moves.empty() ? nullptr : moves.data();
    }
    bool IsMoveUnlocked(const FightMove&) const override { return true; }
    bool IsTrainingUnlockForTarget(const FightMove&) const override { return false; }
    bool IsDestroyed(const DynamicObject* o) const override { return Of(o).destroyed; }
    bool IsHittableEnabled(const DynamicObject* o) const override { return Of(o).hittable; }
    float GetDestroyCountdown(const DynamicObject* o) const override { return Of(o).countdown; }
    bool IsPlacementObject(const DynamicObject* o) const override { return Of(o).placement; }
    bool IsBeingInteractedWith(const DynamicObject* o) const override { return Of(o).interacted; }
    int32_t CountBalloons(const DynamicObject* o) const override { return Of(o).balloons; }
    QMP::Vector3 GetObjectPosition(const DynamicObject* o) const override { return Of(o).position; }
    // Position is the centre of the box, so the default object, at height 0.5 with a half extent
    // of 0.25, has its bottom at 0.25.
    float GetBoundsBottom(const DynamicObject* o) const override { return Of(o).position.y - Of(o).halfExtents.y; }
    float GetObjectUsage(const DynamicObject*) const override { return 2.0f; }
    void GetTargetShape(const DynamicObject* o, FightTargetShape* out) const override
    {
        // Centre of mass and bounds centre coincide and the axes are the world's, so targets are
        // never rotated or off balance, and expected strike directions can be worked out from the
        // position alone.
        out->centreOfMass = Of(o).position;
        out->boundsCentre = Of(o).position;
        out->axes[0] = {1.0f, 0.0f, 0.0f};
        out->axes[1] = {0.0f, 1.0f, 0.0f};
        out->axes[2] = {0.0f, 0.0f, 1.0f};
        out->halfExtents = Of(o).halfExtents;
    }
    void UpdateTargetMotion(DynamicObject*, float) override {}
    void ResetTargetMotion(DynamicObject*) override {}
    void SetTargeted(DynamicObject* o, bool on) override { Of(o).targeted = on; }
    void SetNavigationFlag(DynamicObject*, bool) override {}
    bool GetNavigationFlag(const DynamicObject*, bool*) const override { return false; }
    void StrikeObject(DynamicObject* o, const void*, const void*, const QMP::Vector3& impulse, const QMP::Vector3&,
                      const QMP::Vector3&) override
    {
        // Each strike is counted, but only the last impulse is kept; a test that needs an earlier
        // one reads it before the next strike.
        ++Of(o).strikes;
        Of(o).impulse = impulse;
    }
    void OnStrikeLanded(DynamicObject*, bool) override {}
    const char* GetSpecificationName(const DynamicObject*) const override { return "Crate"; }
    const char* GetObjectName(const DynamicObject*) const override { return "crate_1"; }
    void PlayImpactSound(bool) override {}
    void* StartTrail(int32_t colour, const QMP::Vector3&) override
    {
        trailColours.push_back(colour);
        // The starting point counts as a trail point, so one start followed by two added points
        // gives 3. The returned address serves just as a non-null handle and is the same for every
        // trail.
        ++trailPoints;
        return &trailPoints;
    }
    void AddTrailPoint(void*, const QMP::Vector3&) override { ++trailPoints; }
    void StopTrail(void*) override { ++trailStops; }

    std::set<uint32_t> flags[3];
    std::set<int32_t> events;
    std::vector<std::string> broadcasts;
    std::map<std::string, float> parameters;
    QMP::Vector3 root{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 forward{0.0f, 0.0f, 1.0f};
    QMP::Vector3 trackerVelocity[5];
    bool held = false;
    int32_t goTos = 0;
    int32_t minigame = 0;
    QMP::Vector3 zoneCentre{0.0f, 0.0f, 0.0f, 1.0f};
    float zoneRadius = 1.0f;
    float competency = 0.0f;
    std::vector<FightMove> moves;
    // Overwritten by each request, so it shows the latest drive and not how many were asked for.
    uint32_t lastDrive = 0;
    float knockThreshold = 0.0f;
    bool qualityStrike = false;
    const char* forcedUnlock = nullptr;
    std::vector<QMP::Vector3> strikeDirections;
    std::vector<int32_t> trailColours;
    int32_t trailPoints = 0;
    int32_t trailStops = 0;

    // Counts whole-name matches over everything broadcast so far, in any order.
    int32_t Broadcasts(const char* request) const
    {
        int32_t count = 0;
        for (const std::string& b : broadcasts)
            count += b == request ? 1 : 0;
        return count;
    }
};

} // namespace fightingtesting
