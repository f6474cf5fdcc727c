#include "Tool/Tool.h"

namespace pp = platform::physics;

namespace {
DynamicObject* AllocateTool(DynamicObjectSpecification* objectSpec, void*)
{
    return new Tool(objectSpec);
}
} // namespace

DynamicObject* Tool::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform)
{
    return CreateAndInitialise(objectSpec, transform, AllocateTool, nullptr);
}

void Tool::RegisterType()
{
    DynamicObject::SetTypeCreator(Type::kTool, [](DynamicObjectSpecification* spec, const pp::Transform& at,
                                                  const TavDictionaryEntry*) { return Tool::Create(spec, at); });
}
