#pragma once

// Steps the routine classes share: walking to a spot through the
// navigator, the arrival test, the main network's flag tests and posting a
// game event with one integer. Each works on the services it is handed (a
// routine's own are its director's; the routine base offers the steps on
// them).

#include "RoutineServices.h"

#include <cstdint>

namespace RoutineSteps {

// Animation-state flags of the main network the routines test.
namespace Flag {
inline constexpr uint32_t kJogging = 2;
inline constexpr uint32_t kIdle = 11;
inline constexpr uint32_t kIdleIdle = 12;
inline constexpr uint32_t kTiredIdle = 15;
inline constexpr uint32_t kSleepingIdle = 21;
inline constexpr uint32_t kPressup = 22;
inline constexpr uint32_t kTappingScreen = 23;
inline constexpr uint32_t kSneeze = 24;
inline constexpr uint32_t kHighFive = 28;
inline constexpr uint32_t kHighFiveGetAttention = 29;
inline constexpr uint32_t kHighFivePoseIdleLeft = 30;
inline constexpr uint32_t kHighFivePoseIdleRight = 31;
inline constexpr uint32_t kInvestigating = 32;
inline constexpr uint32_t kEmotionReaction = 33;
inline constexpr uint32_t kMeditateIdle = 57;
inline constexpr uint32_t kScrubFloor = 59;
inline constexpr uint32_t kOpenFloorTrainingOn = 60;
inline constexpr uint32_t kOpenFloorTrainingIdle = 61;
inline constexpr uint32_t kYoga = 62;
inline constexpr uint32_t kTickle = 74;
inline constexpr uint32_t kTickleFallen = 75;
inline constexpr uint32_t kTickleGetUp = 76;
inline constexpr uint32_t kBackflip = 124;
inline constexpr uint32_t kCustomBehaviour = 132;
} // namespace Flag

// Game events the routines post.
inline constexpr int32_t kEventHighFiveGiven = 22;
inline constexpr int32_t kEventStarted = 106;
inline constexpr int32_t kEventSucceeded = 107;
inline constexpr int32_t kEventFailed = 108;

// Navigator move flags.
inline constexpr uint32_t kMoveFixedWalk = 0x2;
// A walk that ends exactly at the spot.
inline constexpr uint32_t kMoveWalkToSpot = 0x42;

// The interest that keeps the character looking at nothing in particular.
inline constexpr int32_t kInterestNone = 0;
inline constexpr int32_t kInterestDynamicObject = 3;

inline bool InMain(const RoutineServices& services, uint32_t flag)
{
    return services.HasFlag(RoutineServices::kMain, flag);
}
inline bool InUnion(const RoutineServices& services, uint32_t flag)
{
    return services.HasFlag(RoutineServices::kUnion, flag);
}
inline void Send(RoutineServices& services, const char* request)
{
    services.SendRequest(request);
}

// How long a routine asks the network for its animation before it gives
// up: a network that never takes the request up would otherwise keep the
// character in the routine for good (nothing could take over from it).
inline constexpr float kStartPatience = 5.0f;

class StartWait {
public:
    void Reset() { m_time = 0.0f; }
    // Counts the frame; true (with one message) once the patience is spent.
    bool Expired(float dt, int32_t routineKind);

private:
    float m_time = 0.0f;
};

// The walks a routine sent toward one spot that the navigator ended short of
// it (it made no headway, or settled where the spot is still out of the
// routine's reach). A walk that ends so may be walked again from where the
// character then stands, but a second one toward the same spot will not get
// nearer than the first: the routine gives the spot up then, and the Tumbo is
// seen to stop trying rather than shuffle at it for good. A walk that is
// still making headway never ends, so it is never counted.
class ShortWalks {
public:
    // Walks ended short toward one spot that make the routine give it up.
    static constexpr int32_t kGiveUpAfter = 2;
    // A spot this near the last one counted (metres, horizontal; the
    // navigator's settling reach) is the same one: a spot moved further (the
    // object dragged on) is a new way to go, counted afresh.
    static constexpr float kSameSpot = 0.3f;

