#pragma once

// Reaching for the own body: the coordinator that decides which arm reaches
// for what, the spine's reaction that turns the chest so the touching hands
// meet the point, and the two reach behaviour interfaces that turn the
// reach behaviours into network requests. Plain functions over the blocks,
// so that the module entry points only gather them.
//
// Target records (ReachBodyTarget) carry the coordinator's view of a target
// under the reach modules' names: `onLimb` is the part index within the
// carrying limb, `requestAge` the time the arm has had the target, and
// `reachMode` the body region it lies on (ReachBodyRegion).


#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/HeadSpine/SpineBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"
#include "QMBipedBehaviours/Reach/ReachForBodyBlocks.h"
#include <cstdint>

namespace SR {
class Body;
}

namespace QMBipedBehaviours {

class MyNetwork;

// Where on the body a target lies; the reach for a body part reads it as its
// reach mode (0 waits for the carrying arm to move aside, 1 turns chest and
// pelvis, 2 only the chest).
enum ReachBodyRegion : int32_t
{
    kRegionArm = 0,
    kRegionLeg = 1,
    kRegionSpine = 2, // the spine, or the base part of an arm or leg
    kRegionHead = 3,
    kRegionOther = 4
};

ReachBodyRegion bodyRegionOf(const MyNetworkData& network, int32_t limbIndex, int32_t partIndex);

// --- the coordinator -------------------------------------------------------

// Switch-on: no hand touches, and their transforms are the identity.
void startReachForBody(ReachForBodyData& data);
// Takes each arm's request and its reach module's report: new targets are
// classified by body region; touching hands give the average contact point
// and grip. Reports completion once no target is new and both arms are idle
// or unreported.
void feedbackReachForBody(ReachForBodyData& data, const ReachForBodyFeedbackInputs& feedbackInputs,
                          const MyNetworkData& network, ReachForBodyFeedbackOutputs& feedbackOutputs, float dt);
// Decides which arms reach (never for a point on themselves; with a brace
// hazard coming while both reach, the arm nearer to it stops) and hands the
// targets, settings and flags to the arms. Target [1] carries the reaching
// arm's target to the legs' and the spine's reactions.
void updateReachForBody(ReachForBodyData& data, const ReachForBodyInputs& inputs, const MyNetworkData& network,
                        ReachForBodyOutputs& outputs);

// The root's feedback step: each arm's request from the reach-for-body
// interface, carried from its body part's frame into the world, becomes the
// coordinator's view of that arm's target (with the arm's request importance).
// A request whose limb or part the body does not have is skipped.
void carryReachForBodyTargets(MyNetwork& network, const SR::Body& body);

// --- the spine's reaction --------------------------------------------------

struct SpineReachView
{
    const SpineData& spine;                 // stiffness, damping ratio, drive compensation
    const QMP::Matrix34& chestTM;           // the spine's end
    const QMP::Matrix34& pelvisTM;          // the spine's root
    const QMP::Matrix34& referenceChestTM;  // the chest relative to the pelvis in the reference pose
};

// While the body is unsupported and a hand reaches for a point on a leg or on
// the trunk: the chest turns (bends toward a leg target, only twists about
// the spine for a trunk target) so that the touching hands, carried with it,
// swing toward the point. Writes nothing otherwise.
void updateSpineReachReaction(const SpineReachReactionInputs& inputs, const SpineReachView& view,
                              SpineReachReactionOutputs& outputs);

// --- the reach-for-body interface ------------------------------------------

// One arm's part of the reach-for-body behaviour, by role.
struct ReachForBodyArmRequest
{
    bool newTarget = false;
    QMP::Vector3 position; // in the frame of the target body part
    QMP::Vector3 normal;
    int32_t limbIndex = -1;
    int32_t partIndex = -1;
    QMP::Matrix34 targetFrame; // the pose the arm takes while the other hand reaches for it
    float targetFrameImportance = 0.0f;
    // The reach settings before scaling: lengths in body lengths, times in
    // seconds at time scale 1.
    float reachTolerance = 0.0f;
    float maxReachTime = 0.0f;
    float holdTime = 0.0f;
    float timeoutFadeTime = 0.0f;
    float doneFadeTime = 0.0f;
    float maxStrengthScale = 0.0f;
    float maxSpeed = 0.0f;
    float swivel = 0.0f;
    float clearanceScale = 0.0f;
    float surfaceOffset = 0.0f;
};

struct ReachForBodyBehaviourRequest
{
    ReachForBodyArmRequest arms[2];
    int32_t controlIndex = -1; // shared by both arms
};

void startReachForBodyInterface(ReachForBodyBehaviourInterfaceData& data);
void updateReachForBodyInterface(ReachForBodyBehaviourInterfaceData& data, const ReachForBodyBehaviourRequest& request,
                                 const MyNetworkData& network, ReachForBodyBehaviourInterfaceOutputs& outputs,
                                 float dt);
void feedbackReachForBodyInterface(ReachForBodyBehaviourInterfaceData& data,
                                   const ReachForBodyBehaviourInterfaceFeedbackInputs& feedbackInputs);

// --- the reach-for-world interface -----------------------------------------

// One arm's part of the reach-for-world behaviour, by role.
struct ReachForWorldArmRequest
{
    float armImportance = 0.0f; // 0: the arm does not reach
    float imminenceTime = 0.0f; // seconds at time scale 1
    float urgencyTime = 0.0f;   // seconds at time scale 1, of the look
    float stiffnessScale = 0.0f;
    float dampingScale = 0.0f;
    float compensationScale = 0.0f;
    QMP::Vector3 position; // world
    QMP::Vector3 normal;   // world
    float positionWeight = 0.0f;
    float normalWeight = 0.0f;
    // The reach-for-world module's settings: swivel, chest and pelvis
    // rotation amounts, chest and pelvis translation amounts, clearance
    // scale, largest reach in chain lengths.
    float reachValues[7] = {};
    float lookWeight = 0.0f;
    bool flags[2] = {};
};

void updateReachForWorldInterface(const ReachForWorldArmRequest (&arms)[2], const MyNetworkData& network,
                                  ReachForWorldBehaviourInterfaceOutputs& outputs);
void feedbackReachForWorldInterface(const ReachForWorldBehaviourInterfaceFeedbackInputs& feedbackInputs,
                                    ReachForWorldBehaviourInterfaceFeedbackOutputs& feedbackOutputs);

} // namespace QMBipedBehaviours
