/*
 * Connects an animal's behaviour code to its physics actors, animation character and audio. Each
 * step fits the collision sphere to the animated pose, then runs the AI manager, then the
 * character. An animal has two poses, one in the physics root and one in the character's
 * controller, and writing one does not move the other. While there is no controller, m_pose and
 * m_orientation stand in for the second. Queries made without physics or a character fall back to
 * a neutral result, so behaviour states can run on an animal that is only partly set up.
 */
#include "Animal.h"

#include "AI/AnimalAiManager.h"
#include "AnimalManager.h"
#include "BodyMotion.h"
#include "AnimNetworkInstance.h"
#include "Audio/ObjectAudio.h"
#include "Character/AnimalCharacter.h"
#include "CharacterController.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "JsonHelpers.h"
#include "PhysicsFilter.h"
#include "ShapeFilters.h"
#include "Character/Tumbo/TumboRadar.h"
#include "TavDictionary.h"
#include "AnimationRequest.h"


#include <cmath>
#include <cstdio>
#include <cstring>
#include <variant>

namespace pp = platform::physics;

namespace {

// One world shared by all animals, held but not owned; it is null until SetWorld installs one.
AnimalWorld* g_world = nullptr;

// A hat's render asset must come from the bundle's media: a relative path
// under "Media/" that never climbs out of it.
bool IsMediaPath(const char* path)
{
    if (!path || std::strncmp(path, "Media/", 6) != 0)
        return false;
    for (const char* p = path; *p; ++p) {
        // Backslashes and colons are refused anywhere in the path, so neither Windows separators
        // nor drive or stream names get past a check that splits on '/' alone.
        if (*p == '\\' || *p == ':')
            return false;
        // Matches ".." only as a whole path segment: "Media/../a" and "Media/a/.." are refused,
        // while "Media/a..b" passes because its dots do not follow a slash.
        if (p[0] == '.' && p[1] == '.' && (p == path || p[-1] == '/') && (p[2] == '/' || p[2] == '\0'))
            return false;
    }
    return true;
}

} // namespace

Animal::Animal(DynamicObjectSpecification* objectSpec) : DynamicObject(objectSpec)
{
    static const TavHashId kLabel("Animal");
    SetKind(TavHashId(objectSpec ? objectSpec->factoryType.CStr() : "").GetId());
    GetLabels().Add(kLabel.GetId());
}

// The AI manager goes before the character because behaviour states act on the animal through its
// character. Leaving the manager's list comes first, so the list does not hold an animal that is
// being taken apart.
Animal::~Animal()
{
    AnimalManager::Remove(this);
    if (aiManager)
        aiManager->Destroy();
    DestroyCharacter();
}

DynamicObject* Animal::Allocate(DynamicObjectSpecification* objectSpec, [[maybe_unused]] void* argument)
{
    return new Animal(objectSpec);
}

Animal* Animal::Create(const char* specificationPath)
{
    DynamicObjectSpecification* objectSpec =
        specificationPath ? DynamicObjectSpecification::GetSpecification(specificationPath) : nullptr;
    // The catalogue answers a missing or unreadable file with an empty object;
    // an animal without a body has nothing for its behaviour to move.
    if (!objectSpec || !objectSpec->physicsBlueprint)
        return nullptr;
    // The downcast holds because Allocate, passed here as the factory, makes an Animal.
    return static_cast<Animal*>(CreateAndInitialise(objectSpec, pp::Transform(), Allocate, nullptr));
}

// A new controller takes over the stored pose, so the character starts where the animal was last
// placed and not at the controller's own default.
void Animal::SetCharacter(AnimalCharacter* character)
{
    m_character = character;
    if (m_character && m_character->GetController())
        m_character->GetController()->SetPositionAndOrientation(m_pose, m_orientation);
}

// The member is cleared before the character is destroyed, so a call back into the animal during
// destruction finds no character and uses the stored pose.
void Animal::DestroyCharacter()
{
    if (!m_character)
        return;
    AnimalCharacter* character = m_character;
    m_character = nullptr;
    Character::Destroy(character);
}

AnimNetworkCache* Animal::GetNetworkCache() const
{
    return m_character ? m_character->GetNetworkCache() : nullptr;
}

