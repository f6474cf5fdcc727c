#pragma once

// The machine tree the fuzz target and its seed writer share: a three-state
// top machine whose state 1 owns a two-state child and state 2 a one-state
// child that owns another (no animal: loading never runs a state).

#include "AI/AnimalFsm.h"
#include "AI/AnimalFsmState.h"
#include "AI/AnimalFsmStates.h"

inline AnimalFsm* BuildAnimalFuzzTree()
{
    AnimalFsm* top = AnimalFsm::Create("Top", nullptr);
    top->SetStateCount(3);
    top->AddState(0, AnimalFsmStates::CreatePlainState("Entrance", top));
    AnimalFsmState* animated = AnimalFsmState::Create("AnimatedBehaviour", top);
    top->AddState(1, animated);
    animated->child = AnimalFsm::Create("AnimatedBehaviour", nullptr);
    animated->child->SetStateCount(2);
    animated->child->AddState(0, AnimalFsmStates::CreatePlainState("Start", animated->child));
    animated->child->AddState(1, AnimalFsmStates::CreateWaitFramesState("Wait", animated->child, 1));
    AnimalFsmState* physical = AnimalFsmState::Create("PhysicalBehaviour", top);
    top->AddState(2, physical);
    physical->child = AnimalFsm::Create("PhysicalBehaviour", nullptr);
    physical->child->SetStateCount(1);
    AnimalFsmState* curl = AnimalFsmState::Create("Curl", physical->child);
    physical->child->AddState(0, curl);
    curl->child = AnimalFsm::Create("Curl", nullptr);
    curl->child->SetStateCount(1);
    curl->child->AddState(0, AnimalFsmStates::CreatePlainState("End", curl->child));
    return top;
}
