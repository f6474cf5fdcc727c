/*
 * Turns the end of a worn-out object into loot. Destruction starts a timer, the owner's updates
 * run it down, and the first check that finds it elapsed stops it and makes the drops the data
 * asks for. The gem is rolled against a chance kept in the player's profile, while the gift is
 * picked from the season's list. Both appear at the owner's place, so the owner must still be
 * alive when a drop is made.
 */
#include "DynamicObject/Droppable.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/DynamicObjectWorld.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "DroppablesData.h"
#include "ProfileClock.h"
#include "ProfileSource.h"
#include "UserProfile.h"

#include "TavDictionary.h"
#include "TavHashId.h"
#include "TavRandom.h"

#include "platform/physics/RigidDynamic.h"

namespace pp = platform::physics;

namespace {

pp::RigidDynamic* DynamicRoot(const DynamicObject* object)
{
    // The kind is tested before the cast, so a missing object, physics or root, or a root of
    // another kind, gives null.
    pp::RigidActor* actor = object && object->GetPhysics() ? object->GetPhysics()->GetRootActor() : nullptr;
    return actor && actor->kind() == pp::ActorKind::Dynamic ? static_cast<pp::RigidDynamic*>(actor) : nullptr;
}

pp::Transform AtPositionOf(const DynamicObject& object)
{
    // The owner's rotation is not carried over; an owner without physics gives the origin.
    const QMP::Vector3 p = object.GetPosition();
    return pp::Transform(pp::Vec3{p.x, p.y, p.z});
}

void TellDropped(DynamicObject& object)
{
    object.PlayEffect("Gen-ObjectDropped");
    ObjectAudio::PlayEvent(&object.GetAudio(), TavHashId("ObjectDropped"), 0);
}

} // namespace

Droppable::Droppable(const DroppableData& data, DynamicObject& owner) : m_data(data), m_owner(owner)
{
    m_timer.SetDuration(data.dropDelay);
}

void Droppable::OnObjectDestroyed()
{
    m_timer.Restart();
}

void Droppable::Update(float dt)
{
    // The timer alone would report a zero delay as elapsed before it ever
    // started: only a started delay drops.
    if (!m_timer.IsRunning())
        return;
    m_timer.Update(dt);
    DropIfDue();
}

void Droppable::OnObjectDeleted()
{
    // A zero delay counts as elapsed even when never started, so without this check an object
    // deleted before it was used up would drop.
    if (m_timer.IsRunning())
        DropIfDue();
}

void Droppable::DropIfDue()
{
    if (!m_timer.HasElapsed())
        return;
    // Stopped before anything is made, so that a later update or the deletion finds no running
    // timer and cannot drop twice.
    m_timer.Stop();
    if (m_data.resource)
        DropResource();
    if (m_data.seasonGift)
        DropSeasonGift();
}

void Droppable::DropResource()
{
    const TavStringT resource(kResourceSpec);
    UserProfile* profile = m_owner.GetObjectWorld().GetProfileSource().Current();
    const float base = DroppablesData::GetProbability();
    const int64_t now = ProfileTime::Now(profile ? profile->GetClock() : nullptr);
    // Without a profile the base probability is used as it is, and no deflation is stored below. A
    // clock reading of 0 or less is passed on as -1.
    const float chance =
        profile ? DropRules::GetGemChance(profile->droppables, resource, now > 0 ? now : -1, base,
                                          DroppablesData::GetProbabilityResetCountdownTime())
                : base;
    // With a chance of 0.25, a roll of 0.2 goes on to the gem and a roll of 0.6 ends here, leaving
    // the stored chance as it was.
    if (TavRandom::GlobalGetFloat() > chance)
        return;
    DynamicObjectSpecification* spec = DynamicObjectSpecification::FindByName(kResourceSpec);
    if (!spec)
        return;
    TavDictionary settings;
    TavDictionaryEntry* root = settings.GetRoot();
    settings.AddInt(root, "COLLECT_VALUE", 1);
    settings.AddFloat(root, "AUTO_COLLECT_TIME", 10.0f);
    settings.AddFloat(root, "COLLISION_COLLECTION_ACTIVE_TIME", 2.0f);
    if (DynamicObject* gem = DynamicObject::CreateFromSpecification(spec, AtPositionOf(m_owner), root)) {
        pp::RigidDynamic* from = DynamicRoot(&m_owner);
        pp::RigidDynamic* to = DynamicRoot(gem);
        // The gem carries on with the owner's motion, which needs a dynamic root on both sides.
        if (from && to) {
            to->setLinearVelocity(from->linearVelocity(), true);
            to->setAngularVelocity(from->angularVelocity(), true);
        }
        TellDropped(m_owner);
    }
    if (profile)
        DropRules::DeflateGemChance(profile->droppables, resource, chance,
                                    DroppablesData::GetProbabilityDeflation());
}

void Droppable::DropSeasonGift()
{
    const std::vector<TavStringT>& gifts = DroppablesData::GetSeasonGifts();
    // An empty list has no valid index to choose, so it must be ruled out before the pick.
    if (gifts.empty())
        return;
    const TavStringT& name = gifts[DropRules::ChooseSeasonGift(TavRandom::GlobalGetFloat(), gifts.size())];
    DynamicObjectSpecification* spec = DynamicObjectSpecification::FindByName(name.CStr());
    if (!spec)
        return;
    DynamicObject* gift = DynamicObject::CreateFromSpecification(spec, AtPositionOf(m_owner));
    if (!gift)
        return;
    gift->PlayObjectAnimation("OBJECT_APPEAR");
    if (pp::RigidDynamic* body = DynamicRoot(gift)) {
        // The gift hops straight up and spins about the vertical axis, whatever the owner's own
        // motion was.
        body->setLinearVelocity(pp::Vec3{0.0f, 4.0f, 0.0f}, true);
        body->setAngularVelocity(pp::Vec3{0.0f, 25.0f, 0.0f}, true);
    }
    TellDropped(m_owner);
}
