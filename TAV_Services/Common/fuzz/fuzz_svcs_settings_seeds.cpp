// Seeds: settings files of the forms the program reads (full, minimal on
// loopback) and a few addresses.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string_view seeds[] = {
        // One seed over two lines (the parentheses keep them one string).
        (R"({"portal":"https://portal.example:8443/quillo/portal.php","servicesKey":"sk","storageKey":"st",)"
         R"("allowedHosts":["cdn.example","logs.example"],"caFile":"/ca.pem","crashLogger":"https://logs.example/c"})"),
        R"({"portal":"http://127.0.0.1:5000/quillo/portal.php","servicesKey":"k"})",
        "https://[::1]:80/x?y#z",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
