#include "NetworkCompiler.h"

#include "JsonIn.h"
#include "JsonText.h"
#include "NameList.h"

#include "QMBipedBehaviours/Behaviours/BehaviourData.h"

#include <yajl/yajl_tree.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace AnimNetworkCompiler {

namespace {

using KinetraTools::JsonIn;
using KinetraTools::JsonText;

constexpr uint32_t kNoNode = 65535;
constexpr uint16_t kFlagTransition = 0x0008;
constexpr uint16_t kFlagPassThrough = 0x0100;
// Ends the runtime's upward search for the ancestor whose transition in play
// weighs the root a physical node finds from the body.
constexpr uint16_t kFlagHandOver = 0x0010;
// A behaviour node is physical, and special: it drives the physics rig itself.
constexpr uint16_t kFlagsBehaviour = 0x0800 | 0x0020;

// Queuing tables, by index. Every playing node passes its sampled events up
// (a clip its tracks', a machine and a pass-through their child's, a transit
// both sides' blended, a behaviour an empty list), so the events of the
// clips that play reach the network's output, where the game reads them.
enum Table : uint32_t
{
    kTableNetwork,
    kTableClip,
    kTableBehaviour,
    kTableMachine,
    kTableTransit,
    kTablePassThrough,
    kTableNone,
    // A behaviour over an input passes the input's sampled events on.
    kTableBehaviourInput,
    // A blend mixes both children's poses and root motion and passes both
    // children's sampled events on; its time is its first child's.
    kTableBlend2,
    kTableFeatherBlend2,
    // A mirror reflects its child's pose and root motion; time and events
    // pass through it.
    kTableMirror,
    kTableBlendN,
    // A grid blend plays the corners of the cell its two parameters fall in,
    // blended by both (one source on a grid point, two on a cell's edge); its
    // time is its first corner's, the corners' events blended by their share.
    kTableBlendNxM,
    // A single frame hands its child a fraction of its duration from its
    // control parameter; the rest passes through it.
    kTableSingleFrame,
    // An additive blend adds its second child's attitudes to its first's
    // (positions and time the first's), both children's events passed on.
    kTableBlend2Additive,
    // A physics node pulling the body onto its input: the input's events.
    kTablePhysicsInput,
    // A freeze: the pose the network gave the frame before it began, kept.
    kTableFreeze,
    // A blend whose child at either end of its weights plays alone (the
    // other not played at all): poses, root motion and events are that
    // child's there, both children's between; its time is its first playing
    // child's.
    kTableBlend2EndsAlone,
    // A closest-anim node: its chosen child's time and events pass through
    // it; its pose and root motion are eased from the last pose into the
    // child's. Written only in networks that have one.
    kTableClosestAnim,
};

const char* const kQueuingTables = R"([
 {"CHARACTER_CONTROLLER_UPDATED": "nodeNetworkQueueUpdateCharacterController",
  "PHYSICS_UPDATED": "nodeNetworkQueueUpdatePhysics", "ROOT_UPDATED": "nodeNetworkQueueUpdateRoot",
  "MERGED_PHYSICS_RIG_TRANSFORM_BUFFER": "nodeNetworkQueueMergePhysicsRigTransformBuffer"},
 {"UPDATE_SYNC_EVENT_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
  "TIME_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
  "ANIM_SAMPLE_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
  "FRACTION_POS": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
  "LOOPED_ON_UPDATE": "nodeAnimSyncEventsQueueTimePosDynamicSyncTrack",
  "TRANSFORM_BUFFER": "nodeAnimSyncEventsQueueSampleTransformsFromAnimSource",
  "TRAJECTORY_DELTA_TRANSFORM": "nodeAnimSyncEventsQueueTrajectoryDeltaTransform",
  "SYNC_EVENT_TRACK": "nodeAnimSyncEventsQueueSyncEventTrack",
  "SAMPLED_EVENTS_BUFFER": "nodeAnimSyncEventsQueueSampledEventsBufferDynamicSyncTrack",
  "DURATION_EVENT_TRACK_SET": "nodeAnimSyncEventsQueueDurationEventsTrackSetDynamicSyncTrack"},
 {"UPDATE_TIME_POS": "queuePassThroughChild0",
  "PRE_PHYSICS_TRANSFORMS": "nodeBehaviourQueueUpdateTransformsPrePhysics",
  "TRANSFORM_BUFFER": "nodeBehaviourQueueUpdateTransformsPostPhysics",
  "TRAJECTORY_DELTA_TRANSFORM": "nodeBehaviourQueueUpdateTrajectory",
  "SAMPLED_EVENTS_BUFFER": "queueInitSampledEventsTrack"},
 {"UPDATE_TIME_POS": "stateMachineNodeQueuePassThrough", "TIME_POS": "stateMachineNodeQueuePassThrough",
  "SYNC_EVENT_TRACK": "stateMachineNodeQueuePassThrough",
  "TRANSFORM_BUFFER": "stateMachineNodeQueuePassThrough",
  "TRAJECTORY_DELTA_TRANSFORM": "stateMachineNodeQueuePassThrough",
  "SAMPLED_EVENTS_BUFFER": "stateMachineNodeQueuePassThrough"},
 {"UPDATE_TIME_POS": "nodeTransitQueueUpdateTimePos", "CP_FLOAT": "nodeTransitQueueUpdateTimePos",
  "TRANSFORM_BUFFER": "nodeTransitQueueTransformBuffs",
  "TRAJECTORY_DELTA_TRANSFORM": "transitionQueueTrajectoryDeltaInterpAttInterpPos",
  "SAMPLED_EVENTS_BUFFER": "nodeTransitBlend2QueueSampledEventsBuffers"},
 {"UPDATE_TIME_POS": "queuePassThroughChild0", "TIME_POS": "queuePassThroughChild0",
  "SYNC_EVENT_TRACK": "queuePassThroughChild0", "TRANSFORM_BUFFER": "queuePassThroughChild0",
  "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0", "SAMPLED_EVENTS_BUFFER": "queuePassThroughChild0"},
 {},
 {"UPDATE_TIME_POS": "queuePassThroughChild0",
  "PRE_PHYSICS_TRANSFORMS": "nodeBehaviourQueueUpdateTransformsPrePhysics",
  "TRANSFORM_BUFFER": "nodeBehaviourQueueUpdateTransformsPostPhysics",
  "TRAJECTORY_DELTA_TRANSFORM": "nodeBehaviourQueueUpdateTrajectory",
  "SAMPLED_EVENTS_BUFFER": "queuePassThroughChild0"},
 {"UPDATE_TIME_POS": "queuePassThroughChild0", "TIME_POS": "queuePassThroughChild0",
  "SYNC_EVENT_TRACK": "queuePassThroughChild0",
  "TRANSFORM_BUFFER": "nodeBlend2QueueBlend2TransformBuffsInterpAttInterpPos",
  "TRAJECTORY_DELTA_TRANSFORM": "nodeBlend2QueueTrajectoryDeltaTransformInterpAttInterpPos",
  "SAMPLED_EVENTS_BUFFER": "nodeBlend2OptQueueSampledEventsBuffers"},
 {"UPDATE_TIME_POS": "queuePassThroughChild0", "TIME_POS": "queuePassThroughChild0",
  "SYNC_EVENT_TRACK": "queuePassThroughChild0",
  "TRANSFORM_BUFFER": "nodeFeatherBlend2QueueFeatherBlend2TransformBuffsInterpAttInterpPos",
  "TRAJECTORY_DELTA_TRANSFORM": "nodeFeatherBlend2QueueTrajectoryDeltaTransformInterpAttInterpPos",
  "SAMPLED_EVENTS_BUFFER": "nodeBlend2QueueSampledEventsBuffers"},
 {"UPDATE_TIME_POS": "queuePassThroughChild0", "TIME_POS": "queuePassThroughChild0",
  "SYNC_EVENT_TRACK": "queuePassThroughChild0", "TRANSFORM_BUFFER": "nodeMirrorQueueTransformBuff",
  "TRAJECTORY_DELTA_TRANSFORM": "nodeMirrorQueueTrajectoryDeltaTransform",
  "SAMPLED_EVENTS_BUFFER": "queuePassThroughChild0"},
 {"UPDATE_TIME_POS": "queuePassThroughChild0", "TIME_POS": "queuePassThroughChild0",
  "SYNC_EVENT_TRACK": "queuePassThroughChild0",
  "TRANSFORM_BUFFER": "nodeBlendNQueueBlend2TransformBuffsInterpAttInterpPos",
  "TRAJECTORY_DELTA_TRANSFORM": "nodeBlendNQueueTrajectoryDeltaTransformInterpAttInterpPos",
  "SAMPLED_EVENTS_BUFFER": "nodeBlendNQueueSampledEventsBuffers"},
 {"UPDATE_TIME_POS": "queuePassThroughChild0", "TIME_POS": "queuePassThroughChild0",
  "SYNC_EVENT_TRACK": "queuePassThroughChild0",
  "TRANSFORM_BUFFER": "nodeBlendNXMOptQueueBlendTransformBuffsInterpAttInterpPos",
  "TRAJECTORY_DELTA_TRANSFORM": "nodeBlendNXMOptQueueTrajectoryDeltaTransformInterpAttInterpPos",
  "SAMPLED_EVENTS_BUFFER": "nodeBlendNXMQueueSampledEventsBuffers"},
 {"UPDATE_TIME_POS": "nodeSingleFrameQueueUpdateTimePos", "TIME_POS": "queuePassThroughChild0",
  "SYNC_EVENT_TRACK": "queuePassThroughChild0", "TRANSFORM_BUFFER": "queuePassThroughChild0",
  "TRAJECTORY_DELTA_TRANSFORM": "queuePassThroughChild0", "SAMPLED_EVENTS_BUFFER": "queuePassThroughChild0"},
 {"UPDATE_TIME_POS": "queuePassThroughChild0", "TIME_POS": "queuePassThroughChild0",
  "SYNC_EVENT_TRACK": "queuePassThroughChild0",
  "TRANSFORM_BUFFER": "nodeBlend2QueueBlend2TransformBuffsAddAttInterpPos",
  "TRAJECTORY_DELTA_TRANSFORM": "nodeBlend2QueueTrajectoryDeltaTransformAddAttAddPos",
  "SAMPLED_EVENTS_BUFFER": "nodeBlend2QueueSampledEventsBuffers"},
 {"UPDATE_TIME_POS": "queuePassThroughChild0",
  "PRE_PHYSICS_TRANSFORMS": "nodePhysicsQueueUpdateTransformsPrePhysics",
  "TRANSFORM_BUFFER": "nodePhysicsQueueUpdateTransformsPostPhysics",
  "TRAJECTORY_DELTA_TRANSFORM": "nodePhysicsQueueUpdateTrajectory",
  "SAMPLED_EVENTS_BUFFER": "queuePassThroughChild0"},
 {"TRANSFORM_BUFFER": "nodeFreezePassThroughLastTransformsOnce", "SAMPLED_EVENTS_BUFFER": "queueInitSampledEventsTrack"},
 {"UPDATE_TIME_POS": "queuePassThroughChild0", "TIME_POS": "queuePassThroughChild0",
  "SYNC_EVENT_TRACK": "queuePassThroughChild0",
  "TRANSFORM_BUFFER": "nodeBlend2OptQueueBlend2TransformBuffsInterpAttInterpPos",
  "TRAJECTORY_DELTA_TRANSFORM": "nodeBlend2OptQueueTrajectoryDeltaTransformInterpAttInterpPos",
  "SAMPLED_EVENTS_BUFFER": "nodeBlend2OptQueueSampledEventsBuffers"}])";
const char* const kClosestAnimQueuingTable = R"(
 {"UPDATE_TIME_POS": "queuePassThroughChild0", "TIME_POS": "queuePassThroughChild0",
  "SYNC_EVENT_TRACK": "queuePassThroughChild0", "TRANSFORM_BUFFER": "nodeClosestAnimQueueTransforms",
  "TRAJECTORY_DELTA_TRANSFORM": "nodeClosestAnimQueueTrajectoryDeltaTransform",
  "SAMPLED_EVENTS_BUFFER": "queuePassThroughChild0"})";

// Output control-parameter tables, by index: none (control parameters keep
// what the game sets), and the one-input arithmetic operator's float pin.
enum OutputTable : uint32_t
{
    kOutputTableNone,
    kOutputTableOneInputArithmetic,
};
const char* const kOutputCPTables = R"([[], ["nodeOperatorOneInputArithmeticOutputCPUpdateFloat"]])";

// Node types this compiler writes.
constexpr uint32_t kTypeNetwork = 9;
constexpr uint32_t kTypePassThrough = 1;
constexpr uint32_t kTypeMachine = 10;
constexpr uint32_t kTypeClip = 104;
constexpr uint32_t kTypeTransit = 402;
// The network format's behaviour node type. Not 400: the runtime takes
// 400-403 for its transitions, and would walk a behaviour node's inputs as a
// transition's source and destination.
constexpr uint32_t kTypeBehaviour = 117;
constexpr uint32_t kTypeSwitch = 134;
constexpr uint32_t kTypeBlend2 = 107;
constexpr uint32_t kTypeFeatherBlend2 = 109;
constexpr uint32_t kTypeMirror = 138;
constexpr uint32_t kTypeBlendN = 111;
constexpr uint32_t kTypeBlendNxM = 112;
constexpr uint32_t kTypeSingleFrame = 127;
constexpr uint32_t kTypeOperatorOneInputArithmetic = 201;
// The one-input arithmetic operator's definition: a fixed attribute whose
// vector constant lies at 16, its operation code at 32 and its scalar
// constant at 36.
constexpr uint32_t kAttribTypeOperatorDef = 54;
constexpr uint32_t kOperatorDefSize = 48;
// The mirror mapping attribute's type, and its fixed part: the header, the
// axis, the five tables' counts and offsets, padded to where the bone pairs
// start (48 bytes each: two offset quaternions, the two channels, padding).
constexpr uint32_t kAttribTypeMirroredAnimMapping = 70;
constexpr uint32_t kMirrorMappingHeader = 64;
constexpr uint32_t kMirrorBonePairSize = 48;
constexpr uint32_t kTypePhysics = 200;
constexpr uint32_t kTypeClosestAnim = 141;

// A transition condition on a playback fraction crossing a value, and the
// semantic of the fraction position it reads.
constexpr uint32_t kConditionCrossedFraction = 603;
constexpr uint32_t kSemanticFractionPos = 4;
// A transition condition on a node having played last frame (inverted by
// bit 0 of its third parameter byte).
constexpr uint32_t kConditionNodeActive = 617;

enum class ParamType
{
    Float,
    Bool,
    Int,
    Vector3,
    Vector4,
};

struct ParamTemplate
{
    ParamType type;
    const char* name;
    uint32_t nodeType;
    const char* semantic;
    const char* init;
    const char* defaultValue;
};

const ParamTemplate kParams[] = {
    {ParamType::Float, "float", 20, "CP_FLOAT", "nodeControlParamFloatInitInstance", R"({"float": 0})"},
    {ParamType::Bool, "bool", 21, "CP_BOOL", "nodeControlParamBoolInitInstance", R"({"bool": false})"},
    {ParamType::Int, "int", 22, "CP_INT", "nodeControlParamIntInitInstance", R"({"int": 0})"},
    {ParamType::Vector3, "vector3", 23, "CP_VECTOR3", "nodeControlParamVector3InitInstance",
     R"({"vector3": [0, 0, 0]})"},
    {ParamType::Vector4, "vector4", 24, "CP_VECTOR4", "nodeControlParamVector4InitInstance",
     R"({"vector4": [0, 0, 0, 0]})"},
};

// The behaviour library's defaults, for the behaviours the descriptions use.
// A behaviour's parameters are one integer and one float array, its control
// values first and its message values after them; a value past an array's
// end keeps the behaviour's own value at creation.
struct BehaviourTemplate
{
    int32_t id;
    const char* parameters;
};
// Balance: legs and arms support and step at full strength, and the balance
// assistant holds the pelvis upright and the centre of mass over the feet at
// full strength (floats 19 and 20), its push taken back through the
// supporting feet (int 2) and its acceleration limited to 45 body lengths
// per squared time unit (float 49; its creation value 0 would leave the push
// unlimited). Floats 21 to 48 carry the behaviour's values at creation.
const BehaviourTemplate kBehaviours[] = {
    {5, R"({"ints": [0, 0, 1], "floats": [0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1,)"
        R"( 1, 2, 0, 0.8, 1, 0.3, 1, 0, 20, 1, 0.07, 0.1, 0.4, 1, -45, 25, -30, 30, -45, 45, 0.4, 1, 0.3, 0.4,)"
        R"( 1, 0, 1, 0.2, 45]})"},
};

// The behaviour library's behaviours by ID (1-25): a leaf named after one
// (digits aside) is that behaviour's node on a character with a body.
const char* const kBehaviourNames[] = {
    "",                                                                                   // no behaviour 0
    "Animate",    "ArmsBrace",       "ArmsPlacement",  "ArmsWindmill", "Balance",         // 1-5
    "BalancePoser", "Characteristics", "SomatraRagdoll", "Eyes",       "FreeFall",        // 6-10
    "HazardAwareness", "HeadAvoid",  "HeadDodge",      "Hold",         "HoldAction",      // 11-15
    "IdleAwake",  "LegsPedal",       "Look",           "Observe",      "Protect",         // 16-20
    "ReachForBody", "ReachForWorld", "Shield",         "ShieldAction", "Writhe",          // 21-25
};

// How many animation inputs each behaviour takes, by ID. The node's set-up
// lists every one of them, the unconnected ones marked, because the runtime
// feeds an input without a connection from the body's default pose: a
// Balance driving the body on its own still needs the pose it balances in.
const uint32_t kBehaviourAnimationInputs[] = {
    0,                //
    1, 0, 0, 0, 2,    // 1-5: Animate, Balance
    0, 0, 0, 0, 0,    // 6-10
    0, 0, 0, 0, 0,    // 11-15
    1, 0, 0, 0, 0,    // 16-20: IdleAwake
    1, 0, 1, 1, 1,    // 21-25: ReachForBody, Shield, ShieldAction, Writhe
};
static_assert(std::size(kBehaviourAnimationInputs) == std::size(kBehaviourNames));
// A set-up's entry for an input without a connection.
constexpr uint32_t kUnconnectedInput = 0xFFFFu;

int32_t behaviourByName(const std::string& name)
{
    std::string base = name;
    while (!base.empty() && base.back() >= '0' && base.back() <= '9')
        base.pop_back();
    for (int32_t id = 1; id < static_cast<int32_t>(std::size(kBehaviourNames)); ++id)
        if (base == kBehaviourNames[id])
            return id;
    return 0;
}

enum class Kind
{
    Network,
    Parameter,
    Machine,
    Transit,
    Clip,
    Behaviour,
    PassThrough,
    Switch,
    Blend,
    Mirror,
    SingleFrame,
    Operator,
    Freeze,
    ClosestAnim,
};

// ---------------------------------------------------------------------------
// Copying generated JSON through unchanged.

