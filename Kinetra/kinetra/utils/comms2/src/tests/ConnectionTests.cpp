#include "Connection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<uint8_t> header(uint16_t command, uint32_t length)
{
    return {0xFE, 0xB7, uint8_t(command >> 8), uint8_t(command), uint8_t(length >> 24), uint8_t(length >> 16),
            uint8_t(length >> 8), uint8_t(length)};
}
void appendU32(std::vector<uint8_t>& bytes, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(v >> shift));
}

// A peer on 127.0.0.1: accepts one connection, reads one request, records it
// and answers with the bytes `respond` gives (then closes).
class LoopbackPeer
{
public:
    explicit LoopbackPeer(std::function<std::vector<uint8_t>(uint16_t command, const std::string& path)> respond)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(m_listener, 1), 0);
        socklen_t length = sizeof(address);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, respond] {
            const int peer = ::accept(m_listener, nullptr, nullptr);
            if (peer < 0)
                return;
            uint8_t head[8];
            if (::recv(peer, head, 8, MSG_WAITALL) == 8)
            {
                const uint32_t total = (uint32_t(head[4]) << 24) | (uint32_t(head[5]) << 16) |
                                       (uint32_t(head[6]) << 8) | head[7];
                std::vector<char> path(total > 8 ? total - 8 : 0);
                if (!path.empty())
                    ::recv(peer, path.data(), path.size(), MSG_WAITALL);
                command = uint16_t((head[2] << 8) | head[3]);
                requested = path.empty() ? std::string() : std::string(path.data());
                const std::vector<uint8_t> reply = respond(command, requested);
                ::send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            ::shutdown(peer, SHUT_RDWR);
            ::close(peer);
        });
    }
    ~LoopbackPeer()
    {
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    int connect()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_port);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        return fd;
    }
    void finish() { m_thread.join(); }

    uint16_t command = 0;
    std::string requested;

private:
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

TEST(ConnectionTest, FileSizeRequestedAndReturned)
{
    LoopbackPeer peer([](uint16_t, const std::string&) {
        std::vector<uint8_t> reply = header(104, 12);
        appendU32(reply, 1234);
        return reply;
    });
    KR::Connection connection;
    connection.getSocket().attach(peer.connect());
    EXPECT_EQ(connection.getFileSize("preview//runtimeBinary//walk.qsa"), 1234u);
    peer.finish();
    EXPECT_EQ(peer.command, 102);
    EXPECT_EQ(peer.requested, "preview//runtimeBinary//walk.qsa");
    connection.getSocket().close();
}

TEST(ConnectionTest, FileRequestedAndReturnedAndOverlongFileDrained)
{
    struct Case
    {
        const char* name;
        uint32_t fileSize;
        uint32_t destinationSize;
    };
    const Case cases[] = {{"fits", 600, 1024}, {"larger than the destination", 1000, 300}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file(c.fileSize);
        for (uint32_t i = 0; i < c.fileSize; ++i)
            file[i] = uint8_t(i * 7);
        LoopbackPeer peer([&](uint16_t, const std::string&) {
            std::vector<uint8_t> reply = header(105, 12);
            appendU32(reply, c.fileSize);
            reply.insert(reply.end(), file.begin(), file.end());
            return reply;
        });
        KR::Connection connection;
        connection.getSocket().attach(peer.connect());
        std::vector<uint8_t> destination(c.destinationSize, 0);
        EXPECT_TRUE(connection.getFile(destination.data(), c.destinationSize, "clip.asa"));
        peer.finish();
        EXPECT_EQ(peer.command, 103);
        const uint32_t kept = std::min(c.fileSize, c.destinationSize);
        EXPECT_TRUE(std::equal(file.begin(), file.begin() + kept, destination.begin()));
        connection.getSocket().close();
    }
}

TEST(ConnectionTest, BadRepliesAreRefused)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> reply;
        const char* message; // expected on standard output
    };
    std::vector<uint8_t> badMagic = header(104, 12);
    badMagic[0] = 0x00;
    appendU32(badMagic, 5);
    std::vector<uint8_t> tooLong = header(104, 16);
    appendU32(tooLong, 5);
    appendU32(tooLong, 5);
    std::vector<uint8_t> shortLength = header(104, 4);
    std::vector<uint8_t> oversized = header(104, 12);
    appendU32(oversized, 0xFFFFFFF0u);
    const Case cases[] = {
        {"bad header ignored: only the request reports", badMagic, "an error occurred while trying to retrieve the size of the file a.asa."},
        {"length longer than the buffer", tooLong, "trying to receive 16 bytes on a buffer of 12 length."},
        {"length shorter than a header", shortLength, "trying to receive 4 bytes on a buffer of 12 length."},
        {"oversized file size refused", oversized, "is above the limit"},
        {"peer closes early", {0xFE, 0xB7}, "read 2 bytes only while expecting 8."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer([&](uint16_t, const std::string&) { return c.reply; });
        KR::Connection connection;
        connection.getSocket().attach(peer.connect());
        testing::internal::CaptureStdout();
        EXPECT_EQ(connection.getFileSize("a.asa"), 0u);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        if (c.reply.size() > 2 && c.reply[0] != 0xFE)
        {
            EXPECT_EQ(out.find("bytes"), std::string::npos) << out;
        }
        peer.finish();
        connection.getSocket().close();
    }
}

