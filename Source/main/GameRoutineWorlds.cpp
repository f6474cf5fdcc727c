/*
 * Gives the ball tap, bucket and sparring routines their hold on the game: items in the Tumbo's
 * hands and on its head, and the finger being offered to them. One part holds the three worlds
 * together with the held items and the gesture offer they share. Install makes it and must come
 * first, since the gestures need its camera and the drag its game. OfferGesture makes a touch
 * findable for the length of one call to the director. UpdateHeldItems follows the Tumbo's joints
 * at each step, and ReleaseHeldItems gives a Tumbo's items up.
 */
#include "GameRoutineWorlds.h"

#include "GameTumboWiring.h"

#include "AIDirector.h"
#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"
#include "BodyMotion.h"
#include "Character/Tumbo/Tumbo.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "ExtendedTouchEvent.h"
#include "HeldItem/HeldItem.h"
#include "HeldItem/HeldItemManager.h"
#include "Interactions/InteractionCamera.h"
#include "Interactions/ObjectDragInteraction.h"
#include "Interactions/ProdInteractions.h"
#include "Interactions/SwipeInteractions.h"
#include "Interactions/TouchHitRecord.h"
#include "Audio/ObjectAudio.h"
#include "Routines/RoutineWorlds.h"
#include "Routines/Routine_BallTap.h"
#include "Routines/Routine_BucketOnHead.h"
#include "Routines/Routine_Sparring.h"
#include "SceneQueries.h"
#include "TavHashId.h"
#include "TouchManager.h"

#include <cmath>

namespace pp = platform::physics;

namespace {

// The ball the ball tap serves. The Tumbo's clips carry no held-item events
// yet, so the serve's ball is put into its hand when the routine takes it.
constexpr int32_t kBallItem = 414;

// --- Gestures: the finger offered to the running routine, known by its
// handle while the routine looks at it.
class GestureOffer {
public:
    bool Offer(AIDirector& director, const ExtendedTouchEvent* touch)
    {
        // The earlier offer is kept and put back at the end, so an offer made inside another one
        // leaves the outer one as it was, and outside every offer no touch pointer remains.
        const ExtendedTouchEvent* before = m_offered;
        const int32_t serialBefore = m_serial;
        m_offered = touch;
        // Wraps to 1 because adding to the largest value would overflow. Counting starts at 0 and
        // goes up before use, so 0 is never handed out as a handle.
        m_serial = m_serial == INT32_MAX ? 1 : m_serial + 1;
        // The routine looks the touch up through Find while this call runs, so touch and serial
        // must be set before it.
        const bool taken = director.CurrentRoutineHandlesGesture(m_serial);
        m_offered = before;
        // The number goes back too: from 0 an offer is made as 1, and the next one is 1 again. A
        // handle therefore means something only during the call that passed it and must not be
        // stored.
        m_serial = serialBefore;
        return taken;
    }
    const ExtendedTouchEvent* Find(int32_t gesture) const
    {
        // The pointer is tested as well as the number, since outside an offer no number may match.
        // During an inner offer with handle 2 the outer handle 1 finds nothing.
        return m_offered && gesture == m_serial ? m_offered : nullptr;
    }
    // The main camera the offered fingers are seen through, which Install
    // hands over before any routine is offered one.
    InteractionCamera::View& Camera() const { return *camera; }

