/*
 * Runs a gun that tracks the player and shoots balls on a timer or when tapped. Each Update first
 * finishes any pending shot, then takes one path: firing, a requested aim step or idling.
 * UpdateFiring turns the gun until MayFire agrees and then arms a short delay; when that runs out,
 * Fire launches along the last stored aim, settles usage and draws the next waiting period. Turn,
 * tilt, emotion and handle spin live in the animation character, or in a small table of kept
 * parameters when there is none.
 */
#include "BallGun/BallGun.h"

#include "BallGun/BallGunAnimNetworkCache.h"
#include "BallGun/BallGunCharacter.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "Audio/ObjectAudio.h"
#include "GameEvents.h"
#include "JsonHelpers.h"
#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "TavHashId.h"
#include "TavJSON.h"
#include "TavKinetra.h"
#include "TavRandom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pp = platform::physics;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = 180.0f / kPi;

// The gun's own world, as its factory hands it to the creation template.
DynamicObject* AllocateBallGun(DynamicObjectSpecification* objectSpec, void* world)
{
    return new BallGun(objectSpec, *static_cast<BallGunWorld*>(world));
}

float Wrap(float v, float range)
{
    // Brings v into the span centred on zero: Wrap(190, 360) gives -170. fmod keeps the sign of
    // its input, so -190 first leaves -10 and needs the extra range to come out as 170.
    const float half = range * 0.5f;
    float w = std::fmod(v + half, range);
    if (w < 0.0f)
        w += range;
    return w - half;
}

// A finite, non-negative value from the section; anything else keeps `out`.
void ReadNonNegative(const TavJSONValue* section, const char* key, float* out)
{
    float value = *out;
    if (JsonHelpers::GetFloat(section, key, &value) && std::isfinite(value) && value >= 0.0f)
        *out = value;
}

} // namespace

bool BallGunData::Read(const TavJSONValue* specRoot, BallGunData& out)
{
    // Callers may ignore the result, since a missing section leaves a complete set of defaults.
    out = BallGunData{};
    const TavJSONValue* section = nullptr;
    if (!JsonHelpers::GetObject(specRoot, "BALLGUN_DATA", &section) || !section)
        return false;
    JsonHelpers::GetString(section, "BallPath", &out.ballPath);
    // Read through a local because zero passes the non-negative test but must not become the shot
    // speed; the two times may be zero.
    float speed = out.shotSpeed;
    ReadNonNegative(section, "ShotSpeed", &speed);
    if (speed > 0.0f)
        out.shotSpeed = speed;
    ReadNonNegative(section, "ShotPeriod", &out.shotPeriod);
    ReadNonNegative(section, "ShotTimeDeviation", &out.shotTimeDeviation);
    return true;
}

// ---- aiming

float BallGunAim::Elevation(float distance, float speed)
{
    if (!(speed > 0.0f))
        return kPi / 4.0f;
    // Solves the level-ground range formula for its lower arc. A ratio of 0.5 gives half of 30
    // degrees, so 15; a target out of reach clamps to 1 and gives 45 degrees, the longest throw.
    const float s = std::clamp(kGravity * distance / (speed * speed), -1.0f, 1.0f);
    return 0.5f * std::asin(s);
}

pp::Vec3 BallGunAim::Direction(const pp::Vec3& d, float speed)
{
    // Only horizontal distance shapes the arc; the target's height difference plays no part. The
    // test below avoids dividing by zero for a target straight above or below.
    const float l = std::sqrt(d.x * d.x + d.z * d.z);
    if (!(l > 0.0f))
        return {};
    const float theta = Elevation(l, speed);
    return pp::Vec3{d.x / l * std::cos(theta), std::sin(theta), d.z / l * std::cos(theta)}.normalized();
}

float BallGunAim::Turn(float current, float bearing, float dt, bool* fullPositive)
{
    // Shifts the bearing to within half a turn of the current angle so the gun goes the short way.
    // From 170 to -170 the bearing becomes 190, a step of 20 before the speed limit, and a result
    // past 180 is folded back.
    float b = bearing;
    while (b - current > 180.0f)
        b -= 360.0f;
    while (b - current < -180.0f)
        b += 360.0f;
    const float limit = kTurnSpeed * dt;
    const float step = std::clamp(b - current, -limit, limit);
    // Reports turning at full speed in the positive direction alone. The limit test keeps a zero
    // dt, where step and limit are both 0, from counting as a full turn.
    if (fullPositive)
        *fullPositive = limit > 0.0f && step == limit;
    float turned = current + step;
    if (turned > 180.0f)
        turned -= 360.0f;
    else if (turned < -180.0f)
        turned += 360.0f;
    return turned;
}

