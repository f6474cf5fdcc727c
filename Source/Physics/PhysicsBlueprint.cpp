/*
 * Turns parsed JSON into a tree of actors, shapes and joints, then builds physics actors and D6
 * joints from that tree. Reading and building both recurse from an actor through its joints to
 * their child actors. Mesh shapes need their meshes cooked between the two steps, because a shape
 * without a cooked mesh is left out of the build. Locators are kept in a separate set, keyed by
 * the address of the actor or shape they belong to, and hotspot data then refines those already
 * loaded. The blueprint owns the materials made while reading; its actors only point at them.
 */
#include "PhysicsBlueprint.h"

#include "JsonHelpers.h"

#include "PhysXUtils.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "TavJSON.h"

#include "platform/physics/Joints.h"
#include "platform/physics/Material.h"
#include "platform/physics/Mesh.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace pp = platform::physics;

// Read by Build for the root actor alone; actors hanging from joints keep their own density
// whatever this says.
bool PlacementBuildFlag = false;

namespace {

// Lengths in the JSON are centimetres and the physics works in metres, so 250 becomes 2.5.
constexpr float kCentimetres = 0.01f;
constexpr float kPi = 3.14159265358979f;

// The scale applies to values that were read, not to the fallback, which must already be in the
// scaled unit. ReadJoint relies on this when it passes an offset already in metres.
pp::Vec3 ReadVector(const TavJSONValue* object, const char* key, const pp::Vec3& fallback, float scale = 1.0f)
{
    float values[3];
    if (!JsonHelpers::GetVector3(object, key, values))
        return fallback;
    return {values[0] * scale, values[1] * scale, values[2] * scale};
}

// A quaternion key, normalised; missing or of zero length: the identity.
pp::Quat ReadRotation(const TavJSONValue* object, const char* key)
{
    float values[4];
    if (!JsonHelpers::GetQuaternion(object, key, values))
        return {};
    const pp::Quat q(values[0], values[1], values[2], values[3]);
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Written as a negated comparison so that a NaN length is refused too; the finite test then
    // catches an overflowing one.
    if (!(length > 0.0f) || !std::isfinite(length))
        return {};
    return q.normalized();
}

// Null when there is no physics data, no name or no entry under that name. Callers take null to
// mean that the defaults stand.
const TavJSONValue* PropertiesFor(const TavJSONValue* physicsData, const char* name)
{
    const TavJSONValue* entry = nullptr;
    if (!physicsData || !name || !JsonHelpers::GetObject(physicsData, name, &entry))
        return nullptr;
    return entry;
}

// Looks up the actor's entry by name and reads it over the defaults. A material made here goes
// into blueprint.materials, which releases it; the returned properties only borrow it. Without an
// entry, or without any friction or restitution key, material stays unset and BuildActor falls
// back to the context's default.
PhysicsProperties ActorProperties(const TavJSONValue* physicsData, const char* name, pp::Physics* physics,
                                  PhysicsBlueprint& blueprint)
{
    PhysicsProperties properties;
    const TavJSONValue* entry = PropertiesFor(physicsData, name);
    if (!entry)
        return properties;
    JsonHelpers::GetFloat(entry, "Density", &properties.density);
    JsonHelpers::GetFloat(entry, "AngularDamping", &properties.angularDamping);
    JsonHelpers::GetFloat(entry, "LinearDamping", &properties.linearDamping);
    float staticFriction = 1.0f;
    float dynamicFriction = 1.0f;
    float restitution = 0.0f;
    // The single | is needed: || would stop at the first key found and leave the others unread. An
    // entry with StaticFriction 0.4 and Restitution 0.2 gives a material of 0.4, 1.0 and 0.2.
    const bool ownMaterial = JsonHelpers::GetFloat(entry, "StaticFriction", &staticFriction) |
                             JsonHelpers::GetFloat(entry, "DynamicFriction", &dynamicFriction) |
                             JsonHelpers::GetFloat(entry, "Restitution", &restitution);
    if (ownMaterial && physics) {
        if (pp::Material* material = physics->createMaterial(staticFriction, dynamicFriction, restitution)) {
            material->setFrictionCombineMode(pp::CombineMode::Multiply);
            // A bouncy actor keeps its bounce against a dull surface, since the larger of the two
            // restitutions counts. With zero restitution the material's default mode is left
            // alone.
            if (restitution != 0.0f)
                material->setRestitutionCombineMode(pp::CombineMode::Max);
            blueprint.materials.push_back(material);
            properties.material = material;
        } else {
            std::fprintf(stderr, "physics blueprint: actor \"%s\" has friction or restitution the physics refuses\n",
                         name);
        }
    }
    JsonHelpers::GetVector3(entry, "InertiaTensorFactor", properties.inertiaFactor);
    // The key says disabled and the property says enabled, so the value is inverted, and only when
    // the key is present; otherwise the default stands.
    bool somatraDisabled = false;
    if (JsonHelpers::GetBool(entry, "SomatraDisabled", &somatraDisabled))
        properties.somatraEnabled = !somatraDisabled;
    JsonHelpers::GetBool(entry, "Touchable", &properties.touchable);
    JsonHelpers::GetBool(entry, "WalkableOn", &properties.walkableOn);
    return properties;
}

// All the joint's fields below are overwritten even when the name has no entry; they then take the
// defaults of PhysicsProperties, not those the joint had before.
void JointProperties(const TavJSONValue* physicsData, const char* name, PhysicsJointBlueprint& joint)
{
    PhysicsProperties properties;
    if (const TavJSONValue* entry = PropertiesFor(physicsData, name)) {
        JsonHelpers::GetVector3(entry, "FreedomTranslationMin", properties.translationMin);
        JsonHelpers::GetVector3(entry, "FreedomTranslationMax", properties.translationMax);
        for (auto [key, out] : {std::pair{"Swing", properties.swingDrive}, std::pair{"Twist", properties.twistDrive}}) {
            const TavJSONValue* pair = nullptr;
            // A drive must be an array of exactly two numbers. They are read into a temporary
            // first, so a pair that fails to convert leaves the default drive whole instead of
            // half replaced.
            if (JsonHelpers::GetArray(entry, key, &pair) && pair->count == 2) {
                float values[2];
                if (TavJSON::ValueGetFloatArray(pair, values, 2)) {
                    out[0] = values[0];
                    out[1] = values[1];
                }
            }
        }
        JsonHelpers::GetBool(entry, "Collision", &properties.collision);
        JsonHelpers::GetFloat(entry, "SoftLimitStrength", &properties.softLimitStrength);
    }
    joint.translationMin = {properties.translationMin[0], properties.translationMin[1], properties.translationMin[2]};
    joint.translationMax = {properties.translationMax[0], properties.translationMax[1], properties.translationMax[2]};
    joint.twistDrive[0] = properties.twistDrive[0];
    joint.twistDrive[1] = properties.twistDrive[1];
    joint.swingDrive[0] = properties.swingDrive[0];
    joint.swingDrive[1] = properties.swingDrive[1];
    joint.collision = properties.collision;
    joint.softLimitStrength = properties.softLimitStrength;
}

// Walks the JSON by mutual recursion: ReadActor reads its joints through ReadJoint, which reads
// the joint's child through ReadActor. The depth counts the children currently open on the stack.
struct Reader {
    const TavJSONValue* physicsData;
    pp::Physics* physics;
    PhysicsBlueprint& blueprint;
    int32_t depth = 0;

