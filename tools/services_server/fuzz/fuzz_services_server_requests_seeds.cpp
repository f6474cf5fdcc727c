// Seeds: request heads as clients send them, a portal form and a profile
// update's data.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    return tavtest::WriteSeedFiles(
        argv[1],
        {std::string("\0", 1) + "POST /game/profile.php HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nAccept: */*\r\n"
                                "Content-Length: 120\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                "Expect: 100-continue\r\nConnection: keep-alive",
         std::string("\0", 1) + "GET /time HTTP/1.1\r\nHost: x",
         std::string("\1", 1) + "protocolVersion=3&productVersion=1.0&playerId=alice&qmClientId=c%2D1&macAddr=&"
                                "qmCoreId=&productName=Tumbo&productVersion=1.0&securityHash=ab&clientUtc=1700000000",
         std::string("\2", 1) + R"({"id":1099511627776,"username":"a","revision":{"version":3,"timestamp":5,)"
                                R"("device":"desk"},"gamedataVersion":3,"gamedata":{"coins":7}})"});
}
