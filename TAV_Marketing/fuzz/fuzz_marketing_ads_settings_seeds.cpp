// Seeds: online settings with the sandbox on, off and missing.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    // The folder is the only argument, so argc must be 2 with the program name counted; any other
    // count ends with exit code 2 and writes nothing.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string_view seeds[] = {
        R"({"portal":"https://portal.example/p.php","servicesKey":"k","adsSandbox":true})",
        R"({"adsSandbox":false})",
        R"({"portal":"http://127.0.0.1:5000/p.php","servicesKey":"k"})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
