// The object factory: the type table, the creation template and the
// component initialisers.

#include "DynamicObject/DynamicObject.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/Droppable.h"
#include "DynamicObject/HintsComponent.h"
#include "DynamicObject/ObjectDurability.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "InventoryItem.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "UserProfile.h"

#include "TavHashId.h"

#include <cstring>

namespace pp = platform::physics;

namespace {

// Until the object types have their own classes, each type is a plain
// object whose own per-step work is empty: every object spec still makes an
// object with the whole template.
class PlainObject final : public DynamicObject {
public:
    explicit PlainObject(DynamicObjectSpecification* objectSpec) : DynamicObject(objectSpec) {}
    void Update(float) override {}
};

DynamicObject* AllocatePlain(DynamicObjectSpecification* objectSpec, void*)
{
    return new PlainObject(objectSpec);
}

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

bool g_hasContext = false;
PhysicsBuildContext g_context;

PhysicsBuildContext BuildContext()
{
    return g_hasContext ? g_context : PhysicsBuildContext::FromEngine();
}

} // namespace

DynamicObject::Type DynamicObject::TypeOf(const char* factoryType)
{
    for (const auto& entry : kTypes)
        if (factoryType && std::strcmp(entry.name, factoryType) == 0)
            return entry.type;
    return Type::kDecor;
}

void DynamicObject::SetBuildContext(const PhysicsBuildContext* context)
{
    g_hasContext = context != nullptr;
    g_context = context ? *context : PhysicsBuildContext{};
}

DynamicObject* DynamicObject::CreateFromSpecification(DynamicObjectSpecification* objectSpec,
                                                      const pp::Transform& transform, const TavDictionaryEntry*)
{
    // Coins and gems read the creation settings once they have their own
    // types; every type runs the template.
    DynamicObject* object = CreateAndInitialise(objectSpec, transform, AllocatePlain, nullptr);
    object->m_type = TypeOf(objectSpec ? objectSpec->factoryType.CStr() : nullptr);
    return object;
}

DynamicObject* DynamicObject::CreateFromSpecification(const char* path, const float position[3],
                                                      const TavDictionaryEntry* settings)
{
    DynamicObjectSpecification* objectSpec = path ? DynamicObjectSpecification::GetSpecification(path) : nullptr;
    if (!objectSpec)
        return nullptr;
    return CreateFromSpecification(objectSpec, pp::Transform(pp::Vec3{position[0], position[1], position[2]}),
                                   settings);
}

DynamicObject* DynamicObject::CreateAndInitialise(DynamicObjectSpecification* objectSpec,
                                                  const pp::Transform& transform, AllocateFunction allocate,
                                                  void* argument)
{
    DynamicObject* object = allocate(objectSpec, argument);
    if (objectSpec) {
        object->m_properties = objectSpec->properties;
        object->InitialisePhysics(transform);
        object->GetAudio().AddAudioEvents(objectSpec->audio);
        ObjectAudio::PlayEvent(&object->GetAudio(), TavHashId("Created"), 0);
    }
    // The renderable, hotspots, custom grab points, navigation and waypoints
    // join here once their systems exist.
    object->InitialiseObjectUsage();
    object->InitialiseDurability();
    // The interest joins here once the character's interest director exists.
    object->InitialiseHintsComponent();
    object->InitialiseDroppableComponent();
    // The custom behaviour follows with its component.
    return object;
}

void DynamicObject::InitialisePhysics(const pp::Transform& transform)
{
    if (!m_objectSpec || !m_objectSpec->physicsBlueprint)
        return;
    const PhysicsBuildContext context = BuildContext();
    if (!context.physics)
        return;
    m_physics = new PhysicsEntity(this);
    m_objectSpec->physicsBlueprint->Build(*m_physics, transform, &m_objectSpec->locators, context);
    ApplyCollisionGroup();
    InitialiseHittableObject();
}

void DynamicObject::InitialiseObjectUsage()
{
    const DynamicObjectSpecification* spec = m_objectSpec;
    if (!spec)
        return;
    if (spec->shop.repairable && !spec->shop.id.IsEmpty()) {
        UserProfile* profile = ProfileManager::GetProfile();
        InventoryItem* item = profile && profile->inventory ? profile->inventory->GetItem(spec->shop.id) : nullptr;
        if (item) {
            if (m_ownsUsage)
                delete m_usage;
            m_usage = &item->usage;
            m_ownsUsage = false;
            return;
        }
    }
    if (m_usage)
        return;
    const float uses = static_cast<float>(spec->lives.numLives);
    // The reward comes from the object's shop item once the shop is reached
    // from here; without one it is 0.
    m_usage = new ObjectUsage(uses, uses, 0, &spec->lives);
    m_ownsUsage = true;
}

void DynamicObject::InitialiseDurability()
{
    DurabilityData data;
    const bool hasData =
        m_objectSpec && DurabilityData::Load(m_objectSpec->durabilityData, data);
    m_durability = std::make_unique<Durability>(*this, hasData ? &data : nullptr);
}

void DynamicObject::InitialiseHintsComponent()
{
    HintSpec spec;
    if (!m_objectSpec || !HintSpec::Load(m_objectSpec->hintsData, spec))
        return;
    m_hints = std::make_unique<HintsComponent>(spec, *this);
    if (GetHooks().registerHints)
        GetHooks().registerHints(this);
}

void DynamicObject::InitialiseDroppableComponent()
{
    DroppableData data;
    if (m_objectSpec && DroppableData::Load(m_objectSpec->droppableData, data))
        m_droppable = std::make_unique<Droppable>(data, *this);
}
