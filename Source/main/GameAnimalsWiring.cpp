/*
 * Answers what the animal code asks about the rest of the game (objects, contacts, camera,
 * minigames, paths, profile) by asking the game's managers at the time of the call. Install
 * registers one kept part with the animals and their manager, and Uninstall takes both
 * registrations back and drops the object pointers. Entities are recognised by address, so each
 * question must resolve an object to the same adapter: an animal to itself, the player to one
 * shared entity, other objects to a list rebuilt when the world's step count changes.
 */
#include "GameAnimalsWiring.h"
#include "Interactions/InteractionList.h"

#include "AIDirector.h"
#include "AI/AnimalBody.h"
#include "Animal.h"
#include "AnimalManager.h"
#include "Camera/AI/CameraFsm.h"
#include "Camera/Camera.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "Character/Tumbo/Tumbo.h"
#include "CraftingItem.h"
#include "Customisation.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameTumboWiring.h"
#include "GameWorld.h"
#include "HeldItem/HeldItem.h"
#include "HeldItem/HeldItemManager.h"
#include "InventoryManager.h"
#include "Minigames/MinigameManager.h"
#include "Minigames/MinigameZone.h"
#include "Pathfinder.h"
#include "PhysicsContact.h"
#include "ProfileSource.h"
#include "Resource/ResourceGenerator.h"
#include "SocialNetworkingManager.h"
#include "Progression.h"
#include "Scene/Volumes/TargetVolumeManager.h"
#include "Timer/GameTime.h"
#include "UserProfile.h"
#include "XP/XpOrb.h"

#include "AI/NavPathQueryResult.h"
#include "AnimNetworkInstance.h"
#include "Character/AnimalCharacter.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <array>
#include <cmath>
#include <vector>

namespace pp = platform::physics;

namespace {

// Looked up again at each use instead of being stored, and it can be null, so the callers below
// test it.
Tumbo* Player()
{
    return GameTumboWiring::GetTumbo();
}

QMP::Vector3 ToQmp(const pp::Vec3& v)
{
    return QMP::Vector3(v.x, v.y, v.z);
}

// A world object as the animals see it.
class ObjectEntity final : public AnimalWorldEntity {
public:
    // The object is borrowed, and the methods use it unchecked. Refresh keeps to this by leaving
    // null objects out of the list.
    explicit ObjectEntity(DynamicObject* inObject = nullptr) : object(inObject) {}
    bool HasLabel(TavHashId label) const override { return object->GetLabels().Contains(label.GetId()); }
    QMP::Vector3 GetPosition() const override { return object->GetPosition(); }
    bool GetWorldBounds(QMP::Vector3& outCentre, QMP::Vector3& outSize) const override
    {
        // An object without physics has no bounds. Both outputs are then left as the caller set
        // them.
        if (!object->GetPhysics())
            return false;
        pp::Vec3 centre;
        pp::Vec3 size;
        object->GetPhysics()->GetWorldBounds(centre, size);
        outCentre = ToQmp(centre);
        outSize = ToQmp(size);
        return true;
    }
    bool IsDestroyed() const override { return object->IsDestroyed(); }

