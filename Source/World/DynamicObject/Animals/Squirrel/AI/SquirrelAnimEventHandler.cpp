#include "Squirrel/AI/SquirrelAnimEventHandler.h"

#include "AnimEventNames.h"
#include "AnimNetworkIdsSquirrel.h"

#include "TavString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace AnimNetworkIds;

struct FlagRow {
    const char* name;
    const uint16_t* node;
    const char* path;
};

// Read through the name table at each load, so a definition bound again is
// followed. The confused pair has no names of the network's own; they are
// named like the others.
const FlagRow kFlags[SquirrelAnimEventHandler::kFlagCount] = {
    {"BounceBegin", &SquirrelNode_Bounce__30033_Squirrel_Tramp, "Bounce|_30033_Squirrel_Tramp"},
    {"BounceEnd", &SquirrelNode_Idle__30001_Idle, "Idle|_30001_Idle"},
    {"BoxBegin", &SquirrelNode_Box, "Box"},
    {"BoxEnd", &SquirrelNode_Idle__30001_Idle, "Idle|_30001_Idle"},
    {"ConfusedBegin", &SquirrelNode_Confused_Switch1, "Confused|Switch1"},
    {"ConfusedEnd", &SquirrelNode_Idle__30001_Idle, "Idle|_30001_Idle"},
    {"CurlBegin", &SquirrelNode_Physical_Curl__30014_Squirrel_Curl, "Physical|Curl|_30014_Squirrel_Curl"},
    {"CurlEnd", &SquirrelNode_Physical_CurlIdle__30015_Squirrel_Loop_Curl,
     "Physical|CurlIdle|_30015_Squirrel_Loop_Curl"},
    {"DeflectBegin", &SquirrelNode_Deflect, "Deflect"},
    {"DeflectEnd", &SquirrelNode_Idle__30001_Idle, "Idle|_30001_Idle"},
    {"HopBegin", &SquirrelNode_Hop__30016_Hop, "Hop|_30016_Hop"},
    {"HopEnd", &SquirrelNode_Idle__30001_Idle, "Idle|_30001_Idle"},
    {"Idle", &SquirrelNode_Idle__30001_Idle, "Idle|_30001_Idle"},
    {"IdleVariation", &SquirrelNode_IdleVariation_Switch1, "IdleVariation|Switch1"},
    {"OfferItemBegin", &SquirrelNode_OfferItem__30035_Squirrel_Acorn_Offer, "OfferItem|_30035_Squirrel_Acorn_Offer"},
    {"OfferItemEnd", &SquirrelNode_Idle__30001_Idle, "Idle|_30001_Idle"},
    {"PaceBegin", &SquirrelNode_Run__30005_Run, "Run|_30005_Run"},
    {"PaceEnd", &SquirrelNode_Idle__30001_Idle, "Idle|_30001_Idle"},
    {"PokedBegin", &SquirrelNode_ActiveState1_Poke, "ActiveState1_Poke"},
    {"PokedEnd", &SquirrelNode_Idle__30001_Idle, "Idle|_30001_Idle"},
    {"RideChickenBegin", &SquirrelNode_RideChicken__30036_Squirrel_Chicken_Ride,
     "RideChicken|_30036_Squirrel_Chicken_Ride"},
    {"RideChickenEnd", &SquirrelNode_Idle__30001_Idle, "Idle|_30001_Idle"},
    {"SleepBegin", &SquirrelNode_Sleep, "Sleep"},
    {"SleepEnd", &SquirrelNode_Idle__30001_Idle, "Idle|_30001_Idle"},
    {"TurnLeftBegin", &SquirrelNode_Turn_L__30018_Turn_L, "Turn_L|_30018_Turn_L"},
    {"TurnLeftEnd", &SquirrelNode_Idle__30001_Idle, "Idle|_30001_Idle"},
    {"TurnRightBegin", &SquirrelNode_Turn_R_MirrorTransforms1, "Turn_R|MirrorTransforms1"},
    {"TurnRightEnd", &SquirrelNode_Idle__30001_Idle, "Idle|_30001_Idle"},
    {"UnCurlBegin", &SquirrelNode_Physical_Uncurl__30016_Squirrel_Uncurl, "Physical|Uncurl|_30016_Squirrel_Uncurl"},
    {"UnCurlEnd", &SquirrelNode_Idle__30001_Idle, "Idle|_30001_Idle"},
};

} // namespace

