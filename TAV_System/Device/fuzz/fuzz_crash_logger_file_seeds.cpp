// Seeds: a saved settings file as the logger writes it and a pending record
// as the reporter writes it.

#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::vector<std::string> seeds = {
        std::string(R"({"URL":"https://crash.example/report","CoreId":"core-1","ClientId":"c-2",)"
                    R"("LastCrash":"Process:         tumbo [42]\n"})") + '\0',
        "TavCrashReport 1\nsignal 6\npid 42\ntime 1700000000\nprocess tumbo\nreason the bone count 9 is beyond 8\n"
        "frames\n0 tumbo 0x1234\n1 libc.so.6 0x5678\n",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds, "");
}
