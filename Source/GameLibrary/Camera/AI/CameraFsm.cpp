#include "CameraFsm.h"

#include "Camera/Camera.h"
#include "CameraFsmState.h"
#include "AI/FsmMachine.h"
#include "AI/FsmStateTransition.h"
#include "TavDictionary.h"
#include "TavMemory.h"
#include "TavRandom.h"

#include <cmath>
#include <cstdio>

CameraFsm* CameraFsm::Create(const char* name, Camera* camera)
{
    return TAV_NEW(Camera::GetMemoryId()) CameraFsm(name, camera);
}

CameraFsm::CameraFsm(const char* name, Camera* camera) : m_name(name), m_nameHash(name), m_camera(camera) {}

CameraFsm::~CameraFsm()
{
    m_stateList.Clear();
}

// ---- building ----------------------------------------------------------------------

void CameraFsm::AddState(uint32_t index, CameraFsmState* state)
{
    while (m_states.GetCount() <= index)
        m_states.PushBack(nullptr);
    m_states[index] = state;
    state->fsm = this;
    m_stateList.Append(&state->stateLink);
}

void CameraFsm::AddTransition(CameraFsmState* from, CameraFsmState* to, FsmStateTransition* transition)
{
    FsmMachine::Join(from, to, transition);
    m_transitions.PushBack(transition);
}

void CameraFsm::QueueState(CameraFsmState* state)
{
    m_requestQueue.PushBack(state);
}

// ---- running -----------------------------------------------------------------------

void CameraFsm::Enter(CameraFsmState* state, CameraFsmState* previous)
{
    state->timer.Start();
    state->Enter(previous);
    state->entering = 1;
    m_currentState = state;
}

void CameraFsm::Leave(CameraFsmState* state, CameraFsmState* next)
{
    state->Exit(next);
    state->timer.Stop();
}

void CameraFsm::PopFront()
{
    if (!m_requestQueue.IsEmpty())
        m_requestQueue.RemoveAt(0);
}

bool CameraFsm::RunEntryPhase(float dt)
{
    CameraFsmState* state = m_currentState;
    state->timer.Update(dt);
    if (state->timer.HasElapsed())
        return true;
    return state->Update(dt) == 1;
}

void CameraFsm::Reset()
{
    if (CameraFsmState* state = m_currentState) {
        state->entering = 0;
        state->Exit(nullptr);
        state->timer.Stop();
        m_currentState = nullptr;
    }
    m_requestQueue.Clear();
}

int CameraFsm::Update(float dt)
{
    // Requests: a new front is entered unless the current state is still in
    // its entry phase (then the request waits behind it).
    if (!m_requestQueue.IsEmpty()) {
        if (!m_currentState) {
            Enter(m_requestQueue[0], nullptr);
        } else if (!m_currentState->entering) {
            CameraFsmState* previous = m_currentState;
            CameraFsmState* front = m_requestQueue[0];
            Leave(previous, front);
            Enter(front, previous);
        }
    }

    // Drain a chain of requests, each finishing its entry phase first.
    while (m_requestQueue.GetCount() >= 2 && m_currentState) {
        if (!RunEntryPhase(dt))
            return 0;
        m_currentState->entering = 0;
        PopFront();
        CameraFsmState* previous = m_currentState;
        CameraFsmState* front = m_requestQueue[0];
        Leave(previous, front);
        Enter(front, previous);
    }

    // Run the current state and follow transitions; a state entered here
    // gets its first update in the same frame.
    for (;;) {
        CameraFsmState* state = m_currentState;
        if (!state)
            return 1;
        if (state->entering) {
            // A passing interrupting transition ends the entry phase without
            // an update; the choice below is then made over all transitions.
            if (!FirstEligible(state, true) && !RunEntryPhase(dt))
                return 0;
            state->entering = 0;
            PopFront();
        }
        FsmStateTransition* transition = state->chooseRandomly ? CollectTransitions(state) : FirstEligible(state, false);
        if (transition) {
            m_requestQueue.PushBack(static_cast<CameraFsmState*>(transition->GetOtherEnd(state)));
            ChangeState(transition);
            continue;
        }
        if (HasWayOut(state))
            return 0;
        // A dead end finishes the machine.
        Leave(state, nullptr);
        m_currentState = nullptr;
        return 1;
    }
}

