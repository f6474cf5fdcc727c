// Seeds: catalogue documents of the shipped form, with packs, prices in both
// currencies, offer windows and entries of the wrong kind.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

// Hands the documents below to WriteSeedFiles with the folder named on the command line and exits
// with its result; any other argument count prints the usage and exits with 2.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Adjacent raw literals join into one string, so each seed is a single document up to its
    // comma. The third is still valid JSON: only the kinds of its entries are wrong.
    const std::string_view seeds[] = {
        R"({"categories":[{"identifier":"Shop","categories":[{"identifier":"GemsAndCoins","attributes":{},)"
        R"("items":[{"identifier":"p","name":{"en-us":"P"},"attributes":{"purchasedtype":"coins"},)"
        R"("prices":[{"currency":{"hard":{"full":"20","reduced":"10"}},"attributes":{"Quantity":"2000"}}]}]}]}]})",
        R"({"categories":[{"identifier":"Customisation","categories":[{"identifier":"customisation_belt",)"
        R"("attributes":{"IAPID":"x","buyableUntil":"-1"},"items":[{"identifier":"b","attributes":)"
        R"({"onBeltProg":"0.5","isOfferWall":"1","buyableUntil":"99"},"prices":[{"currency":{"soft":{"full":"5"}},)"
        R"("attributes":{"UnlockLevel":"3"}}]}]}]}]})",
        R"({"categories":[1,"a",null,{"categories":[{"items":[[],{}]}]}]})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
