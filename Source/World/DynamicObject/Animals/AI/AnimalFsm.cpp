#include "AnimalFsm.h"

#include "AI/FsmStateTransition.h"
#include "AnimalFsmState.h"
#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavMemory.h"
#include "TavRandom.h"

#include <cmath>
#include <typeinfo>

TavMemoryId* AnimalFsm::GetMemoryId()
{
    static TavMemoryId* id = new TavMemoryId("Animal FSM");
    return id;
}

AnimalFsm* AnimalFsm::Create(const char* name, AnimalBody* animal)
{
    return TAV_NEW(GetMemoryId()) AnimalFsm(name, animal);
}

AnimalFsm::AnimalFsm(const char* name, AnimalBody* animal)
    : HierarchicalFsm(name, GetMemoryId()), m_animal(animal), m_candidates(GetMemoryId())
{
    // States are queued while the animal plays (seldom more than a few at
    // once): room made here, as the machine is built, not on a first change.
    m_queue.Reserve(GetMemoryId(), kPendingRoom);
}

AnimalFsm::~AnimalFsm()
{
    NoteRemoval();
}

uint32_t AnimalFsm::ChooseIndex(float r, uint32_t n)
{
    if (n <= 1)
        return 0;
    const float scaled = r * static_cast<float>(n - 1) + 0.5f;
    if (!(scaled >= 0.0f))
        return 0;
    if (scaled >= static_cast<float>(n - 1))
        return n - 1;
    return static_cast<uint32_t>(scaled);
}

// ---- building ----------------------------------------------------------------------

void AnimalFsm::SetStateCount(uint32_t count)
{
    m_states.Reserve(count);
    while (m_states.GetCount() < count)
        m_states.PushBack(nullptr);
}

void AnimalFsm::AddState(uint32_t index, AnimalFsmState* state)
{
    SetStateCount(index + 1);
    PutState(index, state);
}

uint32_t AnimalFsm::AddTransition(AnimalFsmState* from, AnimalFsmState* to, FsmStateTransition* transition)
{
    from->m_settled = 0;
    to->m_settled = 0;
    if (transition->interrupts) {
        from->KeepInterrupt(transition);
        if (to != from)
            to->KeepInterrupt(transition);
    }
    return JoinTransition(from, to, transition);
}

void AnimalFsm::QueueState(AnimalFsmState* state)
{
    Unsettle();
    m_queue.PushBack(state);
}

// ---- running -----------------------------------------------------------------------

void AnimalFsm::Unsettle()
{
    if (m_currentState)
        m_currentState->m_settled = 0;
}

void AnimalFsm::Begin(AnimalFsmState* state, AnimalFsmState* previous)
{
    Unsettle();
    state->m_settled = 0;
    EnterState(state, previous);
}

void AnimalFsm::Leave(AnimalFsmState* state, AnimalFsmState* next)
{
    state->m_settled = 0;
    ExitState(state, next);
}

void AnimalFsm::PopFront()
{
    Unsettle();
    PopQueueFront();
}

void AnimalFsm::EndCurrentState()
{
    if (m_currentState)
        m_currentState->m_settled = 0;
    EndCurrent();
}

void AnimalFsm::Reset()
{
    EndCurrentState();
    m_queue.Clear();
}

int AnimalFsm::RequestState(int32_t index, int32_t force)
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_states.GetCount())
        return 0;
    AnimalFsmState* state = m_states[static_cast<uint32_t>(index)];
    if (!state)
        return 0;
    if (state == m_currentState)
        return 1;
    Unsettle();
    if (force == 1)
        EndCurrentState();
    else if (m_currentState)
        m_currentState->running = 0;
    m_queue.Clear();
    m_queue.PushBack(state);
    return 1;
}

int AnimalFsm::RequestSubState(int32_t index, int32_t subIndex, int32_t force)
{
    AnimalFsmState* state = index >= 0 ? GetState(static_cast<uint32_t>(index)) : nullptr;
    if (!state || state != m_currentState || !state->child)
        return 0;
    return state->child->RequestState(subIndex, force);
}

bool AnimalFsm::HoldsOnPath(const AnimalFsmState* state, const AnimalFsmState* above, const AnimalFsm* machine)
{
    return (!above || above->child == machine) && state->m_settled && state->running;
}