// A reply that breaks the packet form leaves the stream at an unknown place:
// it is refused and the link dropped, for both requests.
TEST(ConnectionTest, MalformedRepliesDropTheConnection)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> reply;
    };
    auto reply = [](uint16_t command, uint32_t length, std::vector<uint32_t> words, size_t mark = 2,
                    uint8_t markByte = 0) {
        std::vector<uint8_t> bytes = header(command, length);
        if (mark < 2)
            bytes[mark] = markByte;
        for (uint32_t w : words)
            appendU32(bytes, w);
        return bytes;
    };
    for (const uint16_t command : {uint16_t(104), uint16_t(105)})
    {
        const uint16_t other = command == 104 ? 105 : 104;
        const Case cases[] = {
            {"first mark byte wrong", reply(command, 12, {5}, 0, 0x00)},
            {"second mark byte wrong", reply(command, 12, {5}, 1, 0x00)},
            {"length longer than the reply", reply(command, 16, {5, 5})},
            {"length shorter than a header", reply(command, 4, {5})},
            {"length of a bare header", reply(command, 8, {5})},
            {"the other reply's command", reply(other, 12, {5})},
            {"file size above the limit", reply(command, 12, {KR::Connection::kDefaultMaxFileSize + 1})},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (command == 104 ? " (size)" : " (file)"));
            LoopbackPeer peer([&](uint16_t, const std::string&) { return c.reply; });
            KR::Connection connection;
            connection.getSocket().attach(peer.connect());
            testing::internal::CaptureStdout();
            std::vector<uint8_t> destination(16, 0xAA);
            if (command == 104)
                EXPECT_EQ(connection.getFileSize("a.asa"), 0u);
            else
                EXPECT_FALSE(connection.getFile(destination.data(), 16, "a.asa"));
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_FALSE(connection.getSocket().isConnected()) << out;
            EXPECT_EQ(connection.getSocket().getDescriptor(), -1);
            peer.finish();
        }
    }
}

TEST(ConnectionTest, PeerClosingMidFileFailsAndDisconnectedSocketRefuses)
{
    LoopbackPeer peer([](uint16_t, const std::string&) {
        std::vector<uint8_t> reply = header(105, 12);
        appendU32(reply, 500);
        reply.resize(reply.size() + 100, 1);
        return reply;
    });
    KR::Connection connection;
    connection.getSocket().attach(peer.connect());
    std::vector<uint8_t> destination(500);
    EXPECT_FALSE(connection.getFile(destination.data(), 500, "x"));
    peer.finish();
    connection.getSocket().close();
    EXPECT_EQ(connection.getSocket().getDescriptor(), -1);
    EXPECT_FALSE(connection.getFile(destination.data(), 500, "x"));
    EXPECT_EQ(connection.getFileSize("x"), 0u);
}

// A peer that reads the request and then says nothing: the host gives up at
// its time-out and closes the link. The peer hangs up after two seconds
// either way, so the test cannot hang.
TEST(ConnectionTest, SilentPeerTimesOutAndTheLinkCloses)
{
    for (int request = 0; request < 2; ++request)
    {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        std::thread silent([fd = pair[1]] {
            pollfd hangUp{fd, POLLRDHUP, 0};
            ::poll(&hangUp, 1, 2000);
            ::close(fd);
        });
        KR::Connection connection;
        connection.getSocket().setReceiveTimeout(50);
        connection.getSocket().attach(pair[0]);
        std::vector<uint8_t> destination(16);
        const bool answered = request == 0 ? connection.getFileSize("x") != 0
                                           : connection.getFile(destination.data(), 16, "x");
        EXPECT_FALSE(answered) << request;
        EXPECT_FALSE(connection.getSocket().isConnected()) << request;
        connection.getSocket().close();
        silent.join();
    }
}

TEST(ConnectionTest, MessageBufferGrowsAndFillsGaps)
{
    KR::CommsMessageBuffer buffer;
    uint8_t* a = buffer.reserve(3, 1);
    ASSERT_NE(a, nullptr);
    uint8_t* b = buffer.reserve(8, 4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 4, 0u);
    EXPECT_EQ(b[-1], 0xB9);
    EXPECT_EQ(buffer.getUsed(), 12u);
    uint8_t* c = buffer.reserve(1000, 4);
    ASSERT_NE(c, nullptr);
    buffer.clear();
    EXPECT_EQ(buffer.getUsed(), 0u);
}

} // namespace