bool BallGunAim::MayFire(float sequenceTime, float turn, float bearing)
{
    // Wrapping the difference makes 179 and -179 two degrees apart, not 358.
    return sequenceTime >= 1.0f && std::fabs(Wrap(turn - bearing, 360.0f)) < kFireTolerance;
}

float BallGunAim::NextPeriod(float period, float deviation, float r)
{
    // With a period of 5 and a deviation of 2, r = -0.5 gives 4. A deviation larger than the
    // period can give a negative wait, which the idle timer passes at once.
    return period + std::clamp(r, -1.0f, 1.0f) * deviation;
}

// ---- the gun

DynamicObject* BallGun::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                               BallGunWorld& world)
{
    auto* gun = static_cast<BallGun*>(CreateAndInitialise(objectSpec, transform, AllocateBallGun, &world));
    if (gun) {
        // Done here and not in the constructor, so sounds are bound and the world learns of the
        // gun only after the base initialisation has finished.
        gun->BindNetworkSounds();
        world.AddToInvestigations(gun);
    }
    return gun;
}

void BallGun::BindNetworkSounds()
{
    // The network's creak and crank marks play the gun's own sounds; the
    // handle starts still and silent.
    if (AnimNetworkInstance* network = m_character ? m_character->GetNetworkInstance() : nullptr) {
        GetAudio().BindToAnimationEvent(TavHashId("Creak"), network, kCreakMark);
        GetAudio().BindToAnimationEvent(TavHashId("Crank"), network, kCrankMark);
    }
    SetParameter("ControlParameters|SpinHandle", 0.0f);
    ObjectAudio::StopEvent(&GetAudio(), TavHashId("CrankSpin"), true);
}

// Lives at namespace scope because the base class is constructed before any member of the factory
// would exist.
constexpr DynamicObject::Type kBallGunType[] = {DynamicObject::Type::kBallGun};

BallGunFactory::BallGunFactory(BallGunWorld& world) : DynamicObjectTypeFactory(kBallGunType), m_world(world)
{
}

// Guns take no creation settings.
DynamicObject* BallGunFactory::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                                      const TavDictionaryEntry*)
{
    return BallGun::Create(objectSpec, transform, m_world);
}

BallGun::BallGun(DynamicObjectSpecification* objectSpec, BallGunWorld& world)
    : DynamicObject(objectSpec), m_world(world)
{
    GetLabels().Add(TavHashId("OfferItem").GetId());
    BallGunData::Read(objectSpec ? objectSpec->document.GetRoot() : nullptr, m_data);
    // The first wait is the plain period; deviation enters once Fire has drawn a new one.
    m_nextShotPeriod = m_data.shotPeriod;
    m_character = BallGunCharacter::Create(TavKinetra::GetNetworkDefinition(BallGunAnimNetworkCache::kNetworkType));
}

BallGun::~BallGun()
{
    BallGunCharacter::Destroy(m_character);
}

float BallGunKeptParameters::Get(const char* name) const
{
    // Slots fill from the front without gaps, so the first empty one ends the search. A name never
    // set reads as 0.
    for (int i = 0; i < kCount && names[i]; ++i)
        if (std::strcmp(names[i], name) == 0)
            return values[i];
    return 0.0f;
}

void BallGunKeptParameters::Set(const char* name, float value)
{
    // Stores the name's pointer, not a copy, so names must outlive the gun; the callers here pass
    // string literals. An empty slot is claimed and then matches at once. With all slots taken, a
    // new name is ignored.
    for (int i = 0; i < kCount; ++i) {
        if (!names[i])
            names[i] = name;
        if (std::strcmp(names[i], name) == 0) {
            values[i] = value;
            return;
        }
    }
}

float BallGun::Parameter(const char* name) const
{
    if (m_character)
        return m_character->GetParameter(name);
    return m_keptParameters.Get(name);
}

void BallGun::SetParameter(const char* name, float value)
{
    if (m_character)
        m_character->SetParameter(name, value);
    else
        m_keptParameters.Set(name, value);
}

bool BallGun::NodeActive(const char* node) const
{
    // Without a character the gun counts as resting in "Default", which lets the idle and firing
    // logic run with no rig.
    if (m_character)
        return m_character->IsNodeActive(node);
    return std::strcmp(node, "Default") == 0;
}

