/*
 * Grows balloons, ties them by a string to an object, a body part or a fixed point, flies them,
 * lets them lift their holder and shrinks them away. A new balloon is kinematic until Activate;
 * from then on Update steers it each frame, until Deflate starts the shrinking that SetInflation
 * ends below zero. Balloons are linked in one list shared by the whole file, which UpdateAll walks
 * to count the balloons on each holder and to tell SetSiblingCount. MakeString makes a tie and
 * Detach undoes it; the attach methods call Detach before they make a new one. The shared lists
 * and handles are used without locks, so calls belong on one thread.
 */
#include "Balloon/Balloon.h"
#include "Balloon/BalloonWorld.h"

#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "PhysicsBlueprint.h"
#include "SceneQueries.h"
#include "ShapeFilters.h"

#include "Audio/ObjectAudio.h"
#include "BodyMotion.h"
#include "BodyMotionMath.h"
#include "DriveMode.h"
#include "GameEvents.h"
#include "JointControl.h"
#include "JsonHelpers.h"
#include "TavDebug.h"
#include "TavHashId.h"
#include "TavJSON.h"
#include "TavMatrix.h"
#include "TavRandom.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace pp = platform::physics;

namespace {

// The kind bit (query word 0) of the level's hidden front wall.
constexpr uint32_t kFrontWallKind = 0x40000;

constexpr float kPi = 3.14159265358979f;

// The kind given to balloons from SpawnFromInventory and SpawnForCharacter. Before SetCurrentType
// it is -1, which GetBalloonName treats as the first name.
int32_t g_currentKind = -1;
int32_t g_mode = 0;
float g_lastTap[2] = {0.0f, 0.0f};
// Tells a tap at (0, 0) from no tap yet.
bool g_tapped = false;
// The two ends of a doubly linked list in order of creation. The constructor appends, the
// destructor unlinks, and g_count follows both.
Balloon* g_head = nullptr;
Balloon* g_tail = nullptr;
int32_t g_count = 0;
// The balloons still growing, not owned. The destructor takes a balloon out, so UpdateInflating
// does not meet a pointer to one that has gone.
TavArray<Balloon*> g_inflating;
// Borrowed pointers that IsTouchNearOther reads through, so a touch must be taken out with
// RemoveTouch before its memory goes.
TavArray<const Balloon::Touch*> g_touches;
// The handle of the registered interest; 0 means none. SpawnFromInventory registers only while it
// is 0, so balloons growing at the same time share one handle.
int32_t g_pendingInterest = 0;

// Entries 0 to 3 serve as kinds and as shown colours; entry 4 is a kind only, and GetColourName
// does not return it.
constexpr const char* kNames[] = {"balloon_red", "balloon_blue", "balloon_pink", "balloon_green", "balloon_multi"};
// Indexed by body part. Entries 0 and 1 must stay the hands, because the tie sound, the elbow
// choice, the hand swap and UpdateAll test for those two numbers.
constexpr const char* kParts[] = {"lf_hand", "rt_hand", "head", "lf_ankle", "rt_ankle", "spine_mid"};

void BalloonPushAt(pp::RigidActor* body, const pp::Vec3& force, const pp::Vec3& at,
                   BodyMotion::Push mode = BodyMotion::Push::Force)
{
    const float f[3] = {force.x, force.y, force.z};
    const float p[3] = {at.x, at.y, at.z};
    BodyMotion::AddForceAtPoint(body, f, p, mode);
}

// In acceleration mode the result does not depend on the body's mass, so the flight constants hold
// whatever kMass is.
void BalloonAccelerate(pp::RigidActor* body, const pp::Vec3& acceleration)
{
    const float a[3] = {acceleration.x, acceleration.y, acceleration.z};
    BodyMotion::AddForce(body, a, BodyMotion::Push::Acceleration);
}

void BalloonTurn(pp::RigidActor* body, const pp::Vec3& acceleration)
{
    const float a[3] = {acceleration.x, acceleration.y, acceleration.z};
    BodyMotion::AddTorque(body, a, BodyMotion::Push::Acceleration);
}

float Clamp(float v, float lo, float hi)
{
    return std::min(hi, std::max(lo, v));
}

bool Flag(const BalloonWorld& world, int32_t flag)
{
    return world.IsNetworkFlagSet(flag);
}

void Request(BalloonWorld& world, const char* name)
{
    world.BroadcastRequest(name);
}

void SetParameter(BalloonWorld& world, const char* name, float value)
{
    world.SetControlParameter(name, value);
}

float GetParameter(const BalloonWorld& world, const char* name)
{
    return world.GetControlParameter(name);
}

void Play(Balloon& balloon, const char* name)
{
    ObjectAudio::PlayEvent(&balloon.GetAudio(), TavHashId(name), 0);
}

void Stop(Balloon& balloon, const char* name)
{
    ObjectAudio::StopEvent(&balloon.GetAudio(), TavHashId(name), false);
}

// Turns a null identifier into empty text, so that PostTieEvent has a string to put in its event.
const char* ShopItemId(const BalloonWorld& world, const char* itemName)
{
    const char* id = world.GetShopItemId(itemName);
    return id ? id : "";
}

// The general inverse of a 4x4 matrix (rows); false when its determinant is
// too small to trust.
bool Invert(const float m[16], float out[16])
{
    TavMatrix in;
    std::memcpy(in.rows, m, sizeof in.rows);
    const float det = TavMatrix::Determinant(in);
    // Written as a negated comparison so that a NaN determinant is refused too: NaN >= 5e-4 is
    // false, and the negation makes it true.
    if (!(std::fabs(det) >= 5e-4f))
        return false;
    TavMatrix adjugate;
    TavMatrix::Adjugate(&adjugate, in);
    const float* inv = &adjugate.rows[0][0];
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] / det;
    return true;
}

// A row vector times a row-major matrix (the translation in the fourth row).
void Transform4(const float m[16], const float v[4], float out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c] + v[3] * m[12 + c];
}

} // namespace

// ---- names and set-up

const char* Balloon::GetBalloonName(int32_t kind)
{
    // Out-of-range kinds, -1 included, get the first name, so inventory calls have a valid name
    // even before a kind is chosen.
    return kind >= 0 && kind <= 4 ? kNames[kind] : kNames[0];
}

const char* Balloon::GetPartName(int32_t part)
{
    // Gives null for an unknown part, unlike GetBalloonName; SpawnForCharacter uses that to pick
    // its own fallback.
    return part >= 0 && part < kPartCount ? kParts[part] : nullptr;
}

void Balloon::SetCurrentType(int32_t kind)
{
    g_currentKind = kind;
}

int32_t Balloon::GetCurrentType()
{
    return g_currentKind;
}

void Balloon::SetMode(int32_t mode)
{
    g_mode = mode;
}

int32_t Balloon::GetMode()
{
    return g_mode;
}

void Balloon::NoteTap(float x, float y)
{
    g_lastTap[0] = x;
    g_lastTap[1] = y;
    g_tapped = true;
}

bool Balloon::GetLastTap(float out[2])
{
    // The output is written in either case; before the first tap it is (0, 0) and the result is
    // false.
    out[0] = g_lastTap[0];
    out[1] = g_lastTap[1];
    return g_tapped;
}

// ---- creation

namespace {
// Carries the constructor's extra arguments through the untyped pointer of CreateAndInitialise. It
// sits on the stack of Create, so it must not be kept beyond that call.
struct AllocateArgs {
    int32_t kind;
    BalloonWorld& world;
};
DynamicObject* AllocateBalloon(DynamicObjectSpecification* objectSpec, void* argument)
{
    const AllocateArgs& args = *static_cast<const AllocateArgs*>(argument);
    return new Balloon(objectSpec, args.kind, args.world);
}
} // namespace

