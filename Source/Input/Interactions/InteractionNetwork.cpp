#include "InteractionNetwork.h"

#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "Character/Tumbo/Tumbo.h"
#include "KR/AttribAddress.h"
#include "KR/NetworkDef.h"

void InteractionNetwork::Request(Tumbo* tumbo, const char* name)
{
    if (tumbo)
        tumbo->SendRequest(name, true);
}

void InteractionNetwork::SetFloat(Tumbo* tumbo, const char* name, float value)
{
    if (tumbo)
        tumbo->SetControlParameterByName(name, value);
}

float InteractionNetwork::GetFloat(const Tumbo* tumbo, const char* name)
{
    return tumbo ? tumbo->GetControlParameterByName(name) : 0.0f;
}

void InteractionNetwork::SetVector(Tumbo* tumbo, const char* name, const QMP::Vector3& value)
{
    AnimNetworkInstance* instance = tumbo ? tumbo->GetNetworkInstance() : nullptr;
    const KR::NetworkDef* def =
        instance && instance->GetDefinition() ? instance->GetDefinition()->GetNetworkDef() : nullptr;
    const uint16_t node = def && name ? def->getNodeIDFromNodeName(name) : KR::kInvalidNodeID;
    if (node != KR::kInvalidNodeID)
        instance->SetControlParameterVector3(node, QMP::Vector3(value.x, value.y, value.z, 0.0f));
}
