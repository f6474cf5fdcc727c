/*
 * Lets start-up and shutdown run through the animation calls with no effect. No state is kept, so
 * their order does not matter here.
 */
#include "TavKinetraStandIn.h"

void TavKinetraStandIn::Initialise(void*)
{
}

void TavKinetraStandIn::Shutdown()
{
}

void TavKinetraStandIn::CreatePhysicsScene()
{
}

void TavKinetraStandIn::LoadNetworkDefinitions()
{
}

void TavKinetraStandIn::UnloadNetworkDefinitions()
{
}
