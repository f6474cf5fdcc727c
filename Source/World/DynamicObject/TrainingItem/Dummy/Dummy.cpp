/*
 * Runs the training dummies: their data table, the limits on how hard they can be pushed, and the
 * prediction of how they rock. The table is loaded first, because a dummy looks up its record by
 * shop name once, in its constructor, and keeps the index. Each update stores the body's velocity,
 * up axis and up-axis rate, from which the hittable component extrapolates a series of future
 * poses. Target points, part transforms and hit directions are then answered from those poses, or
 * by the base class when there are none.
 */
#include "Dummy/Dummy.h"
#include "TrainingItemWorld.h"

#include "BodyMotion.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "DynamicObject/ObjectDurability.h"
#include "Entity/Physics/PhysicsEntity.h"

#include "JsonHelpers.h"
#include "TavDebug.h"
#include "TavHashId.h"
#include "TavJSON.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace pp = platform::physics;

namespace {

constexpr float kPi = 3.14159265f;

// One table shared by all dummies, built on first use; it stays empty until a load fills it.
TavArray<DummyData>& Table()
{
    static TavArray<DummyData> table;
    return table;
}

pp::Vec3 ToVec(const QMP::Vector3& v)
{
    return {v.x, v.y, v.z};
}

QMP::Vector3 ToVector(const pp::Vec3& v, float w)
{
    return QMP::Vector3(v.x, v.y, v.z, w);
}

// A vector of speed within [lo, hi], in its own direction (zero stays zero).
pp::Vec3 ClampSpeed(const pp::Vec3& v, float lo, float hi)
{
    const float speed = v.length();
    // A speed of zero has no direction to scale, and the negated comparison also lets a NaN
    // through unchanged instead of dividing by it.
    if (!(speed > 0.0f) || (speed >= lo && speed <= hi))
        return v;
    return v * (std::clamp(speed, lo, hi) / speed);
}

// The speed limit of a push for a weight (Dummy::LimitLinearVelocity).
pp::Vec3 LimitPushSpeed(const pp::Vec3& v, float weight)
{
    // A weight of 0.7 gives limits of about 1.43 and 5.71 m/s: a push of 10 is cut to 5.71 and one
    // of 0.5 is raised to 1.43.
    pp::Vec3 limited = ClampSpeed(v, 1.0f / weight, 4.0f / weight);
    if (limited.y > 0.0f) {
        // Distance of a flight that lands at its starting height: horizontal speed times the air
        // time 2 * y / g.
        const float range = std::sqrt(limited.x * limited.x + limited.z * limited.z) * 2.0f * limited.y / 9.81f;
        // For weight 0.7 the limit is about 2.86 m. A push of 4 across and 4 up would fly 3.26 m
        // and is scaled by 0.876 to about 3.5 each way. Distance goes with the square of the
        // speed, so the scaled flight is about 2.5 m, below the limit.
        if (range > 2.0f / weight)
            limited = limited * ((2.0f / weight) / range);
    }
    return limited;
}

pp::Vec3 LimitSpinSpeed(const pp::Vec3& w, float weight)
{
    return ClampSpeed(w, 1.0f / weight, 4.0f / weight);
}

// DummyHittableObject::ConeDirection.
pp::Vec3 TurnIntoCone(const pp::Vec3& d, const pp::Vec3& facing, float cone)
{
    pp::Vec3 f = facing;
    // The cone opens to the front and to the back, so the facing is flipped to the side nearer to
    // d; the angle between them is then at most 90 degrees.
    if (d.dot(f) < 0.0f)
        f = -f;
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would give
    // NaN.
    if (std::acos(std::clamp(d.dot(f), -1.0f, 1.0f)) <= cone * 0.5f)
        return d;
    const float base = std::atan2(f.x, f.z);
    // The sign tells on which side of the facing d lies, and the nearer edge of the cone is taken.
    // With facing (0, 0, 1), d (1, 0, 0) and a cone of 90 degrees, the sign is negative, the
    // heading becomes 45 degrees and the result is about (0.707, 0, 0.707).
    const float theta = f.x * d.z - d.x * f.z >= 0.0f ? base - cone * 0.5f : base + cone * 0.5f;
    return {std::sin(theta), 0.0f, std::cos(theta)};
}

// The untyped argument must be the address of a TrainingItemWorld, as Create passes it.
DynamicObject* AllocateDummy(DynamicObjectSpecification* objectSpec, void* world)
{
    return new Dummy(objectSpec, *static_cast<TrainingItemWorld*>(world));
}

} // namespace

