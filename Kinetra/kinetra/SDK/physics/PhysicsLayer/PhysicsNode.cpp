#include "PhysicsLayer/PhysicsNode.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/Task.h"
#include "KR/TaskQueue.h"
#include "Nodes/NodeShare.h"
#include "Nodes/QueueParams.h"
#include "Nodes/TaskParameterAccess.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsNodeShared.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "PhysicsLayer/PhysicsScene.h"
#include "QMP/Assert.h"
#include "QMP/DataBuffer.h"
#include "QMP/MemoryAllocator.h"

#include <algorithm>
#include <cmath>

namespace KR {

namespace {

constexpr uint32_t kTaskAnimatedTrajectory = 148;
constexpr uint32_t kTaskPhysicalTrajectory = 149;
constexpr uint32_t kTaskPrePhysics = 150;
constexpr uint32_t kTaskPostPhysics = 151;
constexpr uint32_t kTaskGetBindPose = 134;

// Physics node definition (semantic 35).
constexpr uint32_t kDefCollisionFlag = 16;
constexpr uint32_t kDefChildPoseFlag = 18;
constexpr uint32_t kDefHasInput = 19;
constexpr uint32_t kDefOutputInput = 20;
constexpr uint32_t kDefMomentumFlag = 21;
constexpr uint32_t kDefRootControl = 24;
constexpr uint32_t kDefMethod = 28;

// Physics node anim-set definition (semantic 36).
constexpr uint32_t kSetKeepAwake = 16;
constexpr uint32_t kSetLimitsFlag = 17;
constexpr uint32_t kSetRequestFlag = 18;
constexpr uint32_t kSetConstraintFlag = 19;
constexpr uint32_t kSetMaxLinearAcceleration = 20;
constexpr uint32_t kSetMaxAngularAcceleration = 24;
constexpr uint32_t kSetDriveStrength = 28;
constexpr uint32_t kSetDriveDamping = 32;
constexpr uint32_t kSetDriveBlend = 36;
constexpr uint32_t kSetExternalCompliance = 40;
constexpr uint32_t kSetSeparationIterations = 44;
constexpr uint32_t kSetSeparationDistance = 48;
constexpr uint32_t kSetPullStrength = 52;
constexpr uint32_t kSetGravityCompensation = 56;
constexpr uint32_t kSetRequestValues = 60; // two floats

// Physics node state (type 50) and physics initialisation (type 51).
// The pre-physics task's input root motion, after its two input poses.
constexpr uint32_t kPreMotionParam = 15;

constexpr uint32_t kStateTimeStep = 20;
constexpr uint32_t kStatePreviousTimeStep = 24;
constexpr uint32_t kStateFrameCount = 28;
constexpr uint32_t kStateReferencing = 32;
constexpr uint32_t kStateResetRoot = 33;
// A keyframe drive rooted on the body: whether the body had its footing
// over the last step (0 at the state's start).
constexpr uint32_t kStateHadFooting = 34;
// And whether the input's root motion lifted or lowered the root over that
// step: its footing then came with the motion, whatever its feet did.
constexpr uint32_t kStateLiftedStep = 35;
// The time it has been without footing, and the time its strength has yet
// to rise over after a limp spell (both 0 at the state's start).
constexpr uint32_t kStateLimpTime = 36;
constexpr uint32_t kStateRampLeft = 40;
// Where the post-physics tasks of a keyframe drive rooted on the body find
// the node's state.
constexpr uint32_t kPostPhysicsState = 9;
constexpr uint32_t kTrajectoryState = 9;
constexpr uint32_t kInitWorldRoot = 32;
constexpr uint32_t kInitPreviousWorldRoot = 96;
constexpr uint32_t kInitTimeStep = 160;

constexpr uint16_t kFlagWeightProvider = 0x8;

template <typename T>
void writeField(AttribData* attrib, uint32_t offset, const T& value)
{
    std::memcpy(attrib->bytes() + offset, &value, sizeof(T));
}

uint32_t methodOf(const AttribData* def)
{
    return readField<uint32_t>(def, kDefMethod);
}

bool hasInput(const AttribData* def)
{
    return readFlag(def, kDefHasInput);
}

// A control parameter's value; an absent one counts as full strength.
float controlValue(Dispatcher::TaskParameters* p, uint32_t index)
{
    const auto* value = inputAttrib<AttribDataFloat>(p, index);
    return value ? value->m_value : 1.0f;
}

QMP::Quat attitudeDelta(const QMP::Matrix34& world, const QMP::Quat& target)
{
    QMP::Quat q = world.toQuat().conjugate() * target;
    q.normalise(1.1920929e-7f);
    return q;
}

PhysicsRig* rigOfParam(Dispatcher::TaskParameters* p, uint32_t index)
{
    const auto* attrib = inputAttrib<AttribDataPhysicsRig>(p, index);
    return attrib ? attrib->m_rig : nullptr;
}

const QMP::Matrix34& worldRootOf(const AttribDataCharacterController* cc)
{
    static const QMP::Matrix34 identity = QMP::Matrix34::identity();
    return cc ? cc->m_worldRootTransform : identity;
}

const QMP::Matrix34& previousWorldRootOf(const AttribDataCharacterController* cc)
{
    static const QMP::Matrix34 identity = QMP::Matrix34::identity();
    return cc ? cc->m_prevWorldRootTransform : identity;
}

uint16_t firstChild(const Network* net, uint16_t nodeID)
{
    return net->getNumActiveChildren(nodeID) > 0 ? net->getActiveChildNodeID(nodeID, 0) : kInvalidNodeID;
}

const NodeDef* nodeZero(const Network* net)
{
    return net->getNetworkDef()->getNodeDef(0);
}

// Where a keyframe drive rooted on the body finds it: the pose's
// trajectory parts about a root at the origin turned as the character's
// root, the body's own trajectory parts and the height of its lowest point
// (the underside of its lowest part's shapes, what rests on the ground),
// the world's up, and the floor under the body (found: within reach of a
// little over its trajectory parts, under anything there well above its
// underside).
struct BodyFooting
{
    QMP::Matrix34 turn; // the character's root, without its translation
    QMP::Vector3 posed;
    QMP::Vector3 actual;
    QMP::Vector3 up;
    QMP::Vector3 floor;
    float lowest = 0.0f;
    bool floorFound = false;
};

// Where `pose`, about a root at the origin turned as `turn`, has the body's
// trajectory parts (their mean).
QMP::Vector3 posedTrajectory(PhysicsRig& rig, const QMP::DataBuffer* pose, const QMP::Matrix34& turn)
{
    const PhysicsRigDef* def = rig.getDef();
    const uint32_t count = def ? def->getNumTrajectoryParts() : 0u;
    QMP::Vector3 posed(0.0f, 0.0f, 0.0f, 0.0f);
    uint32_t posedCount = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t part = def->getTrajectoryPartIndex(i);
        if (part < 0 || uint32_t(part) >= rig.getNumParts())
            continue;
        QMP::Matrix34 tm;
        rig.calculateWorldPartTM(tm, part, pose, turn, false);
        posed = posed + tm.translation;
        ++posedCount;
    }
    return posedCount > 0 ? posed * (1.0f / float(posedCount)) : posed;
}

BodyFooting findFooting(PhysicsRig& rig, const QMP::DataBuffer* pose, const QMP::Matrix34& worldRoot)
{
    constexpr float kLift = 0.1f;
    constexpr float kReach = 2.0f;
    BodyFooting f;
    f.turn = worldRoot;
    f.turn.translation = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    const PhysicsScene* scene = rig.getScene();
    f.up = scene ? scene->getWorldUpDirection() : QMP::Vector3(0.0f, 1.0f, 0.0f, 0.0f);
    f.posed = posedTrajectory(rig, pose, f.turn);
    f.actual = rig.calculateTrajectoryPartsPosition();
    f.lowest = f.up.dot(f.actual);
    for (uint32_t i = 0; i < rig.getNumParts(); ++i)
        if (const PhysicsRig::Part* part = rig.getPart(int32_t(i)))
            f.lowest = std::min(f.lowest, part->getLowestHeight(f.up));
    if (scene)
    {
        QMP::Vector3 start = f.actual + f.up * kLift;
        float reach = kLift + kReach;
        f.floor = scene->getFloorPositionBelow(start, &rig, reach);
        // Something met under the trajectory parts well above the body's
        // underside is not what it stands on but what it leans over or
        // crouches under (the deck of a roundabout it pushes, a table): the
        // floor is looked for on from just inside its top, which a ray from
        // within a shape does not meet again. Well above: the underside is
        // read off the parts' shapes' bounds, a little below the shapes when
        // they are turned.
        constexpr float kOverUnderside = 0.25f;
        constexpr float kUnder = 1e-3f;
        for (int32_t again = 0; again < 3; ++again)
        {
            const float drop = f.up.dot(start - f.floor);
            if (!(f.up.dot(f.floor) > f.lowest + kOverUnderside) || !(drop + kUnder < reach))
                break;
            reach -= drop + kUnder;
            start = f.floor - f.up * kUnder;
            f.floor = scene->getFloorPositionBelow(start, &rig, reach);
        }
        f.floorFound = f.up.dot(start - f.floor) < reach - 1e-4f;
    }
    return f;
}

// Whether the body stands on the floor as the pose has it: its root near the
// floor under the body (a behaviour's root rides a little above it; one a
// body's height up is not the body's), the underside of its lowest part
// within a step's clearance of it and its trajectory parts at least half as
// high over it as the pose has them over its root. A body in the air
// (placed high, thrown, floated up, its feet off the ground after a jump or
// a ledge) or lying (knocked over, fallen) has no footing: a drive holding
// it about a root on the floor would hold it up in the air or stand it up
// from the ground, so the drive lets it be and physics has it.
// `ground` is the height the body stands at: the floor's, or the height
// the input's own root motion carries the root to (groundHeight), where
// the body goes with the root whatever its feet do (a tuck in the air).
// A body that had its footing over the last step (`had`) keeps it while its
// underside stays within a step's reach of the ground, farther than it is
// found at: a foot lifted a little in a step, or a body lying on something
// soft and uneven rising as it gets up, does not lose it and find it again
// frame by frame, the drive going limp and taking the body back at full
// strength in turns, which throws it off what it lies on.
// The input's root motion up (negative: down) over a step, `motion` in the
// world. A motion along the ground still reads a trace of height of the
// order of 1e-14 m once it is turned into the world; taken for a lift it
// would hold the root wherever it was (up in the air as a get-up hands
// over, say) instead of bringing it down onto the floor. A hundredth of a
// millimetre a step is no jump or bounce.
float rootLift(const QMP::Vector3& up, const QMP::Vector3& motion)
{
    constexpr float kLeastLift = 1.0e-5f;
    const float lift = up.dot(motion);
    return std::fabs(lift) > kLeastLift ? lift : 0.0f;
}

bool hasFooting(const BodyFooting& f, const QMP::Matrix34& worldRoot, float ground, bool carried, bool had)
{
    constexpr float kFootClearance = 0.08f; // under the sole: a step
    constexpr float kKeptClearance = 0.12f;
    constexpr float kRootOnFloor = 0.5f;
    constexpr float kLowestShare = 0.5f; // of the pose's height
    if (!f.floorFound)
        return false;
    return std::fabs(f.up.dot(worldRoot.translation) - ground) < kRootOnFloor &&
           (carried || f.lowest - ground < (had ? kKeptClearance : kFootClearance)) &&
           f.up.dot(f.actual) - ground > f.up.dot(f.posed) * kLowestShare;
}

// The height a body with footing stands at over the step: the floor's,
// unless the input's own root motion of the frame (`lift`, up) carries the
// root up or down above the floor (a jump, a bounce): then the body goes
// with the root, and its feet stand where the root is.
float groundHeight(const BodyFooting& f, const QMP::Matrix34& worldRoot, float lift)
{
    const float floor = f.up.dot(f.floor);
    return lift != 0.0f ? std::max(floor, f.up.dot(worldRoot.translation) + lift) : floor;
}

// The root a keyframe drive (method 2 over an input) holds a body with
// footing about when the body gives the root (root control 1): turned as the
// character's root, on the floor under the body. The body's own root
// (calculateWorldRootTM) would not do: the pose, held about it, sets where
// the root is read next, so any offset of the pose's hips from its root
// walks the body away step by step. Along the ground the root goes from the
// character's root by the fraction pull towards where the pose puts the
// body's trajectory parts where the body has them: the body follows the
// root's own motion, and the root follows what pushes the body.
QMP::Matrix34 bodyAnchoredRoot(const BodyFooting& f, const QMP::Matrix34& worldRoot, float pull, float ground)
{
    const QMP::Vector3& up = f.up;
    const QMP::Vector3 from = worldRoot.translation;
    const QMP::Vector3 toward = (f.actual - f.posed) - from;
    QMP::Vector3 at = from + (toward - up * up.dot(toward)) * pull;
    at = at + up * (ground - up.dot(at));
    QMP::Matrix34 root = f.turn;
    root.translation = QMP::Vector3(at.x, at.y, at.z, 0.0f);
    return root;
}

// The height a root at `now`, above `lowest` (the body's own root, or the
// floor), comes down to over a step of h seconds: the share of the way each
// step, and at least as far as a fall from rest would take it. A root set
// down at once would show the body sunk by as much for a frame (the root of
// a get-up handing over rides above the floor). A step without time moves
// nothing.
float settledHeight(float now, float lowest, float share, float gravityUp, float h)
{
    if (!(now > lowest))
        return lowest;
    if (!(h > 0.0f))
        return now;
    const float fall = std::max(share * (now - lowest), -gravityUp * h * h);
    return std::max(lowest, now - fall);
}

// The root of a body without footing: along the ground under the body's
// trajectory parts where the pose has it. Up it goes with the body (lifted,
// floating), to the floor under a lying body; a root above the body's comes
// down to it.
QMP::Matrix34 bodyCarriedRoot(const BodyFooting& f, const QMP::Matrix34& worldRoot, const QMP::Vector3& gravity,
                              float h)
{
    const QMP::Vector3& up = f.up;
    QMP::Vector3 at = f.actual - f.posed;
    float height = up.dot(at);
    if (f.floorFound)
        height = std::max(height, up.dot(f.floor));
    // Not the body's: it comes down a fifth of the way each step.
    height = settledHeight(up.dot(worldRoot.translation), height, 0.2f, up.dot(gravity), h);
    at = at + up * (height - up.dot(at));
    QMP::Matrix34 root = f.turn;
    root.translation = QMP::Vector3(at.x, at.y, at.z, 0.0f);
    return root;
}

// Whether the pose lies on the ground or rises from it: its trajectory parts
// under two fifths of their height in the rig's bind pose, which stands. A
// body held to such a pose has the ground under its back, its sides or its
// knees, not its feet, and its trajectory parts' offset from the pose is its
// shape off the pose's, not a push: the drive shares the parts' errors out
// by mass, so limbs it cannot bring onto the pose (legs through a floor
// they do not meet, swung back up wide of the pose's feet as a scramble
// rises from the back) keep the hips off theirs for as long, and the root
// following the hips walked the body along the floor, 15 cm as the tickled
// Tumbo got up from its back where the clip's hips stay over its root. A
// pose with no bind pose to go by stands.
bool poseLies(PhysicsRig& rig, const BodyFooting& f)
{
    constexpr float kLyingShare = 0.4f;
    const AnimRigDef* anim = rig.getAnimRig();
    const AttribDataTransformBuffer* bind = anim ? anim->getBindPose() : nullptr;
    const QMP::DataBuffer* standing = bind ? bind->m_transformBuffer.get() : nullptr;
    if (!standing)
        return false;
    const float height = f.up.dot(posedTrajectory(rig, standing, f.turn));
    return height > 0.0f && f.up.dot(f.posed) < kLyingShare * height;
}

// The root a keyframe drive rooted on the body gives after the step, with
// `motion` (world) the input's own root motion of the frame: with footing
// the anchored root moved along the ground by that motion, else the
// carried root. `had`: the body had its footing when the step's drive was
// set (the node's state), so the root is read with the footing the drive
// held the body with. Read without it, a body whose underside rode between
// a step's clearance and the kept one (a foot swung low as a scramble
// rises) had footing for the drive and none for the root: the drive held
// it at full strength about a root that was then read off the body itself,
// which is the root that walks the body away (see bodyAnchoredRoot); it slid
// 11 cm along the floor in a tenth of a second.
QMP::Matrix34 keyframeRoot(PhysicsRig& rig, const QMP::DataBuffer* pose, const AttribDataCharacterController* cc,
                           const QMP::Vector3& motion, bool knocked, bool had)
{
    const QMP::Matrix34& world = worldRootOf(cc);
    const BodyFooting footing = findFooting(rig, pose, world);
    const PhysicsScene* scene = rig.getScene();
    const QMP::Vector3 gravity = scene ? scene->getGravity() : QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    const float h = scene ? scene->getNextPhysicsTimeStep() : 0.0f;
    const float lift = rootLift(footing.up, motion);
    const float ground = groundHeight(footing, world, lift);
    // The root is read after the step from the body as it is.
    if (knocked || !hasFooting(footing, world, ground, lift != 0.0f, had))
        return bodyCarriedRoot(footing, world, gravity, h);
    const float follow = poseLies(rig, footing) ? 0.0f : 0.1f;
    QMP::Matrix34 root = bodyAnchoredRoot(footing, world, follow, ground);
    const QMP::Vector3 along = motion - footing.up * lift;
    root.translation = root.translation + QMP::Vector3(along.x, along.y, along.z, 0.0f);
    // The input's own root motion up or down (a jump, a bounce) carries the
    // root, and the body with it, while it keeps it above the floor; a root
    // riding above the floor without it (handed over from a behaviour's)
    // comes down onto it gently: the body stands on the floor meanwhile.
    if (lift == 0.0f)
    {
        const QMP::Vector3& up = footing.up;
        const float floor = up.dot(root.translation);
        const float height = settledHeight(up.dot(world.translation), floor, 0.05f, up.dot(gravity), h);
        root.translation = root.translation + up * (height - floor);
    }
    return root;
}

// The strength a keyframe drive rooted on the body drives at over a step
// of h seconds, of its full strength `full`: none without footing; after a
// limp spell (a fall, a landing, lying knocked over) rising to the full
// strength over a tenth of a second of footing, not at once: the strength
// bounds how much the velocity drive may change the parts' velocities in a
// step, and at full strength it would close the error the spell left
// between the body and its pose (several metres a second), a kick that
// throws the body off what it lands on. A body that has its footing all
// along, or loses it for a frame or two, drives at full strength.
float regainedStrength(AttribData* state, bool footed, float full, float h)
{
    constexpr float kSpell = 0.1f; // a limp spell at least this long
    constexpr float kRamp = 0.1f;
    const float step = h > 0.0f ? h : 0.0f;
    float limp = readField<float>(state, kStateLimpTime);
    float left = readField<float>(state, kStateRampLeft);
    float strength = 0.0f;
    if (!footed)
        limp += step;
    else
    {
        if (limp >= kSpell)
            left = kRamp;
        limp = 0.0f;
        left = std::max(0.0f, left - step);
        strength = full * (1.0f - left / kRamp);
    }
    writeField<float>(state, kStateLimpTime, limp);
    writeField<float>(state, kStateRampLeft, left);
    return strength;
}

// Method 5 adds the joint motors: with footing the body is held about the
// root as by method 2; without it the motors alone keep its joints at the
// pose's angles, so it falls as one stiff body.
bool isBodyAnchoredKeyframe(const AttribData* def)
{
    const uint32_t method = methodOf(def);
    return (method == 2 || method == 5) && hasInput(def) && readField<uint32_t>(def, kDefRootControl) == 1;
}

// Whether the drive lets go of the body's footing: the joints drive (method
// 5) of a body knocked off its feet. Only that drive: the motors it leaves
// the body to keep it whole, where a keyframe drive alone would leave a limp
// body.
bool knockedOffFeet(const AttribData* def, const PhysicsRig& rig)
{
    return methodOf(def) == 5 && rig.isKnockedOffFeet();
}

// Whether the node's state (parameter `index`, optional) says the body had
// its footing over the step by its feet: a step whose input's root motion
// lifted or lowered the root gave footing without asking the clearance, so
// the kept clearance has nothing to keep, and the root is read as footing is
// found (a body rising on the bounces of a soft bed, or climbing, had its
// root read so, and where it stands before it is picked up depends on it).
bool hadFooting(Dispatcher::TaskParameters* p, uint32_t index)
{
    const AttribData* state = p->m_numParameters > index ? inputAttrib<AttribData>(p, index) : nullptr;
    return state && readFlag(state, kStateHadFooting) && !readFlag(state, kStateLiftedStep);
}

} // namespace