    // Not owned. Camera() dereferences it unchecked.
    InteractionCamera::View* camera = nullptr;

private:
    const ExtendedTouchEvent* m_offered = nullptr;
    int32_t m_serial = 0;
};

// --- The Tumbo's held items, made for the Tumbo on first use.

constexpr int32_t kAttachTrackers[HeldItemManager::kSlotCount] = {
    Tumbo::kTrackerLeftHandAttachment, Tumbo::kTrackerRightHandAttachment, Tumbo::kTrackerHeadTop};

// One manager serves whichever Tumbo is the current one. The manager is given the addresses of the
// arrays below, so this object must not be copied or moved once it is in use.
class TumboHeldItems {
public:
    HeldItemManager* For(Tumbo* tumbo)
    {
        // Without a Tumbo the items of the last one are left alone; they go when another Tumbo
        // comes or when Release is called.
        if (!tumbo)
            return nullptr;
        // The first call for a different Tumbo ends the former one's items before the manager is
        // set up again, so nothing passes from one to the other.
        if (m_tumbo != tumbo) {
            m_manager.DestroyHeldItems();
            m_tumbo = tumbo;
            // The Tumbo's sounds are its own: an item comes out of nowhere
            // unheard.
            m_manager.Initialise(nullptr);
            // Copied here as well as at each step, so that an item taken before the next
            // UpdateHeldItems starts at the joints and not at the arrays' initial zero position.
            CopyAttachPoints(*tumbo);
            for (int32_t slot = 0; slot < HeldItemManager::kSlotCount; ++slot)
                m_manager.SetAttachPoint(slot, {m_position[slot], m_rotation[slot]});
        }
        return &m_manager;
    }
    // Even a mere question for the current items can switch the manager to a new Tumbo.
    HeldItemManager* Current() { return For(GameTumboWiring::GetTumbo()); }
    void CopyAttachPoints(const Tumbo& tumbo)
    {
        for (int32_t slot = 0; slot < HeldItemManager::kSlotCount; ++slot) {
            // The slots are the left hand (0), the right hand (1) and the top of the head (2), in
            // the order of kAttachTrackers.
            const JointTracker& joint = tumbo.GetJointTracker(kAttachTrackers[slot]);
            const QMP::Vector3& p = joint.GetPosition();
            const QMP::Quat& q = joint.GetOrientation();
            m_position[slot][0] = p.x, m_position[slot][1] = p.y, m_position[slot][2] = p.z;
            m_rotation[slot][0] = q.x, m_rotation[slot][1] = q.y, m_rotation[slot][2] = q.z;
            m_rotation[slot][3] = q.w;
        }
    }
    void Release(const Tumbo& tumbo)
    {
        // A Tumbo that no longer owns the items must not take its successor's away, so its release
        // is ignored.
        if (m_tumbo != &tumbo)
            return;
        m_manager.DestroyHeldItems();
        // Forgetting the owner makes the next For set everything up again, even for a new Tumbo
        // that happens to have the same address.
        m_tumbo = nullptr;
    }

private:
    // Only compared, never read through, so it does no harm when the Tumbo it names is already
    // gone.
    const Tumbo* m_tumbo = nullptr;
    HeldItemManager m_manager;
    // The attach joints, copied from the trackers every step; the manager
    // reads them where they are.
    float m_position[HeldItemManager::kSlotCount][3] = {};
    // Unturned rotations in x, y, z, w order. Four zeros would not be a rotation at all.
    float m_rotation[HeldItemManager::kSlotCount][4] = {{0.0f, 0.0f, 0.0f, 1.0f},
                                                        {0.0f, 0.0f, 0.0f, 1.0f},
                                                        {0.0f, 0.0f, 0.0f, 1.0f}};
};

// The object's root actor when it is a dynamic body; null otherwise.
pp::RigidActor* DynamicRoot(DynamicObject* object)
{
    // Exists comes before GetPhysics, because the pointer may belong to an object that has gone.
    PhysicsEntity* physics = object && DynamicObject::Exists(object) ? object->GetPhysics() : nullptr;
    pp::RigidActor* root = physics ? physics->GetRootActor() : nullptr;
    return BodyMotion::IsDynamic(root) ? root : nullptr;
}

void PlayOn(DynamicObject* object, const char* event)
{
    if (object && DynamicObject::Exists(object))
        ObjectAudio::PlayEvent(&object->GetAudio(), TavHashId(event), 0);
}

bool GestureRay(const GestureOffer& gestures, int32_t gesture, InteractionRay* ray)
{
    const ExtendedTouchEvent* touch = gestures.Find(gesture);
    // The ray is filled in only when the answer is true; for a handle that is not on offer it
    // stays unset.
    return touch && gestures.Camera().ScreenToWorldRay(touch->currentPixelPosition.x, touch->currentPixelPosition.y,
                                                       &ray->origin, &ray->direction);
}

class ProgramBallTapWorld final : public BallTapWorld {
public:
    explicit ProgramBallTapWorld(TumboHeldItems& held) : m_held(held) {}
    DynamicObject* ReleaseHeldItem(int32_t slot, float value) override
    {
        HeldItemManager* held = m_held.Current();
        if (!held)
            return nullptr;
        // Only the left hand gets a ball made for it, and only when it is empty. It is taken and
        // dropped within this one call, so the routine receives a free ball. The right hand and
        // the head drop just what they hold.
        if (slot == 0 && !held->GetHeldItem(0))
            held->HoldItem(0, kBallItem);
        return held->DropItem(slot, value);
    }
    QMP::Vector3 GetBallPosition(const DynamicObject* ball) const override
    {
        // A ball that has gone gets a default position, so the routine can go on asking without a
        // check.
        QMP::Vector3 p = DynamicObject::Exists(ball) ? ball->GetPosition() : QMP::Vector3();
        p.w = 1.0f;
        return p;
    }
    // The body is set on the arc's point and given the velocity that takes
    // it there, so that what it hits feels the ball's speed.
    void MoveBall(DynamicObject* ball, const QMP::Vector3& position, float dt) override
    {
        pp::RigidActor* body = DynamicRoot(ball);
        float at[3];
        float rotation[4];
        // The pose read here serves twice: its position is where the velocity starts from, and its
        // rotation is written back below, so that the move does not turn the ball.
        if (!BodyMotion::GetPose(body, at, rotation))
            return;
        const float to[3] = {position.x, position.y, position.z};
        // A step of no length would divide by zero; the ball is then placed without a new
        // velocity. Otherwise going from x 1.0 to 1.2 in 0.05 s gives 0.2 * 20 = 4 m/s.
        if (dt > 0.0f) {
            const float velocity[3] = {(to[0] - at[0]) * (1.0f / dt), (to[1] - at[1]) * (1.0f / dt),
                                       (to[2] - at[2]) * (1.0f / dt)};
            BodyMotion::SetLinearVelocity(body, velocity, true);
        }
        BodyMotion::SetPose(body, to, rotation, true);
    }
    void StartDestroyCountdown(DynamicObject* ball, float seconds) override
    {
        if (ball && DynamicObject::Exists(ball))
            ball->SetDestroyCountdown(seconds);
    }
    void PlayAudioEvent(DynamicObject* ball, const char* event) override { PlayOn(ball, event); }

private:
    TumboHeldItems& m_held;
};

class ProgramBucketWorld final : public BucketWorld {
public:
    ProgramBucketWorld(TumboHeldItems& held, const GestureOffer& gestures) : m_held(held), m_gestures(gestures) {}
    DynamicObject* HoldItem(int32_t itemId, int32_t slot) override
    {
        HeldItemManager* held = m_held.Current();
        // The manager takes the slot first and the item second, the reverse of this call. Both are
        // plain integers, so the compiler would not notice a swap.
        return held ? held->HoldItem(slot, itemId) : nullptr;
    }
    void ReleaseHeldItem(int32_t slot, float value) override
    {
        if (HeldItemManager* held = m_held.Current())
            held->DropItem(slot, value);
    }
    void SetPhysicsInScene(DynamicObject* item, bool inScene) override
    {
        if (item && DynamicObject::Exists(item))
            item->SetPhysicsInScene(inScene);
    }
    void ClearCollisionMode(DynamicObject* item) override
    {
        // Exists is asked before the cast, which has to read the object. Whatever is not a
        // HeldItem is left as it is.
        if (auto* held = dynamic_cast<HeldItem*>(item && DynamicObject::Exists(item) ? item : nullptr))
            held->SetCollisionMode(0, 0, 0);
    }
    // The finger takes the bucket by its middle.
    void StartDrag(int32_t gesture, DynamicObject* item) override
    {
        // The touch can be found only while it is on offer, so the routine has to start the drag
        // from inside its handling of the gesture.
        const ExtendedTouchEvent* touch = m_gestures.Find(gesture);
        PhysicsEntity* physics = item && DynamicObject::Exists(item) ? item->GetPhysics() : nullptr;
        PhysicsActorRecord* root = physics ? physics->GetRootActorRecord() : nullptr;
        if (!touch || !root || !root->actor || !game)
            return;
        // No ray is cast for this hit. The record is filled by hand from the body's own pose, so
        // the drag holds the bucket at that point wherever the finger touched it.
        TouchHitRecord record;
        record.gestureKind = 1;
        float at[3];
        float rotation[4];
        BodyMotion::GetPose(root->actor, at, rotation);
        record.hitPoint = Vector4(at[0], at[1], at[2], 1.0f);
        record.actorRecord = root;
        // The first shape stands for the one hit. A body without shapes must be caught here, as
        // front() of an empty list is undefined.
        record.shapeRecord = root->shapes.empty() ? nullptr : root->shapes.front().get();
        // No drag may come of it, and then there is nothing to add to the touches.
        if (ObjectDragInteraction* drag = ObjectDragInteraction::Construct(*touch, item, record, 1, *game))
            TouchManager::AddExtendedTouchEvent(drag);
    }

