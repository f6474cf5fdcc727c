#pragma once

// Puts this library's screens on the canvas and behind the game's display
// link: registers each class with the canvas (UICanvas::RegisterScreenClass)
// and installs their operations as the HudLink display, so the profile, the
// canvas and the game framework reach the real display. The game's boot
// calls it once, before the first UICanvas::CreateScreens. The shop and
// reward screens are made with the game they ask (not owned; it outlives
// every screen the canvas makes); the other screens are made with what they
// ask of the game from the Services their Screens hold. The screens are
// objects in Screens; the game reaches one through UICanvas::FindScreen.

#include "ScreenCustomisation.h"
#include "ScreenGeneratorCollect.h"
#include "ScreenHome.h"
#include "ScreenLegal.h"
#include "ScreenPopup.h"
#include "ScreenQuestPause.h"
#include "ScreenSettings.h"
#include "SubScreenCamera.h"
#include "SubScreenCurrency.h"
#include "SubScreenQuests.h"
#include "SubScreenXP.h"

#include <memory>

namespace ShopScreens {
class Services;
}

namespace GameScreens {

// What the screens ask of the game, each screen made with its own (null: the
// screen asks nothing of it, as its class says). Not owned: each outlives
// every screen made with it.
struct Services {
    ScreenLegal::WebPages* webPages = nullptr;
    ScreenHome::Panels* homePanels = nullptr;
    ScreenGeneratorCollect::Sources* collectPanel = nullptr;
    SubScreenCamera::Flow* camera = nullptr;
    ScreenPopup::Stock* popupStock = nullptr;
    ScreenSettings::Services* settings = nullptr;
    ScreenQuestPause::QuestLine* questPause = nullptr;
    ScreenCustomisation::Game* customisation = nullptr;
    SubScreenCurrency::Game* currency = nullptr;
    SubScreenXP::Game* experienceBar = nullptr;
    SubScreenQuests::QuestLine* questsPanel = nullptr;
};

// Where the screens the canvas makes live, between UICanvas::CreateScreens
// and DestroyScreens. Kept by the boot's composition; it must outlive the
// canvas's use of the classes registered into it: going, it deletes any
// screen still there, forgets the registrations and takes its display off
// the HudLink.
class Screens {
public:
    Screens();
    ~Screens();
    Screens(const Screens&) = delete;
    Screens& operator=(const Screens&) = delete;

    struct Slots;
    Slots& GetSlots() { return *m_slots; }
    // Read as each screen is made: filled before UICanvas::CreateScreens.
    Services& GetServices() { return m_services; }

private:
    std::unique_ptr<Slots> m_slots;
    Services m_services;
};

void RegisterAll(Screens& screens, ShopScreens::Services& shop);

} // namespace GameScreens
