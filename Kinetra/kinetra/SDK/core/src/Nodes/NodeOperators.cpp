/*
 * Computes the outputs of the operator nodes: arithmetic, functions, noise, ramps, random values,
 * rates of change, smoothing, vector operations and ray casts. An update typically fetches its
 * output pin, reads constants from the definition by byte offset, pulls its inputs through the
 * connections and writes the pin in place; where something it needs is missing, the old value
 * generally stays. Nodes with memory keep a state attribute in their bin, which their init
 * function has to create before the first update. Frame stamps on the pins tell the ramp and the
 * smoothers whether they ran in the previous frame or have to restart. Time comes from node 0's
 * update time, where an absolute position counts as a step of zero.
 */
#include "Nodes/NodeOperators.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/Network.h"
#include "KR/NodeDef.h"
#include "KR/PlaybackPos.h"
#include "KR/Task.h"
#include "QMP/Matrix34.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace KR {

namespace {

// The smallest normalised float, used as the limit below which a time step or a length is not
// divided by.
constexpr float kSmallestNormal = std::numeric_limits<float>::min();
constexpr float kRadToDeg = 57.295776f;

// ---------------------------------------------------------------------------
// Definition, state and pin access.

// The node's definition when it holds at least `size` bytes: a definition
// cut short in the asset reads as missing rather than past its end.
const AttribData* definition(const NodeDef* nodeDef, uint32_t size)
{
    const AttribDataHandle def = nodeDef->getAttribDataHandle(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    // Callers pass the end of the last field they read: an operation code at 32 with 4 bytes needs
    // 36.
    return def.m_attribData && def.m_format.size >= size ? def.m_attribData : nullptr;
}

template <typename T>
T defField(const AttribData* def, uint32_t at)
{
    T value;
    // memcpy reads the field without alignment or aliasing trouble. The offset counts from the
    // start of the attribute, and the caller has to have checked the size through definition.
    std::memcpy(&value, def->bytes() + at, sizeof(T));
    return value;
}

QMP::Vector3 defVector(const AttribData* def, uint32_t at)
{
    return {defField<float>(def, at), defField<float>(def, at + 4), defField<float>(def, at + 8)};
}

// The value of input connection `index`, or null when it is unconnected.
const AttribData* input(const NodeDef* nodeDef, Network* net, uint8_t index)
{
    // A node may have fewer connections than its operator can take, so an index past the end reads
    // as unconnected, not as an error.
    if (index >= nodeDef->getNumInputCPConnections())
        return nullptr;
    const InputCPConnection* connection = nodeDef->getInputCPConnection(index);
    if (connection->m_sourceNodeID == kInvalidNodeID)
        return nullptr;
    return net->updateOutputCPAttribute(connection->m_sourceNodeID, connection->m_sourcePinIndex);
}

const float* inputFloat(const NodeDef* nodeDef, Network* net, uint8_t index)
{
    const AttribData* a = input(nodeDef, net, index);
    // The type of the source attribute is not checked, so the connection has to lead to a float
    // pin; inputVector relies on a vector pin in the same way.
    return a ? &static_cast<const AttribDataFloat*>(a)->m_value : nullptr;
}

const QMP::Vector3* inputVector(const NodeDef* nodeDef, Network* net, uint8_t index)
{
    const AttribData* a = input(nodeDef, net, index);
    return a ? &static_cast<const AttribDataVector3*>(a)->m_value : nullptr;
}

OutputCPPin* pinOf(const NodeDef* nodeDef, Network* net, uint16_t pin)
{
    return net->getOutputCPPin(nodeDef->getNodeID(), pin);
}

AttribData* pinAttrib(const NodeDef* nodeDef, Network* net, uint16_t pin)
{
    // The pin itself has to exist; only its attribute may be null, and the callers test for that.
    return pinOf(nodeDef, net, pin)->m_attribDataHandle.m_attribData;
}

AttribDataFloat* floatPin(const NodeDef* nodeDef, Network* net, uint16_t pin)
{
    return static_cast<AttribDataFloat*>(pinAttrib(nodeDef, net, pin));
}

AttribDataVector3* vectorPin(const NodeDef* nodeDef, Network* net, uint16_t pin)
{
    return static_cast<AttribDataVector3*>(pinAttrib(nodeDef, net, pin));
}

bool updatedLastFrame(const NodeDef* nodeDef, const Network* net, uint16_t pin)
{
    // True only for the frame directly before this one. A gap of even one frame makes the ramp and
    // the smoothers start again.
    return pinOf(nodeDef, const_cast<Network*>(net), pin)->m_lastUpdateFrame == net->getCurrentFrameNo() - 1;
}

// Marks pins [0, count) as computed this frame and answers pin `asked`.
AttribData* stampPins(const NodeDef* nodeDef, Network* net, uint16_t count, uint16_t asked)
{
    // Runs even when an input was missing, so pins with an unchanged value also count as current.
    // Nodes with several outputs fill them all in one call and stamp them together.
    for (uint16_t i = 0; i < count; ++i)
        pinOf(nodeDef, net, i)->m_lastUpdateFrame = net->getCurrentFrameNo();
    return pinAttrib(nodeDef, net, asked);
}

// Node 0's update time for this frame.
struct FrameTime
{
    bool present = false;
    bool absolute = false;
    float value = 0.0f;
    // An absolute time is a position, not a step, so anything that integrates or divides by dt
    // sees 0 and holds still.
    float dt() const { return present && !absolute ? value : 0.0f; }
};

FrameTime frameTime(const Network* net)
{
    FrameTime t;
    // Looked up for the current frame only; a time left over from an earlier frame is not used.
    const NodeBinEntry* entry =
        net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_UPDATE_TIME_POS, 0, kAnyTarget, net->getCurrentFrameNo(), kAnySet);
    if (!entry || !entry->m_attribDataHandle.m_attribData)
        return t;
    const auto* time = static_cast<const AttribDataUpdatePlaybackPos*>(entry->m_attribDataHandle.m_attribData);
    t.present = true;
    t.absolute = time->m_isAbsolute != 0;
    t.value = time->m_value;
    return t;
}

AttribData* nodeState(const NodeDef* nodeDef, const Network* net)
{
    // The key has to match the one addNodeState stores under: any target, valid in all frames, any
    // animation set. The result is not const because the updates write their timers, velocities
    // and previous values into it.
    const NodeBinEntry* entry = net->getAttribDataNodeBinEntry(ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeDef->getNodeID(),
                                                               kAnyTarget, kValidAllFrames, kAnySet);
    return entry ? entry->m_attribDataHandle.m_attribData : nullptr;
}

// Keeps a state attribute in the node's bin for the network's lifetime.
void addNodeState(const NodeDef* nodeDef, Network* net, const AttribDataHandle& handle)
{
    if (handle.m_attribData)
        net->addAttribData({nodeDef->getNodeID(), kAnyTarget, ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, kAnySet,
                            kValidAllFrames},
                           handle, kLifespanPermanent);
}

void createFloatPin(const NodeDef* nodeDef, Network* net, uint16_t pin, float value, uint32_t frame)
{
    OutputCPPin* p = pinOf(nodeDef, net, pin);
    AttribDataFloat::create(p->m_attribDataHandle, *net->getPersistentMemoryAllocator(), value);
    // The creation stamp matters to updatedLastFrame: with 0 a pin looks freshly updated in frame
    // 1.
    p->m_lastUpdateFrame = frame;
}

void createVectorPin(const NodeDef* nodeDef, Network* net, uint16_t pin, uint32_t frame)
{
    OutputCPPin* p = pinOf(nodeDef, net, pin);
    AttribDataVector3::create(p->m_attribDataHandle, *net->getPersistentMemoryAllocator(),
                              QMP::Vector3{0.0f, 0.0f, 0.0f, 0.0f});
    p->m_lastUpdateFrame = frame;
}

// Treats x, y and z as three consecutive floats, so i has to lie within the vector's components.
float& component(QMP::Vector3& v, int i) { return (&v.x)[i]; }
float component(const QMP::Vector3& v, int i) { return (&v.x)[i]; }

// ---------------------------------------------------------------------------
// Arithmetic.

// False for codes without an operation (the output then stays).
bool arithmetic(uint32_t code, float a, float b, bool guardDivision, float& out)
{
    switch (code)
    {
    case 0: out = a * b; return true;
    case 1: out = a + b; return true;
    // Some callers want 0 for a division by zero, others the plain floating-point result. The test
    // also catches negative zero.
    case 2: out = (guardDivision && b == 0.0f) ? 0.0f : a / b; return true;
    case 3: out = a - b; return true;
    // Codes 4 and 5 are minimum and maximum: 3 and 5 give 3 for code 4 and 5 for code 5. When
    // either value is NaN the comparison is false and a is taken.
    case 4: out = a > b ? b : a; return true;
    case 5: out = b > a ? b : a; return true;
    default: return false;
    }
}

} // namespace

