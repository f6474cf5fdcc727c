/*
 * Plays the clips in which an animal lets go of an object, and hands that object over to the
 * world. The object is made hidden when a state is entered, revealed when the clip's drop event is
 * sampled, and made collectable on exit, where it is also revealed if the event did not come. The
 * orb state makes its own object, while the composite makes one and lends it to the drop state at
 * the end of its walk, tell and drop chain. The shared item pointer must therefore be set before
 * the event and cleared once the object is forgotten.
 */
#include "AnimalDropStates.h"

#include "AnimalAiManager.h"
#include "AnimalBody.h"
#include "AnimalFsm.h"
#include "AnimalFsmStates.h"
#include "AnimalPathStates.h"
#include "TavMemory.h"

#include <cmath>

AnimalFsmStateDropItemAnimation* AnimalFsmStateDropItemAnimation::Create(const char* name, AnimalFsm* machine)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStateDropItemAnimation(name, machine);
    state->Initialise();
    return state;
}

// Runs in two phases split by the released flag: first it waits for the drop event, then for the
// item's appear animation, and returns 1 when that is over. The base class's result is ignored, so
// the end depends on the item and not on the clip.
int AnimalFsmStateDropItemAnimation::Update(float dt)
{
    AnimalFsmStateAnimation::Update(dt);
    AnimalBody* animal = GetAnimal();
    if (released) {
        // With no launch the item is put back on its release point at each update, since it is
        // already in the physics scene and could drift while it appears. A launched item is left
        // to the physics.
        if (item && launchStrength == 0.0f)
            item->SetRootPose(releasePosition, QMP::Quat::identity());
        return item && item->IsAppearing() ? 0 : 1;
    }
    if (!animal || !item || !animal->HasSampledEvent(-1, kDropEvent))
        return 0;
    // Set at once, so the same event sampled again in a later update cannot release the item
    // twice.
    released = 1;
    item->PlayAppear();
    item->SetInPhysicsScene(true);
    item->SetVisible(true);
    const QMP::Vector3 at = animal->GetCharacterPosition();
    // The offset is in the animal's own space. With an offset of (0, 0, -0.2), an animal at (3, 0,
    // 5) turned half round about y releases at (3, 0, 5.2).
    const QMP::Vector3 offset = animal->GetCharacterOrientation().rotateVector(releaseOffset);
    releasePosition = QMP::Vector3(at.x + offset.x, at.y + offset.y, at.z + offset.z, 1.0f);
    item->SetRootPose(releasePosition, QMP::Quat::identity());
    // The launch pushes along the line from the character to the release point, with the strength
    // as the force's length: a turned offset of (0, 0.3, 0.4) has length 0.5, so a strength of 10
    // gives (0, 6, 8). A zero offset has no direction and gets no force, which also avoids
    // dividing by zero.
    if (launchStrength != 0.0f) {
        const float dx = releasePosition.x - at.x;
        const float dy = releasePosition.y - at.y;
        const float dz = releasePosition.z - at.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (length > 0.0f)
            item->ApplyForce(QMP::Vector3(launchStrength * dx / length, launchStrength * dy / length,
                                          launchStrength * dz / length));
    }
    if (AnimalWorld* world = animal->GetWorld())
        world->PlayResourceAudio(animal);
    return 0;
}

// Readies the state for its next entry; without the reset, Update would go straight to its second
// phase. The item pointer is left to whoever set it.
void AnimalFsmStateDropItemAnimation::Exit(FsmState* next)
{
    releasePosition = AnimalUnsetPoint();
    released = 0;
    AnimalFsmStateAnimation::Exit(next);
}

AnimalFsmStateDropXpOrbAnimation* AnimalFsmStateDropXpOrbAnimation::CreateWithRequest(const char* name,
                                                                                       AnimalFsm* machine,
                                                                                       const AnimationRequest& request)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStateDropXpOrbAnimation(name, machine);
    state->Initialise();
    state->request = request;
    return state;
}

void AnimalFsmStateDropXpOrbAnimation::Enter(FsmState* previous)
{
    AnimalFsmStateAnimation::Enter(previous);
    AnimalBody* animal = GetAnimal();
    AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    if (!world)
        return;
    // Made where the animal stands, upright, so an orb the clip never
    // releases still appears in a valid place.
    QMP::Vector3 at = animal->GetPhysicsRootPosition();
    at.w = 1.0f;
    // The worth grows in proportion to the player's level: level 4 gives four times the level 1
    // amount.
    orb = world->SpawnXpOrb(kExperiencePerLevel * world->GetPlayerLevel(), at);
    if (!orb)
        return;
    orb->SetVisible(false);
    orb->SetInPhysicsScene(false);
    // From here the inherited Update can release the orb like any other dropped item.
    item = orb;
}

