#pragma once

// The main camera as the interactions see it without one: no ray, no ground,
// no position, no framer, nothing under a pixel (the base view's answers). A
// test overrides what its camera answers.

#include "Interactions/InteractionCamera.h"

using QuietInteractionCamera = InteractionCamera::View;
