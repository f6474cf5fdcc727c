// Hostile SFX trigger files: every "AUDIO_TRIGGERS" element read into the
// trigger list, each kept trigger asked whether it holds a point, and the
// list cleared.

#include "Environment/AudioTriggers/AudioTriggers.h"

#include "TavJSON.h"
#include "TavString.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    TavStringT messages;
    AudioTriggers::LoadDocument(document.GetRoot(), &messages);
    const float point[3] = {0.5f, 1.0f, -0.5f};
    for (const AudioTrigger* trigger = AudioTriggers::GetHead(); trigger; trigger = trigger->next)
        trigger->Contains(point);
    AudioTriggers::Clear();
    return 0;
}