    DynamicObject* object;
};

// The player Tumbo as the animals see it: labelled with its kind.
class PlayerEntity final : public AnimalWorldEntity {
public:
    bool HasLabel(TavHashId label) const override
    {
        // A local static, so the name is hashed on the first call and not at every comparison.
        static const TavHashId kTumbo("Tumbo");
        return label == kTumbo;
    }
    QMP::Vector3 GetPosition() const override
    {
        const Tumbo* tumbo = Player();
        // The origin stands in when there is no player. GetEntity and GetCharacterEntity do not
        // hand this entity out in that case.
        return tumbo ? tumbo->GetRootPosition() : QMP::Vector3(0.0f, 0.0f, 0.0f);
    }
    bool GetWorldBounds(QMP::Vector3& outCentre, QMP::Vector3& outSize) const override
    {
        Aabb box;
        if (!CameraUtilities::GetPlayerBounds(&box))
            return false;
        // The centre is the midpoint and the size the full extent, not half of it: a box from 2 to
        // 6 along x gives centre 4 and size 4.
        outCentre = QMP::Vector3((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                                 (box.min.z + box.max.z) * 0.5f);
        outSize = QMP::Vector3(box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z);
        return true;
    }
};

// A resource item or an experience orb an animal lays. Until the clip
// releases it, it waits out of the physics, not collectable, inside the
// animal's body where it was made.
class DroppedObject final : public AnimalDroppedItem {
public:
    bool IsVisible() const override { return visible; }
    // Visibility is a flag of this slot, read back by IsVisible. The setter does not pass it on to
    // the object.
    void SetVisible(bool inVisible) override { visible = inVisible; }
    void SetInPhysicsScene(bool inScene) override
    {
        if (Live())
            object->SetPhysicsInScene(inScene);
    }
    void SetCollectable(bool collectable) override
    {
        if (Live())
            object->SetCollectable(collectable);
    }
    void PlayAppear() override
    {
        // An animation already under way is left to run, so asking again does not restart the
        // clip.
        if (Live() && !object->IsAnimationPlaying())
            object->PlayObjectAnimation("OBJECT_APPEAR");
    }
    // True while any object animation runs on the item, since the test does not ask which clip it
    // is.
    bool IsAppearing() const override { return Live() && object->IsAnimationPlaying(); }
    void SetRootPose(const QMP::Vector3& position, const QMP::Quat& orientation) override
    {
        if (!Live() || !object->GetPhysics())
            return;
        object->GetPhysics()->SetRootPosition(pp::Vec3{position.x, position.y, position.z});
        object->GetPhysics()->SetRootOrientation(pp::Quat{orientation.x, orientation.y, orientation.z, orientation.w});
    }
    void ApplyForce(const QMP::Vector3& force) override
    {
        if (!Live())
            return;
        const float f[3] = {force.x, force.y, force.z};
        object->ApplyForceToAllBodies(f);
    }
    void Forget() override
    {
        // The slot lets go of the item without destroying it, so the item stays in the world. The
        // flag returns to the value that a newly filled slot has.
        object = nullptr;
        visible = true;
    }
    // The world may destroy the item while an animal still holds this slot, so the pointer is
    // checked against the existing objects at each use. After that the calls above do nothing.
    bool Live() const { return object && DynamicObject::Exists(object); }

    Collectable* object = nullptr;
    bool visible = true;
};

// Many of these methods are const yet rebuild the object list or fill the path buffers, which are
// mutable. Calls from several threads at once would therefore collide. Pointers to listed entities
// hold until the list is next rebuilt, so they must not be kept from one step to the next.
class ProgramAnimalWorld final : public AnimalWorld {
public:
    AnimalBody* FindAnimalByKey(TavHashId key) const override { return AnimalManager::FindAnimalByEntity(key); }

    uint32_t GetContactCount() const override
    {
        const PhysicsContactList* list = PhysicsContacts::GetWorldList();
        return list ? list->GetCurrent().GetCount() : 0u;
    }
    // Null has several meanings: no list, an index past the end, a contact that does not involve
    // the entity, or another side that is no entity the animals know. A caller walking the
    // contacts has to go on past a null instead of stopping there.
    const AnimalWorldEntity* GetContactOther(uint32_t index, const AnimalWorldEntity* entity) const override
    {
        const PhysicsContactList* list = PhysicsContacts::GetWorldList();
        if (!list || index >= list->GetCurrent().GetCount())
            return nullptr;
        const PhysicsContact& contact = list->GetCurrent()[index];
        const Entity* sides[2] = {contact.GetEntity(0), contact.GetEntity(1)};
        // The entity may be on either side of the contact, and side ^ 1 picks the opposite one: 0
        // gives 1 and 1 gives 0.
        for (int32_t side = 0; side < 2; ++side)
            if (sides[side] && AsAnimalEntity(sides[side]) == entity)
                return AsAnimalEntity(sides[side ^ 1]);
        return nullptr;
    }
    bool TouchesLevel(const AnimalWorldEntity* entity) const override
    {
        const PhysicsContactList* list = PhysicsContacts::GetWorldList();
        const pp::RigidActor* ground = GameWorld::GetGroundActor();
        if (!list || !ground)
            return false;
        // Both conditions must hold for the same contact: the ground actor takes part, and one of
        // the sides resolves to the entity asked about.
        for (const PhysicsContact& contact : list->GetCurrent())
            if (contact.HasActor(ground))
                for (int32_t side = 0; side < 2; ++side)
                    if (contact.GetEntity(side) && AsAnimalEntity(contact.GetEntity(side)) == entity)
                        return true;
        return false;
    }

