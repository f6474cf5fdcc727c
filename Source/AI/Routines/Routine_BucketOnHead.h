#pragma once

// Routine_BucketOnHead: the character wears a bucket until the player
// touches it; the touch ends the routine and becomes a drag of the bucket
// off the head. The wearing is one sub-state of the routine's state
// manager, which never completes by itself.

#include "AIStateManager.h"
#include "Routine.h"
#include "RoutineWorlds.h"

#include <cstdint>

// What wearing the bucket does in the world: the held item into a slot and
// out again, its physics in the scene, its collision and the drag that a
// touch turns into. The program installs its own; without one there is no
// bucket.
class BucketWorld {
public:
    virtual ~BucketWorld() = default;
    // The held item of that id into the slot; null when it cannot be held.
    virtual DynamicObject* HoldItem(int32_t itemId, int32_t slot) = 0;
    virtual void ReleaseHeldItem(int32_t slot, float value) = 0;
    virtual void SetPhysicsInScene(DynamicObject* item, bool inScene) = 0;
    virtual void ClearCollisionMode(DynamicObject* item) = 0;
    // A drag of the item from the gesture's touch, handed to the
    // interaction list.
    virtual void StartDrag(int32_t gesture, DynamicObject* item) = 0;
};

class Routine_BucketOnHead final : public Routine {
public:
    static constexpr int32_t kBucketItem = 415;
    static constexpr int32_t kHeadSlot = 2;
    static constexpr int32_t kWearState = 0;

    Routine_BucketOnHead(AIDirector& director, const RoutineWorlds& worlds);

    // The world it acts in, from its maker's record (null: nothing to act on).
    BucketWorld* GetWorld() const { return m_worlds.bucket; }

    int32_t GetKind() const override { return RoutineKind::kBucketOnHead; }
    bool HandlesGesture(int32_t gesture) const override;
    DynamicObject* GetBucket() const { return m_bucket; }
    void SetBucket(DynamicObject* bucket) { m_bucket = bucket; }

protected:
    void OnActivate() override;
    void OnDeactivate() override {}
    void Update(float dt) override;

private:
    const RoutineWorlds& m_worlds;

    bool PullOff(int32_t gesture);

    DynamicObject* m_bucket = nullptr;
    AIStateManager m_states;
};