// On failure any earlier hat path stays as it was. Success only records the path; whether the hat
// shows is decided by IsHatVisible from the suit.
bool Animal::AttachHat()
{
    const DynamicObjectSpecification* objectSpec = GetSpecification();
    TavStringT path;
    if (!objectSpec || !JsonHelpers::GetString(objectSpec->document.GetRoot(), "HatPath", &path))
        return false;
    if (!IsMediaPath(path.CStr())) {
        std::fprintf(stderr, "Animal %s: the hat %s lies outside Media; no hat\n", GetName(), path.CStr());
        return false;
    }
    m_hatPath = path;
    return true;
}

void Animal::SetSuitName(const char* suit)
{
    if (!suit)
        suit = "";
    if (m_suitName != suit)
        m_suitName = TavStringT(suit);
}

// The switches are read at each call. SetTouchable writes both and SetDraggable only the drag one,
// so SetTouchable(true) followed by SetDraggable(false) leaves an animal that can be prodded but
// not dragged. Other kinds are refused.
bool Animal::AcceptsInteraction(int32_t kind) const
{
    if (kind == kInteractionProd)
        return canBeProdded != 0;
    if (kind == kInteractionDrag)
        return canBeDragged != 0;
    return false;
}

// The 0 returned for missing physics or a shape that is not a sphere has meaning to callers:
// Update skips the scaling, and the uncurl pose keeps its position.
float Animal::GetCollisionSphereRadius(uint32_t shapeIndex) const
{
    const pp::RigidActor* root = GetPhysics() ? GetPhysics()->GetRootActor() : nullptr;
    return root ? ShapeFilters::SphereRadius(*root, shapeIndex) : 0.0f;
}

void Animal::ScaleCollisionSphere(float factor)
{
    pp::RigidActor* root = GetPhysics() ? GetPhysics()->GetRootActor() : nullptr;
    // The order of the tests matters: ScaleFirstSphere changes the shape, so it runs only once the
    // root and factor have passed. The isfinite test is needed for NaN, which the comparison with
    // 0 would let through.
    if (!root || !std::isfinite(factor) || factor <= 0.0f || !ShapeFilters::ScaleFirstSphere(*root, factor))
        return;
    const PhysicsActorRecord* record = GetPhysics()->GetRootActorRecord();
    // The mass has to follow the new volume: for a lone sphere, doubling the radius gives eight
    // times the volume. Without a blueprint or a positive density the mass stays as it was.
    const float density = record && record->blueprint ? record->blueprint->density : 0.0f;
    if (density > 0.0f)
        BodyMotion::SetMassFromDensity(root, density);
}

void Animal::Update(float dt)
{
    // The sphere keeps its share of the animated pose's radius; a pose or
    // a sphere without a size leaves it alone rather than collapsing it.
    const float radius = GetCollisionSphereRadius(0);
    // The factor is relative to the present radius, so the result does not build up over steps.
    // With a pose radius of 0.5 and a sphere of 0.3, the goal is 0.36 and the factor 1.2; the next
    // step finds 0.36 and the factor is about 1.
    if (radius > 0.0f && m_poseRadius > 0.0f)
        ScaleCollisionSphere(kSphereShare * m_poseRadius / radius);
    // Behaviour runs before the character, so animation requests it sends reach the network ahead
    // of this step's character update.
    if (aiManager)
        aiManager->Update(dt);
    if (m_character) {
        m_character->UpdatePrePhysics(dt);
        m_character->UpdatePostPhysics(dt);
        m_character->UpdateIfTimePassed(dt);
    }
}

// The ignore bits are set after the base call, so they have the last word on the shapes' filter
// bits.
void Animal::ApplyCollisionGroup()
{
    DynamicObject::ApplyCollisionGroup();
    SetTouchesCharacterBodies(false);
}

void Animal::SetTouchesCharacterBodies(bool touches)
{
    if (!GetPhysics())
        return;
    // Goes through the shapes of every actor, not just the root, since one shape without the bits
    // could still touch a character body.
    for (const auto& actor : GetPhysics()->GetActorRecords())
        for (const auto& record : actor->shapes) {
            if (!record->shape)
                continue;
            // An animal that does not touch the bodies carries the ignore
            // bits.
            ShapeFilters::SetShapeBits(*record->shape, TumboRadar::kContactIgnoreBit, PhysicsFilter::kGroupIgnoreBody,
                                       !touches);
        }
}

