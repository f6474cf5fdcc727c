#pragma once

// What the animals' behaviour reaches of the world: its own animal (the
// animated character pose, the character controller, the physics body, the
// animation network, labels and audio), the other things in the world it
// looks at, and the game services its rules ask. The animal object and the
// game implement these; the behaviour library never names them, so it sits
// below the animal, the game clock, the camera manager and the minigames.
// Positions are metres, y up; w is ignored unless a function says otherwise.

#include "QMP/Quat.h"
#include "QMP/Vector3.h"
#include "TavHashId.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

class AnimalAiManager;
class AnimalWorld;
class AnimNetworkCache;
class TargetVolume;
class AnimationRequest;

// A point not set yet: four quiet NaN.
inline QMP::Vector3 AnimalUnsetPoint()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return QMP::Vector3(nan, nan, nan, nan);
}
inline bool AnimalIsPointSet(const QMP::Vector3& point)
{
    return !std::isnan(point.x) && !std::isnan(point.y) && !std::isnan(point.z);
}
// The character's forward direction: +Z turned by its orientation.
inline QMP::Vector3 AnimalForward(const QMP::Quat& orientation)
{
    return orientation.rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f));
}

// The turn about +y that points +Z along the ground-plane direction from
// `from` to `target`, built from the half angle so that a point exactly
// behind gives a facing exactly behind; `current` for a point straight
// above or below, or one not set.
inline QMP::Quat AnimalFacingTowards(const QMP::Vector3& from, const QMP::Quat& current, const QMP::Vector3& target)
{
    const float dx = target.x - from.x;
    const float dz = target.z - from.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (!(length > 0.0f))
        return current;
    const float cosine = std::clamp(dz / length, -1.0f, 1.0f);
    const float halfSine = std::sqrt((1.0f - cosine) * 0.5f);
    return QMP::Quat(0.0f, dx < 0.0f ? -halfSine : halfSine, 0.0f, std::sqrt((1.0f + cosine) * 0.5f));
}

// Anything in the world an animal can look at, touch or be pushed by.
class AnimalWorldEntity {
public:
    virtual bool HasLabel(TavHashId label) const = 0;
    // The entity's position (its object's transform).
    virtual QMP::Vector3 GetPosition() const = 0;
    // Centre and full size of the world bounds of its physics; false for an
    // entity without physics (outputs untouched).
    virtual bool GetWorldBounds(QMP::Vector3& outCentre, QMP::Vector3& outSize) const = 0;
    // A destroyed object waits for its removal; searches skip it.
    virtual bool IsDestroyed() const { return false; }

protected:
    ~AnimalWorldEntity() = default;
};

// How the first actor of an animal's physics moves, as the physics reports it.
struct AnimalActorMotion {
    bool dynamic = true;
    bool asleep = false;
    QMP::Vector3 linearVelocity;
    QMP::Vector3 angularVelocity;
};

// An animal as its behaviour sees it. The AI manager registers itself in
// `aiManager` and clears it when it goes.
class AnimalBody : public AnimalWorldEntity {
public:
    // The species label's id ("Chicken", "Squirrel"): the animal's kind.
    virtual TavHashId GetKind() const = 0;
    virtual void AddLabel(TavHashId label) = 0;
    // Removes the first occurrence only.
    virtual void RemoveLabel(TavHashId label) = 0;

    // The animated character pose.
    virtual QMP::Vector3 GetCharacterPosition() const = 0;
    virtual QMP::Quat GetCharacterOrientation() const = 0;
    // The character's position (w = 1) and its controller's position.
    virtual void SetCharacterPosition(const QMP::Vector3& position) = 0;
    // The character's orientation and its controller's current and previous
    // orientation.
    virtual void SetCharacterOrientation(const QMP::Quat& orientation) = 0;

    // The physics root.
    virtual QMP::Vector3 GetPhysicsRootPosition() const = 0;
    virtual QMP::Quat GetPhysicsRootOrientation() const = 0;
    virtual void SetPhysicsRootPosition(const QMP::Vector3& position) = 0;
    virtual void SetPhysicsRootOrientation(const QMP::Quat& orientation) = 0;
    // False when the physics has no first actor.
    virtual bool GetFirstActorMotion(AnimalActorMotion& outMotion) const = 0;
    // Linear velocity of every body set to zero.
    virtual void StopMoving() = 0;
    virtual void ApplyForceToAllBodies(const QMP::Vector3& force) = 0;
    // Radius of the physics root's shape of that index when it is a sphere,
    // else 0.
    virtual float GetCollisionSphereRadius([[maybe_unused]] uint32_t shapeIndex) const { return 0.0f; }
    // Whether the body collides with a character's body parts and counts
    // among the physical dangers the character senses near it. Off while it
    // follows the animated pose (put there each step, it would shove a part
    // it is put into with no limit, and a chicken pecking at the character's
    // feet is no danger), on while physics moves it.
    virtual void SetTouchesCharacterBodies([[maybe_unused]] bool touches) {}
    // Whether the body is in the physics scene at all. A rider carried on
    // another animal's back is taken out: put inside its mount's body every
    // step, the two would touch, and a touch ends the ride at once.
    virtual void SetInPhysicsScene([[maybe_unused]] bool inScene) {}