const DummyData& DummyData::BuiltIn()
{
    // An upright-swing that grows with the tilt: a dummy of an unknown type
    // still rocks back.
    static const DummyData data = [] {
        DummyData d;
        // Runs from 2.0 when upright to 9.5 at the last element; the other fields keep the
        // defaults of DummyData.
        for (uint32_t i = 0; i < kAccelCount; ++i)
            d.axisAccelValues[i] = 2.0f + 0.5f * static_cast<float>(i);
        return d;
    }();
    return data;
}

// ---- The table

void Dummy::LoadGlobalData()
{
    LoadGlobalData(kGlobalDataPath);
}

void Dummy::LoadGlobalData(const char* path)
{
    TavJSON document;
    const bool loaded = JsonHelpers::LoadFile(path, &document, 1, nullptr) != 0;
    // A failed load is passed on as a null root, so it empties the table and prints the message
    // like a malformed file.
    LoadGlobalDocument(loaded ? document.GetRoot() : nullptr, path);
}

void Dummy::LoadGlobalDocument(const TavJSONValue* root, const char* path)
{
    TavArray<DummyData>& table = Table();
    // Cleared before anything is checked: a load replaces the old records, and a failed one leaves
    // none.
    table.Clear();
    const TavJSONValue* dummies = nullptr;
    if (!root || !JsonHelpers::GetArray(root, "Dummies", &dummies)) {
        TavDebug::Printf("Dummy: %s is missing, not JSON or without \"Dummies\"; no dummy types\n", path);
        return;
    }
    const uint32_t count = static_cast<uint32_t>(dummies->count);
    // Grows by at least half of the capacity: from 10, a count of 12 reserves 15. If the memory
    // cannot be had, the table stays empty.
    if (count > table.GetCapacity() && !table.Reserve(std::max(count, table.GetCapacity() + table.GetCapacity() / 2)))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        const TavJSONValue* element = dummies->values[i];
        if (element->type != kTavJSONObject)
            continue;
        DummyData record;
        // The position in the table, not in the file: an element skipped above uses up no index.
        record.index = static_cast<int32_t>(table.GetCount());
        JsonHelpers::GetString(element, "ShopID", &record.shopId);
        const TavJSONValue* accels = nullptr;
        if (JsonHelpers::GetArray(element, "AxisAccelValues", &accels)) {
            // Values past the sixteenth are ignored; with fewer, the remaining elements stay 0.
            const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(accels->count), DummyData::kAccelCount);
            for (uint32_t k = 0; k < n; ++k)
                if (const TavJSONValue* number = accels->values[k]; number->type == kTavJSONNumber) {
                    // The flags tell whether the floating value is filled in; if not, the number
                    // is taken from its integer form.
                    const double value = (number->numberFlags & TavJSONValue::kDoubleValid)
                                             ? number->floating
                                             : static_cast<double>(number->integer);
                    // A value that is not finite or reaches a million in size is dropped, leaving
                    // 0 for that tilt.
                    if (std::isfinite(value) && std::fabs(value) < 1e6)
                        record.axisAccelValues[k] = static_cast<float>(value);
                }
        }
        JsonHelpers::GetFloat(element, "PunchRadius", &record.punchRadius);
        JsonHelpers::GetFloat(element, "DummyHeight", &record.dummyHeight);
        float degrees = 180.0f;
        // Degrees in the file, radians in the record: 90 becomes about 1.571. Without the key the
        // record keeps its default half turn.
        if (JsonHelpers::GetFloat(element, "HitConeAngle", &degrees))
            record.hitConeAngle = degrees * kPi / 180.0f;
        JsonHelpers::GetString(element, "UnlockableItemName", &record.unlockableItemName);
        JsonHelpers::GetFloat(element, "DummyWeight", &record.dummyWeight);
        // The weight divides every speed limit.
        if (!(record.dummyWeight > 0.0f) || !std::isfinite(record.dummyWeight)) {
            TavDebug::Printf("Dummy: \"%s\" has a DummyWeight of %g; 0.7 is used\n", record.shopId.CStr(),
                             static_cast<double>(record.dummyWeight));
            // The negated test above catches NaN as well as zero and negative weights.
            record.dummyWeight = DummyData::kDefaultWeight;
        }
        table.PushBack(record);
    }
}

