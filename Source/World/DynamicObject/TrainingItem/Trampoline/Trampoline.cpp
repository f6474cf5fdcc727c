/*
 * Bounces whatever rests on or falls onto a trampoline's mat and makes the mat sag under it. Each
 * update sweeps a box up from the mat, gathers the hits into one contact per body, and pushes
 * those bodies along the mat's normal, with an energy account that limits how much a landing gives
 * back. The sweep also sets the sag of the mat joints, which is posed afterwards, and a tipped
 * trampoline then turns itself upright. Contacts, rebound accounts and the step counter carry over
 * between updates, so the order inside an update matters. The list of live trampolines and the
 * table read from the data file are shared by all trampolines.
 */
#include "Trampoline/Trampoline.h"
#include "TrainingItemWorld.h"

#include "Trampoline/TrampolineCharacter.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/ObjectDurability.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameEvents.h"

#include "Audio/AudioEvent.h"
#include "Audio/ObjectAudio.h"
#include "BodyMotion.h"
#include "BodyMotionMath.h"
#include "JsonHelpers.h"
#include "SceneQueries.h"
#include "ShapeFilters.h"
#include "TavDebug.h"
#include "TavHashId.h"
#include "TavJSON.h"
#include "TavKinetra.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace pp = platform::physics;

namespace {

constexpr float kPi = 3.14159265f;
// Word 0 of the sweep: every category but the static world's (0x1) and the
// shared one (0x8).
constexpr uint32_t kSweepWord0 = ~(0x1u | 0x8u);
constexpr uint32_t kCharacterCategory = 0x10;
constexpr uint32_t kSharedCategory = 0x08;

// Holds plain pointers and owns none of them. As a function-local static it is built on first use,
// so no other static's initialisation order matters.
TavArray<Trampoline*>& List()
{
    static TavArray<Trampoline*> list;
    return list;
}

Trampoline::TrampolineData& Data()
{
    static Trampoline::TrampolineData data;
    return data;
}

void TrampolinePush(pp::RigidActor* body, const pp::Vec3& v, BodyMotion::Push mode)
{
    const float f[3] = {v.x, v.y, v.z};
    BodyMotion::AddForce(body, f, mode);
}

void TrampolineTwist(pp::RigidActor* body, const pp::Vec3& v)
{
    const float t[3] = {v.x, v.y, v.z};
    BodyMotion::AddTorque(body, t, BodyMotion::Push::Acceleration);
}

void TrampolineSpin(pp::RigidActor* body, const pp::Vec3& w)
{
    const float spin[3] = {w.x, w.y, w.z};
    BodyMotion::SetAngularVelocity(body, spin, true);
}

// The cast from void* is unchecked: the pointer has to be the TrainingItemWorld that Create hands
// to CreateAndInitialise.
DynamicObject* AllocateTrampoline(DynamicObjectSpecification* objectSpec, void* world)
{
    return new Trampoline(objectSpec, *static_cast<TrainingItemWorld*>(world));
}

} // namespace

// ---- Life cycle

Trampoline::Trampoline(DynamicObjectSpecification* objectSpec, TrainingItemWorld& world)
    : TrainingItem(objectSpec, world)
{
    List().PushBack(this);
    // Tells the destructor whether there is still an entry to remove, since Destroy may already
    // have taken it out.
    m_listed = true;
    const TavJSONValue* section = nullptr;
    if (objectSpec && JsonHelpers::GetObject(objectSpec->document.GetRoot(), "TRAMPOLINE_DATA", &section)) {
        JsonHelpers::GetFloat(section, "BounceHeight", &m_bounceHeight);
        JsonHelpers::GetFloat(section, "BounceNoise", &m_bounceNoise);
        JsonHelpers::GetFloat(section, "InnerRadius", &m_innerRadius);
        JsonHelpers::GetFloat(section, "OuterRadius", &m_outerRadius);
    }
    // A radius of zero would divide the mat's sag.
    if (!(m_innerRadius > 0.0f))
        m_innerRadius = 0.75f;
    // The mat's own network; its rig's mat joints are the ones the mat's
    // sag moves.
    m_character = TrampolineCharacter::Create(TavKinetra::GetNetworkDefinition(TrampolineCharacter::kNetworkType));
    // Without a character no joints are looked up, and PoseMat does nothing; bodies are still
    // bounced.
    if (m_character) {
        std::vector<pp::Vec3> bones;
        for (const QMP::Vector3& bone : m_character->GetBindTranslations())
            bones.push_back(pp::Vec3{bone.x, bone.y, bone.z});
        FindJoints(bones);
    }
}

Trampoline::~Trampoline()
{
    TrampolineCharacter::Destroy(m_character);
    m_character = nullptr;
    // Covers a trampoline deleted without a Destroy that returned 1; otherwise the list would keep
    // a dangling pointer.
    if (m_listed) {
        TavArray<Trampoline*>& list = List();
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            if (list[i] == this) {
                list.RemoveAt(i);
                break;
            }
    }
}

