// The object factory: the type table, the creation template and the
// component initialisers.

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectWorld.h"

#include "DynamicObject/CustomBehaviour.h"
#include "DynamicObject/CustomGrabPoint.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/DynamicObjectTypeFactory.h"
#include "DynamicObject/Droppable.h"
#include "DynamicObject/GrabbableObject.h"
#include "DynamicObject/HintsComponent.h"
#include "DynamicObject/HittableObject.h"
#include "DynamicObject/NavigationComponent.h"
#include "DynamicObject/ObjectDurability.h"
#include "DynamicObject/PerpetualMotion.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypointManager.h"
#include "Environment/Hotspots/HotspotManager.h"
#include "GameWorld.h"

#include "InventoryItem.h"
#include "InventoryManager.h"
#include "ProfileSource.h"

#include "TavHashId.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace pp = platform::physics;

namespace {

// Until the object types have their own classes, each type is a plain
// object whose own per-step work is empty: every object file still makes an
// object with the whole template.
class PlainObject final : public DynamicObject {
public:
    explicit PlainObject(DynamicObjectSpecification* objectSpec) : DynamicObject(objectSpec) {}
    void Update(float) override {}
};

// Matches AllocateFunction so that CreateAndInitialise can call it; the second argument has no use
// for a plain object.
DynamicObject* AllocatePlain(DynamicObjectSpecification* objectSpec, void*)
{
    return new PlainObject(objectSpec);
}

// Factory type names as the spec files write them. Matching is exact, case included, and a name
// that is not in the table falls to kDecor in TypeOf.
constexpr struct {
    const char* name;
    DynamicObject::Type type;
} kTypes[] = {
    {"PunchBag", DynamicObject::Type::kPunchBag},
    {"Dummy", DynamicObject::Type::kDummy},
    {"Trampoline", DynamicObject::Type::kTrampoline},
    {"Awning", DynamicObject::Type::kAwning},
    {"Tool", DynamicObject::Type::kTool},
    {"Tree", DynamicObject::Type::kTree},
    {"BallGun", DynamicObject::Type::kBallGun},
    {"Climbing", DynamicObject::Type::kClimbing},
    {"Crafting", DynamicObject::Type::kCrafting},
    {"IceRink", DynamicObject::Type::kIceRink},
    {"CoreItem", DynamicObject::Type::kCoreItem},
    {"XpOrb", DynamicObject::Type::kXpOrb},
    {"Coins", DynamicObject::Type::kCoins},
    {"Gems", DynamicObject::Type::kGems},
    {"SnowMachine", DynamicObject::Type::kSnowMachine},
};

// Both tables are indexed by the type's number and sized from kDecor, so kDecor has to stay the
// highest value of the enum. An empty slot means that the type has no maker of that sort.
DynamicObject::CreateFunction g_creators[static_cast<size_t>(DynamicObject::Type::kDecor) + 1] = {};
DynamicObjectTypeFactory* g_factories[static_cast<size_t>(DynamicObject::Type::kDecor) + 1] = {};

bool g_hasContext = false;
PhysicsBuildContext g_context;

// A context set through SetBuildContext wins; otherwise the engine is asked again on each call, so
// nothing stale is held from an earlier one.
PhysicsBuildContext BuildContext()
{
    return g_hasContext ? g_context : PhysicsBuildContext::FromEngine();
}

} // namespace

// A null name matches no entry and gives kDecor, which lets CreateFromSpecification pass null when
// there is no spec.
DynamicObject::Type DynamicObject::TypeOf(const char* factoryType)
{
    for (const auto& entry : kTypes)
        if (factoryType && std::strcmp(entry.name, factoryType) == 0)
            return entry.type;
    return Type::kDecor;
}

// The context struct is copied, so the caller's own need not outlive the call. Null drops the
// override and goes back to the engine's context.
void DynamicObject::SetBuildContext(const PhysicsBuildContext* context)
{
    g_hasContext = context != nullptr;
    g_context = context ? *context : PhysicsBuildContext{};
}

PhysicsBuildContext DynamicObject::GetBuildContext()
{
    return BuildContext();
}

void DynamicObject::SetTypeCreator(Type type, CreateFunction create)
{
    g_creators[static_cast<size_t>(type)] = create;
}

void DynamicObject::SetTypeFactory(Type type, DynamicObjectTypeFactory* factory)
{
    g_factories[static_cast<size_t>(type)] = factory;
}

// Clears every slot that still points here, not just those in m_types, so that no later creation
// calls a destroyed factory.
DynamicObjectTypeFactory::~DynamicObjectTypeFactory()
{
    for (DynamicObjectTypeFactory*& entry : g_factories)
        if (entry == this)
            entry = nullptr;
}

void DynamicObjectTypeFactory::Register()
{
    for (DynamicObject::Type type : m_types)
        DynamicObject::SetTypeFactory(type, this);
}