AttribData* nodeOperatorArithmeticOutputCPUpdateFloat(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataFloat* out = floatPin(nodeDef, net, pin);
    const AttribData* def = definition(nodeDef, 36);
    const float* a = inputFloat(nodeDef, net, 0);
    const float* b = inputFloat(nodeDef, net, 1);
    // The code is applied only when both inputs are there, so one unconnected input freezes the
    // output at its last value.
    if (out && def && a && b)
        arithmetic(defField<uint32_t>(def, 32), *a, *b, true, out->m_value);
    return out;
}

AttribData* nodeOperatorArithmeticOutputCPUpdateVector(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataVector3* out = vectorPin(nodeDef, net, pin);
    const AttribData* def = definition(nodeDef, 36);
    const QMP::Vector3* a = inputVector(nodeDef, net, 0);
    const QMP::Vector3* b = inputVector(nodeDef, net, 1);
    // Works on x, y and z separately and leaves the fourth component as it was.
    if (out && def && a && b)
        for (int i = 0; i < 3; ++i)
            arithmetic(defField<uint32_t>(def, 32), component(*a, i), component(*b, i), true,
                       component(out->m_value, i));
    return stampPins(nodeDef, net, 1, pin);
}

AttribData* nodeOperatorOneInputArithmeticOutputCPUpdateFloat(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataFloat* out = floatPin(nodeDef, net, pin);
    const AttribData* def = definition(nodeDef, 40);
    const float* x = inputFloat(nodeDef, net, 0);
    if (!out || !def || !x)
        return out;
    const uint32_t code = defField<uint32_t>(def, 32);
    const float k = defField<float>(def, 36);
    // Dividing by the constant is left unguarded: a constant 0 is an authoring
    // choice the designer sees at once.
    if (code == 6)
        out->m_value = *x * k + defField<float>(def, 16);
    else
        arithmetic(code, *x, k, false, out->m_value);
    return out;
}

