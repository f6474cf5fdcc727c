/*
 * Runs routines against scripted services and records what they do. A test sets fields of `world`,
 * drives a routine through Start and RunUntilDone, then reads the recorded requests, calls and
 * moves. Some commands feed back into later answers: GoTo and UpdateNavigator change the navigator
 * state and the position, SetParameter is read back by name, and the sleep timer keeps its state.
 * Game events take a separate path, through OnEvent into one list shared by the whole test
 * program, which is why the fixture empties it.
 */
#pragma once

// A scripted world for the routine tests: flag sets the test fills, a
// navigator that arrives when told, recorded requests, parameters, events
// and calls, and random draws taken from a queue.

#include "AIDirector.h"
#include "GameEvents.h"
#include "RoutineFactory.h"
#include "RoutineServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace routine_test {

struct PostedEvent {
    int32_t id;
    int32_t value; // -1 without an integer value
    bool operator==(const PostedEvent&) const = default;
};

// A local static of an inline function is one object across all source files. It outlives each
// fixture, so events stay in it until someone clears them.
inline std::vector<PostedEvent>& Events()
{
    static std::vector<PostedEvent> events;
    return events;
}

inline void OnEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    // Only the first value is looked at. An event with {int 7, string} is stored as 7; one with no
    // values, or whose first is not a GameEventInt, is stored as -1, the same as a posted integer
    // -1.
    const auto* integer = count > 0 ? dynamic_cast<const GameEventInt*>(values[0]) : nullptr;
    Events().push_back({id, integer ? integer->value : -1});
}

inline const GameEvents::Listener kEventListeners[] = {{OnEvent, nullptr, false}};

class FakeServices : public RoutineServices {
public:
    using Set = RoutineServices::FlagSet;

    // --- Flags: the union set is the main set plus whatever `unionOnly` adds.
    bool HasFlag(FlagSet set, uint32_t flag) const override
    {
        // A flag in main, source or destination shows in the union by itself; unionOnly is for a
        // flag the union has while the three other sets answer false.
        if (set == kUnion)
            return main.count(flag) || unionOnly.count(flag) || source.count(flag) || destination.count(flag);
        if (set == kMain)
            return main.count(flag) != 0;
        if (set == kSource)
            return source.count(flag) != 0;
        return destination.count(flag) != 0;
    }
    // True only when both arguments equal the one sampledEvent, so a query with two different ids
    // fails.
    bool HasSampledEvent(int32_t a, int32_t b) const override { return a == sampledEvent && b == sampledEvent; }
    void SendRequest(const char* name) override { requests.emplace_back(name); }
    void SetParameter(const char* name, float value) override { parameters[name] = value; }
    float GetParameter(const char* name) const override
    {
        const auto found = parameters.find(name);
        return found == parameters.end() ? 0.0f : found->second;
    }
    void SetStateMachineState(const char* machine, const char* state) override
    {
        calls.push_back(std::string("state ") + machine + " " + state);
    }
    QMP::Vector3 GetPosition() const override { return position; }
    QMP::Vector3 GetForward() const override { return forward; }
    // Indexes the two-element array directly: hand must be 0 or 1.
    QMP::Vector3 GetHandPosition(int32_t hand) const override { return hands[hand]; }
    float GetCachedSampleZTravel(int32_t sample) const override { return sampleTravel.count(sample) ? sampleTravel.at(sample) : 0.0f; }
    void PlayAudioEvent(const char* name) override { calls.push_back(std::string("audio ") + name); }
    void SuppressDrive(uint32_t bit) override { suppressed.push_back(bit); }

