/*
 * Puts a held item into the head slot when the routine starts and keeps it there until a gesture
 * takes it off. Activation queues one sub-state, which takes the item from the BucketWorld and
 * stores it in the routine, where both its own Exit and the gesture path find it. A gesture ends
 * the routine only while that sub-state is at the front of the queue.
 */
#include "Routine_BucketOnHead.h"

namespace {


class BucketOnHeadState_Wear final : public AIState {
public:
    explicit BucketOnHeadState_Wear(Routine_BucketOnHead* routine)
        : AIState(Routine_BucketOnHead::kWearState, routine, nullptr), m_owner(routine)
    {
    }
    int32_t Enter() override
    {
        BucketWorld* world = m_owner->GetWorld();
        DynamicObject* bucket =
            world ? world->HoldItem(Routine_BucketOnHead::kBucketItem, Routine_BucketOnHead::kHeadSlot) : nullptr;
        m_owner->SetBucket(bucket);
        // Without a world, or when the item cannot be held, the bucket is null; the state still
        // waits, and a gesture then ends the routine with nothing to drag.
        if (bucket) {
            world->SetPhysicsInScene(bucket, true);
            world->ClearCollisionMode(bucket);
        }
        return 1;
    }
    // Worn until the player pulls it off.
    int32_t Update(float) override { return 0; }
    int32_t Exit() override
    {
        BucketWorld* world = m_owner->GetWorld();
        if (DynamicObject* bucket = m_owner->GetBucket(); bucket && world) {
            world->SetPhysicsInScene(bucket, false);
            world->ReleaseHeldItem(Routine_BucketOnHead::kHeadSlot, 0.0f);
        }
        m_owner->SetBucket(nullptr);
        return 1;
    }

private:
    Routine_BucketOnHead* m_owner;
};

} // namespace

Routine_BucketOnHead::Routine_BucketOnHead(AIDirector& director, const RoutineWorlds& worlds)
    : Routine(director), m_worlds(worlds)
{
    m_states.AddState(new BucketOnHeadState_Wear(this));
}

void Routine_BucketOnHead::OnActivate()
{
    m_states.Reset();
    m_states.RequestState(kWearState);
}

void Routine_BucketOnHead::Update(float dt)
{
    if (m_states.GetQueuedCount() > 0) {
        m_states.Update(dt);
        return;
    }
    SetDone();
    SetStarted(true);
}

bool Routine_BucketOnHead::HandlesGesture(int32_t gesture) const
{
    // Asking has effects despite the const: a true answer means the routine has been marked done.
    return const_cast<Routine_BucketOnHead*>(this)->PullOff(gesture);
}

bool Routine_BucketOnHead::PullOff(int32_t gesture)
{
    const AIState* front = m_states.GetFront();
    if (!front || front->GetIndex() != kWearState)
        return false;
    SetDone();
    if (m_bucket && GetWorld()) {
        GetWorld()->StartDrag(gesture, m_bucket);
        GetWorld()->SetPhysicsInScene(m_bucket, false);
        GetWorld()->ReleaseHeldItem(kHeadSlot, -1.0f);
    }
    // Cleared so that Exit, should it run later, does not release the head slot again.
    m_bucket = nullptr;
    return true;
}