    // Deep enough for any object; keeps a hostile file from exhausting the
    // stack through nested children.
    static constexpr int32_t kMaxDepth = 64;

    // Does not apply the actor's own physics properties. The caller must do that, as Read does for
    // the root and ReadJoint for a child.
    void ReadActor(const TavJSONValue* object, PhysicsActorBlueprint& actor)
    {
        JsonHelpers::GetString(object, "Name", &actor.name);
        const TavJSONValue* transform = nullptr;
        if (JsonHelpers::GetObject(object, "Transform", &transform)) {
            actor.position = ReadVector(transform, "Position", {}, kCentimetres);
            actor.rotation = ReadRotation(transform, "Rotation");
        }
        float centre[3];
        // centreOfMass stays null when the key is missing, and BuildActor passes that null on when
        // it updates the mass.
        if (JsonHelpers::GetVector3(object, "CentreOfMassPosition", centre))
            actor.centreOfMass = std::make_unique<pp::Vec3>(centre[0] * kCentimetres, centre[1] * kCentimetres,
                                                            centre[2] * kCentimetres);
        const TavJSONValue* shapes = nullptr;
        if (JsonHelpers::GetArray(object, "Shapes", &shapes)) {
            for (size_t i = 0; i < shapes->count; ++i) {
                PhysicsShapeBlueprint& shape = actor.CreateChildShape();
                shape.Load(shapes->values[i]);
                // The audio entry is looked up by the shape's name, so this has to follow Load,
                // which sets the name.
                if (const TavJSONValue* entry = PropertiesFor(physicsData, shape.GetName()))
                    AudioEventList::Load(entry, &shape.audio);
            }
        }
        const TavJSONValue* joints = nullptr;
        if (JsonHelpers::GetArray(object, "Joints", &joints)) {
            for (size_t i = 0; i < joints->count; ++i)
                ReadJoint(joints->values[i], actor.CreateChildJoint());
        }
    }

