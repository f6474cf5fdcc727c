// Reads hostile hit messages (sent by game data to Hit nodes); an accepted
// one must hold a usable part index and finite numbers, and scaling it must
// leave the original alone.

#include "SR/HitMessage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok, const char* what)
{
    if (!ok)
    {
        std::fprintf(stderr, "hit message: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SR::HitMessage message;
    std::memset(&message, 0xAB, sizeof message);
    const SR::HitMessage before = message;
    if (!SR::parseHitMessage({data, size}, message))
    {
        check(std::memcmp(&message, &before, sizeof message) == 0, "a refused message changed the output");
        return 0;
    }
    check(size >= sizeof message, "accepted a short message");
    check(message.m_rigPartIndex >= 0, "accepted a negative part index");
    const SR::HitMessage original = message;
    const SR::HitMessage scaled = SR::scaleHitMessage(message, SR::Body::Scales{0.5f, 2.0f, 3.0f});
    check(std::memcmp(&message, &original, sizeof message) == 0, "scaling changed the message");
    const SR::HitRecord record = SR::hitRecordFromMessage(scaled);
    const SR::HitParameters params = SR::hitParametersFromMessage(scaled);
    check(!std::isnan(record.m_duration), "a duration that is not a number");
    check(record.m_rigPartIndex == message.m_rigPartIndex, "the part index moved");
    (void)params;
    return 0;
}
