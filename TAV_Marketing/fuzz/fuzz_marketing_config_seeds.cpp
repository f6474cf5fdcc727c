// Seeds: the shipped configuration's form and a configuration that uses
// every key.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The parentheses hold adjacent raw literals that the language joins into one JSON text, so
    // the array has two elements, not seven. Each piece ends where the next continues, commas
    // included. Provider names come in mixed letter case, such as "content" beside "Content", so
    // that name matching is exercised as well.
    const std::string_view seeds[] = {
        R"({"version":"1","minSessionTotal":0,"maxSessionTotal":9999999,"blocks":[]})",
        (R"({"version":"2","locationProviders":{"Reward":["Video","content"]},"blocks":[{"timeSinceInstalled":0,)"
         R"("maxImpressionsInTimePeriod":3,"impressionTimePeriodDuration":3600.5,"minImpressionIntervalTime":60,)"
         R"("session":{"timePeriod":86400,"min":0,"max":99},"criteria":[{"name":"playerLevel","min":2,"max":9}],)"
         R"("keyValuePairs":{"a":[1,2]},"interstitialProviders":{"Interstitials":1,"video":"x"},)"
         R"("offerwallProviders":{"HTML5":2},"offerwallData":{"html5":[{"location":"Gems","data":"https://o/#[COREID]"}]},)"
         R"("locationProviders":{"Gems":["Content"]}}]})"),
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