AttribData* nodeOperatorOneInputArithmeticOutputCPUpdateVector(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataVector3* out = vectorPin(nodeDef, net, pin);
    const AttribData* def = definition(nodeDef, 40);
    const QMP::Vector3* v = inputVector(nodeDef, net, 0);
    if (out && def && v)
    {
        // The roles differ from the float version: codes 0 to 5 combine the input with the vector
        // at 16, component by component, and the scalar at 36 is used only by code 6.
        const uint32_t code = defField<uint32_t>(def, 32);
        const QMP::Vector3 c = defVector(def, 16);
        const float k = defField<float>(def, 36);
        for (int i = 0; i < 3; ++i)
        {
            if (code == 6)
                component(out->m_value, i) = component(c, i) + k * component(*v, i);
            else
                arithmetic(code, component(*v, i), component(c, i), true, component(out->m_value, i));
        }
    }
    return stampPins(nodeDef, net, 1, pin);
}

AttribData* nodeOperatorFloatsToVector3OutputCPUpdateVector3(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataVector3* out = vectorPin(nodeDef, net, pin);
    if (!out)
        return nullptr;
    float v[3];
    for (uint8_t i = 0; i < 3; ++i)
    {
        const float* f = inputFloat(nodeDef, net, i);
        // A missing input reads as 0 here instead of freezing the output, so a vector can be built
        // from one or two connections.
        v[i] = f ? *f : 0.0f;
    }
    out->m_value = {v[0], v[1], v[2], 0.0f};
    return out;
}

