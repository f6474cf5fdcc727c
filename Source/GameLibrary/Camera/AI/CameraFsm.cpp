/*
 * Runs the camera's states through one request queue whose front is the state being entered.
 * Update first turns requests into state changes, then lets the current state finish its entry
 * phase, then follows transitions until a state needs more frames, has to wait, or has no way out.
 * A taken transition puts its target in the same queue, so an entry leaves the queue when its
 * state settles, whichever way it was chosen. Release and Destroy end the machine, leaving the
 * current state before anything is deleted.
 */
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

CameraFsm::CameraFsm(const char* name, Camera* camera) : HierarchicalFsm(name, nullptr), m_camera(camera) {}

// ---- building ----------------------------------------------------------------------

void CameraFsm::AddState(uint32_t index, CameraFsmState* state)
{
    PutState(index, state);
}

void CameraFsm::AddTransition(CameraFsmState* from, CameraFsmState* to, FsmStateTransition* transition)
{
    JoinTransition(from, to, transition);
}

// The state is entered by Update, not here, so the current state is unchanged when this returns.
void CameraFsm::QueueState(CameraFsmState* state)
{
    m_queue.PushBack(state);
}

// ---- running -----------------------------------------------------------------------

bool CameraFsm::RunEntryPhase(float dt)
{
    CameraFsmState* state = m_currentState;
    // The timer is advanced and checked first, so in the step where it elapses the state gets no
    // Update call. Any Update result other than 1 keeps the entry phase going.
    state->timer.Update(dt);
    if (state->timer.HasElapsed())
        return true;
    return state->Update(dt) == 1;
}

void CameraFsm::Reset()
{
    EndCurrent();
    m_queue.Clear();
}

int CameraFsm::Update(float dt)
{
    // Requests: a new front is entered unless the current state is still in
    // its entry phase (then the request waits behind it).
    if (!m_queue.IsEmpty()) {
        // An entered request stays at the front of the queue and is popped only once its entry
        // phase is over.
        if (!m_currentState) {
            EnterState(m_queue[0], nullptr);
        } else if (!m_currentState->running) {
            CameraFsmState* previous = m_currentState;
            CameraFsmState* front = m_queue[0];
            ExitState(previous, front);
            EnterState(front, previous);
        }
    }

    // Drain a chain of requests, each finishing its entry phase first.
    while (m_queue.GetCount() >= 2 && m_currentState) {
        // With A entering and B and C requested, A has to finish before B is entered. B then runs
        // its own entry phase with the same dt, and C waits if B needs more frames.
        if (!RunEntryPhase(dt))
            return 0;
        m_currentState->running = 0;
        PopQueueFront();
        CameraFsmState* previous = m_currentState;
        CameraFsmState* front = m_queue[0];
        ExitState(previous, front);
        EnterState(front, previous);
    }

    // Run the current state and follow transitions; a state entered here
    // gets its first update in the same frame.
    for (;;) {
        CameraFsmState* state = m_currentState;
        if (!state)
            return 1;
        if (state->running) {
            // A passing interrupting transition ends the entry phase without
            // an update; the choice below is then made over all transitions.
            if (!FirstEligible(state, true) && !RunEntryPhase(dt))
                return 0;
            state->running = 0;
            PopQueueFront();
        }
        FsmStateTransition* transition = state->randomChoice ? CollectTransitions(state) : FirstEligible(state, false);
        if (transition) {
            // ChangeState does not touch the queue, so the target is pushed here; the pop that
            // ends its entry phase then has this entry to remove.
            m_queue.PushBack(static_cast<CameraFsmState*>(transition->GetOtherEnd(state)));
            ChangeState(transition);
            continue;
        }
        // No transition was chosen. With a way out, the settled state stays current and its
        // transitions are tried again at the next Update.
        if (HasWayOut(state))
            return 0;
        // A dead end finishes the machine.
        ExitState(state, nullptr);
        // Further updates return 1 at once until a new request is queued.
        m_currentState = nullptr;
        return 1;
    }
}

CameraFsmState* CameraFsm::ChangeState(FsmStateTransition* transition)
{
    CameraFsmState* current = m_currentState;
    if (!current || !transition)
        return current;
    CameraFsmState* next = static_cast<CameraFsmState*>(transition->GetOtherEnd(current));
    // The use is counted and OnTaken runs between the two states: the old one has been left, the
    // new one is not entered yet, and OnTaken already sees the raised count.
    ExitState(current, next);
    ++transition->useCount;
    transition->OnTaken();
    EnterState(next, current);
    return next;
}

uint32_t CameraFsm::ChooseIndex(float r, uint32_t n)
{
    if (n == 0)
        return 0;
    // For n = 4, r = 0.6 gives floor(2.4) = 2, while r = 1 gives 4, which the cap turns into 3.
    const float scaled = std::floor(r * static_cast<float>(n));
    // Written as a negation so that NaN, which fails the comparison, also ends up at index 0.
    if (!(scaled >= 0.0f))
        return 0;
    // The comparison is made in floats before the cast, because converting a float outside the
    // range of uint32_t is undefined.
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
    // With nothing eligible no random number is drawn, so the global sequence does not advance.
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
    // A child machine can share the camera without being its main machine; releasing the child
    // must leave the camera's pointer alone.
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
    // The current state's exit has to run while the states still exist, and nothing may touch a
    // member after the delete.
    Reset();
    DeleteContents();
    delete this;
}

// ---- saving ------------------------------------------------------------------------

void CameraFsm::SaveStates(TavDictionaryEntry* entry)
{
    SaveTable(entry);
}

bool CameraFsm::LoadStates(const TavDictionaryEntry* entry)
{
    return LoadTable(entry);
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
