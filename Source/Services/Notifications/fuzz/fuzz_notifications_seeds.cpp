// Seeds: the forms the readers meet, as our own content and writers make
// them: a configuration, templates, a payload the rebuild hands the device
// and the situations file it writes.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    // The single argument is the output folder; anything else prints the usage and returns 2,
    // before a seed is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The first byte of a seed picks the reader, as its value modulo 4. The configuration's
    // selector is a zero byte, so that seed starts from a string of explicit length 1; built from
    // a plain literal it would end before the JSON. In the last seed, against the fuzz game's
    // clock of 1000000, the situation due at 999000 has come due and the one at 1000500 has not.
    static const std::string seeds[] = {
        std::string("\0", 1) +
            R"({"situationDueTimes":[0,600,3600.5],"minNotificationTime":300,"maxNotificationsPerDay":2,)"
            R"("types":[{"key":"sleep","retries":2,"maxPerDay":1},{"key":"resource","retries":1}],)"
            R"("tumboSituations":["Dizzy",3],"numRepairsForPopup":2.5,"permissionRequestTermID":"Q01_T03",)"
            R"("sleepRemindTime":5})",
        "\x01" R"({"Dizzy":{"key":"situation_Dizzy","data":{"gamestate":{"situation":"Dizzy"}},)"
        R"("messages":["TXT_A","TXT_B"],"message":"TXT_C"},"sleep":{"key":"sleep","data":"{\"a\":1}"},)"
        R"("resource_egg":{"key":"resource_egg","message":"Eggs","customSound":"bell"}})",
        "\x02" R"({"dueTime":1000,"key":"situation_Dizzy","data":{"gamestate":{"situation":"Dizzy"}},)"
        R"("message":"TXT_C","customActionText":"","customSound":""})",
        "\x02" R"({"dueTime":12.5,"key":"questFreeToSkip","data":"{\"screen\":\"quests\"}","message":"Skip"})",
        "\x03" R"({"situations":[{"dueTime":999000,"key":"situation_Dizzy","data":{"gamestate":{"situation":"Dizzy"}}},)"
        R"({"dueTime":1000500,"key":"situation_Meditate","data":"x"}]})",
    };
    // The views borrow the strings' bytes and are listed by hand, so a new seed needs its own
    // entry here.
    const std::string_view views[] = {seeds[0], seeds[1], seeds[2], seeds[3], seeds[4]};
    return tavtest::WriteSeedFiles(argv[1], views);
}
