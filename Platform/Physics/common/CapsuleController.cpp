/*
 * Moves a capsule through a scene by sweeping it ahead of a kinematic actor that follows. A move
 * first pushes the capsule out of overlaps, adds the motion of the actor it stood on, then tries
 * the path as up, sideways and down. The result is kept in an Attempt until it is accepted, so a
 * step that lands badly can be retried without the lift. Contact, pose and ground state saved by
 * one move feed the next. The manager owns the controllers, and each controller releases its own
 * actor when destroyed.
 */
#include "platform/physics/CharacterController.h"

#include "internal/Finite.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/GeometryQueries.h"
#include "platform/physics/Shape.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace platform::physics {

namespace {

// Distance kept short of every hit, so the inflated capsule never starts a
// sweep inside what it touches.
constexpr float kGap = 1e-3f;
// Each pass uses up one hit; motion still left after the last pass is dropped, which bounds the
// work in tight corners.
constexpr int kSlidePasses = 4;
// Shapes a controller can be pushed out of before a move.
constexpr int kPushPasses = 4;

// The rotation taking the capsule's own axis (x) onto up.
Quat capsuleRotation(const Vec3& up)
{
    const Vec3 x{1, 0, 0};
    const float c = x.dot(up);
    // Close to parallel or opposite, the cross product below is nearly zero and gives no usable
    // axis, so both cases are answered directly. For up (0, 1, 0), c is 0 and the result is a
    // quarter turn about z.
    if (c > 0.99999f)
        return {};
    if (c < -0.99999f)
        return Quat::fromAxisAngle({0, 0, 1}, 3.14159265f);
    return Quat::fromAxisAngle(x.cross(up).normalized(), std::acos(std::clamp(c, -1.0f, 1.0f)));
}

class SweepControllerManager;

// Skips the controller's own actor, then asks the caller's pre-filter.
class SelfFilter final : public QueryFilterCallback
{
public:
    SelfFilter(const Actor* self, QueryFilterCallback* user) : m_self(self), m_user(user) {}
    // The owner test comes first, so the caller's filter is never asked about the controller's own
    // shapes. With no caller filter, every other shape blocks.
    HitType preFilter(const FilterData& data, const Shape& shape, uint16_t hitFlags) override
    {
        const Actor* owner = shape.actor();
        if (owner == m_self)
            return HitType::None;
        return m_user ? m_user->preFilter(data, shape, hitFlags) : HitType::Block;
    }

private:
    const Actor* m_self;
    QueryFilterCallback* m_user;
};

class SweepController final : public CapsuleController
{
public:
    SweepController(SweepControllerManager& manager, Scene& scene, const CapsuleControllerDesc& desc, RigidDynamic& actor)
        : m_manager(manager), m_scene(scene), m_desc(desc), m_position(desc.position),
          m_up(desc.upDirection.normalized()), m_rotation(capsuleRotation(m_up)), m_actor(&actor)
    {
        userData = desc.userData;
    }
    ~SweepController() override
    {
        if (m_actor)
            m_actor->release();
    }