float BallGun::EmotionClipDuration(const char* node) const
{
    // A duration of 0, returned when no clip data can be found, makes UpdateIdle end the emotion
    // as soon as any idle time has passed.
    if (!m_character)
        return 0.0f;
    const AnimNetworkInstance* network = m_character->GetNetworkInstance();
    const AnimNetworkDef* definition = network ? network->GetDefinition() : nullptr;
    const auto* cache = definition ? dynamic_cast<const BallGunAnimNetworkCache*>(definition->GetCache()) : nullptr;
    if (!cache)
        return 0.0f;
    return std::strcmp(node, "Bored") == 0 ? cache->GetBoredDuration() : cache->GetCheekyDuration();
}

void BallGun::Request(const char* name)
{
    if (m_character)
        m_character->Request(name);
}

// The base's forward axis: the rig's "Base" joint when the gun's rig has
// one, else what the game says.
void BallGun::BaseForward(float out[3]) const
{
    if (m_character && m_character->GetJointForward("Base", out))
        return;
    m_world.GetBaseForward(this, out);
}

bool BallGun::Targets(pp::Vec3* hip, pp::Vec3* cowl) const
{
    float h[3];
    float c[3];
    // On failure the outputs are left untouched, so callers must return before using them.
    if (!m_world.GetPlayerTargets(h, c))
        return false;
    *hip = pp::Vec3{h[0], h[1], h[2]};
    *cowl = pp::Vec3{c[0], c[1], c[2]};
    return true;
}

pp::Vec3 BallGun::Head() const
{
    float head[3];
    // The joint gives an offset that still needs the root position added, whereas the world's
    // answer below is used as a full position. The root itself is the last resort.
    if (m_character && m_character->GetJointOffset("Head", head)) {
        float root[4];
        GetRootPosition(root);
        return pp::Vec3{root[0] + head[0], root[1] + head[1], root[2] + head[2]};
    }
    if (m_world.GetHeadPosition(this, head))
        return pp::Vec3{head[0], head[1], head[2]};
    float root[4];
    GetRootPosition(root);
    return pp::Vec3{root[0], root[1], root[2]};
}

void BallGun::StartFiring()
{
    // Further taps during a firing sequence change nothing, so they cannot restart its clock.
    if (m_firing)
        return;
    m_idleTime = 0.0f;
    // Only a tap sets this starting time. A shot begun by the idle timer carries on from whatever
    // the sequence clock held.
    m_fireSequenceTime = kTapSequenceTime;
    m_firing = true;
    SetParameter("ControlParameters|Emotion", 0.0f);
}

void BallGun::OnTapped()
{
    StartFiring();
    GameEventString id(GetShopName());
    GameEvents::Broadcast1(kEventTapped, &id);
}

void BallGun::Update(float dt)
{
    if (IsDestroyed())
        return;
    if (m_character) {
        // The pose's joints turn with the gun.
        const PhysicsEntity* physics = GetPhysics();
        const pp::Quat q = physics ? physics->GetRootOrientation() : pp::Quat();
        m_character->SetGunOrientation(QMP::Quat(q.x, q.y, q.z, q.w));
        m_character->Update(dt);
    }
    // Placement freezes the shot delay, aiming and timers, while the pose above keeps updating.
    if (m_world.IsBeingPlaced(this))
        return;
    if (m_shotDelay > 0.0f) {
        m_shotDelay -= dt;
        // Fire clears m_firing, so the same update already goes on to the aim or idle path below.
        if (m_shotDelay <= 0.0f)
            Fire();
    }
    // An aim request made while firing stays pending until the sequence ends.
    if (m_firing) {
        UpdateFiring(dt);
    } else if (m_aimRequested) {
        AimStep();
        m_aimRequested = false;
    } else {
        UpdateIdle(dt);
    }
}

