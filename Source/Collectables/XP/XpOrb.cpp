/*
 * Spawns experience orbs, flies them to the player and ends them with a burst. A group starts at
 * SpawnAtObject, either at once or through the installed XpOrbWorld, and SpawnOrb then creates,
 * launches and lists its orbs. Update steers each homing orb through Fly, which also makes it
 * collectable and collects it on a timeout. UpdateOrbGroup watches the shared list and runs the
 * wind-down that IsXpFlowEventFinished waits for. The list, the timer and the orb count are
 * statics shared by all orbs.
 */
#include "XP/XpOrb.h"
#include "DynamicObject/DynamicObjectWorld.h"

#include "BodyMotion.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "ShapeFilters.h"
#include "TavHashId.h"
#include "VFX/RenderParticle.h"

#include "TavRandom.h"

#include <algorithm>
#include <cmath>

namespace pp = platform::physics;

namespace {

// Filled by SpawnOrb alone and emptied by the destructor, so a collected orb stays listed until it
// is deleted.
std::vector<XpOrb*> g_group;
// Counts constructions and does not fall when an orb goes. Its remainders by 3 and 5 choose the
// next orb's direction and target height.
int32_t g_orbCount = 0;
float g_seekingTimer = 0.0f;
// What the orbs ask; the harmless one when none is installed.
XpOrbWorld g_noOrbWorld;
// Kept non-null by SetWorld, so callers need no check.
XpOrbWorld* g_orbWorld = &g_noOrbWorld;

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The object's root actor when it is a dynamic body; null: none.
pp::RigidActor* RootBody(const DynamicObject* object)
{
    pp::RigidActor* root = object->GetPhysics() ? object->GetPhysics()->GetRootActor() : nullptr;
    return BodyMotion::IsDynamic(root) ? root : nullptr;
}

// The player of the orbs' world; null without orbs (the group's sounds
// are the orbs' own) or without a player.
Entity* Player()
{
    return g_group.empty() ? nullptr : g_group.front()->GetObjectWorld().GetPlayerEntity();
}

void PlayOnPlayer(Entity* player, const char* event)
{
    if (player)
        ObjectAudio::PlayEvent(&player->GetAudio(), TavHashId(event), 0);
}

void Normalise(float v[3])
{
    // A zero vector is left as it is, which avoids a division by zero.
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

} // namespace

XpOrb::XpOrb(DynamicObjectSpecification* objectSpec) : Collectable(objectSpec, nullptr)
{
    // Not collectable until the launch phase has ended.
    m_collectable = 0;
    const int32_t n = g_orbCount;
    // Cycles through 0, 0.2, 0.4, 0.6 and 0.8, so orbs of one group aim at different heights. The
    // eighth orb (n = 7) gets 2 / 5 = 0.4.
    m_targetHeightFraction = static_cast<float>(n % 5) / 5.0f;
    float d[3];
    // The orbs leave in turn mainly upwards, towards +x and towards -x. Any six in a row hold two
    // of each.
    if (n % 3 == 0) {
        const float a = TavRandom::GlobalGetFloatSigned();
        const float b = TavRandom::GlobalGetFloatSigned();
        d[0] = 0.5f * b;
        d[1] = 1.0f;
        d[2] = 0.5f * a;
    } else {
        const float a = TavRandom::GlobalGetFloatSigned();
        const float u = TavRandom::GlobalGetFloat();
        d[0] = n % 3 == 1 ? 1.0f : -1.0f;
        d[1] = 0.5f * u;
        d[2] = 0.5f * a;
    }
    // Unit length is needed by Create, which multiplies the direction by the start speed.
    Normalise(d);
    for (int i = 0; i < 3; ++i)
        m_launchDirection[i] = d[i];
    g_orbCount += 1;
}

XpOrb::~XpOrb()
{
    g_group.erase(std::remove(g_group.begin(), g_group.end(), this), g_group.end());
}

void XpOrb::SetWorld(XpOrbWorld* world)
{
    g_orbWorld = world ? world : &g_noOrbWorld;
    // The orbs' turns (which way each leaves, how high it aims) and the
    // group's wind-down are a game's: the next game's first orb leaves as
    // the program's first did.
    ResetStatics();
}

const std::vector<XpOrb*>& XpOrb::GetGroup()
{
    return g_group;
}

float XpOrb::GetSeekingTimer()
{
    return g_seekingTimer;
}

int32_t XpOrb::GetOrbCount()
{
    return g_orbCount;
}

void XpOrb::ResetStatics()
{
    g_orbCount = 0;
    g_seekingTimer = 0.0f;
}

float XpOrb::ScaleFor(int32_t amount, int32_t limit, float minimumScale)
{
    if (limit <= 0)
        return 1.0f;
    // The amount is clamped, so the result stays between the minimum scale and 1. For 5000 of
    // 20000 and a minimum of 0.5: fraction 0.25, scale 0.5 + 0.25 * 0.5 = 0.625.
    const float fraction = static_cast<float>(std::clamp(amount, 0, limit)) / static_cast<float>(limit);
    return minimumScale + fraction * (1.0f - minimumScale);
}

float XpOrb::GlowScaleAt(float height)
{
    // The rise is 0 at height 0.06 and 1 at 0.6. At 0.33 it is 0.5 and the scale 1 - 0.9 * 0.5 =
    // 0.55; from 0.6 up the scale stays at 0.1.
    const float rise = (height - 0.06f) / 0.54f;
    if (rise < 0.0f)
        return 1.0f;
    return std::min(1.0f, 1.0f - 0.9f * std::min(1.0f, rise));
}

DynamicObject* XpOrb::CreateFromFactory(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                                        const TavDictionaryEntry*)
{
    return Create(objectSpec, transform, 1.0f);
}

XpOrb* XpOrb::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform, float scale)
{
    auto* orb = static_cast<XpOrb*>(DynamicObject::CreateAndInitialise(
        objectSpec, transform, [](DynamicObjectSpecification* spec, void*) -> DynamicObject* { return new XpOrb(spec); },
        nullptr));
    if (pp::RigidActor* root = orb->GetPhysics() ? orb->GetPhysics()->GetRootActor() : nullptr)
        ShapeFilters::ScaleFirstSphere(*root, scale);
    orb->m_scale = scale;
    orb->SetLinearVelocity(QMP::Vector3(5.0f * orb->m_launchDirection[0], 5.0f * orb->m_launchDirection[1],
                                        5.0f * orb->m_launchDirection[2], 0.0f));
    return orb;
}