bool CameraFsm::IsEligible(FsmStateTransition* transition, CameraFsmState* state) const
{
    return FsmMachine::IsEligible(*transition, state, state->entering != 0);
}

FsmStateTransition* CameraFsm::FirstEligible(CameraFsmState* state, bool interruptingOnly) const
{
    for (auto* node = state->transitions.GetHead(); node; node = node->next) {
        FsmStateTransition* transition = node->item;
        if (interruptingOnly && !transition->interrupts)
            continue;
        if (IsEligible(transition, state))
            return transition;
    }
    return nullptr;
}

bool CameraFsm::HasWayOut(CameraFsmState* state) const
{
    return FsmMachine::HasWayOut(state->transitions, state);
}

CameraFsmState* CameraFsm::ChangeState(FsmStateTransition* transition)
{
    CameraFsmState* current = m_currentState;
    if (!current || !transition)
        return current;
    CameraFsmState* next = static_cast<CameraFsmState*>(transition->GetOtherEnd(current));
    Leave(current, next);
    ++transition->useCount;
    transition->OnTaken();
    Enter(next, current);
    return next;
}

uint32_t CameraFsm::ChooseIndex(float r, uint32_t n)
{
    if (n == 0)
        return 0;
    const float scaled = std::floor(r * static_cast<float>(n));
    if (!(scaled >= 0.0f))
        return 0;
    const uint32_t index = scaled >= static_cast<float>(n) ? n : static_cast<uint32_t>(scaled);
    return index > n - 1 ? n - 1 : index;
}

FsmStateTransition* CameraFsm::CollectTransitions(CameraFsmState* state)
{
    TavArray<FsmStateTransition*> eligible;
    eligible.Reserve(state->transitions.GetCount());
    for (auto* node = state->transitions.GetHead(); node; node = node->next) {
        if (IsEligible(node->item, state))
            eligible.PushBack(node->item);
    }
    FsmStateTransition* chosen = nullptr;
    if (!eligible.IsEmpty())
        chosen = eligible[ChooseIndex(TavRandom::GlobalGetFloat(), eligible.GetCount())];
    eligible.Release();
    return chosen;
}

// ---- notifications -----------------------------------------------------------------

void CameraFsm::NotifyCurrentState(int32_t value)
{
    if (m_currentState)
        m_currentState->OnNotify(value);
}

void CameraFsm::OnObjectRemoved(DynamicObject* object)
{
    if (m_currentState)
        m_currentState->OnObjectRemoved(object);
}

// ---- teardown ----------------------------------------------------------------------

void CameraFsm::Release()
{
    if (m_camera && m_camera->fsm == this)
        m_camera->fsm = nullptr;
    Destroy();
}

void CameraFsm::ReleaseForCamera(Camera* camera)
{
    if (camera && camera->fsm)
        camera->fsm->Release();
}

void CameraFsm::Destroy()
{
    Reset();
    FsmMachine::DeleteTransitions(m_transitions);
    FsmMachine::DeleteStates(m_states, &CameraFsmState::stateLink);
    m_requestQueue.Release();
    delete this;
}

// ---- saving ------------------------------------------------------------------------

void CameraFsm::SaveStates(TavDictionaryEntry* entry)
{
    FsmMachine::SaveStates(entry, m_states);
}

bool CameraFsm::LoadStates(const TavDictionaryEntry* entry)
{
    return FsmMachine::LoadStates(entry, m_states);
}

// ---- diagnostics -------------------------------------------------------------------

void CameraFsm::DebugDraw()
{
    char label[256];
    std::snprintf(label, sizeof label, "%s %s", m_camera && m_camera->GetName() ? m_camera->GetName() : "",
                  m_name ? m_name : "");
    DebugDrawStates(label);
}

void CameraFsm::DebugDrawStates(const char* label)
{
    for (CameraFsmState* state : m_states) {
        if (state)
            state->DebugDrawWithPrefix(label);
    }
}
