/*
 * Records the ray's limit and reports no hit, leaving the hit structure unfilled.
 */
#include "CustomGrabPointManager.h"

#include "StandInRecord.h"

void* CustomGrabPointManager::FindNearest(const float*, const float*, float limit, CustomGrabPointHit*)
{
    standins::RecordF("CustomGrabPointManager::FindNearest", "%g", static_cast<double>(limit));
    return nullptr;
}
