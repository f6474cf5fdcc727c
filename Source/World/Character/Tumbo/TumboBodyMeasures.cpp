// The body's measures that the game reads from the network as control
// parameters and never sets: how long the body has lain fallen and stood
// still, its stepping, the free fall's orientation error, the holding hands,
// and how far the body lies on its side. The behaviours that run measure
// most of them (the balance its steady and lost-balance times and its
// stepping, the free fall its orientation error, the hold or the grab's
// hold action its hands); no node of the compiled network carries their
// outputs to the parameters, so the character copies them in after each
// update, as it does the controller's on-ground time.
//
// The hazard awareness's measures are not copied: it runs from the start, so
// its hazard-free time would read as a hazard just passed at every boot, and
// the radar and the interests would react to it.

#include "Character/Tumbo/Tumbo.h"

#include "AnimNetworkInstance.h"

#include "KR/Network.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "SR/Character.h"

#include <cstddef>
#include <iterator>

namespace {

// Behaviour IDs of the behaviour library.
constexpr int32_t kBalance = 5;
constexpr int32_t kFreeFall = 10;
constexpr int32_t kHold = 14;
constexpr int32_t kHoldAction = 15;
// Hips slower than this (m/s) count as standing still while no balance
// measures the body.
constexpr float kStillSpeed = 0.1f;

constexpr const char* kMeasureNames[Tumbo::kMeasureCount] = {
    "ControlParameters|StandingStillTime",        "ControlParameters|FallenTime",
    "ControlParameters|SteppingTime",             "ControlParameters|StepFractionLeft",
    "ControlParameters|StepFractionRight",        "ControlParameters|FreefallOrientationError",
    "ControlParameters|CharaterVerticality",      "ControlParameters|NumHandsHolding"};

// Whether the behaviour runs: only then are its outputs read.
bool Runs(const SR::Character& character, int32_t id)
{
    SR::Behaviour* const* found = character.getBehaviourMap().find(id);
    return found && *found && (*found)->getActiveCount() > 0;
}

} // namespace

void Tumbo::BindBodyMeasures()
{
    static_assert(std::size(kMeasureNames) == std::size(decltype(m_ids.measures){}));
    for (size_t i = 0; i < kMeasureCount; ++i)
        m_ids.measures[i] = Node(kMeasureNames[i]);
}

float Tumbo::MeasureVerticality() const
{
    // The up component of the hips' side axis: 0 upright or flat on the
    // back or the front, +1 or -1 lying on one side.
    const QMP::Vector3 side = m_trackers[kTrackerHip].GetOrientation().rotateVector(QMP::Vector3(1.0f, 0.0f, 0.0f));
    return side.y;
}

void Tumbo::UpdateBodyMeasures(float dt)
{
    AnimNetworkInstance* instance = GetNetworkInstance();
    if (!instance || dt <= 0.0f)
        return;
    // Only the measures something measured this frame are written; the
    // others keep the value they have (the behaviours that measure them do
    // not run).
    float value[kMeasureCount] = {};
    bool measured[kMeasureCount] = {};
    const auto measure = [&](size_t which, float v) {
        value[which] = v;
        measured[which] = true;
    };

    SR::Character* character = GetSomatraCharacter();
    bool balanced = false;
    int32_t holdingHands = 0;
    if (character) {
        // Balance: steady, lost and supported times, the balance amount,
        // three support vectors, the stepping timer and count, and each
        // leg's step fraction.
        balanced = Runs(*character, kBalance);
        if (balanced) {
            float steady = 0.0f, lost = 0.0f, supported = 0.0f, amount = 0.0f, stepping = 0.0f;
            float forward[4] = {}, side[4] = {}, velocity[4] = {};
            int32_t steps = 0;
            float fractions[2] = {};
            SR::OutputControlParamSlot balance[] = {{&steady},   {&lost},         {&supported},    {&amount},
                                                    {forward},   {side},          {velocity},      {&stepping},
                                                    {&steps},    {&fractions[0]}, {&fractions[1]}};
            character->writeBehaviourOutputControlParams(kBalance, balance, static_cast<uint32_t>(std::size(balance)));
            // A fallen body still lying on the floor has not found its
            // balance again, whatever the balance reads for a step or two
            // from a foot left under the centre of mass as the body goes
            // down over it: it stays fallen, its time running on, and does
            // not stand still.
            const float fallen = m_ids.measures[kMeasureFallen] != KR::kInvalidNodeID
                                     ? instance->GetControlParameterFloat(m_ids.measures[kMeasureFallen])
                                     : 0.0f;
            if (fallen > 0.0f && lost < fallen) {
                const KR::PhysicsRig* rig = KR::getPhysicsRig(instance->GetNetwork());
                if (rig && m_getUpDrive.Lies(*rig)) {
                    lost = fallen + dt;
                    steady = 0.0f;
                }
            }
            measure(kMeasureStandingStill, steady);
            measure(kMeasureFallen, lost);
            measure(kMeasureSteppingTime, stepping);
            measure(kMeasureStepFractionLeft, fractions[0]);
            measure(kMeasureStepFractionRight, fractions[1]);
        }
        if (Runs(*character, kFreeFall)) {
            float orientationError = 0.0f;
            SR::OutputControlParamSlot freeFall[] = {{&orientationError}};
            character->writeBehaviourOutputControlParams(kFreeFall, freeFall, static_cast<uint32_t>(std::size(freeFall)));
            measure(kMeasureOrientationError, orientationError);
        }
        // The hold, or the grab's hold action, counts the holding hands.
        const int32_t hold = Runs(*character, kHold) ? kHold : Runs(*character, kHoldAction) ? kHoldAction : 0;
        if (hold != 0) {
            float holding = 0.0f;
            uint8_t constrained[2] = {};
            float progress = 0.0f, holdTime = 0.0f;
            float edge[4] = {};
            // The hold action has no edge output: its slot stays unwritten.
            SR::OutputControlParamSlot slots[] = {{&holding},  {&constrained[0]}, {&constrained[1]},
                                                  {&progress}, {&holdTime},       {edge}};
            character->writeBehaviourOutputControlParams(hold, slots, static_cast<uint32_t>(std::size(slots)));
            holdingHands = static_cast<int32_t>(holding);
        }
    }
    if (!balanced) {
        // Without a balance measuring it the animation alone carries the
        // body: not fallen, and still while the hips hardly move.
        const QMP::Vector3& v = m_trackers[kTrackerHip].GetVelocity();
        measure(kMeasureFallen, 0.0f);
        measure(kMeasureStandingStill,
                v.x * v.x + v.y * v.y + v.z * v.z < kStillSpeed * kStillSpeed
                    ? instance->GetControlParameterFloat(m_ids.measures[kMeasureStandingStill]) + dt
                    : 0.0f);
    }
    measure(kMeasureVerticality, MeasureVerticality());

    for (size_t i = 0; i < kMeasureCount; ++i) {
        const uint16_t node = m_ids.measures[i];
        if (node == KR::kInvalidNodeID)
            continue;
        if (i == kMeasureHoldingHands)
            instance->SetControlParameterInt(node, holdingHands);
        else if (measured[i])
            instance->SetControlParameterFloat(node, value[i]);
    }
}
