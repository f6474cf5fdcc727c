#pragma once

// Stored forms of the behaviour layer's definition attributes: the body and
// interaction proxy definition references (types 91 and 92), a behaviour
// node's set-up (94) and its behaviour parameters (95). The run-time types 93,
// 96 and 97 are never stored.

#include "AssetWriter.h"

#include <cstdint>
#include <vector>

namespace KinetraTools {

// Types 91 and 92: the object ID at 16 (0: none) in 32 bytes.
Bytes writeBodyDefAttrib(uint32_t bodyDefID);
Bytes writeInteractionProxyDefAttrib(uint32_t proxyDefID);

// Type 94: the behaviour ID at 16 and at 20 the offset (32) of an embedded
// unsigned-int array with one entry per animation input (low 16 bits 0xFFFF:
// no connection).
Bytes writeBehaviourSetupAttrib(int32_t behaviourID, const std::vector<uint32_t>& inputs);

// Type 95: at 16, 20, 24 and 28 the offsets of four embedded arrays laid one
// after another from 48 (each at its predecessor's start plus its size):
// integer defaults (unsigned), float defaults, input pin semantics and output
// pin semantics (unsigned).
struct BehaviourParametersDesc
{
    std::vector<uint32_t> intDefaults;
    std::vector<float> floatDefaults;
    std::vector<uint32_t> inputSemantics;
    std::vector<uint32_t> outputSemantics;
};
Bytes writeBehaviourParametersAttrib(const BehaviourParametersDesc& desc);

} // namespace KinetraTools
