#pragma once

// Small helpers the biped network's tests share: comparisons of vectors,
// matrices and rotations within a tolerance, and a network made without a
// body.

#include "QMBipedBehaviours/Network/Modules.h"
#include "QMP/Matrix34.h"
#include "QMP/Quat.h"
#include "QMP/Vector3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace somatratest {

// One step of a 60 Hz update, in seconds.
constexpr float kDt = 1.0f / 60.0f;

inline void expectNear(const QMP::Vector3& a, const QMP::Vector3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

inline void expectNear(const QMP::Matrix34& a, const QMP::Matrix34& b, float tolerance = 1e-5f)
{
    expectNear(a.xAxis, b.xAxis, tolerance);
    expectNear(a.yAxis, b.yAxis, tolerance);
    expectNear(a.zAxis, b.zAxis, tolerance);
    expectNear(a.translation, b.translation, tolerance);
}

inline bool finite(const QMP::Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Angle in radians between two directions of any length.
inline float angleBetween(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return std::acos(std::clamp(a.dot(b) / (a.magnitude() * b.magnitude()), -1.0f, 1.0f));
}

// Angle in radians of the rotation from one unit quaternion to the other.
inline float angleBetween(const QMP::Quat& a, const QMP::Quat& b)
{
    return 2.0f * std::acos(std::min(1.0f, std::fabs(a.dot(b))));
}

// An unrotated transform at a translation.
inline QMP::Matrix34 at(const QMP::Vector3& translation)
{
    QMP::Matrix34 m;
    m.translation = translation;
    return m;
}

// A block filled with a byte pattern, so that a field the code under test
// forgets to write shows as garbage.
template <class T>
std::unique_ptr<T> filled()
{
    auto block = std::make_unique<T>();
    std::memset(static_cast<void*>(block.get()), 0x5a, sizeof(T));
    return block;
}

// A network created without a body (its modules' random sources seeded).
inline std::unique_ptr<QMBipedBehaviours::MyNetwork> makeNetwork(uint32_t seed = 3u)
{
    auto network = std::make_unique<QMBipedBehaviours::MyNetwork>(seed);
    network->create(nullptr, -1);
    return network;
}

template <class M>
void combineInputs(M* module)
{
    module->moduleWiring()->combineInputs(module);
}

} // namespace somatratest
