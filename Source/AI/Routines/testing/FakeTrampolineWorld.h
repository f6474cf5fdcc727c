/*
 * Runs the trampoline routines against data a test can set and read back. Queries read public
 * fields, most commands append to a log, and a few feed later queries: PlaceHips moves the
 * character, control parameters can be read again, a started minigame becomes the active one, and
 * the navigator calls drive a small state machine. That machine goes from GoTo (state 0) to
 * arrival in UpdateNavigator (state 2), or to -1 on StopNavigator. Objects are records owned by
 * the test and reached through Ptr and Of, so they must outlive the fake's use of them.
 */
#pragma once

// A scripted trampoline world for the routine tests: flag sets and node
// positions the test fills, trampolines and loose objects as plain records,
// a navigator that arrives when told, and recorded requests, parameters,
// root offsets, collision modes, messages, bounces and trails. Random draws
// come from a queue (then 0).

#include "Routines/TrampolineWorld.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The name alone is enough, since the fake just casts and compares pointers to it.
class DynamicObject;

namespace trampolinetesting {

struct FakeObject {
    QMP::Vector3 position{0.0f, 0.0f, 0.0f, 1.0f};
    TrampolineShape shape;
    // Set to false, GetShape fails and leaves its output untouched.
    bool hasShape = true;
    float innerRadius = 0.75f;
    float outerRadius = 1.0f;
    float bounceHeight = 1.5f;
    bool destroyed = false;
    bool usedUp = false;
    bool placement = false;
    bool touched = false;
    int32_t attentionResets = 0;
    std::string name = "Trampoline";
    DynamicObject* Ptr() { return reinterpret_cast<DynamicObject*>(this); }
};

// The reverse of FakeObject::Ptr, valid just for pointers made there. Const is dropped so that
// commands such as ResetAttention can write through the same helper as the queries.
inline FakeObject* Of(const DynamicObject* object)
{
    return reinterpret_cast<FakeObject*>(const_cast<DynamicObject*>(object));
}

// The members stand in the order of SetCollisionMode's four arguments, which are brace-initialised
// into it; reordering them would silently swap the recorded flags. The defaulted comparison lets a
// test check all four at once.
struct CollisionMode {
    bool frame, mat, radar, shared;
    bool operator==(const CollisionMode&) const = default;
};

class FakeWorld final : public TrampolineWorld {
public:
    // --- Network.
    bool HasFlag(FlagSet set, uint32_t flag) const override
    {
        // The union is worked out from the separate sets, so a test fills in a flag once: a flag 7
        // placed in one set is found there and in the union, but not in the other sets. Flags
        // stored under the union's own key are seen by union queries alone.
        if (set == kUnionSet)
            for (const auto& s : flags)
                if (s.second.count(flag))
                    return true;
        const auto it = flags.find(set);
        return it != flags.end() && it->second.count(flag) != 0;
    }
    void Broadcast(const char* request, bool set) override { requests.emplace_back(request, set); }
    void SetControlParameter(const char* name, float value) override { parameters[name] = value; }
    // A parameter never written reads as 0 and is not added to the map, so a test can still use
    // count to tell a written 0 from no write.
    float GetControlParameter(const char* name) const override
    {
        const auto it = parameters.find(name);
        return it == parameters.end() ? 0.0f : it->second;
    }
    bool GetNodeSyncPosition(const char* node, float* position) const override
    {
        // A node the test has not listed gives false and leaves the caller's value as it was; a
        // listed one succeeds even when its position is 0.
        const auto it = nodePositions.find(node);
        if (it == nodePositions.end())
            return false;
        *position = it->second;
        return true;
    }
    bool IsNodeActive(const char* node) const override { return activeNodes.count(node) != 0; }
    bool GetSwitchInputPosition(const char* node, float* position) const override
    {
        const auto it = switchInputs.find(node);
        if (it == switchInputs.end())
            return false;
        *position = it->second;
        return true;
    }

    // --- Character.
    QMP::Vector3 GetPosition() const override { return position; }
    QMP::Vector3 GetVelocity() const override { return velocity; }
    // Follows the character's position until a test points root at a vector of its own, which lets
    // the two differ.
    QMP::Vector3 GetRootPosition() const override { return root ? *root : position; }
    QMP::Vector3 GetForward() const override { return forward; }
    QMP::Quat GetLastRotationStep() const override { return rotationStep; }
    float GetLegLength() const override { return legLength; }
    float GetTorsoUprightness() const override { return uprightness; }
    QMP::Vector3 GetTrackerPosition(int32_t tracker) const override
    {
        // A tracker the test has not placed sits at the character's position.
        const auto it = trackers.find(tracker);
        return it == trackers.end() ? position : it->second;
    }
    // The null check matters because standingOn is null by default: without it, asking about a
    // null object would answer yes.
    bool IsStandingOn(const DynamicObject* object) const override { return object && object == standingOn; }
    // Offsets are recorded but not applied, so position stays where it was. Both kinds go to one
    // log, which keeps their relative order, and the last field tells carried ones apart.
    void AddRootOffset(const QMP::Vector3& offset, float yaw) override { offsets.push_back({offset, yaw, false}); }
    void AddCarriedRootOffset(const QMP::Vector3& offset, float yaw) override
    {
        offsets.push_back({offset, yaw, true});
    }
    void PlaceHips(const QMP::Vector3& hips) override
    {
        // Unlike the root offsets, a placement takes effect: later position queries return the new
        // hips.
        placements.push_back(hips);
        position = hips;
    }
    void SetPendingReact() override { ++reacts; }
    void SetAlternateCollisionFilter(bool on) override { filterCalls.push_back(on); }
    int32_t CountAttachedBalloons() const override { return balloons; }
    bool IsCompetencyPotionActive() const override { return potion; }
    QMP::Vector3 GetCameraFacing() const override { return cameraFacing; }
    float GetGravityY() const override { return -9.81f; }

