/*
 * Checks a clip's stored root motion, then samples its position and attitude at a given time.
 * locate must succeed before sampleTrajectory runs, because the samplers index the keys with no
 * bounds tests of their own. sampleTrajectory turns the time into a key index and a fraction, then
 * calls one position and one attitude function through tables indexed by the stored methods. The
 * quantised functions decode two neighbouring keys and blend them, while the constant ones copy
 * the stored value. dislocate puts the key offsets and the sampler slot back into their stored
 * form.
 */
#include "KR/TrajectorySourceQSA.h"

#include "KR/QSASection.h"
#include "QMP/Vpu.h"

#include <cmath>

namespace KR {

namespace {

using MethodFn = void (*)(const TrajectorySourceQSA*, QMP::Quat*, QMP::Vector3*, uint32_t, float);

// The method byte is the index, so the entry order must follow kMethodConstant and
// kMethodQuantised.
const MethodFn kPositionMethods[2] = {TrajectorySourceQSA::sampleConstantPosition,
                                      TrajectorySourceQSA::sampleQuantisedPosition};
const MethodFn kAttitudeMethods[2] = {TrajectorySourceQSA::sampleConstantAttitude,
                                      TrajectorySourceQSA::sampleQuantisedAttitude};

// The word 0x00200401 unpacks to 1, 1, 1 before scaling. x and y run to 2047 but z, with one bit
// less, only to 1023.
QMP::Vector3 decodePosition(const TrajectorySourceQSA* source, uint32_t word)
{
    const float q[3] = {static_cast<float>(word >> 21), static_cast<float>((word >> 10) & 0x7FFu),
                        static_cast<float>(word & 0x3FFu)};
    return {q[0] * source->m_positionValue[0] + source->m_positionOffset[0],
            q[1] * source->m_positionValue[1] + source->m_positionOffset[1],
            q[2] * source->m_positionValue[2] + source->m_positionOffset[2], 0.0f};
}

QMP::Quat decodeAttitude(const TrajectorySourceQSA* source, const uint16_t* key)
{
    float v[3];
    for (int c = 0; c < 3; ++c)
        v[c] = static_cast<float>(key[c]) * source->m_attitudeValue[c] + source->m_attitudeOffset[c];
    return qsaRotationFromVector(v[0], v[1], v[2]);
}

} // namespace

bool TrajectorySourceQSA::locate(uint32_t available)
{
    if (available < sizeof(TrajectorySourceQSA) || m_positionMethod > kMethodQuantised ||
        m_attitudeMethod > kMethodQuantised || !std::isfinite(m_sampleFrequency) || m_sampleFrequency < 0.0f)
        return false;
    const bool quantised = m_positionMethod == kMethodQuantised || m_attitudeMethod == kMethodQuantised;
    // The quantised samplers read a key and the one after it, so a single key is not enough.
    if (quantised && m_numKeys < 2)
        return false;
    // Keys of a method that does not read them are not checked, but their
    // offsets are located all the same so that dislocate restores them.
    const uint32_t positionBytes = m_positionMethod == kMethodQuantised ? 4u * m_numKeys : 1u;
    // Ten quantised keys take 40 bytes of positions and 60 of attitudes. An array that is not read
    // only needs its first byte inside.
    const uint32_t attitudeBytes = m_attitudeMethod == kMethodQuantised ? 6u * m_numKeys : 1u;
    if ((m_positionMethod == kMethodQuantised && m_positionKeys.raw() == 0) ||
        (m_attitudeMethod == kMethodQuantised && m_attitudeKeys.raw() == 0))
        return false;
    const uint32_t positionAt = m_positionKeys.raw();
    const uint32_t attitudeAt = m_attitudeKeys.raw();
    if ((positionAt && !QMP::offsetInside(positionAt, positionBytes, available)) ||
        (attitudeAt && !QMP::offsetInside(attitudeAt, attitudeBytes, available)) ||
        (positionAt & 3u) || (attitudeAt & 1u))
        return false;
    // Keys stored inside the trajectory's own header would be read after
    // locate rewrote the words they share; the sampler slot is stored 0.
    if ((positionAt && positionAt < sizeof(TrajectorySourceQSA)) ||
        (attitudeAt && attitudeAt < sizeof(TrajectorySourceQSA)) || m_samplerSlot != 0)
        return false;
    // Every float a sampler reads must be finite: a quantised component is
    // key x scale + offset, and a constant is used as it stands.
    for (const float* values : {m_positionValue, m_positionOffset, m_attitudeValue, m_attitudeOffset})
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(values[c]))
                return false;
    // Nothing is written before this point, so every failure above leaves the data as it was
    // stored.
    m_positionKeys.locate(this, available, positionBytes);
    m_attitudeKeys.locate(this, available, attitudeBytes);
    // The added 1 keeps the slot apart from the stored 0 even for a format numbered 0.
    m_samplerSlot = ANIM_FORMAT_QSA + 1u;
    return true;
}