Balloon::Balloon(DynamicObjectSpecification* objectSpec, int32_t kind, BalloonWorld& world)
    : DynamicObject(objectSpec), m_world(world), m_kind(kind)
{
    GetLabels().Add(TavHashId("Balloon").GetId());
    // The colour shown: a multi-coloured balloon draws one of the four.
    m_colourIndex = kind >= 0 && kind <= 3 ? kind : -1;
    // The draw is split into four ranges: below 0.25 gives green, below 0.5 blue, below 0.75 red,
    // and the rest pink. A draw of 0.6 gives index 0, red.
    if (kind == 4) {
        const float r = TavRandom::GlobalGetFloat();
        m_colourIndex = r < 0.25f ? 3 : r < 0.5f ? 1 : r < 0.75f ? 0 : 2;
    }
    m_next = nullptr;
    // Appending during construction means that list walks can already meet a balloon while Create
    // is still setting it up; m_active and the tie fields are what keep them from acting on it.
    m_previous = g_tail;
    if (g_tail)
        g_tail->m_next = this;
    else
        g_head = this;
    g_tail = this;
    ++g_count;
    m_inList = true;
}

Balloon::~Balloon()
{
    // Must come before the unlinking below. Detach counts the balloons on the character through
    // the list, this one included, and clears the held parameter when the count is 1.
    Detach();
    for (uint32_t i = 0; i < g_inflating.GetCount(); ++i)
        if (g_inflating[i] == this) {
            g_inflating.RemoveAt(i);
            break;
        }
    // A missing neighbour means this balloon is an end of the list, so the matching end pointer
    // moves instead. Removing the only balloon leaves both ends null.
    if (m_inList) {
        if (m_previous)
            m_previous->m_next = m_next;
        else
            g_head = m_next;
        if (m_next)
            m_next->m_previous = m_previous;
        else
            g_tail = m_previous;
        --g_count;
        m_inList = false;
    }
}

Balloon* Balloon::Create(const char* specPath, const pp::Transform& transform, int32_t kind, BalloonWorld& world)
{
    DynamicObjectSpecification* objectSpec = specPath ? DynamicObjectSpecification::GetSpecification(specPath) : nullptr;
    if (!objectSpec) {
        TavDebug::Printf("Balloon: no object file \"%s\"; no balloon is made\n", specPath ? specPath : "");
        return nullptr;
    }
    return Create(objectSpec, transform, kind, world);
}

// The balloon comes out kinematic, without gravity and inactive. Update returns at once in that
// state; growth comes from UpdateInflating, or from SpawnForCharacter in one go.
Balloon* Balloon::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform, int32_t kind,
                         BalloonWorld& world)
{
    if (!objectSpec)
        return nullptr;
    AllocateArgs args{kind, world};
    auto* balloon = static_cast<Balloon*>(CreateAndInitialise(objectSpec, transform, AllocateBalloon, &args));
    if (pp::RigidActor* body = BodyMotion::ActorOf(balloon->GetBody())) {
        // Height is governed by the accelerations of UpdateFlight, which would have to fight
        // gravity if it stayed on.
        BodyMotion::SetGravity(body, false);
        BodyMotion::SetKinematic(body, true);
        constexpr float kInertia[3] = {0.1f, 0.1f, 0.1f};
        BodyMotion::SetMassSpaceInertia(body, kInertia);
        // The radius from the object file, read before anything resizes the sphere. SetInflation
        // scales from it, so reading it later would compound earlier scaling.
        if (ShapeFilters::FirstIsSphere(*body))
            balloon->m_baseRadius = ShapeFilters::SphereRadius(*body, 0);
    }
    balloon->ReadBalloonData(objectSpec->document.GetRoot());
    balloon->m_spawnPosition = transform.p;
    balloon->m_active = false;
    balloon->m_deflating = false;
    // A random starting age shifts the sines in UpdateFlight, so that balloons made together do
    // not sway in step.
    balloon->m_age = TavRandom::GlobalGetFloat();
    balloon->m_siblingCount = 0;
    balloon->m_liftGain = kLiftGain;
    balloon->m_anchorTargetHeight = 0.0f;
    // Update watches this countdown and starts the deflation below kDeflateBelowLifetime, which
    // leaves time for the shrinking to be seen.
    balloon->SetDestroyCountdown(kLifetime);
    return balloon;
}

void Balloon::ReadBalloonData(const TavJSONValue* specRoot)
{
    const TavJSONValue* section = nullptr;
    if (!JsonHelpers::GetObject(specRoot, "BALLOON_DATA", &section) || !section)
        return;
    float time = m_maxInflationTime;
    // Inflate divides by this time, so 0 would give an infinite inflation. A value that is not
    // finite or not above 0 leaves the default in place.
    if (JsonHelpers::GetFloat(section, "INFLATION_TIME", &time) && std::isfinite(time) && time > 0.0f)
        m_maxInflationTime = time;
    JsonHelpers::GetString(section, "RING_NAME", &m_ringName);
}

pp::RigidDynamic* Balloon::GetBody() const
{
    PhysicsEntity* physics = GetPhysics();
    return physics ? BodyMotion::DynamicOf(physics->GetRootActor()) : nullptr;
}

QMP::Vector3 Balloon::GetPosition() const
{
    return QMP::Vector3(m_spawnPosition.x, m_spawnPosition.y, m_spawnPosition.z, 0.0f);
}

// ---- inflation

void Balloon::SetInflation(float inflation)
{
    m_inflation = inflation;
    // Below zero the balloon is done, and no size is set any more. Exactly 0 still counts as a
    // living balloon.
    if (inflation < 0.0f) {
        Destroy(1);
        return;
    }
    pp::RigidActor* body = BodyMotion::ActorOf(GetBody());
    if (!body || m_baseRadius <= 0.0f || !ShapeFilters::FirstIsSphere(*body))
        return;
    // The sphere is the drawn balloon's size. Until the renderer has blended
    // a shape it grows with the inflation, never quite vanishing. It sits on
    // the knot.
    const float drawn = m_world.GetDrawnRadius(this);
    // With a base radius of 0.2, an inflation of 0.05 gives 0.02, 0.5 gives 0.1 and 2 gives 0.24,
    // because the factor is held between 0.1 and 1.2.
    const float r = drawn > 0.0f && std::isfinite(drawn) ? drawn
                                                          : m_baseRadius * std::max(0.1f, std::min(inflation, 1.2f));
    // Raising the centre by the radius keeps the sphere's lowest point at local height 0 at any
    // size.
    const float knot[3] = {0.0f, r, 0.0f};
    ShapeFilters::ResizeFirstSphere(*body, r, knot);
}

void Balloon::Inflate(float dt)
{
    // The test comes before the step, so the inflation runs a little past 1. With a maximum of 2 s
    // and steps of 0.5 s the time reaches 2.0, then 2.5 (inflation 1.25), and the next call
    // finishes.
    if (m_inflationTime > m_maxInflationTime) {
        FinishInflation();
        return;
    }
    m_inflationTime += dt;
    SetInflation(m_inflationTime / m_maxInflationTime);
}

// Opens the balloon to Update through m_active. The kinematic state has to go, because a kinematic
// body does not answer to the forces of UpdateFlight. UpdateInflating also reads m_active to see
// that the growth is over.
void Balloon::Activate()
{
    m_active = true;
    if (pp::RigidActor* body = BodyMotion::ActorOf(GetBody())) {
        BodyMotion::SetKinematic(body, false);
        BodyMotion::SetMass(body, kMass);
        BodyMotion::WakeUp(body);
    }
    SetRenderState(1);
}

