#pragma once

// The body frame's and body balance's logic as plain functions on their
// blocks: the balance frame, support point and ground motion (feedback),
// the balance pose, balance amount, stepping decision, pelvis, chest and
// spine targets, lean, assistance push and support strengths (update), and
// the body and chest motion summaries (the body frame's feedback).


#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Balance/SupportPolygon.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include <cstdint>

namespace QMBipedBehaviours {

// Writes the support and step switches of every limb slot from the inputs'
// four flags; answers how many slots take part: the legs alone, or 2 plus
// the arms when either arm flag is set.
uint32_t setSupportAndStepEnabledOnLimbs(BodyBalanceData& data, const BodyBalanceInputs& inputs,
                                         const MyNetworkData& network);

void startBodyBalance(BodyBalanceData& data, const MyNetworkData& network);

// The views one body balance step reads besides its own blocks.
struct BodyBalanceContext
{
    const BodyFrameFeedbackInputs& body;
    const MyNetworkData& network;
};

void bodyBalanceFeedback(BodyBalanceData& data, const BodyBalanceInputs& inputs,
                         const BodyBalanceFeedbackInputs& feedbackInputs, const BodyBalanceContext& context,
                         BodyBalanceFeedbackOutputs& outputs, float dt);

void bodyBalanceUpdate(BodyBalanceData& data, const BodyBalanceInputs& inputs,
                       const BodyBalanceFeedbackInputs& feedbackInputs, const BodyBalanceContext& context,
                       BodyBalanceOutputs& outputs, float dt);

// How well the centre of mass `com` stands over the polygon seen along `v`:
// above 1 inside, 1 on the edge grown by half the margin, 0 at two margins
// outside; scaled down to 0 as the centre of mass sinks from 0.3 to 0.2 body
// lengths above the support point. A margin of 0 or less counts as a
// millionth of a body length, so the answer stays finite.
float calcBalanceAmountAt(const QMP::Vector3& com, const SupportPolygonShape& polygon, const MyNetworkData& network,
                          const BodyBalanceData& data, const BalanceParameters& parameters, const QMP::Vector3& v);

// The support margin the balance divides by: `supportMargin`, or a
// millionth of a body length when it is not above that.
float usableSupportMargin(float supportMargin, float lengthScale);

// The transform whose toEulerXYZ gives `angles` (x, y, z in radians).
QMP::Matrix34 matrixFromEulerXYZ(const QMP::Vector3& angles);

// Rotation vector of a quaternion (the shorter way round) and back.
QMP::Vector3 rotationVectorOf(const QMP::Quat& q);
QMP::Quat quatOfRotationVector(const QMP::Vector3& r);

void bodyFrameFeedback(BodyFrameData& data, const BodyFrameFeedbackInputs& feedbackInputs,
                       const MyNetworkData& network, BodyFrameFeedbackOutputs& outputs, float dt);

} // namespace QMBipedBehaviours
