#include "GameTumboAnswers.h"

#include "AnimNetworkInstance.h"
#include "Character/Tumbo/Tumbo.h"
#include "CharacterNavigator.h"
#include "GameTumboWiring.h"

#include "KR/Network.h"

#include <cstring>

namespace {

bool Live()
{
    return GameTumboWiring::GetTumbo() != nullptr;
}

int32_t DriveState()
{
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    return tumbo ? static_cast<int32_t>(tumbo->GetDriveStateMachine().GetCurrentState()) : 0;
}

bool JointTrackerPosition(int32_t tracker, float outPosition[3])
{
    const Tumbo* tumbo = GameTumboWiring::GetTumbo();
    if (!tumbo)
        return false;
    const int32_t index = tracker == 0 ? Tumbo::kTrackerHip : Tumbo::kTrackerSpineHi;
    const QMP::Vector3& p = tumbo->GetJointTracker(index).GetPosition();
    outPosition[0] = p.x;
    outPosition[1] = p.y;
    outPosition[2] = p.z;
    return true;
}

// The behaviour character holds the body.
bool PhysicalBodyActive()
{
    const Tumbo* tumbo = GameTumboWiring::GetTumbo();
    return tumbo && tumbo->GetSomatraCharacter() != nullptr;
}

// The character controller's ground contact, as the network hears it.
bool StandingSupport()
{
    const Tumbo* tumbo = GameTumboWiring::GetTumbo();
    const AnimNetworkInstance* instance = tumbo ? tumbo->GetNetworkInstance() : nullptr;
    return instance && instance->GetNetwork()->getCharacterOnGround();
}

bool NavigatorMoving()
{
    const CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
    return navigator && navigator->GetState() == CharacterNavigator::kMoving;
}

// The effects by the crafting items' names for them.
float ConsumableEffectTime(const char* effect)
{
    static constexpr const char* kNames[] = {"XPBoostPercent", "Bumblo",      "Unconscious", "Freeze",
                                             "Dizzy",          "Antigravity", "Angry",       "TumboJuice"};
    const Tumbo* tumbo = GameTumboWiring::GetTumbo();
    if (!tumbo || !effect)
        return 0.0f;
    for (int32_t i = 0; i < Tumbo::kNumConsumableEffects; ++i)
        if (std::strcmp(effect, kNames[i]) == 0)
            return tumbo->GetConsumableTimeLeft(i + 1);
    return 0.0f;
}

const TumboStandInSources::Sources kSources{Live,
                                             ConsumableEffectTime,
                                             DriveState,
                                             JointTrackerPosition,
                                             PhysicalBodyActive,
                                             StandingSupport,
                                             NavigatorMoving};

} // namespace

void GameTumboAnswers::Install()
{
    TumboStandInSources::Set(&kSources);
}

const TumboStandInSources::Sources& GameTumboAnswers::GetSources()
{
    return kSources;
}
