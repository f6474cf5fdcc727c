#include "CameraFsmState.h"

#include "Camera/Camera.h"
#include "Camera/AI/CameraFsm.h"
#include "TavDictionary.h"
#include "TavMemory.h"

#include <cstdio>

CameraFsmState::CameraFsmState(const char* name, CameraFsm* inFsm)
    : fsm(inFsm), m_name(name), m_nameHash(name)
{
}

CameraFsmState::~CameraFsmState()
{
    if (childFsm) {
        childFsm->Release();
        childFsm = nullptr;
    }
    transitions.Clear();
    if (stateLink.list)
        stateLink.list->Remove(&stateLink);
}

void CameraFsmState::Deinitialise()
{
    if (childFsm) {
        childFsm->Release();
        childFsm = nullptr;
    }
}

void CameraFsmState::SaveState(TavDictionaryEntry* entry)
{
    if (!childFsm)
        return;
    TavDictionaryEntry* child = entry->dictionary->AddObject(entry, "Fsm");
    if (child)
        childFsm->SaveStates(child);
}

bool CameraFsmState::LoadState(const TavDictionaryEntry* entry)
{
    if (!childFsm)
        return true;
    const TavDictionaryEntry* child = TavDictionaryEntry::GetEntry(entry, "Fsm", 1);
    if (!child)
        return false;
    return childFsm->LoadStates(child);
}

void CameraFsmState::Enter([[maybe_unused]] FsmState* previous)
{
    if (childFsm && childFsm->GetStateCount() > 0)
        childFsm->QueueState(childFsm->GetState(0));
}

int CameraFsmState::Update(float dt)
{
    return childFsm ? childFsm->Update(dt) : 1;
}

void CameraFsmState::Exit([[maybe_unused]] FsmState* next)
{
    if (childFsm)
        childFsm->Reset();
}

void CameraFsmState::OnNotify([[maybe_unused]] int32_t value) {}

void CameraFsmState::OnObjectRemoved(DynamicObject* object)
{
    if (childFsm)
        childFsm->OnObjectRemoved(object);
}

void CameraFsmState::DebugDraw([[maybe_unused]] const char* label)
{
    if (childFsm)
        childFsm->DebugDraw();
}

void CameraFsmState::DebugDrawWithPrefix(const char* prefix)
{
    char label[256];
    // A long prefix and name are cut to the label's length.
    if (std::snprintf(label, sizeof label, "%s %s", prefix ? prefix : "", m_name ? m_name : "") < 0)
        return;
    DebugDraw(label);
}

Camera* CameraFsmState::GetCamera() const
{
    return fsm ? fsm->GetCamera() : nullptr;
}

CameraFsmStateNULL* CameraFsmStateNULL::Create(const char* name, CameraFsm* fsm)
{
    CameraFsmStateNULL* state = TAV_NEW(Camera::GetMemoryId()) CameraFsmStateNULL(name, fsm);
    state->Initialise();
    return state;
}
