#pragma once

// Putting the player's items into the world from the inventory: a new copy
// goes to the placement to be moved and confirmed (or straight into the
// world for an object that cannot move), an entity set is laid out at once,
// a repairable item the player has none left of brings the camera to the
// one standing; confirming keeps the copy, cancelling gives an undamaged one
// back. The world's cap on objects is told once.

#include "InventoryCatalogue.h"
#include "InventoryRecords.h"

#include <cstdint>

class InventoryCatalogueModel;
class InventoryView;

class InventoryPlacing {
public:
    // What placing asks of the game: the placement, the world's objects and
    // the player's copies. Main thread only.
    class Game {
    public:
        virtual ~Game() = default;
        virtual bool SelectedObject(inventory::SelectedObject* out) = 0;
        virtual void PlaceNewObject(const char* specName) = 0; // opens place mode itself
        virtual bool CanPlaceSelected() const = 0;
        virtual bool CanRotateSelected() const = 0;
        virtual void RotateSelected(float radians) = 0;
        virtual void FinishPlacement() = 0;
        virtual void CancelPlacement() = 0;
        virtual void StartPlacement(void* object) = 0;
        virtual void CreateInWorld(const char* specName) = 0; // at the identity, appearing
        virtual bool HasEntitySet(const char* itemId) const = 0;
        virtual void LoadEntitySet(const char* itemId) = 0; // places it, checks the cap, focuses
        virtual void CreateHoopBasketball() = 0;           // beside the selected object
        virtual int32_t CheckObjectCap() = 0;
        virtual bool SeenObjectCapPopup() const = 0;
        virtual void SetSeenObjectCapPopup() = 0;
        // Brings the camera to the first live object of an object spec;
        // false when there is none.
        virtual bool FocusOnFirstOf(const char* specName) = 0;
        virtual const char* ActiveMinigameItem() const = 0;
        virtual int32_t CountDestructible() const = 0;
        virtual void AddItem(const char* id, int32_t count) = 0; // with a save request
        virtual void RemoveItem(const char* id, int32_t count) = 0;
        virtual void QueuePopup(const inventory::Popup& popup) = 0;
    };

    InventoryPlacing(InventoryCatalogueModel& model, InventoryView& view) : m_model(model), m_view(view) {}
    void SetGame(Game* game) { m_game = game; }

    // Uses a placement item: places a copy, or points at the one standing.
    void Use(const InventoryCatalogue::Item& item);
    // The object the placement holds; false when none.
    bool Selected(inventory::SelectedObject* out);
    bool CanPlace() const;
    bool CanRotate() const;
    // Turns the held object by one step.
    void Rotate();
    // Hands the placement an object picked up from the world.
    void StartPlacement(void* object);
    // Confirms or cancels the held object.
    void Finish(bool confirm);
    // A hoop's basketball beside the held hoop, unless one is out already.
    bool CreateHoopBall();
    // The cap popup, the first time only; false when already seen.
    bool ShowObjectCapPopup();
    // Entity sets placed closer together than this (game-clock seconds)
    // are refused: a double tap lays out one set.
    static constexpr int64_t kEntitySetSpacing = 2;
    // Lets the next entity set be placed at once.
    void ResetEntitySetSpacing() { m_lastEntitySetTime = 0; }

private:
    bool CreateHoopBallFor(const inventory::SelectedObject& placed);

    InventoryCatalogueModel& m_model;
    InventoryView& m_view;
    Game* m_game = nullptr;
    int64_t m_lastEntitySetTime = 0;
};
