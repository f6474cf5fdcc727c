#pragma once

// The standing biped the biped benches time: created, its standing balance
// started with stepping off, and stepped a few frames so the timed frames
// begin on a settled body. False when it cannot be made.

#include "StandingBiped.h"

#include "QMBipedBehaviours/Behaviours/Behaviours.h"

#include <string>

inline bool StartStandingBiped(standingbiped::StandingBiped& biped, int warmUpFrames)
{
    std::string error;
    if (!biped.create(error))
        return false;
    QMBipedBehaviours::BalanceBehaviour* balance = biped.startStandingBalance();
    if (!balance)
        return false;
    balance->getData().stepWithLegs = false;
    for (int i = 0; i < warmUpFrames; ++i)
        biped.step();
    return true;
}