int AnimalFsm::Update(float dt)
{
    // A state with interrupting transitions is never kept on a path: no
    // path to look for. While it runs alone in the queue the step is its
    // interrupts' test, its timer and its Update, as UpdateMachine makes it,
    // and once it has finished RunFrom goes on from there.
    if (AnimalFsmState* state = m_currentState; !m_pathDepth && state && state->interruptingTransitions) {
        if (!state->running || m_queue.GetCount() != 1 || m_queue[0] != state)
            return UpdateMachine(dt);
        if (!FirstInterrupt(state)) {
            state->timer.Update(dt);
            if (!state->timer.HasElapsed() && (state->Update(dt) != 1 || WasRequestedAway(state)))
                return 0;
        }
        return RunFrom(dt, state);
    }
    if ((m_pathRemovals != s_removals || !m_pathDepth || !HoldsOnPath(m_pathStates[0], nullptr, this)) &&
        RefreshPath(0) == 0)
        return UpdateMachine(dt);
    // Down the kept path as the machines would go: each level's timer, then
    // (the levels above only run their child) the deepest state's Update;
    // the results go back up through each level's machine. Each level is
    // checked on the way down: one that no longer holds is run by the
    // composite above as without the path.
    uint32_t level = 0;
    AnimalFsmState* state = m_pathStates[0];
    int result;
    for (;;) {
        state->timer.Update(dt);
        if (state->timer.HasElapsed()) {
            result = m_pathMachines[level]->RunFrom(dt, state);
            break;
        }
        AnimalFsmState* next = level + 1 < m_pathDepth ? m_pathStates[level + 1] : nullptr;
        if (!next || !HoldsOnPath(next, state, m_pathMachines[level + 1])) {
            const int own = state->Update(dt);
            // The usual step: the deepest state runs on, nothing to walk.
            if (own != 1 && !next && (state->m_updateKind == 2 || level + 1 == kPathDepth))
                return 0;
            result = m_pathMachines[level]->AfterStateUpdate(state, own, dt);
            break;
        }
        state = next;
        ++level;
    }
    // A level whose state did not finish leaves the ones above running.
    while (level > 0 && result == 1) {
        --level;
        result = m_pathMachines[level]->AfterStateUpdate(m_pathStates[level], result, dt);
    }
    // The levels above were left as they were: the path is walked on from
    // the highest level that changed. Mostly that is the deepest one, whose
    // machine took a transition to a state that runs on.
    if (level + 1 == m_pathDepth && m_pathRemovals == s_removals) {
        AnimalFsmState* now = m_pathMachines[level]->SettleCurrent();
        if (now && !RunsOnlyItsChild(now)) {
            m_pathStates[level] = now;
            return result;
        }
    }
    RefreshPath(level);
    return result;
}

bool AnimalFsm::RunsOnlyItsChild(AnimalFsmState* state)
{
    if (state->m_updateKind == 0)
        state->m_updateKind = typeid(*state) == typeid(AnimalFsmState) ? 1 : 2;
    return state->m_updateKind == 1 && state->child;
}

uint32_t AnimalFsm::RefreshPath(uint32_t level)
{
    // After a deletion no kept pointer is trusted.
    if (m_pathRemovals != s_removals) {
        m_pathRemovals = s_removals;
        level = 0;
    }
    AnimalFsm* machine = this;
    if (level > 0)
        machine = RunsOnlyItsChild(m_pathStates[level - 1]) ? m_pathStates[level - 1]->child : nullptr;
    while (machine && level < kPathDepth) {
        AnimalFsmState* state = machine->SettleCurrent();
        if (!state)
            break;
        m_pathMachines[level] = machine;
        m_pathStates[level] = state;
        ++level;
        machine = RunsOnlyItsChild(state) ? state->child : nullptr;
    }
    m_pathDepth = level;
    return level;
}

AnimalFsmState* AnimalFsm::SettleCurrent()
{
    AnimalFsmState* state = m_currentState;
    if (!state || !state->running || state->interruptingTransitions || m_queue.GetCount() != 1 ||
        m_queue[0] != state)
        return nullptr;
    state->m_settled = 1;
    return state;
}

int AnimalFsm::AfterStateUpdate(AnimalFsmState* state, int result, float dt)
{
    if (result != 1 || WasRequestedAway(state))
        return 0;
    return RunFrom(dt, state);
}

