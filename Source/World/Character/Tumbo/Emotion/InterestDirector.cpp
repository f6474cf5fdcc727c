#include "InterestDirector.h"

#include "InterestTypes.h"

#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"

#include "TavDebug.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE__)
#include <new>
#include <xmmintrin.h>
#endif

namespace {

constexpr int32_t kHip = 0;
constexpr int32_t kSpineHi = 1;
constexpr int32_t kCowl = 10;
constexpr uint32_t kUnion = AnimNetworkInstance::kAllFlags;
constexpr int32_t kEventNoHead = 42;
constexpr int32_t kEventNoEyes = 43;

constexpr uint32_t kEvent = InterestQuestion::kSampledEvent;
// By InterestFlag.
constexpr InterestQuestion kQuestions[kNumInterestFlags] = {
    {kEvent, kEventNoHead},
    {kEvent, kEventNoEyes},
    {kEvent, 47},
    {kUnion, TRAMPOLINING},
    {kUnion, TICKLE_FALLEN},
    {kUnion, SLEEPING},
    {kUnion, STROKING},
    {AnimNetworkInstance::kMainFlags, STROKING},
    {AnimNetworkInstance::kDestinationFlags, STROKING},
    {kUnion, GRABBEDPOSE},
    {kUnion, TICKLE},
    {kUnion, GETUP_SK},
    {kUnion, GETUP_HK},
    {kUnion, FIGHTING},
    {kUnion, DEFLECT_SKILLED},
    {kUnion, SPLIT_BODY},
    {kUnion, NO_ANIMATION},
    {AnimNetworkInstance::kMainFlags, IDLE_IDLE},
};

const char* const kTypeNames[kNumInterestTypes] = {"None",        "Camera",     "AI Object", "Dynamic Object",
                                                   "Projectile",  "Grab Point", "Hazard",    "Destination",
                                                   "Ground",      "Bored"};

// Four floats divided at once: lane by lane the quotients of single
// divisions, in the divider's time of one.
using Float4 = float __attribute__((vector_size(16)));

// v over its magnitude m (a zero vector for no length).
QMP::Vector3 Unit(const QMP::Vector3& v, float m)
{
    if (!(m > 0.0f))
        return QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    const Float4 q = Float4{v.x, v.y, v.z, 0.0f} / m;
    return QMP::Vector3(q[0], q[1], q[2], 0.0f);
}

QMP::Vector3 Unit(const QMP::Vector3& v)
{
    return Unit(v, v.magnitude());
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

[[gnu::noinline]] HalfAngles HalfAnglesByTrigonometry(const QMP::Vector3& direction)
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
// -180, or a vertical direction) the trigonometry answers. Inline, so that
// the old and the wanted head directions' roots and quotients interleave.
[[gnu::always_inline]] inline HalfAngles HalfAnglesOf(const QMP::Vector3& direction)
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

// The eyes' up-down and left-right toward a target from the head's frame
// (0 where the frame is degenerate or the target not ahead of the head).
[[gnu::always_inline]] inline void EyeAngles(const QMP::Vector3& position, const QMP::Quat& rotation,
                                             const QMP::Vector3& target, float* outEyeUD, float* outEyeLR)
{
    // A rotation's frame is invertible unless the quaternion is degenerate.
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

// The head target eased from `old` toward `target` about the pivot, in the
// body's frame: its yaw (within +-106 degrees) and pitch (within -47 and
// +35) slerped 6 %, its distance moved 6 %.
[[gnu::always_inline]] inline QMP::Vector3 EasedHeadTarget(const QMP::Vector3& old, const QMP::Vector3& target,
                                                           const QMP::Vector3& pivot, const QMP::Quat& body)
{
    const QMP::Quat inverse = body.conjugate();
    const QMP::Vector3 oldLocal = inverse.rotateVector(old - pivot);
    const QMP::Vector3 wantedLocal = inverse.rotateVector(target - pivot);
    const float oldDistance = oldLocal.magnitude();
    const float wantedDistance = wantedLocal.magnitude();
    const HalfAngles oldHalves = HalfAnglesOf(Unit(oldLocal, oldDistance));
    const HalfAngles halves = HalfAnglesOf(Unit(wantedLocal, wantedDistance));
    const float sinYaw = std::clamp(halves.sinYaw, -0.8f, 0.8f);
    const float sinPitch = std::clamp(halves.sinPitch, -0.4f, 0.3f);
    const QMP::Quat wanted =
        Orientation(sinYaw, std::sqrt(1.0f - sinYaw * sinYaw), sinPitch, std::sqrt(1.0f - sinPitch * sinPitch));
    const QMP::Quat from = Orientation(oldHalves.sinYaw, oldHalves.cosYaw, oldHalves.sinPitch, oldHalves.cosPitch);
    QMP::Quat q;
    q.slerpNoFlip(from, wanted, 0.06f);
    const float eased = oldDistance + 0.06f * (wantedDistance - oldDistance);
    const QMP::Vector3 direction = body.rotateVector(RotateZAxis(q));
    return pivot + direction * eased;
}

} // namespace

const char* GetInterestTypeName(int32_t type)
{
    return type >= 0 && type < kNumInterestTypes ? kTypeNames[type] : "";
}

uint32_t InterestHost::Answer(const InterestQuestion* questions, int32_t count) const
{
    return AnswerEach(*this, questions, count);
}

bool InterestDirector::AskHost(InterestFlag flag) const
{
    return ((m_host.Answer(&kQuestions[flag], 1)) & 1u) != 0;
}

// --- Interest.

Interest::Interest(InterestDirector& director, const InterestDescriptor& descriptor, int32_t type)
    : m_director(director), m_type(type), m_subject(descriptor.subject), m_forced(descriptor.forced),
      m_minPriority(descriptor.minPriority), m_maxPriority(descriptor.maxPriority)
{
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
        m_order[i]->~Interest();
}

Interest* InterestDirector::Make(void* storage, InterestDirector& director, int32_t type,
                                 const InterestDescriptor& descriptor)
{
    static_assert(sizeof(Interest_None) <= kInterestBytes && sizeof(Interest_Camera) <= kInterestBytes &&
                  sizeof(Interest_AIObject) <= kInterestBytes && sizeof(Interest_DynamicObject) <= kInterestBytes &&
                  sizeof(Interest_Projectile) <= kInterestBytes && sizeof(Interest_GrabPoint) <= kInterestBytes &&
                  sizeof(Interest_Hazard) <= kInterestBytes && sizeof(Interest_Destination) <= kInterestBytes &&
                  sizeof(Interest_Ground) <= kInterestBytes && sizeof(Interest_Bored) <= kInterestBytes);
    static_assert(alignof(Interest_AIObject) <= 16 && alignof(Interest_DynamicObject) <= 16 &&
                  alignof(Interest_Destination) <= 16 && alignof(Interest_Bored) <= 16);
    switch (type) {
    case kInterestNone:
        return new (storage) Interest_None(director, descriptor);
    case kInterestCamera:
        return new (storage) Interest_Camera(director, descriptor);
    case kInterestAIObject:
        return new (storage) Interest_AIObject(director, descriptor);
    case kInterestDynamicObject:
        return new (storage) Interest_DynamicObject(director, descriptor);
    case kInterestProjectile:
        return new (storage) Interest_Projectile(director, descriptor);
    case kInterestGrabPoint:
        return new (storage) Interest_GrabPoint(director, descriptor);
    case kInterestHazard:
        return new (storage) Interest_Hazard(director, descriptor);
    case kInterestDestination:
        return new (storage) Interest_Destination(director, descriptor);
    case kInterestGround:
        return new (storage) Interest_Ground(director, descriptor);
    case kInterestBored:
        return new (storage) Interest_Bored(director, descriptor);
    default:
        std::fprintf(stderr, "RegisterInterest: no interest of type %d (%s)\n", type, GetInterestTypeName(type));
        std::abort();
    }
}

InterestHandle InterestDirector::RegisterInterest(int32_t type, const InterestDescriptor& descriptor)
{
    if (type < 0 || type >= kNumInterestTypes)
        Make(nullptr, *this, type, descriptor);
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
    Interest* interest = Make(m_storage[slot], *this, type, descriptor);
    m_slots[slot] = interest;
    interest->m_slot = static_cast<int16_t>(slot);
    interest->m_position = static_cast<int16_t>(m_count);
    m_order[m_count++] = interest;
    if (type != kInterestDynamicObject)
        m_others[m_otherCount++] = interest;
    if (type >= kInterestAIObject && type <= kInterestGrabPoint) {
        const int32_t index = m_subjectCount++;
        interest->m_subjectIndex = static_cast<int16_t>(index);
        m_subjectOwners[index] = interest;
        m_subjectTypes[index] = type;
        m_subjectPointers[index] = descriptor.subject;
        const bool object = type == kInterestDynamicObject;
        m_objectLanes[index] = object ? -1 : 0;
        m_objectForced[index] = descriptor.forced ? -1 : 0;
        m_objectMin[index] = descriptor.minPriority;
        m_objectMax[index] = descriptor.maxPriority;
        m_objectExcitement[index] = 0.0f;
        m_objectAttention[index] = 0.0f;
        m_objectTime[index] = 0.0f;
        if (object)
            ++m_inactiveObjects;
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
        const auto close = [index, end = m_subjectCount](auto* entries) {
            std::copy(entries + index + 1, entries + end, entries + index);
            entries[end - 1] = {};
        };
        close(m_subjectOwners);
        close(m_subjectTypes);
        close(m_subjectPointers);
        close(m_objectLanes);
        close(m_objectForced);
        close(m_objectMin);
        close(m_objectMax);
        close(m_objectExcitement);
        close(m_objectAttention);
        close(m_objectTime);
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
    interest->~Interest();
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
    m_flags = m_host.Answer(kQuestions, kNumInterestFlags);
    // Rating and updating see the subjects as they are at the start.
    if (m_subjectCount > 0)
        m_host.ReadSubjects(m_subjectTypes, m_subjectPointers, m_subjectCount, m_seen);
    m_updating = true;
    // A dynamic object has nothing of its own to do on activation.
    if (m_inactiveObjects > 0) {
        for (int32_t i = 0; i < m_subjectCount; ++i)
            if (m_objectLanes[i] != 0)
                m_subjectOwners[i]->m_active = true;
        m_inactiveObjects = 0;
    }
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

float Interest::GetTime() const
{
    return m_type == kInterestDynamicObject ? m_director.m_objectTime[m_subjectIndex] : m_time;
}

void InterestDirector::SetTime(Interest& interest, float time)
{
    if (interest.m_type == kInterestDynamicObject)
        m_objectTime[interest.m_subjectIndex] = time;
    else
        interest.m_time = time;
}

// A dynamic object's rules (see Interest_DynamicObject), four objects at a
// time. Each lane takes the steps a scalar version of a rule would, in the
// same order (so the results are the same to the bit); the rule's branches
// become selects.
namespace {

using Int4 = int32_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Float4 Splat(float value)
{
    return Float4{value, value, value, value};
}

[[gnu::always_inline]] inline Float4 LoadFloats(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline Int4 LoadInts(const int32_t* p)
{
    Int4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void Store(float* p, Float4 v)
{
    std::memcpy(p, &v, sizeof v);
}

// Whether every lane of a mask is set.
[[gnu::always_inline]] inline bool All(Int4 mask)
{
#if defined(__SSE__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) == 0xF;
#else
    return mask[0] && mask[1] && mask[2] && mask[3];
#endif
}

[[gnu::always_inline]] inline Float4 Select(Int4 mask, Float4 yes, Float4 no)
{
    return mask ? yes : no;
}

// a < b ? a : b and a > b ? a : b, lane by lane (what std::min(b, a) and
// std::max(b, a) answer, not a number included).
[[gnu::always_inline]] inline Float4 Min(Float4 a, Float4 b)
{
#if defined(__SSE__)
    return _mm_min_ps(a, b);
#else
    return Select(a < b, a, b);
#endif
}

[[gnu::always_inline]] inline Float4 Max(Float4 a, Float4 b)
{
#if defined(__SSE__)
    return _mm_max_ps(a, b);
#else
    return Select(a > b, a, b);
#endif
}

[[gnu::always_inline]] inline Int4 Has(Int4 state, uint32_t bits)
{
    return (state & static_cast<int32_t>(bits)) != Int4{};
}

// Four subjects, field by field.
struct SubjectLanes {
    Float4 x;
    Float4 y;
    Float4 z;
    Float4 linearSpeedSquared;
    Float4 angularSpeedSquared;
    Int4 state;
};

[[gnu::always_inline]] inline SubjectLanes LoadSubjects(const InterestSubject* s)
{
    static_assert(offsetof(InterestSubject, linearSpeedSquared) == 16 && offsetof(InterestSubject, state) == 28);
    // Each subject as two rows of four: x y z w, and v2 w2 time state.
    const auto row = [s](int32_t i, int32_t half) {
        Float4 v;
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(s + i) + 16 * half, sizeof v);
        return v;
    };
#if defined(__SSE__)
    __m128 p0 = row(0, 0), p1 = row(1, 0), p2 = row(2, 0), p3 = row(3, 0);
    __m128 q0 = row(0, 1), q1 = row(1, 1), q2 = row(2, 1), q3 = row(3, 1);
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    _MM_TRANSPOSE4_PS(q0, q1, q2, q3);
    return {p0, p1, p2, q0, q1, std::bit_cast<Int4>(q3)};
#else
    SubjectLanes out;
    for (int32_t i = 0; i < 4; ++i) {
        const Float4 p = row(i, 0);
        const Float4 q = row(i, 1);
        out.x[i] = p[0];
        out.y[i] = p[1];
        out.z[i] = p[2];
        out.linearSpeedSquared[i] = q[0];
        out.angularSpeedSquared[i] = q[1];
        out.state[i] = std::bit_cast<int32_t>(q[3]);
    }
    return out;
#endif
}

// The body's frame in every lane.
struct ConeLanes {
    Float4 hipX, hipY, hipZ;
    Float4 forwardX, forwardY, forwardZ;
    Float4 upX, upY, upZ;
};

// BodyFrame::Sees with minCos -0.75 where `plain` is set (a point at a
// finite, non-zero distance); the other lanes are the caller's.
[[gnu::always_inline]] inline Int4 InView(const ConeLanes& cone, const SubjectLanes& s, Int4* plain)
{
    const Float4 zero = Splat(0.0f);
    const Float4 dx = s.x - cone.hipX;
    const Float4 dy = s.y - cone.hipY;
    const Float4 dz = s.z - cone.hipZ;
    const Float4 m2 = dx * dx + dy * dy + dz * dz;
    const Float4 alongForward = dx * cone.forwardX + dy * cone.forwardY + dz * cone.forwardZ;
    const Float4 alongUp = dx * cone.upX + dy * cone.upY + dz * cone.upZ;
    *plain = (m2 > zero) & (m2 <= Splat(FLT_MAX));
    return (alongUp * alongUp < 0.7225f * m2) & ((alongForward >= zero) | (alongForward * alongForward < 0.5625f * m2));
}

// The priority.
[[gnu::always_inline]] inline Float4 Priority(const SubjectLanes& s, Int4 inView, Int4 forced, Float4 excitement, Float4 attention)
{
    // Destroyed: 0; else forced: 1000; else out of sight: 0; else held or
    // being placed: 1000; else the pull. 0 is the lane with no bit set.
    const Int4 standing = ~Has(s.state, InterestSubject::kDestroyed);
    const Int4 seen = Has(s.state, InterestSubject::kHasEntity) & inView & ~forced;
    const Int4 held = Has(s.state, InterestSubject::kHeld | InterestSubject::kBeingPlaced);
    const Int4 full = standing & (forced | (seen & held));
    const Int4 pull = standing & seen & ~held;
    return std::bit_cast<Float4>((full & std::bit_cast<Int4>(Splat(1000.0f))) |
                                 (pull & std::bit_cast<Int4>(excitement + attention)));
}

// Interest::ClampPriority.
[[gnu::always_inline]] inline Float4 Clamp(Float4 priority, Float4 min, Float4 max)
{
    return Select(priority >= min, Min(priority, max), min);
}

// min(1, value / full).
[[gnu::always_inline]] inline Float4 Ramp(Float4 value, float full)
{
    return Min(value / full, Splat(1.0f));
}

// The pull's factor after `time` seconds: an ignored object's doubles over
// 30 s, a looked-at one's (the current lane) halves over 10 s.
[[gnu::always_inline]] inline Float4 Factor(Float4 time, Int4 current)
{
    const Float4 zero = Splat(0.0f);
    const Float4 one = Splat(1.0f);
    const Float4 tenths = time / 10.0f;
    // std::clamp(tenths, 0, 1).
    const Float4 looked = Splat(2.0f) - Max(zero, Min(one, tenths));
    return Select(current, looked, one + Ramp(time, 30.0f));
}

// The excitement and attention a frame of dt later (for a subject with an
// entity).
[[gnu::always_inline]] inline void Excite(const SubjectLanes& s, Float4 factor, float dt, Float4* excitement, Float4* attention)
{
    const Float4 zero = Splat(0.0f);
    const Int4 rigid = Has(s.state, InterestSubject::kRigidDynamic);
    const Float4 motion =
        Select(rigid, 1000.0f * Ramp(s.linearSpeedSquared, 50.0f) + 1000.0f * Ramp(s.angularSpeedSquared, 100.0f), zero);
    const Float4 floor = Splat(-200.0f);
    const Float4 before = *excitement;
    const Float4 e = Select(rigid & (s.linearSpeedSquared > zero), Max(floor, before), before);
    *attention = Max(*attention - 75.0f * dt, zero);
    const Float4 rate = Max(Splat(50.0f), e) * dt;
    const Float4 wanted = motion * factor;
    *excitement = Select(e < wanted, Min(e + rate, wanted), Max(e - rate, wanted));
}

[[gnu::always_inline]] inline ConeLanes Cone(const QMP::Vector3& hip, const QMP::Vector3& forward, const QMP::Vector3& up)
{
    return {Splat(hip.x),     Splat(hip.y),     Splat(hip.z), Splat(forward.x), Splat(forward.y),
            Splat(forward.z), Splat(up.x),      Splat(up.y),  Splat(up.z)};
}

} // namespace

template <bool kExcite>
void InterestDirector::ObjectLanes(const BodyFrame& body, int32_t from, int32_t to, int32_t current, float dt)
{
    // The body's frame in registers for the whole walk (the stores below
    // might reach it as far as the compiler knows).
    const ConeLanes cone = Cone(body.hip, body.forward, body.up);
    Float4 best = Splat(-INFINITY);
    for (int32_t b = from & ~3; b < to; b += 4) {
        const SubjectLanes s = LoadSubjects(m_seen + b);
        Int4 plain;
        Int4 inView = InView(cone, s, &plain);
        if (!All(plain))
            for (int32_t lane = 0; lane < 4; ++lane)
                if (!plain[lane])
                    inView[lane] = body.SeesExactly(m_seen[b + lane].lookPoint, -0.75f) ? -1 : 0;
        const Int4 objects = LoadInts(m_objectLanes + b);
        Float4 excitement = LoadFloats(m_objectExcitement + b);
        Float4 attention = LoadFloats(m_objectAttention + b);
        const Float4 priority = Priority(s, inView, LoadInts(m_objectForced + b), excitement, attention);
        if constexpr (!kExcite)
            Store(m_objectPriorities + b, priority);
        const Float4 clamped = Clamp(priority, LoadFloats(m_objectMin + b), LoadFloats(m_objectMax + b));
        // The lanes of other kinds score no number (all bits set): never
        // greater, never equal.
        const Float4 score = std::bit_cast<Float4>(std::bit_cast<Int4>(clamped) | ~objects);
        Store(m_objectScores + b, score);
        if constexpr (kExcite) {
            best = Max(score, best);
            const Float4 oldExcitement = excitement;
            const Float4 oldAttention = attention;
            const Float4 time = LoadFloats(m_objectTime + b);
            const Float4 factor = current >= b && current < b + 4 ? Factor(time, (Int4{0, 1, 2, 3} + b) == current)
                                                                  : Factor(time, Int4{});
            Excite(s, factor, dt, &excitement, &attention);
            const Int4 lanes = objects & Has(s.state, InterestSubject::kHasEntity);
            Store(m_objectExcitement + b, Select(lanes, excitement, oldExcitement));
            Store(m_objectAttention + b, Select(lanes, attention, oldAttention));
            Store(m_beforeExcitement + b, oldExcitement);
            Store(m_beforeAttention + b, oldAttention);
            Store(m_objectTime + b, time + dt);
        }
    }
    if constexpr (kExcite)
        m_objectBest = std::max({best[0], best[1], best[2], best[3]});
}

void InterestDirector::RateObjects(const BodyFrame& body, int32_t from, int32_t to)
{
    ObjectLanes<false>(body, from, to, -1, 0.0f);
}

void InterestDirector::ExciteObjects(int32_t index, bool current, float dt)
{
    const int32_t b = index & ~3;
    const Int4 lane = (Int4{0, 1, 2, 3} + b) == index;
    const SubjectLanes s = LoadSubjects(m_seen + b);
    const Float4 oldExcitement = LoadFloats(m_objectExcitement + b);
    const Float4 oldAttention = LoadFloats(m_objectAttention + b);
    Float4 excitement = oldExcitement;
    Float4 attention = oldAttention;
    Excite(s, Factor(LoadFloats(m_objectTime + b), current ? lane : Int4{}), dt, &excitement, &attention);
    // Without an entity the state stands as it is.
    const Int4 entity = Has(s.state, InterestSubject::kHasEntity);
    Store(m_objectExcitement + b, Select(lane & entity, excitement, oldExcitement));
    Store(m_objectAttention + b, Select(lane & entity, attention, oldAttention));
}

void InterestDirector::SelectInterest(float dt)
{
    // The highest priority wins; a tie keeps the current interest, and
    // among others the first registered wins. Rating an interest changes
    // nothing else, so the dynamic objects are rated first (with their
    // pull a frame on, as if the current interest stayed current), and the
    // two lists may be walked one after the other.
    Interest* const previous = m_current;
    const int32_t previousObject =
        previous && previous->m_type == kInterestDynamicObject ? previous->m_subjectIndex : -1;
    ObjectLanes<true>(m_body, 0, m_subjectCount, previousObject, dt);
    Interest* best = m_current;
    float currentScore = 0.0f;
    if (m_current)
        currentScore = m_current->m_type == kInterestDynamicObject ? m_objectScores[m_current->m_subjectIndex]
                                                                   : m_current->GetClampedPriority();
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
    // Only an object at the best score or above can change the choice.
    const bool objectsMayWin = m_objectBest > bestScore || (m_objectBest == bestScore && best != m_current);
    for (int32_t i = 0; objectsMayWin && i < m_subjectCount; ++i) {
        const float score = m_objectScores[i];
        if (score > bestScore || (score == bestScore && best != m_current && Earlier(m_subjectOwners[i], best))) {
            best = m_subjectOwners[i];
            bestScore = score;
        }
    }
    if (best != m_current) {
        // The objects either side of the change take back their state from
        // before the pass, and redo their pull below.
        for (Interest* side : {m_current, best})
            if (side && side->m_type == kInterestDynamicObject) {
                const int32_t index = side->m_subjectIndex;
                m_objectExcitement[index] = m_beforeExcitement[index];
                m_objectAttention[index] = m_beforeAttention[index];
            }
        if (m_current) {
            m_current->OnStopBeingCurrent();
            SetTime(*m_current, 0.0f);
        }
        if (best) {
            best->OnBecomeCurrent();
            SetTime(*best, 0.0f);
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
    if (best != previous) {
        if (previousObject >= 0) {
            ExciteObjects(previousObject, false, dt);
            m_objectTime[previousObject] += dt;
        }
        if (best && best->m_type == kInterestDynamicObject) {
            ExciteObjects(best->m_subjectIndex, true, dt);
            m_objectTime[best->m_subjectIndex] += dt;
        }
    }
    if (best && best->m_type == kInterestDynamicObject)
        static_cast<Interest_DynamicObject*>(best)->LookAt(m_seen[best->m_subjectIndex]);
}

void InterestDirector::UpdateBlink(float dt)
{
    if (m_timeSinceBlink > m_blinkInterval || m_blinkRequested) {
        if (m_blinkPhase < 0.0f && m_timeSinceBlink > 0.25f && !HasFrameFlag(kFlagSleeping) &&
            !HasFrameFlag(kFlagStroking)) {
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
    if (m_host.GetHeadFrame(&position, &rotation))
        EyeAngles(position, rotation, target, outEyeUD, outEyeLR);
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
    const bool noHead = HasFrameFlag(kFlagNoHeadEvent);
    const bool noEyes = HasFrameFlag(kFlagNoEyesEvent);

    const float dx = target.x - m_lastTarget.x;
    const float dy = target.y - m_lastTarget.y;
    const float dz = target.z - m_lastTarget.z;
    const float dw = target.w - m_lastTarget.w;
    if (dx * dx + dy * dy + dz * dz + dw * dw > 4.0f && !noEyes)
        m_blinkRequested = true;
    m_lastTarget = target;

    // The host's answers first, then the eyes' angles and the head's target
    // one after the other: two chains of roots and quotients that do not
    // wait on each other, near enough in the instruction stream for the
    // processor to run them side by side.
    QMP::Vector3 headPosition;
    QMP::Quat headRotation;
    const bool rig = m_host.GetHeadFrame(&headPosition, &headRotation);
    // The first look aims the head at once.
    const bool atOnce = m_lookWeight == 0.0f && weight > 0.0f;
    QMP::Vector3 pivot;
    QMP::Quat body;
    if (!atOnce) {
        pivot = m_host.GetJointPosition(kSpineHi);
        body = GetBodyOrientation();
    }
    float eyeUD = 0.0f;
    float eyeLR = 0.0f;
    if (rig)
        EyeAngles(headPosition, headRotation, target, &eyeUD, &eyeLR);
    QMP::Vector3 old = m_headTarget;
    if (!Finite(old))
        old = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    const QMP::Vector3 head = atOnce ? target : EasedHeadTarget(old, target, pivot, body);

    // Writing parameters changes no flag: the fight is asked once.
    const bool fighting = HasFrameFlag(kFlagFighting);
    if (fighting)
        eyeUD = std::max(0.0f, eyeUD);
    const float oldUD = m_host.GetControlParameter("ControlParameters|EyeUD");
    const float oldLR = m_host.GetControlParameter("ControlParameters|EyeLR");
    if ((std::fabs(oldUD - eyeUD) > 0.2f || std::fabs(oldLR - eyeLR) > 0.2f) && !noEyes)
        m_blinkRequested = true;
    m_host.SetControlParameter("ControlParameters|EyeUD", eyeUD);
    m_host.SetControlParameter("ControlParameters|EyeLR", eyeLR);

    if (head.magnitudeSquared() >= 100000.0f)
        return;
    m_headTarget = QMP::Vector3(head.x, head.y, head.z, 0.0f);
    m_host.SetControlParameterVector("ControlParameters|Target", m_headTarget);

    if (fighting || HasFrameFlag(kFlagDeflectSkilled))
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
