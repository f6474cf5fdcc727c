#pragma once

// VariationTracker: the timers that make the idle character vary what it
// does: when it may play an idle variation (a short idle clip chosen by
// weight), when it may start one of the nine variation routines the Idle
// routine cycles through, when it may react to a touch, and when a high five
// may be offered. One process-wide instance, made by the Initialise Game
// state and released by Deinitialise Game, stepped once per frame by the main
// game before the world, and saved beside the player's profile in its own
// file. Every operation acts on the instance and does nothing (answers false
// or 0) before Initialise. Main thread only.
//
// What it reads of the game it reaches through VariationTracker::Game, which
// the program implements (the character's flags, held balloons, the
// tutorial, the running routine, the flow manager); without it it sees an
// idle-less world: no flags, no balloons, no tutorial, and queueing a high
// five does nothing.

#include <cstdint>
#include <vector>

class FlowEvent;
struct TavJSONValue;

class VariationTracker {
public:
    static constexpr const char* kDataPath = "Media/AI/VariationData.json";
    static constexpr const char* kTimersFolder = "DOCUMENTS:AI";
    static constexpr const char* kTimersPath = "DOCUMENTS:AI/VariationTimers";
    // Saved times are kept within six hours.
    static constexpr float kMaxSavedTime = 21600.0f;
    static constexpr int32_t kNumSlots = 9;
    static constexpr int32_t kNumHighFiveRanges = 6;

    // What the tracker reads of the game above it, implemented by the
    // program. Left as they are: no flag, no balloon, no tutorial, no
    // routine, no high five queued.
    class Game {
    public:
        virtual ~Game() = default;
        // The flag (AnimationStateFlag) in one of the world's first
        // character's flag sets (AnimNetworkInstance::FlagSet).
        virtual bool HasFlag(uint32_t /*set*/, uint32_t /*flag*/) { return false; }
        // Balloons the world's first character holds.
        virtual int32_t AttachedBalloons() { return 0; }
        virtual bool IsTutorialRunning() { return false; }
        // The player character's running routine kind (-1: none).
        virtual int32_t CurrentRoutineKind() { return -1; }
        // Queues a new "hi5" flow event.
        virtual void QueueHighFive() {}
    };
    // The game (not owned; it outlives its use); null: the answers above.
    static void SetGame(Game* game);

    struct IdleVariation {
        char name[32] = {};
        int32_t animationIndex = 0;
        int32_t weight = 0;
    };
    // Accepts v when minimum <= v < maximum.
    struct HighFiveRange {
        int32_t slot;
        int32_t minimum;
        int32_t maximum;
    };

    // Makes the instance on the first call (zeroed, a random variation slot)
    // and reads the data file at `dataPath`; a missing file keeps the zeros
    // with one message, absent keys keep their fields.
    static VariationTracker* Initialise(const char* dataPath = kDataPath);
    static void Deinitialise();
    static VariationTracker* GetInstance() { return s_instance; }

    static void Update(float dt);
    static bool IsIdleVariationDue();
    static bool IsVariationRoutineDue();
    static bool IsVariationRoutinePending();
    // A weighted choice among the other variations (never the current one);
    // with no other weight to choose by, the current one stays.
    static void PickIdleVariation(int32_t animationIndex);
    // The same with the draw given (tests).
    static void PickIdleVariationWith(int32_t animationIndex, uint32_t random);
    static int32_t GetIdleVariationIndex();
    static int32_t GetIdleVariationSlot();
    static void AdvanceIdleVariationSlot();
    // The time since the last reaction has reached MinTimeBetweenReactions.
    static bool IsTouchReactionDue();
    static void ResetReactionTime();
    // True (and a "hi5" event queued) when the value lies in the slot's range.
    static bool QueueHighFiveInRange(int32_t slot, int32_t value);
    // 1 when the saved timers were read, 0 otherwise.
    static bool Load();
    // The save's result (1 when written).
    static int32_t Save();

    // The data file's and the saved timers' keys of a parsed document over
    // the instance's values (the file reads above go through these).
    void ReadData(const TavJSONValue* root);
    void ReadTimers(const TavJSONValue* root);

    // The "hi5" flow event's callbacks.
    static void OnHighFiveStart(FlowEvent* event, void* userData);
    static void OnHighFiveFinish(FlowEvent* event, void* userData);
    static bool IsHighFiveFinished(FlowEvent* event, void* userData);

    float idleTime = 0.0f;
    float routineIdleTime = 0.0f;
    float timeSinceLastReaction = 0.0f;
    float minTimeBetweenReactions = 0.0f;
    std::vector<IdleVariation> idleVariations;
    int32_t currentIdleVariation = 0;
    float timeSinceLastIdleVariation = 0.0f;
    float minTimeBetweenIdleVariations = 0.0f;
    float minIdleTimeBeforeIdleVariation = 0.0f;
    int32_t variationSlot = 0;
    float timeSinceLastVariationRoutine = 0.0f;
    float minTimeBetweenVariationRoutines = 0.0f;
    float minIdleTimeBeforeVariationRoutine = 0.0f;
    float highFiveTime = 0.0f;
    float minTimeBetweenHighFives = 0.0f;
    bool variationRoutinePending = false;
    HighFiveRange highFiveRanges[kNumHighFiveRanges] = {};

private:
    VariationTracker();

    static VariationTracker* s_instance;
};
