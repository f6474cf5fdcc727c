#include "ProdInteractions.h"

#include "InteractionGame.h"
#include "Character/Tumbo/Tumbo.h"

#include "Routines/PlayerRoutines.h"
#include "AnimationStateFlag.h"
#include "AnimNetworkInstance.h"
#include "Audio/ObjectAudio.h"
#include "Balloon/Balloon.h"
#include "BodyMotion.h"
#include "Character/CharacterEntity.h"
#include "Character/Tumbo/TumboQueries.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/GrabbableObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameEvents.h"
#include "TavHashId.h"
#include "TavRandom.h"
#include "VariationTracker.h"

namespace pp = platform::physics;

namespace {

constexpr int32_t kEventProdded = 50;

void PlayProdSound(Entity* entity)
{
    if (entity)
        ObjectAudio::PlayEvent(&entity->GetAudio(), TavHashId("InteractionProd"), 0);
}

const char* FactoryTypeOf(const DynamicObject* object)
{
    const DynamicObjectSpecification* spec = object ? object->GetSpecification() : nullptr;
    return spec ? spec->factoryType.CStr() : "";
}

bool IsGrabbable(const DynamicObject* object)
{
    const GrabbableObject* grabbable = object ? object->GetGrabbableObject() : nullptr;
    return grabbable && grabbable->GetData().isGrabbable;
}

// Whether the routine the director runs already works on the object.
bool RoutineTargets(const PlayerRoutines& routines, const DynamicObject* object)
{
    const int32_t kind = routines.GetCurrentRoutineKind();
    return routines.HasRoutine(kind) && routines.GetRoutineTarget(kind) == object;
}

// A fading push on a part of a limb. A part the body's limb does not have
// (its head limb has two parts, the head the last) is not pushed: queued
// without a part the push would move the whole body.
void PushPart(Tumbo& tumbo, const QMP::Vector3& direction, float strength, int32_t limb, int32_t part)
{
    const int32_t rigPart = TumboQueries::LimbRigPartIndex(tumbo, limb, part);
    if (rigPart >= 0)
        tumbo.ApplyImpulseOverTime(direction, strength, 10.0f, rigPart);
}

} // namespace

RayInteraction::RayInteraction(const ExtendedTouchEvent& touch, const InteractionRay& inRay)
    : Interaction(touch), ray(inRay)
{
}

ObjectProdInteraction::ObjectProdInteraction(const ExtendedTouchEvent& touch, const TouchHitRecord& record,
                                             const InteractionRay& inRay, DynamicObject* inObject,
                                             InteractionGame::World& game)
    : RayInteraction(touch, inRay), object(inObject)
{
    PlayProdSound(object);
    if (PhysicsActorRecord* hit = record.actorRecord) {
        pp::RigidActor* actor = hit->actor;
        if (!BodyMotion::IsBody(actor))
            return;
        targetBody = actor;
        const DynamicObjectSpecification* spec = object ? object->GetSpecification() : nullptr;
        const float strength = (object ? object->GetTotalMass() : 0.0f) * (spec ? spec->prodForce : 500.0f);
        const float force[3] = {ray.direction.x * strength, ray.direction.y * strength, ray.direction.z * strength};
        const float at[3] = {record.hitPoint.x, record.hitPoint.y, record.hitPoint.z};
        BodyMotion::AddForceAtPoint(actor, force, at);
        if (IsGrabbable(object) && !RoutineTargets(game.GetRoutines(), object))
            game.GetRoutines().RequestObjectInteract(object);
    }
    GameEventString type(FactoryTypeOf(object));
    GameEventInt none(-1);
    GameEventPointer entity(object);
    GameEvents::Broadcast3(kEventProdded, &type, &none, &entity);
    prodded = true;
}

ObjectProdInteraction* ObjectProdInteraction::Construct(const ExtendedTouchEvent& touch,
                                                        const TouchHitRecord& record, const InteractionRay& ray,
                                                        DynamicObject* object, InteractionGame::World& game)
{
    return TAV_NEW(GetMemoryId()) ObjectProdInteraction(touch, record, ray, object, game);
}

void* ObjectProdInteraction::GetTargetObject()
{
    return object;
}

AnimalProdInteraction::AnimalProdInteraction(const ExtendedTouchEvent& touch, const TouchHitRecord& record,
                                             const InteractionRay& inRay, DynamicObject* animal,
                                             InteractionGame::World& game)
    : ObjectProdInteraction(touch, record, inRay, animal, game)
{
    game.AnimalReactToTouch(animal, *this);
    GameEventString type(FactoryTypeOf(animal));
    GameEventInt none(-1);
    GameEvents::Broadcast2(kEventProdded, &type, &none);
}