// ---------------------------------------------------------------------------
// Tasks.

void TaskPhysicsUpdateTransformsPrePhysics(Dispatcher::TaskParameters* p)
{
    const AttribData* rigAttrib = inputAttrib<AttribData>(p, 0);
    PhysicsRig* rig = rigOfParam(p, 1);
    const auto* cc = inputAttrib<AttribDataCharacterController>(p, 2);
    const AttribData* def = inputAttrib<AttribData>(p, 4);
    const AttribData* setDef = inputAttrib<AttribData>(p, 5);
    QMP_ASSERT(def && setDef, "a physics node lacks its definitions");

    AttribDataHandle marker;
    AttribDataBool::createTrue(marker, *p->getOutputAllocator(3));
    QMP_ASSERT(marker.m_attribData, "out of memory for the pre-physics marker");
    p->registerOutput(3, marker);

    const AnimRigDef* animRig = rigFromAttrib(rigAttrib);
    const uint32_t channels = animRig ? animRig->getNumBones() : 0u;
    AttribData* state = inputAttrib<AttribData>(p, 6);
    if (!state)
    {
        AttribDataHandle handle;
        state = AttribDataPhysicsNodeState::create(handle, *p->getOutputAllocator(6), channels);
        QMP_ASSERT(state, "out of memory for a physics node state");
        p->registerOutput(6, handle);
    }

    const QMP::DataBuffer* input = bindPoseOf(rigAttrib);
    if (hasInput(def))
    {
        const bool childPose = readField<uint32_t>(def, kDefRootControl) == 1 || readFlag(def, kDefChildPoseFlag);
        // A node queued without its child's pose drives to the bind pose.
        if (const QMP::DataBuffer* chosen = transformBufferOf(inputAttrib<AttribData>(p, childPose ? 13 : 14)))
            input = chosen;
    }
    if (!rig || !input)
        return;

    if (readFlag(setDef, kSetKeepAwake))
        rig->disableSleeping();

    auto* nodeState = static_cast<AttribDataPhysicsNodeState*>(state);
    QMP::DataBuffer* previous = nodeState->getTransforms()->m_transformBuffer.get();
    uint32_t frames = readField<uint32_t>(state, kStateFrameCount);
    if (frames == 0)
        copyPoseChannels(previous, input); // the first frame starts at rest
    writeField<uint32_t>(state, kStateFrameCount, frames + 1);

    const AttribData* init = inputAttrib<AttribData>(p, 9);
    if (!readFlag(state, kStateReferencing) && init)
        initialiseRigForPhysicsNode(init, rig, state, p->m_dispatcher);

    const void* ccDef = characterControllerDefOf(inputAttrib<AttribData>(p, 12));
    if (readFlag(state, kStateResetRoot))
    {
        state->bytes()[kStateResetRoot] = 0;
        QMP::Matrix34 anchored;
        rig->calculateWorldRootTM(anchored, &worldRootOf(cc), 0.0f, ccDef);
    }

    const float h = rig->getScene() ? rig->getScene()->getNextPhysicsTimeStep() : 1.0f;
    const QMP::Matrix34& worldRoot = worldRootOf(cc);
    const QMP::Matrix34& previousRoot = previousWorldRootOf(cc);
    const float c0 = controlValue(p, 7);
    const float c1 = controlValue(p, 8);
    const uint32_t method = methodOf(def);
    const bool limitsFlag = readFlag(setDef, kSetLimitsFlag);
    const float x = method == 0 ? 1.0f : c1;
    const float sign = method == 0 ? 0.0f : (limitsFlag ? 1.0f : -1.0f);

    rig->requestJointSeparationParameters(readField<int32_t>(setDef, kSetSeparationIterations),
                                          readField<float>(setDef, kSetSeparationDistance));

    const auto* mask = inputAttrib<AttribDataArray>(p, 10);
    const AttribData* mapAttrib = inputAttrib<AttribData>(p, 11);
    const AnimToPhysicsMap* map =
        mapAttrib ? static_cast<const AttribDataAnimToPhysicsMap*>(mapAttrib)->getMap() : rig->getAnimToPhysicsMap();
    const PhysicsRig::PartChooser chooser{map, mask ? mask->values<uint8_t>() : nullptr};

    if (method == 0 || method == 1 || method == 5)
        rig->driveJointsToTargets(input, readField<float>(setDef, kSetDriveStrength) * x,
                                  readField<float>(setDef, kSetDriveDamping),
                                  (1.0f - x) + x * readField<float>(setDef, kSetDriveBlend),
                                  readField<float>(setDef, kSetExternalCompliance), limitsFlag, chooser, sign);
    // A keyframe drive rooted on the body holds this frame's pose and the
    // last one about one root, so the parts follow the pose's own motion.
    // Without footing it leaves the parts to physics (strength 0).
    // The input's root motion of the frame up or down carries the body with
    // the root, as it carries the root after the step.
    const bool anchored = isBodyAnchoredKeyframe(def);
    QMP::Matrix34 bodyRoot = worldRoot;
    float strength = c0;
    if (anchored)
    {
        const BodyFooting footing = findFooting(*rig, input, worldRoot);
        const auto* motion = p->m_numParameters > kPreMotionParam
                                 ? inputAttrib<AttribDataTrajectoryDeltaTransform>(p, kPreMotionParam)
                                 : nullptr;
        const float lift = motion && !motion->m_filteredOut
                               ? rootLift(footing.up, worldRoot.toQuat().rotateVector(motion->m_deltaPos))
                               : 0.0f;
        const float ground = groundHeight(footing, worldRoot, lift);
        bodyRoot = bodyAnchoredRoot(footing, worldRoot, 0.0f, ground);
        const bool had = readFlag(state, kStateHadFooting);
        const bool footed = !knockedOffFeet(def, *rig) && hasFooting(footing, worldRoot, ground, lift != 0.0f, had);
        state->bytes()[kStateHadFooting] = footed ? 1 : 0;
        state->bytes()[kStateLiftedStep] = lift != 0.0f ? 1 : 0;
        strength = regainedStrength(state, footed, c0, h);
    }
    if (h > 0.0f && (method == 2 || method == 3 || method == 5))
        rig->driveToTargetsByVelocity(input, previous, bodyRoot, anchored ? &bodyRoot : &previousRoot,
                                      readFlag(def, kDefCollisionFlag), limitsFlag, readFlag(def, kDefMomentumFlag),
                                      readField<float>(setDef, kSetExternalCompliance),
                                      readField<float>(setDef, kSetGravityCompensation), h, strength,
                                      readField<float>(setDef, kSetMaxLinearAcceleration),
                                      readField<float>(setDef, kSetMaxAngularAcceleration), chooser);
    if (method == 4)
    {
        // The pull strength multiplies the parts' masses; one that is not
        // positive and finite (the asset writer's default is 0) would make
        // them massless, so it pulls as 1.
        const float pull = readField<float>(setDef, kSetPullStrength);
        rig->moveToTargetsKinematically(input, previous, worldRoot, &previousRoot, readFlag(def, kDefCollisionFlag),
                                        std::isfinite(pull) && pull > 0.0f ? pull : 1.0f,
                                        readFlag(setDef, kSetConstraintFlag), h, chooser);
    }

    copyPoseChannels(previous, input);
}

