/*
 * Checks the shop's load and unload cycle against files in a temporary folder, and checks the
 * content of the sample catalogue. The fixture redirects the resource and documents directories,
 * starts the two services, and stops them after unloading. Its tests write a default catalogue
 * first if they need one, call ShopMetadata::Load, then look at the results through
 * ShoppingInventory. The sample test uses neither the fixture nor the process's catalogue: it
 * builds a ShoppingCatalogue of its own.
 */
#include "ShopFixture.h"
#include "ShopMetadata.h"
#include "ShoppingInventory.h"
#include "TavFile.h"
#include "TavSvcsCommon.h"
#include "TavSvcsGameShop.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using shopfix::Category;
using shopfix::Document;
using shopfix::Group;
using shopfix::Item;

namespace {

class ShopMetadataTest : public ::testing::Test {
protected:
    // Creates the documents folder but not the bundle folder, which appears only when a test calls
    // WriteDefault. A test that skips that call therefore runs with no default catalogue.
    void SetUp() override
    {
        TavFile::SetResourceDirectory((m_folder.Str() + "/bundle").c_str());
        TavFile::SetDocumentsDirectory((m_folder.Str() + "/documents").c_str());
        std::filesystem::create_directories(m_folder.Path() / "documents");
        TavSvcsCommon::Initialise(TavStringT("key"), TavStringT("Tumbo"));
        TavSvcsGameShop::Initialise(TavStringT("key"), TavStringT("Tumbo"), TavStringT("DOCUMENTS:Data/Game"),
                                    TavStringT(""));
    }

    // The catalogue and services are process-wide and outlive the fixture, so they are released
    // here. Unload comes first, while the services are still running, and the services then stop
    // in the reverse of their starting order.
    void TearDown() override
    {
        ShopMetadata::Unload();
        ShoppingInventory::SetHooks(nullptr);
        TavSvcsGameShop::Shutdown();
        TavSvcsCommon::Deinitialise();
    }

    // Must run before ShopMetadata::Load for the text to be picked up. Truncation makes a second
    // call replace the earlier text.
    void WriteDefault(const std::string& text)
    {
        const std::filesystem::path path = m_folder.Path() / "bundle/Media/Metadata/shop.json";
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    tavtest::TempDir m_folder;
};

TEST_F(ShopMetadataTest, LoadBuildsTheDefaultCatalogueAndUnloadEmptiesIt)
{
    WriteDefault(Document(Group("Shop", "1", Category("Trampolines", "1", Item("tramp")))));
    ShopMetadata::Load();
    EXPECT_TRUE(ShopMetadata::IsLoaded());
    EXPECT_FALSE(ShopMetadata::HasNewCatalogue());
    ASSERT_NE(ShoppingInventory::GetItem("tramp"), nullptr);
    EXPECT_EQ(ShoppingInventory::GetShopCategoryIndex("Trampolines"), 0);
    ShopMetadata::Unload();
    EXPECT_FALSE(ShopMetadata::IsLoaded());
    EXPECT_EQ(ShoppingInventory::GetItem("tramp"), nullptr);
    // Unloading also drops the document held by the game shop service, not just the inventory
    // built from it.
    EXPECT_EQ(TavSvcsGameShop::GetCatalogue(), nullptr);
}

// A missing shop file is an ordinary state: Load returns, and queries give null or 0 instead of
// failing.
TEST_F(ShopMetadataTest, WithoutAnyShopDataNothingLoadsAndEveryQueryFindsNothing)
{
    ShopMetadata::Load();
    EXPECT_FALSE(ShopMetadata::IsLoaded());
    EXPECT_EQ(ShoppingInventory::GetItemCount(), 0u);
    EXPECT_EQ(ShoppingInventory::GetShopCategory(0), nullptr);
    EXPECT_EQ(ShoppingInventory::GetCategory("Trampolines"), nullptr);
}

TEST_F(ShopMetadataTest, AShopMessageWithoutAFetchedCatalogueChangesNothing)
{
    WriteDefault(Document(Group("Shop", "1", Category("Trampolines", "1", Item("tramp")))));
    ShopMetadata::Load();
    TavSvcsShopMessage message;
    message.type = 1; // no fetched catalogue waits: nothing to take
    EXPECT_EQ(ShopMetadata::OnShopMessage(&message), 0);
    // A message of another type, and a null message, give the same 0 as the case above.
    message.type = 0;
    EXPECT_EQ(ShopMetadata::OnShopMessage(&message), 0);
    EXPECT_EQ(ShopMetadata::OnShopMessage(nullptr), 0);
    EXPECT_FALSE(ShopMetadata::HasNewCatalogue());
    // The catalogue loaded earlier must survive all three calls.
    EXPECT_NE(ShoppingInventory::GetItem("tramp"), nullptr);
}

#ifdef TAV_CONTENT_DIR
// The sample catalogue the program reads by default holds every category
// the game's code names, in complete records, and the items the world
// queries and the packs need.
TEST(ShopSampleCatalogue, HoldsWhatTheGameNames)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/Media/Metadata/shop.json", std::ios::binary);
    ASSERT_TRUE(in) << "no sample catalogue";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TavDictionary document;
    ASSERT_EQ(document.LoadFromString(text.c_str(), text.size(), nullptr), 1);
    // A local catalogue leaves the process's one untouched, so no clean-up is needed.
    ShoppingCatalogue catalogue;
    catalogue.Build(document.GetRoot());
    // Skipped groups and categories are counted, not reported, so this is what reveals an
    // incomplete record in the sample.
    EXPECT_EQ(catalogue.GetSkippedCount(), 0u);
    ASSERT_NE(catalogue.FindGroup("Shop"), nullptr);
    ASSERT_NE(catalogue.FindGroup("Customisation"), nullptr);
    for (const char* id : {"PunchingBags", "Trampolines", "PunchDummies", "DeflectionBalls", "BallGuns", "CartUpgrades",
                           "Balloons", "Headbands", "Belts", "Suit", "Outfits"})
        EXPECT_NE(catalogue.GetCategory(id), nullptr) << id;
    // GetCategory above finds a category in whichever group holds it; the index here also proves
    // that these four are in Customisation, as it would be -1 otherwise.
    for (const char* id : {"Headbands", "Belts", "Suit", "Outfits"})
        EXPECT_GE(catalogue.GetGroupCategoryIndex("Customisation", id), 0) << id;
    std::set<std::string> types;
    bool gemPack = false, coinPack = false;
    catalogue.ForEachIndexedItem([&](const ShoppingItem& item) {
        types.insert(item.type.CStr());
        // A pack counts only when one item has both the purchased type and a store identifier; the
        // two found on different items would not do.
        gemPack = gemPack || (item.purchasedType == "gems" && !item.iapId.IsEmpty());
        coinPack = coinPack || (item.purchasedType == "coins" && !item.iapId.IsEmpty());
    });
    EXPECT_TRUE(types.count("egg"));
    EXPECT_TRUE(types.count("acorn"));
    EXPECT_TRUE(gemPack);
    EXPECT_TRUE(coinPack);
}
#endif

} // namespace
