#include "KR/InstanceDebugInterface.h"

#include "QMP/Memory.h"

#include <cstring>

namespace KR {

namespace {

// Lays out count pointers followed by the copied strings; answers the byte
// after the last string.
uint8_t* layOutNames(uint8_t* cursor, uint32_t count, const char* const* names, const char**& outTable)
{
    outTable = reinterpret_cast<const char**>(cursor);
    char* text = reinterpret_cast<char*>(cursor + sizeof(char*) * count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t length = std::strlen(names[i]) + 1;
        std::memcpy(text, names[i], length);
        outTable[i] = text;
        text += length;
    }
    return reinterpret_cast<uint8_t*>(text);
}

size_t namesBytes(uint32_t count, const char* const* names)
{
    size_t bytes = 0;
    for (uint32_t i = 0; i < count; ++i)
        bytes += std::strlen(names[i]) + 1;
    return bytes;
}

} // namespace

InstanceDebugInterface::InstanceDebugInterface() = default;

void InstanceDebugInterface::init(uint32_t instanceID, Network* net, DebugOutputList* debugOutputList)
{
    m_instanceID = instanceID;
    m_network = net;
    m_debugOutputList = debugOutputList;
    m_markers[0] = 0xFFFFFFFFu;
    m_afterControls = 0;
    m_controlNames = nullptr;
    m_numModules = 0;
    m_moduleNames = nullptr;
    m_moduleOwnerNames = nullptr;
    m_moduleFlags = nullptr;
}

void InstanceDebugInterface::setModuleNames(uint32_t count, const char* const* names, const char* const* ownerNames)
{
    // Pointers are native here: the block holds 2 x count of them, the names,
    // the owner names and count flag bytes.
    const size_t bytes = 2 * sizeof(char*) * count + namesBytes(count, names) + alignof(char*) +
                         namesBytes(count, ownerNames) + count;
    auto* block = static_cast<uint8_t*>(QMP::Memory::allocateCounted(bytes ? bytes : 1, alignof(char*)));
    if (!block)
        return;
    uint8_t* cursor = layOutNames(block, count, names, m_moduleNames);
    // The owner table starts at the next pointer-aligned byte.
    cursor = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(cursor) + alignof(char*) - 1) &
                                        ~(uintptr_t(alignof(char*)) - 1));
    cursor = layOutNames(cursor, count, ownerNames, m_moduleOwnerNames);
    m_moduleFlags = cursor;
    std::memset(m_moduleFlags, 0, count);
    m_numModules = count;
}

void InstanceDebugInterface::setControlNames(uint32_t count, const char* const* names)
{
    const size_t bytes = sizeof(char*) * count + namesBytes(count, names);
    auto* block = static_cast<uint8_t*>(QMP::Memory::allocateCounted(bytes ? bytes : 1, alignof(char*)));
    if (!block)
        return;
    layOutNames(block, count, names, m_controlNames);
    m_numControls = count;
}

void InstanceDebugInterface::term()
{
    // The name blocks are the interface's own whether or not it was bound to
    // a debug output list.
    QMP::Memory::freeCounted(m_moduleNames);
    m_moduleNames = nullptr;
    m_moduleOwnerNames = nullptr;
    m_moduleFlags = nullptr;
    m_numModules = 0;
    QMP::Memory::freeCounted(m_controlNames);
    m_controlNames = nullptr;
    m_numControls = 0;
    if (!m_debugOutputList)
        return;
    m_debugOutputList = nullptr;
    m_afterControls = 0;
    m_markers[0] = 0xFFFFFFFFu;
}

} // namespace KR
