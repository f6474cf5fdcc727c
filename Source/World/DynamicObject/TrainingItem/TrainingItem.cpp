/*
 * Holds what the training items share: the list of live items, the collision group put on their
 * shapes, and the factory that builds each kind. The constructor adds an item to the list and the
 * destructor takes it out, so the list follows lifetimes without owning anything. The factory
 * picks the concrete class from the specification's type name.
 */
#include "TrainingItem.h"
#include "TrainingItemWorld.h"

#include "Climbing/ClimbingObject.h"
#include "Dummy/Dummy.h"
#include "PunchBag/PunchBag.h"
#include "Trampoline/Trampoline.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "ShapeFilters.h"
#include "TrainingProgressionData.h"

#include "TavHashId.h"

#include <algorithm>
#include <cstring>

namespace pp = platform::physics;

namespace {

TavArray<TrainingItem*>& List()
{
    static TavArray<TrainingItem*> list;
    return list;
}

// The types handed to the base factory. A new kind needs an entry here and a case in Create, which
// otherwise returns null for it.
constexpr DynamicObject::Type kTrainingItemTypes[] = {DynamicObject::Type::kPunchBag, DynamicObject::Type::kDummy,
                                         DynamicObject::Type::kTrampoline, DynamicObject::Type::kClimbing};

} // namespace

TrainingItem::TrainingItem(DynamicObjectSpecification* objectSpec, TrainingItemWorld& world)
    : DynamicObject(objectSpec), m_world(world)
{
    TavArray<TrainingItem*>& list = List();
    // Grows by half, but by at least one: capacity 0 becomes 1, 1 becomes 2 and 4 becomes 6.
    // Without the minimum, an empty list would never grow.
    if (list.GetCount() == list.GetCapacity())
        list.Reserve(std::max(list.GetCount() + 1, list.GetCapacity() + list.GetCapacity() / 2));
    list.PushBack(this);
    const char* shopId = GetShopName();
    if (shopId && *shopId)
        TrainingProgressionData::GetOrCreateEntry(shopId);
    GetLabels().Add(TavHashId("OfferItem").GetId());
}

TrainingItem::~TrainingItem()
{
    // Runs after the derived destructor, so until here the list still holds an item whose derived
    // part is gone. Deleting items while walking GetList changes the list under the loop.
    TavArray<TrainingItem*>& list = List();
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        if (list[i] == this) {
            list.RemoveAt(i);
            break;
        }
    }
}

void TrainingItem::OrGroupIntoShapes(pp::RigidActor* actor, uint32_t group)
{
    if (!actor)
        return;
    ShapeFilters::OrGroupBits(*actor, kMaxShapesPerActor, group);
}

void TrainingItem::ApplyCollisionGroup()
{
    if (!GetPhysics())
        return;
    // Reaches only the actors recorded at the time of the call, so it must run after they are
    // created. The bits are added to those already set.
    for (const auto& record : GetPhysics()->GetActorRecords())
        OrGroupIntoShapes(record->actor, kCollisionGroup);
}

const TavArray<TrainingItem*>& TrainingItem::GetList()
{
    return List();
}

bool TrainingItem::IsTrainingItem(const char* shopItemId)
{
    const DynamicObjectSpecification* spec = shopItemId ? DynamicObjectSpecification::FindByItemId(shopItemId) : nullptr;
    if (!spec)
        return false;
    const char* type = spec->factoryType.CStr();
    // Exact, case-sensitive names, kept apart from the factory's type list; a change to one does
    // not reach the other.
    for (const char* name : {"PunchBag", "Dummy", "Trampoline", "Ball"})
        if (std::strcmp(type, name) == 0)
            return true;
    return false;
}

TrainingItemFactory::TrainingItemFactory(TrainingItemWorld& world)
    : DynamicObjectTypeFactory(kTrainingItemTypes), m_world(world)
{
}

// Training items take no creation settings.
DynamicObject* TrainingItemFactory::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                                           const TavDictionaryEntry*)
{
    // A null specification is passed on as a null type name instead of being read.
    switch (DynamicObject::TypeOf(objectSpec ? objectSpec->factoryType.CStr() : nullptr)) {
    case DynamicObject::Type::kPunchBag:
        return PunchBag::Create(objectSpec, transform, m_world);
    case DynamicObject::Type::kDummy:
        return Dummy::Create(objectSpec, transform, m_world);
    case DynamicObject::Type::kTrampoline:
        return Trampoline::Create(objectSpec, transform, m_world);
    case DynamicObject::Type::kClimbing:
        return ClimbingObject::Create(objectSpec, transform);
    default:
        return nullptr;
    }
}
