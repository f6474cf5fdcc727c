#pragma once

// Puts this library's screens on the canvas and behind the game's display
// link: registers each class with the canvas (UICanvas::RegisterScreenClass)
// and installs their operations as the HudLink display, so the profile, the
// canvas and the game framework reach the real display. The game's boot
// calls it once, before the first UICanvas::CreateScreens. The shop and
// reward screens are made with the game they ask (not owned; it outlives
// every screen the canvas makes). The screens are objects in Screens; the
// game reaches one through UICanvas::FindScreen.

#include <memory>

namespace ShopScreens {
class Services;
}

namespace GameScreens {

// Where the screens the canvas makes live, between UICanvas::CreateScreens
// and DestroyScreens. Kept by the boot's composition; it must outlive the
// canvas's use of the classes registered into it: going, it deletes any
// screen still there and forgets the registrations.
class Screens {
public:
    Screens();
    ~Screens();
    Screens(const Screens&) = delete;
    Screens& operator=(const Screens&) = delete;

    struct Slots;
    Slots& GetSlots() { return *m_slots; }

private:
    std::unique_ptr<Slots> m_slots;
};

void RegisterAll(Screens& screens, ShopScreens::Services& shop);

} // namespace GameScreens
