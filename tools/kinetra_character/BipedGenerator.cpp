#include "BipedGenerator.h"

#include "JsonText.h"

#include <algorithm>
#include <map>

namespace KinetraTools {

using namespace CharacterMath;

namespace {

// Parts that share an always-active collision set do not collide; the
// physics kit has 32 set bits.
constexpr size_t kMaxCollisionSets = 32;

void writeVec3(JsonText& out, Vec3 v) { out.numbers({v.x, v.y, v.z}); }
void writeQuat(JsonText& out, Quat q) { out.numbers({q.x, q.y, q.z, q.w}); }

void writeFrame(JsonText& out, Vec3 position, Quat attitude)
{
    out.beginObject();
    out.key("position");
    writeVec3(out, position);
    out.key("attitude");
    writeQuat(out, attitude);
    out.endObject();
}

std::string rigAsset(const BipedDescription& d, const BipedAssetIds& ids)
{
    JsonText out;
    out.beginObject().key("id").value(ids.rig).key("rig").beginObject();
    out.key("parents").beginArray();
    for (const BipedJoint& j : d.joints)
        out.value(j.parent);
    out.endArray();
    out.key("trajectoryBone").value(d.trajectory).key("rootBone").value(d.root);
    out.key("boneNames").beginArray();
    for (const BipedJoint& j : d.joints)
        out.value(j.name);
    out.endArray();
    out.key("bindPose").beginArray();
    for (const BipedJoint& j : d.joints)
        writeFrame(out, j.offset, j.rotation);
    out.endArray();
    out.endObject().endObject();
    return out.text();
}

std::string mapAsset(const BipedDescription& d, uint32_t id, bool table)
{
    const std::vector<int32_t> channels = animatedJoints(d);
    JsonText out;
    out.beginObject().key("id").value(id).key("rigToAnimMap").beginObject();
    out.key("rigChannels").value(static_cast<uint32_t>(d.joints.size()));
    if (table)
    {
        out.key("table").beginArray();
        for (int32_t joint : channels)
            out.value(joint);
        out.endArray();
    }
    else
    {
        // Entries in rising rig-channel order; channels are in joint order.
        out.key("entries").beginArray();
        for (size_t c = 0; c < channels.size(); ++c)
            out.beginArray().value(channels[c]).value(static_cast<uint32_t>(c)).endArray();
        out.endArray();
    }
    out.endObject().endObject();
    return out.text();
}

std::string physicsRigAsset(const BipedDescription& d, const BipedAssetIds& ids)
{
    std::vector<Vec3> positions;
    std::vector<Quat> rotations;
    d.bindWorld(positions, rotations);

    JsonText out;
    out.beginObject().key("id").value(ids.physicsRig).key("physicsRigDef").beginObject();
    int32_t rootPart = 0;
    for (size_t p = 0; p < d.parts.size(); ++p)
        if (d.parts[p].joint == d.root)
            rootPart = static_cast<int32_t>(p);
    // The root offset takes the root part's frame to the character root.
    const size_t rootJoint = size_t(d.parts[size_t(rootPart)].joint);
    const Quat rootInverse = conjugate(rotations[rootJoint]);
    out.key("rootOffset");
    writeFrame(out, rotate(rootInverse, positions[size_t(d.trajectory)] - positions[rootJoint]),
               normalised(rootInverse * rotations[size_t(d.trajectory)]));
    out.key("rootPart").value(rootPart);

    out.key("parts").beginArray();
    for (const BipedPart& part : d.parts)
    {
        const size_t j = size_t(part.joint);
        out.beginObject();
        out.key("name").value(d.joints[j].name);
        out.key("pose");
        writeFrame(out, positions[j], rotations[j]);
        out.key("angularDamping").value(0.05).key("linearDamping").value(0.0);
        out.key("body").beginObject().key("maxAngularVelocity").value(-1.0).key("positionIterations").value(8u)
            .key("velocityIterations").value(2u).endObject();
        const char* list = part.shape == BipedShapeKind::Sphere ? "spheres"
                           : part.shape == BipedShapeKind::Box  ? "boxes"
                                                                : "capsules";
        out.key(list).beginArray().beginObject();
        out.key("pose");
        // A capsule's record z axis is its axis.
        writeFrame(out, part.centre, part.shape == BipedShapeKind::Capsule ? between({0, 0, 1}, part.axis) : Quat{});
        out.key("density").value(part.density).key("material").value(part.material);
        out.key("contactOffset").value(0.01);
        if (part.shape == BipedShapeKind::Box)
        {
            out.key("halfExtents");
            writeVec3(out, part.halfExtents);
        }
        else
            out.key("radius").value(part.radius);
        if (part.shape == BipedShapeKind::Capsule)
            out.key("height").value(part.height);
        out.endObject().endArray();
        out.endObject();
    }
    out.endArray();

    out.key("joints").beginArray();
    for (const BipedPhysicalJoint& joint : d.physicalJoints)
    {
        const BipedPart& child = d.parts[size_t(joint.childPart)];
        const size_t c = size_t(child.joint);
        const size_t p = size_t(d.parts[size_t(joint.parentPart)].joint);
        // The joint frame's x axis is the twist axis.
        const Quat childFrame = between({1, 0, 0}, twistAxis(d, child));
        const Quat parentInverse = conjugate(rotations[p]);
        out.beginObject();
        out.key("kind").value(joint.limited ? 0u : 1u);
        out.key("parent").value(joint.parentPart).key("child").value(joint.childPart);
        out.key("parentFrame");
        writeFrame(out, rotate(parentInverse, positions[c] - positions[p]),
                   normalised(parentInverse * rotations[c] * childFrame));
        out.key("childFrame");
        writeFrame(out, {}, childFrame);
        if (joint.limited)
        {
            out.key("limits").numbers({joint.swing1, joint.swing2, joint.twistLow, joint.twistHigh});
            out.key("drive").beginObject();
            out.key("values").numbers({joint.damping, joint.stiffness, joint.damping, joint.stiffness});
            out.key("damping").value(joint.damping).key("stiffness").value(joint.stiffness);
            out.endObject();
        }
        out.endObject();
    }
    out.endArray();
    out.key("trajectoryParts").beginArray().value(rootPart).endArray();

    out.key("materials").beginArray();
    for (const BipedMaterial& m : d.materials)
        out.beginObject()
            .key("staticFriction").value(m.staticFriction)
            .key("dynamicFriction").value(m.dynamicFriction)
            .key("restitution").value(m.restitution)
            .key("disableStrongFriction").value(!m.strongFriction)
            .endObject();
    out.endArray();
    // Neighbours overlap at their joint; they never collide with each other.
    if (!d.physicalJoints.empty())
    {
        out.key("collisionSets").beginArray();
        for (const BipedPhysicalJoint& joint : d.physicalJoints)
            out.beginObject().key("parts").beginArray().value(joint.parentPart).value(joint.childPart).endArray()
                .key("alwaysActive").value(true).endObject();
        out.endArray();
    }
    out.endObject().endObject();
    return out.text();
}

std::string controllerAsset(const BipedDescription& d, const BipedAssetIds& ids)
{
    const BipedController& c = d.controller;
    JsonText out;
    out.beginObject().key("id").value(ids.controller).key("characterControllerDef").beginObject()
        .key("height").value(c.height).key("radius").value(c.radius).key("skinWidth").value(c.skinWidth)
        .key("stepHeight").value(c.stepHeight).key("maxPushForce").value(c.maxPushForce)
        .key("maxSlopeAngle").value(c.maxSlopeAngle).endObject().endObject();
    return out.text();
}

// World transforms of every joint with the given rotations applied after
// each joint's bind rotation.
void poseWorld(const BipedDescription& d, const std::map<int32_t, Quat>& pose, std::vector<Vec3>& outPositions,
               std::vector<Quat>& outRotations)
{
    outPositions.assign(d.joints.size(), Vec3{});
    outRotations.assign(d.joints.size(), Quat{});
    for (size_t j = 0; j < d.joints.size(); ++j)
    {
        const BipedJoint& joint = d.joints[j];
        const auto found = pose.find(static_cast<int32_t>(j));
        const Quat local = found == pose.end() ? joint.rotation : normalised(joint.rotation * found->second);
        if (joint.parent < 0)
        {
            outPositions[j] = joint.offset;
            outRotations[j] = local;
            continue;
        }
        const size_t p = size_t(joint.parent);
        outPositions[j] = outPositions[p] + rotate(outRotations[p], joint.offset);
        outRotations[j] = normalised(outRotations[p] * local);
    }
}

// A frame in another frame's coordinates.
struct Frame
{
    Vec3 position;
    Quat attitude;
};
Frame relative(Vec3 framePosition, Quat frameAttitude, Vec3 position, Quat attitude)
{
    const Quat inverse = conjugate(frameAttitude);
    return {rotate(inverse, position - framePosition), normalised(inverse * attitude)};
}

int32_t partOfJoint(const BipedDescription& d, int32_t joint)
{
    for (size_t p = 0; p < d.parts.size(); ++p)
        if (d.parts[p].joint == joint)
            return static_cast<int32_t>(p);
    return -1;
}

// The part a joint moves with: its own or its nearest ancestor's.
int32_t carryingPart(const BipedDescription& d, int32_t joint)
{
    for (int32_t j = joint; j >= 0; j = d.joints[size_t(j)].parent)
        if (const int32_t part = partOfJoint(d, j); part >= 0)
            return part;
    return -1;
}

int32_t bodyLimbType(BipedLimbType type)
{
    switch (type)
    {
    case BipedLimbType::Arm: return 0;
    case BipedLimbType::Leg: return 1;
    case BipedLimbType::Spine: return 2;
    case BipedLimbType::Head: return 3;
    }
    return 2;
}

// One limb of the body definition: its chain of physics parts (the base it
// hangs from first, unless it holds the character's root part), the physical
// joints between them, its end and root frames, poses and reference values.
struct BodyLimb
{
    std::string name;
    const BipedLimb* limb = nullptr;
    std::vector<int32_t> parts;
    std::vector<int32_t> joints; // physical joint indices
    int32_t endPart = -1;
    bool isRoot = false;
};

// The balance and the limbs read the body's frames in one convention: the
// pelvis and chest frames (the spine's root and end, a leg's and an arm's root) and the
// head's frames have x forward, y up and z = x × y; a foot's frame has x
// along the sole's normal (up when standing) and y forward along the foot.
// The rig's joints keep their own frames, so a limb's root and end frames
// are turned from their joints' frames into these. Forward is the level
// direction from the feet's end joints to their farthest descendants (the
// toes), +z without legs or toes.
Vec3 characterForward(const BipedDescription& d, const std::vector<Vec3>& positions)
{
    const Vec3 up{0, 1, 0};
    Vec3 sum{};
    for (const BipedLimb& limb : d.limbs)
    {
        if (limb.type != BipedLimbType::Leg)
            continue;
        const size_t end = size_t(limb.end);
        Vec3 toe{};
        double farthest = 1e-6;
        for (size_t j = 0; j < d.joints.size(); ++j)
        {
            bool below = false;
            for (int32_t a = d.joints[j].parent; a >= 0 && !below; a = d.joints[size_t(a)].parent)
                below = size_t(a) == end;
            Vec3 level = positions[j] - positions[end];
            level = level - up * dot(level, up);
            if (below && length(level) > farthest)
                farthest = length(level), toe = normalised(level);
        }
        sum = sum + toe;
    }
    return length(sum) > 1e-6 ? normalised(sum) : Vec3{0, 0, 1};
}

// World attitude whose x axis lies along `x` and y axis along `y` (at right
// angles, both unit).
Quat attitudeOf(Vec3 x, Vec3 y)
{
    const Quat first = between({1, 0, 0}, x);
    const Vec3 turnedY = rotate(first, {0, 1, 0});
    return normalised(axisAngle(x, std::atan2(dot(cross(turnedY, y), x), dot(turnedY, y))) * first);
}

// A limb's root and end frames: where the root sits (its joint) and each
// frame's turn from its joint's own frame.
struct LimbFrames
{
    int32_t rootJoint = 0;
    Quat rootTurn, endTurn;
};
LimbFrames limbFrames(const BipedDescription& d, const BipedLimb& limb, int32_t baseJoint,
                      const std::vector<Vec3>& positions, const std::vector<Quat>& rotations)
{
    const Vec3 up{0, 1, 0};
    const Vec3 forward = characterForward(d, positions);
    const Quat body = attitudeOf(forward, up);
    const Quat foot = attitudeOf(up, forward);
    LimbFrames f;
    // A leg's root is the pelvis, where the balance places it. An arm's root
    // sits where the arm hangs from the chest (its collar) in the chest's own
    // axes, the same for both arms: the behaviours read a hand's place in it
    // as ahead of or behind the chest, above or below, and to one side by
    // the arm's side, and turn the chest by it.
    f.rootJoint = limb.type == BipedLimbType::Leg ? baseJoint : limb.root;
    const bool bodyEnd = limb.type == BipedLimbType::Spine || limb.type == BipedLimbType::Head;
    f.rootTurn = normalised(conjugate(rotations[size_t(f.rootJoint)]) * body);
    // A hand's end frame has x out of the back of the hand (away from the
    // body in the bind pose), y up the arm and z = x × y: each hand its own
    // side's, so the right hand's frame is the left's mirrored and a hand
    // laid on something by its frame lays its palm on it with either hand.
    const Vec3 outward = limb.side == "right" ? cross(forward, up) : cross(up, forward);
    const Quat hand = attitudeOf(outward, up);
    f.endTurn = limb.type == BipedLimbType::Leg ? normalised(conjugate(rotations[size_t(limb.end)]) * foot)
                : bodyEnd                      ? normalised(conjugate(rotations[size_t(limb.end)]) * body)
                                               : normalised(conjugate(rotations[size_t(limb.end)]) * hand);
    return f;
}

// The end of a limb in its root's frame for the given joint world transforms.
Frame limbEnd(const BipedLimb& limb, const LimbFrames& frames, const std::vector<Vec3>& positions,
              const std::vector<Quat>& rotations)
{
    const size_t root = size_t(frames.rootJoint);
    return relative(positions[root], normalised(rotations[root] * frames.rootTurn), positions[size_t(limb.end)],
                    normalised(rotations[size_t(limb.end)] * frames.endTurn));
}

void writeJointQuats(JsonText& out, const char* key, const BipedDescription& d, const BodyLimb& b,
                     const std::map<int32_t, Quat>& pose)
{
    out.key(key).beginArray();
    for (int32_t joint : b.joints)
    {
        const int32_t rigJoint = d.parts[size_t(d.physicalJoints[size_t(joint)].childPart)].joint;
        const auto found = pose.find(rigJoint);
        writeQuat(out, found == pose.end() ? Quat{} : normalised(found->second));
    }
    out.endArray();
}

std::string bodyAsset(const BipedDescription& d, const BipedAssetIds& ids)
{
    std::vector<Vec3> positions, defaultPositions;
    std::vector<Quat> rotations, defaultRotations;
    d.bindWorld(positions, rotations);
    const int32_t rootPart = carryingPart(d, d.root);
    const Vec3 forward = characterForward(d, positions);

    // Kind by kind (arms, heads, legs, spines), each kind in description order.
    std::vector<BodyLimb> limbs;
    const BipedLimbType order[4] = {BipedLimbType::Arm, BipedLimbType::Head, BipedLimbType::Leg,
                                    BipedLimbType::Spine};
    const char* names[4] = {"Arm_", "Head_", "Leg_", "Spine_"};
    for (int k = 0; k < 4; ++k)
    {
        uint32_t count = 0;
        for (const BipedLimb& limb : d.limbs)
        {
            if (limb.type != order[k])
                continue;
            BodyLimb b;
            b.name = names[k] + std::to_string(count++);
            b.limb = &limb;
            std::vector<int32_t> own;
            for (int32_t j = limb.end; j >= 0; j = d.joints[size_t(j)].parent)
            {
                if (const int32_t part = partOfJoint(d, j); part >= 0)
                    own.insert(own.begin(), part);
                if (j == limb.root)
                    break;
            }
            b.isRoot = !own.empty() && own.front() == rootPart;
            if (!b.isRoot)
            {
                // The base: the part the limb's first own part hangs from.
                const int32_t first = own.empty() ? carryingPart(d, limb.root) : own.front();
                int32_t base = carryingPart(d, d.joints[size_t(limb.root)].parent);
                for (const BipedPhysicalJoint& pj : d.physicalJoints)
                    if (pj.childPart == first)
                        base = pj.parentPart;
                if (own.empty())
                    own.push_back(first);
                if (base >= 0 && base != own.front())
                    own.insert(own.begin(), base);
            }
            b.parts = own;
            for (size_t c = 1; c < b.parts.size(); ++c)
                for (size_t pj = 0; pj < d.physicalJoints.size(); ++pj)
                    if (d.physicalJoints[pj].childPart == b.parts[c])
                        b.joints.push_back(static_cast<int32_t>(pj));
            b.endPart = carryingPart(d, limb.end);
            // A limb no physical part carries has nothing for the body to move;
            // the behaviour body drives at most 10 joints of a limb.
            if (b.endPart < 0 || b.parts.empty() || b.joints.size() > 10)
                return {};
            limbs.push_back(std::move(b));
        }
    }
    uint32_t rootLimb = 0;
    for (size_t i = 0; i < limbs.size(); ++i)
        if (limbs[i].isRoot)
            rootLimb = static_cast<uint32_t>(i);

    // Reference lengths: mean leg and arm lengths, the spine's end to the
    // top of the rig, and the root part's height above the lowest joint.
    double legLength = 0, armLength = 0, legs = 0, arms = 0, top = -1e30, bottom = 1e30, spineEnd = 0;
    for (const BodyLimb& b : limbs)
    {
        const double reach = length(positions[size_t(b.limb->end)] - positions[size_t(b.limb->root)]);
        if (b.limb->type == BipedLimbType::Leg)
            legLength += reach, ++legs;
        if (b.limb->type == BipedLimbType::Arm)
            armLength += reach, ++arms;
        if (b.limb->type == BipedLimbType::Spine)
            spineEnd = positions[size_t(b.limb->end)].y;
    }
    for (const Vec3& p : positions)
        top = std::max(top, p.y), bottom = std::min(bottom, p.y);
    const double hipHeight =
        rootPart >= 0 ? positions[size_t(d.parts[size_t(rootPart)].joint)].y - bottom : 0.0;

    JsonText out;
    out.beginObject().key("id").value(ids.body).key("bodyDef").beginObject();
    if (!d.parts.empty())
        out.key("physicsRig").value(ids.physicsRig);
    out.key("rootLimb").value(rootLimb);
    out.key("bodyLengths").numbers({legs ? legLength / legs : 0.0, arms ? armLength / arms : 0.0,
                                    std::max(0.0, top - spineEnd), hipHeight});
    // The character's own stance, a rig channel per joint: the bind pose
    // with each limb's default rotations (elbows a little bent where the
    // description bends them). A behaviour whose pose input nothing feeds
    // holds the body to this, not to the bind pose's straight limbs.
    std::map<int32_t, Quat> stance;
    for (const BipedLimb& limb : d.limbs)
        stance.insert(limb.defaultPose.begin(), limb.defaultPose.end());
    out.key("defaultPose").beginArray();
    for (size_t j = 0; j < d.joints.size(); ++j)
    {
        const BipedJoint& joint = d.joints[j];
        const auto found = stance.find(static_cast<int32_t>(j));
        writeFrame(out, joint.offset,
                   found == stance.end() ? joint.rotation : normalised(joint.rotation * found->second));
    }
    out.endArray();
    out.key("limbs").beginArray();
    for (const BodyLimb& b : limbs)
    {
        const BipedLimb& limb = *b.limb;
        out.beginObject();
        out.key("name").value(b.name);
        const char* type = bodyLimbType(limb.type) == 0   ? "arm"
                           : bodyLimbType(limb.type) == 1 ? "leg"
                           : bodyLimbType(limb.type) == 2 ? "spine"
                                                          : "head";
        out.key("type").value(type);
        // An arm's base is its shoulder, the part the chain's first joint
        // turns (its reach and its length start there); the chest before it
        // only carries the arm's root.
        const bool shoulder = limb.type == BipedLimbType::Arm && !b.isRoot && b.parts.size() > 1;
        const int32_t base = b.parts.front();
        out.key("root").value(base).key("end").value(b.endPart).key("base").value(shoulder ? b.parts[1] : base);
        if (shoulder)
            out.key("partsBeforeBase").value(1u);
        // The part before the end (elbow, knee) when the chain has one.
        out.key("mid").value(b.parts.size() > 2 ? b.parts[b.parts.size() - 2] : 0);
        out.key("parts").beginArray();
        for (int32_t p : b.parts)
            out.value(p);
        out.endArray();
        if (limb.type == BipedLimbType::Leg)
            out.key("pushesPartBeforeEnd").value(true);
        const size_t basePart = size_t(d.parts[size_t(base)].joint);
        const size_t endPart = size_t(d.parts[size_t(b.endPart)].joint);
        const LimbFrames frames = limbFrames(d, limb, int32_t(basePart), positions, rotations);
        const size_t rootJoint = size_t(frames.rootJoint);
        const Frame endOffset = relative(positions[endPart], rotations[endPart], positions[size_t(limb.end)],
                                         normalised(rotations[size_t(limb.end)] * frames.endTurn));
        const Frame rootOffset = relative(positions[basePart], rotations[basePart], positions[rootJoint],
                                          normalised(rotations[rootJoint] * frames.rootTurn));
        out.key("endOffset");
        writeFrame(out, endOffset.position, endOffset.attitude);
        out.key("rootOffset");
        writeFrame(out, rootOffset.position, rootOffset.attitude);
        out.key("side").value(limb.side == "left" ? -1.0 : limb.side == "right" ? 1.0 : 0.0);
        out.key("joints").beginArray();
        for (int32_t j : b.joints)
            out.value(j);
        out.endArray();
        out.key("ik").numbers({0.0, 0.5});
        writeJointQuats(out, "defaultPose", d, b, limb.defaultPose);
        writeJointQuats(out, "negativePose", d, b, limb.curledPose);
        writeJointQuats(out, "positivePose", d, b, limb.extendedPose);
        if (!b.joints.empty() && b.joints.size() <= 6)
        {
            // Coupled about each joint's twist axis, up to the widest swing.
            double swing = 0, stiffness = 0;
            out.key("coupledLimit").beginObject().key("axes").beginArray();
            for (int32_t j : b.joints)
            {
                const BipedPhysicalJoint& pj = d.physicalJoints[size_t(j)];
                writeVec3(out, twistAxis(d, d.parts[size_t(pj.childPart)]));
                swing = std::max({swing, pj.swing1, pj.swing2});
                stiffness += pj.stiffness / double(b.joints.size());
            }
            out.endArray().key("stiffness").value(stiffness).key("limit").value(swing);
            out.key("enabled").value(true).endObject();
        }
        const Frame reference = limbEnd(limb, frames, positions, rotations);
        poseWorld(d, limb.defaultPose, defaultPositions, defaultRotations);
        const Frame standing = limbEnd(limb, frames, defaultPositions, defaultRotations);
        out.key("referenceEndTransform");
        writeFrame(out, reference.position, reference.attitude);
        out.key("defaultEndTransform");
        writeFrame(out, standing.position, standing.attitude);
        out.key("referenceLength").value(length(reference.position));
        // The reach cone: apex at the limb's base (an arm's shoulder), as far
        // as the chain reaches from there, kept in the root part's frame; an
        // arm's is carried there from the shoulder, the other limbs' apex is
        // the root. A leg's and the spine's open round the bind direction to
        // the end. An arm's opens ahead of the body, where its hand meets and
        // handles things, not down the hanging arm: the behaviours turn the
        // chest to bring it round to what the hands go for, so an axis down
        // the arm would lean the chest back to point it at a thing ahead.
        const size_t from = shoulder ? 1 : 0;
        double chain = 0;
        for (size_t c = from + 1; c < b.parts.size(); ++c)
            chain += length(positions[size_t(d.parts[size_t(b.parts[c])].joint)] -
                            positions[size_t(d.parts[size_t(b.parts[c - 1])].joint)]);
        chain += length(positions[size_t(limb.end)] - positions[endPart]);
        Vec3 apex{};
        if (shoulder)
        {
            const size_t joint = size_t(d.parts[size_t(b.parts[1])].joint);
            apex = relative(positions[basePart], rotations[basePart], positions[joint], rotations[joint]).position;
        }
        const Vec3 towards = limb.type == BipedLimbType::Arm ? rotate(conjugate(rotations[basePart]), forward)
                             : length(reference.position) > 1e-9 ? normalised(reference.position)
                                                                 : Vec3{0, 0, 1};
        out.key("reach").beginObject().key("frame");
        writeFrame(out, apex, between({0, 0, 1}, towards));
        out.key("angle").value(limb.type == BipedLimbType::Head ? 1.2 : kPi / 2);
        out.key("distance").value(chain);
        out.endObject();
        out.endObject();
    }
    out.endArray();
    out.endObject().endObject();
    return out.text();
}

std::string networkAsset(const BipedDescription& d, const BipedAssetIds& ids)
{
    const bool physics = !d.parts.empty();
    JsonText out;
    out.beginObject().key("id").value(ids.network).key("networkDef").beginObject();
    out.key("animSets").value(1u);
    out.key("queuingTables").raw("[{}]").key("outputCPTables").raw("[[]]");
    uint32_t index = 0;
    JsonText entries;
    entries.beginObject().key("RIG").value(index++);
    if (physics)
        entries.key("PHYSICS_RIG_DEF").value(index++);
    if (d.hasController)
        entries.key("CHARACTER_CONTROLLER_DEF").value(index++);
    if (physics)
        entries.key("ANIM_TO_PHYSICS_MAP").value(index++);
    entries.endObject();
    out.key("semanticLookupTables").beginArray();
    out.beginObject().key("nodeType").value(9u).key("animSetStride").value(index).key("entries").raw(entries.text())
        .endObject();
    out.beginObject().key("nodeType").value(1u).key("entries").raw("{}").endObject();
    out.endArray();

    out.key("nodes").beginArray();
    out.beginObject().key("type").value(9u).key("children").raw("[1]").key("queuingTable").value(0u)
        .key("deleteInstance").value("nodeShareDeleteInstanceNULL")
        .key("updateConnections").value("nodeShareUpdateConnectionsNULL");
    out.key("attribs").beginArray();
    out.raw("{\"objectRef\": {\"type\": 21, \"id\": " + std::to_string(ids.rig) + "}}");
    if (physics)
        out.raw("{\"objectRef\": {\"type\": 44, \"id\": " + std::to_string(ids.physicsRig) + "}}");
    if (d.hasController)
        out.raw("{\"objectRef\": {\"type\": 46, \"id\": " + std::to_string(ids.controller) + "}}");
    if (physics)
    {
        out.beginObject().key("animToPhysicsMap").beginObject();
        out.key("channels").value(static_cast<uint32_t>(d.joints.size()));
        out.key("partChannels").beginArray();
        for (const BipedPart& part : d.parts)
            out.value(part.joint);
        out.endArray();
        out.endObject().endObject();
    }
    out.endArray().endObject();
    out.beginObject().key("type").value(1u).key("parent").value(0u).key("queuingTable").value(0u)
        .key("deleteInstance").value("nodeShareDeleteInstanceNULL")
        .key("updateConnections").value("nodeShareUpdateConnectionsNULL").endObject();
    out.endArray();
    out.key("nodeNames").beginArray();
    out.beginObject().key("id").value(0u).key("name").value(d.name.empty() ? std::string("Network") : d.name)
        .endObject();
    out.endArray();
    out.endObject().endObject();
    return out.text();
}

} // namespace

Vec3 twistAxis(const BipedDescription& d, const BipedPart& part)
{
    if (part.shape == BipedShapeKind::Capsule)
        return part.axis;
    for (const BipedJoint& j : d.joints)
        if (j.parent == part.joint && length(j.offset) > 1e-6)
            return normalised(j.offset);
    return {0, 1, 0};
}

BipedAssetIds bipedAssetIds(const BipedDescription& d)
{
    BipedAssetIds ids;
    ids.rig = d.idBase;
    ids.mapEntries = d.idBase + 1;
    ids.mapTable = d.idBase + 2;
    ids.physicsRig = d.idBase + 3;
    ids.controller = d.idBase + 4;
    ids.network = d.idBase + 5;
    ids.body = d.idBase + 6;
    ids.firstFree = d.idBase + 16;
    return ids;
}

std::vector<int32_t> animatedJoints(const BipedDescription& d)
{
    std::vector<int32_t> out;
    for (size_t j = 0; j < d.joints.size(); ++j)
        if (d.joints.size() == 1 || static_cast<int32_t>(j) != d.trajectory)
            out.push_back(static_cast<int32_t>(j));
    return out;
}

bool generateBipedAssets(const BipedDescription& d, std::vector<std::string>& outAssets, std::string& outError)
{
    outAssets.clear();
    if (d.joints.empty())
    {
        outError = "the character has no joints";
        return false;
    }
    if (d.physicalJoints.size() > kMaxCollisionSets)
    {
        outError = "more than " + std::to_string(kMaxCollisionSets) +
                   " physical joints: their neighbour pairs cannot all be kept from colliding";
        return false;
    }
    const BipedAssetIds ids = bipedAssetIds(d);
    outAssets.push_back(rigAsset(d, ids));
    outAssets.push_back(mapAsset(d, ids.mapEntries, false));
    outAssets.push_back(mapAsset(d, ids.mapTable, true));
    if (!d.parts.empty())
        outAssets.push_back(physicsRigAsset(d, ids));
    if (d.hasController)
        outAssets.push_back(controllerAsset(d, ids));
    outAssets.push_back(networkAsset(d, ids));
    if (!d.limbs.empty() && !d.parts.empty())
    {
        std::string body = bodyAsset(d, ids);
        if (body.empty())
        {
            outAssets.clear();
            outError = "a limb has no physical part on it or above it, or more than 10 physical joints";
            return false;
        }
        outAssets.push_back(std::move(body));
    }
    return true;
}

std::string composeDescription(const std::vector<std::string>& assets, const std::vector<std::string>& clips)
{
    std::string out = "{\"assets\": [\n";
    for (size_t i = 0; i < assets.size(); ++i)
        out += "  " + assets[i] + (i + 1 < assets.size() ? ",\n" : "\n");
    out += "]";
    if (!clips.empty())
    {
        out += ",\n\"clips\": [\n";
        for (size_t i = 0; i < clips.size(); ++i)
            out += "  " + clips[i] + (i + 1 < clips.size() ? ",\n" : "\n");
        out += "]";
    }
    out += "}\n";
    return out;
}

} // namespace KinetraTools