    uint32_t GetEntityCount() const override
    {
        Refresh();
        // The player is not in the object list and counts as one more at the end. With three
        // objects and a player the count is 4, and index 3 is the player.
        return static_cast<uint32_t>(m_entities.size()) + (Player() ? 1u : 0u);
    }
    const AnimalWorldEntity* GetEntity(uint32_t index) const override
    {
        Refresh();
        if (index < m_entities.size())
            return EntityAt(index);
        // The index just past the objects is the player's. Any other index beyond the list, or
        // this one without a player, gives null.
        return index == m_entities.size() && Player() ? &m_player : nullptr;
    }
    const AnimalWorldEntity* GetCharacterEntity() const override { return Player() ? &m_player : nullptr; }
    bool GetCharacterHipPosition(QMP::Vector3& outPosition) const override
    {
        const Tumbo* tumbo = Player();
        if (!tumbo)
            return false;
        outPosition = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
        return true;
    }
    bool GetCharacterHeadPosition(QMP::Vector3& outPosition) const override
    {
        const Tumbo* tumbo = Player();
        if (!tumbo)
            return false;
        outPosition = tumbo->GetJointTracker(Tumbo::kTrackerCowl).GetPosition();
        return true;
    }
    bool GetPlayerRoutineKind(int32_t& outKind) const override
    {
        const Tumbo* tumbo = Player();
        if (!tumbo)
            return false;
        const AIDirector* director = AIDirector::Of(tumbo);
        // A player without a director still counts as an answer, with kind -1. False is kept for
        // there being no player.
        outKind = director ? director->GetCurrentRoutineKind() : -1;
        return true;
    }

    // Balloons are not tied to animals in the program yet.
    int32_t CountAttachedBalloons([[maybe_unused]] const AnimalBody* animal) const override { return 0; }

    int32_t FindEventTimer(int32_t kind, const char* name) const override { return GameTime::FindEventTimer(kind, name); }
    float GetTimeRemaining(int32_t timer) const override { return static_cast<float>(GameTime::GetTimeRemaining(timer)); }
    int32_t StartEventTimer(int32_t kind, const char* name, int32_t seconds) override
    {
        // The order of the arguments differs: the game's timer takes the seconds before the name.
        return GameTime::StartEventTimer(kind, seconds, name, 0);
    }

    int32_t GetActiveMinigameType() const override { return MinigameManager::GetActiveMinigameType(); }

