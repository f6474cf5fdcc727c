// Seeds: the three kinds of game data file in the form the game reads, each
// a small example like the bundled content.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kSeeds[] = {
    R"({"FeatXpDivider":10,"Levels":[{"XP":100,"FeatCap":20},{"XP":250,"FeatCap":40},{"XP":450}]})",
    R"({"Environments":[{"Name":"Courtyard","UnlockType":"XPLevel","UnlockLevel":1,"TextID":"ENV"}],)"
    R"("Moves":[{"Name":"Jab","UnlockType":"TrainingSession","UnlockItem":"bag","UnlockLevel":2},)"
    R"({"Name":"Flip","UnlockType":"Manual"}]})",
    R"({"UNIFORM_COLOURS":[{"ID":"WHITE","COLOUR":[255,255,255],"SPECULAR":[0,0,0],"SPEC_POWER":4.0},)"
    R"({"ID":"BLACK","COLOUR":[0,0,0]}],"SHOPDATA":{"suitcolor1":"WHITE","beltcolor1":"BLACK"},)"
    R"("OUTFITSHOPDATA":[{"id":"suittype1","Index":0,"Customisable":true,"Asset":"a.bof"},)"
    R"({"id":"suit_ultimate","Index":1,"Customisable":false,"AnimationIndex":2,"Asset":"b.bof"}],)"
    R"("ULTIMATESUIT":"suit_ultimate"})",
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    return tavtest::WriteSeedFiles(argv[1], kSeeds);
}
