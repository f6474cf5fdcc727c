#pragma once

// Moves the character to a destination and leaves it facing a requested
// direction. A routine starts a move once (GoTo, in state -1), may move the
// destination while it runs (SetDestination), calls Update once per frame
// and reads GetState until the move is over (2), then ends it with Stop
// (back to -1). The navigator plans the path (on the world's path finder,
// or as a direct line), hands it to one of three movement controllers,
// registers a Destination interest so the character looks where it is
// going, and shows a ring marker at the destination.
//
// The AI director owns exactly one, for the Tumbo: it constructs it with
// the character, calls InitialiseControllers when it initialises (after the
// world's height map exists) and ReleaseControllers when it shuts down,
// and destroys it with itself. The character's per-frame update calls
// UpdateController. Main thread only; nothing allocates after
// InitialiseControllers.
//
// Every move ends. The authored stop and step do not always bring the body
// within 0.1 m and 10 degrees of the spot (the body follows the rig only in
// part, the courtyard's objects push it), so a move whose character has
// made no headway for kStallTime (time spent coming back nearer, after a
// start that set off the other way, is not counted), or has used its tries
// and stands within kSettleDistance and kSettleDegrees, is over too:
// HasArrived tells a settled move (true) from one that gave up or found no
// path (false).

#include "NavPath.h"
#include "NavResourceContainer.h"

#include "AI/NavPathQueryResult.h"
#include "QMP/Vector3.h"

#include <cstdint>

class NavCharacter;
class NavController;
class NavHeightMap;
class Pathfinder;

// The ring that marks the destination (the game's minigame zone).
class NavMarker {
public:
    virtual void Activate(const QMP::Vector3& centre, float radius, float period, int32_t fixed, int32_t snap) = 0;
    virtual void Deactivate() = 0;
    virtual bool IsActive() const = 0;
    virtual QMP::Vector3 GetCentre() const = 0;
    virtual void SetCentre(const QMP::Vector3& centre) = 0;

protected:
    ~NavMarker() = default;
};

// Where the Destination interest goes (the character's interest director).
class NavInterests {
public:
    // A Destination interest (not forced, value 0, priority 1000) at the
    // position; its handle, never 0.
    virtual uint32_t RegisterDestination(const QMP::Vector3& position) = 0;
    virtual void Unregister(uint32_t handle) = 0;

protected:
    ~NavInterests() = default;
};

class CharacterNavigator {
public:
    // Move flags.
    static constexpr uint32_t kRun = 0x1;
    static constexpr uint32_t kFixedWalk = 0x2;
    static constexpr uint32_t kHide = 0x4;
    static constexpr uint32_t kFightingStance = 0x8;
    static constexpr uint32_t kShuffleVariant = 0x10;
    static constexpr uint32_t kShortOffMeshMove = 0x20;
    static constexpr uint32_t kEndAtDestination = 0x40;
    static constexpr uint32_t kDirect = 0x80;
    static constexpr uint32_t kShowMarker = 0x100;

    enum State : int32_t { kIdle = -1, kMoving = 0, kMoveOver = 2 };

    // A move that comes no nearer its spot, nor turns nearer its facing, for
    // this long (seconds) is over.
    static constexpr float kStallTime = 5.0f;
    // How near counts as there once the steps are used (metres, degrees).
    static constexpr float kSettleDistance = 0.3f;
    static constexpr float kSettleDegrees = 25.0f;
    // Walks and steps a move may take to set its last few centimetres right
    // before it settles.
    static constexpr int32_t kMaxTries = 2;

    explicit CharacterNavigator(NavCharacter* owner);
    virtual ~CharacterNavigator();
    CharacterNavigator(const CharacterNavigator&) = delete;
    CharacterNavigator& operator=(const CharacterNavigator&) = delete;

    // The marker and interest sinks (optional; without them nothing is
    // shown and nobody looks). Not owned.
    void SetMarker(NavMarker* marker) { m_marker = marker; }
    void SetInterests(NavInterests* interests) { m_interests = interests; }
    // The path finder to plan on; null (the default) means the world's
    // current one.
    void SetPathfinder(Pathfinder* pathfinder) { m_pathfinder = pathfinder; }

    void InitialiseControllers(const NavHeightMap* heightMap);
    void ReleaseControllers();

    // `mode`, `a` and `b` are kept for the callers' sake and change nothing.
    void GoTo(const QMP::Vector3& destination, const QMP::Vector3& facing, uint32_t flags, uint32_t mode = 0,
              float a = 0.8f, float b = 10.0f);
    void SetDestination(const QMP::Vector3& destination, const QMP::Vector3& facing);
    void Update(float dt);
    // Ends the move from any state; returns the new state, -1.
    int32_t Stop();
    void UpdateController();
    void UpdateMarker(const QMP::Vector3& point);
    // Plans the path; 1 on success, 0 when none was found.
    int32_t FollowPath();

    int32_t GetState() const { return m_state; }
    // The move is over with the character at its destination (the
    // reachable point nearest the one asked for), within the settle
    // tolerance; false while moving, and for a move that gave up.
    bool HasArrived() const { return m_state == kMoveOver && m_arrived; }
    const NavPath& GetPath() const { return m_path; }
    NavController* GetActiveController() const { return m_active; }
    NavMarker* GetMarker() const { return m_marker; }
    NavResourceContainer& GetControllers() { return m_controllers; }
    const QMP::Vector3& GetDestination() const { return m_destination; }
    uint32_t GetMoveFlags() const { return m_flags; }
    uint32_t GetPathMode() const { return m_mode; }
    uint32_t GetDestinationInterest() const { return m_interest; }

private:
    void RegisterInterest();
    void HideMarker();
    Pathfinder* CurrentPathfinder() const;
    // What is left to walk: along the path from the character when there
    // is one, else straight to the destination (metres, horizontal).
    float RemainingDistance() const;
    float FacingError() const;
    // Counts headway; true once the move has stalled for kStallTime.
    bool Stalled(float dt);
    // Within the settle tolerance of the destination.
    bool IsSettled() const;
    // Ends the move where the character stands (state 2).
    void Finish(bool arrived);
    void ResetOutcome();

    NavController* m_active = nullptr;
    NavCharacter* m_owner = nullptr;
    NavResourceContainer m_controllers;
    NavPath m_path;
    QMP::Vector3 m_destination;
    // The destination as the routine last asked for it (m_destination
    // becomes the reachable end of the plan).
    QMP::Vector3 m_asked;
    QMP::Vector3 m_facing;
    bool m_replan = false;
    uint32_t m_flags = 0;
    uint32_t m_mode = 0;
    uint32_t m_interest = 0;
    NavMarker* m_marker = nullptr;
    NavInterests* m_interests = nullptr;
    Pathfinder* m_pathfinder = nullptr;
    int32_t m_state = kIdle;
    // The move's outcome and what bounds it (reset by GoTo and Stop).
    bool m_arrived = false;
    bool m_finished = false;
    int32_t m_tries = 0;
    float m_bestRemaining = 0.0f;
    float m_bestFacing = 0.0f;
    float m_stallTime = 0.0f;
    bool m_rebase = false;
    // What was left to walk at the last stall check; negative before one.
    float m_lastRemaining = -1.0f;
    // The query's answer, kept here so planning allocates nothing.
    NavPathQueryResult m_query;
};
