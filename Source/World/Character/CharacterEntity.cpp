/*
 * Presents the character to the game world as an Entity: position, orientation and impulses are
 * passed on to a CharacterEntityHost, and physics contacts and game events become calls on it.
 * Contacts enter through OnContact, which hands those without another entity to ReactToGround and
 * sorts the rest into projectile hits, hard knocks and slowed bodies. Game events and
 * MoveCharacterToRange reach the character through g_first, the registered entity. Questions about
 * the wider world go to g_characterWorld, which is never null because SetWorld falls back to a
 * default object.
 */
#include "Character/CharacterEntity.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "GameEvents.h"
#include "GameWorld.h"
#include "PhysicsContact.h"
#include "Projectile/ProjectileComponent.h"
#include "MinigameType.h"
#include "RoutineKind.h"

#include "TavHashId.h"

#include "platform/physics/Contacts.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pp = platform::physics;

static_assert(CharacterEntity::kNewTouch == pp::ContactPairFlag::ActorPairHasFirstTouch,
              "a contact record's new touch is the physics report's first touch");

namespace {

// Not owned: the constructor fills it when it is empty and the destructor clears it, so users must
// expect null.
CharacterEntity* g_first = nullptr;
// The systems above the character; the harmless one when none is installed.
CharacterEntityWorld g_noCharacterWorld;
// Also not owned: an installed world has to outlive its use here or be replaced through SetWorld
// first.
CharacterEntityWorld* g_characterWorld = &g_noCharacterWorld;
const uint32_t g_tumboKind = TavHashId("Tumbo").GetId();

constexpr int32_t kEmotionAnger = 0;

// The live dynamic object that is this entity; null for any other entity.
DynamicObject* AsObject(const Entity* entity)
{
    if (!entity)
        return nullptr;
    // The object is converted to its Entity base before comparing, so both addresses mean the same
    // subobject and an entity of another kind is never cast down.
    for (DynamicObject* object = DynamicObject::GetHead(); object; object = object->GetNextObject())
        if (static_cast<const Entity*>(object) == entity)
            return object;
    return nullptr;
}

DynamicObject* ObjectFromValue(const GameEventValue* value)
{
    // dynamic_cast gives null for a null value as well as for one of another type, so callers may
    // pass event values unchecked.
    const auto* pointer = dynamic_cast<const GameEventPointer*>(value);
    if (!pointer || !pointer->value)
        return nullptr;
    // The event's pointer is compared by address and not followed, so one to an object that has
    // since gone yields null.
    for (DynamicObject* object = DynamicObject::GetHead(); object; object = object->GetNextObject())
        if (object == pointer->value)
            return object;
    return nullptr;
}

const char* StringFromValue(const GameEventValue* value)
{
    const auto* text = dynamic_cast<const GameEventString*>(value);
    return text ? text->value.CStr() : nullptr;
}

const pp::RigidDynamic* AsDynamic(const pp::RigidActor* actor)
{
    return actor && actor->kind() == pp::ActorKind::Dynamic ? static_cast<const pp::RigidDynamic*>(actor) : nullptr;
}

float SquaredSpeed(const float v[3])
{
    // Left squared, which is enough for comparing two speeds and saves the roots.
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

void Customize(CharacterEntityHost& character, const GameEventValue* value)
{
    const char* item = StringFromValue(value);
    // An item chosen while another routine runs is dropped, not kept for later.
    if (!item || character.GetRunningRoutineKind() != RoutineKind::kCustomize)
        return;
    const char* category = g_characterWorld->GetShopCategoryOf(item);
    character.CustomizeSelect(item, category ? category : "");
}

} // namespace

CharacterEntity::CharacterEntity(CharacterEntityHost* character) : m_character(character), m_name("Tumbo")
{
    SetKind(g_tumboKind);
    // A second entity built while one is registered does not replace it.
    if (!g_first)
        g_first = this;
}

CharacterEntity::~CharacterEntity()
{
    // Another living entity does not move up: the slot stays empty until the next one is
    // constructed.
    if (g_first == this)
        g_first = nullptr;
}

QMP::Vector3 CharacterEntity::GetPosition() const
{
    // An entity may exist without a character; the getters then return default values.
    return m_character ? m_character->GetBodyPosition() : QMP::Vector3();
}

void CharacterEntity::GetPositionInto(QMP::Vector3* outPosition) const
{
    *outPosition = GetPosition();
}

QMP::Quat CharacterEntity::GetOrientation() const
{
    return m_character ? m_character->GetBodyOrientation() : QMP::Quat();
}

void CharacterEntity::GetOrientationInto(QMP::Quat* outOrientation) const
{
    *outOrientation = GetOrientation();
}

void CharacterEntity::GetLinearVelocity(QMP::Vector3* outVelocity) const
{
    *outVelocity = m_character ? m_character->GetBodyVelocity() : QMP::Vector3();
}

void CharacterEntity::SetLinearVelocity(const QMP::Vector3& v)
{
    if (!m_character)
        return;
    // Along the unit direction with the vector's length: a zero vector
    // gives a zero impulse, never a NaN from its direction.
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    QMP::Vector3 impulse;
    if (length > 0.0f)
        impulse = QMP::Vector3(v.x, v.y, v.z);
    // The vector reaches the body as an impulse on its parts; no velocity is written here.
    m_character->ApplyImpulseToAllParts(impulse);
}

int32_t CharacterEntity::GetTargetPoint(QMP::Vector3* outPoint, bool* outValid)
{
    // Either output may be null. The point is reported as valid even without a character, when it
    // is the default position.
    QMP::Vector3 position = GetPosition();
    position.w = 0.0f;
    if (outPoint)
        *outPoint = position;
    if (outValid)
        *outValid = true;
    return 0;
}

void CharacterEntity::Hook10()
{
    // Reaching this is a programming error, so it ends the process after naming the call.
    std::fprintf(stderr, "CharacterEntity: Hook10 is not supported on the character's entity\n");
    std::abort();
}

CharacterEntity* CharacterEntity::GetWorldEntity()
{
    return g_first;
}

void CharacterEntity::SetWorld(CharacterEntityWorld* world)
{
    g_characterWorld = world ? world : &g_noCharacterWorld;
}

uint32_t CharacterEntity::GetKindHash()
{
    return g_tumboKind;
}

void CharacterEntity::OnContact(const void* record, Entity* other, int32_t side)
{
    if (!record || !m_character)
        return;
    const PhysicsContact& contact = *static_cast<const PhysicsContact*>(record);
    CharacterEntityHost& character = *m_character;

    // A normal with y above 0.9 is within about 26 degrees of straight up. This runs before the
    // split below, so it covers contacts with and without another entity.
    if (character.HasOnHighPlaceRoutine() && contact.normal[1] > 0.9f) {
        if (other)
            character.OnHighPlaceRelease(other);
        else
            character.OnHighPlaceHideMarker();
    }
    // From here on, each path ends in exactly one ReactToContact call, after its more specific
    // reactions.
    if (!other) {
        ReactToGround(contact);
        character.ReactToContact(side, contact);
        return;
    }

    // The dispatch names the side whose actor belongs to this entity.
    const int32_t mine = side & 1;
    // 1 - mine is the opposite entry: for side 1, actors[1] is the character's and actors[0] the
    // other's.
    const pp::RigidActor* own = contact.actors[mine];
    const pp::RigidActor* otherActor = contact.actors[1 - mine];
    int32_t limb = -1;
    int32_t part = -1;
    // A shape that is not one of the body's parts gets the general reaction alone, with no
    // projectile, knock or slowing logic.
    if (!character.FindBodyPart(contact.shapes[mine], own, &limb, &part)) {
        character.ReactToContact(side, contact);
        return;
    }
    // Set on the first report of an actor pair, so a lasting contact does not repeat the reactions
    // that depend on it.
    const bool newTouch = (contact.pairFlags & kNewTouch) != 0;

    if (ProjectileComponent* projectile = ProjectileComponent::FindByActor(otherActor)) {
        // The report is copied, so the projectile can read it after this callback's record is
        // gone.
        projectile->contact = true;
        projectile->lastContact = contact;
        if (limb == ProjectileComponent::kHitReactLimb)
            projectile->hitReactPending = true;
        DynamicObject* gun = projectile->GetOwner();
        if (!projectile->minigameBall && gun && g_characterWorld->OwnerHasInterest(gun))
            g_characterWorld->ResetOwnerInterest(gun);
        const PhysicsContactList* list = PhysicsContacts::GetWorldList();
        // The flag is per pair of actors, so a ball already resting on one part raises it again on
        // the next. Asking the world list about the whole rig keeps that from posting a second hit
        // event; without a list the flag alone decides.
        const bool touchedBefore =
            list && list->IsTouchingRigPart(list->FindCurrent(contact), otherActor, kRigPartAny, -1, -1);
        if (newTouch && !touchedBefore) {
            GameEventString ball(projectile->GetBall() ? projectile->GetBall()->GetShopName() : "");
            GameEventString gunId(gun ? gun->GetShopName() : "");
            // Event 81 is for a minigame ball and 82 for any other; a missing ball or gun is sent
            // as an empty name.
            GameEvents::Broadcast2(projectile->minigameBall ? 81 : 82, &ball, &gunId);
        }
    }

    if (contact.impulse > 1.0f && newTouch) {
        // The stimulus comes before the anger level is read below, so this very knock can be the
        // one that brings it to 1.0.
        character.ApplyEmotionStimulus(kEmotionAnger, 0.35f);
        character.RaiseStruckInterest();
        const bool minigame = g_characterWorld->GetActiveMinigameType() != kMinigameNone;
        DynamicObject* object = AsObject(other);
        // What the Tumbo holds in its hands and draws in bumps into it by
        // its own doing: that is no object to go and hit (the grab would
        // end for the hit, its hands torn off the bar).
        const bool ownPull = character.GetRunningRoutineKind() == RoutineKind::kInterestingObject;
        // The object must be the faster of the two, so it struck the character and not the
        // reverse: an object at speed 3 against a limb at 2 compares 9 > 4.
        if (!minigame && !ownPull && object && AsDynamic(otherActor) &&
            SquaredSpeed(contact.velocity[1 - mine]) > SquaredSpeed(contact.velocity[mine]) &&
            character.GetEmotionLevel(kEmotionAnger) >= 1.0f) {
            const DynamicObjectSpecification* spec = object->GetSpecification();
            if (spec && spec->hittable.isHittable && spec->hittable.collisionAngersTumbo)
                character.RequestHitObject(object);
        }
    }

    if (character.IsEnteringFollowAnimation()) {
        const pp::RigidDynamic* body = AsDynamic(otherActor);
        // There is no new-touch test, so each report cuts the speed to a tenth: 5, then 0.5, then
        // 0.05. Kinematic bodies are left alone. The cast is needed because the contact holds its
        // actors as const.
        if (body && !body->isKinematic()) {
            auto* slowed = const_cast<pp::RigidDynamic*>(body);
            slowed->setLinearVelocity(slowed->linearVelocity() * 0.1f, true);
        }
    }
    character.ReactToContact(side, contact);
}

const platform::physics::RigidActor* CharacterEntityWorldGround()
{
    return GameWorld::GetGroundActor();
}

void CharacterEntity::ReactToGround(const PhysicsContact& contact)
{
    // Dereferenced without a check: OnContact has already returned if there is no character.
    CharacterEntityHost& character = *m_character;
    const pp::RigidActor* ground = g_characterWorld->GetEnvironmentActor();
    // The index of the ground in the pair, or -1 if neither actor is the ground or no ground is
    // known.
    const int32_t groundSide = ground && contact.actors[0] == ground ? 0 : (ground && contact.actors[1] == ground ? 1 : -1);
    if (groundSide >= 0) {
        if (character.HasNodeFlag(CharacterEntityHost::kFlagLandTrampolinePhysics))
            character.RaiseLandingFlag();
        // Takes contacts within 0.05 of height 0 on a surface tilted less than about 18 degrees.
        // The normal's sign is ignored, since it depends on the order of the pair.
        if (std::fabs(contact.position[1]) < 0.05f && std::fabs(contact.normal[1]) > 0.95f) {
            const int32_t body = 1 - groundSide;
            const float* v = contact.velocity[body];
            // A squared speed without the vertical part, so the test against 1.0 below means
            // faster than 1 unit per second.
            const float horizontal = v[0] * v[0] + v[2] * v[2];
            const bool newTouch = (contact.pairFlags & kNewTouch) != 0;
            const pp::RigidActor* actor = contact.actors[body];
            // Beyond the first touch, points are added just while the player has hold of the
            // character and the part slides. The isRigidBody test also makes the cast to RigidBody
            // below valid.
            if ((newTouch || (horizontal > 1.0f && character.IsTouchedByPlayer())) && actor && actor->isRigidBody()) {
                const float mass = static_cast<const pp::RigidBody*>(actor)->mass();
                // Impulse over mass is a change of speed, mapped from 1..10 to 0..1 and capped at
                // 1 below: impulse 11 on mass 2 gives (5.5 - 1) / 9 = 0.5. A mass of 0 gives
                // strength 0 instead of a division by zero.
                const float strength = mass > 0.0f ? (contact.impulse / mass - 1.0f) / 9.0f : 0.0f;
                if (strength > 0.0f)
                    character.AddLandingPoint(
                        QMP::Vector3(contact.position[0], contact.position[1], contact.position[2], 1.0f),
                        std::min(1.0f, strength));
            }
        }
    } else if (character.HasNodeFlag(CharacterEntityHost::kFlagLand) && contact.impulse > 2.0f) {
        // Off the ground actor, a landing needs both the node flag and an impulse above 2, so
        // light brushes against other things do not count.
        character.RaiseLandingFlag();
    }
    for (const pp::Shape* shape : contact.shapes) {
        // Checked for ground and other contacts alike; the break keeps it to one event even if
        // both shapes carry the bit.
        if (shape && (shape->simulationFilterData().word0 & kAwningFilterBit)) {
            GameEventString awning("Awning");
            GameEvents::Broadcast1(110, &awning);
            break;
        }
    }
}

void CharacterEntity::OnGameEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    // Events act on the registered entity's character. Each case below checks count before it
    // indexes values, so a short event is ignored.
    CharacterEntityHost* character = g_first ? g_first->m_character : nullptr;
    if (!character)
        return;
    switch (id) {
    case 35:
        if (count >= 1)
            Customize(*character, values[0]);
        break;
    case 137:
        // The same selection as event 35, but here the item is the fourth value.
        if (count >= 4)
            Customize(*character, values[3]);
        break;
    case 42: {
        if (count < 2 || character->GetRunningRoutineKind() != RoutineKind::kIdle)
            break;
        if (g_characterWorld->IsBalloonTied())
            break;
        // Where the balloon burst, as its pop posts it.
        const auto* at = dynamic_cast<const GameEventVector*>(values[1]);
        if (!at)
            break;
        const QMP::Vector3 body = character->GetBodyPosition();
        const float dx = at->value[0] - body.x;
        const float dz = at->value[2] - body.z;
        // Height is ignored and the distance is squared, so the radius is about 0.87: a burst 0.6
        // away on both axes gives 0.72 and causes panic, 0.7 on both gives 0.98 and does not.
        if (dx * dx + dz * dz < 0.75f)
            character->RequestPanic();
        break;
    }
    case 50: {
        if (count < 3)
            break;
        DynamicObject* object = ObjectFromValue(values[2]);
        const DynamicObjectSpecification* spec = object ? object->GetSpecification() : nullptr;
        // Also ends the case when the object is no longer alive, since the lookup then leaves spec
        // null.
        if (!spec || !spec->attackWhenTapped)
            break;
        if (g_characterWorld->GetActiveMinigameType() == kMinigameSkating)
            break;
        // The running minigame is stopped before the hit is requested; during skating the case has
        // already ended above, so neither happens.
        g_characterWorld->StopActiveMinigame();
        character->RequestHitObject(object);
        break;
    }
    case 52:
        if (character->HasOnHighPlaceRoutine())
            character->OnHighPlaceHideMarker();
        break;
    default:
        break;
    }
}