    // The interactions' answers the drag is made in (set at Install).
    InteractionGame::World* game = nullptr;

private:
    TumboHeldItems& m_held;
    const GestureOffer& m_gestures;
};

class ProgramSparringWorld final : public SparringWorld {
public:
    ProgramSparringWorld(TumboHeldItems& held, const GestureOffer& gestures) : m_held(held), m_gestures(gestures) {}
    bool GestureHitsSphere(int32_t gesture, const QMP::Vector3& centre, float radius) const override
    {
        InteractionRay ray;
        // The ray has no value until GestureRay answers true, so the sphere test has to stay
        // behind it.
        return GestureRay(m_gestures, gesture, &ray) && RayHitsSphere(ray, centre.x, centre.y, centre.z, radius);
    }
    void PlayHeldItemAudio(int32_t slot, const char* event) override
    {
        HeldItemManager* held = m_held.Current();
        // An empty slot or a missing Tumbo becomes null, which PlayOn passes over in silence.
        PlayOn(held ? held->GetHeldItem(slot) : nullptr, event);
    }
    void DeleteHeldItems() override
    {
        if (HeldItemManager* held = m_held.Current())
            held->DeleteHeldItems();
    }

private:
    TumboHeldItems& m_held;
    const GestureOffer& m_gestures;
};

// The routines' worlds with the Tumbo's held items and the offered gesture
// they share.
struct TumboRoutineWorlds final : public CompositionPart {
    // Must stay declared above the worlds: members are made in this order, and the worlds take
    // references to the held items and the gestures. Because of those references the struct cannot
    // be copied as a whole either.
    TumboHeldItems held;
    GestureOffer gestures;
    ProgramBallTapWorld ballTap{held};
    ProgramBucketWorld bucket{held, gestures};
    ProgramSparringWorld sparring{held, gestures};
};
TumboRoutineWorlds& RoutineWorldsOf(CompositionPart& part)
{
    // The cast is unchecked, so the part passed in has to be the one that Install returned.
    return static_cast<TumboRoutineWorlds&>(part);
}

} // namespace