void Dummy::UnloadGlobalData()
{
    Table().Clear();
}

uint32_t Dummy::GetDataCount()
{
    return Table().GetCount();
}

// Null past the end. The pointer leads into the table, so it should not be kept across a load or
// unload.
const DummyData* Dummy::GetDataAt(uint32_t index)
{
    return index < Table().GetCount() ? &Table()[index] : nullptr;
}

// ---- The object

Dummy::Dummy(DynamicObjectSpecification* objectSpec, TrainingItemWorld& world)
    : TrainingItem(objectSpec, world)
{
    GetLabels().Add(TavHashId("Dummy").GetId());
    const char* shopId = GetShopName();
    for (uint32_t i = 0; i < Table().GetCount(); ++i) {
        // The first matching record wins when a shop name occurs twice; strcmp must not be given
        // null, hence the substitute.
        if (std::strcmp(Table()[i].shopId.CStr(), shopId ? shopId : "") == 0) {
            m_typeIndex = static_cast<int32_t>(i);
            break;
        }
    }
    if (m_typeIndex < 0)
        TavDebug::Printf("Dummy: no dummy type for the shop item \"%s\"; the built-in values are used\n",
                         shopId ? shopId : "");
}

Dummy::~Dummy()
{
    // m_candidate pairs AddDummy with one RemoveDummy: a dummy already removed by Destroy is not
    // removed again here.
    if (m_candidate)
        GetWorld().RemoveDummy(this);
}

DynamicObject* Dummy::Create(DynamicObjectSpecification* objectSpec, const pp::Transform& transform,
                               TrainingItemWorld& world)
{
    auto* dummy = static_cast<Dummy*>(CreateAndInitialise(objectSpec, transform, AllocateDummy, &world));
    dummy->AppendProperty("Dummy");
    // Registered after initialisation, so the world is handed a finished dummy.
    world.AddDummy(dummy);
    dummy->m_candidate = true;
    return dummy;
}

const DummyData& Dummy::GetData() const
{
    // The bound is checked on each call because the table may have been emptied or shortened since
    // the constructor stored the index.
    return m_typeIndex >= 0 && static_cast<uint32_t>(m_typeIndex) < Table().GetCount() ? Table()[m_typeIndex]
                                                                                        : DummyData::BuiltIn();
}

int32_t Dummy::Destroy(int32_t broadcast)
{
    // The base class decides first; on a result other than 1 the dummy stays a candidate.
    const int32_t destroyed = DynamicObject::Destroy(broadcast);
    // A destroyed dummy is no target for the Dummy routine any more.
    if (destroyed == 1 && m_candidate) {
        GetWorld().RemoveDummy(this);
        m_candidate = false;
    }
    return destroyed;
}

