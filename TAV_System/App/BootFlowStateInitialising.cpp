#include "BootFlowStateInitialising.h"

#include "TavBootFlow.h"
#include "TavMemory.h"
#include "TavThread.h"

namespace {

TavMemoryId s_memId("BootFlowStateInitialising");
TavThread* g_worker = nullptr;

void Work(void*)
{
    // Loading threads later share the GL context; taking it here once lets
    // the platform set the context up for this thread while nothing else
    // competes for it.
    if (void (*makeCurrent)() = TavBootFlow::GetGraphics().makeContextCurrent)
        makeCurrent();
}

} // namespace

void BootFlowStateInitialising::Enter()
{
    g_worker = TavThread::Create("BootFlowStateInitialising", Work, nullptr, TavThread::kDefaultPriority);
    TavThread::Signal(g_worker);
}

void BootFlowStateInitialising::Update()
{
    TavBootFlow::UpdateServices();
    if (g_worker && TavThread::PollDone(g_worker))
        TavBootFlow::SetNextState(TavBootFlow::kStateAnalysing);
}

void BootFlowStateInitialising::Exit()
{
    TavThread::Destroy(g_worker);
    g_worker = nullptr;
}

TavThread* BootFlowStateInitialising::GetWorker()
{
    return g_worker;
}
