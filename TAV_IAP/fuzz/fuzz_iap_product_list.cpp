// Hostile bytes as the product list or as the stored prices (the first byte
// picks): only plain product identifiers come out, none twice.

#include "TavIAP.h"
#include "TavStoreManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* text = reinterpret_cast<const char*>(data) + 1;
    if (data[0] % 2 == 0) {
        std::vector<std::string> products;
        std::vector<std::string> consumables;
        if (!TavIAP::ParseProductList(text, size - 1, products, consumables))
            return 0;
        std::set<std::string> seen;
        for (const auto* list : {&products, &consumables})
            for (const std::string& id : *list) {
                if (id.empty() || id.size() > 255 || id.find_first_of("\"\\ /%") != std::string::npos ||
                    !seen.insert(id).second)
                    std::abort();
            }
    } else {
        std::map<std::string, std::string> prices;
        TavStoreManager::ParseStoredPrices(std::string(text, size - 1), prices);
    }
    return 0;
}