    void Reset() { m_count = 0; }
    // Counts one walk toward `spot` that ended short of it with the
    // character at `at`; true (with one message naming the routine) once
    // kGiveUpAfter of them went toward the same spot.
    bool GiveUp(const QMP::Vector3& spot, const QMP::Vector3& at, int32_t routineKind);
    int32_t GetCount() const { return m_count; }

private:
    int32_t m_count = 0;
    QMP::Vector3 m_spot{0.0f, 0.0f, 0.0f, 1.0f};
};

// The character stands within 0.1 m of the spot, facing within 10 degrees
// of the facing.
bool IsAt(const RoutineServices& services, const QMP::Vector3& spot, const QMP::Vector3& facing);
enum class WalkResult { kWalking, kArrived, kFailed };
// One frame of a walk: an idle navigator is sent to the spot, a busy one is
// stepped. Arrived when the move is over with the character at the spot, or
// settled at the reachable point nearest it; failed (the navigator stopped,
// with one message) when the move is over anywhere else: no path, or no
// headway. A routine ends or goes on without the spot then; it never waits.
WalkResult Walk(RoutineServices& services, const QMP::Vector3& spot, const QMP::Vector3& facing, uint32_t flags,
                float dt, int32_t routineKind);
// What a move the navigator reports over (state 2) came to, for routines
// that step the navigator themselves: arrived or failed as for Walk (a
// failed move is not stopped here).
WalkResult MoveOutcome(const RoutineServices& services, const QMP::Vector3& spot, const QMP::Vector3& facing);
// The interest a routine holds while it runs (forced, 0 to 1000).
uint32_t RegisterLookInterest(RoutineServices& services, int32_t type, DynamicObject* object = nullptr);
// Unregisters a held interest and clears the handle.
void ReleaseInterest(RoutineServices& services, uint32_t& handle);
// Game event `id` with one integer.
void Post(int32_t id, int32_t value);
// A level whose name is `name` is the current one.
bool IsLevel(const RoutineServices& services, const char* name);

// The steps above on an owner's own services (its `Services()`: a
// routine's are its director's, a sub-state's its routine's), for the
// owner's code to call without naming them.
template <typename Owner>
class On {
protected:
    bool InMain(uint32_t flag) const { return RoutineSteps::InMain(OwnerServices(), flag); }
    bool InUnion(uint32_t flag) const { return RoutineSteps::InUnion(OwnerServices(), flag); }
    void Send(const char* request) const { RoutineSteps::Send(OwnerServices(), request); }
    bool IsAt(const QMP::Vector3& spot, const QMP::Vector3& facing) const
    {
        return RoutineSteps::IsAt(OwnerServices(), spot, facing);
    }
    WalkResult Walk(const QMP::Vector3& spot, const QMP::Vector3& facing, uint32_t flags, float dt,
                    int32_t routineKind) const
    {
        return RoutineSteps::Walk(OwnerServices(), spot, facing, flags, dt, routineKind);
    }
    WalkResult MoveOutcome(const QMP::Vector3& spot, const QMP::Vector3& facing) const
    {
        return RoutineSteps::MoveOutcome(OwnerServices(), spot, facing);
    }
    uint32_t RegisterLookInterest(int32_t type, DynamicObject* object = nullptr) const
    {
        return RoutineSteps::RegisterLookInterest(OwnerServices(), type, object);
    }
    void ReleaseInterest(uint32_t& handle) const { RoutineSteps::ReleaseInterest(OwnerServices(), handle); }
    bool IsLevel(const char* name) const { return RoutineSteps::IsLevel(OwnerServices(), name); }

private:
    RoutineServices& OwnerServices() const { return static_cast<const Owner&>(*this).Services(); }
};

} // namespace RoutineSteps
