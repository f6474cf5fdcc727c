/*
 * Answers a player's queries from one shared object whose public fields a test fills in, and
 * passes its commands to the call log. SetControlParameter and Teleport also change fields that
 * later queries read back, while the state machine, broadcast and timed item commands only leave
 * an entry.
 */
#include "FakePlayer.h"

#include "StandInRecord.h"

namespace standins {

namespace {
FakePlayer g_fake;

class FakePlayerSource final : public PlayerSource {
public:
    PlayerTumbo* Current() const override { return &g_fake; }
};

double D(float value)
{
    return static_cast<double>(value);
}
} // namespace

void FakePlayer::GetPlayerPosition(float outPosition[3]) const
{
    for (int i = 0; i < 3; ++i)
        outPosition[i] = position[i];
}

float FakePlayer::GetConsumableEffectTime(const char* effect) const
{
    // find is used because the method is const and an unknown effect must answer 0 without adding
    // an entry. The name becomes a std::string key, so it must not be null.
    const auto found = effectTimes.find(effect);
    return found == effectTimes.end() ? 0.0f : found->second;
}

bool FakePlayer::GetJointTrackerPosition(int32_t tracker, float outPosition[3]) const
{
    // Trackers 0 and 1 exist; for -1 or 2 the answer is false and outPosition stays as the caller
    // left it.
    if (tracker < 0 || tracker > 1)
        return false;
    for (int i = 0; i < 3; ++i)
        outPosition[i] = trackers[tracker][i];
    return true;
}

float FakePlayer::GetControlParameter(const char* name) const
{
    const auto found = controlParameters.find(name);
    return found == controlParameters.end() ? 0.0f : found->second;
}

void FakePlayer::SetControlParameter(const char* name, float value)
{
    RecordF("Tumbo::SetControlParameter", "%s", name);
    controlParameters[name] = value;
}

void FakePlayer::Teleport(const float at[3], const float orientation[4])
{
    // Three decimals keep the entry stable for comparing: 1.23456 is logged as 1.235. The
    // orientation is logged but not stored.
    RecordF("Tumbo::Teleport", "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", D(at[0]), D(at[1]), D(at[2]), D(orientation[0]),
            D(orientation[1]), D(orientation[2]), D(orientation[3]));
    for (int i = 0; i < 3; ++i)
        position[i] = at[i];
}

void FakePlayer::SetStateMachineState(const char* machine, const char* state)
{
    RecordF("Tumbo::SetStateMachineState", "%s,%s", machine, state);
}

void FakePlayer::SetStateMachineTargetState(const char* machine, const char* target)
{
    RecordF("Tumbo::SetStateMachineTargetState", "%s,%s", machine, target);
}

void FakePlayer::BroadcastRequest(const char* request)
{
    RecordF("Tumbo::BroadcastRequest", "%s", request);
}

void FakePlayer::ApplyTimedItem(const char* name)
{
    RecordF("Tumbo::ApplyTimedItem", "%s", name);
}

FakePlayer& GetFakePlayer()
{
    return g_fake;
}

const PlayerSource& GetFakePlayerSource()
{
    static const FakePlayerSource source;
    return source;
}

void ResetFakePlayer()
{
    // Assigns over the object in place, so references from GetFakePlayer stay valid.
    g_fake = FakePlayer();
}

} // namespace standins