    bool GetMainCameraStateIndex(int32_t& outIndex) const override
    {
        const Camera* camera = CameraManager::GetRegistry().mainCamera;
        // Each link may be missing: the camera, its state machine or the current state. Any gap
        // ends in false with the output untouched.
        const CameraFsm* machine = camera ? camera->fsm : nullptr;
        const CameraFsmState* current = machine ? machine->GetCurrentState() : nullptr;
        if (!current)
            return false;
        // The machine gives its current state as a pointer, so the index is found by comparing it
        // with each state in turn. A current state outside that list also gives false.
        for (uint32_t i = 0; i < machine->GetStateCount(); ++i)
            if (machine->GetState(i) == current) {
                outIndex = static_cast<int32_t>(i);
                return true;
            }
        return false;
    }
    // The zone the camera's stage state frames (the minigames' zones only).
    bool GetViewedMinigameZone(QMP::Vector3& outCentre, float& outRadius) const override
    {
        Vector4 centre;
        if (!CameraManager::GetViewedMinigameZone(&centre, &outRadius))
            return false;
        outCentre = QMP::Vector3(centre.x, centre.y, centre.z, 1.0f);
        return true;
    }
    // The main camera's frustum with its field of view widened by the factor
    // (its lens is put back before this returns).
    bool ClassifyInCameraView(const AnimalBody* animal, float fieldOfViewFactor, int32_t& outClass) const override
    {
        Camera* camera = CameraManager::GetRegistry().mainCamera;
        if (!camera)
            return false;
        QMP::Vector3 centre;
        QMP::Vector3 size;
        // Without bounds the test falls back to a box of no size at the animal's physics root, or
        // at the origin when there is no animal. The caller thus gets a class whenever there is a
        // camera.
        if (!animal || !animal->GetWorldBounds(centre, size)) {
            centre = animal ? animal->GetPhysicsRootPosition() : QMP::Vector3(0.0f, 0.0f, 0.0f);
            size = QMP::Vector3(0.0f, 0.0f, 0.0f);
        }
        Aabb box;
        // The corners lie half the size to either side of the centre: centre 10 and size 4 give 8
        // to 12.
        box.min = Vector4(centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, centre.z - size.z * 0.5f, 1.0f);
        box.max = Vector4(centre.x + size.x * 0.5f, centre.y + size.y * 0.5f, centre.z + size.z * 0.5f, 1.0f);
        // The matrix is saved along with the lens, because putting the lens back would not by
        // itself undo the matrix computed for the widened view. With a field of view of 50 and a
        // factor of 1.2, the test runs at 60.
        const CameraProjection lens = camera->projection;
        const TavMatrix viewProjection = camera->viewProjection;
        camera->projection.SetFieldOfView(lens.fieldOfView * fieldOfViewFactor);
        camera->UpdateViewProjection();
        outClass = camera->TestBoxInView(box);
        camera->projection = lens;
        camera->viewProjection = viewProjection;
        return true;
    }
    bool GetMainCamera(QMP::Vector3& outPosition, QMP::Quat& outOrientation, float& outFieldOfView,
                       float& outAspect) const override
    {
        const Camera* camera = CameraManager::GetRegistry().mainCamera;
        if (!camera)
            return false;
        outPosition = QMP::Vector3(camera->position.x, camera->position.y, camera->position.z);
        outOrientation = QMP::Quat(camera->orientation.x, camera->orientation.y, camera->orientation.z,
                                   camera->orientation.w);
        outFieldOfView = camera->projection.fieldOfView;
        outAspect = camera->projection.aspect;
        return true;
    }
    void RequestMainCameraState(int32_t index, bool stopCamera) override
    {
        Camera* camera = CameraManager::GetRegistry().mainCamera;
        // The camera is stopped before the new state is requested. The request itself is made even
        // when there is no main camera.
        if (stopCamera && camera)
            camera->velocity = Vector4();
        CameraManager::SetMainState(index);
    }
    // The photo of the player's courtyard goes out only with the player's
    // consent to stories from play; without it the moment passes quietly.
    void OfferPhotoBombStory(AnimalBody*) override
    {
        if (SocialNetworkingManager::MayPostPlayStory())
            SocialNetworkingManager::PublishPhotoStory(kPostPhotoBomb, nullptr, false, nullptr);
    }

    bool IsFastForwarding() const override { return false; }

    TargetVolume* FindTargetVolume(const char* name) const override { return TargetVolumeManager::FindVolume(name); }

    void DropResourceItem(AnimalBody* animal) override
    {
        // A body that belongs to none of the manager's animals is ignored without a message.
        if (Animal* owner = AsAnimal(animal))
            AnimalManager::AnnounceResource(owner, 1);
    }
    AnimalDroppedItem* SpawnResourceItem(AnimalBody* animal, const QMP::Vector3& position) override
    {
        const Animal* owner = AsAnimal(animal);
        if (!owner)
            return nullptr;
        // Made inside the animal's body, where it waits unseen until the
        // clip lays it.
        QMP::Vector3 centre = position;
        QMP::Vector3 size;
        // The centre of the bounds replaces the given position. If the query fails, the position
        // is put back, so nothing depends on what the call left in the variable.
        if (!owner->GetWorldBounds(centre, size))
            centre = position;
        const float at[3] = {centre.x, centre.y, centre.z};
        // Keep passes a failed creation on as null, so the caller must be ready to get no item.
        return Keep(CraftingItem::CreateByName(at, owner->GetResourceName()));
    }
    AnimalDroppedItem* SpawnXpOrb(int32_t amount, const QMP::Vector3& position) override
    {
        const float at[3] = {position.x, position.y, position.z};
        return Keep(XpOrb::SpawnAt(DynamicObjectSpecification::GetSpecification(XpOrb::kSpecPath), at, amount));
    }
    // Without a current profile there is no progress to read, and the animals see level 1.
    int32_t GetPlayerLevel() const override { return profile->Current() ? Progression::GetLevel() : 1; }
    QMP::Vector3 GetNavMeshPosition(const AnimalBody* animal) const override
    {
        const QMP::Vector3 root = animal->GetPhysicsRootPosition();
        const Pathfinder* pathfinder = GameWorld::GetPathfinder();
        const float from[3] = {root.x, root.y, root.z};
        float onMesh[3];
        // Only a result of 1 counts as a point on the mesh. Otherwise the root itself is returned,
        // so the caller always has a position, though not necessarily one on the mesh.
        if (pathfinder && pathfinder->FindNearestPoly(from, onMesh) == 1)
            return QMP::Vector3(onMesh[0], onMesh[1], onMesh[2]);
        return root;
    }
    void PlayResourceAudio([[maybe_unused]] AnimalBody* animal) override {}