    void ReadJoint(const TavJSONValue* object, PhysicsJointBlueprint& joint)
    {
        JsonHelpers::GetString(object, "Name", &joint.name);
        // The joint's current values serve as fallbacks, so a missing key keeps its default.
        // Offsets are scaled to metres, while the rotation limits stay in degrees until the joint
        // is built.
        joint.parentOffset = ReadVector(object, "ParentOffset", joint.parentOffset, kCentimetres);
        joint.childOffset = ReadVector(object, "ChildOffset", joint.childOffset, kCentimetres);
        joint.rotationMin = ReadVector(object, "FreedomRotationMin", joint.rotationMin);
        joint.rotationMax = ReadVector(object, "FreedomRotationMax", joint.rotationMax);
        // Called even when the key is missing, because it also derives joint.frame, which has to
        // agree with twistAxis.
        joint.SetTwistAxis(ReadVector(object, "TwistAxis", joint.twistAxis));
        const TavJSONValue* child = nullptr;
        JsonHelpers::GetObject(object, "Child", &child);
        TavStringT childName;
        JsonHelpers::GetString(child, "Name", &childName);
        // The child's name is read here ahead of ReadActor because it selects the properties. The
        // child actor exists from the joint's constructor on, so a joint without a Child object
        // still has one to receive them.
        joint.child->ApplyProperties(ActorProperties(physicsData, childName.CStr(), physics, blueprint));
        JointProperties(physicsData, joint.name.CStr(), joint);
        if (child) {
            // A child nested deeper than the limit keeps its properties but gets no shapes or
            // joints. The decrement stands outside the inner test because the increment happens
            // whether or not the test passes.
            if (++depth <= kMaxDepth)
                ReadActor(child, *joint.child);
            --depth;
        }
    }
};

void CollectActors(PhysicsActorBlueprint* actor, std::vector<PhysicsActorBlueprint*>& out)
{
    if (!actor)
        return;
    out.push_back(actor);
    for (const auto& joint : actor->joints)
        CollectActors(joint->child.get(), out);
}

// Every actor, depth first (each actor, then its joints' children in order).
std::vector<PhysicsActorBlueprint*> AllActors(const PhysicsBlueprint& blueprint)
{
    std::vector<PhysicsActorBlueprint*> actors;
    CollectActors(blueprint.GetTopActor(), actors);
    return actors;
}

bool HasWord(const char* text, const char* word)
{
    return std::strstr(text, word) != nullptr;
}

// Takes degrees. 0 to 0 is locked, -30 to 45 is limited, and -180 to 10 is free, since one side
// reaching the half turn is enough. The exact comparison with zero works on slight values because
// RangeAbout has already cut them to whole degrees.
pp::D6Motion MotionFor(float lo, float hi)
{
    if (lo == 0.0f && hi == 0.0f)
        return pp::D6Motion::Locked;
    if (lo <= -180.0f || hi >= 180.0f)
        return pp::D6Motion::Free;
    return pp::D6Motion::Limited;
}

struct AngularRange {
    float lo = 0.0f;
    float hi = 0.0f;
};

// Projects the limit vectors onto an axis. An axis pointing the negative way swaps the ends, hence
// the min and max: with axis (0, -1, 0), a minimum y of -30 and a maximum y of 45 give 30 and -45,
// so the range is -45 to 30. Fractions are dropped towards zero, so a limit of 0.7 degrees becomes
// 0.
AngularRange RangeAbout(const pp::Vec3& axis, const pp::Vec3& minimum, const pp::Vec3& maximum)
{
    const float a = minimum.dot(axis);
    const float b = maximum.dot(axis);
    AngularRange range{std::trunc(std::min(a, b)), std::trunc(std::max(a, b))};
    range.hi = std::min(range.hi, 180.0f);
    range.lo = std::max(range.lo, -180.0f);
    return range;
}

// Serves a single Build call: it holds references to that call's arguments and must not outlive
// them.
struct Builder {
    PhysicsBuildTarget& target;
    const PhysicsLocatorSet* locators;
    const PhysicsBuildContext& context;
    const pp::Transform& transform;

    // Builds one actor, then everything that hangs from it. A density above zero makes it dynamic;
    // zero or less, such as -1, makes it static. If the actor cannot be created the result is null
    // and its joints, with the actors below them, are not built.
    pp::RigidActor* BuildActor(const PhysicsActorBlueprint& blueprint, float density)
    {
        // The blueprint's position is turned by the build transform before being added to it.
        // Child actors go through the same step with the same transform, so their positions are
        // relative to the whole object and not to their parent actor.
        const pp::Quat qb = transform.q.normalized();
        const pp::Transform pose(transform.p + qb.rotate(blueprint.position), qb * blueprint.rotation);
        const bool dynamic = density > 0.0f;
        pp::RigidActor* actor = nullptr;
        if (context.physics)
            actor = dynamic ? static_cast<pp::RigidActor*>(context.physics->createRigidDynamic(pose))
                            : static_cast<pp::RigidActor*>(context.physics->createRigidStatic(pose));
        if (!actor) {
            std::fprintf(stderr, "physics blueprint: actor \"%s\" could not be created\n", blueprint.name.CStr());
            return nullptr;
        }
        pp::Material* material = blueprint.material ? blueprint.material : context.defaultMaterial;
        // Has one slot for each blueprint shape, null where the shape was left out or no material
        // was available, so that the target can match both lists by index.
        std::vector<pp::Shape*> shapes(blueprint.shapes.size(), nullptr);
        for (size_t i = 0; i < blueprint.shapes.size(); ++i) {
            if (material)
                shapes[i] = blueprint.shapes[i]->CreateShape(*actor, *material);
        }
        // The target hears of an actor before its joints are built, so a parent is announced ahead
        // of its children and of the joints between them.
        target.CreateActor(blueprint, blueprint.name.CStr(), *actor, shapes, blueprint.touchable, locators);
        for (const auto& joint : blueprint.joints)
            BuildJoint(*joint, actor, nullptr);
        // Runs after the shapes are attached, because mass and inertia are worked out from the
        // density and the actor's shapes. Static actors have neither mass nor damping.
        if (dynamic && actor->kind() == pp::ActorKind::Dynamic) {
            auto* body = static_cast<pp::RigidDynamic*>(actor);
            body->setAngularDamping(blueprint.angularDamping);
            body->setLinearDamping(blueprint.linearDamping);
            const float densities[1] = {density};
            body->updateMassAndInertia(densities, blueprint.centreOfMass.get());
            // Scales the inertia that the update has just set, so it has to come second. An
            // inertia of (2, 4, 6) with factors (1, 0.5, 1) becomes (2, 2, 6).
            const pp::Vec3 inertia = body->massSpaceInertia();
            body->setMassSpaceInertia(inertia.multiply(
                {blueprint.inertiaFactor[0], blueprint.inertiaFactor[1], blueprint.inertiaFactor[2]}));
        }
        // Joints were built above, so child actors enter the scene before their parent does.
        if (context.scene)
            context.scene->addActor(*actor);
        return actor;
    }

