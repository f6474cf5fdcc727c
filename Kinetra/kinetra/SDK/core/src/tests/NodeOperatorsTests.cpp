// Operator nodes in a network written from a JSON descriptionNodeOperators. Inputs come
// from control-parameter nodes the test sets: floats "A" (node 2) and "B"
// (node 3), Vector3s "U" (node 4) and "V" (node 5). Each operator is one node;
// its definition bytes are changed in place where a case needs other
// settings. Frames are driven through the host protocol with nothing
// requested, then the operator's pins are read.

#include "AssetWriter.h"
#include "LoadedBundle.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/NodeDef.h"
#include "KR/SimpleBundleReader.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/FreelistMemoryAllocator.h"
#include "QMP/HashMap.h"
#include "QMP/Matrix34.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Indices into the "nodes" array that descriptionNodeOperators writes, so the order here must
// match the order there. Index 0 is the network node and 1 its child, the control parameters take
// 2 to 5, and the operators follow from kArith = 6 to kShortDef = 26. Inserting an operator in one
// place only would shift the ones after it.
enum Node : uint16_t
{
    kA = 2,
    kB,
    kU,
    kV,
    kArith,
    kArithVec,
    kOneIn,
    kOneInVec,
    kToVec,
    kFunction,
    kNoise,
    kRamp,
    kRandom,
    kRateFloat,
    kRateVec,
    kSmoothFloat,
    kSmoothVec,
    kAngle,
    kCross,
    kDistance,
    kDot,
    kNormalise,
    kToFloats,
    kRayCast,
    kShortDef,
    kNodeCount
};

// A definition attribute of plain data: `size` bytes in all, the payload
// after the 16-byte header given as little-endian words.
std::string fixedDef(uint32_t size, const std::vector<uint32_t>& words)
{
    std::string payload;
    // Splits each word into four decimal byte values, lowest byte first: 1.0f is 0x3F800000 and
    // becomes 0, 0, 128, 63.
    for (size_t i = 0; i < words.size(); ++i)
        for (int b = 0; b < 4; ++b)
            payload += (payload.empty() ? "" : ", ") + std::to_string((words[i] >> (8 * b)) & 0xFF);
    // The size is written as given and not derived from the words. With size 48, five words cover
    // bytes 16 to 35 and the last word sits at byte 32.
    return R"({"fixed": {"type": 54, "size": )" + std::to_string(size) + R"(, "payload": [)" + payload + "]}}";
}

// Copies the bit pattern with memcpy, which is well defined where a pointer cast between float and
// integer would break the aliasing rules.
uint32_t bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

// The noise tables: T7[i] = i, T19[i] = 10 i, T31[i] = 100 i, stored after
// the fields (at 48, 76 and 152).
std::string noiseDef()
{
    // Eight words of fields fill bytes 16 to 47, which puts the first table at 48. Seven floats
    // take 28 bytes, so the second starts at 76, and nineteen take 76, so the third starts at 152.
    // Changing a table's length means changing the offsets after it.
    std::vector<uint32_t> words = {1u, bits(1.0f), bits(0.0f), 48u, 76u, 152u, 0u, 0u};
    for (int i = 0; i < 7; ++i)
        words.push_back(bits(float(i)));
    for (int i = 0; i < 19; ++i)
        words.push_back(bits(10.0f * i));
    for (int i = 0; i < 31; ++i)
        words.push_back(bits(100.0f * i));
    // 8 + 7 + 19 + 31 = 65 words, so the attribute is 16 + 260 = 276 bytes long and ends exactly
    // with the third table.
    return fixedDef(16 + 4 * uint32_t(words.size()), words);
}

