#pragma once

// KR::Message: a message sent to nodes (stored as presets in network
// definitions and built at run time). Type 10 is a request without payload
// whose status says whether it is set (1) or cleared (0).

#include "QMP/OffsetPtr.h"

#include <cstdint>

namespace KR {

inline constexpr uint32_t kMessageTypeRequest = 10;

struct Message
{
    QMP::OffsetPtr<void> m_data; // the payload or none
    uint32_t m_dataSize;
    uint32_t m_id;
    uint32_t m_type;
    uint8_t m_status;
};

static_assert(sizeof(Message) == 20);

} // namespace KR