AnimalProdInteraction* AnimalProdInteraction::Construct(const ExtendedTouchEvent& touch,
                                                        const TouchHitRecord& record, const InteractionRay& ray,
                                                        DynamicObject* animal, InteractionGame::World& game)
{
    return TAV_NEW(GetMemoryId()) AnimalProdInteraction(touch, record, ray, animal, game);
}

PunchBagProdInteraction::PunchBagProdInteraction(const ExtendedTouchEvent& touch, const TouchHitRecord& record,
                                                 const InteractionRay& inRay, DynamicObject* bag,
                                                 InteractionGame::World& game)
    : ObjectProdInteraction(touch, record, inRay, bag, game)
{
    if (Balloon::CountAttachedBalloons(bag, "") >= kBalloonsForRoutine)
        game.GetRoutines().RequestPunchBag(bag);
}

int32_t TumboProdInteraction::ReactionIndex(int32_t limb, int32_t part, int32_t lastPart, int32_t headSpot)
{
    const bool last = part >= 1 && part == lastPart;
    if ((limb == 0 || limb == 1) && last)
        return limb == 0 ? 4 : 5;
    if ((limb == 3 || limb == 4) && last)
        return limb == 3 ? 2 : 3;
    if (limb == 5 && last)
        return 0;
    if (limb == 5 && part >= 1 && part == lastPart - 1)
        return 1;
    return headSpot;
}

TumboProdInteraction::TumboProdInteraction(const ExtendedTouchEvent& touch, const InteractionRay& inRay,
                                           int32_t limb, int32_t part, int32_t headSpot,
                                           InteractionGame::World& game)
    : RayInteraction(touch, inRay)
{
    Tumbo* tumbo = game.GetPlayer();
    game.ApplyStimulus(0, kStimulus);
    if (tumbo) {
        const bool facing = tumbo->GetFacing().z > 0.3f;
        const bool reacting = tumbo->HasFlag(AnimNetworkInstance::kAllFlags, INTERACTION_REACT);
        // Standing: its plain idle, one of the idle's variants (a yawn, a
        // stretch, a foot tap: fidgets on its feet), or a settling step (the
        // idle's step back onto its spot, a step to a spot near it). The
        // reaction cuts a variant or a step short; the navigator steps again
        // afterwards if it still must.
        const bool standing = tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE) ||
                              tumbo->HasFlag(AnimNetworkInstance::kMainFlags, IDLE_VARIANT) ||
                              tumbo->HasFlag(AnimNetworkInstance::kMainFlags, TIRED_IDLE) ||
                              tumbo->HasFlag(AnimNetworkInstance::kMainFlags, BORED_IDLE) ||
                              tumbo->HasFlag(AnimNetworkInstance::kMainFlags, SHUFFLING);
        const int32_t index = ReactionIndex(limb, part, TumboQueries::LimbPartCount(*tumbo, limb) - 1, headSpot);
        // The touch reaction is the network's to play; a network that has
        // nothing for the request gets the push instead, so a poke always
        // shows on the body. Either way the due reaction is spent, so the
        // reactions keep their spacing.
        bool reacted = false;
        if (facing && !reacting && standing && VariationTracker::IsTouchReactionDue() && index != -1) {
            tumbo->SetControlParameterByName("ControlParameters|InteractionSeverity", TavRandom::GlobalGetFloat());
            tumbo->SetControlParameterByName("ControlParameters|InteractionAnim", static_cast<float>(index) * 0.125f);
            reacted = tumbo->SendRequest("ReactToInteraction", true) != 0;
            VariationTracker::ResetReactionTime();
        }
        if (reacted) {
            reaction = index;
        } else {
            float s = 1.0f + game.GetEmotionLevel(0);
            float lift = 0.1f;
            switch (limb) {
            case 0:
            case 1:
                s *= 3.5f;
                break;
            case 2:
                s *= 2.0f;
                lift = 0.2f;
                game.RequestBlink();
                break;
            case 3:
            case 4:
                s *= part == 3 ? 3.0f : 2.0f;
                lift = 0.2f;
                break;
            default:
                s *= 2.0f;
                break;
            }
            const QMP::Vector3 direction(ray.direction.x, lift, ray.direction.z);
            if (limb == 2) {
                // Twice as hard on a third part of the head limb, which this
                // body's head limb (the chest it hangs from, then the head)
                // does not have.
                PushPart(*tumbo, direction, 2.0f * s, 2, 2);
                PushPart(*tumbo, direction, s, 2, 1);
            } else {
                PushPart(*tumbo, direction, s, limb, part);
            }
            game.GetRoutines().RequestRecovery(1, limb, -1);
            if (!tumbo->HasFlag(AnimNetworkInstance::kAllFlags, NO_ANIMATION))
                tumbo->SendRequest("React", true);
        }
        PlayProdSound(CharacterEntity::GetWorldEntity());
    }
    GameEventString name("Tumbo");
    GameEventInt touched(limb);
    GameEvents::Broadcast2(kEventProdded, &name, &touched);
}
