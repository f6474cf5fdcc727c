#include "Tumbo.h"

#include "StandInRecord.h"

void Tumbo::ApplyTimedItem([[maybe_unused]] const char* name)
{
    standins::RecordF("Tumbo::ApplyTimedItem", "%s", name);
}

void Tumbo::BroadcastRequest([[maybe_unused]] const char* request)
{
    standins::RecordF("Tumbo::BroadcastRequest", "%s", request);
}
