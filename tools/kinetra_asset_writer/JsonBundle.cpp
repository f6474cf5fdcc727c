// Reads the JSON description of a bundle and its clips (SCHEMA.md beside this
// file says what each description holds) and packs them with the writers.
// Reading is strict: an unknown key, a value of the wrong type or out of the
// format's range, or a missing field refuses the whole description with its
// JSON path, and nothing is written.

#include "BehaviourNodeWriter.h"
#include "AnimNodeWriter.h"
#include "AssetWriter.h"
#include "BodyDefWriter.h"
#include "ClipWriter.h"
#include "ClosestAnimWriter.h"
#include "EventTrackWriter.h"
#include "NetworkDefWriter.h"
#include "PhysicsRigWriter.h"
#include "QsaWriter.h"
#include "RetargetWriter.h"
#include "StateMachineWriter.h"
#include "JsonIn.h"

#include "KR/AnimSource.h"
#include "KR/CoreRegistration.h"
#include "KR/Manager.h"
#include "QMP/Matrix34.h"

#include <cstring>
#include <stdexcept>
#include <functional>
#include <set>

namespace KinetraTools {

namespace {

using Value = JsonIn::Value;
using Object = JsonIn::Object;

// The registered names of node functions and semantics, read from the
// runtime's registries. When the runtime is not running, the writer starts
// it for the length of one description (the core registrations only).
class Registry
{
public:
    Registry()
    {
        if (!KR::Manager::isInitialised())
        {
            m_ownsRuntime = KR::Manager::initLibrary() == 1;
            if (m_ownsRuntime)
            {
                KR::Manager::allocateSemanticTables();
                KR::registerCoreAttribSemanticsWithNames();
            }
        }
    }
    ~Registry()
    {
        if (m_ownsRuntime)
            KR::Manager::termLibrary();
    }
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    uint32_t semanticCount() const
    {
        return KR::Manager::isInitialised() ? KR::Manager::getNumSemantics() : 72;
    }

    // A semantic by number or by name (with or without "ATTRIB_SEMANTIC_").
    uint32_t semantic(const std::string& name, const std::string& path, JsonIn& in) const
    {
        if (KR::Manager::isInitialised())
            for (uint32_t s = 0; s < KR::Manager::getSemanticCount(); ++s)
            {
                const char* registered = KR::Manager::getAttribSemanticName(s);
                if (registered && (name == registered || "ATTRIB_SEMANTIC_" + name == registered))
                    return s;
            }
        in.fail(path, "no semantic is named \"" + name + "\"");
        return 0;
    }

    using NameFn = const char* (*)(uint32_t);
    using CountFn = uint32_t (*)();

