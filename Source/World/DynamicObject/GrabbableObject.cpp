/*
 * Matches an object spec's shape names against the shapes of the object's physics, and names the
 * matched shapes' actors to SomatraPool on demand. The grab points are settled in the constructor,
 * while the hold handles are made later, one index at a time, and the destructor hands them back.
 */
#include "DynamicObject/GrabbableObject.h"

#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "JsonHelpers.h"
#include "ShapeFilters.h"
#include "SomatraPool.h"
#include "TavJSON.h"

#include <cstring>
#include <utility>

GrabbableData GrabbableData::Load(const TavJSONValue* block)
{
    GrabbableData data;
    if (!block)
        return data;
    JsonHelpers::GetBool(block, "IsGrabbable", &data.isGrabbable);
    const TavJSONValue* names = nullptr;
    if (JsonHelpers::GetArray(block, "GrabbableShapes", &names)) {
        for (size_t i = 0; i < names->count; ++i) {
            TavStringT name;
            if (TavJSON::ValueGetString(names->values[i], &name))
                data.shapeNames.push_back(std::move(name));
        }
    }
    return data;
}

GrabbableObject::GrabbableObject(DynamicObject& object, GrabbableData data)
    : m_data(std::move(data)), m_object(&object)
{
    const PhysicsEntity* physics = object.GetPhysics();
    if (!physics)
        return;
    std::vector<PhysicsShapeRecord*> shapes;
    physics->GetShapes(shapes);
    // A name that matches no shape adds nothing, so a grab point's index is not an index into
    // shapeNames.
    for (const TavStringT& name : m_data.shapeNames)
        for (PhysicsShapeRecord* shape : shapes)
            if (std::strcmp(shape->name.CStr(), name.CStr()) == 0)
                m_shapes.PushBack(shape);
}

GrabbableObject::~GrabbableObject()
{
    // Before the object's physics goes: no handle outlives its actor.
    for (uint32_t i = 0; i < m_holdObjects.GetCount(); ++i)
        SomatraPool::RemoveHoldObject(m_holdObjects[i]);
}

int32_t GrabbableObject::GetHoldObject(uint32_t index)
{
    // The range check inside GetGrabPoint comes before the list below grows, so an index beyond
    // the grab points adds no handles.
    const PhysicsShapeRecord* record = GetGrabPoint(index);
    const platform::physics::RigidActor* actor = record && record->shape ? ShapeFilters::ActorOf(*record->shape) : nullptr;
    if (!actor)
        return 0;
    // Pads with zeros to keep handle and grab point on the same index: asking first for index 2
    // gives {0, 0, handle}.
    while (m_holdObjects.GetCount() <= index)
        m_holdObjects.PushBack(0);
    // A 0 from AddHoldObject is stored as "not named yet", so the next request tries again.
    if (m_holdObjects[index] == 0)
        m_holdObjects[index] = SomatraPool::AddHoldObject(*actor);
    return m_holdObjects[index];
}

PhysicsShapeRecord* GrabbableObject::GetGrabPoint(uint32_t index) const
{
    return index < m_shapes.GetCount() ? m_shapes[index] : nullptr;
}