CompositionPart& GameRoutineWorlds::Install(CompositionPartPtr& slot, RoutineWorlds& routines,
                                            InteractionGame::World& game, InteractionCamera::View& camera)
{
    TumboRoutineWorlds& worlds = MadePart<TumboRoutineWorlds>(slot);
    worlds.bucket.game = &game;
    worlds.gestures.camera = &camera;
    // The routines get plain pointers into the part, so the slot must keep it for as long as they
    // may run.
    routines.ballTap = &worlds.ballTap;
    routines.bucket = &worlds.bucket;
    routines.sparring = &worlds.sparring;
    return worlds;
}

bool GameRoutineWorlds::OfferGesture(CompositionPart& worlds, AIDirector& director, const ExtendedTouchEvent* touch)
{
    return RoutineWorldsOf(worlds).gestures.Offer(director, touch);
}

const ExtendedTouchEvent* GameRoutineWorlds::FindGesture(CompositionPart& worlds, int32_t gesture)
{
    // Null outside OfferGesture, whatever the handle.
    return RoutineWorldsOf(worlds).gestures.Find(gesture);
}

InteractionCamera::View& GameRoutineWorlds::Camera(CompositionPart& worlds)
{
    return RoutineWorldsOf(worlds).gestures.Camera();
}

HeldItemManager* GameRoutineWorlds::GetHeldItems(CompositionPart& worlds)
{
    return RoutineWorldsOf(worlds).held.Current();
}

void GameRoutineWorlds::UpdateHeldItems(CompositionPart& worlds, Tumbo& tumbo)
{
    TumboHeldItems& items = RoutineWorldsOf(worlds).held;
    // The manager is used without a check below because For gives null only for a null Tumbo, and
    // here there is a reference.
    HeldItemManager* held = items.For(&tumbo);
    // Has to come before Update: the manager reads these arrays in place, and with the old values
    // the items would trail the joints by one step.
    items.CopyAttachPoints(tumbo);
    held->Update({}, tumbo.HasFlag(AnimNetworkInstance::kAllFlags, OUT_OF_ACTION));
    // An item worn in the physics scene (the bucket) is carried where it is
    // drawn, so that what touches it finds it there.
    for (int32_t slot = 0; slot < HeldItemManager::kSlotCount; ++slot) {
        HeldItem* item = held->GetHeldItem(slot);
        pp::RigidActor* body = DynamicRoot(item);
        // Empty slots, items without a dynamic body and bodies outside a scene are passed over;
        // they have nothing that could be touched.
        if (!body || !SceneQueries::SceneOf(body))
            continue;
        float p[3];
        float q[4];
        item->GetHeldPose(p, q);
        const float still[3] = {0.0f, 0.0f, 0.0f};
        BodyMotion::SetPose(body, p, q, false);
        // Speed gathered since the last step is wiped out, or it would carry the body away from
        // the held pose before it is placed again.
        BodyMotion::SetLinearVelocity(body, still, false);
        BodyMotion::SetAngularVelocity(body, still, false);
    }
}

void GameRoutineWorlds::ReleaseHeldItems(CompositionPart& worlds, const Tumbo& tumbo)
{
    RoutineWorldsOf(worlds).held.Release(tumbo);
}
