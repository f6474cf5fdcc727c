/*
 * Describes the chicken's animation network to the shared event handler: which node stands for
 * which named event, and which clips are measured for distance and time. The tables hold addresses
 * of name table entries, so the node ids are looked up when they are needed. Most of the end
 * events name the idle node, which therefore cannot tell by itself which action has ended.
 * Curl_End is different: it names the ball loop, and the way back to idle is marked by UnCurl_End.
 * ChickenAiManager uses the measured samples for the chicken's stride and stopping distance.
 */
#include "Chicken/AI/ChickenAnimEventHandler.h"

#include "AnimNetworkIdsChicken.h"

namespace {

using namespace AnimNetworkIds;

// Read through the name table at each load, so a definition bound again is
// followed.
const AnimalAnimEventHandler::FlagRow kChickenFlags[ChickenAnimEventHandler::kFlagCount] = {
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

// The run and the squirrel ride between their first two duration events,
// the whole walk cycle, the walk between its duration events, the walk to
// idle between its.
const AnimalAnimEventHandler::SampleRow kChickenSamples[] = {
    {.sample = ChickenAnimEventHandler::kRunSample, .node = &ChickenNode_Locomotion__20008_Run},
    {.sample = ChickenAnimEventHandler::kSquirrelRideSample,
     .node = &ChickenNode_SquirrelRide__30036_Squirrel_Chicken_Ride},
    {.sample = ChickenAnimEventHandler::kWalkCycleSample, .node = &ChickenNode_Locomotion__20002_Walk, .wholeClip = true},
    {.sample = ChickenAnimEventHandler::kWalkSample, .node = &ChickenNode_Locomotion__20002_Walk},
    {.sample = ChickenAnimEventHandler::kWalkToIdleSample, .node = &ChickenNode_WalkToIdle__20007_WalkToIdle},
};

// Ties the tables to the functions that bind and unbind the chicken's name table. The flag table
// is sized by kFlagCount, so too many rows do not compile, while missing rows would be left empty
// without an error. The sample table takes its size from its rows, so kSampleCount has to be kept
// in step by hand when a sample is added or dropped.
const AnimalAnimEventHandler::Species kChickenNetwork = {
    .name = "chicken",
    .nodeCount = ChickenAnimEventHandler::kNodeCount,
    .sampleCount = ChickenAnimEventHandler::kSampleCount,
    .flags = kChickenFlags,
    .samples = kChickenSamples,
    .bind = BindChicken,
    .unbind = UnbindChicken,
};

} // namespace

// The record is a constant of this file and lasts as long as the program, so the reference may be
// kept.
const AnimalAnimEventHandler::Species& ChickenAnimEventHandler::GetSpecies()
{
    return kChickenNetwork;
}

// Each call makes a new handler and hands it out as the general cache type. ChickenAiManager gets
// back to the chicken's type with a dynamic_cast, so a cache made in another way would leave its
// walk without measured distances.
AnimNetworkCache* ChickenAnimEventHandler::Create()
{
    return new ChickenAnimEventHandler();
}