    // Builds the child actor first, then the joint that ties it to the parent. It is called either
    // with a parent and no transform, from BuildActor, or with no parent and the build transform,
    // for a root joint. The child is returned even if the joint could not be made.
    pp::RigidActor* BuildJoint(const PhysicsJointBlueprint& joint, pp::RigidActor* parent,
                               const pp::Transform* parentTransform)
    {
        pp::RigidActor* child = BuildActor(*joint.child, joint.child->density);
        pp::Quat qt = joint.frame;
        const float frameLength = std::sqrt(qt.x * qt.x + qt.y * qt.y + qt.z * qt.z + qt.w * qt.w);
        // A zero quaternion is kept as it is, because normalising it would divide by zero.
        if (frameLength != 0.0f)
            qt = qt.normalized();
        pp::Transform frame0(joint.parentOffset, qt);
        // Without a parent actor the joint is anchored to the world, so its first frame must be in
        // world space and is carried there by the build transform. With a parent, the offset is
        // already in that actor's space.
        if (parentTransform) {
            const pp::Quat qp = parentTransform->q.normalized();
            frame0 = pp::Transform(parentTransform->p + qp.rotate(joint.parentOffset), qp * qt);
        }
        // Both frames use the same rotation, so the joint's angles are zero when the two actors
        // are oriented alike.
        const pp::Transform frame1(joint.childOffset, qt);
        pp::D6Joint* d6 = context.physics ? context.physics->createD6Joint(parent, frame0, child, frame1) : nullptr;
        if (!d6)
            return child;
        d6->setCollisionEnabled(joint.collision);
        const float minimum[3] = {joint.translationMin.x, joint.translationMin.y, joint.translationMin.z};
        const float maximum[3] = {joint.translationMax.x, joint.translationMax.y, joint.translationMax.z};
        // The translation bounds only decide whether an axis may move: one non-zero bound frees
        // it, and two zeros lock it. The cast needs the first three D6Axis values to be the x, y
        // and z translations, in that order.
        for (int axis = 0; axis < 3; ++axis) {
            const bool free = minimum[axis] != 0.0f || maximum[axis] != 0.0f;
            d6->setMotion(static_cast<pp::D6Axis>(axis), free ? pp::D6Motion::Free : pp::D6Motion::Locked);
        }
        auto unitOrSelf = [](const pp::Vec3& v) { return v.length() > 0.0f ? v.normalized() : v; };
        // These are the joint frame's own axes seen in the actor's space: X is the twist axis, Y
        // and Z the swing axes. The rotation limits are given along the actor's axes, so they are
        // projected onto these. A twist axis of (0, 1, 0) makes axisA (0, -1, 0), which is why
        // RangeAbout has to cope with swapped ends.
        const pp::Vec3 axisA = unitOrSelf(qt.rotate({1.0f, 0.0f, 0.0f}));
        const pp::Vec3 axisB = unitOrSelf(qt.rotate({0.0f, 1.0f, 0.0f}));
        const pp::Vec3 axisC = unitOrSelf(qt.rotate({0.0f, 0.0f, 1.0f}));
        const AngularRange twist = RangeAbout(axisA, joint.rotationMin, joint.rotationMax);
        const AngularRange swing1 = RangeAbout(axisB, joint.rotationMin, joint.rotationMax);
        const AngularRange swing2 = RangeAbout(axisC, joint.rotationMin, joint.rotationMax);

        const pp::D6Motion twistMotion = MotionFor(twist.lo, twist.hi);
        d6->setMotion(pp::D6Axis::Twist, twistMotion);
        if (twistMotion == pp::D6Motion::Limited) {
            pp::D6TwistLimit limit;
            limit.lower = twist.lo * kPi / 180.0f;
            limit.upper = twist.hi * kPi / 180.0f;
            limit.restitution = 0.0f;
            limit.spring = 0.0f;
            limit.damping = 0.0f;
            const float span = limit.upper - limit.lower;
            // Keeps the contact distance within half the span, so that the zones at the two ends
            // do not overlap. A span of 60 degrees is 1.047 radians, whose half passes 0.5, so 0.5
            // is used; 30 degrees is 0.524, which gives 0.4 * 0.524 = 0.209.
            limit.contactDistance = span / 2.0f >= 0.5f ? 0.5f : 0.4f * span;
            d6->setTwistLimit(limit);
        }
        // A free twist is driven as well as a limited one; a locked twist has no movement to
        // drive.
        if (twistMotion != pp::D6Motion::Locked)
            d6->setDrive(pp::D6Drive::Twist, {joint.twistDrive[0], joint.twistDrive[1], FLT_MAX, true});

        const pp::D6Motion swing2Motion = MotionFor(swing2.lo, swing2.hi);
        d6->setMotion(pp::D6Axis::Swing2, swing2Motion);
        const pp::D6Motion swing1Motion = MotionFor(swing1.lo, swing1.hi);
        d6->setMotion(pp::D6Axis::Swing1, swing1Motion);
        // The two swings share one cone limit, so it is set as soon as either is limited. The
        // swing drive is set only here, and needs both of its values to be non-zero.
        if (swing1Motion == pp::D6Motion::Limited || swing2Motion == pp::D6Motion::Limited) {
            if (joint.swingDrive[0] != 0.0f && joint.swingDrive[1] != 0.0f)
                d6->setDrive(pp::D6Drive::Swing, {joint.swingDrive[0], joint.swingDrive[1], FLT_MAX, true});
            // A cone is symmetric, so the larger side of the range counts: -20 to 45 becomes 45
            // degrees, or 0.785 radians. A range of zero, as a locked swing has, becomes a
            // hundredth of a degree because the cone angle must be above zero.
            auto coneAngle = [](const AngularRange& range) {
                const float degrees = std::max(std::fabs(range.lo), std::fabs(range.hi));
                return degrees <= 0.01f ? kPi / 18000.0f : degrees * kPi / 180.0f;
            };
            pp::D6SwingLimit limit;
            // Swing1 turns about the frame's Y axis and swing2 about its Z axis, so their ranges
            // belong to yAngle and zAngle in that order.
            limit.yAngle = coneAngle(swing1);
            limit.zAngle = coneAngle(swing2);
            limit.restitution = 0.0f;
            limit.damping = 0.0f;
            limit.contactDistance = 0.5f;
            // A spring of zero makes the limit hard. A negative strength is treated the same way.
            limit.spring = joint.softLimitStrength >= 0.0f ? joint.softLimitStrength : 0.0f;
            d6->setSwingLimit(limit);
        }
        // The drives pull towards the pose where both frames coincide, at rest.
        d6->setDrivePosition(pp::Transform());
        d6->setDriveVelocity({}, {});
        // Reached only for a joint that was created, and after it is fully set up, so the target
        // sees its final limits and drives.
        target.CreateJoint(joint, *d6);
        return child;
    }
};

} // namespace

