// Seeds: portal replies of the forms the stand-in server sends (full,
// refused, "urls" as an array) and a cached reply with the client's members.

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
        (R"({"responseCode":0,"responseMessage":"OK","qmCoreId":"core-1","bucket":"a","lastUpdate":"1",)"
         R"("updateFrequency":3600,"urls":{"game":"https://127.0.0.1:1/game","logging":"https://h/log"},)"
         R"("switches":{"TAVPortalRefreshTime":" 3600","TAVForceClientUpdate":"1"},"objects":{"adRules":{"a":[1]}}})"),
        R"({"responseCode":7,"responseMessage":"refused"})",
        R"({"responseCode":0,"qmCoreId":"c","urls":["http://x/"],"switches":{"TAVLeaderboardCacheTime":"5"}})",
        (R"({"responseCode":0,"qmCoreId":"c","cacheAppVersion":"1.0","cacheTimestamp":1700000000,)"
         R"("updateFrequency":"60"})"),
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