DynamicObject* Trampoline::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                               TrainingItemWorld& world)
{
    auto* trampoline =
        static_cast<Trampoline*>(CreateAndInitialise(objectSpec, transform, AllocateTrampoline, &world));
    trampoline->AppendProperty("Trampoline");
    trampoline->SetCollisionMode(1, 1, 1, 1);
    // Has to follow CreateAndInitialise, because the rest position is read from the actor's pose.
    trampoline->CaptureRestPosition();
    return trampoline;
}

// Leaves the list as soon as the base reports 1, not when the memory goes. From then on
// IsTrampolineObject answers false for this object, even while it still exists and gets updates.
int32_t Trampoline::Destroy(int32_t broadcast)
{
    const int32_t destroyed = DynamicObject::Destroy(broadcast);
    if (destroyed == 1 && m_listed) {
        TavArray<Trampoline*>& list = List();
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            if (list[i] == this) {
                list.RemoveAt(i);
                break;
            }
        m_listed = false;
    }
    return destroyed;
}

// Compares addresses only and never reads through the argument, so null simply gives false.
bool Trampoline::IsTrampolineObject(const DynamicObject* object)
{
    for (const Trampoline* trampoline : List())
        if (trampoline == object)
            return true;
    return false;
}

// ---- Physics set-up

pp::RigidDynamic* Trampoline::GetMainActor() const
{
    return GetPhysics() ? BodyMotion::DynamicOf(GetPhysics()->GetRootActor()) : nullptr;
}

QMP::Vector3 Trampoline::GetPosition() const
{
    const pp::RigidActor* root = BodyMotion::ActorOf(GetMainActor());
    if (!root)
        return DynamicObject::GetPosition();
    const pp::Vec3 p = BodyMotion::PoseOf(root).p;
    return QMP::Vector3(p.x, p.y, p.z, 0.0f);
}

// Also records which shape is the mat, which SetCollisionMode needs to tell mat from frame. The
// blueprint must stay within kMaxShapesPerActor shapes, or the last one fetched here is not its
// last shape.
void Trampoline::ApplyCollisionGroup()
{
    pp::RigidActor* root = GetPhysics() ? GetPhysics()->GetRootActor() : nullptr;
    if (!root)
        return;
    pp::Shape* shapes[kMaxShapesPerActor] = {};
    const uint32_t count = std::min(ShapeFilters::ShapesOf(*root, shapes), kMaxShapesPerActor);
    if (count == 0)
        return;
    // The mat is the blueprint's last shape.
    m_matShape = shapes[count - 1];
    for (uint32_t i = 0; i < count; ++i) {
        ShapeFilters::OrShapeGroupBits(*shapes[i], shapes[i] == m_matShape ? kMatGroup : kCollisionGroup);
    }
}

// A zero in `frame` or `mat` switches the character category off for those shapes, and a zero in
// `shared` does so for the shared category on every shape. `normal` touches no shape; it only
// decides whether the radar tracks the trampoline.
void Trampoline::SetCollisionMode(int32_t frame, int32_t mat, int32_t normal, int32_t shared)
{
    if (pp::RigidActor* root = GetPhysics() ? GetPhysics()->GetRootActor() : nullptr) {
        pp::Shape* shapes[kMaxShapesPerActor] = {};
        const uint32_t count = std::min(ShapeFilters::ShapesOf(*root, shapes), kMaxShapesPerActor);
        for (uint32_t i = 0; i < count; ++i) {
            const bool offForCharacter = shapes[i] == m_matShape ? mat == 0 : frame == 0;
            ShapeFilters::SetShapeMaskBits(*shapes[i], kCharacterCategory, offForCharacter, kSharedCategory,
                                           shared == 0);
        }
    }
    // The two flags remember the last mode, so the radar is told only when the mode changes. While
    // neither is set, the first call always tells it.
    if (normal == 1 && !m_modeNormal) {
        m_modeNormal = true;
        m_modeOther = false;
        GetWorld().SetRadarIgnored(this, false);
    } else if (normal != 1 && !m_modeOther) {
        m_modeOther = true;
        m_modeNormal = false;
        GetWorld().SetRadarIgnored(this, true);
    }
}

// Recognises mat joints by their bind height alone: the rig's x is vertical, and mat bones lie at
// about 0.40. A bone at (0.40, -0.3, 0.2) becomes planeX 0.3, planeZ 0.2 in the trampoline's own
// frame. A rig with its mat at another height would get no sag. The index in `bones` is later used
// as the joint index, so the order must be the network's.
void Trampoline::FindJoints(std::span<const pp::Vec3> bones)
{
    m_matJointCount = 0;
    for (size_t i = 0; i < bones.size() && m_matJointCount < kMatJointCount; ++i) {
        if (!(bones[i].x > 0.39f && bones[i].x < 0.41f))
            continue;
        MatJoint& joint = m_matJoints[m_matJointCount++];
        joint = MatJoint{};
        joint.jointIndex = static_cast<int32_t>(i);
        joint.planeX = -bones[i].y;
        joint.planeZ = bones[i].z;
    }
}

