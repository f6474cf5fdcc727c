#pragma once

// The downloadable-content service of a build without a content server,
// which the core drives when the online settings give no content key: it
// downloads nothing and sends nothing. It keeps a log of the calls it gets,
// as "<service>.<operation>(<arguments>)", answers the values set on it and
// holds a queue of the messages posted to it, so the core's handling of the
// service can be followed.

#include <cstdint>
#include <string>
#include <vector>

class TavSvcsOfflineService {
public:
    explicit TavSvcsOfflineService(const char* name) : m_name(name) {}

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

namespace TavSvcsOffline {

TavSvcsOfflineService& DLC();

// The shared call log, oldest first.
const std::vector<std::string>& GetLog();
// Empties the log, the message queues and the settable answers.
void Reset();

} // namespace TavSvcsOffline
