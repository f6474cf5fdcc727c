// Seeds: group messaging replies as the stand-in server writes them.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <vector>

// Writes two replies, one with messages and a polling interval and one with an error code. The
// target uses the whole input as the body, so no selector byte precedes them.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The second message has only an id, which takes the reader through its missing members.
    std::vector<std::string> seeds = {
        R"({"responseCode":0,"results":[{"table_id":"1","id":"42","type":"1","sender_id":"7","sender_name":"A",)"
        R"("created":"2024-01-01","status":"1","body":"hi","extra_json":"{}"},{"id":"43"}],)"
        R"("message_polling_interval":"30000"})",
        R"({"responseCode":402,"responseMessage":"no"})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
