// The server under clients that hold its sockets: idle and dripping
// connections on the loopback address while honest clients keep being
// answered, a request that comes too slowly dropped at its deadline, and the
// request logs bounded, private and free of secrets.

#include "ServicesServer.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace load_against_server {
namespace {

using tav_services_server::ServerSettings;
using tav_services_server::ServicesServer;

constexpr const char* kKey = "load-services-key";

// A blocking connection to the server; -1 when refused.
int Open(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// 1,100 sockets and the server's own need more than the usual 1,024.
void RaiseDescriptorLimit(rlim_t wanted)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < wanted) {
        limit.rlim_cur = std::min(wanted, limit.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::string SignedMeta(const std::string& coreId)
{
    return "qmCoreId=" + coreId + "&protocolVersion=1&productName=Tumbo&productVersion=1.0&clientUtc=" +
           std::to_string(static_cast<int64_t>(std::time(nullptr))) + "&utcOffset=%2B0.00&securityHash=" +
           ServicesServer::RequestHash(coreId, "Tumbo", kKey) + "&metaType=%5B%5D";
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LoadAgainstServer, HonestClientsAreAnsweredWhileSlowAndIdleClientsHoldSockets)
{
    RaiseDescriptorLimit(4096);
    ServicesServer server;
    ServerSettings settings;
    settings.servicesKey = kKey;
    ASSERT_TRUE(server.Start(settings));
    const std::string core = server.SignIn("honest-device", "");

    std::vector<int> idle;
    for (int i = 0; i < 1000; ++i) {
        const int fd = Open(server.GetPort());
        ASSERT_GE(fd, 0) << i;
        idle.push_back(fd);
    }
    std::vector<int> slow;
    for (int i = 0; i < 100; ++i) {
        const int fd = Open(server.GetPort());
        ASSERT_GE(fd, 0) << i;
        const std::string start = "POST /game/meta.php HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    // The slow clients send a byte each every 200 ms, never a whole head.
    std::atomic<bool> done{false};
    std::thread dripper([&] {
        while (!done) {
            for (int fd : slow)
                ::send(fd, "X", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });

    int answered = 0;
    constexpr int kHonest = 40;
    for (int i = 0; i < kHonest; ++i) {
        httplib::Client client("127.0.0.1", server.GetPort());
        client.set_connection_timeout(1, 0);
        client.set_read_timeout(1, 0);
        client.set_write_timeout(1, 0);
        const auto result = client.Post("/game/meta.php", SignedMeta(core), "application/x-www-form-urlencoded");
        if (result && result->status == 200) {
            const nlohmann::json reply = nlohmann::json::parse(result->body, nullptr, false);
            answered += reply.is_object() && reply.value("responseCode", -1) == 0 ? 1 : 0;
        }
        // More sockets keep coming while the honest ones are answered.
        for (int j = 0; j < 10; ++j) {
            const int fd = Open(server.GetPort());
            if (fd >= 0)
                idle.push_back(fd);
        }
    }
    EXPECT_EQ(answered, kHonest);
    done = true;
    dripper.join();
    for (int fd : idle)
        ::close(fd);
    for (int fd : slow)
        ::close(fd);
    server.Stop();
}

TEST(LoadAgainstServer, ClientsFloodingBytesDoNotHoldTheOthersUp)
{
    ServicesServer server;
    ServerSettings settings;
    settings.servicesKey = kKey;
    ASSERT_TRUE(server.Start(settings));
    const std::string core = server.SignIn("honest-device", "");
    // Four clients send as fast as they can: a head that never ends, or a
    // request followed by bytes without end; each reconnects when dropped.
    std::atomic<bool> done{false};
    std::vector<std::thread> flooders;
    for (int i = 0; i < 4; ++i) {
        flooders.emplace_back([&, i] {
            const std::string junk(64 * 1024, 'z');
            const std::string start = i % 2 ? std::string("GET /time HTTP/1.1\r\nHost: x\r\n\r\n")
                                            : std::string("GET /time HTTP/1.1\r\nX-Long: ");
            while (!done) {
                const int fd = Open(server.GetPort());
                if (fd < 0)
                    continue;
                bool open = ::send(fd, start.data(), start.size(), MSG_NOSIGNAL) > 0;
                for (int sent = 0; open && !done && sent < 2000; ++sent)
                    open = ::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL) > 0;
                ::close(fd);
            }
        });
    }
    int answered = 0;
    constexpr int kHonest = 20;
    for (int i = 0; i < kHonest; ++i) {
        httplib::Client client("127.0.0.1", server.GetPort());
        client.set_connection_timeout(1, 0);
        client.set_read_timeout(1, 0);
        const auto result = client.Post("/game/meta.php", SignedMeta(core), "application/x-www-form-urlencoded");
        answered += result && result->status == 200 ? 1 : 0;
    }
    EXPECT_EQ(answered, kHonest);
    done = true;
    for (std::thread& flooder : flooders)
        flooder.join();
    server.Stop();
}

TEST(LoadAgainstServer, ARequestThatComesTooSlowlyIsDroppedAtItsDeadline)
{
    ServicesServer server;
    ServerSettings settings;
    settings.servicesKey = kKey;
    settings.requestDeadlineMilliseconds = 500;
    ASSERT_TRUE(server.Start(settings));
    const int fd = Open(server.GetPort());
    ASSERT_GE(fd, 0);
    const timeval wait{0, 100 * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const std::string request = "GET /time HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + std::string(200, 'a');
    bool closed = false;
    std::string answer;
    // A byte every 100 ms, far longer than the deadline (bounded: 10 s).
    for (size_t i = 0; i < 100 && !closed; ++i) {
        ::send(fd, request.data() + i % request.size(), 1, MSG_NOSIGNAL);
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0)
            answer.append(buffer, static_cast<size_t>(n));
        closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(answer.find("200 OK"), std::string::npos);
    EXPECT_EQ(server.CountRequests("/time"), 0u);
    ::close(fd);
    // A whole request is answered as ever.
    httplib::Client client("127.0.0.1", server.GetPort());
    const auto result = client.Get("/time");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    server.Stop();
}

TEST(LoadAgainstServer, TheRequestLogsAreBoundedPrivateAndHoldNoSecretsOrGameData)
{
    tavtest::TempDir folder;
    ServicesServer server;
    ServerSettings settings;
    settings.servicesKey = kKey;
    settings.dataFolder = folder.Str();
    settings.logMaxBytes = 4096;
    settings.logKeptFiles = 2;
    ASSERT_TRUE(server.Start(settings));
    const std::string core = server.SignIn("log-device", "");
    const std::string hash = ServicesServer::RequestHash(core, "Tumbo", kKey);
    const std::string marker = "private-saved-game";
    const std::string head = "qmCoreId=" + core + "&productName=Tumbo&clientUtc=" +
                             std::to_string(static_cast<int64_t>(std::time(nullptr))) + "&securityHash=" + hash;
    httplib::Client client("127.0.0.1", server.GetPort());
    const std::string data = R"({"id":-1,"revision":{"version":0},"gamedata":{"m":")" + marker + R"("}})";
    const auto stored = client.Post("/game/profile.php", head + "&profileRequest=update&profileData=" + data,
                                    "application/x-www-form-urlencoded");
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->body.find("\"responseCode\":0"), std::string::npos) << stored->body;
    // Large bodies: more than the memory log keeps.
    const std::string big(600 * 1024, 'g');
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(client.Post("/log", head + "&errorMessage=" + marker + big, "application/x-www-form-urlencoded"))
            << i;
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(client.Get("/time")) << i;

    // In memory: the latest only, by count and by bytes.
    const auto kept = server.GetRequests();
    EXPECT_LE(kept.size(), 512u);
    size_t bytes = 0;
    for (const auto& request : kept)
        bytes += request.body.size();
    EXPECT_LE(bytes, 8u * 1024u * 1024u);
    EXPECT_EQ(server.CountRequests("/time"), 600u);

    // On disk: rotated at the size, a fixed number kept, owner only, and
    // what came without what it said.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "requests.log.3"));
    for (const char* name : {"requests.log", "requests.log.1", "requests.log.2"}) {
        const auto path = folder.Path() / name;
        ASSERT_TRUE(std::filesystem::exists(path)) << name;
        EXPECT_LE(std::filesystem::file_size(path), 4096u) << name;
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
        const std::string text = ReadAll(path);
        EXPECT_EQ(text.find(core), std::string::npos) << name;
        EXPECT_EQ(text.find(hash), std::string::npos) << name;
        EXPECT_EQ(text.find(marker), std::string::npos) << name;
        EXPECT_EQ(text.find("securityHash"), std::string::npos) << name;
    }
    EXPECT_NE(ReadAll(folder.Path() / "requests.log").find("/time"), std::string::npos);
    server.Stop();
}

} // namespace
} // namespace load_against_server
