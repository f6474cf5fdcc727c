#pragma once

// The logic of the spine and its children, and of the writhe interface that
// feeds the limbs' writhe modules, as plain functions over their blocks; the
// module entry points only find the blocks.

#include "QMBipedBehaviours/Behaviours/BehaviourData.h"
#include "QMBipedBehaviours/Behaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineStateBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

namespace QMBipedBehaviours {

// What the spine's logic reads of the spine's limb state (the block the
// network's feedback step fills).
struct SpineLimbState
{
    QMP::Matrix34 endTM;  // the chest
    QMP::Matrix34 rootTM; // the pelvis
    QMP::Vector3 endVelocity;
    QMP::Vector3 endAngularVelocity;
    QMP::Vector3 rootVelocity;
    QMP::Vector3 rootAngularVelocity;
    QMP::Vector3 frameAxis; // the third axis of the limb frame (unit)
    float frameAngle = 0.0f; // radians
    float supportAmount = 0.0f; // how much the spine itself is supported
    bool inContact = false;
};
SpineLimbState spineLimbStateOf(const SpineFeedbackInputs& feedbackInputs);

// The unit direction from the root's translation to the end's; (1, 0, 0)
// when they coincide.
QMP::Vector3 spineDirectionOf(const SpineLimbState& state);

// Switch-on of the spine with the given array index.
void startSpine(const MyNetworkData& network, int32_t arrayIndex, SpineData& data);
// The spine's gains and the response of each body request.
void updateSpine(const MyNetworkData& network, const SpineInputs& inputs, const SpineLimbState& state,
                 SpineData& data, float dt);

// The spine's report: the chest's state, the requests as answered, the
// reference pose and the support totals.
void feedbackSpine(const MyNetworkData& network, const SpineInputs& inputs, const SpineLimbState& state,
                   SpineData& data, SpineFeedbackOutputs& feedbackOutputs);

// The merged body requests as the spine's control; nothing is written while
// no request has an importance.
void updateSpineControl(const SpineData& spine, const SpineInputs& spineInputs, const SpineLimbState& state,
                        const SpineControlInputs& inputs, SpineControlOutputs& outputs);
// The chest held at its wanted pose relative to the support frame, as
// requests, with the spine's own requests passed on.
void updateSpineSupport(const SpineData& spine, const SpineLimbState& state, const SpineSupportInputs& inputs,
                        const SpineSupportFeedbackInputs& feedbackInputs, SpineSupportOutputs& outputs);
// The whole-spine poses (relative to the pelvis) as the two pose controls.
void updateSpinePose(const SpineData& spine, const SpineLimbState& state, const SpinePoseInputs& inputs,
                     SpinePoseOutputs& outputs);

// Switch-on: identity target, a seeded generator and a target due at once.
void startSpineWrithe(SpineWritheData& data, uint32_t seed);
// Random chest poses near a basis, a new one every period, held relative to
// the moving pelvis.
void updateSpineWrithe(const SpineData& spine, const SpineLimbState& state, const SpineWritheInputs& inputs,
                       SpineWritheData& data, SpineWritheOutputs& outputs, float dt);

// One limb slot of the writhe behaviour's settings.
struct WritheSlot
{
    float weight = 0.0f; // the slot takes part above 0
    float strength = 0.0f;
    QMP::Matrix34 basis;
    bool useBasis = false;
    float driveCompensationScale = 0.0f;
    float amplitude = 0.0f;
    float frequency = 0.0f; // per second, positive for a slot that writhes
};
// Slots in body order: arms 0 and 1, head, legs 0 and 1, spine.
// The behaviour's settings per slot.
void writheSlotsFrom(const WritheBehaviourData& behaviour, WritheSlot slots[6]);
void updateWritheInterface(const MyNetworkData& network, const WritheSlot slots[6],
                           WritheBehaviourInterfaceOutputs& outputs);

} // namespace QMBipedBehaviours