void Balloon::FinishInflation()
{
    // Keeps a second call from taking another balloon out of the inventory.
    if (m_active)
        return;
    Activate();
    // Too small to keep: nothing is taken from the inventory, no inflated event is sent, and the
    // balloon starts to shrink at once.
    if (m_inflation < kMinInflation) {
        m_world.OpenInventoryInteractive();
        m_deflating = true;
        SetRenderState(2);
        Detach();
        Play(*this, "BalloonDeflateShort");
    } else {
        ConsumeInventoryBalloon();
        GameEventString name(GetBalloonName(m_kind));
        GameEvents::Broadcast1(kEventInflated, &name);
    }
    Stop(*this, "BalloonInflate");
}

void Balloon::ConsumeInventoryBalloon()
{
    const char* name = GetBalloonName(g_currentKind);
    m_world.RemoveFromInventory(name);
    // Read after the removal, so this is what is left: taking the last balloon gives 0 and ends
    // the interactive inventory, while with one more it opens again.
    const int32_t left = m_world.GetInventoryCount(name);
    if (left <= 0) {
        m_world.EndInventoryInteractive();
    } else {
        m_world.OpenInventoryInteractive();
    }
}

// Only starts the shrinking. The string lets go at once and the untie event goes out now, while
// UpdateFlight lowers the inflation over the next frames until SetInflation ends the balloon.
void Balloon::Deflate(bool awardXp)
{
    if (awardXp) {
        PlayEffect("Tear-XP");
        RewardUse();
    }
    m_deflating = true;
    SetRenderState(2);
    Detach();
}

void Balloon::OnTapped()
{
    // A tap on a balloon that is already shrinking must not give the reward and the popped event a
    // second time.
    if (m_deflating)
        return;
    // Read before Deflate, whose Detach sets m_attachKind back to kAttachNone; the event is to
    // tell what the balloon was tied to.
    const int32_t kindBefore = m_attachKind;
    Play(*this, "BalloonPop");
    Deflate(true);
    GameEventInt kind(kindBefore);
    GameEventVector position(m_spawnPosition.x, m_spawnPosition.y, m_spawnPosition.z);
    GameEventString name(GetBalloonName(m_kind));
    GameEvents::Broadcast3(kEventPopped, &kind, &position, &name);
}

bool Balloon::CanBeGrabbed() const
{
    return m_inflation >= kMinInflation && !m_deflating;
}

// ---- ties

bool Balloon::MakeString(pp::RigidActor* holderActor, const pp::Vec3& localAnchor, AttachKind kind, const void* holder,
                         DynamicObject* holderObject, int32_t bodyPart)
{
    const float anchor[3] = {localAnchor.x, localAnchor.y, localAnchor.z};
    pp::DistanceJoint* joint = JointControl::CreateString(DynamicObject::GetBuildContext().physics, holderActor, anchor,
                                                          BodyMotion::ActorOf(GetBody()), kStringLength);
    // No field has been touched yet, so a failed joint leaves the balloon untied, as the caller's
    // Detach left it.
    if (!joint)
        return false;
    m_attachKind = kind;
    m_holderActor = holderActor;
    m_stringJoint = joint;
    m_holder = holder;
    m_holderObject = holderObject;
    // The serial tells this holder from a later object made at the same address;
    // HolderObjectExists compares it.
    m_holderSerial = holderObject ? holderObject->GetSerial() : -1;
    // The cached answer belongs to the former holder, so the next question has to look again.
    m_holderChecked = false;
    m_bodyPart = bodyPart;
    m_attached = true;
    return true;
}

// Reads the present tie, so it has to run after MakeString has filled the fields and before Detach
// clears them. The part is -1 for a holder that is not the character.
void Balloon::PostTieEvent(int32_t id) const
{
    GameEventString holder(m_holderName);
    GameEventInt part(m_attachKind == kAttachCharacter ? m_bodyPart : -1);
    GameEventString shop(ShopItemId(m_world, GetBalloonName(m_kind)));
    GameEvents::Broadcast3(id, &holder, &part, &shop);
}

// Writes outWorld only when some locator can be projected to the screen, so a caller may preset
// its fallback there, as AttachToObject does with the touched point.
bool Balloon::NearestAttachLocator(const BalloonWorld& world, const DynamicObject& holder, const float screenPoint[2],
                                   pp::Vec3* outWorld)
{
    const PhysicsEntity* physics = holder.GetPhysics();
    if (!physics)
        return false;
    // A locator belongs to a shape or to a whole actor; both are candidates.
    std::vector<pp::Vec3> candidates;
    std::vector<std::pair<PhysicsShapeRecord*, PhysicsLocatorRecord*>> onShapes;
    physics->GetShapeLocatorsWithFlags(onShapes, PhysicsLocatorFlag::kAttach);
    for (const auto& [shape, locator] : onShapes)
        candidates.push_back(physics->LocatorWorldPosition(*shape, *locator));
    std::vector<std::pair<PhysicsActorRecord*, PhysicsLocatorRecord*>> onActors;
    physics->GetActorLocatorsWithFlags(onActors, PhysicsLocatorFlag::kAttach);
    for (const auto& [actor, locator] : onActors)
        candidates.push_back(physics->TransformLocalPoint(*actor, *locator));
    float best = FLT_MAX;
    bool found = false;
    for (const pp::Vec3& at : candidates) {
        const float point[3] = {at.x, at.y, at.z};
        float pixels[2];
        if (!world.WorldToScreen(point, pixels))
            continue;
        // Squared distances order the same way without a root. For a finger at (100, 100),
        // locators at (103, 104) and (110, 100) give 25 and 100, so the first is taken.
        const float dx = pixels[0] - screenPoint[0], dy = pixels[1] - screenPoint[1];
        // The first of equally near locators wins.
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            *outWorld = at;
            found = true;
        }
    }
    return found;
}

bool Balloon::AttachToObject(PhysicsActorRecord* holderRecord, const pp::Vec3& worldPoint, DynamicObject* holder,
                             const float* screenPoint)
{
    pp::RigidActor* actor = holderRecord ? holderRecord->actor : nullptr;
    // Tested before Detach, so a refused tie leaves the present one as it is. If MakeString fails
    // afterwards, the balloon is left free.
    if (m_inflation < kMinInflation || !actor || !holder)
        return false;
    Detach();
    // An object that names where its balloons go (its attach locators) gets
    // the string there, at the one the finger is nearest to on screen.
    pp::Vec3 anchor = worldPoint;
    if (screenPoint)
        NearestAttachLocator(m_world, *holder, screenPoint, &anchor);
    // The joint takes its anchor in the holder's own frame; a world point would not follow the
    // holder as it moves.
    const pp::Vec3 local = BodyMotion::PoseOf(actor).transformInv(anchor);
    if (!MakeString(actor, local, kAttachObject, holder, holder, -1))
        return false;
    // Starts from the touched point even when the string went to a locator: a touch at height 1.2
    // gives 1.7. As long as the balloons do not give full lift, UpdateFlight replaces this value
    // from the holder.
    m_anchorTargetHeight = worldPoint.y + 0.5f;
    // The holder's name is kept: an untie after the holder has gone still
    // names it.
    const char* itemId = holder->GetShopName();
    m_holderName.AssignCString(itemId ? itemId : "");
    PostTieEvent(kEventTied);
    Play(*this, "BalloonTie");
    ++m_tieSounds;
    return true;
}

bool Balloon::AttachToCharacter(pp::RigidActor* partActor, const pp::Vec3& worldPoint, const void* character,
                                int32_t bodyPart)
{
    if (m_inflation < kMinInflation || !partActor || !character)
        return false;
    Detach();
    const pp::Vec3 local = BodyMotion::PoseOf(partActor).transformInv(worldPoint);
    // No DynamicObject stands behind a character, so HolderObjectExists says nothing about this
    // tie. Update compares m_holder with the world's present character instead.
    if (!MakeString(partActor, local, kAttachCharacter, character, nullptr, bodyPart))
        return false;
    m_holderName.AssignCString("Tumbo");
    m_world.SetRadarTracked(this, true);
    const float at[3] = {worldPoint.x, worldPoint.y, worldPoint.z};
    m_world.OnCharacterTied(at);
    PostTieEvent(kEventTied);
    // Parts 0 and 1 are the hands: a balloon tied there makes no tie sound and is not counted in
    // m_tieSounds.
    if (bodyPart != 0 && bodyPart != 1) {
        Play(*this, "BalloonTie");
        ++m_tieSounds;
    }
    return true;
}

