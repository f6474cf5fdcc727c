/*
 * Supplies the tables that make the shared animation cache the squirrel's: the network node behind
 * each flag, the clips measured for distance and time, and the functions that bind and unbind the
 * network's ids. The constructor passes them to the base class through GetSpecies. Flag rows go by
 * position, so row n must describe the Flag of value n; the compiler rejects a row too many but
 * not two swapped rows. Every End flag except CurlEnd names the idle node, so an End flag says
 * only that the squirrel is idle again, not which clip it came from.
 */
#include "Squirrel/AI/SquirrelAnimEventHandler.h"

#include "AnimNetworkIdsSquirrel.h"

namespace {

using namespace AnimNetworkIds;

// Read through the name table at each load, so a definition bound again is
// followed. The confused pair has no names of the network's own; they are
// named like the others.
const AnimalAnimEventHandler::FlagRow kSquirrelFlags[SquirrelAnimEventHandler::kFlagCount] = {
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

// The whole run cycle, the run between its duration events 0 and 1, the run
// to idle between its events 1 and 2.
const AnimalAnimEventHandler::SampleRow kSquirrelSamples[] = {
    {.sample = SquirrelAnimEventHandler::kRunCycleSample, .node = &SquirrelNode_Run__30005_Run, .wholeClip = true},
    {.sample = SquirrelAnimEventHandler::kRunSample, .node = &SquirrelNode_Run__30005_Run},
    {.sample = SquirrelAnimEventHandler::kRunToIdleSample, .node = &SquirrelNode_Run_To_Idle__30006_RuntoIdle,
     .event0 = 1, .event1 = 2},
};

// Sample rows, unlike flag rows, carry their own index, so their order is free. The plain run row
// sets no events and takes the defaults, 0 and 1. The node count belongs to the network and has to
// change with it.
const AnimalAnimEventHandler::Species kSquirrelNetwork = {
    .name = "squirrel",
    .nodeCount = SquirrelAnimEventHandler::kNodeCount,
    .sampleCount = SquirrelAnimEventHandler::kSampleCount,
    .flags = kSquirrelFlags,
    .samples = kSquirrelSamples,
    .bind = BindSquirrel,
    .unbind = UnbindSquirrel,
};

} // namespace

// The record has static storage, so the reference stays valid for as long as a handler may use it.
const AnimalAnimEventHandler::Species& SquirrelAnimEventHandler::GetSpecies()
{
    return kSquirrelNetwork;
}

// Takes no arguments, so that its address can stand in a table of factories; the caller receives a
// newly allocated cache.
AnimNetworkCache* SquirrelAnimEventHandler::Create()
{
    return new SquirrelAnimEventHandler();
}

const char* SquirrelAnimEventHandler::GetFlagNodePath(uint32_t flag)
{
    // The last valid flag is 29, kUnCurlEnd; 30 and above never index the table. A negative number
    // turned into uint32_t becomes very large and is caught by the same test. The text is a
    // literal, so the caller must not free it.
    return flag < kFlagCount ? kSquirrelFlags[flag].path : "";
}
