#pragma once

// AIDirector: decides what the player character does. It holds one object
// of each routine class (made by the installed maker), a stack of the
// routines asked for (the last entry is the top; Idle is always there and
// never leaves the bottom once pushed), the character's positioning for
// the running screen, and each frame picks, starts, stops and updates the
// running routine.
//
// Everything else asks through the request operations: each prepares its
// routine and moves it to the top of the stack (or refuses and answers
// null); the running routine is then asked to stop and the new one takes
// over in a later frame. A routine that ends gives way to the one below it,
// activated afresh in the same frame, but no routine is activated twice in
// one frame: such a switch waits for the next frame, so two routines that
// keep ending cannot hold a frame forever.
//
// One per player character; main thread only.

#include "AIRoutine.h"
#include "ObjectRoutineWorld.h"
#include "RoutineServices.h"

#include "Character/Tumbo/TumboMind.h"
#include "QMP/Vector3.h"

#include <cstdint>
#include <span>
#include <vector>

class AIDirector;
class CharacterNavigator;
class RoutineGame;
class Tumbo;
struct TavJSONValue;

// What the director senses of its character; the program's comes from the
// Tumbo (AIDirector::CreateForTumbo), tests give their own.
class AIDirectorSenses {
public:
    virtual ~AIDirectorSenses() = default;
    // The flag (AnimationStateFlag) is in the network's union flag set.
    virtual bool HasUnionFlag(uint32_t flag) const = 0;
    // A sampled event with that event value (any track) occurred this frame.
    virtual bool HasSampledEvent(int32_t value) const = 0;
    // The character controller's alternate collision filter.
    virtual void SetAlternateCollisionFilter(bool on) = 0;
};

// The positioning values for the smallest and the widest screen; every
// derived value lies between its pair by the running screen's aspect ratio.
struct TumboPositioning {
    enum Distance : int32_t {
        kOnBoardingZ = 0,
        kDefaultMinZ,
        kDefaultMaxZ,
        kTapScreenZ,
        kHighFiveZ,
        kPlacementDepth,
        kPlacementXOffset,
        kNumDistances
    };
    static const char* const kDistanceKeys[kNumDistances];

    float minDeviceX = 960.0f;
    float minDeviceY = 640.0f;
    float maxDeviceX = 1136.0f;
    float maxDeviceY = 640.0f;
    QMP::Vector3 entryMin{1.0f, 0.0f, 0.5f, 1.0f};
    QMP::Vector3 entryMax{1.0f, 0.0f, 0.5f, 1.0f};
    float distanceMin[kNumDistances] = {4.0f, 4.5f, 8.0f, 3.0f, 2.5f, 5.0f, 1.0f};
    float distanceMax[kNumDistances] = {3.6f, 4.0f, 7.0f, 2.6f, 2.2f, 4.5f, 1.4f};

    // Reads the file's keys over the built-in values; a missing file or key
    // keeps them (each is named once on the log). 1 when the file was read.
    int32_t Load(const char* path);
    // The keys of a parsed document's root object over the current values;
    // answers how many keys were taken.
    int32_t Read(const TavJSONValue* root, bool reportMissing);
    // The blend factor for a screen aspect ratio: 0 at the narrowest, 1 at
    // the widest, clamped; 0 when it is not a number.
    float BlendFactor(float aspect) const;
};

// The values in use, for the screen the game runs on.
struct TumboPlacement {
    QMP::Vector3 entryPosition{1.0f, 0.0f, 0.5f, 1.0f};
    float distance[TumboPositioning::kNumDistances] = {};
};

// Makes a director's routine objects; each registers itself with the
// director. The program's maker carries what its routines reach outside
// themselves.
class RoutineMaker {
public:
    virtual ~RoutineMaker() = default;
    virtual void CreateRoutines(AIDirector& director) = 0;
};

class AIDirector final : public TumboMind {
public:
    static constexpr int32_t kNumRoutines = 32;
    static constexpr int32_t kStackCapacity = 34;
    static constexpr const char* kPositioningPath = "Media/GlobalData/TumboPositioning.json";
    // The character message sent to the active minigame when a routine ends.
    static constexpr const char* kRoutineDeactivatedMessage = "GAME_EVENT_ROUTINE_DEACTIVATED";