bool Balloon::AttachAtPoint(pp::RigidActor* actor, const pp::Vec3& worldPoint)
{
    if (m_inflation < kMinInflation || !actor)
        return false;
    Detach();
    const pp::Vec3 local = BodyMotion::PoseOf(actor).transformInv(worldPoint);
    // The actor itself is the holder, so balloons on the same actor count as siblings. No tie
    // event is sent for this kind, and Detach sends no untie event for it either.
    if (!MakeString(actor, local, kAttachPoint, actor, nullptr, -1))
        return false;
    m_holderName.AssignCString("");
    return true;
}

bool Balloon::HolderObjectExists() const
{
    if (!m_holderObject)
        return false;
    // While the registry stands still, a holder checked once is there still.
    const uint32_t revision = DynamicObject::GetRegistryRevision();
    if (!m_holderChecked || m_holderCheckedAt != revision) {
        // The order matters: the holder may have been freed, so its serial is read only once the
        // registry says that the pointer is alive.
        m_holderAlive = DynamicObject::Exists(m_holderObject) && m_holderObject->GetSerial() == m_holderSerial;
        m_holderCheckedAt = revision;
        m_holderChecked = true;
    }
    return m_holderAlive;
}

// An untied balloon passes through with no event, so callers need not ask first. Events and counts
// come before the reset, because they read the holder fields that the reset clears.
void Balloon::Detach()
{
    if (m_attachKind == kAttachObject) {
        PostTieEvent(kEventUntied);
    } else if (m_attachKind == kAttachCharacter) {
        m_world.SetRadarTracked(this, false);
        // This balloon still has its holder set and is counted, so 1 means it is the last one on
        // the character. With 2, the other balloon keeps the parameter as it is.
        if (CountAttachedBalloons(m_holder, "") == 1)
            SetParameter(m_world, kHeldByBalloons, 0.0f);
        PostTieEvent(kEventUntied);
    }
    // The physics keeps a joint whose holder actor went (broken, one side
    // empty) until it is released here.
    JointControl::Release(m_stringJoint);
    m_stringJoint = nullptr;
    m_attached = false;
    m_attachKind = kAttachNone;
    m_holderActor = nullptr;
    m_holder = nullptr;
    m_holderObject = nullptr;
    m_holderSerial = -1;
    m_holderChecked = false;
    m_bodyPart = -1;
    // The next holder gets its pull built up from nothing again.
    m_liftRamp = 0.0f;
}

pp::Vec3 Balloon::GetAnchor() const
{
    if (!m_stringJoint || !m_holderActor)
        return {};
    float frame[3];
    float turn[4];
    // Frame 0 is the holder's end, as MakeString passes the holder first. Its local position goes
    // through the holder's present pose to give the world point.
    JointControl::GetFrame(*m_stringJoint, 0, frame, turn);
    return BodyMotion::PoseOf(m_holderActor).transform(pp::Vec3(frame[0], frame[1], frame[2]));
}

// ---- flight and lift

void Balloon::GetLiftThresholds(int32_t weightClass, int32_t* outLow, int32_t* outHigh)
{
    // The low number starts partial lift and the high one full lift. A super light object has no
    // partial range, as one balloon is enough; a heavy one is partly lifted by 3 or 4 and fully by
    // 5.
    switch (weightClass) {
    case DynamicObjectSpecification::kWeightSuperLight:
        *outLow = 1;
        *outHigh = 1;
        break;
    case DynamicObjectSpecification::kWeightLight:
        *outLow = 1;
        *outHigh = 2;
        break;
    case DynamicObjectSpecification::kWeightHeavy:
        *outLow = 3;
        *outHigh = 5;
        break;
    default:
        *outLow = 2;
        *outHigh = 3;
        break;
    }
}

// For an object the high threshold of its weight class decides. The character takes a count of 3,
// or any count with antigravity. A tie to a fixed point lifts nothing.
bool Balloon::IsFullLift() const
{
    if (!m_attached || m_inflation < kMinInflation)
        return false;
    const int32_t k = LiftCount();
    if (m_attachKind == kAttachObject) {
        if (!HolderObjectExists() || !m_holderObject->GetSpecification())
            return false;
        int32_t lo = 0;
        int32_t hi = 0;
        GetLiftThresholds(m_holderObject->GetSpecification()->weightClass, &lo, &hi);
        return k >= hi;
    }
    if (m_attachKind == kAttachCharacter)
        return m_world.HasAntigravity() || k >= 3;
    return false;
}

bool Balloon::IsPartialLift() const
{
    if (!m_attached || m_inflation < kMinInflation)
        return false;
    const int32_t k = LiftCount();
    if (m_attachKind == kAttachObject) {
        if (!HolderObjectExists() || !m_holderObject->GetSpecification())
            return false;
        int32_t lo = 0;
        int32_t hi = 0;
        GetLiftThresholds(m_holderObject->GetSpecification()->weightClass, &lo, &hi);
        // The upper end is left out, so partial and full do not overlap: with thresholds 2 and 3,
        // a count of 2 is partial and 3 is full.
        return lo <= k && k < hi;
    }
    if (m_attachKind == kAttachCharacter)
        return !m_world.HasAntigravity() && k == 2;
    return false;
}

// Ties to holders that have gone are dropped before the lift is worked out, because the lift
// methods push the holder's actor directly.
void Balloon::Update(float dt)
{
    if (!m_active)
        return;
    m_age += dt;
    const float lifetime = GetDestroyCountdown();
    // A negative countdown does not trigger this. Deflate sets m_deflating, so the reward is given
    // in one frame only.
    if (!m_deflating && lifetime >= 0.0f && lifetime < kDeflateBelowLifetime) {
        Deflate(true);
        Play(*this, "BalloonDeflateLong");
    }
    if (m_attachKind == kAttachObject && !HolderObjectExists())
        Detach();
    // A character that went (or was made anew) took its body with it.
    if (m_attachKind == kAttachCharacter && m_holder != m_world.GetCharacter())
        Detach();
    const bool full = IsFullLift();
    const bool partial = !full && IsPartialLift();
    // Grows by 0.5 a second, so the pull takes 2 seconds to reach full strength and the holder is
    // not jerked upwards. The ramp keeps its value when lift is lost; Detach is what resets it.
    if ((full || partial) && m_liftRamp < 1.0f)
        m_liftRamp = m_liftRamp < 0.0f ? 0.0f : std::min(1.0f, m_liftRamp + 0.5f * dt);
    pp::RigidDynamic* body = GetBody();
    if (!body)
        return;
    UpdateFlight(dt, *body);
    // UpdateFlight may just have ended the balloon through SetInflation, and nothing more is to be
    // done with it then.
    if (IsDestroyed())
        return;
    // Gravity points down and is negative here, hence the -g in the lift formulas.
    const float g = BodyMotion::SceneGravityY(BodyMotion::ActorOf(body), -9.81f);
    if (partial)
        ApplyPartialLift(g);
    else if (full)
        ApplyFullLift(dt, g);
}

