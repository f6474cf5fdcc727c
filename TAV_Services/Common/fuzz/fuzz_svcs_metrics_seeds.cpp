// Seeds: metrics replies, an event file as the service writes it, and a kept
// file count.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::vector<std::string> seeds = {
        std::string(1, '\0') + R"({"responseCode":21,"dataReceived":true,"responseMessage":"again"})",
        std::string(1, '\0') + R"({"responseCode":15})",
        std::string(1, '\1') + "%5B%7B%22sessionStartTime%22%3A1%2C%22events%22%3A%5B%7B%22event%22%3A%22e%22%7D",
        std::string(1, '\2') + "8\n",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