std::string descriptionNodeOperators()
{
    // One row per operator node. The position in the list, counted from 6, decides the node's
    // index in the network.
    struct Op
    {
        Node node;
        std::string fn;
        int pins;
        // JSON list of [node, pin] pairs naming the sources of the inputs; node 65535 marks an
        // input that is not connected.
        std::string inputs;
        // JSON for the node's single attribute, which the lookup table for type 200 maps to
        // NODE_SPECIFIC_DEF at index 0; "null" gives an operator without a definition.
        std::string def;
        std::string init;
    };
    const std::string floatInit = "nodeShareInitInstanceCreateFloatOutputAttribute";
    const std::string vectorInit = "nodeShareInitInstanceCreateVector3OutputAttribute";
    const std::vector<Op> ops = {
        {kArith, "nodeOperatorArithmeticOutputCPUpdateFloat", 1, "[[2, 0], [3, 0]]", fixedDef(48, {0, 0, 0, 0, 0}),
         floatInit},
        {kArithVec, "nodeOperatorArithmeticOutputCPUpdateVector", 1, "[[4, 0], [5, 0]]", fixedDef(48, {0, 0, 0, 0, 0}),
         vectorInit},
        {kOneIn, "nodeOperatorOneInputArithmeticOutputCPUpdateFloat", 1, "[[2, 0]]",
         fixedDef(48, {bits(1.0f), bits(0.0f), bits(2.0f), 0, 0, bits(2.0f)}), floatInit},
        {kOneInVec, "nodeOperatorOneInputArithmeticOutputCPUpdateVector", 1, "[[4, 0]]",
         fixedDef(48, {bits(1.0f), bits(0.0f), bits(2.0f), 0, 0, bits(3.0f)}), vectorInit},
        {kToVec, "nodeOperatorFloatsToVector3OutputCPUpdateVector3", 1, "[[2, 0], [3, 0], [65535, 0]]", "null",
         vectorInit},
        {kFunction, "nodeOperatorFunctionOutputCPUpdateFloat", 1, "[[2, 0]]", fixedDef(32, {0}), floatInit},
        {kNoise, "nodeOperatorNoiseGenOutputCPUpdateFloat", 1, "[[2, 0]]", noiseDef(), floatInit},
        {kRamp, "nodeOperatorRampFloatOutputCPUpdateFloat", 1, "[[3, 0]]", R"({"floatArray": [1, 2, 0, 10]})",
         floatInit},
        {kRandom, "nodeOperatorRandomFloatOutputCPUpdateFloat", 1, "[]",
         fixedDef(32, {bits(-1.0f), bits(3.0f), bits(0.5f), 12345u}), "nodeOperatorRandomFloatInitInstance"},
        {kRateFloat, "nodeOperatorRateOfChangeFloat", 1, "[[2, 0]]", "null", "nodeOperatorRateOfChangeFloatInitInstance"},
        {kRateVec, "nodeOperatorRateOfChangeVector", 1, "[[4, 0]]", "null", "nodeOperatorRateOfChangeVectorInitInstance"},
        {kSmoothFloat, "nodeOperatorSmoothFloatCriticallyDampFloat", 1, "[[2, 0]]",
         fixedDef(64, {0, 0, 0, 0, bits(0.0f), bits(0.0f), 0, 0, 0x0101u}),
         "nodeOperatorSmoothDampFloatInitInstance"},
        {kSmoothVec, "nodeOperatorSmoothFloatCriticallyDampVector", 1, "[[4, 0]]",
         fixedDef(64, {0, 0, 0, 0, bits(0.0f), bits(5.0f), bits(6.0f), bits(7.0f), 0x0101u}),
         "nodeOperatorSmoothDampVectorInitInstance"},
        {kAngle, "nodeOperatorVector3AngleOutputCPUpdate", 1, "[[4, 0], [5, 0]]", fixedDef(32, {0, 0, 0}), floatInit},
        {kCross, "nodeOperatorVector3CrossProductOutputCPUpdate", 1, "[[4, 0], [5, 0]]", "null", vectorInit},
        {kDistance, "nodeOperatorVector3DistanceOutputCPUpdate", 1, "[[4, 0], [5, 0]]", "null", floatInit},
        {kDot, "nodeOperatorVector3DotOutputCPUpdate", 1, "[[4, 0], [5, 0]]", "null", floatInit},
        {kNormalise, "nodeOperatorVector3NormaliseOutputCPUpdate", 1, "[[4, 0]]", "null", vectorInit},
        {kToFloats, "nodeOperatorVector3ToFloatsOutputCPUpdate", 3, "[[4, 0]]", "null",
         "nodeOperatorVector3ToFloatsInitInstance"},
        {kRayCast, "nodeOperatorRayCastOutputCPUpdate", 5, "[]",
         fixedDef(64, {0, bits(1.0f), 0, 0, bits(0.0f), bits(-2.0f), bits(4.0f), bits(4.0f), 1u, 1u}),
         "nodeOperatorRayCastInitInstance"},
        // An arithmetic definition cut before its operation code.
        {kShortDef, "nodeOperatorArithmeticOutputCPUpdateFloat", 1, "[[2, 0], [3, 0]]", fixedDef(32, {0}), floatInit},
    };

    std::string tables, nodes;
    for (size_t i = 0; i < ops.size(); ++i)
    {
        // Each operator gets an output table of its own, with its function repeated once per pin.
        // For the three pins of kToFloats the same name appears three times.
        std::string table;
        for (int p = 0; p < ops[i].pins; ++p)
            table += (p ? ", \"" : "\"") + ops[i].fn + "\"";
        tables += ", [" + table + "]";
        // The operators share node type 200 and differ in their tables and definitions. Output
        // table 0 is the empty one used by the control parameters, hence the i + 1 below.
        nodes += R"(, {"type": 200, "parent": 0, "outputCPPins": )" + std::to_string(ops[i].pins) +
                 R"(, "inputCPs": )" + ops[i].inputs + R"(, "queuingTable": 1, "outputCPTable": )" +
                 std::to_string(i + 1) + R"(, "deleteInstance": "nodeShareDeleteInstanceNULL",
                 "updateConnections": "nodeShareUpdateConnectionsNULL", "initInstance": ")" + ops[i].init +
                 R"(", "attribs": [)" + ops[i].def + "]}";
    }
    // Writes a control-parameter node. The first letter of the kind selects both the node type, 20
    // for a float or 21 for a Vector3, and the matching init function; the kind itself is also the
    // key of the default value.
    const auto cp = [](const char* kind, const char* value) {
        return std::string(R"(, {"type": )") + (kind[0] == 'f' ? "20" : "21") +
               R"(, "parent": 0, "outputCPPins": 1, "queuingTable": 1, "outputCPTable": 0,
                 "deleteInstance": "nodeShareDeleteInstanceNULL", "updateConnections": "nodeShareUpdateConnectionsNULL",
                 "initInstance": ")" + (kind[0] == 'f' ? "nodeControlParamFloatInitInstance"
                                                         : "nodeControlParamVector3InitInstance") +
               R"(", "attribs": [{")" + kind + R"(": )" + value + "}]}";
    };
    // The network definition has id 1, which SetUp looks up, and its root node refers to the rig
    // by id 100. Two float and then two Vector3 parameters are written ahead of the operators,
    // which is what makes A, B, U and V nodes 2 to 5.
    return R"({"assets": [
      {"id": 100, "rig": {"parents": [-1, 0], "trajectoryBone": 0, "rootBone": 1, "boneNames": ["T", "Hips"],
        "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]},
                     {"position": [0, 1, 0], "attitude": [0, 0, 0, 1]}]}},
      {"id": 1, "networkDef": {
        "queuingTables": [
          {"CHARACTER_CONTROLLER_UPDATED": "nodeNetworkQueueUpdateCharacterController",
           "PHYSICS_UPDATED": "nodeNetworkQueueUpdatePhysics", "ROOT_UPDATED": "nodeNetworkQueueUpdateRoot"},
          {}],
        "outputCPTables": [[])" + tables + R"(],
        "semanticLookupTables": [
          {"nodeType": 9, "entries": {"RIG": 0}}, {"nodeType": 1, "entries": {}},
          {"nodeType": 20, "entries": {"CP_FLOAT": 0}}, {"nodeType": 21, "entries": {"CP_VECTOR3": 0}},
          {"nodeType": 200, "entries": {"NODE_SPECIFIC_DEF": 0}}],
        "nodes": [
          {"type": 9, "children": [1], "queuingTable": 0, "deleteInstance": "nodeNetworkDeleteInstance",
           "updateConnections": "nodeShareUpdateConnectionsChildren",
           "findGeneratingNode": "nodeNetworkFindGeneratingNodeForSemantic",
           "attribs": [{"objectRef": {"type": 21, "id": 100}}]},
          {"type": 1, "parent": 0, "queuingTable": 1, "deleteInstance": "nodeShareDeleteInstanceNULL",
           "updateConnections": "nodeShareUpdateConnectionsNULL"})" +
           cp("float", "0") + cp("float", "0") + cp("vector3", "[0, 0, 0]") + cp("vector3", "[0, 0, 0]") + nodes +
           R"(]}}]})";
}

// A controller that answers every ray with a hit and remembers the ray.
struct RayController : KR::CharacterControllerInterface
{
    void resetRequestedProperties() override {}
    bool castRay(const QMP::Vector3& s, const QMP::Vector3& d, float& outDistance, QMP::Vector3& outHitPosition,
                 QMP::Vector3& outHitNormal, QMP::Vector3&, KR::Network*) override
    {
        // The ray is kept as received, so a test can check what the operator computed. The delta
        // carries the ray's length as well as its direction.
        start = s;
        delta = d;
        // The outputs are written whatever `hit` says. A miss therefore shows that the operator
        // goes by the return value and not by what it finds in the outputs.
        outDistance = 1.5f;
        outHitPosition = {7.0f, 8.0f, 9.0f};
        outHitNormal = normal;
        return hit;
    }
    QMP::Vector3 start, delta, normal{0.0f, 1.0f, 0.0f};
    bool hit = true;
};

// Builds a fresh library, bundle and network for each test, so definition bytes changed by one
// test do not reach the next.
class NodeOperators : public testing::Test
{
protected:
    void SetUp() override
    {
        // The description names functions and semantics as strings, so the library, tasks and
        // semantics are registered before the bundle is loaded.
        KR::Manager::initLibrary();
        KR::Manager::allocateSemanticTables();
        dispatcher = KR::DispatcherBasic::create();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();

        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, which is
        // why TearDown checks whether there is a network.
        ASSERT_TRUE(bundle.load(descriptionNodeOperators(), error)) << error;
        def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(1));
        ASSERT_NE(def, nullptr);
        temp = QMP::FastHeapAllocator::create(64 * 1024);
        persistent = QMP::FreelistMemoryAllocator::create();
        net = KR::Network::create(def, dispatcher, temp, persistent, nullptr);
    }
    void TearDown() override
    {
        // The network goes first, because it was created with the allocators, the dispatcher and
        // the definition that are released after it.
        if (net)
            net->destroy();
        QMP::FreelistMemoryAllocator::destroy(persistent);
        QMP::FastHeapAllocator::destroy(temp);
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }

    // Advances the network by one frame. `time` is a step in seconds, or the new time itself when
    // `absolute` is set. Inputs are set before the call and pins are read after it.
    void frame(float time, bool absolute = false)
    {
        net->startUpdate(time, absolute, false, false, false);
        int state = -1;
        // Repeats the update until it returns 0, giving up after eight calls so that a network
        // that never finishes fails the test and does not hang it.
        for (int i = 0; i < 8 && state != 0; ++i)
            state = net->update(nullptr);
        ASSERT_EQ(state, 0);
        // Releases the frame's temporary memory, so nothing allocated from that heap may be held
        // from one frame to the next.
        temp->reset();
    }

    // Gives the pin's stored data without evaluating the operator, unlike readFloat and
    // readVector.
    KR::AttribData* pin(uint16_t node, uint16_t index)
    {
        return net->getOutputCPPin(node, index)->m_attribDataHandle.m_attribData;
    }
    // The cast is unchecked: the node must be a float control parameter, kA or kB, just as
    // setVector needs kU or kV.
    void setFloat(uint16_t node, float v) { static_cast<KR::AttribDataFloat*>(pin(node, 0))->m_value = v; }
    void setVector(uint16_t node, QMP::Vector3 v) { static_cast<KR::AttribDataVector3*>(pin(node, 0))->m_value = v; }
    // Reading is what evaluates an operator. One that is not read in a frame misses that frame,
    // which the ramp and smoothing tests use to force a restart.
    float readFloat(uint16_t node, uint16_t index = 0)
    {
        return static_cast<KR::AttribDataFloat*>(net->updateOutputCPAttribute(node, index))->m_value;
    }
    QMP::Vector3 readVector(uint16_t node, uint16_t index = 0)
    {
        return static_cast<KR::AttribDataVector3*>(net->updateOutputCPAttribute(node, index))->m_value;
    }
    template <typename T>
    void setDef(uint16_t node, uint32_t at, T value)
    {
        // `at` counts from the start of the attribute, header included, so payload word 4 is at
        // 32. The type of `value` sets how many bytes are overwritten: a flag of one byte needs
        // setDef<uint8_t>, since a plain 0 would write four.
        KR::AttribData* d = def->getNodeDef(node)->getAttribData(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
        std::memcpy(d->bytes() + at, &value, sizeof(value));
    }

    KinetraTools::LoadedBundle bundle;
    KR::Dispatcher* dispatcher = nullptr;
    KR::NetworkDef* def = nullptr;
    QMP::FastHeapAllocator* temp = nullptr;
    QMP::FreelistMemoryAllocator* persistent = nullptr;
    KR::Network* net = nullptr;
};

// Leaves out the fourth component; tests that care about w check it themselves.
void expectVectorNodeOperators(const QMP::Vector3& v, float x, float y, float z, float tolerance = 1e-6f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST_F(NodeOperators, ArithmeticByCode)
{
    struct Case
    {
        uint32_t code;
        float a, b, expected;
    };
    // Codes 0 to 5 are multiply, add, divide, subtract, minimum and maximum. Dividing by zero is
    // expected to give 0. The last row must leave 3 in the float node, because the unknown-code
    // check after the loop relies on it.
    const Case cases[] = {
        {0, 6, 3, 18}, {1, 6, 3, 9}, {2, 6, 3, 2}, {2, 6, 0, 0}, {3, 6, 3, 3},
        {4, 6, 3, 3},  {4, 2, 3, 2}, {5, 6, 3, 6}, {5, 2, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " a " << c.a << " b " << c.b);
        setDef(kArith, 32, c.code);
        setDef(kArithVec, 32, c.code);
        setFloat(kA, c.a);
        setFloat(kB, c.b);
        // The x component repeats the float case and y runs the same operation on -a. For code 4
        // with a = 6 and b = 3, x is min(6, 3) = 3 and y is min(-6, 3) = -6.
        setVector(kU, {c.a, -c.a, 1.0f});
        setVector(kV, {c.b, c.b, c.b});
        frame(0.1f);
        EXPECT_FLOAT_EQ(readFloat(kArith), c.expected);
        float ry = 0.0f;
        switch (c.code)
        {
        case 0: ry = -c.a * c.b; break;
        case 1: ry = -c.a + c.b; break;
        case 2: ry = c.b == 0 ? 0 : -c.a / c.b; break;
        case 3: ry = -c.a - c.b; break;
        case 4: ry = std::min(-c.a, c.b); break;
        case 5: ry = std::max(-c.a, c.b); break;
        }
        const QMP::Vector3 v = readVector(kArithVec);
        EXPECT_FLOAT_EQ(v.x, c.expected);
        EXPECT_FLOAT_EQ(v.y, ry);
    }
    // An unknown code keeps the last result.
    setDef(kArith, 32, 9u);
    // B is still 3, so running the last code, maximum, once more would now give 100; the expected
    // 3 can only be the kept result of that case.
    setFloat(kA, 100.0f);
    frame(0.1f);
    EXPECT_FLOAT_EQ(readFloat(kArith), 3.0f);
}

TEST_F(NodeOperators, ShortDefinitionLeavesTheOutput)
{
    // The 32-byte definition ends where the operation code would begin, at byte 32. If the node
    // calculated anyway, multiplying would give 6 and adding 5, not the 0 the output starts with.
    setFloat(kA, 2.0f);
    setFloat(kB, 3.0f);
    frame(0.1f);
    EXPECT_FLOAT_EQ(readFloat(kShortDef), 0.0f);
}

TEST_F(NodeOperators, OneInputArithmetic)
{
    // Constants: c = (1, 0, 2), k = 2 for the float node, 3 for the vector node.
    struct Case
    {
        uint32_t code;
        float expected;
        QMP::Vector3 expectedVector;
    };
    const float x = 6.0f;
    const QMP::Vector3 v{2.0f, 4.0f, -6.0f};
    // For codes 0 to 5 the float node works with k and the vector node with c, component by
    // component. Code 6 uses both: 2 * 6 + 1 = 13 for the float, and 3 * (2, 4, -6) + (1, 0, 2) =
    // (7, 12, -16) for the vector. In the vector node, dividing 4 by c's zero y gives 0.
    const Case cases[] = {
        {0, 12, {2, 0, -12}}, {1, 8, {3, 4, -4}}, {2, 3, {2, 0, -3}},   {3, 4, {1, 4, -8}},
        {4, 2, {1, 0, -6}},   {5, 6, {2, 4, 2}},  {6, 13, {7, 12, -16}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        setDef(kOneIn, 32, c.code);
        setDef(kOneInVec, 32, c.code);
        setFloat(kA, x);
        setVector(kU, v);
        frame(0.1f);
        EXPECT_FLOAT_EQ(readFloat(kOneIn), c.expected);
        expectVectorNodeOperators(readVector(kOneInVec), c.expectedVector.x, c.expectedVector.y, c.expectedVector.z);
    }
    // The float node divides by its constant unguarded.
    setDef(kOneIn, 32, 2u);
    // Byte 36 holds k, so this is 6 / 0 in floating point, which is infinity.
    setDef(kOneIn, 36, 0.0f);
    frame(0.1f);
    EXPECT_TRUE(std::isinf(readFloat(kOneIn)));
}

TEST_F(NodeOperators, FloatsToVectorTreatsAnUnconnectedInputAsZero)
{
    setFloat(kA, 1.5f);
    setFloat(kB, -2.0f);
    frame(0.1f);
    const QMP::Vector3 v = readVector(kToVec);
    // The third input is the unconnected one, so z must come out as 0 while x and y follow A and
    // B.
    expectVectorNodeOperators(v, 1.5f, -2.0f, 0.0f);
    EXPECT_EQ(v.w, 0.0f);
}

TEST_F(NodeOperators, FunctionsClampArcsines)
{
    struct Case
    {
        uint32_t code;
        float x, expected;
    };
    const float pi = 3.14159265f;
    // In code order: sine, cosine, tangent, exponential, natural logarithm, square root, absolute
    // value, arcsine and arccosine. The last two get inputs outside [-1, 1]: 2 is clamped to 1,
    // giving pi / 2, and -3 to -1, giving pi. Unclamped, both would be NaN.
    const Case cases[] = {
        {0, pi / 2, 1.0f},       {1, 0.0f, 1.0f},   {2, pi / 4, 1.0f}, {3, 1.0f, std::exp(1.0f)},
        {4, std::exp(2.0f), 2.0f}, {5, 9.0f, 3.0f}, {6, -4.0f, 4.0f},  {7, 2.0f, pi / 2},
        {8, -3.0f, pi},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        setDef(kFunction, 16, c.code);
        setFloat(kA, c.x);
        frame(0.1f);
        EXPECT_NEAR(readFloat(kFunction), c.expected, 1e-5f);
    }
    // A code past the last function leaves the output alone, so the pi from the arccosine case is
    // still there.
    setDef(kFunction, 16, 9u);
    setFloat(kA, 100.0f);
    frame(0.1f);
    EXPECT_NEAR(readFloat(kFunction), pi, 1e-5f);
}

TEST_F(NodeOperators, NoiseTablesTriangleAndSine)
{
    // Table noise: position e = x * 4123; the sum of the three tables at the
    // integer part and the next, interpolated, divided by 3.
    setFloat(kA, 0.0f);
    frame(0.1f);
    EXPECT_FLOAT_EQ(readFloat(kNoise), 0.0f);
    setFloat(kA, 8.5f / 4123.0f); // n = 8: T7[1] + T19[8] + T31[8] = 1 + 80 + 800; n = 9: 2 + 90 + 900
    frame(0.1f);
    // Expected is 936.5 / 3, about 312.17. Between these two positions the result climbs by (992 -
    // 881) / 3 = 37 per unit, so the tolerance of 0.2 allows the position to be off by about
    // 0.005.
    EXPECT_NEAR(readFloat(kNoise), (0.5f * 881.0f + 0.5f * 992.0f) / 3.0f, 0.2f);

    setDef(kNoise, 16, 2u); // triangle wave only
    // The wave has period 1 and peaks at 0.5: 0.3 gives 2 * 0.3, 0.8 gives 2 * (1 - 0.8), and 1.25
    // wraps to 0.25 and gives 0.5.
    const float triangle[][2] = {{0.3f, 0.6f}, {0.8f, 0.4f}, {1.25f, 0.5f}};
    for (const auto& c : triangle)
    {
        setFloat(kA, c[0]);
        frame(0.1f);
        EXPECT_NEAR(readFloat(kNoise), c[1], 1e-5f) << c[0];
    }
    setDef(kNoise, 16, 8u); // sine shaping only
    setFloat(kA, 0.5f);
    frame(0.1f);
    EXPECT_NEAR(readFloat(kNoise), 0.5f, 1e-6f);
    setFloat(kA, 1.0f);
    frame(0.1f);
    EXPECT_NEAR(readFloat(kNoise), 1.0f, 1e-6f);
}

TEST_F(NodeOperators, NoiseTableOutsideTheDefinitionIsIgnored)
{
    // Byte 28 holds the offset of the first table, normally 48. The new offset lies far beyond the
    // 276-byte attribute, so the table step is skipped and the input comes through unchanged.
    setDef(kNoise, 28, 100000u);
    setFloat(kA, 0.25f);
    frame(0.1f);
    EXPECT_FLOAT_EQ(readFloat(kNoise), 0.25f);
}

TEST_F(NodeOperators, RampRestartsAfterAMissedFrameAndClamps)
{
    // Initial 1, rate 2, range [0, 10]; the rate scale comes from B.
    setFloat(kB, 1.0f);
    // The first read gives the initial value with no step added. Later reads add rate * B * dt: 1
    // + 2 * 1 * 0.5 = 2, then 2 + 2 * 2 * 0.5 = 4 with B at 2.
    frame(0.5f);
    EXPECT_FLOAT_EQ(readFloat(kRamp), 1.0f);
    frame(0.5f);
    EXPECT_FLOAT_EQ(readFloat(kRamp), 2.0f);
    setFloat(kB, 2.0f);
    frame(0.5f);
    EXPECT_FLOAT_EQ(readFloat(kRamp), 4.0f);
    for (int i = 0; i < 5; ++i)
    {
        // Each frame must be read, or the ramp would restart. At 2 per frame it would pass from 4
        // to 14 in five frames; the maximum stops it at 10.
        frame(0.5f);
        readFloat(kRamp);
    }
    EXPECT_FLOAT_EQ(readFloat(kRamp), 10.0f);
    frame(0.5f); // not read: the ramp misses a frame
    frame(0.5f);
    EXPECT_FLOAT_EQ(readFloat(kRamp), 1.0f);

    // Minimum above maximum: no clamp.
    auto* values = static_cast<KR::AttribDataArray*>(
                       def->getNodeDef(kRamp)->getAttribData(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0))
                       ->values<float>();
    // `values` points into the definition, so these writes set the minimum to 1 and the maximum to
    // 0 for the frames that follow.
    values[2] = 1.0f;
    values[3] = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        frame(0.5f);
        readFloat(kRamp);
    }
    // From the restart value 1, three steps of 2 give 7. This is the second read in the same frame
    // and must not step again, which would give 9.
    EXPECT_FLOAT_EQ(readFloat(kRamp), 7.0f);
}

// The generator as its definition states it, for the expected sequence.
struct ReferenceRandom
{
    // The seed is the first value and its hash the first carry, so equal seeds give equal
    // sequences.
    explicit ReferenceRandom(uint32_t seed) : value(seed), carry(QMP::hashUInt32(seed)) {}
    float next(float minimum, float maximum)
    {
        // Multiply with carry: the low half of the 64-bit result becomes the new value and the
        // high half the next carry. The largest 32-bit value times the factor plus a 32-bit carry
        // still fits in 64 bits.
        const uint64_t product = uint64_t(value) * 2051013963ull + carry;
        value = uint32_t(product);
        carry = uint32_t(product >> 32);
        // The low 23 bits divided by 2^23 give a fraction in [0, 1), so the maximum itself is not
        // reached. For the range -1 to 3, bits 0x400000 mean 0.5 and give 1.
        return minimum + (maximum - minimum) * float(value & 0x7FFFFF) / 8388608.0f;
    }
    uint32_t value, carry;
};

TEST_F(NodeOperators, RandomDrawsEveryThirdFrameAtHalfSecondIntervalsWithFifthSecondSteps)
{
    ReferenceRandom reference(12345);
    float expected = reference.next(-1.0f, 3.0f); // drawn when the instance is made
    for (int f = 1; f <= 9; ++f)
    {
        frame(0.2f);
        // Three steps of 0.2 are the first to pass the 0.5 interval. Draws at exactly frames 3, 6
        // and 9 mean the extra 0.1 is dropped at each draw; carried over, it would bring some
        // draws forward.
        if (f % 3 == 0)
            expected = reference.next(-1.0f, 3.0f);
        const float value = readFloat(kRandom);
        EXPECT_FLOAT_EQ(value, expected) << "frame " << f;
        EXPECT_GE(value, -1.0f);
        EXPECT_LT(value, 3.0f);
    }
    // Absolute time: a draw when the time has moved an interval past the last.
    frame(10.0f, true);
    expected = reference.next(-1.0f, 3.0f);
    EXPECT_FLOAT_EQ(readFloat(kRandom), expected);
    frame(10.3f, true);
    EXPECT_FLOAT_EQ(readFloat(kRandom), expected);
    // 10.5 is a full interval after the draw at 10.0, while 10.3 was not. Both times are exact in
    // binary, so the difference is exactly 0.5.
    frame(10.5f, true);
    EXPECT_FLOAT_EQ(readFloat(kRandom), reference.next(-1.0f, 3.0f));
}

TEST_F(NodeOperators, RateOfChange)
{
    setFloat(kA, 1.0f);
    setVector(kU, {1.0f, 2.0f, 3.0f, 9.0f});
    frame(0.5f);
    // The first frame measures from zero: (1 - 0) / 0.5 = 2. The input's fourth component, 9, must
    // not show up in the vector's rate.
    EXPECT_FLOAT_EQ(readFloat(kRateFloat), 2.0f);
    const QMP::Vector3 v = readVector(kRateVec);
    expectVectorNodeOperators(v, 2.0f, 4.0f, 6.0f);
    EXPECT_EQ(v.w, 0.0f);

    // A zero step reads as no change and still records the value.
    setFloat(kA, 5.0f);
    frame(0.0f);
    EXPECT_FLOAT_EQ(readFloat(kRateFloat), 0.0f);
    frame(0.5f);
    // Zero here proves that the frame with no time step stored the 5; measured from the older 1,
    // the rate would be 8. The next change gives (6 - 5) / 0.25 = 4.
    EXPECT_FLOAT_EQ(readFloat(kRateFloat), 0.0f);
    setFloat(kA, 6.0f);
    frame(0.25f);
    EXPECT_FLOAT_EQ(readFloat(kRateFloat), 4.0f);
    // Absolute time gives 0.
    frame(3.0f, true);
    EXPECT_FLOAT_EQ(readFloat(kRateFloat), 0.0f);
}

TEST_F(NodeOperators, CriticallyDampedSmoothing)
{
    // Definition: tau 0, initial value 0, use-initial and use-velocity set.
    setFloat(kA, 4.0f);
    frame(0.5f);
    // tau 0: jumps to the target; velocity (4 - 0) / 0.5.
    EXPECT_FLOAT_EQ(readFloat(kSmoothFloat), 4.0f);
    // The velocity is not on a pin, so the test takes the node's state attribute from the network
    // and both reads and changes it there.
    auto* state = static_cast<KR::AttribDataOperatorSmoothDampState*>(
        net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, kSmoothFloat, KR::kAnyTarget,
                                       KR::kValidAllFrames)
            ->m_attribDataHandle.m_attribData);
    EXPECT_FLOAT_EQ(state->m_floatVelocity, 8.0f);

    // tau 0.5: approaches a new target without passing it.
    setDef(kSmoothFloat, 32, 0.5f);
    // Clears the 8 left by the jump. The formula checked below assumes a start from rest, and an
    // upward velocity would first carry the value above 4.
    state->m_floatVelocity = 0.0f;
    setFloat(kA, 0.0f);
    float previous = 4.0f;
    for (int i = 0; i < 40; ++i)
    {
        frame(1.0f / 30.0f);
        const float y = readFloat(kSmoothFloat);
        EXPECT_LE(y, previous + 1e-6f) << i;
        EXPECT_GE(y, -1e-4f) << i;
        previous = y;
    }
    // A critically damped spring from rest: 4 (1 + w t) e^(-w t), w = 2 / tau.
    const float t = 40.0f / 30.0f;
    // With tau 0.5, w is 4, and after 40 / 30 seconds the formula gives about 0.122. The tolerance
    // leaves room for the difference between 40 discrete steps and the exact curve.
    EXPECT_NEAR(previous, 4.0f * (1.0f + 4.0f * t) * std::exp(-4.0f * t), 0.005f);

    // Without velocity: x + (y - x) / (1 + r + r^2 / 2), r = dt / tau.
    setDef<uint8_t>(kSmoothFloat, 49, 0);
    setDef(kSmoothFloat, 32, 1.0f);
    setFloat(kA, 1.0f);
    frame(1.0f);
    const float y0 = previous;
    // With dt and tau both 1, r is 1 and the divisor 1 + 1 + 0.5 = 2.5.
    EXPECT_NEAR(readFloat(kSmoothFloat), 1.0f + (y0 - 1.0f) / 2.5f, 1e-6f);
}

TEST_F(NodeOperators, SmoothingRestartsFromTheInitialValue)
{
    // The vector node: tau 0, initial (5, 6, 7); at dt 0 it holds the
    // initial value, its fourth component cleared.
    setVector(kU, {1.0f, 1.0f, 1.0f, 3.0f});
    // A step of zero keeps the smoothing from moving, so the read shows the value it starts from.
    // The next frame has a real step and, with tau 0, lands on the target.
    frame(0.0f);
    QMP::Vector3 v = readVector(kSmoothVec);
    expectVectorNodeOperators(v, 5.0f, 6.0f, 7.0f);
    EXPECT_EQ(v.w, 0.0f);
    frame(0.1f);
    expectVectorNodeOperators(readVector(kSmoothVec), 1.0f, 1.0f, 1.0f);
    // Without the initial value a restart copies the target, all four floats.
    setDef<uint8_t>(kSmoothVec, 48, 0);
    frame(0.1f); // missed
    // The frame before was not read, so this read starts afresh. The zero step again exposes the
    // starting value, now the target and not (5, 6, 7).
    frame(0.0f);
    v = readVector(kSmoothVec);
    expectVectorNodeOperators(v, 1.0f, 1.0f, 1.0f);
}

TEST_F(NodeOperators, Vector3Operations)
{
    setVector(kU, {1.0f, 0.0f, 0.0f, 0.5f});
    setVector(kV, {0.0f, 2.0f, 0.0f});
    frame(0.1f);
    EXPECT_NEAR(readFloat(kAngle), 90.0f, 1e-4f);
    expectVectorNodeOperators(readVector(kCross), 0.0f, 0.0f, 2.0f);
    EXPECT_NEAR(readFloat(kDistance), std::sqrt(5.0f), 1e-6f);
    EXPECT_FLOAT_EQ(readFloat(kDot), 0.0f);
    const QMP::Vector3 n = readVector(kNormalise);
    expectVectorNodeOperators(n, 1.0f, 0.0f, 0.0f);
    // For a vector that has a length, the fourth component passes through unscaled.
    EXPECT_EQ(n.w, 0.5f);
    EXPECT_FLOAT_EQ(readFloat(kToFloats, 0), 1.0f);
    EXPECT_FLOAT_EQ(readFloat(kToFloats, 1), 0.0f);
    EXPECT_FLOAT_EQ(readFloat(kToFloats, 2), 0.0f);

    // In the plane with normal z the angle is signed.
    setDef(kAngle, 24, 1.0f);
    // Byte 24 is the z of the plane normal, which was zero until now. The z parts 5 and -3 drop
    // out in the plane, and turning from y to x is clockwise about z, hence -90.
    setVector(kU, {0.0f, 1.0f, 5.0f});
    setVector(kV, {1.0f, 0.0f, -3.0f});
    frame(0.1f);
    EXPECT_NEAR(readFloat(kAngle), -90.0f, 1e-4f);
    EXPECT_FLOAT_EQ(readFloat(kToFloats, 2), 5.0f);

    // A zero vector normalises to (1, 0, 0, 0).
    setVector(kU, {0.0f, 0.0f, 0.0f, 4.0f});
    frame(0.1f);
    const QMP::Vector3 z = readVector(kNormalise);
    expectVectorNodeOperators(z, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(z.w, 0.0f);
}

TEST_F(NodeOperators, MultiPinOperatorsStampEveryPin)
{
    setVector(kU, {1.0f, 2.0f, 3.0f});
    frame(0.1f);
    // Only the middle pin is read; the stamps and the value checked below must come from this one
    // call. pin() is used for the value because readFloat could evaluate the node itself.
    readFloat(kToFloats, 1);
    for (uint16_t p = 0; p < 3; ++p)
        EXPECT_EQ(net->getOutputCPPin(kToFloats, p)->m_lastUpdateFrame, net->getCurrentFrameNo()) << p;
    // The other pins were filled by the same call.
    EXPECT_FLOAT_EQ(static_cast<KR::AttribDataFloat*>(pin(kToFloats, 2))->m_value, 3.0f);
}

TEST_F(NodeOperators, RayCastWithoutControllerResets)
{
    frame(0.1f);
    // -1 marks that there is no hit distance; the position, normal and angle pins are reset to
    // zero.
    EXPECT_FLOAT_EQ(readFloat(kRayCast, 0), -1.0f);
    expectVectorNodeOperators(readVector(kRayCast, 1), 0, 0, 0);
    expectVectorNodeOperators(readVector(kRayCast, 2), 0, 0, 0);
    EXPECT_FLOAT_EQ(readFloat(kRayCast, 3), 0.0f);
    EXPECT_FLOAT_EQ(readFloat(kRayCast, 4), 0.0f);
}

TEST_F(NodeOperators, RayCastInTheCharactersFrame)
{
    // The character stands at (10, 0, 0) turned a quarter about y: its x axis
    // points along world -z.
    RayController controller;
    net->setCharacterControllerInterface(&controller);
    const float s = std::sqrt(0.5f);
    // The quaternion (0, s, 0, s) with s = sqrt(1/2) is 90 degrees about y. It leaves y alone and
    // turns the character's z axis onto world x.
    net->setCharacterWorldRootTransform(QMP::Matrix34::createFromQuat({0.0f, s, 0.0f, s}, {10.0f, 0.0f, 0.0f}), false);
    // Definition: start (0, 1, 0), direction (0, -2, 4) in the character's
    // frame, length 4, y up. A surface tilted towards the character's z.
    controller.normal = QMP::Matrix34::createFromQuat({0.0f, s, 0.0f, s}).yAxis; // the character's y
    frame(0.1f);
    EXPECT_FLOAT_EQ(readFloat(kRayCast, 0), 1.5f);
    // The local start (0, 1, 0) lies on the rotation axis, so only the translation changes it.
    expectVectorNodeOperators(controller.start, 10.0f, 1.0f, 0.0f, 1e-5f);
    QMP::Vector3 local{0.0f, -2.0f, 4.0f};
    // The definition's direction is not of unit length, so it is normalised before the length 4 is
    // applied. Turned into the world, the expected ray is about (3.58, -1.79, 0).
    local.normalise();
    QMP::Vector3 expected = local;
    QMP::Matrix34::createFromQuat({0.0f, s, 0.0f, s}).rotateVector(expected);
    expectVectorNodeOperators(controller.delta, 4 * expected.x, 4 * expected.y, 4 * expected.z, 1e-5f);
    expectVectorNodeOperators(readVector(kRayCast, 1), 7.0f, 8.0f, 9.0f);
    expectVectorNodeOperators(readVector(kRayCast, 2), 0.0f, 1.0f, 0.0f, 1e-6f);
    EXPECT_NEAR(readFloat(kRayCast, 3), 0.0f, 1e-4f);
    EXPECT_NEAR(readFloat(kRayCast, 4), 0.0f, 1e-4f);

    // A normal leaning along the character's z: pin 3 = atan2(z, y).
    QMP::Vector3 lean{0.0f, 1.0f, 1.0f};
    lean.normalise();
    QMP::Matrix34::createFromQuat({0.0f, s, 0.0f, s}).rotateVector(lean);
    // In world axes this normal is about (0.707, 0.707, 0). Its z is zero there, so pin 3 reads 45
    // only if the normal is first brought back into the character's frame.
    controller.normal = lean;
    frame(0.1f);
    EXPECT_NEAR(readFloat(kRayCast, 3), 45.0f, 1e-3f);
    EXPECT_NEAR(readFloat(kRayCast, 4), 0.0f, 1e-3f);

    // A miss leaves the reset values.
    controller.hit = false;
    frame(0.1f);
    EXPECT_FLOAT_EQ(readFloat(kRayCast, 0), -1.0f);
    expectVectorNodeOperators(readVector(kRayCast, 2), 0, 0, 0);
    // The controller is a local object, while the network lives until TearDown, so it is detached
    // before it goes out of scope.
    net->setCharacterControllerInterface(nullptr);
}

} // namespace
