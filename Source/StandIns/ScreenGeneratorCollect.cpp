/*
 * Records shown gains and the closing call, with no screen opened.
 */
#include "ScreenGeneratorCollect.h"

#include "StandInRecord.h"

void ScreenGeneratorCollect::ShowGain([[maybe_unused]] float x, [[maybe_unused]] float y,
                                      [[maybe_unused]] int32_t amount, [[maybe_unused]] const char* currency)
{
    // currency must not be null, as %s reads it. A gain of 5 at (0.5, 0.25) in "coins" gives
    // "0.5,0.25,5,coins".
    standins::RecordF("ScreenGeneratorCollect::ShowGain", "%g,%g,%d,%s", static_cast<double>(x), static_cast<double>(y),
                      amount, currency);
}

void ScreenGeneratorCollect::Close()
{
    standins::Record("ScreenGeneratorCollect::Close");
}
