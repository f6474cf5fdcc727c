// Seeds: a good reply and Graph error bodies, each behind its status byte.

#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::vector<std::string> seeds = {
        std::string(1, '\0') + R"({"id":"1000","name":"Sandbox Player"})",
        "\x01" R"({"error":{"message":"expired","type":"OAuthException","code":190}})",
        "\x01" R"({"error":{"message":"no","type":"OAuthException","code":10}})",
        "\x02" R"({"error":{"message":"down","type":"GraphMethodException","code":2,"error_subcode":1}})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
