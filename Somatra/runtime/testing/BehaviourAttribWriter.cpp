#include "BehaviourAttribWriter.h"

#include "BehaviourNodeWriter.h"
#include "NetworkDefWriter.h"

namespace SomatraTesting {

Bytes writeIdAttrib(uint16_t typeID, uint32_t objectID)
{
    return KinetraTools::writeObjectRefAttrib(typeID, objectID);
}

Bytes writeBehaviourSetup(int32_t behaviourID, const std::vector<uint32_t>& inputs)
{
    return KinetraTools::writeBehaviourSetupAttrib(behaviourID, inputs);
}

Bytes writeBehaviourParameters(const std::vector<uint32_t>& intDefaults, const std::vector<float>& floatDefaults,
                               const std::vector<uint32_t>& inputSemantics,
                               const std::vector<uint32_t>& outputSemantics)
{
    return KinetraTools::writeBehaviourParametersAttrib({intDefaults, floatDefaults, inputSemantics, outputSemantics});
}

} // namespace SomatraTesting
