// Hostile saved camera-machine state: a dictionary parsed from the bytes is
// loaded into a three-state machine whose state 1 owns a two-state child,
// then the machine saves again.

#include "Camera/AI/CameraFsm.h"
#include "Camera/AI/CameraFsmState.h"
#include "TavDictionary.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavDictionary dictionary;
    if (!dictionary.LoadFromString(reinterpret_cast<const char*>(data), size, nullptr))
        return 0;
    CameraFsm* fsm = CameraFsm::Create("Fuzz", nullptr);
    for (int i = 0; i < 3; ++i)
        fsm->AddState(i, CameraFsmStateNULL::Create("State", fsm));
    CameraFsm* child = CameraFsm::Create("State", nullptr);
    child->AddState(0, CameraFsmStateNULL::Create("A", child));
    child->AddState(1, CameraFsmStateNULL::Create("B", child));
    fsm->GetState(1)->child = child;
    fsm->LoadStates(dictionary.GetRoot());
    TavDictionary saved;
    fsm->SaveStates(saved.GetRoot());
    fsm->Destroy();
    return 0;
}
