/*
 * Turns JSON text into a resolved character: joints, materials, parts, physical joints, limbs and
 * controller, refused as a whole on a fault. The entry point at the bottom parses the text and
 * hands it to read(), which works in a fixed order because each stage indexes what earlier ones
 * built: joints are ordered first, then lengths scaled, then parts sorted, then physical joints
 * and limbs resolved against them. Faults are recorded in the shared JsonIn, and later steps test
 * its ok() before they trust a value or use an index. Joint names become indices through
 * findJoint(), where -1 means not found.
 */
#include "BipedDescription.h"

#include "JsonIn.h"

#include <algorithm>
#include <set>

namespace KinetraTools {

using namespace CharacterMath;

namespace {

using Value = JsonIn::Value;
using Object = JsonIn::Object;

// Gives a zero vector when the value does not yield exactly three floats, so callers can go on
// computing and test ok() later.
Vec3 readVec3(const Value& v)
{
    const std::vector<float> f = v.floats(3);
    return f.size() == 3 ? Vec3{f[0], f[1], f[2]} : Vec3{};
}

// Returns the value even when it records a fault, so the caller still has to test ok(). The test
// is written as !(value > 0) rather than value <= 0 so that a NaN is refused too.
double readPositive(const Value& v, const char* what)
{
    const double value = v.f32();
    if (v.in().ok() && !(value > 0))
        v.in().fail(v.path(), std::string(what) + " is above 0");
    return value;
}

// A limit in radians strictly inside (-pi, pi): a joint limit of pi or more
// wraps around and means nothing to the physics.
double readLimit(const Value& v)
{
    const double value = v.f32();
    // Both ends are excluded, and a NaN fails both comparisons, so it is refused as well. Negative
    // values pass here; swing limits need their own sign check.
    if (v.in().ok() && !(value > -kPi && value < kPi))
        v.in().fail(v.path(), "a limit lies inside (-pi, pi) radians");
    return value;
}

// A joint as listed, before it has a final index. The parent stays a name because a joint may be
// listed before its parent; path is kept so that faults found after the loop can still point at
// the entry.
struct RawJoint
{
    std::string name;
    std::string parent;
    bool hasParent = false;
    Vec3 offset;
    Quat rotation;
    std::string path;
};

// Joint name -> rotation (radians, X then Y then Z) relative to the bind pose.
std::map<int32_t, Quat> readPose(const Value& v, const BipedDescription& d)
{
    // Joints the pose does not name get no entry. The keys are final joint indices, so the joints
    // have to be in their final order before a pose is read.
    std::map<int32_t, Quat> out;
    Object o = v.object();
    for (const std::string& name : o.keys())
    {
        if (!v.in().ok())
            break;
        const Value angles = o[name.c_str()];
        const int32_t joint = d.findJoint(name);
        if (joint < 0)
        {
            v.in().fail(angles.path(), "no joint is named \"" + name + "\"");
            break;
        }
        out[joint] = fromEuler(readVec3(angles));
    }
    o.done();
    return out;
}

// A joint counts as its own ancestor here, so a limb may start and end on one joint; a caller that
// needs a joint strictly below has to rule out equality itself. The walk ends because a parent's
// index is always lower than its child's.
bool isAncestor(const BipedDescription& d, int32_t ancestor, int32_t joint)
{
    for (int32_t j = joint; j >= 0; j = d.joints[size_t(j)].parent)
        if (j == ancestor)
            return true;
    return false;
}

bool read(JsonIn& in, BipedDescription& d)
{
    Object root = in.root().object();
    if (root.has("name"))
        d.name = root["name"].string();
    if (root.has("idBase"))
        d.idBase = root["idBase"].u32(0xFFFF0000u);

    // Joints by name, then ordered depth first from the one root.
    const Value joints = root["joints"];
    std::vector<RawJoint> raw;
    // Maps a name to its position in raw, not to its index in d.joints; order translates between
    // the two further down.
    std::map<std::string, size_t> byName;
    for (size_t i = 0; i < joints.size() && in.ok(); ++i)
    {
        Object j = joints.at(i).object();
        RawJoint r;
        r.path = j.path();
        r.name = j["name"].string();
        if (in.ok() && r.name.empty())
            in.fail(j["name"].path(), "a joint has a name");
        if (j.has("parent") && !j["parent"].isNull())
        {
            r.parent = j["parent"].string();
            r.hasParent = true;
        }
        if (j.has("offset"))
            r.offset = readVec3(j["offset"]);
        if (j.has("rotation"))
            r.rotation = fromEuler(readVec3(j["rotation"]));
        j.done();
        // Each pass pushes exactly one entry, so i is also the position r takes in raw. emplace
        // leaves the first entry alone when the name exists, which is how a duplicate shows.
        if (in.ok() && !byName.emplace(r.name, i).second)
            in.fail(j["name"].path(), "the joint name \"" + r.name + "\" is given twice");
        raw.push_back(std::move(r));
    }
    if (!in.ok())
        return false;
    if (raw.empty())
        return in.fail(joints.path(), "a character has at least one joint");
    // raw.size() is no valid index, so it stands for "no root found yet".
    size_t rootJoint = raw.size();
    std::vector<std::vector<size_t>> children(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (!raw[i].hasParent)
        {
            if (rootJoint != raw.size())
                return in.fail(raw[i].path, "only one joint has no parent (\"" + raw[rootJoint].name + "\" is the root)");
            rootJoint = i;
            continue;
        }
        const auto parent = byName.find(raw[i].parent);
        if (parent == byName.end())
            return in.fail(raw[i].path + ".parent", "no joint is named \"" + raw[i].parent + "\"");
        children[parent->second].push_back(i);
    }
    if (rootJoint == raw.size())
        return in.fail(joints.path(), "one joint has no parent");
    // Depth first from the root; a joint never reached sits on a cycle.
    std::vector<int32_t> order(raw.size(), -1);
    // Listed as hand (under arm), arm (under base), base, leg (under base), the joints come out as
    // base 0, arm 1, hand 2, leg 3.
    std::vector<size_t> stack{rootJoint};
    while (!stack.empty())
    {
        const size_t i = stack.back();
        stack.pop_back();
        // The final index is given when a joint leaves the stack. Children are pushed only after
        // that, so order already holds the parent's index when a child looks it up, and every
        // parent ends up before its children. bindWorld() and the part order rely on this.
        order[i] = static_cast<int32_t>(d.joints.size());
        BipedJoint joint;
        joint.name = raw[i].name;
        joint.parent = raw[i].hasParent ? order[byName[raw[i].parent]] : -1;
        joint.offset = raw[i].offset;
        joint.rotation = raw[i].rotation;
        d.joints.push_back(joint);
        // Pushed in reverse because the stack hands back the last one first; this keeps siblings
        // in the order they were listed.
        for (auto c = children[i].rbegin(); c != children[i].rend(); ++c)
            stack.push_back(*c);
    }
    // Every joint but the root has a known parent, so following parents either reaches the root or
    // goes round forever. Joints that hang below such a ring are unreached too and are caught here
    // as well.
    for (size_t i = 0; i < raw.size(); ++i)
        if (order[i] < 0)
            return in.fail(raw[i].path + ".parent", "the parents of \"" + raw[i].name + "\" form a cycle");
    if (d.joints.size() > 0xFFFE)
        return in.fail(joints.path(), "at most 65534 joints");

    // Index 0 is the top of the hierarchy after the ordering above. The default root is joint 1,
    // the first listed child of joint 0, or joint 0 itself when there is no other.
    d.trajectory = 0;
    d.root = d.joints.size() > 1 ? 1 : 0;
    if (root.has("trajectory"))
    {
        const Value v = root["trajectory"];
        d.trajectory = d.findJoint(v.string());
        // Joint 0 is the one accepted answer, so this also refuses a name that was not found (-1).
        if (in.ok() && d.trajectory != 0)
            return in.fail(v.path(), "the trajectory joint is the root of the hierarchy");
    }
    if (root.has("root"))
    {
        const Value v = root["root"];
        d.root = d.findJoint(v.string());
        if (in.ok() && d.root < 0)
            return in.fail(v.path(), "no joint is named \"" + v.string() + "\"");
    }
    // Nothing below indexes with a joint that was not found.
    if (!in.ok())
        return false;

    // Scale every length so that the highest joint stands at the height.
    double scale = 1.0;
    // Only offsets carry length, so multiplying them all by one factor scales every bind position
    // alike and leaves rotations as they are. With a height of 1.8 and the highest joint at y =
    // 0.9, scale is 2 and an offset of 0.45 becomes 0.9. What counts is the highest joint, not the
    // top of any shape. The same factor is applied below to part and controller lengths, which is
    // why this comes before them.
    if (root.has("height"))
    {
        d.height = readPositive(root["height"], "the height");
        std::vector<Vec3> positions;
        std::vector<Quat> rotations;
        d.bindWorld(positions, rotations);
        // Starting at 0 means joints at or below y = 0 never set the top, so a positive top is
        // proof that the division below is sound.
        double top = 0;
        for (const Vec3& p : positions)
            top = std::max(top, p.y);
        if (in.ok() && !(top > 0))
            return in.fail(root["height"].path(), "a height needs a joint above the ground");
        scale = d.height / top;
        for (BipedJoint& j : d.joints)
            j.offset = j.offset * scale;
    }

    if (root.has("materials"))
    {
        const Value materials = root["materials"];
        std::set<std::string> names;
        for (size_t i = 0; i < materials.size() && in.ok(); ++i)
        {
            Object m = materials.at(i).object();
            BipedMaterial material;
            material.name = m["name"].string();
            if (m.has("staticFriction"))
                material.staticFriction = m["staticFriction"].f32();
            if (m.has("dynamicFriction"))
                material.dynamicFriction = m["dynamicFriction"].f32();
            if (m.has("restitution"))
                material.restitution = m["restitution"].f32();
            if (m.has("strongFriction"))
                material.strongFriction = m["strongFriction"].boolean();
            m.done();
            if (in.ok() && !names.insert(material.name).second)
                in.fail(m["name"].path(), "the material name \"" + material.name + "\" is given twice");
            if (in.ok() && (material.staticFriction < 0 || material.dynamicFriction < 0 || material.restitution < 0 ||
                            material.restitution > 1))
                in.fail(m.path(), "frictions are not negative and restitution lies in [0, 1]");
            d.materials.push_back(material);
        }
    }
    // A part that names no material keeps index 0, so the list must never be empty.
    if (d.materials.empty())
        d.materials.push_back(BipedMaterial{"default"});

    // Parts, kept in joint order so part indices follow the hierarchy.
    std::vector<std::pair<int32_t, BipedPart>> parts;
    // Indexed by joint, not by part. A non-empty entry also marks the joint as taken, which holds
    // each joint to one part, and the path serves faults found after the parts have been sorted.
    std::vector<std::string> partPaths(d.joints.size());
    if (root.has("parts"))
    {
        const Value list = root["parts"];
        for (size_t i = 0; i < list.size() && in.ok(); ++i)
        {
            Object p = list.at(i).object();
            BipedPart part;
            const Value jointName = p["joint"];
            part.joint = d.findJoint(jointName.string());
            if (in.ok() && part.joint < 0)
                return in.fail(jointName.path(), "no joint is named \"" + jointName.string() + "\"");
            // A failed read may leave part.joint at -1, so this has to come before it is used as
            // an index.
            if (!in.ok())
                return false;
            if (!partPaths[size_t(part.joint)].empty())
                return in.fail(jointName.path(), "the joint \"" + jointName.string() + "\" already has a part");
            partPaths[size_t(part.joint)] = p.path();
            const std::string shape = p["shape"].string();
            if (p.has("centre"))
                part.centre = readVec3(p["centre"]) * scale;
            if (shape == "sphere")
            {
                part.shape = BipedShapeKind::Sphere;
                part.radius = p["radius"].f32() * scale;
            }
            else if (shape == "box")
            {
                part.shape = BipedShapeKind::Box;
                part.halfExtents = readVec3(p["halfExtents"]) * scale;
            }
            else if (shape == "capsule")
            {
                part.shape = BipedShapeKind::Capsule;
                part.radius = p["radius"].f32() * scale;
                if (p.has("to"))
                {
                    // From the joint to another joint below it.
                    const Value to = p["to"];
                    const int32_t end = d.findJoint(to.string());
                    // isAncestor() accepts a joint as its own ancestor, hence the separate test
                    // for the part's own joint, which would give a capsule with no span.
                    if (in.ok() && (end < 0 || end == part.joint || !isAncestor(d, part.joint, end)))
                        return in.fail(to.path(), "\"to\" names a joint below the part's joint");
                    Vec3 span;
                    // Carries the end joint's origin up the chain, each step turning it into the
                    // parent's frame, until it is expressed in the part's joint frame. Two
                    // unrotated offsets of (0, 0.4, 0) and (0, 0.3, 0) give a span of (0, 0.7, 0):
                    // height 0.7, axis up, centre (0, 0.35, 0). The offsets are scaled already, so
                    // the result is not multiplied by scale again. The ok() test keeps an
                    // unresolved end out of the index.
                    for (int32_t j = end; in.ok() && j != part.joint; j = d.joints[size_t(j)].parent)
                        span = d.joints[size_t(j)].offset + rotate(d.joints[size_t(j)].rotation, span);
                    part.axis = normalised(span);
                    part.height = length(span);
                    // Replaces any "centre" read above, since the two joints fix where the capsule
                    // lies.
                    part.centre = span * 0.5;
                    if (p.has("height") || p.has("axis"))
                        return in.fail(p.path(), "a capsule takes \"to\" or \"height\" and \"axis\", not both");
                }
                else
                {
                    part.height = p["height"].f32() * scale;
                    if (p.has("axis"))
                        part.axis = normalised(readVec3(p["axis"]));
                    // A unit axis has length 1, so the threshold only has to tell a usable
                    // direction from one that collapsed.
                    if (in.ok() && length(part.axis) < 0.5)
                        return in.fail(p["axis"].path(), "the axis has a length");
                }
            }
            else if (in.ok())
                return in.fail(p["shape"].path(), "\"sphere\", \"box\" or \"capsule\"");
            part.density = p["density"].f32();
            if (p.has("material"))
            {
                const Value m = p["material"];
                const std::string name = m.string();
                // Overrides the default of 0, so that an unknown name is told apart from the first
                // material.
                part.material = -1;
                for (size_t k = 0; k < d.materials.size(); ++k)
                    if (d.materials[k].name == name)
                        part.material = static_cast<int32_t>(k);
                if (in.ok() && part.material < 0)
                    return in.fail(m.path(), "no material is named \"" + name + "\"");
            }
            p.done();
            // Signs are checked before the mass because they can cancel: half extents of (-0.1,
            // -0.2, 0.3) still multiply to a positive volume.
            if (in.ok() && (part.radius < 0 || part.height < 0 || part.halfExtents.x < 0 || part.halfExtents.y < 0 ||
                            part.halfExtents.z < 0))
                return in.fail(p.path(), "shape sizes are not negative");
            // Uses the scaled sizes, so doubling the character's height makes a part eight times
            // as heavy. Half extents of 0.1, 0.2 and 0.05 at density 1000 give 0.008 x 1000 = 8
            // kg. The check that follows also refuses a negative density and a capsule or sphere
            // of radius 0.
            part.mass = part.density * part.volume();
            if (in.ok() && !(part.mass > 0))
                return in.fail(p.path(), "the part's mass (density x volume) is zero");
            parts.emplace_back(part.joint, part);
        }
    }
    if (!in.ok())
        return false;
    // Joint indices put ancestors first, so after the sort a part above another has the lower part
    // index, whatever order the description used.
    std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int32_t> partOfJoint(d.joints.size(), -1);
    for (const auto& [joint, part] : parts)
    {
        partOfJoint[size_t(joint)] = static_cast<int32_t>(d.parts.size());
        d.parts.push_back(part);
    }

    // Physical joints: one per part but the first, to the part of the
    // nearest ancestor joint.
    std::vector<int32_t> parentPart(d.parts.size(), -1);
    // The search starts at the parent and passes over joints without a part. If joint 1 has part
    // 0, joint 2 has none and joint 3 has part 1, then part 1 goes 3, 2, 1 and finds part 0.
    for (size_t p = 0; p < d.parts.size(); ++p)
        for (int32_t j = d.joints[size_t(d.parts[p].joint)].parent; j >= 0; j = d.joints[size_t(j)].parent)
            if (partOfJoint[size_t(j)] >= 0)
            {
                parentPart[p] = partOfJoint[size_t(j)];
                break;
            }
    // Part 0 sits on the lowest joint index, so nothing above it can have a part and it is
    // skipped. Requiring a parent for all the others makes the parts a single tree.
    for (size_t p = 1; p < d.parts.size(); ++p)
        if (parentPart[p] < 0)
            return in.fail(partPaths[size_t(d.parts[p].joint)],
                           "only the first part may have no part above it (\"" +
                               d.joints[size_t(d.parts[0].joint)].name + "\" is the first)");
    std::vector<bool> jointed(d.parts.size(), false);
    if (root.has("physicalJoints"))
    {
        const Value list = root["physicalJoints"];
        for (size_t i = 0; i < list.size() && in.ok(); ++i)
        {
            Object pj = list.at(i).object();
            BipedPhysicalJoint joint;
            const Value child = pj["child"];
            const int32_t childJoint = d.findJoint(child.string());
            if (in.ok() && (childJoint < 0 || partOfJoint[size_t(childJoint)] < 0))
                return in.fail(child.path(), "\"" + child.string() + "\" is not a joint with a part");
            if (!in.ok())
                return false;
            joint.childPart = partOfJoint[size_t(childJoint)];
            // The parent comes from the hierarchy and is not read, so a description cannot join a
            // part to anything but the nearest part above it.
            joint.parentPart = parentPart[size_t(joint.childPart)];
            if (in.ok() && joint.parentPart < 0)
                return in.fail(child.path(), "the first part has no part above it to be joined to");
            if (in.ok() && jointed[size_t(joint.childPart)])
                return in.fail(child.path(), "\"" + child.string() + "\" is joined twice");
            jointed[size_t(joint.childPart)] = true;
            // Without "kind" the joint is limited and so reads twist and swing. A free joint
            // leaves its limits at 0.
            const std::string kind = pj.has("kind") ? pj["kind"].string() : "limited";
            if (in.ok() && kind != "limited" && kind != "free")
                return in.fail(pj["kind"].path(), "\"limited\" or \"free\"");
            joint.limited = kind == "limited";
            if (joint.limited)
            {
                const Value twist = pj["twist"];
                if (in.ok() && twist.size() != 2)
                    return in.fail(twist.path(), "[low, high]");
                joint.twistLow = readLimit(twist.at(0));
                joint.twistHigh = readLimit(twist.at(1));
                // Equal limits are accepted; only a reversed pair is refused.
                if (in.ok() && joint.twistLow > joint.twistHigh)
                    return in.fail(twist.path(), "the low twist limit is not above the high one");
                const Value swing = pj["swing"];
                if (in.ok() && swing.size() != 2)
                    return in.fail(swing.path(), "[first swing, second swing]");
                joint.swing1 = readLimit(swing.at(0));
                joint.swing2 = readLimit(swing.at(1));
                if (in.ok() && (joint.swing1 < 0 || joint.swing2 < 0))
                    return in.fail(swing.path(), "swing limits are cone angles, not negative");
            }
            if (pj.has("stiffness"))
                joint.stiffness = pj["stiffness"].f32();
            if (pj.has("damping"))
                joint.damping = pj["damping"].f32();
            if (in.ok() && (joint.stiffness < 0 || joint.damping < 0))
                return in.fail(pj.path(), "stiffness and damping are not negative");
            pj.done();
            d.physicalJoints.push_back(joint);
        }
    }
    if (!in.ok())
        return false;
    // Also catches a description that has several parts but no "physicalJoints" at all, as jointed
    // is then false throughout.
    for (size_t p = 1; p < d.parts.size(); ++p)
        if (!jointed[p])
            return in.fail(partPaths[size_t(d.parts[p].joint)],
                           "the part on \"" + d.joints[size_t(d.parts[p].joint)].name + "\" has no physical joint");
    // Every part but the first now has exactly one joint, so after sorting, entry k has child part
    // k + 1.
    std::stable_sort(d.physicalJoints.begin(), d.physicalJoints.end(),
                     [](const BipedPhysicalJoint& a, const BipedPhysicalJoint& b) { return a.childPart < b.childPart; });

    if (root.has("limbs"))
    {
        const Value list = root["limbs"];
        for (size_t i = 0; i < list.size() && in.ok(); ++i)
        {
            Object l = list.at(i).object();
            BipedLimb limb;
            const Value type = l["type"];
            const std::string t = type.string();
            if (t == "arm")
                limb.type = BipedLimbType::Arm;
            else if (t == "head")
                limb.type = BipedLimbType::Head;
            else if (t == "leg")
                limb.type = BipedLimbType::Leg;
            else if (t == "spine")
                limb.type = BipedLimbType::Spine;
            else if (in.ok())
                return in.fail(type.path(), "\"arm\", \"head\", \"leg\" or \"spine\"");
            limb.root = d.findJoint(l["root"].string());
            limb.end = d.findJoint(l["end"].string());
            if (!in.ok())
                return false;
            // The -1 tests come first because isAncestor() would index with a missing end only
            // after they have passed.
            if (in.ok() && (limb.root < 0 || limb.end < 0 || !isAncestor(d, limb.root, limb.end)))
                return in.fail(l.path(), "a limb's end is a joint below its root");
            limb.side = l.has("side") ? l["side"].string() : "centre";
            if (in.ok() && limb.side != "left" && limb.side != "right" && limb.side != "centre")
                return in.fail(l["side"].path(), "\"left\", \"right\" or \"centre\"");
            if (l.has("default"))
                limb.defaultPose = readPose(l["default"], d);
            if (l.has("curled"))
                limb.curledPose = readPose(l["curled"], d);
            if (l.has("extended"))
                limb.extendedPose = readPose(l["extended"], d);
            l.done();
            d.limbs.push_back(std::move(limb));
        }
    }

    if (root.has("controller"))
    {
        Object c = root["controller"].object();
        d.hasController = true;
        // The capsule's lengths follow the character's scale. The push force and the slope angle
        // are not lengths and stay as given.
        d.controller.height = readPositive(c["height"], "the capsule height") * scale;
        d.controller.radius = readPositive(c["radius"], "the capsule radius") * scale;
        if (c.has("skinWidth"))
            d.controller.skinWidth = c["skinWidth"].f32() * scale;
        d.controller.stepHeight = c["stepHeight"].f32() * scale;
        if (c.has("maxPushForce"))
            d.controller.maxPushForce = c["maxPushForce"].f32();
        if (c.has("maxSlopeAngle"))
            d.controller.maxSlopeAngle = c["maxSlopeAngle"].f32();
        c.done();
        if (in.ok() && (d.controller.skinWidth < 0 || d.controller.stepHeight < 0 || d.controller.maxPushForce < 0 ||
                        d.controller.maxSlopeAngle < 0 || d.controller.maxSlopeAngle > 90))
            return in.fail(c.path(), "skin width, step height and push force are not negative; the slope is 0 to 90 degrees");
    }
    // Faults inside the limb loop and in the poses are only recorded, with no test straight after
    // them, so this final ok() is what turns them into a refusal.
    root.done();
    return in.ok();
}

} // namespace

double BipedPart::volume() const
{
    switch (shape)
    {
    case BipedShapeKind::Sphere:
        return 4.0 / 3.0 * kPi * radius * radius * radius;
    case BipedShapeKind::Box:
        return 8.0 * halfExtents.x * halfExtents.y * halfExtents.z;
    case BipedShapeKind::Capsule:
        // height covers the cylinder alone; the second term is the two half-sphere caps, together
        // one sphere. A capsule of height 0 therefore has the volume of a sphere.
        return kPi * radius * radius * height + 4.0 / 3.0 * kPi * radius * radius * radius;
    }
    return 0;
}

// A linear search with an exact, case-sensitive match. It works on the final joint list, so it
// finds nothing until read() has ordered the joints.
int32_t BipedDescription::findJoint(const std::string& jointName) const
{
    for (size_t j = 0; j < joints.size(); ++j)
        if (joints[j].name == jointName)
            return static_cast<int32_t>(j);
    return -1;
}

void BipedDescription::bindWorld(std::vector<Vec3>& outPositions, std::vector<Quat>& outRotations) const
{
    outPositions.assign(joints.size(), Vec3{});
    outRotations.assign(joints.size(), Quat{});
    // One pass is enough because a parent's transform is complete before any child needs it; with
    // joints in another order, children would build on the identity values assigned above.
    for (size_t j = 0; j < joints.size(); ++j)
    {
        const BipedJoint& joint = joints[j];
        if (joint.parent < 0)
        {
            // The top joint's own offset is kept, not treated as the origin, so it counts towards
            // the heights measured when scaling.
            outPositions[j] = joint.offset;
            outRotations[j] = joint.rotation;
            continue;
        }
        const size_t p = size_t(joint.parent);
        outPositions[j] = outPositions[p] + rotate(outRotations[p], joint.offset);
        // Normalised at every step so that rounding does not build up along a long chain.
        outRotations[j] = normalised(outRotations[p] * joint.rotation);
    }
}

bool readBipedDescription(const std::string& json, const std::string& fileName, BipedDescription& out,
                          std::string& outError)
{
    // read() appends to the lists and leaves absent keys at their defaults, so leftovers from an
    // earlier use of out would mix with the new character.
    out = {};
    JsonIn in;
    if (!in.parse(json) || !read(in, out))
    {
        outError = fileName + ": " + in.error();
        // read() fills out as it goes, so a late fault leaves it half built; clearing it keeps
        // callers from using a partial character.
        out = {};
        return false;
    }
    return true;
}

} // namespace KinetraTools
