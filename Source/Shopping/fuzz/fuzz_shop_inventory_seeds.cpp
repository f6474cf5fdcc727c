// Seeds: catalogue documents of the forms the services hold: the bundled
// form (groups "Shop" and "Customisation"), a cached copy with "appVersion",
// and one with display orders as strings and fractions.

#include "FuzzSeedFiles.h"

#include <cstdio>

// Writes three JSON catalogue documents as files into the folder named by the one command-line
// argument. The texts are fixed at compile time and passed in one list to tavtest::WriteSeedFiles,
// whose result becomes the exit status. A wrong argument count ends the run with status 2 before
// that call.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Adjacent raw literals join into one string, so only the comma after a closing literal
    // separates two documents; a comma dropped or added there would merge or split seeds. The
    // second document repeats the identifier "egg" with two types to reach the handling of
    // duplicates. The third gives a group order with a leading space and trailing letter, then
    // entries of the wrong kind: a number, an array and an object whose "categories" is not a
    // list.
    return tavtest::WriteSeedFiles(
        argv[1],
        {
            R"({"categories":[{"identifier":"Shop","name":{"en-us":"Shop"},"display_order":1,"categories":[)"
            R"({"identifier":"PunchingBags","name":{"en-us":"Bags"},"description":{"en-us":"d"},"display_order":5,)"
            R"("attributes":{"buyableUntil":"100","hasInstructions":"false","IAPID":"com.x.bags"},"items":[)"
            R"({"identifier":"bag","name":{"en-us":"Bag"},"flags":{"reduced":true},"attributes":{"type":"placement",)"
            R"("cadence":"60","xpcap":"20","coinvalue":"-5","saleUntil":"1500000000","onBeltProg":"1.5"},)"
            R"("prices":[{"currency":{"soft":{"full":"100"},"hard":{"full":"10","reduced":"5"}},)"
            R"("attributes":{"Quantity":"2","UnlockLevel":"3","Index":"1","Hides":"TRUE"}}]}]},)"
            R"({"identifier":"CartUpgrades","name":{"en-us":"C"},"description":{"en-us":"d"},"display_order":2}]},)"
            R"({"identifier":"Customisation","name":{"en-us":"C"},"display_order":2,"categories":[)"
            R"({"identifier":"Belts","name":{"en-us":"B"},"description":{"en-us":"d"},"display_order":1,"items":[)"
            R"({"identifier":"belt1","attributes":{"type":"customisation_belt","onBeltProg":"1"},)"
            R"("prices":[{"attributes":{"UnlockLevel":"1"}}]}]}]}]})",
            R"({"appVersion":"1.0","categories":[{"identifier":"Shop","name":{"en-us":"S"},"display_order":"3",)"
            R"("categories":[{"identifier":"Eggs","name":{"fr-fr":"x","en-us":"E"},"description":{"en-us":"d"},)"
            R"("display_order":2.9,"items":[{"identifier":"egg","attributes":{"type":"egg"}},)"
            R"({"identifier":"egg","attributes":{"type":"acorn"}}]}]}]})",
            R"({"categories":[{"identifier":"Shop","name":{"en-us":"S"},"display_order":" -4x","categories":[]},)"
            R"({"identifier":"Gems","display_order":0},7,[],{"categories":{}}]})",
        });
}
