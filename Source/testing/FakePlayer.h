#pragma once

// A player Tumbo for tests of the systems below the character: it answers
// what a test sets and writes each command to the stand-ins' call log as
// "Tumbo::Name(arguments)". A test hands the system it tests the fake's
// source (PlayerSource::None for no player); Reset (the log's) sets its
// answers back.

#include "PlayerSource.h"

#include <map>
#include <string>

namespace standins {

class FakePlayer final : public PlayerTumbo {
public:
    float position[3] = {};
    int32_t xpBoostPercent = 0;
    int32_t driveState = 0;
    std::map<std::string, float> effectTimes;
    float trackers[2][3] = {};
    bool physicalBody = false;
    bool standing = false;
    bool navigatorMoving = false;
    uint32_t nodeFlags = 0;
    std::map<std::string, float> controlParameters;

    void GetPlayerPosition(float outPosition[3]) const override;
    int32_t GetXpBoostPercent() const override { return xpBoostPercent; }
    float GetConsumableEffectTime(const char* effect) const override;
    int32_t GetDriveState() const override { return driveState; }
    bool GetJointTrackerPosition(int32_t tracker, float outPosition[3]) const override;
    bool IsPhysicalBodyActive() const override { return physicalBody; }
    bool HasStandingSupport() const override { return standing; }
    bool IsNavigatorMoving() const override { return navigatorMoving; }
    uint32_t GetActiveNodeFlags() const override { return nodeFlags; }
    float GetControlParameter(const char* name) const override;
    void SetControlParameter(const char* name, float value) override;
    void Teleport(const float position[3], const float orientation[4]) override;
    void SetStateMachineState(const char* machine, const char* state) override;
    void SetStateMachineTargetState(const char* machine, const char* target) override;
    void BroadcastRequest(const char* request) override;
    void ApplyTimedItem(const char* name) override;
};

// The one fake the tests share.
FakePlayer& GetFakePlayer();
// The source whose player is the shared fake. Lives for the whole process.
const PlayerSource& GetFakePlayerSource();
// Sets the shared fake's answers back.
void ResetFakePlayer();

} // namespace standins