void Animal::InitialiseHittableObject()
{
    DynamicObjectSpecification* objectSpec = GetSpecification();
    // The hittable object keeps a plain pointer back to this animal and passes to the base class
    // at the end. A missing spec or root actor is handed on as null.
    auto hittable = std::make_unique<AnimalHittableObject>(this, objectSpec ? &objectSpec->hittable : nullptr);
    pp::RigidActor* root = GetPhysics() ? GetPhysics()->GetRootActor() : nullptr;
    hittable->SetActor(root);
    hittable->SetOwnerActor(root);
    SetHittableObject(std::move(hittable));
}

// The name test is case-sensitive and matches anywhere, so "OldEnvironmentPropB" is not saved
// either. IsDestroyed is qualified because both base classes declare it.
bool Animal::IsSaved() const
{
    const DynamicObjectSpecification* objectSpec = GetSpecification();
    return objectSpec && objectSpec->isSerialised && GetDestroyCountdown() == -1.0f && !DynamicObject::IsDestroyed() &&
           !std::strstr(GetName(), "EnvironmentProp");
}

// Writes the specification's name, not the object's own. Loading does not read it back here, so
// the animal has to be created from that name before LoadAnimalState is called.
void Animal::SaveAnimalState(TavDictionaryEntry* entry) const
{
    if (!entry || !entry->dictionary)
        return;
    entry->dictionary->AddStringUtf8(entry, "Name", GetSpecificationName());
    if (aiManager)
        aiManager->SaveIntoChild(entry);
}

bool Animal::LoadAnimalState(const TavDictionaryEntry* entry)
{
    // Mirrors saving, which writes no child entry without a manager, so there is nothing to miss.
    if (!aiManager)
        return true;
    return aiManager->LoadFromChild(entry);
}

void Animal::SetWorld(AnimalWorld* world)
{
    g_world = world;
}

AnimalWorld* Animal::GetWorld() const
{
    return g_world;
}

bool Animal::HasLabel(TavHashId label) const
{
    return GetLabels().Contains(label.GetId());
}

// Without physics both outputs are left untouched, so the result has to be checked before they are
// read.
bool Animal::GetWorldBounds(QMP::Vector3& outCentre, QMP::Vector3& outSize) const
{
    if (!GetPhysics())
        return false;
    pp::Vec3 centre;
    pp::Vec3 size;
    GetPhysics()->GetWorldBounds(centre, size);
    outCentre = QMP::Vector3(centre.x, centre.y, centre.z);
    outSize = QMP::Vector3(size.x, size.y, size.z);
    return true;
}

void Animal::AddLabel(TavHashId label)
{
    GetLabels().Add(label.GetId());
}

void Animal::RemoveLabel(TavHashId label)
{
    GetLabels().Remove(label.GetId());
}

// The controller's position wins over m_pose when there is one. Setting w to 1 marks the result as
// a point, whatever the controller holds there.
QMP::Vector3 Animal::GetCharacterPosition() const
{
    const CharacterController* controller = m_character ? m_character->GetController() : nullptr;
    QMP::Vector3 position = controller ? controller->GetPosition() : m_pose;
    position.w = 1.0f;
    return position;
}

QMP::Quat Animal::GetCharacterOrientation() const
{
    const CharacterController* controller = m_character ? m_character->GetController() : nullptr;
    return controller ? controller->GetOrientation() : m_orientation;
}

// Writes the stored copy as well as the controller, so the position survives the loss of the
// character. Movement the controller makes by itself is not copied back to m_pose.
void Animal::SetCharacterPosition(const QMP::Vector3& position)
{
    m_pose = position;
    m_pose.w = 1.0f;
    if (CharacterController* controller = m_character ? m_character->GetController() : nullptr)
        controller->SetPosition(m_pose);
}

void Animal::SetCharacterOrientation(const QMP::Quat& orientation)
{
    m_orientation = orientation;
    if (CharacterController* controller = m_character ? m_character->GetController() : nullptr)
        controller->SetOrientation(orientation);
}

QMP::Vector3 Animal::GetPhysicsRootPosition() const
{
    if (!GetPhysics())
        return QMP::Vector3();
    const pp::Vec3 p = GetPhysics()->GetRootPosition();
    return QMP::Vector3(p.x, p.y, p.z);
}

