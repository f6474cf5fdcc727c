#pragma once

// The recording stand-in for downloadable content, which the core drives
// when the online settings give no content key (the content service then
// stays off).
// Each records every call it gets, as
// "<service>.<operation>(<arguments>)", in one shared log, answers a
// settable value and holds a queue of messages a test can post; nothing is
// sent anywhere. The issue that builds a service replaces its stand-in.

#include <cstdint>
#include <string>
#include <vector>

class TavSvcsStandInService {
public:
    explicit TavSvcsStandInService(const char* name) : m_name(name) {}

    // Records "<name>.<operation>(<arguments>)".
    void Record(const char* operation, const std::string& arguments = std::string()) const;

    bool Initialise(const char* folder);
    void Deinitialise() { Record("Deinitialise"); }
    bool Reset(const char* folder);
    // Answers `startResult` (settable).
    bool Start();
    void Stop() { Record("Stop"); }
    void SetServerInfo(const char* url, const char* coreId, const char* bucket);
    void ClearServerInfo() { Record("ClearServerInfo"); }
    // Answers `updateResult` (settable).
    int32_t Update();
    void SetValue(const char* setting, int64_t value);
    void OnEnteredBackground() { Record("OnEnteredBackground"); }
    void OnEnteringForeground() { Record("OnEnteringForeground"); }
    void OnMemoryWarning() { Record("OnMemoryWarning"); }
    void DeleteStorage() { Record("DeleteStorage"); }

    // Message payloads are small integers kept in a queue; a message stays
    // until ProcessMessage takes it.
    void PostMessage();
    void* GetFirstMessage();
    void* GetNextMessage(void* message);
    void ProcessMessage(void* message);
    int32_t GetPendingCount() const { return static_cast<int32_t>(m_messages.size()); }

    bool startResult = true;
    int32_t updateResult = 1;

private:
    const char* m_name;
    std::vector<intptr_t> m_messages;
    intptr_t m_nextMessage = 1;
};

namespace TavSvcsStandIns {

TavSvcsStandInService& DLC();

// The shared call log, oldest first.
const std::vector<std::string>& GetLog();
// Empties the log, the message queues and the settable answers.
void Reset();

} // namespace TavSvcsStandIns
