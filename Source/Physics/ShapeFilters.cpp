/*
 * Reads and rewrites what an actor's shapes carry: filter words, materials, geometry and local
 * poses. Filter data comes out as a copy, so each filter edit fetches it, changes the copy and
 * stores it back; without the store the shape would not change. The actor-wide edits share
 * EditFilters, which walks the shapes in batches, while the single-shape ones do the same round
 * trip by hand. The box and sphere functions fetch one shape through a one-element span and look
 * at its kind before they touch its geometry. Nothing is kept here between calls.
 */
#include "ShapeFilters.h"

#include "PoseArrays.h"
#include "PhysXUtils.h"
#include "PhysicsBlueprint.h"

#include "platform/physics/Filtering.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <array>
#include <variant>

namespace pp = platform::physics;

namespace {

// Shapes are read this many at a time.
constexpr uint32_t kShapeBatch = 16;
// The most shapes SetSurface changes.
constexpr uint32_t kSurfaceShapes = 32;

// Calls edit(data) on both filter data of the first maxShapes shapes, the
// simulation's first.
template <typename Edit>
void EditFilters(pp::RigidActor& actor, uint32_t maxShapes, Edit edit)
{
    std::array<pp::Shape*, kShapeBatch> shapes{};
    // Clamping to the real count lets a caller pass a huge maxShapes to mean the whole actor. With
    // 20 shapes and maxShapes 40 the limit is 20, read as 16 from index 0 and then 4 from index
    // 16.
    const uint32_t limit = std::min(maxShapes, actor.shapeCount());
    for (uint32_t start = 0; start < limit; start += kShapeBatch) {
        const uint32_t want = std::min(kShapeBatch, limit - start);
        const uint32_t count = actor.getShapes(std::span<pp::Shape*>(shapes.data(), want), start);
        for (uint32_t i = 0; i < count; ++i) {
            // The edit runs twice per shape, once on each copy, so it must depend only on the data
            // it is given.
            pp::FilterData simulation = shapes[i]->simulationFilterData();
            edit(simulation);
            shapes[i]->setSimulationFilterData(simulation);
            pp::FilterData query = shapes[i]->queryFilterData();
            edit(query);
            shapes[i]->setQueryFilterData(query);
        }
        // An empty batch means there is nothing left to read, whatever the count said before.
        if (count == 0)
            break;
    }
}

} // namespace

void ShapeFilters::SetMaskBits(pp::RigidActor& actor, uint32_t maxShapes, uint32_t keep, uint32_t set)
{
    // Keep is applied before set, so a bit missing from keep but present in set ends up on. With
    // keep 0xF0 and set 0x03, a word of 0x2C becomes 0x20 and then 0x23.
    EditFilters(actor, maxShapes, [&](pp::FilterData& data) { data.word1 = (data.word1 & keep) | set; });
}

void ShapeFilters::OrGroupBits(pp::RigidActor& actor, uint32_t maxShapes, uint32_t bits)
{
    EditFilters(actor, maxShapes, [&](pp::FilterData& data) { data.word3 |= bits; });
}

void ShapeFilters::SetGroupBits(pp::RigidActor& actor, uint32_t maxShapes, uint32_t bits, bool set)
{
    // Other bits survive either way: for bits 0x2, a word of 0x5 becomes 0x7 when set, and 0x7
    // becomes 0x5 when cleared.
    EditFilters(actor, maxShapes,
                [&](pp::FilterData& data) { data.word3 = set ? (data.word3 | bits) : (data.word3 & ~bits); });
}

void ShapeFilters::SetShapeBits(pp::Shape& shape, uint32_t word0Bits, uint32_t simulationWord3Bits, bool set)
{
    pp::FilterData simulation = shape.simulationFilterData();
    pp::FilterData query = shape.queryFilterData();
    // Word 3 changes in the simulation's data only; the query's word 3 goes back as it was read.
    simulation.word3 = set ? (simulation.word3 | simulationWord3Bits) : (simulation.word3 & ~simulationWord3Bits);
    for (pp::FilterData* data : {&simulation, &query})
        data->word0 = set ? (data->word0 | word0Bits) : (data->word0 & ~word0Bits);
    shape.setSimulationFilterData(simulation);
    shape.setQueryFilterData(query);
}

pp::Material* ShapeFilters::CreateFrictionlessMaterial(const PhysicsBuildContext& context)
{
    // A null result can go straight to SetMaterialAndMaskBits, which then leaves the shape's
    // material alone.
    return context.physics ? context.physics->createMaterial(0.0f, 0.0f, 0.0f) : nullptr;
}

void ShapeFilters::SetMaterialAndMaskBits(pp::Shape& shape, pp::Material* material, uint32_t bits)
{
    // Without a material the mask bits are still added.
    if (material)
        shape.setMaterial(*material);
    pp::FilterData query = shape.queryFilterData();
    query.word1 |= bits;
    shape.setQueryFilterData(query);
    pp::FilterData simulation = shape.simulationFilterData();
    simulation.word1 |= bits;
    shape.setSimulationFilterData(simulation);
}

bool ShapeFilters::FirstBox(const pp::RigidActor& actor, float outPosition[3], float outRotation[4],
                            float outHalfExtents[3])
{
    pp::Shape* shape = nullptr;
    // The kind is checked before std::get, which throws when the variant holds another geometry.
    // The outputs are written only after this test, so a false result leaves them as they were.
    if (actor.getShapes(std::span<pp::Shape*>(&shape, 1)) != 1 || !shape || shape->kind() != pp::GeometryKind::Box)
        return false;
    const pp::Transform pose = shape->localPose();
    const pp::Vec3 half = std::get<pp::BoxGeometry>(shape->geometry()).halfExtents;
    physicsglue::WritePose(pose, outPosition, outRotation);
    outHalfExtents[0] = half.x;
    outHalfExtents[1] = half.y;
    outHalfExtents[2] = half.z;
    return true;
}

