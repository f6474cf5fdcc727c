/*
 * Keeps the given position and records the class name on each construction.
 */
#include "InteractionStandIns.h"

#include "StandInRecord.h"

BalloonInteraction::BalloonInteraction(const ExtendedTouchEvent& touch, const Vector4& inPosition)
    : Interaction(touch), position(inPosition)
{
    standins::Record("BalloonInteraction");
}
