#pragma once

// The grabbable component: whether the player character may grab the object
// and which of its shapes it takes hold of. Every object gets one when its
// physics is built; the list is made whatever "IsGrabbable" says.

#include "TavArray.h"
#include "TavString.h"

#include <cstdint>
#include <vector>

class DynamicObject;
struct PhysicsShapeRecord;
struct TavJSONValue;

// An object spec's "GRABBABLE_DATA".
struct GrabbableData {
    bool isGrabbable = false;
    std::vector<TavStringT> shapeNames;

    // Reads the block (null: the defaults); names that are not strings are
    // skipped.
    static GrabbableData Load(const TavJSONValue* block);
};

class GrabbableObject {
public:
    // For each name of the data in order, every shape of the object's
    // physics with that name, in shape order (a name listed twice lists its
    // shapes twice).
    GrabbableObject(DynamicObject& object, GrabbableData data);
    // Forgets every grab point named to the Tumbo's holds.
    virtual ~GrabbableObject();
    GrabbableObject(const GrabbableObject&) = delete;
    GrabbableObject& operator=(const GrabbableObject&) = delete;

    // The index-th grabbable shape; null beyond the list.
    PhysicsShapeRecord* GetGrabPoint(uint32_t index) const;
    uint32_t GetGrabPointCount() const { return m_shapes.GetCount(); }
    const GrabbableData& GetData() const { return m_data; }
    DynamicObject& GetObject() const { return *m_object; }
    // The handle that names the index-th grab point's actor to the Tumbo's
    // holds, named the first time it is asked for and until this object
    // goes: a hold given it takes its edge in the actor's frame and follows
    // the actor as it moves. 0 beyond the list, for a shape without an actor
    // or when no more can be named.
    int32_t GetHoldObject(uint32_t index);

private:
    GrabbableData m_data;
    DynamicObject* m_object;
    TavArray<PhysicsShapeRecord*> m_shapes;
    // Per grab point, its hold handle (0: not named yet).
    TavArray<int32_t> m_holdObjects;
};