// Only slots still held by this factory are emptied: if another one has registered for the same
// type since, its entry stays.
void DynamicObjectTypeFactory::Unregister()
{
    for (DynamicObject::Type type : m_types)
        if (g_factories[static_cast<size_t>(type)] == this)
            DynamicObject::SetTypeFactory(type, nullptr);
}

// Tries the registered factory, then the creator function, then a plain object. The creator is not
// tried when a factory is registered, even if that factory returns null; a null from either leads
// to the plain object. The type is stamped last, after whatever initialisation the chosen path has
// run.
DynamicObject* DynamicObject::CreateFromSpecification(DynamicObjectSpecification* objectSpec,
                                                      const pp::Transform& transform, const TavDictionaryEntry* settings)
{
    const Type type = TypeOf(objectSpec ? objectSpec->factoryType.CStr() : nullptr);
    DynamicObjectTypeFactory* const factory = g_factories[static_cast<size_t>(type)];
    const CreateFunction create = g_creators[static_cast<size_t>(type)];
    DynamicObject* object = nullptr;
    if (objectSpec && factory)
        object = factory->Create(objectSpec, transform, settings);
    else if (objectSpec && create)
        object = create(objectSpec, transform, settings);
    if (!object)
        object = CreateAndInitialise(objectSpec, transform, AllocatePlain, nullptr);
    object->m_type = type;
    return object;
}

DynamicObject* DynamicObject::CreateFromSpecification(const char* path, const float position[3],
                                                      const TavDictionaryEntry* settings)
{
    DynamicObjectSpecification* objectSpec = path ? DynamicObjectSpecification::GetSpecification(path) : nullptr;
    // An unknown path gives null here, whereas the overload above builds a plain object even from
    // a null spec. The position is read only once a spec is found.
    if (!objectSpec)
        return nullptr;
    return CreateFromSpecification(objectSpec, pp::Transform(pp::Vec3{position[0], position[1], position[2]}),
                                   settings);
}

// The order matters: physics comes first because the audio and the grab points walk the shapes it
// builds, and the sounds are added before the "Created" event is looked for. Without a spec the
// object gets no physics, audio, hotspots or navigation, but the later steps still run and each
// deals with the null spec itself.
DynamicObject* DynamicObject::CreateAndInitialise(DynamicObjectSpecification* objectSpec,
                                                  const pp::Transform& transform, AllocateFunction allocate,
                                                  void* argument)
{
    DynamicObject* object = allocate(objectSpec, argument);
    if (objectSpec) {
        object->m_properties = objectSpec->properties;
        object->InitialisePhysics(transform);
        object->InitialiseAudio();
        ObjectAudio::PlayEvent(&object->GetAudio(), TavHashId("Created"), 0);
        object->InitialiseHotspots();
        object->InitialiseCustomGrabPoints();
        object->InitialiseNavigation();
        EntityWaypointManager::CreateWaypointSetsFromEntity(*object, nullptr);
    }
    // The renderable joins here once it exists.
    object->InitialiseObjectUsage();
    object->InitialiseDurability();
    // The interest joins here once the character's interest director exists.
    object->InitialiseHintsComponent();
    object->InitialiseDroppableComponent();
    object->InitialiseCustomBehaviourComponent();
    return object;
}

void DynamicObject::InitialisePhysics(const pp::Transform& transform)
{
    const PhysicsBuildContext context = BuildContext();
    // A body needs a spec, a blueprint and a physics engine in the context. With any of them
    // absent m_physics is left as it was, and the later steps test it before they use shapes or
    // actors.
    if (m_objectSpec && m_objectSpec->physicsBlueprint && context.physics) {
        m_physics = new PhysicsEntity(this);
        m_objectSpec->physicsBlueprint->Build(*m_physics, transform, &m_objectSpec->locators, context);
        // Both calls follow Build because they work on its result; InitialiseHittableObject, for
        // one, reads the root actor.
        ApplyCollisionGroup();
        InitialiseHittableObject();
    }
    // Every object has a grabbable component, with or without a body.
    m_grabbable = std::make_unique<GrabbableObject>(
        *this, GrabbableData::Load(m_objectSpec ? m_objectSpec->grabbableData : nullptr));
    if (m_physics && m_objectSpec->perpetualMotionData && !m_perpetualMotion)
        m_perpetualMotion = std::make_unique<PerpetualMotionComponent>(*m_physics, m_objectSpec->perpetualMotion);
}

// Does nothing when a navigation component is already there, so a second call does not replace it.
void DynamicObject::InitialiseNavigation()
{
    if (!m_objectSpec || !m_objectSpec->nav.useInNav || m_navigation)
        return;
    m_navigation = std::make_unique<NavigationComponent>(this, m_objectSpec->nav);
}

void DynamicObject::InitialiseCustomBehaviourComponent()
{
    if (m_objectSpec && m_objectSpec->customBehaviour)
        m_customBehaviour = std::make_unique<CustomBehaviourTrigger>(*m_objectSpec->customBehaviour);
}

