#include "Nodes/CombineSampledEventsTasks.h"

#include "KR/AttribDataTypes.h"
#include "KR/SampledEventsBuffers.h"
#include "KR/Task.h"
#include "Nodes/TaskParameterAccess.h"
#include "Nodes/internal/TaskInputs.h"
#include "QMP/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace KR {

namespace {

using Params = Dispatcher::TaskParameters;

// The combine tasks take at most this many children (a blend node has at
// most this many active children).
constexpr uint32_t kMaxCombinedChildren = 64;

using namespace taskinputs;

float floatInput(Params* p, uint32_t index)
{
    return weightInput(p, index, "a combine task");
}

const AttribDataSampledEvents& childEvents(Params* p, uint32_t index)
{
    const auto* attrib = inputAttrib<AttribDataSampledEvents>(p, index);
    QMP_ASSERT(attrib, "a combine task has no sampled events in parameter %u", index);
    return *attrib;
}

// Creates the output sized for every child's entries and appends each child
// with its factor.
void combine(Params* p, const AttribDataSampledEvents* const* children, const float* factors, uint32_t numChildren)
{
    uint64_t numDiscrete = 0, numCurves = 0;
    for (uint32_t i = 0; i < numChildren; ++i)
    {
        numDiscrete += children[i]->m_discreteBuffer->getNumEvents();
        numCurves += children[i]->m_curveBuffer->getNumEvents();
    }
    QMP_ASSERT(numDiscrete <= UINT32_MAX && numCurves <= UINT32_MAX, "too many sampled events to combine");

    AttribDataHandle handle;
    auto* out = static_cast<AttribDataSampledEvents*>(AttribDataSampledEvents::create(
        handle, *p->getOutputAllocator(0), static_cast<uint32_t>(numDiscrete), static_cast<uint32_t>(numCurves)));
    QMP_ASSERT(out, "out of memory for %u + %u combined sampled events", static_cast<uint32_t>(numDiscrete),
               static_cast<uint32_t>(numCurves));
    p->registerOutput(0, handle);

    DiscreteEventsBuffer& discrete = *out->m_discreteBuffer.get();
    SampledDurationEventsBuffer& curves = *out->m_curveBuffer.get();
    uint32_t nextDiscrete = 0, nextCurve = 0;
    for (uint32_t i = 0; i < numChildren; ++i)
    {
        nextDiscrete = discrete.fillAtWithWeight(nextDiscrete, *children[i]->m_discreteBuffer.get(), factors[i]);
        nextCurve = curves.fillAtWithWeight(nextCurve, *children[i]->m_curveBuffer.get(), factors[i]);
    }
}

} // namespace

void TaskCombine2SampledEventsBuffers(Params* p)
{
    const AttribDataSampledEvents* children[2] = {&childEvents(p, 1), &childEvents(p, 2)};
    const float w = floatInput(p, 3);
    const float factors[2] = {1.0f - w, w};
    combine(p, children, factors, 2);
}

void TaskCombine2x2SampledEventsBuffers(Params* p)
{
    const AttribDataSampledEvents* children[4] = {&childEvents(p, 1), &childEvents(p, 2), &childEvents(p, 3),
                                                  &childEvents(p, 4)};
    const float x = clamp01(floatInput(p, 5));
    const float y = clamp01(floatInput(p, 6));
    const float factors[4] = {(1.0f - y) * (1.0f - x), (1.0f - y) * x, y * (1.0f - x), y * x};
    combine(p, children, factors, 4);
}

void TaskCombineAllSampledEventsBuffers(Params* p)
{
    QMP_ASSERT(p->m_numParameters >= 3, "a combine-all task needs an output, a child and the child weights");
    const uint32_t numChildren = p->m_numParameters - 2;
    QMP_ASSERT(numChildren <= kMaxCombinedChildren, "a combine-all task has %u children, more than %u", numChildren,
               kMaxCombinedChildren);
    const auto* weights = inputAttrib<AttribDataArray>(p, p->m_numParameters - 1);
    QMP_ASSERT(weights, "a combine-all task has no child weights");

    const AttribDataSampledEvents* children[kMaxCombinedChildren];
    float factors[kMaxCombinedChildren];
    float sum = 0.0f;
    for (uint32_t i = 0; i < numChildren; ++i)
    {
        children[i] = &childEvents(p, 1 + i);
        factors[i] = i < weights->m_numValues ? finiteOr(weights->values<float>()[i], 0.0f) : 0.0f;
        sum += factors[i];
    }
    for (uint32_t i = 0; i < numChildren; ++i)
    {
        if (sum > 0.0f)
            factors[i] /= sum;
        else
            factors[i] = i == 0 ? 1.0f : 0.0f;
    }
    combine(p, children, factors, numChildren);
}

} // namespace KR
