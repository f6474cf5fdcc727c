/*
 * Ties a routine's registration to its lifetime and runs the state changes of one activation, from
 * the activation event to the minigame's notice.
 */
#include "Routine.h"

#include "GameEvents.h"
#include "TavHashId.h"

Routine::Routine(AIDirector& director) : m_character(director.GetCharacter()), m_director(&director)
{
    director.RegisterRoutine(this);
}

Routine::~Routine()
{
    m_director->UnregisterRoutine(this);
}

void Routine::Activate()
{
    m_active = true;
    ++m_activationCount;
    OnActivate();
    GameEventInt kind(GetKind());
    GameEvents::Broadcast1(kEventRoutineActivated, &kind);
}

void Routine::Deactivate()
{
    m_active = false;
    m_interrupted = false;
    m_done = false;
    m_stopRequested = false;
    OnDeactivate();
    static const TavHashId message(AIDirector::kRoutineDeactivatedMessage);
    const int32_t kind = GetKind();
    m_director->NotifyActiveMinigame(static_cast<int32_t>(message.GetId()), &kind, 1);
}

void Routine::RequestStop()
{
    if (m_stopRequested)
        return;
    // Set before the hook runs, so a RequestStop made from inside OnStopRequested returns at once.
    m_stopRequested = true;
    OnStopRequested();
}
