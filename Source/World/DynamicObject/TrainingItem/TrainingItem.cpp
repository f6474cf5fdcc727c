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

// The systems above the world; the harmless one when none is installed.
TrainingItemWorld g_noWorld;
TrainingItemWorld* g_world = &g_noWorld;

} // namespace

TrainingItem::TrainingItem(DynamicObjectSpecification* objectSpec) : DynamicObject(objectSpec)
{
    TavArray<TrainingItem*>& list = List();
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
    for (const char* name : {"PunchBag", "Dummy", "Trampoline", "Ball"})
        if (std::strcmp(type, name) == 0)
            return true;
    return false;
}

void TrainingItem::SetWorld(TrainingItemWorld* world)
{
    g_world = world ? world : &g_noWorld;
}

TrainingItemWorld& TrainingItem::GetWorld()
{
    return *g_world;
}

void TrainingItem::RegisterTypes()
{
    // Training items take no creation settings.
    using Settings = const TavDictionaryEntry*;
    DynamicObject::SetTypeCreator(Type::kPunchBag, [](DynamicObjectSpecification* spec, const pp::Transform& at,
                                                      Settings) { return PunchBag::Create(spec, at); });
    DynamicObject::SetTypeCreator(Type::kDummy, [](DynamicObjectSpecification* spec, const pp::Transform& at,
                                                   Settings) { return Dummy::Create(spec, at); });
    DynamicObject::SetTypeCreator(Type::kTrampoline, [](DynamicObjectSpecification* spec, const pp::Transform& at,
                                                        Settings) { return Trampoline::Create(spec, at); });
    DynamicObject::SetTypeCreator(Type::kClimbing, [](DynamicObjectSpecification* spec, const pp::Transform& at,
                                                      Settings) { return ClimbingObject::Create(spec, at); });
}

void TrainingItem::UnregisterTypes()
{
    for (Type type : {Type::kPunchBag, Type::kDummy, Type::kTrampoline, Type::kClimbing})
        DynamicObject::SetTypeCreator(type, nullptr);
}
