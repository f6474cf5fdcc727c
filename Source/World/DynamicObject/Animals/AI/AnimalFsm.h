#pragma once

// The animals' hierarchical state machine. A machine holds a table of states
// (the index is how requests and rules name a state) and the transitions
// between them; it runs the requested state, and when a state finishes it
// takes the first passing transition (or a random one), waits while the
// state still has a way out, and finishes when it has none. A state may own
// a child machine that runs while the state is current. Everything is
// allocated under the memory id "Animal FSM"; main thread only.

#include "AI/HierarchicalFsm.h"

#include <cstdint>

class AnimalBody;
class AnimalFsmState;
class FsmStateTransition;
class TavMemoryId;
struct TavDictionaryEntry;

class AnimalFsm : public HierarchicalFsm<AnimalFsm, AnimalFsmState> {
public:
    // "Animal FSM", created on first use and kept for the program's life.
    static TavMemoryId* GetMemoryId();
    // An idle machine with an empty table. `name` is not copied.
    static AnimalFsm* Create(const char* name, AnimalBody* animal);
    // The index a draw r in [0, 1] picks among n >= 1 choices:
    // floor(r (n - 1) + 0.5), so the first and last get half the share of
    // any between them.
    static uint32_t ChooseIndex(float r, uint32_t n);

    ~AnimalFsm() override;

    // An array "FsmStates" under the entry with one object per table entry,
    // filled by each state's SaveState: only the hierarchy's shape.
    virtual void SaveState(TavDictionaryEntry* entry);
    // True without "FsmStates" or with an empty table; otherwise true only
    // when every state had its element and loaded it. States whose element
    // exists are loaded even after a failure.
    virtual bool LoadState(const TavDictionaryEntry* entry);
    // Adds an object "Fsm" to the entry and saves into it.
    void SaveToChild(TavDictionaryEntry* entry);

    // Grows the table to `count` entries (new ones empty).
    void SetStateCount(uint32_t count);
    // Puts a state at its index and at the end of the member list.
    void AddState(uint32_t index, AnimalFsmState* state);
    // Joins from and to (from's list gets the from link, to's the to link, in
    // call order) and takes ownership; the new number of transitions. Whether
    // it interrupts is set before it is added.
    uint32_t AddTransition(AnimalFsmState* from, AnimalFsmState* to, FsmStateTransition* transition);

    // One step; 1 when no state is current afterwards, else 0. A step takes
    // at most GetChangeLimit transitions: a cycle of states that finish at
    // once goes on from where it stopped on the next step.
    // While nothing changes, a step goes down a kept path of running states
    // (this machine's and, through composites that only run their child, the
    // child machines') instead of walking the hierarchy machine by machine.
    int Update(float dt);
    // 0 for an empty or missing entry; 1 without change when it is current;
    // otherwise the current state is ended (force 1: exited now; else marked
    // finished, to be exited on the next Update), the queue holds only the
    // requested state, and 1.
    int RequestState(int32_t index, int32_t force);
    // RequestState on the child machine of state `index` when that state is
    // current; 0 otherwise.
    int RequestSubState(int32_t index, int32_t subIndex, int32_t force);
    // Ends the current state (Exit(null), timer stopped) and empties the queue.
    void Reset();
    // Reset, then deletes every transition with its rules (in order of
    // addition) and every state after its Deinitialise (in index order), then
    // the machine.
    void Destroy();

    // Transitions one Update may take: one more than the table has states,
    // so any path that visits each state once fits.
    uint32_t GetChangeLimit() const { return m_states.GetCount() + 1; }
    // Whether an Update has stopped at the limit since the machine was made.
    bool HasHitChangeLimit() const { return m_limitLogged != 0; }

    AnimalBody* GetAnimal() const { return m_animal; }
    // Appends to the pending queue (a composite's entry queues its child's
    // state 0 this way).
    void QueueState(AnimalFsmState* state);
    // Ends the current state as a forced request does: not running,
    // Exit(null), timer stopped, none current.
    void EndCurrentState();

private:
    friend class AnimalFsmState;
    // The longest path a machine keeps; deeper levels run through the last
    // kept state's Update.
    static constexpr uint32_t kPathDepth = 4;

    AnimalFsm(const char* name, AnimalBody* animal);

    // The step without the kept path: serves the queue, then RunFrom.
    int UpdateMachine(float dt);
    // Runs the current state while it runs and takes transitions once it
    // finishes. `finished`: the current state, already updated this step and
    // found finished.
    int RunFrom(float dt, AnimalFsmState* finished);
    // What the step makes of a current state's Update result.
    int AfterStateUpdate(AnimalFsmState* state, int result, float dt);
    // Keeps the path's levels above `level` and walks on from there (from
    // the top after a deletion); the new depth (0: the step runs
    // UpdateMachine).
    uint32_t RefreshPath(uint32_t level);
    // Whether a kept level still holds: its state settled and running, and
    // the child of the state above (if any) still its machine.
    static bool HoldsOnPath(const AnimalFsmState* state, const AnimalFsmState* above, const AnimalFsm* machine);
    // The current state no longer counts as settled (its machine changed).
    void Unsettle();
    // The current state, marked settled, when it runs alone in the queue
    // without interrupting transitions; null otherwise.
    AnimalFsmState* SettleCurrent();
    // Whether a kept path goes on through the state into its child machine.
    static bool RunsOnlyItsChild(AnimalFsmState* state);
    // Any machine or state deleted since a path was kept drops the path.
    static void NoteRemoval() { ++s_removals; }

    // Whether a request made during the state's own Update replaced it (a
    // forced one ended it, another took the queue's front): the next step
    // serves the request instead of the state's transitions.
    bool WasRequestedAway(const AnimalFsmState* state) const;
    // FirstEligible for a running state: only its interrupting transitions
    // are tested.
    FsmStateTransition* FirstInterrupt(AnimalFsmState* state) const;
    FsmStateTransition* PickRandomTransition(AnimalFsmState* state);
    // The base's steps, each also unsettling what it changes.
    void Begin(AnimalFsmState* state, AnimalFsmState* previous);
    void Leave(AnimalFsmState* state, AnimalFsmState* next);
    void ChangeState(FsmStateTransition* transition, AnimalFsmState* state);
    void PopFront();

    static inline uint32_t s_removals = 0;

    // The kept path, read by every step first: level i's machine and its
    // current state; level 0 is this machine, each next level the child of
    // the state above. Valid while every level's state is settled, each
    // child pointer still matches and nothing was deleted since.
    uint32_t m_pathDepth = 0;
    uint32_t m_pathRemovals = 0;
    AnimalFsmState* m_pathStates[kPathDepth] = {};
    AnimalFsm* m_pathMachines[kPathDepth] = {};
    // Room in the queue (the base's; front first: while a state runs it is
    // the front entry).
    static constexpr uint32_t kPendingRoom = 8;
    AnimalBody* m_animal;
    // The random choice's candidates, kept so that a step allocates nothing
    // once it has grown.
    TavArray<FsmStateTransition*> m_candidates;
    uint8_t m_limitLogged = 0;
};