    // The animals' object files keep them out of the navigation (an animal
    // walks the mesh all the time), so no obstacle of its own stands where
    // its walk starts. The Tumbo's body and the minigames' rings stand in
    // the mesh only for the query: an animal walks round them, while the
    // Tumbo's own walks are not blocked by them.
    uint32_t FindPath([[maybe_unused]] const AnimalBody* animal, const QMP::Vector3& from, const QMP::Vector3& target,
                      QMP::Vector3* outPoints, uint32_t capacity) const override
    {
        Pathfinder* pathfinder = GameWorld::GetPathfinder();
        if (!pathfinder || !outPoints || capacity == 0)
            return 0;
        // Stays 0 when no box is added for the player, and is then passed to RemoveObstacle as it
        // is.
        dtObstacleRef tumbo = 0;
        Aabb body;
        // A box whose minimum lies beyond its maximum holds nothing, and no obstacle is made from
        // it.
        if (CameraUtilities::GetPlayerBounds(&body) && body.min.x <= body.max.x) {
            const float centre[3] = {body.min.x + (body.max.x - body.min.x) * 0.5f,
                                     body.min.y + (body.max.y - body.min.y) * 0.5f,
                                     body.min.z + (body.max.z - body.min.z) * 0.5f};
            tumbo = pathfinder->AddBoxObstacle(centre, body.max.x - body.min.x, body.max.y - body.min.y,
                                               body.max.z - body.min.z, 1);
        }
        size_t rings = 0;
        // At most eight rings fit, the size of m_rings, and active zones after the eighth do not
        // block the path. Marker zones are skipped before they take up a place.
        for (MinigameZone* zone = MinigameZone::GetFirstActive(); zone && rings < m_rings.size();
             zone = zone->GetNextActive()) {
            if (zone->IsMarker())
                continue;
            const float* centre = zone->GetCentre();
            const float at[3] = {centre[0], centre[1], centre[2]};
            m_rings[rings++] = pathfinder->AddObstacle(at, 1.0f, zone->GetRadius(), 1);
        }
        const float start[3] = {from.x, from.y, from.z};
        const float end[3] = {target.x, target.y, target.z};
        const float facing[3] = {0.0f, 0.0f, 1.0f};
        const bool found = pathfinder->FindNearestPolyAndPath(start, end, facing, m_path, Pathfinder::kEndAtDestination);
        // The obstacles come out before the result is looked at, so a failed search removes them
        // too. An early return above this point would leave them in the mesh for the Tumbo's own
        // walks.
        for (size_t i = 0; i < rings; ++i)
            pathfinder->RemoveObstacle(m_rings[i], 1);
        pathfinder->RemoveObstacle(tumbo, 1);
        if (!found)
            return 0;
        // A negative count is taken as 0, and the rest is cut to what the caller's array holds. A
        // path of 12 points with room for 8 gives the first 8, so the path then ends short of the
        // target.
        const uint32_t count = std::min(static_cast<uint32_t>(std::max(m_path.pointCount, 0)), capacity);
        for (uint32_t i = 0; i < count; ++i)
            outPoints[i] = QMP::Vector3(m_path.points[i][0], m_path.points[i][1], m_path.points[i][2]);
        return count;
    }