void quote(const std::string& text, std::string& out)
{
    out += '"';
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c < 0x20)
        {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        }
        else
        {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

void writeRaw(yajl_val v, std::string& out)
{
    if (!v || YAJL_IS_NULL(v))
        out += "null";
    else if (YAJL_IS_TRUE(v))
        out += "true";
    else if (YAJL_IS_FALSE(v))
        out += "false";
    else if (YAJL_IS_NUMBER(v))
        out += YAJL_GET_NUMBER(v); // the text as read: nothing is reformatted
    else if (YAJL_IS_STRING(v))
        quote(YAJL_GET_STRING(v), out);
    else if (YAJL_IS_ARRAY(v))
    {
        out += '[';
        for (size_t i = 0; i < v->u.array.len; ++i)
        {
            if (i)
                out += ", ";
            writeRaw(v->u.array.values[i], out);
        }
        out += ']';
    }
    else
    {
        out += '{';
        for (size_t i = 0; i < v->u.object.len; ++i)
        {
            if (i)
                out += ", ";
            quote(v->u.object.keys[i], out);
            out += ": ";
            writeRaw(v->u.object.values[i], out);
        }
        out += '}';
    }
}

yajl_val member(yajl_val object, const char* key)
{
    if (!object || !YAJL_IS_OBJECT(object))
        return nullptr;
    for (size_t i = 0; i < object->u.object.len; ++i)
        if (std::string(object->u.object.keys[i]) == key)
            return object->u.object.values[i];
    return nullptr;
}

struct TreeDeleter
{
    void operator()(yajl_val v) const { yajl_tree_free(v); }
};
using Tree = std::unique_ptr<yajl_val_s, TreeDeleter>;

// The Balance behaviour's float parameters as its record holds them at
// creation, by index: 0 for the control values, then every message value
// to the last it reads. Each of the balance and readiness poses' limb
// weights shares its message value with one of the record's copies of the
// twelve weights, and the copy's value is the one it starts with; the pose
// record's own 0 would weigh the pose at nothing.
std::vector<float> balanceFloatsAtCreation()
{
    using QMBipedBehaviours::BalanceBehaviourData;
    using QMBipedBehaviours::BodyPoseData;
    using QMBipedBehaviours::ParamSource;
    const BalanceBehaviourData record{};
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    const auto inPose = [](uint32_t offset) {
        for (const size_t pose : {offsetof(BalanceBehaviourData, balancePose), offsetof(BalanceBehaviourData, readinessPose)})
            if (offset >= pose && offset < pose + sizeof(BodyPoseData))
                return true;
        return false;
    };
    std::vector<float> values(BalanceBehaviourData::kParamNeeds.messageFloats, 0.0f);
    for (const QMBipedBehaviours::ParamField& f : QMBipedBehaviours::kBalanceParamFields)
        if (f.source == ParamSource::messageFloat && !inPose(f.offset))
            std::memcpy(&values[f.index], bytes + f.offset, f.count * sizeof(float));
    return values;
}

// A Balance node's parameters with every float the behaviour reads: those
// given, then the record's values at creation for the rest. Without them the
// poses' limb weights, the last of its message values, stayed 0.
std::string withEveryBalanceFloat(const std::string& parameters)
{
    char message[128];
    Tree tree(yajl_tree_parse(parameters.c_str(), message, sizeof message));
    if (!tree || !YAJL_IS_OBJECT(tree.get()))
        return parameters;
    static const std::vector<float> atCreation = balanceFloatsAtCreation();
    yajl_val floats = member(tree.get(), "floats");
    const size_t given = floats && YAJL_IS_ARRAY(floats) ? floats->u.array.len : 0;
    if ((floats && !YAJL_IS_ARRAY(floats)) || given >= atCreation.size())
        return parameters;
    std::string out = "{";
    bool first = true;
    const auto put = [&](const char* key, const std::string& value) {
        if (!first)
            out += ", ";
        first = false;
        quote(key, out);
        out += ": " + value;
    };
    std::string rest;
    for (size_t i = given; i < atCreation.size(); ++i)
    {
        JsonText number;
        number.value(static_cast<double>(atCreation[i]));
        rest += (rest.empty() ? "" : ", ") + number.text();
    }
    for (size_t i = 0; i < tree->u.object.len; ++i)
    {
        std::string value;
        writeRaw(tree->u.object.values[i], value);
        if (tree->u.object.values[i] == floats)
        {
            value.pop_back();
            value += (given ? ", " : "") + rest + "]";
        }
        put(tree->u.object.keys[i], value);
    }
    if (!floats)
        put("floats", "[" + rest + "]");
    return out + "}";
}

// ---------------------------------------------------------------------------
// The character's generated assets: what the network takes from them.

struct ClipInfo
{
    uint32_t animation = 0;
    std::string format;
    double duration = 0;
    std::vector<std::pair<std::string, uint32_t>> tracks; // kind, asset id
    // The trajectory channel at the first and the last frame: a looping
    // clip's root motion carries on across its wrap from these.
    bool hasTrajectory = false;
    std::vector<double> startPosition, startAttitude, endPosition, endAttitude;
};

// Numbers 0..n-1 of an array value; empty when it is not n numbers.
std::vector<double> numbersOf(yajl_val v, size_t n)
{
    std::vector<double> out;
    if (!v || !YAJL_IS_ARRAY(v) || v->u.array.len != n)
        return out;
    for (size_t i = 0; i < n; ++i)
    {
        if (!YAJL_IS_NUMBER(v->u.array.values[i]))
            return {};
        out.push_back(YAJL_GET_DOUBLE(v->u.array.values[i]));
    }
    return out;
}

// A channel's value at its first (`last` false) or last frame: its keyed
// values, else its default.
std::vector<double> channelEnd(yajl_val channel, const char* keyed, const char* fixed, size_t n, bool last)
{
    if (yajl_val values = member(channel, keyed); values && YAJL_IS_ARRAY(values) && values->u.array.len > 0)
        return numbersOf(values->u.array.values[last ? values->u.array.len - 1 : 0], n);
    return numbersOf(member(channel, fixed), n);
}

struct Character
{
    Tree tree;
    std::string rigName;
    yajl_val assets = nullptr;
    size_t networkIndex = 0;
    yajl_val networkNode0 = nullptr;
    yajl_val networkLookup9 = nullptr; // node 0's semantic lookup
    uint32_t bodyDef = 0;
    uint32_t mapEntries = 0;
    uint32_t mapTable = 0;
    std::map<std::string, ClipInfo> clips; // by clip name
    std::vector<std::string> bones;        // the rig's joints, by channel
};

bool readCharacter(const SourceText& source, Character& out, std::string& error)
{
    char message[256] = {};
    out.tree.reset(yajl_tree_parse(source.text.c_str(), message, sizeof message));
    auto fail = [&](const std::string& why) {
        error = source.file + ": " + why;
        return false;
    };
    if (!out.tree)
        return fail(std::string("not JSON: ") + message);
    out.assets = member(out.tree.get(), "assets");
    if (!out.assets || !YAJL_IS_ARRAY(out.assets))
        return fail("$.assets: missing");
    bool haveNetwork = false;
    std::map<uint32_t, std::pair<std::string, std::string>> files; // animation id -> file, format
    std::map<std::string, yajl_val> clipDescriptions;
    for (size_t i = 0; i < out.assets->u.array.len; ++i)
    {
        yajl_val asset = out.assets->u.array.values[i];
        yajl_val id = member(asset, "id");
        const uint32_t assetID = id && YAJL_IS_INTEGER(id) ? static_cast<uint32_t>(YAJL_GET_INTEGER(id)) : 0;
        if (yajl_val network = member(asset, "networkDef"))
        {
            haveNetwork = true;
            out.networkIndex = i;
            yajl_val nodes = member(network, "nodes");
            if (!nodes || !YAJL_IS_ARRAY(nodes) || nodes->u.array.len == 0)
                return fail("the generated network has no node 0");
            out.networkNode0 = nodes->u.array.values[0];
            yajl_val names = member(network, "nodeNames");
            if (names && YAJL_IS_ARRAY(names) && names->u.array.len)
                if (yajl_val name = member(names->u.array.values[0], "name"); name && YAJL_IS_STRING(name))
                    out.rigName = YAJL_GET_STRING(name);
            yajl_val lookups = member(network, "semanticLookupTables");
            for (size_t l = 0; lookups && YAJL_IS_ARRAY(lookups) && l < lookups->u.array.len; ++l)
            {
                yajl_val type = member(lookups->u.array.values[l], "nodeType");
                if (type && YAJL_IS_INTEGER(type) && YAJL_GET_INTEGER(type) == kTypeNetwork)
                    out.networkLookup9 = lookups->u.array.values[l];
            }
        }
        else if (member(asset, "bodyDef"))
            out.bodyDef = assetID;
        else if (yajl_val rig = member(asset, "rig"))
        {
            yajl_val names = member(rig, "boneNames");
            for (size_t k = 0; names && YAJL_IS_ARRAY(names) && k < names->u.array.len; ++k)
                if (YAJL_IS_STRING(names->u.array.values[k]))
                    out.bones.push_back(YAJL_GET_STRING(names->u.array.values[k]));
        }
        else if (yajl_val map = member(asset, "rigToAnimMap"))
        {
            if (member(map, "entries"))
                out.mapEntries = assetID;
            else
                out.mapTable = assetID;
        }
        else if (yajl_val set = member(asset, "stringTableSet"))
        {
            if (!YAJL_IS_ARRAY(set) || set->u.array.len < 2)
                continue;
            yajl_val names = set->u.array.values[0], formats = set->u.array.values[1];
            for (size_t k = 0; YAJL_IS_ARRAY(names) && k < names->u.array.len; ++k)
            {
                yajl_val entry = names->u.array.values[k];
                yajl_val anim = member(entry, "id"), file = member(entry, "name");
                if (!anim || !file)
                    continue;
                const uint32_t animation = static_cast<uint32_t>(YAJL_GET_INTEGER(anim));
                std::string format;
                for (size_t f = 0; YAJL_IS_ARRAY(formats) && f < formats->u.array.len; ++f)
                {
                    yajl_val fe = formats->u.array.values[f];
                    yajl_val fid = member(fe, "id");
                    if (fid && YAJL_GET_INTEGER(fid) == static_cast<long long>(animation))
                        format = YAJL_GET_STRING(member(fe, "name"));
                }
                files[animation] = {YAJL_GET_STRING(file), format};
            }
        }
    }
    if (!haveNetwork || !out.networkNode0 || !out.networkLookup9)
        return fail("no generated network definition with node 0 and its semantic lookup");
    if (yajl_val clips = member(out.tree.get(), "clips"); clips && YAJL_IS_ARRAY(clips))
        for (size_t i = 0; i < clips->u.array.len; ++i)
        {
            yajl_val clip = clips->u.array.values[i];
            yajl_val file = member(clip, "file");
            if (file && YAJL_IS_STRING(file))
                clipDescriptions[YAJL_GET_STRING(file)] = clip;
        }
    // Event tracks are named "CLIP.TRACK".
    std::map<std::string, std::vector<std::pair<std::string, uint32_t>>> tracks;
    for (size_t i = 0; i < out.assets->u.array.len; ++i)
    {
        yajl_val asset = out.assets->u.array.values[i];
        yajl_val track = member(asset, "eventTrack");
        if (!track)
            continue;
        yajl_val name = member(track, "name"), kind = member(track, "kind");
        if (!name || !kind || !YAJL_IS_STRING(name) || !YAJL_IS_STRING(kind))
            continue;
        const std::string full = YAJL_GET_STRING(name);
        const size_t dot = full.find('.');
        if (dot == std::string::npos)
            continue;
        tracks[full.substr(0, dot)].emplace_back(YAJL_GET_STRING(kind),
                                                 static_cast<uint32_t>(YAJL_GET_INTEGER(member(asset, "id"))));
    }
    for (const auto& [animation, file] : files)
    {
        const size_t dot = file.first.rfind('.');
        const std::string name = file.first.substr(0, dot);
        ClipInfo info;
        info.animation = animation;
        info.format = file.second;
        auto found = clipDescriptions.find(file.first);
        if (found != clipDescriptions.end())
        {
            yajl_val frames = member(found->second, "frames");
            yajl_val frequency = member(found->second, "sampleFrequency");
            if (frames && frequency && YAJL_IS_NUMBER(frames) && YAJL_IS_NUMBER(frequency) &&
                YAJL_GET_DOUBLE(frequency) > 0)
                info.duration = (YAJL_GET_DOUBLE(frames) - 1) / YAJL_GET_DOUBLE(frequency);
            if (yajl_val trajectory = member(found->second, "trajectory"))
            {
                info.startPosition = channelEnd(trajectory, "positions", "defaultPosition", 3, false);
                info.endPosition = channelEnd(trajectory, "positions", "defaultPosition", 3, true);
                info.startAttitude = channelEnd(trajectory, "attitudes", "defaultAttitude", 4, false);
                info.endAttitude = channelEnd(trajectory, "attitudes", "defaultAttitude", 4, true);
                info.hasTrajectory = !info.startPosition.empty() && !info.endPosition.empty() &&
                                     !info.startAttitude.empty() && !info.endAttitude.empty();
            }
        }
        if (info.duration <= 0)
            return fail("the clip file " + file.first + " has no frames in the description");
        info.tracks = tracks[name];
        // A clip goes by its file name, and by its plain name in the first
        // format listed.
        out.clips[file.first] = info;
        out.clips.emplace(name, info);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Patterns: '*' matches any run of characters (across '|' too), the rest
// matches itself.

bool globMatch(const std::string& pattern, const std::string& text)
{
    size_t p = 0, t = 0, star = std::string::npos, mark = 0;
    while (t < text.size())
    {
        if (p < pattern.size() && pattern[p] == '*')
        {
            star = p++;
            mark = t;
        }
        else if (p < pattern.size() && pattern[p] == text[t])
        {
            ++p;
            ++t;
        }
        else if (star != std::string::npos)
        {
            p = star + 1;
            t = ++mark;
        }
        else
            return false;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string lastSegment(const std::string& path)
{
    const size_t bar = path.rfind('|');
    return bar == std::string::npos ? path : path.substr(bar + 1);
}

std::string stripDigits(std::string text)
{
    while (!text.empty() && text.back() >= '0' && text.back() <= '9')
        text.pop_back();
    return text;
}

bool isClipName(const std::string& name)
{
    static const std::regex numbered("^_[0-9]{5}_.*");
    return std::regex_match(name, numbered);
}

bool isGrouper(const std::string& name)
{
    return startsWith(name, "BehaviourGrouper") || startsWith(name, "Grouper");
}

bool isOperator(const std::string& name)
{
    return startsWith(name, "Operator");
}

// Output priority inside a state: lower wins; -1 never an output.
int outputPriority(const std::string& name, Kind kind)
{
    if (kind == Kind::Parameter || kind == Kind::Transit || kind == Kind::Operator || isOperator(name))
        return -1;
    if (startsWith(name, "SetNonPhysicsTransforms"))
        return 0;
    if (isGrouper(name))
        return 1;
    for (const char* blend : {"Blend2_", "BlendN", "FeatherBlend2_", "Switch", "Sequence", "ClosestAnim", "BlendTree"})
        if (startsWith(name, blend))
            return 2;
    if (name.find("Switch") != std::string::npos) // "StartSwitch", "EndSwitch"
        return 2;
    // Filters over one input stand above what they filter, below a blend.
    for (const char* filter : {"MirrorTransforms", "FilterTransforms", "PlaySpeedModifier", "SingleFrame", "Freeze"})
        if (startsWith(name, filter))
            return 3;
    if (kind == Kind::Machine)
        return 4;
    if (kind == Kind::Clip)
        return 5;
    if (kind == Kind::Behaviour)
        return 6;
    return 7;
}

// ---------------------------------------------------------------------------
// The description.

struct ClipRule
{
    std::string match;
    std::string clip;
    bool loop = true;
    std::string path; // JSON path, for refusals
    uint32_t uses = 0;
};

struct TransitionRule
{
    std::string match;
    std::string path;
    std::string request; // empty: the default
    bool cleared = false;
    bool hasCompare = false;
    std::string parameter;
    bool greater = true;
    float value = 0;
    float duration = -1;
    bool dormant = false;
    bool clipEnd = false; // when the source's clip comes to its end
    bool restart = true;  // from any state: also from its own destination
    std::string endOf;    // when this clip (played anywhere below) comes to its end
    std::vector<std::string> except; // from any state but these
    std::string exceptPath;
    // Only while this node (anywhere in the network) played last frame.
    std::string whilePlays;
    std::string whilePath;
    uint32_t whileNode = kNoNode;
    // The source state when the name's left side names none of the
    // machine's states (a group of states the paths do not list).
    std::string from;
    uint32_t uses = 0;
};

struct BehaviourRule
{
    std::string node;
    std::string input; // empty: it drives the body without one
    int32_t behaviour = 0;
    // "keyframe": no behaviour but a physics node driving every part of the
    // body onto its input's pose; it needs an input. The parts stay dynamic
    // and are given the velocities that carry them onto the pose within the
    // step (they collide, push and are pushed).
    // "soft": the keyframe drive with a tenth of its bounds on each step's
    // change of a part's velocity, so the body yields to what pushes it and
    // comes back onto the pose over many steps rather than a few.
    // "joints": the keyframe drive with the joint motors beside it, holding
    // every joint at its input's angle: a body without footing is held by
    // the motors alone, one stiff body that topples whole.
    std::string drive;
    std::string path;
};

// A behaviour node's control values: its record's control slots start from
// `ints` and `floats`, and each input's slot (an integer slot for a bool or
// int parameter, one to four float slots for a float or vector parameter)
// follows its control parameter every frame.
struct ControlInput
{
    bool integer = false; // an integer slot, else float slots
    uint32_t slot = 0;
    std::string parameter;
    std::string path;
};

struct BehaviourControlRule
{
    std::string node;
    std::string path;
    std::vector<uint32_t> ints;
    std::vector<float> floats;
    std::vector<ControlInput> inputs;
};

struct WiringRule
{
    std::string node;
    std::vector<std::string> children;
    std::string path;
    bool applied = false;
    bool output = false; // the node is its state's output, whatever the priorities say
    bool chosen = false;  // ... and a state took it
    // A blend of its two children: by a float control parameter mapped
    // through the two child weights, or by a fixed weight; with bone
    // weights a feather blend, each joint by the weight times its own.
    bool blend = false;
    std::string parameter;
    std::vector<float> weights; // one a child, in order
    float weight = -1; // fixed; below 0 the parameter gives it
    std::vector<std::pair<std::string, float>> boneWeights;
    std::string blendPath;
    // A grid blend: A x B children, child i * B + j at position i of the
    // first parameter and j of the second.
    std::vector<std::string> gridParameters;
    std::vector<float> gridX, gridY;
    // Additive: the second child's attitudes are added to the first's by
    // the weight; positions stay the first's.
    bool additive = false;
    // At either end of its weights that child alone plays; the other is not
    // played (and starts afresh when the weight leaves the end), so the
    // transitions above see the playing child's time.
    bool endsAlone = false;
    // A single frame: its one child held at the fraction of its duration
    // that a float control parameter (or operator) gives.
    bool singleFrame = false;
    std::string frameParameter;
    std::string framePath;
};

// An operator: a float computed each frame from one float control
// parameter or operator and a constant.
struct OperatorRule
{
    std::string node;
    std::string input;
    uint32_t code = 0; // the runtime's one-input arithmetic: 0 x*k, 1 x+k, 2 x/k, 3 x-k
    float constant = 0;
    std::string path;
};

// A switch that plays one of its cases by a float control parameter: the
// case whose value lies nearest the parameter's.
struct SwitchRule
{
    std::string node;
    std::string parameter;
    std::vector<std::pair<float, std::string>> cases; // value, child; ascending once read
    std::vector<std::string> casePaths;             // JSON path of each case, as written
    std::string path;
    bool applied = false;
    bool output = false; // the switch is its state's output, whatever the priorities say
    bool chosen = false;  // ... and a state took it
};

// A transition the description adds between states the paths list: a node
// after the list's, named by its path.
struct AddedTransition
{
    std::string path;     // its node's path: the machine's, "|", SOURCE_DESTINATION
    std::string jsonPath; // for refusals
    uint32_t node = 0;
};

struct MachineRule
{
    std::string path;
    std::string jsonPath;
    std::string initial;
    bool machine = true;
};

struct Description
{
    std::string rig;
    uint32_t networkID = 0; // 0: the character's
    std::string output;
    float defaultDuration = 0.2f;
    std::vector<MachineRule> machines;
    std::vector<std::pair<std::string, std::string>> clipNodes; // pattern, JSON path
    std::vector<ClipRule> clips;
    std::vector<std::pair<std::pair<std::string, std::string>, ParamType>> parameters; // (pattern, path), type
    std::vector<TransitionRule> transitions;
    std::vector<BehaviourRule> behaviours;
    std::vector<BehaviourControlRule> behaviourControls;
    std::vector<WiringRule> wiring;
    std::vector<SwitchRule> switches;
    std::vector<OperatorRule> operators;
    std::vector<AddedTransition> added; // their rules lead the transition rules
    std::map<std::string, std::vector<std::string>> aliases; // by path
    std::map<std::string, std::string> aliasPaths;           // JSON path of each
    // Patterns of entries game code reads that may stay pass-throughs until
    // the routine or object playing them exists.
    std::vector<std::pair<std::string, std::string>> dormant; // pattern, JSON path
    // Leaves compiled as the runtime's freeze (path, JSON path).
    std::vector<std::pair<std::string, std::string>> freezes;
    std::string expectations; // JSON array text
};

bool readDescription(const SourceText& source, Description& out, std::string& error)
{
    JsonIn in;
    auto fail = [&](const std::string& why) {
        error = source.file + ": " + why;
        return false;
    };
    if (!in.parse(source.text))
        return fail(in.error());
    JsonIn::Object root = in.root().object();
    out.rig = root["rig"].string();
    // Bundles loaded side by side share the runtime's asset registry: each
    // type's definition needs an identifier of its own.
    if (root.has("networkID"))
        out.networkID = root["networkID"].u32();
    if (root.has("output"))
        out.output = root["output"].string();
    if (root.has("transitionDuration"))
        out.defaultDuration = root["transitionDuration"].f32();
    if (root.has("machines"))
    {
        JsonIn::Object machines = root["machines"].object();
        for (const std::string& key : machines.keys())
        {
            JsonIn::Value value = machines[key.c_str()];
            JsonIn::Object rule = value.object();
            MachineRule m;
            m.path = key;
            m.jsonPath = value.path();
            if (rule.has("initial"))
                m.initial = rule["initial"].string();
            if (rule.has("machine"))
                m.machine = rule["machine"].boolean();
            rule.done();
            out.machines.push_back(m);
        }
    }
    if (root.has("clipNodes"))
    {
        JsonIn::Value list = root["clipNodes"];
        for (size_t i = 0; i < list.size(); ++i)
            out.clipNodes.emplace_back(list.at(i).string(), list.at(i).path());
    }
    {
        JsonIn::Value list = root["clips"];
        for (size_t i = 0; i < list.size(); ++i)
        {
            JsonIn::Object rule = list.at(i).object();
            ClipRule c;
            c.match = rule["match"].string();
            c.clip = rule["clip"].string();
            if (rule.has("loop"))
                c.loop = rule["loop"].boolean();
            c.path = list.at(i).path();
            rule.done();
            out.clips.push_back(c);
        }
    }
    if (root.has("parameters"))
    {
        JsonIn::Object types = root["parameters"].object();
        for (const std::string& key : types.keys())
        {
            const ParamTemplate* found = nullptr;
            for (const ParamTemplate& t : kParams)
                if (key == t.name)
                    found = &t;
            JsonIn::Value list = types[key.c_str()];
            if (!found)
                return fail(list.path() + ": unknown parameter type \"" + key + "\"");
            for (size_t i = 0; i < list.size(); ++i)
                out.parameters.push_back({{list.at(i).string(), list.at(i).path()}, found->type});
        }
    }
    // A transition's condition and duration, the same for a listed
    // transition's rule and an added transition.
    auto readCondition = [&](JsonIn::Object& rule, TransitionRule& t) {
        if (rule.has("request"))
            t.request = rule["request"].string();
        if (rule.has("cleared"))
            t.cleared = rule["cleared"].boolean();
        if (rule.has("duration"))
            t.duration = rule["duration"].f32();
        if (rule.has("clipEnd"))
            t.clipEnd = rule["clipEnd"].boolean();
        if (rule.has("endOf"))
            t.endOf = rule["endOf"].string();
        if (rule.has("while"))
        {
            t.whilePath = rule["while"].path();
            t.whilePlays = rule["while"].string();
        }
        if (rule.has("compare"))
        {
            JsonIn::Object compare = rule["compare"].object();
            t.hasCompare = true;
            t.parameter = compare["parameter"].string();
            if (compare.has("greater"))
                t.value = compare["greater"].f32();
            else
            {
                t.greater = false;
                t.value = compare["less"].f32();
            }
            compare.done();
        }
    };
    if (root.has("transitions"))
    {
        JsonIn::Value list = root["transitions"];
        for (size_t i = 0; i < list.size(); ++i)
        {
            JsonIn::Object rule = list.at(i).object();
            TransitionRule t;
            t.path = list.at(i).path();
            t.match = rule["match"].string();
            readCondition(rule, t);
            if (rule.has("dormant"))
                t.dormant = rule["dormant"].boolean();
            if (rule.has("from"))
                t.from = rule["from"].string();
            if (rule.has("restart"))
                t.restart = rule["restart"].boolean();
            if (rule.has("except"))
            {
                JsonIn::Value list = rule["except"];
                t.exceptPath = list.path();
                for (size_t k = 0; k < list.size(); ++k)
                    t.except.push_back(list.at(k).string());
            }
            rule.done();
            if (in.ok() && int(!t.request.empty()) + int(t.hasCompare) + int(t.clipEnd) + int(!t.endOf.empty()) +
                                   int(t.dormant) > 1)
                return fail(t.path + ": a transition waits for one of request, compare, clipEnd, endOf or dormant");
            out.transitions.push_back(t);
        }
    }
    if (root.has("addedTransitions"))
    {
        // Each leads the listed rules, matching its own path only.
        std::vector<TransitionRule> rules;
        JsonIn::Value list = root["addedTransitions"];
        for (size_t i = 0; i < list.size(); ++i)
        {
            JsonIn::Object rule = list.at(i).object();
            AddedTransition a;
            a.jsonPath = list.at(i).path();
            a.path = rule["path"].string();
            TransitionRule t;
            t.path = a.jsonPath;
            t.match = a.path;
            readCondition(rule, t);
            rule.done();
            if (!in.ok())
                break;
            if (int(!t.request.empty()) + int(t.hasCompare) + int(t.clipEnd) + int(!t.endOf.empty()) > 1)
                return fail(t.path + ": a transition waits for one of request, compare, clipEnd or endOf");
            if (a.path.empty() || a.path.find('*') != std::string::npos || a.path.back() == '|')
                return fail(t.path + ".path: \"" + a.path + "\" names no transition (MACHINE|SOURCE_DESTINATION)");
            for (const AddedTransition& other : out.added)
                if (other.path == a.path)
                    return fail(t.path + ".path: \"" + a.path + "\" is added twice");
            out.added.push_back(a);
            rules.push_back(t);
        }
        out.transitions.insert(out.transitions.begin(), rules.begin(), rules.end());
    }
    if (root.has("behaviours"))
    {
        JsonIn::Value list = root["behaviours"];
        for (size_t i = 0; i < list.size(); ++i)
        {
            JsonIn::Object rule = list.at(i).object();
            BehaviourRule b;
            b.path = list.at(i).path();
            b.node = rule["node"].string();
            if (rule.has("input"))
                b.input = rule["input"].string();
            if (rule.has("drive"))
            {
                b.drive = rule["drive"].string();
                if (in.ok() && b.drive != "keyframe" && b.drive != "soft" && b.drive != "joints")
                    return fail(b.path + ".drive: \"" + b.drive + "\" is no drive (\"keyframe\", \"soft\", \"joints\")");
                if (in.ok() && rule.has("behaviour"))
                    return fail(b.path + ": a node is a behaviour or a physics drive, not both");
                if (in.ok() && b.input.empty())
                    return fail(b.path + ": a physics drive needs an input");
            }
            else
                b.behaviour = rule["behaviour"].i32(1, 25);
            rule.done();
            out.behaviours.push_back(b);
        }
    }
    if (root.has("behaviourControls"))
    {
        JsonIn::Value list = root["behaviourControls"];
        for (size_t i = 0; i < list.size(); ++i)
        {
            JsonIn::Object rule = list.at(i).object();
            BehaviourControlRule b;
            b.path = list.at(i).path();
            b.node = rule["node"].string();
            if (rule.has("ints"))
                b.ints = rule["ints"].u32s();
            if (rule.has("floats"))
                b.floats = rule["floats"].floats();
            JsonIn::Value inputs = rule["inputs"];
            for (size_t k = 0; k < inputs.size(); ++k)
            {
                JsonIn::Object input = inputs.at(k).object();
                ControlInput c;
                c.path = inputs.at(k).path();
                c.parameter = input["parameter"].string();
                c.integer = input.has("int");
                if (in.ok() && c.integer == input.has("float"))
                    return fail(c.path + ": an input names its slot, \"int\" or \"float\"");
                c.slot = (c.integer ? input["int"] : input["float"]).u32(255);
                input.done();
                b.inputs.push_back(c);
            }
            rule.done();
            out.behaviourControls.push_back(b);
        }
    }
    if (root.has("dormant"))
    {
        JsonIn::Value list = root["dormant"];
        for (size_t i = 0; i < list.size(); ++i)
            out.dormant.emplace_back(list.at(i).string(), list.at(i).path());
    }
    if (root.has("freezes"))
    {
        JsonIn::Value list = root["freezes"];
        for (size_t i = 0; i < list.size(); ++i)
            out.freezes.emplace_back(list.at(i).string(), list.at(i).path());
    }
    if (root.has("aliases"))
    {
        JsonIn::Object aliases = root["aliases"].object();
        for (const std::string& key : aliases.keys())
        {
            JsonIn::Value list = aliases[key.c_str()];
            out.aliasPaths[key] = list.path();
            for (size_t i = 0; i < list.size(); ++i)
                out.aliases[key].push_back(list.at(i).string());
        }
    }
    if (root.has("wiring"))
    {
        JsonIn::Value list = root["wiring"];
        for (size_t i = 0; i < list.size(); ++i)
        {
            JsonIn::Object rule = list.at(i).object();
            WiringRule w;
            w.path = list.at(i).path();
            w.node = rule["node"].string();
            JsonIn::Value children = rule["children"];
            for (size_t k = 0; k < children.size(); ++k)
                w.children.push_back(children.at(k).string());
            if (rule.has("output"))
                w.output = rule["output"].boolean();
            if (rule.has("singleFrame"))
            {
                JsonIn::Value value = rule["singleFrame"];
                JsonIn::Object frame = value.object();
                w.singleFrame = true;
                w.framePath = value.path();
                w.frameParameter = frame["parameter"].string();
                frame.done();
                if (in.ok() && rule.has("blend"))
                    return fail(w.framePath + ": a node is a blend or a single frame, not both");
                if (in.ok() && w.children.size() != 1)
                    return fail(w.path + ".children: a single frame has one child");
            }
            if (rule.has("blend"))
            {
                JsonIn::Value value = rule["blend"];
                JsonIn::Object blend = value.object();
                w.blend = true;
                w.blendPath = value.path();
                if (blend.has("parameters"))
                {
                    // Two parameters and the positions along each, rising:
                    // the children make the grid row by row.
                    JsonIn::Value parameters = blend["parameters"];
                    for (size_t k = 0; k < parameters.size(); ++k)
                        w.gridParameters.push_back(parameters.at(k).string());
                    JsonIn::Value grid = blend["grid"];
                    if (in.ok() && (parameters.size() != 2 || grid.size() != 2))
                        return fail(blend.has("grid") && grid.size() != 2
                                        ? grid.path() + ": a grid has positions along each of its two parameters"
                                        : parameters.path() + ": a grid blend has two parameters");
                    for (size_t axis = 0; axis < 2 && in.ok(); ++axis)
                    {
                        JsonIn::Value along = grid.at(axis);
                        std::vector<float>& positions = axis == 0 ? w.gridX : w.gridY;
                        for (size_t k = 0; k < along.size(); ++k)
                            positions.push_back(along.at(k).f32());
                        bool rising = positions.size() >= 2;
                        for (size_t k = 1; k < positions.size(); ++k)
                            rising = rising && positions[k] > positions[k - 1];
                        if (in.ok() && !rising)
                            return fail(along.path() + ": a grid has two positions or more along a parameter, rising");
                    }
                    if (in.ok() && w.children.size() != w.gridX.size() * w.gridY.size())
                        return fail(w.path + ".children: a grid blend has a child at each of its positions");
                    if (in.ok() && (blend.has("parameter") || blend.has("weight") || blend.has("boneWeights") ||
                                    blend.has("additive")))
                        return fail(parameters.path() + ": a grid blend takes no other weights");
                }
                else if (blend.has("parameter"))
                {
                    w.parameter = blend["parameter"].string();
                    JsonIn::Value weights = blend["weights"];
                    if (weights.size() != w.children.size())
                        return fail(in.ok() ? weights.path() + ": a blend has one child weight a child" : in.error());
                    for (size_t k = 0; k < weights.size(); ++k)
                        w.weights.push_back(weights.at(k).f32());
                    // The runtime brackets the parameter between neighbours:
                    // the weights rise (or fall) from child to child.
                    bool rising = true, falling = true;
                    for (size_t k = 1; k < w.weights.size(); ++k)
                    {
                        rising = rising && w.weights[k] > w.weights[k - 1];
                        falling = falling && w.weights[k] < w.weights[k - 1];
                    }
                    if (in.ok() && !rising && !falling)
                        return fail(weights.path() + ": a blend's child weights rise or fall from child to child");
                }
                else
                    w.weight = blend["weight"].f32();
                if (blend.has("additive"))
                    w.additive = blend["additive"].boolean();
                if (blend.has("endsAlone"))
                    w.endsAlone = blend["endsAlone"].boolean();
                if (blend.has("boneWeights"))
                {
                    JsonIn::Object bones = blend["boneWeights"].object();
                    for (const std::string& key : bones.keys())
                        w.boneWeights.emplace_back(key, bones[key.c_str()].f32());
                    bones.done();
                }
                blend.done();
                if (in.ok() && w.gridParameters.empty() &&
                    (w.children.size() < 2 || (w.children.size() > 2 && w.parameter.empty())))
                    return fail(w.path + ".children: a blend has two children, or more by a parameter");
                if (in.ok() && w.children.size() > 2 && !w.boneWeights.empty())
                    return fail(w.blendPath + ".boneWeights: a feather blend has two children");
                if (in.ok() && w.gridParameters.empty() && w.parameter.empty() && !(w.weight > 0 && w.weight <= 1))
                    return fail(w.blendPath + ".weight: a fixed blend weight lies above 0, up to 1");
                if (in.ok() && w.additive && (w.children.size() != 2 || !w.boneWeights.empty()))
                    return fail(w.blendPath + ".additive: an additive blend has two children and no bone weights");
                if (in.ok() && w.endsAlone &&
                    (w.children.size() != 2 || w.parameter.empty() || !w.boneWeights.empty() || w.additive))
                    return fail(w.blendPath +
                                ".endsAlone: a blend whose ends play alone has two children, a parameter, no bone "
                                "weights and adds nothing");
            }
            rule.done();
            out.wiring.push_back(w);
        }
    }
    if (root.has("operators"))
    {
        const struct
        {
            const char* key;
            uint32_t code;
        } kOperations[] = {{"multiply", 0}, {"add", 1}, {"divide", 2}, {"subtract", 3}};
        JsonIn::Value list = root["operators"];
        for (size_t i = 0; i < list.size(); ++i)
        {
            JsonIn::Object rule = list.at(i).object();
            OperatorRule op;
            op.path = list.at(i).path();
            op.node = rule["node"].string();
            op.input = rule["input"].string();
            int operations = 0;
            for (const auto& operation : kOperations)
                if (rule.has(operation.key))
                {
                    ++operations;
                    op.code = operation.code;
                    op.constant = rule[operation.key].f32();
                    if (in.ok() && op.code == 2 && op.constant == 0)
                        return fail(op.path + ".divide: an operator divides by a number other than 0");
                }
            rule.done();
            if (!in.ok())
                break;
            if (operations != 1)
                return fail(op.path + ": an operator does one of add, subtract, multiply or divide");
            for (const OperatorRule& other : out.operators)
                if (other.node == op.node)
                    return fail(op.path + ".node: \"" + op.node + "\" is an operator already");
            out.operators.push_back(op);
        }
    }
    if (root.has("switches"))
    {
        JsonIn::Value list = root["switches"];
        for (size_t i = 0; i < list.size(); ++i)
        {
            JsonIn::Object rule = list.at(i).object();
            SwitchRule sw;
            sw.path = list.at(i).path();
            sw.node = rule["node"].string();
            sw.parameter = rule["parameter"].string();
            JsonIn::Value cases = rule["cases"];
            for (size_t k = 0; k < cases.size(); ++k)
            {
                JsonIn::Object c = cases.at(k).object();
                const float value = c["value"].f32();
                sw.cases.emplace_back(value, c["child"].string());
                sw.casePaths.push_back(cases.at(k).path());
                c.done();
            }
            if (rule.has("output"))
                sw.output = rule["output"].boolean();
            rule.done();
            if (!in.ok())
                break;
            if (sw.cases.empty())
                return fail(sw.path + ".cases: a switch needs at least one case");
            // The runtime picks among ascending values; two cases of one
            // value would leave one unreachable.
            std::vector<size_t> order(sw.cases.size());
            for (size_t k = 0; k < order.size(); ++k)
                order[k] = k;
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return sw.cases[a].first < sw.cases[b].first; });
            for (size_t k = 1; k < order.size(); ++k)
                if (sw.cases[order[k]].first == sw.cases[order[k - 1]].first)
                    return fail(sw.casePaths[order[k]] + ".value: another case has the value " +
                                std::to_string(sw.cases[order[k]].first));
            std::vector<std::pair<float, std::string>> sorted;
            std::vector<std::string> paths;
            for (size_t k : order)
            {
                sorted.push_back(sw.cases[k]);
                paths.push_back(sw.casePaths[k]);
            }
            sw.cases = std::move(sorted);
            sw.casePaths = std::move(paths);
            out.switches.push_back(sw);
        }
    }
    if (root.has("expectations"))
    {
        // Each expectation: steps from a fresh network, each a request (and
        // control parameters) and the node that must be active (or inactive),
        // and perhaps an event sampled, within so many frames.
        JsonIn::Value list = root["expectations"];
        JsonText text;
        text.beginArray();
        for (size_t i = 0; i < list.size(); ++i)
        {
            JsonIn::Object e = list.at(i).object();
            text.beginObject();
            text.key("name").value(e["name"].string());
            text.key("steps").beginArray();
            JsonIn::Value steps = e["steps"];
            for (size_t k = 0; k < steps.size(); ++k)
            {
                JsonIn::Object step = steps.at(k).object();
                text.beginObject();
                if (step.has("request"))
                    text.key("request").value(step["request"].string());
                if (step.has("set"))
                {
                    JsonIn::Object set = step["set"].object();
                    text.key("set").beginObject();
                    for (const std::string& key : set.keys())
                        text.key(key.c_str()).value(static_cast<double>(set[key.c_str()].f32()));
                    text.endObject();
                }
                // A step waits for its node to become active, or (to see a
                // transition finish) inactive, and (or, with no node, only)
                // for a markup event among the root's sampled events: the
                // track's and the event's user values, -1 for any.
                if (step.has("inactive"))
                    text.key("inactive").value(step["inactive"].string());
                else if (step.has("active") || !step.has("event"))
                    text.key("active").value(step["active"].string());
                if (step.has("event"))
                {
                    JsonIn::Value event = step["event"];
                    if (event.size() != 2)
                        return fail(in.ok() ? "$.expectations: an event is two user values" : in.error());
                    text.key("event").beginArray();
                    text.value(event.at(0).i32()).value(event.at(1).i32());
                    text.endArray();
                }
                text.key("frames").value(step["frames"].u32(10000));
                step.done();
                text.endObject();
            }
            text.endArray();
            e.done();
            text.endObject();
        }
        text.endArray();
        out.expectations = text.text();
    }
    else
        out.expectations = "[]";
    root.done();
    if (!in.ok())
        return fail(in.error());
    return true;
}

// ---------------------------------------------------------------------------
// The network being compiled.

struct Component
{
    std::string path;
    std::string name;
    int parent = -1;
    int entry = -1; // node index, or -1 for a component without an entry
    std::vector<int> children;
};

// A leaf named "SOURCE_DESTINATION" after two of its siblings is its
// machine's transition between them, though a clip's number leads the name
// ("_10009_Suspicious__10005_Happy" beside the states "_10009_Suspicious" and
// "_10005_Happy"); trailing digits tell copies apart.
bool namesSiblingTransition(const std::vector<Component>& components, const Component& leaf)
{
    if (!leaf.children.empty() || leaf.parent < 0)
        return false;
    const auto& siblings = components[static_cast<size_t>(leaf.parent)].children;
    auto sibling = [&](const std::string& name) {
        for (int s : siblings)
            if (&components[static_cast<size_t>(s)] != &leaf && components[static_cast<size_t>(s)].name == name)
                return true;
        return false;
    };
    const std::string& name = leaf.name;
    for (size_t bar = name.find('_', 1); bar != std::string::npos; bar = name.find('_', bar + 1))
        if (sibling(name.substr(0, bar)) &&
            (sibling(name.substr(bar + 1)) || sibling(stripDigits(name.substr(bar + 1)))))
            return true;
    return false;
}

struct State
{
    std::string name;
    uint32_t node = 0;
    std::vector<std::string> aliases; // other names transitions give it
};

struct Exit
{
    uint32_t to = 0;
    std::vector<uint32_t> conditions;
};

struct Machine
{
    std::vector<State> states; // transitions follow the states they join
    std::vector<std::vector<Exit>> exits;
    std::vector<Exit> anyExits;
    std::vector<std::string> conditions; // JSON
    uint32_t initial = 0;
};

struct Node
{
    Kind kind = Kind::PassThrough;
    std::string path;
    uint32_t parent = kNoNode;
    std::vector<uint32_t> children;
    const ParamTemplate* param = nullptr;
    std::string clip;
    bool loop = true;
    int32_t behaviour = 0;
    // A behaviour node that is a physics node driving the body onto its
    // input: "keyframe" (the rule's drive); empty: a behaviour.
    std::string drive;
    float duration = 0;
    int machine = -1; // index into machines
    // The float input of a switch, blend, single frame or operator.
    uint32_t switchParameter = kNoNode;
    uint32_t gridParameter = kNoNode; // a grid blend's second input
    const OperatorRule* op = nullptr; // an operator's rule
    std::vector<float> switchValues;    // a switch's case values, one a child
    const WiringRule* blend = nullptr;  // a blend's rule
    // A behaviour's control values (null: the library's defaults) and its
    // input pins: each pin's source parameter (kNoNode: none) and semantic.
    const BehaviourControlRule* controls = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> controlPins;
    bool playable = false;
    std::string note; // why a node is a pass-through or dormant
};

// ---------------------------------------------------------------------------
// Dormant reasons: one a line, "PATTERN<tab>CAUSE<tab>REASON" ('#' lines and
// blank lines are notes). CAUSE names the compiler's own reason a node plays
// nothing, or '*' for any.

struct DormantCause
{
    const char* key;
    const char* note; // as the coverage report gives it
};

const DormantCause kDormantCauses[] = {
    {"states", "a transition between states the machine does not have"},
    {"request", "no request named like its destination"},
    {"machine", "a machine without a playable state"},
    {"described", "dormant by the description"},
    {"operator", "an operator the description does not compute"},
    {"leaf", "no template of its own and nothing beneath it to play"},
    {"unplayed", "nothing beneath it plays"},
    {"unwired", "a clip no state, blend or switch plays"},
};

std::string causeNote(const std::string& key)
{
    for (const DormantCause& c : kDormantCauses)
        if (key == c.key)
            return c.note;
    return std::string();
}

struct DormantReason
{
    std::string pattern;
    std::string cause; // a key of kDormantCauses, or "*"
    std::string reason;
    uint32_t line = 0;
    uint32_t uses = 0;
};

struct DormantNode
{
    uint32_t node = 0;
    std::string why;
    size_t line = 0; // its coverage line
};

bool readDormantReasons(const SourceText& source, std::vector<DormantReason>& out, std::string& outError)
{
    std::vector<DormantReason> reasons;
    std::istringstream in(source.text);
    std::string text;
    for (uint32_t line = 1; std::getline(in, text); ++line)
    {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty() || text[0] == '#')
            continue;
        auto fail = [&](const std::string& why) {
            outError = source.file + ":" + std::to_string(line) + ": " + why;
            return false;
        };
        const size_t a = text.find('\t');
        const size_t b = a == std::string::npos ? a : text.find('\t', a + 1);
        if (b == std::string::npos || text.find('\t', b + 1) != std::string::npos)
            return fail("a reason is PATTERN, CAUSE and REASON, separated by tabs");
        DormantReason r;
        r.pattern = text.substr(0, a);
        r.cause = text.substr(a + 1, b - a - 1);
        r.reason = text.substr(b + 1);
        r.line = line;
        if (r.pattern.empty() || r.reason.empty())
            return fail("a reason needs a pattern and words");
        if (r.cause != "*" && causeNote(r.cause).empty())
        {
            std::string keys;
            for (const DormantCause& c : kDormantCauses)
                keys += std::string(keys.empty() ? "" : ", ") + c.key;
            return fail("unknown cause \"" + r.cause + "\" (one of " + keys + " or *)");
        }
        for (const DormantReason& earlier : reasons)
            if (earlier.pattern == r.pattern && earlier.cause == r.cause)
                return fail("\"" + r.pattern + "\" (" + r.cause + ") is given on line " + std::to_string(earlier.line) +
                            " already");
        reasons.push_back(std::move(r));
    }
    out = std::move(reasons);
    return true;
}

class Compiler
{
public:
    Compiler(const CompileInputs& inputs, std::string& error) : m_in(inputs), m_error(error) {}

    bool run(CompileOutput& out);

private:
    // The first refusal is the one told.
    bool fail(const SourceText& source, const std::string& why)
    {
        if (!m_failed)
            m_error = source.file + ": " + why;
        m_failed = true;
        return false;
    }
    bool m_failed = false;
    bool readLists();
    void buildComponents();
    bool classify();
    int findComponent(const std::string& path) const
    {
        auto found = m_componentByPath.find(path);
        return found == m_componentByPath.end() ? -1 : found->second;
    }
    int outputOf(int component);
    bool playable(uint32_t node) const;
    // The node of a float control parameter or an operator by its path; -1
    // for anything else.
    int floatSource(const std::string& path) const;
    bool classifyOperators();
    bool classifyControls();
    bool holdsDrive(uint32_t node) const;
    bool holdsKind(uint32_t node, Kind kind) const;
    bool handsOverToPhysics(const Machine& m) const;
    void wireComponent(int component, uint32_t output);
    void wireOutput(uint32_t output);
    bool buildMachine(uint32_t node, int component);
    bool resolveTransitions(uint32_t node, int component);
    uint32_t exceptedBelow(int component, const std::string& name) const;
    bool wiredEarly(const WiringRule& rule) const;
    bool placeUnderBehaviour(const std::string& path, int depth);
    bool applyWiring(WiringRule& rule);
    bool applySwitch(SwitchRule& rule);
    // Applies the description's wiring or switch for `output` when it has
    // one: as the paths come to wire it, with the nodes built by then.
    bool applyRuleFor(uint32_t output);
    int requestIndex(const std::string& name) const
    {
        for (size_t i = 0; i < m_requests.size(); ++i)
            if (m_requests[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    std::string write();
    // Why a pass-through without a note plays nothing.
    std::string idleNote(uint32_t node) const;

    const CompileInputs& m_in;
    std::string& m_error;
    Description m_description;
    Character m_character;
    std::vector<AnimNames::NameEntry> m_entries;
    std::vector<AnimNames::NameEntry> m_requests;
    std::vector<Component> m_components;
    std::map<std::string, int> m_componentByPath;
    std::vector<Node> m_nodes;
    std::vector<Machine> m_machines;
    uint32_t m_output = kNoNode;
    std::vector<std::string> m_coverage;
    // The rig's left and right joints by channel ("lf_X" with "rt_X"), which
    // a mirror node exchanges; the network carries them once a node mirrors.
    std::vector<std::pair<uint32_t, uint32_t>> m_mirrorPairs;
    bool m_mirrors = false;
    // The rig joints a closest-anim node compares, and whether one is written.
    std::vector<uint32_t> m_closestJoints;
    bool m_closest = false;
    std::string mirrorMapping() const;
};

// The mirror mapping of node 0, as a fixed attribute: reflection across x
// (the character's left), the rig's side pairs with identity offsets, no
// event or user-data pairs (the events pass through as they are) and no
// per-joint offsets; an empty table's offset is 0.
std::string Compiler::mirrorMapping() const
{
    std::vector<uint8_t> bytes(kMirrorMappingHeader - 16 + kMirrorBonePairSize * m_mirrorPairs.size(), 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int b = 0; b < 4; ++b)
            bytes[at - 16 + size_t(b)] = static_cast<uint8_t>(v >> (8 * b));
    };
    const uint32_t one = 0x3f800000u; // 1.0f
    put(16, 0);                       // reflect x
    put(20, static_cast<uint32_t>(m_mirrorPairs.size()));
    put(24, m_mirrorPairs.empty() ? 0 : kMirrorMappingHeader);
    for (size_t i = 0; i < m_mirrorPairs.size(); ++i)
    {
        const size_t at = kMirrorMappingHeader + kMirrorBonePairSize * i;
        put(at + 12, one); // first offset: identity
        put(at + 28, one); // second offset: identity
        put(at + 32, m_mirrorPairs[i].first);
        put(at + 36, m_mirrorPairs[i].second);
    }
    JsonText t;
    t.beginObject().key("fixed").beginObject().key("type").value(kAttribTypeMirroredAnimMapping);
    t.key("size").value(static_cast<uint32_t>(bytes.size() + 16));
    t.key("payload").beginArray();
    for (uint8_t b : bytes)
        t.value(static_cast<uint32_t>(b));
    t.endArray().endObject().endObject();
    return t.text();
}

bool Compiler::readLists()
{
    std::vector<AnimNames::ListError> errors;
    if (!AnimNames::ParseNameList(m_in.nodes.text, m_in.nodes.file, m_entries, errors) ||
        !AnimNames::ParseNameList(m_in.requests.text, m_in.requests.file, m_requests, errors))
    {
        m_error = AnimNames::FormatError(errors.front());
        return false;
    }
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].index != i)
            return fail(m_in.nodes, "line " + std::to_string(m_entries[i].line) + ": entry " +
                                        std::to_string(m_entries[i].index) + " is out of order");
    for (size_t i = 0; i < m_requests.size(); ++i)
        if (m_requests[i].index != i)
            return fail(m_in.requests, "line " + std::to_string(m_requests[i].line) + ": entry " +
                                           std::to_string(m_requests[i].index) + " is out of order");
    if (m_entries.empty())
        return fail(m_in.nodes, "no entries");
    // Added transitions follow the list, so every listed node keeps its
    // index; each joins two states of a machine the list has.
    for (AddedTransition& a : m_description.added)
    {
        for (const AnimNames::NameEntry& e : m_entries)
            if (e.name == a.path)
                return fail(m_in.description, a.jsonPath + ".path: \"" + a.path + "\" is entry " +
                                                  std::to_string(e.index) + " of the list; give it a rule under $.transitions");
        // Without a bar, the empty-named top machine holds it.
        const size_t bar = a.path.rfind('|');
        const std::string machine = bar == std::string::npos ? std::string() : a.path.substr(0, bar);
        bool listed = false, holds = false;
        for (size_t i = 1; i < m_entries.size(); ++i)
        {
            const std::string& name = m_entries[i].name;
            listed = listed || name == machine;
            holds = holds || (machine.empty() ? !name.empty() : startsWith(name, (machine + "|").c_str()));
        }
        if (!listed || !holds)
            return fail(m_in.description, a.jsonPath + ".path: the list has no machine \"" + machine + "\" to hold it");
        AnimNames::NameEntry entry;
        entry.index = static_cast<uint32_t>(m_entries.size());
        entry.name = a.path;
        a.node = entry.index;
        m_entries.push_back(entry);
    }
    if (m_entries.size() > kNoNode)
        return fail(m_in.nodes, "more nodes than a network holds");
    return true;
}

// Every path prefix is a component; entry 0 is the network itself and takes
// no part. The empty path is the root component.
void Compiler::buildComponents()
{
    m_components.push_back(Component{});
    m_componentByPath[""] = 0;
    for (size_t i = 1; i < m_entries.size(); ++i)
    {
        const std::string& path = m_entries[i].name;
        if (path.empty())
        {
            m_components[0].entry = static_cast<int>(i);
            continue;
        }
        int parent = 0;
        size_t start = 0;
        while (true)
        {
            const size_t bar = path.find('|', start);
            const std::string prefix = path.substr(0, bar);
            int index = findComponent(prefix);
            if (index < 0)
            {
                index = static_cast<int>(m_components.size());
                Component c;
                c.path = prefix;
                c.name = lastSegment(prefix);
                c.parent = parent;
                m_components.push_back(c);
                m_componentByPath[prefix] = index;
                m_components[static_cast<size_t>(parent)].children.push_back(index);
            }
            if (bar == std::string::npos)
            {
                m_components[static_cast<size_t>(index)].entry = static_cast<int>(i);
                break;
            }
            parent = index;
            start = bar + 1;
        }
    }
}

bool Compiler::classify()
{
    m_nodes.resize(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_nodes[i].path = m_entries[i].name;
    m_nodes[0].kind = Kind::Network;

    std::vector<bool> machineOff(m_components.size(), false);
    for (const MachineRule& rule : m_description.machines)
    {
        const int c = findComponent(rule.path);
        if (c < 0 || m_components[static_cast<size_t>(c)].entry < 0)
            return fail(m_in.description, rule.jsonPath + ": no entry \"" + rule.path + "\" to be a state machine");
        machineOff[static_cast<size_t>(c)] = !rule.machine;
    }
    for (auto& [pattern, jsonPath] : m_description.clipNodes)
    {
        bool any = false;
        for (size_t i = 1; i < m_entries.size(); ++i)
            any = any || globMatch(pattern, m_entries[i].name);
        if (!any)
            return fail(m_in.description, jsonPath + ": the pattern \"" + pattern + "\" matches no node");
    }
    for (auto& [rule, type] : m_description.parameters)
    {
        bool any = false;
        for (size_t i = 1; i < m_entries.size(); ++i)
            any = any || (startsWith(m_entries[i].name, "ControlParameters|") && globMatch(rule.first, m_entries[i].name));
        if (!any)
            return fail(m_in.description, rule.second + ": the pattern \"" + rule.first + "\" matches no control parameter");
    }

    for (const Component& c : m_components)
    {
        if (c.entry < 0)
            continue;
        Node& node = m_nodes[static_cast<size_t>(c.entry)];
        if (startsWith(c.path, "ControlParameters|"))
        {
            node.kind = Kind::Parameter;
            node.param = &kParams[0];
            for (auto& [rule, type] : m_description.parameters)
                if (globMatch(rule.first, c.path))
                {
                    for (const ParamTemplate& t : kParams)
                        if (t.type == type)
                            node.param = &t;
                    break;
                }
            continue;
        }
        bool clipLike = isClipName(c.name) && !namesSiblingTransition(m_components, c);
        for (auto& [pattern, jsonPath] : m_description.clipNodes)
            clipLike = clipLike || globMatch(pattern, c.path);
        const size_t ci = static_cast<size_t>(&c - m_components.data());
        if (!c.children.empty() && !machineOff[ci])
            node.kind = Kind::Machine;
        else if (clipLike && c.children.empty())
            node.kind = Kind::Clip;
        else if (c.children.empty() && m_character.bodyDef && behaviourByName(c.name) > 0)
        {
            // A behaviour drives the body by itself: it plays without an input.
            node.kind = Kind::Behaviour;
            node.behaviour = behaviourByName(c.name);
            node.playable = true;
        }
        else
            node.kind = Kind::PassThrough;
    }
    for (const auto& [path, jsonPath] : m_description.freezes)
    {
        const int c = findComponent(path);
        const int entry = c < 0 ? -1 : m_components[static_cast<size_t>(c)].entry;
        if (entry < 0 || m_nodes[static_cast<size_t>(entry)].kind != Kind::PassThrough ||
            !m_components[static_cast<size_t>(c)].children.empty())
            return fail(m_in.description, jsonPath + ": \"" + path + "\" is not a leaf pass-through");
        Node& node = m_nodes[static_cast<size_t>(entry)];
        node.kind = Kind::Freeze;
        node.playable = true;
    }
    for (const BehaviourRule& rule : m_description.behaviours)
    {
        const int c = findComponent(rule.node);
        const int input = findComponent(rule.input);
        if (c < 0 || m_components[static_cast<size_t>(c)].entry < 0)
            return fail(m_in.description, rule.path + ".node: no node \"" + rule.node + "\"");
        if (!rule.input.empty() && (input < 0 || m_components[static_cast<size_t>(input)].entry < 0))
            return fail(m_in.description, rule.path + ".input: no node \"" + rule.input + "\"");
        Node& node = m_nodes[static_cast<size_t>(m_components[static_cast<size_t>(c)].entry)];
        node.kind = Kind::Behaviour;
        node.behaviour = rule.behaviour;
        node.drive = rule.drive;
        // With an input it plays once the input is wired; without one it
        // drives the body by itself.
        node.playable = rule.input.empty();
    }

    if (!classifyOperators() || !classifyControls())
        return false;

    // Every clip node gets its clip from the first rule matching its path.
    for (size_t i = 1; i < m_nodes.size(); ++i)
    {
        if (m_nodes[i].kind != Kind::Clip)
            continue;
        ClipRule* rule = nullptr;
        for (ClipRule& r : m_description.clips)
            if (globMatch(r.match, m_nodes[i].path))
            {
                rule = &r;
                break;
            }
        if (!rule)
            return fail(m_in.description, "$.clips: no rule gives the clip of node " + std::to_string(i) + " \"" +
                                              m_nodes[i].path + "\"");
        if (!m_character.clips.count(rule->clip))
            return fail(m_in.description, rule->path + ".clip: the motion library has no clip (or clip file) \"" + rule->clip + "\"");
        ++rule->uses;
        m_nodes[i].clip = rule->clip;
        m_nodes[i].loop = rule->loop;
        m_nodes[i].playable = true;
    }
    for (const ClipRule& r : m_description.clips)
        if (!r.uses)
            return fail(m_in.description, r.path + ".match: the pattern \"" + r.match + "\" matches no clip node");
    return true;
}

bool Compiler::playable(uint32_t node) const
{
    return node < m_nodes.size() && m_nodes[node].playable;
}

int Compiler::floatSource(const std::string& path) const
{
    const int c = findComponent(path);
    const int node = c < 0 ? -1 : m_components[static_cast<size_t>(c)].entry;
    if (node < 0)
        return -1;
    const Node& n = m_nodes[static_cast<size_t>(node)];
    const bool isFloat = (n.kind == Kind::Parameter && n.param->type == ParamType::Float) || n.kind == Kind::Operator;
    return isFloat ? node : -1;
}

// Operators are leaves the paths leave as pass-throughs: each takes its
// input from a float control parameter or another operator, and no chain
// of operators comes back to where it started.
// The runtime packs a behaviour node's input pins in order: a bool or int
// pin into the next integer slot, a float, vector3 or vector4 pin into the
// next one, three or four float slots. So every slot gets a pin, in slot
// order, the integer slots' first; a slot no input names gets a pin nothing
// feeds, which keeps its starting value.
bool Compiler::classifyControls()
{
    constexpr uint32_t kSemanticBool = 21, kSemanticInt = 24, kSemanticFloat = 25, kSemanticVector3 = 26,
                       kSemanticVector4 = 27;
    for (const BehaviourControlRule& rule : m_description.behaviourControls)
    {
        const int c = findComponent(rule.node);
        const int entry = c < 0 ? -1 : m_components[static_cast<size_t>(c)].entry;
        if (entry < 0 || m_nodes[static_cast<size_t>(entry)].kind != Kind::Behaviour ||
            !m_nodes[static_cast<size_t>(entry)].drive.empty())
            return fail(m_in.description, rule.path + ".node: \"" + rule.node + "\" is no behaviour node");
        Node& node = m_nodes[static_cast<size_t>(entry)];
        if (node.controls)
            return fail(m_in.description, rule.path + ".node: \"" + rule.node + "\" has its control values twice");
        struct Pin
        {
            uint32_t source = kNoNode;
            uint32_t semantic = 0;
            uint32_t width = 1;
        };
        std::vector<Pin> ints(rule.ints.size(), Pin{kNoNode, kSemanticInt, 1});
        std::vector<Pin> floats(rule.floats.size(), Pin{kNoNode, kSemanticFloat, 1});
        std::vector<bool> taken(rule.floats.size(), false);
        for (const ControlInput& input : rule.inputs)
        {
            const int pc = findComponent(input.parameter);
            const int pn = pc < 0 ? -1 : m_components[static_cast<size_t>(pc)].entry;
            if (pn < 0 || m_nodes[static_cast<size_t>(pn)].kind != Kind::Parameter)
                return fail(m_in.description, input.path + ".parameter: no control parameter \"" + input.parameter + "\"");
            const ParamType type = m_nodes[static_cast<size_t>(pn)].param->type;
            const bool integer = type == ParamType::Bool || type == ParamType::Int;
            if (integer != input.integer)
                return fail(m_in.description, input.path + ": \"" + input.parameter + "\" feeds " +
                                                  (integer ? "an integer" : "a float") + " slot");
            const uint32_t width = type == ParamType::Vector3 ? 3 : type == ParamType::Vector4 ? 4 : 1;
            const size_t size = integer ? ints.size() : floats.size();
            if (input.slot + width > size)
                return fail(m_in.description, input.path + ": the slot lies past the node's starting values");
            if (integer)
            {
                if (ints[input.slot].source != kNoNode)
                    return fail(m_in.description, input.path + ": the slot is fed twice");
                ints[input.slot] = Pin{static_cast<uint32_t>(pn), type == ParamType::Bool ? kSemanticBool : kSemanticInt, 1};
                continue;
            }
            for (uint32_t k = 0; k < width; ++k)
                if (taken[input.slot + k])
                    return fail(m_in.description, input.path + ": the slot is fed twice");
            for (uint32_t k = 0; k < width; ++k)
                taken[input.slot + k] = true;
            floats[input.slot] = Pin{static_cast<uint32_t>(pn),
                                     width == 3   ? kSemanticVector3
                                     : width == 4 ? kSemanticVector4
                                                  : kSemanticFloat,
                                     width};
        }
        node.controls = &rule;
        for (const Pin& pin : ints)
            node.controlPins.emplace_back(pin.source, pin.semantic);
        for (size_t j = 0; j < floats.size(); j += floats[j].width)
            node.controlPins.emplace_back(floats[j].source, floats[j].semantic);
        if (node.controlPins.size() > 255)
            return fail(m_in.description, rule.path + ": more than 255 control slots");
    }
    return true;
}

bool Compiler::classifyOperators()
{
    for (const OperatorRule& rule : m_description.operators)
    {
        const int c = findComponent(rule.node);
        const int node = c < 0 ? -1 : m_components[static_cast<size_t>(c)].entry;
        if (node < 0 || m_nodes[static_cast<size_t>(node)].kind != Kind::PassThrough)
            return fail(m_in.description, rule.path + ".node: \"" + rule.node + "\" is not a pass-through to compute");
        m_nodes[static_cast<size_t>(node)].kind = Kind::Operator;
        m_nodes[static_cast<size_t>(node)].op = &rule;
    }
    for (const OperatorRule& rule : m_description.operators)
    {
        const int input = floatSource(rule.input);
        if (input < 0)
            return fail(m_in.description, rule.path + ".input: \"" + rule.input +
                                              "\" is not a float control parameter or operator");
        m_nodes[static_cast<size_t>(m_components[static_cast<size_t>(findComponent(rule.node))].entry)]
            .switchParameter = static_cast<uint32_t>(input);
    }
    for (const OperatorRule& rule : m_description.operators)
    {
        const uint32_t start = static_cast<uint32_t>(m_components[static_cast<size_t>(findComponent(rule.node))].entry);
        uint32_t at = m_nodes[start].switchParameter;
        for (size_t steps = 0; m_nodes[at].kind == Kind::Operator && steps <= m_description.operators.size(); ++steps)
        {
            if (at == start)
                return fail(m_in.description, rule.path + ".input: \"" + rule.input +
                                                  "\" is computed from this operator");
            at = m_nodes[at].switchParameter;
        }
    }
    return true;
}

// The node a component without an entry (or an entry that is not a machine)
// outputs: by priority among its own entries, else its first sub-component's.
int Compiler::outputOf(int component)
{
    const Component& c = m_components[static_cast<size_t>(component)];
    // So does a switch named its state's output (a blend of the state's
    // poses over another blend of the same kind, say).
    for (SwitchRule& rule : m_description.switches)
        if (rule.output)
            for (int child : c.children)
            {
                const Component& ch = m_components[static_cast<size_t>(child)];
                if (ch.entry >= 0 && ch.path == rule.node &&
                    m_nodes[static_cast<size_t>(ch.entry)].parent == kNoNode)
                {
                    rule.chosen = true;
                    return ch.entry;
                }
            }
    // A node the wiring names its state's output stands above every other
    // entry (a node wrapping the state's machine, say).
    for (WiringRule& rule : m_description.wiring)
        if (rule.output)
            for (int child : c.children)
            {
                const Component& ch = m_components[static_cast<size_t>(child)];
                if (ch.entry >= 0 && ch.path == rule.node &&
                    m_nodes[static_cast<size_t>(ch.entry)].parent == kNoNode)
                {
                    rule.chosen = true;
                    return ch.entry;
                }
            }
    int best = -1, bestPriority = 100;
    for (int child : c.children)
    {
        const Component& ch = m_components[static_cast<size_t>(child)];
        if (ch.entry < 0)
            continue;
        const Node& node = m_nodes[static_cast<size_t>(ch.entry)];
        if (node.parent != kNoNode)
            continue; // already wired under another node
        const int priority = outputPriority(ch.name, node.kind);
        if (priority >= 0 && priority < bestPriority)
        {
            best = ch.entry;
            bestPriority = priority;
        }
    }
    if (best >= 0)
        return best;
    for (int child : c.children)
        if (m_components[static_cast<size_t>(child)].entry < 0)
            if (int found = outputOf(child); found >= 0)
                return found;
    return -1;
}

// Whether a node drives the body onto its input's pose (a keyframe, soft or
// joints drive) or is a group or machine holding one.
bool Compiler::holdsDrive(uint32_t node) const
{
    const Node& n = m_nodes[node];
    if (!n.drive.empty())
        return true;
    const std::string prefix = n.path + "|";
    for (const Node& other : m_nodes)
        if (!other.drive.empty() && other.path.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

// Whether a node is of the kind or holds one below it.
bool Compiler::holdsKind(uint32_t node, Kind kind) const
{
    const Node& n = m_nodes[node];
    if (n.kind == kind)
        return true;
    return std::any_of(n.children.begin(), n.children.end(), [&](uint32_t c) { return holdsKind(c, kind); });
}

// Whether a machine hands the body between an animation and the physics:
// one of its states holds physical nodes (behaviours, or physics nodes
// driving the body) and another plays clips without any. Such a machine's
// transitions are where the physics takes over from what the animation
// posed about the root, and where it gives the body back.
bool Compiler::handsOverToPhysics(const Machine& m) const
{
    bool physical = false;
    bool animated = false;
    for (const State& s : m.states)
    {
        if (m_nodes[s.node].kind == Kind::Transit)
            continue;
        if (holdsKind(s.node, Kind::Behaviour))
            physical = true;
        else if (holdsKind(s.node, Kind::Clip))
            animated = true;
    }
    return physical && animated;
}

// A pass-through output plays its first child: the clips of its component in
// name order, then its machines and the outputs of its groups (each group
// wired first). A grouper gathers the behaviours of its component first:
// they share the body, and the first active one gives the pose. A drive
// holding the body onto an animation (or the machine of its drives) comes
// before them all: it gives the pose and the root, a root kept from its
// own motion and the body's. A behaviour beside it (a hazard awareness)
// would give the body's own root, and the pose, held about that root,
// would carry the body by any offset of the pose from the body every frame.
void Compiler::wireComponent(int component, uint32_t output)
{
    const Component& c = m_components[static_cast<size_t>(component)];
    if (m_nodes[output].kind != Kind::PassThrough || !m_nodes[output].children.empty())
    {
        return;
    }
    if (applyRuleFor(output))
        return;
    const bool grouper = isGrouper(lastSegment(m_nodes[output].path));
    std::vector<std::pair<std::string, uint32_t>> drives, clips, behaviours, others;
    for (int child : c.children)
    {
        const Component& ch = m_components[static_cast<size_t>(child)];
        uint32_t node = kNoNode;
        if (ch.entry >= 0)
            node = static_cast<uint32_t>(ch.entry);
        else if (int found = outputOf(child); found >= 0)
        {
            node = static_cast<uint32_t>(found);
            if (node != output)
                wireOutput(node);
        }
        if (node == kNoNode || node == output || !playable(node) || m_nodes[node].parent != kNoNode)
            continue;
        const Kind kind = m_nodes[node].kind;
        (kind == Kind::Clip                                                      ? clips
         : grouper && (kind == Kind::Behaviour || kind == Kind::Machine) && holdsDrive(node) ? drives
         : grouper && kind == Kind::Behaviour                                    ? behaviours
                                                                                 : others)
            .emplace_back(ch.name, node);
    }
    std::sort(drives.begin(), drives.end());
    std::sort(clips.begin(), clips.end());
    std::sort(behaviours.begin(), behaviours.end());
    Node& out = m_nodes[output];
    for (auto* list : {&drives, &behaviours, &clips, &others})
        for (auto& [name, node] : *list)
        {
            out.children.push_back(node);
            m_nodes[node].parent = output;
        }
    out.playable = !out.children.empty();
}

// Wires an unwired pass-through output over the component that holds it
// (a group's output may lie in a group beneath it).
void Compiler::wireOutput(uint32_t output)
{
    if (m_nodes[output].kind != Kind::PassThrough || !m_nodes[output].children.empty())
        return;
    if (applyRuleFor(output))
        return;
    const int c = findComponent(m_nodes[output].path);
    if (c > 0)
        wireComponent(m_components[static_cast<size_t>(c)].parent, output);
}

bool Compiler::buildMachine(uint32_t node, int component)
{
    const Component& c = m_components[static_cast<size_t>(component)];
    Machine machine;
    for (int child : c.children)
    {
        const Component& ch = m_components[static_cast<size_t>(child)];
        if (component == 0 && ch.name == "ControlParameters")
            continue;
        uint32_t stateNode = kNoNode;
        if (ch.entry >= 0)
        {
            const Node& n = m_nodes[static_cast<size_t>(ch.entry)];
            if (ch.children.empty() && n.kind != Kind::Clip && n.kind != Kind::Behaviour)
                continue; // a transition, resolved below
            stateNode = static_cast<uint32_t>(ch.entry);
            if (n.kind == Kind::PassThrough)
                if (int out = outputOf(child); out >= 0)
                    wireOutput(static_cast<uint32_t>(out)), wireComponent(child, stateNode);
        }
        else if (int out = outputOf(child); out >= 0)
        {
            stateNode = static_cast<uint32_t>(out);
            wireOutput(stateNode);
        }
        if (stateNode == kNoNode || !playable(stateNode) || m_nodes[stateNode].parent != kNoNode)
            continue;
        m_nodes[stateNode].parent = node;
        State state{ch.name, stateNode, {}};
        if (auto found = m_description.aliases.find(ch.path); found != m_description.aliases.end())
            state.aliases = found->second;
        machine.states.push_back(state);
    }
    if (machine.states.empty())
    {
        m_nodes[node].kind = Kind::PassThrough;
        m_nodes[node].note = "a machine without a playable state";
        return true;
    }
    machine.initial = 0;
    for (const MachineRule& rule : m_description.machines)
        if (rule.path == c.path && !rule.initial.empty())
        {
            bool found = false;
            for (size_t s = 0; s < machine.states.size(); ++s)
                if (machine.states[s].name == rule.initial)
                {
                    machine.initial = static_cast<uint32_t>(s);
                    found = true;
                }
            if (!found)
                return fail(m_in.description, rule.jsonPath + ".initial: \"" + rule.initial +
                                                  "\" is not a playable state of the machine");
        }
    machine.exits.resize(machine.states.size());
    m_nodes[node].machine = static_cast<int>(m_machines.size());
    m_nodes[node].playable = true;
    m_machines.push_back(std::move(machine));
    return resolveTransitions(node, component);
}

// What an `except` entry that is no state of the machine names: one of the
// machine's transitions by its name (a transition of the machine plays while
// it blends), or, by its whole path, a state of a machine nested below one of
// the machine's states (built before it, the deeper machines first).
uint32_t Compiler::exceptedBelow(int component, const std::string& name) const
{
    const Component& c = m_components[static_cast<size_t>(component)];
    for (int child : c.children)
    {
        const Component& ch = m_components[static_cast<size_t>(child)];
        if (ch.name == name && ch.entry >= 0 && ch.children.empty() &&
            m_nodes[static_cast<size_t>(ch.entry)].kind != Kind::Clip &&
            m_nodes[static_cast<size_t>(ch.entry)].kind != Kind::Behaviour)
            return static_cast<uint32_t>(ch.entry);
    }
    if (!c.path.empty() && !startsWith(name, (c.path + "|").c_str()))
        return kNoNode;
    const int s = findComponent(name);
    const int holder = s < 0 ? -1 : m_components[static_cast<size_t>(s)].parent;
    const int held = holder < 0 ? -1 : m_components[static_cast<size_t>(holder)].entry;
    if (held < 0 || m_nodes[static_cast<size_t>(held)].machine < 0)
        return kNoNode;
    for (const State& state : m_machines[static_cast<size_t>(m_nodes[static_cast<size_t>(held)].machine)].states)
        if (state.name == m_components[static_cast<size_t>(s)].name)
            return state.node;
    return kNoNode;
}

bool Compiler::resolveTransitions(uint32_t node, int component)
{
    const Component& c = m_components[static_cast<size_t>(component)];
    Machine& machine = m_machines[static_cast<size_t>(m_nodes[node].machine)];
    // Transitions join the machine's own states, never other transitions.
    const size_t playableStates = machine.states.size();
    auto stateIndex = [&](const std::string& name) -> int {
        for (size_t s = 0; s < playableStates; ++s)
            if (machine.states[s].name == name)
                return static_cast<int>(s);
        for (size_t s = 0; s < playableStates; ++s)
            for (const std::string& alias : machine.states[s].aliases)
                if (alias == name)
                    return static_cast<int>(s);
        return -1;
    };
    for (int child : c.children)
    {
        const Component& ch = m_components[static_cast<size_t>(child)];
        if (ch.entry < 0 || !ch.children.empty() || (component == 0 && ch.name == "ControlParameters"))
            continue;
        const uint32_t t = static_cast<uint32_t>(ch.entry);
        Node& tn = m_nodes[t];
        if (tn.kind == Kind::Clip || tn.kind == Kind::Behaviour)
            continue;
        // Its rule, by path.
        TransitionRule* rule = nullptr;
        for (TransitionRule& r : m_description.transitions)
            if (globMatch(r.match, ch.path))
            {
                rule = &r;
                break;
            }
        // Split the name into source and destination states.
        int from = -2, to = -1;
        // Trailing digits tell copies of a transition apart, unless the
        // destination with them is a state ("SneezeIdle_SneezeIdle1").
        const std::string& name = ch.name;
        for (size_t bar = name.find('_'); bar != std::string::npos && to < 0; bar = name.find('_', bar + 1))
        {
            const std::string left = name.substr(0, bar), right = name.substr(bar + 1);
            int l = stateIndex(left);
            // "ActiveStateN_DESTINATION", "AllStates_DESTINATION" and
            // "AS_GROUP_DESTINATION" leave from any state; a rule's "from"
            // names the source a group name leaves open.
            const bool anyState = (startsWith(left, "ActiveState") && stripDigits(left) == "ActiveState") ||
                                  left == "AllStates" || startsWith(left, "AS_");
            if (l < 0 && rule && !rule->from.empty() && !anyState)
            {
                l = stateIndex(rule->from);
                if (l < 0)
                    return fail(m_in.description, rule->path + ".from: \"" + rule->from +
                                                      "\" is not a playable state of the machine");
            }
            else if (l < 0 && anyState)
                l = -1;
            else if (l < 0)
                continue;
            int r = stateIndex(right);
            if (r < 0)
                r = stateIndex(stripDigits(right));
            if (r >= 0)
            {
                from = l;
                to = r;
            }
        }
        if (to < 0)
        {
            tn.note = "a transition between states the machine does not have";
            continue;
        }
        // Its condition.
        if (rule)
            ++rule->uses;
        std::string condition;
        const std::string& destination = machine.states[static_cast<size_t>(to)].name;
        if (rule && rule->dormant)
        {
            tn.note = "dormant by the description";
            continue;
        }
        if (rule && rule->hasCompare)
        {
            const int p = findComponent(rule->parameter);
            const int pn = p < 0 ? -1 : m_components[static_cast<size_t>(p)].entry;
            if (pn < 0 || m_nodes[static_cast<size_t>(pn)].kind != Kind::Parameter ||
                m_nodes[static_cast<size_t>(pn)].param->type != ParamType::Float)
                return fail(m_in.description, rule->path + ".compare.parameter: \"" + rule->parameter +
                                                  "\" is not a float control parameter");
            JsonText text;
            text.beginObject().key(rule->greater ? "floatGreater" : "floatLess").beginObject();
            text.key("node").value(static_cast<uint32_t>(pn)).key("value").value(static_cast<double>(rule->value));
            text.endObject().endObject();
            condition = text.text();
        }
        else if (rule && (rule->clipEnd || !rule->endOf.empty()))
        {
            // The source's playback fraction crossing near its end (or
            // wrapping past it): any address of the fraction semantic, found
            // below the source state; or the named clip's own.
            uint32_t owner = 0xFFFF;
            if (!rule->endOf.empty())
            {
                const int e = findComponent(rule->endOf);
                const int en = e < 0 ? -1 : m_components[static_cast<size_t>(e)].entry;
                if (en < 0 || m_nodes[static_cast<size_t>(en)].kind != Kind::Clip)
                    return fail(m_in.description, rule->path + ".endOf: \"" + rule->endOf + "\" is no clip");
                owner = static_cast<uint32_t>(en);
            }
            constexpr float kEndFraction = 0.98f;
            uint8_t fraction[4];
            std::memcpy(fraction, &kEndFraction, sizeof fraction);
            JsonText text;
            text.beginObject().key("raw").beginObject().key("type").value(kConditionCrossedFraction);
            text.key("parameters").beginArray();
            for (uint32_t b : {owner & 0xFFu, owner >> 8, 0xFFu, 0xFFu, kSemanticFractionPos, 0u, 0xFFu, 0xFFu, 0xFFu, 0xFFu,
                               0xFFu, 0xFFu})
                text.value(b);
            for (uint8_t b : fraction)
                text.value(static_cast<uint32_t>(b));
            text.endArray().endObject().endObject();
            condition = text.text();
        }
        else
        {
            const std::string request = rule && !rule->request.empty() ? rule->request : destination;
            const int message = requestIndex(request);
            if (message < 0)
            {
                if (rule && !rule->request.empty())
                    return fail(m_in.description, rule->path + ".request: no request \"" + request + "\"");
                tn.note = "no request named like its destination";
                continue;
            }
            JsonText text;
            text.beginObject().key("message").beginObject().key("id").value(static_cast<uint32_t>(message));
            if (rule && rule->cleared)
                text.key("invert").value(true);
            text.endObject().endObject();
            condition = text.text();
        }
        if (rule && !rule->restart && from != -1)
            return fail(m_in.description, rule->path + ".restart: \"" + ch.path +
                                              "\" leaves from one state, not from any");
        if (rule && !rule->except.empty() && from != -1)
            return fail(m_in.description, rule->exceptPath + ": \"" + ch.path + "\" leaves from one state, not from any");
        const uint32_t conditionIndex = static_cast<uint32_t>(machine.conditions.size());
        machine.conditions.push_back(condition);
        std::vector<uint32_t> conditions{conditionIndex};
        // Not while a state it must not leave plays (it played last frame):
        // its own destination, without a restart, and the states excepted.
        std::vector<uint32_t> resting;
        if (rule && !rule->restart)
            resting.push_back(machine.states[static_cast<size_t>(to)].node);
        for (size_t k = 0; rule && k < rule->except.size(); ++k)
        {
            const int e = stateIndex(rule->except[k]);
            const uint32_t below = e < 0 ? exceptedBelow(component, rule->except[k]) : kNoNode;
            if (e < 0 && below == kNoNode)
                return fail(m_in.description, rule->exceptPath + "[" + std::to_string(k) + "]: \"" + rule->except[k] +
                                                  "\" is not a playable state of the machine, one of its "
                                                  "transitions or a state of a machine below it");
            resting.push_back(e >= 0 ? machine.states[static_cast<size_t>(e)].node : below);
        }
        // Only while the node named plays (it played last frame).
        std::vector<std::pair<uint32_t, bool>> active;
        for (uint32_t d : resting)
            active.emplace_back(d, false);
        if (rule && !rule->whilePlays.empty())
        {
            const int w = findComponent(rule->whilePlays);
            const int wn = w < 0 ? -1 : m_components[static_cast<size_t>(w)].entry;
            if (wn < 0 || m_nodes[static_cast<size_t>(wn)].kind == Kind::Parameter)
                return fail(m_in.description, rule->whilePath + ": \"" + rule->whilePlays + "\" is no node that plays");
            rule->whileNode = static_cast<uint32_t>(wn);
            active.emplace_back(static_cast<uint32_t>(wn), true);
        }
        for (const auto& [d, playing] : active)
        {
            JsonText text;
            text.beginObject().key("raw").beginObject().key("type").value(kConditionNodeActive);
            text.key("parameters").beginArray().value(d & 0xFFu).value(d >> 8).value(static_cast<uint32_t>(playing ? 0 : 1));
            text.endArray().endObject().endObject();
            conditions.push_back(static_cast<uint32_t>(machine.conditions.size()));
            machine.conditions.push_back(text.text());
        }
        tn.kind = Kind::Transit;
        tn.duration = rule && rule->duration >= 0 ? rule->duration : m_description.defaultDuration;
        const uint32_t destinationNode = machine.states[static_cast<size_t>(to)].node;
        // From any state the transition restarts its destination (a
        // transition from a node to itself), whatever was playing.
        tn.children = {from == -1 ? destinationNode : machine.states[static_cast<size_t>(from)].node, destinationNode};
        tn.parent = node;
        const uint32_t transitState = static_cast<uint32_t>(machine.states.size());
        machine.states.push_back({ch.name, t, {}});
        machine.exits.emplace_back();
        if (from == -1)
            machine.anyExits.push_back({transitState, conditions});
        else
            machine.exits[static_cast<size_t>(from)].push_back({transitState, conditions});
    }
    return true;
}

// Places the node at `path` before the machines when all it plays below it
// is clips and nodes so placed: a clip is in place as it is, a wiring or
// switch rule once each of its children is. False, with nothing applied
// above it, when something below waits for the machines.
bool Compiler::placeUnderBehaviour(const std::string& path, int depth)
{
    const int c = findComponent(path);
    const int node = c < 0 ? -1 : m_components[static_cast<size_t>(c)].entry;
    if (node < 0 || depth > 16)
        return false;
    const Kind kind = m_nodes[static_cast<size_t>(node)].kind;
    if (kind == Kind::Clip || kind == Kind::Switch || kind == Kind::Blend || kind == Kind::Mirror)
        return true;
    for (WiringRule& rule : m_description.wiring)
        if (!rule.applied && rule.node == path)
        {
            for (const std::string& child : rule.children)
                if (!placeUnderBehaviour(child, depth + 1))
                    return false;
            return applyWiring(rule);
        }
    for (SwitchRule& rule : m_description.switches)
        if (!rule.applied && rule.node == path)
        {
            for (const auto& [value, child] : rule.cases)
                if (!placeUnderBehaviour(child, depth + 1))
                    return false;
            return applySwitch(rule);
        }
    return false;
}

// A wiring rule whose children are all clips is applied before the machines.
bool Compiler::wiredEarly(const WiringRule& rule) const
{
    for (const std::string& child : rule.children)
    {
        const int c = findComponent(child);
        if (c < 0 || m_components[static_cast<size_t>(c)].entry < 0 ||
            m_nodes[static_cast<size_t>(m_components[static_cast<size_t>(c)].entry)].kind != Kind::Clip)
            return false;
    }
    return true;
}

bool Compiler::applyRuleFor(uint32_t output)
{
    const std::string& path = m_nodes[output].path;
    for (WiringRule& rule : m_description.wiring)
        if (!rule.applied && rule.node == path)
        {
            applyWiring(rule); // a refusal is kept and told once the machines are built
            return true;
        }
    for (SwitchRule& rule : m_description.switches)
        if (!rule.applied && rule.node == path)
        {
            applySwitch(rule);
            return true;
        }
    return false;
}

bool Compiler::applySwitch(SwitchRule& rule)
{
    rule.applied = true;
    const int c = findComponent(rule.node);
    const int node = c < 0 ? -1 : m_components[static_cast<size_t>(c)].entry;
    if (node < 0 || m_nodes[static_cast<size_t>(node)].kind != Kind::PassThrough ||
        !m_nodes[static_cast<size_t>(node)].children.empty())
        return fail(m_in.description, rule.path + ".node: \"" + rule.node + "\" is not an unwired pass-through");
    const int pn = floatSource(rule.parameter);
    if (pn < 0)
        return fail(m_in.description, rule.path + ".parameter: \"" + rule.parameter +
                                          "\" is not a float control parameter or operator");
    Node& n = m_nodes[static_cast<size_t>(node)];
    std::vector<uint32_t> children;
    for (size_t k = 0; k < rule.cases.size(); ++k)
    {
        const std::string& path = rule.cases[k].second;
        const int cc = findComponent(path);
        int child = cc < 0 ? -1 : m_components[static_cast<size_t>(cc)].entry;
        // A group (a component without an entry) plays its output.
        if (cc >= 0 && child < 0)
            if (int out = outputOf(cc); out >= 0)
            {
                child = out;
                wireOutput(static_cast<uint32_t>(out));
            }
        // A child the paths have not wired yet is wired first, as they would.
        if (child >= 0 && child != node)
            wireOutput(static_cast<uint32_t>(child));
        if (child < 0 || !playable(static_cast<uint32_t>(child)) ||
            m_nodes[static_cast<size_t>(child)].parent != kNoNode ||
            std::find(children.begin(), children.end(), static_cast<uint32_t>(child)) != children.end())
            return fail(m_in.description, rule.casePaths[k] + ".child: \"" + path + "\" plays nothing or is taken");
        children.push_back(static_cast<uint32_t>(child));
    }
    for (uint32_t child : children)
        m_nodes[child].parent = static_cast<uint32_t>(node);
    n.children = children;
    n.kind = Kind::Switch;
    n.switchParameter = static_cast<uint32_t>(pn);
    for (const auto& [value, child] : rule.cases)
        n.switchValues.push_back(value);
    n.playable = true;
    return true;
}

bool Compiler::applyWiring(WiringRule& rule)
{
    rule.applied = true;
    const int c = findComponent(rule.node);
    const int node = c < 0 ? -1 : m_components[static_cast<size_t>(c)].entry;
    if (node < 0 || m_nodes[static_cast<size_t>(node)].kind != Kind::PassThrough ||
        !m_nodes[static_cast<size_t>(node)].children.empty())
        return fail(m_in.description, rule.path + ".node: \"" + rule.node + "\" is not an unwired pass-through");
    Node& n = m_nodes[static_cast<size_t>(node)];
    for (size_t k = 0; k < rule.children.size(); ++k)
    {
        const int cc = findComponent(rule.children[k]);
        const int child = cc < 0 ? -1 : m_components[static_cast<size_t>(cc)].entry;
        // A child the paths have not wired yet is wired first, as they would.
        if (child >= 0 && static_cast<uint32_t>(child) != static_cast<uint32_t>(node))
            wireOutput(static_cast<uint32_t>(child));
        if (child < 0 || !playable(static_cast<uint32_t>(child)) ||
            m_nodes[static_cast<size_t>(child)].parent != kNoNode)
            return fail(m_in.description, rule.path + ".children[" + std::to_string(k) + "]: \"" +
                                              rule.children[k] + "\" plays nothing or is taken");
        n.children.push_back(static_cast<uint32_t>(child));
        m_nodes[static_cast<size_t>(child)].parent = static_cast<uint32_t>(node);
    }
    n.playable = true;
    if (rule.singleFrame)
    {
        const int pn = floatSource(rule.frameParameter);
        if (pn < 0)
            return fail(m_in.description, rule.framePath + ".parameter: \"" + rule.frameParameter +
                                              "\" is not a float control parameter or operator");
        n.switchParameter = static_cast<uint32_t>(pn);
        n.kind = Kind::SingleFrame;
        return true;
    }
    if (!rule.blend)
        return true;
    for (size_t k = 0; k < rule.gridParameters.size(); ++k)
    {
        const int pn = floatSource(rule.gridParameters[k]);
        if (pn < 0)
            return fail(m_in.description, rule.blendPath + ".parameters[" + std::to_string(k) + "]: \"" +
                                              rule.gridParameters[k] + "\" is not a float control parameter or operator");
        (k == 0 ? n.switchParameter : n.gridParameter) = static_cast<uint32_t>(pn);
    }
    if (!rule.parameter.empty())
    {
        const int pn = floatSource(rule.parameter);
        if (pn < 0)
            return fail(m_in.description, rule.blendPath + ".parameter: \"" + rule.parameter +
                                              "\" is not a float control parameter or operator");
        n.switchParameter = static_cast<uint32_t>(pn);
    }
    for (const auto& [joint, weight] : rule.boneWeights)
        if (std::find(m_character.bones.begin(), m_character.bones.end(), joint) == m_character.bones.end())
            return fail(m_in.description, rule.blendPath + ".boneWeights: the rig has no joint \"" + joint + "\"");
    n.kind = Kind::Blend;
    n.blend = &rule;
    return true;
}

std::string Compiler::write()
{
    JsonText net;
    net.beginObject();
    net.key("animSets").value(static_cast<uint32_t>(1));
    std::string tables = kQueuingTables;
    if (m_closest)
    {
        tables.pop_back();
        tables += std::string(",") + kClosestAnimQueuingTable + "]";
    }
    net.key("queuingTables").raw(tables);
    net.key("outputCPTables").raw(kOutputCPTables);
    // Semantic lookups for every node type written.
    std::string lookup9;
    writeRaw(m_character.networkLookup9, lookup9);
    std::string bodyLookup;
    {
        // The generated node 0 plus the body definition, when there is one.
        Tree copy;
        char message[128];
        copy.reset(yajl_tree_parse(lookup9.c_str(), message, sizeof message));
        yajl_val entries = member(copy.get(), "entries");
        yajl_val stride = member(copy.get(), "animSetStride");
        const long long count = entries ? static_cast<long long>(entries->u.object.len) : 0;
        JsonText t;
        t.beginObject().key("nodeType").value(static_cast<uint32_t>(kTypeNetwork));
        const long long added = (m_character.bodyDef ? 1 : 0) + (m_mirrors ? 1 : 0);
        t.key("animSetStride").value(static_cast<int64_t>(added ? count + added : (stride ? YAJL_GET_INTEGER(stride) : count)));
        std::string raw;
        writeRaw(entries, raw);
        if (m_character.bodyDef)
        {
            raw.pop_back();
            raw += ", \"BODY_DEF\": " + std::to_string(count) + "}";
        }
        if (m_mirrors)
        {
            raw.pop_back();
            raw += ", \"MIRRORED_ANIM_MAPPING\": " + std::to_string(count + (m_character.bodyDef ? 1 : 0)) + "}";
        }
        t.key("entries").raw(raw);
        t.endObject();
        bodyLookup = t.text();
    }
    net.key("semanticLookupTables").beginArray();
    net.raw(bodyLookup);
    net.raw(R"({"nodeType": 1, "entries": {}})");
    net.raw(R"({"nodeType": 10, "entries": {"NODE_SPECIFIC_DEF": 0}})");
    net.raw(R"({"nodeType": 402, "entries": {"NODE_SPECIFIC_DEF": 0, "DEAD_BLEND_DEF": 1}})");
    net.raw(R"({"nodeType": 104, "animSetStride": 3, "entries": {"LOOP": 0, "SOURCE_ANIM": 1, "SOURCE_EVENT_TRACKS": 2}})");
    net.raw(R"({"nodeType": 117, "animSetStride": 2, "entries": {"NODE_SPECIFIC_DEF": 0, "BEHAVIOUR_PARAMETERS": 1}})");
    net.raw(R"({"nodeType": 134, "entries": {"CHILD_NODE_WEIGHTS": 0, "NODE_SPECIFIC_DEF": 1}})");
    net.raw(R"({"nodeType": 107, "entries": {"CHILD_NODE_WEIGHTS": 0}})");
    net.raw(R"({"nodeType": 109, "entries": {"CHILD_NODE_WEIGHTS": 0, "BONE_WEIGHTS": 1}})");
    net.raw(R"({"nodeType": 138, "entries": {"BONE_IDS": 0}})");
    net.raw(R"({"nodeType": 111, "entries": {"CHILD_NODE_WEIGHTS": 0}})");
    net.raw(R"({"nodeType": 112, "entries": {"NODE_SPECIFIC_DEF": 0}})");
    net.raw(R"({"nodeType": 127, "entries": {}})");
    net.raw(R"({"nodeType": 201, "entries": {"NODE_SPECIFIC_DEF": 0}})");
    if (std::any_of(m_nodes.begin(), m_nodes.end(), [](const Node& n) { return !n.drive.empty(); }))
        net.raw(R"({"nodeType": 200, "entries": {"NODE_SPECIFIC_DEF": 0, "NODE_SPECIFIC_DEF_ANIM_SET": 1}})");
    if (m_closest)
        net.raw(std::string(R"({"nodeType": )") + std::to_string(kTypeClosestAnim) +
                R"(, "entries": {"NODE_SPECIFIC_DEF": 0, "NODE_SPECIFIC_DEF_ANIM_SET": 1}})");
    for (const ParamTemplate& p : kParams)
        net.raw(std::string(R"({"nodeType": )") + std::to_string(p.nodeType) + R"(, "entries": {")" + p.semantic +
                R"(": 0}})");
    net.endArray();

    std::vector<uint32_t> machineNodes;
    std::vector<std::set<uint32_t>> distributors(m_requests.size());
    net.key("nodes").beginArray();
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        const Node& n = m_nodes[i];
        JsonText& t = net;
        t.beginObject();
        auto children = [&]() {
            if (n.children.empty())
                return;
            t.key("children").beginArray();
            for (uint32_t c : n.children)
                t.value(c);
            t.endArray();
        };
        // The float a switch, blend, single frame or operator reads: pin 0
        // of its parameter or operator.
        auto floatInput = [&]() {
            t.key("inputCPs").beginArray().beginArray().value(n.switchParameter).value(static_cast<uint32_t>(0));
            t.endArray().endArray();
        };
        // A node over children: its type, flags, parent and children.
        auto opening = [&](uint32_t type, uint32_t flags) {
            t.key("type").value(type);
            t.key("flags").value(flags);
            if (n.parent != kNoNode)
                t.key("parent").value(n.parent);
            children();
        };
        switch (n.kind)
        {
        case Kind::Network:
        {
            t.key("type").value(kTypeNetwork);
            t.key("children").beginArray().value(m_output).endArray();
            t.key("queuingTable").value(static_cast<uint32_t>(kTableNetwork));
            t.key("deleteInstance").value("nodeNetworkDeleteInstance");
            t.key("updateConnections").value("nodeShareUpdateConnectionsChildren");
            t.key("findGeneratingNode").value("nodeNetworkFindGeneratingNodeForSemantic");
            std::string attribs;
            writeRaw(member(m_character.networkNode0, "attribs"), attribs);
            if (m_character.bodyDef)
            {
                attribs.pop_back();
                attribs += ", {\"bodyDef\": " + std::to_string(m_character.bodyDef) + "}]";
            }
            if (m_mirrors)
            {
                attribs.pop_back();
                attribs += ", " + mirrorMapping() + "]";
            }
            t.key("attribs").raw(attribs);
            break;
        }
        case Kind::Parameter:
            t.key("type").value(n.param->nodeType);
            t.key("parent").value(static_cast<uint32_t>(0));
            t.key("outputCPPins").value(static_cast<uint32_t>(1));
            t.key("queuingTable").value(static_cast<uint32_t>(kTableNone));
            t.key("outputCPTable").value(static_cast<uint32_t>(0));
            t.key("deleteInstance").value("nodeShareDeleteInstanceNULL");
            t.key("updateConnections").value("nodeShareUpdateConnectionsNULL");
            t.key("initInstance").value(n.param->init);
            t.key("attribs").beginArray().raw(n.param->defaultValue).endArray();
            break;
        case Kind::Machine:
        {
            machineNodes.push_back(static_cast<uint32_t>(i));
            const Machine& m = m_machines[static_cast<size_t>(n.machine)];
            t.key("type").value(kTypeMachine);
            // The physical nodes below a machine that hands the body over take
            // the weight of its transition in play for the root they find
            // from the body: the root goes over from the animation's to the
            // body's with the blend, instead of all at once in the
            // transition's first frame while the animation still shows about
            // it (a standing body's root is found 0.27 m over the floor).
            if (handsOverToPhysics(m))
                t.key("flags").value(static_cast<uint32_t>(kFlagHandOver));
            if (n.parent != kNoNode)
                t.key("parent").value(n.parent);
            t.key("children").beginArray();
            for (const State& s : m.states)
                t.value(s.node);
            t.endArray();
            t.key("queuingTable").value(static_cast<uint32_t>(kTableMachine));
            t.key("initInstance").value("nodeStateMachineInitInstance");
            t.key("deleteInstance").value("nodeStateMachineDeleteInstance");
            t.key("updateConnections").value("nodeStateMachineUpdateConnections");
            t.key("findGeneratingNode").value("nodeStateMachineFindGeneratingNodeForSemantic");
            t.key("messageHandler").value("nodeStateMachineHandleMessages");
            t.key("attribs").beginArray().beginObject().key("stateMachine").beginObject();
            t.key("defaultState").value(m.initial);
            t.key("conditions").beginArray();
            for (const std::string& c : m.conditions)
                t.raw(c);
            t.endArray();
            auto writeExits = [&](const std::vector<Exit>& exits) {
                std::vector<uint32_t> used;
                for (const Exit& e : exits)
                    for (uint32_t c : e.conditions)
                        if (std::find(used.begin(), used.end(), c) == used.end())
                            used.push_back(c);
                t.key("conditions").beginArray();
                for (uint32_t c : used)
                    t.value(c);
                t.endArray();
                t.key("exits").beginArray();
                for (const Exit& e : exits)
                {
                    t.beginObject().key("to").value(e.to).key("conditions").beginArray();
                    for (uint32_t c : e.conditions)
                        t.value(c);
                    t.endArray().endObject();
                }
                t.endArray();
            };
            t.key("states").beginArray();
            for (size_t s = 0; s < m.states.size(); ++s)
            {
                t.beginObject().key("node").value(m.states[s].node);
                if (!m.exits[s].empty())
                    writeExits(m.exits[s]);
                t.endObject();
            }
            t.endArray();
            if (!m.anyExits.empty())
            {
                t.key("anyState").beginObject();
                writeExits(m.anyExits);
                t.endObject();
            }
            t.endObject().endObject().endArray();
            for (const std::string& c : m.conditions)
            {
                const size_t at = c.find("\"message\"");
                if (at == std::string::npos)
                    continue;
                const size_t id = c.find("\"id\":", at);
                distributors[std::stoul(c.substr(id + 5))].insert(static_cast<uint32_t>(i));
            }
            break;
        }
        case Kind::Transit:
            t.key("type").value(kTypeTransit);
            t.key("flags").value(static_cast<uint32_t>(kFlagTransition));
            t.key("parent").value(n.parent);
            children();
            t.key("queuingTable").value(static_cast<uint32_t>(kTableTransit));
            t.key("deleteInstance").value("nodeTransitDeleteInstance");
            t.key("updateConnections").value("nodeTransitUpdateConnections");
            t.key("findGeneratingNode").value("nodeTransitFindGeneratingNodeForSemantic");
            t.key("attribs").beginArray();
            t.beginObject().key("transit").beginObject().key("duration").value(static_cast<double>(n.duration));
            t.endObject().endObject();
            t.raw(R"({"deadBlend": {}})");
            t.endArray();
            break;
        case Kind::Clip:
        {
            const ClipInfo& clip = m_character.clips.at(n.clip);
            t.key("type").value(kTypeClip);
            if (n.parent != kNoNode)
                t.key("parent").value(n.parent);
            t.key("queuingTable").value(static_cast<uint32_t>(kTableClip));
            t.key("deleteInstance").value("nodeShareDeleteInstanceNoChildren");
            t.key("updateConnections").value("nodeShareUpdateConnectionsNULL");
            t.key("findGeneratingNode").value("nodeAnimSyncEventsFindGeneratingNodeForSemantic");
            t.key("attribs").beginArray();
            // A one-shot clip holds its last frame past its end, so a blend
            // out of it never runs on into its first pose.
            t.raw(n.loop ? R"({"bool": true})" : R"({"bool": false})");
            t.beginObject().key("sourceAnim").beginObject();
            t.key("animation").value(clip.animation);
            t.key("rigToAnimMap").value(clip.format == "asa" || clip.format == "mba" ? m_character.mapEntries
                                                                                      : m_character.mapTable);
            t.key("format").value(clip.format);
            t.key("duration").value(clip.duration);
            if (clip.hasTrajectory)
            {
                t.key("startPosition").numbers(clip.startPosition);
                t.key("startAttitude").numbers(clip.startAttitude);
                t.key("endPosition").numbers(clip.endPosition);
                t.key("endAttitude").numbers(clip.endAttitude);
            }
            t.endObject().endObject();
            t.beginObject().key("sourceEventTracks").beginObject();
            for (const char* kind : {"discrete", "curve", "duration"})
            {
                std::vector<uint32_t> ids;
                for (auto& [k, id] : clip.tracks)
                    if (k == kind)
                        ids.push_back(id);
                if (ids.empty())
                    continue;
                t.key(kind).beginArray();
                for (uint32_t id : ids)
                    t.value(id);
                t.endArray();
            }
            t.endObject().endObject();
            t.endArray();
            break;
        }
        case Kind::Behaviour:
        {
            if (!n.drive.empty())
            {
                // The physics node's hard keyframe about the root that the
                // body itself gives (root control 1: on the floor under the
                // body, turned by the input's own root motion), the parts
                // colliding with what they meet: each part is given the
                // velocity that takes it onto the pose within the step,
                // gravity compensated, its change bounded so that a part
                // knocked away comes back over a few steps rather than in one
                // jump.
                t.key("type").value(kTypePhysics);
                t.key("flags").value(static_cast<uint32_t>(0x0020));
                if (n.parent != kNoNode)
                    t.key("parent").value(n.parent);
                children();
                t.key("queuingTable").value(static_cast<uint32_t>(kTablePhysicsInput));
                t.key("deleteInstance").value("nodePhysicsDeleteInstance");
                t.key("updateConnections").value("nodePhysicsUpdateConnections");
                t.key("findGeneratingNode").value("nodePhysicsFindGeneratingNodeForSemantic");
                t.key("attribs").beginArray();
                if (n.drive == "joints")
                {
                    // The joint motors at many times their own stiffness
                    // beside the hard keyframe (method 5): standing, the body
                    // is held about the root on the floor; without footing
                    // only the motors hold it.
                    t.raw(R"({"physicsNode": {"hasInput": true, "childPose": true, "collision": true, "rootControl": 1, "method": 5}})");
                    t.raw(R"({"physicsNodeSet": {"keepAwake": true, "driveStrength": 1000, "driveDamping": 20, "driveBlend": 1, "maxLinearAcceleration": 400, "maxAngularAcceleration": 4000, "externalCompliance": 1, "gravityCompensation": 1}})");
                }
                else if (n.drive == "soft")
                {
                    t.raw(R"({"physicsNode": {"hasInput": true, "childPose": true, "collision": true, "rootControl": 1, "method": 2}})");
                    t.raw(R"({"physicsNodeSet": {"keepAwake": true, "limits": true, "maxLinearAcceleration": 40, "maxAngularAcceleration": 400, "externalCompliance": 1, "gravityCompensation": 1}})");
                }
                else
                {
                    t.raw(R"({"physicsNode": {"hasInput": true, "childPose": true, "collision": true, "rootControl": 1, "method": 2}})");
                    t.raw(R"({"physicsNodeSet": {"keepAwake": true, "limits": true, "maxLinearAcceleration": 400, "maxAngularAcceleration": 4000, "externalCompliance": 1, "gravityCompensation": 1}})");
                }
                t.endArray();
                break;
            }
            // Without parameters of its own a behaviour keeps the library's
            // defaults for every member.
            std::string parameters = "{}";
            for (const BehaviourTemplate& b : kBehaviours)
                if (b.id == n.behaviour)
                    parameters = b.parameters;
            opening(kTypeBehaviour, static_cast<uint32_t>(kFlagsBehaviour));
            if (n.controls)
            {
                JsonText p;
                p.beginObject().key("ints").beginArray();
                for (uint32_t v : n.controls->ints)
                    p.value(v);
                p.endArray().key("floats").beginArray();
                for (float v : n.controls->floats)
                    p.value(static_cast<double>(v));
                p.endArray().key("inputSemantics").beginArray();
                for (const auto& [source, semantic] : n.controlPins)
                    p.value(semantic);
                p.endArray().endObject();
                parameters = p.text();
                t.key("inputCPs").beginArray();
                for (const auto& [source, semantic] : n.controlPins)
                    t.beginArray().value(source == kNoNode ? 0xFFFFu : source).value(static_cast<uint32_t>(0)).endArray();
                t.endArray();
            }
            if (n.behaviour == 5)
                parameters = withEveryBalanceFloat(parameters);
            t.key("queuingTable").value(static_cast<uint32_t>(n.children.empty() ? kTableBehaviour : kTableBehaviourInput));
            t.key("deleteInstance").value("nodeBehaviourDeleteInstance");
            t.key("updateConnections").value("nodeBehaviourUpdateConnections");
            t.key("findGeneratingNode").value("nodeBehaviourFindGeneratingNodeForSemantic");
            t.key("attribs").beginArray();
            t.beginObject().key("behaviourSetup").beginObject().key("behaviourID").value(n.behaviour);
            t.key("inputs").beginArray();
            for (uint32_t c : n.children)
                t.value(c);
            const uint32_t wanted = n.behaviour > 0 && static_cast<size_t>(n.behaviour) < std::size(kBehaviourAnimationInputs)
                                        ? kBehaviourAnimationInputs[n.behaviour]
                                        : 0u;
            for (size_t i = n.children.size(); i < wanted; ++i)
                t.value(kUnconnectedInput);
            t.endArray().endObject().endObject();
            t.beginObject().key("behaviourParameters").raw(parameters).endObject();
            t.endArray();
            break;
        }
        case Kind::Switch:
        {
            // The runtime's switch: the child whose value lies nearest the
            // parameter's (selection mode 0), changing at once (not only at
            // a child's end). It passes the child's playback through, so a
            // transition waiting for the end of its state's clip sees it.
            opening(kTypeSwitch, static_cast<uint32_t>(kFlagPassThrough));
            floatInput();
            t.key("queuingTable").value(static_cast<uint32_t>(kTablePassThrough));
            t.key("initInstance").value("nodeShareInitInstanceInvalidateAllChildren");
            t.key("deleteInstance").value("nodeSequenceAndSwitchDeleteInstance");
            t.key("updateConnections").value("nodeSwitchUpdateConnections");
            t.key("findGeneratingNode").value("filterNodeFindGeneratingNodeForSemantic");
            t.key("attribs").beginArray();
            t.beginObject().key("floatArray").beginArray();
            for (float v : n.switchValues)
                t.value(static_cast<double>(v));
            t.endArray().endObject();
            t.raw(R"({"fixed": {"type": 1, "size": 32, "payload": [0, 0, 0, 0, 0, 0, 0, 0]}})");
            t.endArray();
            break;
        }
        case Kind::Blend:
        {
            if (!n.blend->gridParameters.empty())
            {
                // The runtime's grid blend: each frame it finds the cell its
                // two inputs fall in and plays that cell's corners, blended
                // by both fractions; on a grid point it passes that one
                // child through, on a cell's edge it blends the two there.
                // Children leaving the cell are deleted, so a corner that
                // comes back starts afresh.
                const WiringRule& rule = *n.blend;
                opening(kTypeBlendNxM, static_cast<uint32_t>(kFlagPassThrough));
                t.key("inputCPs").beginArray();
                for (uint32_t input : {n.switchParameter, n.gridParameter})
                    t.beginArray().value(input).value(static_cast<uint32_t>(0)).endArray();
                t.endArray();
                t.key("queuingTable").value(static_cast<uint32_t>(kTableBlendNxM));
                t.key("deleteInstance").value("nodeShareDeleteInstanceWithChildren");
                t.key("updateConnections").value("nodeBlendNXMUpdateConnectionsOpt");
                t.key("findGeneratingNode").value("nodeBlend2FindGeneratingNodeForSemantic");
                // Child i * B + j sits at X[i] along the first input, Y[j]
                // along the second.
                const size_t a = rule.gridX.size(), b = rule.gridY.size();
                t.key("attribs").beginArray().beginObject().key("blendGrid").beginObject();
                t.key("a").value(static_cast<uint32_t>(a)).key("b").value(static_cast<uint32_t>(b));
                t.key("x").beginArray();
                for (size_t k = 0; k < a * b; ++k)
                    t.value(static_cast<double>(rule.gridX[k / b]));
                t.endArray().key("y").beginArray();
                for (size_t k = 0; k < a * b; ++k)
                    t.value(static_cast<double>(rule.gridY[k % b]));
                t.endArray().endObject().endObject().endArray();
                break;
            }
            // The runtime's blend of two children, by its control parameter
            // or a fixed weight (the fixed control value 1 mapped through
            // the child weights 0 and 1 / weight). Both children play, so
            // both children's events reach the game; the first child's
            // playback passes through it for the transitions above.
            const WiringRule& rule = *n.blend;
            const bool feather = !rule.boneWeights.empty();
            // More than two children: the two whose weights bracket the
            // parameter play, blended between them.
            const bool row = n.children.size() > 2;
            opening(row ? kTypeBlendN : feather ? kTypeFeatherBlend2 : kTypeBlend2, static_cast<uint32_t>(kFlagPassThrough));
            if (!rule.parameter.empty())
            {
                floatInput();
            }
            t.key("queuingTable").value(static_cast<uint32_t>(row              ? kTableBlendN
                                                              : feather        ? kTableFeatherBlend2
                                                              : rule.additive  ? kTableBlend2Additive
                                                              : rule.endsAlone ? kTableBlend2EndsAlone
                                                                               : kTableBlend2));
            t.key("deleteInstance").value("nodeShareDeleteInstanceWithChildren");
            t.key("updateConnections").value(row                      ? "nodeBlendNUpdateConnections"
                                             : rule.parameter.empty() ? "nodeBlend2UpdateConnectionsFixBlendWeight"
                                             : rule.endsAlone         ? "nodeBlend2OptUpdateConnectionsInterp"
                                                                      : "nodeBlend2UpdateConnections");
            t.key("findGeneratingNode").value("nodeBlend2FindGeneratingNodeForSemantic");
            t.key("attribs").beginArray();
            t.beginObject().key("floatArray").beginArray();
            if (rule.parameter.empty())
                t.value(0.0).value(1.0 / static_cast<double>(rule.weight));
            else
                for (float v : rule.weights)
                    t.value(static_cast<double>(v));
            t.endArray().endObject();
            if (feather)
            {
                t.beginObject().key("floatArray").beginArray();
                for (const std::string& bone : m_character.bones)
                {
                    double w = 0;
                    for (const auto& [joint, weight] : rule.boneWeights)
                        if (joint == bone)
                            w = weight;
                    t.value(w);
                }
                t.endArray().endObject();
            }
            t.endArray();
            break;
        }
        case Kind::SingleFrame:
            // Its child held at the fraction (clamped to [0, 1]) its input
            // gives, brought up to date as the node is reached each frame.
            opening(kTypeSingleFrame, static_cast<uint32_t>(kFlagPassThrough));
            floatInput();
            t.key("queuingTable").value(static_cast<uint32_t>(kTableSingleFrame));
            t.key("deleteInstance").value("nodeShareDeleteInstanceWithChildren");
            t.key("updateConnections").value("nodeShareUpdateConnections1Child1InputCP");
            t.key("findGeneratingNode").value("filterNodeFindGeneratingNodeForSemantic");
            break;
        case Kind::Operator:
        {
            // A float from its input and its constant, computed when a node
            // that reads it asks (at most once a frame).
            t.key("type").value(kTypeOperatorOneInputArithmetic);
            if (n.parent != kNoNode)
                t.key("parent").value(n.parent);
            floatInput();
            t.key("outputCPPins").value(static_cast<uint32_t>(1));
            t.key("queuingTable").value(static_cast<uint32_t>(kTableNone));
            t.key("outputCPTable").value(static_cast<uint32_t>(kOutputTableOneInputArithmetic));
            t.key("deleteInstance").value("nodeShareDeleteInstanceNULL");
            t.key("updateConnections").value("nodeShareUpdateConnectionsNULL");
            t.key("initInstance").value("nodeShareInitInstanceCreateFloatOutputAttribute");
            // The payload after the attribute's header: the vector constant
            // (unused), the operation code and the scalar constant.
            std::vector<uint32_t> words(4, 0);
            words.push_back(n.op->code);
            uint32_t constant = 0;
            std::memcpy(&constant, &n.op->constant, sizeof constant);
            words.push_back(constant);
            t.key("attribs").beginArray().beginObject().key("fixed").beginObject();
            t.key("type").value(kAttribTypeOperatorDef).key("size").value(kOperatorDefSize);
            t.key("payload").beginArray();
            for (uint32_t word : words)
                for (int b = 0; b < 4; ++b)
                    t.value(static_cast<uint32_t>((word >> (8 * b)) & 0xFF));
            t.endArray().endObject().endObject().endArray();
            break;
        }
        case Kind::Freeze:
            // The pose the network gave on the frame before the node began,
            // kept while it plays (the bind pose when there was none).
            t.key("type").value(kTypePassThrough);
            if (n.parent != kNoNode)
                t.key("parent").value(n.parent);
            t.key("queuingTable").value(static_cast<uint32_t>(kTableFreeze));
            t.key("deleteInstance").value("nodeShareDeleteInstanceNoChildren");
            t.key("updateConnections").value("nodeShareUpdateConnectionsNULL");
            t.key("findGeneratingNode").value("nodeFreezeHasQueuingFunction");
            break;
        case Kind::ClosestAnim:
        {
            // Candidates are its children's first frames, run on their own
            // when it starts; the heading fitted to the body is eased out of
            // the root over the first 30% of the chosen child, as is the
            // blend from the body's pose into the child's.
            opening(kTypeClosestAnim, static_cast<uint32_t>(kFlagPassThrough));
            t.key("queuingTable").value(static_cast<uint32_t>(kTableClosestAnim));
            t.key("initInstance").value("nodeShareInitInstanceInvalidateAllChildren");
            t.key("deleteInstance").value("nodeClosestAnimDeleteInstance");
            t.key("updateConnections").value("nodeClosestAnimUpdateConnections");
            t.key("findGeneratingNode").value("nodeClosestAnimFindGeneratingNodeForSemantic");
            t.key("attribs").beginArray();
            t.beginObject().key("closestAnim").beginObject();
            t.key("upAxis").beginArray().value(0.0).value(1.0).value(0.0).endArray();
            t.key("alignHeading").value(true);
            t.key("offsetBlendFraction").value(0.3);
            t.key("headingThreshold").value(0.0);
            t.key("matchedJointCount").value(static_cast<uint32_t>(m_closestJoints.size()));
            t.key("attitudeShare").value(0.5);
            t.key("candidateCount").value(static_cast<uint32_t>(n.children.size()));
            t.endObject().endObject();
            t.beginObject().key("closestAnimJoints").beginObject();
            t.key("weights").beginArray();
            for (size_t j = 0; j < m_closestJoints.size(); ++j)
                t.value(1.0);
            t.endArray();
            t.key("joints").beginArray();
            for (uint32_t joint : m_closestJoints)
                t.value(joint);
            t.endArray();
            t.key("slots").beginArray();
            for (size_t j = 0; j < m_closestJoints.size(); ++j)
                t.value(static_cast<uint32_t>(j));
            t.endArray();
            t.endObject().endObject();
            t.endArray();
            break;
        }
        case Kind::Mirror:
            // Its child reflected left for right (every joint kept: no
            // joint is left unmirrored); its time passes through it.
            opening(kTypeMirror, static_cast<uint32_t>(kFlagPassThrough));
            t.key("queuingTable").value(static_cast<uint32_t>(kTableMirror));
            t.key("deleteInstance").value("nodeShareDeleteInstanceWithChildren");
            t.key("updateConnections").value("nodeShareUpdateConnectionsChildren");
            t.key("findGeneratingNode").value("filterNodeFindGeneratingNodeForSemantic");
            t.key("attribs").beginArray().raw(R"({"uintArray": []})").endArray();
            break;
        case Kind::PassThrough:
            opening(kTypePassThrough, static_cast<uint32_t>(kFlagPassThrough));
            t.key("queuingTable").value(static_cast<uint32_t>(n.children.empty() ? kTableNone : kTablePassThrough));
            t.key("deleteInstance").value(n.children.empty() ? "nodeShareDeleteInstanceNoChildren"
                                                             : "nodeShareDeleteInstanceWithChildren");
            t.key("updateConnections").value(n.children.empty() ? "nodeShareUpdateConnectionsNULL"
                                                                : "nodeShareUpdateConnectionsChildren");
            t.key("findGeneratingNode").value(!n.children.empty() && isGrouper(lastSegment(n.path)) &&
                                                      m_nodes[n.children[0]].kind == Kind::Behaviour
                                                  ? "nodeBehaviourGrouperFindGeneratingNodeForSemantic"
                                                  : "filterNodeFindGeneratingNodeForSemantic");
            break;
        }
        t.endObject();
    }
    net.endArray();
    if (!machineNodes.empty())
    {
        net.key("stateMachineNodes").beginArray();
        for (uint32_t m : machineNodes)
            net.value(m);
        net.endArray();
    }
    net.key("nodeNames").beginArray();
    for (size_t i = 0; i < m_entries.size(); ++i)
        net.beginObject().key("id").value(static_cast<uint32_t>(i)).key("name").value(m_entries[i].name).endObject();
    net.endArray();
    net.key("messageNames").beginArray();
    for (size_t i = 0; i < m_requests.size(); ++i)
        net.beginObject().key("id").value(static_cast<uint32_t>(i)).key("name").value(m_requests[i].name).endObject();
    net.endArray();
    net.key("distributors").beginArray();
    for (const std::set<uint32_t>& d : distributors)
    {
        // A request no machine waits for still reaches the network, which
        // answers nothing: sending it is not an error.
        net.beginArray();
        for (uint32_t m : d)
            net.value(m);
        net.endArray();
    }
    net.endArray();
    net.endObject();

    // The character's assets with the network replaced.
    std::string out = "{\"assets\": [";
    yajl_val assets = m_character.assets;
    for (size_t i = 0; i < assets->u.array.len; ++i)
    {
        out += i ? ",\n" : "\n";
        if (i == m_character.networkIndex)
        {
            out += "{\"id\": ";
            if (m_description.networkID)
                out += std::to_string(m_description.networkID);
            else
                writeRaw(member(assets->u.array.values[i], "id"), out);
            out += ", \"networkDef\": " + net.text() + "}";
        }
        else
            writeRaw(assets->u.array.values[i], out);
    }
    out += "]";
    if (yajl_val clips = member(m_character.tree.get(), "clips"))
    {
        out += ",\n\"clips\": ";
        writeRaw(clips, out);
    }
    out += "}\n";
    return out;
}

// A pass-through the paths leave nothing to play: an operator nobody
// computes, a leaf without a template of its own, or a node over others that
// play nothing.
std::string Compiler::idleNote(uint32_t node) const
{
    const int c = findComponent(m_nodes[node].path);
    if (c < 0 || m_components[static_cast<size_t>(c)].children.empty())
        return causeNote(isOperator(lastSegment(m_nodes[node].path)) ? "operator" : "leaf");
    return causeNote("unplayed");
}

bool Compiler::run(CompileOutput& out)
{
    if (!readDescription(m_in.description, m_description, m_error))
        return false;
    if (!readCharacter(m_in.assets, m_character, m_error))
        return false;
    if (m_description.rig != m_character.rigName)
        return fail(m_in.description, "$.rig: the description is for the rig \"" + m_description.rig +
                                          "\", the character's is \"" + m_character.rigName + "\"");
    if (!readLists())
        return false;
    buildComponents();
    if (!classify())
        return false;

    // Wiring over clips comes first, so the states choose their outputs
    // with it in place.
    for (WiringRule& rule : m_description.wiring)
        if (!rule.applied && wiredEarly(rule))
            if (!applyWiring(rule))
                return false;
    // So is a switch over clips, or over switches already in place (a choice
    // of a switch's cases, each a choice of clips).
    for (bool more = true; more;)
    {
        more = false;
        for (SwitchRule& rule : m_description.switches)
        {
            bool clips = true;
            for (const auto& [value, child] : rule.cases)
            {
                const int c = findComponent(child);
                const Kind kind = c >= 0 && m_components[static_cast<size_t>(c)].entry >= 0
                                      ? m_nodes[static_cast<size_t>(m_components[static_cast<size_t>(c)].entry)].kind
                                      : Kind::PassThrough;
                clips = clips && (kind == Kind::Clip || kind == Kind::Switch);
            }
            if (rule.applied || !clips)
                continue;
            if (!applySwitch(rule))
                return false;
            more = true;
        }
    }

    // A behaviour's input is in place before the machines too, however deep
    // its choice goes: a switch over blends and mirrors of clips (a pick by
    // angle, each side its own blend) stands under a behaviour as a switch
    // of clips does.
    for (const BehaviourRule& rule : m_description.behaviours)
        if (!rule.input.empty() && !placeUnderBehaviour(rule.input, 0) && m_failed)
            return false;

    // Machines from the deepest up, so a machine knows whether its states play.
    std::vector<int> order;
    for (size_t c = 0; c < m_components.size(); ++c)
        if (m_components[c].entry >= 0 && m_nodes[static_cast<size_t>(m_components[c].entry)].kind == Kind::Machine)
            order.push_back(static_cast<int>(c));
    auto depth = [&](int c) {
        int d = 0;
        for (int p = m_components[static_cast<size_t>(c)].parent; p >= 0; p = m_components[static_cast<size_t>(p)].parent)
            ++d;
        return d;
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return depth(a) > depth(b); });
    // A behaviour's input is built first, so the machine holding the
    // behaviour sees it play.
    auto feedsBehaviour = [&](int c) {
        for (const BehaviourRule& rule : m_description.behaviours)
        {
            const std::string& input = rule.input;
            if (input.empty())
                continue;
            const std::string& path = m_components[static_cast<size_t>(c)].path;
            if (path == input || startsWith(path, (input + "|").c_str()))
                return true;
        }
        return false;
    };
    std::stable_partition(order.begin(), order.end(), feedsBehaviour);
    size_t built = 0;
    for (; built < order.size() && feedsBehaviour(order[built]); ++built)
        if (!buildMachine(static_cast<uint32_t>(m_components[static_cast<size_t>(order[built])].entry), order[built]))
            return false;
    if (m_failed)
        return false;
    for (const BehaviourRule& rule : m_description.behaviours)
    {
        if (rule.input.empty())
            continue;
        const uint32_t node = static_cast<uint32_t>(m_components[static_cast<size_t>(findComponent(rule.node))].entry);
        const uint32_t input = static_cast<uint32_t>(m_components[static_cast<size_t>(findComponent(rule.input))].entry);
        // Drives may share their input (the drive modes of one machine's
        // states each hold the body to the same animation): it keeps the
        // first drive as its parent and answers to whichever plays it.
        const uint32_t taken = m_nodes[input].parent;
        const bool shared = taken != kNoNode && !rule.drive.empty() && m_nodes[taken].kind == Kind::Behaviour &&
                            !m_nodes[taken].drive.empty();
        if (!playable(input) || (taken != kNoNode && !shared))
            return fail(m_in.description, rule.path + ".input: \"" + rule.input + "\" plays nothing or is taken");
        if (!shared)
            m_nodes[input].parent = node;
        m_nodes[node].children = {input};
        m_nodes[node].playable = true;
    }
    for (; built < order.size(); ++built)
        if (!buildMachine(static_cast<uint32_t>(m_components[static_cast<size_t>(order[built])].entry), order[built]))
            return false;
    if (m_failed)
        return false;

    for (const auto& [path, names] : m_description.aliases)
    {
        const int c = findComponent(path);
        bool isState = false;
        for (const Machine& m : m_machines)
            for (const State& st : m.states)
                isState = isState || (c >= 0 && st.name == m_components[static_cast<size_t>(c)].name &&
                                      !st.aliases.empty() && st.aliases == names);
        if (!isState)
            return fail(m_in.description, m_description.aliasPaths[path] + ": \"" + path + "\" is not a playable state");
    }

    // Wiring the paths leave open: what waited for its machines. A state's
    // output the paths never came to is a rule that matched nothing.
    for (WiringRule& rule : m_description.wiring)
    {
        if (rule.output && !rule.chosen)
            return fail(m_in.description, rule.path + ".output: \"" + rule.node + "\" is no playing state's entry");
        if (!rule.applied && !applyWiring(rule))
            return false;
    }
    for (SwitchRule& rule : m_description.switches)
    {
        if (rule.output && !rule.chosen)
            return fail(m_in.description, rule.path + ".output: \"" + rule.node + "\" is no playing state's entry");
        if (!rule.applied && !applySwitch(rule))
            return false;
    }

    // The root's output.
    if (!m_description.output.empty())
    {
        const int c = findComponent(m_description.output);
        if (c < 0 || m_components[static_cast<size_t>(c)].entry < 0)
            return fail(m_in.description, "$.output: no node \"" + m_description.output + "\"");
        m_output = static_cast<uint32_t>(m_components[static_cast<size_t>(c)].entry);
        if (m_nodes[m_output].kind == Kind::PassThrough && m_nodes[m_output].children.empty())
            wireComponent(m_components[static_cast<size_t>(c)].parent, m_output);
    }
    else if (m_components[0].entry >= 0)
        m_output = static_cast<uint32_t>(m_components[0].entry);
    else
        return fail(m_in.description, "$.output: the network has no empty-named top machine; name its output");
    if (m_failed)
        return false;
    if (!playable(m_output))
        return fail(m_in.description, "$.output: \"" + m_nodes[m_output].path + "\" plays nothing");
    m_nodes[m_output].parent = 0;

    // An added transition joins two states of its machine, or it is refused.
    for (const AddedTransition& a : m_description.added)
    {
        const Node& n = m_nodes[a.node];
        if (n.kind == Kind::Transit)
            continue;
        const size_t bar = a.path.rfind('|');
        const int machine = findComponent(bar == std::string::npos ? std::string() : a.path.substr(0, bar));
        const int entry = m_components[static_cast<size_t>(machine)].entry;
        if (m_nodes[static_cast<size_t>(entry)].kind != Kind::Machine)
            return fail(m_in.description, a.jsonPath + ".path: \"" + m_nodes[static_cast<size_t>(entry)].path +
                                              "\" is no state machine" +
                                              (m_nodes[static_cast<size_t>(entry)].note.empty()
                                                   ? std::string()
                                                   : " (" + m_nodes[static_cast<size_t>(entry)].note + ")"));
        return fail(m_in.description, a.jsonPath + ".path: \"" + a.path + "\" joins no two playable states of the machine" +
                                          (n.note.empty() ? std::string() : " (" + n.note + ")"));
    }

    for (const TransitionRule& rule : m_description.transitions)
    {
        if (!rule.uses)
            return fail(m_in.description, rule.path + ".match: the pattern \"" + rule.match + "\" matches no transition");
        if (rule.whileNode != kNoNode && !playable(rule.whileNode))
            return fail(m_in.description, rule.whilePath + ": \"" + rule.whilePlays + "\" is no node that plays");
    }

    // A mirror node over one child reflects it, when the rig has sides.
    for (size_t i = 0; i < m_character.bones.size(); ++i)
        if (startsWith(m_character.bones[i], "lf_"))
        {
            const auto other = std::find(m_character.bones.begin(), m_character.bones.end(),
                                         "rt_" + m_character.bones[i].substr(3));
            if (other != m_character.bones.end())
                m_mirrorPairs.emplace_back(static_cast<uint32_t>(i),
                                           static_cast<uint32_t>(other - m_character.bones.begin()));
        }
    for (size_t i = 1; i < m_nodes.size() && !m_mirrorPairs.empty(); ++i)
    {
        Node& n = m_nodes[i];
        if (n.kind == Kind::PassThrough && n.playable && n.children.size() == 1 &&
            startsWith(lastSegment(n.path), "MirrorTransforms"))
        {
            n.kind = Kind::Mirror;
            m_mirrors = true;
        }
    }

    // A closest-anim node over its children starts the one whose first
    // frame lies closest to the body's last pose, turned to the way the body
    // lies, and eases from that pose into it: a get-up begins where and as
    // the body lies, not in the pose and heading the clip was made in. It
    // compares the joints where the way a body lies shows (hips, chest, head,
    // hands and feet), those the rig has.
    for (const char* joint : {"Hip", "spine_hi", "head", "lf_hand", "rt_hand", "lf_ankle", "rt_ankle"})
    {
        const auto at = std::find(m_character.bones.begin(), m_character.bones.end(), joint);
        if (at != m_character.bones.end())
            m_closestJoints.push_back(static_cast<uint32_t>(at - m_character.bones.begin()));
    }
    for (size_t i = 1; i < m_nodes.size() && !m_closestJoints.empty(); ++i)
    {
        Node& n = m_nodes[i];
        if (n.kind == Kind::PassThrough && n.playable && !n.children.empty() &&
            startsWith(lastSegment(n.path), "ClosestAnim"))
        {
            n.kind = Kind::ClosestAnim;
            m_closest = true;
        }
    }

    // Everything not wired hangs under the node of its nearest component.
    std::vector<DormantNode> dormant;
    for (size_t i = 1; i < m_nodes.size(); ++i)
    {
        Node& n = m_nodes[i];
        if (n.kind == Kind::Parameter)
            continue;
        if (n.kind == Kind::PassThrough && n.playable)
            m_coverage.push_back("pass-through " + std::to_string(i) + " " + n.path + " (plays its first child)");
        else if (n.kind == Kind::PassThrough || !n.note.empty())
        {
            const std::string why = n.note.empty() ? idleNote(static_cast<uint32_t>(i)) : n.note;
            m_coverage.push_back("dormant " + std::to_string(i) + " " + n.path + " (" + why + ")");
            dormant.push_back({static_cast<uint32_t>(i), why, m_coverage.size() - 1});
        }
        else if (n.kind == Kind::Clip && n.parent == kNoNode)
        {
            // Compiled (the game may still sample it), but nothing plays it.
            const std::string why = causeNote("unwired");
            m_coverage.push_back("dormant " + std::to_string(i) + " " + n.path + " (" + why + ")");
            dormant.push_back({static_cast<uint32_t>(i), why, m_coverage.size() - 1});
        }
        if (n.parent != kNoNode)
            continue;
        n.parent = 0;
        int c = findComponent(n.path);
        for (c = c >= 0 ? m_components[static_cast<size_t>(c)].parent : -1; c > 0;
             c = m_components[static_cast<size_t>(c)].parent)
            if (m_components[static_cast<size_t>(c)].entry > 0)
            {
                n.parent = static_cast<uint32_t>(m_components[static_cast<size_t>(c)].entry);
                break;
            }
        if (c == 0 && m_components[0].entry > 0 && static_cast<size_t>(m_components[0].entry) != i)
            n.parent = static_cast<uint32_t>(m_components[0].entry);
    }

    // An entry game code reads is either compiled to play or said to wait.
    std::vector<uint32_t> dormantUses(m_description.dormant.size(), 0);
    for (size_t i = 1; i < m_nodes.size(); ++i)
    {
        if (!m_entries[i].read || m_nodes[i].kind != Kind::PassThrough || m_nodes[i].playable)
            continue;
        bool listed = false;
        for (size_t d = 0; d < m_description.dormant.size() && !listed; ++d)
            if (globMatch(m_description.dormant[d].first, m_nodes[i].path))
            {
                ++dormantUses[d];
                listed = true;
            }
        if (!listed)
            return fail(m_in.nodes, "line " + std::to_string(m_entries[i].line) + ": entry " + std::to_string(i) +
                                        " \"" + m_nodes[i].path +
                                        "\" is read by the game but compiled as a pass-through; give it a template, wire it or "
                                        "list it under $.dormant");
    }
    for (size_t d = 0; d < m_description.dormant.size(); ++d)
        if (!dormantUses[d])
            return fail(m_in.description, m_description.dormant[d].second + ": the pattern \"" +
                                              m_description.dormant[d].first + "\" matches no read pass-through");

    // Each dormant node takes the first reason matching its path and cause;
    // a reason matching none is told, so the list cannot outlive its nodes.
    if (!m_in.dormantReasons.file.empty())
    {
        std::vector<DormantReason> reasons;
        if (!readDormantReasons(m_in.dormantReasons, reasons, m_error))
            return false;
        for (const DormantNode& d : dormant)
        {
            const std::string& path = m_nodes[d.node].path;
            DormantReason* found = nullptr;
            for (DormantReason& r : reasons)
                if ((r.cause == "*" || causeNote(r.cause) == d.why) && globMatch(r.pattern, path))
                {
                    found = &r;
                    break;
                }
            if (found)
            {
                ++found->uses;
                m_coverage[d.line] += ": " + found->reason;
            }
            else
            {
                m_coverage[d.line] += ": no reason given";
                out.unexplained.push_back(path + " (" + d.why + ")");
            }
        }
        for (const DormantReason& r : reasons)
            if (!r.uses)
                out.unusedReasons.push_back(m_in.dormantReasons.file + ":" + std::to_string(r.line) + ": " + r.pattern +
                                            " (" + r.cause + ")");
    }

    out.assetsJson = write();
    out.coverage.clear();
    for (const std::string& line : m_coverage)
        out.coverage += line + "\n";
    out.expectations = m_description.expectations;
    return true;
}

} // namespace

bool compileNetwork(const CompileInputs& inputs, CompileOutput& outOutput, std::string& outError)
{
    CompileOutput result;
    Compiler compiler(inputs, outError);
    if (!compiler.run(result))
        return false;
    outOutput = std::move(result);
    return true;
}

} // namespace AnimNetworkCompiler
