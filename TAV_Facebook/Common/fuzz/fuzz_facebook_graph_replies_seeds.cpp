// Seeds: good replies of each kind (the first byte picks the request).

#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    // The fuzz target takes the first byte modulo 4, so 0 asks for the profile, 1 for friends, 2
    // for likes and 3 for scores. The zero byte needs the counted constructor, since a plain
    // literal would end at it.
    const std::vector<std::string> seeds = {
        std::string(1, '\0') +
            R"({"id":"7","name":"A B","birthday":"05/17/1990","location":{"name":"Oslo"},"timezone":2,"verified":true})",
        "\x01" R"({"data":[{"id":"1","name":"a","devices":[{"os":"iOS"},{"os":"Android"}]},{"id":"2"}]})",
        "\x02" R"({"data":[{"id":"5"}],"paging":{"next":"https://g/me/likes?limit=2&offset=50&x=1"}})",
        "\x03" R"({"data":[{"score":10,"user":{"id":"1"}}]})",
        "\x01" R"({"error":{"type":"OAuthException","code":190}})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
