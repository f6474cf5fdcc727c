// Seeds: leaderboards replies as the stand-in server writes them, and cache
// files as the service writes them.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <vector>

// Writes one seed for each of the target's four readers, with selector bytes 0 to 3 in the order
// read reply, write reply, request cache and response cache.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // All four use board "daily" and profile 9, as the target does when it fills in the sent
    // scores and builds the write text. The read reply gives a rank and a score, the write reply a
    // "temp_rank" only, and the response cache a "temp_rank" with the written score.
    std::vector<std::string> seeds = {
        std::string(1, '\0') + R"({"responseCode":0,"result":{"timestamp":1059,"leaderboards":[{"name":"daily",)"
                               R"("entries":[{"profileId":9,"username":"me","rank":12,"score":40}]}]}})",
        std::string(1, '\1') + R"({"responseCode":0,"result":{"timestamp":1000,"leaderboards":[{"name":"daily",)"
                               R"("responseCode":0,"entries":[{"profileId":9,"temp_rank":3}]}]}})",
        std::string(1, '\2') + R"({"profileId":9,"leaderboards":[{"name":"daily","users":[{"profileId":9,)"
                               R"("score":77,"timestamp":1000,"hmac":"00"}]}]})",
        std::string(1, '\3') + R"({"profileId":9,"leaderboards":[{"name":"daily","timestamp":1000,)"
                               R"("entries":[{"profileId":9,"temp_rank":3,"write_score":77}]}]})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
