/*
 * Forwards each call to the one installed PlayerTumbo, so systems below the character can reach
 * the player without knowing its class. Install sets the shared pointer that all the other
 * functions read at the moment of the call. Null names are stopped here and never reach the Tumbo.
 */
#include "ThePlayer.h"

namespace {
PlayerTumbo* g_tumbo = nullptr;
} // namespace

void ThePlayer::Install(PlayerTumbo* tumbo)
{
    g_tumbo = tumbo;
}

PlayerTumbo* ThePlayer::Get()
{
    return g_tumbo;
}

bool ThePlayer::GetPosition(float outPosition[3])
{
    if (!g_tumbo)
        return false;
    g_tumbo->GetPlayerPosition(outPosition);
    return true;
}

int32_t ThePlayer::GetXpBoostPercent()
{
    // 0 means either no boost or no player; a caller that must tell them apart checks Get().
    return g_tumbo ? g_tumbo->GetXpBoostPercent() : 0;
}

float ThePlayer::GetConsumableEffectTime(const char* effect)
{
    return g_tumbo && effect ? g_tumbo->GetConsumableEffectTime(effect) : 0.0f;
}

int32_t ThePlayer::GetDriveState()
{
    // The fallback 0 differs from kPhysicalDrive (4), so an absent player never reads as
    // physically driven.
    return g_tumbo ? g_tumbo->GetDriveState() : 0;
}

bool ThePlayer::GetJointTrackerPosition(int32_t tracker, float outPosition[3])
{
    // False covers both a missing player and a tracker index the Tumbo rejects.
    return g_tumbo && g_tumbo->GetJointTrackerPosition(tracker, outPosition);
}

bool ThePlayer::IsPhysicalBodyActive()
{
    return g_tumbo && g_tumbo->IsPhysicalBodyActive();
}

bool ThePlayer::HasStandingSupport()
{
    return g_tumbo && g_tumbo->HasStandingSupport();
}

bool ThePlayer::IsNavigatorMoving()
{
    return g_tumbo && g_tumbo->IsNavigatorMoving();
}

uint32_t ThePlayer::GetActiveNodeFlags()
{
    return g_tumbo ? g_tumbo->GetActiveNodeFlags() : 0u;
}

float ThePlayer::GetControlParameter(const char* name)
{
    return g_tumbo && name ? g_tumbo->GetControlParameter(name) : 0.0f;
}

void ThePlayer::SetControlParameter(const char* name, float value)
{
    if (g_tumbo && name)
        g_tumbo->SetControlParameter(name, value);
}

void ThePlayer::Teleport(const float position[3], const float orientation[4])
{
    // Unlike the names below, the two arrays are passed on unchecked, so both must be valid.
    if (g_tumbo)
        g_tumbo->Teleport(position, orientation);
}

void ThePlayer::SetStateMachineState(const char* machine, const char* state)
{
    if (g_tumbo && machine && state)
        g_tumbo->SetStateMachineState(machine, state);
}

void ThePlayer::SetStateMachineTargetState(const char* machine, const char* target)
{
    if (g_tumbo && machine && target)
        g_tumbo->SetStateMachineTargetState(machine, target);
}

void ThePlayer::BroadcastRequest(const char* request)
{
    if (g_tumbo && request)
        g_tumbo->BroadcastRequest(request);
}

void ThePlayer::ApplyTimedItem(const char* name)
{
    if (g_tumbo && name)
        g_tumbo->ApplyTimedItem(name);
}