QMP::Quat Animal::GetPhysicsRootOrientation() const
{
    if (!GetPhysics())
        return QMP::Quat::identity();
    const pp::Quat q = GetPhysics()->GetRootOrientation();
    return QMP::Quat(q.x, q.y, q.z, q.w);
}

void Animal::SetPhysicsRootPosition(const QMP::Vector3& position)
{
    if (GetPhysics())
        GetPhysics()->SetRootPosition(pp::Vec3{position.x, position.y, position.z});
}

void Animal::SetPhysicsRootOrientation(const QMP::Quat& orientation)
{
    if (GetPhysics())
        GetPhysics()->SetRootOrientation(pp::Quat{orientation.x, orientation.y, orientation.z, orientation.w});
}

bool Animal::GetFirstActorMotion(AnimalActorMotion& outMotion) const
{
    const pp::RigidActor* root = GetPhysics() ? GetPhysics()->GetRootActor() : nullptr;
    if (!root)
        return false;
    // Starts from defaults, so values left in the caller's struct do not leak through. The
    // velocities are filled as a pair: if either read fails, both keep their defaults. Sleep is
    // asked of dynamic bodies only.
    outMotion = AnimalActorMotion();
    outMotion.dynamic = BodyMotion::IsDynamic(root);
    float linear[3];
    float angular[3];
    if (BodyMotion::GetBodyLinearVelocity(root, linear) && BodyMotion::GetBodyAngularVelocity(root, angular)) {
        outMotion.linearVelocity = QMP::Vector3(linear[0], linear[1], linear[2]);
        outMotion.angularVelocity = QMP::Vector3(angular[0], angular[1], angular[2]);
    }
    if (outMotion.dynamic)
        outMotion.asleep = BodyMotion::IsAsleep(root);
    return true;
}

// Clears spin as well as travel; a ball with only its linear velocity removed would keep rotating
// and could roll off again. Bodies that are not dynamic are skipped.
void Animal::StopMoving()
{
    pp::RigidActor* root = GetPhysics() ? GetPhysics()->GetRootActor() : nullptr;
    constexpr float kStill[3] = {0.0f, 0.0f, 0.0f};
    if (BodyMotion::IsDynamic(root)) {
        BodyMotion::SetLinearVelocity(root, kStill, true);
        BodyMotion::SetAngularVelocity(root, kStill, true);
    }
}

void Animal::ApplyForceToAllBodies(const QMP::Vector3& force)
{
    const float vector[3] = {force.x, force.y, force.z};
    // The qualified name picks the base class version, which takes a plain float array.
    DynamicObject::ApplyForceToAllBodies(vector);
}

// Without a network instance the request is dropped, not queued, so a character attached later
// does not receive it.
void Animal::SendAnimationRequest(const AnimationRequest& request)
{
    if (AnimNetworkInstance* instance = m_character ? m_character->GetNetworkInstance() : nullptr)
        request.Send(instance);
}

bool Animal::IsNodeFlagSet(int32_t index) const
{
    const AnimNetworkInstance* instance = m_character ? m_character->GetNetworkInstance() : nullptr;
    // The sign test comes before the cast, which would turn -1 into 4294967295.
    return instance && index >= 0 &&
           instance->HasFlag(AnimNetworkInstance::kMainFlags, static_cast<uint32_t>(index));
}

void Animal::ResetNetworkState()
{
    if (m_character)
        m_character->SetInitialNetworkState();
}

bool Animal::HasSampledEvent(int32_t firstUserValue, int32_t secondUserValue) const
{
    const AnimNetworkInstance* instance = m_character ? m_character->GetNetworkInstance() : nullptr;
    return instance && instance->GetSampledEvents().Find(firstUserValue, secondUserValue, nullptr) != 0;
}

void Animal::PlayAudioEvent(TavHashId event)
{
    ObjectAudio::PlayEvent(&GetAudio(), event, 0);
}

void Animal::StopAudioEvent(TavHashId event)
{
    ObjectAudio::StopEvent(&GetAudio(), event, false);
}

// Uses the same helper and inputs as AnimalFsmStateTurnToTarget::LookAt, so both give the same
// facing for a point.
QMP::Quat Animal::GetTargetRotation(const QMP::Vector3& target) const
{
    return AnimalFacingTowards(GetCharacterPosition(), GetCharacterOrientation(), target);
}
