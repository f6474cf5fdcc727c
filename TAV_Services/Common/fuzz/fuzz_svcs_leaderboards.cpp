// Hostile bytes as a leaderboards read reply (first byte 0 mod 4), a write
// reply (1), a request cache (2) or a response cache (3).

#include "FuzzFolder.h"
#include "TavSvcsCommon.h"
#include "TavSvcsGameLeaderboards.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Sends the input to one of four leaderboards readers, then builds the write text and the response
// cache text. The service is initialised once and not shut down, so what one input leaves in it
// can still be there for the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    FuzzDocumentsFolder("fuzz_svcs_leaderboards");
    if (!started) {
        TavSvcsCommon::Initialise(TavStringT("fuzz-key"), TavStringT("Tumbo"));
        TavSvcsGameLeaderboards::Initialise("fuzz-key", "Tumbo", "1", "DOCUMENTS:Game", "");
        TavSvcsGameLeaderboards::SetCacheTime(600);
        started = true;
    }
    if (size < 1)
        return 0;
    const char* body = reinterpret_cast<const char*>(data + 1);
    const int32_t length = static_cast<int32_t>(size - 1);
    // The write reply is read against the scores that were sent: here one board, "daily", the name
    // the seeds use too.
    TavSvcsLeaderboardsScores sent;
    sent.count = 1;
    sent.boards[0].name = TavStringT("daily");
    sent.boards[0].score = 5;
    TavSvcsLeaderboardsResult result;
    int32_t status = 0;
    // A first byte of 6, for instance, gives 6 % 4 = 2 and so the request cache.
    switch (data[0] % 4) {
    case 0: TavSvcsGameLeaderboards::HandleReadReply(200, body, length, &result); break;
    case 1: TavSvcsGameLeaderboards::HandleWriteReply(200, body, length, sent, &status); break;
    case 2: TavSvcsGameLeaderboards::ReadRequestCache(body, length); break;
    default: TavSvcsGameLeaderboards::ReadResponseCache(body, length); break;
    }
    TavStringT text;
    // Runs after each reader, so the writers also work on whatever state the input left. Profile 9
    // is the one in the seeds.
    TavSvcsGameLeaderboards::BuildWriteText(9, text);
    TavSvcsGameLeaderboards::BuildResponseCacheText(text);
    return 0;
}