void Balloon::UpdateFlight(float dt, pp::RigidDynamic& body)
{
    pp::RigidActor* self = BodyMotion::ActorOf(&body);
    const pp::Transform pose = BodyMotion::PoseOf(self);
    const pp::Vec3 v = BodyMotion::VelocityOf(self);
    const float f = m_inflation;
    const bool kinematic = BodyMotion::IsKinematic(self);
    // A shrinking balloon shoots along its own up axis while a torque that changes with the
    // inflation curls its path. It has no target height, so the rest of the method is left out; a
    // kinematic one only shrinks.
    if (m_deflating) {
        if (!kinematic) {
            BalloonAccelerate(self, pose.q.rotate(pp::Vec3{0.0f, 1.0f, 0.0f}) * 15.0f);
            BalloonTurn(self, pp::Vec3{50.0f * std::sin(8.0f * kPi * f), 50.0f * std::cos(4.0f * kPi * f), 30.0f});
        }
        SetInflation(f - kDeflateRate * dt);
        return;
    }
    // Too small to float: it sinks with an acceleration of 1 against a drag of 0.25 times the
    // speed squared, which balance at a speed of 2. A kinematic balloon gets no push.
    if (f < kMinInflation || kinematic) {
        if (!kinematic)
            BalloonAccelerate(self, pp::Vec3{0.0f, -1.0f, 0.0f} + v * (-0.25f * v.length()));
        return;
    }
    // The target height.
    float target = 0.0f;
    float vy = v.y;
    // A free balloon hovers between 0.5 and 1.5. The factor c rises from 0.5 at z 7 to 1 at z 4,
    // and s from 0 at inflation 0.3 to 1 at full. At z 5.5 and inflation 0.65 they are 0.75 and
    // 0.5, so the target is 0.875.
    if (!m_stringJoint) {
        const float c = 0.5f + 0.5f * Clamp((7.0f - pose.p.z) / 3.0f, 0.0f, 1.0f);
        const float s = Clamp((f - 0.3f) / 0.7f, 0.0f, 1.0f);
        target = 0.5f + c * s;
    } else if (IsFullLift()) {
        // Under full lift the kept height leads and the holder follows; ApplyFullLift and
        // SetSiblingCount move it. The branches below do the reverse and take the height from the
        // holder.
        target = m_anchorTargetHeight + 1.0f;
    } else if (BodyMotion::IsDynamic(m_holderActor)) {
        const pp::Vec3 anchor = GetAnchor();
        m_anchorTargetHeight = anchor.y;
        target = anchor.y + 1.0f;
        vy = BodyMotion::VelocityOf(m_holderActor).y;
    } else {
        m_anchorTargetHeight = m_holderActor ? BodyMotion::PoseOf(m_holderActor).p.y : 0.0f;
        target = m_anchorTargetHeight + 1.0f;
    }
    const float k = m_attached ? 5.0f : 3.0f;
    const float d = m_attached ? 0.15f : 0.5f;
    // A spring on the height, measured from the height expected d seconds ahead, which damps it.
    // Tied, with target 2, height 1.5 and vy 1, this is 5 * (2 - 1.65) = 1.75 upwards.
    pp::Vec3 force{0.0f, k * (target - (pose.p.y + d * vy)), 0.0f};
    // Drag and wobble.
    const float t = m_age;
    // Velocity times its own length makes the drag grow with the square of the speed: at speed 2
    // it slows the balloon by 1.
    force += v * (-0.25f * v.length());
    // The three rates differ so that the axes do not swing together; each adds at most 0.05.
    force += pp::Vec3{std::sin(t), std::cos(1.2f * t + 1.0f), std::sin(0.75f * t + 0.5f)} * 0.05f;
    BalloonAccelerate(self, force);
    // Uprighting.
    const pp::Vec3 up = pose.q.rotate(pp::Vec3{0.0f, 1.0f, 0.0f});
    // 0 when upright, 0.5 lying on its side and 1 upside down. It is squared below, so a slight
    // tilt is hardly corrected and a large one strongly.
    const float e = (1.0f - up.y) * 0.5f;
    float nx = up.x;
    float nz = up.z;
    const float flat = std::sqrt(nx * nx + nz * nz);
    // Exactly upright or upside down there is no horizontal lean to normalise, and dividing would
    // give NaN.
    if (flat > 0.0f) {
        nx /= flat;
        nz /= flat;
    }
    const pp::Vec3 w = BodyMotion::SpinOf(self);
    // The axis lies level and at right angles to the lean: leaning towards +x gives a positive z
    // torque, which turns the top back up. The 0.5 terms damp the spin about x and z; spin about y
    // is left alone.
    pp::Vec3 torque{-50.0f * e * e * nz - 0.5f * w.x, 0.0f, 50.0f * e * e * nx - 0.5f * w.z};
    torque += pp::Vec3{std::sin(0.5f * t), std::cos(0.4f * t + 1.0f), std::sin(0.3f * t + 0.5f)};
    BalloonTurn(self, torque);
}

void Balloon::ApplyPartialLift(float g)
{
    pp::RigidActor* body = BodyMotion::ActorOf(GetBody());
    if (!body || !m_stringJoint)
        return;
    const pp::Vec3 anchor = GetAnchor();
    const pp::Vec3 d = BodyMotion::PoseOf(body).p - anchor;
    const float len = d.length();
    // Without a length there is no direction to divide out; the negated form turns a NaN away as
    // well.
    if (!(len > 0.0f))
        return;
    const pp::Vec3 dir = d * (1.0f / len);
    // A balloon level with its anchor or below it cannot pull upwards.
    if (!(dir.y > 0.0f))
        return;
    const float k = static_cast<float>(LiftCount());
    const float l = JointControl::MaxDistance(*m_stringJoint);
    // Each balloon adds a k-th part of 95 % of the holder's weight, so the holder gets lighter but
    // does not rise from this alone. With g -9.81, k 2, a full ramp and a taut upright string, a
    // is about 4.66. A slack or slanted string pulls less.
    const float a = 0.95f * (-g) / k * m_liftRamp * std::min(1.0f, dir.y) * std::min(1.0f, len / l);
    // The upward part is 1 because a already contains dir.y; using dir.y here would count the
    // slant twice.
    const pp::Vec3 direction{dir.x, 1.0f, dir.z};
    if (m_attachKind == kAttachObject) {
        pp::RigidActor* holder = m_holderActor;
        if (!BodyMotion::IsDynamic(holder) || !HolderObjectExists())
            return;
        const float m = m_holderObject->GetTotalMass();
        BalloonPushAt(holder, direction * (m * a), anchor);
    } else if (m_attachKind == kAttachCharacter) {
        if (!BodyMotion::IsLink(m_holderActor) || !m_world.IsCharacterLink(m_holderActor))
            return;
        pp::RigidActor* link = m_holderActor;
        m_world.RequestDrive(DriveMode::Bit(DriveMode::kDriveSomatra));
        SetParameter(m_world, kHeldByBalloons, k);
        const float m = m_world.GetCharacterMass();
        BalloonPushAt(link, direction * (m * a), anchor);
        const float vy = BodyMotion::VelocityOf(link).y;
        // Only a fall is braked: at -2 the link gets an upward impulse of 0.6, while a rising link
        // gets none.
        if (vy < 0.0f)
            BalloonPushAt(link, pp::Vec3{0.0f, -0.3f * vy, 0.0f}, anchor, BodyMotion::Push::Impulse);
        // A dt of 0 turns off the part that lowers the target height, so only the sideways push
        // remains.
        ContainOnScreen(*link, anchor, 50.0f, 0.0f);
    }
}

