/*
 * Takes the store's two texts and ignores them, so nothing is started.
 */
#include "TavIAPStandIn.h"

void TavIAPStandIn::InitialiseStoreManager(const TavStringT&, const TavStringT&)
{
}
