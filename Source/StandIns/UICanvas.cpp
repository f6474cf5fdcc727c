#include "UICanvas.h"

#include "StandInRecord.h"

void UICanvas::CreateScreens()
{
    standins::Record("UICanvas::CreateScreens");
}

void UICanvas::DestroyScreens()
{
    standins::Record("UICanvas::DestroyScreens");
}

void UICanvas::Initialise()
{
    standins::Record("UICanvas::Initialise");
}

void UICanvas::Shutdown()
{
    standins::Record("UICanvas::Shutdown");
}

void UICanvas::Update([[maybe_unused]] float dt)
{
    standins::RecordF("UICanvas::Update", "%g", static_cast<double>(dt));
}

void UICanvas::DisableInputFor([[maybe_unused]] int32_t milliseconds)
{
    standins::RecordF("UICanvas::DisableInputFor", "%d", milliseconds);
}