void Balloon::ApplyFullLift(float dt, float g)
{
    pp::RigidActor* body = BodyMotion::ActorOf(GetBody());
    if (!body || !m_stringJoint)
        return;
    // Held by the player: the holder is carried where the finger has it.
    if (m_attachKind == kAttachCharacter && m_world.IsCharacterInteracted()) {
        float position[3] = {0.0f, 0.0f, 0.0f};
        if (m_world.GetCharacterPosition(position))
            m_anchorTargetHeight = std::max(1.75f, position[1]);
    } else if (m_attachKind == kAttachObject && HolderObjectExists() &&
               m_world.IsObjectInteracted(m_holderObject)) {
        if (BodyMotion::IsDynamic(m_holderActor)) {
            const WorldBox bounds = SceneQueries::ActorBounds(*m_holderActor);
            m_anchorTargetHeight = std::max(1.0f, 0.5f * (bounds.minimum[1] + bounds.maximum[1]));
        }
    }
    const pp::Vec3 anchor = GetAnchor();
    const pp::Vec3 d = BodyMotion::PoseOf(body).p - anchor;
    const float len = d.length();
    if (!(len > 0.0f))
        return;
    const pp::Vec3 dir = d * (1.0f / len);
    if (!(dir.y > 0.0f))
        return;
    const float k = static_cast<float>(LiftCount());
    const float l = JointControl::MaxDistance(*m_stringJoint);
    // The same three factors as in partial lift: how far the pull has built up, how steep the
    // string is and how taut it is.
    const float scale = m_liftRamp * std::min(1.0f, dir.y) * std::min(1.0f, len / l);
    if (m_attachKind == kAttachCharacter) {
        if (!BodyMotion::IsLink(m_holderActor) || !m_world.IsCharacterLink(m_holderActor))
            return;
        pp::RigidActor* link = m_holderActor;
        m_world.RequestDrive(DriveMode::Bit(DriveMode::kDriveSomatra));
        SetParameter(m_world, kHeldByBalloons, k);
        const WorldBox bounds = SceneQueries::ActorBounds(*link);
        const float c = 0.5f * (bounds.minimum[1] + bounds.maximum[1]);
        const float vy = BodyMotion::VelocityOf(link).y;
        // A spring towards the target height, taken from the middle of the link with 0.15 s of
        // look-ahead as damping, plus the 95 % share of the weight. At rest on the target only the
        // share is left; above it the spring takes some of it away.
        const float a = (m_liftGain * (m_anchorTargetHeight - (c + 0.15f * vy)) + 0.95f * (-g) / k) * scale;
        const float m = m_world.GetCharacterMass();
        // A hand's pull goes to its elbow, so the arm is not torn upwards.
        pp::RigidActor* target = link;
        const char* elbow = m_bodyPart == 0 ? "lf_elbow" : m_bodyPart == 1 ? "rt_elbow" : nullptr;
        // If the world has no usable elbow actor, the pull stays on the hand itself.
        if (elbow)
            if (pp::RigidActor* e = m_world.GetCharacterPartActor(elbow); BodyMotion::IsBody(e))
                target = e;
        BalloonPushAt(target, dir * (m * a), anchor);
        ContainOnScreen(*link, anchor, 100.0f, dt);
        float position[3] = {0.0f, 0.0f, 0.0f};
        if (m_world.GetCharacterPosition(position)) {
            // Holds the character's depth between 2.5 and 3. Nothing is pushed inside that band,
            // so the two pushes do not alternate. Dividing by k keeps the total the same when
            // several balloons each do this.
            if (position[2] > 3.0f)
                BalloonPushAt(link, pp::Vec3{0.0f, 0.0f, -100.0f / k}, anchor);
            else if (position[2] < 2.5f)
                BalloonPushAt(link, pp::Vec3{0.0f, 0.0f, 100.0f / k}, anchor);
        }
    } else if (m_attachKind == kAttachObject) {
        pp::RigidActor* holder = m_holderActor;
        if (!BodyMotion::IsDynamic(holder) || !HolderObjectExists())
            return;
        const float vy = BodyMotion::VelocityOf(holder).y;
        // An object is steered by the height of the string's anchor and not by the middle of its
        // bounds, with a shorter look-ahead of 0.1.
        const float a = (m_liftGain * (m_anchorTargetHeight - (anchor.y + 0.1f * vy)) + 0.95f * (-g) / k) * scale;
        const float m = m_holderObject->GetTotalMass();
        // The sideways part of the pull is halved, so an object is drawn less towards a balloon
        // that drifts aside.
        BalloonPushAt(holder, pp::Vec3{0.5f * dir.x, dir.y, 0.5f * dir.z} * (m * a), anchor);
        // Carried off the top of the screen: the target comes down slowly.
        float screen[2];
        float size[2];
        float root[4];
        m_holderObject->GetRootPosition(root);
        // Screen heights count from the top: on a screen of 1000 pixels this holds above 150. The
        // target then falls by 0.1 a second, but not below 1.
        if (m_world.GetScreenSize(size) &&
            m_world.WorldToScreen(root, screen) && screen[1] < 0.15f * size[1])
            m_anchorTargetHeight = std::max(1.0f, m_anchorTargetHeight - 0.1f * dt);
    }
}

void Balloon::ContainOnScreen(pp::RigidActor& link, const pp::Vec3& anchor, float strength, float dt)
{
    float position[3];
    float screen[2];
    float size[2];
    if (!m_world.GetCharacterPosition(position) || !m_world.GetScreenSize(size) ||
        !m_world.WorldToScreen(position, screen))
        return;
    const float k = static_cast<float>(LiftCount());
    // The outer tenth on each side: on a width of 1000 pixels, left of 100 or right of 900.
    if (screen[0] < 0.1f * size[0] || screen[0] > 0.9f * size[0]) {
        float camera[3] = {0.0f, 0.0f, 0.0f};
        m_world.GetCameraPosition(camera);
        // Points level from the anchor towards the camera's x and world z 0. The height is left
        // out so that this push does not change the lift.
        const pp::Vec3 u = pp::Vec3{camera[0] - anchor.x, 0.0f, -anchor.z}.normalized();
        BalloonPushAt(&link, u * (strength / k), anchor);
    }
    if (dt > 0.0f && (screen[1] < 0.1f * size[1] || screen[1] > 0.9f * size[1]))
        m_anchorTargetHeight = std::max(1.75f, m_anchorTargetHeight - 0.1f * dt);
}

void Balloon::SetSiblingCount(int32_t count)
{
    // UpdateAll calls this for each balloon in each step, so only a change of the count may have
    // an effect.
    if (count == m_siblingCount)
        return;
    if (m_attachKind == kAttachCharacter) {
        // The count differs from 0 here, so a first sibling has just joined this balloon on the
        // character.
        if (m_siblingCount == 0)
            Request(m_world, "React");
        if (count == 0)
            SetParameter(m_world, kHeldByBalloons, 0.0f);
    }
    // The last sibling has gone. The height is cleared instead of lowered by a step, and without
    // full lift UpdateFlight takes it from the holder again.
    if (count < m_siblingCount && count < 1) {
        m_anchorTargetHeight = 0.0f;
        m_siblingCount = count;
        return;
    }
    // One step of 0.5 up or down, however much the count changed: going from 1 sibling to 3 raises
    // the target by 0.5 once. It does not go below 1 for an object or 1.75 for the character.
    const float delta = count < m_siblingCount ? -0.5f : 0.5f;
    if (m_attachKind == kAttachObject)
        m_anchorTargetHeight = std::max(1.0f, m_anchorTargetHeight + delta);
    else if (m_attachKind == kAttachCharacter)
        m_anchorTargetHeight = std::max(1.75f, m_anchorTargetHeight + delta);
    m_siblingCount = count;
}

// ---- the list

Balloon* Balloon::GetFirst()
{
    return g_head;
}

int32_t Balloon::GetListCount()
{
    return g_count;
}

void Balloon::InitialiseBalloons()
{
    g_pendingInterest = 0;
}