    // Lets go of the world's objects (the world is going).
    void Forget()
    {
        m_entities.clear();
        // Resets the marker as well as the list. A new world could reach the same step count as
        // the old one, and the list would then pass for current while empty.
        m_builtStep = ~0ull;
        // The slots themselves stay valid, since an animal's state may still point at one. With no
        // object in it, a slot's calls do nothing.
        for (DroppedObject& item : m_dropped)
            item.object = nullptr;
    }

    // The profile whose level the animals read.
    const ProfileSource* profile = &ProfileSource::None();

private:
    // The object list as of this world step: rebuilt on the first question
    // of a step, in the objects' order, reusing its storage.
    void Refresh() const
    {
        // The step count decides whether the list is current. An object created later in a step is
        // therefore not listed until the count changes.
        const uint64_t step = GameWorld::GetStepCount();
        if (step == m_builtStep)
            return;
        m_builtStep = step;
        m_entities.clear();
        for (DynamicObject* object : DynamicObject::GetAllObjects())
            if (object)
                m_entities.emplace_back(object);
    }
    // The animals answer as themselves, so that the behaviour's own
    // comparisons with the animal hold.
    const AnimalWorldEntity* EntityAt(size_t index) const
    {
        DynamicObject* object = m_entities[index].object;
        if (const auto* animal = dynamic_cast<const Animal*>(object))
            return animal;
        return &m_entities[index];
    }
    const AnimalWorldEntity* AsAnimalEntity(const Entity* entity) const
    {
        if (!entity)
            return nullptr;
        // The player is recognised by its kind and answered with the shared m_player, the same
        // address that GetEntity and GetCharacterEntity give, so comparisons between them hold.
        static const TavHashId kTumbo("Tumbo");
        if (entity->GetKind() == kTumbo.GetId())
            return Player() ? &m_player : nullptr;
        if (const auto* animal = dynamic_cast<const Animal*>(entity))
            return animal;
        // The entity may come from a contact before anything has asked for the list in this step,
        // so the list is brought up to date before it is searched.
        Refresh();
        for (size_t i = 0; i < m_entities.size(); ++i)
            if (m_entities[i].object == entity)
                return &m_entities[i];
        return nullptr;
    }
    static Animal* AsAnimal(AnimalBody* body)
    {
        // The body is compared by address and not read. The cast matters because an animal's
        // AnimalBody part need not have the same address as the animal.
        for (Animal* animal : AnimalManager::GetAnimals())
            if (static_cast<AnimalBody*>(animal) == body)
                return animal;
        return nullptr;
    }
    // The constness is dropped just to share the search above, which changes nothing, and the
    // result is const again.
    static const Animal* AsAnimal(const AnimalBody* body) { return AsAnimal(const_cast<AnimalBody*>(body)); }
    // A slot for a laid item; an animal lays one at a time, so two slots
    // are plenty, and the older is reused.
    AnimalDroppedItem* Keep(Collectable* object)
    {
        if (!object)
            return nullptr;
        // The slots are used in turn: 0, 1, 2, 3, then 0 again. A fifth item takes over the first
        // slot, and anyone still holding that slot's pointer then acts on the new item. A null
        // object returns earlier and uses up no slot.
        DroppedObject& slot = m_dropped[m_nextDropped];
        m_nextDropped = (m_nextDropped + 1) % m_dropped.size();
        slot.object = object;
        slot.visible = true;
        return &slot;
    }

    mutable std::vector<ObjectEntity> m_entities;
    // The largest value means that no list has been built yet, so the first question builds one
    // even at step 0.
    mutable uint64_t m_builtStep = ~0ull;
    mutable NavPathQueryResult m_path;
    // The rings stood in the mesh for one path query.
    mutable std::array<dtObstacleRef, 8> m_rings{};
    PlayerEntity m_player;
    std::array<DroppedObject, 4> m_dropped;
    size_t m_nextDropped = 0;
};

// Returns -1 when there is no inventory, which a caller can tell apart from owning none (0).
int32_t OwnedCount(const ProfileSource& profile, const char* item)
{
    const InventoryManager* inventory = profile.GetInventory();
    return inventory ? inventory->GetItemCount(TavStringT(item), true) : -1;
}

// The squirrel's held items: one item in its right paw (slot 1), spawned and
// let go by the clip events its offer state lets through. An item event
// names the item in its track's user value and the action in its own
// (400/401 spawn into slot 0/1, 402/403 shrink).
class SquirrelHeldItems final : public AnimalHeldItems {
public:
    static constexpr const char* kPawJoint = "rt_palm";
    static constexpr int32_t kPawSlot = 1;