// ---- Shapes.

PhysicsShapeBlueprint::~PhysicsShapeBlueprint()
{
    // The cooked meshes stored by PrepareMeshes belong to the shape, which gives up its reference
    // here.
    if (triangleMesh)
        triangleMesh->release();
    if (convexMesh)
        convexMesh->release();
}

void PhysicsShapeBlueprint::Load(const TavJSONValue* object)
{
    TavStringT text;
    JsonHelpers::GetString(object, "Name", &text);
    // Clearing the buffer first ends a shorter name with zeros and wipes a previous one. A name
    // longer than kNameBytes is cut.
    name.fill('\0');
    std::memcpy(name.data(), text.CStr(), std::min<size_t>(text.GetLength(), kNameBytes));
    TavStringT typeName;
    JsonHelpers::GetString(object, "Type", &typeName);
    const char* kind = typeName.CStr();
    // A missing or unknown type falls through to a box.
    type = std::strcmp(kind, "sphere") == 0       ? kSphere
           : std::strcmp(kind, "capsule") == 0    ? kCapsule
           : std::strcmp(kind, "trimesh") == 0    ? kTriangleMesh
           : std::strcmp(kind, "convexmesh") == 0 ? kConvexMesh
                                                  : kBox;
    position = ReadVector(object, "Position", {}, kCentimetres);
    const pp::Vec3 size = ReadVector(object, "Size", {}, kCentimetres);
    dimensions[0] = dimensions[1] = dimensions[2] = 0.0f;
    switch (type) {
    case kSphere:
        dimensions[0] = size.x / 2.0f;
        break;
    case kCapsule: {
        // Size (40, 180, 30) in the file is (0.4, 1.8, 0.3) in metres: the wider of x and z gives
        // radius 0.2, and the cylinder between the caps has half height (1.8 - 0.4) / 2 = 0.7. A
        // height of 0.3 with that radius would give -0.05, so a sliver of 0.001 is used instead.
        const float radius = std::max(size.x, size.z) / 2.0f;
        float halfHeight = (size.y - 2.0f * radius) / 2.0f;
        if (halfHeight < 0.0f)
            halfHeight = 0.001f;
        dimensions[0] = radius;
        dimensions[1] = halfHeight;
        break;
    }
    case kBox:
        dimensions[0] = size.x / 2.0f;
        dimensions[1] = size.y / 2.0f;
        dimensions[2] = size.z / 2.0f;
        break;
    // Mesh shapes keep zero dimensions; their extent comes from the cooked mesh.
    default:
        break;
    }
    rotation = ReadRotation(object, "Rotation");
    if (type == kCapsule) {
        // The physics layer's capsule lies along its own X axis; turn it onto
        // the shape's Y axis.
        const float half = std::sqrt(0.5f);
        // The factor is a quarter turn about Z, which takes X to Y. It stands on the right so that
        // it acts first, in the capsule's own space, before the rotation from the file.
        rotation = rotation * pp::Quat(0.0f, 0.0f, half, half);
    }
    if (IsMesh()) {
        // The shape's own name is the mesh name unless a "mesh" key replaces it.
        meshName.AssignCString(GetName());
        JsonHelpers::GetString(object, "mesh", &meshName);
    }
    JsonHelpers::GetString(object, "Custom", &custom);
}

