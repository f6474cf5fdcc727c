#pragma once

// What a species is to the shared animal machinery, as data: the sleep
// timer and target volumes its manager uses, and the requests, timings and
// offsets of the states it fills the shared composites with. A species'
// record lives as long as the program; the request ids and node ids it
// names are the slots its network's binding fills, read each time a state
// is made, so a network bound again is followed.

#include "QMP/Vector3.h"

#include <cstdint>

class AnimationRequest;

// A request of the species' network: its id and the flags that mark its
// animation's begin and end (-1: none).
struct AnimalRequestRow {
    const int32_t* id = nullptr;
    int32_t beginFlag = -1;
    int32_t endFlag = -1;

    // The request; id -1 for a row without a slot.
    AnimationRequest Make() const;
};

// A drop: the tell the animal plays first and the drop that releases the
// item at an offset in the animal's own frame, pushed out of it (N).
struct AnimalDropRow {
    const char* tellName = "";
    AnimalRequestRow tell;
    AnimalRequestRow drop;
    QMP::Vector3 releaseOffset{0.0f, 0.0f, 0.0f, 0.0f};
    float launchStrength = 0.0f;
};

struct AnimalSpecies {
    // The manager's.
    const char* sleepTimerName = "";
    const char* sharedVolume = "AnimalPlayground";
    const char* ownVolume = "";
    AnimalRequestRow idle;
    AnimalRequestRow turnLeft;
    AnimalRequestRow turnRight;

    // The animated behaviour's: confused, poked (with its angle parameter's
    // node), the item drop and the orb drop (offered for callers; no
    // transition reaches it), the tells' random time in seconds, and the
    // flight from the player: how far (m) and at which speed (0 walk, 1 run).
    AnimalRequestRow confused;
    AnimalRequestRow poked;
    const uint16_t* pokeAngleParameter = nullptr;
    AnimalDropRow dropItem;
    AnimalDropRow dropXpOrb;
    float minTellTime = 4.0f;
    float maxTellTime = 6.0f;
    float scuttleDistance = 2.0f;
    float scuttleSpeed = 0.0f;
    // The sleep, and the eye textures it swaps while it plays (both named,
    // and only on a model that has both; null: none).
    AnimalRequestRow sleep;
    const char* eyeOpenTexture = nullptr;
    const char* eyeClosedTexture = nullptr;

    // The physical behaviour's.
    AnimalRequestRow curl;
    AnimalRequestRow uncurl;
};