void TaskPhysicsUpdateTransformsPostPhysics(Dispatcher::TaskParameters* p)
{
    const AttribData* rigAttrib = inputAttrib<AttribData>(p, 0);
    PhysicsRig* rig = rigOfParam(p, 1);
    const auto* cc = inputAttrib<AttribDataCharacterController>(p, 2);
    const AttribData* def = inputAttrib<AttribData>(p, 6);
    QMP_ASSERT(def, "a physics node lacks its definition");
    const AnimRigDef* animRig = rigFromAttrib(rigAttrib);
    const uint32_t channels = animRig ? animRig->getNumBones() : 0u;
    const QMP::DataBuffer* input =
        hasInput(def) ? transformBufferOf(inputAttrib<AttribData>(p, 8)) : bindPoseOf(rigAttrib);
    QMP::DataBuffer* out = copyTransformsToOutput(p, 3, channels, input);
    if (!rig || readFlag(def, kDefOutputInput) || !out)
        return;
    // A keyframe drive rooted on the body gives the body's parts about the
    // root it gives for the frame (less the frame's own root motion): read
    // about the last root, a root set down onto the floor (the hand-over
    // from a get-up whose root rode above it) would show the body sunk by
    // as much for a frame.
    if (input && isBodyAnchoredKeyframe(def))
        rig->calculateTransformsFromPhysics(
            out,
            keyframeRoot(*rig, input, cc, QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f), knockedOffFeet(def, *rig),
                         hadFooting(p, kPostPhysicsState)),
            nullptr);
    else
        rig->calculateTransformsFromPhysics(out, worldRootOf(cc), nullptr);
}