    // The animation network: sends a request (id, then its settings), and
    // reads node flag `index` (bit index mod 8 of byte index / 8 of the
    // current flag set; false for a negative index or one past the set).
    virtual void SendAnimationRequest(const AnimationRequest& request) = 0;
    virtual bool IsNodeFlagSet(int32_t index) const = 0;
    // Whether this frame's sampled events hold one with those user values
    // (-1: any).
    virtual bool HasSampledEvent([[maybe_unused]] int32_t firstUserValue,
                                 [[maybe_unused]] int32_t secondUserValue) const
    {
        return false;
    }

    // Whether the prod and drag touches reach the animal (both at once), or
    // the drag alone.
    virtual void SetTouchable([[maybe_unused]] bool touchable) {}
    virtual void SetDraggable([[maybe_unused]] bool draggable) {}
    // The network's root machine back to the character's starting state.
    virtual void ResetNetworkState() {}
    // The cache of the animal's network type (flags and trajectory samples);
    // null without a network.
    virtual const AnimNetworkCache* GetAnimationCache() const { return nullptr; }
    // Draws `replacement` in place of the texture `original` on the animal's
    // model; false (nothing changed) when the model lacks either.
    virtual bool SubstituteTexture([[maybe_unused]] const char* original, [[maybe_unused]] const char* replacement)
    {
        return false;
    }
    virtual void RemoveTextureSubstitution([[maybe_unused]] const char* original) {}

    virtual void PlayAudioEvent(TavHashId event) = 0;
    virtual void StopAudioEvent(TavHashId event) = 0;

    // The rotation that makes the animal face a point (the turn-to-target
    // state's facing).
    virtual QMP::Quat GetTargetRotation(const QMP::Vector3& target) const = 0;

    virtual AnimalWorld* GetWorld() const = 0;

    // Utilities of the AI manager's unit, reached as Animal::... once the
    // animal object derives from this.
    // The physics body follows the animated pose: root position, then
    // orientation. A pose that would stand within reach of the player
    // character (half its bounds' wider side plus the animal's sphere) is
    // first moved straight out to that reach, so the animal steps round the
    // character: its body, put there each step, would otherwise be put into
    // the character's capsule and feet and shove them.
    static void ApplyAnimatedPose(AnimalBody* animal);
    // That keeping out alone; true when the pose was moved.
    static bool KeepOutOfCharacter(AnimalBody* animal);
    // More than one balloon of any colour attached.
    static bool HasSeveralBalloons(const AnimalBody* animal);
    // The character at a pose (position with w = 1, orientation; controller too).
    static void SetCharacterPose(AnimalBody* animal, const QMP::Vector3& position, const QMP::Quat& orientation);

    AnimalAiManager* aiManager = nullptr;

protected:
    ~AnimalBody() = default;
};

// An object an animal lays (its resource item): made hidden and out of the
// physics, shown when the clip releases it.
class AnimalDroppedItem {
public:
    virtual bool IsVisible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetInPhysicsScene(bool inScene) = 0;
    virtual void SetCollectable(bool collectable) = 0;
    // Its appear animation ("OBJECT_APPEAR"), unless it plays one already;
    // whether one still plays.
    virtual void PlayAppear() = 0;
    virtual bool IsAppearing() const = 0;
    virtual void SetRootPose(const QMP::Vector3& position, const QMP::Quat& orientation) = 0;
    virtual void ApplyForce(const QMP::Vector3& force) = 0;
    // The animal is done with it; the world keeps the object.
    virtual void Forget() {}

protected:
    ~AnimalDroppedItem() = default;
};

// The world and the game services around the animals.
class AnimalWorld {
public:
    // A spawned animal by its kind, or null.
    virtual AnimalBody* FindAnimalByKey(TavHashId key) const = 0;

    // The world's physics contact records, in order: for contact `index`
    // the entity on the other side from `entity`, or null when the contact
    // does not involve it.
    virtual uint32_t GetContactCount() const = 0;
    virtual const AnimalWorldEntity* GetContactOther(uint32_t index, const AnimalWorldEntity* entity) const = 0;
    // Whether a contact record pairs the entity with the level's static actor.
    virtual bool TouchesLevel(const AnimalWorldEntity* entity) const = 0;

    // The global entity list (objects and the player character), in order.
    virtual uint32_t GetEntityCount() const = 0;
    virtual const AnimalWorldEntity* GetEntity(uint32_t index) const = 0;
    // The player character: its entity (null without one), its hip and head
    // (Cowl joint) positions (false without a character).
    virtual const AnimalWorldEntity* GetCharacterEntity() const = 0;
    virtual bool GetCharacterHipPosition(QMP::Vector3& outPosition) const = 0;
    virtual bool GetCharacterHeadPosition(QMP::Vector3& outPosition) const = 0;
    // The current routine kind of the first player character's director;
    // false without a character (-1 is "no routine").
    virtual bool GetPlayerRoutineKind(int32_t& outKind) const = 0;

