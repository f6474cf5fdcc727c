// Clearing the courtyard from the inventory with small doubles of the world,
// the player's records and the screen.

#include "InventoryModelDouble.h"

#include "InventoryClearing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inventorytest {
namespace {

using InventoryCatalogue::Catalogue;
using InventoryCatalogue::Category;
using InventoryCatalogue::Item;

// The two numbers are independent: removing the placed objects leaves destructible as it was, so a
// test sets whichever of them its path asks about.
class CourtyardDouble final : public InventoryClearing::Game {
public:
    int32_t destructible = 0;
    int32_t placed = 0;
    std::vector<std::string> calls;

    int32_t CountDestructible() const override { return destructible; }
    // Returns how many objects went, taken before the number is reset, so a second removal returns
    // 0. The ice rink test leaves destructible at 0 and still expects the clearing sound, so this
    // result is what decides it.
    int32_t RemoveAllPlacedObjects() override
    {
        calls.push_back("removeAll");
        const int32_t n = placed;
        placed = 0;
        return n;
    }
    void CollectAll() override { calls.push_back("collectAll"); }
    void AbortActiveMinigame() override { calls.push_back("abortMinigame"); }
    void SetRandomDelayForFactoryType(const char* type) override { calls.push_back(std::string("delay ") + type); }
    void LogCleanUp(int32_t kind) override { calls.push_back("log " + std::to_string(kind)); }
    void PlayAudio(const char* name) override { calls.push_back(std::string("audio ") + name); }
};

class InventoryClearingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Catalogue c;
        Category& fun = c.categories.emplace_back();
        fun.id = "Fun";
        for (const char* id : {"rink", "crate"}) {
            Item& item = c.items.emplace_back();
            item.id = id;
            item.type = "placement";
            item.category = "Fun";
            // The category points into the items list while it is still being filled, so those
            // elements must stay where they are, both here and when the catalogue is moved into
            // the model.
            fun.items.push_back(&item);
        }
        c.shop = {&fun};
        m_model.SetCatalogue(std::move(c));
        m_model.SetGame(&m_records);
        m_clearing.SetGame(&m_game);
        // "IceRink" here must match the key that the test below puts in liveByFactory, since that
        // is how a standing rink is recognised. It is also the type named in the expected "delay
        // IceRink".
        m_records.specs["rink"] = {"ST_Rink", "IceRink", "rink", false, false, false};
        m_records.specs["crate"] = {"ST_Crate", "Crate", "crate", false, false, true};
    }

    RecordsDouble m_records;
    CourtyardDouble m_game;
    ViewDouble m_view;
    InventoryCatalogueModel m_model;
    InventoryClearing m_clearing{m_model, m_view};
};

// With nothing placed, clearing is still logged and the removal still asked for. It returns 0, so
// there is no sound and the screen stays open. With four placed, both follow.
TEST_F(InventoryClearingTest, ClearingClosesTheInventoryOnlyWhenSomethingWent)
{
    m_clearing.Clear();
    EXPECT_EQ(m_game.calls, (std::vector<std::string>{"log 1", "removeAll"}));
    EXPECT_TRUE(m_view.calls.empty());
    m_game.placed = 4;
    m_game.destructible = 4;
    EXPECT_TRUE(m_clearing.HasSomethingToClear());
    m_game.calls.clear();
    m_clearing.Clear();
    EXPECT_EQ(m_game.calls, (std::vector<std::string>{"log 1", "removeAll", "audio WORLDCLEAR"}));
    EXPECT_EQ(m_view.calls, std::vector<std::string>{"closeAll"});
}

// Confirming a rink collects what is there before removing it, and closes the inventory before
// using the item. Unlike Clear, it writes no clean-up log.
TEST_F(InventoryClearingTest, AnIceRinkClearsTheCourtyardFirstAndAReplacementEndsTheRinkBeforeItIsUsed)
{
    m_game.placed = 2;
    m_clearing.Confirmed("rink");
    EXPECT_EQ(m_game.calls, (std::vector<std::string>{"collectAll", "removeAll", "audio WORLDCLEAR"}));
    EXPECT_EQ(m_view.calls, (std::vector<std::string>{"closeAll", "use rink forced"}));
    // With a rink standing, another item ends its minigame and lets it go.
    m_records.liveByFactory["IceRink"] = 1;
    m_game.calls.clear();
    m_view.calls.clear();
    // Replacing the rink removes no other objects and does not ask for the inventory to be closed.
    m_clearing.Confirmed("crate");
    EXPECT_EQ(m_game.calls, (std::vector<std::string>{"abortMinigame", "delay IceRink"}));
    EXPECT_EQ(m_view.calls, std::vector<std::string>{"use crate forced"});
    // An item the catalogue lacks is not used.
    m_view.calls.clear();
    m_clearing.Confirmed("unknown");
    EXPECT_TRUE(m_view.calls.empty());
}

} // namespace
} // namespace inventorytest
