#include "IceRink/IceRink.h"

#include "DopFile.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/DynamicObjectWorld.h"
#include "GameWorldSpec.h"

#include "InventoryManager.h"
#include "ProfileSource.h"

#include <vector>

namespace pp = platform::physics;

namespace {

IceRinkWorld* g_world = nullptr; // the game; null: none

constexpr float kLevelPositions[3][3] = {{-0.5f, 0.0f, 1.75f}, {-0.5f, 0.0f, 1.5f}, {1.0f, 0.0f, 1.5f}};

DynamicObject* AllocateIceRink(DynamicObjectSpecification* objectSpec, void*)
{
    return new IceRink(objectSpec);
}

} // namespace

void IceRink::SetWorld(IceRinkWorld* world)
{
    g_world = world;
}

bool IceRink::GetLevelPosition(int32_t levelIndex, float out[3])
{
    if (levelIndex < 0 || levelIndex > 2)
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = kLevelPositions[levelIndex][i];
    return true;
}

int32_t IceRink::ClearPlacedObjects()
{
    std::vector<DynamicObject*> placed;
    for (DynamicObject* o = DynamicObject::GetHead(); o; o = o->GetNextObject())
        if (o->IsRemovable() && !o->IsDestroyed())
            placed.push_back(o);
    int32_t removed = 0;
    for (DynamicObject* o : placed) {
        const DynamicObjectSpecification* spec = o->GetSpecification();
        if (!o->Destroy(1))
            continue;
        ++removed;
        // The player's item comes back whatever it was used for: the rink
        // takes the courtyard, not the things in it.
        if (spec && !spec->shop.id.IsEmpty() && !spec->shop.infinite)
            if (InventoryManager* inventory = DynamicObject::GetWorld().GetProfileSource().GetInventory())
                inventory->AddItemToInventory(spec->shop.id, 1, 1);
    }
    return removed;
}

DynamicObject* IceRink::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform)
{
    pp::Transform at = transform;
    float spot[3];
    if (GetLevelPosition(GameWorldSpec::GetCurrentLevelIndex(), spot))
        at.p = pp::Vec3{spot[0], spot[1], spot[2]};
    // A rink coming back with the saved world finds the objects that were
    // saved with it: they stay.
    if (!DopFile::IsRestoring())
        ClearPlacedObjects();
    DynamicObject* rink = CreateAndInitialise(objectSpec, at, AllocateIceRink, nullptr);
    if (g_world) {
        g_world->SetRink(rink);
        g_world->PrepareCharacter(rink);
    }
    return rink;
}

void IceRink::RegisterType()
{
    DynamicObject::SetTypeCreator(Type::kIceRink,
                                  [](DynamicObjectSpecification* spec, const pp::Transform& at,
                                     const TavDictionaryEntry*) { return IceRink::Create(spec, at); });
}

void IceRink::OnTappedAt(const float position[3])
{
    if (!g_world)
        return;
    if (g_world->IsSkating())
        g_world->SetSkatingTarget(position);
    else
        g_world->RequestSkating();
}
