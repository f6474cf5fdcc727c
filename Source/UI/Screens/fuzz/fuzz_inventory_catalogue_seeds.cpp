// Seeds: catalogue documents of the shipped form, with both groups, item
// types, price slots that hide, sales, flags written as text and as booleans,
// and entries of the wrong kind.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string_view seeds[] = {
        R"({"categories":[{"identifier":"Shop","categories":[{"identifier":"Trampolines",)"
        R"("attributes":{"hasInstructions":"true","IAPID":"p"},"items":[{"identifier":"t","name":{"en-us":"T"},)"
        R"("flags":{"training":true,"reduced":false},"attributes":{"type":"placement","cadence":"45",)"
        R"("instructionID":"instructiontrampoline","saleUntil":"99"},"prices":[{"currency":{"soft":{"full":"250"}},)"
        R"("attributes":{"Quantity":"3","UnlockLevel":"1","Index":"1","Hides":"true"}},)"
        R"({"currency":{"hard":{"full":"12","reduced":"8"}},"attributes":{"Index":"2","Hides":false}}]}]}]}]})",
        R"({"categories":[{"identifier":"Customisation","categories":[{"identifier":"Belts","items":)"
        R"([{"identifier":"b","attributes":{"type":"customisation_belt","buyableUntil":"-7"},"prices":)"
        R"([{"currency":{"hard":{"full":"-3"}},"attributes":{"Index":"0","UnlockLevel":"1e99"}}]}]}]}]})",
        R"({"categories":[1,"a",null,{"identifier":"Shop","categories":[{"items":[[],{"prices":[7,{}]}]}]}]})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