void Trampoline::CaptureRestPosition()
{
    if (const pp::RigidActor* root = BodyMotion::ActorOf(GetMainActor()))
        m_restPosition = BodyMotion::PoseOf(root).p;
}

// Without an actor the world point comes back unchanged.
pp::Vec3 Trampoline::ToLocalPosition(const pp::Vec3& worldPoint) const
{
    const pp::RigidActor* root = BodyMotion::ActorOf(GetMainActor());
    return root ? BodyMotion::PoseOf(root).transformInv(worldPoint) : worldPoint;
}

void Trampoline::OnDrag(const pp::Vec3& velocity)
{
    pp::RigidActor* root = BodyMotion::ActorOf(GetMainActor());
    if (!root)
        return;
    // Adding the difference as a velocity change makes the body move at exactly the drag velocity,
    // whatever its mass or earlier speed.
    TrampolinePush(root, velocity - BodyMotion::VelocityOf(root), BodyMotion::Push::VelocityChange);
    TrampolineSpin(root, BodyMotion::SpinOf(root) * 0.99f);
}

// ---- The mat

void Trampoline::BeginBounce(float strength, float period, const pp::Vec3& point)
{
    m_bouncePeriod = period;
    // Restarting the clock puts the cosine in Update at -1, the lowest point. As Sweep calls this
    // on each step with a hit, the mat stays down while something is on it and swings only once it
    // is clear.
    m_bounceTime = 0.0f;
    for (int32_t i = 0; i < m_matJointCount; ++i) {
        MatJoint& joint = m_matJoints[i];
        const float dx = point.x - joint.planeX;
        const float dz = point.z - joint.planeZ;
        const float d = std::sqrt(dx * dx + dz * dz) / m_innerRadius;
        // The sag falls off linearly from the hit to nothing at one inner radius. With strength
        // 0.8 and a joint half a radius away it is 0.4 * kMaxSag. Taking the larger value keeps
        // several hits in a step, or a weaker later one, from flattening a deeper sag.
        joint.amplitude = std::max(joint.amplitude, kMaxSag * strength * std::max(0.0f, 1.0f - d));
    }
}

// Goes linearly from kRestPush at no landing speed to kHardPush at kHardLanding. A negative speed,
// from a body first met while rising, counts as zero.
float Trampoline::PushMagnitude(float landingSpeed)
{
    const float f = std::clamp(landingSpeed / kHardLanding, 0.0f, 1.0f);
    return kRestPush + (kHardPush - kRestPush) * f;
}

// Zero up to kHardLanding, then rises to 0.2 at kHardLandingEnd and stays there.
float Trampoline::HardLandingShare(float landingSpeed)
{
    return 0.2f * std::clamp((landingSpeed - kHardLanding) / (kHardLandingEnd - kHardLanding), 0.0f, 1.0f);
}

void Trampoline::PlayBounce(float landingSpeed)
{
    // The speed is used directly as the volume, so a landing at 1 m/s or more is at full volume.
    m_lastBounceVolume = std::clamp(landingSpeed, 0.0f, 1.0f);
    ++m_bounceSounds;
    if (AudioEvent* event = ObjectAudio::PlayEvent(&GetAudio(), TavHashId("Bounce"), 0))
        event->SetVolume(m_lastBounceVolume);
}

// The sag shown comes from the hits of earlier steps, because displacements are worked out before
// Sweep sets new amplitudes.
void Trampoline::Update(float dt)
{
    const float k = -std::cos(2.0f * kPi * m_bounceTime / m_bouncePeriod);
    for (int32_t i = 0; i < m_matJointCount; ++i) {
        m_matJoints[i].displacement = m_matJoints[i].amplitude * k;
        // The decay is per call and not scaled by dt: after 20 calls about 36% of the amplitude is
        // left.
        m_matJoints[i].amplitude *= 0.95f;
    }
    m_bounceTime += dt;
    // The network poses the mat once; afterwards only the mat joints move.
    if (!m_networkPrimed) {
        if (m_character) {
            m_character->UpdatePrePhysics(dt);
            m_character->UpdatePostPhysics(dt);
        }
        m_networkPrimed = true;
    }
    // A trampoline being destroyed touches nothing more, but its mat still
    // rings out and it still rights itself.
    if (!IsDestroyed())
        Sweep(dt);
    PoseMat();
    UpdateSelfRighting();
}

