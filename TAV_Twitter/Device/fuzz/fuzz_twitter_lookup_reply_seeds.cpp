// Seeds: lookup replies as the service writes them.

#include "FuzzSeedFiles.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    // TwitterParseFollowing answers 1, 0, 0 and 0 for these; the last has a string where the array
    // belongs in its first element.
    return tavtest::WriteSeedFiles(
        argv[1], {R"([{"name":"Tumbo","screen_name":"tumbo","id":1,"connections":["following","followed_by"]}])",
                  R"([{"screen_name":"tumbo","connections":["none"]}])", "[]",
                  R"([{"connections":"following"},{"connections":["following"]}])"});
}