// Null means that the shape is left out, and the caller carries on with the others. A mesh shape
// needs PrepareMeshes to have cooked its mesh beforehand.
pp::Shape* PhysicsShapeBlueprint::CreateShape(pp::RigidActor& actor, pp::Material& material) const
{
    pp::Geometry geometry;
    switch (type) {
    case kSphere:
        geometry = pp::SphereGeometry{dimensions[0]};
        break;
    case kCapsule:
        geometry = pp::CapsuleGeometry{dimensions[0], dimensions[1]};
        break;
    case kConvexMesh:
        if (!convexMesh)
            return nullptr;
        geometry = pp::ConvexMeshGeometry{convexMesh, {}};
        break;
    case kTriangleMesh:
        if (!triangleMesh)
            return nullptr;
        geometry = pp::TriangleMeshGeometry{triangleMesh, {}};
        break;
    default:
        geometry = pp::BoxGeometry{{dimensions[0], dimensions[1], dimensions[2]}};
        break;
    }
    if (!pp::isValid(geometry)) {
        std::fprintf(stderr, "physics blueprint: shape \"%s\" has a size the physics refuses; left out\n", GetName());
        return nullptr;
    }
    pp::Shape* shape = actor.createShape(geometry, material, pp::Transform(position, rotation));
    if (!shape)
        std::fprintf(stderr, "physics blueprint: shape \"%s\" was refused by the physics; left out\n", GetName());
    return shape;
}

// ---- Joints and actors.

PhysicsJointBlueprint::PhysicsJointBlueprint() : child(std::make_unique<PhysicsActorBlueprint>()) {}

// Joints own their child actor and actors own their joints, so destroying the root frees the whole
// tree.
PhysicsJointBlueprint::~PhysicsJointBlueprint() = default;

// Stores the axis as given and derives the frame, the shortest rotation that takes the normalised
// axis to +X. For (0, 1, 0) the unscaled quaternion is (0, 0, -1, 1), a quarter turn that takes Y
// to X and X to -Y.
void PhysicsJointBlueprint::SetTwistAxis(const pp::Vec3& axis)
{
    twistAxis = axis;
    const float length = axis.length();
    const pp::Vec3 n = length > 0.0f && std::isfinite(length) ? axis * (1.0f / length) : pp::Vec3{};
    pp::Quat q(0.0f, n.z, -n.y, n.length() + n.x);
    const float qLength = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The quaternion vanishes for a zero or non-finite axis and also for (-1, 0, 0), where the
    // turn is a half turn with no single shortest way. The identity is used for all of these, and
    // for -X it still leaves the twist on the same line.
    if (!(qLength > 0.0f)) {
        frame = pp::Quat();
        return;
    }
    frame = pp::Quat(q.x / qLength, q.y / qLength, q.z / qLength, q.w / qLength);
}

PhysicsActorBlueprint::~PhysicsActorBlueprint() = default;

PhysicsShapeBlueprint& PhysicsActorBlueprint::CreateChildShape()
{
    // The vector holds pointers, so the returned reference, and the shape's address used as a
    // locator owner, stay valid when more shapes are added.
    shapes.push_back(std::make_unique<PhysicsShapeBlueprint>());
    return *shapes.back();
}

PhysicsJointBlueprint& PhysicsActorBlueprint::CreateChildJoint()
{
    joints.push_back(std::make_unique<PhysicsJointBlueprint>());
    return *joints.back();
}

void PhysicsActorBlueprint::ApplyProperties(const PhysicsProperties& properties)
{
    // Only the pointer is copied; the blueprint's materials list still owns the material.
    material = properties.material;
    density = properties.density;
    angularDamping = properties.angularDamping;
    linearDamping = properties.linearDamping;
    for (int i = 0; i < 3; ++i)
        inertiaFactor[i] = properties.inertiaFactor[i];
    somatraEnabled = properties.somatraEnabled;
    touchable = properties.touchable;
    walkableOn = properties.walkableOn;
}

// ---- Locators.

void PhysicsLocatorSet::Add(const void* owner, std::unique_ptr<PhysicsLocator> locator)
{
    // The owner is just an address to compare with and is never dereferenced here. It has to come
    // from the same blueprint that is later searched or built.
    m_entries.push_back({owner, std::move(locator)});
}

void PhysicsLocatorSet::GetFor(const void* owner, std::vector<const PhysicsLocator*>& out) const
{
    // Appends the matches in the order they were added, without clearing what is already in the
    // vector.
    for (const Entry& entry : m_entries) {
        if (entry.owner == owner)
            out.push_back(entry.locator.get());
    }
}

// When names repeat, the first match in the order of the actor tree wins, not the first one added.
// Locators whose owner is not part of this blueprint are not found.
PhysicsLocator* PhysicsLocatorSet::Find(const PhysicsBlueprint& blueprint, const char* name)
{
    if (!name)
        return nullptr;
    auto inOwner = [&](const void* owner) -> PhysicsLocator* {
        for (Entry& entry : m_entries) {
            if (entry.owner == owner && std::strcmp(entry.locator->name.CStr(), name) == 0)
                return entry.locator.get();
        }
        return nullptr;
    };
    // The depth-first order: an actor's own, then its shapes', then its
    // children (AllActors visits an actor before its children).
    for (PhysicsActorBlueprint* actor : AllActors(blueprint)) {
        if (PhysicsLocator* found = inOwner(actor))
            return found;
        for (const auto& shape : actor->shapes) {
            if (PhysicsLocator* found = inOwner(shape.get()))
                return found;
        }
    }
    return nullptr;
}

// ---- The blueprint.