void Trampoline::PoseMat()
{
    if (!m_character)
        return;
    // The rig's first axis is the mat's vertical.
    for (int32_t i = 0; i < m_matJointCount; ++i) {
        const MatJoint& joint = m_matJoints[i];
        // Undoes the axis mapping of FindJoints: height goes into the rig's x, and planeX is
        // negated back into its y.
        m_character->SetJointPosition(joint.jointIndex, joint.displacement + kMatRestHeight, -joint.planeX,
                                      joint.planeZ);
    }
}

void Trampoline::Sweep(float dt)
{
    // Counted before any early return, so a step without pushes leaves a gap. BounceContacts
    // relies on that gap to tell whether the previous step really pushed a body.
    ++m_step;
    pp::RigidActor* root = BodyMotion::ActorOf(GetMainActor());
    const pp::Scene* scene = SceneQueries::SceneOf(root);
    if (!scene)
        return;
    const pp::Transform pose = BodyMotion::PoseOf(root);
    const pp::Vec3 up = pose.q.rotate(pp::Vec3{0.0f, 1.0f, 0.0f});
    const pp::Transform boxPose(pose.p + pose.q.rotate(pp::Vec3{0.0f, kSweepHeight, 0.0f}), pose.q);
    const float at[3] = {boxPose.p.x, boxPose.p.y, boxPose.p.z};
    const float turn[4] = {boxPose.q.x, boxPose.q.y, boxPose.q.z, boxPose.q.w};
    const float along[3] = {up.x, up.y, up.z};
    SweepHit hits[kMaxSweepHits];
    const int32_t count =
        SceneQueries::SweepBoxTouching(*scene, kSweepHalfExtents, at, turn, along, kSweepDistance, kSweepWord0, hits);

    // Only the per-step sums are cleared. Landing speed, falling state and rebound account must
    // survive, since they describe a bounce that lasts many steps. If the sweep then finds
    // nothing, the contacts stay in the table with zero proximity until a later step with hits
    // picks them up again or drops them.
    for (int32_t i = 0; i < m_contactCount; ++i) {
        std::fill(std::begin(m_contacts[i].impactSum), std::end(m_contacts[i].impactSum), 0.0f);
        m_contacts[i].peakProximity = 0.0f;
    }
    // A failed or overflowing sweep is a step without hits.
    if (count <= 0)
        return;

    for (int32_t h = 0; h < count; ++h) {
        const SweepHit& hit = hits[h];
        const pp::Vec3 hitPosition(hit.position[0], hit.position[1], hit.position[2]);
        pp::RigidActor* actor = hit.actor;
        if (!actor || actor == root)
            continue;
        // Proximity is 1 at the start of the sweep and 0 at its end; a hit a quarter of the way
        // along gives 0.75.
        const float q = 1.0f - hit.distance / kSweepDistance;
        if (!(q > 0.0f))
            continue;
        const pp::Vec3 local = pose.transformInv(hitPosition);
        // Measured in the mat's own plane, so it also holds for a tilted trampoline. Hits outside
        // the inner radius neither sag the mat nor bounce.
        if (local.x * local.x + local.z * local.z >= m_innerRadius * m_innerRadius)
            continue;
        // Comes before the body test, so an actor that is not a body still presses the mat down,
        // though it is never pushed.
        BeginBounce(std::min(q, 1.0f), 0.5f, local);
        if (!BodyMotion::IsBody(actor))
            continue;
        const float vy = BodyMotion::VelocityOf(actor).y;
        Contact* contact = nullptr;
        for (int32_t c = 0; c < m_contactCount; ++c)
            if (m_contacts[c].actor == actor) {
                contact = &m_contacts[c];
                break;
            }
        // One actor can be hit several times in a step, once for each shape, so its hits add up to
        // a weighted position while the peak keeps the nearest one. A turn downwards starts a new
        // landing with a fresh account; the turn upwards, at the bottom of the bounce, plays the
        // sound at the landing's volume.
        if (contact) {
            contact->impactSum[0] += q * hitPosition.x;
            contact->impactSum[1] += q * hitPosition.y;
            contact->impactSum[2] += q * hitPosition.z;
            contact->impactSum[3] += q;
            contact->peakProximity = std::max(contact->peakProximity, q);
            if (vy < 0.0f && !contact->falling) {
                contact->landingSpeed = -vy;
                contact->falling = true;
                contact->rebound.Restart();
            } else if (vy >= 0.0f && contact->falling) {
                // Rigs (the character, the animals) make their own sounds.
                if (!GetWorld().IsRigActor(actor) && !BodyMotion::IsLink(actor))
                    PlayBounce(contact->landingSpeed);
                contact->falling = false;
            }
        } else if (m_contactCount < kMaxContacts) {
            // When the table is full, a further body sags the mat but is not pushed until a place
            // is free.
            Contact& added = m_contacts[m_contactCount++];
            added = Contact{};
            added.actor = actor;
            added.impactSum[0] = q * hitPosition.x;
            added.impactSum[1] = q * hitPosition.y;
            added.impactSum[2] = q * hitPosition.z;
            added.impactSum[3] = q;
            added.peakProximity = q;
            added.landingSpeed = -vy;
            added.falling = true;
        }
    }
    // Closes the gaps in place, keeping the order, and so forgets each body that had no hit in
    // this step.
    int32_t kept = 0;
    for (int32_t i = 0; i < m_contactCount; ++i)
        if (m_contacts[i].peakProximity > 0.0f)
            m_contacts[kept++] = m_contacts[i];
    m_contactCount = kept;
    BounceContacts(dt);
}

