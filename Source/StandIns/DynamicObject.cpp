#include "DynamicObject.h"

#include "StandInRecord.h"
#include "TavDictionary.h"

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


void DynamicObject::CreateFromSpecification(const char* spec, const float position[3],
                                           const TavDictionaryEntry* settings)
{
    TavStringT text;
    if (settings)
        TavDictionaryEntry::Write(settings, &text, 0, 1);
    standins::RecordF("DynamicObject::CreateFromSpecification", "%s,%g,%g,%g,%s", spec,
                      static_cast<double>(position[0]), static_cast<double>(position[1]),
                      static_cast<double>(position[2]), text.CStr());
}