PhysicsBuildContext PhysicsBuildContext::FromEngine()
{
    // Any of the three may be null in a context: without physics no actor is created, without a
    // scene actors are built but not added, and without a material an actor lacking its own gets
    // no shapes.
    PhysicsBuildContext context;
    context.physics = PhysXUtils::GetPhysics();
    context.scene = PhysXUtils::GetScene();
    context.defaultMaterial = PhysXUtils::GetDefaultMaterial();
    return context;
}

PhysicsBlueprint::~PhysicsBlueprint()
{
    // Members would otherwise be destroyed after this body, that is after the materials they point
    // at had been released. The explicit resets put the actors first.
    rootActor.reset();
    rootJoint.reset();
    for (pp::Material* material : materials)
        material->release();
}

// The result is never null. A root with a Joints array is read as an actor; anything else is read
// as a joint, and a null or non-object root gives a joint with default values.
std::unique_ptr<PhysicsBlueprint> PhysicsBlueprint::Read(const TavJSONValue* root, const TavJSONValue* physicsData,
                                                         pp::Physics* physics)
{
    auto blueprint = std::make_unique<PhysicsBlueprint>();
    Reader reader{physicsData, physics, *blueprint};
    const TavJSONValue* joints = nullptr;
    if (root && JsonHelpers::GetArray(root, "Joints", &joints)) {
        blueprint->rootActor = std::make_unique<PhysicsActorBlueprint>();
        TavStringT name;
        JsonHelpers::GetString(root, "Name", &name);
        // Done here because ReadActor leaves an actor's own properties to its caller.
        blueprint->rootActor->ApplyProperties(ActorProperties(physicsData, name.CStr(), physics, *blueprint));
        reader.ReadActor(root, *blueprint->rootActor);
    } else {
        blueprint->rootJoint = std::make_unique<PhysicsJointBlueprint>();
        reader.ReadJoint(root && root->type == kTavJSONObject ? root : nullptr, *blueprint->rootJoint);
    }
    return blueprint;
}

// Gives one starting point for walking the tree in both forms: the root actor, or the child of the
// root joint.
PhysicsActorBlueprint* PhysicsBlueprint::GetTopActor() const
{
    if (rootActor)
        return rootActor.get();
    return rootJoint ? rootJoint->child.get() : nullptr;
}

PhysicsActorBlueprint* PhysicsBlueprint::FindActor(const char* name) const
{
    if (!name)
        return nullptr;
    // Where actors share a name, the first in depth-first order is returned.
    for (PhysicsActorBlueprint* actor : AllActors(*this)) {
        if (std::strcmp(actor->name.CStr(), name) == 0)
            return actor;
    }
    return nullptr;
}

PhysicsShapeBlueprint* PhysicsBlueprint::FindShape(const char* name) const
{
    if (!name)
        return nullptr;
    // "Door" matches a shape called "Door" or "COL_Door". Both spellings are tested on each shape
    // in turn, so whichever comes first in the tree wins, even if an exact match follows.
    const std::string prefixed = std::string("COL_") + name;
    for (PhysicsActorBlueprint* actor : AllActors(*this)) {
        for (const auto& shape : actor->shapes) {
            if (std::strcmp(shape->GetName(), name) == 0 || std::strcmp(shape->GetName(), prefixed.c_str()) == 0)
                return shape.get();
        }
    }
    return nullptr;
}

// Works only for a blueprint with a root actor, and after Read, since each locator is tied to an
// actor or shape found by name.
void PhysicsBlueprint::LoadLocators(const TavJSONValue* root, PhysicsLocatorSet& out) const
{
    if (!rootActor)
        return;
    const TavJSONValue* locators = nullptr;
    if (!JsonHelpers::GetArray(root, "Locators", &locators))
        return;
    for (size_t i = 0; i < locators->count; ++i) {
        const TavJSONValue* element = locators->values[i];
        auto locator = std::make_unique<PhysicsLocator>();
        TavStringT type;
        JsonHelpers::GetString(element, "Type", &type);
        uint32_t flags = 0;
        // Words are searched for inside the type, so one string can set several flags:
        // "touch_attach" sets both touch and attach.
        if (HasWord(type.CStr(), "touch"))
            flags |= PhysicsLocatorFlag::kTouch;
        if (HasWord(type.CStr(), "attach"))
            flags |= PhysicsLocatorFlag::kAttach;
        if (HasWord(type.CStr(), "waypoint"))
            flags |= PhysicsLocatorFlag::kWaypoint;
        // A hotspot starts out good for both grabbing and throwing; ApplyHotspotsData can later
        // narrow it to one.
        if (HasWord(type.CStr(), "hotspot"))
            flags |= PhysicsLocatorFlag::kGrabHotspot | PhysicsLocatorFlag::kThrowHotspot;
        if (HasWord(type.CStr(), "navpoint"))
            flags |= PhysicsLocatorFlag::kNavPoint;
        // A type with none of the known words counts as a touch locator.
        locator->flags = flags ? flags : PhysicsLocatorFlag::kTouch;
        const pp::Vec3 position = ReadVector(element, "Position", {}, kCentimetres);
        locator->position[0] = position.x;
        locator->position[1] = position.y;
        locator->position[2] = position.z;
        TavStringT associate;
        JsonHelpers::GetString(element, "Associate", &associate);
        JsonHelpers::GetString(element, "Name", &locator->name);
        JsonHelpers::GetString(element, "Identity", &locator->identity);
        float radius = 0.0f;
        if (JsonHelpers::GetFloat(element, "Radius", &radius))
            locator->radius = radius * kCentimetres;
        // An actor takes precedence over a shape of the same name. A locator that matches neither
        // is dropped.
        if (const PhysicsActorBlueprint* actor = FindActor(associate.CStr()))
            out.Add(actor, std::move(locator));
        else if (const PhysicsShapeBlueprint* shape = FindShape(associate.CStr()))
            out.Add(shape, std::move(locator));
    }
}

