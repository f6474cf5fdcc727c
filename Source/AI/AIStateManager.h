#pragma once

// AIStateManager: a routine's sub-states (walk somewhere, pick something up,
// react, come back), held by index, run one after the other in the order
// they were asked for. The state at the front goes through Enter, Update and
// Exit, each called again every frame until it answers 1 (done).
//
// One per routine that needs it; main thread only.

#include <cstdint>

class AIStateManager;
class Routine;
class Tumbo;

class AIState {
public:
    // `index`: the slot in its manager (0..31), fixed by the subclass.
    AIState(int32_t index, Routine* routine, Tumbo* character) : m_index(index), m_routine(routine), m_character(character) {}
    virtual ~AIState() = default;
    // Each answers 1 when its phase is complete.
    virtual int32_t Enter() = 0;
    virtual int32_t Update(float dt) = 0;
    virtual int32_t Exit() = 0;

    int32_t GetIndex() const { return m_index; }
    AIStateManager* GetManager() const { return m_manager; }
    Routine* GetRoutine() const { return m_routine; }
    Tumbo* GetCharacter() const { return m_character; }

private:
    friend class AIStateManager;
    AIStateManager* m_manager = nullptr;
    int32_t m_index = 0;
    Routine* m_routine = nullptr;
    Tumbo* m_character = nullptr;
};

class AIStateManager {
public:
    static constexpr int32_t kCapacity = 32;
    enum Mode : int32_t { kEnter = 0, kUpdate = 1, kEnterNext = 2, kExit = 3 };

    AIStateManager() = default;
    // Deletes every state it holds.
    ~AIStateManager();
    AIStateManager(const AIStateManager&) = delete;
    AIStateManager& operator=(const AIStateManager&) = delete;

    // Takes ownership; the state's index picks its slot (a state already in
    // that slot is deleted). An index outside 0..31 is refused (the state is
    // deleted and false answered).
    bool AddState(AIState* state);
    AIState* GetState(int32_t index) const;
    // Drops the queued requests (the states stay); the next request starts
    // with Enter.
    void Reset();
    // Queues the state; answers it when it is now at the front, else null.
    // The front state itself is never queued again. While the front is being
    // updated the request is queued only when its Exit answers 1 at once (it
    // is then removed and the new state enters next); while it exits, or
    // when 32 requests are pending, the request is dropped (the second with
    // a message).
    AIState* RequestState(int32_t index);
    // One phase step of the front state.
    void Update(float dt);

    int32_t GetMode() const { return m_mode; }
    int32_t GetQueuedCount() const { return m_count; }
    AIState* GetFront() const { return m_count > 0 ? m_queue[m_head] : nullptr; }

private:
    void PopFront();

    int32_t m_mode = kEnter;
    AIState* m_queue[kCapacity] = {};
    int32_t m_count = 0;
    int32_t m_head = 0;
    AIState* m_slots[kCapacity] = {};
};
