// Seeds: a friend list file as the service writes it, and friends replies.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <vector>

// Writes five seeds, each with the two header bytes the friends target expects: the mode, then the
// value the reply kind is made from.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The first user id is 2^32 + 5, so a reader that cut it to 32 bits would see 5.
    const std::string list = R"([{"user": "4294967301","name": "Big","status": "Accepted","target": "friend" },)"
                             R"({"user": "7","name": "In","status": "Pending","target": "client" } ])";
    // The explicit length of 2 keeps the zero bytes, where a plain C string would end at the first
    // one.
    std::vector<std::string> seeds = {
        std::string("\0\0", 2) + "\n" + R"({"friends":)" + list + "}",
        std::string("\1\0", 2) + R"({"responseCode":0,"friends":)" + list + "}",
        std::string("\1\2", 2) + R"({"responseCode":0,"users":["31","32"]})",
        std::string("\1\3", 2) + R"({"responseCode":0,"profiles":[{"user":"40"}]})",
        std::string("\2\0", 2) + list,
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