void BallGun::UpdateIdle(float dt)
{
    SetParameter("ControlParameters|SpinHandle", 0.0f);
    m_idleTime += dt;
    if (NodeActive("Default")) {
        // Set when the gun fires of its own accord, so the emotion follows once the network is
        // back in "Default"; a tapped shot does not set it.
        if (m_shotEmotionPending) {
            SetParameter("ControlParameters|Emotion", 2.0f);
            m_shotEmotionPending = false;
        } else {
            const float r = TavRandom::GlobalGetFloatSigned();
            // A used-up gun fires only when asked.
            ObjectUsage* usage = GetObjectUsage();
            const bool usedUp = usage && usage->IsUsedUp();
            if (m_idleTime > m_nextShotPeriod && !usedUp) {
                m_firing = true;
                m_shotEmotionPending = true;
                m_idleTime = 0.0f;
            } else if (r > 0.99f) {
                // The draw is made once per update, not scaled by dt. Above 0.99 it starts an
                // emotion after 8 seconds of idling; before that, only a draw above 0.995 cranks
                // the handle. Zeroing the idle time lets it measure the emotion's clip.
                if (m_idleTime > 8.0f) {
                    SetParameter("ControlParameters|Emotion", 1.0f);
                    m_idleTime = 0.0f;
                } else if (r > 0.995f) {
                    Request("Crank");
                }
            }
        }
    } else {
        // A bored or cheeky turn lasts its clip; then the gun idles again.
        for (const char* emotion : {"Bored", "Cheeky"})
            if (NodeActive(emotion) && m_idleTime > EmotionClipDuration(emotion)) {
                SetParameter("ControlParameters|Emotion", 0.0f);
                m_idleTime = 0.0f;
                break;
            }
    }
    m_creakEnabled = true;
}

void BallGun::AimStep()
{
    if (!NodeActive("Default"))
        SetParameter("ControlParameters|Emotion", 0.0f);
    pp::Vec3 hip;
    pp::Vec3 cowl;
    float forward[3] = {0.0f, 0.0f, 1.0f};
    if (!Targets(&hip, &cowl))
        return;
    BaseForward(forward);
    // Unlike firing, this looks straight at the cowl with no arc. acos yields just the size of an
    // angle, so the signs are set separately; a target above gives a negative tilt.
    const pp::Vec3 d = cowl - Head();
    const pp::Vec3 n = d.normalized();
    const pp::Vec3 h = pp::Vec3{d.x, 0.0f, d.z}.normalized();
    const pp::Vec3 f = pp::Vec3{forward[0], 0.0f, forward[2]}.normalized();
    // Tilt.
    float e = std::acos(std::clamp(h.dot(n), -1.0f, 1.0f));
    if (n.y > 0.0f)
        e = -e;
    // Maps -pi..pi onto -100..100: a target 45 degrees up has e = -pi/4, x = 0.375 and target -25.
    // Each step then closes a fifth of the gap, so a tilt of 0 moves to -5.
    float x = (e + kPi) / (2.0f * kPi);
    float target = x < 0.0f ? -100.0f : std::min(x, 1.0f) * 200.0f - 100.0f;
    const float tilt = Parameter("ControlParameters|tilt");
    SetParameter("ControlParameters|tilt", Wrap(tilt + 0.2f * Wrap(target - tilt, 200.0f), 200.0f));
    // Turn.
    float y = std::acos(std::clamp(h.dot(f), -1.0f, 1.0f));
    // With the base facing +Z, a target towards +X keeps a positive turn and one towards -X gets a
    // negative turn.
    if (f.x * h.z - f.z * h.x > 0.0f)
        y = -y;
    x = (y + kPi) / (2.0f * kPi);
    target = x < 0.0f ? -180.0f : std::min(x, 1.0f) * 360.0f - 180.0f;
    const float turn = Parameter("ControlParameters|turn");
    const float turned = Wrap(turn + 0.2f * Wrap(target - turn, 360.0f), 360.0f);
    // The creak plays once when movement starts and is armed again by a step that does not move.
    if (turned != turn) {
        if (m_creakEnabled)
            ObjectAudio::PlayEvent(&GetAudio(), TavHashId("Creak"), 0);
        m_creakEnabled = false;
    } else {
        m_creakEnabled = true;
    }
    SetParameter("ControlParameters|turn", turned);
    const float s = Parameter("ControlParameters|SpinHandle");
    // Eases 5% of the way towards a random goal: from 0, a draw of 0.8 gives a goal of 0.2 and a
    // new value of 0.01.
    SetParameter("ControlParameters|SpinHandle", s + (0.25f * TavRandom::GlobalGetFloat() - s) * 0.05f);
}

