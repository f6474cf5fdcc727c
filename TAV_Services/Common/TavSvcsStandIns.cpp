/*
 * Logs service calls as text lines and answers them with preset values, with no real work behind
 * them. The log is shared, while the message queue and the answers belong to the service object.
 * Posted numbers reach the caller as void pointers and stay queued until ProcessMessage removes
 * them. The Reset in the namespace drains the queue, restores the answers and leaves the log
 * empty.
 */
#include "TavSvcsStandIns.h"

#include <algorithm>

namespace {

std::vector<std::string>& Log()
{
    // Built on the first call, so a service used during static initialisation still finds a log.
    static std::vector<std::string> log;
    return log;
}

std::string Text(const char* text)
{
    // A std::string must not be built from null, so null is logged like an empty text.
    return text ? text : "";
}

} // namespace

void TavSvcsStandInService::Record(const char* operation, const std::string& arguments) const
{
    // For example, SetValue("limit", 5) on the service named "DLC" adds "DLC.limit(5)".
    Log().push_back(std::string(m_name) + "." + operation + "(" + arguments + ")");
}

bool TavSvcsStandInService::Initialise(const char* folder)
{
    Record("Initialise", Text(folder));
    return true;
}

bool TavSvcsStandInService::Reset(const char* folder)
{
    Record("Reset", Text(folder));
    return true;
}

bool TavSvcsStandInService::Start()
{
    Record("Start");
    return startResult;
}

void TavSvcsStandInService::SetServerInfo(const char* url, const char* coreId, const char* bucket)
{
    Record("SetServerInfo", Text(url) + "," + Text(coreId) + "," + Text(bucket));
}

int32_t TavSvcsStandInService::Update()
{
    return updateResult;
}

void TavSvcsStandInService::SetValue(const char* setting, int64_t value)
{
    Record(setting, std::to_string(value));
}

void TavSvcsStandInService::PostMessage()
{
    // Numbering starts at 1, so no payload turns into the null pointer that means "no message".
    m_messages.push_back(m_nextMessage++);
}

void* TavSvcsStandInService::GetFirstMessage()
{
    return m_messages.empty() ? nullptr : reinterpret_cast<void*>(m_messages.front());
}

void* TavSvcsStandInService::GetNextMessage(void* message)
{
    auto it = std::find(m_messages.begin(), m_messages.end(), reinterpret_cast<intptr_t>(message));
    // The iterator advances only when the message was found. With 1, 2, 3 queued, 2 gives 3, while
    // 3 or a message already processed gives null; a walk must fetch the successor before
    // processing.
    if (it == m_messages.end() || ++it == m_messages.end())
        return nullptr;
    return reinterpret_cast<void*>(*it);
}

void TavSvcsStandInService::ProcessMessage(void* message)
{
    auto it = std::find(m_messages.begin(), m_messages.end(), reinterpret_cast<intptr_t>(message));
    // A message that is not queued removes nothing, but the call is still logged.
    if (it != m_messages.end())
        m_messages.erase(it);
    Record("ProcessMessage");
}

namespace TavSvcsStandIns {

// Each function owns one static service and returns the same object every time. The service keeps
// only the name pointer, so the name must be a string literal or live as long.
#define TAV_SVCS_STAND_IN(function, name)                                                                    \
    TavSvcsStandInService& function()                                                                        \
    {                                                                                                        \
        static TavSvcsStandInService service(name);                                                          \
        return service;                                                                                      \
    }

TAV_SVCS_STAND_IN(DLC, "DLC")

#undef TAV_SVCS_STAND_IN

const std::vector<std::string>& GetLog()
{
    return Log();
}

void Reset()
{
    Log().clear();
    for (TavSvcsStandInService* service :
         {&DLC()}) {
        // Ends because ProcessMessage erases the front message on each turn.
        while (void* message = service->GetFirstMessage())
            service->ProcessMessage(message);
        service->startResult = true;
        service->updateResult = 1;
    }
    // Draining the queue logged ProcessMessage lines, which this removes.
    Log().clear();
}

} // namespace TavSvcsStandIns