void Balloon::UpdateAll(BalloonWorld& world, float dt)
{
    const void* character = world.GetCharacter();
    bool leftHeld = false;
    bool rightHeld = false;
    int32_t pointBalloons = 0;
    int32_t characterBalloons = 0;
    // The balloons that count as siblings, by holder: tied, full enough, to
    // something. The list of holders keeps its room from step to step.
    static std::vector<std::pair<const void*, int32_t>> holders;
    holders.clear();
    const auto counts = [](const Balloon* o) { return o->m_attached && o->m_inflation >= kMinInflation && o->m_holder; };
    // The counting is a pass of its own, because the second walk needs the finished totals; in a
    // single pass the earlier balloons would get numbers that are too low.
    for (const Balloon* o = g_head; o; o = o->m_next) {
        if (!counts(o))
            continue;
        auto it = std::find_if(holders.begin(), holders.end(), [o](const auto& h) { return h.first == o->m_holder; });
        if (it == holders.end())
            holders.emplace_back(o->m_holder, 1);
        else
            ++it->second;
    }
    for (Balloon* b = g_head; b; b = b->m_next) {
        int32_t n = 0;
        if (b->m_attached && b->m_holder) {
            // A balloon is not its own sibling. Three full balloons on one holder get 2 each; a
            // fourth that is too small to count is not in the total, so it gets 3.
            for (const auto& [holder, count] : holders)
                if (holder == b->m_holder)
                    n = count - (counts(b) ? 1 : 0);
        }
        if (b->m_attached && b->m_attachKind == kAttachCharacter) {
            leftHeld = leftHeld || b->m_bodyPart == 0;
            rightHeld = rightHeld || b->m_bodyPart == 1;
            world.RequestDrive(DriveMode::Bit(DriveMode::kDriveSK));
        }
        if (b->m_attached && b->m_attachKind == kAttachPoint)
            ++pointBalloons;
        if (character && b->m_holder == character)
            ++characterBalloons;
        b->SetSiblingCount(n);
    }
    if (character) {
        float l = GetParameter(world, kHoldLeft);
        float r = GetParameter(world, kHoldRight);
        // Moves towards 0 or 1 by at most 0.05 a call, so a full change takes 20 calls, whatever
        // dt is.
        l += Clamp((leftHeld ? 1.0f : 0.0f) - l, -0.05f, 0.05f);
        r += Clamp((rightHeld ? 1.0f : 0.0f) - r, -0.05f, 0.05f);
        SetParameter(world, kHoldLeft, l);
        SetParameter(world, kHoldRight, r);
        // Shared by both hands. While it is false the release branches below can run even for a
        // hand that holds a balloon.
        const bool ready = (Flag(world, 4) || Flag(world, 5) || Flag(world, 10) || Flag(world, 11) || Flag(world, 13)) && !Flag(world, 14) && Flag(world, 34);
        if (characterBalloons < 2) {
            if (ready && leftHeld) {
                if (Flag(world, 118))
                    Request(world, "BalloonHoldLeft");
            } else if (Flag(world, 116)) {
                Request(world, "BalloonReleaseLeft");
            }
            if (ready && rightHeld) {
                if (Flag(world, 119))
                    Request(world, "BalloonHoldRight");
            } else if (Flag(world, 117)) {
                Request(world, "BalloonReleaseRight");
            }
            // A hand passing through lets its hold fade.
            if (Flag(world, 118))
                SetParameter(world, kHoldLeft, l - Clamp(l, -0.05f, 0.05f));
            if (Flag(world, 119))
                SetParameter(world, kHoldRight, r - Clamp(r, -0.05f, 0.05f));
        }
        // Answers a pending grab for each hand, with success or release depending on whether that
        // hand now has a balloon. A balloon tied to a fixed point holds the answer back.
        if ((Flag(world, 114) || Flag(world, 115)) && pointBalloons == 0) {
            if (Flag(world, 114))
                Request(world, leftHeld ? "BalloonGrabSuccess" : "BalloonReleaseLeft");
            if (Flag(world, 115))
                Request(world, rightHeld ? "BalloonGrabSuccess" : "BalloonReleaseRight");
        }
    }
    // Comes last, so a balloon that finishes growing in this step enters the flight and lift from
    // the next one.
    UpdateInflating(world, dt);
}

void Balloon::UpdateInflating(BalloonWorld& world, float dt)
{
    // The index moves on only when nothing was removed; after RemoveAt another balloon may stand
    // at the same position and would be skipped.
    for (uint32_t i = 0; i < g_inflating.GetCount();) {
        Balloon* balloon = g_inflating[i];
        balloon->Inflate(dt);
        if (balloon->m_active) {
            g_inflating.RemoveAt(i);
            if (g_pendingInterest)
                world.UnregisterInterest(g_pendingInterest);
            g_pendingInterest = 0;
            continue;
        }
        ++i;
    }
}

int32_t Balloon::CountAttachedBalloons(const void* holder, const char* name)
{
    // The character is the one the balloons' world names: without a
    // balloon, none is tied to it.
    if (!holder)
        holder = g_head ? g_head->m_world.GetCharacter() : nullptr;
    if (!holder)
        return 0;
    // A null or empty name counts the balloons of every colour. Otherwise the shown colour is
    // compared, so a multi-coloured balloon counts under the colour it drew. Inflation does not
    // matter here, unlike in UpdateAll.
    const bool byName = name && name[0] != '\0';
    int32_t count = 0;
    for (const Balloon* b = g_head; b; b = b->m_next)
        if (b->m_holder == holder && (!byName || std::strcmp(b->GetColourName(), name) == 0))
            ++count;
    return count;
}

const char* Balloon::GetColourName() const
{
    // Index -1, from a kind outside the range, falls to the default and shows as the first colour,
    // just as index 0 does.
    switch (m_colourIndex) {
    case 1:
        return kNames[1];
    case 2:
        return kNames[2];
    case 3:
        return kNames[3];
    default:
        return kNames[0];
    }
}

const char* Balloon::GetColourName(const DynamicObject* object)
{
    // The cast of a null pointer gives null, so a null object and one that is not a balloon both
    // get empty text.
    const auto* balloon = dynamic_cast<const Balloon*>(object);
    return balloon ? balloon->GetColourName() : "";
}

void Balloon::DetachFromObject(const DynamicObject* object)
{
    if (!object)
        return;
    // Detach clears the tie but leaves the list links alone, so the walk can go on from the same
    // balloon.
    for (Balloon* b = g_head; b; b = b->m_next)
        if (b->m_attached && b->m_holder == object)
            b->Detach();
}

void Balloon::DetachAllFrom(const void* holder)
{
    if (!holder)
        return;
    for (Balloon* b = g_head; b; b = b->m_next)
        if (b->m_holder == holder)
            b->Detach();
}

void Balloon::ReleaseAllFrom(const void* holder)
{
    if (!holder)
        return;
    // Deflate only starts the shrinking, so the balloon is still linked when the walk moves on. No
    // reward is given here.
    for (Balloon* b = g_head; b; b = b->m_next)
        if (b->m_holder == holder)
            b->Deflate(false);
}

Balloon* Balloon::SpawnFromInventory(BalloonWorld& world, const pp::Vec3& position)
{
    // Nothing leaves the inventory at this point; FinishInflation takes the balloon out once it
    // has grown far enough to keep.
    Balloon* balloon = Create(kSpecPath, pp::Transform(position), g_currentKind, world);
    if (!balloon)
        return nullptr;
    g_inflating.PushBack(balloon);
    Play(*balloon, "BalloonInflate");
    if (!g_pendingInterest)
        g_pendingInterest = world.RegisterInterest(balloon, 1000.0f);
    return balloon;
}

void Balloon::StopInflation(BalloonWorld& world, Balloon* balloon)
{
    if (g_pendingInterest)
        world.UnregisterInterest(g_pendingInterest);
    g_pendingInterest = 0;
    // The pointer is followed only when it is found among the growing balloons. One that has been
    // deleted meanwhile is no longer in there, so it is compared but not read.
    for (uint32_t i = 0; i < g_inflating.GetCount(); ++i)
        if (g_inflating[i] == balloon && !balloon->m_active) {
            g_inflating.RemoveAt(i);
            balloon->FinishInflation();
            return;
        }
}

