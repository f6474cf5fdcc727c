/*
 * Puts null checks between the game systems and a player character that may be absent. Each method
 * asks Current once, keeps the result for that call and either forwards to it or falls back to
 * false, 0 or doing nothing. Nothing is cached between calls, so a replaced character is picked up
 * at the next one.
 */
#include "PlayerSource.h"

namespace {

class NoPlayerSource final : public PlayerSource {
public:
    PlayerTumbo* Current() const override { return nullptr; }
};

// Has no state, so every system without a player can share this one object.
const NoPlayerSource g_none;

} // namespace

const PlayerSource& PlayerSource::None()
{
    return g_none;
}

bool PlayerSource::GetPosition(float outPosition[3]) const
{
    PlayerTumbo* tumbo = Current();
    // Returns before the output is written, so the caller's array keeps its old contents.
    if (!tumbo)
        return false;
    tumbo->GetPlayerPosition(outPosition);
    return true;
}

int32_t PlayerSource::GetXpBoostPercent() const
{
    PlayerTumbo* tumbo = Current();
    return tumbo ? tumbo->GetXpBoostPercent() : 0;
}

float PlayerSource::GetConsumableEffectTime(const char* effect) const
{
    PlayerTumbo* tumbo = Current();
    // A null name gives 0, the same answer as an effect that is not running.
    return tumbo && effect ? tumbo->GetConsumableEffectTime(effect) : 0.0f;
}

int32_t PlayerSource::GetDriveState() const
{
    PlayerTumbo* tumbo = Current();
    // 0 is also a real state, DriveMode::kDriveHK, so this answer alone does not tell whether
    // there is a player.
    return tumbo ? tumbo->GetDriveState() : 0;
}

bool PlayerSource::GetJointTrackerPosition(int32_t tracker, float outPosition[3]) const
{
    PlayerTumbo* tumbo = Current();
    return tumbo && tumbo->GetJointTrackerPosition(tracker, outPosition);
}

bool PlayerSource::IsPhysicalBodyActive() const
{
    PlayerTumbo* tumbo = Current();
    return tumbo && tumbo->IsPhysicalBodyActive();
}

bool PlayerSource::HasStandingSupport() const
{
    PlayerTumbo* tumbo = Current();
    return tumbo && tumbo->HasStandingSupport();
}

bool PlayerSource::IsNavigatorMoving() const
{
    PlayerTumbo* tumbo = Current();
    return tumbo && tumbo->IsNavigatorMoving();
}

uint32_t PlayerSource::GetActiveNodeFlags() const
{
    PlayerTumbo* tumbo = Current();
    return tumbo ? tumbo->GetActiveNodeFlags() : 0u;
}

float PlayerSource::GetControlParameter(const char* name) const
{
    PlayerTumbo* tumbo = Current();
    return tumbo && name ? tumbo->GetControlParameter(name) : 0.0f;
}

// Const because the source itself does not change; the write goes to the character.
void PlayerSource::SetControlParameter(const char* name, float value) const
{
    PlayerTumbo* tumbo = Current();
    if (tumbo && name)
        tumbo->SetControlParameter(name, value);
}

void PlayerSource::Teleport(const float position[3], const float orientation[4]) const
{
    PlayerTumbo* tumbo = Current();
    if (tumbo)
        tumbo->Teleport(position, orientation);
}

void PlayerSource::SetStateMachineState(const char* machine, const char* state) const
{
    PlayerTumbo* tumbo = Current();
    // Both names must be given; with either one null the character is not called at all.
    if (tumbo && machine && state)
        tumbo->SetStateMachineState(machine, state);
}

void PlayerSource::SetStateMachineTargetState(const char* machine, const char* target) const
{
    PlayerTumbo* tumbo = Current();
    if (tumbo && machine && target)
        tumbo->SetStateMachineTargetState(machine, target);
}

void PlayerSource::BroadcastRequest(const char* request) const
{
    PlayerTumbo* tumbo = Current();
    if (tumbo && request)
        tumbo->BroadcastRequest(request);
}

void PlayerSource::ApplyTimedItem(const char* name) const
{
    PlayerTumbo* tumbo = Current();
    if (tumbo && name)
        tumbo->ApplyTimedItem(name);
}