void Dummy::InitialiseHittableObject()
{
    // Without a physics entity no hittable is made, and Update then returns early.
    if (!GetPhysics())
        return;
    auto hittable = std::make_unique<DummyHittableObject>(this, GetSpecification() ? &GetSpecification()->hittable : nullptr);
    pp::RigidActor* root = GetPhysics()->GetRootActor();
    // The root actor serves as both the hit actor and the owner's, so OnForceApplied limits the
    // root body.
    hittable->SetActor(root);
    hittable->SetOwnerActor(root);
    SetHittableObject(std::move(hittable));
}

void Dummy::Update(float dt)
{
    // No time has passed: the rates would divide by zero.
    if (!(dt > 0.0f))
        return;
    const HittableObject* hittable = GetHittableObject();
    if (!hittable)
        return;
    // The old values are saved before the new ones overwrite them; the rate below needs the
    // previous up axis.
    m_previousLinearVelocity = m_linearVelocity;
    m_previousAngularVelocity = m_angularVelocity;
    m_linearVelocity = hittable->GetLinearVelocity();
    m_angularVelocity = hittable->GetAngularVelocity();
    m_previousUpAxisRate = m_upAxisRate;
    m_previousUpAxis = m_upAxis;
    const PhysicsMatrix frame = hittable->GetCentreOfMassTransform();
    // Row 1 of the frame is the body's up axis.
    m_upAxis = QMP::Vector3(frame.m[1][0], frame.m[1][1], frame.m[1][2], frame.m[1][3]);
    // Change per second: an x that moves by 0.1 in 0.02 s gives a rate of 5.
    m_upAxisRate = QMP::Vector3((m_upAxis.x - m_previousUpAxis.x) / dt, (m_upAxis.y - m_previousUpAxis.y) / dt,
                                (m_upAxis.z - m_previousUpAxis.z) / dt, (m_upAxis.w - m_previousUpAxis.w) / dt);
}

void Dummy::ApplyForceToAllBodies(const float force[3])
{
    DynamicObject::ApplyForceToAllBodies(force);
    // Comes after the force, since it limits the velocity the body has by then.
    OnForceApplied();
}

QMP::Vector3 Dummy::LimitLinearVelocity(const QMP::Vector3& v, float weight)
{
    return ToVector(LimitPushSpeed(ToVec(v), weight), 0.0f);
}

QMP::Vector3 Dummy::LimitAngularVelocity(const QMP::Vector3& w, float weight)
{
    return ToVector(LimitSpinSpeed(ToVec(w), weight), 0.0f);
}

void Dummy::OnForceApplied()
{
    pp::RigidActor* body = GetHittableObject() ? GetHittableObject()->GetActor() : nullptr;
    float velocity[3];
    float spin[3];
    // When no velocity can be read, neither the push nor the spin is limited.
    if (!BodyMotion::GetLinearVelocity(body, velocity))
        return;
    const float weight = GetData().dummyWeight;
    const pp::Vec3 limited = LimitPushSpeed(pp::Vec3{velocity[0], velocity[1], velocity[2]}, weight);
    const float limitedVelocity[3] = {limited.x, limited.y, limited.z};
    BodyMotion::SetLinearVelocity(body, limitedVelocity, true);
    BodyMotion::GetAngularVelocity(body, spin);
    const pp::Vec3 limitedSpin = LimitSpinSpeed(pp::Vec3{spin[0], spin[1], spin[2]}, weight);
    // The spin is written back only if limiting changed it, unlike the velocity above.
    if (!(limitedSpin == pp::Vec3{spin[0], spin[1], spin[2]})) {
        const float turn[3] = {limitedSpin.x, limitedSpin.y, limitedSpin.z};
        BodyMotion::SetAngularVelocity(body, turn, true);
    }
}

void Dummy::PlayXpEffects()
{
    PlayEffect("Pulse-XP");
    PlayEffect("Anim-XP");
}

// ---- The hittable

DummyHittableObject::DummyHittableObject(Dummy* owner, const HittableData* data)
    : HittableObject(owner, data), m_dummy(owner)
{
    // UpdateMotion fills the array up to its capacity, so this reserve sets how far ahead the
    // prediction reaches.
    m_steps.Reserve(kStepCount);
}