int AnimalFsm::UpdateMachine(float dt)
{
    // A request (or the state a composite's entry queued) is entered; a
    // current state that still runs keeps running and the request waits.
    if (!m_queue.IsEmpty()) {
        if (!m_currentState) {
            Begin(m_queue[0], nullptr);
        } else if (!m_currentState->running) {
            AnimalFsmState* previous = m_currentState;
            AnimalFsmState* front = m_queue[0];
            Leave(previous, front);
            Begin(front, previous);
        }
    }

    // Queued states run one after the other; transitions wait until one is left.
    while (m_queue.GetCount() >= 2 && m_currentState) {
        AnimalFsmState* state = m_currentState;
        state->timer.Update(dt);
        if (!state->timer.HasElapsed() && (state->Update(dt) != 1 || WasRequestedAway(state)))
            return 0;
        state->running = 0;
        PopFront();
        AnimalFsmState* front = m_queue[0];
        Leave(state, front);
        Begin(front, state);
    }
    return RunFrom(dt, nullptr);
}

int AnimalFsm::RunFrom(float dt, AnimalFsmState* finished)
{
    uint32_t changes = 0;
    for (;;) {
        AnimalFsmState* state = m_currentState;
        if (!state)
            return 1;
        if (state == finished || state->running) {
            if (state != finished && (!state->interruptingTransitions || !FirstInterrupt(state))) {
                state->timer.Update(dt);
                if (!state->timer.HasElapsed() && (state->Update(dt) != 1 || WasRequestedAway(state)))
                    return 0;
            }
            state->running = 0;
            PopFront();
        }
        finished = nullptr;
        FsmStateTransition* transition = state->randomChoice ? PickRandomTransition(state) : FirstEligible(state, false);
        if (transition) {
            // States that finish at once and lead round in a circle would
            // hold the frame for ever: the step stops here and the finished
            // state takes its transition on the next step.
            if (changes == GetChangeLimit()) {
                if (!m_limitLogged) {
                    m_limitLogged = 1;
                    TavDebug::Printf("AnimalFsm %s: %u state changes in one step; going on next step\n",
                                     m_name ? m_name : "", changes);
                }
                return 0;
            }
            ++changes;
            ChangeState(transition, state);
            continue;
        }
        if (HasWayOut(state))
            return 0;
        Leave(state, nullptr);
        m_currentState = nullptr;
        return 1;
    }
}

bool AnimalFsm::WasRequestedAway(const AnimalFsmState* state) const
{
    return m_currentState != state || m_queue.IsEmpty() || m_queue[0] != state;
}

FsmStateTransition* AnimalFsm::FirstInterrupt(AnimalFsmState* state) const
{
    if (state->interruptingTransitions > AnimalFsmState::kKeptInterrupts)
        return FirstEligible(state, false);
    for (uint16_t i = 0; i < state->interruptingTransitions; ++i) {
        if (IsEligible(state->m_interrupts[i], state))
            return state->m_interrupts[i];
    }
    return nullptr;
}

FsmStateTransition* AnimalFsm::PickRandomTransition(AnimalFsmState* state)
{
    m_candidates.Clear();
    if (m_candidates.GetCapacity() < state->transitions.GetCount())
        m_candidates.Reserve(state->transitions.GetCount());
    for (auto* node = state->transitions.GetHead(); node; node = node->next) {
        if (IsEligible(node->item, state))
            m_candidates.PushBack(node->item);
    }
    if (m_candidates.IsEmpty())
        return nullptr;
    FsmStateTransition* chosen = m_candidates[ChooseIndex(TavRandom::GlobalGetFloat(), m_candidates.GetCount())];
    m_candidates.Clear();
    return chosen;
}

void AnimalFsm::ChangeState(FsmStateTransition* transition, AnimalFsmState* state)
{
    auto* target = static_cast<AnimalFsmState*>(transition->GetOtherEnd(state));
    Unsettle();
    state->m_settled = 0;
    target->m_settled = 0;
    m_queue.PushBack(target);
    ExitState(state, target);
    ++transition->useCount;
    transition->OnTaken();
    EnterState(target, state);
}

// ---- teardown ----------------------------------------------------------------------

void AnimalFsm::Destroy()
{
    Reset();
    DeleteContents();
    m_candidates.Release();
    delete this;
}

// ---- saving ------------------------------------------------------------------------

void AnimalFsm::SaveToChild(TavDictionaryEntry* entry)
{
    if (!entry || !entry->dictionary)
        return;
    if (TavDictionaryEntry* object = entry->dictionary->AddObject(entry, "Fsm"))
        SaveState(object);
}

void AnimalFsm::SaveState(TavDictionaryEntry* entry)
{
    SaveTable(entry);
}

bool AnimalFsm::LoadState(const TavDictionaryEntry* entry)
{
    return LoadTable(entry);
}
