#pragma once

// The update and feedback logic of the head and its children, as functions
// over the records they read and write, so that each can be driven on filled
// blocks. The module entry points (HeadLogic.cpp) reach the records through
// the owner chain and hand them over.
//
// P is the head position (translation of the head's endTM), F the face's
// forward direction (endTM's first row), N the neck position (rootTM's
// translation); the head's strength for the step is in HeadData.


#include "QMBipedBehaviours/HeadSpine/HeadBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
namespace QMBipedBehaviours {

// The network's scales and the head's indices (head `headIndex`), and a
// dodge response weight of 1.
void startHead(const MyNetworkData& network, int32_t headIndex, HeadData& data);
// The head's strength for this step: the network's defaults less the
// characteristics reductions, whatever their importances.
void updateHead(const MyNetworkData& network, const HeadInputs& inputs, HeadData& data);
void feedbackHead(const HeadFeedbackInputs& state, HeadFeedbackOutputs& out);

// Holds the head at the balance's head orientation relative to the neck
// root while the upper body is supported; nothing otherwise.
void updateHeadSupport(const MyNetworkData& network, const HeadData& head, const HeadInputs& headInputs,
                       const HeadFeedbackInputs& state, const HeadSupportInputs& inputs, HeadSupportOutputs& out);
// The high-priority pose, then (unless it has importance 1 or more) the
// ordinary pose, each as a control toward the pose's end in the world.
void updateHeadPose(const HeadData& head, const HeadFeedbackInputs& state, const HeadPoseInputs& inputs,
                    HeadPoseOutputs& out);

// The view test: false when `target` lies within the cone's angle (narrowed
// by `narrowing`) of the direction opposite the cone's axis; a target that
// was out of view must be 1.4 times as far from that direction to count as
// in view again. Stores the answer in `ioInView`.
bool isTargetInView(const HeadFeedbackInputs& state, const QMP::Vector3& target, float narrowing, bool& ioInView);
void updateHeadEyes(const HeadData& head, const HeadFeedbackInputs& state, const HeadEyesInputs& inputs,
                    HeadEyesData& data, HeadEyesOutputs& out);
void feedbackHeadEyes(const HeadEyesData& data, HeadEyesFeedbackOutputs& out);

void updateHeadPoint(const MyNetworkData& network, const HeadData& head, const HeadFeedbackInputs& state,
                     const HeadPointInputs& inputs, HeadPointData& data, HeadPointOutputs& out);
void feedbackHeadPoint(const MyNetworkData& network, const HeadData& head, const HeadFeedbackInputs& state,
                       const HeadPointInputs& inputs, HeadPointData& data, HeadPointFeedbackOutputs& out);

void updateHeadAvoid(const HeadData& head, const HeadInputs& headInputs, const HeadFeedbackInputs& state,
                     const HeadAvoidInputs& inputs, HeadAvoidData& data, HeadAvoidOutputs& out, float dt);
void feedbackHeadAvoid(const HeadData& head, const HeadInputs& headInputs, const HeadFeedbackInputs& state,
                       const HeadAvoidData& data, HeadAvoidFeedbackOutputs& out);

void updateHeadDodge(const MyNetworkData& network, const HeadData& head, const HeadFeedbackInputs& state,
                     const HeadDodgeInputs& inputs, HeadDodgeData& data, HeadDodgeOutputs& out, float dt);
void feedbackHeadDodge(const HeadData& head, const HeadFeedbackInputs& state, const HeadDodgeData& data,
                       HeadDodgeFeedbackOutputs& out);

} // namespace QMBipedBehaviours
