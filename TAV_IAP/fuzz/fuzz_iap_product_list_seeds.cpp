// Seeds: a product list with both kinds, stored prices.

#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

// Gives both parsers behind the fuzz target a starting input, and returns 2 without writing unless
// exactly one argument is given.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    // The target picks by the first byte's parity: 0 leads to ParseProductList, 1 to
    // ParseStoredPrices.
    const std::vector<std::string> seeds = {
        std::string(1, '\0') + R"({"Products":["com.test.hat"],"Consumables":["com.test.gems","com.test.coins"]})",
        std::string(1, '\0') + R"({"Products":["a","b",3,"a"]})",
        std::string(1, '\1') + R"({"com.test.gems":" USD 0.99","com.test.hat":"1,99  EUR "})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