    // What the director asks of the game above it, implemented by the
    // program. Left as they are: no tickle under way, no minigame hears.
    class Game {
    public:
        virtual ~Game() = default;
        // The number of tickle interactions under way.
        virtual int32_t TickleInteractionCount() { return 0; }
        // A character message for the active minigame (nothing without one).
        virtual void TellMinigame(int32_t /*message*/, const int32_t* /*values*/, int32_t /*count*/) {}
    };
    // What the director reaches through the program (handed by the mind
    // factory before Initialise; each may be null).
    struct Hooks {
        // Makes the routine objects (kept by reference).
        RoutineMaker* routineMaker = nullptr;
        // Not owned; it outlives the director.
        Game* game = nullptr;
    };
    // Before Initialise, which asks the routine maker for the routines.
    void SetHooks(const Hooks& hooks) { m_hooks = hooks; }
    const Hooks& GetHooks() const { return m_hooks; }

    // The positioning file is read here, through `positioningPath` (null:
    // the built-in values), for the screen of `aspect` (width / height; the
    // device's screen when not given).
    AIDirector(Tumbo* character, AIDirectorSenses& senses, const char* positioningPath = kPositioningPath,
               float aspect = -1.0f);
    ~AIDirector() override;
    AIDirector(const AIDirector&) = delete;
    AIDirector& operator=(const AIDirector&) = delete;

    // The character's director; null when its mind is none or another.
    static AIDirector* Of(const Tumbo* character);
    // The director deletes its senses when it goes (they were made for it
    // alone).
    void OwnSenses() { m_ownsSenses = true; }

    // Makes the routines (the installed factory), sizes the stack and
    // resets: Idle alone on the stack, nothing running.
    void Initialise();
    // Stops the running routine, then leaves Idle alone on the stack.
    void Reset() override;
    // Deletes the routines.
    void Shutdown();

    // The frame: collision-filter events, selection, routine updates.
    void Update(float dt) override;
    void SelectRoutine();
    void UpdateRoutines(float dt);

    int32_t GetCurrentRoutineKind() const override { return m_currentKind; }
    void RequestStopCurrentRoutine() override;
    // The Trampoline routine's collision step.
    void UpdateSupport() override;
    int32_t GetPreviousRoutineKind() const { return m_previousKind; }
    AIRoutine* GetCurrentRoutine() const { return m_current; }
    AIRoutine* GetPreviousRoutine() const { return m_previous; }

    AIRoutine* GetRoutine(int32_t kind) const;
    bool IsRoutineStacked(int32_t kind) const;
    bool IsRoutineTargetAt(const QMP::Vector3& position) const;
    bool CurrentRoutineHandlesGesture(int32_t gesture) const;
    void NotifyObjectRemoved(DynamicObject* object);
    void NotifyActiveMinigame(int32_t message, const int32_t* values, int32_t count);
    void RegisterRoutine(AIRoutine* routine);
    // The character's navigator, owned by whoever made the character's
    // movement (null without one); every change of routine stops its move.
    void SetNavigator(CharacterNavigator* navigator) { m_navigator = navigator; }
    CharacterNavigator* GetNavigator() const { return m_navigator; }
    // What the routines reach outside themselves, handed by whoever made the
    // director (not owned; it outlives the director or is handed again).
    // Null: the harmless ones, which a new director starts with.
    void SetServices(RoutineServices* services) { m_services = services ? services : &m_harmlessServices; }
    RoutineServices& GetServices() const { return *m_services; }
    // What the routines that use the world's objects reach beyond the
    // services, handed likewise. Null: the harmless one, as a new director's.
    void SetObjectWorld(ObjectRoutineWorld* world) { m_objectWorld = world ? world : &m_harmlessObjectWorld; }
    ObjectRoutineWorld& GetObjectWorld() const { return *m_objectWorld; }
    // What the Idle and Recovery routines ask of the game above them (not
    // owned; it outlives the director or is handed again). Null: none.
    void SetGame(RoutineGame* game) { m_game = game; }
    RoutineGame* GetGame() const { return m_game; }
    void UnregisterRoutine(AIRoutine* routine);
    std::span<AIRoutine* const> GetRegisteredRoutines() const { return m_routines; }

