// Seeds: settings as the bundle holds them.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// One complete JSON document per element. The incentives vary on purpose in shape: a whole amount,
// a fractional one (250.5) without a type, and an entry with an action alone.
constexpr std::string_view kSeeds[] = {
    R"({"Incentives":[{"action":"fb_connect","type":"gems","amount":5},{"action":"fb_like","amount":250.5},{"action":"tw_follow"}],"Tw invite limit":1,"Repair Videos Per Day":3,"Repair Mode Duration":432000})",
    R"({"DroppablesData":{"Probability":0.25,"ProbabilityDeflation":2.0,"ProbabilityResetCountdownTime":86400}})",
    R"({"DROPPABLES_DATA":{"SEASON_GIFTS":["balloon_red",3,"balloon_blue"]}})",
    R"({"RATE_THE_APP_DATA":{"QUEST_ID":"Q01_T03","NUM_REPAIRS":3,"NUM_ASK_ME_LATERS":2}})",
};

} // namespace

// Returns 2 for a wrong argument count; otherwise the writer's result is the exit code.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    return tavtest::WriteSeedFiles(argv[1], kSeeds);
}