    // --- Navigator: GoTo starts a move; an update with `arrive` set ends it
    // at the destination, facing as asked.
    int32_t GetNavigatorState() const override { return navState; }
    void GoTo(const QMP::Vector3& destination, const QMP::Vector3& facing, uint32_t flags) override
    {
        // The navigator states used here are -1 for no move, 0 for under way and 2 for ended. A
        // second GoTo during a move replaces its destination, as the arrival reads the last entry,
        // but both stay recorded.
        navState = 0;
        goTos.push_back({destination, facing});
        goToFlags.push_back(flags);
    }
    void UpdateNavigator(float) override
    {
        // The time step is ignored, so a move ends on the first update after GoTo, whatever its
        // length. endShort is tested before arrive and wins when both are set; with neither, the
        // move stays under way until StopNavigator.
        ++navUpdates;
        if (navState == 0 && endShort) {
            // Over where the character stands.
            navState = 2;
            return;
        }
        if (navState == 0 && arrive) {
            navState = 2;
            // Jumps to the spot asked for, even when hasReachableEnd makes GetNavigatorDestination
            // name another. The entry exists because GoTo sets state 0 and adds it together; a
            // test that writes navState = 0 itself must add one too.
            position = goTos.back().first;
            forward = goTos.back().second;
            // The facing becomes a direction, so a w of 1 from a caller that passed a point must
            // not remain in it.
            forward.w = 0.0f;
        }
    }
    void StopNavigator() override
    {
        navState = -1;
        ++navStops;
    }
    // Ending a move is not enough: settled is false by default and nothing here sets it, so a test
    // that wants an arrival reported sets it itself.
    bool HasNavigatorArrived() const override { return navState == 2 && settled; }
    bool IsRootMotionRunning() const override { return rootMotionRunning; }
    // The move's reachable end: where it was asked to go, or `reachableEnd`
    // when set (the spot asked for lies where the navigation does not reach).
    bool GetNavigatorDestination(QMP::Vector3* out) const override
    {
        // After StopNavigator there is no destination, although goTos still holds the old moves;
        // out is then left unwritten.
        if (navState == -1 || goTos.empty())
            return false;
        *out = hasReachableEnd ? reachableEnd : goTos.back().first;
        return true;
    }

    uint32_t RegisterInterest(int32_t type, bool forced, float low, float high, DynamicObject* object) override
    {
        interests.push_back({type, object});
        EXPECT_TRUE(forced);
        EXPECT_EQ(low, 0.0f);
        EXPECT_EQ(high, 1000.0f);
        // Handles count up from 1 and are not reused, so a stale handle cannot match a later
        // interest. Whatever remains in live was registered and not yet released.
        live.insert(++lastInterest);
        return lastInterest;
    }
    // Erasing must remove exactly one entry, so releasing a handle twice, or one never given out,
    // fails the test.
    void UnregisterInterest(uint32_t handle) override { EXPECT_EQ(live.erase(handle), 1u); }

    const char* GetLevelName() const override { return level.c_str(); }
    float GetFourthWallDepth() const override { return fourthWall; }
    int32_t CountAttachedBalloons() const override { return balloons; }
    void DetachAllBalloons() override { calls.emplace_back("detach balloons"); }
    void ReleaseAllBalloons() override { calls.emplace_back("release balloons"); }
    void DropHeldItem(int32_t slot, float) override { calls.push_back("drop " + std::to_string(slot)); }
    QMP::Vector3 GetObjectPosition(const DynamicObject* object) const override
    {
        const auto found = objectPositions.find(object);
        return found == objectPositions.end() ? QMP::Vector3(0, 0, 0, 1) : found->second;
    }
    void RequestBallGunFire(DynamicObject*) override { calls.emplace_back("ball gun fire"); }
    void StartBallGunFiring(DynamicObject*) override { calls.emplace_back("ball gun start firing"); }
    DynamicObject* FindInvestigableAnimal(Animal animal) const override { return animals[animal]; }
    bool AcceptInvestigation(Animal animal) override
    {
        calls.push_back("accept " + std::to_string(animal));
        return animalAccepts;
    }
    void EndInvestigation(Animal animal) override { calls.push_back("end " + std::to_string(animal)); }

