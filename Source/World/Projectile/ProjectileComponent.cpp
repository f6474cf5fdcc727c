/*
 * Predicts when a ball will reach the character, starts the reaction that fits the time left, and
 * gives a deflected ball its new flight. UpdateAll walks a process-wide list; for each ball Update
 * makes the prediction, ReactionStep aims and requests a move through the character's control
 * parameters, and ContactStep answers a contact. The steps are joined by member flags:
 * reactionStarted closes the choice, committed says a deflection was taken, and tracking ends at
 * contact. The steps read contact, strength and lastContact but never set them, so these must be
 * in place before the update that is to act on them.
 */
#include "Projectile/ProjectileComponent.h"

#include "Projectile/ProjectileTarget.h"

#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/ObjectDurability.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameEvents.h"

#include "PhysXUtils.h"
#include "TavRandom.h"

#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pp = platform::physics;

namespace {

// The process-wide list. Its static destructor unlinks what is still in it;
// the components belong to whoever destroys their balls.
struct ProjectileList {
    // Oldest first. Head and tail are null together, and the count changes with each link and
    // unlink. The list does not own its components.
    ProjectileComponent* head = nullptr;
    ProjectileComponent* tail = nullptr;
    int32_t count = 0;
    ~ProjectileList();
};

ProjectileList g_list;
// The character for components built without one. It is not owned, so ForgetCharacter must run
// before that character goes away.
ProjectileTarget* g_worldTarget = nullptr;
ProjectileGame* g_projectileGame = nullptr;
ProjectileComponent::DeflectTarget* g_deflect = nullptr;
// Never null: SetRandomSource puts the default back when given null, so ReactionStep can call it
// unchecked.
float (*g_draw)() = TavRandom::GlobalGetFloat;

// The size of the buffer in SetSpawnFilter; shapes past the 32nd keep the filter they have.
constexpr uint32_t kMaxShapes = 32;

bool Has(uint32_t flags, uint32_t flag)
{
    return (flags & flag) != 0;
}

float Length(const QMP::Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The unit vector, or zero for a zero vector.
QMP::Vector3 Normalised(const QMP::Vector3& v)
{
    const float length = Length(v);
    if (!(length > 0.0f))
        return QMP::Vector3();
    return QMP::Vector3(v.x / length, v.y / length, v.z / length);
}

// v rotated by q (unit).
QMP::Vector3 Rotate(const QMP::Quat& q, const QMP::Vector3& v)
{
    // t = 2 (q.xyz x v); v' = v + w t + q.xyz x t
    const float tx = 2.0f * (q.y * v.z - q.z * v.y);
    const float ty = 2.0f * (q.z * v.x - q.x * v.z);
    const float tz = 2.0f * (q.x * v.y - q.y * v.x);
    return QMP::Vector3(v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
                        v.z + q.w * tz + (q.x * ty - q.y * tx));
}

QMP::Vector3 InverseRotate(const QMP::Quat& q, const QMP::Vector3& v)
{
    // Negating the vector part inverts the rotation only for a unit quaternion, the same condition
    // Rotate has.
    return Rotate(QMP::Quat(-q.x, -q.y, -q.z, q.w), v);
}

// A point in a frame (position and orientation).
QMP::Vector3 ToFrame(const QMP::Vector3& point, const QMP::Vector3& origin, const QMP::Quat& orientation)
{
    return InverseRotate(orientation, QMP::Vector3(point.x - origin.x, point.y - origin.y, point.z - origin.z));
}

// Moves a control parameter toward a value by at most `step`.
void MoveToward(ProjectileTarget& character, const char* name, float target, float step)
{
    // The step is per call and not scaled by time: from 0.2 toward 0.9 with a step of 0.1 gives
    // 0.3. Within one step of the target it lands exactly on it.
    const float current = character.GetControlParameter(name);
    character.SetControlParameter(name, current + std::clamp(target - current, -step, step));
}

// One column's angle at the height blend: a at 1, b at 0.5, c at 0.
float ColumnAngle(const float* column, float ud)
{
    const float a = column[0], b = column[1], c = column[2];
    if (ud >= 1.0f)
        return a;
    if (ud >= 0.5f)
        return a + (b - a) * (2.0f - 2.0f * ud);
    if (ud > 0.0f)
        return b + (c - b) * (1.0f - 2.0f * ud);
    return c;
}

// The blend that puts `value` between the three samples lo, mid and hi:
// 0.5 at mid, 0 at or beyond lo, 1 at or beyond hi. Never divides by a zero
// difference: equal samples fall into the clamping tests first.
float Blend(float value, float lo, float mid, float hi)
{
    // Multiplying by hi - mid makes the tests work for rising and falling samples alike. With 1.0,
    // 1.4 and 1.8, a value of 1.6 gives 0.75 and 1.2 gives 0.25. When hi equals mid both products
    // are zero and the answer is 0, so an all-zero grid also yields 0.
    const float d = (value - mid) * (hi - mid);
    if (d > 0.0f) {
        if (d >= (hi - mid) * (hi - mid))
            return 1.0f;
        return 0.5f + 0.5f * (value - mid) / (hi - mid);
    }
    if (d <= (hi - mid) * (lo - mid))
        return 0.0f;
    return 0.5f * (value - lo) / (mid - lo);
}

pp::RigidDynamic* DynamicRoot(const DynamicObject* ball)
{
    PhysicsEntity* physics = ball ? ball->GetPhysics() : nullptr;
    pp::RigidActor* actor = physics ? physics->GetRootActor() : nullptr;
    // The kind test is what makes the downcast below valid. Null covers a missing ball, missing
    // physics, no root actor and a root that is not dynamic.
    if (!actor || actor->kind() != pp::ActorKind::Dynamic)
        return nullptr;
    return static_cast<pp::RigidDynamic*>(actor);
}

const char* SideParameter(int32_t side, const char* left, const char* right)
{
    // Side 1 is the right hand; any other value selects the left.
    return side == 1 ? right : left;
}

} // namespace

ProjectileList::~ProjectileList()
{
    // Components still listed at exit are their owners' to free; they only
    // leave the list here.
    ProjectileComponent::UnlinkAll();
}

// The per-update values the reaction step reads.
struct ProjectileComponent::Inputs {
    float t = -1.0f;
    float dt = 0.0f;
    // Time until the ball's surface comes near the character, somewhat before t, when its centre
    // would arrive.
    float tc = 0.0f;
    // Where the ball's centre is predicted to be after tc; this is the point the hands are aimed
    // at.
    QMP::Vector3 q;
    // The flattened direction from hip to ball in the root's frame: positive lx is the character's
    // left, positive lz is ahead.
    float lx = 0.0f;
    float lz = 0.0f;
    uint32_t main = 0;
    uint32_t destination = 0;
    uint32_t all = 0; // the union set
    // True while the event that ends a deflect is sampled. It reopens a hand still flagged as
    // skilled, but holds back skilled moves and anticipation.
    bool e44 = false;
};

ProjectileComponent::ProjectileComponent(DynamicObject* ball, ProjectileTarget* target, const QMP::Vector3& offset)
    : character(target ? target : g_worldTarget), projectile(ball), aimOffset(offset)
{
    aimOffset.w = offset.w;
    // Registration and radar marks are made here and undone by the destructor or by
    // ForgetCharacter, whichever comes first.
    if (character)
        interest = character->RegisterProjectileInterest(this, kInterestPriority);
    if (character && ball) {
        character->SetRadarTracked(ball, true);
        character->SetRadarIgnored(ball, true);
    }
    m_previous = g_list.tail;
    if (g_list.tail)
        g_list.tail->m_next = this;
    else
        g_list.head = this;
    g_list.tail = this;
    ++g_list.count;
    m_linked = true;
    // The ball's physics must already exist, since without a root actor this does nothing. Update
    // counts the steps down and lifts the filter.
    SetSpawnFilter(true);
    filterSteps = kSpawnFilterSteps;
}

ProjectileComponent::~ProjectileComponent()
{
    // After ForgetCharacter this pointer is null and the block is skipped, so nothing is
    // unregistered twice.
    if (character) {
        if (interest)
            character->UnregisterInterest(interest);
        if (projectile) {
            character->SetRadarTracked(projectile, false);
            character->SetRadarIgnored(projectile, false);
        }
    }
    interest = nullptr;
    // The thrower's list is written here, so it must outlive the components linked into it.
    if (m_ownerList) {
        if (m_ownerPrevious)
            m_ownerPrevious->m_ownerNext = m_ownerNext;
        else
            m_ownerList->head = m_ownerNext;
        if (m_ownerNext)
            m_ownerNext->m_ownerPrevious = m_ownerPrevious;
        else
            m_ownerList->tail = m_ownerPrevious;
        --m_ownerList->count;
        m_ownerList = nullptr;
    }
    owner = nullptr;
    Unlink();
}

void ProjectileComponent::UnlinkAll()
{
    for (ProjectileComponent* component = g_list.head; component;) {
        ProjectileComponent* next = component->m_next;
        component->m_next = component->m_previous = nullptr;
        // Clearing the mark makes a later destructor's Unlink a no-op. At exit that matters,
        // because the list may be gone by the time the ball's owner deletes the component.
        component->m_linked = false;
        component = next;
    }
    g_list.head = g_list.tail = nullptr;
    g_list.count = 0;
}

void ProjectileComponent::Unlink()
{
    // Makes a second call harmless; without it, the null links of an unlinked component would
    // overwrite the head and tail.
    if (!m_linked)
        return;
    if (m_previous)
        m_previous->m_next = m_next;
    else
        g_list.head = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    else
        g_list.tail = m_previous;
    m_next = m_previous = nullptr;
    --g_list.count;
    m_linked = false;
}

void ProjectileComponent::SetOwner(DynamicObject* thrower, ProjectileOwnerList* list)
{
    // Ownership is given once: a second call changes nothing, and a null list leaves the owner
    // unset too.
    if (m_ownerList || !list)
        return;
    m_ownerPrevious = list->tail;
    if (list->tail)
        list->tail->m_ownerNext = this;
    else
        list->head = this;
    list->tail = this;
    ++list->count;
    m_ownerList = list;
    owner = thrower;
}

void ProjectileComponent::UpdateAll(float dt)
{
    for (ProjectileComponent* component = g_list.head; component;) {
        // Taken before the update, so it must stay valid through it. Update writes its own members
        // at the end, so a call made from inside it must destroy neither this component nor the
        // next.
        ProjectileComponent* next = component->m_next;
        component->Update(dt);
        component = next;
    }
}

void ProjectileComponent::DestroyAllFor(const DynamicObject* object)
{
    for (ProjectileComponent* component = g_list.head; component;) {
        if (component->projectile == object) {
            delete component;
            // The walk starts again from the head because the deleted component's links are gone.
            // This also finds several components on the same ball.
            component = g_list.head;
        } else {
            component = component->m_next;
        }
    }
}

ProjectileComponent* ProjectileComponent::FindByActor(const pp::RigidActor* actor)
{
    if (!actor)
        return nullptr;
    for (ProjectileComponent* component = g_list.head; component; component = component->m_next) {
        // Only the root actor is compared, so another actor of the same entity does not match.
        // With two components on one ball the older one is returned.
        PhysicsEntity* physics = component->projectile ? component->projectile->GetPhysics() : nullptr;
        if (physics && physics->GetRootActor() == actor)
            return component;
    }
    return nullptr;
}

ProjectileComponent* ProjectileComponent::GetHead()
{
    return g_list.head;
}

int32_t ProjectileComponent::GetCount()
{
    return g_list.count;
}

void ProjectileComponent::SetWorldTarget(ProjectileTarget* target)
{
    // Read only when a component is constructed; components that already exist keep their
    // character.
    g_worldTarget = target;
}

void ProjectileComponent::ForgetCharacter(ProjectileTarget* target)
{
    if (!target)
        return;
    for (ProjectileComponent* component = g_list.head; component; component = component->m_next) {
        if (component->character != target)
            continue;
        if (component->interest)
            target->UnregisterInterest(component->interest);
        if (component->projectile) {
            target->SetRadarTracked(component->projectile, false);
            target->SetRadarIgnored(component->projectile, false);
        }
        // The components stay listed without a character. From then on their Update only counts
        // down the spawn filter and returns.
        component->interest = nullptr;
        component->character = nullptr;
    }
    if (g_worldTarget == target)
        g_worldTarget = nullptr;
}

ProjectileTarget* ProjectileComponent::GetWorldTarget()
{
    return g_worldTarget;
}

void ProjectileComponent::SetGame(ProjectileGame* game)
{
    g_projectileGame = game;
}

void ProjectileComponent::SetDeflectTarget(DeflectTarget* target)
{
    g_deflect = target;
}

void ProjectileComponent::SetRandomSource(float (*draw)())
{
    g_draw = draw ? draw : TavRandom::GlobalGetFloat;
}

void ProjectileComponent::SetSpawnFilter(bool on)
{
    PhysicsEntity* physics = projectile ? projectile->GetPhysics() : nullptr;
    pp::RigidActor* actor = physics ? physics->GetRootActor() : nullptr;
    if (!actor)
        return;
    std::array<pp::Shape*, kMaxShapes> shapes{};
    const uint32_t count = actor->getShapes(shapes);
    for (uint32_t i = 0; i < count && i < kMaxShapes; ++i) {
        pp::FilterData filter = shapes[i]->simulationFilterData();
        // Only the one bit changes, so whatever else the word holds survives both switching on and
        // switching off.
        filter.word0 = on ? (filter.word0 | kSpawnFilterBit) : (filter.word0 & ~kSpawnFilterBit);
        shapes[i]->setSimulationFilterData(filter);
    }
}

void ProjectileComponent::ReportHitToMinigame()
{
    if (g_deflect)
        g_deflect->OnProjectileHit(this, deflectKind);
}

void ProjectileComponent::ReportFinishedToMinigame()
{
    if (g_deflect)
        g_deflect->OnProjectileFinished(this);
}

void ProjectileComponent::Update(float dt)
{
    // Runs before the early return, so the filter is lifted even for a ball without a character.
    // From 2, the first update leaves 1 and the second reaches 0 and clears the bit; at 0 the
    // first test stops further work.
    if (filterSteps >= 1 && --filterSteps == 0)
        SetSpawnFilter(false);
    pp::RigidDynamic* body = DynamicRoot(projectile);
    // Balls are made with a dynamic root; anything else has nothing to
    // predict or bounce.
    if (!body || !character)
        return;
    const pp::Vec3 velocity = body->linearVelocity();
    const QMP::Vector3 v(velocity.x, velocity.y, velocity.z);
    pp::Transform centre;
    PhysXUtils::GetCentreOfMassGlobalPose(*body, centre);
    const QMP::Vector3 p(centre.p.x, centre.p.y, centre.p.z, 0.0f);
    const uint32_t all = character->GetNetworkFlags(ProjectileTarget::kFlagSetUnion);

    QMP::Vector3 target;
    if (tracking) {
        if (Has(all, ProjectileTarget::kFlagNoAnimation)) {
            const QMP::Vector3 hip = character->GetTrackerPosition(ProjectileTarget::kTrackerHip);
            const QMP::Vector3 spine = character->GetTrackerPosition(ProjectileTarget::kTrackerSpineHigh);
            target = QMP::Vector3(0.5f * (hip.x + spine.x), 0.5f * (hip.y + spine.y), 0.5f * (hip.z + spine.z));
        } else {
            const QMP::Vector3 root = character->GetRootPosition();
            target = QMP::Vector3(root.x + aimOffset.x, root.y + aimOffset.y, root.z + aimOffset.z);
        }
        const QMP::Vector3 hipVelocity = character->GetHipAveragedVelocity();
        target = QMP::Vector3(target.x + hipVelocity.x * timeToTarget, target.y + hipVelocity.y * timeToTarget,
                              target.z + hipVelocity.z * timeToTarget);
    }
    const float g = PhysXUtils::GetGravityY();

    if (!tracking) {
        timeToTarget = rawTimeToTarget = -1.0f;
    } else {
        // Frozen once contact is flagged, so it keeps the velocity from before the hit, one step
        // of gravity included. ContactStep pushes the character with it.
        if (!contact)
            expectedVelocity = QMP::Vector3(v.x, v.y + g * dt, v.z, 0.0f);
        const float h = std::sqrt(v.x * v.x + v.z * v.z);
        // A ball without horizontal speed would divide by zero below; -1 marks that no meeting is
        // predicted.
        if (!(h > 0.0f)) {
            timeToTarget = rawTimeToTarget = -1.0f;
        } else {
            const float dx = target.x - p.x;
            const float dz = target.z - p.z;
            // Horizontal distance over horizontal speed: 6 away at 12 gives 0.5. The direction is
            // ignored here, so a ball flying away also gets a positive time and is left to the
            // miss test.
            const float t = std::sqrt(dx * dx + dz * dz) / h;
            timeToTarget = rawTimeToTarget = t;
            const QMP::Vector3 predicted(p.x + v.x * t, p.y + v.y * t + 0.5f * g * t * t, p.z + v.z * t);
            const pp::Bounds bounds = body->worldBounds();
            const pp::Vec3 e = bounds.maximum - bounds.minimum;
            const float ex = target.x - predicted.x, ey = target.y - predicted.y, ez = target.z - predicted.z;
            // Squared miss distance against the squared diagonal of the ball's box plus 0.5: a box
            // of side 0.2 allows sqrt(0.62), about 0.79. A miss clears only timeToTarget;
            // rawTimeToTarget keeps the value.
            if (ex * ex + ey * ey + ez * ez > e.x * e.x + e.y * e.y + e.z * e.z + 0.5f)
                timeToTarget = -1.0f;
        }
    }

    if (tracking && timeToTarget >= 0.0f) {
        Inputs in;
        in.t = timeToTarget;
        in.dt = dt;
        const pp::Bounds bounds = body->worldBounds();
        const pp::Vec3 e = bounds.maximum - bounds.minimum;
        // Half the box's diagonal over the square root of three, which for a cube is half its
        // side: a side of 0.24 gives 0.12.
        const float radius = 0.5f * e.length() * 0.57735f;
        const float speed = Length(v);
        // The time to cover the radius plus 0.15 is taken off: t 0.5, radius 0.12 and speed 10
        // give 0.473. Speed cannot be zero, since a time was found only with horizontal motion.
        // The floor of dt keeps the result from falling below one step.
        in.tc = std::max(in.t - (radius + 0.15f) / speed, dt);
        in.q = QMP::Vector3(p.x + v.x * in.tc, p.y + v.y * in.tc + 0.5f * g * in.tc * in.tc, p.z + v.z * in.tc,
                            1.0f);
        const QMP::Vector3 hip = character->GetTrackerPosition(ProjectileTarget::kTrackerHip);
        const QMP::Vector3 toBall = Normalised(QMP::Vector3(in.q.x - hip.x, 0.0f, in.q.z - hip.z));
        const QMP::Vector3 local = InverseRotate(character->GetRootOrientation(), toBall);
        in.lx = local.x;
        in.lz = local.z;
        in.main = character->GetNetworkFlags(ProjectileTarget::kFlagSetMain);
        in.destination = character->GetNetworkFlags(ProjectileTarget::kFlagSetDestination);
        in.all = all;
        in.e44 = character->HasSampledEvent(kDeflectEndEventUserData);
        ReactionStep(in);
    }

    if (tracking) {
        // Stands apart from the prediction, so a contact is handled even when a miss was
        // predicted. ContactStep clears tracking, so it runs once.
        if (contact) {
            ContactStep(*body, p, dt);
        } else if (!committed) {
            const float spineZ = character->GetTrackerPosition(ProjectileTarget::kTrackerSpineHigh).z;
            // Without a contact or a committed move, the ball is finished when it crosses the
            // spine's z from the high side to the low side between two updates.
            if (previousPosition.z >= spineZ && p.z < spineZ)
                ReportFinishedToMinigame();
        }
    }
    // The flags are read again here, after the reaction and contact steps have sent their
    // requests. The request waits until neither a special nor a skilled deflect is flagged.
    if (hitReactPending &&
        !Has(character->GetNetworkFlags(ProjectileTarget::kFlagSetUnion),
             ProjectileTarget::kFlagDeflectSpecial | ProjectileTarget::kFlagDeflectSkilled)) {
        character->BroadcastRequest("HitReact");
        hitReactPending = false;
    }
    // Must stay last: the crossing test and ContactStep both need the position from the update
    // before.
    previousPosition = p;
}

void ProjectileComponent::ReactionStep(const Inputs& in)
{
    using T = ProjectileTarget;
    ProjectileTarget& c = *character;
    const uint32_t eitherSet = in.main | in.destination;
    const bool passive = Has(in.all, T::kFlagDeflectPassive);
    const bool noAnimation = Has(in.all, T::kFlagNoAnimation);
    // The left and right ranges overlap for lx between -0.4 and 0.4, so a ball nearly straight
    // ahead can be met with both hands.
    const bool canLeft =
        in.lz > -0.2f && in.lx > -0.4f && !passive &&
        (noAnimation ||
         (!Has(eitherSet, T::kFlagDeflectLeft) && (!Has(in.all, T::kFlagDeflectSkilledLeft) || in.e44)));
    const bool canRight =
        in.lz > -0.2f && in.lx < 0.4f && !passive &&
        (noAnimation ||
         (!Has(eitherSet, T::kFlagDeflectRight) && (!Has(in.all, T::kFlagDeflectSkilledRight) || in.e44)));
    const bool canSkilled = in.lz > 0.0f && Has(in.main, T::kFlagDeflectIdle | T::kFlagDeflectSkilled) &&
                            Has(in.all, T::kFlagFollowAnimation) && !in.e44 && !passive;
    const bool canAnticipate = in.lz > -0.2f && !in.e44 && !passive;
    const DeflectSpecial* special = DeflectData::GetSpecial(specialIndex);
    const float specialTime = special ? special->contactTime : 0.0f;

    if (passive)
        deflectKind = kDeflectPassive;
    const bool gridKind = deflectKind >= kDeflectNormal && deflectKind <= kDeflectChop;
    // Keep aiming a move in progress.
    if (reactionStarted && in.tc > 0.0f && gridKind) {
        // The predicted point shifts from update to update, so a running move is aimed again, but
        // only while the network still flags a deflect on that hand.
        if (leftSide && Has(in.all, T::kFlagDeflectSkilledLeft | T::kFlagDeflectLeft))
            AimDeflect(in.q, 0, deflectKind);
        else if (!leftSide && Has(in.all, T::kFlagDeflectSkilledRight | T::kFlagDeflectRight))
            AimDeflect(in.q, 1, deflectKind);
    }
    if (!reactionStarted) {
        if (deflectKind == kDeflectPassive && in.tc < 0.5f) {
            c.BroadcastRequest("DeflectPassive");
            reactionStarted = true;
        } else if (!canSkilled) {
            // The chosen move would come too late: a quicker one.
            const bool late = (deflectKind >= kDeflectBlock && deflectKind <= kDeflectChop &&
                               in.tc < DeflectData::GetGrid(deflectKind).contactTime) ||
                              (deflectKind == kDeflectSpecial && in.tc < specialTime);
            if (late)
                deflectKind = DeflectData::GetGrid(kDeflectBlock).contactTime > in.tc ? kDeflectBlock : kDeflectNormal;
        }
    }
    // Anticipation, until a reaction is decided.
    if (!reactionStarted && canAnticipate && deflectKind == kDeflectNormal && in.tc < 0.5f) {
        const float t0 = DeflectData::GetGrid(kDeflectNormal).contactTime;
        // Rises from 0 when half a second is left to 1 at the move's contact time: with t0 0.2 and
        // tc 0.35 it is 0.5. Equal times would divide by zero and are taken as 1.
        const float a = 0.5f - t0 != 0.0f ? 1.0f - std::clamp((in.tc - t0) / (0.5f - t0), 0.0f, 1.0f) : 1.0f;
        if (canLeft)
            MoveToward(c, "ControlParameters|DeflectAnticipationLeft", a, 0.1f);
        if (canRight)
            MoveToward(c, "ControlParameters|DeflectAnticipationRight", a, 0.1f);
        MoveToward(c, "ControlParameters|DeflectLeanLR", a * in.lx, 0.05f);
        if (canLeft)
            AimDeflect(in.q, 0, kDeflectNormal);
        if (canRight)
            AimDeflect(in.q, 1, kDeflectNormal);
    }
    if (reactionStarted)
        return;
    // A ball aimed wide of the character: no reaction at all.
    if (std::fabs(aimOffset.x) > 0.5f) {
        // Closes the choice without committing, so if the ball does hit, the character is still
        // pushed but the ball is not redirected.
        reactionStarted = true;
        return;
    }
    if (deflectKind == kDeflectSpecial) {
        // Starts once the time left drops below the special's own contact time, so that hand and
        // ball arrive together. Until then this branch returns and no other move is started.
        if (canSkilled && in.tc < specialTime) {
            reactionStarted = committed = true;
            c.SetControlParameter("ControlParameters|DeflectSpecialType", static_cast<float>(specialIndex));
            // The index is read back, so the announced item matches what the parameter actually
            // holds. An index out of range announces an empty name.
            const int32_t j =
                static_cast<int32_t>(c.GetControlParameter("ControlParameters|DeflectSpecialType"));
            const DeflectSpecial* chosen = DeflectData::GetSpecial(j);
            GameEventString item(chosen ? chosen->unlockableItemName.CStr() : "");
            GameEventBool first(true);
            GameEventBool second(true);
            GameEvents::Broadcast3(49, &item, &first, &second);
            c.BroadcastRequest(specialOnLeft ? "DeflectSpecialLeft" : "DeflectSpecialRight");
        }
        return;
    }
    if (deflectKind == kDeflectBumblo) {
        if (canSkilled && in.tc < DeflectData::GetBumbloTable().contactTime) {
            reactionStarted = committed = true;
            AimBumbloDeflect(in.q, in.lx < 0.0f, std::fabs(in.lx) > 0.3f);
            c.BroadcastRequest(in.lx > 0.0f ? "DeflectBumbloLeft" : "DeflectBumbloRight");
        }
        return;
    }
    // With a contact time of 0.3 the move waits at tc 0.35 and starts at 0.28. Kinds without a
    // grid leave here.
    if (!(deflectKind >= kDeflectNormal && deflectKind <= kDeflectChop) ||
        !(in.tc < DeflectData::GetGrid(deflectKind).contactTime))
        return;
    if (deflectKind >= kDeflectBlock && canSkilled) {
        bool right;
        // Hands alternate while a skilled deflect is running, unless the ball is far on the busy
        // side: with the left in use, lx 0.5 goes to the right but 0.8 stays left. With no hand in
        // use, the middle range is drawn at random.
        if (Has(in.all, T::kFlagDeflectSkilledLeft) && in.lx < 0.7f)
            right = true;
        else if (Has(in.all, T::kFlagDeflectSkilledRight) && in.lx > -0.7f)
            right = false;
        else if (in.lx >= 0.7f)
            right = false;
        else if (in.lx <= -0.7f)
            right = true;
        else
            right = g_draw() > 0.5f;
        // Aimed before the request, so the move starts with its blend parameters already set.
        AimDeflect(in.q, right ? 1 : 0, deflectKind);
        c.BroadcastRequest(right ? "DeflectSkilledRight" : "DeflectSkilledLeft");
        leftSide = !right;
        reactionStarted = true;
        committed = Has(in.all, T::kFlagFollowAnimation);
        return;
    }
    if (canLeft || canRight) {
        // Left first, then right: the network's state after the left
        // request decides whether it takes the right one too.
        if (canLeft && c.BroadcastRequest("DeflectLeft")) {
            c.BroadcastRequest("DeflectLeftPhysics");
            reactionStarted = leftSide = committed = true;
            deflectKind = kDeflectNormal;
        }
        // If both requests are taken, the right hand is the one remembered, and later updates aim
        // only that one. If neither is, reactionStarted stays false and the next update tries
        // again.
        if (canRight && c.BroadcastRequest("DeflectRight")) {
            c.BroadcastRequest("DeflectRightPhysics");
            reactionStarted = committed = true;
            leftSide = false;
            deflectKind = kDeflectNormal;
        }
        return;
    }
    // No hand can meet the ball, so the character only reacts to it. The choice is closed even
    // when a running special suppresses the request.
    reactionStarted = true;
    if (!Has(in.all, T::kFlagDeflectSpecial))
        c.BroadcastRequest(c.HasStandingSupport() ? "React" : "ProjectileReact");
}

void ProjectileComponent::AimDeflect(const QMP::Vector3& q, int32_t side, int32_t kind)
{
    if (!character || kind < kDeflectNormal || kind > kDeflectChop)
        return;
    ProjectileTarget& c = *character;
    const DeflectContactGrid& grid = DeflectData::GetGrid(kind);
    QMP::Vector3 local;
    if (kind == kDeflectNormal)
        local = ToFrame(q, c.GetTrackerPosition(ProjectileTarget::kTrackerSpineHigh),
                        c.GetTrackerOrientation(ProjectileTarget::kTrackerSpineHigh));
    else
        local = ToFrame(q, c.GetRootPosition(), c.GetRootOrientation());
    // Height is compared with the low, middle and high samples of the forward column.
    const float ud = Blend(local.y, grid.samples[1].y, grid.samples[4].y, grid.samples[7].y);
    // Must be the same measure BuildContactGrids used for this kind, z for Normal and x for the
    // others, or the blend would compare unlike angles.
    float alpha = kind == kDeflectNormal ? DeflectData::HorizontalAngle(local.z, local.x)
                                         : DeflectData::HorizontalAngle(local.x, local.z);
    if (kind == kDeflectBlock)
        alpha = -alpha;
    // The left side uses the same samples with the sign flipped. For a left Block the two flips
    // cancel: 0.3 becomes -0.3 and then 0.3 again.
    if (side == 0)
        alpha = -alpha;
    const float across = ColumnAngle(grid.angles + 0, ud);
    const float forward = ColumnAngle(grid.angles + 3, ud);
    const float out = ColumnAngle(grid.angles + 6, ud);
    // Gives 0 at the out column, 0.5 at forward and 1 at across, each first taken at the ball's
    // height.
    const float lr = Blend(alpha, out, forward, across);
    c.SetControlParameter(SideParameter(side, "ControlParameters|DeflectUDLeft", "ControlParameters|DeflectUDRight"),
                          ud);
    c.SetControlParameter(SideParameter(side, "ControlParameters|DeflectLRLeft", "ControlParameters|DeflectLRRight"),
                          lr);
    // Block is 0, Punch 1 and Chop 2; Normal writes -1.
    c.SetControlParameter(
        SideParameter(side, "ControlParameters|DeflectSkillTypeLeft", "ControlParameters|DeflectSkillTypeRight"),
        static_cast<float>(kind - 1));
}

void ProjectileComponent::AimBumbloDeflect(const QMP::Vector3& q, bool rightSide, bool wide)
{
    if (!character)
        return;
    ProjectileTarget& c = *character;
    const float h = ToFrame(q, c.GetRootPosition(), c.GetRootOrientation()).y;
    const BumbloDeflectTable& table = DeflectData::GetBumbloTable();
    // Wide balls use samples 0, 2 and 4, the others 1, 3 and 5. The nearest height wins without
    // blending: heights 0.9, 1.2 and 1.6 against 1.3 pick the middle one, 0.5. On a tie the lower
    // sample is kept.
    const int first = wide ? 0 : 1;
    const float bottom = std::fabs(table.samples[first].y - h);
    const float middle = std::fabs(table.samples[first + 2].y - h);
    const float top = std::fabs(table.samples[first + 4].y - h);
    float ud = 0.0f;
    float best = bottom;
    if (middle < bottom) {
        ud = 0.5f;
        best = middle;
    }
    if (top < best)
        ud = 1.0f;
    const int32_t side = rightSide ? 1 : 0;
    c.SetControlParameter(SideParameter(side, "ControlParameters|DeflectUDLeft", "ControlParameters|DeflectUDRight"),
                          ud);
    c.SetControlParameter(SideParameter(side, "ControlParameters|DeflectLRLeft", "ControlParameters|DeflectLRRight"),
                          wide ? 1.0f : 0.0f);
}

void ProjectileComponent::ContactStep(pp::RigidDynamic& body, const QMP::Vector3& p, float dt)
{
    ProjectileTarget& c = *character;
    tracking = false;
    const bool passive = Has(c.GetNetworkFlags(ProjectileTarget::kFlagSetUnion), ProjectileTarget::kFlagDeflectPassive);
    // A passive deflect counts as a hit for the minigame, the impact and the durability, but
    // without committed the ball is not redirected below.
    if (committed || passive) {
        if (minigameBall)
            ReportHitToMinigame();
        if (g_projectileGame) {
            const float at[4] = {p.x, p.y, p.z, 1.0f};
            g_projectileGame->StrikeImpact(at, deflectKind == kDeflectSpecial ? "LEVEL_4" : "LEVEL_3");
        }
        // The minigame's report keeps its ball until its next update, so
        // the ball is still there.
        if (DynamicObject::Exists(projectile))
            if (Durability* durability = projectile->GetDurability())
                durability->OnImpact(lastContact);
    }
    const float mass = body.mass();
    if (strength < 1.0f || !committed) {
        c.BroadcastRequest(c.HasStandingSupport() ? "React" : "ProjectileReact");
        // Mass 2 or less gives 0.22, 11 gives 0.285, 20 or more 0.35. A committed deflect moves
        // this toward 0.15 by its strength: mass 11 at strength 0.5 gives 0.2175.
        const float m = 0.22f + 0.13f * std::clamp((mass - 2.0f) / 18.0f, 0.0f, 1.0f);
        const float f = committed ? std::clamp(strength, 0.0f, 1.0f) : 0.0f;
        c.ApplyImpulseOverTime(expectedVelocity, m + (0.15f - m) * f, 10.0f, -1);
    }
    // Without a committed deflect, the ball keeps the motion the physics gave it.
    if (!committed)
        return;
    QMP::Vector3 velocity;
    if (deflectKind == kDeflectSpecial) {
        const QMP::Vector3 facing = Rotate(c.GetRootOrientation(), QMP::Vector3(0.0f, 0.0f, 1.0f));
        // Setting y to the horizontal length aims 45 degrees upward: facing (0, 0, 1) gives a
        // velocity of about (0, 7.07, 7.07).
        const QMP::Vector3 up =
            Normalised(QMP::Vector3(facing.x, std::sqrt(facing.x * facing.x + facing.z * facing.z), facing.z));
        velocity = QMP::Vector3(up.x * 10.0f, up.y * 10.0f, up.z * 10.0f);
    } else {
        const QMP::Vector3 spine = c.GetTrackerPosition(ProjectileTarget::kTrackerSpineHigh);
        QMP::Vector3 n = Normalised(QMP::Vector3(p.x - spine.x, p.y - spine.y, p.z - spine.z));
        // Flattened so the ball leaves mostly sideways, then normalised again because shrinking
        // one component shortens the vector.
        n.y *= 0.3f;
        n = Normalised(n);
        // Never straight back along the character's own axis; a zero x
        // (and a zero direction) goes to +x.
        if (std::fabs(n.x) < 0.3f)
            n.x = n.x < 0.0f ? -0.3f : 0.3f;
        n = Normalised(n);
        // Read before the new velocity is set, because it limits the outgoing speed.
        const float s = Length(QMP::Vector3(body.linearVelocity().x, body.linearVelocity().y, body.linearVelocity().z));
        const float cap = 7.0f * std::clamp((20.0f - mass) / 18.0f, 0.0f, 1.0f);
        const float f = std::clamp(strength, 0.0f, 1.0f);
        // A ball at speed 2 or more never leaves faster than it is moving now: mass 11, strength
        // 0.5 and speed 8 give 3 + 3.5 * 0.5 = 4.75. A slower ball leaves at 2. From mass 20 the
        // strength adds nothing.
        const float speed = s >= 2.0f ? std::min(3.0f + cap * f, s) : 2.0f;
        velocity = QMP::Vector3(n.x * speed, n.y * speed, n.z * speed);
    }
    body.setLinearVelocity(pp::Vec3(velocity.x, velocity.y, velocity.z), true);
    pp::Transform pose = body.globalPose();
    // The ball restarts from the previous update's position, moved one step along the new
    // velocity, so it does not continue from where the contact left it. Its rotation is kept.
    pose.p = pp::Vec3(previousPosition.x + velocity.x * dt, previousPosition.y + velocity.y * dt,
                      previousPosition.z + velocity.z * dt);
    body.setGlobalPose(pose, true);
}
