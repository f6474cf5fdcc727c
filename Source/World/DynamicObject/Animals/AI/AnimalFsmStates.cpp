/*
 * The value returned by Update carries the outcome: 1 reports the step as finished and 0 keeps it
 * going.
 */
#include "AnimalFsmStates.h"

#include "AnimalFsm.h"
#include "TavMemory.h"

int AnimalFsmStatePlain::Update([[maybe_unused]] float dt)
{
    return 1;
}

AnimalFsmStateWaitFrames::AnimalFsmStateWaitFrames(const char* name, AnimalFsm* inMachine, int32_t inFrameCount)
    : AnimalFsmState(name, inMachine), frameCount(inFrameCount)
{
}

void AnimalFsmStateWaitFrames::Enter(FsmState* previous)
{
    AnimalFsmState::Enter(previous);
    // Without this a state entered again would keep its spent count and finish on its first
    // update.
    counter = 0;
}

int AnimalFsmStateWaitFrames::Update(float dt)
{
    // The child's result is ignored; only the count ends this state.
    if (child)
        child->Update(dt);
    // Must precede the comparison below, since 0 >= -1 would finish at once.
    if (frameCount < 0)
        return 0;
    // Tested before counting, so a frameCount of 2 returns 0, 0, 1.
    if (counter >= frameCount)
        return 1;
    ++counter;
    return 0;
}

namespace AnimalFsmStates {

AnimalFsmState* CreatePlainState(const char* name, AnimalFsm* machine)
{
    return TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStatePlain(name, machine);
}

AnimalFsmState* CreateWaitFramesState(const char* name, AnimalFsm* machine, int32_t frameCount)
{
    return TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStateWaitFrames(name, machine, frameCount);
}

} // namespace AnimalFsmStates