    bool GetCameraFacingPosition(float depth, QMP::Vector3& out) const override
    {
        // Recorded before the check for a spot, so refused queries are kept as well. The list is
        // mutable because the query is const.
        cameraDepths.push_back(depth);
        if (!cameraSpot)
            return false;
        out = *cameraSpot;
        return true;
    }
    QMP::Vector3 GetCameraPosition() const override { return camera; }
    bool GestureHitsHead(int32_t) const override { return headHit; }
    int32_t CountTouchInteractions() const override { return touches; }
    void EnableInteractions() override { calls.emplace_back("enable interactions"); }
    void ShowPulse(const QMP::Vector3& low, const QMP::Vector3&) override
    {
        pulses.push_back(low);
    }
    void AwardAchievement(const QMP::Vector3& at, bool, int32_t) override { awards.push_back(at); }

    bool GetPlayerLevel(int32_t& out) const override
    {
        // A negative playerLevel, the default, stands for no known level: the call fails and out
        // keeps its value.
        if (playerLevel < 0)
            return false;
        out = playerLevel;
        return true;
    }
    bool QuestAsksForRoutine(int32_t kind) const override { return questRoutine == kind; }
    void StopActiveMinigame() override { calls.emplace_back("stop minigame"); }
    bool HasSleepTimer() const override { return sleepTimer; }
    float GetSleepTimerRemaining() const override { return sleepRemaining; }
    void StartSleepTimer(int32_t seconds) override
    {
        sleepTimer = true;
        // Nothing counts this down; a test lets time pass by lowering sleepRemaining. Destroying
        // the timer leaves the last value readable.
        sleepRemaining = static_cast<float>(seconds);
        calls.push_back("start sleep timer " + std::to_string(seconds));
    }
    void DestroySleepTimer() override
    {
        sleepTimer = false;
        calls.emplace_back("destroy sleep timer");
    }
    void ProcessSleepRewards() override { calls.emplace_back("sleep rewards"); }
    bool IsStorySharingAllowed() const override { return sharing; }
    void PublishStory(int32_t story) override { calls.push_back("story " + std::to_string(story)); }

    float RandomFloat() override { return Draw(); }
    uint32_t RandomNext() override { return static_cast<uint32_t>(Draw()); }
    uint32_t RandomUInt8() override { return static_cast<uint32_t>(Draw()); }
    float Draw()
    {
        // The three random calls share one queue, so draws must be filled in the order the routine
        // asks, whichever type it asks for. With {0.25, 3}, RandomFloat gives 0.25, then
        // RandomNext 3. An empty queue gives 0.5, which the integer calls truncate to 0.
        if (draws.empty())
            return 0.5f;
        const float value = draws.front();
        draws.pop_front();
        return value;
    }

