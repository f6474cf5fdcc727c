#pragma once

// The logic of the reach, reaction, pose and placement modules as plain
// functions over their blocks and their limb's view (its data, its inputs
// and its measured state), so that the module entry points only gather the
// blocks and hand them over.
//
// Notation shared by them: E is the limb end (translation of the limb
// state's `endTM`), R the limb root (translation of `rootTM`), L and C the
// limb's length scale and chain length. "Unit" falls back to (1, 0, 0) for
// vectors shorter than the smallest normal float.


#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbMotionBlocks.h"
#include "QMBipedBehaviours/Limbs/PoseBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"
#include <cstdint>

namespace QMBipedBehaviours {

struct ArmView
{
    const ArmData& data;
    const ArmInputs& inputs;
    const LimbFeedbackInputs& state;
};

struct LegView
{
    const LegData& data;
    const LimbFeedbackInputs& state;
};

// The clearance the hands keep from the body's axis before any scale: the
// body's second value, read as the float it holds (0 when it is not a
// positive finite number).
float bodyClearance(const MyNetworkData& network);

// Whether `p` lies on the side the normal of triangle a, b, c points to;
// `bits` names the edges (1 a-b, 2 b-c, 4 c-a) outside which its projection
// onto the triangle's plane lies (0: inside). A degenerate triangle uses the
// normal (1, 0, 0).
bool pointInTrianglePrism(const QMP::Vector3& p, const QMP::Vector3& a, const QMP::Vector3& b,
                          const QMP::Vector3& c, uint32_t& bits);

// The elbow swivel that opens the arm away from the body for a hand target
// `target`, with `pelvis` the pelvis position: -0.5 while the target lies
// above the reach cone's apex along the body's axis, fading to 0 over half
// the chain length below it, then the cosine between the shoulder's and the
// target's sideways directions.
float automaticSwivel(const LimbFeedbackInputs& state, const QMP::Vector3& pelvis, const QMP::Vector3& target,
                      float chainLength);

// --- reach for a body part -------------------------------------------------

void startArmReachForBodyPart(ArmReachForBodyPartData& data);
// Takes the request, holds the default pose while waiting for the carrying
// limb to move aside or while there is no request, and otherwise builds the
// reach control along a path around the torso and the other arm.
void updateArmReachForBodyPart(ArmReachForBodyPartData& data, const ArmReachForBodyPartInputs& inputs,
                               const ArmReachForBodyPartFeedbackInputs& feedbackInputs, const ArmView& arm,
                               const MyNetworkData& network, ArmReachForBodyPartOutputs& outputs);
// Times the reach (reaching, at target, timed out, done), fades it out and
// asks the chest and pelvis to turn and the pelvis to lower.
void feedbackArmReachForBodyPart(ArmReachForBodyPartData& data, const ArmReachForBodyPartInputs& inputs,
                                 const ArmView& arm, const MyNetworkData& network,
                                 ArmReachForBodyPartFeedbackOutputs& feedbackOutputs, float dt);

// --- reach for the world ---------------------------------------------------

// The incoming reach control with its position target taken around the body,
// held within what the drive covers and within reach, and its swivel set.
void updateArmReachForWorld(const ArmReachForWorldInputs& inputs, const ArmView& arm, const MyNetworkData& network,
                            ArmReachForWorldOutputs& outputs);
// The distance still to go, and the body's turn and shift toward the point.
void feedbackArmReachForWorld(const ArmReachForWorldInputs& inputs, const ArmView& arm, const MyNetworkData& network,
                              ArmReachForWorldFeedbackOutputs& feedbackOutputs);

// --- reactions -------------------------------------------------------------

// While either arm reaches for a point on this arm: the hand to the
// behaviour's reaction pose, approached from outside along the reach cone.
void updateArmReachReaction(const ArmReachReactionInputs& inputs, const ArmView& arm,
                            ArmReachReactionOutputs& outputs);
// While the body is unsupported and a hand reaches for a point on this leg:
// the leg swings about the hip so that the point comes toward the hand.
void updateLegReachReaction(const LimbReachReactionInputs& inputs, const LegView& leg, const MyNetworkData& network,
                            LimbMotionOutputs& outputs);

// --- pose and placement ----------------------------------------------------

// The two pose controls; the arm's ordinary control is damped more while the
// hand is far from a weakly held pose.
void updateArmPose(const LimbPoseInputs& inputs, const ArmView& arm, LimbPoseOutputs& outputs);
void updateLegPose(const LimbPoseInputs& inputs, const LegView& leg, LimbPoseOutputs& outputs);

// The hand flat on the target surface, hovering while it still slides
// toward the point; `inReach` latches with hysteresis.
void updateArmPlacement(ArmPlacementData& data, const ArmPlacementInputs& inputs, const ArmView& arm,
                        ArmPlacementOutputs& outputs);

} // namespace QMBipedBehaviours
