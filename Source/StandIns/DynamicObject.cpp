#include "DynamicObject.h"

#include "StandInRecord.h"

void DynamicObject::InitialiseSystem()
{
    standins::Record("DynamicObject::InitialiseSystem");
}

void DynamicObject::DestroyAll()
{
    standins::Record("DynamicObject::DestroyAll");
}

int32_t DynamicObject::FindAllWithLabel([[maybe_unused]] const char* label)
{
    standins::RecordF("DynamicObject::FindAllWithLabel", "%s", label);
    return standins::GetAnswers().ambienceObjects;
}

void DynamicObject::RemoveAllPlacedObjects()
{
    standins::Record("DynamicObject::RemoveAllPlacedObjects");
}

void DynamicObject::DetachInventoryUsage()
{
    standins::Record("DynamicObject::DetachInventoryUsage");
}

void DynamicObject::ReattachInventoryUsage()
{
    standins::Record("DynamicObject::ReattachInventoryUsage");
}

