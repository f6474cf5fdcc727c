/*
 * Describes the module tree as constant tables: one record per module class, holding its name, its
 * child count and two parallel arrays with the children's instance names and class names. The tree
 * is linked by text, not by pointers: a child's class name is passed to the lookup at the end of
 * the file to get that child's own record, and so on down to classes with no children. One list
 * gathers the records and serves both the enumeration and the lookup. Nothing here is changed at
 * run time, so no call order is needed.
 */
#include "QMBipedBehaviours/Network/Modules.h"

#include <cstring>

namespace QMBipedBehaviours {

namespace {

// Instance names of the root's 40 children, in child order. Entry i here belongs with entry i of
// the class array below, so an insertion or a move has to be made in both. The first 25 entries
// are the behaviour interfaces; the body modules follow. Elements of an array child are separate
// entries with the index written into the name, such as arms[0] and arms[1].
constexpr const char* kMyNetworkChildNames[] = {"characteristicsBehaviourInterface", "somatraRagdollBehaviourInterface", "eyesBehaviourInterface", "armsBraceBehaviourInterface", "armsPlacementBehaviourInterface", "headDodgeBehaviourInterface", "reachForBodyBehaviourInterface", "reachForWorldBehaviourInterface", "animateBehaviourInterface", "balanceBehaviourInterface", "balancePoserBehaviourInterface", "protectBehaviourInterface", "hazardAwarenessBehaviourInterface", "observeBehaviourInterface", "idleAwakeBehaviourInterface", "lookBehaviourInterface", "headAvoidBehaviourInterface", "shieldBehaviourInterface", "holdBehaviourInterface", "holdActionBehaviourInterface", "freeFallBehaviourInterface", "armsWindmillBehaviourInterface", "legsPedalBehaviourInterface", "shieldActionBehaviourInterface", "writheBehaviourInterface", "randomLook", "hazardManagement", "balanceManagement", "environmentAwareness", "bodyFrame", "upperBody", "lowerBody", "arms[0]", "arms[1]", "heads[0]", "legs[0]", "legs[1]", "spines[0]", "applyImpulse", "sceneProbes"};
// Class names repeat where several children share a class: entries 30 and 31 (upperBody and
// lowerBody) are both BodySection, 32 and 33 are both Arm, and 35 and 36 are both Leg. A class
// name therefore does not identify one child of the root; the instance name does.
constexpr const char* kMyNetworkChildClasses[] = {"CharacteristicsBehaviourInterface", "SomatraRagdollBehaviourInterface", "EyesBehaviourInterface", "ArmsBraceBehaviourInterface", "ArmsPlacementBehaviourInterface", "HeadDodgeBehaviourInterface", "ReachForBodyBehaviourInterface", "ReachForWorldBehaviourInterface", "AnimateBehaviourInterface", "BalanceBehaviourInterface", "BalancePoserBehaviourInterface", "ProtectBehaviourInterface", "HazardAwarenessBehaviourInterface", "ObserveBehaviourInterface", "IdleAwakeBehaviourInterface", "LookBehaviourInterface", "HeadAvoidBehaviourInterface", "ShieldBehaviourInterface", "HoldBehaviourInterface", "HoldActionBehaviourInterface", "FreeFallBehaviourInterface", "ArmsWindmillBehaviourInterface", "LegsPedalBehaviourInterface", "ShieldActionBehaviourInterface", "WritheBehaviourInterface", "RandomLook", "HazardManagement", "BalanceManagement", "EnvironmentAwareness", "BodyFrame", "BodySection", "BodySection", "Arm", "Arm", "Head", "Leg", "Leg", "Spine", "ApplyImpulse", "SceneProbes"};
// An instance name need not be its class name with a small first letter: chestImpactPredictor,
// entry 4, is of class ImpactPredictor. Take the class from the parallel array instead of deriving
// it from the name.
constexpr const char* kHazardManagementChildNames[] = {"grabDetection", "grab", "hazardResponse", "freeFallManagement", "chestImpactPredictor", "shieldManagement"};
constexpr const char* kHazardManagementChildClasses[] = {"GrabDetection", "Grab", "HazardResponse", "FreeFallManagement", "ImpactPredictor", "ShieldManagement"};
// The balancePoser listed here is the BalancePoser module, a different class from the root's
// balancePoserBehaviourInterface.
constexpr const char* kBalanceManagementChildNames[] = {"staticBalance", "steppingBalance", "balancePoser"};
constexpr const char* kBalanceManagementChildClasses[] = {"StaticBalance", "SteppingBalance", "BalancePoser"};
// The reachForBody child here is of class ReachForBody; the root's reachForBodyBehaviourInterface
// and an arm's reachForBodyPart are other classes with records of their own.
constexpr const char* kBodyFrameChildNames[] = {"bodyBalance", "supportPolygon", "reachForBody", "balanceAssistant"};
constexpr const char* kBodyFrameChildClasses[] = {"BodyBalance", "SupportPolygon", "ReachForBody", "BalanceAssistant"};
// These three children belong to the class, so they occur under both upperBody and lowerBody.
constexpr const char* kBodySectionChildNames[] = {"rotate", "position", "braceChooser"};
constexpr const char* kBodySectionChildClasses[] = {"RotateCore", "PositionCore", "BraceChooser"};
// Child names are unique only within their owner. For example, grab is of class ArmGrab here but
// of class Grab under HazardManagement, so a name needs its owner's path to be unambiguous.
constexpr const char* kArmChildNames[] = {"grab", "hold", "brace", "support", "step", "spin", "swing", "reachForBodyPart", "reachForWorld", "placement", "pose", "reachReaction", "writhe"};
constexpr const char* kArmChildClasses[] = {"ArmGrab", "ArmHold", "ArmBrace", "ArmSupport", "ArmStep", "ArmSpin", "ArmSwing", "ArmReachForBodyPart", "ArmReachForWorld", "ArmPlacement", "ArmPose", "ArmReachReaction", "ArmWrithe"};
// The pose child shows why the classes carry a prefix: the arm, head, leg and spine all have a
// child of that name, with the classes ArmPose, HeadPose, LegPose and SpinePose.
constexpr const char* kHeadChildNames[] = {"eyes", "avoid", "dodge", "point", "support", "pose"};
constexpr const char* kHeadChildClasses[] = {"HeadEyes", "HeadAvoid", "HeadDodge", "HeadPoint", "HeadSupport", "HeadPose"};
// The order is the leg's own and does not follow the arm's: swing is entry 3 here and entry 6 in
// the arm, so an index from one limb type cannot be used for the other.
constexpr const char* kLegChildNames[] = {"brace", "support", "step", "swing", "pose", "spin", "reachReaction", "writhe"};
constexpr const char* kLegChildClasses[] = {"LegBrace", "LegSupport", "LegStep", "LegSwing", "LegPose", "LegSpin", "LegReachReaction", "LegWrithe"};
// Here support is entry 0, while it is entry 4 in the head, 3 in the arm and 1 in the leg.
constexpr const char* kSpineChildNames[] = {"support", "pose", "control", "reachReaction", "writhe"};
constexpr const char* kSpineChildClasses[] = {"SpineSupport", "SpinePose", "SpineControl", "SpineReachReaction", "SpineWrithe"};
} // namespace

namespace moduleinfo {
// Each record gives the class name, the child count, the child name array, the child class array
// and a value set per class. The count is written by hand and must equal the length of both
// arrays: too large and a reader runs past their end, too small and the last children go unseen.
// Adding a child to the root means one entry in each array and 41 here.
const ModuleClassInfo kMyNetwork = {"MyNetwork", 40, kMyNetworkChildNames, kMyNetworkChildClasses, 0x01};
// A class without children has a count of 0 and null arrays, so a loop bounded by the count never
// touches the null pointers. The remaining behaviour interfaces have this same form.
const ModuleClassInfo kCharacteristicsBehaviourInterface = {"CharacteristicsBehaviourInterface", 0, nullptr, nullptr, 0x08};
const ModuleClassInfo kSomatraRagdollBehaviourInterface = {"SomatraRagdollBehaviourInterface", 0, nullptr, nullptr, 0x08};
const ModuleClassInfo kEyesBehaviourInterface = {"EyesBehaviourInterface", 0, nullptr, nullptr, 0x10};
const ModuleClassInfo kArmsBraceBehaviourInterface = {"ArmsBraceBehaviourInterface", 0, nullptr, nullptr, 0x08};
const ModuleClassInfo kArmsPlacementBehaviourInterface = {"ArmsPlacementBehaviourInterface", 0, nullptr, nullptr, 0x08};
const ModuleClassInfo kHeadDodgeBehaviourInterface = {"HeadDodgeBehaviourInterface", 0, nullptr, nullptr, 0x08};
const ModuleClassInfo kReachForBodyBehaviourInterface = {"ReachForBodyBehaviourInterface", 0, nullptr, nullptr, 0x19};
const ModuleClassInfo kReachForWorldBehaviourInterface = {"ReachForWorldBehaviourInterface", 0, nullptr, nullptr, 0x38};
const ModuleClassInfo kAnimateBehaviourInterface = {"AnimateBehaviourInterface", 0, nullptr, nullptr, 0x09};
const ModuleClassInfo kBalanceBehaviourInterface = {"BalanceBehaviourInterface", 0, nullptr, nullptr, 0x3b};
const ModuleClassInfo kBalancePoserBehaviourInterface = {"BalancePoserBehaviourInterface", 0, nullptr, nullptr, 0x18};
const ModuleClassInfo kProtectBehaviourInterface = {"ProtectBehaviourInterface", 0, nullptr, nullptr, 0x3d};
const ModuleClassInfo kHazardAwarenessBehaviourInterface = {"HazardAwarenessBehaviourInterface", 0, nullptr, nullptr, 0x3d};
const ModuleClassInfo kObserveBehaviourInterface = {"ObserveBehaviourInterface", 0, nullptr, nullptr, 0x19};
const ModuleClassInfo kIdleAwakeBehaviourInterface = {"IdleAwakeBehaviourInterface", 0, nullptr, nullptr, 0x19};
const ModuleClassInfo kLookBehaviourInterface = {"LookBehaviourInterface", 0, nullptr, nullptr, 0x08};
const ModuleClassInfo kHeadAvoidBehaviourInterface = {"HeadAvoidBehaviourInterface", 0, nullptr, nullptr, 0x08};
const ModuleClassInfo kShieldBehaviourInterface = {"ShieldBehaviourInterface", 0, nullptr, nullptr, 0x39};
const ModuleClassInfo kHoldBehaviourInterface = {"HoldBehaviourInterface", 0, nullptr, nullptr, 0x38};
const ModuleClassInfo kHoldActionBehaviourInterface = {"HoldActionBehaviourInterface", 0, nullptr, nullptr, 0x3c};
const ModuleClassInfo kFreeFallBehaviourInterface = {"FreeFallBehaviourInterface", 0, nullptr, nullptr, 0x38};
const ModuleClassInfo kArmsWindmillBehaviourInterface = {"ArmsWindmillBehaviourInterface", 0, nullptr, nullptr, 0x18};
const ModuleClassInfo kLegsPedalBehaviourInterface = {"LegsPedalBehaviourInterface", 0, nullptr, nullptr, 0x18};
const ModuleClassInfo kShieldActionBehaviourInterface = {"ShieldActionBehaviourInterface", 0, nullptr, nullptr, 0x19};
const ModuleClassInfo kWritheBehaviourInterface = {"WritheBehaviourInterface", 0, nullptr, nullptr, 0x08};
const ModuleClassInfo kRandomLook = {"RandomLook", 0, nullptr, nullptr, 0x1b};
// The six child classes have their records directly below, in child order; the other classes with
// children are laid out the same way.
const ModuleClassInfo kHazardManagement = {"HazardManagement", 6, kHazardManagementChildNames, kHazardManagementChildClasses, 0x19};
const ModuleClassInfo kGrabDetection = {"GrabDetection", 0, nullptr, nullptr, 0x1b};
const ModuleClassInfo kGrab = {"Grab", 0, nullptr, nullptr, 0x3b};
const ModuleClassInfo kHazardResponse = {"HazardResponse", 0, nullptr, nullptr, 0x1b};
const ModuleClassInfo kFreeFallManagement = {"FreeFallManagement", 0, nullptr, nullptr, 0x3b};
// The record is filed under the class name, so a lookup of chestImpactPredictor finds nothing
// while ImpactPredictor finds this.
const ModuleClassInfo kImpactPredictor = {"ImpactPredictor", 0, nullptr, nullptr, 0x3b};
const ModuleClassInfo kShieldManagement = {"ShieldManagement", 0, nullptr, nullptr, 0x3b};
const ModuleClassInfo kBalanceManagement = {"BalanceManagement", 3, kBalanceManagementChildNames, kBalanceManagementChildClasses, 0x1a};
const ModuleClassInfo kStaticBalance = {"StaticBalance", 0, nullptr, nullptr, 0x1a};
const ModuleClassInfo kSteppingBalance = {"SteppingBalance", 0, nullptr, nullptr, 0x3b};
const ModuleClassInfo kBalancePoser = {"BalancePoser", 0, nullptr, nullptr, 0x0a};
const ModuleClassInfo kEnvironmentAwareness = {"EnvironmentAwareness", 0, nullptr, nullptr, 0x3b};
const ModuleClassInfo kBodyFrame = {"BodyFrame", 4, kBodyFrameChildNames, kBodyFrameChildClasses, 0x3b};
const ModuleClassInfo kBodyBalance = {"BodyBalance", 0, nullptr, nullptr, 0x3b};
const ModuleClassInfo kSupportPolygon = {"SupportPolygon", 0, nullptr, nullptr, 0x31};
const ModuleClassInfo kReachForBody = {"ReachForBody", 0, nullptr, nullptr, 0x3b};
const ModuleClassInfo kBalanceAssistant = {"BalanceAssistant", 0, nullptr, nullptr, 0x12};
// One record serves both body sections. What differs between upperBody and lowerBody cannot be
// read from here, since a record describes the class and not the instance.
const ModuleClassInfo kBodySection = {"BodySection", 3, kBodySectionChildNames, kBodySectionChildClasses, 0x3a};
const ModuleClassInfo kRotateCore = {"RotateCore", 0, nullptr, nullptr, 0x3a};
const ModuleClassInfo kPositionCore = {"PositionCore", 0, nullptr, nullptr, 0x3a};
const ModuleClassInfo kBraceChooser = {"BraceChooser", 0, nullptr, nullptr, 0x18};
// With two arms under the root, this record stands for 2 x (1 + 13) = 28 modules of the tree.
const ModuleClassInfo kArm = {"Arm", 13, kArmChildNames, kArmChildClasses, 0x3b};
const ModuleClassInfo kArmGrab = {"ArmGrab", 0, nullptr, nullptr, 0x3b};
const ModuleClassInfo kArmHold = {"ArmHold", 0, nullptr, nullptr, 0x2b};
const ModuleClassInfo kArmBrace = {"ArmBrace", 0, nullptr, nullptr, 0x3b};
const ModuleClassInfo kArmSupport = {"ArmSupport", 0, nullptr, nullptr, 0x2b};
const ModuleClassInfo kArmStep = {"ArmStep", 0, nullptr, nullptr, 0x2b};
const ModuleClassInfo kArmSpin = {"ArmSpin", 0, nullptr, nullptr, 0x2b};
const ModuleClassInfo kArmSwing = {"ArmSwing", 0, nullptr, nullptr, 0x0a};
const ModuleClassInfo kArmReachForBodyPart = {"ArmReachForBodyPart", 0, nullptr, nullptr, 0x3b};
const ModuleClassInfo kArmReachForWorld = {"ArmReachForWorld", 0, nullptr, nullptr, 0x2a};
const ModuleClassInfo kArmPlacement = {"ArmPlacement", 0, nullptr, nullptr, 0x0b};
const ModuleClassInfo kArmPose = {"ArmPose", 0, nullptr, nullptr, 0x0a};
const ModuleClassInfo kArmReachReaction = {"ArmReachReaction", 0, nullptr, nullptr, 0x0a};
const ModuleClassInfo kArmWrithe = {"ArmWrithe", 0, nullptr, nullptr, 0x0b};
// The root lists a single head, as heads[0], so these six children occur once.
const ModuleClassInfo kHead = {"Head", 6, kHeadChildNames, kHeadChildClasses, 0x3b};
const ModuleClassInfo kHeadEyes = {"HeadEyes", 0, nullptr, nullptr, 0x2b};
const ModuleClassInfo kHeadAvoid = {"HeadAvoid", 0, nullptr, nullptr, 0x2b};
const ModuleClassInfo kHeadDodge = {"HeadDodge", 0, nullptr, nullptr, 0x2b};
const ModuleClassInfo kHeadPoint = {"HeadPoint", 0, nullptr, nullptr, 0x2b};
const ModuleClassInfo kHeadSupport = {"HeadSupport", 0, nullptr, nullptr, 0x0a};
const ModuleClassInfo kHeadPose = {"HeadPose", 0, nullptr, nullptr, 0x0a};
// Shared by legs[0] and legs[1], which gives 2 x (1 + 8) = 18 modules.
const ModuleClassInfo kLeg = {"Leg", 8, kLegChildNames, kLegChildClasses, 0x3b};
const ModuleClassInfo kLegBrace = {"LegBrace", 0, nullptr, nullptr, 0x3b};
const ModuleClassInfo kLegSupport = {"LegSupport", 0, nullptr, nullptr, 0x2b};
const ModuleClassInfo kLegStep = {"LegStep", 0, nullptr, nullptr, 0x2b};
const ModuleClassInfo kLegSwing = {"LegSwing", 0, nullptr, nullptr, 0x0b};
const ModuleClassInfo kLegPose = {"LegPose", 0, nullptr, nullptr, 0x0a};
const ModuleClassInfo kLegSpin = {"LegSpin", 0, nullptr, nullptr, 0x2b};
const ModuleClassInfo kLegReachReaction = {"LegReachReaction", 0, nullptr, nullptr, 0x0a};
const ModuleClassInfo kLegWrithe = {"LegWrithe", 0, nullptr, nullptr, 0x0b};
// As with the head, the root lists one element only, spines[0].
const ModuleClassInfo kSpine = {"Spine", 5, kSpineChildNames, kSpineChildClasses, 0x3b};
const ModuleClassInfo kSpineSupport = {"SpineSupport", 0, nullptr, nullptr, 0x1a};
const ModuleClassInfo kSpinePose = {"SpinePose", 0, nullptr, nullptr, 0x0a};
const ModuleClassInfo kSpineControl = {"SpineControl", 0, nullptr, nullptr, 0x0a};
const ModuleClassInfo kSpineReachReaction = {"SpineReachReaction", 0, nullptr, nullptr, 0x0a};
const ModuleClassInfo kSpineWrithe = {"SpineWrithe", 0, nullptr, nullptr, 0x0b};
// This class and the next are direct children of the root, its entries 38 and 39, and have no
// children.
const ModuleClassInfo kApplyImpulse = {"ApplyImpulse", 0, nullptr, nullptr, 0x03};
const ModuleClassInfo kSceneProbes = {"SceneProbes", 0, nullptr, nullptr, 0x23};
} // namespace moduleinfo

namespace {
// Every record above, 86 in all, with a class ahead of its children's classes and a shared class
// listed once. The tree itself has 113 modules, because the second body section, arm and leg add
// 4, 14 and 9 to the 86. A new class needs an entry here as well as its record; without one,
// neither function below can find it. The entries are addresses of static objects, so the list is
// filled before any dynamic initialisation runs.
const ModuleClassInfo* const kAll[] = {
    &moduleinfo::kMyNetwork,
    &moduleinfo::kCharacteristicsBehaviourInterface,
    &moduleinfo::kSomatraRagdollBehaviourInterface,
    &moduleinfo::kEyesBehaviourInterface,
    &moduleinfo::kArmsBraceBehaviourInterface,
    &moduleinfo::kArmsPlacementBehaviourInterface,
    &moduleinfo::kHeadDodgeBehaviourInterface,
    &moduleinfo::kReachForBodyBehaviourInterface,
    &moduleinfo::kReachForWorldBehaviourInterface,
    &moduleinfo::kAnimateBehaviourInterface,
    &moduleinfo::kBalanceBehaviourInterface,
    &moduleinfo::kBalancePoserBehaviourInterface,
    &moduleinfo::kProtectBehaviourInterface,
    &moduleinfo::kHazardAwarenessBehaviourInterface,
    &moduleinfo::kObserveBehaviourInterface,
    &moduleinfo::kIdleAwakeBehaviourInterface,
    &moduleinfo::kLookBehaviourInterface,
    &moduleinfo::kHeadAvoidBehaviourInterface,
    &moduleinfo::kShieldBehaviourInterface,
    &moduleinfo::kHoldBehaviourInterface,
    &moduleinfo::kHoldActionBehaviourInterface,
    &moduleinfo::kFreeFallBehaviourInterface,
    &moduleinfo::kArmsWindmillBehaviourInterface,
    &moduleinfo::kLegsPedalBehaviourInterface,
    &moduleinfo::kShieldActionBehaviourInterface,
    &moduleinfo::kWritheBehaviourInterface,
    &moduleinfo::kRandomLook,
    &moduleinfo::kHazardManagement,
    &moduleinfo::kGrabDetection,
    &moduleinfo::kGrab,
    &moduleinfo::kHazardResponse,
    &moduleinfo::kFreeFallManagement,
    &moduleinfo::kImpactPredictor,
    &moduleinfo::kShieldManagement,
    &moduleinfo::kBalanceManagement,
    &moduleinfo::kStaticBalance,
    &moduleinfo::kSteppingBalance,
    &moduleinfo::kBalancePoser,
    &moduleinfo::kEnvironmentAwareness,
    &moduleinfo::kBodyFrame,
    &moduleinfo::kBodyBalance,
    &moduleinfo::kSupportPolygon,
    &moduleinfo::kReachForBody,
    &moduleinfo::kBalanceAssistant,
    &moduleinfo::kBodySection,
    &moduleinfo::kRotateCore,
    &moduleinfo::kPositionCore,
    &moduleinfo::kBraceChooser,
    &moduleinfo::kArm,
    &moduleinfo::kArmGrab,
    &moduleinfo::kArmHold,
    &moduleinfo::kArmBrace,
    &moduleinfo::kArmSupport,
    &moduleinfo::kArmStep,
    &moduleinfo::kArmSpin,
    &moduleinfo::kArmSwing,
    &moduleinfo::kArmReachForBodyPart,
    &moduleinfo::kArmReachForWorld,
    &moduleinfo::kArmPlacement,
    &moduleinfo::kArmPose,
    &moduleinfo::kArmReachReaction,
    &moduleinfo::kArmWrithe,
    &moduleinfo::kHead,
    &moduleinfo::kHeadEyes,
    &moduleinfo::kHeadAvoid,
    &moduleinfo::kHeadDodge,
    &moduleinfo::kHeadPoint,
    &moduleinfo::kHeadSupport,
    &moduleinfo::kHeadPose,
    &moduleinfo::kLeg,
    &moduleinfo::kLegBrace,
    &moduleinfo::kLegSupport,
    &moduleinfo::kLegStep,
    &moduleinfo::kLegSwing,
    &moduleinfo::kLegPose,
    &moduleinfo::kLegSpin,
    &moduleinfo::kLegReachReaction,
    &moduleinfo::kLegWrithe,
    &moduleinfo::kSpine,
    &moduleinfo::kSpineSupport,
    &moduleinfo::kSpinePose,
    &moduleinfo::kSpineControl,
    &moduleinfo::kSpineReachReaction,
    &moduleinfo::kSpineWrithe,
    &moduleinfo::kApplyImpulse,
    &moduleinfo::kSceneProbes,
};
} // namespace

// Returns the list itself, not a copy: it lives as long as the program and must not be freed. It
// has no null terminator, so the count is the only bound for a loop.
const ModuleClassInfo* const* getModuleClassInfos(uint32_t& outCount)
{
    // Taken from the array's size, currently 86, so it follows the list without a second number to
    // keep in step.
    outCount = uint32_t(sizeof(kAll) / sizeof(kAll[0]));
    return kAll;
}

// Finds a record by class name, which is how a walk goes down the tree: start at MyNetwork, take a
// child class such as Arm, look it up here and read its 13 children. Instance names such as
// arms[0] are not matched. The result points to a static record that the caller does not own.
const ModuleClassInfo* findModuleClassInfo(const char* className)
{
    // strcmp must not be given a null pointer, so a null name is answered before the scan.
    if (!className)
        return nullptr;
    // A linear scan, with up to 86 string compares per call; code that needs a record often can
    // keep the pointer. The match is exact and case-sensitive, so BalancePoser does not match
    // BalancePoserBehaviourInterface. Class names must stay unique in the list, because the first
    // match wins.
    for (const ModuleClassInfo* info : kAll)
        if (std::strcmp(info->className, className) == 0)
            return info;
    // An unknown or empty name ends here, so callers have to check for null before reading the
    // record.
    return nullptr;
}

} // namespace QMBipedBehaviours
