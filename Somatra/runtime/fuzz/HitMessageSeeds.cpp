// Writes valid hit messages for the hit message fuzz target.

#include "SR/HitMessage.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 1;
    }
    SR::HitMessage plain{};
    plain.m_rigPartIndex = 3;
    plain.m_priority = 2;
    plain.m_shotPartImpactMagnitude = 10.0f;
    plain.m_impulseBalanceErrorDuration = 0.5f;
    SR::HitMessage all = plain;
    all.m_reachSwitch = all.m_reflexAnimSwitch = all.m_reflexLookSwitch = all.m_forcedFalldownSwitch = 1;
    all.m_reachDelay = 0.1f;
    all.m_reachDuration = 1.0f;
    all.m_reflexAnimStart = 0.2f;
    all.m_reflexAnimRampDuration = 0.3f;
    all.m_reflexLookDuration = 2.0f;
    all.m_reachSku = 2;
    all.m_targetNumberOfStepsBeforeFalldown = 4;
    all.m_deathTriggerOnHeadshot = 1;
    const struct
    {
        const char* name;
        const SR::HitMessage* message;
    } seeds[] = {{"plain", &plain}, {"all_switches", &all}};
    for (const auto& seed : seeds)
    {
        std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.message), sizeof(SR::HitMessage));
        if (!out)
            return 1;
    }
    return 0;
}