    // A function reference: its registration identifier, or its registered
    // name looked up in the given registry. 0 = none.
    static uint32_t function(const Value& v, NameFn name, CountFn count, const char* what)
    {
        if (!v.present() || v.isNull())
            return 0;
        if (!v.isString())
            return v.u32();
        const std::string wanted = v.string();
        if (KR::Manager::isInitialised())
            for (uint32_t id = 1; id <= count(); ++id)
                if (const char* registered = name(id); registered && wanted == registered)
                    return id;
        v.in().fail(v.path(), std::string("no ") + what + " is registered as \"" + wanted + "\"");
        return 0;
    }

private:
    bool m_ownsRuntime = false;
};

std::vector<StringEntry> readStringEntries(const Value& array)
{
    std::vector<StringEntry> out;
    std::set<uint32_t> ids;
    for (size_t i = 0; i < array.size() && array.in().ok(); ++i)
    {
        Object entry = array.at(i).object();
        StringEntry e{entry["id"].u32(), entry["name"].string()};
        entry.done();
        if (array.in().ok() && !ids.insert(e.id).second)
            array.in().fail(entry.path(), "identifier " + std::to_string(e.id) + " is given twice");
        out.push_back(std::move(e));
    }
    return out;
}

Transform readTransform(const Value& v)
{
    Object o = v.object();
    Transform t;
    t.position = o["position"].float4(true);
    t.position[3] = 0.0f;
    t.attitude = o["attitude"].float4(false);
    if (o.has("used"))
        t.used = o["used"].boolean();
    o.done();
    return t;
}

std::vector<Transform> readTransforms(const Value& v)
{
    std::vector<Transform> out;
    for (size_t i = 0; i < v.size() && v.in().ok(); ++i)
        out.push_back(readTransform(v.at(i)));
    return out;
}

Bytes readRig(const Value& v)
{
    Object o = v.object();
    RigDesc rig;
    const Value parents = o["parents"];
    for (size_t i = 0; i < parents.size() && v.in().ok(); ++i)
    {
        const int32_t parent = parents.at(i).i32(-1, static_cast<int64_t>(i) - 1);
        if (v.in().ok() && (parent < 0) != (i == 0))
            v.in().fail(parents.at(i).path(), "only the first bone is the root (-1); each parent comes before its child");
        rig.parents.push_back(parent);
    }
    const size_t bones = rig.parents.size();
    if (v.in().ok() && bones == 0)
        v.in().fail(parents.path(), "a rig has at least one bone");
    const uint64_t lastBone = bones ? bones - 1 : 0;
    rig.trajectoryBoneIndex = o["trajectoryBone"].u32(lastBone);
    rig.rootBoneIndex = o["rootBone"].u32(lastBone);
    const Value names = o["boneNames"];
    for (size_t i = 0; i < names.size() && v.in().ok(); ++i)
        rig.boneNames.push_back(names.at(i).string());
    if (v.in().ok() && rig.boneNames.size() != bones)
        v.in().fail(names.path(), "one name per bone");
    rig.bindPose = readTransforms(o["bindPose"]);
    if (v.in().ok() && rig.bindPose.size() != bones)
        v.in().fail(o["bindPose"].path(), "one transform per bone");
    o.done();
    return v.in().ok() ? writeAnimRigDef(rig) : Bytes{};
}

// A frame {"position": vec3, "attitude": quat} as matrix rows; absent: identity.
Matrix readFrame(Object& o, const char* key, std::array<float, 4>* outAttitude = nullptr)
{
    if (!o.has(key))
        return kIdentityMatrix;
    Object frame = o[key].object();
    const std::array<float, 4> p = frame["position"].float4(true);
    const std::array<float, 4> q = frame["attitude"].float4(false);
    frame.done();
    if (outAttitude)
        *outAttitude = q;
    const QMP::Matrix34 m = QMP::Matrix34::createFromQuat(QMP::Quat{q[0], q[1], q[2], q[3]},
                                                          QMP::Vector3{p[0], p[1], p[2], 0.0f});
    const QMP::Vector3 rows[4] = {m.xAxis, m.yAxis, m.zAxis, m.translation};
    Matrix out{};
    for (int r = 0; r < 4; ++r)
    {
        out[4 * r + 0] = rows[r].x;
        out[4 * r + 1] = rows[r].y;
        out[4 * r + 2] = rows[r].z;
        out[4 * r + 3] = r == 3 ? 1.0f : 0.0f;
    }
    return out;
}

Bytes readPhysicsRigDef(const Value& v)
{
    Object o = v.object();
    PhysicsRigDefDesc rig;
    rig.rootOffset = readFrame(o, "rootOffset");
    const Value parts = o["parts"];
    for (size_t i = 0; i < parts.size() && v.in().ok(); ++i)
    {
        Object part = parts.at(i).object();
        PhysicsPartDesc desc;
        desc.name = part["name"].string();
        if (part.has("shapes"))
            desc.shapes = part["shapes"].u32(0xFFFF);
        desc.pose = readFrame(part, "pose");
        if (part.has("angularDamping"))
            desc.angularDamping = part["angularDamping"].f32();
        if (part.has("linearDamping"))
            desc.linearDamping = part["linearDamping"].f32();
        if (part.has("body"))
        {
            Object body = part["body"].object();
            desc.hasBody = true;
            if (body.has("maxAngularVelocity"))
                desc.body.maxAngularVelocity = body["maxAngularVelocity"].f32();
            if (body.has("inertiaSphericalisation"))
                desc.body.inertiaSphericalisation = body["inertiaSphericalisation"].f32();
            if (body.has("positionIterations"))
                desc.body.positionIterations = body["positionIterations"].u32(255);
            if (body.has("velocityIterations"))
                desc.body.velocityIterations = body["velocityIterations"].u32(255);
            body.done();
        }
        static const char* const kLists[3] = {"spheres", "boxes", "capsules"};
        uint32_t shapeCount = 0;
        for (uint32_t list = 0; list < 3; ++list)
        {
            if (!part.has(kLists[list]))
                continue;
            const Value shapes = part[kLists[list]];
            for (size_t s = 0; s < shapes.size() && v.in().ok(); ++s)
            {
                Object shape = shapes.at(s).object();
                PhysicsShapeDesc sd;
                sd.pose = readFrame(shape, "pose");
                sd.creationIndex = static_cast<int32_t>(
                    shape.has("creationIndex") ? shape["creationIndex"].u32(31) : shapeCount);
                ++shapeCount;
                if (shape.has("density"))
                    sd.density = shape["density"].f32();
                if (shape.has("material"))
                    sd.material = static_cast<int32_t>(shape["material"].u32(0xFFFF));
                if (shape.has("restOffset"))
                    sd.restOffset = shape["restOffset"].f32();
                if (shape.has("contactOffset"))
                    sd.contactOffset = shape["contactOffset"].f32();
                if (list == kShapeListSpheres)
                    sd.dimensions[0] = shape["radius"].f32();
                else if (list == kShapeListBoxes)
                {
                    const std::vector<float> half = shape["halfExtents"].floats(3);
                    for (size_t k = 0; k < half.size() && k < 3; ++k)
                        sd.dimensions[k] = half[k];
                }
                else
                {
                    sd.dimensions[0] = shape["radius"].f32();
                    sd.dimensions[1] = shape["height"].f32();
                }
                shape.done();
                // A shape without volume or density gives its part no mass,
                // which the physics kit cannot simulate.
                const uint32_t sizes = list == kShapeListBoxes ? 3 : list == kShapeListCapsules ? 2 : 1;
                bool sized = sd.density > 0;
                for (uint32_t k = 0; k < sizes; ++k)
                    sized = sized && (sd.dimensions[k] > 0 || (list == kShapeListCapsules && k == 1 && sd.dimensions[k] == 0));
                if (v.in().ok() && !sized)
                    v.in().fail(shape.path(), "a shape's density and sizes are above 0 (a capsule's height may be 0)");
                if (v.in().ok())
                    for (const auto& other : desc.shapeLists)
                        for (const PhysicsShapeDesc& earlier : other)
                            if (earlier.creationIndex == sd.creationIndex && v.in().ok())
                                v.in().fail(shape.path(), "two shapes of a part share creation index " +
                                                              std::to_string(sd.creationIndex));
                desc.shapeLists[list].push_back(sd);
            }
        }
        if (v.in().ok() && shapeCount > 32)
            v.in().fail(part.path(), "a part has at most 32 shapes");
        if (v.in().ok() && shapeCount && desc.shapes)
            v.in().fail(part.path(), "\"shapes\" (empty records) and described shapes exclude each other");
        part.done();
        rig.parts.push_back(desc);
    }
    const uint64_t lastPart = rig.parts.empty() ? 0 : rig.parts.size() - 1;
    if (o.has("rootPart"))
        rig.rootPart = static_cast<int32_t>(o["rootPart"].u32(lastPart));
    if (o.has("joints"))
    {
        const Value joints = o["joints"];
        if (v.in().ok() && joints.size() && rig.parts.size() < 2)
            v.in().fail(joints.path(), "joints join two parts of the rig");
        for (size_t i = 0; i < joints.size() && v.in().ok(); ++i)
        {
            Object joint = joints.at(i).object();
            PhysicsJointDesc desc;
            if (joint.has("kind"))
                desc.kind = joint["kind"].u32(1);
            desc.parentPart = static_cast<int32_t>(joint["parent"].u32(lastPart));
            desc.childPart = static_cast<int32_t>(joint["child"].u32(lastPart));
            desc.parentFrame = readFrame(joint, "parentFrame", &desc.parentRotation);
            desc.childFrame = readFrame(joint, "childFrame", &desc.childRotation);
            if (joint.has("drive"))
            {
                Object drive = joint["drive"].object();
                desc.hasDrive = true;
                if (drive.has("values"))
                {
                    const std::vector<float> values = drive["values"].floats(4);
                    for (size_t k = 0; k < values.size() && k < 4; ++k)
                        desc.drive.values[k] = values[k];
                }
                if (drive.has("damping"))
                    desc.drive.damping = drive["damping"].f32();
                if (drive.has("stiffness"))
                    desc.drive.stiffness = drive["stiffness"].f32();
                if (drive.has("words"))
                {
                    const Value words = drive["words"];
                    if (v.in().ok() && words.size() != 4)
                        v.in().fail(words.path(), "four words");
                    for (size_t k = 0; k < words.size() && k < 4 && v.in().ok(); ++k)
                        desc.drive.words[k] = words.at(k).u32();
                }
                if (drive.has("useDampingAndStiffness"))
                    desc.drive.useDampingAndStiffness = drive["useDampingAndStiffness"].boolean();
                drive.done();
            }
            if (joint.has("limits"))
            {
                const std::vector<float> limits = joint["limits"].floats(4);
                if (v.in().ok() && desc.kind != 0)
                    v.in().fail(joint.path(), "only joints of kind 0 carry limits");
                for (size_t k = 0; k < limits.size() && k < 4; ++k)
                    desc.limits[k] = limits[k];
            }
            joint.done();
            if (v.in().ok() && desc.parentPart == desc.childPart)
                v.in().fail(joint.path(), "a joint joins two different parts");
            rig.joints.push_back(desc);
        }
    }
    if (o.has("trajectoryParts"))
        for (uint32_t part : o["trajectoryParts"].u32s(lastPart))
            rig.trajectoryParts.push_back(static_cast<int32_t>(part));
    if (v.in().ok() && !rig.trajectoryParts.empty() && rig.parts.empty())
        v.in().fail(o.path(), "trajectory parts are parts of the rig");
    if (o.has("materials") && o["materials"].isArray())
    {
        const Value materials = o["materials"];
        for (size_t m = 0; m < materials.size() && v.in().ok(); ++m)
        {
            Object material = materials.at(m).object();
            PhysicsMaterialDesc md;
            if (material.has("staticFriction"))
                md.staticFriction = material["staticFriction"].f32();
            if (material.has("dynamicFriction"))
                md.dynamicFriction = material["dynamicFriction"].f32();
            if (material.has("restitution"))
                md.restitution = material["restitution"].f32();
            if (material.has("frictionCombine"))
                md.frictionCombine = material["frictionCombine"].u32(3);
            if (material.has("restitutionCombine"))
                md.restitutionCombine = material["restitutionCombine"].u32(3);
            if (material.has("disableStrongFriction"))
                md.disableStrongFriction = material["disableStrongFriction"].boolean() ? 1 : 0;
            material.done();
            rig.materialRecords.push_back(md);
        }
    }
    else if (o.has("materials"))
        rig.materials = o["materials"].u32(0xFFFF);
    const size_t materialCount = rig.materialRecords.empty() ? rig.materials : rig.materialRecords.size();
    for (size_t p = 0; p < rig.parts.size() && v.in().ok(); ++p)
        for (const auto& list : rig.parts[p].shapeLists)
            for (const PhysicsShapeDesc& shape : list)
                if (v.in().ok() && uint32_t(shape.material) >= materialCount)
                    v.in().fail(parts.at(p).path(), "a shape's material is below the material count");
    if (o.has("collisionSets"))
    {
        if (v.in().ok() && o.has("tableRecords"))
            v.in().fail(o.path(), "\"collisionSets\" and \"tableRecords\" exclude each other");
        const Value sets = o["collisionSets"];
        for (size_t c = 0; c < sets.size() && v.in().ok(); ++c)
        {
            Object set = sets.at(c).object();
            PhysicsCollisionSetDesc sd;
            for (uint32_t part : set["parts"].u32s(lastPart))
                sd.parts.push_back(static_cast<int32_t>(part));
            if (set.has("alwaysActive"))
                sd.alwaysActive = set["alwaysActive"].boolean();
            set.done();
            if (v.in().ok() && rig.parts.empty())
                v.in().fail(set.path(), "collision sets name parts of the rig");
            rig.collisionSets.push_back(std::move(sd));
        }
    }
    if (o.has("tableRecords"))
        rig.tableRecords = o["tableRecords"].u32(0xFFFF);
    o.done();
    return v.in().ok() ? writePhysicsRigDef(rig) : Bytes{};
}

// {"channels": n, "partChannels": [channel of part 0, ...], "weights": [...]}:
// the channel-to-part table follows from the part-to-channel one.
Bytes readAnimToPhysicsMap(const Value& v)
{
    Object o = v.object();
    const uint32_t channels = o["channels"].u32(0xFFFF);
    std::vector<int32_t> partChannels;
    std::vector<int32_t> channelParts(channels, -1);
    const Value list = o["partChannels"];
    for (size_t i = 0; i < list.size() && v.in().ok(); ++i)
    {
        const int32_t channel = list.at(i).i32(-1, int64_t(channels) - 1);
        if (v.in().ok() && channel >= 0 && channelParts[size_t(channel)] != -1)
            v.in().fail(list.at(i).path(), "two parts on one channel");
        if (v.in().ok() && channel >= 0)
            channelParts[size_t(channel)] = static_cast<int32_t>(i);
        partChannels.push_back(channel);
    }
    const std::vector<float> weights = o.has("weights") ? o["weights"].floats() : std::vector<float>{};
    o.done();
    return v.in().ok() ? writeAnimToPhysicsMapAttrib(partChannels, channelParts, weights) : Bytes{};
}

Bytes readRigToAnimMap(const Value& v)
{
    Object o = v.object();
    const uint32_t rigChannels = o["rigChannels"].u32(0xFFFF);
    Bytes out;
    if (o.has("entries") == o.has("table"))
    {
        v.in().fail(o.path(), "a map has either \"entries\" (asa, mba) or \"table\" (nsa, qsa)");
    }
    else if (o.has("entries"))
    {
        const Value entries = o["entries"];
        std::vector<std::pair<uint16_t, uint16_t>> pairs;
        for (size_t i = 0; i < entries.size() && v.in().ok(); ++i)
        {
            const Value pair = entries.at(i);
            if (pair.size() != 2 && v.in().ok())
                v.in().fail(pair.path(), "an entry is [rig channel, animation channel]");
            const uint32_t rig = pair.at(0).u32(rigChannels ? rigChannels - 1 : 0);
            const uint32_t anim = pair.at(1).u32(0xFFFF);
            if (v.in().ok() && !pairs.empty() && rig <= pairs.back().first)
                v.in().fail(pair.path(), "entries come in rising rig-channel order");
            pairs.emplace_back(static_cast<uint16_t>(rig), static_cast<uint16_t>(anim));
        }
        if (v.in().ok())
            out = writeRigToAnimMapEntries(rigChannels, pairs);
    }
    else
    {
        const Value table = o["table"];
        std::vector<uint16_t> rigOfAnim;
        for (size_t i = 0; i < table.size() && v.in().ok(); ++i)
            rigOfAnim.push_back(static_cast<uint16_t>(table.at(i).u32(rigChannels ? rigChannels - 1 : 0)));
        if (v.in().ok())
            out = writeRigToAnimMapTable(rigChannels, rigOfAnim);
    }
    o.done();
    return out;
}

Bytes readEventTrack(const Value& v, uint32_t& outType)
{
    Object o = v.object();
    const std::string kind = o["kind"].string();
    EventTrackDesc track;
    if (o.has("name"))
        track.name = o["name"].string();
    if (o.has("userData"))
        track.userData = o["userData"].u32();
    if (o.has("runtimeID"))
        track.runtimeID = o["runtimeID"].u32();
    const char* first = "start";
    const char* second = nullptr;
    if (kind == "discrete")
        outType = kEventTrackDiscreteType;
    else if (kind == "curve")
        outType = kEventTrackCurveType, first = "position", second = "value";
    else if (kind == "duration")
        outType = kEventTrackDurationType, second = "length";
    else if (v.in().ok())
        v.in().fail(o["kind"].path(), "\"discrete\", \"curve\" or \"duration\"");
    const Value events = o["events"];
    for (size_t i = 0; i < events.size() && v.in().ok(); ++i)
    {
        Object e = events.at(i).object();
        EventDesc event;
        event.a = e[first].f32();
        if (second)
            event.b = e[second].f32();
        if (e.has("userData"))
            event.userData = e["userData"].u32();
        e.done();
        if (v.in().ok() && (event.a < 0.0f || event.a > 1.0f))
            v.in().fail(e.path(), std::string("\"") + first + "\" is a fraction of the clip, 0 to 1");
        if (v.in().ok() && outType == kEventTrackDurationType && (event.b < 0.0f || event.b > 1.0f))
            v.in().fail(e.path(), "\"length\" is a fraction of the clip, 0 to 1");
        if (v.in().ok() && !track.events.empty() && event.a < track.events.back().a)
            v.in().fail(e.path(), std::string("events come in rising order of \"") + first + "\"");
        track.events.push_back(event);
    }
    o.done();
    return v.in().ok() ? writeEventTrack(outType, track.events, track.userData, track.runtimeID, track.name)
                       : Bytes{};
}

SourceAnimDesc readSourceAnim(const Value& v)
{
    Object o = v.object();
    SourceAnimDesc d;
    d.animationID = o["animation"].u32();
    d.rigToAnimMapID = o["rigToAnimMap"].u32();
    const std::string format = o["format"].string();
    if (format == "mba")
        d.formatID = KR::ANIM_FORMAT_MBA;
    else if (format == "asa")
        d.formatID = KR::ANIM_FORMAT_ASA;
    else if (format == "nsa")
        d.formatID = KR::ANIM_FORMAT_NSA;
    else if (format == "qsa")
        d.formatID = KR::ANIM_FORMAT_QSA;
    else if (v.in().ok())
        v.in().fail(o["format"].path(), "\"asa\", \"mba\", \"nsa\" or \"qsa\"");
    d.sourceDuration = o["duration"].f32();
    if (o.has("startPosition"))
        d.clipStartPosition = o["startPosition"].float4(true);
    if (o.has("startAttitude"))
        d.clipStartAttitude = o["startAttitude"].float4(false);
    if (o.has("endPosition"))
        d.clipEndPosition = o["endPosition"].float4(true);
    if (o.has("endAttitude"))
        d.clipEndAttitude = o["endAttitude"].float4(false);
    if (o.has("startFraction"))
        d.clipStartFraction = o["startFraction"].f32();
    if (o.has("endFraction"))
        d.clipEndFraction = o["endFraction"].f32();
    if (o.has("startSyncEvent"))
        d.startSyncEventIndex = static_cast<uint8_t>(o["startSyncEvent"].u32(255));
    if (o.has("syncTrackFirstEvent"))
        d.syncTrackFirstEventIndex = static_cast<uint8_t>(o["syncTrackFirstEvent"].u32(255));
    if (o.has("syncTrack"))
        d.syncTrackIndex = o["syncTrack"].u32();
    if (o.has("playBackwards"))
        d.playBackwards = o["playBackwards"].boolean();
    o.done();
    if (v.in().ok() && !(d.clipStartFraction >= 0.0f && d.clipStartFraction <= d.clipEndFraction &&
                         d.clipEndFraction <= 1.0f))
        v.in().fail(o.path(), "0 <= startFraction <= endFraction <= 1");
    return d;
}

std::vector<uint32_t> readIdList(Object& o, const char* key)
{
    return o.has(key) ? o[key].u32s() : std::vector<uint32_t>{};
}

// A transit condition: one key naming its form.
TransitConditionDesc readCondition(const Value& v)
{
    Object o = v.object();
    TransitConditionDesc out;
    auto put = [&](uint32_t at, const void* value, size_t size) {
        if (out.parameters.size() < at - 36 + size)
            out.parameters.resize(at - 36 + size, 0);
        std::memcpy(out.parameters.data() + (at - 36), value, size);
    };
    int forms = 0;
    if (o.has("message"))
    {
        ++forms;
        Object m = o["message"].object();
        const uint32_t id = m["id"].u32();
        const uint8_t invert = m.has("invert") && m["invert"].boolean() ? 1 : 0;
        m.done();
        out.type = 601;
        put(36, &id, 4);
        put(40, &invert, 1);
    }
    for (const char* key : {"floatGreater", "floatLess"})
    {
        if (!o.has(key))
            continue;
        ++forms;
        Object c = o[key].object();
        const uint16_t node = static_cast<uint16_t>(c["node"].u32(0xFFFF));
        const uint16_t pin = static_cast<uint16_t>(c.has("pin") ? c["pin"].u32(0xFFFF) : 0);
        const float value = c["value"].f32();
        const uint8_t orEqual = c.has("orEqual") && c["orEqual"].boolean() ? 1 : 0;
        const uint8_t invert = c.has("invert") && c["invert"].boolean() ? 1 : 0;
        c.done();
        out.type = std::strcmp(key, "floatGreater") == 0 ? 606 : 608;
        put(36, &node, 2);
        put(38, &pin, 2);
        put(40, &value, 4);
        put(44, &orEqual, 1);
        put(48, &invert, 1);
    }
    if (o.has("raw"))
    {
        ++forms;
        Object r = o["raw"].object();
        out.type = r["type"].u32();
        const std::vector<uint32_t> bytes = r.has("parameters") ? r["parameters"].u32s(255) : std::vector<uint32_t>{};
        r.done();
        if (v.in().ok() && bytes.size() > 36)
            v.in().fail(r.path(), "a condition holds at most 36 parameter bytes");
        out.parameters.assign(bytes.begin(), bytes.end());
    }
    o.done();
    if (v.in().ok() && forms != 1)
        v.in().fail(o.path(), "a condition is one of message, floatGreater, floatLess or raw");
    return out;
}

std::vector<uint32_t> readIndices(Object& o, const char* key, uint32_t count)
{
    if (!o.has(key))
        return {};
    const Value list = o[key];
    std::vector<uint32_t> out = list.u32s();
    for (size_t i = 0; i < out.size() && list.in().ok(); ++i)
        if (out[i] >= count)
            list.in().fail(list.at(i).path(), "condition " + std::to_string(out[i]) + " is past the condition count");
    return out;
}

StateDesc readState(const Value& v, bool any, uint32_t numStates, uint32_t numConditions)
{
    Object o = v.object();
    StateDesc state;
    if (!any)
        state.node = static_cast<uint16_t>(o["node"].u32(0xFFFE));
    state.conditions = readIndices(o, "conditions", numConditions);
    state.numBreakoutConditions = o.has("breakoutConditions") ? o["breakoutConditions"].u32() : 0;
    if (v.in().ok() && state.numBreakoutConditions > state.conditions.size())
        v.in().fail(o.path(), "more breakout conditions than conditions");
    if (o.has("exits"))
    {
        const Value exits = o["exits"];
        for (size_t e = 0; e < exits.size() && v.in().ok(); ++e)
        {
            Object x = exits.at(e).object();
            StateExitDesc exit;
            if (!x["to"].isNull())
                exit.destination = x["to"].u32();
            exit.conditions = readIndices(x, "conditions", numConditions);
            x.done();
            if (v.in().ok() && exit.destination != 0xFFFFFFFFu && exit.destination >= numStates)
                v.in().fail(x.path(), "the exit leads to a state past the state count");
            state.exits.push_back(std::move(exit));
        }
    }
    o.done();
    return state;
}

Bytes readStateMachine(const Value& v)
{
    Object o = v.object();
    StateMachineDesc desc;
    if (o.has("conditions"))
    {
        const Value conditions = o["conditions"];
        for (size_t c = 0; c < conditions.size() && v.in().ok(); ++c)
            desc.conditions.push_back(readCondition(conditions.at(c)));
    }
    const uint32_t numConditions = static_cast<uint32_t>(desc.conditions.size());
    const Value states = o["states"];
    const uint32_t numStates = static_cast<uint32_t>(states.size());
    for (size_t s = 0; s < numStates && v.in().ok(); ++s)
        desc.states.push_back(readState(states.at(s), false, numStates, numConditions));
    if (o.has("anyState"))
        desc.anyState = readState(o["anyState"], true, numStates, numConditions);
    desc.defaultState = o.has("defaultState") ? o["defaultState"].u32() : 0;
    o.done();
    if (v.in().ok() && numStates == 0)
        v.in().fail(o.path(), "a state machine has at least one state");
    if (v.in().ok() && desc.defaultState >= numStates)
        v.in().fail(o.path(), "the default state is past the state count");
    return v.in().ok() ? writeStateMachineDefAttrib(desc) : Bytes{};
}

namespace {

std::optional<std::pair<uint16_t, uint16_t>> readReverseControl(const Value& v, Object& o)
{
    if (!o.has("reverseControl"))
        return std::nullopt;
    const std::vector<uint32_t> pair = o["reverseControl"].u32s(0xFFFE);
    if (v.in().ok() && pair.size() != 2)
        v.in().fail(o["reverseControl"].path(), "[node, pin]");
    if (!v.in().ok())
        return std::nullopt;
    return std::pair<uint16_t, uint16_t>(pair[0], pair[1]);
}

std::vector<StateMachineRequestDesc> readRequests(const Value& v, Object& o)
{
    std::vector<StateMachineRequestDesc> out;
    if (!o.has("requests"))
        return out;
    const Value requests = o["requests"];
    for (size_t r = 0; r < requests.size() && v.in().ok(); ++r)
    {
        Object q = requests.at(r).object();
        StateMachineRequestDesc request;
        request.stateMachineNode = static_cast<uint16_t>(q["stateMachine"].u32(0xFFFE));
        request.targetNode = static_cast<uint16_t>(q["target"].u32(0xFFFE));
        q.done();
        out.push_back(request);
    }
    if (v.in().ok() && out.size() > 0xFFFF)
        v.in().fail(requests.path(), "at most 65535 requests");
    return out;
}

} // namespace

// The closest-anim definition (type 38); candidates are written as quantised
// tables when "precomputed" is set.
// A rig retarget mapping (type 86): per joint a map index, optionally a chain
// limit and offsets; other record fields neutral.
Bytes readRetargetMapping(const Value& v)
{
    Object o = v.object();
    RetargetMappingDesc d;
    if (o.has("rigScale"))
        d.rigScale = o["rigScale"].f32();
    const Value map = o["mapIndices"];
    for (size_t i = 0; i < map.size() && v.in().ok(); ++i)
        d.mapIndices.push_back(map.at(i).i32(-1, 0xFFFF));
    const size_t n = d.mapIndices.size();
    if (o.has("chainLimits"))
    {
        const Value limits = o["chainLimits"];
        for (size_t i = 0; i < limits.size() && v.in().ok(); ++i)
            d.chainLimits.push_back(limits.at(i).i32(0, n ? int64_t(n) - 1 : 0));
    }
    if (o.has("offsets"))
    {
        d.joints.assign(n, QMRU::FKRetarget::JointInfo::neutral());
        const Value offsets = o["offsets"];
        for (size_t i = 0; i < offsets.size() && v.in().ok(); ++i)
        {
            Object e = offsets.at(i).object();
            const uint32_t joint = e["joint"].u32(n ? n - 1 : 0);
            QMRU::FKRetarget::JointInfo& record = d.joints[v.in().ok() ? joint : 0];
            if (e.has("position"))
            {
                const Float4 p = e["position"].float4(true);
                record.offsetPosition = {p[0], p[1], p[2], 0.0f};
            }
            if (e.has("rotation"))
            {
                const Float4 q = e["rotation"].float4(false);
                record.offsetRotation = {q[0], q[1], q[2], q[3]};
            }
            e.done();
        }
    }
    o.done();
    if (!v.in().ok())
        return {};
    if (!d.chainLimits.empty() && d.chainLimits.size() != n)
    {
        v.in().fail(o.path(), "one chain limit per map index");
        return {};
    }
    if (d.rigScale == 0.0f)
    {
        v.in().fail(o.path(), "\"rigScale\" is not 0");
        return {};
    }
    return writeRetargetMappingAttrib(d);
}

Bytes readClosestAnimDef(const Value& v)
{
    Object o = v.object();
    ClosestAnimDefDesc d;
    if (o.has("upAxis"))
        d.upAxis = o["upAxis"].float4(true);
    if (o.has("matchingAttitude"))
        d.matchingAttitude = o["matchingAttitude"].float4(false);
    if (o.has("alignHeading"))
        d.alignHeading = o["alignHeading"].boolean();
    if (o.has("offsetBlendFraction"))
        d.offsetBlendFraction = o["offsetBlendFraction"].f32();
    if (o.has("headingThreshold"))
        d.headingThreshold = o["headingThreshold"].f32();
    d.matchedJointCount = o["matchedJointCount"].u32(1u << 20);
    if (o.has("matchVelocity"))
        d.matchVelocity = o["matchVelocity"].boolean();
    if (o.has("positionWeightScale"))
        d.positionWeightScale = o["positionWeightScale"].f32();
    if (o.has("attitudeWeightScale"))
        d.attitudeWeightScale = o["attitudeWeightScale"].f32();
    if (o.has("attitudeShare"))
        d.attitudeShare = o["attitudeShare"].f32();
    d.candidateCount = o["candidateCount"].u32(0xFFFF);
    if (o.has("savedNodes"))
        for (uint32_t n : o["savedNodes"].u32s(0xFFFF))
            d.savedNodes.push_back(static_cast<uint16_t>(n));
    if (o.has("candidates"))
    {
        d.precomputed = true;
        const Value list = o["candidates"];
        for (size_t i = 0; i < list.size() && v.in().ok(); ++i)
        {
            Object c = list.at(i).object();
            ClosestAnimCandidateDesc candidate;
            auto read = [&](const char* key, std::vector<Float4>& out, bool three) {
                if (!c.has(key))
                    return;
                const Value values = c[key];
                for (size_t k = 0; k < values.size() && v.in().ok(); ++k)
                    out.push_back(values.at(k).float4(three));
            };
            read("positions", candidate.positions, true);
            read("attitudes", candidate.attitudes, false);
            read("linearVelocities", candidate.linearVelocities, true);
            read("angularVelocities", candidate.angularVelocities, true);
            c.done();
            d.candidates.push_back(std::move(candidate));
        }
    }
    o.done();
    if (!v.in().ok())
        return {};
    try
    {
        return writeClosestAnimDefAttrib(d);
    }
    catch (const std::invalid_argument& e)
    {
        v.in().fail(o.path(), e.what());
        return {};
    }
}

Bytes readTransit(const Value& v)
{
    Object o = v.object();
    TransitDesc desc;
    desc.duration = o["duration"].f32();
    if (o.has("startMode"))
        desc.startMode = o["startMode"].u32(4);
    if (o.has("startValue"))
        desc.startValue = o["startValue"].f32();
    if (o.has("startSyncOffset"))
        desc.startSyncOffset = o["startSyncOffset"].f32();
    if (o.has("slerpTrajectory"))
        desc.slerpTrajectory = o["slerpTrajectory"].boolean();
    if (o.has("blendMode"))
        desc.blendMode = o["blendMode"].u32(3);
    if (o.has("freezeSource"))
        desc.freezeSource = o["freezeSource"].boolean();
    if (o.has("freezeDestination"))
        desc.freezeDestination = o["freezeDestination"].boolean();
    desc.reverseControl = readReverseControl(v, o);
    desc.requests = readRequests(v, o);
    o.done();
    return v.in().ok() ? writeTransitDefAttrib(desc) : Bytes{};
}

Bytes readTransitSyncEvents(const Value& v)
{
    Object o = v.object();
    TransitSyncEventsDesc desc;
    desc.duration = o["duration"].f32();
    if (o.has("startEventOffset"))
        desc.startEventOffset = o["startEventOffset"].u32(0xFFFF);
    if (o.has("startEvent"))
        desc.startEvent = o["startEvent"].u32(0xFFFF);
    if (o.has("startAtEvent"))
        desc.startAtEvent = o["startAtEvent"].boolean();
    if (o.has("slerpTrajectory"))
        desc.slerpTrajectory = o["slerpTrajectory"].boolean();
    if (o.has("blendMode"))
        desc.blendMode = o["blendMode"].u32(3);
    desc.reverseControl = readReverseControl(v, o);
    desc.requests = readRequests(v, o);
    o.done();
    return v.in().ok() ? writeTransitSyncEventsDefAttrib(desc) : Bytes{};
}

// An attribute image: one key naming its kind, or null for an empty handle.
Bytes readAttrib(const Value& v)
{
    if (v.isNull())
        return {};
    Object o = v.object();
    Bytes out;
    int kinds = 0;
    if (o.has("bool"))
        ++kinds, out = writeBoolAttrib(o["bool"].boolean());
    // Single values (types 1-5): the value from byte 16 of a 32-byte attribute.
    auto valueAttrib = [&](uint16_t type, const void* value, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(value);
        return writeFixedAttrib(type, 32, Bytes(bytes, bytes + size));
    };
    if (o.has("uint"))
    {
        ++kinds;
        const uint32_t value = o["uint"].u32();
        out = valueAttrib(1, &value, 4);
    }
    if (o.has("int"))
    {
        ++kinds;
        const int32_t value = o["int"].i32();
        out = valueAttrib(2, &value, 4);
    }
    if (o.has("float"))
    {
        ++kinds;
        const float value = o["float"].f32();
        out = valueAttrib(3, &value, 4);
    }
    if (o.has("vector3"))
    {
        ++kinds;
        std::array<float, 4> value = o["vector3"].float4(true);
        value[3] = 0.0f;
        out = valueAttrib(4, value.data(), 16);
    }
    if (o.has("vector4"))
    {
        ++kinds;
        const std::array<float, 4> value = o["vector4"].float4(false);
        out = valueAttrib(5, value.data(), 16);
    }
    if (o.has("objectRef"))
    {
        ++kinds;
        Object ref = o["objectRef"].object();
        const uint32_t type = ref["type"].u32(0xFFFF);
        const uint32_t id = ref["id"].u32();
        ref.done();
        out = writeObjectRefAttrib(static_cast<uint16_t>(type), id);
    }
    if (o.has("sourceAnim"))
        ++kinds, out = writeSourceAnimAttrib(readSourceAnim(o["sourceAnim"]));
    if (o.has("sourceEventTracks"))
    {
        ++kinds;
        Object tracks = o["sourceEventTracks"].object();
        const auto discrete = readIdList(tracks, "discrete");
        const auto curve = readIdList(tracks, "curve");
        const auto duration = readIdList(tracks, "duration");
        tracks.done();
        out = writeSourceEventTracksAttrib(discrete, curve, duration);
    }
    if (o.has("floatArray"))
        ++kinds, out = writeFloatArrayAttrib(o["floatArray"].floats());
    if (o.has("uintArray"))
        ++kinds, out = writeArrayAttrib(8, o["uintArray"].u32s());
    if (o.has("transformBuffer"))
        ++kinds, out = writeTransformBufferAttrib(readTransforms(o["transformBuffer"]));
    if (o.has("blendGrid"))
    {
        ++kinds;
        Object grid = o["blendGrid"].object();
        const uint32_t a = grid["a"].u32(0xFFFF);
        const uint32_t b = grid["b"].u32(0xFFFF);
        const std::vector<float> x = grid["x"].floats();
        const std::vector<float> y = grid["y"].floats();
        grid.done();
        if (v.in().ok() && (a < 2 || b < 2))
            v.in().fail(grid.path(), "a blend grid has at least 2 positions along each control parameter");
        if (v.in().ok() && (x.size() != size_t(a) * b || y.size() != size_t(a) * b))
            v.in().fail(grid.path(), "\"x\" and \"y\" hold a x b values each");
        if (v.in().ok())
            out = writeBlendNxMDefAttrib(static_cast<uint16_t>(a), static_cast<uint16_t>(b), x, y);
    }
    if (o.has("stateMachine"))
        ++kinds, out = readStateMachine(o["stateMachine"]);
    if (o.has("transit"))
        ++kinds, out = readTransit(o["transit"]);
    if (o.has("transitSyncEvents"))
        ++kinds, out = readTransitSyncEvents(o["transitSyncEvents"]);
    if (o.has("deadBlend"))
    {
        ++kinds;
        Object d = o["deadBlend"].object();
        const uint8_t computeRates = d.has("computeRates") && d["computeRates"].boolean() ? 1 : 0;
        const uint8_t passDestination =
            d.has("passDestinationTrajectory") && d["passDestinationTrajectory"].boolean() ? 1 : 0;
        d.done();
        out = writeFixedAttrib(90, 32, Bytes{computeRates, passDestination});
    }
    if (o.has("animToPhysicsMap"))
        ++kinds, out = readAnimToPhysicsMap(o["animToPhysicsMap"]);
    if (o.has("retargetMapping"))
        ++kinds, out = readRetargetMapping(o["retargetMapping"]);
    if (o.has("retargetStorageStats"))
    {
        ++kinds;
        const std::vector<uint32_t> values = o["retargetStorageStats"].u32s();
        if (v.in().ok() && values.size() != 5)
            v.in().fail(o["retargetStorageStats"].path(), "five statistics s0 to s4");
        if (v.in().ok())
            out = writeRetargetStorageStatsAttrib({values[0], values[1], values[2], values[3], values[4]});
    }
    if (o.has("closestAnim"))
        ++kinds, out = readClosestAnimDef(o["closestAnim"]);
    if (o.has("closestAnimJoints"))
    {
        ++kinds;
        Object j = o["closestAnimJoints"].object();
        ClosestAnimJointsDesc desc;
        desc.weights = j["weights"].floats();
        for (uint32_t joint : j["joints"].u32s(0xFFFF))
            desc.joints.push_back(static_cast<uint16_t>(joint));
        for (uint32_t slot : j["slots"].u32s(0xFFFF))
            desc.slots.push_back(static_cast<uint16_t>(slot));
        j.done();
        if (v.in().ok() && (desc.weights.size() != desc.joints.size() || desc.joints.size() != desc.slots.size()))
            v.in().fail(j.path(), "\"weights\", \"joints\" and \"slots\" hold one entry per matched joint");
        if (v.in().ok())
            out = writeClosestAnimJointsAttrib(desc);
    }
    if (o.has("physicsNode"))
    {
        ++kinds;
        Object n = o["physicsNode"].object();
        PhysicsNodeDefDesc desc;
        auto flag = [&](const char* key, bool& field) {
            if (n.has(key))
                field = n[key].boolean();
        };
        flag("collision", desc.collision);
        flag("childPose", desc.childPose);
        flag("hasInput", desc.hasInput);
        flag("outputInput", desc.outputInput);
        flag("momentum", desc.momentum);
        if (n.has("rootControl"))
            desc.rootControl = n["rootControl"].u32(0xFFFFFFFFu);
        if (n.has("method"))
            desc.method = n["method"].u32(5);
        const uint32_t type = n.has("type") ? n["type"].u32(0xFFFF) : 54;
        n.done();
        if (v.in().ok())
            out = writePhysicsNodeDefAttrib(desc, static_cast<uint16_t>(type));
    }
    if (o.has("physicsNodeSet"))
    {
        ++kinds;
        Object n = o["physicsNodeSet"].object();
        PhysicsNodeSetDefDesc desc;
        auto flag = [&](const char* key, bool& field) {
            if (n.has(key))
                field = n[key].boolean();
        };
        auto real = [&](const char* key, float& field) {
            if (n.has(key))
                field = n[key].f32();
        };
        flag("keepAwake", desc.keepAwake);
        flag("limits", desc.limits);
        flag("controllerRequest", desc.controllerRequest);
        flag("constraint", desc.constraint);
        real("maxLinearAcceleration", desc.maxLinearAcceleration);
        real("maxAngularAcceleration", desc.maxAngularAcceleration);
        real("driveStrength", desc.driveStrength);
        real("driveDamping", desc.driveDamping);
        real("driveBlend", desc.driveBlend);
        real("externalCompliance", desc.externalCompliance);
        if (n.has("separationIterations"))
            desc.separationIterations = n["separationIterations"].i32(0, 1 << 20);
        real("separationDistance", desc.separationDistance);
        real("pullStrength", desc.pullStrength);
        real("gravityCompensation", desc.gravityCompensation);
        if (n.has("requestValues"))
        {
            const std::vector<float> values = n["requestValues"].floats();
            if (v.in().ok() && values.size() != 2)
                v.in().fail(n.path(), "\"requestValues\" holds two values");
            for (size_t i = 0; i < values.size() && i < 2; ++i)
                desc.requestValues[i] = values[i];
        }
        const uint32_t type = n.has("type") ? n["type"].u32(0xFFFF) : 54;
        n.done();
        if (v.in().ok())
            out = writePhysicsNodeSetDefAttrib(desc, static_cast<uint16_t>(type));
    }
    if (o.has("bodyDef"))
        ++kinds, out = writeBodyDefAttrib(o["bodyDef"].u32());
    if (o.has("interactionProxyDef"))
        ++kinds, out = writeInteractionProxyDefAttrib(o["interactionProxyDef"].u32());
    if (o.has("behaviourSetup"))
    {
        ++kinds;
        Object b = o["behaviourSetup"].object();
        const int32_t behaviourID = b["behaviourID"].i32();
        const std::vector<uint32_t> inputs = b.has("inputs") ? b["inputs"].u32s() : std::vector<uint32_t>{};
        b.done();
        if (v.in().ok())
            out = writeBehaviourSetupAttrib(behaviourID, inputs);
    }
    if (o.has("behaviourParameters"))
    {
        ++kinds;
        Object b = o["behaviourParameters"].object();
        BehaviourParametersDesc desc;
        if (b.has("ints"))
            desc.intDefaults = b["ints"].u32s();
        if (b.has("floats"))
            desc.floatDefaults = b["floats"].floats();
        if (b.has("inputSemantics"))
            desc.inputSemantics = b["inputSemantics"].u32s(0xFFFF);
        if (b.has("outputSemantics"))
            desc.outputSemantics = b["outputSemantics"].u32s(0xFFFF);
        b.done();
        if (v.in().ok())
            out = writeBehaviourParametersAttrib(desc);
    }
    if (o.has("fixed"))
    {
        ++kinds;
        Object fixed = o["fixed"].object();
        const uint32_t type = fixed["type"].u32(0xFFFF);
        const uint32_t size = fixed["size"].u32(1u << 20);
        std::vector<uint32_t> payload = fixed.has("payload") ? fixed["payload"].u32s(255) : std::vector<uint32_t>{};
        fixed.done();
        if (v.in().ok() && (size < 16 || payload.size() > size - 16))
            v.in().fail(fixed.path(), "\"size\" holds the 16-byte header and the payload");
        if (v.in().ok())
            out = writeFixedAttrib(static_cast<uint16_t>(type), size, Bytes(payload.begin(), payload.end()));
    }
    o.done();
    if (v.in().ok() && kinds != 1)
        v.in().fail(o.path(), "an attribute is one of bool, uint, int, float, vector3, vector4, objectRef, "
                              "sourceAnim, sourceEventTracks, floatArray, uintArray, transformBuffer, blendGrid, "
                              "stateMachine, transit, transitSyncEvents, deadBlend, animToPhysicsMap, closestAnim, "
                              "closestAnimJoints, retargetMapping, retargetStorageStats, physicsNode, physicsNodeSet, "
                              "bodyDef, interactionProxyDef, behaviourSetup, behaviourParameters or fixed");
    return out;
}

std::vector<uint16_t> readNodeList(const Value& v, uint32_t numNodes)
{
    std::vector<uint16_t> out;
    for (size_t i = 0; i < v.size() && v.in().ok(); ++i)
        out.push_back(static_cast<uint16_t>(v.at(i).u32(numNodes ? numNodes - 1 : 0)));
    return out;
}

// A table of function identifiers per semantic: an object {semantic: function}
// (unnamed semantics get 0) or a full array.
std::vector<uint32_t> readSemanticTable(const Value& v, const Registry& registry, uint32_t entries,
                                        Registry::NameFn name, Registry::CountFn count, const char* what)
{
    std::vector<uint32_t> table(entries, 0);
    JsonIn& in = v.in();
    if (v.isArray())
    {
        if (v.size() > entries)
            in.fail(v.path(), "more entries than the " + std::to_string(entries) + " semantics");
        for (size_t i = 0; i < v.size() && in.ok(); ++i)
            table[i] = Registry::function(v.at(i), name, count, what);
        return table;
    }
    Object o = v.object();
    for (const std::string& key : o.keys())
    {
        if (!in.ok())
            break;
        const uint32_t s = registry.semantic(key, o.path() + "." + key, in);
        if (in.ok() && s >= entries)
            in.fail(o.path() + "." + key, "the semantic lies past the table's " + std::to_string(entries) + " entries");
        if (in.ok())
            table[s] = Registry::function(o[key.c_str()], name, count, what);
    }
    return table;
}

NodeDesc readNode(const Value& v, uint32_t numNodes, const NetworkDefDesc& net)
{
    NodeDesc node;
    if (v.isNull())
    {
        node.present = false;
        return node;
    }
    JsonIn& in = v.in();
    Object o = v.object();
    const uint64_t lastNode = numNodes ? numNodes - 1 : 0;
    node.nodeType = o["type"].u32();
    if (o.has("flags"))
        node.flags = static_cast<uint16_t>(o["flags"].u32(0xFFFF));
    if (o.has("parent"))
        node.parent = static_cast<uint16_t>(o["parent"].u32(lastNode));
    if (o.has("children"))
    {
        // A child slot may be unconnected (0xFFFF): a transition from any
        // state leaves its source to the machine.
        const Value children = o["children"];
        for (size_t i = 0; i < children.size() && in.ok(); ++i)
        {
            const uint32_t child = children.at(i).u32(0xFFFF);
            if (in.ok() && child >= numNodes && child != 0xFFFF)
                in.fail(children.at(i).path(), "a child is a node of the network or 65535 (unconnected), not " +
                                                   std::to_string(child));
            node.children.push_back(static_cast<uint16_t>(child));
        }
    }
    if (o.has("inputCPs"))
    {
        const Value inputs = o["inputCPs"];
        for (size_t i = 0; i < inputs.size() && in.ok(); ++i)
        {
            const Value pair = inputs.at(i);
            if (pair.size() != 2 && in.ok())
                in.fail(pair.path(), "an input is [source node, source pin]");
            const uint32_t source = pair.at(0).u32(0xFFFF);
            const uint32_t pin = pair.at(1).u32(0xFFFF);
            if (in.ok() && source != 0xFFFF && source > lastNode)
                in.fail(pair.path(), "the source node lies past the last node");
            node.inputCPs.emplace_back(static_cast<uint16_t>(source), static_cast<uint16_t>(pin));
        }
    }
    if (o.has("outputCPPins"))
        node.numOutputCPPins = static_cast<uint8_t>(o["outputCPPins"].u32(255));
    if (o.has("passThroughChild"))
        node.passThroughChildIndex = static_cast<uint16_t>(o["passThroughChild"].u32(0xFFFF));
    node.queuingTableIndex = static_cast<uint16_t>(
        o["queuingTable"].u32(net.queuingTables.empty() ? 0 : net.queuingTables.size() - 1));
    if (in.ok() && net.queuingTables.empty())
        in.fail(o.path(), "the network has no queuing table for its nodes");
    if (o.has("outputCPTable"))
    {
        node.outputCPTableIndex = static_cast<uint16_t>(
            o["outputCPTable"].u32(net.outputCPTables.empty() ? 0 : net.outputCPTables.size() - 1));
        if (in.ok() && net.outputCPTables.empty())
            in.fail(o.path(), "the network has no output control-parameter table");
    }
    using M = KR::Manager;
    node.deleteInstanceFnID = Registry::function(o["deleteInstance"], M::getDeleteNodeInstanceFnName,
                                                 M::getNumDeleteNodeInstanceFns, "delete-instance function");
    node.updateConnectionsFnID = Registry::function(o["updateConnections"], M::getUpdateNodeConnectionsFnName,
                                                    M::getNumUpdateNodeConnectionsFns, "update-connections function");
    node.findGeneratingNodeFnID =
        Registry::function(o["findGeneratingNode"], M::getFindGeneratingNodeForSemanticFnName,
                           M::getNumFindGeneratingNodeForSemanticFns, "find-generating-node function");
    node.initInstanceFnID = Registry::function(o["initInstance"], M::getInitNodeInstanceFnName,
                                               M::getNumInitNodeInstanceFns, "init-instance function");
    node.messageHandlerFnID = Registry::function(o["messageHandler"], M::getMessageHandlerFnName,
                                                 M::getNumMessageHandlerFns, "message handler");
    if (o.has("attribs"))
    {
        const Value attribs = o["attribs"];
        for (size_t i = 0; i < attribs.size() && in.ok(); ++i)
            node.attribs.push_back(readAttrib(attribs.at(i)));
    }
    o.done();
    return node;
}

Bytes readNetworkDef(const Value& v, const Registry& registry)
{
    JsonIn& in = v.in();
    Object o = v.object();
    NetworkDefDesc net;
    net.entriesPerTable = registry.semanticCount();
    if (o.has("animSets"))
        net.numAnimSets = static_cast<uint16_t>(o["animSets"].u32(0xFFFF));
    if (o.has("flags"))
        net.flags = static_cast<uint8_t>(o["flags"].u32(255));
    using M = KR::Manager;
    const Value queuing = o["queuingTables"];
    for (size_t i = 0; i < queuing.size() && in.ok(); ++i)
        net.queuingTables.push_back(readSemanticTable(queuing.at(i), registry, net.entriesPerTable,
                                                      M::getQueuingFnName, M::getNumQueuingFns, "queuing function"));
    if (o.has("outputCPTables"))
    {
        const Value outputs = o["outputCPTables"];
        for (size_t i = 0; i < outputs.size() && in.ok(); ++i)
            net.outputCPTables.push_back(readSemanticTable(outputs.at(i), registry, net.entriesPerTable,
                                                           M::getOutputCPTaskName, M::getNumOutputCPTasks,
                                                           "output control-parameter task"));
    }
    const Value nodes = o["nodes"];
    const uint32_t numNodes = static_cast<uint32_t>(nodes.size());
    if (in.ok() && (numNodes == 0 || numNodes > 0xFFFF))
        in.fail(nodes.path(), "a network has 1 to 65535 nodes");
    if (in.ok() && nodes.at(0).isNull())
        in.fail(nodes.at(0).path(), "node 0 is the network node");
    for (uint32_t n = 0; n < numNodes && in.ok(); ++n)
        net.nodes.push_back(readNode(nodes.at(n), numNodes, net));
    if (o.has("semanticLookupTables"))
    {
        const Value lookups = o["semanticLookupTables"];
        for (size_t i = 0; i < lookups.size() && in.ok(); ++i)
        {
            Object l = lookups.at(i).object();
            SemanticLookupDesc lookup;
            lookup.nodeType = l["nodeType"].u32();
            if (l.has("animSetStride"))
                lookup.animSetStride = static_cast<uint8_t>(l["animSetStride"].u32(255));
            lookup.entries.assign(net.entriesPerTable, 0xFF);
            Object entries = l["entries"].object();
            for (const std::string& key : entries.keys())
            {
                if (!in.ok())
                    break;
                const uint32_t s = registry.semantic(key, entries.path() + "." + key, in);
                const uint32_t index = entries[key.c_str()].u32(254);
                if (in.ok() && s >= net.entriesPerTable)
                    in.fail(entries.path() + "." + key, "the semantic lies past the table");
                if (in.ok())
                    lookup.entries[s] = static_cast<uint8_t>(index);
            }
            l.done();
            net.semanticLookupTables.push_back(std::move(lookup));
        }
    }
    if (o.has("outputCPUpdateNodes"))
        net.outputCPUpdateNodes = readNodeList(o["outputCPUpdateNodes"], numNodes);
    if (o.has("stateMachineNodes"))
        net.stateMachineNodes = readNodeList(o["stateMachineNodes"], numNodes);
    if (o.has("messageEmitterNodes"))
        net.messageEmitterNodes = readNodeList(o["messageEmitterNodes"], numNodes);
    if (o.has("nodeNames"))
    {
        net.nodeNames = readStringEntries(o["nodeNames"]);
        for (const StringEntry& e : *net.nodeNames)
            if (in.ok() && e.id >= numNodes)
                in.fail(o["nodeNames"].path(), "node " + std::to_string(e.id) + " does not exist");
    }
    if (o.has("messageNames"))
        net.messageNames = readStringEntries(o["messageNames"]);
    if (o.has("distributors"))
    {
        const Value distributors = o["distributors"];
        for (size_t i = 0; i < distributors.size() && in.ok(); ++i)
        {
            if (distributors.at(i).isNull())
                net.distributors.emplace_back();
            else
                net.distributors.push_back(MessageDistributorDesc{readNodeList(distributors.at(i), numNodes)});
        }
    }
    o.done();
    return in.ok() ? writeNetworkDef(net) : Bytes{};
}

ClipChannelDesc readClipChannel(const Value& v, uint32_t frames)
{
    JsonIn& in = v.in();
    Object o = v.object();
    ClipChannelDesc c;
    if (o.has("positions"))
    {
        const Value keys = o["positions"];
        for (size_t i = 0; i < keys.size() && in.ok(); ++i)
            c.positions.push_back(keys.at(i).float4(true));
        if (in.ok() && !c.positions.empty() && c.positions.size() != frames)
            in.fail(keys.path(), "one position per frame (" + std::to_string(frames) + ") or none");
    }
    if (o.has("attitudes"))
    {
        const Value keys = o["attitudes"];
        for (size_t i = 0; i < keys.size() && in.ok(); ++i)
            c.attitudes.push_back(keys.at(i).float4(false));
        if (in.ok() && !c.attitudes.empty() && c.attitudes.size() != frames)
            in.fail(keys.path(), "one attitude per frame (" + std::to_string(frames) + ") or none");
    }
    if (o.has("defaultPosition"))
        c.defaultPosition = o["defaultPosition"].float4(true);
    if (o.has("defaultAttitude"))
        c.defaultAttitude = o["defaultAttitude"].float4(false);
    o.done();
    return c;
}

// A clip file's name: a plain file name, so a description never writes
// outside the output's folder.
bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

ClipFile readClip(const Value& v)
{
    JsonIn& in = v.in();
    Object o = v.object();
    ClipFile out;
    out.fileName = o["file"].string();
    if (in.ok() && !isPlainFileName(out.fileName))
        in.fail(o["file"].path(), "a plain file name (no folders)");
    const std::string format = o["format"].string();
    ClipDesc desc;
    if (o.has("sampleFrequency"))
        desc.sampleFrequency = o["sampleFrequency"].f32();
    if (in.ok() && !(desc.sampleFrequency > 0.0f))
        in.fail(o["sampleFrequency"].path(), "a positive number of frames a second");
    desc.numFrames = o["frames"].u32(65535);
    if (in.ok() && desc.numFrames < 2)
        in.fail(o["frames"].path(), "a clip has at least 2 frames");
    const Value channels = o["channels"];
    for (size_t i = 0; i < channels.size() && in.ok(); ++i)
        desc.channels.push_back(readClipChannel(channels.at(i), desc.numFrames));
    if (in.ok() && (desc.channels.empty() || desc.channels.size() > 0xFFFF))
        in.fail(channels.path(), "a clip has 1 to 65535 channels");
    if (o.has("trajectory"))
        desc.trajectory = readClipChannel(o["trajectory"], desc.numFrames);
    if (o.has("sectionStarts"))
    {
        desc.sectionStarts = o["sectionStarts"].u32s(desc.numFrames ? desc.numFrames - 2 : 0);
        for (size_t i = 0; i < desc.sectionStarts.size() && in.ok(); ++i)
            if ((i == 0 && desc.sectionStarts[0] != 0) || (i > 0 && desc.sectionStarts[i] <= desc.sectionStarts[i - 1]))
                in.fail(o["sectionStarts"].path(), "sections start at rising frames from 0");
        if (in.ok() && desc.sectionStarts.empty())
            in.fail(o["sectionStarts"].path(), "at least the section at frame 0");
    }
    if (o.has("channelsPerGroup"))
        desc.channelsPerGroup = o["channelsPerGroup"].u32(0xFFFF);
    if (o.has("channelNames"))
    {
        const Value names = o["channelNames"];
        for (size_t i = 0; i < names.size() && in.ok(); ++i)
            desc.channelNames.push_back(names.at(i).string());
    }
    QsaEncoding encoding;
    if (o.has("qsa"))
    {
        if (format != "qsa" && in.ok())
            in.fail(o["qsa"].path(), "only a qsa clip takes encoding settings");
        Object q = o["qsa"].object();
        if (q.has("positionStep"))
            encoding.positionStep = q["positionStep"].f32();
        if (q.has("rotationStep"))
            encoding.rotationStep = q["rotationStep"].f32();
        if (in.ok() && !(encoding.positionStep > 0.0f && encoding.rotationStep > 0.0f))
            in.fail(q.path(), "steps are positive");
        if (q.has("splineKnotSpacing"))
            encoding.splineKnotSpacing = q["splineKnotSpacing"].u32(0xFFFF);
        if (q.has("exactKnotSpacing"))
            encoding.exactKnotSpacing = q["exactKnotSpacing"].boolean();
        if (q.has("characterSpaceRotations"))
            encoding.characterSpaceRotations = q["characterSpaceRotations"].boolean();
        if (q.has("fillDefaults"))
            encoding.fillDefaults = q["fillDefaults"].boolean();
        if (q.has("identityDefaults"))
            encoding.identityDefaults = q["identityDefaults"].boolean();
        if (q.has("referenceChannel"))
            encoding.referenceChannel = static_cast<uint16_t>(q["referenceChannel"].u32(0xFFFF));
        if (q.has("referenceRotation"))
            encoding.referenceRotation = q["referenceRotation"].float4(false);
        q.done();
    }
    o.done();
    if (!in.ok())
        return out;
    std::string error;
    if (format == "asa")
        out.bytes = writeClipASA(desc);
    else if (format == "mba")
        out.bytes = writeClipMBA(desc);
    else if (format == "nsa")
    {
        if (!writeClipNSA(desc, out.bytes, error))
            in.fail(o.path(), "the clip cannot be stored as nsa: " + error);
    }
    else if (format == "qsa")
    {
        if (!writeClipQSA(desc, encoding, out.bytes, error))
            in.fail(o.path(), "the clip cannot be stored as qsa: " + error);
    }
    else
        in.fail(o["format"].path(), "\"asa\", \"mba\", \"nsa\" or \"qsa\"");
    return out;
}

// {"height": 1.05, "radius": 0.2, ...}: every value is required, so a
// definition never silently carries a zero capsule.
Bytes readCharacterControllerDef(const Value& v)
{
    Object o = v.object();
    CharacterControllerDefDesc def;
    def.height = o["height"].f32();
    def.radius = o["radius"].f32();
    def.skinWidth = o["skinWidth"].f32();
    def.stepHeight = o["stepHeight"].f32();
    def.maxPushForce = o["maxPushForce"].f32();
    def.maxSlopeAngle = o["maxSlopeAngle"].f32();
    o.done();
    if (v.in().ok() && (def.height <= 0 || def.radius <= 0))
        v.in().fail(o.path(), "the capsule's height and radius are above 0");
    if (v.in().ok() && (def.skinWidth < 0 || def.stepHeight < 0 || def.maxPushForce < 0))
        v.in().fail(o.path(), "skin width, step height and push force are not negative");
    if (v.in().ok() && (def.maxSlopeAngle < 0 || def.maxSlopeAngle > 90))
        v.in().fail(o["maxSlopeAngle"].path(), "degrees, 0 to 90");
    return v.in().ok() ? writeCharacterControllerDef(def) : Bytes{};
}

// Per-joint quaternions: absent, or one unit-length (x, y, z, w) per joint.
std::vector<Quat4> readJointQuats(Object& o, const char* key, size_t joints)
{
    std::vector<Quat4> out;
    if (!o.has(key))
        return out;
    const Value list = o[key];
    for (size_t i = 0; i < list.size() && list.in().ok(); ++i)
    {
        const std::array<float, 4> q = list.at(i).float4(false);
        const float lengthSquared = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
        if (list.in().ok() && (lengthSquared < 0.98f || lengthSquared > 1.02f))
            list.in().fail(list.at(i).path(), "a unit quaternion (x, y, z, w)");
        out.push_back(q);
    }
    if (list.in().ok() && out.size() != joints)
        list.in().fail(list.path(), "one entry per joint of the limb");
    return out;
}

std::vector<float> readJointFloats(Object& o, const char* key, size_t joints)
{
    if (!o.has(key))
        return {};
    const Value list = o[key];
    std::vector<float> out = list.floats();
    if (list.in().ok() && out.size() != joints)
        list.in().fail(list.path(), "one entry per joint of the limb");
    return out;
}

BodyLimbDesc readBodyLimb(const Value& v, uint32_t index, uint32_t rootLimb)
{
    JsonIn& in = v.in();
    Object o = v.object();
    BodyLimbDesc l;
    l.name = o["name"].string();
    if (in.ok() && l.name.empty())
        in.fail(o["name"].path(), "a limb needs a name");
    const std::string type = o["type"].string();
    if (type == "arm")
        l.type = kBodyLimbArm;
    else if (type == "leg")
        l.type = kBodyLimbLeg;
    else if (type == "spine")
        l.type = kBodyLimbSpine;
    else if (type == "head")
        l.type = kBodyLimbHead;
    else if (in.ok())
        in.fail(o["type"].path(), "\"arm\", \"head\", \"leg\" or \"spine\"");
    // Part indices are compared against the physics rig when a body is built;
    // ones that would read as negative are refused here.
    l.rootIndex = o["root"].u32(INT32_MAX);
    l.endIndex = o["end"].u32(INT32_MAX);
    l.baseIndex = o["base"].u32(INT32_MAX);
    if (o.has("mid"))
        l.midIndex = o["mid"].i32(-1);
    l.partIndices = o["parts"].u32s(INT32_MAX);
    if (in.ok() && (l.partIndices.empty() || l.partIndices.size() > 64))
        in.fail(o["parts"].path(), "1 to 64 part indices");
    const uint32_t parts = static_cast<uint32_t>(l.partIndices.size());
    if (o.has("partsBeforeBase"))
        l.partsBeforeBase = o["partsBeforeBase"].u32(parts);
    if (o.has("totalParts"))
    {
        l.totalNumParts = o["totalParts"].u32(parts);
        if (in.ok() && l.totalNumParts == 0)
            in.fail(o["totalParts"].path(), "1 up to the chain's part count");
    }
    l.isRootLimb = index == rootLimb;
    if (o.has("pushesPartBeforeEnd"))
        l.pushesPartBeforeEnd = o["pushesPartBeforeEnd"].boolean();
    l.endOffset = readFrame(o, "endOffset");
    l.rootOffset = readFrame(o, "rootOffset");
    if (o.has("side"))
        l.side = o["side"].f32();
    l.jointIndices = o.has("joints") ? o["joints"].u32s(63) : std::vector<uint32_t>{};
    if (in.ok() && l.jointIndices.size() > 10)
        in.fail(o["joints"].path(), "at most 10 joints");
    const size_t n = l.jointIndices.size();
    if (o.has("ik"))
    {
        const std::vector<float> ik = o["ik"].floats(2);
        if (in.ok())
            l.ikScalarA = ik[0], l.ikScalarB = ik[1];
    }
    if (o.has("ikJointFlags"))
    {
        const Value flags = o["ikJointFlags"];
        for (size_t j = 0; j < flags.size() && in.ok(); ++j)
            l.ikJointFlags.push_back(flags.at(j).boolean() ? 1 : 0);
        if (in.ok() && l.ikJointFlags.size() != n)
            in.fail(flags.path(), "one entry per joint of the limb");
    }
    l.ikJointValues1 = readJointFloats(o, "ikJointValues1", n);
    l.ikJointValues2 = readJointFloats(o, "ikJointValues2", n);
    l.defaultPose = readJointQuats(o, "defaultPose", n);
    l.negativePose = readJointQuats(o, "negativePose", n);
    l.positivePose = readJointQuats(o, "positivePose", n);
    if (o.has("coupledLimit"))
    {
        Object c = o["coupledLimit"].object();
        const Value axes = c["axes"];
        for (size_t j = 0; j < axes.size() && in.ok(); ++j)
            l.coupledLimitAxes.push_back(axes.at(j).float4(true));
        if (in.ok() && l.coupledLimitAxes.size() != n)
            in.fail(axes.path(), "one axis per joint of the limb");
        l.coupledLimitStiffness = c["stiffness"].f32();
        l.coupledLimitLimit = c["limit"].f32();
        l.coupledLimitEnabled = c.has("enabled") ? c["enabled"].boolean() : true;
        if (in.ok() && l.coupledLimitEnabled && n > 6)
            in.fail(c.path(), "a coupled limit joins at most 6 joints");
        c.done();
    }
    l.referenceEndTransform = readFrame(o, "referenceEndTransform");
    l.defaultEndTransform = readFrame(o, "defaultEndTransform");
    if (o.has("referenceLength"))
        l.referenceLength = o["referenceLength"].f32();
    if (in.ok() && l.referenceLength < 0)
        in.fail(o["referenceLength"].path(), "a length is not negative");
    if (o.has("reach"))
    {
        Object reach = o["reach"].object();
        if (reach.has("frame"))
        {
            Object frame = reach["frame"].object();
            const std::array<float, 4> p = frame["position"].float4(true);
            l.reachFrameRotation = frame["attitude"].float4(false);
            frame.done();
            l.reachFramePosition = {p[0], p[1], p[2]};
        }
        l.reachAngle = reach["angle"].f32();
        l.reachDistance = reach["distance"].f32();
        if (in.ok() && (l.reachAngle < 0 || l.reachAngle > 3.14159265f))
            in.fail(reach["angle"].path(), "radians, 0 to pi");
        if (in.ok() && l.reachDistance < 0)
            in.fail(reach["distance"].path(), "a length is not negative");
        reach.done();
    }
    o.done();
    return l;
}

// The body definition. Limbs come kind by kind (arms, heads, legs, spines)
// because the behaviour network reaches a kind's limbs as the kind's first
// limb index plus an array index; the counts follow from the list.
Bytes readBodyDef(const Value& v)
{
    JsonIn& in = v.in();
    Object o = v.object();
    BodyDefDesc body;
    if (o.has("firstObject"))
        body.firstObjectID = o["firstObject"].u32();
    if (o.has("physicsRig"))
        body.physicsRigID = o["physicsRig"].u32();
    body.rootLimbIndex = o["rootLimb"].u32();
    if (o.has("sizes"))
    {
        const std::vector<float> sizes = o["sizes"].floats(3);
        if (in.ok())
            body.sizeA = sizes[0], body.sizeB = sizes[1], body.sizeC = sizes[2];
    }
    if (o.has("bodyLengths"))
    {
        const std::vector<float> lengths = o["bodyLengths"].floats(4);
        for (size_t i = 0; i < lengths.size() && i < 4; ++i)
            body.bodyLengths[i] = lengths[i];
    }
    if (o.has("defaultPose"))
    {
        // The body's own stance, fed to a behaviour's unconnected pose
        // inputs; a rig channel each, so it is never empty.
        const Value pose = o["defaultPose"];
        body.defaultPose = readTransforms(pose);
        if (in.ok() && body.defaultPose.empty())
            in.fail(pose.path(), "one transform per rig channel");
        for (size_t c = 0; c < body.defaultPose.size() && in.ok(); ++c)
        {
            const std::array<float, 4>& q = body.defaultPose[c].attitude;
            const float lengthSquared = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
            if (lengthSquared < 0.98f || lengthSquared > 1.02f)
                in.fail(pose.at(c).path() + ".attitude", "a unit quaternion (x, y, z, w)");
        }
    }
    const Value limbs = o["limbs"];
    if (in.ok() && (limbs.size() == 0 || limbs.size() > 32))
        in.fail(limbs.path(), "1 to 32 limbs");
    if (in.ok() && body.rootLimbIndex >= limbs.size())
        in.fail(o["rootLimb"].path(), "the index of one of the limbs");
    // Rank of each kind in the stored order.
    auto rank = [](int32_t type) {
        return type == kBodyLimbArm ? 0 : type == kBodyLimbHead ? 1 : type == kBodyLimbLeg ? 2 : 3;
    };
    std::set<std::string> names;
    for (size_t i = 0; i < limbs.size() && in.ok(); ++i)
    {
        BodyLimbDesc limb = readBodyLimb(limbs.at(i), static_cast<uint32_t>(i), body.rootLimbIndex);
        if (!in.ok())
            break;
        if (!names.insert(limb.name).second)
            in.fail(limbs.at(i).path(), "limb \"" + limb.name + "\" is named twice");
        else if (!body.limbs.empty() && rank(limb.type) < rank(body.limbs.back().type))
            in.fail(limbs.at(i).path(), "limbs come as arms, heads, legs, then spines");
        uint32_t* count[4] = {&body.numArms, &body.numHeads, &body.numLegs, &body.numSpines};
        ++*count[rank(limb.type)];
        body.limbs.push_back(std::move(limb));
    }
    o.done();
    return in.ok() ? writeBodyDef(body) : Bytes{};
}

// The data of one asset: exactly one kind key. `outDefaultType` is the type
// the kind implies (0: none, "type" must be given).
Bytes readAssetData(JsonIn& jsonIn, Object& asset, const Registry& registry, uint32_t& outDefaultType)
{
    JsonIn* in = &jsonIn;
    Bytes out;
    int kinds = 0;
    outDefaultType = 0;
    auto take = [&](const char* key) {
        if (!in->ok() || !asset.has(key))
            return false;
        ++kinds;
        return true;
    };
    if (take("stringTableSet"))
    {
        const Value set = asset["stringTableSet"];
        std::array<std::vector<StringEntry>, 4> tables;
        if (set.size() > 4 && in->ok())
            in->fail(set.path(), "up to four tables");
        for (size_t i = 0; i < set.size() && i < 4 && in->ok(); ++i)
            tables[i] = readStringEntries(set.at(i));
        out = writeStringTableSet(tables);
        outDefaultType = 13;
    }
    if (take("stringTable"))
        out = writeIDMappedStringTable(readStringEntries(asset["stringTable"]));
    if (take("floatArray"))
        out = writeFloatArrayAttrib(asset["floatArray"].floats());
    if (take("uintArray"))
        out = writeArrayAttrib(8, asset["uintArray"].u32s());
    if (take("boolArray"))
    {
        const Value array = asset["boolArray"];
        std::vector<uint32_t> values;
        for (size_t i = 0; i < array.size() && in->ok(); ++i)
            values.push_back(array.at(i).boolean() ? 1u : 0u);
        out = writeArrayAttrib(6, values);
    }
    if (take("intArray"))
    {
        const Value array = asset["intArray"];
        std::vector<uint32_t> values;
        for (size_t i = 0; i < array.size() && in->ok(); ++i)
            values.push_back(static_cast<uint32_t>(array.at(i).i32()));
        out = writeArrayAttrib(7, values);
    }
    if (take("transformBuffer"))
        out = writeTransformBufferAttrib(readTransforms(asset["transformBuffer"]));
    if (take("bytes"))
    {
        for (uint32_t b : asset["bytes"].u32s(255))
            out.push_back(static_cast<uint8_t>(b));
    }
    if (take("rig"))
        out = readRig(asset["rig"]), outDefaultType = 1;
    if (take("rigToAnimMap"))
        out = readRigToAnimMap(asset["rigToAnimMap"]), outDefaultType = 2;
    if (take("eventTrack"))
        out = readEventTrack(asset["eventTrack"], outDefaultType);
    if (take("physicsRigDef"))
        out = readPhysicsRigDef(asset["physicsRigDef"]), outDefaultType = 6;
    if (take("networkDef"))
        out = readNetworkDef(asset["networkDef"], registry), outDefaultType = 10;
    if (take("characterControllerDef"))
        out = readCharacterControllerDef(asset["characterControllerDef"]), outDefaultType = 7;
    if (take("bodyDef"))
        out = readBodyDef(asset["bodyDef"]), outDefaultType = 9;
    if (in->ok() && kinds != 1)
    {
        in->fail(asset.path(),
                                "an asset holds exactly one of stringTableSet, stringTable, floatArray, uintArray, "
                                "boolArray, intArray, transformBuffer, bytes, rig, rigToAnimMap, eventTrack, "
                                "physicsRigDef, networkDef, characterControllerDef, bodyDef");
    }
    return out;
}

} // namespace

bool readBundleDescription(const std::string& json, BundleDescription& out, std::string& outError)
{
    out = {};
    JsonIn in;
    if (!in.parse(json))
    {
        outError = in.error();
        return false;
    }
    Registry registry;
    Object root = in.root().object();
    const Value assets = root["assets"];
    std::set<uint32_t> ids;
    for (size_t i = 0; i < assets.size() && in.ok(); ++i)
    {
        Object asset = assets.at(i).object();
        BundleAsset a;
        uint32_t impliedType = 0;
        a.data = readAssetData(in, asset, registry, impliedType);
        a.type = asset.has("type") || impliedType == 0 ? asset["type"].u32() : impliedType;
        if (in.ok() && impliedType && a.type != impliedType)
            in.fail(asset["type"].path(), "this kind of asset is type " + std::to_string(impliedType));
        a.id = asset["id"].u32();
        if (in.ok() && !ids.insert(a.id).second)
            in.fail(asset["id"].path(), "identifier " + std::to_string(a.id) + " is used twice");
        a.alignment = impliedType ? 16 : 4;
        if (asset.has("alignment"))
        {
            a.alignment = asset["alignment"].u32(16);
            if (in.ok() && (a.alignment == 0 || (a.alignment & (a.alignment - 1))))
                in.fail(asset["alignment"].path(), "a power of two up to 16");
        }
        if (asset.has("guid"))
        {
            const std::vector<uint32_t> guid = asset["guid"].u32s(255);
            if (in.ok() && guid.size() != 16)
                in.fail(asset["guid"].path(), "16 bytes");
            for (size_t b = 0; b < guid.size() && b < 16; ++b)
                a.guid[b] = static_cast<uint8_t>(guid[b]);
        }
        asset.done();
        out.assets.push_back(std::move(a));
    }
    if (root.has("clips"))
    {
        const Value clips = root["clips"];
        std::set<std::string> names;
        for (size_t i = 0; i < clips.size() && in.ok(); ++i)
        {
            ClipFile clip = readClip(clips.at(i));
            if (in.ok() && !names.insert(clip.fileName).second)
                in.fail(clips.at(i).path(), "file \"" + clip.fileName + "\" is written twice");
            out.clips.push_back(std::move(clip));
        }
    }
    root.done();
    if (!in.ok())
    {
        outError = in.error();
        out = {};
        return false;
    }
    return true;
}

bool writeBundleFromJson(const std::string& json, Bytes& outBundle, std::string& outError)
{
    BundleDescription description;
    if (!readBundleDescription(json, description, outError))
        return false;
    outBundle = writeBundle(description.assets);
    return true;
}

} // namespace KinetraTools