void TaskPhysicsUpdateAnimatedTrajectory(Dispatcher::TaskParameters* p)
{
    const AttribData* def = inputAttrib<AttribData>(p, 0);
    auto* out = newFixedOutput<AttribDataTrajectoryDeltaTransform>(p, 2, ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM);
    const auto* child = inputAttrib<AttribDataTrajectoryDeltaTransform>(p, 3);
    if (def && hasInput(def) && child)
    {
        out->m_deltaAtt = child->m_deltaAtt;
        out->m_deltaPos = child->m_deltaPos;
        out->m_filteredOut = child->m_filteredOut;
        return;
    }
    out->m_deltaAtt = QMP::Quat::identity();
    out->m_deltaPos = QMP::Vector3(0, 0, 0, 0);
    out->m_filteredOut = 1;
}

void TaskPhysicsUpdatePhysicalTrajectoryPostPhysics(Dispatcher::TaskParameters* p)
{
    PhysicsRig* rig = rigOfParam(p, 0);
    const auto* cc = inputAttrib<AttribDataCharacterController>(p, 1);
    const void* ccDef = characterControllerDefOf(inputAttrib<AttribData>(p, 2));
    auto* out = newFixedOutput<AttribDataTrajectoryDeltaTransform>(p, 3, ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM);
    out->m_deltaAtt = QMP::Quat::identity();
    out->m_deltaPos = QMP::Vector3(0, 0, 0, 0);
    out->m_filteredOut = 0;
    if (!rig)
        return;
    const auto* weight = inputAttrib<AttribDataFloat>(p, 4);
    const AttribData* def = inputAttrib<AttribData>(p, 5);
    QMP_ASSERT(def, "a physics node lacks its definition");
    QMP::Matrix34 root;
    const QMP::DataBuffer* pose = p->m_numParameters > 8 ? transformBufferOf(inputAttrib<AttribData>(p, 8)) : nullptr;
    if (pose && isBodyAnchoredKeyframe(def))
    {
        // The input's own root motion of this frame goes on top of where the
        // body is, along the ground.
        const auto* animated = inputAttrib<AttribDataTrajectoryDeltaTransform>(p, 7);
        QMP::Vector3 motion(0.0f, 0.0f, 0.0f, 0.0f);
        if (animated && !animated->m_filteredOut)
            motion = worldRootOf(cc).toQuat().rotateVector(animated->m_deltaPos);
        root = keyframeRoot(*rig, pose, cc, motion, knockedOffFeet(def, *rig), hadFooting(p, kTrajectoryState));
    }
    else
        rig->calculateWorldRootTM(root, nullptr, weight ? weight->m_value : 1.0f, ccDef);
    const QMP::Matrix34& world = worldRootOf(cc);
    const QMP::Quat worldAttitude = world.toQuat();
    out->m_deltaPos = worldAttitude.conjugate().rotateVector(root.translation - world.translation);
    if (methodOf(def) == 2)
    {
        const auto* child = inputAttrib<AttribDataTrajectoryDeltaTransform>(p, 7);
        if (hasInput(def) && child)
        {
            out->m_deltaAtt = child->m_deltaAtt;
            out->m_filteredOut = child->m_filteredOut;
        }
        else
            out->m_filteredOut = 1;
        return;
    }
    out->m_deltaAtt = attitudeDelta(world, root.toQuat());
}

