#pragma once

// Clearing the courtyard from the inventory: every placed object goes (the
// player's copies come back), and an ice rink, which stands alone, is
// cleared before a replacement is put out.

#include <cstdint>

class InventoryCatalogueModel;
class InventoryView;

class InventoryClearing {
public:
    // What clearing asks of the game. Main thread only.
    class Game {
    public:
        virtual ~Game() = default;
        virtual int32_t CountDestructible() const = 0;
        virtual int32_t RemoveAllPlacedObjects() = 0; // how many went
        virtual void CollectAll() = 0;
        virtual void AbortActiveMinigame() = 0;
        // Every object of the factory type goes at a random moment within
        // the next second.
        virtual void SetRandomDelayForFactoryType(const char* type) = 0;
        virtual void LogCleanUp(int32_t kind) = 0;
        virtual void PlayAudio(const char* name) = 0;
    };

    InventoryClearing(InventoryCatalogueModel& model, InventoryView& view) : m_model(model), m_view(view) {}
    void SetGame(Game* game) { m_game = game; }

    // Whether anything stands that clearing would take away.
    bool HasSomethingToClear() const;
    // The clear button: everything placed goes.
    void Clear();
    // The player agreed to clear for the item (the shop item id), which is
    // then used.
    void Confirmed(const char* itemId);

private:
    InventoryCatalogueModel& m_model;
    InventoryView& m_view;
    Game* m_game = nullptr;
};
