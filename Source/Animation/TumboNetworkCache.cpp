/*
 * Turns an animation network definition into ready data: state flags on nodes, sampled root
 * movements and joint poses, turn radii, fighting speeds and palm positions. OnInitialise drives
 * it: it resets the old results, binds the identifiers, loads the hit-reaction presets, then walks
 * the constant tables below, resolving each path or table slot to a node id and measuring the clip
 * behind it. Binding has to come before the lookups, because UsableNode takes the ids from
 * MainNodeIDs. What the definition lacks is skipped, collected in m_skippedNodePaths and listed at
 * the end. The strike data target and the presets path are static, so they are shared by all
 * caches and must be set before OnInitialise to have an effect on it.
 */
#include "TumboNetworkCache.h"

#include "AnimEventNames.h"
#include "AnimNetworkDef.h"
#include "AnimNetworkIdsMain.h"
#include "AnimationStateFlag.h"
#include "KinetraMessagePresets.h"
#include "TavDebug.h"
#include "TavString.h"

#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

using namespace AnimNetworkIds;

namespace {

// The single failure value of the lookups in this file. It is held as a uint32_t, as are the ids
// the lookups return, although the table stores 16-bit ids; compare a result with it before
// passing the result on as a node.
constexpr uint32_t kNoNode = kMissingNodeID;
// The network format's behaviour node type, which the network compiler
// writes: a behaviour node drives the physics rig itself, so it is both
// physical and a behaviour. Other physical nodes carry the runtime's
// physical node flag.
constexpr uint32_t kBehaviourNodeType = 117;

// Event track user values.
constexpr uint32_t kMainTrack = 0;
// Event 0 of this track marks the moment of impact. The rows of kSamples spell the same track as
// the literal 26 in their t0 or t1 column, so a change here has to be made in those rows too, or
// the samples and the strike data would be taken at different moments.
constexpr uint32_t kHitTrack = 26;
// Unlike the hit track, from which only a time is taken, this track is read for a length:
// ComputeMoveStrikeData asks for its event 0 and passes the duration on as the hit window.
constexpr uint32_t kHitWindowTrack = 64;

// One sixth rounded to four digits, so the mean comes out a hair high: six hit times of 0.5 add up
// to 3.0, and 3.0 * 0.1667 is 0.5001. It has to change together with the number of clips in
// kPalmClips.
constexpr float kMeanOfSix = 0.1667f;

// Not owned: the file neither creates nor deletes the target. OnInitialise is the one place that
// calls it, so a target that goes away must first be replaced with null or with another one if a
// set-up can still follow.
TumboNetworkCache::StrikeDataTarget* s_strikeDataTarget = nullptr;
// Keeps its own copy of the path, so the text handed to the setter need not outlive the call.
// OnInitialise reads it afresh at every set-up, which means that a new path has no effect on
// presets already loaded.
std::string s_presetsPath = KinetraMessagePresets::kDefaultPath;

// One row says that a node carries a state flag. The relation is many to many: a flag may have
// several rows, and a node may appear under several flags, as the Walk blend node does under
// WALKING, LOCOMOTION and IS_LOCOMOTING.
struct FlagAttachment
{
    // Passed to SetNodeFlag as it stands. PHYSICS_ACTIVE and SOMATRA_ACTIVE have no rows in the
    // table, since OnInitialise derives those two from the node's type and flags.
    AnimationStateFlag flag;
    // Holds the address of the slot, not the id in it, so the table can be constant while the id
    // is read at set-up, after binding. The address also yields the table index by subtraction,
    // which gives the node's path for the missing list; a pointer to anything outside MainNodeIDs
    // would break that.
    const uint16_t* node; // a slot of MainNodeIDs
};

// Row order does not matter, as each row only adds a flag to a node. Flags with the same node
// switch on together: NO_ANIMATION, OUT_OF_ACTION and T_POSE share one NoAnimation node, and
// CLEANING_IDLE and SCRUB_FLOOR share one clip. To make a state count for a further flag, add a
// row; to add a state under another node, add a row with the same flag. A node that the definition
// lacks costs only its own rows, and the remaining rows still apply.
const FlagAttachment kAttachments[] = {
    {JOGGING, &MainNode_AnimationStates_Jog_BlendN1},
    {JOGGING, &MainNode_AnimationStates_Idle_To_Jog_Switch1},
    {WALKING, &MainNode_AnimationStates_Walk_BlendN1},
    {WALKING, &MainNode_AnimationStates_Idle_To_Walk_Switch1},
    {LOCOMOTION, &MainNode_AnimationStates_Walk_BlendN1},
    {LOCOMOTION, &MainNode_AnimationStates_Jog_BlendN1},
    {TO_LOCOMOTION, &MainNode_AnimationStates_Idle_To_Jog_Switch1},
    {TO_LOCOMOTION, &MainNode_AnimationStates_Idle_To_Walk_Switch1},
    {TO_LOCOMOTION, &MainNode_AnimationStates_ScrambleGetUp_ClosestAnim1},
    {IS_LOCOMOTING, &MainNode_AnimationStates_Walk_BlendN1},
    {IS_LOCOMOTING, &MainNode_AnimationStates_Jog_BlendN1},
    {IS_LOCOMOTING, &MainNode_AnimationStates_Fighting_Fighting_Idle_Blend2_3},
    {CUT_TURN, &MainNode_AnimationStates_JogCutTurn},
    {CUT_TURN_LF, &MainNode_AnimationStates_JogCutTurn_CutTurn_LF_Switch1},
    {CUT_TURN_RF, &MainNode_AnimationStates_JogCutTurn_CutTurn_RF_Switch1},
    {SHUFFLING, &MainNode_AnimationStates_Step_DistanceBlend},
    {IDLE, &MainNode_AnimationStates_Idle},
    {IDLE_IDLE, &MainNode_AnimationStates_Idle_Idle},
    {TO_IDLE, &MainNode_AnimationStates_Walk_To_Idle},
    {TO_IDLE, &MainNode_AnimationStates_Jog_To_Idle},
    {IDLE_VARIANT, &MainNode_AnimationStates_Idle_IdleVariant_Switch1},
    {TIRED_IDLE, &MainNode_AnimationStates_Idle_TiredVariant_Switch1},
    {BORED_IDLE, &MainNode_AnimationStates_Idle_BoredVariant_Switch1},
    {INTRO, &MainNode_AnimationStates_Entrance},
    {OUTRO, &MainNode_AnimationStates_Exit},
    {BORED, &MainNode_AnimationStates_Idle_Bored_Switch1},
    {SLEEPING, &MainNode_AnimationStates_Routines_SleepOnFloor},
    {SLEEPING_IDLE, &MainNode_AnimationStates_Routines_SleepOnFloor_Sleeping},
    {SLEEPING_IDLE, &MainNode_AnimationStates_Routines_SleepOnFloor_SuperSleeping_Sleeping},
    {PRESSUP, &MainNode_AnimationStates_Idle_Pressups},
    {TAPPING_SCREEN, &MainNode_AnimationStates_Idle_TapScreen__16002_ScreenTap_WithStepBack},
    {SNEEZE, &MainNode_AnimationStates_Idle_Sneeze},
    {SPIN, &MainNode_AnimationStates_Idle_Spin},
    {SPIN_START, &MainNode_AnimationStates_Idle_Spin_Start_Spin__16101_Roundabout_Spin_Start},
    {SPIN_SLOW, &MainNode_AnimationStates_Idle_Spin_Repeat_Spin_Blend2_1},
    {HIGH_FIVE, &MainNode_AnimationStates_Idle_HighFives},
    {HIGH_FIVE_GET_ATTENTION, &MainNode_AnimationStates_Idle_HighFives_HF_Front_Left_GetAttention__17014_LHand_HighFive_Idle_GetAttention},
    {HIGH_FIVE_GET_ATTENTION, &MainNode_AnimationStates_Idle_HighFives_HF_Front_Right_GetAttention__17015_RHand_HighFive_Idle_GetAttention},
    {HIGH_FIVE_GET_ATTENTION, &MainNode_AnimationStates_Idle_HighFives_HF_Back_Right_GetAttention__17016_RHandReverse_HighFive_Idle_GetAttention},
    {HIGH_FIVE_GET_ATTENTION, &MainNode_AnimationStates_Idle_HighFives_HF_Back_Left_GetAttention__17017_LHandReverse_HighFive_Idle_GetAttention},
    {HIGH_FIVE_POSE_IDLE_LEFT, &MainNode_AnimationStates_Idle_HighFives_HF_Front_Left},
    {HIGH_FIVE_POSE_IDLE_LEFT, &MainNode_AnimationStates_Idle_HighFives_HF_Back_Left},
    {HIGH_FIVE_POSE_IDLE_RIGHT, &MainNode_AnimationStates_Idle_HighFives_HF_Front_Right},
    {HIGH_FIVE_POSE_IDLE_RIGHT, &MainNode_AnimationStates_Idle_HighFives_HF_Back_Right},
    {INVESTIGATING, &MainNode_AnimationStates_Routines_Investigate_Switch1},
    {EMOTION_REACTION, &MainNode_AnimationStates_Idle_EmotionReactions},
    {EMOTION_REACTION, &MainNode_AnimationStates_Idle_HighFives_To_Idle_HF_Front_Left_Happy_To_Idle__17039_HighFive_To_HappyReaction},
    {EMOTION_REACTION, &MainNode_AnimationStates_Idle_HighFives_To_Idle_HF_Front_Left_Sad_To_Idle__17038_HighFive_To_Rejection2},
    {EMOTION_REACTION, &MainNode_AnimationStates_Idle_HighFives_To_Idle_HF_Front_Right_Happy_To_Idle__17019_RHand_HighFive_Idle_To_Happy1},
    {EMOTION_REACTION, &MainNode_AnimationStates_Idle_HighFives_To_Idle_HF_Front_Right_Sad_To_Idle__17019_RHand_HighFive_Idle_To_Rejection1},
    {EMOTION_REACTION, &MainNode_AnimationStates_Idle_HighFives_To_Idle_HF_Back_Left_Happy_To_Idle__17008_LHandReverse_HighFive_Idle_to_Happy1},
    {EMOTION_REACTION, &MainNode_AnimationStates_Idle_HighFives_To_Idle_HF_Back_Left_Sad_To_Idle__17008_LHandReverse_HighFive_To_Rejection1},
    {EMOTION_REACTION, &MainNode_AnimationStates_Idle_HighFives_To_Idle_HF_Back_Right_Happy_To_Idle__17021_RHandReverse_HighFive_To_Happy1},
    {EMOTION_REACTION, &MainNode_AnimationStates_Idle_HighFives_To_Idle_HF_Back_Right_Sad_To_Idle__17021_RHandReverse_HighFive_To_Rejection1},
    {FOLLOW_ANIMATION, &MainNode_PhysicsStates_Physics_FollowAnimation},
    {FOLLOW_ANIMATION_HK_FULLBODY, &MainNode_PhysicsStates_Physics_FollowAnimation_HK_FullBody_TumboDrive_Grouper},
    {FOLLOW_ANIMATION_HK_FEET, &MainNode_PhysicsStates_Physics_FollowAnimation_HK_Feet_TumboDrive_Grouper1},
    {FOLLOW_ANIMATION_SK, &MainNode_PhysicsStates_Physics_FollowAnimation_SK_SetNonPhysicsTransforms1},
    {FOLLOW_ANIMATION_PRODRIVE, &MainNode_PhysicsStates_Physics_FollowAnimation_ProDrive_SetNonPhysicsTransforms},
    {SPLIT_BODY, &MainNode_PhysicsStates_Physics_SplitBody_SetNonPhysicsTransforms1},
    {NO_ANIMATION, &MainNode_PhysicsStates_Physics_NoAnimation_SetNonPhysicsTransforms1},
    {OUT_OF_ACTION, &MainNode_PhysicsStates_Physics_NoAnimation_SetNonPhysicsTransforms1},
    {OUT_OF_ACTION, &MainNode_PhysicsStates_Physics_Tickle_SetNonPhysicsTransforms1},
    {OUT_OF_ACTION, &MainNode_PhysicsStates_Physics_Brace_SetNonPhysicsTransforms1},
    {OUT_OF_ACTION, &MainNode_PhysicsStates_Physics_Drunk_LayeredBehaviourCompositor1_BehaviourGrouper},
    {OUT_OF_ACTION, &MainNode_PhysicsStates_Physics_Freeze_ActiveAnimation1},
    {OUT_OF_ACTION, &MainNode_PhysicsStates_Physics_Dead_SetNonPhysicsTransforms1},
    {OUT_OF_ACTION, &MainNode_PhysicsStates_Physics_Manipulator_Freeze1},
    {OUT_OF_ACTION, &MainNode_PhysicsStates_Physics_Spinning_LayeredBehaviourCompositor1_BehaviourGrouper},
    {OUT_OF_ACTION, &MainNode_PhysicsStates_Physics_Floating_LayeredBehaviourCompositor1_BehaviourGrouper},
    {INTERACTION_REACT, &MainNode_AnimationStates_InteractionReact_BodypartSwitch},
    {GETUP_SK, &MainNode_PhysicsStates_Physics_GetUp_Drive_StateMachine1_SK_SoftKeyFrameAndActiveAnimation1},
    {GETUP_HK, &MainNode_PhysicsStates_Physics_GetUp_Drive_StateMachine1_HK_PartialBodyCompositor1_Grouper1},
    {FREEFALL, &MainNode_PhysicsStates_Physics_Freefall_SetNonPhysicsTransforms1},
    {BRACING, &MainNode_PhysicsStates_Physics_Freefall_LayeredBehaviourCompositor1_BehaviourGrouper},
    {GRABBING, &MainNode_PhysicsStates_Physics_Grab_LayeredBehaviourCompositor1_BehaviourGrouper},
    {TRAMPOLINING, &MainNode_AnimationStates_Routines_Trampoline_TrampolineNoGravity_TrampolineAnimation_Trampoline},
    {TRAMPOLINE_NO_GRAVITY, &MainNode_AnimationStates_Routines_Trampoline_TrampolineNoGravity_CharacterControllerProperties1},
    {TRAMPOLINE_JUMP_IDLE, &MainNode_AnimationStates_Routines_Trampoline_TrampolineNoGravity_TrampolineAnimation_Trampoline_TramolineNormal_BlendN1},
    {TRAMPOLINE_POSE, &MainNode_AnimationStates_Routines_Trampoline_TrampolineNoGravity_TrampolineAnimation_Trampoline_TrampolineMoves_Switch3},
    {TRAMPOLINE_POSE, &MainNode_AnimationStates_Routines_Trampoline_TrampolineNoGravity_TrampolineAnimation_Trampoline_TrampolineMoves1_Switch3},
    {TRAMPOLINE_EXIT, &MainNode_AnimationStates_Routines_Trampoline_TrampolineNoGravity_TrampolineAnimation_Trampoline_To_StandingIdle__02532_TrampolineIdleToStandingIdleLeft},
    {LAND, &MainNode_PhysicsStates_Physics_LandIt_LandItPartialBodyCompositor_Grouper},
    {LAND_TRAMPOLINE_PHYSICS, &MainNode_PhysicsStates_Physics_LandTrampoline_PartialBodyCompositor1_Grouper},
    {LAND_TRAMPOLINE_ANIMATION, &MainNode_AnimationStates_Routines_Trampoline_PrepareLandTrampoline__01503_TrampolineHighJump_Pose},
    {LAND_TRAMPOLINE_ANIMATION, &MainNode_AnimationStates_Routines_Trampoline_TrampolineNoGravity_TrampolineAnimation_LandTrampoline__01503_LandTrampoline},
    {MEDITATE_IDLE, &MainNode_AnimationStates_Routines_Meditate_Meditate_BlendN1},
    {CLEANING_IDLE, &MainNode_AnimationStates_Routines_ScrubFloor_ScrubFloor__01200_ScrubFloor},
    {SCRUB_FLOOR, &MainNode_AnimationStates_Routines_ScrubFloor_ScrubFloor__01200_ScrubFloor},
    {OPEN_FLOOR_TRAINING_ON, &MainNode_AnimationStates_Routines_OpenFloorTraining_OpenFloorTraining__01300_OpenFloorTraining},
    {OPEN_FLOOR_TRAINING_IDLE, &MainNode_AnimationStates_Routines_OpenFloorTraining_OpenFloorTraining__01300_OpenFloorTraining},
    {YOGA, &MainNode_AnimationStates_Routines_Yoga},
    {FIGHTING, &MainNode_AnimationStates_Fighting_Fighting},
    {FIGHTING_IDLE, &MainNode_AnimationStates_Fighting_Fighting_Idle_Blend2_3},
    {FIGHTING_IDLE, &MainNode_AnimationStates_Fighting_Fighting_Sway_Out__15302_PunchBag_Sway_Left_Out},
    {FIGHTING_MISS, &MainNode_AnimationStates_Fighting_Fighting_Miss_Switch6},
    {FIGHTING_PUNCH, &MainNode_AnimationStates_Fighting_Fighting_Action_Switch1},
    {FIGHTING_PUNCH, &MainNode_AnimationStates_Fighting_Fighting_Miss_Switch6},
    {FIGHTING_SWAYING, &MainNode_AnimationStates_Fighting_Fighting_Sway},
    {FIGHTING_FAIL, &MainNode_PhysicsStates_Physics_PunchBagFail_SetNonPhysicsTransforms1},
    {FIGHTING_FAIL_IMPACT, &MainNode_PhysicsStates_Physics_PunchBagFail_Physics_Impact_LayeredBehaviourCompositor1_BehaviourGrouper},
    {FIGHTING_FAIL_GRAB, &MainNode_PhysicsStates_Physics_PunchBagFail_Physics_Grab_LayeredBehaviourCompositor1_BehaviourGrouper},
    {FIGHTING_TAUNTING, &MainNode_AnimationStates_Fighting_Fighting_Idle_PassThroughTaunt_Taunt_Blend2_1},
    {FIGHTING_TURNING, &MainNode_AnimationStates_Fighting_Fighting_Turn_Blend2_1},
    {FIGHTING_LUNGING, &MainNode_AnimationStates_Fighting_Fighting_Idle_PassThroughLunge_Lunge_Blend2_1},
    {TICKLE, &MainNode_PhysicsStates_Physics_Tickle_TickleBehaviour},
    {TICKLE_FALLEN, &MainNode_PhysicsStates_Physics_Tickle_TickleBehaviour_Fallen},
    {TICKLE_GETUP, &MainNode_AnimationStates_ScrambleGetUp_ClosestAnim1},
    {HIDE, &MainNode_AnimationStates_Hide__16702_Bumblo_Hide_1_Loop},
    {CELEBRATING, &MainNode_AnimationStates_Celebrate__15002_LevelUp_01},
    {GRABBEDFREEFALL, &MainNode_PhysicsStates_Physics_NoAnimation_LayeredBehaviourCompositor1_UnsupportedSM_UnsupportedSM_Freefall_LayeredBehaviourCompositor1_BehaviourGrouper},
    {GRABBEDPOSE, &MainNode_PhysicsStates_Physics_NoAnimation_LayeredBehaviourCompositor1_UnsupportedSM_UnsupportedSM_Grabbed_LayeredBehaviourCompositor1_Animate1},
    {GRABBEDNOPOSE, &MainNode_PhysicsStates_Physics_NoAnimation_LayeredBehaviourCompositor1_UnsupportedSM_UnsupportedSM_GrabbedNoPose_LayeredBehaviourCompositor1_BehaviourGrouper},
    {GRABBEDWRIGGLE, &MainNode_PhysicsStates_Physics_NoAnimation_LayeredBehaviourCompositor1_UnsupportedSM_UnsupportedSM_Wriggle_LayeredBehaviourCompositor1_BehaviourGrouper},
    {GRABBEDREACH, &MainNode_PhysicsStates_Physics_NoAnimation_LayeredBehaviourCompositor1_UnsupportedSM_UnsupportedSM_Reach_LayeredBehaviourCompositor1_BehaviourGrouper},
    {GRABBEDHEAD, &MainNode_PhysicsStates_Physics_NoAnimation_LayeredBehaviourCompositor1_UnsupportedSM_UnsupportedSM_GrabbedHead_LayeredBehaviourCompositor1_BehaviourGrouper},
    {DEFLECT, &MainNode_AnimationStates_Routines_Deflect},
    {DEFLECT_LEFT, &MainNode_DeflectLeft_Deflect_Left_Blend2_1},
    {DEFLECT_LEFT, &MainNode_DeflectLeft_Deflect_Left1_Blend2_1},
    {DEFLECT_RIGHT, &MainNode_DeflectRight_Deflect_Right_Blend2_1},
    {DEFLECT_RIGHT, &MainNode_DeflectRight_Deflect_Right1_Blend2_1},
    {DEFLECT_IDLE, &MainNode_AnimationStates_Routines_Deflect_Deflect_Idle},
    {DEFLECT_PASSIVE, &MainNode_AnimationStates_Routines_Deflect_Deflect_Passive},
    {DEFLECT_PASSIVE_IDLE, &MainNode_AnimationStates_Routines_Deflect_Deflect_Passive_Idle_Switch1},
    {DEFLECT_PASSIVE_TRANSITION, &MainNode_AnimationStates_Routines_Deflect_Deflect_Passive_Transition_Switch7},
    {DEFLECT_SPECIAL, &MainNode_AnimationStates_Routines_Deflect_Deflect_SpecialLeft_MirrorTransforms2},
    {DEFLECT_SPECIAL, &MainNode_AnimationStates_Routines_Deflect_Deflect_SpecialRight_Switch1},
    {DEFLECT_SPECIAL_LEFT, &MainNode_AnimationStates_Routines_Deflect_Deflect_SpecialLeft_MirrorTransforms2},
    {DEFLECT_SPECIAL_RIGHT, &MainNode_AnimationStates_Routines_Deflect_Deflect_SpecialRight_Switch1},
    {DEFLECT_SKILLED, &MainNode_AnimationStates_Routines_Deflect_Deflect_SkilledLeft},
    {DEFLECT_SKILLED, &MainNode_AnimationStates_Routines_Deflect_Deflect_SkilledRight},
    {DEFLECT_SKILLED_LEFT, &MainNode_AnimationStates_Routines_Deflect_Deflect_SkilledLeft},
    {DEFLECT_SKILLED_RIGHT, &MainNode_AnimationStates_Routines_Deflect_Deflect_SkilledRight},
    {PROJECTILE_REACT, &MainNode_PhysicsStates_Physics_ProjectileReact_TrajectoryOverride1},
    {BALLTAP, &MainNode_AnimationStates_Routines_BallTap},
    {BALLTAP_BALTAP, &MainNode_AnimationStates_Routines_BallTap_BallTap},
    {BALLTAP_IDLE, &MainNode_AnimationStates_Routines_BallTap_BallTap_Idle_BlendN1},
    {SPARRING_IDLE, &MainNode_AnimationStates_Routines_Sparring_Sparring_Idle__200110_Spar_Idle},
    {SPARRING_IDLE_TO_SHOW, &MainNode_AnimationStates_Routines_Sparring_Sparring_Idle_To_Show_Switch_Hand_Side},
    {SPARRING_SHOW, &MainNode_AnimationStates_Routines_Sparring_Sparring_Show},
    {SPARRING_START_CHANGE_POSE, &MainNode_AnimationStates_Routines_Sparring_Sparring_Start_Change_Pose_Switch_Hand_Side},
    {SPARRING_START_CHANGE_POSE_HIT, &MainNode_AnimationStates_Routines_Sparring_Sparring_Start_Change_Pose_Hit_Blend2_2},
    {SPARRING_SHOW_TO_IDLE, &MainNode_AnimationStates_Routines_Sparring_Sparring_Show_To_Idle_Switch_Hand_Side},
    {DEAD, &MainNode_PhysicsStates_Physics_Dead_SetNonPhysicsTransforms1},
    {DIZZY, &MainNode_PhysicsStates_Physics_Spinning_LayeredBehaviourCompositor1_BehaviourGrouper},
    {MANIPULATOR, &MainNode_PhysicsStates_Physics_Manipulator_Freeze1},
    {USEPHYSICSFACE, &MainNode_PhysicsStates_Physics_Dead_SetNonPhysicsTransforms1},
    {USEPHYSICSFACE, &MainNode_PhysicsStates_Physics_Drunk_LayeredBehaviourCompositor1_BehaviourGrouper},
    {USEPHYSICSFACE, &MainNode_PhysicsStates_Physics_Spinning_LayeredBehaviourCompositor1_BehaviourGrouper},
    {USEPHYSICSFACE, &MainNode_PhysicsStates_Physics_Tickle_SetNonPhysicsTransforms1},
    {USEPHYSICSFACE, &MainNode_PhysicsStates_Physics_Manipulator_Freeze1},
    {USEPHYSICSFACE, &MainNode_PhysicsStates_Physics_Floating_LayeredBehaviourCompositor1_BehaviourGrouper},
    {BALLOON_SWAP_LR, &MainNode_HoldBalloon_BalloonSwapLR_MirrorTransforms1},
    {BALLOON_SWAP_RL, &MainNode_HoldBalloon_BalloonSwapRL__25007_Balloon_swap},
    {BALLOON_GRAB_L, &MainNode_HoldBalloon_HoldBalloon_HoldBalloonArmL_BalloonLeftReachOutIdle_TwoBoneIK1},
    {BALLOON_GRAB_R, &MainNode_HoldBalloon_HoldBalloon_HoldBalloonArmR_BalloonRightReachOutIdle_TwoBoneIK1},
    {BALLOON_HOLD_L, &MainNode_HoldBalloon_HoldBalloon_HoldBalloonArmL_BalloonHoldLeft_FeatherBlend2_2},
    {BALLOON_HOLD_R, &MainNode_HoldBalloon_HoldBalloon_HoldBalloonArmR_BalloonHoldRight_FeatherBlend2_1},
    {BALLOON_PASS_THROUGH_L, &MainNode_HoldBalloon_HoldBalloon_HoldBalloonArmL_PassThrough_PassThrough1},
    {BALLOON_PASS_THROUGH_R, &MainNode_HoldBalloon_HoldBalloon_HoldBalloonArmR_PassThrough_PassThrough1},
    {CUSTOMISE_IDLE, &MainNode_AnimationStates_Idle_CustomisationIdle__12506_Customisation_Idle},
    {ENTRANCE, &MainNode_AnimationStates_Entrance},
    {ENTRANCE, &MainNode_AnimationStates_BackflipEntrance_FinishEntrance},
    {STROKING, &MainNode_AnimationStates_Idle_StrokeHead_StrokeHead_TwoBoneIK1},
    {FORWARD_FLIP, &MainNode_AnimationStates_Forward_Flip_BlendN1},
    {BACKFLIP, &MainNode_AnimationStates_BackflipEntrance},
    {BLENDBACK, &MainNode_PhysicsStates_Physics_ActiveState1_GetUp1},
    {SKATING, &MainNode_AnimationStates_Skating},
    {SKATING_SKATING, &MainNode_AnimationStates_Skating_Skating_Blend2_1},
    {SKATING_SKATING, &MainNode_AnimationStates_Skating_SkatingVariant_Switch1},
    {SKATING_IDLE, &MainNode_AnimationStates_Skating_SkatingIdle_SingleFrame1},
    {SKATING_VARIANT, &MainNode_AnimationStates_Skating_SkatingVariant_Switch1},
    {T_POSE, &MainNode_PhysicsStates_Physics_NoAnimation_SetNonPhysicsTransforms1},
    {CUSTOM_BEHAVIOUR, &MainNode_AnimationStates_CustomBehaviour_Switch1},
    {PHYSICS_TELEPORT, &MainNode_PhysicsStates_Physics_PhysicsTeleport_HardKeyFrame1},};

// Chooses which columns of a row count. Root uses both track and event pairs and no joint name;
// Joint uses the first pair and the joint name, and its t1 and e1 are never read.
enum class SampleKind : uint8_t { Root, Joint };

// Root: the root's motion from event e0 of track t0 to event e1 of track t1.
// Joint: the joint's pose at event e0 of track t0.
struct SampleSpec
{
    // The slot in the cache's sample array that receives the result. Numbering starts at 1: slot 0
    // has no row and so keeps the zero values that OnInitialise gives it.
    uint16_t entry;
    // The full node path with its levels separated by a vertical bar. It must equal the text in
    // MainNodeNames character for character, as the lookup is an exact match; a misspelt path is
    // not an error at build time but ends up in the list of missing paths.
    const char* path;
    SampleKind kind;
    // Track and event numbers in pairs. In row 174, with 0, 0, 26, 0, the span runs from event 0
    // of the main track to event 0 of the hit track; in row 1, with 0, 0, 0, 3, it runs from event
    // 0 to event 3 of the main track.
    uint8_t t0, e0, t1, e1;
    // Null in the Root rows, where it is not passed on. A Joint row must name a joint, because
    // SetUpSamples gives the pointer to the sampler without testing it.
    const char* joint;
    // 0 samples the clip as authored, 1 asks the sampler for the mirrored version. This lets one
    // clip fill two entries: rows 5 and 6 both use the R180 turn, plain in the first and mirrored
    // in the second.
    int32_t mirror;
};

// The entry number, not the position of the row, decides where a result goes, so the numbers are
// what readers of the samples depend on and must not shift when rows are edited. Related clips
// have consecutive entries: the five turns on the spot are 1 to 5 and the same clips mirrored, in
// reverse order, are 6 to 10. In the mirrored AirGuitar group, 209 to 213, the left and right
// joints trade places compared with 204 to 208: entry 205 samples lf_hand, and its counterpart 210
// samples rt_hand with mirroring on.
const SampleSpec kSamples[] = {
    {1, "AnimationStates|Step|Step_OnSpot|_07504_TurnOnSpot_L180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {2, "AnimationStates|Step|Step_OnSpot|_07502_TurnOnSpot_L90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {3, "AnimationStates|Step|Step_OnSpot|_07500_TurnOnSpot_L0_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {4, "AnimationStates|Step|Step_OnSpot|_07505_TurnOnSpot_R90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {5, "AnimationStates|Step|Step_OnSpot|_07506_TurnOnSpot_R180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {6, "AnimationStates|Step|Step_OnSpot|_07506_TurnOnSpot_R180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {7, "AnimationStates|Step|Step_OnSpot|_07505_TurnOnSpot_R90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {8, "AnimationStates|Step|Step_OnSpot|_07500_TurnOnSpot_L0_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {9, "AnimationStates|Step|Step_OnSpot|_07502_TurnOnSpot_L90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {10, "AnimationStates|Step|Step_OnSpot|_07504_TurnOnSpot_L180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {11, "AnimationStates|Step|Step_1M|_07622_StepTurn_L180_L180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {12, "AnimationStates|Step|Step_1M|_07621_StepTurn_L180_L90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {13, "AnimationStates|Step|Step_1M|_07620_StepTurn_L180_L0_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {14, "AnimationStates|Step|Step_1M|_07623_StepTurn_L180_R90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {15, "AnimationStates|Step|Step_1M|_07624_StepTurn_L180_R180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {16, "AnimationStates|Step|Step_1M|_07612_StepTurn_L90_L180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {17, "AnimationStates|Step|Step_1M|_07611_StepTurn_L90_L90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {18, "AnimationStates|Step|Step_1M|_07610_StepTurn_L90_L0_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {19, "AnimationStates|Step|Step_1M|_07613_StepTurn_L90_R90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {20, "AnimationStates|Step|Step_1M|_07614_StepTurn_L90_R180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {21, "AnimationStates|Step|Step_1M|_07602_StepTurn_L0_L180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {22, "AnimationStates|Step|Step_1M|_07601_StepTurn_L0_L90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {23, "AnimationStates|Step|Step_1M|_07600_StepTurn_L0_L0_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {24, "AnimationStates|Step|Step_1M|_07603_StepTurn_L0_R90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {25, "AnimationStates|Step|Step_1M|_07604_StepTurn_L0_R180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 0},
    {26, "AnimationStates|Step|Step_1M|_07604_StepTurn_L0_R180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {27, "AnimationStates|Step|Step_1M|_07603_StepTurn_L0_R90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {28, "AnimationStates|Step|Step_1M|_07600_StepTurn_L0_L0_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {29, "AnimationStates|Step|Step_1M|_07601_StepTurn_L0_L90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {30, "AnimationStates|Step|Step_1M|_07602_StepTurn_L0_L180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {31, "AnimationStates|Step|Step_1M|_07614_StepTurn_L90_R180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {32, "AnimationStates|Step|Step_1M|_07613_StepTurn_L90_R90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {33, "AnimationStates|Step|Step_1M|_07610_StepTurn_L90_L0_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {34, "AnimationStates|Step|Step_1M|_07611_StepTurn_L90_L90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {35, "AnimationStates|Step|Step_1M|_07612_StepTurn_L90_L180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {36, "AnimationStates|Step|Step_1M|_07624_StepTurn_L180_R180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {37, "AnimationStates|Step|Step_1M|_07623_StepTurn_L180_R90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {38, "AnimationStates|Step|Step_1M|_07620_StepTurn_L180_L0_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {39, "AnimationStates|Step|Step_1M|_07621_StepTurn_L180_L90_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {40, "AnimationStates|Step|Step_1M|_07622_StepTurn_L180_L180_LF", SampleKind::Root, 0, 0, 0, 3, nullptr, 1},
    {41, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF|_01105_WalkToIdle_L180_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {42, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF|_01104_WalkToIdle_L135_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {43, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF|_01103_WalkToIdle_L90_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {44, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF|_01102_WalkToIdle_L45_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {45, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF|_01101_WalkToIdle_L0_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {46, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF|_01106_WalkToIdle_L0_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {47, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF|_01107_WalkToIdle_L45_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {48, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF|_01108_WalkToIdle_L90_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {49, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF|_01109_WalkToIdle_L135_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {50, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF|_01110_WalkToIdle_L180_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {51, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF|_01110_WalkToIdle_L180_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {52, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF|_01109_WalkToIdle_L135_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {53, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF|_01108_WalkToIdle_L90_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {54, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF|_01107_WalkToIdle_L45_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {55, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF|_01106_WalkToIdle_L0_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {56, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF|_01101_WalkToIdle_L0_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {57, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF|_01102_WalkToIdle_L45_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {58, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF|_01103_WalkToIdle_L90_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {59, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF|_01104_WalkToIdle_L135_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {60, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF|_01105_WalkToIdle_L180_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {61, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF_Footplant|_01111_WalkToIdle_Footplant_L180_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {62, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF_Footplant|_01112_WalkToIdle_Footplant_L135_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {63, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF_Footplant|_01113_WalkToIdle_Footplant_L90_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {64, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF_Footplant|_01114_WalkToIdle_Footplant_L45_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {65, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF_Footplant|_01115_WalkToIdle_Footplant_L0_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {66, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF_Footplant|_01116_WalkToIdle_Footplant_L0_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {67, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF_Footplant|_01117_WalkToIdle_Footplant_L45_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {68, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF_Footplant|_01118_WalkToIdle_Footplant_L90_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {69, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF_Footplant|_01119_WalkToIdle_Footplant_L135_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {70, "AnimationStates|Walk_To_Idle|Walk_To_Idle_LF_Footplant|_01120_WalkToIdle_Footplant_L180_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {71, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF_Footplant|_01120_WalkToIdle_Footplant_L180_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {72, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF_Footplant|_01119_WalkToIdle_Footplant_L135_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {73, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF_Footplant|_01118_WalkToIdle_Footplant_L90_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {74, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF_Footplant|_01117_WalkToIdle_Footplant_L45_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {75, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF_Footplant|_01116_WalkToIdle_Footplant_L0_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {76, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF_Footplant|_01115_WalkToIdle_Footplant_L0_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {77, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF_Footplant|_01114_WalkToIdle_Footplant_L45_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {78, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF_Footplant|_01113_WalkToIdle_Footplant_L90_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {79, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF_Footplant|_01112_WalkToIdle_Footplant_L135_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {80, "AnimationStates|Walk_To_Idle|Walk_To_Idle_RF_Footplant|_01111_WalkToIdle_Footplant_L180_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {81, "AnimationStates|Jog_To_Idle|Jog_To_Idle_LF|_01210_JogToIdle_L180_RF", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {82, "AnimationStates|Jog_To_Idle|Jog_To_Idle_LF|_01209_JogToIdle_L135_RF", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {83, "AnimationStates|Jog_To_Idle|Jog_To_Idle_LF|_01208_JogToIdle_L90_RF", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {84, "AnimationStates|Jog_To_Idle|Jog_To_Idle_LF|_01207_JogToIdle_L45_RF", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {85, "AnimationStates|Jog_To_Idle|Jog_To_Idle_LF|_01206_JogToIdle_L0_RF", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {86, "AnimationStates|Jog_To_Idle|Jog_To_Idle_LF|_01201_JogToIdle_L0_LF", SampleKind::Root, 0, 0, 0, 1, nullptr, 1},
    {87, "AnimationStates|Jog_To_Idle|Jog_To_Idle_LF|_01202_JogToIdle_L45_LF", SampleKind::Root, 0, 0, 0, 1, nullptr, 1},
    {88, "AnimationStates|Jog_To_Idle|Jog_To_Idle_LF|_01203_JogToIdle_L90_LF", SampleKind::Root, 0, 0, 0, 1, nullptr, 1},
    {89, "AnimationStates|Jog_To_Idle|Jog_To_Idle_LF|_01204_JogToIdle_L135_LF", SampleKind::Root, 0, 0, 0, 1, nullptr, 1},
    {90, "AnimationStates|Jog_To_Idle|Jog_To_Idle_LF|_01205_JogToIdle_L180_LF", SampleKind::Root, 0, 0, 0, 1, nullptr, 1},
    {91, "AnimationStates|Jog_To_Idle|Jog_To_Idle_LF|_01205_JogToIdle_L180_LF", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {92, "AnimationStates|Jog_To_Idle|Jog_To_Idle_LF|_01204_JogToIdle_L135_LF", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {93, "AnimationStates|Jog_To_Idle|Jog_To_Idle_LF|_01203_JogToIdle_L90_LF", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {94, "AnimationStates|Jog_To_Idle|Jog_To_Idle_LF|_01202_JogToIdle_L45_LF", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {95, "AnimationStates|Jog_To_Idle|Jog_To_Idle_LF|_01201_JogToIdle_L0_LF", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {96, "AnimationStates|Jog_To_Idle|Jog_To_Idle_RF|_01206_JogToIdle_L0_RF", SampleKind::Root, 0, 0, 0, 1, nullptr, 1},
    {97, "AnimationStates|Jog_To_Idle|Jog_To_Idle_RF|_01207_JogToIdle_L45_RF", SampleKind::Root, 0, 0, 0, 1, nullptr, 1},
    {98, "AnimationStates|Jog_To_Idle|Jog_To_Idle_RF|_01208_JogToIdle_L90_RF", SampleKind::Root, 0, 0, 0, 1, nullptr, 1},
    {99, "AnimationStates|Jog_To_Idle|Jog_To_Idle_RF|_01209_JogToIdle_L135_RF", SampleKind::Root, 0, 0, 0, 1, nullptr, 1},
    {100, "AnimationStates|Jog_To_Idle|Jog_To_Idle_RF|_01210_JogToIdle_L180_RF", SampleKind::Root, 0, 0, 0, 1, nullptr, 1},
    {101, "AnimationStates|Jog_To_Hide|Jog_To_Hide_RF|_16704_ScrambleToHide_R90_RF", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {102, "AnimationStates|Jog_To_Hide|Jog_To_Hide_RF|_16706_ScrambleToHide_R0_RF", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {103, "AnimationStates|Jog_To_Hide|Jog_To_Hide_RF|_16705_ScrambleToHide_R0_LF", SampleKind::Root, 0, 0, 0, 1, nullptr, 1},
    {104, "AnimationStates|Jog_To_Hide|Jog_To_Hide_RF|_16705_ScrambleToHide_R90_LF", SampleKind::Root, 0, 0, 0, 1, nullptr, 1},
    {105, "AnimationStates|Jog_To_Hide|Jog_To_Hide_LF|_16703_ScrambleToHide_R90_LF", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {106, "AnimationStates|Jog_To_Hide|Jog_To_Hide_LF|_16705_ScrambleToHide_R0_LF", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {107, "AnimationStates|Jog_To_Hide|Jog_To_Hide_LF|_16706_ScrambleToHide_R0_RF", SampleKind::Root, 0, 0, 0, 1, nullptr, 1},
    {108, "AnimationStates|Jog_To_Hide|Jog_To_Hide_LF|_16704_ScrambleToHide_R90_RF", SampleKind::Root, 0, 0, 0, 1, nullptr, 1},
    {109, "AnimationStates|JogCutTurn|CutTurn_RF|_03201_JogCutTurn_R180_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {110, "AnimationStates|JogCutTurn|CutTurn_RF|_03202_JogCutTurn_R135_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {111, "AnimationStates|JogCutTurn|CutTurn_RF|_03203_JogCutTurn_R90_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {112, "AnimationStates|JogCutTurn|CutTurn_RF|_03204_JogCutTurn_R45_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {113, "AnimationStates|JogCutTurn|CutTurn_RF|_03208_JogCutTurn_R45_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {114, "AnimationStates|JogCutTurn|CutTurn_RF|_03207_JogCutTurn_R90_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {115, "AnimationStates|JogCutTurn|CutTurn_RF|_03206_JogCutTurn_R135_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {116, "AnimationStates|JogCutTurn|CutTurn_RF|_03205_JogCutTurn_R180_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {117, "AnimationStates|JogCutTurn|CutTurn_RF|_03205_JogCutTurn_R180_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {118, "AnimationStates|JogCutTurn|CutTurn_RF|_03206_JogCutTurn_R135_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {119, "AnimationStates|JogCutTurn|CutTurn_RF|_03207_JogCutTurn_R90_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {120, "AnimationStates|JogCutTurn|CutTurn_RF|_03208_JogCutTurn_R45_RF", SampleKind::Root, 0, 0, 0, 2, nullptr, 1},
    {121, "AnimationStates|JogCutTurn|CutTurn_RF|_03204_JogCutTurn_R45_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {122, "AnimationStates|JogCutTurn|CutTurn_RF|_03203_JogCutTurn_R90_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {123, "AnimationStates|JogCutTurn|CutTurn_RF|_03202_JogCutTurn_R135_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {124, "AnimationStates|JogCutTurn|CutTurn_RF|_03201_JogCutTurn_R180_LF", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {125, "AnimationStates|Routines|Investigate|_25010_Chicken_investigation", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {126, "AnimationStates|Routines|Investigate|_25011_Squirrel_investigation", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {127, "AnimationStates|Routines|Investigate|_25009_BallGun_Investigation", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {128, "AnimationStates|Idle|Spin|Start_Spin|_16101_Roundabout_Spin_Start", SampleKind::Joint, 0, 1, 0, 0, "lf_hand", 0},
    {129, "AnimationStates|Idle|Spin|Repeat_Spin|_16102_Roundabout_Spin_Slow", SampleKind::Joint, 0, 1, 0, 0, "lf_hand", 0},
    {130, "DeflectRight|Deflect_Right|Bumblo_palm_forward_mid", SampleKind::Root, 0, 0, 0, 1, nullptr, 0},
    {131, "DeflectLeft|Deflect_Left|Bumblo_palm_out_low", SampleKind::Joint, 0, 1, 0, 0, "rt_middle_a", 0},
    {132, "DeflectLeft|Deflect_Left|Bumblo_palm_forward_low", SampleKind::Joint, 0, 1, 0, 0, "rt_middle_a", 0},
    {133, "DeflectLeft|Deflect_Left|Bumblo_palm_across_low", SampleKind::Joint, 0, 1, 0, 0, "rt_middle_a", 0},
    {134, "DeflectLeft|Deflect_Left|Bumblo_palm_out_mid", SampleKind::Joint, 0, 1, 0, 0, "rt_middle_a", 0},
    {135, "DeflectLeft|Deflect_Left|Bumblo_palm_forward_mid", SampleKind::Joint, 0, 1, 0, 0, "rt_middle_a", 0},
    {136, "DeflectLeft|Deflect_Left|Bumblo_palm_across_mid", SampleKind::Joint, 0, 1, 0, 0, "rt_middle_a", 0},
    {137, "DeflectLeft|Deflect_Left|Bumblo_palm_out_high", SampleKind::Joint, 0, 1, 0, 0, "rt_middle_a", 0},
    {138, "DeflectLeft|Deflect_Left|Bumblo_palm_forward_high", SampleKind::Joint, 0, 1, 0, 0, "rt_middle_a", 0},
    {139, "DeflectLeft|Deflect_Left|Bumblo_palm_across_high", SampleKind::Joint, 0, 1, 0, 0, "rt_middle_a", 0},
    {140, "DeflectLeft|Deflect_Left|Bumblo_palm_forward_mid", SampleKind::Joint, 0, 0, 0, 0, "spine_hi", 0},
    {141, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Punch|_190020_TumboFist_Forward_Mid", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {142, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Punch|_190025_TumboFist_Out_Low", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {143, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Punch|_190022_TumboFist_Forward_Low", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {144, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Punch|_190028_TumboFist_Across_Low", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {145, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Punch|_190023_TumboFist_Out_Mid", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {146, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Punch|_190020_TumboFist_Forward_Mid", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {147, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Punch|_190026_TumboFist_Across_Mid", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {148, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Punch|_190024_TumboFist_Out_High", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {149, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Punch|_190021_TumboFist_Forward_High", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {150, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Punch|_190027_TumboFist_Across_High", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {151, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Punch|_190020_TumboFist_Forward_Mid", SampleKind::Joint, 0, 0, 0, 0, "Trajectory", 0},
    {152, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Chop|_190063_TumboChop_Forward_Mid", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {153, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Chop|_190062_TumboChop_Out_Low", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {154, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Chop|_190065_TumboChop_Forward_Low", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {155, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Chop|_190068_TumboChop_Across_Low", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {156, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Chop|_190060_TumboChop_Out_Mid", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {157, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Chop|_190063_TumboChop_Forward_Mid", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {158, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Chop|_190066_TumboChop_Across_Mid", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {159, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Chop|_190061_TumboChop_Out_High", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {160, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Chop|_190064_TumboChop_Forward_High", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {161, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Chop|_190067_TumboChop_Across_High", SampleKind::Joint, 0, 2, 0, 0, "rt_middle_a", 0},
    {162, "AnimationStates|Routines|Deflect|Deflect|SkilledLeft|Chop|_190063_TumboChop_Forward_Mid", SampleKind::Joint, 0, 0, 0, 0, "Trajectory", 0},
    {163, "AnimationStates|Routines|Deflect|Deflect|SkilledRight|Block|_190074_Block_Forwards_Mid", SampleKind::Root, 0, 0, 0, 2, nullptr, 0},
    {164, "AnimationStates|Routines|Deflect|Deflect|SkilledRight|Block|_190077_Block_Out_Low", SampleKind::Joint, 0, 2, 0, 0, "lf_elbow_roll", 0},
    {165, "AnimationStates|Routines|Deflect|Deflect|SkilledRight|Block|_190072_Block_Forwards_Low", SampleKind::Joint, 0, 2, 0, 0, "lf_elbow_roll", 0},
    {166, "AnimationStates|Routines|Deflect|Deflect|SkilledRight|Block|_190069_Block_Across_Low", SampleKind::Joint, 0, 2, 0, 0, "lf_elbow_roll", 0},
    {167, "AnimationStates|Routines|Deflect|Deflect|SkilledRight|Block|_190075_Block_Out_Mid", SampleKind::Joint, 0, 2, 0, 0, "lf_elbow_roll", 0},
    {168, "AnimationStates|Routines|Deflect|Deflect|SkilledRight|Block|_190074_Block_Forwards_Mid", SampleKind::Joint, 0, 2, 0, 0, "lf_elbow_roll", 0},
    {169, "AnimationStates|Routines|Deflect|Deflect|SkilledRight|Block|_190071_Block_Across_Mid", SampleKind::Joint, 0, 2, 0, 0, "lf_elbow_roll", 0},
    {170, "AnimationStates|Routines|Deflect|Deflect|SkilledRight|Block|_190076_Block_Out_High", SampleKind::Joint, 0, 2, 0, 0, "lf_elbow_roll", 0},
    {171, "AnimationStates|Routines|Deflect|Deflect|SkilledRight|Block|_190073_Block_Forwards_High", SampleKind::Joint, 0, 2, 0, 0, "lf_elbow_roll", 0},
    {172, "AnimationStates|Routines|Deflect|Deflect|SkilledRight|Block|_190070_Block_Across_High", SampleKind::Joint, 0, 2, 0, 0, "lf_elbow_roll", 0},
    {173, "AnimationStates|Routines|Deflect|Deflect|SkilledRight|Block|_190074_Block_Forwards_Mid", SampleKind::Joint, 0, 0, 0, 0, "Trajectory", 0},
    {174, "AnimationStates|Fighting|Fighting|Action|_15003_PunchBag_Punch_Jab_Left", SampleKind::Root, 0, 0, 26, 0, nullptr, 0},
    {175, "AnimationStates|Fighting|Fighting|Action|_15003_PunchBag_Punch_Jab_Left", SampleKind::Joint, 26, 0, 0, 0, "lf_hand", 0},
    {176, "AnimationStates|Fighting|Fighting|Action|_15006_PunchBag_Punch_Hard_Right", SampleKind::Root, 0, 0, 26, 0, nullptr, 0},
    {177, "AnimationStates|Fighting|Fighting|Action|_15006_PunchBag_Punch_Hard_Right", SampleKind::Joint, 26, 0, 0, 0, "rt_hand", 0},
    {178, "AnimationStates|Fighting|Fighting|Action|_15103_PunchBag_Kick_High_Left", SampleKind::Root, 0, 0, 26, 0, nullptr, 0},
    {179, "AnimationStates|Fighting|Fighting|Action|_15103_PunchBag_Kick_High_Left", SampleKind::Joint, 26, 0, 0, 0, "lf_toe", 0},
    {180, "AnimationStates|Fighting|Fighting|Action|_15101_PunchBag_Kick_Low_Left", SampleKind::Root, 0, 0, 26, 0, nullptr, 0},
    {181, "AnimationStates|Fighting|Fighting|Action|_15101_PunchBag_Kick_Low_Left", SampleKind::Joint, 26, 0, 0, 0, "lf_toe", 0},
    {182, "AnimationStates|Fighting|Fighting|Action|_15105_Back_Kick", SampleKind::Root, 0, 0, 26, 0, nullptr, 0},
    {183, "AnimationStates|Fighting|Fighting|Action|_15105_Back_Kick", SampleKind::Joint, 26, 0, 0, 0, "rt_toe", 0},
    {184, "AnimationStates|Fighting|Fighting|Action|_15009_PunchBag_RightHook", SampleKind::Root, 0, 0, 26, 0, nullptr, 0},
    {185, "AnimationStates|Fighting|Fighting|Action|_15009_PunchBag_RightHook", SampleKind::Joint, 26, 0, 0, 0, "rt_hand", 0},
    {186, "AnimationStates|Fighting|Fighting|Action|_15008_PunchBag_LeftHook", SampleKind::Root, 0, 0, 26, 0, nullptr, 0},
    {187, "AnimationStates|Fighting|Fighting|Action|_15008_PunchBag_LeftHook", SampleKind::Joint, 26, 0, 0, 0, "lf_hand", 0},
    {188, "AnimationStates|Fighting|Fighting|Action|_15201_HeadButt", SampleKind::Root, 0, 0, 26, 0, nullptr, 0},
    {189, "AnimationStates|Fighting|Fighting|Action|_15201_HeadButt", SampleKind::Joint, 26, 0, 0, 0, "Cowl_end", 0},
    {190, "AnimationStates|Fighting|Fighting|Action|_15107_PunchBag_Knee_R", SampleKind::Root, 0, 0, 26, 0, nullptr, 0},
    {191, "AnimationStates|Fighting|Fighting|Action|_15107_PunchBag_Knee_R", SampleKind::Joint, 26, 0, 0, 0, "rt_knee", 0},
    {192, "AnimationStates|Fighting|Fighting|Sway|In|_15301_PunchBag_Sway_Left_In", SampleKind::Root, 0, 0, 26, 0, nullptr, 0},
    {193, "AnimationStates|Fighting|Fighting|Sway|Out|_15302_PunchBag_Sway_Left_Out", SampleKind::Root, 0, 0, 26, 0, nullptr, 0},
    {194, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_TPose", SampleKind::Joint, 0, 0, 0, 0, "Hip", 0},
    {195, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_TPose", SampleKind::Joint, 0, 0, 0, 0, "lf_hand", 0},
    {196, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_TPose", SampleKind::Joint, 0, 0, 0, 0, "rt_hand", 0},
    {197, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_TPose", SampleKind::Joint, 0, 0, 0, 0, "lf_ankle", 0},
    {198, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_TPose", SampleKind::Joint, 0, 0, 0, 0, "rt_ankle", 0},
    {199, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_X", SampleKind::Joint, 0, 0, 0, 0, "Hip", 0},
    {200, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_X", SampleKind::Joint, 0, 0, 0, 0, "lf_hand", 0},
    {201, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_X", SampleKind::Joint, 0, 0, 0, 0, "rt_hand", 0},
    {202, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_X", SampleKind::Joint, 0, 0, 0, 0, "lf_ankle", 0},
    {203, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_X", SampleKind::Joint, 0, 0, 0, 0, "rt_ankle", 0},
    {204, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_AirGuitar", SampleKind::Joint, 0, 0, 0, 0, "Hip", 0},
    {205, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_AirGuitar", SampleKind::Joint, 0, 0, 0, 0, "lf_hand", 0},
    {206, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_AirGuitar", SampleKind::Joint, 0, 0, 0, 0, "rt_hand", 0},
    {207, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_AirGuitar", SampleKind::Joint, 0, 0, 0, 0, "lf_ankle", 0},
    {208, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_AirGuitar", SampleKind::Joint, 0, 0, 0, 0, "rt_ankle", 0},
    {209, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_AirGuitar", SampleKind::Joint, 0, 0, 0, 0, "Hip", 1},
    {210, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_AirGuitar", SampleKind::Joint, 0, 0, 0, 0, "rt_hand", 1},
    {211, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_AirGuitar", SampleKind::Joint, 0, 0, 0, 0, "lf_hand", 1},
    {212, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_AirGuitar", SampleKind::Joint, 0, 0, 0, 0, "rt_ankle", 1},
    {213, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_AirGuitar", SampleKind::Joint, 0, 0, 0, 0, "lf_ankle", 1},
    {214, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_Handstand", SampleKind::Joint, 0, 0, 0, 0, "Hip", 0},
    {215, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_Handstand", SampleKind::Joint, 0, 0, 0, 0, "lf_hand", 0},
    {216, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_Handstand", SampleKind::Joint, 0, 0, 0, 0, "rt_hand", 0},
    {217, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_Handstand", SampleKind::Joint, 0, 0, 0, 0, "lf_ankle", 0},
    {218, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_Handstand", SampleKind::Joint, 0, 0, 0, 0, "rt_ankle", 0},
    {219, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_Yoga", SampleKind::Joint, 0, 0, 0, 0, "Hip", 0},
    {220, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_Yoga", SampleKind::Joint, 0, 0, 0, 0, "lf_hand", 0},
    {221, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_Yoga", SampleKind::Joint, 0, 0, 0, 0, "rt_hand", 0},
    {222, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_Yoga", SampleKind::Joint, 0, 0, 0, 0, "lf_ankle", 0},
    {223, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_Yoga", SampleKind::Joint, 0, 0, 0, 0, "rt_ankle", 0},
    {224, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_Superman", SampleKind::Joint, 0, 0, 0, 0, "Hip", 0},
    {225, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_Superman", SampleKind::Joint, 0, 0, 0, 0, "lf_hand", 0},
    {226, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_Superman", SampleKind::Joint, 0, 0, 0, 0, "rt_hand", 0},
    {227, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_Superman", SampleKind::Joint, 0, 0, 0, 0, "lf_ankle", 0},
    {228, "PhysicsStates|Physics|NoAnimation|KumbaraPoses|Tumbo_Superman", SampleKind::Joint, 0, 0, 0, 0, "rt_ankle", 0},
};
// The entries run from 1 to 228 and slot 0 has no row, hence the minus one: the sample count must
// be 229. The check catches a row added or removed without changing the count. It does not look at
// the entry numbers, so two rows with the same entry would pass, and the later one would write
// over the earlier one at set-up.
static_assert(std::size(kSamples) == TumboNetworkCache::kSampleCount - 1);

// SetUpSpeeds pools all of these into one average speed, so their order has no effect, and a clip
// can be added or removed without touching the loop.
const char* const kShuffleClips[] = {
    "AnimationStates|Fighting|Fighting|Idle|_15230_Shuffle_Forwards",
    "AnimationStates|Fighting|Fighting|Idle|_15233_Shuffle_Right",
    "AnimationStates|Fighting|Fighting|Idle|_15231_Shuffle_Backwards",
    "AnimationStates|Fighting|Fighting|Idle|_15232_Shuffle_Left",
};

// The position in this list is the index into DeflectPalmTargets::positions, so reordering the
// clips changes which position a reader gets. The size comes from kCount: if that grew without a
// new path here, the last elements would be null and the path lookup would build a string_view
// from a null pointer. kMeanOfSix also assumes six clips.
const char* const kPalmClips[DeflectPalmTargets::kCount] = {
    "AnimationStates|Routines|Deflect|Deflect|BumbloRight|VeryBumbloDeflect_Bottom_R",
    "AnimationStates|Routines|Deflect|Deflect|BumbloRight|VeryBumbloDeflect_BottomFront",
    "AnimationStates|Routines|Deflect|Deflect|BumbloRight|VeryBumbloDeflect_Mid_R",
    "AnimationStates|Routines|Deflect|Deflect|BumbloRight|VeryBumbloDeflect_Front_R_v2",
    "AnimationStates|Routines|Deflect|Deflect|BumbloRight|VeryBumbloDeflect_TopCorner_R",
    "AnimationStates|Routines|Deflect|Deflect|BumbloRight|VeryBumbloDeflect_Top_R_v2",
};

// The main node table's index of each path. The table is built before the
// program's main code runs and never changes, so the index is built once.
const std::unordered_map<std::string_view, uint32_t>& MainNodeIndex()
{
    // A function-local static: it is filled at the first call, and C++ guarantees that this
    // happens once even if threads race for it. The keys are views into the characters held by
    // MainNodeNames, not copies, so those strings must stay in place and unchanged for as long as
    // the index is used. For the same reason the first call must not come before the names exist,
    // because whatever it finds then is kept for good.
    static const std::unordered_map<std::string_view, uint32_t> index = [] {
        std::unordered_map<std::string_view, uint32_t> map;
        // Reserves room for the whole table up front, so that filling it does not rehash again and
        // again.
        map.reserve(kMainNodeCount);
        // emplace leaves an existing key alone, so if a path occurred twice in the table, the
        // lower index would win and the later one could not be reached by path.
        for (uint32_t i = 0; i < kMainNodeCount; ++i)
            map.emplace(std::string_view(MainNodeNames[i].CStr()), i);
        // The result becomes the static, and later calls return a reference to it without any work
        // beyond the check that it is built.
        return map;
    }();
    return index;
}

// Length of a movement on the ground plane. Height, the y component, is left out so that the
// bobbing or rising of the root does not count as speed: (3, 5, 4) gives the square root of 9 +
// 16, which is 5.
float GroundLength(const QMP::Vector3& v)
{
    return std::sqrt(v.x * v.x + v.z * v.z);
}

} // namespace

// Null is accepted and means that set-up writes no strike data. The pointer is stored as it is and
// used in later calls of OnInitialise, so the target has to stay alive until then; setting it
// after a cache was initialised does not make up for the call that cache missed.
void TumboNetworkCache::SetStrikeDataTarget(StrikeDataTarget* target)
{
    s_strikeDataTarget = target;
}

// Null goes back to the default path. No file is opened or checked here; the next OnInitialise
// tries the path, and a file refused then leaves the presets with their earlier values.
void TumboNetworkCache::SetMessagePresetsPath(const char* path)
{
    // The null test has to come before the assignment, since assigning a null char pointer to a
    // std::string is undefined behaviour.
    s_presetsPath = path ? path : KinetraMessagePresets::kDefaultPath;
}

// The pointer refers to the text inside s_presetsPath and may dangle after the next
// SetMessagePresetsPath, so a caller who wants to restore the path later should copy it into a
// string of its own.
const char* TumboNetworkCache::GetMessagePresetsPath()
{
    return s_presetsPath.c_str();
}

// Lets code that holds only a definition reach this cache. Callers must test the result, as null
// covers three cases: there is no definition, the definition has no cache, or its cache is of
// another class.
const TumboNetworkCache* TumboNetworkCache::FromDefinition(const AnimNetworkDef* definition)
{
    // A dynamic_cast of a pointer gives null when the object is of another type, and also when it
    // is given null, so the result of GetCache needs no test of its own.
    return definition ? dynamic_cast<const TumboNetworkCache*>(definition->GetCache()) : nullptr;
}

const char* TumboNetworkCache::GetFlagName(uint32_t flag) const
{
    return GetAnimationStateFlagName(flag);
}

const char* TumboNetworkCache::GetEventTrackName(uint32_t index) const
{
    // An index at or past kCount gives an empty string, so a caller can print a name for any track
    // number without checking it first.
    return index < AnimEventNames::kCount ? AnimEventNames::Names[index].CStr() : "";
}

// The gate through which every table index becomes a node id. It gives the id only if the index
// lies inside the table, a definition is present and the id is below both the flag set size and
// the definition's node count. With 500 nodes in the definition and a larger kNodeCount, id 499
// passes, while 500 gives kNoNode. Code that reads MainNodeIDs directly would have to repeat these
// tests before it sets a flag or samples a clip.
uint32_t TumboNetworkCache::UsableNode(uint32_t tableIndex) const
{
    const KR::NetworkDef* def = GetNetworkDef();
    // Both tests guard what follows: the index is used on MainNodeIDs, and def is asked for its
    // node count. The two limits differ: kMainNodeCount is the length of the name and id table,
    // while kNodeCount is the upper limit for ids.
    if (tableIndex >= kMainNodeCount || !def)
        return kNoNode;
    const uint32_t id = MainNodeIDs[tableIndex];
    // The unresolved id 0xFFFF is never below the limit: flag sets are sized
    // by the table, and a definition has at most 0xFFFF nodes.
    const uint32_t limit = std::min<uint32_t>(kNodeCount, def->getNumNodeDefs());
    // A strict comparison, because ids count from 0: with a limit of 500 the last valid id is 499.
    return id < limit ? id : kNoNode;
}

// The set-up version of UsableNode: the result is the same, but a miss also leaves the node's path
// in m_skippedNodePaths for the report at the end of OnInitialise. It changes the cache, which is
// why the const Compute functions go through the version without notes.
uint32_t TumboNetworkCache::UsableNodeNoted(uint32_t tableIndex)
{
    const uint32_t node = UsableNode(tableIndex);
    // An index past the table has no name to record, so it is tested again here before
    // MainNodeNames is read. Such an index still returns kNoNode but leaves no trace in the
    // report.
    if (node == kNoNode && tableIndex < kMainNodeCount) {
        std::string path = MainNodeNames[tableIndex].CStr();
        // Keeps each path once while preserving the order in which the misses were met. A missing
        // Walk blend node, for example, is met under three flags but listed a single time. The
        // search is linear, which is acceptable for a list filled only during set-up.
        if (std::find(m_skippedNodePaths.begin(), m_skippedNodePaths.end(), path) == m_skippedNodePaths.end())
            m_skippedNodePaths.push_back(std::move(path));
    }
    return node;
}

// A path fails in two ways, with the same result: it is not in the main table at all, or it is
// there but has no usable id in the present definition. The match is exact, without partial paths
// or case folding, and path must not be null, as it is turned into a string_view at once.
uint32_t TumboNetworkCache::NodeByPath(const char* path) const
{
    const auto& index = MainNodeIndex();
    const auto at = index.find(std::string_view(path));
    return at == index.end() ? kNoNode : UsableNode(at->second);
}

// Like NodeByPath, but a miss of either kind is recorded. The set-up steps use this one since
// their paths are fixed and a miss deserves a line in the log; the Compute functions take clip
// names from their callers and report a miss by returning false.
uint32_t TumboNetworkCache::NodeByPathNoted(const char* path)
{
    const auto& index = MainNodeIndex();
    const auto at = index.find(std::string_view(path));
    // The path is in the table, so the other helper decides whether the id is usable and does the
    // recording if it is not. Recording it here as well would only repeat the search for
    // duplicates.
    if (at != index.end())
        return UsableNodeNoted(at->second);
    // Reached only for a path that the table does not know. The search compares std::string
    // elements with a char pointer, which C++ does by content and not by address, so a path noted
    // earlier by either helper is recognised.
    if (std::find(m_skippedNodePaths.begin(), m_skippedNodePaths.end(), path) == m_skippedNodePaths.end())
        m_skippedNodePaths.emplace_back(path);
    return kNoNode;
}

// Rebuilds everything the cache holds for its current definition and may run again for a new one.
// The order of the steps matters: the reset comes first, so that skipped parts do not keep results
// from an earlier run; binding precedes all steps that look up nodes; and the report comes last,
// when every step has added its misses.
void TumboNetworkCache::OnInitialise()
{
    const KR::NetworkDef* def = GetNetworkDef();
    // Without this, a second set-up would report paths missing from the previous definition along
    // with its own.
    m_skippedNodePaths.clear();
    // SetUpSpeeds writes a radius or the fighting jog speed only if the clip is found, so these
    // must start at 0, or a definition without the clip would go on showing the speeds of the one
    // before it.
    m_walkTurnRadius = m_jogTurnRadius = m_fightShuffleSpeed = m_fightJogSpeed = 0.0f;
    // Back to the default state for the same reason: SetUpPalmTargets passes over a missing clip
    // without touching its position.
    m_palmTargets = DeflectPalmTargets();
    // Every sample reads zero (orientation included) until set-up writes
    // it, so an entry whose clip, event or joint is absent never reads
    // stale memory or a made-up pose.
    for (uint32_t i = 0; i < kSampleCount; ++i)
        if (JointSample* sample = GetJointSample(i)) {
            sample->position = QMP::Vector3();
            // All four components are 0, which makes the length 0 and so is no rotation at all;
            // identity would have a w of 1. An entry that was never written can thus be told apart
            // from a sampled pose without turn, and a reader has to make that distinction before
            // rotating anything with it.
            sample->orientation = QMP::Quat(0.0f, 0.0f, 0.0f, 0.0f);
            sample->time = 0.0f;
        }
    // Without a definition the cache ends up with the cleared samples and speeds from above;
    // nothing is bound, no presets are loaded and the strike data target is not called.
    if (!def)
        return;

    // 1. Identifiers; what the definition lacks is logged by the binder.
    BindMain(*def);
    // 2. The hit-reaction presets (a refused file keeps the presets it had).
    KinetraMessagePresets::Load(s_presetsPath.c_str());

    // 3. Flags 0 and 1 by node type.
    const uint32_t nodes = std::min<uint32_t>(kNodeCount, def->getNumNodeDefs());
    // The bound is the same minimum that UsableNode applies, so a flag is never set for an id
    // beyond the flag sets or beyond the definition's nodes. It also keeps the narrowing cast to
    // 16 bits below from losing anything.
    for (uint32_t i = 0; i < nodes; ++i) {
        const KR::NodeDef* node = def->getNodeDef(static_cast<uint16_t>(i));
        // An id without a node definition is passed over, and it gets neither of the two flags.
        if (!node)
            continue;
        // The behaviour type is tested beside the runtime flag because either is enough to make a
        // node physical. A node of type 117 gets both flags, even if its physical flag is not set;
        // a node of another type with the physical flag gets PHYSICS_ACTIVE alone; a node with
        // neither gets nothing here, though the table may still give it state flags.
        if (node->hasNodeFlag(KR::NODE_FLAG_IS_PHYSICAL) || node->getNodeTypeID() == kBehaviourNodeType)
            SetNodeFlag(PHYSICS_ACTIVE, i);
        if (node->getNodeTypeID() == kBehaviourNodeType)
            SetNodeFlag(SOMATRA_ACTIVE, i);
    }

    // 4. The table's flags.
    for (const FlagAttachment& attachment : kAttachments) {
        // Subtracting the start of the array turns the slot's address into its index: the address
        // of element 12 gives 12. The index is needed, not just the id in the slot, because it
        // leads to the name that is noted when the node is missing.
        const uint32_t node = UsableNodeNoted(static_cast<uint32_t>(attachment.node - MainNodeIDs));
        if (node != kNoNode)
            SetNodeFlag(attachment.flag, node);
    }

    // 5-7. Samples, turn radii, fighting speeds.
    SetUpSamples();
    // Runs after binding and before the strike data target is called, so WriteStrikeData may rely
    // on the samples and speeds of this cache as well as on its Compute functions. The palm
    // targets are filled only after that call, and a target would still find them in their reset
    // state.
    SetUpSpeeds();
    // 8-9. Strike data of the moves and specials that exist.
    if (s_strikeDataTarget)
        s_strikeDataTarget->WriteStrikeData(*this);
    // 10.
    SetUpPalmTargets();

    // Listed once, one path a line (a definition lacking many paths would
    // overflow one message).
    if (!m_skippedNodePaths.empty())
        TavDebug::Printf("Main network cache: %zu node paths the cache uses are missing from the definition; their "
                         "flags and samples are skipped:\n",
                         m_skippedNodePaths.size());
    // The list is not cleared after printing: it stays until the next set-up or OnRelease. Lookups
    // made through NodeByPath, including those of the strike data target, do not add to it.
    for (const std::string& path : m_skippedNodePaths)
        TavDebug::Printf("  %s\n", path.c_str());
}

// Drops the missing paths and nothing else of what OnInitialise fills. The samples, speeds and
// palm targets keep their values until the next set-up resets them, and the strike data target,
// the presets path and the loaded presets are shared state that does not end with one cache.
void TumboNetworkCache::OnRelease()
{
    m_skippedNodePaths.clear();
}

// Fills the sample array from kSamples, one row at a time and independently, so a missing clip
// affects only its own entries. For the left jab, row 174 stores the root's movement from the
// start event to the hit event, and row 175 stores the pose of lf_hand at that same hit event;
// together they tell where the fist lands in relation to the start of the move.
void TumboNetworkCache::SetUpSamples()
{
    for (const SampleSpec& spec : kSamples) {
        const uint32_t node = NodeByPathNoted(spec.path);
        JointSample* sample = GetJointSample(spec.entry);
        // Either failure leaves the entry with the zeros written by OnInitialise. The path has
        // been looked up by then, so the miss is already noted, and a path used by several rows is
        // still reported once.
        if (node == kNoNode || !sample)
            continue;
        // A track the clip lacks gives time 0.
        const float time0 = GetDurationEventTime(node, spec.t0, spec.e0);
        // The two samplers answer different questions: a Root row needs how far the trajectory
        // moved and turned between two moments, a Joint row needs one joint at one moment. Both
        // write straight into the stored entry, so no copying step follows.
        if (spec.kind == SampleKind::Root) {
            // Read only in this branch, because in Joint rows the second pair is just filler. If
            // the clip had neither event, both times would be 0 and the span would be empty.
            const float time1 = GetDurationEventTime(node, spec.t1, spec.e1);
            SampleTrajectoryDeltaBetweenTimes(node, time0, time1, spec.mirror, sample->position, sample->orientation,
                                              sample->time);
        } else {
            SampleJointPoseAtTime(node, spec.joint, time0, spec.mirror, sample->position, sample->orientation,
                                  sample->time);
        }
    }
}

// Average speed over the ground across one whole playthrough: the straight distance between where
// the root starts and ends, divided by the clip's length. A clip that moves the root by (0, 0.1,
// 3) in 2 seconds gives 1.5. As only the end points count, a clip that circles back to its start
// gives 0, so this suits clips that travel in a line. 0 is also the answer when the speed cannot
// be measured.
float TumboNetworkCache::GetClipGroundSpeed(uint32_t node) const
{
    const float duration = GetNodeClipDuration(node);
    QMP::Vector3 delta;
    QMP::Quat turn;
    float time = 0.0f;
    // The duration is tested first, so an empty clip is neither sampled nor used as a divisor
    // below. The turn and the time are required by the sampler but play no part in the speed.
    if (duration <= 0.0f || !SampleTrajectoryDeltaBetweenTimes(node, 0.0f, duration, 0, delta, turn, time))
        return 0.0f;
    return GroundLength(delta) / duration;
}

// Derives the turn radii and the two fighting speeds from the movement in the clips themselves, so
// they follow the animation data when it changes. A radius is speed divided by turn rate, which
// holds for a rate in radians per second: moving at 1.5 while turning at 3 describes a circle of
// radius 0.5.
void TumboNetworkCache::SetUpSpeeds()
{
    // The rates are set before the clips are looked up, as the divisions below read them from the
    // members. They are constants, so they are in place even if the walk or jog clip is missing;
    // they must not be 0.
    m_walkTurnRate = kWalkTurnRate;
    m_jogTurnRate = kJogTurnRate;
    const uint32_t walk = NodeByPathNoted("AnimationStates|Walk|_02001_Walk");
    const uint32_t jog = NodeByPathNoted("AnimationStates|Jog|_03001_Jog");
    // If the clip is missing, the radius stays at the 0 set by OnInitialise, and the same holds
    // for the jog below.
    if (walk != kNoNode)
        m_walkTurnRadius = GetClipGroundSpeed(walk) / m_walkTurnRate;
    if (jog != kNoNode)
        m_jogTurnRadius = GetClipGroundSpeed(jog) / m_jogTurnRate;

    // Distance and time are summed separately and divided once at the end, so each clip counts by
    // its length. Two clips that both cover 1 unit, one in 1 second and one in 0.5, give 2 / 1.5,
    // about 1.33, where the mean of their speeds 1 and 2 would be 1.5.
    float distance = 0.0f;
    float duration = 0.0f;
    for (const char* path : kShuffleClips) {
        const uint32_t node = NodeByPathNoted(path);
        if (node == kNoNode)
            continue;
        const float clipDuration = GetNodeClipDuration(node);
        QMP::Vector3 delta;
        QMP::Quat turn;
        float time = 0.0f;
        // A clip adds to both sums or to neither. If the time were added for a clip whose movement
        // could not be sampled, it would count as standing still and pull the average down.
        if (clipDuration > 0.0f && SampleTrajectoryDeltaBetweenTimes(node, 0.0f, clipDuration, 0, delta, turn, time)) {
            // The length is taken clip by clip before adding. Adding the movements as vectors
            // would let the forward and backward shuffles, and the left and right ones, cancel
            // each other out.
            distance += GroundLength(delta);
            duration += clipDuration;
        }
    }
    // The test covers the case in which no shuffle clip could be measured: it gives 0 instead of 0
    // / 0, which would be NaN.
    m_fightShuffleSpeed = duration > 0.0f ? distance / duration : 0.0f;
    const uint32_t fightJog = NodeByPathNoted("AnimationStates|Fighting|Fighting|Idle|_15229_Jog_WithArmsUp");
    if (fightJog != kNoNode)
        m_fightJogSpeed = GetClipGroundSpeed(fightJog);
}

// For each palm clip, stores where the rt_middle_a joint is at the moment of the hit, and from all
// of them the mean hit time. A missing clip leaves its own slot in the reset state and does not
// shift the others, so the index keeps its link to kPalmClips.
void TumboNetworkCache::SetUpPalmTargets()
{
    float hitTimes = 0.0f;
    for (uint32_t i = 0; i < DeflectPalmTargets::kCount; ++i) {
        const uint32_t node = NodeByPathNoted(kPalmClips[i]);
        if (node == kNoNode)
            continue;
        // A clip without a hit track gives 0, so its palm position is then taken from the very
        // start of the clip.
        const float hit = GetDurationEventTime(node, kHitTrack, 0);
        QMP::Quat orientation;
        float time = 0.0f;
        // The position goes directly into its slot; orientation and time are there because the
        // sampler requires them, and they are discarded.
        SampleJointPoseAtTime(node, "rt_middle_a", hit, 0, m_palmTargets.positions[i], orientation, time);
        hitTimes += hit;
    }
    // The factor is fixed and does not follow the number of clips found: a missing clip adds
    // nothing to the sum yet still counts as one of the six. Five hits at 0.5 give 2.5 * 0.1667,
    // about 0.417.
    m_palmTargets.meanHitTime = hitTimes * kMeanOfSix;
}

// Measures a fighting move that the caller names by its clip, the path below the Action level,
// such as _15003_PunchBag_Punch_Jab_Left. It combines what kSamples keeps in two entries for such
// a clip, the root's movement up to the hit and the joint's position at the hit, and adds the
// timing. It needs bound identifiers, so it belongs after the first step of OnInitialise. On
// false, out is unchanged.
bool TumboNetworkCache::ComputeMoveStrikeData(const char* clipPath, const char* joint, MoveStrikeData& out) const
{
    if (!clipPath || !joint)
        return false;
    // The prefix ends with a separator, so clipPath must not begin with one, or the exact match
    // would fail.
    const std::string path = std::string("AnimationStates|Fighting|Fighting|Action|") + clipPath;
    const uint32_t node = NodeByPath(path.c_str());
    // Nothing is noted in m_skippedNodePaths, so a caller may try moves that the definition does
    // not have and simply go by the return value.
    if (node == kNoNode)
        return false;
    const float start = GetDurationEventTime(node, kMainTrack, 0);
    const float hit = GetDurationEventTime(node, kHitTrack, 0);
    QMP::Vector3 rootMove;
    QMP::Quat rootTurn;
    QMP::Vector3 jointPosition;
    QMP::Quat jointOrientation;
    float time = 0.0f;
    // Both samples must succeed, and the second is not tried if the first fails. The root is
    // measured from the start event and not from time 0, so any movement before that event does
    // not count towards the offset.
    if (!SampleTrajectoryDeltaBetweenTimes(node, start, hit, 0, rootMove, rootTurn, time) ||
        !SampleJointPoseAtTime(node, joint, hit, 0, jointPosition, jointOrientation, time))
        return false;
    // Both start at 0, so a read that writes nothing gives a window length of 0. The start of the
    // window is fetched because the call delivers it, but only the length is passed on.
    float windowStart = 0.0f;
    float windowLength = 0.0f;
    GetDurationEvent(0, node, kHitWindowTrack, 0, windowStart, windowLength);
    // The joint's position at the hit plus the distance the root has covered by then: a fist at
    // (0.3, 1.2, 0.6) with a root movement of (0, 0, 0.4) gives (0.3, 1.2, 1.0). It is a plain
    // vector sum; the turn made on the way is handed over separately in rootOrientation. These are
    // the first writes to out, after everything that can fail.
    out.strikeOffset = jointPosition + rootMove;
    out.rootOrientation = rootTurn;
    // The time on the clip's own scale, not counted from the start event: with a start at 0.1 and
    // a hit at 0.4 it is 0.4.
    out.hitTime = hit;
    out.hitWindowLength = windowLength;
    return true;
}

// Finds the point where a special move strikes, for clips below the SpecialRight level. With one
// joint it is that joint at the hit; with two it is the point halfway between them, for a blow
// that both deliver. Unlike ComputeMoveStrikeData it adds no root movement and reads no hit
// window. clipPath and joint are required, secondJoint may be null, and on false out is unchanged.
bool TumboNetworkCache::ComputeSpecialStrikePoint(const char* clipPath, const char* joint, const char* secondJoint,
                                                  SpecialStrikePoint& out) const
{
    if (!clipPath || !joint)
        return false;
    const std::string path = std::string("AnimationStates|Routines|Deflect|Deflect|SpecialRight|") + clipPath;
    const uint32_t node = NodeByPath(path.c_str());
    if (node == kNoNode)
        return false;
    // One hit time serves both joints, so the two positions come from the same instant of the
    // clip.
    const float hit = GetDurationEventTime(node, kHitTrack, 0);
    QMP::Vector3 position;
    QMP::Quat orientation;
    float time = 0.0f;
    if (!SampleJointPoseAtTime(node, joint, hit, 0, position, orientation, time))
        return false;
    // A null second joint means a strike with a single joint. A name that is given but cannot be
    // sampled makes the whole call fail; it does not fall back to the first joint.
    if (secondJoint) {
        QMP::Vector3 second;
        if (!SampleJointPoseAtTime(node, secondJoint, hit, 0, second, orientation, time))
            return false;
        // The midpoint: (0.2, 1.0, 0.5) and (-0.2, 1.0, 0.7) give (0, 1.0, 0.6). The orientation
        // variable was overwritten by the second sample, which does no harm as only positions are
        // returned.
        position = (position + second) * 0.5f;
    }
    // Written only once every sample has succeeded, so a caller never sees a point from one clip
    // with the time of another.
    out.position = position;
    out.hitTime = hit;
    return true;
}
