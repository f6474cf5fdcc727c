#pragma once

// The debug interface a network instance may carry: the instance's ID and
// network, the debug output list it reports to, and the names of the
// behaviour modules (with their owners) and of the controls. Its users write
// the debug data itself; this record only keeps the bookkeeping and the two
// name tables, each one block from the middleware's counted allocation hook.

#include <cstdint>

namespace KR {

class Network;
struct DebugOutputList;

class InstanceDebugInterface
{
public:
    InstanceDebugInterface();
    ~InstanceDebugInterface() = default;

    void init(uint32_t instanceID, Network* net, DebugOutputList* debugOutputList);
    // One block: count name pointers, the names, count owner pointers, the
    // owner names, count cleared flag bytes. Setting names again without term
    // keeps the earlier block allocated (as the record has always done), so
    // call it once per binding.
    void setModuleNames(uint32_t count, const char* const* names, const char* const* ownerNames);
    void setControlNames(uint32_t count, const char* const* names);
    uint32_t getNumModules() const { return m_numModules; }
    const char* getModuleName(uint32_t index) const { return m_moduleNames[index]; }
    const char* getModuleOwnerName(uint32_t index) const { return m_moduleOwnerNames[index]; }
    uint8_t* getModuleFlags() const { return m_moduleFlags; }
    uint32_t getNumControls() const { return m_numControls; }
    const char* getControlName(uint32_t index) const { return m_controlNames[index]; }
    uint32_t getInstanceID() const { return m_instanceID; }
    Network* getNetwork() const { return m_network; }
    bool isBound() const { return m_debugOutputList != nullptr; }
    // Releases both blocks and unbinds; an unbound interface is left alone.
    void term();

private:
    DebugOutputList* m_debugOutputList = nullptr;
    uint32_t m_instanceID = 0;
    Network* m_network = nullptr;
    // Kept for the record's layout; nothing here reads them.
    [[maybe_unused]] uint32_t m_reserved[2] = {0, 0};
    [[maybe_unused]] void* m_userStorage = nullptr; // the users' debug storage
    uint32_t m_numModules = 0;
    const char** m_moduleNames = nullptr;
    const char** m_moduleOwnerNames = nullptr;
    uint8_t* m_moduleFlags = nullptr;
    uint32_t m_numControls = 0;
    const char** m_controlNames = nullptr;
    uint32_t m_afterControls = 0;
    uint32_t m_markers[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
};

} // namespace KR
