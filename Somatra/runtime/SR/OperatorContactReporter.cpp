/*
 * Finds which of the selected rig parts took the largest contact impulse and writes it to six
 * output pins. An update reads four filter words and fetches the definition, rig, body and scene;
 * reportContact turns the definition's part groups into a byte mask, and findHardestContact walks
 * the body's limbs against that mask. No result is kept between updates, so an update without a
 * contact overwrites the last report with the defaults of ContactReport.
 */
#include "SR/OperatorContactReporter.h"

#include "SR/Body.h"
#include "SR/ContactFeedback.h"
#include "SR/Limb.h"
#include "SR/RigPhysicsAccess.h"
#include "SR/internal/OperatorPins.h"

#include "KR/AttribSemantics.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsRigDef.h"

#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

namespace SR {

namespace {

namespace pp = platform::physics;
using namespace operators;

// Entry i is the type of output pin i. Init and update both create pins from this table, so the
// setInt and setVector3 calls in the update must follow its order.
constexpr PinType kOutputTypes[6] = {PinType::Int,     PinType::Int,     PinType::Int,
                                     PinType::Vector3, PinType::Vector3, PinType::Vector3};

// Builds the attribute word the filter shader gets for the other shape. The kinematic state is
// asked for only after the kind check, because the cast to RigidDynamic is valid for that kind
// alone. A shape with no actor, or with one that is not dynamic, yields at most the trigger
// attribute.
pp::FilterAttributes attributesOf(const pp::Shape& shape)
{
    pp::FilterAttributes a = (shape.flags() & pp::ShapeFlag::Trigger) ? pp::FilterObject::Trigger : 0u;
    const pp::RigidActor* actor = shape.actor();
    if (actor && actor->kind() == pp::ActorKind::Dynamic)
    {
        a += pp::FilterObject::Dynamic;
        if (static_cast<const pp::RigidDynamic*>(actor)->isKinematic())
            a += pp::FilterObject::Kinematic;
    }
    return a;
}

// Turns a world direction into the frame of tm by projecting it on each axis, which is right only
// while the axes are orthonormal. The translation is not applied, so a caller with a point must
// subtract it first.
QMP::Vector3 alongAxes(const QMP::Matrix34& tm, const QMP::Vector3& v)
{
    return {v.dot(tm.xAxis), v.dot(tm.yAxis), v.dot(tm.zAxis), 0.0f};
}

} // namespace

bool AttribDataOperatorContactReporterDef::locate(KR::AttribData* attrib, uint32_t size)
{
    // The size is tested first because the count and the offset read below lie in that header.
    if (!attrib || size < kHeaderSize)
        return false;
    auto* def = static_cast<AttribDataOperatorContactReporterDef*>(attrib);
    if (def->m_numGroups < 0)
        return false;
    const uint32_t stored = def->m_groupIndices.raw();
    if (def->m_numGroups > 0 && stored < kHeaderSize)
        return false; // absent, or lying over the record's own fields
    // The count is known not to be negative here, so the cast keeps its value; a count of 3 asks
    // for 12 bytes.
    if (!def->m_groupIndices.locate(attrib, size, uint32_t(def->m_numGroups) * 4u))
        return false;
    return KR::AttribData::locate(attrib, size);
}

void AttribDataOperatorContactReporterDef::dislocate(KR::AttribData* attrib)
{
    static_cast<AttribDataOperatorContactReporterDef*>(attrib)->m_groupIndices.dislocate(attrib);
}

bool markContactReporterParts(const AttribDataOperatorContactReporterDef& def, const KR::PhysicsRigDef& rigDef,
                              std::span<uint8_t> marked)
{
    // A bad index does not end the walk: the valid parts after it are still marked, and only the
    // result records the problem.
    bool allValid = true;
    for (const int32_t group : def.groupIndices())
    {
        if (group < 0 || uint32_t(group) >= rigDef.getNumPartGroups())
        {
            allValid = false;
            continue;
        }
        const int32_t* parts = rigDef.getPartGroupParts(uint32_t(group));
        for (uint32_t i = 0; i < rigDef.getPartGroupNumParts(uint32_t(group)); ++i)
        {
            const int32_t part = parts[i];
            if (part < 0 || size_t(part) >= marked.size())
            {
                allValid = false;
                continue;
            }
            // A part listed in two groups is simply set twice, so groups may overlap.
            marked[size_t(part)] = 1;
        }
    }
    return allValid;
}

ContactReport findHardestContact(const Body& body, std::span<const uint8_t> markedParts, float minimumImpulse,
                                 const pp::FilterData& filter, pp::FilterShader shader)
{
    ContactReport report;
    const GrabbableActorMap* registered = getGrabbableActorSet();
    // Starting from the minimum lets one comparison act as both threshold and running maximum.
    // With a minimum of 5 and impulses 4, 8 and 8, the first 8 is taken and the second fails
    // because it is not greater.
    float best = minimumImpulse;
    for (uint32_t l = 0; l < body.getNumLimbs(); ++l)
    {
        const Limb* limb = body.getLimb(int32_t(l));
        if (!limb)
            continue;
        for (uint32_t p = limb->getIsRootLimb() ? 0u : 1u; p < limb->getTotalNumParts(); ++p)
        {
            const uint32_t rigPart = limb->getPhysicsRigPartIndex(p);
            if (rigPart >= markedParts.size() || !markedParts[rigPart])
                continue;
            const PartContactInfo* info = body.getPartContactInfo(rigPart);
            // The negated comparison also rejects an impulse that is not a number. Testing it here
            // spares the shape loop and the shader for parts that cannot win.
            if (!info || !(info->totalImpulse > best))
                continue;
            bool candidate = false;
            // One accepted shape is enough. The impulse compared and reported is the part's total,
            // not that shape's share.
            for (uint16_t s = 0; s < info->otherShapeCount && !candidate; ++s)
            {
                const pp::Shape* shape = info->otherShapes[s];
                void* const* record = registered && shape ? registered->find(shape) : nullptr;
                if (!record || !*record)
                    continue;
                pp::PairFlags flags = 0;
                // Without a shader, registration alone makes a candidate. With one, only Keep
                // counts, and the pair flags are not looked at.
                candidate = !shader || shader(pp::FilterObject::Articulation, filter, attributesOf(*shape),
                                              shape->simulationFilterData(), flags, nullptr, 32) ==
                                           pp::FilterResult::Keep;
            }
            if (!candidate)
                continue;
            // Raised only after a shape has passed the filter, so a harder contact with a rejected
            // object cannot hide a weaker accepted one.
            best = info->totalImpulse;
            const QMP::Matrix34 tm = limb->getPart(p)->getTransform();
            QMP::Vector3 normal = info->normalSum;
            const float length = normal.magnitude();
            // Opposing normals can cancel to almost nothing; the x axis then stands in, which
            // avoids dividing by zero.
            normal = length < 1.1754944e-38f ? QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f) : normal * (1.0f / length);
            report.limb = int32_t(l);
            report.part = int32_t(p);
            report.rigPart = int32_t(rigPart);
            report.impulse = QMP::Vector3(info->impulseSum.x, info->impulseSum.y, info->impulseSum.z, 0.0f);
            // Dividing by the total impulse makes this a mean weighted by impulse: a position sum
            // of 10 on x over a total of 4 gives 2.5, and with the part at x = 2 the offset is 0.5
            // before it is turned into the part's frame.
            report.position = alongAxes(tm, info->positionSum * (1.0f / info->totalImpulse) - tm.translation);
            report.normal = alongAxes(tm, normal);
        }
    }
    return report;
}

