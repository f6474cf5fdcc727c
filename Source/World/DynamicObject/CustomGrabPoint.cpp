/*
 * Keeps a doubly linked list of invisible spheres, each tied to an object and one of its physics
 * shapes, and finds the object a ray reaches first through them. CustomGrabPoint::New appends to
 * the list and RemoveForObject unlinks and deletes, so the list owns its points but only borrows
 * their objects and shapes. FindNearest and GetObjectGrabPoint work out a sphere's centre afresh
 * from the shape's transform, so a moving object needs no update here.
 */
#include "DynamicObject/CustomGrabPoint.h"

#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "JsonHelpers.h"
#include "TavJSON.h"

#include "platform/physics/RigidActor.h"

#include <cmath>

namespace {

// Both ends are null when the list is empty; otherwise the head's previous and the tail's next are
// null, which is how Unlink recognises an end.
struct GrabPointList {
    CustomGrabPoint* head = nullptr;
    CustomGrabPoint* tail = nullptr;
    int32_t count = 0;
};

GrabPointList g_points;

// The sphere's centre: the shape's current world transform applied to the
// offset.
void Centre(const CustomGrabPoint& point, float out[3])
{
    // The matrix takes row vectors: rows 0 to 2 carry the axes, row 3 the translation. With no
    // rotation and a translation of (5, 2, 0), offset (1, 0, 0) gives (6, 2, 0). The shape must
    // not be null; its actor may be.
    const PhysicsEntity* physics = point.shape->actor ? point.shape->actor->entity : nullptr;
    const PhysicsMatrix m = physics ? physics->GetWorldMatrix(*point.shape) : point.shape->worldMatrix;
    for (int i = 0; i < 3; ++i)
        out[i] = point.offset[0] * m.m[0][i] + point.offset[1] * m.m[1][i] + point.offset[2] * m.m[2][i] + m.m[3][i];
}

// The ray parameter where the ray enters the sphere; false on a miss.
bool EnterSphere(const float origin[4], const float direction[4], const float centre[3], float radius, float& outT)
{
    // Solves |o + t * direction| = radius for t, with b as half the usual linear term. An origin 5
    // from the centre of a sphere of radius 1, with a unit direction towards it, gives a = 1, b =
    // -5, c = 24, a discriminant of 1 and t = 4. The direction need not be a unit vector; t counts
    // in its lengths.
    const float o[3] = {origin[0] - centre[0], origin[1] - centre[1], origin[2] - centre[2]};
    const float a = direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2];
    // Written as a negation so that NaN is refused along with a zero direction; the discriminant
    // test does the same.
    if (!(a > 0.0f))
        return false;
    const float b = o[0] * direction[0] + o[1] * direction[1] + o[2] * direction[2];
    const float c = o[0] * o[0] + o[1] * o[1] + o[2] * o[2] - radius * radius;
    const float discriminant = b * b - a * c;
    if (!(discriminant >= 0.0f))
        return false;
    // The smaller root is the entry. It is negative when the origin is inside the sphere, so
    // FindNearest passes over that sphere.
    outT = (-b - std::sqrt(discriminant)) / a;
    return true;
}

void Unlink(CustomGrabPoint* point)
{
    if (point->previous)
        point->previous->next = point->next;
    else
        g_points.head = point->next;
    if (point->next)
        point->next->previous = point->previous;
    else
        g_points.tail = point->previous;
    --g_points.count;
}

} // namespace

CustomGrabPointData CustomGrabPointData::Load(const TavJSONValue* block)
{
    CustomGrabPointData data;
    data.attachedPart.AssignCString(kNotSet);
    if (!block)
        return data;
    float offset[3];
    if (JsonHelpers::GetVector3(block, "offset", offset) && std::isfinite(offset[0]) && std::isfinite(offset[1]) &&
        std::isfinite(offset[2])) {
        for (int i = 0; i < 3; ++i)
            data.offset[i] = offset[i];
    }
    float radius = 0.0f;
    if (JsonHelpers::GetFloat(block, "radius", &radius) && std::isfinite(radius))
        data.radius = radius;
    JsonHelpers::GetString(block, "attachedPart", &data.attachedPart);
    JsonHelpers::GetBool(block, "grabsCentre", &data.grabsCentre);
    return data;
}

CustomGrabPoint* CustomGrabPoint::New(DynamicObject& object, PhysicsShapeRecord& shape, const float offset[4],
                                      float radius, bool grabsCentre)
{
    auto* point = new CustomGrabPoint;
    point->object = &object;
    point->shape = &shape;
    for (int i = 0; i < 4; ++i)
        point->offset[i] = offset[i];
    point->radius = radius;
    point->grabsCentre = grabsCentre;
    point->previous = g_points.tail;
    if (g_points.tail)
        g_points.tail->next = point;
    else
        g_points.head = point;
    g_points.tail = point;
    ++g_points.count;
    return point;
}

DynamicObject* CustomGrabPointManager::FindNearest(const float origin[4], const float direction[4], float limit,
                                                   CustomGrabPointResult* outResult)
{
    const CustomGrabPoint* best = nullptr;
    // Starting at the limit lets one strict comparison enforce both range and order: with a limit
    // of 10 and entries at 4, 4 and 3, the first 4 is kept over the second, then 3 replaces it.
    float bestT = limit;
    float bestCentre[3] = {};
    for (const CustomGrabPoint* point = g_points.head; point; point = point->next) {
        float centre[3];
        Centre(*point, centre);
        float t = 0.0f;
        if (EnterSphere(origin, direction, centre, point->radius, t) && t > 0.0f && t < bestT) {
            best = point;
            bestT = t;
            for (int i = 0; i < 3; ++i)
                bestCentre[i] = centre[i];
        }
    }
    if (!best)
        return nullptr;
    // An object taken out of the scene (destroyed, or held aside) is never
    // picked through its grab points.
    if (!best->shape->actor || !best->shape->actor->actor || !best->shape->actor->actor->scene())
        return nullptr;
    if (outResult) {
        outResult->actor = best->shape->actor;
        outResult->shape = best->shape;
        for (int i = 0; i < 3; ++i)
            outResult->position[i] = best->grabsCentre ? bestCentre[i] : origin[i] + direction[i] * bestT;
        outResult->position[3] = 1.0f;
    }
    return best->object;
}

void CustomGrabPointManager::RemoveForObject(const DynamicObject* object)
{
    for (CustomGrabPoint* point = g_points.head; point;) {
        CustomGrabPoint* next = point->next;
        if (point->object == object) {
            Unlink(point);
            delete point;
        }
        point = next;
    }
}

bool CustomGrabPointManager::GetObjectGrabPoint(const DynamicObject* object, float outGrab[3], float outActor[3])
{
    if (!object)
        return false;
    for (const CustomGrabPoint* point = g_points.head; point; point = point->next) {
        // Centre dereferences the shape, so these checks come first. Unlike FindNearest, this
        // accepts an actor that is outside the scene.
        if (point->object != object || !point->shape || !point->shape->actor || !point->shape->actor->actor)
            continue;
        Centre(*point, outGrab);
        const platform::physics::Vec3 p = point->shape->actor->actor->globalPose().p;
        outActor[0] = p.x;
        outActor[1] = p.y;
        outActor[2] = p.z;
        return true;
    }
    return false;
}

int32_t CustomGrabPointManager::GetCount()
{
    return g_points.count;
}

const CustomGrabPoint* CustomGrabPointManager::GetHead()
{
    return g_points.head;
}
