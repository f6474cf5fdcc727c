// Hostile store replies: bytes become product replies or transactions
// (identifiers, states, error codes and receipts of any content) delivered
// to the module through a scripted store. The module keeps its records
// sound: every record is one the state file can hold and read back, no
// price is kept for a product it did not ask for, and a paid transaction is
// finished only when its record was written.

#include "FakeStore.h"
#include "TavFile.h"
#include "TavIAP.h"
#include "TavStoreManager.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using platform::store::FakeStore;
using platform::store::Transaction;
using platform::store::TransactionState;

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Text()
    {
        const size_t length = Byte() % 40;
        std::string text;
        for (size_t i = 0; i < length && at < size; ++i)
            text += static_cast<char>(data[at++]);
        return text;
    }
};

struct World {
    tavtest::TempDir dir;
    FakeStore store;
    World()
    {
        TavFile::SetDocumentsDirectory(dir.Str().c_str());
        platform::shell::UserDefaults::Standard().SetFolder(dir.Path());
        std::ofstream(dir.Str() + "/list.json") << R"({"Products":["p.hat"],"Consumables":["p.gems"]})";
        platform::store::SetStore(&store);
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World& world = TheWorld();
    world.store = FakeStore();
    TavIAP::Deinitialise();
    std::remove((world.dir.Str() + "/ProductReceipt.dat").c_str());
    TavIAP::InitialiseStoreManager();
    TavIAP::Initialise(TavStringT("DOCUMENTS:list.json"), TavStringT("fuzz"));
    Reader in{data, size};
    while (in.at < in.size) {
        const uint8_t op = in.Byte() % 4;
        if (op == 0) {
            std::vector<platform::store::Product> products;
            for (int32_t n = in.Byte() % 4; n > 0; --n) {
                platform::store::Product product;
                product.identifier = in.Text();
                product.priceMinorUnits = static_cast<int8_t>(in.Byte()) * 37;
                platform::store::FindPriceLocale(in.Byte() % 2 ? "en_US" : "ja_JP", product.priceLocale);
                product.priceLocale.currencyCode = in.Text();
                products.push_back(product);
            }
            world.store.RequestProducts({}, &TavStoreManager::SharedManager());
            world.store.AnswerProducts(products);
            for (const auto& [id, price] : TavStoreManager::SharedManager().GetPrices())
                if (id != "p.hat" && id != "p.gems")
                    std::abort();
        } else if (op == 1) {
            TavIAP::PurchaseItem(TavStringT(in.Byte() % 2 ? "p.hat" : "p.gems"));
        } else {
            Transaction t;
            t.state = static_cast<TransactionState>(in.Byte() % 5);
            t.identifier = in.Text();
            t.productIdentifier = in.Text();
            t.receipt = in.Text();
            t.errorCode = in.Byte() % 4;
            if (in.Byte() % 2) {
                auto original = std::make_shared<Transaction>(FakeStore::Purchased(in.Text(), in.Text()));
                t.original = original;
            }
            world.store.Deliver({t});
        }
    }
    TavIAPEvent event;
    while (TavIAP::RemoveEvent(event)) {
        TavIAPProductData record;
        TavIAP::GetPurchase(event.purchaseId, record);
    }
    // What was written reads back.
    std::ifstream file(world.dir.Str() + "/ProductReceipt.dat", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<TavIAPProductData> records;
    if (!text.empty() && !TavIAP::ParseStateText(text.c_str(), text.size(), records))
        std::abort();
    TavIAP::Deinitialise();
    return 0;
}
