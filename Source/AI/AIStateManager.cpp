/*
 * Runs a routine's sub-states one at a time, from a ring of pointers into a slot table that owns
 * them. AddState fills the slots, RequestState appends a slot's state to the ring and Update steps
 * the front one, so a state must be added before it can be requested. RequestState and Update can
 * both call the front's Exit and pop it, and they share m_mode to know its phase.
 */
#include "AIStateManager.h"

#include "TavDebug.h"

AIStateManager::~AIStateManager()
{
    for (AIState*& state : m_slots) {
        delete state;
        state = nullptr;
    }
}

bool AIStateManager::AddState(AIState* state)
{
    if (!state)
        return false;
    if (state->m_index < 0 || state->m_index >= kCapacity) {
        TavDebug::Printf("AIStateManager: a state with index %d has no slot", state->m_index);
        delete state;
        return false;
    }
    state->m_manager = this;
    // Adding the same state twice must not delete the object about to be stored.
    if (m_slots[state->m_index] != state)
        delete m_slots[state->m_index];
    m_slots[state->m_index] = state;
    return true;
}

AIState* AIStateManager::GetState(int32_t index) const
{
    return index >= 0 && index < kCapacity ? m_slots[index] : nullptr;
}

void AIStateManager::Reset()
{
    // m_head stays where it is, as the ring can start at any place; the front state gets no Exit
    // call.
    m_mode = kEnter;
    m_count = 0;
}

void AIStateManager::PopFront()
{
    m_head = (m_head + 1) % kCapacity;
    --m_count;
}

AIState* AIStateManager::RequestState(int32_t index)
{
    AIState* state = GetState(index);
    AIState* front = GetFront();
    // The check covers the front alone: with B entering, asking twice for A queues B, A, A.
    if (!state || state == front)
        return nullptr;
    bool queue = m_count == 0 || m_mode == kEnter || m_mode == kEnterNext;
    // An empty ring has already set queue, so front is not null here. An Exit that answers 0
    // leaves the state updating and drops the request, so the caller has to ask again.
    if (!queue && m_mode == kUpdate && front->Exit() != 0) {
        // The running state has exited: it leaves the queue now, so it is
        // never updated again, and the next state enters.
        PopFront();
        m_mode = kEnterNext;
        queue = true;
    }
    if (!queue)
        return nullptr;
    if (m_count >= kCapacity) {
        TavDebug::Printf("AIStateManager: %d sub-state requests are pending; request for %d dropped", kCapacity,
                         index);
        return nullptr;
    }
    m_queue[(m_head + m_count) % kCapacity] = state;
    ++m_count;
    if (GetFront() == state) {
        m_mode = kEnter;
        return state;
    }
    // Null here still means queued, behind another state.
    return nullptr;
}

void AIStateManager::Update(float dt)
{
    AIState* front = GetFront();
    if (!front)
        return;
    switch (m_mode) {
    case kEnter:
    case kEnterNext:
        if (front->Enter() == 1)
            m_mode = kUpdate;
        break;
    case kUpdate:
        if (front->Update(dt) == 1)
            m_mode = kExit;
        break;
    case kExit:
        if (front->Exit() == 1) {
            PopFront();
            // The same state queued again right behind itself leaves without
            // entering.
            m_mode = GetFront() == front ? kExit : kEnterNext;
        }
        break;
    default:
        break;
    }
}