DummyHittableObject::~DummyHittableObject() = default;

uint32_t DummyHittableObject::TiltIndex(float upY)
{
    // The y of a unit up axis is the cosine of the tilt; the clamp keeps rounding from taking acos
    // out of its domain.
    const float degrees = std::acos(std::clamp(upY, -1.0f, 1.0f)) * 180.0f / kPi;
    const float t = std::min(degrees / 90.0f, 1.0f);
    // Rounds to the nearest of 16 elements: an upY of 0.5 is a tilt of 60 degrees, two thirds of
    // 90, and gives element 10. Tilts past 90 degrees were capped to element 15.
    return static_cast<uint32_t>(std::floor(t * 15.0f + 0.5f));
}

QMP::Vector3 DummyHittableObject::ConeDirection(const QMP::Vector3& d, const QMP::Vector3& facing, float cone)
{
    return ToVector(TurnIntoCone(ToVec(d), ToVec(facing), cone), 0.0f);
}

// Clamps the step into the prediction: with 90 steps, 200 gives the last one and -5 the first.
// Null when nothing has been predicted, which sends the callers to the base class.
const DummyPredictionStep* DummyHittableObject::Step(int32_t step) const
{
    if (m_steps.GetCount() == 0)
        return nullptr;
    return &m_steps[static_cast<uint32_t>(std::clamp<int32_t>(step, 0, int32_t(m_steps.GetCount()) - 1))];
}

namespace {

// The step's centre of mass moved k along its up axis.
QMP::Vector3 AlongUp(const QMP::Vector3& centre, const DummyPredictionStep& s, float k)
{
    const QMP::Vector3& up = s.frame[1];
    return QMP::Vector3(centre.x + s.offset.x + k * up.x, centre.y + s.offset.y + k * up.y,
                        centre.z + s.offset.z + k * up.z, 1.0f);
}

} // namespace

QMP::Vector3 DummyHittableObject::GetTargetPoint(int32_t step) const
{
    const DummyPredictionStep* s = Step(step);
    // Three quarters of a metre up the body.
    return s ? AlongUp(GetCentreOfMass(), *s, 0.75f) : HittableObject::GetTargetPoint(step);
}

QMP::Vector3 DummyHittableObject::GetTargetPointAt(int32_t step, float height) const
{
    const DummyPredictionStep* s = Step(step);
    if (!s)
        return HittableObject::GetTargetPointAt(step, height);
    const float upY = s->frame[1].y;
    // Dividing by the up axis's y makes height a vertical distance: for 0.4 with a y of 0.8 the
    // point lies 0.5 along the axis, 0.4 above the centre. A body lying flat has a y of 0, so
    // height is then used as the length itself.
    return AlongUp(GetCentreOfMass(), *s, upY != 0.0f ? height / upY : height);
}

PhysicsMatrix DummyHittableObject::GetPartTransform(int32_t step) const
{
    const DummyPredictionStep* s = Step(step);
    if (!s)
        return HittableObject::GetPartTransform(step);
    PhysicsMatrix matrix;
    // Copies the orientation alone; the last row is (0, 0, 0, 1), so the step's displacement is
    // not part of the result.
    for (int row = 0; row < 4; ++row) {
        matrix.m[row][0] = s->frame[row].x;
        matrix.m[row][1] = s->frame[row].y;
        matrix.m[row][2] = s->frame[row].z;
        matrix.m[row][3] = s->frame[row].w;
    }
    return matrix;
}

