/*
 * Steps touch, bindings and motion as one unit; touch goes first each frame, so touch listeners
 * run before any binding callback.
 */
#include "TavInput.h"

#include "TavEventSystem.h"
#include "TavMotion.h"
#include "TavTouch.h"

void TavInput::Initialise()
{
    TavTouch::Initialise();
    TavEventSystem::Initialise();
    TavMotion::Initialise();
}

void TavInput::Update()
{
    TavTouch::Update();
    TavEventSystem::Update();
    TavMotion::Update();
}

void TavInput::Deinitialise()
{
    TavMotion::Deinitialise();
    TavEventSystem::Deinitialise();
    TavTouch::Deinitialise();
}