// Also works for an object without a body: the component is still made, with null for both actors.
void DynamicObject::InitialiseHittableObject()
{
    auto hittable = std::make_unique<HittableObject>(this, m_objectSpec ? &m_objectSpec->hittable : nullptr);
    pp::RigidActor* root = m_physics ? m_physics->GetRootActor() : nullptr;
    hittable->SetActor(root);
    hittable->SetOwnerActor(root);
    SetHittableObject(std::move(hittable));
}

// Keeps the properties as one comma-separated text: "Animal" with "Small" appended becomes
// "Animal,Small". The first word goes in without a comma.
void DynamicObject::AppendProperty(const char* word)
{
    std::string text = m_properties.CStr();
    if (!text.empty())
        text += ",";
    text += word ? word : "";
    m_properties.AssignCString(text.c_str());
}

void DynamicObject::SetHittableObject(std::unique_ptr<HittableObject> hittable)
{
    m_hittable = std::move(hittable);
}

void DynamicObject::InitialiseCustomGrabPoints()
{
    if (!m_objectSpec || !m_physics)
        return;
    const CustomGrabPointData data = CustomGrabPointData::Load(m_objectSpec->customGrabPointData);
    // Written as a negated test so that a radius that is not a number is turned away as well as
    // zero and negative ones.
    if (!(data.radius > 0.0f))
        return;
    std::vector<PhysicsShapeRecord*> shapes;
    m_physics->GetShapes(shapes);
    // The part name may fit several shapes, and each of them gets its own grab point with the same
    // offset and radius.
    for (PhysicsShapeRecord* shape : shapes)
        if (std::strcmp(shape->name.CStr(), data.attachedPart.CStr()) == 0)
            CustomGrabPoint::New(*this, *shape, data.offset, data.radius, data.grabsCentre);
}

void DynamicObject::InitialiseHotspots()
{
    if (!m_objectSpec || m_objectSpec->hotspotsDisabled)
        return;
    GetHotspots().AddHotspots(*this);
    // Registration follows AddHotspots, so the manager is handed a container that is already
    // filled. With no manager the object still keeps its hotspots.
    if (HotspotManager* manager = GameWorld::GetHotspotManager())
        manager->RegisterContainer(&GetHotspots());
}

void DynamicObject::InitialiseObjectUsage()
{
    const DynamicObjectSpecification* spec = m_objectSpec;
    if (!spec)
        return;
    if (spec->shop.repairable && !spec->shop.id.IsEmpty()) {
        InventoryManager* inventory = GetObjectWorld().GetProfileSource().GetInventory();
        InventoryItem* item = inventory ? inventory->GetItem(spec->shop.id) : nullptr;
        if (item) {
            SetUsageRecord(&item->usage, false);
            return;
        }
    }
    // A record that is already set is kept here, while an inventory record above takes its place.
    if (m_usage)
        return;
    const float uses = static_cast<float>(spec->lives.numLives);
    // The reward comes from the object's shop item once the shop is reached
    // from here; without one it is 0.
    SetUsageRecord(new ObjectUsage(uses, uses, 0, &spec->lives), true);
}

// Swaps the record and the ownership flag together, since the flag decides whether the old record
// is deleted at the next swap. Setting the same record again changes only the flag.
void DynamicObject::SetUsageRecord(ObjectUsage* record, bool owns)
{
    ObjectUsage* const before = m_usage;
    const bool ownedBefore = m_ownsUsage;
    // The new record is in the slot before the old one's watchers hear.
    m_usage = record;
    m_ownsUsage = owns;
    if (!before || before == record)
        return;
    // An owned record has no other keeper and is freed. A borrowed one belongs to someone else and
    // lives on, so its watchers are told instead.
    if (ownedBefore)
        delete before;
    else
        before->NotifyWatchers();
}

void DynamicObject::InitialiseDurability()
{
    DurabilityData data;
    const bool hasData =
        m_objectSpec && DurabilityData::Load(m_objectSpec->durabilityData, data);
    // The component is made even without data, with null in its place. The pointer is to a local
    // and is good only during the constructor.
    m_durability = std::make_unique<Durability>(*this, hasData ? &data : nullptr);
}

void DynamicObject::InitialiseHintsComponent()
{
    HintSpec spec;
    if (!m_objectSpec)
        return;
    const bool loaded = HintSpec::Load(m_objectSpec->hintsData, spec);
    // OverrideHint has the last word: it is asked even when the spec file has no usable hints, and
    // can supply or refuse them. On refusal the object is not registered for hints at all.
    if (!OverrideHint(spec, loaded))
        return;
    m_hints = std::make_unique<HintsComponent>(spec, *this);
    // Registered only after m_hints is set, so the world can use the component at once.
    GetObjectWorld().RegisterHints(this);
}

void DynamicObject::InitialiseDroppableComponent()
{
    DroppableData data;
    // No component is made unless the data loads, so m_droppable stays null for an object that is
    // not droppable.
    if (m_objectSpec && DroppableData::Load(m_objectSpec->droppableData, data))
        m_droppable = std::make_unique<Droppable>(data, *this);
}