    explicit SquirrelHeldItems(Animal* animal) : m_animal(animal)
    {
        m_manager.Initialise(animal);
        if (AnimalCharacter* character = animal->GetCharacter()) {
            // A new tracker goes to the end of the array, so its index is the size before the
            // addition: with five trackers the paw becomes number 5.
            m_tracker = static_cast<int32_t>(character->GetJointTrackers().size());
            // Adding the tracker is not enough: one that is not bound to a joint of the rig counts
            // as missing too. The index then becomes -1, and Update returns before it reads the
            // paw or runs the manager.
            if (!character->AddJointTracker(kPawJoint) || !character->GetJointTrackers().back().IsBound()) {
                std::fprintf(stderr, "Squirrel: its rig has no %s; it holds nothing\n", kPawJoint);
                m_tracker = -1;
            }
        }
        // The arrays are handed over once here. Update rewrites the same two members with the
        // paw's pose before it runs the manager.
        m_manager.SetAttachPoint(kPawSlot, {m_position, m_rotation});
    }

    void Update() override
    {
        AnimalCharacter* character = m_animal->GetCharacter();
        const AnimNetworkInstance* instance = character ? character->GetNetworkInstance() : nullptr;
        // The array's size is checked at every update, so a character with fewer trackers than at
        // construction is not read out of range.
        if (!instance || m_tracker < 0 || m_tracker >= static_cast<int32_t>(character->GetJointTrackers().size()))
            return;
        // The trackers' array may grow, so the paw is copied, not pointed at.
        const JointTracker& paw = character->GetJointTrackers()[static_cast<size_t>(m_tracker)];
        const QMP::Vector3& p = paw.GetPosition();
        const QMP::Quat& q = paw.GetOrientation();
        m_position[0] = p.x, m_position[1] = p.y, m_position[2] = p.z;
        m_rotation[0] = q.x, m_rotation[1] = q.y, m_rotation[2] = q.z, m_rotation[3] = q.w;
        // At most eight matching events are taken per update, the size of m_events, and later ones
        // are left out. Events that do not match use up no place.
        uint32_t count = 0;
        const AnimSampledEventList& sampled = instance->GetSampledEvents();
        for (uint32_t i = 0; i < sampled.GetCount() && count < m_events.size(); ++i) {
            const AnimSampledEvent& e = sampled.GetEvent(i);
            // The action is the second user value and the item the first, so the pair is swapped
            // when stored. An event with second value 401 spawns the item named by its first value
            // into slot 1, the paw.
            if (e.secondUserValue >= HeldItemManager::kSpawnSlot0 && e.secondUserValue <= HeldItemManager::kShrinkSlot1)
                m_events[count++] = {e.secondUserValue, e.firstUserValue};
        }
        // The gate is set before the events are passed on, so the manager judges this update's
        // events by the present state and not by the one before.
        m_manager.SetEnabled(enabled != 0);
        m_manager.Update(std::span<const HeldItemManager::Event>(m_events.data(), count), false);
    }
    void DestroyHeldItems() override { m_manager.DestroyHeldItems(); }
    // The item let go falls from the paw, against the squirrel's own body
    // for its last moments: it is no touch to the animals, or the squirrel
    // would curl up as each offer ends.
    void DropItem(int32_t slot, float countdown) override
    {
        static const TavHashId kNoTouch("AnimalOnContactDisabled");
        // The label is added while the slot can still be asked for its item. An empty slot gives
        // null, and there is nothing to mark.
        if (HeldItem* item = m_manager.GetHeldItem(slot))
            item->GetLabels().Add(kNoTouch.GetId());
        m_manager.DropItem(slot, countdown);
    }

private:
    Animal* m_animal;
    HeldItemManager m_manager;
    int32_t m_tracker = -1;
    float m_position[3] = {};
    float m_rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::array<HeldItemManager::Event, 8> m_events{};
};

// The object is made with new and handed over as a plain pointer, so the receiver has to delete
// it. A body that is not an Animal gets null, which means no held items.
AnimalHeldItems* CreateSquirrelHeldItems(AnimalBody* body)
{
    auto* animal = dynamic_cast<Animal*>(body);
    return animal ? new SquirrelHeldItems(animal) : nullptr;
}

void DropResourceItem(const ProgramAnimalWorld& world, Animal* animal, const char* name)
{
    if (!animal)
        return;
    // The item is put on the nearest point of the navigation mesh, or at the animal's root when
    // none is found.
    const QMP::Vector3 at = world.GetNavMeshPosition(animal);
    const float position[3] = {at.x, at.y, at.z};
    CraftingItem::CreateByName(position, name);
}

// The id of the outfit the player character wears; null without a profile.
const char* WornOutfit(const ProfileSource& profile)
{
    const Customisation* worn = profile.GetCustomisation();
    // The profile stores an index, which is looked up in the outfit table. An index without an
    // entry gives null, just as a missing customisation does. The text belongs to the entry, so
    // the caller must not free it.
    const OutfitEntry* outfit = worn ? Customisation::FindOutfitByIndex(worn->outfit) : nullptr;
    return outfit ? outfit->id.CStr() : nullptr;
}

// The animal manager reaches the profile, the player's hold, the squirrel's
// paw, the crafting items (laid where the animals' world puts them) and the
// resource audio here.
class ProgramAnimalManagerWorld final : public AnimalManager::World, public CompositionPart {
public:
    // Kept with the part for the whole program: the animals' states may
    // still hold one of its laid items when the game shuts down and the
    // animals go after it.
    ProgramAnimalWorld world;
    // The animals' world while installed; null otherwise.
    ProgramAnimalWorld* animals = nullptr;