// ---------------------------------------------------------------------------
// Queuing.

Task* nodePhysicsQueueUpdateTrajectory(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                       TaskParameter* dependentParameter)
{
    if (net->getCharacterControllerOverride() == 1)
        return nodePhysicsQueueUpdatePhysicalTrajectoryPostPhysics(nodeDef, queue, net, dependentTask,
                                                                   dependentParameter);
    return nodePhysicsQueueUpdateAnimatedTrajectory(nodeDef, queue, net, dependentTask, dependentParameter);
}

Task* nodePhysicsQueueUpdateAnimatedTrajectory(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                               TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t child = firstChild(net, nodeID);
    Task* task = queue->createTask(kTaskAnimatedTrajectory, nodeID, child != kInvalidNodeID ? 4 : 3, dependentTask,
                                   dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    definitionInput(task, 0, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    definitionInput(task, 1, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET, animSet);
    frameOutput(task, net, 2, nodeID, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, kAnySet);
    if (child != kInvalidNodeID)
        dependentInput(task, net, 3, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, child, kAnyTarget,
                       net->getCurrentFrameNo(), kAnySet);
    return task;
}

namespace {

// The trajectory weight: from the first child of the nearest ancestor that
// takes over past transforms when that child provides it, else the node's
// own float control parameter of this frame, else the definition's value.
void trajectoryWeightInput(Task* task, Network* net, uint32_t index, const NodeDef* nodeDef)
{
    TaskParameter* param = &task->m_params[index];
    const uint32_t frame = net->getCurrentFrameNo();
    bool found = false;
    const uint16_t ancestor = net->findFlaggedAncestorNode(nodeDef, &found);
    if (found && ancestor != kInvalidNodeID && net->getNumActiveChildren(ancestor) > 0)
    {
        const uint16_t provider = net->getActiveChildNodeID(ancestor, 0);
        const NodeDef* providerDef = net->getNetworkDef()->getNodeDef(provider);
        if (providerDef && providerDef->hasNodeFlag(kFlagWeightProvider))
        {
            param->init(ATTRIB_SEMANTIC_CP_FLOAT, provider, kAnyTarget, kFlagsOptionalInput, frame, kAnySet,
                        kLifespanPermanent);
            if (NodeBinEntry* entry =
                    net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_CP_FLOAT, provider, kAnyTarget, frame, kAnySet))
                param->m_attribDataHandle = entry->m_attribDataHandle;
            return;
        }
    }
    const uint16_t nodeID = nodeDef->getNodeID();
    param->init(ATTRIB_SEMANTIC_CP_FLOAT, nodeID, kAnyTarget, kFlagsOptionalInput, frame, kAnySet, kLifespanPermanent);
    if (NodeBinEntry* entry =
            net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_CP_FLOAT, nodeID, kAnyTarget, frame, kAnySet))
        param->m_attribDataHandle = entry->m_attribDataHandle;
    else if (nodeDef->getAttribData(ATTRIB_SEMANTIC_CP_FLOAT, 0))
        param->m_attribDataHandle = nodeDef->getAttribDataHandle(ATTRIB_SEMANTIC_CP_FLOAT, 0);
}

} // namespace

