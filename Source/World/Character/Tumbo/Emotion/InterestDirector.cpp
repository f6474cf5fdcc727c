#include "InterestDirector.h"

#include "InterestTypes.h"

#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"

#include "TavDebug.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int32_t kHip = 0;
constexpr int32_t kSpineHi = 1;
constexpr int32_t kCowl = 10;
constexpr uint32_t kUnion = AnimNetworkInstance::kAllFlags;
constexpr int32_t kEventNoHead = 42;
constexpr int32_t kEventNoEyes = 43;

const char* const kTypeNames[kNumInterestTypes] = {"None",        "Camera",     "AI Object", "Dynamic Object",
                                                   "Projectile",  "Grab Point", "Hazard",    "Destination",
                                                   "Ground",      "Bored"};

// Four floats divided at once: lane by lane the quotients of single
// divisions, in the divider's time of one.
using Float4 = float __attribute__((vector_size(16)));

QMP::Vector3 Unit(const QMP::Vector3& v)
{
    const float m = v.magnitude();
    if (!(m > 0.0f))
        return QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    const Float4 q = Float4{v.x, v.y, v.z, 0.0f} / m;
    return QMP::Vector3(q[0], q[1], q[2], 0.0f);
}

bool Finite(const QMP::Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float MoveToward(float value, float target, float step)
{
    if (value < target)
        return std::min(target, value + step);
    return std::max(target, value - step);
}

// A direction in the body's frame as yaw and pitch.
void YawPitch(const QMP::Vector3& direction, float* yaw, float* pitch)
{
    float y = std::atan2(direction.x, direction.z);
    if (y >= 3.14159265f)
        y -= 6.28318531f;
    *yaw = y;
    *pitch = std::asin(std::clamp(direction.y, -1.0f, 1.0f));
}

// The arc tangent within two units in the last place of std::atan (exact at
// 0 and +-1): the reduction to |t| <= tan(pi/8) and the odd polynomial of the
// single-precision Cephes library, inline (the eyes ask two a frame).
float ArcTangent(float x)
{
    const float a = std::fabs(x);
    float base = 0.0f;
    float t = a;
    if (a > 2.414213562373095f) {
        base = 1.5707963267948966f;
        t = -1.0f / a;
    }
    else if (a > 0.4142135623730950f) {
        base = 0.7853981633974483f;
        t = (a - 1.0f) / (a + 1.0f);
    }
    const float z = t * t;
    const float r = base + ((((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z * t + t);
    return std::copysign(r, x);
}

// Of a direction in the body's frame: the sine and cosine of half its yaw
// and of minus half its pitch.
struct HalfAngles {
    float sinYaw;
    float cosYaw;
    float sinPitch;
    float cosPitch;
};

HalfAngles HalfAnglesByTrigonometry(const QMP::Vector3& direction)
{
    float yaw = 0.0f;
    float pitch = 0.0f;
    YawPitch(direction, &yaw, &pitch);
    return {std::sin(yaw / 2.0f), std::cos(yaw / 2.0f), std::sin(-pitch / 2.0f), std::cos(-pitch / 2.0f)};
}

// The same for a unit direction by the half-angle identities
// cos(a/2) = sqrt((1 + cos a) / 2) and sin(a/2) = sin a / (2 cos(a/2)) (or,
// past 120 degrees of yaw, sin(a/2) = sqrt((1 - cos a) / 2)): no arc tangent,
// arc sine, sine or cosine, within a few units in the last place of them.
// Where they decide a sign (a yaw within a hair of 180 degrees, wrapped to
// -180, or a vertical direction) the trigonometry answers.
HalfAngles HalfAnglesOf(const QMP::Vector3& direction)
{
    const float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (!(horizontal > 1e-6f))
        return HalfAnglesByTrigonometry(direction);
    const float cosYaw = direction.z / horizontal;
    const float sinYaw = direction.x / horizontal;
    HalfAngles out;
    if (cosYaw > -0.5f) {
        out.cosYaw = std::sqrt((1.0f + cosYaw) * 0.5f);
        out.sinYaw = sinYaw / (2.0f * out.cosYaw);
    }
    else {
        if (!(std::fabs(sinYaw) > 1e-4f))
            return HalfAnglesByTrigonometry(direction);
        out.sinYaw = std::copysign(std::sqrt((1.0f - cosYaw) * 0.5f), sinYaw);
        out.cosYaw = sinYaw / (2.0f * out.sinYaw);
    }
    // The pitch's sine is y; its cosine from y as the arc sine sees it.
    const float y = std::clamp(direction.y, -1.0f, 1.0f);
    out.cosPitch = std::sqrt((1.0f + std::sqrt((1.0f - y) * (1.0f + y))) * 0.5f);
    out.sinPitch = -y / (2.0f * out.cosPitch);
    return out;
}

// The yaw (about y) times the pitch (about x), written out: the product's
// zero terms are left out (a multiply by zero is no free step for the
// compiler), the other terms are those of the full product.
QMP::Quat Orientation(float sinYaw, float cosYaw, float sinPitch, float cosPitch)
{
    return QMP::Quat(cosYaw * sinPitch, sinYaw * cosPitch, -(sinYaw * sinPitch), cosYaw * cosPitch);
}

// q.rotateVector of the z and y axes, written out in the same way.
QMP::Vector3 RotateZAxis(const QMP::Quat& q)
{
    const float tx = q.y * 2.0f;
    const float ty = -q.x * 2.0f;
    return QMP::Vector3(tx * q.w - q.z * ty, ty * q.w + q.z * tx, 1.0f + (q.x * ty - q.y * tx));
}

QMP::Vector3 RotateYAxis(const QMP::Quat& q)
{
    const float tx = -q.z * 2.0f;
    const float tz = q.x * 2.0f;
    return QMP::Vector3(tx * q.w + q.y * tz, 1.0f + (q.z * tx - q.x * tz), tz * q.w - q.y * tx);
}

} // namespace

const char* GetInterestTypeName(int32_t type)
{
    return type >= 0 && type < kNumInterestTypes ? kTypeNames[type] : "";
}

// --- Interest.

Interest::Interest(InterestDirector& director, const InterestDescriptor& descriptor, int32_t type)
    : m_director(director), m_type(type), m_subject(descriptor.subject), m_forced(descriptor.forced),
      m_minPriority(descriptor.minPriority), m_maxPriority(descriptor.maxPriority)
{
}

InterestHost& Interest::Host() const
{
    return m_director.GetHost();
}

InterestSubject InterestDirector::ReadSubject(const Interest& interest) const
{
    InterestSubject out;
    const int32_t type = interest.m_type;
    m_host.ReadSubjects(&type, &interest.m_subject, 1, &out);
    return out;
}

// --- The director.

InterestDirector::InterestDirector(InterestHost& host) : m_host(host) {}

InterestDirector::~InterestDirector()
{
    for (int32_t i = 0; i < m_count; ++i)
        delete m_order[i];
}

Interest* InterestDirector::Make(InterestDirector& director, int32_t type, const InterestDescriptor& descriptor)
{
    switch (type) {
    case kInterestNone:
        return new Interest_None(director, descriptor);
    case kInterestCamera:
        return new Interest_Camera(director, descriptor);
    case kInterestAIObject:
        return new Interest_AIObject(director, descriptor);
    case kInterestDynamicObject:
        return new Interest_DynamicObject(director, descriptor);
    case kInterestProjectile:
        return new Interest_Projectile(director, descriptor);
    case kInterestGrabPoint:
        return new Interest_GrabPoint(director, descriptor);
    case kInterestHazard:
        return new Interest_Hazard(director, descriptor);
    case kInterestDestination:
        return new Interest_Destination(director, descriptor);
    case kInterestGround:
        return new Interest_Ground(director, descriptor);
    case kInterestBored:
        return new Interest_Bored(director, descriptor);
    default:
        std::fprintf(stderr, "RegisterInterest: no interest of type %d (%s)\n", type, GetInterestTypeName(type));
        std::abort();
    }
}

InterestHandle InterestDirector::RegisterInterest(int32_t type, const InterestDescriptor& descriptor)
{
    if (type < 0 || type >= kNumInterestTypes)
        Make(*this, type, descriptor);
    // A subject holds one AI Object or Dynamic Object interest: the new one
    // replaces it, and the old owner's handle goes stale.
    if ((type == kInterestAIObject || type == kInterestDynamicObject) && descriptor.subject) {
        for (int32_t i = 0; i < m_count; ++i) {
            Interest* interest = m_order[i];
            const int32_t kind = interest->GetType();
            if ((kind == kInterestAIObject || kind == kInterestDynamicObject) &&
                interest->GetSubject() == descriptor.subject) {
                Remove(i);
                break;
            }
        }
    }
    int32_t slot = -1;
    for (int32_t i = 0; i < kCapacity; ++i)
        if (!m_slots[i]) {
            slot = i;
            break;
        }
    if (slot < 0) {
        if (!m_fullLogged)
            TavDebug::Printf("InterestDirector: %d interests already; a \"%s\" interest is not registered",
                             kCapacity, GetInterestTypeName(type));
        m_fullLogged = true;
        return InterestHandle();
    }
    Interest* interest = Make(*this, type, descriptor);
    m_slots[slot] = interest;
    interest->m_slot = static_cast<int16_t>(slot);
    interest->m_position = static_cast<int16_t>(m_count);
    m_order[m_count++] = interest;
    if (type != kInterestDynamicObject)
        m_others[m_otherCount++] = interest;
    if (type >= kInterestAIObject && type <= kInterestGrabPoint) {
        interest->m_subjectIndex = static_cast<int16_t>(m_subjectCount);
        m_subjectOwners[m_subjectCount] = interest;
        m_subjectTypes[m_subjectCount] = type;
        m_subjectPointers[m_subjectCount] = descriptor.subject;
        ++m_subjectCount;
    }
    // Generations start at 1, so no handle is 0.
    if (++m_generations[slot] == 0)
        m_generations[slot] = 1;
    return InterestHandle{(static_cast<uint32_t>(m_generations[slot]) << 16) | static_cast<uint32_t>(slot)};
}

Interest* InterestDirector::Get(InterestHandle handle) const
{
    if (!handle)
        return nullptr;
    const uint32_t slot = handle.value & 0xFFFFu;
    const uint16_t generation = static_cast<uint16_t>(handle.value >> 16);
    if (slot >= static_cast<uint32_t>(kCapacity) || m_generations[slot] != generation)
        return nullptr;
    return m_slots[slot];
}

void InterestDirector::UnregisterInterest(InterestHandle handle)
{
    if (Interest* interest = Get(handle))
        Remove(interest->m_position);
}

void InterestDirector::ResetAttention(InterestHandle handle)
{
    if (Interest* interest = Get(handle))
        interest->ResetAttention();
}

void InterestDirector::Remove(int32_t at)
{
    Interest* interest = m_order[at];
    const int32_t slot = interest->m_slot;
    if (interest == m_current)
        m_current = nullptr;
    std::copy(m_order + at + 1, m_order + m_count, m_order + at);
    --m_count;
    for (int32_t i = at; i < m_count; ++i)
        m_order[i]->m_position = static_cast<int16_t>(i);
    if (interest->m_type != kInterestDynamicObject) {
        Interest** other = std::find(m_others, m_others + m_otherCount, interest);
        std::copy(other + 1, m_others + m_otherCount, other);
        --m_otherCount;
    }
    if (const int32_t index = interest->m_subjectIndex; index >= 0) {
        std::copy(m_subjectOwners + index + 1, m_subjectOwners + m_subjectCount, m_subjectOwners + index);
        std::copy(m_subjectTypes + index + 1, m_subjectTypes + m_subjectCount, m_subjectTypes + index);
        std::copy(m_subjectPointers + index + 1, m_subjectPointers + m_subjectCount, m_subjectPointers + index);
        --m_subjectCount;
        for (int32_t i = index; i < m_subjectCount; ++i)
            m_subjectOwners[i]->m_subjectIndex = static_cast<int16_t>(i);
    }
    m_slots[slot] = nullptr;
    // The slot's handles go stale.
    if (++m_generations[slot] == 0)
        m_generations[slot] = 1;
    interest->m_active = false;
    interest->OnDeactivate();
    delete interest;
}

void InterestDirector::Shutdown()
{
    while (m_count > 0)
        Remove(m_count - 1);
    m_current = nullptr;
    ShutdownInternal();
}

void InterestDirector::Update(float dt)
{
    // The view cone of every interest and the look-at read the body's frame
    // once per update.
    m_body = ReadBodyFrame();
    // Rating and updating see the subjects as they are at the start.
    if (m_subjectCount > 0)
        m_host.ReadSubjects(m_subjectTypes, m_subjectPointers, m_subjectCount, m_seen);
    m_updating = true;
    SelectInterest(dt);
    UpdateInternal(dt);
    UpdateBlink(dt);
    m_updating = false;
}

InterestDirector::BodyFrame InterestDirector::ReadBodyFrame() const
{
    BodyFrame body;
    body.hip = m_host.GetJointPosition(kHip);
    body.orientation = m_host.GetJointOrientation(kHip);
    body.forward = RotateZAxis(body.orientation);
    body.up = RotateYAxis(body.orientation);
    return body;
}

bool InterestDirector::BodyFrame::SeesExactly(const QMP::Vector3& position, float minCos) const
{
    const QMP::Vector3 direction = Unit(position - hip);
    return direction.dot(forward) > minCos && std::fabs(direction.dot(up)) < 0.85f;
}

QMP::Vector3 InterestDirector::GetBodyPosition() const
{
    return m_updating ? m_body.hip : m_host.GetJointPosition(kHip);
}

QMP::Quat InterestDirector::GetBodyOrientation() const
{
    return m_updating ? m_body.orientation : m_host.GetJointOrientation(kHip);
}

[[gnu::always_inline]] inline float InterestDirector::RateObject(const Interest_DynamicObject& object,
                                                                  int32_t subjectIndex) const
{
    const BodyFrame& body = m_body;
    return object.ClampPriority(
        object.Priority(m_seen[subjectIndex], [&body](const QMP::Vector3& point) { return body.Sees(point, -0.75f); }));
}

float InterestDirector::Rate(Interest& interest) const
{
    if (interest.m_type == kInterestDynamicObject)
        return RateObject(static_cast<Interest_DynamicObject&>(interest), interest.m_subjectIndex);
    return interest.GetClampedPriority();
}

void InterestDirector::SelectInterest(float dt)
{
    // The highest priority wins; a tie keeps the current interest, and
    // among others the first registered wins. Rating an interest changes
    // nothing else, so the current one is rated once and the two lists
    // may be rated one after the other.
    Interest* best = m_current;
    const float currentScore = m_current ? Rate(*m_current) : 0.0f;
    float bestScore = currentScore;
    for (int32_t i = 0; i < m_otherCount; ++i) {
        Interest* interest = m_others[i];
        if (!interest->m_active) {
            interest->m_active = true;
            interest->m_time = 0.0f;
            interest->OnActivate();
        }
        const float score = interest == m_current ? currentScore : interest->GetClampedPriority();
        if (score > bestScore) {
            best = interest;
            bestScore = score;
        }
    }
    for (int32_t i = 0; i < m_subjectCount; ++i) {
        if (m_subjectTypes[i] != kInterestDynamicObject)
            continue;
        auto& object = static_cast<Interest_DynamicObject&>(*m_subjectOwners[i]);
        // A dynamic object has nothing of its own to do on activation.
        if (!object.m_active) {
            object.m_active = true;
            object.m_time = 0.0f;
        }
        const float score = RateObject(object, i);
        if (score > bestScore || (score == bestScore && best != m_current && Earlier(&object, best))) {
            best = &object;
            bestScore = score;
        }
    }
    if (best != m_current) {
        if (m_current) {
            m_current->OnStopBeingCurrent();
            m_current->m_time = 0.0f;
        }
        if (best) {
            best->OnBecomeCurrent();
            best->m_time = 0.0f;
        }
    }
    m_current = best;
    // An update may unregister nothing (interests only go through the
    // director's own calls), so the lists are stable here. Only the current
    // interest's update reaches the host (it looks, draws chances), so the
    // lists are updated one after the other as well.
    for (int32_t i = 0; i < m_otherCount; ++i) {
        Interest* interest = m_others[i];
        if (interest == best)
            interest->UpdateCurrent(dt);
        else
            interest->UpdateNotCurrent(dt);
        interest->m_time += dt;
    }
    for (int32_t i = 0; i < m_subjectCount; ++i) {
        if (m_subjectTypes[i] != kInterestDynamicObject)
            continue;
        auto& object = static_cast<Interest_DynamicObject&>(*m_subjectOwners[i]);
        if (&object == best)
            object.UpdateCurrent(dt);
        else
            object.UpdateNotCurrent(m_seen[i], dt);
        object.m_time += dt;
    }
}

void InterestDirector::UpdateBlink(float dt)
{
    if (m_timeSinceBlink > m_blinkInterval || m_blinkRequested) {
        if (m_blinkPhase < 0.0f && m_timeSinceBlink > 0.25f && !m_host.HasFlag(kUnion, SLEEPING) &&
            !m_host.HasFlag(kUnion, STROKING)) {
            m_blinkPhase = 0.0f;
            m_timeSinceBlink = 0.0f;
            m_blinkInterval = 2.0f + 3.0f * std::clamp(m_host.Random(), 0.0f, 1.0f);
        }
    }
    if (m_blinkPhase >= 0.0f) {
        m_blinkPhase += 20.0f * dt;
        if (m_blinkPhase > 3.14159265f) {
            m_blinkPhase = -1.0f;
            m_host.SetControlParameter("ControlParameters|Blink", 0.0f);
        }
        else {
            m_host.SetControlParameter("ControlParameters|Blink",
                                       static_cast<float>((std::cos(static_cast<double>(m_blinkPhase)) + 1.0) / 2.0));
        }
    }
    else {
        m_timeSinceBlink += dt;
    }
    m_blinkRequested = false;
}

void InterestDirector::ComputeLookAtAngles(const QMP::Vector3& target, float* outEyeUD, float* outEyeLR) const
{
    *outEyeUD = 0.0f;
    *outEyeLR = 0.0f;
    QMP::Vector3 position;
    QMP::Quat rotation;
    // A rotation's frame is invertible unless the quaternion is degenerate.
    if (!m_host.GetHeadFrame(&position, &rotation))
        return;
    const float lengthSquared = rotation.magnitudeSquared();
    if (!(lengthSquared >= 0.0005f))
        return;
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    const QMP::Quat unit(rotation.x * inverse, rotation.y * inverse, rotation.z * inverse, rotation.w * inverse);
    const QMP::Vector3 n = Unit(unit.conjugate().rotateVector(target - position));
    if (!(n.z > 0.001f))
        return;
    const Float4 ratios = Float4{n.x, n.y, 0.0f, 0.0f} / n.z;
    const float lr = -ArcTangent(ratios[0]);
    const float ud = -ArcTangent(ratios[1]);
    const Float4 eyes = Float4{lr, ud, 0.0f, 0.0f} / Float4{0.7853982f, ud > 0.0f ? 0.5215044f : 1.0461504f, 1.0f, 1.0f};
    *outEyeLR = std::clamp(eyes[0], -1.0f, 1.0f);
    *outEyeUD = std::clamp(eyes[1], -1.0f, 1.0f);
}

void InterestDirector::LookStraightAhead(float weight, float eyeWeight)
{
    const QMP::Vector3 head = m_host.GetJointPosition(kCowl);
    const QMP::Vector3 ahead = head + 3.0f * m_host.GetRootForward();
    ApplyLookAt(weight, eyeWeight, QMP::Vector3(ahead.x, ahead.y, ahead.z, 1.0f));
}

void InterestDirector::ApplyLookAt(float weight, float eyeWeight, const QMP::Vector3& inTarget)
{
    QMP::Vector3 target = inTarget;
    const float distance = target.magnitude();
    if (!(distance < 1000.1f))
        return;
    if (distance > 1000.0f)
        target = target * (1000.0f / distance);
    const bool noHead = m_host.HasSampledEvent(kEventNoHead);
    const bool noEyes = m_host.HasSampledEvent(kEventNoEyes);

    const float dx = target.x - m_lastTarget.x;
    const float dy = target.y - m_lastTarget.y;
    const float dz = target.z - m_lastTarget.z;
    const float dw = target.w - m_lastTarget.w;
    if (dx * dx + dy * dy + dz * dz + dw * dw > 4.0f && !noEyes)
        m_blinkRequested = true;
    m_lastTarget = target;

    float eyeUD = 0.0f;
    float eyeLR = 0.0f;
    ComputeLookAtAngles(m_lastTarget, &eyeUD, &eyeLR);
    // Writing parameters changes no flag: the fight is asked once.
    const bool fighting = m_host.HasFlag(kUnion, FIGHTING);
    if (fighting)
        eyeUD = std::max(0.0f, eyeUD);
    const float oldUD = m_host.GetControlParameter("ControlParameters|EyeUD");
    const float oldLR = m_host.GetControlParameter("ControlParameters|EyeLR");
    if ((std::fabs(oldUD - eyeUD) > 0.2f || std::fabs(oldLR - eyeLR) > 0.2f) && !noEyes)
        m_blinkRequested = true;
    m_host.SetControlParameter("ControlParameters|EyeUD", eyeUD);
    m_host.SetControlParameter("ControlParameters|EyeLR", eyeLR);

    QMP::Vector3 old = m_headTarget;
    if (!Finite(old))
        old = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    QMP::Vector3 head;
    if (m_lookWeight == 0.0f && weight > 0.0f) {
        head = target;
    }
    else {
        const QMP::Vector3 pivot = m_host.GetJointPosition(kSpineHi);
        const QMP::Quat body = GetBodyOrientation();
        const QMP::Quat inverse = body.conjugate();
        const QMP::Vector3 oldLocal = inverse.rotateVector(old - pivot);
        const QMP::Vector3 wantedLocal = inverse.rotateVector(target - pivot);
        const float oldDistance = oldLocal.magnitude();
        const float wantedDistance = wantedLocal.magnitude();
        const HalfAngles oldHalves = HalfAnglesOf(Unit(oldLocal));
        const HalfAngles halves = HalfAnglesOf(Unit(wantedLocal));
        const float sinYaw = std::clamp(halves.sinYaw, -0.8f, 0.8f);
        const float sinPitch = std::clamp(halves.sinPitch, -0.4f, 0.3f);
        const QMP::Quat wanted = Orientation(sinYaw, std::sqrt(1.0f - sinYaw * sinYaw), sinPitch,
                                             std::sqrt(1.0f - sinPitch * sinPitch));
        const QMP::Quat from = Orientation(oldHalves.sinYaw, oldHalves.cosYaw, oldHalves.sinPitch, oldHalves.cosPitch);
        QMP::Quat q;
        q.slerpNoFlip(from, wanted, 0.06f);
        const float eased = oldDistance + 0.06f * (wantedDistance - oldDistance);
        const QMP::Vector3 direction = body.rotateVector(RotateZAxis(q));
        head = pivot + direction * eased;
    }
    if (head.magnitudeSquared() >= 100000.0f)
        return;
    m_headTarget = QMP::Vector3(head.x, head.y, head.z, 0.0f);
    m_host.SetControlParameterVector("ControlParameters|Target", m_headTarget);

    if (fighting || m_host.HasFlag(kUnion, DEFLECT_SKILLED))
        weight = std::min(0.5f, weight);
    if (noHead)
        weight = 0.0f;
    if (noEyes)
        eyeWeight = 0.0f;
    if ((std::fabs(m_lookWeight - weight) > 0.5f && !noHead) || (std::fabs(m_eyeOverride - eyeWeight) > 0.5f && !noEyes))
        m_blinkRequested = true;
    if (weight > 0.5f) {
        m_host.SetControlParameter("ControlParameters|LookFreedom", 1.0f);
    }
    else {
        m_host.SetControlParameter("ControlParameters|LookFreedom", 0.0f);
        weight = std::min(1.0f, std::max(0.0f, 2.0f * weight));
    }
    m_lookWeight = std::clamp(MoveToward(m_lookWeight, weight, 0.035f), 0.0f, 1.0f);
    m_eyeOverride = MoveToward(m_eyeOverride, eyeWeight, 0.08f);
    m_host.SetControlParameter("ControlParameters|EyeOverride", m_eyeOverride);
    m_host.SetControlParameter("ControlParameters|LookWeight", m_lookWeight);
}

void InterestDirector_Tumbo::InitialiseInternal()
{
    const InterestDescriptor plain;
    RegisterInterest(kInterestNone, plain);
    RegisterInterest(kInterestHazard, plain);
    RegisterInterest(kInterestGround, plain);
    RegisterInterest(kInterestCamera, plain);
}