    int32_t Count(const char* request) const
    {
        return static_cast<int32_t>(std::count(requests.begin(), requests.end(), request));
    }
    // Matches the whole recorded text, arguments included: "drop 1" is found, "drop" is not.
    bool Called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    std::set<uint32_t> main, unionOnly, source, destination;
    int32_t sampledEvent = -1;
    std::vector<std::string> requests;
    std::map<std::string, float> parameters;
    std::vector<std::string> calls;
    QMP::Vector3 position{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Vector3 forward{0.0f, 0.0f, 1.0f, 0.0f};
    QMP::Vector3 hands[2] = {QMP::Vector3(-0.3f, 1.0f, 0.0f, 1.0f), QMP::Vector3(0.3f, 1.0f, 0.0f, 1.0f)};
    std::map<int32_t, float> sampleTravel;
    std::vector<uint32_t> suppressed;
    int32_t navState = -1;
    bool arrive = true;
    // The move ends where the character stands, settled there (near enough)
    // or not.
    bool endShort = false;
    bool settled = false;
    bool hasReachableEnd = false;
    QMP::Vector3 reachableEnd{0.0f, 0.0f, 0.0f, 1.0f};
    // The rest of a step still slid under the character.
    bool rootMotionRunning = false;
    int32_t navUpdates = 0;
    int32_t navStops = 0;
    std::vector<std::pair<QMP::Vector3, QMP::Vector3>> goTos;
    std::vector<uint32_t> goToFlags;
    std::vector<std::pair<int32_t, DynamicObject*>> interests;
    std::set<uint32_t> live;
    uint32_t lastInterest = 0;
    std::string level = "Temple";
    float fourthWall = 1.0e30f;
    int32_t balloons = 0;
    std::map<const DynamicObject*, QMP::Vector3> objectPositions;
    DynamicObject* animals[2] = {nullptr, nullptr};
    bool animalAccepts = true;
    // Points at a vector the test owns, which must live as long as routines may query it; null
    // means the camera offers no spot.
    const QMP::Vector3* cameraSpot = nullptr;
    mutable std::vector<float> cameraDepths;
    QMP::Vector3 camera{0.0f, 2.0f, 10.0f, 1.0f};
    bool headHit = false;
    int32_t touches = 0;
    std::vector<QMP::Vector3> pulses;
    std::vector<QMP::Vector3> awards;
    int32_t playerLevel = -1;
    int32_t questRoutine = -1;
    bool sleepTimer = false;
    float sleepRemaining = 0.0f;
    bool sharing = false;
    std::deque<float> draws;
};

class NoSenses final : public AIDirectorSenses {
public:
    bool HasUnionFlag(uint32_t) const override { return false; }
    bool HasSampledEvent(int32_t) const override { return false; }
    void SetAlternateCollisionFilter(bool) override {}
};

// The real routines on a director without a character, handed the fake world
// as their services, with the game events recorded.
class RoutineWorld : public ::testing::Test {
protected:
    RoutineWorld()
    {
        // The list still holds what the previous test posted, so it is emptied before the
        // listeners go in.
        Events().clear();
        GameEvents::SetListeners(kEventListeners);
        director.SetServices(&world);
        AIDirector::Hooks hooks;
        hooks.routineMaker = &routines;
        director.SetHooks(hooks);
        director.Initialise();
    }
    ~RoutineWorld() override
    {
        // The listeners stay in place during the shutdown, so events posted by it still reach the
        // list; they are removed afterwards so that later tests do not record through them.
        director.Shutdown();
        GameEvents::SetListeners({});
    }
    // T must match the class of the routine held under that kind: a failed cast gives null, which
    // is dereferenced here.
    template <typename T> T& Get(int32_t kind) { return *dynamic_cast<T*>(director.GetRoutine(kind)); }
    // Activates a routine by hand (the director is not running it).
    template <typename T> T& Start(int32_t kind)
    {
        T& routine = Get<T>(kind);
        routine.Activate();
        // Drops the events of the activation, so Posted and CountPosted see only what follows. The
        // requests and calls in world are kept, including those made while activating.
        Events().clear();
        return routine;
    }
    // Updates until done or `frames` have passed; the frames used.
    int32_t RunUntilDone(AIRoutine& routine, int32_t frames, float dt = 0.1f)
    {
        // Updates before it checks, so a routine already done still gets one update. Done on the
        // third update returns 3. Finishing on the last frame and running out both return frames,
        // so a test tells them apart with IsDone.
        for (int32_t i = 0; i < frames; ++i) {
            routine.CallUpdate(dt);
            if (routine.IsDone())
                return i + 1;
        }
        return frames;
    }
    bool Posted(int32_t id, int32_t value) const
    {
        return std::find(Events().begin(), Events().end(), PostedEvent{id, value}) != Events().end();
    }
    int32_t CountPosted(int32_t id, int32_t value) const
    {
        return static_cast<int32_t>(std::count(Events().begin(), Events().end(), PostedEvent{id, value}));
    }

    // Declared before the director, which keeps its address: members are destroyed in reverse
    // order, so the services outlive it.
    FakeServices world;
    NoSenses senses;
    // The routine maker, with the worlds a test hands its routines; made
    // before the director, which its routines outlive no longer than it.
    RoutineFactory routines;
    AIDirector director{nullptr, senses, nullptr, 1.5f};
};

} // namespace routine_test
