// What the systems below the Tumbo ask of it as the player (PlayerTumbo).

#include "Tumbo.h"

#include "CraftingManager.h"

#include "KR/AttribAddress.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"

#include <cstring>

namespace {
// One pointer serves every Tumbo, and it is only borrowed: whoever sets it must keep the state
// alive until it is replaced or cleared with null. Until one is set, IsNavigatorMoving answers
// false.
const Tumbo::NavigatorState* g_navigatorState = nullptr;

// The crafting items' names for the effects, in ConsumableType order.
constexpr const char* kEffectNames[Tumbo::kNumConsumableEffects] = {
    "XPBoostPercent", "Bumblo", "Unconscious", "Freeze", "Dizzy", "Antigravity", "Angry", "TumboJuice"};
} // namespace

void Tumbo::SetNavigatorState(const NavigatorState* state)
{
    g_navigatorState = state;
}

void Tumbo::GetPlayerPosition(float outPosition[3]) const
{
    const QMP::Vector3& root = GetRootPosition();
    outPosition[0] = root.x;
    outPosition[1] = root.y;
    outPosition[2] = root.z;
}

int32_t Tumbo::GetXpBoostPercent() const
{
    // The time left decides, not the stored percentage: once the boost has run out this gives 0,
    // whatever m_boostPercentage still holds.
    return GetConsumableTimeLeft(kConsumableXpBoost) > 0.0f ? static_cast<int32_t>(m_boostPercentage) : 0;
}

float Tumbo::GetConsumableEffectTime(const char* effect) const
{
    // A null name ends the loop before strcmp could read it, and like an unknown name gives 0.
    // Effects are numbered from one while the table starts at zero, hence i + 1: "Freeze" at index
    // 3 asks for the time of effect 4. Reordering the table would therefore return another
    // effect's time.
    for (int32_t i = 0; effect && i < kNumConsumableEffects; ++i)
        if (std::strcmp(effect, kEffectNames[i]) == 0)
            return GetConsumableTimeLeft(i + 1);
    return 0.0f;
}

int32_t Tumbo::GetDriveState() const
{
    return static_cast<int32_t>(m_drive.GetCurrentState());
}

bool Tumbo::GetJointTrackerPosition(int32_t tracker, float outPosition[3]) const
{
    // Callers number trackers by PlayerTumbo's constants, which are translated below to this
    // class's own. For any other number outPosition is left untouched, so the result must be
    // checked before it is read.
    if (tracker != PlayerTumbo::kTrackerHip && tracker != PlayerTumbo::kTrackerSpineHi)
        return false;
    const QMP::Vector3& p = GetJointTracker(tracker == PlayerTumbo::kTrackerHip ? kTrackerHip : kTrackerSpineHi)
                                .GetPosition();
    outPosition[0] = p.x;
    outPosition[1] = p.y;
    outPosition[2] = p.z;
    return true;
}

bool Tumbo::IsPhysicalBodyActive() const
{
    return GetSomatraCharacter() != nullptr;
}

// The character controller's ground contact, as the network hears it.
bool Tumbo::HasStandingSupport() const
{
    const AnimNetworkInstance* instance = GetNetworkInstance();
    return instance && instance->GetNetwork()->getCharacterOnGround();
}

bool Tumbo::IsNavigatorMoving() const
{
    return g_navigatorState && g_navigatorState->IsMoving(*this);
}

uint32_t Tumbo::GetActiveNodeFlags() const
{
    // Bit n stands for flag n: flags 0 and 3 alone give 1 + 8 = 9. Flags from 32 up have no place
    // in the word and are not reported.
    uint32_t bits = 0;
    for (uint32_t flag = 0; flag < 32; ++flag)
        if (HasFlag(AnimNetworkInstance::kMainFlags, flag))
            bits |= 1u << flag;
    return bits;
}

float Tumbo::GetControlParameter(const char* name) const
{
    return GetControlParameterByName(name);
}

void Tumbo::SetControlParameter(const char* name, float value)
{
    SetControlParameterByName(name, value);
}

void Tumbo::Teleport(const float position[3], const float orientation[4])
{
    Teleport(QMP::Vector3(position[0], position[1], position[2]),
             QMP::Quat(orientation[0], orientation[1], orientation[2], orientation[3]));
}

void Tumbo::SetStateMachineState(const char* machine, const char* state)
{
    AnimNetworkInstance* instance = GetNetworkInstance();
    const uint16_t machineNode = Node(machine);
    const uint16_t stateNode = Node(state);
    // Both names must resolve and the network must exist; otherwise the machine silently stays in
    // its state.
    if (instance && machineNode != KR::kInvalidNodeID && stateNode != KR::kInvalidNodeID)
        instance->SetStateMachineState(machineNode, stateNode);
}

// The network has no separate target: the machine goes straight to it.
void Tumbo::SetStateMachineTargetState(const char* machine, const char* target)
{
    SetStateMachineState(machine, target);
}

void Tumbo::BroadcastRequest(const char* request)
{
    AnimNetworkInstance* instance = GetNetworkInstance();
    const uint32_t message = Message(request);
    // A name the network does not know is dropped without any sign to the caller.
    if (instance && message != KR::NetworkDef::kMessageIDNotFound)
        instance->BroadcastRequest(message, true);
}

void Tumbo::ApplyTimedItem(const char* name)
{
    // The item takes effect by crafting its recipe on the spot; a name without a recipe does
    // nothing.
    if (const CraftingRecipe* recipe = CraftingManager::FindRecipe(name))
        recipe->Craft();
}
