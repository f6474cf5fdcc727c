#pragma once

// The screen of the normal play view ("scr_home"). Each time it shows it
// restores the panels that belong to it: the inventory's place-mode panel
// while an object is being placed, its interactive panel in the balloon mode,
// and the ice rink's object bar while an ice rink stands. What it asks of the
// inventory, placement, world and experience bar comes through the Panels it
// is made with (none: nothing to restore). Main thread only.

#include "ScreenInterface.h"

#include <cstdint>

class ScreenHome final : public ScreenInterface {
public:
    static constexpr const char* kClassName = "ScreenHome";

    // What the screen asks of the inventory, placement, the world and the
    // experience bar; the game implements it once, tests their own.
    class Panels {
    public:
        virtual ~Panels() = default;
        virtual bool PlacementActive() const = 0;
        // The inventory's place panel, no item.
        virtual void OpenPlaceMode() = 0;
        // The inventory's mode (1: balloons).
        virtual int32_t InteractionMode() const = 0;
        virtual void InteractiveOpen() = 0;
        virtual int32_t CountByFactoryType(const char* factoryType) const = 0;
        virtual void ShowDamage(const char* name, float barStart, float barValue, bool hasClose,
                                bool hasProgressBar) = 0;
    };
    // Not yet a listener. The panels it restores (null: none, nothing to
    // restore) outlive the screen.
    explicit ScreenHome(Panels* panels);

    void OnShow() override;

private:
    Panels* m_panels;
};