    void release() override;
    uint8_t move(const Vec3& displacement, float minDistance, float elapsed,
                 const ControllerFilters& filters) override;
    // Non-finite sizes and positions are refused, the controller kept as it
    // was (its actor reports them to the error callback where it sees them).
    bool setPosition(const Vec3& centre) override
    {
        // Clearing the touched actor below makes ridingMotion return zero on the next move, so the
        // capsule is not carried by something it stood on before being placed here.
        if (!detail::finite(centre))
            return false;
        m_position = centre;
        m_actor->setGlobalPose({centre, m_rotation});
        m_state.touchedActor = nullptr;
        m_state.touchedShape = nullptr;
        return true;
    }
    Vec3 position() const override { return m_position; }
    Vec3 footPosition() const override
    {
        // The foot includes the contact offset, so it lies below the capsule's real surface. With
        // height 1.0, radius 0.4 and offset 0.1 it is 1.0 below the centre.
        return m_position - m_up * (0.5f * m_desc.height + m_desc.radius + m_desc.contactOffset);
    }
    void setRadius(float r) override
    {
        if (!detail::finite(r))
            return;
        m_desc.radius = r;
        resizeActor();
    }
    float radius() const override { return m_desc.radius; }
    void setHeight(float h) override
    {
        if (!detail::finite(h))
            return;
        m_desc.height = h;
        resizeActor();
    }
    float height() const override { return m_desc.height; }
    void resize(float h) override
    {
        if (!detail::finite(h))
            return;
        // The foot must be read before the height changes, as it is derived from it. Holding it
        // fixed moves the centre: going from height 1.0 to 0.5 lowers the centre by 0.25.
        const Vec3 foot = footPosition();
        m_desc.height = h;
        setPosition(foot + m_up * (0.5f * h + m_desc.radius + m_desc.contactOffset));
        resizeActor();
    }
    void setStepOffset(float v) override
    {
        if (detail::finite(v))
            m_desc.stepOffset = v;
    }
    float stepOffset() const override { return m_desc.stepOffset; }
    void setContactOffset(float v) override
    {
        if (detail::finite(v))
            m_desc.contactOffset = v;
    }
    float contactOffset() const override { return m_desc.contactOffset; }
    void setSlopeLimit(float v) override
    {
        if (detail::finite(v))
            m_desc.slopeLimit = v;
    }
    float slopeLimit() const override { return m_desc.slopeLimit; }
    void setUpDirection(const Vec3& up) override
    {
        // A vector this short has no reliable direction to normalize, so the old up direction
        // stays in force.
        if (!detail::finite(up) || up.dot(up) < 1e-12f)
            return;
        m_up = up.normalized();
        m_rotation = capsuleRotation(m_up);
        m_actor->setGlobalPose({m_position, m_rotation});
    }
    Vec3 upDirection() const override { return m_up; }
    RigidDynamic* actor() const override { return m_actor; }
    void state(ControllerState& out) const override { out = m_state; }

private:
    // Outcome of one trial path. Nothing here reaches the controller until move accepts it, so the
    // hits of a rejected trial are never reported.
    struct Attempt
    {
        Vec3 position;
        uint8_t flags = 0;
        Shape* touchedShape = nullptr;
        RigidActor* touchedActor = nullptr;
        bool steppedOntoSteep = false;
        std::vector<ControllerShapeHit> hits;
    };

    static QueryFilter queryFilter(const ControllerFilters& filters)
    {
        QueryFilter filter;
        filter.data = filters.filterData ? *filters.filterData : FilterData{};
        // PreFilter is forced on so that SelfFilter always runs, even when the caller did not ask
        // for filtering. Of the caller's flags only Static and Dynamic pass through.
        filter.flags = static_cast<uint16_t>((filters.filterFlags & (QueryFlag::Static | QueryFlag::Dynamic)) |
                                             QueryFlag::PreFilter);
        return filter;
    }

    bool sweep(const Vec3& from, const Vec3& dir, float distance, const ControllerFilters& filters, QueryHit& out) const
    {
        // The radius grows by the contact offset, which keeps the real capsule that far from what
        // it meets. The caller's callback is handed on only if its own flags include PreFilter.
        const CapsuleGeometry inflated{m_desc.radius + m_desc.contactOffset, 0.5f * m_desc.height};
        SelfFilter callback(m_actor, (filters.filterFlags & QueryFlag::PreFilter) ? filters.filterCallback : nullptr);
        return m_scene.sweepSingle(inflated, {from, m_rotation}, dir, distance, HitFlag::Default, out,
                                   queryFilter(filters), &callback);
    }

