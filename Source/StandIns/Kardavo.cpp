/*
 * Records entering, leaving and each update's time step, without checking their order.
 */
#include "Kardavo.h"

#include "StandInRecord.h"

void Kardavo::Enter()
{
    standins::Record("Kardavo::Enter");
}

void Kardavo::Exit()
{
    standins::Record("Kardavo::Exit");
}

void Kardavo::Update([[maybe_unused]] float dt)
{
    standins::RecordF("Kardavo::Update", "%g", static_cast<double>(dt));
}
