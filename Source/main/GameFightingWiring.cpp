/*
 * Gives the fighting routines their view of the game, and feeds two things back to them: the
 * strike data read from the animation network's cache and the physics contacts of the Tumbo's
 * body. One part in the composition's slot does all of this. Install registers it with the network
 * cache and the contact modifier, and Uninstall takes both registrations back. Strike data is
 * written into the punch-bag table, from which FightMoves builds the list the routines choose
 * from. A landed hit runs through StrikeObject, which pushes the body and records the hit, and
 * then OnStrikeLanded, which turns the record into a durability impact.
 */
#include "GameFightingWiring.h"

#include "AIDirector.h"
#include "AnimNetworkInstance.h"
#include "Balloon/Balloon.h"
#include "BodyMotion.h"
#include "Character/Tumbo/Emotion/InterestDirector.h"
#include "Character/Tumbo/Tumbo.h"
#include "Character/Tumbo/TumboAudio.h"
#include "Character/Tumbo/TumboRadar.h"
#include "CharacterNavigator.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectWorld.h"
#include "DynamicObject/HittableObject.h"
#include "DynamicObject/NavigationComponent.h"
#include "DynamicObject/ObjectDurability.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameFingerHolds.h"
#include "GameTumboWiring.h"
#include "Interactions/CharacterGrabInteraction.h"
#include "Interactions/InteractionList.h"
#include "PhysicsContact.h"
#include "VFX/RenderTrail.h"
#include "Minigames/Minigame.h"
#include "Minigames/MinigameManager.h"
#include "Minigames/Minigame_Dummy.h"
#include "Minigames/Minigame_Punchbag.h"
#include "Minigames/MinigameZone.h"
#include "PhysicsFilter.h"
#include "PunchBag/PunchBag.h"
#include "Routines/FightingRoutines.h"
#include "Routines/Routine_Fighting.h"
#include "TumboNetworkCache.h"

#include <cmath>
#include <vector>

namespace {

// The Tumbo's trackers a striking joint reads (hands, ankles, head top).
constexpr int32_t kTrackers[5] = {Tumbo::kTrackerLeftHandAttachment, Tumbo::kTrackerRightHandAttachment,
                                  Tumbo::kTrackerLeftAnkle, Tumbo::kTrackerRightAnkle, Tumbo::kTrackerHeadTop};

// Looked up at every use and not stored, so no method here keeps a Tumbo that has gone. Callers
// must handle null.
Tumbo* T()
{
    return GameTumboWiring::GetTumbo();
}

// Reads exactly three floats and sets w to 1, as for a point.
QMP::Vector3 V(const float* p)
{
    return {p[0], p[1], p[2], 1.0f};
}

// The punch-bag table's strike moves as the fight reads them: made once
// for each load of the table (its strings stay with the table, and a new
// game's load may reuse the old one's storage), the moves whose joint is
// none of the nine left out.
class FightMoves {
public:
    // The pointer leads into the vector's own storage, so it holds only until a call after a new
    // table load rebuilds the list. An empty list gives null with a count of 0.
    FightMove* Get(int32_t* count)
    {
        Refresh();
        *count = static_cast<int32_t>(m_moves.size());
        return m_moves.empty() ? nullptr : m_moves.data();
    }

private:
    void Refresh()
    {
        // The table's generation tells one load from the next even when the new table lies at the
        // same address, which comparing pointers would miss. While it stays the same, the list and
        // the pointers given out stay as they are.
        const uint32_t generation = PunchBag::GetTableGeneration();
        if (m_built && generation == m_generation)
            return;
        m_built = true;
        m_generation = generation;
        const uint32_t count = PunchBag::GetMoveCount();
        m_moves.clear();
        for (uint32_t i = 0; i < count; ++i) {
            const PunchBagMove* source = PunchBag::GetMove(i);
            // Skipped moves leave no gap, so a position in this list is not a position in the
            // table. If the second of five moves has no strike part, the list has four entries and
            // the table's index 2 becomes index 1 here. The network's own index travels in
            // networkIndex.
            if (!source || source->strikePart == StrikePart::kNone)
                continue;
            FightMove move;
            // A borrowed pointer, as is unlockName below: both are good only while this load of
            // the table lives.
            move.name = source->name.CStr();
            move.networkIndex = source->kinetraIndex;
            move.joint = static_cast<int32_t>(source->strikePart);
            move.punchbagMove = source->punchbagMove;
            move.dummyMove = source->dummyMove;
            move.dynamicObjectMove = source->dynamicObject;
            move.qualityMove = source->qualityMove;
            move.minSkillLevel = source->minSkillLevel;
            move.maxSkillLevel = source->maxSkillLevel;
            move.slideAmount = source->slideAmount;
            move.jumpSlideAmount = source->jumpSlideAmount;
            move.unlockName = source->unlockableItemName.CStr();
            move.hasJump = source->hasJumpVariation;
            move.unlocked = source->unlocked;
            // Strike values are copied when the list is built. What WriteStrikeData puts into the
            // table later is not seen until the generation changes, so the strike data has to be
            // written before the first Get after a load.
            move.normal.strikeOffset = source->strikeSample.position;
            move.normal.strikeTime = source->strikeSample.time;
            move.normal.lungeWindow = source->strikeEventValue;
            move.jump.strikeOffset = source->jumpStrikeSample.position;
            move.jump.strikeTime = source->jumpStrikeSample.time;
            move.jump.lungeWindow = source->jumpStrikeEventValue;
            m_moves.push_back(move);
        }
    }

