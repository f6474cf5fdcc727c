#include "StandInFlowScreens.h"

#include "FlowEvent.h"
#include "StandInRecord.h"

namespace FlowScreenStandIn {

void Start(FlowEvent* event, void*)
{
    standins::RecordF("FlowScreen::Start", "%s", event->GetName().CStr());
}

void Finish(FlowEvent* event, void*)
{
    standins::RecordF("FlowScreen::Finish", "%s", event->GetName().CStr());
}

void Interrupt(FlowEvent* event, void*)
{
    standins::RecordF("FlowScreen::Interrupt", "%s", event->GetName().CStr());
}

void Resume(FlowEvent* event, void*)
{
    standins::RecordF("FlowScreen::Resume", "%s", event->GetName().CStr());
}

bool IsFinished(FlowEvent*, void*)
{
    return standins::GetAnswers().flowEventsFinish;
}

} // namespace FlowScreenStandIn