// Keeps both totals positive. Work is negative while the body sinks against the push, which is
// energy the mat takes up, and positive while the push lifts it.
void Trampoline::Rebound::Account(float work)
{
    if (work < 0.0f)
        taken -= work;
    else
        given += work;
}

float Trampoline::Rebound::LandingShare(float restWork, float landingWork) const
{
    if (!(landingWork > 0.0f))
        return 1.0f;
    // The resting push is paid first, because it is given in full whatever the share. If
    // kBedReturn * taken is 80, given 30, restWork 10 and landingWork 80, then 40 is left and the
    // share is 0.5. On the way down landingWork is zero and the early return gives the full push.
    const float left = kBedReturn * taken - given - restWork;
    return std::clamp(left / landingWork, 0.0f, 1.0f);
}

namespace {

// How far a body pushed up at `push` m/s² (along the mat's normal, against
// gravity's `gravityUp` along it) rises in a step, times its mass: the
// work a push does in the step per m/s² of it. Zero for a body on its way
// down.
float RiseTimesMass(const pp::RigidActor* body, const pp::Vec3& up, float push, float gravityUp, float dt)
{
    const float speed = BodyMotion::VelocityOf(body).dot(up) + (push + gravityUp) * dt;
    // For 2 kg rising at 1 m/s with a push of 30, gravityUp of -9.81 and a dt of 0.02, the speed
    // becomes about 1.40 and the result about 0.056.
    return BodyMotion::GetMass(body) * std::max(0.0f, speed) * dt;
}

} // namespace

// Sums mass times push times the distance moved along it since the push was made. A recorded link
// is looked up by address among the current links before it is read, so one that has left the
// articulation is skipped and never touched.
float Trampoline::PushedLinksWork(pp::RigidActor* const* links, uint32_t count) const
{
    float work = 0.0f;
    for (int32_t i = 0; i < m_pushedLinkCount; ++i) {
        const PushedLink& pushed = m_pushedLinks[i];
        if (std::find(links, links + count, pushed.link) != links + count)
            work += pushed.mass * pushed.push.dot(BodyMotion::MassCentreOf(pushed.link) - pushed.at);
    }
    return work;
}

void Trampoline::RecordLinkPush(pp::RigidActor* link, const pp::Vec3& push)
{
    for (int32_t i = 0; i < m_pushedLinkCount; ++i)
        if (m_pushedLinks[i].link == link) {
            // A link can be pushed several times in one step. The pushes add up and keep the first
            // position, which is the same for all of them because no body moves in between.
            m_pushedLinks[i].push += push;
            return;
        }
    if (m_pushedLinkCount < kMaxCharacterLinks)
        m_pushedLinks[m_pushedLinkCount++] =
            PushedLink{link, push, BodyMotion::MassCentreOf(link), BodyMotion::GetMass(link)};
}

