/*
 * Reads the drop, wear and hint records of an object spec and applies the rules that go with them.
 * Durability takes contacts through OnContact, which filters them by time and impulse, or
 * OnImpact, which does not; both store the hit through Record. Record keeps the point in the
 * actor's own frame, and ImpactRecord::GetWorldPosition later turns it back into a world position.
 * The gem rules keep their state in the DroppablesState they are given.
 */
#include "DynamicObject/ObjectDurability.h"

#include "DroppablesData.h"
#include "Entity/Entity.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "TavJSON.h"

#include "platform/physics/RigidActor.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pp = platform::physics;

bool DroppableData::Load(const TavJSONValue* block, DroppableData& out)
{
    if (!block)
        return false;
    // Starting from a fresh record keeps values of an earlier load out of this one.
    out = DroppableData();
    TavJSON::GetBoolByName(block, &out.resource, "Resource");
    TavJSON::GetBoolByName(block, &out.seasonGift, "SeasonGift");
    TavJSON::GetFloatByName(block, &out.dropDelay, "DropDelay");
    return true;
}

bool DurabilityData::Load(const TavJSONValue* block, DurabilityData& out)
{
    if (!block)
        return false;
    out = DurabilityData();
    TavJSON::GetFloatByName(block, &out.timeBetweenDamage, "TimeBetweenDamage");
    TavJSON::GetFloatByName(block, &out.minImpactMagnitude, "MinImpactMagnitude");
    TavJSON::GetFloatByName(block, &out.usagePerImpact, "UsagePerImpact");
    return true;
}

HintSpec::HintSpec(uint8_t inType, const char* inAssetName, const char* inShapeName) : type(inType)
{
    assetName.AssignCString(inAssetName ? inAssetName : "");
    shapeName.AssignCString(inShapeName ? inShapeName : "");
}

bool HintSpec::Load(const TavJSONValue* block, HintSpec& out)
{
    if (!block)
        return false;
    out = HintSpec();
    TavStringT type;
    TavJSON::GetStringByName(block, &type, "IdleHintType");
    // Case matters: "src" matches neither name and gives kNone.
    out.type = std::strcmp(type.CStr(), "Src") == 0       ? kSource
               : std::strcmp(type.CStr(), "SrcDest") == 0 ? kSourceAndDestination
                                                          : kNone;
    TavJSON::GetStringByName(block, &out.assetName, "IdleAssetName");
    TavJSON::GetStringByName(block, &out.shapeName, "HintShapeName");
    return true;
}

size_t DropRules::ChooseSeasonGift(float r, size_t count)
{
    if (count == 0)
        return 0;
    // With 5 gifts, r = 0.5 gives floor(2.5) = 2. An r of 1 gives 5, which the next line brings
    // back to the last index, 4.
    const float scaled = std::floor(std::clamp(r, 0.0f, 1.0f) * static_cast<float>(count));
    return std::min(static_cast<size_t>(scaled), count - 1);
}

float DropRules::GetGemChance(DroppablesState& state, const TavStringT& object, int64_t now, float base,
                              float resetSeconds)
{
    if (now < 0)
        return base;
    int32_t start = 0;
    // With a start of 1000 and a reset of 3600 seconds, a call at 2000 is inside the countdown,
    // while one at 4600 has reached its end and restarts it. The difference is taken in 64 bits
    // before the conversion.
    if (state.GetStartTime(&start) && static_cast<double>(now - start) < static_cast<double>(resetSeconds)) {
        float stored = base;
        state.GetObjectProbability(object, &stored);
        return stored;
    }
    state.SetStartTime(static_cast<int32_t>(now));
    return base;
}

void DropRules::DeflateGemChance(DroppablesState& state, const TavStringT& object, float chance, float exponent)
{
    // For chances between 0 and 1 an exponent above 1 lowers the chance: 0.5 with exponent 2
    // becomes 0.25. An exponent of 1 keeps it.
    state.SetObjectProbability(object, std::pow(chance, exponent));
}

bool ImpactRecord::GetWorldPosition(float outPosition[4]) const
{
    if (!actor || !actor->actor || !hasLocalPoint)
        return false;
    // The pose is read at the time of the call, so the result follows the actor. When the method
    // returns false, outPosition is left untouched.
    const pp::Transform pose = actor->actor->globalPose();
    const pp::Vec3 world = pose.transform(pp::Vec3{localPoint[0], localPoint[1], localPoint[2]});
    outPosition[0] = world.x;
    outPosition[1] = world.y;
    outPosition[2] = world.z;
    outPosition[3] = 1.0f;
    return true;
}

// The data is copied, so the caller's record may go afterwards; the owner is held by reference and
// must outlive this object.
Durability::Durability(Entity& owner, const DurabilityData* data) : m_owner(owner)
{
    if (data) {
        m_data = *data;
        m_hasData = true;
    }
    m_sinceDamage = m_data.timeBetweenDamage;
}

bool Durability::OnContact(const PhysicsContact& contact)
{
    if (m_hasData) {
        // Both limits are strict: with a minimum of 2.0 an impulse of exactly 2.0 is refused. The
        // negated form also refuses NaN. A refused contact changes neither the clock nor the
        // recorded impact.
        if (!(m_sinceDamage > m_data.timeBetweenDamage) || !(contact.impulse > m_data.minImpactMagnitude))
            return false;
        m_sinceDamage = 0.0f;
    }
    Record(contact);
    return m_hasData;
}

void Durability::OnImpact(const PhysicsContact& contact)
{
    m_sinceDamage = 0.0f;
    Record(contact);
}

void Durability::Record(const PhysicsContact& contact)
{
    // Picks which side of the contact is this object. If the first actor is not the owner's, the
    // second is taken to be, so the contact must involve the owner.
    const int32_t own = Entity::FromActor(contact.actors[0]) == &m_owner ? 0 : 1;
    const pp::Shape* shape = contact.shapes[own];
    const pp::RigidActor* actor = contact.actors[own];
    // A full reset leaves hasLocalPoint false on the early returns below, so no point from an
    // earlier hit is paired with this one's normal and impulse.
    m_impact = ImpactRecord();
    m_impact.otherShape = contact.shapes[1 - own];
    // The casts rely on userData holding these record types for every actor and shape of the
    // owner.
    m_impact.actor = actor ? static_cast<PhysicsActorRecord*>(actor->userData) : nullptr;
    m_impact.shape = shape ? static_cast<PhysicsShapeRecord*>(shape->userData) : nullptr;
    for (int i = 0; i < 3; ++i)
        m_impact.normal[i] = contact.normal[i];
    m_impact.impulse = contact.impulse;
    if (!actor)
        return;
    // The point in the actor's frame, so the tear effect follows the actor.
    const pp::Transform pose = actor->globalPose();
    const float length = std::sqrt(pose.q.x * pose.q.x + pose.q.y * pose.q.y + pose.q.z * pose.q.z + pose.q.w * pose.q.w);
    // A rotation's matrix has determinant |q|^6 here; below the threshold
    // the inverse is not usable.
    if (!(std::pow(length, 6.0f) >= 0.0005f))
        return;
    const pp::Vec3 local =
        pose.transformInv(pp::Vec3{contact.position[0], contact.position[1], contact.position[2]});
    m_impact.localPoint[0] = local.x;
    m_impact.localPoint[1] = local.y;
    m_impact.localPoint[2] = local.z;
    m_impact.localPoint[3] = 1.0f;
    m_impact.hasLocalPoint = true;
}
