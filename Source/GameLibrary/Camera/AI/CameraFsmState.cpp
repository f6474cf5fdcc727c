/*
 * Gives a camera state its default behaviour, which is to pass every call on to an optional child
 * machine. Enter queues the child's first state, Update runs the child and reports its result as
 * the end of the entry phase, and Exit resets it so that the next entry starts afresh. Saving,
 * loading, object removal and drawing go down the same way, one nested machine at a time. Without
 * a child, the state finishes on its first update.
 */
#include "CameraFsmState.h"

#include "Camera/Camera.h"
#include "Camera/AI/CameraFsm.h"
#include "TavDictionary.h"
#include "TavMemory.h"

#include <cstdio>

CameraFsmState::CameraFsmState(const char* name, CameraFsm* inFsm) : HierarchicalFsmState(name, inFsm) {}

CameraFsmState::~CameraFsmState()
{
    // Deinitialise clears the pointer, so a child it has already released is not released twice;
    // this covers states destroyed without it or whose override leaves the child alone.
    if (child) {
        child->Release();
        child = nullptr;
    }
}

void CameraFsmState::Deinitialise()
{
    if (child) {
        child->Release();
        child = nullptr;
    }
}

void CameraFsmState::SaveState(TavDictionaryEntry* entry)
{
    if (!child)
        return;
    TavDictionaryEntry* saved = entry->dictionary->AddObject(entry, "Fsm");
    if (saved)
        child->SaveStates(saved);
}

bool CameraFsmState::LoadState(const TavDictionaryEntry* entry)
{
    if (!child)
        return true;
    const TavDictionaryEntry* saved = TavDictionaryEntry::GetEntry(entry, "Fsm", 1);
    if (!saved)
        return false;
    return child->LoadStates(saved);
}

void CameraFsmState::Enter([[maybe_unused]] FsmState* previous)
{
    // The child enters its state 0 in its own next Update. An empty child gets no request, so its
    // first Update returns 1 and this state finishes at once.
    if (child && child->GetStateCount() > 0)
        child->QueueState(child->GetState(0));
}

int CameraFsmState::Update(float dt)
{
    return child ? child->Update(dt) : 1;
}

void CameraFsmState::Exit([[maybe_unused]] FsmState* next)
{
    // Leaves the child's current state and drops its waiting requests, which would otherwise run
    // ahead of state 0 on the next entry.
    if (child)
        child->Reset();
}

void CameraFsmState::OnNotify([[maybe_unused]] int32_t value) {}

void CameraFsmState::OnObjectRemoved(DynamicObject* object)
{
    if (child)
        child->OnObjectRemoved(object);
}

void CameraFsmState::DebugDraw([[maybe_unused]] const char* label)
{
    if (child)
        child->DebugDraw();
}

void CameraFsmState::DebugDrawWithPrefix(const char* prefix)
{
    char label[256];
    // A long prefix and name are cut to the label's length.
    if (std::snprintf(label, sizeof label, "%s %s", prefix ? prefix : "", GetName() ? GetName() : "") < 0)
        return;
    DebugDraw(label);
}

Camera* CameraFsmState::GetCamera() const
{
    return machine ? machine->GetCamera() : nullptr;
}

CameraFsmStateNULL* CameraFsmStateNULL::Create(const char* name, CameraFsm* fsm)
{
    CameraFsmStateNULL* state = TAV_NEW(Camera::GetMemoryId()) CameraFsmStateNULL(name, fsm);
    state->Initialise();
    return state;
}