bool XpOrb::HasDynamicRoot() const
{
    return RootBody(this) != nullptr;
}

void XpOrb::Launch(XpOrb* orb)
{
    if (!orb)
        return;
    BodyMotion::SetDamping(RootBody(orb), 0.0f, 0.0f);
    const float r1 = TavRandom::GlobalGetFloatSigned();
    const float r2 = TavRandom::GlobalGetFloatSigned();
    // The upward part is fixed, so each orb is pushed up; only the sideways parts vary in size and
    // sign.
    const float push[3] = {180.0f * r1, 180.5f, 60.0f * r2};
    orb->ApplyForceToAllBodies(push);
    orb->m_homing = 1;
}

XpOrb* XpOrb::SpawnOrb(DynamicObjectSpecification* objectSpec, const float centre[4], const float size[4],
                       int32_t amount, int32_t limit, float minimumScale)
{
    if (!objectSpec)
        return nullptr;
    const float r1 = TavRandom::GlobalGetFloatSigned();
    const float r2 = TavRandom::GlobalGetFloatSigned();
    const float r3 = TavRandom::GlobalGetFloatSigned();
    // A random value of 0 is the centre of the box and 1 or -1 a face. Centre 2, size 4 and 0.5
    // give 2 + 0.5 * 0.5 * 4 = 3.
    const pp::Vec3 at{centre[0] + 0.5f * r1 * size[0], centre[1] + 0.5f * r2 * size[1],
                      centre[2] + 0.5f * r3 * size[2]};
    XpOrb* orb = Create(objectSpec, pp::Transform(at), ScaleFor(amount, limit, minimumScale));
    orb->m_amount = amount;
    Launch(orb);
    orb->m_listed = true;
    g_group.push_back(orb);
    return orb;
}

