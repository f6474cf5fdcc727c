/*
 * Runs a state's optional child machine and its sounds in step with the state itself. Enter only
 * queues the child's state 0, which begins on the child's next Update; the child's result then
 * becomes the state's own. Exit clears the child, so each entry starts from an empty queue.
 */
#include "AnimalFsmState.h"

#include "AnimalBody.h"
#include "AnimalFsm.h"
#include "AnimationRequest.h"
#include "TavDictionary.h"
#include "TavMemory.h"

AnimalFsmState* AnimalFsmState::Create(const char* name, AnimalFsm* machine)
{
    return TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmState(name, machine);
}

void AnimalFsmState::SetAnimationRequest(AnimalFsmState* state, const AnimationRequest& request)
{
    if (AnimationRequest* own = state ? state->GetAnimationRequest() : nullptr)
        *own = request;
}

AnimalFsmState::AnimalFsmState(const char* name, AnimalFsm* inMachine) : HierarchicalFsmState(name, inMachine) {}

AnimalFsmState::~AnimalFsmState()
{
    // A machine's kept path may still hold this address; the raised count makes it rebuild the
    // path before reading a state from it.
    AnimalFsm::NoteRemoval();
    if (child) {
        child->Destroy();
        child = nullptr;
    }
}

AnimalBody* AnimalFsmState::GetAnimal() const
{
    return machine ? machine->GetAnimal() : nullptr;
}

void AnimalFsmState::Deinitialise()
{
    if (child) {
        child->Destroy();
        // Destroy deletes the machine, so the pointer is cleared to keep the destructor from
        // destroying it twice.
        child = nullptr;
    }
}

void AnimalFsmState::SaveState(TavDictionaryEntry* entry)
{
    if (child)
        child->SaveToChild(entry);
}

bool AnimalFsmState::LoadState(const TavDictionaryEntry* entry)
{
    if (!child)
        return true;
    const TavDictionaryEntry* fsm = TavDictionaryEntry::GetEntry(entry, "Fsm", 1);
    if (!fsm)
        return false;
    return child->LoadState(fsm);
}

void AnimalFsmState::Enter([[maybe_unused]] FsmState* previous)
{
    if (child) {
        if (AnimalFsmState* first = child->GetState(0))
            child->QueueState(first);
    }
    // Most states have no sounds: their entry need not reach the animal.
    if (enterSound.IsNull() && loopSound.IsNull())
        return;
    AnimalBody* animal = GetAnimal();
    if (!animal)
        return;
    if (!enterSound.IsNull())
        animal->PlayAudioEvent(enterSound);
    if (!loopSound.IsNull())
        animal->PlayAudioEvent(loopSound);
}

int AnimalFsmState::Update(float dt)
{
    return child ? child->Update(dt) : 1;
}

void AnimalFsmState::Exit([[maybe_unused]] FsmState* next)
{
    if (!loopSound.IsNull()) {
        if (AnimalBody* animal = GetAnimal())
            animal->StopAudioEvent(loopSound);
    }
    // Without this, the next Enter would queue state 0 behind the leftover state, and the child
    // would carry on where it was.
    if (child)
        child->Reset();
}
