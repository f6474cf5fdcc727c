// The door's reading of request heads, and a client that waits for
// "100 Continue" before its body.

#include "ServicesServer.h"
#include "internal/FrontDoor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

namespace front_door {
namespace {

using tav_services_server::HeadVerdict;
using tav_services_server::ReadRequestHead;
using tav_services_server::RequestHead;

// Checks the reading of heads without a socket: first a verdict for each head, then the exact text
// passed on for one that is accepted. The heads are given without their closing blank line.
TEST(FrontDoor, RequestHeadsAreFramedOnceAndHandedOnClosed)
{
    struct Case {
        const char* name;
        std::string head;
        HeadVerdict verdict;
        // Compared only when the verdict is Ok; the zeros in the refused rows are not checked.
        size_t bodyLength;
    };
    // The limit passed below is 1048576, so 1048577 is one byte too many and gives BodyTooLarge.
    // Ten digits give Bad although that number is over the limit too: the form of a length is
    // judged before its size.
    const std::vector<Case> cases = {
        {"a plain GET", "GET /time HTTP/1.1\r\nHost: x", HeadVerdict::Ok, 0},
        {"a POST with its length", "POST /p HTTP/1.1\r\nContent-Length: 12", HeadVerdict::Ok, 12},
        {"the length in any case", "POST /p HTTP/1.1\r\ncontent-LENGTH:   7  ", HeadVerdict::Ok, 7},
        {"two lengths", "POST /p HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2", HeadVerdict::Bad, 0},
        {"a length that is not a number", "POST /p HTTP/1.1\r\nContent-Length: -1", HeadVerdict::Bad, 0},
        {"a length past the body limit", "POST /p HTTP/1.1\r\nContent-Length: 1048577", HeadVerdict::BodyTooLarge, 0},
        {"a length of ten digits", "POST /p HTTP/1.1\r\nContent-Length: 1000000000", HeadVerdict::Bad, 0},
        {"a chunked body", "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked", HeadVerdict::Chunked, 0},
        {"a line without a colon", "GET / HTTP/1.1\r\nHost x", HeadVerdict::Bad, 0},
        {"a bare line feed inside a line", "GET / HTTP/1.1\r\nHost: x\nContent-Length: 5", HeadVerdict::Bad, 0},
        {"an empty request line", "\r\nHost: x", HeadVerdict::Bad, 0},
    };
    for (const Case& c : cases) {
        RequestHead head;
        // A new head for each case keeps a value read earlier from passing for this one's.
        EXPECT_EQ(ReadRequestHead(c.head, 1024 * 1024, head), c.verdict) << c.name;
        if (c.verdict == HeadVerdict::Ok) {
            EXPECT_EQ(head.bodyLength, c.bodyLength) << c.name;
        }
    }
    RequestHead head;
    ASSERT_EQ(ReadRequestHead("POST /p HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\nKeep-Alive: 5\r\n"
                              "Expect: 100-continue\r\nContent-Length: 3",
                              1024, head),
              HeadVerdict::Ok);
    EXPECT_TRUE(head.expectContinue);
    // Connection, Keep-Alive and Expect are taken out, the other lines keep their order, and one
    // "Connection: close" is added before the blank line. The client's wish to wait survives only
    // as the expectContinue flag.
    EXPECT_EQ(head.forwarded, "POST /p HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\n");
}

// Uses a bare socket because the test must hold the body back until the interim answer has
// arrived.
TEST(FrontDoor, AClientWaitingForContinueGetsItAndThenItsAnswer)
{
    tav_services_server::ServicesServer server;
    ASSERT_TRUE(server.Start(tav_services_server::ServerSettings()));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.GetPort()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Without a receive timeout a server that stays silent would hang the test; after 10 seconds
    // recv fails and readUntil returns what it has.
    const timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // Built before the head, which needs its size for Content-Length. The time is the current one
    // because the portal refuses requests that are days off the clock.
    const std::string body = "qmClientId=a&clientUtc=" + std::to_string(static_cast<long long>(std::time(nullptr)));
    const std::string head = "POST /quillo/portal.php HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n"
                             "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    // With MSG_NOSIGNAL a connection closed by the server shows up as a failed send instead of a
    // SIGPIPE that ends the test program.
    ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    // Returns everything received, including bytes past the wanted text. On end of stream, error
    // or timeout the result simply lacks that text, which the checks after each call notice.
    auto readUntil = [fd](const std::string& wanted) {
        std::string got;
        char buffer[4096];
        while (got.find(wanted) == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    };
    EXPECT_NE(readUntil("\r\n\r\n").find("HTTP/1.1 100 Continue"), std::string::npos);
    ASSERT_EQ(::send(fd, body.data(), body.size(), MSG_NOSIGNAL), static_cast<ssize_t>(body.size()));
    // Stops at the first closing brace rather than waiting for the connection to close.
    const std::string answer = readUntil("}");
    EXPECT_NE(answer.find("HTTP/1.1 200"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\"responseCode\":0"), std::string::npos) << answer;
    ::close(fd);
    server.Stop();
}

} // namespace
} // namespace front_door
