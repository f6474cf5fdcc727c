// Seeds: settings, addresses and a token cache as our writers make them.

#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    // The first byte picks the target's case: 0 settings, 1 address, 2 token cache. The 0 is added
    // as a counted string, since a literal starting with it would convert to an empty string.
    const std::vector<std::string> seeds = {
        std::string(1, '\0') +
            R"({"portal":"https://p/x","caFile":"/ca.pem","social":{"graph":"https://g","pictures":"https://p:8443","twitter":"http://127.0.0.1:9","user":"Ann","answer":"accept"}})",
        "\x01" "https://graph.example.com:443/me?x=1",
        "\x01" "http://127.0.0.1:8080/1.1/friendships/lookup.json",
        "\x02" R"({"token":"0123456789abcdef0123456789abcdef"})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
