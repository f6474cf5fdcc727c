/*
 * Stands in for a content service by logging the calls made on it and giving back preset answers.
 * The log is one process-wide list, while each service object has its own message queue and
 * answers. PostMessage fills the queue, GetFirstMessage and GetNextMessage walk it, and
 * ProcessMessage removes an entry. Nothing here takes a lock, so the calls belong on one thread.
 */
#include "TavSvcsContentOffline.h"

#include <algorithm>

namespace {

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

std::string Text(const char* text)
{
    return text ? text : "";
}

} // namespace

// The object can stay const because the entry goes to the shared log and not to a member.
void TavSvcsOfflineService::Record(const char* operation, const std::string& arguments) const
{
    Log().push_back(std::string(m_name) + "." + operation + "(" + arguments + ")");
}

bool TavSvcsOfflineService::Initialise(const char* folder)
{
    Record("Initialise", Text(folder));
    return true;
}

bool TavSvcsOfflineService::Reset(const char* folder)
{
    Record("Reset", Text(folder));
    return true;
}

bool TavSvcsOfflineService::Start()
{
    Record("Start");
    return startResult;
}

void TavSvcsOfflineService::SetServerInfo(const char* url, const char* coreId, const char* bucket)
{
    Record("SetServerInfo", Text(url) + "," + Text(coreId) + "," + Text(bucket));
}

// Not logged, unlike the other operations, so regular polling does not fill the log.
int32_t TavSvcsOfflineService::Update()
{
    return updateResult;
}

void TavSvcsOfflineService::SetValue(const char* setting, int64_t value)
{
    Record(setting, std::to_string(value));
}

void TavSvcsOfflineService::PostMessage()
{
    m_messages.push_back(m_nextMessage++);
}

void* TavSvcsOfflineService::GetFirstMessage()
{
    // Numbering starts at 1, so a message's pointer value does not coincide with the null that
    // means an empty queue.
    return m_messages.empty() ? nullptr : reinterpret_cast<void*>(m_messages.front());
}

void* TavSvcsOfflineService::GetNextMessage(void* message)
{
    auto it = std::find(m_messages.begin(), m_messages.end(), reinterpret_cast<intptr_t>(message));
    if (it == m_messages.end() || ++it == m_messages.end())
        return nullptr;
    return reinterpret_cast<void*>(*it);
}

void TavSvcsOfflineService::ProcessMessage(void* message)
{
    // An unknown message removes nothing but is still logged.
    auto it = std::find(m_messages.begin(), m_messages.end(), reinterpret_cast<intptr_t>(message));
    if (it != m_messages.end())
        m_messages.erase(it);
    Record("ProcessMessage");
}

namespace TavSvcsOffline {

#define TAV_SVCS_STAND_IN(function, name)                                                                    \
    TavSvcsOfflineService& function()                                                                        \
    {                                                                                                        \
        static TavSvcsOfflineService service(name);                                                          \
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
    for (TavSvcsOfflineService* service :
         {&DLC()}) {
        // Ends because each call erases the front message. Those calls log themselves, hence the
        // second clear afterwards. Message numbering is not restarted.
        while (void* message = service->GetFirstMessage())
            service->ProcessMessage(message);
        service->startResult = true;
        service->updateResult = 1;
    }
    Log().clear();
}

} // namespace TavSvcsOffline