void XpOrb::SpawnOrbsAtPosition(const float centre[4], int32_t amount, const float size[4])
{
    DynamicObjectSpecification* spec = DynamicObjectSpecification::GetSpecification(kSpecPath);
    if (!spec)
        return;
    for (int32_t i = 0; i < kGroupSize; ++i)
        SpawnOrb(spec, centre, size, amount, kScaleLimit, kMinimumScale);
    // The sounds must follow the spawning: Player() reaches the world through the first listed orb
    // and is null while the group is empty.
    PlayOnPlayer(Player(), "XpOrbCreated");
    PlayOnPlayer(Player(), "XpOrbSeeking");
}

void XpOrb::SpawnAtObject(const DynamicObject* object, int32_t amount, int32_t mode)
{
    if (!object)
        return;
    float min[3];
    float max[3];
    object->GetWorldBounds(min, max);
    const float centre[4] = {0.5f * (min[0] + max[0]), 0.5f * (min[1] + max[1]), 0.5f * (min[2] + max[2]), 1.0f};
    const float size[4] = {max[0] - min[0], max[1] - min[1], max[2] - min[2], 0.0f};
    if (mode == 1) {
        // Nothing is spawned here; the orbs appear when the event calls OnXpFlowEventStart. Mind
        // the argument order: SpawnOrbsAtPosition takes the amount before the size.
        g_orbWorld->PushXpFlowEvent(centre, size, amount);
        return;
    }
    SpawnOrbsAtPosition(centre, amount, size);
}

XpOrb* XpOrb::SpawnAt(DynamicObjectSpecification* objectSpec, const float position[3], int32_t amount)
{
    if (!objectSpec || !position)
        return nullptr;
    XpOrb* orb = Create(objectSpec, pp::Transform(pp::Vec3{position[0], position[1], position[2]}),
                        amount == 0 ? kMinimumScale : 1.0f);
    orb->m_amount = amount;
    return orb;
}

void XpOrb::SetColour(XpOrb* orb, const float colour[4])
{
    if (!orb || !colour)
        return;
    for (int i = 0; i < 4; ++i)
        orb->m_colour[i] = colour[i];
}

void XpOrb::SetHovering(bool on, float frequency, float amplitude)
{
    m_hovering = on ? 1 : 0;
    m_hoverFrequency = frequency;
    m_hoverAmplitude = amplitude;
}

void XpOrb::OnXpFlowEventStart(const float centre[4], const float size[4], int32_t amount)
{
    // The event lasts at least the wind-down, even when no orb could be
    // made.
    g_seekingTimer = kSeekingWindDown;
    SpawnOrbsAtPosition(centre, amount, size);
}

bool XpOrb::IsXpFlowEventFinished()
{
    // Both are needed: the timer may run out while collected orbs still wait to be deleted, and
    // the group may be empty while the timer still runs.
    return g_group.empty() && g_seekingTimer <= 0.0f;
}

void XpOrb::UpdateOrbGroup(float dt)
{
    size_t collected = 0;
    for (const XpOrb* orb : g_group)
        if (orb->IsCollected())
            ++collected;
    // One uncollected orb is enough to hold the timer at its full 2 seconds. Once all are
    // collected, or the group is empty, it counts down: steps of 0.5 take four updates.
    if (collected < g_group.size()) {
        g_seekingTimer = kSeekingWindDown;
        return;
    }
    if (Entity* player = Player())
        ObjectAudio::StopEvent(&player->GetAudio(), TavHashId("XpOrbSeeking"), false);
    if (g_seekingTimer > 0.0f)
        g_seekingTimer = std::max(0.0f, g_seekingTimer - dt);
}