void BallGun::UpdateFiring(float dt)
{
    if (!NodeActive("Default"))
        SetParameter("ControlParameters|Emotion", 0.0f);
    pp::Vec3 hip;
    pp::Vec3 cowl;
    if (!Targets(&hip, &cowl)) {
        // The clock runs on without a target, so the gun may shoot as soon as one is back and the
        // turn is within tolerance.
        m_fireSequenceTime += dt;
        return;
    }
    const pp::Vec3 d = (m_aimAtHip ? hip : cowl) - Head();
    const float l = std::sqrt(d.x * d.x + d.z * d.z);
    const float theta = BallGunAim::Elevation(l, m_data.shotSpeed);
    // Refreshed during the shot delay as well, so Fire uses the aim of the latest update that had
    // a target.
    m_aim = BallGunAim::Direction(d, m_data.shotSpeed);
    // The bearing of the horizontal aim from the base's forward axis.
    float forward[3] = {0.0f, 0.0f, 1.0f};
    BaseForward(forward);
    const pp::Vec3 f = pp::Vec3{forward[0], 0.0f, forward[2]}.normalized();
    const pp::Vec3 a = pp::Vec3{m_aim.x, 0.0f, m_aim.z}.normalized();
    float bearing = std::acos(std::clamp(a.dot(f), -1.0f, 1.0f)) * kDegrees;
    if (f.x * a.z - f.z * a.x > 0.0f)
        bearing = -bearing;
    bool fullPositive = false;
    const float turned = BallGunAim::Turn(Parameter("ControlParameters|turn"), bearing, dt, &fullPositive);
    if (fullPositive) {
        if (m_creakEnabled)
            ObjectAudio::PlayEvent(&GetAudio(), TavHashId("Creak"), 0);
        m_creakEnabled = false;
    } else {
        m_creakEnabled = true;
    }
    SetParameter("ControlParameters|turn", turned);
    SetParameter("ControlParameters|tilt", -theta * kDegrees);
    if (BallGunAim::MayFire(m_fireSequenceTime, turned, bearing)) {
        Request("Fire");
        // Resetting the clock makes MayFire refuse for the next second, while m_firing stays set
        // until the delayed Fire clears it.
        m_fireSequenceTime = 0.0f;
        m_shotDelay = kShotDelay;
    } else {
        m_fireSequenceTime += dt;
    }
}

void BallGun::Fire()
{
    const pp::Vec3 head = Head();
    const float r1 = TavRandom::GlobalGetFloatSigned();
    const float r2 = TavRandom::GlobalGetFloatSigned();
    const float r3 = TavRandom::GlobalGetFloatSigned();
    // The scatter is added to the direction before scaling, so its size grows with the shot speed.
    // The sum is not normalised again, so the speed varies slightly from shot to shot.
    const pp::Vec3 v = pp::Vec3{m_aim.x + 0.05f * r1, m_aim.y + 0.05f * r2, m_aim.z + 0.05f * r3} * m_data.shotSpeed;
    const float at[3] = {head.x, head.y, head.z};
    const float velocity[3] = {v.x, v.y, v.z};
    m_world.FireBall(this, m_data.GetBallPath(), at, velocity);
    ++m_shots;
    GameEventString id(GetShopName());
    GameEvents::Broadcast1(kEventFired, &id);
    ObjectAudio::PlayEvent(&GetAudio(), TavHashId("Fired"), 0);
    m_firing = false;
    ApplyUsageAndRefund();
    m_nextShotPeriod = BallGunAim::NextPeriod(m_data.shotPeriod, m_data.shotTimeDeviation,
                                             TavRandom::GlobalGetFloatSigned());
    // The sign of a random draw picks hip or cowl for the whole of the next sequence.
    m_aimAtHip = TavRandom::GlobalGetFloatSigned() < 0.0f;
}

void BallGun::ApplyUsageAndRefund()
{
    const char* itemId = GetShopName();
    float before = 0.0f;
    // Usage must be read before the reward is applied, because the refund depends on crossing
    // zero: 0.1 falling to 0 pays, while a tapped gun already at 0 does not pay again.
    const bool hadEntry = m_world.GetInventoryUsage(itemId, &before);
    ApplyUsageReward();
    float after = 0.0f;
    int32_t coins = 0;
    // Only the shot that uses the item up pays, and only when both the
    // player's entry and the shop's item are there to say what it is worth.
    if (!hadEntry || !m_world.GetInventoryUsage(itemId, &after) || !(before > 0.0f) || after > 0.0f)
        return;
    if (!m_world.GetShopCoinValue(itemId, &coins) || coins <= 0)
        return;
    float root[4];
    GetRootPosition(root);
    m_world.DropCoins(root, coins, kRefundAutoCollect);
    ++m_refunds;
}
