/*
 * Places an ice rink and turns taps on it into skating. Creating one picks the level's fixed spot,
 * clears the placed objects unless a save is being restored, makes the rink and then hands it to
 * the IceRinkWorld. That pointer travels from the factory through Create and the allocator into
 * each rink, and null leaves the rink without skating.
 */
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

constexpr float kLevelPositions[3][3] = {{-0.5f, 0.0f, 1.75f}, {-0.5f, 0.0f, 1.5f}, {1.0f, 0.0f, 1.5f}};

DynamicObject* AllocateIceRink(DynamicObjectSpecification* objectSpec, void* world)
{
    // The void pointer must have started as an IceRinkWorld*, as it does in Create; the cast
    // cannot check it. It may be null.
    return new IceRink(objectSpec, static_cast<IceRinkWorld*>(world));
}

} // namespace

bool IceRink::GetLevelPosition(int32_t levelIndex, float out[3])
{
    // On false, out is left untouched, so the caller must test the result before reading it.
    if (levelIndex < 0 || levelIndex > 2)
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = kLevelPositions[levelIndex][i];
    return true;
}

int32_t IceRink::ClearPlacedObjects()
{
    // The objects are gathered first and destroyed afterwards, so the walk never steps on from an
    // object that has just been destroyed.
    std::vector<DynamicObject*> placed;
    for (DynamicObject* o = DynamicObject::GetHead(); o; o = o->GetNextObject())
        if (o->IsRemovable() && !o->IsDestroyed())
            placed.push_back(o);
    int32_t removed = 0;
    for (DynamicObject* o : placed) {
        const DynamicObjectSpecification* spec = o->GetSpecification();
        // An object that refuses to go is neither counted nor refunded; otherwise the player would
        // have both the object and its item.
        if (!o->Destroy(1))
            continue;
        ++removed;
        // The player's item comes back whatever it was used for: the rink
        // takes the courtyard, not the things in it.
        if (spec && !spec->shop.id.IsEmpty() && !spec->shop.infinite)
            if (InventoryManager* inventory = o->GetObjectWorld().GetProfileSource().GetInventory())
                inventory->AddItemToInventory(spec->shop.id, 1, 1);
    }
    return removed;
}

DynamicObject* IceRink::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                               IceRinkWorld* world)
{
    pp::Transform at = transform;
    float spot[3];
    // Only the position is replaced; the rotation asked for is kept.
    if (GetLevelPosition(GameWorldSpec::GetCurrentLevelIndex(), spot))
        at.p = pp::Vec3{spot[0], spot[1], spot[2]};
    // A rink coming back with the saved world finds the objects that were
    // saved with it: they stay.
    if (!DopFile::IsRestoring())
        ClearPlacedObjects();
    // The clearing has to come before this line, so that it cannot pick up the rink being made.
    DynamicObject* rink = CreateAndInitialise(objectSpec, at, AllocateIceRink, world);
    if (world) {
        world->SetRink(rink);
        world->PrepareCharacter(rink);
    }
    return rink;
}

constexpr DynamicObject::Type kIceRinkType[] = {DynamicObject::Type::kIceRink};

IceRinkFactory::IceRinkFactory(IceRinkWorld* world) : DynamicObjectTypeFactory(kIceRinkType), m_world(world) {}

// Rinks take no creation settings.
DynamicObject* IceRinkFactory::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                                      const TavDictionaryEntry*)
{
    return IceRink::Create(objectSpec, transform, m_world);
}

void IceRink::OnTappedAt(const float position[3])
{
    if (!m_world)
        return;
    // The tap that starts the skating only asks for it and its position is dropped; a later tap,
    // once the routine runs, sets the target.
    if (m_world->IsSkating())
        m_world->SetSkatingTarget(position);
    else
        m_world->RequestSkating();
}