    // Balloons of any colour tied to the animal.
    virtual int32_t CountAttachedBalloons(const AnimalBody* animal) const = 0;

    // The game clock's event timers: the id of the timer of a kind and name,
    // or -1; the seconds left of a timer.
    virtual int32_t FindEventTimer(int32_t kind, const char* name) const = 0;
    virtual float GetTimeRemaining(int32_t timer) const = 0;

    // The active minigame's type, 0 when none.
    virtual int32_t GetActiveMinigameType() const = 0;

    // The main camera machine's current state as an index into its table;
    // false without a camera manager, machine or current state.
    virtual bool GetMainCameraStateIndex(int32_t& outIndex) const = 0;
    // The animal's world bounds against the main camera's view with its
    // field of view scaled (0 inside, 1 outside, 2 crossing); false without a
    // camera manager.
    virtual bool ClassifyInCameraView(const AnimalBody* animal, float fieldOfViewFactor, int32_t& outClass) const = 0;

    // The active minigame zone (not a routine marker) whose centre lies
    // nearest the main camera's line of sight; false when there is none.
    virtual bool GetViewedMinigameZone([[maybe_unused]] QMP::Vector3& outCentre, [[maybe_unused]] float& outRadius) const
    {
        return false;
    }
    // The main camera's pose and its projection's field of view and aspect;
    // false without a main camera.
    virtual bool GetMainCamera([[maybe_unused]] QMP::Vector3& outPosition, [[maybe_unused]] QMP::Quat& outOrientation,
                               [[maybe_unused]] float& outFieldOfView, [[maybe_unused]] float& outAspect) const
    {
        return false;
    }
    // The main camera machine leaves its current state for the state at
    // that index (stopping the camera first when asked).
    virtual void RequestMainCameraState([[maybe_unused]] int32_t index, [[maybe_unused]] bool stopCamera) {}
    // The photo bomb caught its moment: the story is offered to the player,
    // and published only once the player agrees.
    virtual void OfferPhotoBombStory([[maybe_unused]] AnimalBody* animal) {}

    // While the game settles a scene by running many steps in one frame.
    virtual bool IsFastForwarding() const = 0;

    // The level's target volume of that name, or null.
    virtual TargetVolume* FindTargetVolume([[maybe_unused]] const char* name) const { return nullptr; }
    // Starts a game event timer of a kind and name lasting `seconds`; its id,
    // or -1.
    virtual int32_t StartEventTimer([[maybe_unused]] int32_t kind, [[maybe_unused]] const char* name,
                                    [[maybe_unused]] int32_t seconds)
    {
        return -1;
    }
    // The animal's resource item laid on the navigation mesh at its root,
    // with its sound.
    virtual void DropResourceItem([[maybe_unused]] AnimalBody* animal) {}
    // The animal's resource item made at a point, hidden, out of the physics
    // and not collectable; null when it cannot be made.
    virtual AnimalDroppedItem* SpawnResourceItem([[maybe_unused]] AnimalBody* animal,
                                                 [[maybe_unused]] const QMP::Vector3& position)
    {
        return nullptr;
    }
    // An experience orb worth `amount` made at a position with identity
    // rotation, hidden, out of the physics and not collectable; null when it
    // cannot be made. The player's level (1 without a profile).
    virtual AnimalDroppedItem* SpawnXpOrb([[maybe_unused]] int32_t amount, [[maybe_unused]] const QMP::Vector3& position)
    {
        return nullptr;
    }
    virtual int32_t GetPlayerLevel() const { return 1; }
    // The navigation-mesh point nearest the animal's root.
    virtual QMP::Vector3 GetNavMeshPosition(const AnimalBody* animal) const { return animal->GetPhysicsRootPosition(); }
    // The sound of the animal's resource appearing (group 1).
    virtual void PlayResourceAudio([[maybe_unused]] AnimalBody* animal) {}

    // A walk over the navigation mesh from `from` to the mesh point nearest
    // `target`, with the player character and the minigame zones as
    // obstacles and the animal's own obstacle lifted: at most `capacity`
    // corner points into `outPoints`; the number written (0: no path).
    virtual uint32_t FindPath([[maybe_unused]] const AnimalBody* animal, [[maybe_unused]] const QMP::Vector3& from,
                              [[maybe_unused]] const QMP::Vector3& target, [[maybe_unused]] QMP::Vector3* outPoints,
                              [[maybe_unused]] uint32_t capacity) const
    {
        return 0;
    }

protected:
    ~AnimalWorld() = default;
};

// The animal's held-item manager as its behaviour uses it. Owned by the AI
// manager.
class AnimalHeldItems {
public:
    virtual ~AnimalHeldItems() = default;
    virtual void Update() = 0;
    virtual void DestroyHeldItems() = 0;
    // Lets the item in a slot go; it removes itself after `countdown` seconds.
    virtual void DropItem(int32_t slot, float countdown) = 0;

    // While set, the manager follows the clip's item events.
    uint8_t enabled = 0;
};
