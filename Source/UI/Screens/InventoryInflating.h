#pragma once

// Inflating balloons from the inventory: choosing a balloon item opens the
// interactive bar with that colour, and the player's finger on the bar blows
// one up and lets it go.

#include "InventoryCatalogue.h"

#include <cstdint>

class InventoryCatalogueModel;
class InventoryView;

class InventoryInflating {
public:
    // What inflating asks of the game: the interactive mode and the
    // balloons. Main thread only.
    class Game {
    public:
        virtual ~Game() = default;
        virtual void SetInteractiveMode(int32_t mode) = 0; // 0 none, 1 balloons
        virtual int32_t BalloonType() const = 0;
        virtual void SetBalloonType(int32_t type) = 0;
        virtual void* SpawnBalloon(float x, float y) = 0; // null: none
        virtual void ClearSpawnedBalloons() = 0;
    };

    InventoryInflating(InventoryCatalogueModel& model, InventoryView& view) : m_model(model), m_view(view) {}
    void SetGame(Game* game) { m_game = game; }

    // Uses a balloon item: its colour on the interactive bar.
    void Use(const InventoryCatalogue::Item& item);
    // The balloon item of the colour chosen; null when the catalogue has
    // none.
    const InventoryCatalogue::Item* ChosenBalloon();
    // The finger went down on the bar at (x, y) in screen pixels, and up.
    void Start(float x, float y);
    void Stop();
    void EndInteractiveMode();
    void Reset() { m_spawned = nullptr; }

private:
    InventoryCatalogueModel& m_model;
    InventoryView& m_view;
    Game* m_game = nullptr;
    void* m_spawned = nullptr; // the balloon being blown up
};