    // Sweeps skip what they start inside, so a capsule placed overlapping a
    // shape (or with a shape moved into it) would walk through it: it is
    // first moved out of each shape it overlaps, the shortest of a few ways
    // (up, down, eight ways across, straight away from the shape), to the
    // contact offset and the gap beyond.
    void pushOut(const ControllerFilters& filters)
    {
        // The plain core decides whether there is an overlap, while the inflated capsule measures
        // the way out. Being merely within the contact offset of a shape therefore causes no push.
        const CapsuleGeometry core{m_desc.radius, 0.5f * m_desc.height};
        const CapsuleGeometry inflated{m_desc.radius + m_desc.contactOffset, 0.5f * m_desc.height};
        SelfFilter callback(m_actor, (filters.filterFlags & QueryFlag::PreFilter) ? filters.filterCallback : nullptr);
        const QueryFilter filter = queryFilter(filters);
        // Any axis not nearly parallel to up will do as a seed for the cross products; z replaces
        // x once up leans strongly along x.
        const Vec3 side = std::fabs(m_up.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
        const Vec3 e1 = m_up.cross(side).normalized(), e2 = m_up.cross(e1);
        const float d = 0.70710678f;
        // The factor d keeps the diagonals at unit length, so pushes along different ways compare
        // fairly. The last, zero entry is a placeholder that the loop replaces with the direction
        // away from the centre of the shape's bounds.
        const Vec3 ways[] = {m_up, -m_up, e1, -e1, e2, -e2, (e1 + e2) * d, (e1 - e2) * d, (e2 - e1) * d,
                             (e1 + e2) * -d, {}};
        for (int pass = 0; pass < kPushPasses; ++pass)
        {
            // One overlap is fetched and resolved per pass. A push may run into another shape,
            // which the next pass then finds, up to kPushPasses in all.
            QueryHit hits[1];
            if (m_scene.overlapMultiple(core, {m_position, m_rotation}, hits, filter, &callback) == 0 ||
                !hits[0].shape || !hits[0].actor)
                return;
            const Shape& shape = *hits[0].shape;
            const Transform pose = hits[0].actor->globalPose() * shape.localPose();
            const Bounds bounds = shape.worldBounds();
            // From this far along a way, the capsule starts clear of the shape.
            const float reach = (bounds.maximum - bounds.minimum).length() + (m_position - bounds.minimum).length() +
                                2.0f * (inflated.radius + inflated.halfHeight) + 1.0f;
            float shortest = INFINITY;
            Vec3 best;
            for (Vec3 way : ways)
            {
                if (way == Vec3{})
                {
                    way = m_position - (bounds.minimum + bounds.maximum) * 0.5f;
                    if (way.dot(way) < 1e-12f)
                        continue;
                    way = way.normalized();
                }
                QueryHit back;
                // Works backwards: the capsule starts at the far end of the way and is swept
                // towards its present place. Where it first touches marks the nearest clear spot
                // on that side. With reach 10 and a back distance of 9.2, the push is 0.8. A miss,
                // or a sweep that starts in contact, rules the way out.
                if (!geometry::sweep(-way, reach, inflated, {m_position + way * reach, m_rotation}, shape.geometry(),
                                     pose, back) ||
                    back.distance <= 0.0f)
                    continue;
                const float push = reach - back.distance;
                if (push < shortest)
                {
                    shortest = push;
                    best = way;
                }
            }
            // No way gave a usable sweep, so the capsule is left where it is.
            if (!std::isfinite(shortest))
                return;
            m_position += best * (std::max(0.0f, shortest) + kGap);
        }
    }

    bool walkable(const QueryHit& hit) const
    {
        // The slope limit is the cosine of the steepest walkable angle, so a larger value is
        // stricter. With 0.707, a surface tilted 60 degrees scores 0.5 and is refused. The
        // behavior callback can still mark a gentle surface as one to slide on.
        if (hit.normal.dot(m_up) < m_desc.slopeLimit)
            return false;
        if (m_desc.behaviorCallback && hit.shape && hit.actor &&
            (m_desc.behaviorCallback->flagsFor(*hit.shape, *hit.actor) & ControllerBehavior::Slide))
            return false;
        return true;
    }

    // The normal of the face under a contact, which may differ from the
    // contact normal on an edge: probed by a short ray just beyond the
    // contact, away from the capsule's axis.
    Vec3 supportNormal(const QueryHit& hit, const Vec3& centre) const
    {
        if (!hit.shape || !hit.actor)
            return hit.normal;
        Vec3 away = hit.position - centre;
        away -= m_up * away.dot(m_up);
        const float spread = away.length();
        // Moves the probe outward by 0.01 or a tenth of the radius, whichever is smaller. A
        // contact straight below the centre has no outward direction, and skipping the nudge there
        // also avoids dividing by zero.
        const Vec3 nudge = spread > 1e-5f ? away * (std::min(0.01f, 0.1f * m_desc.radius) / spread) : Vec3{};
        const Vec3 origin = hit.position + nudge + m_up * 0.05f;
        QueryHit face;
        const Transform pose = hit.actor->globalPose() * hit.shape->localPose();
        // The ray tests only the shape that was hit, from 0.05 above the contact to 0.05 below it.
        // If it finds nothing, the contact normal stands in.
        if (geometry::raycast(origin, -m_up, hit.shape->geometry(), pose, 0.1f, HitFlag::Default, face))
            return face.normal;
        return hit.normal;
    }

    // Used when landing, where the rounded bottom may rest on the edge of a step: the contact
    // normal is tilted there although the tread is flat, and walkable would refuse it.
    bool walkableSupport(const QueryHit& hit, const Vec3& centre) const
    {
        if (supportNormal(hit, centre).dot(m_up) < m_desc.slopeLimit)
            return false;
        if (m_desc.behaviorCallback && hit.shape && hit.actor &&
            (m_desc.behaviorCallback->flagsFor(*hit.shape, *hit.actor) & ControllerBehavior::Slide))
            return false;
        return true;
    }

    // The length stored is the distance the sweep was asked for, not the distance travelled before
    // the hit.
    void record(Attempt& a, const QueryHit& hit, const Vec3& dir, float length)
    {
        ControllerShapeHit h;
        h.controller = this;
        h.shape = hit.shape;
        h.actor = hit.actor;
        h.worldPos = hit.position;
        h.worldNormal = hit.normal;
        h.dir = dir;
        h.length = length;
        h.triangleIndex = hit.faceIndex;
        a.hits.push_back(h);
    }

    // Collide and slide along `motion`; surfaces too steep to walk are
    // treated as upright walls so the motion never climbs them.
    void slide(Attempt& a, Vec3 motion, float minDistance, const ControllerFilters& filters, bool sidesFlag)
    {
        for (int pass = 0; pass < kSlidePasses; ++pass)
        {
            const float length = motion.length();
            // Besides ending short motions, this guards the division by length below when
            // minDistance is zero or negative.
            if (length <= minDistance || length <= 0.0f)
                return;
            const Vec3 dir = motion * (1.0f / length);
            QueryHit hit;
            if (!sweep(a.position, dir, length, filters, hit))
            {
                a.position += motion;
                return;
            }
            record(a, hit, dir, length);
            // Stops kGap before the hit and carries the rest over: for length 1 and a hit at 0.4,
            // 0.399 is travelled and 0.601 of the motion remains.
            const float travelled = std::max(0.0f, hit.distance - kGap);
            a.position += dir * travelled;
            Vec3 rest = motion * (1.0f - travelled / length);
            Vec3 n = hit.normal;
            if (!walkable(hit))
            {
                if (sidesFlag)
                    a.flags |= ControllerCollision::Sides;
                const Vec3 flat = n - m_up * n.dot(m_up);
                // A steep surface is replaced by its horizontal normal. One facing almost straight
                // down has no usable horizontal part, so its own normal is kept.
                if (flat.dot(flat) > 1e-8f)
                    n = flat.normalized();
            }
            // Removes the part of the motion along the normal. Moving (1, 0, 0) against normal
            // (-0.6, 0.8, 0) with y up leaves (0.64, 0.48, 0), a climb. If that slope is too
            // steep, the normal becomes (-1, 0, 0) and nothing is left.
            motion = rest - n * rest.dot(n);
            if (!walkable(hit) && motion.dot(m_up) > 0.0f)
                motion -= m_up * motion.dot(m_up);
        }
    }

    // Runs one up, sideways, down trial from start without changing the controller. The lift lets
    // the sideways part pass over low obstacles, and the drop then puts the capsule on top of
    // them.
    Attempt attempt(const Vec3& start, float vertical, const Vec3& side, float stepUp, float minDistance,
                    const ControllerFilters& filters)
    {
        Attempt a;
        a.position = start;
        // Up: the upward part of the motion plus the step lift.
        const float rise = std::max(vertical, 0.0f);
        float lifted = 0.0f;
        if (rise + stepUp > 0.0f)
        {
            QueryHit hit;
            float travelled = rise + stepUp;
            if (sweep(a.position, m_up, rise + stepUp, filters, hit))
            {
                record(a, hit, m_up, rise + stepUp);
                travelled = std::max(0.0f, hit.distance - kGap);
                // Only real upward motion reports Up; a step lift stopped by a low ceiling does
                // not.
                if (rise > 0.0f)
                    a.flags |= ControllerCollision::Up;
            }
            a.position += m_up * travelled;
            // Just the part of the climb beyond the requested rise is undone later. With rise 0.1,
            // step 0.3 and 0.25 travelled, lifted is 0.15.
            lifted = std::max(0.0f, travelled - rise);
        }
        // Sides.
        slide(a, side, minDistance, filters, true);
        // Down: undo the lift, then the downward part of the motion.
        const float drop = lifted + std::max(-vertical, 0.0f);
        if (drop > 0.0f)
        {
            QueryHit hit;
            // With nothing underneath, the touched shape and actor stay null and Down stays unset,
            // so the controller counts as airborne on the next move.
            if (!sweep(a.position, -m_up, drop, filters, hit))
            {
                a.position -= m_up * drop;
                return a;
            }
            record(a, hit, -m_up, drop);
            const float travelled = std::max(0.0f, hit.distance - kGap);
            a.position -= m_up * travelled;
            a.touchedShape = hit.shape;
            a.touchedActor = hit.actor;
            // Nothing higher than the step offset above the starting foot
            // can be stepped onto.
            const Vec3 startFoot = start - m_up * (0.5f * m_desc.height + m_desc.radius + m_desc.contactOffset);
            // The limit applies only after a lift, and is measured at the contact rather than the
            // capsule's foot. With step offset 0.3, an edge 0.35 above the starting foot is
            // refused.
            const bool tooHigh = lifted > 0.0f && (hit.position - startFoot).dot(m_up) > m_desc.stepOffset + kGap;
            if (!tooHigh && walkableSupport(hit, a.position))
                a.flags |= ControllerCollision::Down;
            else
            {
                // Too steep to stand on: slide down along it.
                a.flags |= ControllerCollision::Sides;
                a.steppedOntoSteep = lifted > 0.0f;
                // Being too high implies a lift, so steppedOntoSteep is already set and move will
                // discard this trial; sliding it further would be wasted.
                if (tooHigh)
                    return a;
                // The unspent drop is projected onto the surface so the capsule slips downhill.
                // Sides is already set, hence the false passed to slide.
                const Vec3 rest = -m_up * (drop - travelled);
                slide(a, rest - hit.normal * rest.dot(hit.normal), minDistance, filters, false);
            }
        }
        return a;
    }

    // The motion of the actor stood on since the last move.
    Vec3 ridingMotion() const
    {
        // Static actors cannot carry the capsule. For others, riding is the default, and a
        // behavior callback can turn it off by leaving out RideOnObject.
        if (!m_state.touchedActor || m_state.touchedActor->kind() == ActorKind::Static)
            return {};
        if (m_desc.behaviorCallback && m_state.touchedShape &&
            !(m_desc.behaviorCallback->flagsFor(*m_state.touchedShape, *m_state.touchedActor) &
              ControllerBehavior::RideOnObject))
            return {};
        const Transform now = m_state.touchedActor->globalPose();
        // Undoing the saved pose and applying the present one carries the capsule's position along
        // with the actor, rotation included. A platform shifted by 0.1 along z yields (0, 0, 0.1);
        // a turning one swings the capsule around its pivot. The capsule's own orientation is
        // unaffected.
        return (now * m_touchedPose.inverse()).transform(m_position) - m_position;
    }

    // The actor's shape is scaled by scaleCoeff, while the controller's sweeps use the unscaled
    // sizes. Size setters must call this to keep the two in step.
    void resizeActor()
    {
        Shape* shape = nullptr;
        if (m_actor->getShapes({&shape, 1}) == 1)
            shape->setGeometry(
                CapsuleGeometry{m_desc.radius * m_desc.scaleCoeff, 0.5f * m_desc.height * m_desc.scaleCoeff});
    }

    SweepControllerManager& m_manager;
    Scene& m_scene;
    // Setters update the sizes and limits here, but the position and up direction inside keep
    // their creation values; m_position and m_up hold the current ones.
    CapsuleControllerDesc m_desc;
    Vec3 m_position;
    Vec3 m_up;
    Quat m_rotation;
    RigidDynamic* m_actor;
    ControllerState m_state;
    // Pose of the touched actor at the end of the last move; meaningful only while
    // m_state.touchedActor is set.
    Transform m_touchedPose;
    bool m_grounded = false;
};

class SweepControllerManager final : public ControllerManager
{
public:
    SweepControllerManager(Physics& physics, Scene& scene) : m_physics(physics), m_scene(scene) {}