AnimNetworkCache* SquirrelAnimEventHandler::Create()
{
    return new SquirrelAnimEventHandler();
}

const char* SquirrelAnimEventHandler::GetFlagName(uint32_t flag) const
{
    return flag < kFlagCount ? kFlags[flag].name : "";
}

const char* SquirrelAnimEventHandler::GetFlagNodePath(uint32_t flag)
{
    return flag < kFlagCount ? kFlags[flag].path : "";
}

const char* SquirrelAnimEventHandler::GetEventTrackName(uint32_t index) const
{
    return index < AnimEventNames::kCount ? AnimEventNames::Names[index].CStr() : "";
}

float SquirrelAnimEventHandler::GetSampleDistance(uint32_t sample) const
{
    if (sample >= kSampleCount)
        return 0.0f;
    const QMP::Vector3& p = GetCachedJointPosition(sample);
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z + p.w * p.w);
}

float SquirrelAnimEventHandler::GetSampleTime(uint32_t sample) const
{
    return sample < kSampleCount ? GetCachedJointSampleTime(sample) : 0.0f;
}

void SquirrelAnimEventHandler::OnInitialise()
{
    m_skipped.clear();
    for (uint32_t i = 0; i < kSampleCount; ++i)
        if (JointSample* sample = GetJointSample(i))
            *sample = JointSample{};
    const KR::NetworkDef* definition = GetNetworkDef();
    if (!definition) {
        UnbindSquirrel();
        return;
    }
    BindSquirrel(*definition);

    // An unresolved id (0xFFFF) or one past the definition or the flag sets
    // names no node: its flag is skipped, never written out of bounds.
    const uint32_t limit = std::min<uint32_t>(kNodeCount, GetNodeCount());
    for (uint32_t flag = 0; flag < kFlagCount; ++flag) {
        const uint32_t node = *kFlags[flag].node;
        if (node < limit)
            SetNodeFlag(flag, node);
        else if (std::find(m_skipped.begin(), m_skipped.end(), kFlags[flag].path) == m_skipped.end())
            m_skipped.emplace_back(kFlags[flag].path);
    }
    if (!m_skipped.empty()) {
        std::string list;
        for (const std::string& path : m_skipped)
            list += (list.empty() ? "" : ", ") + path;
        std::fprintf(stderr, "The squirrel network lacks %zu flagged nodes; their flags are skipped: %s\n",
                     m_skipped.size(), list.c_str());
    }

    // A clip without its events (or missing) leaves its sample at zero.
    const auto usable = [limit](uint16_t node) { return node < limit; };
    if (usable(SquirrelNode_Run__30005_Run)) {
        const uint32_t run = SquirrelNode_Run__30005_Run;
        JointSample* cycle = GetJointSample(kRunCycleSample);
        QMP::Vector3 delta;
        QMP::Quat attitude;
        float time = 0.0f;
        if (cycle && SampleTrajectoryDeltaBetweenTimes(run, 0.0f, GetNodeClipDuration(run), 0, delta, attitude, time)) {
            cycle->position = delta;
            cycle->orientation = attitude;
            cycle->time = time;
        }
        CacheTrajectoryDeltaBetweenEvents(kRunSample, run, 0, 0, 0, 1, 0);
    }
    if (usable(SquirrelNode_Run_To_Idle__30006_RuntoIdle))
        CacheTrajectoryDeltaBetweenEvents(kRunToIdleSample, SquirrelNode_Run_To_Idle__30006_RuntoIdle, 0, 1, 0, 2, 0);
}
