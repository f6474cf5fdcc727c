#pragma once

// The screen of the normal play view ("scr_home"). Each time it shows it
// restores the panels that belong to it: the inventory's place-mode panel
// while an object is being placed, its interactive panel in the balloon mode,
// and the ice rink's object bar while an ice rink stands. What it asks of the
// inventory, placement, world and experience bar comes through Hooks (the
// game's boot installs them; unset: nothing to restore). Main thread only.

#include "ScreenInterface.h"

#include <cstdint>

class ScreenHome final : public ScreenInterface {
public:
    static ScreenHome* Create();
    static void Destroy();
    static ScreenHome* GetInstance() { return s_instance; }

    struct Hooks {
        bool (*placementActive)() = nullptr;
        void (*openPlaceMode)() = nullptr;           // the inventory's place panel, no item
        int32_t (*interactionMode)() = nullptr;      // the inventory's mode (1: balloons)
        void (*interactiveOpen)() = nullptr;
        int32_t (*countByFactoryType)(const char* factoryType) = nullptr;
        void (*showDamage)(const char* name, float barStart, float barValue, bool hasClose,
                           bool hasProgressBar) = nullptr;
    };
    static void SetHooks(const Hooks& hooks);

    void OnShow() override;

private:
    ScreenHome();
    static ScreenHome* s_instance;
};