    // The stack, bottom first.
    std::span<AIRoutine* const> GetStack() const { return {m_stack, static_cast<size_t>(m_stackCount)}; }
    void PushRoutine(int32_t kind);
    void RemoveFromStack(AIRoutine* routine);
    // True when the routine ran, had started and was asked to stop. A kind
    // that is not on the stack leaves the stack as it is (false).
    bool CancelRoutine(int32_t kind, bool immediate);

    // --- Requests: the routine, or null when refused.
    AIRoutine* RequestRecovery(float a, float b, float c);
    AIRoutine* RequestBeingTickled();
    AIRoutine* RequestInterestingObject(DynamicObject* object);
    AIRoutine* RequestPanic(const QMP::Vector3& position, const QMP::Vector3& direction, int32_t mode);
    AIRoutine* RequestSleep(const QMP::Vector3& direction);
    AIRoutine* RequestTrampoline(DynamicObject* trampoline);
    AIRoutine* RequestMeditate(const QMP::Vector3& position, const QMP::Vector3& direction);
    AIRoutine* RequestSneeze();
    AIRoutine* RequestOpenFloorTraining();
    AIRoutine* RequestPunchBag(DynamicObject* bag);
    AIRoutine* RequestHitDynamicObject(DynamicObject* const* candidates, int32_t count);
    AIRoutine* RequestDeflect();
    AIRoutine* RequestDummy(DynamicObject* dummy);
    AIRoutine* RequestHighFive();
    AIRoutine* RequestTapScreen();
    AIRoutine* RequestPressups(const QMP::Vector3& position, const QMP::Vector3& direction);
    AIRoutine* RequestInvestigate();
    AIRoutine* RequestScrubFloor(const QMP::Vector3& position, const QMP::Vector3& direction);
    AIRoutine* RequestCustomize(const QMP::Vector3& position);
    AIRoutine* RequestObjectInteract(DynamicObject* object);
    AIRoutine* RequestCelebrate(const QMP::Vector3& position, const QMP::Vector3& direction);
    AIRoutine* RequestOnHighPlace();
    AIRoutine* RequestYoga();
    AIRoutine* RequestBackflip(const QMP::Vector3& position, const QMP::Vector3& direction);
    AIRoutine* RequestSkating();
    AIRoutine* RequestCustomBehaviour();
    AIRoutine* RequestMoveTo(const QMP::Vector3& position, const QMP::Vector3& facing, bool run, float unused,
                             float duration);

    Tumbo* GetCharacter() const { return m_character; }
    AIDirectorSenses& GetSenses() const { return m_senses; }
    const TumboPositioning& GetPositioningData() const { return m_positioning; }
    const TumboPlacement& GetPlacement() const { return m_placement; }
    // Recomputes the values in use for a screen aspect ratio.
    void ApplyAspectRatio(float aspect);

private:
    AIRoutine* Push(int32_t kind, const RoutineRequest& request);
    AIRoutine* PushAt(int32_t kind, const QMP::Vector3& position, const QMP::Vector3& direction);
    void MoveToTop(AIRoutine* routine);
    int32_t StackIndex(const AIRoutine* routine) const;
    void EndOfRun();
    void StopNavigator();
    void EndRoutine(AIRoutine* routine);
    // Activates the routine as the current one; false (nothing changes) when
    // it was activated already this frame.
    bool Start(AIRoutine* routine);

    Tumbo* m_character = nullptr;
    AIDirectorSenses& m_senses;
    int32_t m_previousKind = -1;
    int32_t m_currentKind = -1;
    AIRoutine* m_previous = nullptr;
    AIRoutine* m_current = nullptr;
    CharacterNavigator* m_navigator = nullptr;
    RoutineServices m_harmlessServices;
    RoutineServices* m_services = &m_harmlessServices;
    ObjectRoutineWorld m_harmlessObjectWorld;
    ObjectRoutineWorld* m_objectWorld = &m_harmlessObjectWorld;
    RoutineGame* m_game = nullptr;
    Hooks m_hooks;
    AIRoutine* m_stack[kStackCapacity] = {};
    int32_t m_stackCount = 0;
    std::vector<AIRoutine*> m_routines;
    TumboPositioning m_positioning;
    TumboPlacement m_placement;
    // Kinds activated in the running frame (bit = kind).
    uint64_t m_activatedThisFrame = 0;
    bool m_deferredLogged = false;
    bool m_ownsSenses = false;
};
