#include "TavInput.h"

#include "TavTouch.h"

void TavInput::Initialise()
{
    TavTouch::Initialise();
}

void TavInput::Update()
{
    TavTouch::Update();
}

void TavInput::Deinitialise()
{
    TavTouch::Deinitialise();
}