// Turns this step's contacts into pushes. A loose body has its own landing speed and account in
// its contact, while the character's links share one of each, kept in the trampoline, so that
// several limbs on the mat do not each draw a full bounce. Accounts are settled with last step's
// work before the new push is chosen. Needs the sums Sweep has just filled.
void Trampoline::BounceContacts(float dt)
{
    const pp::RigidActor* root = BodyMotion::ActorOf(GetMainActor());
    const pp::Transform pose = BodyMotion::PoseOf(root);
    const pp::Vec3 up = pose.q.rotate(pp::Vec3{0.0f, 1.0f, 0.0f});
    const pp::Vec3 w = BodyMotion::VelocityOf(root);
    const float gravityUp = BodyMotion::SceneGravityY(root, -9.81f) * up.y;
    const TrainingItemWorld& world = GetWorld();
    const bool wasOnMat = m_characterOnMat;
    // From here the flag also means that a character link was already handled in this step, which
    // makes the whole-body part below run once.
    m_characterOnMat = false;
    // Only the player character's own links are the character; an animal's
    // are bounced like a loose body.
    const auto isCharacter = [&world](const Contact& contact) {
        return BodyMotion::IsLink(contact.actor) && world.IsPlayerCharacterLink(contact.actor);
    };
    // The weight test also guards the division by impactSum[3] below.
    const auto pushable = [](const Contact& contact) {
        return BodyMotion::IsBody(contact.actor) && contact.impactSum[3] > 0.0f &&
               !BodyMotion::IsKinematic(contact.actor);
    };
    float characterShare = 1.0f;
    for (int32_t i = 0; i < m_contactCount; ++i) {
        Contact& contact = m_contacts[i];
        pp::RigidActor* body = contact.actor;
        if (!pushable(contact))
            continue;
        // The mean hit position, weighted by proximity: hits at x 0 with 0.75 and x 1 with 0.25
        // give x 0.25.
        const pp::Vec3 impact =
            pp::Vec3{contact.impactSum[0], contact.impactSum[1], contact.impactSum[2]} * (1.0f / contact.impactSum[3]);
        const bool character = isCharacter(contact);
        pp::RigidActor* links[kMaxCharacterLinks] = {};
        uint32_t linkCount = 0;
        float landingSpeed = contact.landingSpeed;
        float share = 1.0f;
        if (character) {
            // The flag is left false here, so the first contact after the routine ends counts as a
            // new landing.
            if (world.IsCharacterOnTrampolineRoutine())
                continue;
            linkCount = BodyMotion::ArticulationLinksOf(contact.actor, links);
            if (!m_characterOnMat) {
                // The work of last step's pushes, before a new landing
                // starts the account afresh.
                if (wasOnMat && m_pushedLinksStep == m_step - 1)
                    m_characterRebound.Account(PushedLinksWork(links, linkCount));
                // Cleared only after last step's work has been read from it, and before this
                // step's pushes are recorded.
                m_pushedLinkCount = 0;
                m_pushedLinksStep = m_step;
                pp::Vec3 momentum;
                float mass = 0.0f;
                for (uint32_t l = 0; l < linkCount; ++l) {
                    momentum += BodyMotion::VelocityOf(links[l]) * BodyMotion::GetMass(links[l]);
                    mass += BodyMotion::GetMass(links[l]);
                }
                // The speed of the whole body's mass centre along the mat's normal. A single
                // link's speed would let a waving arm start or end a landing.
                const float s = mass > 0.0f ? (momentum * (1.0f / mass)).dot(up) : 0.0f;
                if (!wasOnMat || (s < 0.0f && !m_characterFalling)) {
                    m_characterLandingSpeed = -s;
                    m_characterRebound.Restart();
                }
                else if (s >= 0.0f && m_characterFalling)
                    PlayBounce(m_characterLandingSpeed);
                m_characterFalling = s < 0.0f;
                m_characterOnMat = true;
                // One share for the whole body, from what the pushes on all
                // its links touching the mat would give it this step.
                const float full = PushMagnitude(m_characterLandingSpeed);
                float restWork = 0.0f;
                float landingWork = 0.0f;
                // Starting at i misses nothing, because this is the first pushable character
                // contact of the step.
                for (int32_t j = i; j < m_contactCount; ++j) {
                    const Contact& other = m_contacts[j];
                    if (!pushable(other) || !isCharacter(other))
                        continue;
                    // Proximity appears twice on purpose: inside, it scales the push that decides
                    // how far the link rises; outside, it scales the work that push does over the
                    // rise.
                    const float rise =
                        other.peakProximity * RiseTimesMass(other.actor, up, other.peakProximity * full, gravityUp, dt);
                    restWork += rise * kRestPush;
                    landingWork += rise * (full - kRestPush);
                }
                characterShare = m_characterRebound.LandingShare(restWork, landingWork);
            }
            landingSpeed = m_characterLandingSpeed;
            share = characterShare;
        }
        else {
            // Only a push from the step just before explains the movement since then; after a gap
            // the body moved for other reasons.
            if (contact.pushedStep == m_step - 1)
                contact.rebound.Account(BodyMotion::GetMass(body) *
                                        contact.push.dot(BodyMotion::MassCentreOf(body) - contact.pushedAt));
            const float full = PushMagnitude(landingSpeed);
            const float rise =
                contact.peakProximity * RiseTimesMass(body, up, contact.peakProximity * full, gravityUp, dt);
            share = contact.rebound.LandingShare(rise * kRestPush, rise * (full - kRestPush));
        }
        // The share scales only the part above kRestPush, so a body that has used up its landing's
        // energy is still held up at rest.
        const float magnitude = kRestPush + (PushMagnitude(landingSpeed) - kRestPush) * share;
        const pp::Vec3 push = up * (contact.peakProximity * magnitude);
        TrampolinePush(body, push, BodyMotion::Push::Acceleration);
        if (character) {
            RecordLinkPush(body, push);
        }
        else {
            contact.push = push;
            contact.pushedAt = BodyMotion::MassCentreOf(body);
            contact.pushedStep = m_step;
        }
        // The turning effect of the push acting at the impact point instead of the mass centre.
        // `w` is the trampoline's linear velocity, so one sliding at 1 m/s along x adds 20 about
        // z.
        const pp::Vec3 torque =
            push.cross(BodyMotion::MassCentreOf(body) - impact) + pp::Vec3{-20.0f * w.z, 0.0f, 20.0f * w.x};
        TrampolineTwist(body, torque);
        GameEventPointer bodyValue(contact.actor);
        GameEventPointer trampolineValue(this);
        // Sent for each pushed body on each step it is pushed, not once per landing.
        GameEvents::Broadcast2(kEventBounced, &bodyValue, &trampolineValue);
        if (!character)
            continue;
        const float hardShare = HardLandingShare(m_characterLandingSpeed);
        if (!(hardShare > 0.0f))
            continue;
        // A hard landing also lifts the rest of the character, so the body rises together and not
        // just the limbs that touch. Only links above the impact get a part: straight above at
        // kHardLandingEnd it is 0.2 of the push, at 60 degrees from the normal 0.1.
        for (uint32_t l = 0; l < linkCount; ++l) {
            if (links[l] == contact.actor)
                continue;
            const pp::Vec3 towards = BodyMotion::MassCentreOf(links[l]) - impact;
            const float length = towards.length();
            const pp::Vec3 direction = length > 0.0f ? towards * (1.0f / length) : towards;
            const float c = direction.dot(up);
            if (!(c > 0.0f))
                continue;
            const pp::Vec3 linkPush = push * (c * hardShare);
            TrampolinePush(links[l], linkPush, BodyMotion::Push::Acceleration);
            TrampolineTwist(links[l], linkPush.cross(direction));
            // Recorded as well, so that this energy counts against the same landing.
            RecordLinkPush(links[l], linkPush);
        }
    }
}