ContactReport reportContact(const AttribDataOperatorContactReporterDef& def, const KR::PhysicsRig& rig,
                            const Body& body, const pp::FilterData& filter, pp::FilterShader shader)
{
    const KR::PhysicsRigDef* rigDef = rig.getDef();
    if (!rigDef)
        return {};
    // The mask has a fixed size. Parts beyond it fall outside the span handed on, so they are
    // neither marked nor considered.
    uint8_t marked[Body::kMaxJoints + 1] = {};
    const uint32_t numParts = rig.getNumParts() < sizeof marked ? rig.getNumParts() : uint32_t(sizeof marked);
    markContactReporterParts(def, *rigDef, {marked, numParts});
    return findHardestContact(body, {marked, numParts}, def.m_minimumImpulse, filter, shader);
}

void nodeOperatorContactReporterInitInstance(KR::NodeDef* nodeDef, KR::Network* net)
{
    for (uint16_t i = 0; i < 6; ++i)
        ensureOutput(net, nodeDef->getNodeID(), i, kOutputTypes[i]);
}

KR::AttribData* nodeOperatorContactReporterOutputCPUpdate(KR::NodeDef* nodeDef, uint16_t pinIndex, KR::Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    KR::AttribData* pins[6];
    for (uint16_t i = 0; i < 6; ++i)
        pins[i] = ensureOutput(net, nodeID, i, kOutputTypes[i]);
    const pp::FilterData filter{readUInt(nodeDef, net, 0, 0), readUInt(nodeDef, net, 1, 0),
                                readUInt(nodeDef, net, 2, 0), readUInt(nodeDef, net, 3, 0)};

    ContactReport report;
    const auto* def = getDef<AttribDataOperatorContactReporterDef>(nodeDef, kAttribTypeOperatorContactReporterDef);
    const KR::PhysicsRig* rig = KR::getPhysicsRig(net);
    const Body* body = rig ? static_cast<const Body*>(rig->m_owner) : nullptr;
    const pp::Scene* kitScene = rig ? getKitScene(rig->getScene()) : nullptr;
    // If the definition, body or scene is missing, the default report stays and is still published
    // below.
    if (def && body && kitScene)
        report = reportContact(*def, *rig, *body, filter, kitScene->filterShader());
    setInt(pins[0], report.limb);
    setInt(pins[1], report.part);
    setInt(pins[2], report.rigPart);
    setVector3(pins[3], report.position);
    setVector3(pins[4], report.normal);
    setVector3(pins[5], report.impulse);
    // One call computes all six outputs, so all six are stamped, whichever pin was asked for.
    const uint32_t frame = net->getCurrentFrameNo();
    for (uint16_t i = 0; i < 6; ++i)
        net->getOutputCPPin(nodeID, i)->m_lastUpdateFrame = frame;
    return pins[pinIndex < 6 ? pinIndex : 0];
}

} // namespace SR