    // The private destructor leaves this as the way to end a manager, which must therefore come
    // from new. Remaining controllers are destroyed with it.
    void release() override { delete this; }

    CapsuleController* createController(const CapsuleControllerDesc& desc) override
    {
        // The negated comparisons also refuse NaN, since any comparison with NaN is false. Height
        // may be zero, which leaves a sphere, but the contact offset must be positive.
        if (!desc.material || !detail::allFinite(desc.position, desc.upDirection, desc.radius, desc.height,
                                                 desc.contactOffset, desc.stepOffset, desc.slopeLimit) ||
            !(desc.radius > 0.0f) || !(desc.height >= 0.0f) || !(desc.contactOffset > 0.0f) ||
            !(desc.stepOffset >= 0.0f) || !(desc.scaleCoeff > 0.0f) || !(desc.density > 0.0f) ||
            !(desc.upDirection.length() > 0.0f))
            return nullptr;
        const Quat rotation = capsuleRotation(desc.upDirection.normalized());
        RigidDynamic* actor = m_physics.createRigidDynamic({desc.position, rotation});
        if (!actor)
            return nullptr;
        actor->createShape(CapsuleGeometry{desc.radius * desc.scaleCoeff, 0.5f * desc.height * desc.scaleCoeff},
                           *desc.material);
        const float density[] = {desc.density};
        actor->updateMassAndInertia(density);
        // Made kinematic before joining the scene, so forces and gravity do not move it; its place
        // comes from the controller.
        actor->setKinematic(true);
        m_scene.addActor(*actor);
        m_controllers.push_back(std::make_unique<SweepController>(*this, m_scene, desc, *actor));
        return m_controllers.back().get();
    }
    uint32_t controllerCount() const override { return static_cast<uint32_t>(m_controllers.size()); }
    // Removing a controller shifts later ones down, so an index is good only until the next
    // release.
    CapsuleController* controller(uint32_t index) const override
    {
        return index < m_controllers.size() ? m_controllers[index].get() : nullptr;
    }