void Trampoline::UpdateSelfRighting()
{
    pp::RigidActor* root = BodyMotion::ActorOf(GetMainActor());
    // A sleeping trampoline is left alone, since setting its spin each step would keep it awake.
    if (!root || BodyMotion::IsAsleep(root))
        return;
    const pp::Vec3 up = BodyMotion::PoseOf(root).q.rotate(pp::Vec3{0.0f, 1.0f, 0.0f});
    if (up.y > 0.95f)
        return;
    // All three grow from a tilt of about 45 degrees or more: `a` is the turning speed, full at
    // 135 degrees; `b` the upward kick, starting only at 135; `d` the damping of the present spin,
    // full on its side. On its side, `a` is 0.5, `b` 0 and `d` 1.
    float a = std::clamp((0.707f - up.y) / 1.414f, 0.0f, 1.0f);
    float b = std::clamp((-0.707f - up.y) / 0.293f, 0.0f, 1.0f);
    float d = std::clamp((0.707f - up.y) / 0.707f, 0.0f, 1.0f);
    float lo[3];
    float hi[3];
    GetWorldBounds(lo, hi);
    // Fades the righting out as the lowest point rises to 1.5 in world height, so a trampoline
    // carried or thrown high is not turned.
    const float height = std::clamp((1.5f - lo[1]) / 1.5f, 0.0f, 1.0f);
    a *= height;
    b *= height;
    d *= height;
    if (a > 0.0f) {
        const pp::Vec3 v = BodyMotion::VelocityOf(root);
        // Grows by up to 0.1 per call while the trampoline moves slower than 1 m/s, so one that is
        // stuck is turned harder and harder up to the cap.
        m_rightingGain = std::min(kMaxRightingGain, m_rightingGain + 0.1f * std::max(0.0f, 1.0f - v.dot(v)));
    } else {
        m_rightingGain = 1.0f;
    }
    a *= m_rightingGain;
    // The cross product of the mat's normal and world up, which is the axis that turns one towards
    // the other. Almost upside down it shrinks to nothing and has no direction, so the x axis is
    // used.
    const pp::Vec3 axis = std::fabs(up.y) >= 0.999f ? pp::Vec3{1.0f, 0.0f, 0.0f} : pp::Vec3{-up.z, 0.0f, up.x}.normalized();
    TrampolineSpin(root, BodyMotion::SpinOf(root) * (1.0f - d) + axis * (10.0f * a));
    if (b > 0.0f)
        TrampolinePush(root, pp::Vec3{0.0f, 15.0f * b, 0.0f}, BodyMotion::Push::VelocityChange);
}

// ---- The data file

void Trampoline::LoadTrampolineData()
{
    LoadTrampolineData(kDataPath);
}

void Trampoline::LoadTrampolineData(const char* path)
{
    TavJSON document;
    if (!JsonHelpers::LoadFile(path, &document, 1, nullptr)) {
        TavDebug::Printf("Trampoline: %s is missing or not JSON; no trampoline moves\n", path);
        // Loading null empties the table, so entries from an earlier load do not outlive a failed
        // one.
        LoadTrampolineDocument(nullptr, path);
        return;
    }
    LoadTrampolineDocument(document.GetRoot(), path);
}

