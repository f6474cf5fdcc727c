#include "Tumbo.h"

#include "StandInRecord.h"

void Tumbo::ApplyTimedItem([[maybe_unused]] const char* name)
{
    standins::RecordF("Tumbo::ApplyTimedItem", "%s", name);
}
