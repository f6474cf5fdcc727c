/*
 * Answers the view's questions about world objects directly from DynamicObject, so a derived view
 * need not override them. A null object or label gives false or no visits, and the outputs are
 * then left untouched.
 */
#include "CameraGameView.h"

#include "DynamicObject/DynamicObject.h"
#include "QMP/Vector3.h"
#include "TavHashId.h"

bool CameraGameView::GetObjectPosition(const DynamicObject* object, Vector4* out) const
{
    if (!object)
        return false;
    QMP::Vector3 p;
    object->GetPositionInto(&p);
    *out = Vector4(p.x, p.y, p.z, 1.0f);
    return true;
}

bool CameraGameView::GetObjectRootPosition(const DynamicObject* object, Vector4* out) const
{
    if (!object)
        return false;
    float p[4];
    object->GetRootPosition(p);
    *out = Vector4(p[0], p[1], p[2], p[3]);
    return true;
}

bool CameraGameView::GetObjectWorldBounds(const DynamicObject* object, Vector4* outCentre, Vector4* outSize) const
{
    if (!object)
        return false;
    // Corners (0, 0, 0) and (2, 4, 6) give centre (1, 2, 3) and the full size (2, 4, 6), not half
    // extents.
    float lo[3], hi[3];
    object->GetWorldBounds(lo, hi);
    *outCentre = Vector4((lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f, 0.0f);
    *outSize = Vector4(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 0.0f);
    return true;
}

bool CameraGameView::ObjectHasLabel(const DynamicObject* object, const char* label) const
{
    return object && label && object->GetLabels().Contains(TavHashId(label).GetId());
}

void CameraGameView::ForEachObjectWithLabel(const char* label, void (*visit)(DynamicObject*, void*), void* context)
{
    if (!label)
        return;
    const uint32_t hash = TavHashId(label).GetId();
    // The next object is read from the current one after visit returns, so visit must not delete
    // the object it is given. Destroyed objects still in the list are passed over.
    for (DynamicObject* object = DynamicObject::GetHead(); object; object = object->GetNextObject())
        if (!object->IsDestroyed() && object->GetLabels().Contains(hash))
            visit(object, context);
}

DynamicObject* CameraGameView::FindFirstObjectWithLabel(uint32_t labelHash) const
{
    return DynamicObject::FindFirstWithLabel(labelHash);
}