AttribData* nodeOperatorFunctionOutputCPUpdateFloat(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataFloat* out = floatPin(nodeDef, net, pin);
    const AttribData* def = definition(nodeDef, 20);
    const float* in = inputFloat(nodeDef, net, 0);
    if (!out || !def || !in)
        return out;
    const float x = *in;
    switch (defField<uint32_t>(def, 16))
    {
    case 0: out->m_value = std::sin(x); break;
    case 1: out->m_value = std::cos(x); break;
    case 2: out->m_value = std::tan(x); break;
    case 3: out->m_value = std::exp(x); break;
    case 4: out->m_value = std::log(x); break;
    case 5: out->m_value = std::sqrt(x); break;
    case 6: out->m_value = std::fabs(x); break;
    // Rounding can push a computed cosine or sine just past 1, for which asin and acos would give
    // NaN; the clamp turns it into the end value. Angles are in radians.
    case 7: out->m_value = std::asin(std::clamp(x, -1.0f, 1.0f)); break;
    case 8: out->m_value = std::acos(std::clamp(x, -1.0f, 1.0f)); break;
    default: break;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Noise.

namespace {

// The three tables are stored as offsets from the attribute's start; one that
// does not lie inside the attribute counts as absent.
const float* noiseTable(const AttribDataHandle& def, uint32_t fieldAt, uint32_t entries)
{
    const uint32_t offset = defField<uint32_t>(def.m_attribData, fieldAt);
    // Computed in 64 bits so that a large offset cannot wrap around and pass the size test.
    const uint64_t end = uint64_t(offset) + 4ull * entries;
    // The fixed fields end at byte 40, so a table may not start before that, and floats need an
    // offset divisible by 4.
    if (offset < 40 || (offset & 3) != 0 || end > def.m_format.size)
        return nullptr;
    return reinterpret_cast<const float*>(def.m_attribData->bytes() + offset);
}

} // namespace

AttribData* nodeOperatorNoiseGenOutputCPUpdateFloat(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataFloat* out = floatPin(nodeDef, net, pin);
    const AttribDataHandle def = nodeDef->getAttribDataHandle(ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF, 0);
    const float* in = inputFloat(nodeDef, net, 0);
    if (!out || !def.m_attribData || def.m_format.size < 40 || !in)
        return out;
    const uint32_t flags = defField<uint32_t>(def.m_attribData, 16);
    const float frequency = defField<float>(def.m_attribData, 20);
    const float offset = defField<float>(def.m_attribData, 24);
    // The stages below run in a fixed order, each on the result of the one before. With no flag
    // set the input goes straight to the output.
    float x = *in;
    if (flags & 1u)
    {
        const float* t7 = noiseTable(def, 28, 7);
        const float* t19 = noiseTable(def, 32, 19);
        const float* t31 = noiseTable(def, 36, 31);
        if (t7 && t19 && t31)
        {
            // The table lengths share no factor, so their sum repeats only after 4123 entries.
            // Scaling by that number makes one full cycle span 1 / frequency of the input.
            const float e = (x + offset) * frequency * 4123.0f; // 7 * 19 * 31
            // The tables repeat, so a negative or huge position wraps like the
            // unsigned integer it becomes.
            const double whole = std::floor(double(e));
            // For e = -1.25, floor gives -2, n becomes 4294967294 and t is 0.75. fmod first brings
            // the value into the range int64 can hold, since converting a larger double would be
            // undefined. A value that is not finite uses entry 0.
            const uint32_t n = std::isfinite(e) ? uint32_t(int64_t(std::fmod(whole, 4294967296.0))) : 0u;
            const float t = std::isfinite(e) ? float(double(e) - whole) : 0.0f;
            const auto sum = [&](uint32_t i) { return t7[i % 7] + t19[i % 19] + t31[i % 31]; };
            // Blends linearly between two neighbouring entries, and the division by 3 averages the
            // three tables. n + 1 may wrap to 0, which is well defined for an unsigned value.
            x = ((1.0f - t) * sum(n) + t * sum(n + 1)) / 3.0f;
        }
    }
    if (flags & 2u)
    {
        // A triangle wave: the fraction rises to 1 at one half and falls back after it. A product
        // of 2.75 has fraction 0.75 and gives 0.5.
        const float b = std::fmod(x * frequency, 1.0f);
        x = 2.0f * (b <= 0.5f ? b : 1.0f - b);
    }
    // Eases the value with half a sine wave: 0, 0.5 and 1 stay where they are, while 0.25 becomes
    // about 0.146.
    if (flags & 8u)
        x = (std::sin((x - 0.5f) * 3.14159265f) + 1.0f) * 0.5f;
    out->m_value = x;
    return out;
}

// ---------------------------------------------------------------------------
// Ramp.

AttribData* nodeOperatorRampFloatOutputCPUpdateFloat(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataFloat* out = floatPin(nodeDef, net, pin);
    const AttribData* attrib = definition(nodeDef, sizeof(AttribDataArray));
    // The definition is a plain float array here, so its type is checked before the cast and its
    // length before the four values are read.
    const auto* def = attrib && attrib->m_typeID == ATTRIB_TYPE_FLOAT_ARRAY ? static_cast<const AttribDataArray*>(attrib)
                                                                            : nullptr;
    if (!out || !def || def->m_numValues < 4)
        return out;
    const float* values = def->values<float>();
    const float initial = values[0], rate = values[1], minimum = values[2], maximum = values[3];
    const float* scaleIn = inputFloat(nodeDef, net, 0);
    const float scale = scaleIn ? *scaleIn : 1.0f;
    // Adds one step to the pin's own last value, so the pin is the ramp's only memory. At value 2,
    // rate 3, scale 1 and dt 0.1 the result is 2.3. After a skipped frame it starts again from the
    // initial value, and an absolute time leaves it where it is.
    float value = updatedLastFrame(nodeDef, net, pin) ? out->m_value + scale * rate * frameTime(net).dt() : initial;
    // A minimum above the maximum switches the limits off; std::clamp would be undefined for such
    // a pair. The initial value is limited as well.
    if (minimum <= maximum)
        value = std::clamp(value, minimum, maximum);
    out->m_value = value;
    return out;
}

// ---------------------------------------------------------------------------
// Random float.

namespace {

// One multiply-with-carry step; answers the new value.
uint32_t drawRandom(AttribDataRandomState* state)
{
    const uint64_t product = uint64_t(state->m_value) * 2051013963ull;
    const uint32_t low = uint32_t(product);
    const uint32_t value = low + state->m_carry;
    // The sum has wrapped exactly when it is smaller than one of its terms, and that bit has to go
    // into the next carry, or the sequence would differ.
    state->m_carry = uint32_t(product >> 32) + (value < low ? 1u : 0u);
    state->m_value = value;
    return value;
}

float randomInRange(AttribDataRandomState* state, const AttribData* def)
{
    const float minimum = defField<float>(def, 16);
    const float maximum = defField<float>(def, 20);
    // The low 23 bits divided by 2^23 give a fraction from 0 to just below 1, which a float holds
    // exactly. Bits 0x400000 are one half, so the range 2 to 6 gives 4.
    return minimum + (maximum - minimum) * float(drawRandom(state) & 0x7FFFFFu) * (1.0f / 8388608.0f);
}

} // namespace

void nodeOperatorRandomFloatInitInstance(NodeDef* nodeDef, Network* net)
{
    const AttribData* def = definition(nodeDef, 32);
    uint32_t seed = def ? defField<uint32_t>(def, 28) : 0u;
    // A stored seed of 0 asks for one from rand, so the sequence then depends on the program's
    // rand state; any other seed repeats the same sequence.
    if (seed == 0)
        seed = uint32_t(std::rand());
    AttribDataHandle handle;
    auto* state =
        static_cast<AttribDataRandomState*>(AttribDataRandomState::create(handle, *net->getPersistentMemoryAllocator(), seed));
    addNodeState(nodeDef, net, handle);
    // Draws the first value now, so that the pin holds a number from the range before the first
    // interval has passed.
    createFloatPin(nodeDef, net, 0, state && def ? randomInRange(state, def) : 0.0f, 0);
}

AttribData* nodeOperatorRandomFloatOutputCPUpdateFloat(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataFloat* out = floatPin(nodeDef, net, pin);
    const AttribData* def = definition(nodeDef, 32);
    auto* state = static_cast<AttribDataRandomState*>(nodeState(nodeDef, net));
    const FrameTime time = frameTime(net);
    // Without an update time neither the timer nor the random state moves.
    if (!out || !def || !state || !time.present)
        return out;
    const float interval = defField<float>(def, 24);
    bool draw = false;
    // The timer has two meanings. With relative time it holds the time gathered since the last
    // draw, and with absolute time the position of the last draw.
    if (!time.absolute)
    {
        state->m_timer += time.value;
        if (state->m_timer >= interval)
        {
            // The surplus is dropped: with interval 1 and steps of 0.4 the draw comes at 1.2 and
            // counting starts from 0, not from 0.2.
            state->m_timer = 0.0f;
            draw = true;
        }
    }
    else if (time.value - state->m_timer >= interval)
    {
        state->m_timer = time.value;
        draw = true;
    }
    if (draw)
        out->m_value = randomInRange(state, def);
    return out;
}

// ---------------------------------------------------------------------------
// Rate of change.

void nodeOperatorRateOfChangeFloatInitInstance(NodeDef* nodeDef, Network* net)
{
    AttribDataHandle handle;
    AttribDataOperatorRateOfChangeState::create(handle, *net->getPersistentMemoryAllocator());
    addNodeState(nodeDef, net, handle);
    createFloatPin(nodeDef, net, 0, 0.0f, 0);
}

void nodeOperatorRateOfChangeVectorInitInstance(NodeDef* nodeDef, Network* net)
{
    AttribDataHandle handle;
    AttribDataOperatorRateOfChangeState::create(handle, *net->getPersistentMemoryAllocator());
    addNodeState(nodeDef, net, handle);
    createVectorPin(nodeDef, net, 0, 0);
}

AttribData* nodeOperatorRateOfChangeFloat(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataFloat* out = floatPin(nodeDef, net, pin);
    auto* state = static_cast<AttribDataOperatorRateOfChangeState*>(nodeState(nodeDef, net));
    const float* x = inputFloat(nodeDef, net, 0);
    if (!out || !state || !x)
        return out;
    const FrameTime time = frameTime(net);
    // From here on the output is 0 unless a usable step is found, so a frame without time or with
    // an absolute time reports no change.
    out->m_value = 0.0f;
    if (!time.present)
        return out;
    // A step too short to divide by reads as no change rather than infinity.
    const float dt = time.dt();
    // A previous 2 and a current 5 over 0.5 give a rate of 6.
    if (dt > kSmallestNormal)
        out->m_value = (*x - state->m_previousFloat) / dt;
    // Has to follow the division, which still needs the old value. It is also stored when dt was
    // too short, but not when the frame had no time at all.
    state->m_previousFloat = *x;
    return out;
}

AttribData* nodeOperatorRateOfChangeVector(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataVector3* out = vectorPin(nodeDef, net, pin);
    auto* state = static_cast<AttribDataOperatorRateOfChangeState*>(nodeState(nodeDef, net));
    const QMP::Vector3* x = inputVector(nodeDef, net, 0);
    if (out && state && x)
    {
        const FrameTime time = frameTime(net);
        out->m_value = {0.0f, 0.0f, 0.0f, 0.0f};
        if (time.present)
        {
            const float dt = time.dt();
            if (dt > kSmallestNormal)
            {
                const float inv = 1.0f / dt;
                const QMP::Vector3& p = state->m_previousVector;
                out->m_value = {(x->x - p.x) * inv, (x->y - p.y) * inv, (x->z - p.z) * inv, 0.0f};
            }
            // p refers to this same field, so the difference has to be taken before the field is
            // overwritten.
            state->m_previousVector = *x;
        }
    }
    return stampPins(nodeDef, net, 1, pin);
}

// ---------------------------------------------------------------------------
// Smoothing.

namespace {

// A stamp of 0 would match "last frame" in frame 1, and smoothing would then start from the
// created pin's zero instead of from the configured value or the target.
constexpr uint32_t kNotUpdated = 0xFFFFFFFEu; // the first update counts as a restart

// tau comes from byte 32 of the definition and is the smoothing time; zero or less means no
// smoothing. useVelocity comes from byte 49 and chooses between the two formulas in smoothStep.
struct SmoothSettings
{
    float tau;
    bool useVelocity;
};

// One smoothing step of y towards x; v is the velocity.
float smoothStep(float x, float y, float& v, float dt, const SmoothSettings& s)
{
    if (s.useVelocity)
    {
        if (s.tau > 0.0f)
        {
            const float omega = 2.0f / s.tau;
            const float k = omega * dt;
            // The polynomial approximates exp(k), so e is close to exp(-k) and stays between 0 and
            // 1 for any step that is not negative. Large steps therefore cannot make the spring
            // overshoot wildly.
            const float e = 1.0f / (1.0f + k + 0.48f * k * k + 0.235f * k * k * k);
            const float change = y - x;
            // Worked through with x 10, y 0, v 0, tau 0.5 and dt 0.1: omega is 4, k 0.4 and e
            // about 0.670. temp is -4, the new velocity about 10.7 and the result about 0.62.
            const float temp = (v + omega * change) * dt;
            // Uses the old v on the right-hand side and needs temp computed from it first, so
            // these lines cannot change places.
            v = (v - omega * temp) * e;
            return x + (change + temp) * e;
        }
        if (dt > 0.0f)
        {
            // Without smoothing the value lands on the target at once, and v records the speed of
            // that jump for a later step.
            v = (x - y) / dt;
            return x;
        }
        return y;
    }
    if (s.tau > 0.0f)
    {
        const float r = dt / s.tau;
        // The same idea without velocity, using a second-order approximation of exp(r). Moving
        // from 0 towards 10 with dt 0.1 and tau 0.5 gives r 0.2, a divisor of 1.22 and about 1.8.
        return x + (y - x) / (1.0f + r + 0.5f * r * r);
    }
    return dt > 0.0f ? x : y;
}

void smoothInit(NodeDef* nodeDef, Network* net, bool vector)
{
    AttribDataHandle handle;
    AttribDataOperatorSmoothDampState::create(handle, *net->getPersistentMemoryAllocator());
    // State and pin come together: the pin holds the smoothed value, the state only the velocity.
    addNodeState(nodeDef, net, handle);
    if (vector)
        createVectorPin(nodeDef, net, 0, kNotUpdated);
    else
        createFloatPin(nodeDef, net, 0, 0.0f, kNotUpdated);
}

} // namespace

void nodeOperatorSmoothDampFloatInitInstance(NodeDef* nodeDef, Network* net) { smoothInit(nodeDef, net, false); }
void nodeOperatorSmoothDampVectorInitInstance(NodeDef* nodeDef, Network* net) { smoothInit(nodeDef, net, true); }

AttribData* nodeOperatorSmoothFloatCriticallyDampFloat(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataFloat* out = floatPin(nodeDef, net, pin);
    const AttribData* def = definition(nodeDef, 50);
    auto* state = static_cast<AttribDataOperatorSmoothDampState*>(nodeState(nodeDef, net));
    const float* target = inputFloat(nodeDef, net, 0);
    if (!out || !def || !state || !target)
        return out;
    const float x = *target;
    float y = out->m_value;
    // On a restart the start value is the one at byte 36 if the flag at 48 is set. Otherwise it is
    // the target itself, so the output begins without a visible approach.
    if (!updatedLastFrame(nodeDef, net, pin))
        y = defField<uint8_t>(def, 48) ? defField<float>(def, 36) : x;
    const FrameTime time = frameTime(net);
    // A frame without time jumps to the target, whereas an absolute time goes on with dt 0 and
    // keeps y.
    if (!time.present)
    {
        out->m_value = x;
        return out;
    }
    const SmoothSettings s{defField<float>(def, 32), defField<uint8_t>(def, 49) != 0};
    out->m_value = smoothStep(x, y, state->m_floatVelocity, time.dt(), s);
    return out;
}

AttribData* nodeOperatorSmoothFloatCriticallyDampVector(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataVector3* out = vectorPin(nodeDef, net, pin);
    const AttribData* def = definition(nodeDef, 50);
    auto* state = static_cast<AttribDataOperatorSmoothDampState*>(nodeState(nodeDef, net));
    const QMP::Vector3* target = inputVector(nodeDef, net, 0);
    if (out && def && state && target)
    {
        QMP::Vector3 y = out->m_value;
        // The same restart rule as for floats, with a whole vector at 36 to 47; the two flags
        // follow directly at 48 and 49.
        if (!updatedLastFrame(nodeDef, net, pin))
            y = defField<uint8_t>(def, 48) ? defVector(def, 36) : *target;
        const FrameTime time = frameTime(net);
        if (!time.present)
            out->m_value = *target;
        else
        {
            const SmoothSettings s{defField<float>(def, 32), defField<uint8_t>(def, 49) != 0};
            QMP::Vector3 result{0.0f, 0.0f, 0.0f, 0.0f};
            for (int i = 0; i < 3; ++i)
                component(result, i) =
                    smoothStep(component(*target, i), component(y, i), component(state->m_velocity, i), time.dt(), s);
            state->m_velocity.w = 0.0f;
            out->m_value = result;
        }
    }
    return stampPins(nodeDef, net, 1, pin);
}

// ---------------------------------------------------------------------------
// Vector3 operations.

AttribData* nodeOperatorVector3AngleOutputCPUpdate(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataFloat* out = floatPin(nodeDef, net, 0);
    const AttribData* def = definition(nodeDef, 28);
    const QMP::Vector3* in0 = inputVector(nodeDef, net, 0);
    const QMP::Vector3* in1 = inputVector(nodeDef, net, 1);
    if (out && in0 && in1)
    {
        QMP::Vector3 a = *in0, b = *in1;
        // Taken from the inputs before they are projected. That is enough for the sign, since
        // parts along n add nothing to the cross product's component along n.
        const QMP::Vector3 c = a.cross(b);
        const QMP::Vector3 n = def ? defVector(def, 16) : QMP::Vector3{0.0f, 0.0f, 0.0f};
        float s;
        // With an axis the angle is signed and measured in the plane perpendicular to it; n has to
        // have length 1 for the projection to be exact. From (1,0,0) to (0,1,0) about (0,0,1)
        // gives 90, about (0,0,-1) it gives -90.
        if (n.x != 0.0f || n.y != 0.0f || n.z != 0.0f)
        {
            const float an = a.dot(n), bn = b.dot(n);
            a = {a.x - n.x * an, a.y - n.y * an, a.z - n.z * an};
            b = {b.x - n.x * bn, b.y - n.y * bn, b.z - n.z * bn};
            s = c.dot(n);
        }
        else
            s = c.magnitude();
        out->m_value = std::atan2(s, a.dot(b)) * kRadToDeg;
    }
    return stampPins(nodeDef, net, 1, pin);
}

AttribData* nodeOperatorVector3CrossProductOutputCPUpdate(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataVector3* out = vectorPin(nodeDef, net, 0);
    const QMP::Vector3* a = inputVector(nodeDef, net, 0);
    const QMP::Vector3* b = inputVector(nodeDef, net, 1);
    if (out && a && b)
    {
        const QMP::Vector3 c = a->cross(*b);
        // Component by component, so that the pin's fourth component keeps its value.
        out->m_value.x = c.x;
        out->m_value.y = c.y;
        out->m_value.z = c.z;
    }
    return stampPins(nodeDef, net, 1, pin);
}

AttribData* nodeOperatorVector3DistanceOutputCPUpdate(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataFloat* out = floatPin(nodeDef, net, 0);
    const QMP::Vector3* a = inputVector(nodeDef, net, 0);
    const QMP::Vector3* b = inputVector(nodeDef, net, 1);
    if (out && a)
    {
        // With only the first input connected this is its distance from the origin: (3,4,0) gives
        // 5. Without the first input the output stays.
        const QMP::Vector3 d = b ? QMP::Vector3{b->x - a->x, b->y - a->y, b->z - a->z} : *a;
        out->m_value = d.magnitude();
    }
    return stampPins(nodeDef, net, 1, pin);
}

AttribData* nodeOperatorVector3DotOutputCPUpdate(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataFloat* out = floatPin(nodeDef, net, 0);
    const QMP::Vector3* a = inputVector(nodeDef, net, 0);
    const QMP::Vector3* b = inputVector(nodeDef, net, 1);
    if (out && a && b)
        out->m_value = a->dot(*b);
    return stampPins(nodeDef, net, 1, pin);
}

AttribData* nodeOperatorVector3NormaliseOutputCPUpdate(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataVector3* out = vectorPin(nodeDef, net, 0);
    const QMP::Vector3* a = inputVector(nodeDef, net, 0);
    if (out && a)
    {
        const float length = a->magnitude();
        // A vector too short to have a direction becomes the x axis, so the result still has
        // length 1.
        if (length < kSmallestNormal)
            out->m_value = {1.0f, 0.0f, 0.0f, 0.0f};
        else
        {
            const float inv = 1.0f / length;
            // The fourth component is carried over unscaled; only x, y and z take part in the
            // length.
            out->m_value = {a->x * inv, a->y * inv, a->z * inv, a->w};
        }
    }
    return stampPins(nodeDef, net, 1, pin);
}

void nodeOperatorVector3ToFloatsInitInstance(NodeDef* nodeDef, Network* net)
{
    for (uint16_t i = 0; i < 3; ++i)
        createFloatPin(nodeDef, net, i, 0.0f, 0);
}

AttribData* nodeOperatorVector3ToFloatsOutputCPUpdate(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    const QMP::Vector3* a = inputVector(nodeDef, net, 0);
    // One call fills all three pins, whichever was asked for, and the stamp below covers them all.
    // Without an input none is written.
    for (uint16_t i = 0; a && i < 3; ++i)
        if (AttribDataFloat* out = floatPin(nodeDef, net, i))
            out->m_value = component(*a, i);
    return stampPins(nodeDef, net, 3, pin);
}

// ---------------------------------------------------------------------------
// Ray cast.

void nodeOperatorRayCastInitInstance(NodeDef* nodeDef, Network* net)
{
    // Pins 0 to 4 are distance, position, normal and two slope angles. The update casts them by
    // these types, so the order here has to match.
    createFloatPin(nodeDef, net, 0, 0.0f, 0);
    createVectorPin(nodeDef, net, 1, 0);
    createVectorPin(nodeDef, net, 2, 0);
    createFloatPin(nodeDef, net, 3, 0.0f, 0);
    createFloatPin(nodeDef, net, 4, 0.0f, 0);
}

AttribData* nodeOperatorRayCastOutputCPUpdate(NodeDef* nodeDef, uint16_t pin, Network* net)
{
    AttribDataFloat* distance = floatPin(nodeDef, net, 0);
    AttribDataVector3* position = vectorPin(nodeDef, net, 1);
    AttribDataVector3* normal = vectorPin(nodeDef, net, 2);
    AttribDataFloat* angle0 = floatPin(nodeDef, net, 3);
    AttribDataFloat* angle1 = floatPin(nodeDef, net, 4);
    if (!distance || !position || !normal || !angle0 || !angle1)
        return stampPins(nodeDef, net, 5, pin);
    // Reset first, so that a miss, a missing controller or a short definition reads as distance -1
    // with everything else zero, not as the last hit.
    distance->m_value = -1.0f;
    position->m_value = {0.0f, 0.0f, 0.0f, 0.0f};
    normal->m_value = {0.0f, 0.0f, 0.0f, 0.0f};
    angle0->m_value = 0.0f;
    angle1->m_value = 0.0f;

    CharacterControllerInterface* controller = net->getCharacterControllerInterface();
    const AttribData* def = definition(nodeDef, 53);
    if (controller && def)
    {
        const QMP::Matrix34* root = net->getCharacterWorldRootTransformPtr();
        // Without a root transform the ray is taken as already given in world space.
        const QMP::Matrix34 m = root ? *root : QMP::Matrix34::identity();
        // Applies the rotation only. The start point is a position and has the translation added
        // afterwards, while a direction must not have it.
        const auto toWorld = [&](const QMP::Vector3& v) {
            return QMP::Vector3{v.x * m.xAxis.x + v.y * m.yAxis.x + v.z * m.zAxis.x,
                                v.x * m.xAxis.y + v.y * m.yAxis.y + v.z * m.zAxis.y,
                                v.x * m.xAxis.z + v.y * m.yAxis.z + v.z * m.zAxis.z};
        };
        QMP::Vector3 start = toWorld(defVector(def, 16));
        start = {start.x + m.translation.x, start.y + m.translation.y, start.z + m.translation.z};
        QMP::Vector3 direction = defVector(def, 32);
        // The flag at byte 52 says the direction is relative to the character; otherwise it is
        // used as a world direction and does not turn with it.
        if (defField<uint8_t>(def, 52))
            direction = toWorld(direction);
        const float length = defField<float>(def, 44);
        // The controller takes one vector whose length is the reach.
        QMP::Vector3 delta = direction;
        delta.normalise();
        delta = {delta.x * length, delta.y * length, delta.z * length};

        float hitDistance = -1.0f;
        QMP::Vector3 hitPosition, hitNormal, hitVelocity;
        // The hit values are read only after a true result, as they have no meaning before that.
        if (controller->castRay(start, delta, hitDistance, hitPosition, hitNormal, hitVelocity, net))
        {
            distance->m_value = hitDistance;
            position->m_value = {hitPosition.x, hitPosition.y, hitPosition.z, 0.0f};
            // Dot products with the root's axes turn the normal back into the character's frame,
            // so the angles describe the slope relative to where it faces. The position above
            // stays in world space.
            const QMP::Vector3 n{hitNormal.dot(m.xAxis), hitNormal.dot(m.yAxis), hitNormal.dot(m.zAxis)};
            normal->m_value = {n.x, n.y, n.z, 0.0f};
            constexpr float kDegrees = 57.2957763671875f;
            // The field at 48 selects the up axis: y for 1, z otherwise. Level ground gives 0 for
            // both angles; with y up, a normal with equal y and z and no x gives 45 for the first
            // and 0 for the second.
            if (defField<uint32_t>(def, 48) == 1)
            {
                angle0->m_value = std::atan2(n.z, n.y) * kDegrees;
                angle1->m_value = std::atan2(-n.x, n.y) * kDegrees;
            }
            else
            {
                angle0->m_value = std::atan2(n.y, n.z) * kDegrees;
                angle1->m_value = std::atan2(-n.x, n.z) * kDegrees;
            }
        }
    }
    return stampPins(nodeDef, net, 5, pin);
}

} // namespace KR