    // --- Navigator.
    int32_t GetNavigatorState() const override { return navigatorState; }
    void GoTo(const QMP::Vector3& goal, const QMP::Vector3& facing, uint32_t flags) override
    {
        // Starts a fresh walk even after an arrival or a stop, since the state goes back to 0.
        // Facing is stored next to the goal because arrival needs both.
        moves.push_back({goal, facing});
        moveFlags.push_back(flags);
        navigatorState = 0;
    }
    // Changes the goal of the walk without touching the state or logging flags. After one GoTo and
    // one SetDestination there are two moves but one entry in moveFlags, so the two logs can't be
    // matched by index.
    void SetDestination(const QMP::Vector3& goal, const QMP::Vector3& facing) override { moves.push_back({goal, facing}); }
    void UpdateNavigator(float) override
    {
        // Arrival takes one update and uses the latest goal, so a SetDestination made on the way
        // counts. It happens just in state 0, so a stopped navigator stays put. A test that sets
        // state 0 by hand must also add a move, as back() needs one.
        if (arriveOnUpdate && navigatorState == 0) {
            navigatorState = 2;
            position = moves.back().first;
            // Goals may come in with any w; the position is always stored as a point.
            position.w = 1.0f;
            forward = moves.back().second;
        }
    }
    void StopNavigator() override
    {
        // With the state at -1, updates no longer cause an arrival until the next GoTo.
        navigatorState = -1;
        ++navigatorStops;
    }

    // --- Objects.
    int32_t GetTrampolineCount() const override { return static_cast<int32_t>(trampolines.size()); }
    // The index is not range checked: it must be at least 0 and below GetTrampolineCount.
    // GetObject has the same rule for its own list.
    DynamicObject* GetTrampoline(int32_t i) const override { return trampolines[static_cast<size_t>(i)]->Ptr(); }
    int32_t GetObjectCount() const override { return static_cast<int32_t>(objects.size()); }
    DynamicObject* GetObject(int32_t i) const override { return objects[static_cast<size_t>(i)]->Ptr(); }
    QMP::Vector3 GetObjectPosition(const DynamicObject* o) const override { return Of(o)->position; }
    void ResetAttention(DynamicObject* o) override { ++Of(o)->attentionResets; }
    bool IsDestroyed(const DynamicObject* o) const override { return Of(o)->destroyed; }
    bool IsUsedUp(const DynamicObject* o) const override { return Of(o)->usedUp; }
    bool IsPlacementObject(const DynamicObject* o) const override { return Of(o)->placement; }
    bool IsBeingInteractedWith(const DynamicObject* o) const override { return Of(o)->touched; }
    const char* GetObjectName(const DynamicObject* o) const override { return Of(o)->name.c_str(); }
    bool GetShape(const DynamicObject* o, TrampolineShape* out) const override
    {
        if (!Of(o)->hasShape)
            return false;
        *out = Of(o)->shape;
        return true;
    }
    float GetInnerRadius(const DynamicObject* o) const override { return Of(o)->innerRadius; }
    float GetOuterRadius(const DynamicObject* o) const override { return Of(o)->outerRadius; }
    float GetBounceHeight(const DynamicObject* o) const override { return Of(o)->bounceHeight; }
    void SetCollisionMode(DynamicObject* o, bool a, bool b, bool c, bool d) override
    {
        collisionModes.push_back({o, {a, b, c, d}});
    }
    void BeginBounce(DynamicObject*, float strength, float period, const QMP::Vector3& point) override
    {
        bedPushes.push_back({strength, period, point});
    }
    void CaptureRestPosition(DynamicObject*) override { ++restCaptures; }
    void PlayAudioEvent(DynamicObject*, const char* event) override { sounds.emplace_back(event); }
    uint32_t RegisterObjectInterest(DynamicObject* o) override
    {
        // The counter goes up before it is used, so the first handle is 1 and 0 is not given out.
        // Handles are not reused: after registering twice and releasing 1, the next is 3.
        interests[++nextInterest] = o;
        return nextInterest;
    }
    // What is left in interests is what has been registered and not yet released. Releasing an
    // unknown handle changes nothing.
    void UnregisterInterest(uint32_t handle) override { interests.erase(handle); }

