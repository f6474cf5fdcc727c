// Seeds: what the game's own writers and the services write, one per
// reader (the first byte picks it).

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <string_view>

// Writes eight seed inputs, one for each reader of the social fuzz target, into the folder given
// as the sole argument. A wrong number of arguments prints the usage and returns 2; otherwise the
// exit code is the seed writer's result.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The first seed starts with a zero byte, so its length is given explicitly: as a plain C
    // string it would end there and be empty.
    static const std::string seeds[] = {
        std::string("\0", 1) +
            R"({"tstamp":1700000000,"beltfriends":[{"id":"2001","score":3,"tstamp":1700000001},{"id":"2002","score":1,"tstamp":0}]})",
        "\x01" R"({"data":[{"application":{"namespace":"bumblotumbo"},"user":{"id":"2001"},"score":4},)"
        R"({"application":{"namespace":"other"},"user":{"id":"2002"},"score":2.5}]})",
        "\x02" R"({"data":[{"email":1,"publish_actions":1,"photo_upload":0,"user_likes":1.0}]})",
        "\x03" R"({"invite":{"tweet":"TXT_TWEET_INVITE","link_url":"http://x"},"picture":{"tweet":"TXT_P"}})",
        "\x04" R"({"got_level":{"title":"T","action":"reach","target":"level","photo_path":"Media/a.jpg"}})",
        "\x05" R"({"invite":{"subject":"TXT_S"},"picture":{"subject":"TXT_S","body":"TXT_B"}})",
        "\x06" R"({"Enabled":true,"FB pages":["111","222"],"Tw accounts":["tumbo"],"Enable implicit OpenGraph":true})",
        "\x07" R"({"sharing":{"assetHost":"http://a","facebookSite":"https://f","tweetLink":"http://t",)"
        R"("facebookAppId":"123456789012345","shareEmail":true}})",
    };
    // The views carry lengths, which keeps that zero byte, and borrow the static strings' memory.
    const std::string_view views[] = {seeds[0], seeds[1], seeds[2], seeds[3],
                                      seeds[4], seeds[5], seeds[6], seeds[7]};
    return tavtest::WriteSeedFiles(argv[1], views);
}
