// Inflating balloons from the inventory with small doubles of the balloons,
// the player's records and the screen.

#include "InventoryModelDouble.h"

#include "InventoryInflating.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inventorytest {
namespace {

using InventoryCatalogue::Catalogue;
using InventoryCatalogue::Category;
using InventoryCatalogue::Item;

// The mode and the type are plain fields that a test reads back, while spawning and clearing go
// into calls, where their order matters.
class BalloonsDouble final : public InventoryInflating::Game {
public:
    int32_t mode = 0;
    int32_t type = 0;
    int32_t balloon = 0; // what SpawnBalloon hands out
    std::vector<std::string> calls;

    void SetInteractiveMode(int32_t m) override { mode = m; }
    int32_t BalloonType() const override { return type; }
    void SetBalloonType(int32_t t) override { type = t; }
    void* SpawnBalloon(float x, float y) override
    {
        // The casts drop the fraction, so the text reads "spawn 120,300" and not the six decimals
        // that std::to_string writes for a float.
        calls.push_back("spawn " + std::to_string(static_cast<int32_t>(x)) + "," +
                        std::to_string(static_cast<int32_t>(y)));
        // The number serves as both switch and object: at 0 no balloon is handed out, otherwise
        // its own address stands for one. Nothing is allocated, so the handle must not be freed.
        return balloon ? &balloon : nullptr;
    }
    void ClearSpawnedBalloons() override { calls.push_back("clear"); }
};

class InventoryInflatingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Catalogue c;
        Category& balloons = c.categories.emplace_back();
        balloons.id = "Balloons";
        // Counting from 0, green is at position 3, which is the type the first test expects for
        // it.
        for (const char* id : {"balloon_red", "balloon_blue", "balloon_pink", "balloon_green", "balloon_multi"}) {
            Item& item = c.items.emplace_back();
            item.id = id;
            item.type = "balloon";
            item.category = "Balloons";
            balloons.items.push_back(&item);
        }
        c.shop = {&balloons};
        m_model.SetCatalogue(std::move(c));
        m_model.SetGame(&m_records);
        m_inflating.SetGame(&m_game);
    }
    const Item& ItemOf(const char* id) { return *m_model.GetCatalogue().FindItem(id); }

    RecordsDouble m_records;
    BalloonsDouble m_game;
    ViewDouble m_view;
    InventoryCatalogueModel m_model;
    InventoryInflating m_inflating{m_model, m_view};
};

// Without one in the records, the mode stays 0 and the screen is not touched. With two, the mode
// becomes 1 and the bar opens before the how-to is asked for. The addresses are compared, so
// ChosenBalloon must return the catalogue's own item and not a copy.
TEST_F(InventoryInflatingTest, AnOwnedBalloonOpensTheBarInItsColour)
{
    m_inflating.Use(ItemOf("balloon_green"));
    EXPECT_EQ(m_game.mode, 0);
    EXPECT_TRUE(m_view.calls.empty());
    m_records.counts["balloon_green"] = 2;
    m_inflating.Use(ItemOf("balloon_green"));
    EXPECT_EQ(m_game.mode, 1);
    EXPECT_EQ(m_game.type, 3);
    EXPECT_EQ(m_inflating.ChosenBalloon(), &ItemOf("balloon_green"));
    EXPECT_EQ(m_view.calls, (std::vector<std::string>{"interactiveOpen", "howTo balloon_green"}));
    m_inflating.EndInteractiveMode();
    EXPECT_EQ(m_game.mode, 0);
}

// Type 7 lies past the five balloons set up here. The records are empty as well, so the fallback
// to red does not need a red balloon to be owned.
TEST_F(InventoryInflatingTest, AnUnknownTypeShowsTheRedBalloon)
{
    m_game.type = 7;
    EXPECT_EQ(m_inflating.ChosenBalloon(), &ItemOf("balloon_red"));
}

// The first spawn returns null, so letting go clears nothing. The second hands out a balloon and
// is followed by "clear". The list is not emptied in between, which is why the first spawn appears
// in both expectations.
TEST_F(InventoryInflatingTest, LettingGoClearsOnlyABalloonThatWasBlownUp)
{
    m_inflating.Start(120.0f, 300.0f);
    m_inflating.Stop();
    EXPECT_EQ(m_game.calls, std::vector<std::string>{"spawn 120,300"});
    m_game.balloon = 1;
    m_inflating.Start(10.0f, 20.0f);
    m_inflating.Stop();
    EXPECT_EQ(m_game.calls, (std::vector<std::string>{"spawn 120,300", "spawn 10,20", "clear"}));
}

} // namespace
} // namespace inventorytest
