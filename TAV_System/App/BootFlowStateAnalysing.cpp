/*
 * Steps the performance benchmark once per frame and, when it has a result, applies the
 * configuration and moves the boot flow on. Enter leaves an existing result alone, in which case
 * the first Update already finishes.
 */
#include "BootFlowStateAnalysing.h"

#include "TavAppStartUp.h"
#include "TavBootFlow.h"
#include "TavMemory.h"
#include "TavPerf.h"
#include "TavSystem.h"
#include "TavTimer.h"

namespace {
TavMemoryId s_memId("BootFlowStateAnalysing");
} // namespace

void BootFlowStateAnalysing::Enter()
{
    if (!TavPerf::IsFinished())
        TavPerf::Restart();
}

void BootFlowStateAnalysing::Update()
{
    TavSystem::Update();
    TavPerf::Update();
    if (void (*update)(float) = TavBootFlow::GetGraphics().update)
        update(TavTimer::GetFrameTime());
    if (TavPerf::IsFinished() == 1)
        Finish();
}

bool BootFlowStateAnalysing::NeedsRebuild(int32_t screenMultisampleCount, const TavAppStartUp& config,
                                          uint32_t benchmarkClassMask)
{
    if (screenMultisampleCount == config.graphics.multisampleLevel)
        return false;
    return config.multisampleClassMask == 0 || (config.multisampleClassMask & benchmarkClassMask) != 0;
}

bool BootFlowStateAnalysing::Finish()
{
    // A working copy: the rebuild hook gets a pointer into it, so anything the hook changes there
    // is part of what is applied below.
    TavAppStartUp config = TavGetAppConfig();
    const TavBootFlowGraphics& graphics = TavBootFlow::GetGraphics();
    // Without a hook the configured level stands in for the screen's, so the two are equal and no
    // rebuild follows.
    const int32_t screenCount =
        graphics.screenMultisampleCount ? graphics.screenMultisampleCount() : config.graphics.multisampleLevel;
    const bool rebuild = NeedsRebuild(screenCount, config, TavPerf::GetDeviceClassMask());
    if (rebuild && graphics.rebuild)
        graphics.rebuild(&config.graphics);
    TavApplyStartUpConfig(&config);
    TavBootFlow::SetNextState(TavBootFlow::kStateStartUp);
    return rebuild;
}
