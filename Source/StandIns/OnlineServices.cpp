#include "OnlineServices.h"

#include "StandInRecord.h"

void OnlineServices::Initialise()
{
    standins::Record("OnlineServices::Initialise");
}

void OnlineServices::Shutdown()
{
    standins::Record("OnlineServices::Shutdown");
}

void OnlineServices::Start()
{
    standins::Record("OnlineServices::Start");
}

int32_t OnlineServices::WaitForPortal([[maybe_unused]] float seconds)
{
    standins::RecordF("OnlineServices::WaitForPortal", "%g", static_cast<double>(seconds));
    return 1;
}

void OnlineServices::Update([[maybe_unused]] float dt)
{
    standins::RecordF("OnlineServices::Update", "%g", static_cast<double>(dt));
}

void OnlineServices::Stop()
{
    standins::Record("OnlineServices::Stop");
}

void OnlineServices::StopAll()
{
    standins::Record("OnlineServices::StopAll");
}
