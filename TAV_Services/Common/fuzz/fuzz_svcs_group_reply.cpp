// Hostile bytes as a group messaging reply to a repeating message poll: the
// status, the message lists and the polling interval.

#include "TavSvcsCommon.h"
#include "TavSvcsGroupMessaging.h"

#include <cstddef>
#include <cstdint>

// Plays one message poll per input: a request is made and started, the input is handed over as its
// reply with status 200, and the resulting message lists are walked and released. The services are
// initialised once, while the request lives for a single run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started) {
        TavSvcsCommon::Initialise(TavStringT("fuzz-key"), TavStringT("Tumbo"));
        TavSvcsGroupMessaging::Initialise(TavStringT("fuzz-key"), TavStringT("Tumbo"));
        started = true;
    }
    TavSvcsGroupRequest* request = TavSvcsGroupMessaging::GetMessagesForProfile(5, false, false, nullptr);
    if (!request)
        return 0;
    TavSvcsGroupMessaging::StartRequest(request, "fuzz", 10.0f);
    TavSvcsGroupMessaging::HandleReply(request, 200, reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    // ReleaseMessageList hands back the list to go on with, so the loop never steps from a list it
    // has already released.
    for (TavSvcsGroupMessageList* list = TavSvcsGroupMessaging::GetFirstMessageList(); list;
         list = TavSvcsGroupMessaging::ReleaseMessageList(list))
        for (const TavSvcsGroupMessage& message : list->entries)
            (void)message.body.GetLength();
    TavSvcsGroupMessaging::ReleaseRequest(request);
    return 0;
}