    // Needed beside the generation: a table whose generation is 0 would otherwise look already
    // built at the first call.
    bool m_built = false;
    uint32_t m_generation = 0;
    std::vector<FightMove> m_moves;
};

class ProgramFightingWorld final : public FightingWorld,
                                   public PhysicsContactFighting,
                                   public TumboNetworkCache::StrikeDataTarget,
                                   public CompositionPart {
public:
    ~ProgramFightingWorld() override
    {
        // Cleared only if it still points here, so destroying an old part does not cut off another
        // that has registered since.
        if (GetPhysicsContactModifier().fighting == this)
            GetPhysicsContactModifier().fighting = nullptr;
    }
    // The main network's cache, as it loads, writes each move's strike.
    void WriteStrikeData(const TumboNetworkCache& cache) override;
    // PhysicsContactFighting: the physics step's contacts of the Tumbo's body
    // with a hittable object reach the fighting routine running.
    int32_t RoutineKind() override;
    int32_t FightingContact(const platform::physics::Shape& marked, const platform::physics::Shape& hittable,
                            const platform::physics::Vec3& normal, const platform::physics::Vec3& position) override;

    bool HasFlag(FlagSet set, uint32_t flag) const override
    {
        // The FlagSet value is the index into this table, so the order must follow that
        // enumeration, and a set added there needs an entry here.
        static constexpr uint32_t kSets[] = {AnimNetworkInstance::kMainFlags, AnimNetworkInstance::kDestinationFlags,
                                             AnimNetworkInstance::kAllFlags};
        const Tumbo* tumbo = T();
        return tumbo && tumbo->HasFlag(kSets[set], flag);
    }
    bool HasSampledEvent(int32_t value, float* weight) const override
    {
        const Tumbo* tumbo = T();
        const AnimNetworkInstance* instance = tumbo ? tumbo->GetNetworkInstance() : nullptr;
        float w = 0.0f;
        const bool found = instance && instance->GetSampledEvents().Find(-1, value, &w) != 0;
        // The weight is optional for the caller. It starts at 0, which is what the caller gets
        // when there is no Tumbo or no network instance.
        if (weight)
            *weight = w;
        return found;
    }
    void Broadcast(const char* request) override
    {
        if (Tumbo* tumbo = T())
            tumbo->SendRequest(request);
    }
    void SetControlParameter(const char* name, float value) override
    {
        if (Tumbo* tumbo = T())
            tumbo->SetControlParameterByName(name, value);
    }
    bool GetNodeTime(const char* node, float* time) const override
    {
        const Tumbo* tumbo = T();
        const AnimNetworkInstance* instance = tumbo ? tumbo->GetNetworkInstance() : nullptr;
        // A missing instance is given -1, so it takes the same path as a node that is not active.
        // A fraction of exactly 0 still counts as running. On false the caller's time is left
        // untouched.
        const float fraction = instance ? instance->GetActiveNodeTimeByName(node) : -1.0f;
        if (fraction < 0.0f)
            return false;
        if (time)
            *time = fraction;
        return true;
    }
    // The network's held-feet and soft drives play no animation states: a
    // fight in either would stand still in its stance and never strike, so
    // the body stays in the full-body drive the radar asks for every frame.
    void RequestDrive(uint32_t) override {}
    void SetRadarKnockThreshold(float impulse) override
    {
        if (Tumbo* tumbo = T())
            tumbo->GetRadar().SetThresholdB(impulse);
    }
    QMP::Vector3 GetRootPosition() const override
    {
        const Tumbo* tumbo = T();
        return tumbo ? tumbo->GetRootPosition() : QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    }
    QMP::Vector3 GetForward() const override
    {
        const Tumbo* tumbo = T();
        if (!tumbo)
            return {0.0f, 0.0f, 1.0f};
        const QMP::Quat q = tumbo->GetRootOrientation();
        // This is the orientation's forward (+Z) axis with its height dropped. A quarter turn
        // about the vertical, q = (0, 0.707, 0, 0.707), gives x = 2 * 0.5 = 1 and z = 1 - 2 * 0.5
        // = 0, so the Tumbo faces +X.
        QMP::Vector3 f(2.0f * (q.x * q.z + q.w * q.y), 0.0f, 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        // A body facing straight up or down leaves no horizontal direction to normalise, so +Z
        // stands in. Written as "not greater than zero", the test also catches a length that is
        // not a number.
        if (!(f.normalise() > 0.0f))
            return {0.0f, 0.0f, 1.0f};
        return f;
    }
    void GetTracker(int32_t tracker, QMP::Vector3* position, QMP::Vector3* velocity) const override
    {
        const Tumbo* tumbo = T();
        // The trackers are numbered 0 to 4 in the order of kTrackers, which the index below relies
        // on. For other numbers, or without a Tumbo, the root position is given instead. Both
        // output pointers are written on every path, so neither may be null.
        if (!tumbo || tracker < 0 || tracker > 4) {
            *position = GetRootPosition();
            *velocity = QMP::Vector3();
            return;
        }
        const JointTracker& joint = tumbo->GetJointTracker(kTrackers[tracker]);
        *position = joint.GetPosition();
        *velocity = joint.GetVelocity();
    }
    bool IsRigPart(const void* shape, const char* name) const override
    {
        const Tumbo* tumbo = T();
        return tumbo && tumbo->IsRigPartShape(static_cast<const platform::physics::Shape*>(shape), name);
    }
    void SetRootMotion(const QMP::Vector3& offset, float duration) override
    {
        if (Tumbo* tumbo = T())
            tumbo->SetRootMotion(offset, 0.0f, duration);
    }
    void ClearRootMotion() override
    {
        if (Tumbo* tumbo = T())
            tumbo->ClearRootMotion();
    }
    // A finger holds the Tumbo: a character grab is under way.
    bool IsCharacterHeld() const override { return CharacterGrabInteraction::GetLiveCount() > 0; }
    float GetConsumableTimeLeft(int32_t effect) const override
    {
        const Tumbo* tumbo = T();
        return tumbo ? tumbo->GetConsumableTimeLeft(effect) : 0.0f;
    }

    bool IsNavigatorIdle() const override
    {
        const CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
        // A missing navigator counts as idle, so a routine waiting for a move to end is not held
        // up by one that could never start.
        return !navigator || navigator->GetState() == CharacterNavigator::kIdle;
    }
    void GoTo(const QMP::Vector3& goal, const QMP::Vector3& facing, uint32_t moveFlags) override
    {
        if (CharacterNavigator* navigator = GameTumboWiring::GetNavigator())
            navigator->GoTo(goal, facing, moveFlags, 0, 0.8f, 10.0f);
    }
    void SetDestination(const QMP::Vector3& goal, const QMP::Vector3& facing) override
    {
        if (CharacterNavigator* navigator = GameTumboWiring::GetNavigator())
            navigator->SetDestination(goal, facing);
    }
    // The navigator keeps the flags its move began with.
    void SetMoveFlags(uint32_t) override {}
    // The frame already steps a running move (GameTumboWiring::UpdateNavigator);
    // the fight steps one that is over, whose shuffle still follows the
    // target's spot as it moves.
    void UpdateNavigator(float dt) override
    {
        CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
        if (navigator && navigator->GetState() != CharacterNavigator::kMoving)
            navigator->Update(dt);
    }
    void StopNavigator() override
    {
        if (CharacterNavigator* navigator = GameTumboWiring::GetNavigator())
            navigator->Stop();
    }

    int32_t GetActiveMinigame() const override
    {
        const int32_t type = MinigameManager::GetActiveMinigameType();
        // Any other minigame is reported as 0, the same as none, so the fight reacts only to the
        // punch bag and the dummy.
        return type == kMinigamePunchbag || type == kMinigameDummy ? type : 0;
    }
    bool IsInsideMinigameZone(const QMP::Vector3& position) const override
    {
        const float p[4] = {position.x, position.y, position.z, 1.0f};
        return Minigame::GetSharedZone().Contains(p, 0.0f, 0.85f);
    }
    QMP::Vector3 GetMinigameZoneCentre() const override { return V(Minigame::GetSharedZone().GetCentre()); }
    float GetMinigameZoneRadius() const override { return Minigame::GetSharedZone().GetRadius(); }
    float GetCompetency() const override
    {
        const Minigame* minigame = MinigameManager::GetActiveMinigame();
        return minigame ? minigame->ComputeCompetency() : 0.0f;
    }
    // The coming strike completes an interval of consecutive moves.
    bool IsQualityStrikeAllowed() const override
    {
        const Minigame* minigame = MinigameManager::GetActiveMinigame();
        // The strike about to be made is counted in: after 4 consecutive moves the question is
        // whether 5 completes an interval. Outside a minigame the answer is false.
        return minigame && Minigame::IsMoveIntervalComplete(minigame->GetConsecutiveMoves() + 1);
    }
    // The unlock data is not read by the fight yet.
    const char* GetForcedUnlock() const override { return nullptr; }
    int32_t OnMinigameStrike(int32_t type, DynamicObject* target, const QMP::Vector3& point,
                             const QMP::Vector3& direction, const FightMove& move) override
    {
        Minigame* minigame = MinigameManager::GetActiveMinigame();
        // The static casts below depend on this test: only when the active minigame is of the
        // given type is it the class they name. A strike for a minigame that has ended or been
        // replaced counts for nothing and returns 0.
        if (!minigame || MinigameManager::GetActiveMinigameType() != type)
            return 0;
        const float p[4] = {point.x, point.y, point.z, 1.0f};
        const float d[4] = {direction.x, direction.y, direction.z, 0.0f};
        if (type == kMinigameDummy)
            static_cast<Minigame_Dummy*>(minigame)->OnStrike(target, p, d, move.qualityMove);
        else if (type == kMinigamePunchbag)
            static_cast<Minigame_Punchbag*>(minigame)->OnStrike(target, p, d, move.qualityMove);
        // Read after OnStrike, so that moves the strike itself added to the session are in the
        // returned count.
        return static_cast<int32_t>(minigame->GetSessionMoves());
    }
    void StartMinigame(int32_t type) override { MinigameManager::StartMinigame(type, nullptr); }
    void StopActiveMinigame() override { MinigameManager::StopActiveMinigame(); }

    FightMove* GetMoves(int32_t* count) override { return m_moves.Get(count); }
    bool IsMoveUnlocked(const FightMove&) const override { return true; }
    bool IsTrainingUnlockForTarget(const FightMove&) const override { return false; }

    bool IsDestroyed(const DynamicObject* object) const override { return object->IsDestroyed(); }
    bool IsHittableEnabled(const DynamicObject* object) const override
    {
        const HittableObject* hittable = object->GetHittableObject();
        // A hittable without data counts as enabled, while an object without a hittable part does
        // not.
        return hittable && (!hittable->GetData() || hittable->GetData()->isHittable);
    }
    float GetDestroyCountdown(const DynamicObject* object) const override { return object->GetDestroyCountdown(); }
    bool IsPlacementObject(const DynamicObject* object) const override
    {
        return object->GetObjectWorld().IsSelectedInPlacement(object);
    }
    // The punch bag a player carries is busy, so the routine keeps it as
    // its target.
    bool IsBeingInteractedWith(const DynamicObject* object) const override
    {
        return GameFingerHolds::IsObjectHeld(object);
    }
    int32_t CountBalloons(const DynamicObject* object) const override
    {
        return Balloon::CountAttachedBalloons(object, "");
    }
    QMP::Vector3 GetObjectPosition(const DynamicObject* object) const override
    {
        const HittableObject* hittable = object->GetHittableObject();
        // Prefers the centre of mass, which can lie away from the object's position;
        // GetTargetShape makes the same choice, so the two agree on where the target is.
        return hittable ? hittable->GetCentreOfMass() : object->GetPosition();
    }
    float GetBoundsBottom(const DynamicObject* object) const override
    {
        float low[3];
        float high[3];
        object->GetWorldBounds(low, high);
        return low[1];
    }
    float GetObjectUsage(const DynamicObject*) const override { return 2.0f; }
    void GetTargetShape(const DynamicObject* object, FightTargetShape* out) const override
    {
        const HittableObject* hittable = object->GetHittableObject();
        *out = FightTargetShape();
        // The world's axes are set first so that a target without a hittable part still has a
        // usable frame.
        out->axes[0] = {1.0f, 0.0f, 0.0f};
        out->axes[1] = {0.0f, 1.0f, 0.0f};
        out->axes[2] = {0.0f, 0.0f, 1.0f};
        if (!hittable) {
            // Without a hittable part both centres fall back to the object's position, and the
            // extents and motion keep the values of a fresh FightTargetShape.
            out->centreOfMass = out->boundsCentre = object->GetPosition();
            return;
        }
        out->centreOfMass = hittable->GetCentreOfMass();
        out->boundsCentre = hittable->GetBoundsCentre();
        // Each axis is taken from the first three numbers of one row of the transform, so the
        // shape turns with the body.
        const PhysicsMatrix m = hittable->GetCentreOfMassTransform();
        for (int32_t i = 0; i < 3; ++i)
            out->axes[i] = {m.m[i][0], m.m[i][1], m.m[i][2]};
        out->halfExtents = hittable->GetCachedLocalHalfExtents();
        out->moving = true;
        out->velocity = hittable->GetLinearVelocity();
        out->acceleration = hittable->GetAcceleration();
    }
    void UpdateTargetMotion(DynamicObject* object, float dt) override
    {
        if (HittableObject* hittable = object->GetHittableObject())
            hittable->UpdateMotion(dt);
    }
    void ResetTargetMotion(DynamicObject* object) override
    {
        if (HittableObject* hittable = object->GetHittableObject())
            hittable->ResetMotion();
    }
    void SetTargeted(DynamicObject* object, bool on) override
    {
        if (HittableObject* hittable = object->GetHittableObject())
            hittable->SetHittableMarker(on);
        // The radar and the look are updated for every object, even one without a hittable part to
        // mark. Each call with true needs a later one with false for the same object, or it stays
        // tracked and ignored by the radar and keeps its entry in m_looks.
        TumboRadar::SetObjectTracked(object, on);
        TumboRadar::SetObjectIgnored(object, on);
        SetLookedAt(object, on);
    }
    // A fought object's navigation obstacle is suspended, so that the
    // Tumbo's path may lead into it.
    void SetNavigationFlag(DynamicObject* object, bool on) override
    {
        if (NavigationComponent* navigation = object->GetNavigation())
            navigation->SetSuspended(on);
    }
    bool GetNavigationFlag(const DynamicObject* object, bool* flag) const override
    {
        const NavigationComponent* navigation = object->GetNavigation();
        if (!navigation)
            return false;
        // The return value tells whether there is an obstacle at all, and the flag whether it is
        // suspended. On false the flag is not written, and a caller needing only the first answer
        // may pass null.
        if (flag)
            *flag = navigation->IsSuspended();
        return true;
    }
    void StrikeObject(DynamicObject* target, const void*, const void* characterShape, const QMP::Vector3& impulse,
                      const QMP::Vector3& normal, const QMP::Vector3& position) override
    {
        HittableObject* hittable = target->GetHittableObject();
        if (!hittable)
            return;
        // The hittable part's own actor is preferred, with its owner's as the fallback. The push
        // and the record search below must use the same one, or the hit would be filed under a
        // body that was not struck.
        platform::physics::RigidActor* actor = hittable->GetActor() ? hittable->GetActor() : hittable->GetOwnerActor();
        // Only a dynamic body can be pushed by an impulse. A static or kinematic target gets no
        // push, but its hit is still recorded below.
        if (BodyMotion::IsDynamic(actor)) {
            const float push[3] = {impulse.x, impulse.y, impulse.z};
            BodyMotion::AddForce(actor, push, BodyMotion::Push::Impulse);
        }
        // The hit is kept on the struck body's record (its point in the
        // body's frame), for the durability's impact.
        PhysicsActorRecord* record = nullptr;
        // The record stays null if the target has no physics or none of its records belongs to the
        // struck actor; the hit is then passed on without one.
        if (const PhysicsEntity* physics = target->GetPhysics())
            for (const auto& candidate : physics->GetActorRecords())
                if (candidate && candidate->actor == actor)
                    record = candidate.get();
        hittable->RecordHit(record, const_cast<void*>(characterShape), normal, position);
    }
    void OnStrikeLanded(DynamicObject* target, bool endInteractions) override
    {
        // Done before the checks below, so interactions end even for a target that has no
        // durability to damage.
        if (endInteractions)
            InteractionList::EndInteractionsWithEntity(target);
        const HittableObject* hittable = target->GetHittableObject();
        Durability* durability = target->GetDurability();
        if (!hittable || !durability)
            return;
        // The recorded hit, where the struck body is now.
        PhysicsContact contact;
        contact.actors[0] = hittable->GetActor();
        QMP::Vector3 point;
        // The point and the normal come from the hit that StrikeObject recorded, so that call has
        // to come first for the same target; otherwise an older hit would be reported.
        hittable->GetHitPoint(&point);
        const QMP::Vector3& normal = hittable->GetHitVector();
        for (int32_t i = 0; i < 3; ++i) {
            // Reads x, y and z as three floats in a row, which relies on QMP::Vector3 keeping them
            // next to each other in that order.
            contact.position[i] = (&point.x)[i];
            contact.normal[i] = (&normal.x)[i];
        }
        durability->OnImpact(contact);
    }
    const char* GetSpecificationName(const DynamicObject* object) const override { return object->GetName(); }
    const char* GetObjectName(const DynamicObject* object) const override { return object->GetName(); }
    void PlayImpactSound(bool quality) override { TumboAudio::PlayImpactEvent(quality); }
    void* StartTrail(int32_t colour, const QMP::Vector3& position) override
    {
        const float p[4] = {position.x, position.y, position.z, 1.0f};
        return RenderTrail::Start(colour == 0 ? TrailColour::Gold : TrailColour::Blue, p, 0.3f);
    }
    void AddTrailPoint(void* trail, const QMP::Vector3& position) override
    {
        const float p[4] = {position.x, position.y, position.z, 1.0f};
        RenderTrail::AddPoint(static_cast<RenderTrail*>(trail), p);
    }
    void StopTrail(void* trail) override { RenderTrail::Stop(static_cast<RenderTrail*>(trail)); }

private:
    // The Tumbo looks at what it fights: a Dynamic Object interest of
    // priority 1000, forced as a routine's look is, for as long as the
    // object is a target. Each fighting routine has one target at a time, so
    // a few entries do.
    struct Look {
        // Null marks a free entry, which is why clearing an entry means assigning a fresh Look.
        const DynamicObject* object = nullptr;
        const Tumbo* tumbo = nullptr;
        uint32_t handle = 0;
    };
    static constexpr float kTargetInterestPriority = 1000.0f;

    void SetLookedAt(const DynamicObject* object, bool on)
    {
        const Tumbo* tumbo = T();
        // Runs for on and off alike: any entry the object already has is released first. Targeting
        // the same object twice therefore renews its interest and does not leave a second one
        // whose handle is lost.
        for (Look& look : m_looks) {
            if (look.object != object)
                continue;
            // An interest of a Tumbo that has gone went with it.
            if (look.tumbo == tumbo)
                GameTumboWiring::UnregisterInterest(look.handle);
            look = Look();
        }
        if (!on || !tumbo)
            return;
        // Takes the first free entry. If all eight are in use the loop ends without registering
        // anything: a ninth object can still be fought, but the Tumbo is not made to look at it.
        for (Look& look : m_looks) {
            if (look.object)
                continue;
            look.object = object;
            look.tumbo = tumbo;
            look.handle = GameTumboWiring::RegisterObjectInterest(kInterestDynamicObject, true, 0.0f,
                                                                  kTargetInterestPriority, object);
            return;
        }
    }

    Look m_looks[8];
    // The punch bag's moves as the routine reads them.
    FightMoves m_moves;
};

int32_t ProgramFightingWorld::RoutineKind()
{
    // The answer is -1 when there is no director. The contact code gets only the kind from here,
    // and the routine itself is reached in FightingContact.
    const AIDirector* director = AIDirector::Of(T());
    return director ? director->GetCurrentRoutineKind() : -1;
}

int32_t ProgramFightingWorld::FightingContact(const platform::physics::Shape& marked,
                                              const platform::physics::Shape& hittable,
                                              const platform::physics::Vec3& normal,
                                              const platform::physics::Vec3& position)
{
    AIDirector* director = AIDirector::Of(T());
    if (!director)
        return 0;
    // The normal is passed with w = 0 as a direction and the position with w = 1 as a point. The
    // shapes go on as addresses, without a change of ownership.
    return Routine_Fighting::OnPhysicsContact(*director, &marked, &hittable,
                                              QMP::Vector3(normal.x, normal.y, normal.z, 0.0f),
                                              QMP::Vector3(position.x, position.y, position.z, 1.0f));
}

// Each punch-bag move's strike from its clip: the joint's offset at the hit,
// the hit time and the lunge window.
void ProgramFightingWorld::WriteStrikeData(const TumboNetworkCache& cache)
{
    // Fills one sample and its window together or not at all: an empty path, or a clip the cache
    // cannot compute, leaves both with their earlier values.
    auto write = [&cache](const PunchBagMove& move, const TavStringT& path, StrikeSample& sample, float& window) {
        MoveStrikeData data;
        if (path.IsEmpty() || !cache.ComputeMoveStrikeData(path.CStr(), move.kinetraJoint.CStr(), data))
            return;
        sample.position = data.strikeOffset;
        // The orientation is a quaternion carried in a four-component vector, with x, y, z and w
        // in the same places. It must not be treated as a direction or normalised as one.
        sample.orientation = QMP::Vector3(data.rootOrientation.x, data.rootOrientation.y, data.rootOrientation.z,
                                          data.rootOrientation.w);
        sample.time = data.hitTime;
        window = data.hitWindowLength;
    };
    for (uint32_t i = 0; i < PunchBag::GetMoveCount(); ++i) {
        PunchBagMove* move = PunchBag::GetMove(i);
        if (!move)
            continue;
        write(*move, move->kinetraPath, move->strikeSample, move->strikeEventValue);
        // The jump clip is read with the same joint as the normal one, into its own sample and
        // window. A move without a jump variation keeps whatever its jump fields held.
        if (move->hasJumpVariation)
            write(*move, move->jumpVariationPath, move->jumpStrikeSample, move->jumpStrikeEventValue);
    }
}

} // namespace

namespace {

Routine_Dummy* DummyRoutine()
{
    const AIDirector* director = AIDirector::Of(T());
    // Null covers three cases: no director, no such routine, or a routine of another class. Both
    // functions below then do nothing.
    return director ? dynamic_cast<Routine_Dummy*>(director->GetRoutine(RoutineKind::kDummy)) : nullptr;
}

} // namespace

void GameFightingWiring::OfferDummy(DynamicObject* dummy)
{
    // An offer made while there is no routine is dropped and not queued, so the dummy has to be
    // offered again once the player's director exists.
    if (Routine_Dummy* routine = DummyRoutine())
        routine->AddDummy(dummy);
}

void GameFightingWiring::WithdrawDummy(DynamicObject* dummy)
{
    if (Routine_Dummy* routine = DummyRoutine())
        routine->OnObjectRemoved(dummy);
}

FightingWorld& GameFightingWiring::Install(CompositionPartPtr& slot)
{
    // With the slot already filled, the existing part is answered and registered again, so a
    // second Install does not lose the part's state.
    ProgramFightingWorld& part = MadePart<ProgramFightingWorld>(slot);
    // The cache writes the strikes while the main network loads, so this must be set before that
    // load; a target set later would miss the data.
    TumboNetworkCache::SetStrikeDataTarget(&part);
    GetPhysicsContactModifier().fighting = &part;
    return part;
}

void GameFightingWiring::Uninstall()
{
    // The cache holds a plain pointer to the part, and the part's destructor clears only the
    // contact registration. Uninstall therefore has to run before the slot lets the part go.
    TumboNetworkCache::SetStrikeDataTarget(nullptr);
    GetPhysicsContactModifier().fighting = nullptr;
}
