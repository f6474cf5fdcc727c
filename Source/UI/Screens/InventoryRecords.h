#pragma once

// The plain records the inventory's catalogue model, its controllers and the
// game hand each other: a world object's object spec, the object the
// placement holds, a repair timer, the character's uniform, a popup and an
// offer. No behaviour; the game fills them, the inventory reads them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace inventory {

// Game events the inventory posts.
enum : int32_t {
    kEventCategoryShown = 32,
    kEventDetailsShown = 33,
    kEventPurchased = 35,
    kEventPurchaseCancelled = 36,
    kEventDetailsClosed = 37,
    kEventItemPlaced = 57,
    kEventRepairedNow = 60,
    kEventConsumableUsed = 61,
    kEventCategoriesShown = 62,
    kEventInventoryClosed = 63,
    kEventDeflectStarted = 64,
    kEventHowToClosed = 77,
    kEventUniformChanged = 97,
    kEventCustomisationLeft = 100,
};

enum UniformSlot : int32_t { kSlotSuit = 0, kSlotBelt = 1, kSlotHeadband = 2 };

// A world object's object spec, as the inventory reads it.
struct ObjectSpecFacts {
    std::string name;        // the object spec's name ("ST_Basketball")
    std::string factoryType; // "IceRink", ...
    std::string shopItemId;
    bool repairable = false;
    bool infinite = false;
    bool canMove = true;     // "CanMoveInObjectPlacement"
};

// The object the placement manager holds.
struct SelectedObject {
    std::string specItemId;  // its object spec's shop item id
    bool fromWorld = false;  // picked up from the world (not a new copy)
    float damage = 0.0f;     // percent
    bool hoopBall = false;   // labelled "HoopBallCreate"
};

// A running repair timer of an item.
struct RepairTimer {
    int32_t id = -1;
    int32_t secondsLeft = 0;
};

// A colour entry of the uniform: its identifier and colours (0..1).
struct UniformColour {
    std::string id;
    float colour[3] = {};
    float specular[3] = {};
    float specularPower = 0.0f;
};

// The character's uniform: its three colour entries' identifiers and the
// requested outfit.
struct Uniform {
    std::string colours[3]; // by UniformSlot
    int32_t outfit = 0;
};

// Who hears a popup's answer: the button (1 first, 0 dismissed) and the
// item id the popup was queued with.
class PopupAnswer {
public:
    virtual ~PopupAnswer() = default;
    virtual void Answered(int32_t result, const char* itemId) = 0;
};

// A popup of the flow queue.
struct Popup {
    const char* name = "";
    int32_t priority = 1;
    const char* title = "";
    const char* body = "";
    const char* button = "TXT_OK";
    const char* picture = "";
    PopupAnswer* closed = nullptr; // not owned; lives as long as the program; null: nobody
    const char* itemId = "";
};

struct SpecialOffer {
    const char* shopId = "";
    const char* title = "";
    const char* description = "";
    const char* icon = "";
    const char* promoText = "";
    const char* tagText = "";
};

using MetricsParameters = std::vector<std::pair<std::string, std::string>>;

} // namespace inventory
