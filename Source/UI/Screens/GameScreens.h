#pragma once

// Puts this library's screens on the canvas and behind the game's display
// link: registers each class with the canvas (UICanvas::RegisterScreenClass)
// and installs their operations as the HudLink display, so the profile, the
// canvas and the game framework reach the real display. The game's boot
// calls it once, before the first UICanvas::CreateScreens. The shop and
// reward screens are made with the game they ask (not owned; it outlives
// every screen the canvas makes).

namespace ShopScreens {
class Services;
}

namespace GameScreens {

void RegisterAll(ShopScreens::Services& shop);

} // namespace GameScreens