    // --- Minigame.
    int32_t GetActiveMinigameType() const override { return minigameType; }
    void StartMinigame(int32_t type, DynamicObject*) override
    {
        minigameType = type;
        ++minigameStarts;
    }
    bool GetGetOnForMastery(const DynamicObject*, TrampolineGetOn* out) const override
    {
        // The same hop on is returned for every trampoline; clearing hasGetOn makes the query fail
        // with its output untouched.
        if (!hasGetOn)
            return false;
        *out = getOn;
        return true;
    }
    float GetLateralBounceStrength(const DynamicObject*) const override { return lateralStrength; }
    float GetLateralBounceNoise(const DynamicObject*) const override { return lateralNoise; }
    bool PickItemMove(const DynamicObject*, TrampolineMove* out) override
    {
        // The pointer doubles as the switch: null means there is no such move. Otherwise the same
        // move is copied out on each call until the test changes the pointer. The general and
        // mastery moves work alike.
        if (!itemMove)
            return false;
        *out = *itemMove;
        return true;
    }
    bool PickGeneralMove(const DynamicObject*, TrampolineMove* out) override
    {
        if (!generalMove)
            return false;
        *out = *generalMove;
        return true;
    }
    bool FindMasteryMove(const DynamicObject*, TrampolineMove* out) const override
    {
        if (!masteryMove)
            return false;
        *out = *masteryMove;
        return true;
    }

    // --- Trails.
    void* StartTrail(int32_t colour, float, int32_t tracker) override
    {
        // Each tracker gets the address of its own slot, so trails on different trackers have
        // different handles, while a restart on one tracker gets the same handle again. The
        // tracker must be 0 to 3. Starting a trail does not add to trailPoints.
        trailColours.push_back(colour);
        return &trailSlots[tracker];
    }
    void AddTrailPoint(void*, const QMP::Vector3&) override { ++trailPoints; }
    void StopTrail(void*) override { ++trailStops; }

    // --- Random.
    float RandomFloat() override { return Draw(); }
    float RandomFloatSigned() override { return Draw(); }
    float Draw()
    {
        // With 0.25 and 0.75 queued, the first two draws return those and each later one returns
        // 0, so a routine may draw more often than a test has planned for.
        if (draws.empty())
            return 0.0f;
        const float v = draws.front();
        draws.pop_front();
        return v;
    }

    struct Offset {
        QMP::Vector3 offset;
        float yaw;
        bool carried;
    };
    struct BedPush {
        float strength, period;
        QMP::Vector3 point;
    };

    std::map<int32_t, std::set<uint32_t>> flags;
    std::map<std::string, float> nodePositions;
    std::set<std::string> activeNodes;
    std::map<std::string, float> switchInputs;
    std::vector<std::pair<std::string, bool>> requests;
    std::map<std::string, float> parameters;
    QMP::Vector3 position{0.0f, 1.0f, 0.0f, 1.0f};
    QMP::Vector3 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    // Not owned: the vector it points to must live as long as root queries are made.
    const QMP::Vector3* root = nullptr;
    QMP::Vector3 forward{0.0f, 0.0f, 1.0f, 0.0f};
    QMP::Quat rotationStep{0.0f, 0.0f, 0.0f, 1.0f};
    float legLength = 0.5f;
    float uprightness = 1.0f;
    std::map<int32_t, QMP::Vector3> trackers;
    const DynamicObject* standingOn = nullptr;
    std::vector<Offset> offsets;
    std::vector<QMP::Vector3> placements;
    int32_t reacts = 0;
    std::vector<bool> filterCalls;
    int32_t balloons = 0;
    bool potion = false;
    QMP::Vector3 cameraFacing{0.0f, 0.0f, -1.0f, 0.0f};
    int32_t navigatorState = -1;
    bool arriveOnUpdate = false;
    std::vector<std::pair<QMP::Vector3, QMP::Vector3>> moves;
    std::vector<uint32_t> moveFlags;
    int32_t navigatorStops = 0;
    // Neither this list nor objects owns its records, and the order here is the index order the
    // routine sees.
    std::vector<FakeObject*> trampolines;
    std::vector<FakeObject*> objects;
    std::vector<std::pair<DynamicObject*, CollisionMode>> collisionModes;
    std::vector<BedPush> bedPushes;
    int32_t restCaptures = 0;
    std::vector<std::string> sounds;
    std::map<uint32_t, DynamicObject*> interests;
    uint32_t nextInterest = 0;
    int32_t minigameType = -1;
    int32_t minigameStarts = 0;
    bool hasGetOn = true;
    TrampolineGetOn getOn{2, 1.2f};
    float lateralStrength = 0.5f;
    float lateralNoise = 0.0f;
    const TrampolineMove* itemMove = nullptr;
    const TrampolineMove* masteryMove = nullptr;
    const TrampolineMove* generalMove = nullptr;
    std::vector<int32_t> trailColours;
    // Only the addresses are used, as trail handles; the values stay 0.
    int32_t trailSlots[4] = {};
    int32_t trailPoints = 0;
    int32_t trailStops = 0;
    std::deque<float> draws;
};

} // namespace trampolinetesting