    // Erasing the owning pointer runs the controller's destructor, so neither c nor any pointer to
    // it may be used afterwards.
    void destroy(SweepController& c)
    {
        std::erase_if(m_controllers, [&](const std::unique_ptr<SweepController>& p) { return p.get() == &c; });
    }

private:
    ~SweepControllerManager() override = default;

    Physics& m_physics;
    Scene& m_scene;
    std::vector<std::unique_ptr<SweepController>> m_controllers;
};

void SweepController::release() { m_manager.destroy(*this); }

// Returns the collision flags of the accepted trial. Elapsed time is ignored, so displacement must
// already cover the whole step. Non-finite input returns 0 and leaves the controller untouched.
uint8_t SweepController::move(const Vec3& displacement, float minDistance, float, const ControllerFilters& filters)
{
    if (!detail::allFinite(displacement, minDistance))
        return 0;
    pushOut(filters);
    const Vec3 d = displacement + ridingMotion();
    const float vertical = d.dot(m_up);
    const Vec3 side = d - m_up * vertical;
    // Steps are climbed only from the ground, and only when walking.
    const float stepUp = (m_grounded && side.length() > minDistance) ? m_desc.stepOffset : 0.0f;
    Attempt a = attempt(m_position, vertical, side, stepUp, minDistance, filters);
    // The lift ended on something too steep or too high, so the path is repeated from the same
    // start without it. With no lift the flag cannot be set again, so one retry is enough.
    if (a.steppedOntoSteep)
        a = attempt(m_position, vertical, side, 0.0f, minDistance, filters);
    m_position = a.position;
    m_state.collisionFlags = a.flags;
    m_state.touchedShape = a.touchedShape;
    m_state.touchedActor = a.touchedActor;
    if (a.touchedActor)
        m_touchedPose = a.touchedActor->globalPose();
    m_grounded = (a.flags & ControllerCollision::Down) != 0;
    m_actor->setKinematicTarget({m_position, m_rotation});
    // Hits are reported last, so a callback that queries the controller sees its new position and
    // state.
    if (m_desc.reportCallback)
        for (const ControllerShapeHit& h : a.hits)
            m_desc.reportCallback->onShapeHit(h);
    return a.flags;
}

} // namespace

// The caller owns the result and ends it with release(). Physics and scene are held by reference
// and must outlive it.
ControllerManager* createSweepControllerManager(Physics& physics, Scene& scene)
{
    return new SweepControllerManager(physics, scene);
}

} // namespace platform::physics