void AnimalFsmStateDropXpOrbAnimation::Exit(FsmState* next)
{
    if (orb) {
        // Still hidden means the release did not run, so the orb is shown where Enter made it.
        if (!orb->IsVisible()) {
            orb->PlayAppear();
            orb->SetInPhysicsScene(true);
            orb->SetVisible(true);
        }
        // Held back until now, so the orb cannot be collected while this state is still placing
        // it.
        orb->SetCollectable(true);
        orb->Forget();
    }
    orb = nullptr;
    item = nullptr;
    AnimalFsmStateDropItemAnimation::Exit(next);
}

AnimalFsmStatePerformDropItem* AnimalFsmStatePerformDropItem::Create(AnimalFsm* machine)
{
    auto* state = TAV_NEW(AnimalFsm::GetMemoryId()) AnimalFsmStatePerformDropItem("Perform Drop Item", machine);
    state->Initialise();
    return state;
}

bool AnimalFsmStatePerformDropItem::Initialise()
{
    if (child)
        return true;
    AnimalBody* animal = GetAnimal();
    AnimalAiManager* manager = animal ? animal->aiManager : nullptr;
    AnimalFsm* sub = AnimalFsm::Create(GetName(), animal);
    sub->SetStateCount(3);
    // Only a path-following mover can be wrapped in the walk to the tumbo. Without a manager, or
    // with another kind of state, a plain state fills slot 0 so that the chain still has its first
    // link.
    auto* mover = dynamic_cast<AnimalFsmStateFollowPath*>(
        manager ? manager->CreateGoToTargetAndStopState(sub, "Go To Target Tumbo", 0.0f) : nullptr);
    if (mover) {
        AnimalFsmStateGoToTumbo* walk = AnimalFsmStateGoToTumbo::Create(sub, mover);
        walk->pathRefresh.SetDuration(kTumboPathRefresh);
        goToState = walk;
    } else {
        goToState = AnimalFsmStates::CreatePlainState("Go To Tumbo", sub);
    }
    sub->AddState(0, goToState);
    tellState = AnimalFsmStateAnimation::Create("Drop Item Tell", sub);
    sub->AddState(1, tellState);
    dropState = AnimalFsmStateDropItemAnimation::Create("Drop Item", sub);
    sub->AddState(2, dropState);
    sub->AddTransition(goToState, tellState, FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false));
    sub->AddTransition(tellState, dropState, FsmStateTransition::Create(AnimalFsm::GetMemoryId(), false));
    child = sub;
    return true;
}

// These pointers are shortcuts to states held by the child machine, so they are cleared before the
// base class deinitialises. Enter and Exit check dropState for null for the same reason.
void AnimalFsmStatePerformDropItem::Deinitialise()
{
    dropState = nullptr;
    tellState = nullptr;
    goToState = nullptr;
    AnimalFsmState::Deinitialise();
}

void AnimalFsmStatePerformDropItem::Enter(FsmState* previous)
{
    AnimalFsmState::Enter(previous);
    AnimalBody* animal = GetAnimal();
    AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
    // With no world or player character no item is made, and Exit then has nothing to settle.
    if (!world || !world->GetCharacterEntity())
        return;
    item = world->SpawnResourceItem(animal, animal->GetPhysicsRootPosition());
    if (!item)
        return;
    item->SetVisible(false);
    item->SetInPhysicsScene(false);
    item->SetCollectable(false);
    // The drop state borrows the item; making it collectable and forgetting it remain this state's
    // job.
    if (dropState)
        dropState->item = item;
}

void AnimalFsmStatePerformDropItem::Exit(FsmState* next)
{
    if (item) {
        AnimalBody* animal = GetAnimal();
        AnimalWorld* world = animal ? animal->GetWorld() : nullptr;
        if (!item->IsVisible()) {
            // The drop never came: the item appears where the animal stands.
            const QMP::Vector3 at = world ? world->GetNavMeshPosition(animal) : animal->GetPhysicsRootPosition();
            // Placed before it is shown: the item still stands where Enter made it, and the animal
            // may have walked on since.
            item->SetRootPose(at, QMP::Quat::identity());
            item->SetInPhysicsScene(true);
            item->SetVisible(true);
            item->PlayAppear();
            if (world)
                world->PlayResourceAudio(animal);
        }
        // The borrowed pointer goes before the item is forgotten, so the drop state cannot use it
        // on a later entry.
        if (dropState)
            dropState->item = nullptr;
        item->SetCollectable(true);
        item->Forget();
        item = nullptr;
    }
    AnimalFsmState::Exit(next);
}
