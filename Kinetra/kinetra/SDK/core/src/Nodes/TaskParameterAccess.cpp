#include "Nodes/TaskParameterAccess.h"

#include "KR/AnimRigDef.h"
#include "KR/Manager.h"
#include "QMP/DataBuffer.h"

#include <cstring>

namespace KR {

const AnimRigDef* rigFromAttrib(const AttribData* attrib)
{
    if (!attrib)
        return nullptr;
    uint32_t rigID;
    std::memcpy(&rigID, attrib->bytes() + 16, sizeof(rigID));
    return static_cast<const AnimRigDef*>(Manager::findObjectByID(rigID, kAssetTypeAnimRig));
}

QMP::DataBuffer* transformBufferOf(const AttribData* attrib)
{
    return attrib ? static_cast<const AttribDataTransformBuffer*>(attrib)->m_transformBuffer.get() : nullptr;
}

QMP::DataBuffer* copyTransformsToOutput(Dispatcher::TaskParameters* p, uint32_t index, uint32_t channels,
                                        const QMP::DataBuffer* input)
{
    QMP::DataBuffer* out = transformBufferOf(p->createOutputAttribTransformBuffer(index, channels));
    if (input && input->getLength() == channels)
    {
        std::memcpy(static_cast<void*>(out), input, input->m_size);
        out->relocate();
    }
    return out;
}

} // namespace KR
