// Hostile bytes as the shop's reply (first byte even) or its cache file
// (odd), then every accessor over what was read.

#include "FuzzFolder.h"
#include "TavDictionary.h"
#include "TavSvcsCommon.h"
#include "TavSvcsGameShop.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Feeds one input to the shop service by one of two routes, chosen by the parity of its first
// byte. On the reply route the rest goes to CheckReply; on the cache route it becomes the cache
// file that LoadData is then run against. Both end in Walk, which calls the accessors on at most 8
// categories, 8 items in each and 8 prices in each of those, so a huge list can't stall a run.
void Walk(TavSvcsShopHandle root)
{
    using namespace TavSvcsGameShop;
    const TavStringT name("Quantity");
    for (int32_t c = 0; c < GetCategoryCount(root) && c < 8; ++c) {
        const TavSvcsShopHandle category = GetCategory(root, c);
        GetCategoryIdentifier(category);
        GetLocalizedName(category);
        GetCategoryDescription(category);
        GetCategoryAttribute(category, name);
        GetDisplayOrder(category);
        for (int32_t i = 0; i < GetCategoryItemCount(category) && i < 8; ++i) {
            const TavSvcsShopHandle item = GetCategoryItem(category, i);
            GetItemIdentifier(item);
            GetItemName(item);
            GetItemDescription(item);
            GetItemAttribute(item, name);
            bool flag = false;
            GetItemFlag(item, name, &flag);
            for (int32_t p = 0; p < GetItemPriceCount(item) && p < 8; ++p) {
                const TavSvcsShopHandle price = GetItemPrice(item, p);
                GetPriceAttribute(price, name);
                GetPriceValue(price, TavStringT("soft"), 1);
                GetPriceValue(price, TavStringT("hard"), 2);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    const std::string& folder = FuzzDocumentsFolder("fuzz_svcs_shop");
    if (!started) {
        TavSvcsCommon::Initialise(TavStringT("fuzz-key"), TavStringT("Tumbo"));
        TavSvcsGameShop::Initialise(TavStringT("fuzz-key"), TavStringT("Tumbo"), TavStringT("DOCUMENTS:Game"),
                                    TavStringT(""));
        // A small valid shop for LoadData to be given by path; it is written once and stays the
        // same while the cache file changes with the input.
        const char* text = R"({"categories":[{"identifier":"c"}],"updatetime":1})";
        FuzzWriteFile(folder + "/shop.json", text, std::char_traits<char>::length(text));
        TavSvcsGameShop::Connect("http://127.0.0.1:1", "core", "b");
        started = true;
    }
    if (size < 1)
        return 0;
    if (data[0] % 2 == 0) {
        TavDictionary pending(nullptr, kTavDictionaryObject);
        TavStringT version;
        bool hasVersion = false;
        // The dictionary is walked on result 5 alone, and pending stays alive until Walk has
        // returned.
        if (TavSvcsGameShop::CheckReply(reinterpret_cast<const char*>(data + 1), static_cast<int32_t>(size - 1),
                                        pending, &version, &hasVersion, false) == 5)
            Walk({pending.GetRoot()});
    } else {
        // If the write fails, the cache file may still hold an earlier input, so the run ends
        // here.
        if (!FuzzWriteFile(folder + "/Game/Shop/Tumbo.shop", data + 1, size - 1))
            return 0;
        TavSvcsGameShop::LoadData((folder + "/shop.json").c_str());
        // The result of LoadData is not looked at, so Walk also has to cope with the catalogue as
        // a failed load leaves it.
        Walk({TavSvcsGameShop::GetCatalogue()});
        TavStringT body;
        TavSvcsGameShop::BuildRequest(body);
        TavSvcsGameShop::Reset();
    }
    return 0;
}