Task* nodePhysicsQueueUpdatePhysicalTrajectoryPostPhysics(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                          Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const uint16_t child = firstChild(net, nodeID);
    const AttribData* def = nodeDef->getAttribData(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    const bool withChild = def && methodOf(def) == 2 && child != kInvalidNodeID;
    // A keyframe drive rooted on the body reads the root from the body and
    // its input pose (method 5 without the input's own root motion).
    const bool withPose = def && child != kInvalidNodeID && isBodyAnchoredKeyframe(def);
    Task* task = queue->createTask(kTaskPhysicalTrajectory, nodeID, withPose ? kTrajectoryState + 1 : withChild ? 8 : 7,
                                   dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    binInput(task, net, 0, ATTRIB_SEMANTIC_PHYSICS_RIG, 0);
    binInput(task, net, 1, ATTRIB_SEMANTIC_CHARACTER_CONTROLLER, 0);
    definitionInput(task, 2, nodeZero(net), ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_DEF, animSet);
    frameOutput(task, net, 3, nodeID, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, kAnySet);
    trajectoryWeightInput(task, net, 4, nodeDef);
    definitionInput(task, 5, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    definitionInput(task, 6, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET, animSet);
    if (withChild)
        dependentInput(task, net, 7, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, child, kAnyTarget,
                       net->getCurrentFrameNo(), kAnySet);
    else if (withPose)
        task->m_params[7].init(ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, child, kAnyTarget, kFlagsOptionalInput,
                               net->getCurrentFrameNo(), kAnySet, kLifespanPermanent);
    if (withPose)
    {
        dependentInput(task, net, 8, ATTRIB_SEMANTIC_TRANSFORM_BUFFER, child, kAnyTarget, net->getCurrentFrameNo(),
                       kAnySet);
        binInput(task, net, kTrajectoryState, ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID);
    }
    return task;
}

Task* nodePhysicsQueueUpdateTransformsPrePhysics(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                 Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const AttribData* def = nodeDef->getAttribData(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    const uint16_t child = firstChild(net, nodeID);
    const bool withInput = def && hasInput(def) && child != kInvalidNodeID;
    const bool waitForController = net->getCharacterControllerOverride() != 1;
    // A keyframe drive rooted on the body reads its input's root motion too.
    const bool withMotion = withInput && isBodyAnchoredKeyframe(def);
    const uint32_t numParams = 13 + (withInput ? 2 : 0) + (withMotion ? 1 : 0) + (waitForController ? 1 : 0);
    Task* task = queue->createTask(kTaskPrePhysics, nodeID, numParams, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    const uint32_t frame = net->getCurrentFrameNo();
    const NodeDef* root = nodeZero(net);
    definitionInput(task, 0, root, ATTRIB_SEMANTIC_RIG, animSet);
    binInput(task, net, 1, ATTRIB_SEMANTIC_PHYSICS_RIG, 0);
    binInput(task, net, 2, ATTRIB_SEMANTIC_CHARACTER_CONTROLLER, 0);
    frameOutput(task, net, 3, nodeID, ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS, kAnySet);
    definitionInput(task, 4, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    definitionInput(task, 5, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET, animSet);
    persistentOutput(task, net, 6, nodeID, ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, kFlagsReadWriteOutput);
    controlParamInput(task, net, 7, nodeDef, 0, ATTRIB_SEMANTIC_CP_FLOAT);
    controlParamInput(task, net, 8, nodeDef, 1, ATTRIB_SEMANTIC_CP_FLOAT);
    binInput(task, net, 9, ATTRIB_SEMANTIC_PHYSICS_INITIALISATION, nodeID);
    const uint16_t parent = net->getActiveParentNodeID(nodeID);
    dependentInput(task, net, 10, ATTRIB_SEMANTIC_OUTPUT_MASK, parent, nodeID, frame, kAnySet);
    definitionInput(task, 11, root, ATTRIB_SEMANTIC_ANIM_TO_PHYSICS_MAP, animSet);
    definitionInput(task, 12, root, ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_DEF, animSet);
    uint32_t next = 13;
    if (withInput)
    {
        dependentInput(task, net, next++, ATTRIB_SEMANTIC_TRANSFORM_BUFFER, child, kAnyTarget, frame, kAnySet);
        dependentInput(task, net, next++, ATTRIB_SEMANTIC_MERGED_PHYSICS_RIG_TRANSFORM_BUFFER, 0, kAnyTarget, frame,
                       kAnySet);
    }
    if (withMotion)
        dependentInput(task, net, next++, ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM, child, kAnyTarget, frame,
                       kAnySet);
    if (waitForController)
        dependentInput(task, net, next, ATTRIB_SEMANTIC_CHARACTER_CONTROLLER_UPDATED, 0, kAnyTarget, frame, kAnySet);
    return task;
}

Task* nodePhysicsQueueUpdateTransformsPostPhysics(NodeDef* nodeDef, TaskQueue* queue, Network* net,
                                                  Task* dependentTask, TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    const AttribData* def = nodeDef->getAttribData(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    if (!getPhysicsRig(net))
    {
        if (NodeBinEntry* state = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID,
                                                                 kAnyTarget, kAnyFrame, kAnySet))
            state->m_attribDataHandle.m_attribData->bytes()[kStateReferencing] = 0;
        if (def && hasInput(def))
            return queuePassThroughChild0(nodeDef, queue, net, dependentTask, dependentParameter);
        return nodePhysicsQueueBindPoseTransforms(nodeDef, queue, net, dependentTask, dependentParameter);
    }
    const uint16_t child = firstChild(net, nodeID);
    Task* task = queue->createTask(kTaskPostPhysics, nodeID, child != kInvalidNodeID ? kPostPhysicsState + 1 : 8,
                                   dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    const uint32_t frame = net->getCurrentFrameNo();
    const NodeDef* root = nodeZero(net);
    definitionInput(task, 0, root, ATTRIB_SEMANTIC_RIG, animSet);
    binInput(task, net, 1, ATTRIB_SEMANTIC_PHYSICS_RIG, 0);
    binInput(task, net, 2, ATTRIB_SEMANTIC_CHARACTER_CONTROLLER, 0);
    frameOutput(task, net, 3, nodeID, ATTRIB_SEMANTIC_TRANSFORM_BUFFER, kAnySet);
    dependentInput(task, net, 4, ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS, nodeID, kAnyTarget, frame, kAnySet);
    dependentInput(task, net, 5, ATTRIB_SEMANTIC_ROOT_UPDATED, 0, kAnyTarget, frame, kAnySet);
    definitionInput(task, 6, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    definitionInput(task, 7, nodeDef, ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET, animSet);
    if (child != kInvalidNodeID)
    {
        dependentInput(task, net, 8, ATTRIB_SEMANTIC_TRANSFORM_BUFFER, child, kAnyTarget, frame, kAnySet);
        binInput(task, net, kPostPhysicsState, ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID);
    }
    return task;
}

Task* nodePhysicsQueueBindPoseTransforms(NodeDef* nodeDef, TaskQueue* queue, Network* net, Task* dependentTask,
                                         TaskParameter* dependentParameter)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    Task* task = queue->createTask(kTaskGetBindPose, nodeID, 2, dependentTask, dependentParameter);
    if (!task)
        return nullptr;
    definitionInput(task, 0, nodeZero(net), ATTRIB_SEMANTIC_RIG, nodeAnimSet(net, nodeID));
    frameOutput(task, net, 1, nodeID, ATTRIB_SEMANTIC_TRANSFORM_BUFFER, kAnySet);
    return task;
}

uint16_t nodePhysicsFindGeneratingNodeForSemantic(uint16_t, bool fromParent, uint16_t semantic, NodeDef* nodeDef,
                                                  Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    if (semantic == ATTRIB_SEMANTIC_TRANSFORM_BUFFER || semantic == ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM_BUFFER ||
        semantic == ATTRIB_SEMANTIC_PRE_PHYSICS_TRANSFORMS)
        return nodeID;
    if (semantic == ATTRIB_SEMANTIC_TRAJECTORY_DELTA_TRANSFORM && net->getCharacterControllerOverride() == 1)
        return kInvalidNodeID;
    if (fromParent)
    {
        const uint16_t child = firstChild(net, nodeID);
        if (child == kInvalidNodeID)
            return kInvalidNodeID;
        NodeDef* childDef = net->getNetworkDef()->getNodeDef(child);
        FindGeneratingNodeForSemanticFn find = childDef ? childDef->getFindGeneratingNodeFn() : nullptr;
        return find ? find(nodeID, true, semantic, childDef, net) : kInvalidNodeID;
    }
    const uint16_t parent = net->getActiveParentNodeID(nodeID);
    NodeDef* parentDef = parent == kInvalidNodeID ? nullptr : net->getNetworkDef()->getNodeDef(parent);
    FindGeneratingNodeForSemanticFn find = parentDef ? parentDef->getFindGeneratingNodeFn() : nullptr;
    return find ? find(nodeID, false, semantic, parentDef, net) : kInvalidNodeID;
}

// ---------------------------------------------------------------------------
// Connections and lifetime.

namespace {

void copyMatrix(AttribData* attrib, uint32_t offset, const QMP::Matrix34& m)
{
    std::memcpy(attrib->bytes() + offset, &m, sizeof(m));
}

void fillInitialisation(const NodeDef* nodeDef, Network* net, AttribData* init)
{
    auto* typed = static_cast<AttribDataPhysicsTrajectoryState*>(init);
    QMP::DataBuffer* current = typed->getTransforms(0)->m_transformBuffer.get();
    QMP::DataBuffer* previous = typed->getTransforms(1)->m_transformBuffer.get();
    const AttribDataCharacterController* cc = net->getCharacterControllerAttrib();
    const uint32_t frame = net->getCurrentFrameNo();
    const QMP::Matrix34& world = worldRootOf(cc);
    const QMP::Matrix34& previousWorld = frame < 3 ? world : previousWorldRootOf(cc);
    const AnimRigDef* animRig = net->getActiveRig();
    const QMP::DataBuffer* bind =
        animRig && animRig->getBindPose() ? animRig->getBindPose()->m_transformBuffer.get() : nullptr;
    writeField<float>(init, kInitTimeStep, networkFrameTimeStep(net));
    copyMatrix(init, kInitWorldRoot, world);
    copyMatrix(init, kInitPreviousWorldRoot, frame < 2 ? world : previousWorld);
    if (frame < 2)
    {
        copyPoseChannels(current, bind);
        copyPoseChannels(previous, bind);
        return;
    }
    const uint32_t f1 = frame - 1;
    const uint32_t f2 = frame < 3 ? f1 : frame - 2;
    // Walk up the ancestors that take over past transforms until one has both
    // frames (the network root ends the walk).
    const QMP::DataBuffer* poseF1 = nullptr;
    const QMP::DataBuffer* poseF2 = nullptr;
    const NodeDef* from = nodeDef;
    for (uint32_t guard = 0; guard <= net->getNetworkDef()->getNumNodeDefs(); ++guard)
    {
        bool found = false;
        uint16_t ancestor = net->findFlaggedAncestorNode(from, &found);
        if (!found || ancestor == kInvalidNodeID)
            ancestor = 0;
        poseF1 = getNodeTransformsBuffer(ancestor, net, f1);
        poseF2 = getNodeTransformsBuffer(ancestor, net, f2);
        if ((poseF1 && poseF2) || ancestor == 0)
            break;
        from = net->getNetworkDef()->getNodeDef(ancestor);
    }
    copyPoseChannels(current, poseF1 ? poseF1 : bind);
    copyPoseChannels(previous, poseF2 ? poseF2 : (poseF1 ? poseF1 : bind));
}

} // namespace

uint16_t nodePhysicsUpdateConnections(NodeDef* nodeDef, Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    for (uint32_t c = 0; c < 2 && c < nodeDef->getNumInputCPConnections(); ++c)
    {
        const InputCPConnection* connection = nodeDef->getInputCPConnection(uint8_t(c));
        if (connection->m_sourceNodeID != kInvalidNodeID)
            net->updateOutputCPAttribute(connection->m_sourceNodeID, connection->m_sourcePinIndex);
    }
    PhysicsRig* rig = getPhysicsRig(net);
    const AttribData* def = nodeDef->getAttribData(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    const uint32_t rootControl = def ? readField<uint32_t>(def, kDefRootControl) : 0u;
    net->setCharacterControllerOverride(rig ? int32_t(rootControl) : 0);
    // A node that leaves the root to the controller may still ask it to
    // change its capsule while the node runs.
    if (rootControl != 1)
    {
        const AttribData* setDef = nodeDef->getAttribData(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF_ANIM_SET,
                                                          nodeAnimSet(net, nodeID));
        CharacterControllerInterface* cc = net->getCharacterControllerInterface();
        if (setDef && cc)
            cc->requestProperties(readField<float>(setDef, kSetRequestValues),
                                  readField<float>(setDef, kSetRequestValues + 4), readFlag(setDef, kSetRequestFlag));
    }

    NodeBinEntry* stateEntry =
        net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID, kAnyTarget, kAnyFrame, kAnySet);
    AttribData* state = stateEntry ? stateEntry->m_attribDataHandle.m_attribData : nullptr;
    if (state)
    {
        writeField<float>(state, kStatePreviousTimeStep, readField<float>(state, kStateTimeStep));
        writeField<float>(state, kStateTimeStep, networkFrameTimeStep(net));
    }
    else if (rig)
    {
        const uint32_t channels = net->getActiveRigBoneCount();
        QMP::MemoryAllocator* allocator = net->getPersistentMemoryAllocator();
        AttribDataHandle stateHandle;
        state = AttribDataPhysicsNodeState::create(stateHandle, *allocator, channels);
        const QMP::Memory::Requirements initReqs = AttribDataPhysicsTrajectoryState::getMemoryRequirements(channels);
        void* block = allocator->allocate(initReqs.size, initReqs.alignment);
        QMP_ASSERT(state && block, "out of memory for a physics node's state");
        QMP::Memory::Resource resource{static_cast<uint8_t*>(block), initReqs.size};
        AttribDataHandle initHandle{AttribDataPhysicsTrajectoryState::init(resource, channels, 0), initReqs};
        net->addAttribData({nodeID, kAnyTarget, ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, kAnySet, kValidAllFrames},
                           stateHandle, kLifespanPermanent);
        net->addAttribData({nodeID, kAnyTarget, ATTRIB_SEMANTIC_PHYSICS_INITIALISATION, kAnySet, kValidAllFrames},
                           initHandle, kLifespanPermanent);
    }

    if (state && rig && !readFlag(state, kStateReferencing))
    {
        if (rig->getRefCount() > 0)
        {
            // Somebody already drives the rig: join without moving it.
            rig->addReference();
            state->bytes()[kStateReferencing] = 1;
        }
        state->bytes()[kStateResetRoot] = rootControl == 1 ? 1 : 0;
        if (NodeBinEntry* initEntry = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_PHYSICS_INITIALISATION, nodeID,
                                                                     kAnyTarget, kAnyFrame, kAnySet))
            fillInitialisation(nodeDef, net, initEntry->m_attribDataHandle.m_attribData);
    }

    // An input that drives of several states share (the animation each drive
    // mode holds the body to) answers to the drive that plays it now.
    const uint16_t animSet = nodeAnimSet(net, nodeID);
    for (uint16_t i = 0; i < net->getNumActiveChildren(nodeID); ++i)
    {
        const uint16_t child = net->getActiveChildNodeID(nodeID, i);
        if (child == kInvalidNodeID)
            continue;
        net->getActiveNodesConnections(child)->m_activeParentNodeID = nodeID;
        net->updateNodeInstanceConnections(child, animSet);
    }
    return nodeID;
}

void nodePhysicsDeleteInstance(const NodeDef* nodeDef, Network* net, uint16_t requestingNodeID)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    if (PhysicsRig* rig = getPhysicsRig(net))
        if (NodeBinEntry* entry = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID,
                                                                 kAnyTarget, kAnyFrame, kAnySet))
        {
            AttribData* state = entry->m_attribDataHandle.m_attribData;
            if (readFlag(state, kStateReferencing))
            {
                rig->removeReference();
                state->bytes()[kStateReferencing] = 0;
            }
        }
    // A shared input that another drive has taken over plays on under it.
    const NetworkDef* def = net->getNetworkDef();
    for (uint16_t c = 0; c < nodeDef->getNumChildNodes(); ++c)
    {
        const uint16_t child = nodeDef->getChildNodeID(c);
        if (child == kInvalidNodeID || net->getActiveParentNodeID(child) != nodeID)
            continue;
        Network::deleteNodeInstance(def->getNodeDef(child), net, nodeID, requestingNodeID);
    }
    net->clearNodeInstance(nodeID);
}

} // namespace KR
