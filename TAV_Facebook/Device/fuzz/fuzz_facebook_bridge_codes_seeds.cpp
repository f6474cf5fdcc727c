// Seeds: replies and error bodies as the client and the service write them.

#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::vector<std::string> seeds = {
        std::string(1, '\0') + R"({"data":[{"name":"error","id":"1"}]})",
        std::string(1, '\0') + R"({"type":"OAuthException","fberrorCategory":"permissions"})",
        "\x03" R"({"error":{"message":"expired","type":"OAuthException","code":190}})",
        "\x09" R"({"error":{"message":"no","type":"OAuthException","code":10}})",
        "\x05" "offline",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