// Starts from a fresh table, so loading again replaces the entries and does not add to them.
// Strings are copied out, because the document may be gone once this returns.
void Trampoline::LoadTrampolineDocument(const TavJSONValue* root, const char* path)
{
    TrampolineData& data = Data();
    data = TrampolineData{};
    if (!root)
        return;
    TavStringT text;
    // The scratch string is emptied before each read so no value leaks from one key to the next; a
    // missing key leaves `out` as it was.
    const auto read = [&text](const TavJSONValue* value, const char* key, std::string& out) {
        text.AssignCString("");
        if (JsonHelpers::GetString(value, key, &text))
            out = text.CStr();
    };
    read(root, "GetOnsUnlockableGroupName", data.getOnsUnlockableGroupName);
    read(root, "MovesUnlockableGroupName", data.movesUnlockableGroupName);
    const TavJSONValue* array = nullptr;
    if (JsonHelpers::GetArray(root, "GetOns", &array))
        for (size_t i = 0; i < array->count; ++i) {
            GetOnEntry entry;
            read(array->values[i], "Name", entry.name);
            JsonHelpers::GetInt(array->values[i], "KinetraIndex", &entry.networkIndex);
            JsonHelpers::GetFloat(array->values[i], "Distance", &entry.distance);
            read(array->values[i], "UnlockableItemName", entry.unlockableItemName);
            data.getOns.push_back(entry);
        }
    else
        TavDebug::Printf("Trampoline: %s has no \"GetOns\"\n", path);
    if (JsonHelpers::GetArray(root, "Moves", &array))
        for (size_t i = 0; i < array->count; ++i) {
            MoveEntry entry;
            read(array->values[i], "Name", entry.name);
            JsonHelpers::GetInt(array->values[i], "KinetraIndex", &entry.networkIndex);
            read(array->values[i], "UnlockableItemName", entry.unlockableItemName);
            data.moves.push_back(entry);
        }
    else
        TavDebug::Printf("Trampoline: %s has no \"Moves\"\n", path);
    if (JsonHelpers::GetArray(root, "Trampolines", &array))
        for (size_t i = 0; i < array->count; ++i) {
            VariantEntry entry;
            // The variant's index is its position in the file, so reordering the entries renumbers
            // them.
            entry.index = static_cast<int32_t>(i);
            read(array->values[i], "Spec", entry.spec);
            read(array->values[i], "UnlockableItemName", entry.unlockableItemName);
            data.variants.push_back(entry);
        }
}

// Clears the three lists but keeps both group names, which still answer until the next load.
void Trampoline::UnloadTrampolineData()
{
    TrampolineData& data = Data();
    data.getOns.clear();
    data.moves.clear();
    data.variants.clear();
}

Trampoline::TrampolineData& Trampoline::GetData()
{
    return Data();
}

// The pointer belongs to the shared table and is good only until the next load.
const char* Trampoline::GetMovesUnlockableGroupName()
{
    return Data().movesUnlockableGroupName.c_str();
}

// ---- Answers for any object

bool Trampoline::GetMainActorBounds(const DynamicObject* object, float outMin[3], float outMax[3])
{
    const pp::RigidActor* root = object && object->GetPhysics() ? object->GetPhysics()->GetRootActor() : nullptr;
    if (!root)
        return false;
    const WorldBox bounds = SceneQueries::ActorBounds(*root);
    std::copy(std::begin(bounds.minimum), std::end(bounds.minimum), outMin);
    std::copy(std::begin(bounds.maximum), std::end(bounds.maximum), outMax);
    return true;
}

// Anything that is not a trampoline, null included, gets the same 0.75 the constructor falls back
// to.
float Trampoline::GetBedRadius(const DynamicObject* object)
{
    const auto* trampoline = dynamic_cast<const Trampoline*>(object);
    return trampoline ? trampoline->m_innerRadius : 0.75f;
}

bool Trampoline::IsHeldByPlayer(const DynamicObject* object)
{
    const auto* trampoline = dynamic_cast<const Trampoline*>(object);
    return trampoline && trampoline->GetWorld().IsBeingInteractedWith(object);
}

void Trampoline::GetLinearVelocity(const DynamicObject* object, float outVelocity[3])
{
    QMP::Vector3 velocity;
    if (object)
        object->GetLinearVelocity(&velocity);
    outVelocity[0] = velocity.x;
    outVelocity[1] = velocity.y;
    outVelocity[2] = velocity.z;
}

// Returns true either way; an already loaded hint is kept as it is.
bool Trampoline::OverrideHint(HintSpec& spec, bool loaded) const
{
    if (!loaded)
        spec = HintSpec(HintSpec::kSource, "mc_tap", "");
    return true;
}