QMP::Vector3 DummyHittableObject::GetHorizontalHitDirection(int32_t step, const QMP::Vector3& a,
                                                            const QMP::Vector3& b) const
{
    const QMP::Vector3 base = HittableObject::GetHorizontalHitDirection(step, a, b);
    const DummyPredictionStep* s = Step(step);
    if (!s || !m_dummy)
        return base;
    // The predicted forward axis is flattened and normalised because the cone works on horizontal
    // unit vectors.
    const pp::Vec3 f = pp::Vec3{s->frame[2].x, 0.0f, s->frame[2].z}.normalized();
    return ToVector(TurnIntoCone(ToVec(base), f, GetHitArc()), 0.0f);
}

void DummyHittableObject::UpdateMotion(float dt)
{
    // Cleared before the owner is checked, so no stale steps remain when there is none.
    m_steps.Clear();
    if (!m_dummy)
        return;
    const DummyData& data = m_dummy->GetData();
    const PhysicsMatrix frame = GetCentreOfMassTransform();
    pp::Vec3 up{frame.m[1][0], frame.m[1][1], frame.m[1][2]};
    pp::Vec3 forward{frame.m[2][0], frame.m[2][1], frame.m[2][2]};
    // This velocity and the rate below are those Dummy::Update last stored.
    const pp::Vec3 velocity = ToVec(m_dummy->GetVelocity());
    pp::Vec3 rate = ToVec(m_dummy->GetUpAxisRate());
    pp::Vec3 offset;
    for (uint32_t i = 0; i < m_steps.GetCapacity(); ++i) {
        const float accel = data.axisAccelValues[TiltIndex(up.y)];
        // Forward within about 1.8 degrees of the up axis leaves their cross product too short to
        // normalise well, so world z stands in for up.
        const pp::Vec3 reference = std::fabs(forward.dot(up)) > 0.9995f ? pp::Vec3{0.0f, 0.0f, 1.0f} : up;
        const pp::Vec3 x = reference.cross(forward).normalized();
        // Recomputed from the other two axes, so the stored up is perpendicular to forward even
        // when the integrated one has drifted.
        const pp::Vec3 y = forward.cross(x);
        DummyPredictionStep step;
        step.offset = ToVector(offset, 0.0f);
        step.frame[0] = ToVector(x, 0.0f);
        step.frame[1] = ToVector(y, 0.0f);
        step.frame[2] = ToVector(forward, 0.0f);
        step.frame[3] = QMP::Vector3(0.0f, 0.0f, 0.0f, 1.0f);
        // Stored before the motion is advanced, so step 0 is the present pose.
        m_steps.PushBack(step);
        // Points horizontally against the lean. With the built-in data, an up axis of (0.5, 0.866,
        // 0) is a tilt of 30 degrees, element 5, so 4.5; at a dt of 1/60 the rate's x changes by
        // -0.075, which takes about 0.00125 off the axis's x in this step.
        const pp::Vec3 back = pp::Vec3{-up.x, 0.0f, -up.z}.normalized();
        rate += back * (accel * dt);
        up = (up + rate * dt).normalized();
        forward = (forward + rate * dt).normalized();
        // The velocity is held constant over the prediction: 1.2 m/s at a dt of 1/60 moves the
        // centre 0.02 m a step, 1.78 m by step 89.
        offset += velocity * dt;
    }
}

float DummyHittableObject::GetHitArc() const
{
    return m_dummy ? m_dummy->GetData().hitConeAngle : HittableObject::GetHitArc();
}

QMP::Vector3 DummyHittableObject::GetLocalHalfExtents() const
{
    if (!m_dummy)
        return HittableObject::GetLocalHalfExtents();
    const DummyData& data = m_dummy->GetData();
    // The height is halved because these are half extents: the default record gives (0.3, 0.6,
    // 0.3).
    return QMP::Vector3(data.punchRadius, data.dummyHeight * 0.5f, data.punchRadius, 0.0f);
}

bool Dummy::OverrideHint(HintSpec& spec, bool loaded) const
{
    // A hint that was already loaded is kept; the tap hint fills in when there is none. The answer
    // is true either way.
    if (!loaded)
        spec = HintSpec(HintSpec::kSource, "mc_tap", "");
    return true;
}