    int32_t GetOwnedChickens() const override { return OwnedCount(*world.profile, GameAnimalsWiring::kChickenItem); }
    int32_t GetOwnedSquirrels() const override
    {
        return OwnedCount(*world.profile, GameAnimalsWiring::kSquirrelItem);
    }
    const char* GetOutfitName() const override { return WornOutfit(*world.profile); }
    bool IsHeld(const Animal* animal) const override
    {
        // Held means that the animal's object is in the interaction list at this moment. Nothing
        // about it is stored here.
        return InteractionList::IsObjectInteracted(static_cast<const DynamicObject*>(animal));
    }
    // The leading colons pick the free function above. Without them the name would find this
    // method, which would call itself without end.
    AnimalHeldItems* CreateSquirrelHeldItems(AnimalBody* body) override { return ::CreateSquirrelHeldItems(body); }
    void DropResourceItem(Animal* animal, const char* name) override
    {
        // Null after Uninstall, so an item asked for while the level is going is not created.
        if (animals)
            ::DropResourceItem(*animals, animal, name);
    }
    int32_t PlayResourceAudio(int32_t group, const char* name) override
    {
        return ResourceGenerator::PlayResourceAudio(group, name);
    }
};

} // namespace

void GameAnimalsWiring::Install(CompositionPartPtr& slot, const ProfileSource& profile)
{
    // The same part comes back at every later call for this slot, so Install may be repeated for
    // each new game and only has to refresh what changes.
    ProgramAnimalManagerWorld& part = MadePart<ProgramAnimalManagerWorld>(slot);
    // Only the address is kept, and Uninstall does not reset it, so the profile source must live
    // as long as anything may still ask this part about it.
    part.world.profile = &profile;
    part.animals = &part.world;
    // Registered last, when the profile and the animals' world are in place, so that a question
    // asked at once finds them.
    Animal::SetWorld(part.animals);
    AnimalManager::SetWorld(&part);
}

void GameAnimalsWiring::Uninstall(CompositionPartPtr& slot)
{
    // Both registrations are withdrawn before the part is emptied, so that neither the manager nor
    // the animals start a question on a world that is being cleared.
    AnimalManager::SetWorld(nullptr);
    Animal::SetWorld(nullptr);
    // The slot is empty if Install never ran, and the cast then simply gives null.
    auto* part = static_cast<ProgramAnimalManagerWorld*>(slot.get());
    // Forget runs only while the world is installed, so a second Uninstall changes nothing more.
    // The part stays in its slot, ready for the next Install.
    if (part && part->animals)
        part->animals->Forget();
    if (part)
        part->animals = nullptr;
}
