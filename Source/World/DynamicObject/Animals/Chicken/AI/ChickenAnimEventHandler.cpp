#include "Chicken/AI/ChickenAnimEventHandler.h"

#include "AnimEventNames.h"
#include "AnimNetworkIdsChicken.h"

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
// followed.
const FlagRow kFlags[ChickenAnimEventHandler::kFlagCount] = {
    {"Confused_Begin", &ChickenNode_Confused__20033_Confused_ChickenBall1, "Confused|_20033_Confused_ChickenBall1"},
    {"Confused_End", &ChickenNode_Idle__20001_Idle, "Idle|_20001_Idle"},
    {"Curl_Begin", &ChickenNode_Physical_Curl__20030_Chicken_Curl_Ball, "Physical|Curl|_20030_Chicken_Curl_Ball"},
    {"Curl_End", &ChickenNode_Physical_CurlIdle__20031_Chicken_Ball_Loop, "Physical|CurlIdle|_20031_Chicken_Ball_Loop"},
    {"FlyAttempt_Begin", &ChickenNode_FlyAttempt__20040_Chicken_Flying_idle, "FlyAttempt|_20040_Chicken_Flying_idle"},
    {"FlyAttempt_End", &ChickenNode_Idle__20001_Idle, "Idle|_20001_Idle"},
    {"Hop_Begin", &ChickenNode_Hop__20005_Hop, "Hop|_20005_Hop"},
    {"Hop_End", &ChickenNode_Idle__20001_Idle, "Idle|_20001_Idle"},
    {"Idle", &ChickenNode_Idle__20001_Idle, "Idle|_20001_Idle"},
    {"Pace_Begin", &ChickenNode_Locomotion_BlendN1, "Locomotion|BlendN1"},
    {"Pace_End", &ChickenNode_Idle__20001_Idle, "Idle|_20001_Idle"},
    {"Peck_Begin", &ChickenNode_PeckGround__20003_PeckGround, "PeckGround|_20003_PeckGround"},
    {"Peck_End", &ChickenNode_Idle__20001_Idle, "Idle|_20001_Idle"},
    {"PhotoBomb_Begin", &ChickenNode_PhotoBomb__20037_Chicken_Photo_Bomb, "PhotoBomb|_20037_Chicken_Photo_Bomb"},
    {"PhotoBomb_End", &ChickenNode_Idle__20001_Idle, "Idle|_20001_Idle"},
    {"Poked_Begin", &ChickenNode_ActiveState11842_Poke1, "ActiveState11842_Poke1"},
    {"Poked_End", &ChickenNode_Idle__20001_Idle, "Idle|_20001_Idle"},
    {"Sleep_Begin", &ChickenNode_Sleep, "Sleep"},
    {"Sleep_End", &ChickenNode_Idle__20001_Idle, "Idle|_20001_Idle"},
    {"SquirrelRide_Begin", &ChickenNode_SquirrelRide__30036_Squirrel_Chicken_Ride,
     "SquirrelRide|_30036_Squirrel_Chicken_Ride"},
    {"SquirrelRide_End", &ChickenNode_Idle__20001_Idle, "Idle|_20001_Idle"},
    {"TurnLeft_Begin", &ChickenNode_TurnLeft__20012_Turn_L, "TurnLeft|_20012_Turn_L"},
    {"TurnLeft_End", &ChickenNode_Idle__20001_Idle, "Idle|_20001_Idle"},
    {"TurnRight_Begin", &ChickenNode_TurnRight__20013_Turn_R, "TurnRight|_20013_Turn_R"},
    {"TurnRight_End", &ChickenNode_Idle__20001_Idle, "Idle|_20001_Idle"},
    {"UnCurl_Begin", &ChickenNode_Physical_Uncurl__20032_Chicken_Uncurl, "Physical|Uncurl|_20032_Chicken_Uncurl"},
    {"UnCurl_End", &ChickenNode_Idle__20001_Idle, "Idle|_20001_Idle"},
};

} // namespace

AnimNetworkCache* ChickenAnimEventHandler::Create()
{
    return new ChickenAnimEventHandler();
}

const char* ChickenAnimEventHandler::GetFlagName(uint32_t flag) const
{
    return flag < kFlagCount ? kFlags[flag].name : "";
}

const char* ChickenAnimEventHandler::GetEventTrackName(uint32_t index) const
{
    return index < AnimEventNames::kCount ? AnimEventNames::Names[index].CStr() : "";
}

float ChickenAnimEventHandler::GetSampleDistance(uint32_t sample) const
{
    if (sample >= kSampleCount)
        return 0.0f;
    const QMP::Vector3& p = GetCachedJointPosition(sample);
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z + p.w * p.w);
}

float ChickenAnimEventHandler::GetSampleTime(uint32_t sample) const
{
    return sample < kSampleCount ? GetCachedJointSampleTime(sample) : 0.0f;
}

void ChickenAnimEventHandler::OnInitialise()
{
    m_skipped.clear();
    for (uint32_t i = 0; i < kSampleCount; ++i)
        if (JointSample* sample = GetJointSample(i))
            *sample = JointSample{};
    const KR::NetworkDef* definition = GetNetworkDef();
    if (!definition) {
        UnbindChicken();
        return;
    }
    BindChicken(*definition);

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
        std::fprintf(stderr, "The chicken network lacks %zu flagged nodes; their flags are skipped: %s\n",
                     m_skipped.size(), list.c_str());
    }

    // A clip without its events (or missing) leaves its sample at zero.
    const auto usable = [limit](uint16_t node) { return node < limit; };
    if (usable(ChickenNode_Locomotion__20008_Run))
        CacheTrajectoryDeltaBetweenEvents(kRunSample, ChickenNode_Locomotion__20008_Run, 0, 0, 0, 1, 0);
    if (usable(ChickenNode_SquirrelRide__30036_Squirrel_Chicken_Ride))
        CacheTrajectoryDeltaBetweenEvents(kSquirrelRideSample, ChickenNode_SquirrelRide__30036_Squirrel_Chicken_Ride,
                                          0, 0, 0, 1, 0);
    if (usable(ChickenNode_Locomotion__20002_Walk)) {
        const uint32_t walk = ChickenNode_Locomotion__20002_Walk;
        JointSample* cycle = GetJointSample(kWalkCycleSample);
        QMP::Vector3 delta;
        QMP::Quat attitude;
        float time = 0.0f;
        if (cycle && SampleTrajectoryDeltaBetweenTimes(walk, 0.0f, GetNodeClipDuration(walk), 0, delta, attitude, time)) {
            cycle->position = delta;
            cycle->orientation = attitude;
            cycle->time = time;
        }
        CacheTrajectoryDeltaBetweenEvents(kWalkSample, walk, 0, 0, 0, 1, 0);
    }
    if (usable(ChickenNode_WalkToIdle__20007_WalkToIdle))
        CacheTrajectoryDeltaBetweenEvents(kWalkToIdleSample, ChickenNode_WalkToIdle__20007_WalkToIdle, 0, 0, 0, 1, 0);
}