void Entity::MoveCharacterToRange(Entity* entity, float range)
{
    CharacterEntityHost* character = g_first ? g_first->GetCharacter() : nullptr;
    if (!entity || !character)
        return;
    const QMP::Vector3 p = entity->GetPosition();
    const QMP::Vector3 c = character->GetRootPosition();
    const QMP::Vector3 d(p.x - c.x, 0.0f, p.z - c.z);
    const float distance = std::sqrt(d.x * d.x + d.z * d.z);
    // Already well placed: with range 1, a distance from 1.5 to 3.0 needs no move, unless the
    // entity lies more than 0.95 further towards negative z. The target distance of range + 1
    // falls inside this band.
    if (range + 0.5f <= distance && distance <= range + 2.0f && -d.z <= 0.95f)
        return;
    QMP::Vector3 n;
    // Standing exactly on the entity there is no direction, and dividing by 0 would put NaN into
    // the target.
    if (distance > 0.0f)
        n = QMP::Vector3(d.x / distance, 0.0f, d.z / distance);
    // Measured back from the entity towards the character: entity at x 5, character at x 0 and
    // range 1 give an offset of 2 and a target at x 3.
    QMP::Vector3 offset(n.x * (range + 1.0f), 0.0f, n.z * (range + 1.0f));
    // With the entity that far towards negative z, the target is kept at least 0.5 to the side on
    // x: -0.2 becomes -0.5, and 0 becomes 0.5.
    if (-d.z > 0.95f)
        offset.x = std::copysign(std::max(std::fabs(offset.x), 0.5f), offset.x < 0.0f ? -1.0f : 1.0f);
    character->RequestMoveTo(QMP::Vector3(p.x - offset.x, p.y - offset.y, p.z - offset.z), n, 0.0f, 50.0f, 1.5f);
}
