#pragma once

// How an arm or a leg braces against an approaching hazard: the limb's end
// goes out to meet the hazard's point, timed by a collision model of body,
// limb end and hazard (BraceDynamic), and the limb stiffens as much as the
// impact's imminence demands of its strength. A leg whose foot already rests
// braces in place and moves the body instead. The arm's feedback asks the
// upper body to turn its reach cone toward the hazard; the leg's tells its
// section's brace chooser how far it points away from its brace line.


#include "QMBipedBehaviours/Environment/EnvironmentPatch.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbSupportBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
namespace QMBipedBehaviours {

// Whether the target of an arm's brace keeps (or starts) the brace: false
// while the target lies close to the trunk's line (|u × n| · h below 0.45,
// h = 1.3 for a brace already on, 0.7 for one that is off) on the side away
// from the shoulders (m · u below 0). u is the unit direction from the chest
// to the target, n the unit direction from the body's centre of mass to the
// shoulders, m the approach direction.
bool keepsArmBrace(const QMP::Vector3& u, const QMP::Vector3& n, const QMP::Vector3& m, bool active);

// The arm brace's approach correction: how far, as a fraction of the
// shoulders' distance from the centre of mass, the target moves across the
// hazard's normal. Dimensionless, 0 to 0.4.
float armBraceApproachFraction(const QMP::Vector3& m, const QMP::Vector3& crossZ, const QMP::Vector3& hazardNormal);

// The point of a patch nearest to `query`, on the object's surface and
// within its bounds when the patch has them.
QMP::Vector3 nearestPointOnPatch(const Environment::Patch& patch, const QMP::Vector3& query);

void startArmBrace(ArmBraceData& data);

// The brace control of an arm: nothing while the arm is held by a
// constraint, the hazard is unimportant or passes beside the trunk, or does
// not close on the chest.
void updateArmBrace(const ArmData& arm, const ArmInputs& armInputs, const LimbFeedbackInputs& state,
                    const MyNetworkData& network, const ArmBraceInputs& inputs,
                    const LimbBraceFeedbackInputs& feedbackInputs, ArmBraceData& data, LimbBraceOutputs& outputs);

// The brace control of a leg: only for a target inside its reach cone and
// when its section chose it; a standing leg braces in place.
void updateLegBrace(const LegData& leg, const LimbFeedbackInputs& state, const MyNetworkData& network,
                    const LegBraceInputs& inputs, const LimbBraceFeedbackInputs& feedbackInputs, LegBraceData& data,
                    LimbBraceOutputs& outputs);

void feedbackArmBrace(const ArmData& arm, const LimbFeedbackInputs& state, const ArmBraceInputs& inputs,
                      const ArmBraceData& data, LimbBraceFeedbackOutputs& feedbackOutputs);
void feedbackLegBrace(const LimbFeedbackInputs& state, const LegBraceData& data,
                      LimbBraceFeedbackOutputs& feedbackOutputs);

} // namespace QMBipedBehaviours