// Changes locators already in the set, so LoadLocators has to run first. Entries without a name or
// without a matching locator are skipped.
void PhysicsBlueprint::ApplyHotspotsData(const TavJSONValue* spec, PhysicsLocatorSet& set) const
{
    if (!rootActor)
        return;
    const TavJSONValue* data = nullptr;
    const TavJSONValue* hotspots = nullptr;
    if (!JsonHelpers::GetObject(spec, "HOTSPOTS_DATA", &data) ||
        !JsonHelpers::GetArray(data, "hotspots", &hotspots))
        return;
    for (size_t i = 0; i < hotspots->count; ++i) {
        const TavJSONValue* element = hotspots->values[i];
        TavStringT name;
        if (!JsonHelpers::GetString(element, "name", &name))
            continue;
        PhysicsLocator* locator = set.Find(*this, name.CStr());
        if (!locator)
            continue;
        TavStringT type;
        JsonHelpers::GetString(element, "type", &type);
        // "grab" removes the throw flag and "throw" the grab flag; any other type leaves both as
        // they were.
        if (std::strcmp(type.CStr(), "grab") == 0)
            locator->flags &= ~PhysicsLocatorFlag::kThrowHotspot;
        else if (std::strcmp(type.CStr(), "throw") == 0)
            locator->flags &= ~PhysicsLocatorFlag::kGrabHotspot;
        JsonHelpers::GetInt(element, "Priority", &locator->priority);
        const TavJSONValue* exclude = nullptr;
        if (JsonHelpers::GetArray(element, "Exclude", &exclude)) {
            // Exclusions add up over the array. Elements that are not strings and unknown words
            // are passed over.
            for (size_t j = 0; j < exclude->count; ++j) {
                const TavJSONValue* word = exclude->values[j];
                if (word->type != kTavJSONString)
                    continue;
                if (std::strcmp(word->string, "tumbo") == 0)
                    locator->exclusion |= PhysicsLocatorExclude::kTumbo;
                else if (std::strcmp(word->string, "animal") == 0)
                    locator->exclusion |= PhysicsLocatorExclude::kAnimal;
                else if (std::strcmp(word->string, "object") == 0)
                    locator->exclusion |= PhysicsLocatorExclude::kObject;
            }
        }
    }
}

// Has to run before Build for mesh shapes to appear. Shapes already cooked are skipped, so a
// second call only retries those that failed.
void PhysicsBlueprint::PrepareMeshes(Tav3dDatabase& database)
{
    static const char* const kRoots[] = {"ENVIRONMENT", "TRANSPARENCY", "ANIMATION"};
    for (PhysicsActorBlueprint* actor : AllActors(*this)) {
        for (const auto& shape : actor->shapes) {
            if (!shape->IsMesh() || shape->meshName.IsEmpty() || shape->HasCookedMesh())
                continue;
            // The roots are tried in this order and the first that yields a cooked mesh ends the
            // search. A failed cook moves on to the next root, just as a missing scene does.
            for (const char* rootName : kRoots) {
                Tav3dScene* root = database.FindScene(rootName);
                if (!root)
                    continue;
                Tav3dInstance instance(nullptr, root, 0);
                Tav3dSubInstance* sub = instance.FindSubScene(shape->meshName.CStr());
                if (!sub || !sub->scene)
                    continue;
                Tav3dInstance part(nullptr, sub->scene, 0);
                if (shape->type == PhysicsShapeBlueprint::kTriangleMesh)
                    PhysXUtils::CookTriangleMeshFromInstance(part, shape->triangleMesh);
                else
                    PhysXUtils::CookConvexMeshFromInstance(part, shape->convexMesh);
                if (shape->HasCookedMesh())
                    break;
            }
            if (!shape->HasCookedMesh())
                std::fprintf(stderr, "physics blueprint: mesh \"%s\" of shape \"%s\" was not cooked; the shape is left out\n",
                             shape->meshName.CStr(), shape->GetName());
        }
    }
}

// Leaves the blueprint unchanged, so the same one can be built several times at different
// transforms.
void PhysicsBlueprint::Build(PhysicsBuildTarget& target, const pp::Transform& transform,
                             const PhysicsLocatorSet* locators, const PhysicsBuildContext& context) const
{
    Builder builder{target, locators, context, transform};
    if (rootActor) {
        // Object placement may rebuild a static (-1) object as a dynamic one;
        // the blueprint itself keeps -1.
        const float density = rootActor->density == -1.0f && PlacementBuildFlag ? 10000.0f : rootActor->density;
        // The substituted density of 10000 is above zero, which is what makes BuildActor choose a
        // dynamic body.
        builder.BuildActor(*rootActor, density);
    } else if (rootJoint) {
        // With no parent actor, the joint holds its child to a fixed point in the world, placed by
        // the build transform.
        builder.BuildJoint(*rootJoint, nullptr, &transform);
    }
}
