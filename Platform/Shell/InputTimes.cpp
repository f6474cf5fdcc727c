#include "InputTimes.h"

namespace platform::shell {

InputTimes::Clock::time_point InputTimes::When(uint32_t stampMilliseconds, Clock::time_point read)
{
    const auto readMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(read.time_since_epoch()).count();
    // Both clocks wrap at 32 bits of milliseconds; the lag is their
    // difference modulo 2^32, and lags are compared by their signed
    // distance, which stays small whatever the clocks' own difference.
    const uint32_t lag = static_cast<uint32_t>(readMilliseconds) - stampMilliseconds;
    if (!m_known || static_cast<int32_t>(lag - m_leastLag) < 0) {
        m_known = true;
        m_leastLag = lag;
    }
    const uint32_t late = lag - m_leastLag;
    return read - std::chrono::milliseconds(late);
}

} // namespace platform::shell