void TrajectorySourceQSA::dislocate()
{
    m_attitudeKeys.dislocate(this);
    m_positionKeys.dislocate(this);
    m_samplerSlot = 0;
}

void TrajectorySourceQSA::sampleTrajectory(const TrajectorySourceBase* base, float time, QMP::Quat* outAttitude,
                                           QMP::Vector3* outPosition)
{
    const auto* source = static_cast<const TrajectorySourceQSA*>(base);
    float x = time * source->m_sampleFrequency;
    // The negated test also catches NaN, which would otherwise reach the conversion to an integer
    // key.
    if (!(x > 0.0f))
        x = 0.0f;
    const uint32_t last = source->m_numKeys ? source->m_numKeys - 1u : 0u;
    uint32_t key;
    float fraction;
    // At the last key, and past it, the final interval at its end.
    if (last == 0)
    {
        key = 0;
        fraction = 0.0f;
    }
    else if (x >= static_cast<float>(last))
    {
        // The samplers read key + 1, so the index stops one short of the last key. With 11 keys at
        // 30 per second, 0.25 s gives x = 7.5, key 7 and fraction 0.5, while 1 s gives x = 30, key
        // 9 and fraction 1.
        key = last - 1u;
        fraction = 1.0f;
    }
    else
    {
        key = static_cast<uint32_t>(x);
        fraction = x - static_cast<float>(key);
    }
    // The mask keeps the index inside the two-entry tables.
    kPositionMethods[source->m_positionMethod & 1u](source, outAttitude, outPosition, key, fraction);
    kAttitudeMethods[source->m_attitudeMethod & 1u](source, outAttitude, outPosition, key, fraction);
}

void TrajectorySourceQSA::sampleConstantPosition(const TrajectorySourceQSA* source, QMP::Quat*,
                                                 QMP::Vector3* outPosition, uint32_t, float)
{
    *outPosition = QMP::Vector3(source->m_positionValue[0], source->m_positionValue[1], source->m_positionValue[2],
                                0.0f);
}

void TrajectorySourceQSA::sampleQuantisedPosition(const TrajectorySourceQSA* source, QMP::Quat*,
                                                  QMP::Vector3* outPosition, uint32_t key, float fraction)
{
    const uint32_t* keys = source->m_positionKeys.get();
    const QMP::Vector3 a = decodePosition(source, keys[key]);
    const QMP::Vector3 b = decodePosition(source, keys[key + 1]);
    const QMP::Vector3 r = a + (b - a) * fraction;
    *outPosition = QMP::Vector3(r.x, r.y, r.z, 0.0f);
}

void TrajectorySourceQSA::sampleConstantAttitude(const TrajectorySourceQSA* source, QMP::Quat* outAttitude,
                                                 QMP::Vector3*, uint32_t, float)
{
    *outAttitude = QMP::Quat(source->m_attitudeValue[0], source->m_attitudeValue[1], source->m_attitudeValue[2],
                             source->m_attitudeOffset[0]);
}

void TrajectorySourceQSA::sampleQuantisedAttitude(const TrajectorySourceQSA* source, QMP::Quat* outAttitude,
                                                  QMP::Vector3*, uint32_t key, float fraction)
{
    const uint16_t* keys = source->m_attitudeKeys.get();
    const QMP::Quat a = decodeAttitude(source, keys + 3u * key);
    // Each key is three u16 values, so key 2 starts at element 6.
    const QMP::Quat b = decodeAttitude(source, keys + 3u * (key + 1));
    const QMP::vpu::vector4_t r = QMP::vpu::fastSlerp2({{a.x, a.y, a.z, a.w}}, {{b.x, b.y, b.z, b.w}}, fraction);
    *outAttitude = QMP::Quat(r[0], r[1], r[2], r[3]);
}

} // namespace KR
