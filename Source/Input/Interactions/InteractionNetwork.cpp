/*
 * Each call checks the Tumbo and passes the name straight on; Request and Withdraw share
 * SendRequest and differ only in its flag.
 */
#include "InteractionNetwork.h"

#include "Character/Tumbo/Tumbo.h"

void InteractionNetwork::Request(Tumbo* tumbo, const char* name)
{
    if (tumbo)
        tumbo->SendRequest(name, true);
}

void InteractionNetwork::Withdraw(Tumbo* tumbo, const char* name)
{
    if (tumbo)
        tumbo->SendRequest(name, false);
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
    // The vector is rebuilt so that its fourth component is 0, whatever the caller's value held.
    if (tumbo)
        tumbo->SetControlParameterVector3ByName(name, QMP::Vector3(value.x, value.y, value.z, 0.0f));
}