uint32_t ShapeFilters::SimulationWord3(const pp::Shape& shape)
{
    return shape.simulationFilterData().word3;
}

pp::RigidActor* ShapeFilters::ActorOf(const pp::Shape& shape)
{
    return shape.actor();
}

void* ShapeFilters::UserDataOf(const pp::Shape& shape)
{
    return shape.userData;
}

void ShapeFilters::GetLocalPose(const pp::Shape& shape, float outPosition[3], float outRotation[4])
{
    physicsglue::WritePose(shape.localPose(), outPosition, outRotation);
}

bool ShapeFilters::FirstShapePose(const pp::RigidActor& actor, float outPosition[3], float outRotation[4])
{
    pp::Shape* shape = nullptr;
    if (actor.getShapes(std::span<pp::Shape*>(&shape, 1)) != 1 || !shape)
        return false;
    physicsglue::WritePose(shape->localPose(), outPosition, outRotation);
    return true;
}

float ShapeFilters::SphereRadius(const pp::RigidActor& actor, uint32_t index)
{
    // An index equal to the count is already past the end. The 0 returned here is the same as for
    // a shape that is no sphere, so callers cannot tell the two apart.
    if (actor.shapeCount() <= index)
        return 0.0f;
    pp::Shape* shape = nullptr;
    actor.getShapes(std::span<pp::Shape*>(&shape, 1), index);
    if (!shape || shape->kind() != pp::GeometryKind::Sphere)
        return 0.0f;
    return std::get<pp::SphereGeometry>(shape->geometry()).radius;
}

uint32_t ShapeFilters::ShapesOf(const pp::RigidActor& actor, std::span<pp::Shape*> out)
{
    return actor.getShapes(out);
}

void ShapeFilters::OrShapeGroupBits(pp::Shape& shape, uint32_t bits)
{
    pp::FilterData query = shape.queryFilterData();
    query.word3 |= bits;
    shape.setQueryFilterData(query);
    pp::FilterData simulation = shape.simulationFilterData();
    simulation.word3 |= bits;
    shape.setSimulationFilterData(simulation);
}

void ShapeFilters::SetShapeMaskBits(pp::Shape& shape, uint32_t first, bool firstOn, uint32_t second, bool secondOn)
{
    const auto apply = [&](pp::FilterData data) {
        // The second step works on the result of the first, so a bit in both masks follows
        // secondOn. From word 0, first 0x6 on and second 0x2 off give 0x6 and then 0x4.
        data.word1 = firstOn ? (data.word1 | first) : (data.word1 & ~first);
        data.word1 = secondOn ? (data.word1 | second) : (data.word1 & ~second);
        return data;
    };
    shape.setSimulationFilterData(apply(shape.simulationFilterData()));
    shape.setQueryFilterData(apply(shape.queryFilterData()));
}

bool ShapeFilters::FirstIsSphere(const pp::RigidActor& actor)
{
    pp::Shape* shape = nullptr;
    return actor.getShapes(std::span<pp::Shape*>(&shape, 1)) == 1 && shape &&
           shape->kind() == pp::GeometryKind::Sphere;
}

bool ShapeFilters::ResizeFirstSphere(pp::RigidActor& actor, float radius, const float offset[3])
{
    pp::Shape* shape = nullptr;
    if (actor.getShapes(std::span<pp::Shape*>(&shape, 1)) != 1 || !shape || shape->kind() != pp::GeometryKind::Sphere)
        return false;
    shape->setGeometry(pp::SphereGeometry{radius});
    // A transform made from a position alone has no turn, so any earlier rotation of the shape is
    // dropped. The offset replaces the old one instead of adding to it.
    shape->setLocalPose(pp::Transform(pp::Vec3{offset[0], offset[1], offset[2]}));
    return true;
}

bool ShapeFilters::ScaleFirstSphere(pp::RigidActor& actor, float scale)
{
    std::array<pp::Shape*, 1> first{};
    if (actor.getShapes(first) != 1 || !first[0])
        return false;
    // The geometry is held in a local because the sphere pointer below points into it.
    const pp::Geometry geometry = first[0]->geometry();
    const auto* sphere = std::get_if<pp::SphereGeometry>(&geometry);
    if (!sphere)
        return false;
    // Scaling starts from the current values, so repeated calls compound: radius 0.5 at height 1
    // becomes 1 at 2 with scale 2, then 2 at 4. The rotation is kept.
    first[0]->setGeometry(pp::SphereGeometry{sphere->radius * scale});
    pp::Transform pose = first[0]->localPose();
    pose.p = pp::Vec3{pose.p.x * scale, pose.p.y * scale, pose.p.z * scale};
    first[0]->setLocalPose(pose);
    return true;
}

bool ShapeFilters::SetSurface(pp::RigidActor& actor, uint32_t maxShapes, bool frictionless)
{
    pp::Material* material = frictionless ? PhysXUtils::GetFrictionlessMaterial() : PhysXUtils::GetDefaultMaterial();
    // Checked before a shape is touched, so a failure never leaves the actor half changed.
    if (!material)
        return false;
    pp::Shape* shapes[kSurfaceShapes] = {};
    // The clamp keeps the span inside the array; later shapes keep their material. An actor
    // without shapes still yields true.
    const uint32_t count = actor.getShapes(std::span<pp::Shape*>(shapes, std::min(maxShapes, kSurfaceShapes)));
    for (uint32_t i = 0; i < count; ++i)
        shapes[i]->setMaterial(*material);
    return true;
}
