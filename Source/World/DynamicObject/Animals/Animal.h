#pragma once

// A pet animal in the world (the chicken, the squirrel): a dynamic object
// built from its object spec, driven by an animation character that moves
// its skeleton and an AI manager that owns its behaviour machine. Its
// collision sphere follows the animated pose every step; it wears a hat only
// with the winter suit; it produces a resource item ("egg") and answers the
// prod and drag touches while its two switches allow them. The animal
// manager creates, dresses and lists the animals.

#include "AI/AnimalBody.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/HittableObject.h"

#include "TavString.h"

#include <cstdint>

class AnimalCharacter;
class AnimNetworkCache;
class DynamicObjectSpecification;

class Animal : public DynamicObject, public AnimalBody {
public:
    // Interaction kinds an animal answers.
    static constexpr int32_t kInteractionProd = 0;
    static constexpr int32_t kInteractionDrag = 1;
    static constexpr uint32_t kCollisionGroup = 0x500000;
    // The collision sphere keeps this share of the pose's bounding radius.
    static constexpr float kSphereShare = 0.72f;
    static constexpr const char* kWinterSuit = "SuitWinter";

    // Kind: the hash of the object spec's "FactoryType"; label "Animal".
    explicit Animal(DynamicObjectSpecification* objectSpec);
    // The AI manager, then the character; the list lets go of it.
    ~Animal() override;
    Animal(const Animal&) = delete;
    Animal& operator=(const Animal&) = delete;

    // The animal of the object spec at the path, at the origin; null (and
    // nothing made) when there is no such object spec or it has no body.
    static Animal* Create(const char* specificationPath);
    static DynamicObject* Allocate(DynamicObjectSpecification* objectSpec, void* argument);

    // The character drives the animal's pose; the animal owns it.
    void SetCharacter(AnimalCharacter* character);
    AnimalCharacter* GetCharacter() const { return m_character; }
    // Forgets the character without destroying it.
    void ClearCharacter() { m_character = nullptr; }
    void DestroyCharacter();
    // The character's network cache; null without a character.
    AnimNetworkCache* GetNetworkCache() const;

    // The object spec's "HatPath", when it names a file under "Media/": the
    // hat's render asset. False (no hat) otherwise; a path outside the
    // bundle's media is refused and logged.
    bool AttachHat();
    bool HasHat() const { return !m_hatPath.IsEmpty(); }
    const char* GetHatPath() const { return m_hatPath.CStr(); }
    // Shown only while the suit is the winter suit.
    bool IsHatVisible() const { return HasHat() && m_suitName == kWinterSuit; }
    void SetSuitName(const char* suit);
    const char* GetSuitName() const { return m_suitName.CStr(); }
    void SetResourceName(const char* name) { m_resourceName = TavStringT(name ? name : ""); }
    const char* GetResourceName() const { return m_resourceName.CStr(); }

    // Whether a touch of that kind makes an interaction now.
    bool AcceptsInteraction(int32_t kind) const;

    // Radius of the root actor's shape of that index when it is a sphere, else 0.
    float GetCollisionSphereRadius(uint32_t shapeIndex) const override;
    void SetTouchesCharacterBodies(bool touches) override;
    void SetInPhysicsScene(bool inScene) override { SetPhysicsInScene(inScene); }
    // Scales the root's first shape (a sphere only): radius and local
    // offset, then the mass from the actor's density. A factor that is not
    // finite and above 0 changes nothing.
    void ScaleCollisionSphere(float factor);
    // The pose's bounding radius the sphere follows; 0 until the renderer
    // reports one (then the sphere keeps its size).
    void SetPoseBoundingRadius(float radius) { m_poseRadius = radius; }

    // {"Name": object file name, "AnimalAiManager": {...}} into the entry.
    void SaveAnimalState(TavDictionaryEntry* entry) const;
    // True without an AI manager; false without "AnimalAiManager".
    bool LoadAnimalState(const TavDictionaryEntry* entry);

