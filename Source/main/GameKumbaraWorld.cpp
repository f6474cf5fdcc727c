/*
 * Answers the Kumbara trackers' questions about the game: the Tumbo's joints, flags and
 * parameters, entities, actors and contacts. World keeps no data of its own, so an answer is
 * looked up from the owning system at the time of the call and nothing has to be refreshed when
 * the Tumbo changes. Entities and actors cross the interface as untyped pointers. The player
 * character's pointer stands for the Tumbo, and AsEntity swaps it for the character entity before
 * labels, velocity or contacts are read. A thing that is absent gives false, null, zero or an
 * empty text or span.
 */
#include "GameKumbaraWorld.h"

#include "GameTumboWiring.h"

#include "AnimNetworkInstance.h"
#include "AnimalManager.h"
#include "BodyMotion.h"
#include "Animal.h"
#include "Character/CharacterEntity.h"
#include "Character/Tumbo/Tumbo.h"
#include "Character/Tumbo/TumboQueries.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Entity.h"
#include "GameWorld.h"
#include "Interactions/InteractionList.h"
#include "Kumbara/KumbaraWorld.h"
#include "PhysicsContact.h"
#include "TumboNetworkCache.h"

#include <cstring>

namespace {

namespace pp = platform::physics;

// The trackers' joints are the Tumbo's joint trackers, by their bone names.
constexpr const char* kTrackerNames[Tumbo::kNumTrackers] = {
    "Hip",      "spine_hi", "lf_hand_attachment", "rt_hand_attachment", "lf_ankle", "rt_ankle",
    "lf_knee",  "rt_knee",  "lf_elbow",           "rt_elbow",           "Cowl",     "head_top"};

// The vector type has a fourth component, as the four-value constructor in GetLinearVelocity
// shows; it is dropped here.
void Copy3(const QMP::Vector3& v, float out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The scalar part goes last, so a rotation by nothing comes out as 0, 0, 0, 1.
void Copy4(const QMP::Quat& q, float out[4])
{
    out[0] = q.x;
    out[1] = q.y;
    out[2] = q.z;
    out[3] = q.w;
}

class World final : public KumbaraWorld, public CompositionPart {
public:
    // The pointer serves as an identity: GetName, GetPosition and AsEntity compare against it. The
    // Tumbo's joints, flags and parameters are read through GameTumboWiring instead.
    const void* GetTumbo() const override { return GameWorld::GetPlayerCharacter(); }
    bool TumboHasFlag(int32_t set, int32_t flag) const override
    {
        // The feats name a transition's source before its destination; the
        // network the other way round.
        constexpr uint32_t kNetworkSet[4] = {AnimNetworkInstance::kMainFlags, AnimNetworkInstance::kSourceFlags,
                                             AnimNetworkInstance::kDestinationFlags, AnimNetworkInstance::kAllFlags};
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        // The range tests stand before the table lookup, so a set of 4 or -1 answers false without
        // an index outside the four entries. A negative flag is refused before the cast, which
        // would turn -1 into 4294967295.
        return tumbo && set >= 0 && set < 4 && flag >= 0 &&
               tumbo->HasFlag(kNetworkSet[set], static_cast<uint32_t>(flag));
    }
    float GetControlParameter(const char* name) const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        // Zero also stands for "no Tumbo" and "no name", so a caller cannot tell these from a
        // parameter that is at zero.
        return tumbo && name ? tumbo->GetControlParameterByName(name) : 0.0f;
    }
    void SetControlParameter(const char* name, float value) override
    {
        if (Tumbo* tumbo = GameTumboWiring::GetTumbo(); tumbo && name)
            tumbo->SetControlParameterByName(name, value);
    }
    bool GetJoint(const char* joint, float outPosition[3], float outOrientation[4]) const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        if (!tumbo || !joint)
            return false;
        // The position of a name in kTrackerNames is the tracker's index, so the table must keep
        // the Tumbo's tracker order: "lf_ankle" is found at 4 and reads tracker 4. The comparison
        // is exact, case included, so "hip" does not find "Hip".
        for (int32_t i = 0; i < Tumbo::kNumTrackers; ++i)
            if (std::strcmp(kTrackerNames[i], joint) == 0) {
                const JointTracker& tracker = tumbo->GetJointTracker(i);
                Copy3(tracker.GetPosition(), outPosition);
                Copy4(tracker.GetOrientation(), outOrientation);
                return true;
            }
        return false;
    }
    bool GetCachedJoint(int32_t sample, float outPosition[3], float outOrientation[4]) const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        const AnimNetworkInstance* instance = tumbo ? tumbo->GetNetworkInstance() : nullptr;
        const TumboNetworkCache* cache =
            instance ? TumboNetworkCache::FromDefinition(instance->GetDefinition()) : nullptr;
        // The sample is compared as a signed number before the casts below, so a negative one is
        // turned away instead of becoming a huge index. The out arrays stay as they were on false.
        if (!cache || sample < 0 || sample >= static_cast<int32_t>(TumboNetworkCache::kSampleCount))
            return false;
        Copy3(cache->GetCachedJointPosition(static_cast<uint32_t>(sample)), outPosition);
        Copy4(cache->GetCachedJointOrientation(static_cast<uint32_t>(sample)), outOrientation);
        return true;
    }
    bool GetRigPartLinkVelocity(const char* part, float outVelocity[3]) const override
    {
        const Tumbo* tumbo = GameTumboWiring::GetTumbo();
        // Having no Tumbo or no name becomes index -1, and a negative index gives no actor on the
        // next line, so one chain covers every missing step.
        const int32_t index = tumbo && part ? TumboQueries::BodyRigPartIndex(*tumbo, part) : -1;
        const pp::RigidActor* actor = index >= 0 ? TumboQueries::BodyRigPartActor(*tumbo, index) : nullptr;
        return BodyMotion::IsLink(actor) && BodyMotion::GetBodyLinearVelocity(actor, outVelocity);
    }
    int32_t CountInteractionsOnTumbo() const override
    {
        const void* tumbo = GetTumbo();
        return tumbo ? InteractionList::CountInteractionsOn(tumbo) : 0;
    }
    bool GetAnimalPosition(int32_t animal, float outPosition[3]) const override
    {
        const ::Animal* spawned = animal == kChicken    ? AnimalManager::GetChicken()
                                : animal == kSquirrel ? AnimalManager::GetSquirrel()
                                                      : nullptr;
        if (!spawned)
            return false;
        Copy3(spawned->GetPosition(), outPosition);
        return true;
    }

    // Entities: the world's objects by their entity, the Tumbo by its
    // character (its labels are its character entity's).
    const char* GetName(const void* entity) const override
    {
        if (!entity)
            return "";
        if (entity == GetTumbo())
            return "Tumbo";
        const char* name = static_cast<const Entity*>(entity)->GetName();
        return name ? name : "";
    }
    uint32_t GetLabelKind(const void* entity) const override
    {
        const Entity* e = AsEntity(entity);
        return e ? e->GetLabels().GetKind() : 0;
    }
    std::span<const uint32_t> GetLabels(const void* entity) const override
    {
        const Entity* e = AsEntity(entity);
        return e ? e->GetLabels().GetLabels() : std::span<const uint32_t>();
    }
    bool GetPosition(const void* entity, float outPosition[3]) const override
    {
        // The Tumbo's position is its root's, so it is answered here and not through AsEntity; its
        // velocity and labels do come from the character entity.
        if (entity && entity == GetTumbo()) {
            Copy3(GameTumboWiring::GetTumbo()->GetRootPosition(), outPosition);
            return true;
        }
        const Entity* e = AsEntity(entity);
        if (!e)
            return false;
        Copy3(e->GetPosition(), outPosition);
        return true;
    }
    bool GetLinearVelocity(const void* entity, float outVelocity[3]) const override
    {
        const Entity* e = AsEntity(entity);
        if (!e)
            return false;
        // Starts at zero so that the copy below has defined values whatever the entity writes.
        QMP::Vector3 v(0.0f, 0.0f, 0.0f, 0.0f);
        e->GetLinearVelocity(&v);
        Copy3(v, outVelocity);
        return true;
    }
    const void* FindByKind(uint32_t kind) const override
    {
        // The first match in list order wins when several objects share a kind. The result is
        // converted to Entity before it becomes untyped, because AsEntity casts it back to Entity;
        // the address of another base could differ.
        for (const DynamicObject* object : DynamicObject::GetAllObjects())
            if (object && !object->IsDestroyed() && object->GetLabels().GetKind() == kind)
                return static_cast<const Entity*>(object);
        return nullptr;
    }
    bool IsInContact(const void* entity) const override
    {
        const PhysicsContactList* contacts = PhysicsContacts::GetWorldList();
        const Entity* e = AsEntity(entity);
        return contacts && e && contacts->ContainsEntity(e);
    }

    // Game events carry physics actors as they are: the ragdoll's parts are
    // articulation links.
    bool IsArticulationLink(const void* actor) const override
    {
        return BodyMotion::IsLink(static_cast<const pp::RigidActor*>(actor));
    }
    const void* GetActorEntity(const void* actor) const override
    {
        return actor ? Entity::FromActor(static_cast<const pp::RigidActor*>(actor)) : nullptr;
    }
    KumbaraActorInfo DescribeActor(const void* actor) const override
    {
        KumbaraActorInfo info;
        int32_t limb = -1;
        int32_t part = -1;
        // Body parts are settled first and return without an entity lookup, so info.entity keeps
        // its default for them. For other actors limb and part are not copied into the answer.
        if (actor && PhysicsContact::ClassifyRigPart(actor, &limb, &part) != kNotRigPart) {
            info.kind = KumbaraActorInfo::kBodyPart;
            info.limb = limb;
            info.part = part;
            return info;
        }
        info.entity = GetActorEntity(actor);
        // A rig part that is none of the Tumbo's body parts does not count.
        if (PhysicsContacts::IsRigPartActor(static_cast<const pp::RigidActor*>(actor)))
            info.kind = KumbaraActorInfo::kOtherRig;
        return info;
    }
    // Game event 111 carries the step's contact record.
    bool ReadContact(const void* record, KumbaraContact& outContact) const override
    {
        // The cast is unchecked: the record must be the PhysicsContact that the event carries.
        const auto* contact = static_cast<const PhysicsContact*>(record);
        if (!contact)
            return false;
        outContact.flags = contact->pairFlags;
        outContact.betweenDifferentBodies = contact->IsBetweenDifferentBodies();
        outContact.impulse = contact->impulse;
        for (int i = 0; i < 3; ++i)
            outContact.position[i] = contact->position[i];
        outContact.actors[0] = contact->actors[0];
        outContact.actors[1] = contact->actors[1];
        return true;
    }

private:
    // The entity behind an opaque pointer: the Tumbo's character entity for
    // the Tumbo, else the entity itself.
    const Entity* AsEntity(const void* entity) const
    {
        // With null gone here, a missing player character, which is null too, cannot be mistaken
        // for the entity asked about.
        if (!entity)
            return nullptr;
        if (entity == GetTumbo())
            return CharacterEntity::GetWorldEntity();
        // Nothing checks the type, so callers must pass either GetTumbo's pointer or one that was
        // an Entity pointer when its type was dropped, as FindByKind's is.
        return static_cast<const Entity*>(entity);
    }
};

} // namespace

KumbaraWorld& GameKumbaraWorld::Made(CompositionPartPtr& slot)
{
    return MadePart<World>(slot);
}
