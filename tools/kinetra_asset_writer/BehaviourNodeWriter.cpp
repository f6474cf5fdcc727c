#include "BehaviourNodeWriter.h"

#include "NetworkDefWriter.h"

#include <cstring>

namespace KinetraTools {

namespace {

constexpr uint16_t kBodyDef = 91;
constexpr uint16_t kInteractionProxyDef = 92;
constexpr uint16_t kBehaviourSetup = 94;
constexpr uint16_t kBehaviourParameters = 95;
constexpr uint16_t kUIntArray = 8;

void putU32(Bytes& out, uint32_t at, uint32_t value)
{
    std::memcpy(out.data() + at, &value, sizeof(value));
}

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

} // namespace

Bytes writeBodyDefAttrib(uint32_t bodyDefID)
{
    return writeObjectRefAttrib(kBodyDef, bodyDefID);
}

Bytes writeInteractionProxyDefAttrib(uint32_t proxyDefID)
{
    return writeObjectRefAttrib(kInteractionProxyDef, proxyDefID);
}

Bytes writeBehaviourSetupAttrib(int32_t behaviourID, const std::vector<uint32_t>& inputs)
{
    Bytes out = writeFixedAttrib(kBehaviourSetup, 32, {});
    putU32(out, 16, static_cast<uint32_t>(behaviourID));
    putU32(out, 20, 32);
    append(out, writeArrayAttrib(kUIntArray, inputs));
    return out;
}

Bytes writeBehaviourParametersAttrib(const BehaviourParametersDesc& desc)
{
    Bytes out = writeFixedAttrib(kBehaviourParameters, 48, {});
    const Bytes tables[] = {writeArrayAttrib(kUIntArray, desc.intDefaults), writeFloatArrayAttrib(desc.floatDefaults),
                            writeArrayAttrib(kUIntArray, desc.inputSemantics),
                            writeArrayAttrib(kUIntArray, desc.outputSemantics)};
    for (uint32_t t = 0; t < 4; ++t)
    {
        putU32(out, 16 + 4 * t, static_cast<uint32_t>(out.size()));
        append(out, tables[t]);
    }
    return out;
}

} // namespace KinetraTools