    // The world the animals' behaviour sees; installed by the game.
    static void SetWorld(AnimalWorld* world);

    // DynamicObject.
    void Update(float dt) override;
    bool IsNotEnvironmentProp() const override { return false; }
    uint32_t GetCollisionGroup() const override { return kCollisionGroup; }
    // The animal's group; it starts out animated, not touching character
    // bodies.
    void ApplyCollisionGroup() override;
    void InitialiseHittableObject() override;
    // Its own test: the animal is no environment prop, but one named so is
    // not saved.
    bool IsSaved() const override;
    using DynamicObject::ApplyForceToAllBodies;

    // AnimalBody.
    bool HasLabel(TavHashId label) const override;
    QMP::Vector3 GetPosition() const override { return DynamicObject::GetPosition(); }
    bool GetWorldBounds(QMP::Vector3& outCentre, QMP::Vector3& outSize) const override;
    bool IsDestroyed() const override { return DynamicObject::IsDestroyed(); }
    TavHashId GetKind() const override { return TavHashId::FromValue(Entity::GetKind()); }
    void AddLabel(TavHashId label) override;
    void RemoveLabel(TavHashId label) override;
    QMP::Vector3 GetCharacterPosition() const override;
    QMP::Quat GetCharacterOrientation() const override;
    void SetCharacterPosition(const QMP::Vector3& position) override;
    void SetCharacterOrientation(const QMP::Quat& orientation) override;
    QMP::Vector3 GetPhysicsRootPosition() const override;
    QMP::Quat GetPhysicsRootOrientation() const override;
    void SetPhysicsRootPosition(const QMP::Vector3& position) override;
    void SetPhysicsRootOrientation(const QMP::Quat& orientation) override;
    bool GetFirstActorMotion(AnimalActorMotion& outMotion) const override;
    // Linear and angular velocity both zero (setting a velocity sets only
    // the linear one).
    void StopMoving() override;
    void ApplyForceToAllBodies(const QMP::Vector3& force) override;
    void SendAnimationRequest(const AnimationRequest& request) override;
    bool IsNodeFlagSet(int32_t index) const override;
    bool HasSampledEvent(int32_t firstUserValue, int32_t secondUserValue) const override;
    void SetTouchable(bool touchable) override { canBeProdded = canBeDragged = touchable ? 1 : 0; }
    void SetDraggable(bool draggable) override { canBeDragged = draggable ? 1 : 0; }
    void ResetNetworkState() override;
    const AnimNetworkCache* GetAnimationCache() const override { return GetNetworkCache(); }
    void PlayAudioEvent(TavHashId event) override;
    void StopAudioEvent(TavHashId event) override;
    // The turn about y that faces the point's ground-plane direction; the
    // current facing for a point straight above or below.
    QMP::Quat GetTargetRotation(const QMP::Vector3& target) const override;
    AnimalWorld* GetWorld() const override;

    uint8_t canBeProdded = 1;
    uint8_t canBeDragged = 1;

private:
    AnimalCharacter* m_character = nullptr;
    TavStringT m_resourceName;
    TavStringT m_suitName;
    TavStringT m_hatPath;
    float m_poseRadius = 0.0f;
    // The pose without a character.
    QMP::Vector3 m_pose{0.0f, 0.0f, 0.0f, 1.0f};
    QMP::Quat m_orientation = QMP::Quat::identity();
};

// The animal's hittable object: a small fixed box, whatever its shapes.
class AnimalHittableObject final : public HittableObject {
public:
    AnimalHittableObject(Animal* animal, const HittableData* data) : HittableObject(animal, data), m_animal(animal) {}
    QMP::Vector3 GetLocalHalfExtents() const override { return QMP::Vector3(0.1f, 0.1f, 0.1f, 0.0f); }
    Animal* GetAnimal() const { return m_animal; }

private:
    Animal* m_animal;
};