void XpOrb::Update(float dt)
{
    // The base step may end the orb, hence the check before anything moves it.
    Collectable::Update(dt);
    if (IsDestroyed())
        return;
    if (m_homing)
        Fly(dt);
    if (m_hovering) {
        pp::RigidActor* body = RootBody(this);
        float position[3];
        float rotation[4];
        if (BodyMotion::GetPose(body, position, rotation)) {
            // Adds only the change of the sine over this step, not an offset from a stored rest
            // height, so the hover combines with any other movement of the body.
            position[1] += m_hoverAmplitude *
                           (std::sin(m_hoverFrequency * (m_clock + dt)) - std::sin(m_hoverFrequency * m_clock));
            BodyMotion::SetPose(body, position, rotation, true);
            // The lift is the opposite of the scene's gravity: -9.81 gives +9.81.
            const float g = BodyMotion::SceneGravityY(body, -9.81f);
            const float lift[3] = {0.0f, -g, 0.0f};
            ApplyForceToAllBodies(lift);
        }
    }
    m_clock += dt;
}

void XpOrb::Fly(float dt)
{
    pp::RigidActor* body = RootBody(this);
    // Filled by GetPlayerTargets only when it returns true; they must not be read otherwise.
    float hip[3];
    float cowl[3];
    const bool target = g_orbWorld->GetPlayerTargets(hip, cowl);
    if (body) {
        float p[4];
        GetRootPosition(p);
        float t[3];
        // For the first 0.35 seconds, or without a player, the target lies 10 units ahead along
        // the launch direction. It moves with the orb and is never reached.
        if (m_flightTime <= kCollectDelay || !target) {
            for (int i = 0; i < 3; ++i)
                t[i] = p[i] + 10.0f * m_launchDirection[i];
        } else {
            t[0] = 0.5f * (hip[0] + cowl[0]);
            t[2] = 0.5f * (hip[2] + cowl[2]);
            // Fraction 0 aims midway between hip and cowl, 0.8 above the cowl. Hip 1.0, cowl 1.5
            // and fraction 0.4 give 1.0 + 0.9 * 0.5 = 1.45.
            t[1] = hip[1] + (0.5f + m_targetHeightFraction) * (cowl[1] - hip[1]);
        }
        float n[3] = {t[0] - p[0], t[1] - p[1], t[2] - p[2]};
        Normalise(n);
        float v[3];
        BodyMotion::GetLinearVelocity(body, v);
        const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        float m[3] = {v[0], v[1], v[2]};
        Normalise(m);
        // Brake on an axis where the orb would overshoot the target within
        // the look-ahead.
        const float lookAhead = 0.125f * speed;
        const float reach = speed * lookAhead - 50.0f * lookAhead * lookAhead;
        float force[3];
        for (int i = 0; i < 3; ++i) {
            // The direction has unit length, so the pull does not depend on the distance.
            force[i] = 8.0f * n[i];
            const float q = p[i] + m[i] * reach;
            if ((t[i] - q) * (t[i] - p[i]) < 0.0f)
                force[i] = -100.0f * m[i];
        }
        // Added after the loop, so gravity is offset whether the vertical axis pulls or brakes.
        force[1] -= BodyMotion::SceneGravityY(body, -9.81f);
        ApplyForceToAllBodies(force);
    }
    // Runs without a body too, so an orb that cannot fly still becomes collectable and times out.
    m_flightTime += dt;
    if (m_flightTime > kCollectDelay)
        m_collectable = 1;
    // Without a character to reach, or when it has not been reached in
    // time, the orb is collected where it is.
    if (m_collectable && (!target || m_flightTime > kHomingTimeout))
        Collect();
}

int32_t XpOrb::OnCollected()
{
    float at[4];
    GetEffectPosition(at);
    GameRenderParticle::Emit(static_cast<int32_t>(ParticleEffectId::OrbExplode), kWhite, at, 0.25f,
                             GetLargestExtent() * 0.5f, true);
    // Set before Destroy, so the flag is in place when PlayDestroyEffects reads it.
    m_burst = true;
    PlayOnPlayer(GetObjectWorld().GetPlayerEntity(), "XpOrbCollected");
    Destroy(1);
    g_orbWorld->FlashSuit();
    return 1;
}

void XpOrb::PlayDestroyEffects()
{
    // Done for both ways of vanishing, so the orb leaves the simulation before its effects show.
    SetPhysicsInScene(false);
    // A collected orb shows only its burst; one removed otherwise fades as
    // any object does.
    if (!m_burst)
        DynamicObject::PlayDestroyEffects();
}
