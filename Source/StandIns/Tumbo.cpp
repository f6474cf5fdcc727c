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

namespace {
float g_position[3] = {};
} // namespace

void Tumbo::Teleport(const float position[3], const float orientation[4])
{
    standins::RecordF("Tumbo::Teleport", "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", static_cast<double>(position[0]),
                      static_cast<double>(position[1]), static_cast<double>(position[2]),
                      static_cast<double>(orientation[0]), static_cast<double>(orientation[1]),
                      static_cast<double>(orientation[2]), static_cast<double>(orientation[3]));
    for (int i = 0; i < 3; ++i)
        g_position[i] = position[i];
}

void Tumbo::GetPosition(float outPosition[3])
{
    for (int i = 0; i < 3; ++i)
        outPosition[i] = g_position[i];
}

void Tumbo::SetStateMachineState([[maybe_unused]] const char* from, [[maybe_unused]] const char* to)
{
    standins::RecordF("Tumbo::SetStateMachineState", "%s,%s", from, to);
}

void Tumbo::SetStateMachineTargetState([[maybe_unused]] const char* machine, [[maybe_unused]] const char* target)
{
    standins::RecordF("Tumbo::SetStateMachineTargetState", "%s,%s", machine, target);
}

void Tumbo::SetControlParameter([[maybe_unused]] const char* name, [[maybe_unused]] float value)
{
    standins::RecordF("Tumbo::SetControlParameter", "%s", name);
}
