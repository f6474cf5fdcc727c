/*
 * Stands between the game and the player's Tumbo. Commands are recorded first, then passed on to
 * the player character or its animation network if there is one. Queries prefer the installed live
 * sources, or the network for control parameters, and otherwise answer from values set beforehand,
 * most of them only while the answers say a player character exists. SetPlayerCharacter and
 * TumboStandInSources::Set therefore decide how much of this reaches a real character.
 */
#include "Tumbo.h"
#include "TumboStandInSources.h"

#include "Character.h"
#include "StandInRecord.h"

#include <map>
#include <string>

#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"

#include "KR/AttribAddress.h"
#include "KR/NetworkDef.h"

void Tumbo::ApplyTimedItem([[maybe_unused]] const char* name)
{
    standins::RecordF("Tumbo::ApplyTimedItem", "%s", name);
}

// Reads the settable answer, not the position Teleport keeps; GetPosition gives that one.
bool Tumbo::GetPlayerPosition(float outPosition[3])
{
    const standins::Answers& answers = standins::GetAnswers();
    if (!answers.hasPlayerCharacter)
        return false;
    for (int i = 0; i < 3; ++i)
        outPosition[i] = answers.playerPosition[i];
    return true;
}

int32_t Tumbo::GetXpBoostPercent()
{
    const standins::Answers& answers = standins::GetAnswers();
    return answers.hasPlayerCharacter ? answers.xpBoostPercent : 0;
}

namespace {
float g_position[3] = {};
Character* g_player = nullptr;

// With every pointer null, each query's test for a source fails and the set value is used.
const TumboStandInSources::Sources kNoSources{};
// Never null, because Set swaps a null for kNoSources; Sources relies on this.
const TumboStandInSources::Sources* g_sources = &kNoSources;

// The live Tumbo's answers; without one, none (the tests' answers stand).
const TumboStandInSources::Sources& Sources()
{
    // Asks live again on every query, so answers switch over as soon as the Tumbo comes or goes. A
    // set without a live function counts as not live.
    return g_sources->live && g_sources->live() ? *g_sources : kNoSources;
}

// The world player's running network; null without a player or a network.
AnimNetworkInstance* PlayerNetwork()
{
    Character* player = g_player;
    return player ? player->GetNetworkInstance() : nullptr;
}

// A result that is not null also proves that PlayerNetwork is not null, which lets callers use the
// network without testing it again.
const KR::NetworkDef* PlayerNetworkDef()
{
    AnimNetworkInstance* network = PlayerNetwork();
    AnimNetworkDef* definition = network ? network->GetDefinition() : nullptr;
    return definition ? definition->GetNetworkDef() : nullptr;
}

// The player network's node of that name; KR::kInvalidNodeID when there is
// no network or the network has no such node (the calls then do nothing).
uint16_t PlayerNode(const char* name)
{
    // A null name gives the invalid id as well, so it never reaches the lookup.
    const KR::NetworkDef* definition = PlayerNetworkDef();
    return definition && name ? definition->getNodeIDFromNodeName(name) : KR::kInvalidNodeID;
}
} // namespace

// The request is recorded even when there is no network to receive it. A name the network does not
// know is recorded and then dropped.
void Tumbo::BroadcastRequest(const char* request)
{
    standins::RecordF("Tumbo::BroadcastRequest", "%s", request);
    const KR::NetworkDef* definition = PlayerNetworkDef();
    if (!definition || !request)
        return;
    const uint32_t message = definition->getMessageIDFromMessageName(request);
    if (message != KR::NetworkDef::kMessageIDNotFound)
        PlayerNetwork()->BroadcastRequest(message, true);
}

void Tumbo::Teleport(const float position[3], const float orientation[4])
{
    standins::RecordF("Tumbo::Teleport", "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f", static_cast<double>(position[0]),
                      static_cast<double>(position[1]), static_cast<double>(position[2]),
                      static_cast<double>(orientation[0]), static_cast<double>(orientation[1]),
                      static_cast<double>(orientation[2]), static_cast<double>(orientation[3]));
    // Kept before the player is looked at, so GetPosition reports the teleport even when no
    // character exists to move.
    for (int i = 0; i < 3; ++i)
        g_position[i] = position[i];
    if (Character* player = g_player)
        player->Teleport(QMP::Vector3(position[0], position[1], position[2]),
                         QMP::Quat(orientation[0], orientation[1], orientation[2], orientation[3]));
}

void Tumbo::GetPosition(float outPosition[3])
{
    for (int i = 0; i < 3; ++i)
        outPosition[i] = g_position[i];
}

// Despite its name, from is looked up as the state machine's node and to as the state it enters.
// If either is missing from the network, nothing beyond the record happens.
void Tumbo::SetStateMachineState(const char* from, const char* to)
{
    standins::RecordF("Tumbo::SetStateMachineState", "%s,%s", from, to);
    const uint16_t machine = PlayerNode(from);
    const uint16_t state = PlayerNode(to);
    if (machine != KR::kInvalidNodeID && state != KR::kInvalidNodeID)
        PlayerNetwork()->SetStateMachineState(machine, state);
}

void Tumbo::SetStateMachineTargetState(const char* machine, const char* target)
{
    standins::RecordF("Tumbo::SetStateMachineTargetState", "%s,%s", machine, target);
    // The network has no separate target: the machine goes straight to it.
    const uint16_t machineNode = PlayerNode(machine);
    const uint16_t state = PlayerNode(target);
    if (machineNode != KR::kInvalidNodeID && state != KR::kInvalidNodeID)
        PlayerNetwork()->SetStateMachineState(machineNode, state);
}

