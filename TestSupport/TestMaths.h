#pragma once

// Constants the test programs share.

#include <numbers>

namespace tavtest {

// Pi as a float (the nearest float to it).
inline constexpr float kPi = std::numbers::pi_v<float>;

} // namespace tavtest