const TavArray<Balloon*>& Balloon::GetInflating()
{
    return g_inflating;
}

Balloon* Balloon::SpawnForCharacter(BalloonWorld& world, int32_t part, float lifetime)
{
    const void* character = world.GetCharacter();
    float position[3] = {0.0f, 0.0f, 0.0f};
    if (!character || !world.GetCharacterPosition(position))
        return nullptr;
    Balloon* balloon =
        Create(kSpecPath, pp::Transform(pp::Vec3{position[0], position[1] + 1.0f, position[2]}), g_currentKind, world);
    if (!balloon)
        return nullptr;
    balloon->SetInflation(1.0f);
    // Inflate tests for the end before it adds the time, so this one long step passes the test and
    // leaves the inflation just above 1 (2.01 / 2 = 1.005). FinishInflation is not reached, so the
    // inventory stays as it is and no inflated event is sent.
    balloon->Inflate(balloon->m_maxInflationTime + 0.01f);
    balloon->Activate();
    // -1 asks for a random part.
    if (part == -1)
        part = static_cast<int32_t>(TavRandom::GlobalNext() % kPartCount);
    // A part the rig does not name ties to its first part.
    const char* name = GetPartName(part);
    pp::RigidActor* actor = world.GetCharacterPartActor(name ? name : kParts[0]);
    if (actor)
        balloon->AttachToCharacter(actor, BodyMotion::PoseOf(actor).p, character, part);
    // Must come after the tie, because AttachToCharacter runs Detach, which sets the ramp to 0.
    // With 1 the balloon pulls at full strength from its first frame.
    balloon->m_liftRamp = 1.0f;
    // A lifetime of 0 or less keeps the kLifetime set by Create.
    if (lifetime > 0.0f)
        balloon->SetDestroyCountdown(lifetime);
    return balloon;
}

bool Balloon::AddTouch(const BalloonWorld& world, const Touch* touch)
{
    const int32_t available = world.GetInventoryCount(GetBalloonName(g_currentKind));
    // Each touch stands for one balloon in stock: with 2 in the inventory and 2 touches held, a
    // third is refused.
    if (!touch || static_cast<int32_t>(g_touches.GetCount()) >= available)
        return false;
    g_touches.PushBack(touch);
    return true;
}

bool Balloon::RemoveTouch(const Touch* touch)
{
    for (uint32_t i = 0; i < g_touches.GetCount(); ++i)
        if (g_touches[i] == touch) {
            // The last entry fills the gap, which changes the order; nothing here depends on it.
            g_touches[i] = g_touches[g_touches.GetCount() - 1];
            g_touches.PopBack();
            return true;
        }
    return false;
}

bool Balloon::IsTouchNearOther(const Touch* touch)
{
    if (!touch)
        return false;
    for (uint32_t i = 0; i < g_touches.GetCount(); ++i) {
        const Touch* other = g_touches[i];
        if (other == touch)
            continue;
        // Only the distance along the ground counts, and 0.5 is its square, so the limit is about
        // 0.71. Offsets of 0.5 and 0.4 give 0.41 and are near; 0.6 and 0.4 give 0.52 and are not.
        const float dx = other->position[0] - touch->position[0];
        const float dz = other->position[2] - touch->position[2];
        if (dx * dx + dz * dz < 0.5f)
            return true;
    }
    return false;
}

int32_t Balloon::GetTouchCount()
{
    return static_cast<int32_t>(g_touches.GetCount());
}

bool Balloon::ScreenToWorldPoint(const BalloonWorld& world, const float screenPoint[2], pp::Vec3* out)
{
    float m[16];
    float viewport[2];
    if (!out || !world.GetViewProjection(m, viewport) || !(viewport[0] > 0.0f) ||
        !(viewport[1] > 0.0f))
        return false;
    float inverse[16];
    if (!Invert(m, inverse))
        return false;
    // Pixels become clip coordinates from -1 to 1, with y turned over because pixels count
    // downwards. On 1920 by 1080, the pixel (480, 270) gives (-0.5, 0.5).
    const float nx = screenPoint[0] / (viewport[0] * 0.5f) - 1.0f;
    const float ny = 1.0f - screenPoint[1] / (viewport[1] * 0.5f);
    // The same pixel at depth 0 and at depth 1 gives two points, and the line through them is the
    // finger's ray.
    const float nearPoint[4] = {nx, ny, 0.0f, 1.0f};
    const float farPoint[4] = {nx, ny, 1.0f, 1.0f};
    float p0[4];
    float p1[4];
    Transform4(inverse, nearPoint, p0);
    Transform4(inverse, farPoint, p1);
    // The perspective divide below needs a fourth component other than 0.
    if (p0[3] == 0.0f || p1[3] == 0.0f)
        return false;
    const pp::Vec3 a{p0[0] / p0[3], p0[1] / p0[3], p0[2] / p0[3]};
    const pp::Vec3 b{p1[0] / p1[3], p1[1] / p1[3], p1[2] / p1[3]};
    const pp::Vec3 d = (b - a).normalized();
    const pp::Scene* scene = DynamicObject::GetBuildContext().scene;
    if (!scene || d.length() == 0.0f)
        return false;
    // Coming back from 20 m out, the ray meets only the level's hidden front
    // wall (the one static surface whose kind has 0x40000): any other surface
    // met from behind is the far side of the floor or a wall, and a balloon
    // made past it would start inside the scenery, under the floor or out of
    // the courtyard. A metre in from the front wall the balloon grows on the
    // finger's own ray, in front of everything the camera shows.
    const pp::Vec3 from = a + d * 20.0f;
    const float origin[3] = {from.x, from.y, from.z};
    const float back[3] = {-d.x, -d.y, -d.z};
    CollisionFilterWords frontWall;
    frontWall.word0 = kFrontWallKind;
    RayHit hit;
    // The length equals the offset of the starting point, so the search ends at the near point and
    // does not reach anything behind it.
    if (!SceneQueries::RaycastFirstStatic(*scene, origin, back, 20.0f, frontWall, hit))
        return false;
    // The ray ran back along -d, so adding d moves the point one unit past the wall, away from the
    // near point.
    pp::Vec3 point = pp::Vec3(hit.position[0], hit.position[1], hit.position[2]) + d;
    // Only the height is raised, so a point lifted to the ground no longer lies exactly on the
    // finger's ray.
    if (point.y < 0.0f)
        point.y = 0.0f;
    *out = point;
    return true;
}

void Balloon::OnBalloonSwapEvent()
{
    // Each balloon asks its own world for the character and its mirroring.
    for (Balloon* b = g_head; b; b = b->m_next) {
        const void* character = b->m_world.GetCharacter();
        // SwapHands ties the balloon anew but leaves the list alone, so the walk continues
        // undisturbed.
        if (character && Flag(b->m_world, 34) && b->m_attached && b->m_holder == character)
            b->SwapHands();
    }
}

void Balloon::SwapHands()
{
    if (m_attachKind != kAttachCharacter)
        return;
    // Stays -1 unless the balloon is in a hand and that hand's flag is set. The else keeps this to
    // one move per event, so a balloon sent to the right hand is not sent straight back.
    int32_t to = -1;
    if (m_bodyPart == 0 && Flag(m_world, 112))
        to = 1;
    else if (m_bodyPart == 1 && Flag(m_world, 113))
        to = 0;
    if (to < 0)
        return;
    pp::RigidActor* actor = m_world.GetCharacterPartActor(kParts[to]);
    // Ties anew to the other hand, which also tells an untie and a tie event. m_holder is passed
    // by value, so the argument outlives the Detach inside that clears the field.
    if (actor)
        AttachToCharacter(actor, BodyMotion::PoseOf(actor).p, m_holder, to);
}