void Tumbo::SetControlParameter(const char* name, float value)
{
    // Only the name is recorded, so the value cannot be read back from the record.
    standins::RecordF("Tumbo::SetControlParameter", "%s", name);
    const uint16_t node = PlayerNode(name);
    if (node != KR::kInvalidNodeID)
        PlayerNetwork()->SetControlParameterFloat(node, value);
}

namespace {
// The answers set for the queries below. They last until set again or until ResetStandIn.
int32_t g_driveState = 0;
std::map<std::string, float> g_controlParameters;
bool g_standing = false;
bool g_navigatorMoving = false;
uint32_t g_nodeFlags = 0;
} // namespace

float Tumbo::GetControlParameter(const char* name)
{
    const uint16_t node = PlayerNode(name);
    // A node in the network wins over a set value: if the network holds 0.3 and a test set 0.8
    // under the same name, the answer is 0.3.
    if (node != KR::kInvalidNodeID)
        return PlayerNetwork()->GetControlParameterFloat(node);
    // The null test comes first because a null name cannot be turned into a map key.
    const auto it = name ? g_controlParameters.find(name) : g_controlParameters.end();
    return it != g_controlParameters.end() && standins::GetAnswers().hasPlayerCharacter ? it->second : 0.0f;
}

void Tumbo::SetStandInControlParameter(const char* name, float value)
{
    // Kept apart from the network: it shows through GetControlParameter only while the network
    // lacks a node of that name. The name must not be null.
    g_controlParameters[name] = value;
}

void TumboStandInSources::Set(const Sources* sources)
{
    // Only the pointer is kept, so the sources must outlive their use here. Passing null returns
    // the queries to the set values.
    g_sources = sources ? sources : &kNoSources;
}

bool Tumbo::HasStandingSupport()
{
    // A live source's answer is final: if it says false, the set value is not consulted.
    if (Sources().standingSupport)
        return Sources().standingSupport();
    return standins::GetAnswers().hasPlayerCharacter && g_standing;
}

void Tumbo::SetStandingSupport(bool standing)
{
    g_standing = standing;
}

bool Tumbo::IsNavigatorMoving()
{
    if (Sources().navigatorMoving)
        return Sources().navigatorMoving();
    return standins::GetAnswers().hasPlayerCharacter && g_navigatorMoving;
}

void Tumbo::SetNavigatorMoving(bool moving)
{
    g_navigatorMoving = moving;
}

uint32_t Tumbo::GetActiveNodeFlags()
{
    // The sources have no entry for node flags, so this answers from the set value even while a
    // Tumbo is live.
    return standins::GetAnswers().hasPlayerCharacter ? g_nodeFlags : 0u;
}

void Tumbo::SetActiveNodeFlags(uint32_t flags)
{
    g_nodeFlags = flags;
}

int32_t Tumbo::GetDriveState()
{
    if (Sources().driveState)
        return Sources().driveState();
    return g_driveState;
}

void Tumbo::SetDriveState(int32_t state)
{
    g_driveState = state;
}

namespace {
// Seconds by effect name; an effect without an entry reads as 0. The times do not run down by
// themselves.
std::map<std::string, float> g_effectTimes;
} // namespace

float Tumbo::GetConsumableEffectTime(const char* effect)
{
    if (Sources().consumableEffectTime)
        return Sources().consumableEffectTime(effect);
    if (!standins::GetAnswers().hasPlayerCharacter || !effect)
        return 0.0f;
    const auto found = g_effectTimes.find(effect);
    return found == g_effectTimes.end() ? 0.0f : found->second;
}

void Tumbo::SetConsumableEffectTime(const char* effect, float seconds)
{
    g_effectTimes[effect] = seconds;
}

namespace {
// One row for each tracker, holding x, y and z.
float g_trackers[2][3] = {};
bool g_physicalBody = false;
} // namespace

bool Tumbo::GetJointTrackerPosition(int32_t tracker, float outPosition[3])
{
    // The range is checked before the source is called, so a source only ever sees 0 or 1. Its
    // false is returned as it is, with no fall back to the set positions.
    if (Sources().jointTrackerPosition)
        return tracker >= 0 && tracker <= 1 && Sources().jointTrackerPosition(tracker, outPosition);
    if (!standins::GetAnswers().hasPlayerCharacter || tracker < 0 || tracker > 1)
        return false;
    for (int i = 0; i < 3; ++i)
        outPosition[i] = g_trackers[tracker][i];
    return true;
}

void Tumbo::SetJointTrackerPosition(int32_t tracker, const float position[3])
{
    // Other indexes are ignored, which keeps the write inside the two rows.
    if (tracker < 0 || tracker > 1)
        return;
    for (int i = 0; i < 3; ++i)
        g_trackers[tracker][i] = position[i];
}

bool Tumbo::IsPhysicalBodyActive()
{
    if (Sources().physicalBodyActive)
        return Sources().physicalBodyActive();
    return standins::GetAnswers().hasPlayerCharacter && g_physicalBody;
}

void Tumbo::SetPhysicalBodyActive(bool active)
{
    g_physicalBody = active;
}

// Returns the set answers to their defaults. The last teleport position, the player and the
// installed sources stay, so a caller that changed those must put them back itself.
void Tumbo::ResetStandIn()
{
    g_effectTimes.clear();
    for (auto& tracker : g_trackers)
        tracker[0] = tracker[1] = tracker[2] = 0.0f;
    g_physicalBody = false;
    g_driveState = 0;
    g_controlParameters.clear();
    g_standing = false;
    g_navigatorMoving = false;
    g_nodeFlags = 0;
}

void Tumbo::SetPlayerCharacter(Character* player)
{
    // The pointer is not owned. Set it to null before the character is destroyed, as later
    // commands would still go through it.
    g_player = player;
}

Character* Tumbo::GetPlayerCharacter()
{
    return g_player;
}
