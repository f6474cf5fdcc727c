// Seeds for the transit definition fuzzer: time and sync-event transit
// definitions written by the asset writer, with and without requests. The
// first byte (the type's low byte) tells the fuzzer which kind it is.
#include "FuzzSeedFiles.h"
#include "StateMachineWriter.h"

#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    using namespace KinetraTools;
    TransitDesc time;
    time.duration = 0.5f;
    time.reverseControl = std::pair<uint16_t, uint16_t>(9, 0);
    time.requests = {{2, 4}, {2, 5}};
    TransitSyncEventsDesc events;
    events.duration = 1.5f;
    events.startAtEvent = true;
    events.requests = {{2, 3}};
    TransitSyncEventsDesc plain;
    plain.duration = 2.0f;
    const std::vector<Bytes> seeds = {writeTransitDefAttrib(time), writeTransitDefAttrib(TransitDesc{}),
                                      writeTransitSyncEventsDefAttrib(events), writeTransitSyncEventsDefAttrib(plain)};
    return tavtest::WriteSeedFiles(argv[1], seeds, "");
}
